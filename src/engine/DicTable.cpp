/*
 * Lays out the columns of the dictionary table and writes its records. The constructor creates the
 * fields, two of them computed by SQL from the others, and ties entries to records of the books
 * table. add turns its texts into UTF-8 and hands them to addUtf8, which blanks the record, fills
 * it and stores it.
 */
#include "DicTable.h"

#include "BooksTable.h"
#include "core/AppLink.h"
#include "core/AppTypeConst.h"

DicTable::DicTable(VDataBase* db, BooksTable* books) : VBaseObject(db, QStringLiteral("Dictionary"))
{
    const AppTypeConst& type = AppLink::current()->AppType();
    const QString source = type.originalLanguageE;
    const QString target = type.translatedLanguageE;
    original = new VVarChar(this, QStringLiteral("original"), originalLength, source, 1);
    translated = new VVarChar(this, QStringLiteral("translated"), translatedLength, target);
    searchAlt = new VVarChar(this, QStringLiteral("searchAlt"), searchAltLength, source);
    searchInVisible = new VVarChar(this, QStringLiteral("searchInVisible"), searchInVisibleLength, source, 8);
    // The SQL lowers the case of the joined text, so a query must compare it with a lowered term.
    searchInVisible->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated))"));
    searchIn = new VVarChar(this, QStringLiteral("searchIn"), searchInLength, source, 8);
    searchIn->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated,' ',searchAlt))"));
    myBook = new VObjectPtr(this, QStringLiteral("myBook"), books, 1);
    // The order the results are shown in: by book, then by headword.
    SetLookupOrder({myBook, original});
}

void DicTable::add(const QString& originalText, const QString& translatedText,
                   const QString& searchAltText, int bookID)
{
    const QByteArray o = originalText.toUtf8(), t = translatedText.toUtf8(),
                     s = searchAltText.toUtf8();
    // The views only point into o, t and s, which must live until addUtf8 returns.
    const auto view = [](const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); };
    addUtf8(view(o), view(t), view(s), bookID);
}

void DicTable::addUtf8(std::string_view originalText, std::string_view translatedText,
                       std::string_view searchAltText, int bookID)
{
    // An empty searchAlt is not assigned below, so that field relies on this blanking.
    SetBlank();
    original->SetUtf8(originalText);
    translated->SetUtf8(translatedText);
    if (!searchAltText.empty())
        searchAlt->SetUtf8(searchAltText);
    myBook->setValue(uint32_t(bookID));
    AddRecord();
}
