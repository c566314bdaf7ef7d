#pragma once
// The table "books": one record per dictionary file, keyed by the file's name without its
// ".tsv" extension (engine::bookFileName): "Main Dictionary.tsv" is the book "Main Dictionary".

#include "platform/FolderItem.h"
#include "platform/Thread.h"
#include "platform/db/VBaseObject.h"
#include "platform/db/VDateTime.h"
#include "platform/db/VVarChar.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class BooksTable : public VBaseObject {
public:
    explicit BooksTable(VDataBase* db);

    // Adds the book of file: its name without the extension, the name shown for it ("Phrase
    // book" and "Main dictionary" for the files "Phrase Book.tsv" and "Main Dictionary.tsv", in
    // any case; else that same name) and its modification date. The caller holds critical
    // around the call.
    void add(const FolderItem& file);

    // The book list of the dictionary choice: "Phrase book" and "Main dictionary" (those that
    // exist), then, when other books exist, the divider "-" (id -1) and the others by name.
    void getList(QStringList& names, QList<int>& ids);

    // Removes from `ids` (a stored selection of books) those of no book in the table.
    void keepExisting(std::vector<qint32>& ids);

    static constexpr int nameLength = 50; // of bookName and fileName

    VVarChar* bookName;
    VVarChar* fileName;
    VDateTime* modifyDate;
    CriticalSection critical;
};
