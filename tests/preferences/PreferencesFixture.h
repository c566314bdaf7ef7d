#pragma once
// A main window on a real application object, with its data folder, preferences store and
// database in a temporary folder, a small dictionary imported, and the Preferences window made
// as the Preferences command makes it (shown without a modal loop, so the test drives it).

#include "common/TestSupport.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "core/QuorvelPrefs.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/SearchThread.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SelectAllEditField.h"
#include "mainwindow/Select_Clicked_Word.h"
#include "platform/FolderItem.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechMBS.h"
#include "platform/Timer.h"
#include "platform/db/VDataBase.h"
#include "preferences/PrefButton.h"
#include "preferences/PreferencesWD.h"
#include "shell/App.h"
#include "shell/Menu.h"
#include "platform/FontNumbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>

class PreferencesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dictionaries = dir.path() + "/Dictionary Files";
        FolderItem(dictionaries).createAsFolder();
        qputenv("QUORVEL_DICTIONARY_FILES", dictionaries.toUtf8());
        dataFolder = FolderItem(dir.path() + "/English-Spanish Dict");
        dataFolder.createAsFolder();
        platform::setSpeechOutputFile({});
        ASSERT_EQ(ValentinaInit(3145728), 0);
        app = std::make_unique<App>();
        app->EIFolder = dataFolder;
        app->AppTypePtr = std::make_unique<AppTypeConst>();
        app->prefsPtr = std::make_unique<QuorvelPrefs>(dataFolder.child("Preferences"), "684");
        app->CheckTimer = std::make_shared<Timer>(60000, Timer::ModeOff);
        app->hooks.showPreferences = [] { PreferencesWD::showPreferences(); };
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
        Globals::MenuRecentNum = 0;
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        if (PreferencesWD* w = SharedWindow<PreferencesWD>::instanceIfOpen())
            delete w;
        delete win.data();
        app.reset();
        platform::setSpeechOutputFile({});
        qunsetenv("QUORVEL_DICTIONARY_FILES");
    }

    QuorvelPrefs& prefs() { return *app->prefs(); }

    // The first-run values the application stores before the main window's first search.
    void storeFirstRunValues()
    {
        prefs().setValue("MainWDTextFont", "Baskerville");
        prefs().setValue("MainWDTextSize", qint32(16));
        prefs().setValue("LastUpdateCheck", std::make_shared<Date>(Date::fromTotalSeconds(0)));
        prefs().setValue("AutoCheckForUpdates", true);
    }

    // Speech to a WAV file, which makes it available without a sound card.
    void startSpeech()
    {
        platform::setSpeechOutputFile(wav.filePath("speech.wav"));
        app->theSpeechPtr = std::make_unique<SpeechMBS>();
        ASSERT_TRUE(app->theSpeechPtr->Available());
    }

    // The main window with a small dictionary, after its first lookup.
    void openMainWindow()
    {
        win = new MainWindow();
        win->show();
        waitIdle();
        const QString path = dictionaries + "/Sample.tsv";
        testsupport::writeFile(path, "apple\tmanzana; poma\napple tree\tmanzano\npear\tpera\n");
        new BuildDB(win.data(), FolderItem(path), true);
        waitIdle();
    }

    void waitIdle()
    {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return BuildDB::running() == 0 && !SharedWindow<BuildDBWD>::instanceIfOpen() &&
                       (!win || !win->theSearchTHREAD->isRunning());
            },
            60000));
    }

    // Makes the Preferences window as the command does and shows it (without the modal loop).
    PreferencesWD* openPreferences()
    {
        pw = SharedWindow<PreferencesWD>::instance();
        pw->show();
        QApplication::processEvents();
        return pw.data();
    }
    // Waits for the window to be gone after OK or Cancel.
    bool closedAgain()
    {
        return testsupport::runUntil([&] { return !SharedWindow<PreferencesWD>::instanceIfOpen(); });
    }

    // The family that draws the first character of the results.
    QString resultsFamily() const
    {
        QTextCursor cursor(win->MainFLD->document());
        cursor.setPosition(1);
        return QFontInfo(cursor.charFormat().font()).family();
    }
    int resultsPixelSize() const
    {
        QTextCursor cursor(win->MainFLD->document());
        cursor.setPosition(1);
        return cursor.charFormat().property(QTextFormat::FontPixelSize).toInt();
    }

    QTemporaryDir dir;
    QTemporaryDir wav;
    QString dictionaries;
    FolderItem dataFolder;
    std::unique_ptr<App> app;
    QPointer<MainWindow> win;
    QPointer<PreferencesWD> pw;
    platform::ScriptedDialogPresenter dialogs;
};
