// The start-up and the shut-down of the application, in-process with the real main window, the
// real database engine and real files in a fresh configuration folder: the first-run values,
// a later run, the speech voice, the upgrade to version 510, the older data folder, the engine's
// start failure, files set aside, a locked preferences file and the quit after the
// no-dictionaries note.
#include "common/TestSupport.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/QuorvelPrefs.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/CheckPlugins.h"
#include "engine/EIdb.h"
#include "mainwindow/MainWindow.h"
#include "platform/FolderItem.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/SharedWindow.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechEngine.h"
#include "platform/SpeechMBS.h"
#include "platform/VoiceMBS.h"
#include "platform/db/VCursor.h"
#include "platform/db/VDataBase.h"
#include "shell/App.h"
#include "shell/EISplashScreenWD.h"
#include "shell/Menu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using testsupport::readFile;
using testsupport::runUntil;
using testsupport::writeFile;

namespace {

// This text is compared as a whole, because the name of the item that was set aside appears in the
// informative text instead.
const QString kMessageReset = QStringLiteral("Your preferences were reset.");

class AppStartTest : public ::testing::Test {
public:
    // The paths all hang off the temporary folder that SetUp() makes the configuration root. These
    // functions only name places; a test can therefore ask whether the program has created them.
    FolderItem quorvel() const { return FolderItem(config.filePath("Quorvel")); }
    FolderItem dataFolder() const { return quorvel().child("English-Spanish Dict"); }
    FolderItem preferencesFile() const { return dataFolder().child("Preferences"); }
    FolderItem databaseFile() const { return dataFolder().child("dictionary_02.vdb"); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid() && dictionaries.isValid());
        // Both variables must be set before an App is made, so that it works in the temporary
        // folders instead of the user's own.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("QUORVEL_DICTIONARY_FILES", dictionaries.path().toUtf8());
        // A tab separates word and translation, with one entry to a line. The count in the last
        // test relies on there being three entries here.
        writeFile(dictionaries.filePath("Main Dictionary.tsv"),
                  "house\tcasa\nhouse of cards\tcastillo de naipes\ndog\tperro\n");
        // These globals outlive an App, so values left by an earlier test are cleared before the
        // next start.
        Globals::quitProgram = false;
        Globals::seldict2.reset();
        platform::setSpeechOutputFile({}); // speech through the sound card, as the program has it
    }
    void TearDown() override
    {
        // The application has to be closed before the engine is stopped below, since its main
        // window holds the database.
        stop();
        platform::setSpeechOutputFile({});
        // A normal quit stops the engine itself. The quit after the no-dictionaries note leaves it
        // running, and so may a test that ends early.
        if (VDataBase::IsStarted())
            VDataBase::Shutdown();
        qunsetenv("QUORVEL_DICTIONARY_FILES");
    }

    // A preferences file as an earlier run leaves it.
    void writePreferences(const std::function<void(QuorvelPrefs&)>& fill)
    {
        // The folder comes first, because writeToFile() needs a place to put the file when no run
        // has made one yet.
        dataFolder().createAsFolder();
        QuorvelPrefs prefs(preferencesFile(), "684");
        fill(prefs);
        prefs.writeToFile();
    }

    // Start-up as the entry routine runs it, with the real main window.
    void start(const std::function<void(App&)>& prepare = {})
    {
        app = std::make_unique<App>();
        // The hook shows the shared instance, so the tests can get at the same window through
        // SharedWindow<MainWindow>::instanceIfOpen().
        app->hooks.mainWindow = []() -> MainWindowLink* {
            MainWindow* w = SharedWindow<MainWindow>::instance();
            w->show();
            return w;
        };
        // This is the last chance to replace a part of App, such as engineInit, before the start
        // uses it.
        if (prepare)
            prepare(*app);
        // True does not mean that the program is running: starts that end in an alert and a quit
        // also pass here. Those tests look at quitRequested() instead.
        ASSERT_TRUE(app->startUp());
        // The scan of the dictionary folder and the imports run on; a session waits for them.
        runUntil([this] {
            // The wait ends early when the start has asked to quit. Otherwise the scan must exist
            // and have finished, and no import may be running, because imports can go on after the
            // scan that found them.
            const CheckPlugins* scan = app->folderScan();
            return app->quitRequested() || (scan && !scan->isRunning() && BuildDB::running() == 0);
        });
    }
    // Quit as the Quit item does, and wait until the application has closed.
    void quit()
    {
        app->quit();
        // quit() only sets the closing in motion. The event loop has to run until hasQuit() says
        // that it is complete.
        ASSERT_TRUE(runUntil([this] { return app->hasQuit(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every test ends with the application quit, so that the main window is gone.
    void stop()
    {
        // This may follow quit(), a failed start or an earlier stop(): a quit already requested is
        // not repeated, and a missing App is passed over.
        if (app && !app->quitRequested())
            app->quit();
        if (app)
            runUntil([this] { return app->hasQuit(); });
        // Windows waiting for deletion are destroyed here, while App still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    // The search text stops before the closing part of the mark, so it finds "(set aside 20..." as
    // well as "(set aside, damaged ...", including the -wal and -shm files that go with a
    // database.
    QStringList setAsideItems(const FolderItem& folder) const
    {
        QStringList names;
        for (const FolderItem& item : folder.children())
            if (item.name().contains(" (set aside"))
                names << item.name();
        return names;
    }

    // Members are destroyed in reverse order: app first, then the presenter, and last the two
    // folders, which remove their contents from the disk.
    QTemporaryDir config;
    QTemporaryDir dictionaries;
    platform::ScriptedDialogPresenter dialogs;
    std::unique_ptr<App> app;
};

TEST_F(AppStartTest, AFirstRunStoresTheFirstRunValues)
{
    start();
    QuorvelPrefs* prefs = app->prefs();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(prefs->getIntValue("MainWDTextSize"), 16);
    EXPECT_EQ(prefs->getDateValue("LastUpdateCheck")->totalSeconds(), 0.0);
    EXPECT_TRUE(prefs->getBoolValue("AutoCheckForUpdates"));
    EXPECT_TRUE(prefs->getBoolValue("update510"));
    ASSERT_NE(Globals::seldict2, nullptr);
    EXPECT_TRUE(Globals::seldict2->arr.empty());
    // A first run has nothing to upgrade, so update510 is stored as done while update510TMP()
    // stays false. The latter is raised for a store of an older version, as the rebuild test
    // shows.
    EXPECT_FALSE(app->update510TMP());
    EXPECT_TRUE(dataFolder().isFolder());
    EXPECT_EQ(SharedWindow<EISplashScreenWD>::instanceIfOpen(), nullptr);

    // The application icon took its mask: black opaque, white clear.
    const QImage icon = app->AppIcon().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage mask = app->AppIconMask().toImage().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(icon.size(), mask.size());
    // Opacity is the inverse of the mask's gray: black (0) needs alpha 255 and white (255) needs
    // alpha 0. A difference of 1 is allowed for rounding, so gray 100 accepts alpha 154 to 156.
    // Mismatches are counted and tested once, which keeps a wrong icon from printing one failure
    // per pixel.
    int mismatches = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            mismatches += std::abs(qAlpha(icon.pixel(x, y)) - (255 - qGray(mask.pixel(x, y)))) > 1;
    EXPECT_EQ(mismatches, 0);

    Menu& menu = app->menuBar();
    EXPECT_EQ(menu.item("MENUFileQuit")->Text(), "Quit English-Spanish Dictionary");
    EXPECT_EQ(menu.item("MENUAppleAboutThisApplication")->Text(), "About English-Spanish Dictionary");
    EXPECT_FALSE(menu.item("MENURecentsRecentItem", 0)->Visible());
    EXPECT_TRUE(dialogs.requests.isEmpty());

    // Ctrl+Q in the main window quits, through the main window's close.
    MainWindow* main = SharedWindow<MainWindow>::instanceIfOpen();
    ASSERT_NE(main, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([this] { return app->hasQuit(); }));
    EXPECT_EQ(SharedWindow<MainWindow>::instanceIfOpen(), nullptr);
    // A new store reads the file after the quit, so these checks see what reached the disk.
    QuorvelPrefs written(preferencesFile(), "684");
    EXPECT_EQ(written.getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_TRUE(written.getBoolValue("update510"));
    // The selection must be written as an integer array even when it is empty, so that the type
    // survives to the next run.
    EXPECT_EQ(written.getVariantValue("selectedDictionaries").type(), PrefsValue::Type::IntArray);
    EXPECT_FALSE(VDataBase::IsStarted());
}

TEST_F(AppStartTest, ALaterRunRestoresTheStoredSelection)
{
    writePreferences([](QuorvelPrefs& p) {
        // With update510 stored as true this counts as an ordinary later run, and the database is
        // not rebuilt on account of the version.
        p.setValue("update510", true);
        p.setValue("MainWDTextFont", "DejaVu Serif");
        auto selection = std::make_shared<PrefsIntArray>();
        selection->arr = {3, 5};
        p.setValue("selectedDictionaries", selection);
    });
    start();
    EXPECT_EQ(app->prefs()->getStrValue("MainWDTextFont"), "DejaVu Serif");
    // The selection is the very object the store holds.
    EXPECT_EQ(Globals::seldict2, app->prefs()->getIntArrValue("selectedDictionaries"));
    // The database of this start holds no books yet: ids of books that do not exist are dropped.
    EXPECT_EQ(Globals::seldict2->arr, std::vector<qint32>());
    EXPECT_FALSE(app->update510TMP());
}

// Speech goes to a WAV file here, which makes it available without a sound card.
TEST_F(AppStartTest, TheFirstRunStoresTheDefaultVoiceAndLaterRunsOpenTheStoredOne)
{
    QTemporaryDir wav;
    // SetUp() has just cleared the output file, and the start decides whether speech is available,
    // so the path has to be set between the two.
    platform::setSpeechOutputFile(wav.filePath("speech.wav"));
    // The window is looked up at each call, because every stop() and start() replaces it. Null
    // means either no window or a window without a channel.
    const auto voice = [] {
        MainWindow* main = SharedWindow<MainWindow>::instanceIfOpen();
        return main ? main->SpeechVoice : nullptr;
    };

    start();
    SpeechMBS* speech = app->theSpeech();
    ASSERT_NE(speech, nullptr);
    const auto english = speech->DefaultVoice();
    ASSERT_TRUE(english);
    QuorvelPrefs* prefs = app->prefs();
    const PrefsValue index = prefs->getVariantValue("VOICEindex");
    ASSERT_EQ(index.type(), PrefsValue::Type::Integer);
    // Voice numbers start at 1. The later runs use 0 as a number that names no voice.
    ASSERT_GT(index.toInteger(), 0);
    EXPECT_EQ(speech->Voice(index.toInteger())->Name(), english->Name());
    EXPECT_EQ(prefs->getVariantValue("VOICErate"), PrefsValue(175.0));
    ASSERT_NE(voice(), nullptr);
    EXPECT_EQ(voice()->voice().Name(), english->Name());
    const int voices = speech->VoiceCount();
    // The later runs need a voice other than the default, so one voice alone would not do.
    ASSERT_GT(voices, 1);
    quit();
    stop();

    // Later runs: the stored voice with the stored rate; a number that names no voice leaves the
    // window without a channel, and the rest of the start-up runs all the same.
    const int other = index.toInteger() == 1 ? 2 : 1;
    // Besides the valid number, the loop takes the ones just outside the range: with four voices
    // these are 5 and 0.
    for (int stored : {other, voices + 1, 0}) {
        SCOPED_TRACE(stored);
        {
            // The inner block ends the life of this store before start() opens the same file.
            QuorvelPrefs p(preferencesFile(), "684");
            p.setValue("VOICEindex", qint32(stored));
            p.setValue("VOICErate", 250.5);
            p.writeToFile();
        }
        start();
        if (stored == other) {
            ASSERT_NE(voice(), nullptr);
            EXPECT_EQ(voice()->voice().Name(), app->theSpeech()->Voice(other)->Name());
            EXPECT_EQ(voice()->Rate, 250.5);
        } else {
            EXPECT_EQ(voice(), nullptr);
        }
        // Taking over the selection and starting the folder scan show that the start went on after
        // the voice was dealt with.
        EXPECT_EQ(Globals::seldict2, app->prefs()->getIntArrValue("selectedDictionaries"));
        EXPECT_NE(app->folderScan(), nullptr);
        quit();
        stop();
    }
}

TEST_F(AppStartTest, WithoutSpeechNoVoiceIsStoredOrOpened)
{
    // SetUp() has cleared the speech file, so the sound device alone decides here. On a machine
    // that has one, the condition under test cannot be produced.
    if (platform::SpeechEngine::instance().deviceAvailable())
        GTEST_SKIP() << "this machine can play sound, so speech is available";
    start();
    EXPECT_EQ(app->theSpeech(), nullptr);
    // A key that was never stored reads back with the type String, so this type shows that nothing
    // was written. A stored index has the type Integer.
    EXPECT_EQ(app->prefs()->getVariantValue("VOICEindex").type(), PrefsValue::Type::String);
    EXPECT_EQ(app->prefs()->getVariantValue("VOICErate").type(), PrefsValue::Type::String);
    EXPECT_EQ(SharedWindow<MainWindow>::instanceIfOpen()->SpeechVoice, nullptr);
    quit();
    stop();

    // A voice stored by a run that had speech.
    {
        QuorvelPrefs p(preferencesFile(), "684");
        p.setValue("VOICEindex", qint32(1));
        p.setValue("VOICErate", 200.0);
        p.writeToFile();
    }
    start();
    EXPECT_EQ(SharedWindow<MainWindow>::instanceIfOpen()->SpeechVoice, nullptr);
    // A run without speech does not open the stored voice, but it leaves the number in the store
    // for a later run that can use it.
    EXPECT_EQ(app->prefs()->getIntValue("VOICEindex"), 1);
}

TEST_F(AppStartTest, AStoreFromBefore510HasTheDatabaseRebuiltOnce)
{
    // A store that has values but no update510 is what marks an older version. Without any file
    // the start would count as a first run instead.
    writePreferences([](QuorvelPrefs& p) { p.setValue("MainWDTextSize", qint32(12)); });
    // This is plain text and not a database; it only lets the test see that the start has replaced
    // the file.
    writeFile(databaseFile().path(), "a database of an older version");
    start();
    EXPECT_TRUE(app->update510TMP());
    EXPECT_TRUE(app->prefs()->getBoolValue("update510"));
    EXPECT_EQ(app->prefs()->getIntValue("MainWDTextSize"), 12); // not a first run
    EXPECT_NE(readFile(databaseFile().path()), QByteArray("a database of an older version"));
    quit();
    stop();

    ASSERT_TRUE(databaseFile().exists());
    // The first start has stored update510, so the second one finds the upgrade done and keeps the
    // database.
    start();
    EXPECT_FALSE(app->update510TMP());
    EXPECT_TRUE(databaseFile().exists());
}

TEST_F(AppStartTest, AnOlderDataFolderIsDeleted)
{
    // The older name ends in "Dictionary" where the present one ends in "Dict", so the two folders
    // can stand side by side.
    const FolderItem older = quorvel().child("English-Spanish Dictionary");
    older.createAsFolder();
    // A file inside makes sure that the folder is removed together with its contents.
    writeFile(older.child("Preferences").path(), "old");
    start();
    EXPECT_FALSE(older.exists());
    EXPECT_TRUE(dataFolder().isFolder());
}

TEST_F(AppStartTest, AnEngineThatDoesNotStartEndsTheApplication)
{
    // A result other than 0 counts as a failure of the engine, and the number reappears in
    // brackets in the alert, here as (21).
    start([](App& a) { a.engineInit = [](int64_t) { return 21; }; });
    ASSERT_EQ(dialogs.requests.size(), 1);
    const auto& alert = dialogs.requests.first();
    EXPECT_EQ(alert.kind, platform::DialogPresenter::Request::Alert);
    EXPECT_EQ(alert.alertType, 0);
    EXPECT_EQ(alert.message, "Sorry, Valentina was not initialized.");
    EXPECT_EQ(alert.informative, "Please try to open the application again. (21)");
    EXPECT_EQ(alert.buttonText, "Quit");
    EXPECT_TRUE(app->quitRequested());
    EXPECT_EQ(SharedWindow<MainWindow>::instanceIfOpen(), nullptr);
    // The start stops before it opens the preferences or makes the data folder, so the store is
    // null and the folder does not exist.
    EXPECT_EQ(app->prefs(), nullptr);
    EXPECT_TRUE(runUntil([this] { return app->hasQuit(); }));
    EXPECT_FALSE(dataFolder().exists());
}

TEST_F(AppStartTest, WhatCannotBeUsedIsSetAsideAndTheRunStartsAfresh)
{
    struct Case {
        const char* what;
        // Each function makes the folder around the item and returns the item's place without
        // creating it. The loop then writes the unusable bytes there.
        std::function<FolderItem(AppStartTest&)> item; // the item that is refused
    };
    const Case cases[] = {
        {"a file that is not a preferences file",
         [](AppStartTest& t) {
             t.dataFolder().createAsFolder();
             return t.preferencesFile();
         }},
        {"a file where the data folder belongs",
         [](AppStartTest& t) {
             t.quorvel().createAsFolder();
             return t.dataFolder();
         }},
    };
    // The same bytes are looked for later under the new name, which shows that the item was moved
    // with its contents unchanged.
    const QByteArray refused = QByteArray(12, '\xff');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty folder; otherwise items set aside in the previous row
        // could be counted again.
        QDir(config.path()).removeRecursively();
        QDir().mkpath(config.path());
        dialogs.requests.clear();
        const FolderItem item = c.item(*this);
        writeFile(item.path(), refused);

        start();
        ASSERT_NE(app->prefs(), nullptr);
        EXPECT_EQ(app->prefs()->getStrValue("MainWDTextFont"), "Baskerville"); // a first run
        // The item is kept beside its old place: in the data folder for the preferences file, and
        // one level higher for the file that stood in for the data folder.
        const QStringList kept = setAsideItems(item.parent());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept.first().startsWith(item.name() + " (set aside 20"));
        EXPECT_EQ(readFile(item.parent().child(kept.first()).path()), refused);
        ASSERT_FALSE(dialogs.requests.isEmpty());
        EXPECT_EQ(dialogs.requests.first().alertType, 1);
        EXPECT_EQ(dialogs.requests.first().message, kMessageReset);
        EXPECT_TRUE(dialogs.requests.first().informative.contains(kept.first()));
        quit();
        stop();
        EXPECT_TRUE(preferencesFile().exists());
        // Writing the new preferences at the quit must neither set anything else aside nor remove
        // what was kept.
        EXPECT_EQ(setAsideItems(item.parent()).size(), 1);
    }
}

TEST_F(AppStartTest, ALockedPreferencesFileIsLeftUntouchedAtQuit)
{
    // A complete run first produces the file that is then locked.
    start();
    quit();
    stop();
    preferencesFile().setLocked(true);
    const QByteArray before = readFile(preferencesFile().path());

    start();
    // This change would reach the file at the quit if the lock were ignored, so the comparison
    // below has something to detect.
    app->prefs()->setValue("MainWDTextSize", qint32(30));
    quit();
    EXPECT_FALSE(VDataBase::IsStarted()); // the engine is stopped all the same
    stop();
    EXPECT_EQ(readFile(preferencesFile().path()), before);
    preferencesFile().setLocked(false);
}

TEST_F(AppStartTest, TheQuitAfterTheNoDictionariesNoteStoresNothing)
{
    // The folder itself goes, not just its files. SetUp() had put one dictionary into it.
    QDir(dictionaries.path()).removeRecursively();
    start();
    ASSERT_TRUE(runUntil([this] { return app->hasQuit(); }));
    ASSERT_FALSE(dialogs.requests.isEmpty());
    // The last alert is taken, as others may have come before the note.
    EXPECT_EQ(dialogs.requests.last().message,
              "Sorry, in the Dictionary Files folder there are no dictionaries available.");
    EXPECT_TRUE(Globals::quitProgram);
    EXPECT_FALSE(preferencesFile().exists());
    // This quit differs from a normal one: it writes no preferences and leaves the engine running,
    // which TearDown() then stops.
    EXPECT_TRUE(VDataBase::IsStarted());
    // Nor when the application object is gone: the store does not write itself either.
    stop();
    EXPECT_FALSE(preferencesFile().exists());
    Globals::quitProgram = false;
}

TEST_F(AppStartTest, AStartThatCannotGoOnTellsWhatFailedAndWhereThenQuits)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* failed; // in the alert's informative text
    };
    const Case cases[] = {
        // Root may write anywhere, but not below a regular file.
        {"a data folder that cannot be made",
         [this] {
             writeFile(config.filePath("file"), "not a folder");
             qputenv("XDG_CONFIG_HOME", config.filePath("file/config").toUtf8());
         },
         "The data folder could not be made."},
        // A valid database that SQLite cannot open: its write-ahead log cannot be made, since a
        // folder stands in its place.
        {"a database that cannot be opened",
         [this] {
             // A complete run leaves a valid database and valid preferences, so the failure comes
             // from the blocked side file alone and there is content to compare afterwards.
             start();
             quit();
             stop();
             // A file left at this place would keep mkpath() from making the folder.
             QFile::remove(databaseFile().path() + "-wal");
             QDir().mkpath(databaseFile().path() + "-wal");
         },
         "could not be opened"},
        // One whose shared-memory file cannot be made (it would lie in a folder that does not
        // exist): the engine fails at its first read of the file.
        {"a database whose first read fails",
         [this] {
             start();
             quit();
             stop();
             QFile::remove(databaseFile().path() + "-shm");
             ASSERT_TRUE(QFile::link(config.filePath("no such folder/shm"), databaseFile().path() + "-shm"));
         },
         "could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(config.path()).removeRecursively();
        QDir().mkpath(config.path());
        // The first row points the variable below a regular file, so it is set back before each
        // row prepares its own case.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        c.prepare();
        // App is asked for the folder because a row may have moved it: in the first row it lies
        // under file/config, where the fixture's dataFolder() does not point.
        const FolderItem data = App::preferencesFolder().child("Quorvel").child("English-Spanish Dict");
        const QByteArray database = readFile(data.child("dictionary_02.vdb").path());
        const QByteArray preferences = readFile(data.child("Preferences").path());
        // Preparing a row may have run a whole session, and only the alerts of the start below are
        // to be counted.
        dialogs.requests.clear();

        start();
        ASSERT_EQ(dialogs.requests.size(), 1);
        const auto& alert = dialogs.requests.first();
        EXPECT_EQ(alert.alertType, 0);
        EXPECT_EQ(alert.message, "Sorry, " + app->AppType().ApplicationName + " cannot start.");
        EXPECT_TRUE(alert.informative.contains(c.failed)) << alert.informative.toStdString();
        EXPECT_TRUE(alert.informative.contains("\"" + data.path() + "\"")) << alert.informative.toStdString();
        EXPECT_EQ(alert.buttonText, "Quit");
        EXPECT_TRUE(app->quitRequested());
        ASSERT_TRUE(runUntil([this] { return app->hasQuit(); }));
        stop();
        // Nothing was written, set aside or thrown away.
        EXPECT_EQ(readFile(data.child("dictionary_02.vdb").path()), database);
        EXPECT_EQ(readFile(data.child("Preferences").path()), preferences);
        EXPECT_TRUE(setAsideItems(data).isEmpty());
    }
}

TEST_F(AppStartTest, ADamagedOrForeignDatabaseIsSetAsideKeepingTheNewestOfEachKind)
{
    start();
    quit();
    stop();
    // The side files share the prefix of the database they belong to. They are left out, so that
    // one database set aside counts as one name.
    const auto asideOf = [this](const QString& kind) {
        QStringList names;
        for (const QString& name : setAsideItems(dataFolder()))
            if (name.startsWith("dictionary_02.vdb (set aside, " + kind + " ") && !name.endsWith("-wal") &&
                !name.endsWith("-shm"))
                names << name;
        return names;
    };
    const auto foreign = [this] {
        QFile::remove(databaseFile().path());
        // The last quit has stopped the engine, so it is started here to make the foreign file; 0
        // means success.
        ASSERT_EQ(VDataBase::Init(3145728), 0);
        VDataBase other; // another program's: no tables of ours, another version
        other.SetSchemaVersion(7);
        ASSERT_TRUE(other.Create(databaseFile().path()));
        other.Close();
    };
    // Each kind comes twice, so the second time there is an older copy to replace. The fillings
    // 'x' and 'y' differ, which lets the comparison of contents tell the newer copy from the
    // older.
    const struct {
        const char* kind;
        std::function<void()> spoil;
    } cases[] = {
        {"damaged", [this] { writeFile(databaseFile().path(), QByteArray(5000, 'x')); }},
        {"damaged", [this] { writeFile(databaseFile().path(), QByteArray(5000, 'y')); }},
        {"not ours", foreign},
        {"not ours", foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.spoil();
        const QByteArray spoilt = readFile(databaseFile().path());
        start();
        // An unusable database does not end the program: the start puts it aside and goes on.
        EXPECT_FALSE(app->quitRequested());
        quit();
        stop();
        const QStringList kept = asideOf(c.kind);
        ASSERT_EQ(kept.size(), 1) << setAsideItems(dataFolder()).join(", ").toStdString();
        EXPECT_EQ(readFile(dataFolder().child(kept.first()).path()), spoilt); // the newest
    }
    // The two foreign databases came after the damaged ones, so a copy of one kind must not push
    // out a copy of the other.
    EXPECT_EQ(asideOf("damaged").size(), 1);
}

TEST_F(AppStartTest, QuitDuringAnImportRollsItBackAndTheNextStartImportsAgain)
{
    QByteArray big;
    // So many entries keep the import going long enough to be interrupted. Entry 7 pairs "word7"
    // with "palabra 7".
    for (int i = 0; i < 40000; ++i)
        big += "word" + QByteArray::number(i) + "\tpalabra " + QByteArray::number(i) + "\n";
    writeFile(dictionaries.filePath("Big.tsv"), big);

    // start() would wait until the imports have ended, but here the quit has to fall in the middle
    // of one. The same steps are therefore written out without that wait.
    app = std::make_unique<App>();
    app->hooks.mainWindow = []() -> MainWindowLink* {
        MainWindow* w = SharedWindow<MainWindow>::instance();
        w->show();
        return w;
    };
    ASSERT_TRUE(app->startUp());
    // More than 1000 pending entries show that the import is well under way, so the quit has work
    // to undo.
    ASSERT_TRUE(runUntil([] { return BuildDB::pendingEntries() > 1000; }, 60000));
    BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen();
    ASSERT_NE(sheet, nullptr);
    // The sheet has the keyboard: the main window's shortcuts do not reach it.
    QApplication::setActiveWindow(sheet);
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    // The request is noted at once, while the closing itself needs the event loop and is waited
    // for next.
    EXPECT_TRUE(app->quitRequested());
    ASSERT_TRUE(runUntil([this] { return app->hasQuit(); }));
    EXPECT_EQ(BuildDB::running(), 0);
    stop();

    start();
    // This gives the first column of the first row, or -1 when the query fails or has no row.
    // Since a count is never negative, -1 cannot pass for a result.
    const auto count = [](const QString& sql) {
        auto c = SharedWindow<MainWindow>::instanceIfOpen()->theDatabase()->SqlSelect(sql);
        return c && c->FirstRecord() ? qint64(c->ULongField(1)->Value()) : -1;
    };
    // The total is 40000 entries from Big.tsv plus the 3 that SetUp() wrote. Entries left over
    // from the interrupted import would raise it, and an import that was not repeated would leave
    // it short.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Dictionary"), 40000 + 3);
    // Each of the two dictionary files makes one book, so a book left from the first attempt would
    // show up here as a third.
    EXPECT_EQ(count("SELECT COUNT(*) FROM books"), 2);
}

} // namespace
