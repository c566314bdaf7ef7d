#pragma once
// The dictionary database: the table "books" (one record per dictionary file) and the table
// "Dictionary" (one record per entry), in the file "dictionary_02.vdb" of the data folder.
//

#include "BooksTable.h"
#include "DicTable.h"
#include "platform/FolderItem.h"
#include "platform/db/VDataBase.h"

#include <memory>

class EIdb : public VDataBase {
public:
    // Creates the database file; raises DicException when it cannot be created.
    explicit EIdb(const FolderItem& file);
    // The database object, to be opened with VDataBase::Open.
    EIdb();
    ~EIdb() override;

    std::unique_ptr<DicTable> dic;
    std::unique_ptr<BooksTable> books;

    // The 25-character key: the structure-encryption key and the dictionary-file password
    // (the setting "Key").
    static QString structureKey();
};
