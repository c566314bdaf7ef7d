#pragma once
// The table "Dictionary": one record per entry of a dictionary file.

#include "platform/Thread.h"
#include "platform/db/VBaseObject.h"
#include "platform/db/VObjectPtr.h"
#include "platform/db/VVarChar.h"

#include <QString>
#include <string_view>

class BooksTable;

class DicTable : public VBaseObject {
public:
    DicTable(VDataBase* db, BooksTable* books);

    // Adds an entry of the book bookID; searchAlt is set only when it is not empty. The caller
    // holds critical around the call.
    void add(const QString& original, const QString& translated, const QString& searchAlt,
             int bookID);
    // The same with the texts in valid UTF-8.
    void addUtf8(std::string_view original, std::string_view translated,
                 std::string_view searchAlt, int bookID);

    static constexpr int originalLength = 100;
    static constexpr int translatedLength = 255;
    static constexpr int searchAltLength = 255;
    // The computed fields hold their parts and the spaces between them.
    static constexpr int searchInVisibleLength = originalLength + 1 + translatedLength;
    static constexpr int searchInLength = searchInVisibleLength + 1 + searchAltLength;

    VVarChar* original;
    VVarChar* translated;
    VVarChar* searchAlt;
    VObjectPtr* myBook;
    VVarChar* searchIn;
    CriticalSection critical;
    VVarChar* searchInVisible;
};
