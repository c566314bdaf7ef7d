#pragma once
// A main window on a real application object, with its data folder, preferences store and
// database in a temporary folder, and a "Dictionary Files" folder for the imports.

#include "mainwindow/MainWindow.h"
#include "mainwindow/RecentButton.h"
#include "mainwindow/SafePopupMenu.h"
#include "mainwindow/SelectAllEditField.h"
#include "mainwindow/Select_Clicked_Word.h"

#include "common/TestSupport.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "core/QuorvelPrefs.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/SearchThread.h"
#include "platform/FolderItem.h"
#include "platform/SharedWindow.h"
#include "platform/db/VDataBase.h"
#include "platform/toolbar/ESToolbarController.h"
#include "shell/App.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A dictionary file of 1234 entries that all begin with "zz".
inline QByteArray bigDictionary()
{
    QByteArray big;
    for (int i = 0; i < 1234; ++i)
        big += "zz" + QByteArray::number(i) + "\tgrande; enorme\n";
    return big;
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dictionaries = dir.path() + "/Dictionary Files";
        FolderItem(dictionaries).createAsFolder();
        qputenv("QUORVEL_DICTIONARY_FILES", dictionaries.toUtf8());
        dataFolder = FolderItem(dir.path() + "/English-Spanish Dict");
        dataFolder.createAsFolder();
        startApp();
    }
    void TearDown() override
    {
        stopApp();
        qunsetenv("QUORVEL_DICTIONARY_FILES");
    }

    // The application object as a start leaves it before it makes the main window.
    void startApp()
    {
        ASSERT_EQ(ValentinaInit(3145728), 0);
        app = std::make_unique<App>();
        app->EIFolder = dataFolder;
        app->AppTypePtr = std::make_unique<AppTypeConst>();
        app->prefsPtr = std::make_unique<QuorvelPrefs>(dataFolder.child("Preferences"), "684");
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
        Globals::MenuRecentNum = 0;
    }
    void stopApp()
    {
        delete win.data();
        app.reset();
    }
    QuorvelPrefs& prefs() { return *app->prefs(); }

    // Makes and shows the window and waits for its first lookup.
    void openWindow()
    {
        win = new MainWindow();
        win->show();
        waitIdle();
    }

    // Closes the window as the close box does, and stores the preferences as the application
    // does at quit.
    void closeWindow()
    {
        win->close();
        waitIdle();
        prefs().writeToFile();
    }

    // Quits and starts again on the same files.
    void restart()
    {
        closeWindow();
        stopApp();
        startApp();
        openWindow();
    }

    // Waits until no import, sheet or lookup runs.
    void waitIdle()
    {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return BuildDB::running() == 0 && !SharedWindow<BuildDBWD>::instanceIfOpen() &&
                       (!win || !win->theSearchTHREAD->isRunning());
            },
            60000));
    }

    // Imports a dictionary file through its import thread, as the folder scan does.
    void importDictionary(const QString& name, const QByteArray& tsv)
    {
        const QString path = dictionaries + "/" + name;
        testsupport::writeFile(path, tsv);
        new BuildDB(win.data(), FolderItem(path), true);
        waitIdle();
    }

    // Types term, chooses the kind of search and presses Find.
    void lookUp(const QString& term, int kind = 0)
    {
        win->kindOfSearchPOP->setCurrentIndex(kind);
        win->FindWordFLD->setText(term);
        win->FindBTN->click();
        waitIdle();
    }

    // Makes the window the active one, so that the menu bar's passes and commands reach it.
    void activate()
    {
        QApplication::setActiveWindow(win.data());
        ASSERT_TRUE(testsupport::runUntil([&] { return win->isActiveWindow(); }));
    }

    QString counter() const { return win->FoundCounterTEXT->text(); }
    QString results() const { return win->MainFLD->toPlainText(); }
    FolderItem startupFile() const { return dataFolder.child("Application Startup Settings"); }

    QTemporaryDir dir;
    QString dictionaries;
    FolderItem dataFolder;
    std::unique_ptr<App> app;
    QPointer<MainWindow> win;
};

// Receives the addresses the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// A small English-Spanish dictionary file.
inline QByteArray sampleDictionary()
{
    return QByteArray("apple\tmanzana; poma\n"
                      "apple tree\tmanzano\n"
                      "pineapple\tpi\xc3\xb1" "a\n"
                      "application\taplicaci\xc3\xb3n; solicitud\n"
                      "well-known\tconocido\n"
                      "pear\tpera\n"
                      "orange\tnaranja\n");
}
