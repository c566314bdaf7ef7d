// The startup-settings file across a restart, damaged copies of it, and a database file the
// engine cannot open.
#include "MainWindowFixture.h"

#include "platform/VirtualVolume.h"

#include <QDir>
#include <QRandomGenerator>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An SQLite file layer over the default one that kills the process at its n-th change of a file
// (a write, which it first does half, a flush or a truncation): so a child can be killed at
// every point of a write, one after the other, without timing.
namespace killing {

sqlite3_vfs* below = nullptr;
int changesLeft = 0;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

void change()
{
    if (--changesLeft == 0)
        raise(SIGKILL);
}

int xClose(sqlite3_file* f)
{
    const int rc = real(f)->pMethods->xClose(real(f));
    sqlite3_free(real(f));
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    if (changesLeft == 1)
        real(f)->pMethods->xWrite(real(f), p, n / 2, at); // a write cut in the middle
    change();
    return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    change();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

const sqlite3_io_methods methods = {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock,
                                    xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
                                    xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(below->szOsFile));
    std::memset(file->real, 0, below->szOsFile);
    const int rc = below->xOpen(below, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
        sqlite3_free(file->real);
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

// Makes this layer the default one, killing at the n-th change.
void install(int n)
{
    static sqlite3_vfs vfs;
    below = sqlite3_vfs_find(nullptr);
    vfs = *below;
    vfs.szOsFile = sizeof(File);
    vfs.zName = "killing";
    vfs.xOpen = xOpen;
    changesLeft = n;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace killing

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
        volume->Commit();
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

// The entries of a startup-settings file; a file that does not open as a volume fails the test.
QList<QByteArray> entries(const QString& path)
{
    auto volume = VirtualVolume::Open(path);
    const auto root = volume->Root();
    return {root.Child("Found").ReadAll(), root.Child("MainFLD").Child("text").ReadAll(),
            root.Child("MainFLD").Child("style").ReadAll(), root.Child("Recents").ReadAll()};
}

// A process killed at any point of the rewrite of the file (as at each lookup and at quit)
// leaves the old file or the new one, whole; the next write clears what the killed one left.
TEST_F(StartupSettingsTest, AWriteKilledAtAnyPointLeavesTheOldFileOrTheNewOne)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    importDictionary("Big.tsv", bigDictionary());
    lookUp("apple");
    win->writeStartup();
    const QByteArray oldFile = testsupport::readFile(startupFile().path());
    const QList<QByteArray> oldEntries = entries(startupFile().path());
    lookUp("zz"); // 120 results: the new file spans several pages
    win->writeStartup();
    const QList<QByteArray> newEntries = entries(startupFile().path());
    ASSERT_NE(oldEntries, newEntries);
    ASSERT_EQ(newEntries[3], "apple\nzz\n");

    int killedAt = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(QStringLiteral("killed at change %1").arg(n).toStdString());
        testsupport::writeFile(startupFile().path(), oldFile);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            killing::install(n);
            win->writeStartup();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        ASSERT_TRUE(startupFile().exists());
        const QList<QByteArray> now = entries(startupFile().path());
        if (!killed) {
            EXPECT_EQ(now, newEntries); // the write got to its end
            break;
        }
        killedAt = n;
        EXPECT_TRUE(now == oldEntries || now == newEntries);
    }
    EXPECT_GT(killedAt, 3);

    // The killed writes' files are gone after the next write; a start shows what it wrote.
    win->writeStartup();
    EXPECT_EQ(QDir(dataFolder.path()).entryList({".Application Startup Settings*"}, QDir::Files | QDir::Hidden),
              QStringList());
    closeWindow();
    stopApp();
    startApp();
    win = new MainWindow();
    EXPECT_EQ(counter(), "Found 1,234, displayed 120");
    EXPECT_EQ(win->RecentsBTN->recents, (QStringList{"apple", "zz"}));
    waitIdle();
}

// Only the newest searches that the list keeps are read from a file of many more lines.
TEST_F(StartupSettingsTest, AFileOfFiftyThousandRecentSearchesGivesTheNewestTwenty)
{
    QString lines;
    for (int i = 0; i < 50000; ++i)
        lines += QStringLiteral("word%1\n").arg(i);
    QStringList newest;
    for (int i = 50000 - 20; i < 50000; ++i)
        newest << QStringLiteral("word%1").arg(i);
    struct Case {
        const char* name;
        QString text;
        QStringList recents;
    } cases[] = {
        {"fifty thousand", lines, newest},
        {"no final line end", lines.chopped(1), newest},
        {"twenty", newest.join('\n') + '\n', newest},
        {"an empty line among them", "a\n\nb\n", {"a", "", "b"}},
        {"an empty first line", "\nb\n", {"", "b"}},
        {"one empty line", "\n", {""}},
        {"empty", "", {}},
    };
    stopApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto volume = VirtualVolume::Create(startupFile().path());
            volume->Root().Child("Recents").WriteText(c.text);
            volume->Commit();
        }
        startApp();
        win = new MainWindow();
        EXPECT_EQ(win->RecentsBTN->recents, c.recents);
        if (!c.recents.isEmpty() && !c.recents.last().isEmpty()) { // an empty field looks up "apple"
            EXPECT_EQ(win->FindWordFLD->text(), c.recents.last());
        }
        waitIdle();
        win->writeStartup(); // as at quit: the list as it now stands, no more
        const QStringList now = win->RecentsBTN->recents;
        EXPECT_LE(now.size(), 20);
        EXPECT_EQ(entries(startupFile().path())[3], (now.join('\n') + (now.isEmpty() ? "" : "\n")).toUtf8());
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
