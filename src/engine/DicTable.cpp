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
    searchInVisible = new VVarChar(this, QStringLiteral("searchInVisible"), 356, source, 8);
    searchInVisible->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated))"));
    searchIn = new VVarChar(this, QStringLiteral("searchIn"), 612, source, 8);
    searchIn->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated,' ',searchAlt))"));
    myBook = new VObjectPtr(this, QStringLiteral("myBook"), books, 1);
}

void DicTable::add(const QString& originalText, const QString& translatedText,
                   const QString& searchAltText, int bookID)
{
    SetBlank();
    original->SetString(originalText);
    translated->SetString(translatedText);
    if (!searchAltText.isEmpty())
        searchAlt->SetString(searchAltText);
    myBook->setValue(uint32_t(bookID));
    AddRecord();
}
