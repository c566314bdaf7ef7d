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

    // The database of the data folder's file, as the main window has it: created when the file
    // is missing; opened when it exists. A file that is damaged (not a database, or its content
    // broken) or not ours (another structure, version or key) is set aside as
    // "<name> (set aside, damaged <date and time>)" or "(set aside, not ours ...)", keeping only
    // the newest such copy of each kind, and a new database is made in its place. Any other
    // failure (the folder or file cannot be written, the disk is full, access is refused) leaves
    // the file as it is and raises DicException saying what failed.
    static std::unique_ptr<EIdb> openOrCreate(const FolderItem& file);

    // The 25-character key: the structure-encryption key and the dictionary-file password
    // (the setting "Key").
    static QString structureKey();
};
