// The startup-settings file across a restart, damaged copies of it, and a database file the
// engine cannot open.
#include "MainWindowFixture.h"

#include "platform/VirtualVolume.h"

#include <QDir>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace {

class StartupSettingsTest : public MainWindowFixture {
protected:
    // Two lookups and a quit leave a real startup-settings file; the last one shows 120 results,
    // so that the file spans several pages.
    QByteArray makeRealFile(const QString& last = "zz")
    {
        openWindow();
        importDictionary("Main Dictionary.tsv", sampleDictionary());
        importDictionary("Big.tsv", bigDictionary());
        lookUp("apple");
        lookUp(last);
        shown = results();
        shownCounter = counter();
        style = win->MainFLD->styleData();
        closeWindow();
        stopApp();
        return testsupport::readFile(startupFile().path());
    }

    // Starts with the given startup-settings file and returns the window as it opens, before
    // its first lookup has run.
    void startWith(const QByteArray& file)
    {
        testsupport::writeFile(startupFile().path(), file);
        startApp();
        win = new MainWindow();
    }

    QString shown;
    QString shownCounter;
    QByteArray style;
};

TEST_F(StartupSettingsTest, ResultsCounterAndRecentsComeBack)
{
    const QByteArray file = makeRealFile("pear");
    ASSERT_FALSE(file.isEmpty());
    {
        auto volume = VirtualVolume::Open(startupFile().path());
        EXPECT_EQ(volume->Root().Child("Found").ReadAll(), QByteArray("\0\0\0\1\0\0\0\0", 8));
        EXPECT_EQ(volume->Root().Child("Recents").ReadText(), "apple\npear\n");
        EXPECT_EQ(volume->Root().Child("MainFLD").Child("style").Type(), "virtualvolume/data");
    }
    startWith(file);
    EXPECT_EQ(results(), shown);
    EXPECT_EQ(win->MainFLD->styleData(), style);
    EXPECT_EQ(counter(), "Found 1");
    EXPECT_EQ(win->RecentsBTN->recents, (QStringList{"apple", "pear"}));
    EXPECT_EQ(win->FindWordFLD->text(), "pear");
    EXPECT_EQ(win->FindWordFLD->SelLength(), 4);
    EXPECT_EQ(win->MainFLD->SelLength(), 0);
    waitIdle(); // the first lookup looks the restored term up again
    EXPECT_EQ(results(), shown);
}

TEST_F(StartupSettingsTest, FoundHoldingMoreThanShown)
{
    {
        auto volume = VirtualVolume::Create(startupFile().path());
        volume->Root().Child("Found").Write(QByteArray("\0\0\0\x78\0\0\x0f\xa0", 8), "virtualvolume/data");
        volume->Root().Child("Recents").WriteText(QString());
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    startApp();
    win = new MainWindow();
    EXPECT_EQ(counter(), "Found 4,000, displayed 120");
    EXPECT_TRUE(win->RecentsBTN->recents.isEmpty());
    EXPECT_TRUE(results().isEmpty()); // no MainFLD folder: the field stays as it is
}

// Whatever the file holds, the window opens: what can be read is restored, the rest starts
// empty, and lookups work.
TEST_F(StartupSettingsTest, DamagedCopiesNeverStopTheStart)
{
    const QByteArray good = makeRealFile();
    ASSERT_GT(good.size(), 4 * 4096);

    const QString otherProgram = dir.filePath("other.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(otherProgram.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE entries (path TEXT, kind INTEGER, type TEXT, bytes BLOB);"
                         "INSERT INTO entries VALUES ('Found', 1, 'virtualvolume/data', x'0000000500000000');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    struct Copy {
        QString name;
        QByteArray bytes;
    };
    std::vector<Copy> copies = {
        {"empty", QByteArray()},
        {"text", "Found 1\nRecents apple\n"},
        {"another program's database", testsupport::readFile(otherProgram)},
        {"header only", good.left(100)},
    };
    for (int cut = 512; cut < good.size(); cut += 1536)
        copies.push_back({QStringLiteral("cut at %1").arg(cut), good.left(cut)});
    copies.push_back({"last byte cut", good.left(good.size() - 1)});
    QRandomGenerator random(4);
    for (int i = 0; i < 12; ++i) {
        QByteArray flipped = good;
        for (int k = 0; k < 8; ++k)
            flipped[random.bounded(int(flipped.size()))] = char(random.bounded(256));
        copies.push_back({QStringLiteral("bytes changed, %1").arg(i), flipped});
    }

    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name.toStdString());
        startWith(c.bytes);
        ASSERT_TRUE(win);
        if (!c.name.startsWith("bytes changed")) {
            // Each entry is restored as written or starts empty.
            EXPECT_TRUE(counter() == shownCounter || counter() == "Found 0") << counter().toStdString();
            EXPECT_TRUE(results() == shown || results().isEmpty());
            EXPECT_TRUE(win->RecentsBTN->recents == (QStringList{"apple", "zz"}) ||
                        win->RecentsBTN->recents.isEmpty());
        }
        waitIdle();
        lookUp("orange");
        EXPECT_EQ(counter(), "Found 1");
        EXPECT_TRUE(results().contains("naranja"));
        stopApp();
    }
}

TEST_F(StartupSettingsTest, ADatabaseTheEngineCannotOpenIsSetAside)
{
    const QByteArray garbage(5000, 'x');
    testsupport::writeFile(dataFolder.child("dictionary_02.vdb").path(), garbage);
    openWindow();
    const QStringList aside =
        QDir(dataFolder.path()).entryList({"dictionary_02.vdb (set aside*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::readFile(dataFolder.child(aside[0]).path()), garbage);
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("pear");
    EXPECT_EQ(counter(), "Found 1");
}

} // namespace
