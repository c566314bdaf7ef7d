/*
 * Fills and queries the table of dictionary books. add turns a file into a record, getList builds
 * the list to choose from and keepExisting drops stored ids whose book is gone. Two books, "Phrase
 * Book" and "Main Dictionary", are recognised by fileName without regard to case, and get fixed
 * labels and a place ahead of the others.
 */
#include "BooksTable.h"

#include "EngineText.h"
#include "platform/db/VCursor.h"
#include "platform/db/VDataBase.h"

#include <set>

BooksTable::BooksTable(VDataBase* db) : VBaseObject(db, QStringLiteral("books"))
{
    bookName = new VVarChar(this, QStringLiteral("bookName"), nameLength, QStringLiteral("English"));
    fileName = new VVarChar(this, QStringLiteral("fileName"), nameLength, QStringLiteral("English"));
    modifyDate = new VDateTime(this, QStringLiteral("modifyDate"));
}

// The values go through the table's own field objects between SetBlank and AddRecord. Two callers
// at once would mix their records, hence the lock the caller must hold.
void BooksTable::add(const FolderItem& file)
{
    SetBlank();
    const QString name = engine::bookFileName(file.name());
    // Keeps the case of the file's name, since BuildDB::findBook looks for an exact match. "PHRASE
    // BOOK.tsv" is stored as "PHRASE BOOK" but shown as "Phrase book".
    fileName->SetString(name);
    if (name.compare(QStringLiteral("Phrase Book"), Qt::CaseInsensitive) == 0)
        bookName->SetString(QStringLiteral("Phrase book"));
    else if (name.compare(QStringLiteral("Main Dictionary"), Qt::CaseInsensitive) == 0)
        bookName->SetString(QStringLiteral("Main dictionary"));
    else
        bookName->SetString(name);
    // BuildDB compares this stored date with the file's to decide whether the book must be
    // imported again.
    const Date d = file.modificationDate();
    modifyDate->SetDate(d.year(), d.month(), d.day());
    modifyDate->SetTime(d.hour(), d.minute(), d.second());
    AddRecord();
}

void BooksTable::keepExisting(std::vector<qint32>& ids)
{
    if (ids.empty())
        return;
    std::set<qint32> existing;
    if (auto c = DataBase()->SqlSelect(QStringLiteral("SELECT RecID FROM books")))
        for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord())
            existing.insert(qint32(c->ULongField(1)->Value()));
    // The ids that remain keep their order.
    std::erase_if(ids, [&](qint32 id) { return !existing.count(id); });
}

// Appends to both lists, which must be empty at the start: the labelling loop runs from index 0
// and would rename earlier entries. An entry's name and id share one index.
void BooksTable::getList(QStringList& names, QList<int>& ids)
{
    VDataBase* db = DataBase();
    if (auto special = db->SqlSelect(QStringLiteral(
            "SELECT RecID FROM books WHERE fileName='Phrase Book' OR fileName='Main Dictionary' "
            "ORDER BY fileName DESC"))) {
        if (special->FirstRecord()) {
            do {
                // fileName DESC puts "Phrase Book" first; the position tells which one it is.
                const int id = int(special->ULongField(1)->Value());
                ids << id;
                // An empty name holds the place until the loop below sets the label.
                names << QString();
            } while (special->NextRecord());
        }
    }
    // Label the special books by their own file names.
    for (int i = 0; i < ids.size(); ++i) {
        // Asks for the file name because the position alone is not enough: when only one special
        // book exists, it is at index 0 whichever it is.
        auto c = db->SqlSelect("SELECT fileName FROM books WHERE RecID=" + QString::number(ids[i]));
        const bool phrase = c && c->FirstRecord() &&
                            c->VarCharField(1)->GetString().compare(QStringLiteral("Phrase Book"),
                                                                    Qt::CaseInsensitive) == 0;
        names[i] = phrase ? QStringLiteral("Phrase book") : QStringLiteral("Main dictionary");
    }

    auto others = db->SqlSelect(QStringLiteral(
        "SELECT bookName, RecID FROM books WHERE fileName<>'Phrase Book' AND "
        "fileName<>'Main Dictionary' ORDER BY bookName"));
    if (!others || !others->FirstRecord())
        return;
    // The divider gets an id too, so that the lists stay in step: "Main dictionary", "-", "French"
    // might go with 1, -1, 5. It is added only once another book is found.
    names << QStringLiteral("-");
    ids << -1;
    do {
        names << others->VarCharField(1)->GetString();
        ids << int(others->ULongField(2)->Value());
        platform::yield();
    } while (others->NextRecord());
}
