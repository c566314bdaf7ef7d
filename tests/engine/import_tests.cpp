// The import of a "Dictionary Files" folder into a real database: new, enciphered, changed,
// unchanged and removed files, files that are not dictionaries, bad input, the progress sheet,
// and a process killed in the middle of an import.

#include "ImportFixture.h"

#include "engine/SafeEncrypt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <cstdio>

namespace {

// The enciphered form of a plain dictionary text under key.
QByteArray encipher(const QByteArray& plain, const QString& key)
{
    SafeEncrypt cipher;
    cipher.Init(key);
    QByteArray out = "@enciphered\nnot read\n";
    for (const QByteArray& line : plain.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList fields;
        for (const QByteArray& f : line.split('\t'))
            fields << cipher.SafeEncode(QString::fromUtf8(f));
        out += fields.join('\t').toUtf8() + "\n";
    }
    return out;
}

class Import : public ImportFixture {
protected:
    // Runs the scan, as at a start, and returns the texts the progress sheet showed when its
    // last task closed it (none when it never opened).
    QStringList scanWatchingTheSheet()
    {
        win->sheetTexts.clear();
        win->dictChoiceRebuilds = 0;
        runScan();
        win->sheetTexts.removeDuplicates();
        return win->sheetTexts;
    }
};

TEST_F(Import, AFolderOfNewChangedUnchangedAndRemovedFiles)
{
    writeDictionary("Main dictionary.tsv", "apple\tmanzana; poma\nhouse\tcasa\tbuilding\n");
    writeDictionary("Secret.tsv", encipher("tree\tárbol\nbread\tpan\textra\n", EIdb::structureKey()));
    writeDictionary("Old.tsv", "dog\tperro\n");
    writeDictionary("notes.txt", "cat\tgato\n");
    FolderItem(folder + "/Folder.tsv").createAsFolder();

    EXPECT_EQ(scanWatchingTheSheet(), QStringList{"Creating initial words database..."});
    EXPECT_EQ(books(), (QStringList{"Main dictionary: Main dictionary 2", "Old: Old 1",
                                    "Secret: Secret 2"}));
    EXPECT_EQ(entries("Secret.tsv"), (QStringList{"bread|pan|extra", "tree|árbol|"}));
    EXPECT_EQ(entries("Main dictionary.tsv"),
              (QStringList{"apple|manzana; poma|", "house|casa|building"}));
    EXPECT_GE(win->dictChoiceRebuilds, 1);
    EXPECT_EQ(win->FindWordFLD->text(), "apple");
    EXPECT_EQ(win->foundDisplayed, 1); // the sheet's closing lookup ran

    // Next start: one file changed, one removed, one unchanged.
    const int secretId = bookId("Secret.tsv");
    const int mainId = bookId("Main dictionary.tsv");
    writeDictionary("Main dictionary.tsv", "apple\tmanzana\nwater\tagua\nfire\tfuego\n", 120);
    QFile::remove(folder + "/Old.tsv");
    restart();
    EXPECT_EQ(scanWatchingTheSheet(), QStringList{"Updating plugins..."});
    EXPECT_EQ(books(), (QStringList{"Main dictionary: Main dictionary 3", "Secret: Secret 2"}));
    EXPECT_EQ(entries("Main dictionary.tsv"), (QStringList{"apple|manzana|", "fire|fuego|", "water|agua|"}));
    EXPECT_EQ(bookId("Secret.tsv"), secretId);
    EXPECT_EQ(bookId("Main dictionary.tsv"), mainId);
    EXPECT_EQ(entryCount(), 5);

    // Unchanged files, and an older copy put back: no sheet, nothing imported.
    writeDictionary("Main dictionary.tsv", "apple\tmanzana\n", -3600);
    restart();
    EXPECT_EQ(scanWatchingTheSheet(), QStringList{});
    EXPECT_EQ(entryCount(), 5);
    EXPECT_EQ(win->dictChoiceRebuilds, 0);

    // A folder without dictionary files removes every book and does not quit.
    QFile::remove(folder + "/Main dictionary.tsv");
    QFile::remove(folder + "/Secret.tsv");
    restart();
    EXPECT_EQ(scanWatchingTheSheet(), QStringList{"Updating plugins..."});
    EXPECT_EQ(bookCount(), 0);
    EXPECT_EQ(entryCount(), 0);
    EXPECT_EQ(app.quits, 0);
}

TEST_F(Import, ABookStoredUnderTheFileNameWithItsExtensionMakesWayForTheNewBook)
{
    // A database of a build that kept the ".tsv" in the books' names.
    importFile("Words.tsv", "apple\tmanzana\npear\tpera\n");
    db->SqlExecute("UPDATE books SET fileName='Words.tsv'");
    // The old book goes at the latest at the second start: a removal may wait for the next one.
    for (int start = 0; start < 2; ++start) {
        restart();
        runScan();
    }
    EXPECT_EQ(books(), QStringList{"Words: Words 2"});
    EXPECT_EQ(entryCount(), 2);
}

TEST_F(Import, AMissingOrEmptyFolderSaysSoAndQuits)
{
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        Globals::quitProgram = false;
        app.messages.clear();
        app.quits = 0;
        QDir(folder).removeRecursively();
        if (exists)
            FolderItem(folder).createAsFolder();
        runScan();
        EXPECT_EQ(app.messages,
                  QStringList{"Sorry, in the Dictionary Files folder there are no dictionaries "
                              "available.|Please install at least one dictionary file.|1|Quit"});
        EXPECT_EQ(app.quits, 1);
        EXPECT_TRUE(Globals::quitProgram);
    }
    Globals::quitProgram = false;
}

TEST_F(Import, FilesThatAreNotDictionariesAreSkipped)
{
    static const char elfHeader[] = "\x7F" "ELF\x02\x01\x01\0\0\0\t\0\0\x03\0>\0\x01\0\0\0";
    const struct {
        const char* name;
        QByteArray bytes;
        int entries; // -1: no book
    } cases[] = {
        {"long.tsv", QByteArray(700, 'x') + "\tlong\n", -1},
        {"notabs.tsv", "one line\nanother line\nword\tpalabra\n", -1},
        {"binary.tsv", QByteArray(elfHeader, sizeof elfHeader - 1) +
                           QByteArray(5000, '\0') + "\n\xFF\xFE\t\x01\n", -1},
        {"empty.tsv", "", -1},
        {"emptyfirst.tsv", "\nword\tpalabra\nother\totra\n", 2},
        {"enciphered-first-line-only.tsv", "@x\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        importFile(c.name, c.bytes);
        if (c.entries < 0) {
            EXPECT_EQ(bookId(c.name), 0);
        } else {
            EXPECT_EQ(entries(c.name).size(), c.entries);
        }
    }
}

TEST_F(Import, BadInputIsImportedAsWellAsItCanBe)
{
    const QString key = EIdb::structureKey();
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList entries;
        const char* consoleHas; // a text every console line of the file holds, or none
    } cases[] = {
        {"bom.tsv", "\xEF\xBB\xBFword\tpalabra\n", {"word|palabra|"}, nullptr},
        {"crlf.tsv", "a\tb\r\nc\td\r\n", {"a|b|", "c|d|"}, nullptr},
        {"cr.tsv", "a\tb\rc\td\r", {"a|b|", "c|d|"}, nullptr},
        {"latin1.tsv", "caf\xE9\tcaf\xE9\nok\tbien\n", {"caf\uFFFD|caf\uFFFD|", "ok|bien|"}, "line 1"},
        {"empty headword.tsv", "\tnada\n  \tnada\n\xC2\xA0\tnada\nsi\tyes\n", {"si|yes|"}, "headword"},
        {"extra fields.tsv", "a\tb\tc\td\te\n", {"a|b|c"}, nullptr},
        {"o'clock.tsv", "o'clock\ten punto\n", {"o'clock|en punto|"}, nullptr},
        {"back\\slash.tsv", "x\ty\n", {"x|y|"}, nullptr},
        {"wrong key.tsv", encipher("a\tb\nc\td\n", "another key of 25 letters"), {}, "line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        importFile(c.name, c.bytes);
        EXPECT_EQ(entries(c.name), c.entries);
        if (c.consoleHas) {
            ASSERT_FALSE(console.isEmpty());
            for (const QString& line : console) {
                EXPECT_TRUE(line.contains(c.name)) << line.toStdString();
                EXPECT_TRUE(line.contains(c.consoleHas)) << line.toStdString();
            }
        } else {
            EXPECT_TRUE(console.isEmpty()) << console.join('\n').toStdString();
        }
    }
    // The wrong key skipped both lines, each reported with its number (entries start at line 3).
    EXPECT_EQ(entries("wrong key.tsv"), QStringList{});

    // Fields longer than the database keeps are cut to fit (after the first lines, which the
    // sniff test keeps short).
    console.clear();
    // The length counts UTF-16 units, and a character is never split.
    importFile("long fields.tsv", "a\tb\nc\td\n" + QByteArray(150, 'h') + "\t" +
                                      QByteArray(300, 't') + "\t" + QByteArray(300, 'x') + "\n" +
                                      QByteArray(99, 'h') + "\xF0\x9F\x98\x80\t" +
                                      QByteArray(254, 't') + "\xC3\xA9z\t\xC3\xA9\n");
    const QStringList cut = entries("long fields.tsv");
    ASSERT_EQ(cut.size(), 4);
    EXPECT_TRUE(cut.contains(QString(100, 'h') + "|" + QString(255, 't') + "|" + QString(255, 'x')));
    EXPECT_TRUE(cut.contains(QString(99, 'h') + "|" + QString(254, 't') + QChar(0xE9) + "|" + QChar(0xE9)));
    EXPECT_FALSE(console.isEmpty());

    // Names with an apostrophe or a backslash are found again at the next start; so is a name
    // that the books table holds only without its extension. A name longer than the table
    // keeps is left out rather than imported at every start.
    const QString fullName = QString(50, 'f') + ".tsv";
    importFile(fullName, "word\tpalabra\n");
    EXPECT_EQ(entries(fullName), QStringList{"word|palabra|"});
    const QString longName = QString(51, 'n') + ".tsv";
    writeDictionary(longName, "word\tpalabra\n");
    const int entriesBefore = entryCount();
    const int booksBefore = bookCount();
    for (int start = 0; start < 2; ++start) {
        console.clear();
        restart();
        runScan();
        EXPECT_EQ(entryCount(), entriesBefore);
        EXPECT_EQ(bookCount(), booksBefore);
        EXPECT_EQ(console.filter(longName).size(), 1);
    }
}

TEST_F(Import, TheSheetCountsItsTasksAndClosesAfterTheLast)
{
    importFile("Words.tsv", "apple\tmanzana\npear\tpera\n");
    win->dictChoiceRebuilds = 0;

    BuildDBWD& sheet = *SharedWindow<BuildDBWD>::instance();
    const int maximum = sheet.theProgress->maximum();
    const int value = sheet.theProgress->value();
    sheet.openYou(win.get(), "first");
    sheet.openYou(win.get(), "second");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), win.get());
    EXPECT_EQ(sheet.DoingWhatTEXT->text(), "first");
    EXPECT_EQ(sheet.theProgress->maximum(), maximum + 2);

    // The count line follows the database, once a second.
    ASSERT_TRUE(testsupport::runUntil([&] { return sheet.NRecordsTEXT->text() == "2 items"; }, 3000));

    sheet.closeYou();
    EXPECT_EQ(sheet.theProgress->value(), value + 1);
    EXPECT_NE(SharedWindow<BuildDBWD>::instanceIfOpen(), nullptr);
    EXPECT_EQ(win->dictChoiceRebuilds, 0);

    win->FindWordFLD->setText("pear");
    sheet.closeYou();
    EXPECT_EQ(SharedWindow<BuildDBWD>::instanceIfOpen(), nullptr);
    EXPECT_EQ(win->dictChoiceRebuilds, 1);
    EXPECT_EQ(win->FindWordFLD->text(), "apple");
    ASSERT_TRUE(testsupport::runUntil([&] { return win->resultWrites == 1 && !win->theSearchTHREAD.isRunning(); }));
    EXPECT_TRUE(win->resultText.contains("manzana"));

    // A later task makes a new sheet, counting from 0.
    BuildDBWD& again = *SharedWindow<BuildDBWD>::instance();
    EXPECT_EQ(again.openers, 0);
    again.openYou(win.get(), "third");
    EXPECT_EQ(again.DoingWhatTEXT->text(), "third");
    again.closeYou();
    waitForImports();
}

TEST_F(Import, ABookIsItsFilesExactName)
{
    // Names that differ only in case or accents are books of their own, at the scan, at the
    // date check and at the removal.
    writeDictionary("Cafe.tsv", "coffee\tcafé\n");
    runScan();
    restart();
    writeDictionary("Café.tsv", "tea\tté\nmilk\tleche\n", 120);
    runScan();
    EXPECT_EQ(books(), (QStringList{"Cafe: Cafe 1", "Café: Café 2"}));

    writeDictionary("foo.tsv", "one\tuno\n");
    writeDictionary("Foo.tsv", "two\tdos\nthree\ttres\n");
    restart();
    runScan();
    EXPECT_EQ(books().size(), 4);
    EXPECT_TRUE(books().contains("foo: foo 1"));
    EXPECT_TRUE(books().contains("Foo: Foo 2"));

    // Nothing changed: nothing is imported again.
    restart();
    EXPECT_EQ(scanWatchingTheSheet(), QStringList{});

    // The file of one of a pair goes: only its book goes.
    QFile::remove(folder + "/Café.tsv");
    QFile::remove(folder + "/Foo.tsv");
    restart();
    runScan();
    EXPECT_EQ(books(), (QStringList{"Cafe: Cafe 1", "foo: foo 1"}));
}

TEST_F(Import, HiddenFilesAndBlankNamesAreLeftOut)
{
    writeDictionary(".hidden.tsv", "secret\tsecreto\n");
    writeDictionary(".tsv", "nothing\tnada\n");
    writeDictionary("  .tsv", "blank\tvacío\n");
    writeDictionary("Shown.tsv", "word\tpalabra\n");
    runScan();
    EXPECT_EQ(books(), QStringList{"Shown: Shown 1"});
    for (const char* name : {"/.hidden.tsv", "/.tsv", "/  .tsv"})
        EXPECT_EQ(console.filter(folder + name).size(), 1) << name << "\n" << console.join('\n').toStdString();
}

TEST_F(Import, TheSniffTestReadsAtMostALineOfEachLine)
{
    const QString key = EIdb::structureKey();
    QByteArray endless = "word\t";
    endless += QByteArray(8 * 1024 * 1024, 'x'); // no line end at all
    const QByteArray longEntry =
        QByteArray(100, 'h') + "\t" + QByteArray(250, 't') + "\t" + QByteArray(200, 'x') + "\n";
    const struct {
        const char* name;
        QByteArray bytes;
        int entries;            // -1: no book
        const char* consoleHas; // a line naming the file holds it, or none
    } cases[] = {
        {"endless.tsv", endless, -1, "longer"},
        {"endless second line.tsv", "a\tb\n" + endless, -1, "line 2"},
        // An enciphered first entry is judged by what it decodes to.
        {"long enciphered entry.tsv", encipher(longEntry + "x\ty\n", key), 2, nullptr},
        {"too long enciphered.tsv", encipher("w\t" + QByteArray(700, 't') + "\n", key), -1, "longer"},
        {"too long plain.tsv", "w\t" + QByteArray(700, 't') + "\n", -1, "longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        importFile(c.name, c.bytes);
        if (c.entries < 0)
            EXPECT_EQ(bookId(c.name), 0);
        else
            EXPECT_EQ(entries(c.name).size(), c.entries);
        if (c.consoleHas) {
            const QStringList lines = console.filter(folder + "/" + c.name);
            ASSERT_EQ(lines.size(), 1) << console.join('\n').toStdString();
            EXPECT_TRUE(lines[0].contains(c.consoleHas)) << lines[0].toStdString();
        } else {
            EXPECT_TRUE(console.isEmpty()) << console.join('\n').toStdString();
        }
    }
}

QByteArray numberedLines(const char* word, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += word + QByteArray::number(i) + "\tpalabra " + QByteArray::number(i) + "\n";
    return out;
}

TEST_F(Import, TheSheetCountsTheEntriesOfTheRunningImports)
{
    const QString file = writeDictionary("Big.tsv", numberedLines("word", 20000));
    new BuildDB(win.get(), FolderItem(file), true);
    // The import commits only at its end; the count line counts what it has added so far.
    ASSERT_TRUE(testsupport::runUntil([&] { return BuildDB::pendingEntries() >= 1000; }, 60000));
    BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen();
    ASSERT_NE(sheet, nullptr);
    sheet->UpdateRecordsTIMER_Action();
    const int shown = sheet->NRecordsTEXT->text().section(' ', 0, 0).toInt();
    EXPECT_GE(shown, 1000);
    EXPECT_EQ(entryCount(), 0); // nothing committed yet
    waitForImports();
    EXPECT_EQ(BuildDB::pendingEntries(), 0);
    EXPECT_EQ(entryCount(), 20000);
}

TEST_F(Import, AFileThatChangesWhileItIsReadIsReadAgain)
{
    // Rewritten once in the middle of its import, with its modification date kept (cp -p):
    // the book holds the new file only.
    const QString file = writeDictionary("Moving.tsv", numberedLines("old", 20000));
    const QDateTime modified = QFileInfo(file).lastModified();
    new BuildDB(win.get(), FolderItem(file), false);
    ASSERT_TRUE(testsupport::runUntil([&] { return BuildDB::pendingEntries() >= 1000; }, 60000));
    testsupport::writeFile(file, numberedLines("new", 300));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    waitForImports();
    const QStringList got = entries("Moving.tsv");
    EXPECT_EQ(got.size(), 300);
    EXPECT_TRUE(got.filter("old").isEmpty());
    EXPECT_EQ(console.filter("changed while it was read").size(), 1) << console.join('\n').toStdString();

    // A file that changes at every attempt is left for the next start.
    console.clear();
    const QString restless = writeDictionary("Restless.tsv", numberedLines("word", 20000));
    new BuildDB(win.get(), FolderItem(restless), false);
    bool touched = false;
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            if (BuildDB::pendingEntries() == 0)
                touched = false;
            else if (BuildDB::pendingEntries() >= 1000 && !touched) {
                QFile f(restless);
                f.open(QIODevice::Append);
                f.write("more\tmás\n");
                touched = true;
            }
            return BuildDB::running() == 0;
        },
        120000));
    waitForImports();
    EXPECT_EQ(bookId("Restless.tsv"), 0);
    EXPECT_EQ(console.filter("not imported: it changed while it was read").size(), 1)
        << console.join('\n').toStdString();
}

TEST_F(Import, AnImportThatFailsForAnIOErrorIsToldOnce)
{
    // A dictionary file whose reads fail: the process's own memory file, read at an address
    // where nothing is mapped.
    const QString broken = folder + "/Unreadable.tsv";
    ASSERT_TRUE(QFile::link("/proc/self/mem", broken));
    writeDictionary("Fine.tsv", "word\tpalabra\n");
    runScan();
    ASSERT_TRUE(testsupport::runUntil([&] { return !app.messages.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(app.messages.size(), 1);
    const QStringList parts = app.messages[0].split('|');
    EXPECT_TRUE(parts[1].contains("\"Unreadable\": the file could not be read")) << parts[1].toStdString();
    EXPECT_EQ(parts[2], "1"); // a note
    EXPECT_EQ(books(), QStringList{"Fine: Fine 1"});
    EXPECT_EQ(app.quits, 0);
}

TEST_F(Import, AnImportThatRunsOutOfSpaceIsToldOnceAndLeavesNoBook)
{
    // A folder on a file system of 2 MB (root may mount one here; elsewhere the test is skipped).
    const QString small = dir.path() + "/small";
    QDir().mkpath(small);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", small}) != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{small};
    {
        auto smallDb = std::make_unique<EIdb>(FolderItem(small + "/dictionary_02.vdb"));
        TestWindow smallWin(smallDb.get());
        const QString file = writeDictionary("Huge.tsv", numberedLines("a rather long headword ", 40000));
        new BuildDB(&smallWin, FolderItem(file), true);
        ASSERT_TRUE(testsupport::runUntil([&] { return !app.messages.isEmpty(); }, 120000));
        ASSERT_EQ(app.messages.size(), 1);
        EXPECT_TRUE(app.messages[0].contains("\"Huge\": the disk is full")) << app.messages[0].toStdString();
        auto c = smallDb->SqlSelect("SELECT COUNT(*) FROM books");
        ASSERT_TRUE(c && c->FirstRecord());
        EXPECT_EQ(c->ULongField(1)->Value(), 0u);
        testsupport::runUntil(
            [&] { return !SharedWindow<BuildDBWD>::instanceIfOpen() && !smallWin.theSearchTHREAD.isRunning(); },
            5000);
    }
}

// ---- An import killed in the middle ----------------------------------------------------------

// The child: imports the file named by QUORVEL_KILL_CHILD_FILE into the database in the folder
// QUORVEL_KILL_CHILD and writes "done" at the end; the parent kills it with SIGKILL before.
TEST(ImportKillChild, ImportsUntilKilled)
{
    const QString dirPath = qEnvironmentVariable("QUORVEL_KILL_CHILD");
    if (dirPath.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    TestApp app;
    ASSERT_EQ(VDataBase::Init(3145728), 0);
    Globals::seldict2 = std::make_shared<PrefsIntArray>();
    const QString dbPath = dirPath + "/dictionary_02.vdb";
    std::unique_ptr<EIdb> db;
    if (QFile::exists(dbPath)) {
        db = std::make_unique<EIdb>();
        db->Open(dbPath);
    } else {
        db = std::make_unique<EIdb>(FolderItem(dbPath));
    }
    TestWindow win(db.get());
    new BuildDB(&win, FolderItem(qEnvironmentVariable("QUORVEL_KILL_CHILD_FILE")), false);
    testsupport::runUntil([&] { return BuildDB::running() == 0; }, 600000);
    std::printf("done\n");
    std::fflush(stdout);
}

class ImportKill : public ImportFixture {};

TEST_F(ImportKill, AKilledImportLeavesTheOldStateAndTheNextStartRepairsIt)
{
    QByteArray big;
    for (int i = 0; i < 30000; ++i)
        big += "word" + QByteArray::number(i) + "\tpalabra " + QByteArray::number(i) + "\n";

    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a changed book" : "a new book");
        if (changed)
            importFile("Big.tsv", "old\tviejo\n");
        const QStringList before = books();
        const QString file = writeDictionary("Big.tsv", big, changed ? 120 : 0);
        closeDatabase();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_KILL_CHILD", dir.path());
        env.insert("QUORVEL_KILL_CHILD_FILE", file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ImportKillChild.ImportsUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        // The import's transaction spills its pages into the write-ahead log long before its
        // commit (its pages outgrow the cache): a log of half a megabyte means the child is in
        // the middle of the file.
        QByteArray out;
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                child.waitForReadyRead(5);
                out += child.readAllStandardOutput();
                return QFileInfo(dbPath() + "-wal").size() > 512 * 1024 ||
                       child.state() == QProcess::NotRunning;
            },
            120000));
        ASSERT_FALSE(out.contains("done")) << "the import ended before it could be killed";
        child.kill(); // SIGKILL
        child.waitForFinished();

        openDatabase();
        EXPECT_EQ(books(), before);

        new BuildDB(win.get(), FolderItem(file), false);
        waitForImports();
        EXPECT_EQ(books(), QStringList{"Big: Big 30000"});
        closeDatabase();
        QFile::remove(dbPath());
        openDatabase();
    }
}

} // namespace
