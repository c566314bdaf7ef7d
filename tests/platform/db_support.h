/*
 * Gives each test a fresh database file and the tables to fill it with. The fixture initialises
 * the layer, builds a TestDb and creates the file from it. The TestDb constructor makes the tables
 * and then sets version, key and date format, so all are in place before Create or Open. Tests add
 * records through the tables, which return the new record's number, and read them back as text
 * through the fixture's select.
 */
#pragma once
// A dictionary-shaped database for the database layer's tests: a table of books and a table of
// entries with two computed, word-indexed fields and a pointer to the book (deletion control 1),
// in a real SQLite file in a temporary folder.
#include "platform/db/VBaseObject.h"
#include "platform/db/VCursor.h"
#include "platform/db/VDataBase.h"
#include "platform/db/VDateTime.h"
#include "platform/db/VException.h"
#include "platform/db/VObjectPtr.h"
#include "platform/db/VVarChar.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TestBooks : public VBaseObject {
public:
    explicit TestBooks(VDataBase* db)
        : VBaseObject(db, QStringLiteral("books")),
          bookName(new VVarChar(this, QStringLiteral("bookName"), 50, QStringLiteral("English"))),
          fileName(new VVarChar(this, QStringLiteral("fileName"), 50, QStringLiteral("English"))),
          modifyDate(new VDateTime(this, QStringLiteral("modifyDate")))
    {
    }
    uint32_t add(const QString& name, const QString& file)
    {
        // Clears the values left from the record before, so a field not set here is blank.
        SetBlank();
        bookName->SetString(name);
        fileName->SetString(file);
        // A fixed date and time, so tests can compare against 2007-03-05 08:04:09.
        modifyDate->SetDate(2007, 3, 5);
        modifyDate->SetTime(8, 4, 9);
        return AddRecord();
    }
    VVarChar* bookName;
    VVarChar* fileName;
    VDateTime* modifyDate;
};

class TestEntries : public VBaseObject {
public:
    // The computed fields are as long as their parts can get: 100 + 1 + 255 = 356 for
    // searchInVisible, and 356 + 1 + 255 = 612 for searchIn. When a part grows they must grow too,
    // or their text is cut.
    TestEntries(VDataBase* db, VBaseObject* books)
        : VBaseObject(db, QStringLiteral("Dictionary")),
          original(new VVarChar(this, QStringLiteral("original"), 100, QStringLiteral("English"), 1)),
          translated(new VVarChar(this, QStringLiteral("translated"), 255, QStringLiteral("Spanish"))),
          searchAlt(new VVarChar(this, QStringLiteral("searchAlt"), 255, QStringLiteral("English"))),
          searchInVisible(new VVarChar(this, QStringLiteral("searchInVisible"), 356,
                                       QStringLiteral("English"), 8)),
          searchIn(new VVarChar(this, QStringLiteral("searchIn"), 612, QStringLiteral("English"), 8)),
          myBook(new VObjectPtr(this, QStringLiteral("myBook"), books, 1))
    {
        searchInVisible->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated))"));
        searchIn->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated,' ',searchAlt))"));
        SetLookupOrder({myBook, original});
    }
    uint32_t add(const QString& o, const QString& t, const QString& alt, uint32_t book)
    {
        SetBlank();
        original->SetString(o);
        translated->SetString(t);
        // Leaving the field untouched keeps it NULL in the file instead of an empty text.
        if (!alt.isEmpty())
            searchAlt->SetString(alt);
        myBook->setValue(book);
        return AddRecord();
    }
    VVarChar* original;
    VVarChar* translated;
    VVarChar* searchAlt;
    VVarChar* searchInVisible;
    VVarChar* searchIn;
    VObjectPtr* myBook;
};

class TestDb : public VDataBase {
public:
    TestDb()
    {
        // The books table comes first because the entries take a pointer to it for myBook.
        books = new TestBooks(this);
        dic = new TestEntries(this, books);
        SetSchemaVersion(2);
        SetStructureEncryption(QStringLiteral("k3y0fthet3st0nlyabcdefghi"));
        SetDateFormat(1);
    }
    TestBooks* books;
    TestEntries* dic;
};

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to succeed before the first database object is made. A fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_EQ(VDataBase::Init(3145728), 0);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.vdb"));
        db = std::make_unique<TestDb>();
        ASSERT_TRUE(db->Create(path)) << db->ErrString().toStdString();
    }

    // The values of the first column, as text, in cursor order.
    static QStringList column(VCursor* c, int col = 1)
    {
        // With no cursor the list holds a marker text, so a comparison fails and shows it rather
        // than crashing. Columns count from 1.
        QStringList out;
        if (!c)
            return {QStringLiteral("<no cursor>")};
        for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord())
            out << c->Field(col)->GetString();
        return out;
    }
    QStringList select(const QString& sql, int col = 1)
    {
        // The cursor is held here until column has read all its rows.
        auto c = db->SqlSelect(sql);
        return column(c.get(), col);
    }

    // Declared before db, as members are destroyed in reverse order: the database goes first and
    // the folder with its file is removed after it.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TestDb> db;
};
