#pragma once
// A fixture with a real database in a temporary folder, a "Dictionary Files" folder beside it, a
// test window and a test application object.

#include "EngineTestSupport.h"

#include "common/TestSupport.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/CheckPlugins.h"
#include "engine/EIdb.h"
#include "engine/EngineText.h"
#include "platform/FolderItem.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/db/VCursor.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(VDataBase::Init(3145728), 0);
        folder = dir.path() + "/Dictionary Files";
        FolderItem(folder).createAsFolder();
        qputenv("QUORVEL_DICTIONARY_FILES", folder.toUtf8());
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
        openDatabase();
        previousHook = platform::setConsoleHook([this](const QString& line) { console << line; });
    }
    void TearDown() override
    {
        platform::setConsoleHook(previousHook);
        closeDatabase();
        qunsetenv("QUORVEL_DICTIONARY_FILES");
    }

    QString dbPath() const { return dir.path() + "/dictionary_02.vdb"; }

    // Opens the database file as the main window does: created when missing.
    void openDatabase()
    {
        if (QFile::exists(dbPath())) {
            db = std::make_unique<EIdb>();
            db->Open(dbPath());
        } else {
            db = std::make_unique<EIdb>(FolderItem(dbPath()));
        }
        win = std::make_unique<TestWindow>(db.get());
    }
    void closeDatabase()
    {
        win.reset();
        db.reset();
    }
    // A new start of the program on the same files.
    void restart()
    {
        closeDatabase();
        openDatabase();
    }

    // Writes a dictionary file; mtime moves it to that many seconds from now.
    QString writeDictionary(const QString& name, const QByteArray& bytes, int mtime = 0)
    {
        const QString path = folder + "/" + name;
        testsupport::writeFile(path, bytes);
        if (mtime) {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime::currentDateTime().addSecs(mtime),
                          QFileDevice::FileModificationTime);
        }
        return path;
    }

    // Waits until every import has ended, the sheet has closed and the lookup it started has
    // run; then forgets what that lookup did to the window.
    void waitForImports()
    {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return BuildDB::running() == 0 && !(scan && scan->isRunning()) &&
                       !SharedWindow<BuildDBWD>::instanceIfOpen() && !win->theSearchTHREAD.isRunning();
            },
            120000))
            << "imports " << BuildDB::running() << ", scan " << (scan && scan->isRunning())
            << ", sheet " << (SharedWindow<BuildDBWD>::instanceIfOpen() != nullptr)
            << ", lookup " << win->theSearchTHREAD.isRunning();
        win->resultText.clear();
        win->styleTable.clear();
        win->MainFLD->clear();
        win->recents.clear();
        win->resultWrites = win->startupWrites = win->arrowsShownCount = 0;
    }

    // Imports one file through its import thread.
    void importFile(const QString& name, const QByteArray& bytes, bool isNewDB = false)
    {
        new BuildDB(win.get(), FolderItem(writeDictionary(name, bytes)), isNewDB);
        waitForImports();
    }

    // Runs the folder scan, as at a start, and waits for its imports.
    void runScan()
    {
        scan = std::make_unique<CheckPlugins>(win.get());
        scan->Run();
        waitForImports();
    }

    long long count(const QString& sql)
    {
        auto c = db->SqlSelect(sql);
        return c && c->FirstRecord() ? (long long)c->ULongField(1)->Value() : -1;
    }
    int bookCount() { return int(count("SELECT COUNT(*) FROM books")); }
    int entryCount() { return int(count("SELECT COUNT(*) FROM Dictionary")); }
    // The book of the dictionary file of that name (found by the name without ".tsv").
    int bookId(const QString& file)
    {
        const QString name = file.endsWith(".tsv") ? file.chopped(4) : file;
        auto c = db->SqlSelect("SELECT RecID FROM books WHERE fileName='" +
                               engine::quoteSQL(name) + "'");
        return c && c->FirstRecord() ? int(c->ULongField(1)->Value()) : 0;
    }
    void selectBooks(const std::vector<int>& ids) { Globals::seldict2->arr = ids; }

    // "fileName: bookName n" for every book, by file name, n its number of entries.
    QStringList books()
    {
        QStringList out;
        auto c = db->SqlSelect("SELECT fileName, bookName, RecID FROM books ORDER BY fileName");
        if (!c || !c->FirstRecord())
            return out;
        do {
            out << c->VarCharField(1)->GetString() + ": " + c->VarCharField(2)->GetString() + " " +
                       QString::number(count("SELECT COUNT(*) FROM Dictionary WHERE myBook=" +
                                             QString::number(c->ULongField(3)->Value())));
        } while (c->NextRecord());
        return out;
    }
    // The headwords, translations and extra texts of a book, "h|t|x" in headword order.
    QStringList entries(const QString& file)
    {
        QStringList out;
        auto c = db->SqlSelect("SELECT original, translated, searchAlt FROM Dictionary WHERE myBook=" +
                               QString::number(bookId(file)) + " ORDER BY original");
        if (!c || !c->FirstRecord())
            return out;
        do
            out << c->VarCharField(1)->GetString() + "|" + c->VarCharField(2)->GetString() + "|" +
                       c->VarCharField(3)->GetString();
        while (c->NextRecord());
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    TestApp app;
    std::unique_ptr<EIdb> db;
    std::unique_ptr<TestWindow> win;
    std::unique_ptr<CheckPlugins> scan;
    QStringList console;
    platform::ConsoleHook previousHook;
};
