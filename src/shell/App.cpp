#include "App.h"

#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/QuorvelPrefs.h"
#include "engine/BooksTable.h"
#include "engine/BuildDB.h"
#include "engine/CheckPlugins.h"
#include "engine/EIdb.h"
#include "engine/MainWindowLink.h"
#include "platform/Exceptions.h"
#include "platform/FileTypes.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechMBS.h"
#include "platform/StandardAlertMBS.h"
#include "platform/Timer.h"
#include "platform/WindowList.h"
#include "platform/db/VDataBase.h"
#include "shell/AboutBox.h"
#include "shell/EISplashScreenWD.h"
#include "shell/Menu.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <vector>

namespace {

App* currentApp = nullptr;

const char* const kPreferences = "Preferences";
const char* const kDatabaseFile = "dictionary_02.vdb";
const int kEngineCacheSize = 3145728;

} // namespace

App::App() : engineInit(&VDataBase::Init)
{
    menu_ = std::make_unique<Menu>();
    menu_->setApplicationTarget(this);
    MenuBar::setCurrent(menu_.get());
    AppLink::setCurrent(this);
    currentApp = this;
    // The framework's quit.
    addMenuHandler(QStringLiteral("MENUFileQuit"), [this](int) {
        quit();
        return true;
    });
    if (qApp)
        qApp->installEventFilter(this);
}

App::~App()
{
    scan_.reset();
    CheckTimer.reset();
    if (AppLink::current() == this)
        AppLink::setCurrent(nullptr);
    if (MenuBar::current() == menu_.get())
        MenuBar::setCurrent(nullptr);
    if (currentApp == this)
        currentApp = nullptr;
}

App* App::instance()
{
    return currentApp;
}

const AppTypeConst& App::AppType()
{
    if (!AppTypePtr)
        AppTypePtr = std::make_unique<AppTypeConst>();
    return *AppTypePtr;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void App::registerFileTypes()
{
    FileTypes::add({QStringLiteral("application/prefs"), QStringLiteral("DA1v"),
                    QStringLiteral("pref"), QStringLiteral(".prefs;.pref;.inf")});
    FileTypes::add({QStringLiteral("virtualvolume/data"), QString(), QStringLiteral("bina"), QString()});
    FileTypes::add({QStringLiteral("Dictionary/StartupData"), QStringLiteral("DA1v"),
                    QStringLiteral("stdt"), QString()});
    FileTypes::add({QStringLiteral("text/tab-separated-values"), QStringLiteral("????"),
                    QStringLiteral("TEXT"), QStringLiteral(".tsv")});
}

bool App::startUp()
{
    Open();
    if (quitRequested_)
        return true; // the event loop finishes the quit
    bindMenuHandlers();
    if (!prefsPtr) {
        stopStart(QStringLiteral("The preferences could not be opened."));
        return true; // the event loop finishes the quit
    }
    if (hooks.mainWindow)
        if (MainWindowLink* main = hooks.mainWindow())
            main->sheetParent()->repaint();
    return true;
}

void App::Open()
{
    // One guard over every step: a failure ends the handler at once, without a message to the
    // user, and the start-up goes on.
    try {
        openSteps();
    } catch (const std::exception& e) {
        platform::console(QStringLiteral("Start-up stopped early: ") + QString::fromUtf8(e.what()));
    }
}

void App::openSteps()
{
    // 1-3: the build constants, the application name in the menus, the hidden Recents element.
    AppType();
    menu_->item(QStringLiteral("MENUAppleAboutThisApplication"))
        ->setText(AppTypePtr->addAppName(QStringLiteral("About %a")));
    menu_->item(QStringLiteral("MENUFileQuit"))->setText(AppTypePtr->addAppName(QStringLiteral("Quit %a")));
    menu_->item(QStringLiteral("MENURecentsRecentItem"), 0)->setVisible(false);

    // 4: the splash, for one tick of its timer.
    SharedWindow<EISplashScreenWD>::instance()->ShowModal();

    // 5-6: the base colours; the database engine.
    Globals::setBaseColors();
    const int engineResult = engineInit(kEngineCacheSize);
    if (engineResult != 0) {
        showMessageBox(QStringLiteral("Sorry, Valentina was not initialized."),
                       QStringLiteral("Please try to open the application again. (") +
                           QString::number(engineResult) + QStringLiteral(")"),
                       0, QStringLiteral("Quit"));
        quit();
        return;
    }
    engineStarted_ = true;

    // 7: the application icon, with its mask (black opaque, white clear).
    const QPixmap icon = AppIcon();
    const QPixmap mask = AppIconMask();
    if (icon.isNull() || mask.isNull())
        throw NilObjectException(QStringLiteral("the application icon or its mask is missing"));
    const QImage maskImage = mask.toImage().convertToFormat(QImage::Format_Grayscale8);
    QImage masked = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            const bool covered = x < maskImage.width() && y < maskImage.height();
            const int opacity = covered ? 255 - maskImage.constScanLine(y)[x] : 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), opacity);
        }
    }
    appIcon_ = QPixmap::fromImage(masked);
    QApplication::setWindowIcon(appIcon_);

    // 8: the speech service, kept only when speech works.
    theSpeechPtr = std::make_unique<SpeechMBS>();
    if (!theSpeechPtr->Available())
        theSpeechPtr.reset();

    // 9-13: the data folder and the preferences store; without the data folder the application
    // has nowhere to keep its database.
    try {
        makeDataFolder();
    } catch (const IOException& e) {
        stopStart(e.Message);
        return;
    }
    openPreferences();
    if (preferencesReset_)
        tellPreferencesReset();

    // 14: a store from before version 510 has its database rebuilt, once.
    if (!prefsPtr->isEmpty() && !prefsPtr->getBoolValue(QStringLiteral("update510"))) {
        const FolderItem database = EIFolder.child(QLatin1String(kDatabaseFile));
        if (database.exists())
            database.deleteItem();
        update510 = true;
        prefsPtr->setValue(QStringLiteral("update510"), true);
    }

    // 15: the main window, with its whole set-up.
    if (!hooks.mainWindow)
        throw NilObjectException(QStringLiteral("no main window"));
    // A window that cannot set itself up (its database cannot be opened or made) leaves the
    // application nothing to show: the user is told what failed and where, and it quits.
    MainWindowLink* main = nullptr;
    try {
        main = hooks.mainWindow();
    } catch (const std::exception& e) {
        stopStart(QString::fromUtf8(e.what()));
        return;
    }
    if (!main)
        throw NilObjectException(QStringLiteral("no main window"));

    if (prefsPtr->isEmpty()) {
        // 16: first run.
        if (hooks.refreshToolbarTheme)
            hooks.refreshToolbarTheme(QString());
        prefsPtr->setValue(QStringLiteral("MainWDTextFont"), QStringLiteral("Baskerville"));
        prefsPtr->setValue(QStringLiteral("MainWDTextSize"), qint32(16));
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
        main->updateChooseDictFilePOP();
        prefsPtr->setValue(QStringLiteral("LastUpdateCheck"), std::make_shared<Date>(Date::fromTotalSeconds(0)));
        openSpeechVoice(*main, true);
        prefsPtr->setValue(QStringLiteral("AutoCheckForUpdates"), true);
        prefsPtr->setValue(QStringLiteral("update510"), true);
    } else {
        // 17: later run.
        openSpeechVoice(*main, false);
        Globals::seldict2 = prefsPtr->getIntArrValue(QStringLiteral("selectedDictionaries"));
        // A selection naming books that are gone keeps only the others.
        if (EIdb* db = main->theDatabase(); db && db->IsOpen() && db->books)
            db->books->keepExisting(Globals::seldict2->arr);
        main->updateChooseDictFilePOP();
    }

    // 18: the scan of the "Dictionary Files" folder and the imports.
    scan_ = std::make_unique<CheckPlugins>(main);
    scan_->Run();

    // 19: the update scheduler.
    if (hooks.makeCheckTimer) {
        CheckTimer = hooks.makeCheckTimer(60000);
        CheckTimer->setMode(prefsPtr->getBoolValue(QStringLiteral("AutoCheckForUpdates"))
                                ? Timer::ModeMultiple
                                : Timer::ModeOff);
    }
}

void App::openSpeechVoice(MainWindowLink& main, bool firstRun)
{
    if (!theSpeechPtr)
        return;
    if (firstRun) {
        // The default voice, its number and the rate of a new channel.
        const std::shared_ptr<VoiceMBS> voice = theSpeechPtr->DefaultVoice();
        prefsPtr->setValue(QStringLiteral("VOICEindex"), qint32(Globals::getVoiceIndex(voice)));
        if (!voice)
            return; // no default voice: no channel until a voice is chosen
        std::shared_ptr<SpeechChannelMBS> channel = voice->NewChannel();
        prefsPtr->setValue(QStringLiteral("VOICErate"), channel->Rate);
        main.setSpeechVoice(std::move(channel));
        return;
    }
    // The stored voice with the stored rate; a number that names no voice (the installed voices
    // changed) leaves the window without a channel.
    const std::shared_ptr<VoiceMBS> voice =
        theSpeechPtr->Voice(prefsPtr->getIntValue(QStringLiteral("VOICEindex")));
    if (!voice)
        return;
    std::shared_ptr<SpeechChannelMBS> channel = voice->NewChannel();
    channel->Rate = prefsPtr->getDblValue(QStringLiteral("VOICErate"));
    main.setSpeechVoice(std::move(channel));
}

FolderItem App::preferencesFolder()
{
    return FolderItem(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

FolderItem App::setAside(const FolderItem& item)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString base = item.name() + QStringLiteral(" (set aside ") + stamp;
    QString name = base + QLatin1Char(')');
    for (int n = 2; item.parent().child(name).exists(); ++n)
        name = base + QLatin1Char(' ') + QString::number(n) + QLatin1Char(')');
    item.rename(name);
    return item.parent().child(name);
}

void App::makeDataFolder()
{
    // A folder that cannot be made because a file stands in its place: the file is set aside.
    auto makeFolder = [this](const FolderItem& folder) {
        if (folder.exists() && !folder.isFolder()) {
            setAsideNames_ << setAside(folder).path();
            preferencesReset_ = true;
        }
        if (!folder.exists()) {
            try {
                folder.createAsFolder();
            } catch (const IOException&) {
                preferencesReset_ = true; // the store below starts empty and cannot be kept
            }
        }
    };
    const FolderItem quorvel = preferencesFolder().child(QStringLiteral("Quorvel"));
    makeFolder(quorvel);
    const FolderItem older = quorvel.child(AppTypePtr->DictTypeE + QStringLiteral(" Dictionary"));
    if (older.exists()) {
        try {
            older.deleteItem();
        } catch (const IOException&) {
            // left where it is
        }
    }
    EIFolder = quorvel.child(AppTypePtr->DictTypeE + QStringLiteral(" Dict"));
    makeFolder(EIFolder);
    if (!EIFolder.isFolder())
        throw IOException(QStringLiteral("The data folder could not be made."));
}

void App::openPreferences()
{
    const FolderItem file = EIFolder.child(QLatin1String(kPreferences));
    try {
        prefsPtr = std::make_unique<QuorvelPrefs>(file, QStringLiteral("684"));
    } catch (const UnsupportedFormatException&) {
        // A file that is not a preferences file is kept beside the new one.
        setAsideNames_ << setAside(file).path();
        preferencesReset_ = true;
        prefsPtr = std::make_unique<QuorvelPrefs>(file, QStringLiteral("684"));
    }
}

void App::tellPreferencesReset()
{
    QString informative;
    if (setAsideNames_.isEmpty())
        informative = QStringLiteral("The folder \"%1\" could not be made, so the preferences "
                                     "cannot be kept.")
                          .arg(EIFolder.path());
    else
        informative = QStringLiteral("What could not be used was kept as \"%1\".")
                          .arg(setAsideNames_.join(QStringLiteral("\", \"")));
    showMessageBox(QStringLiteral("Your preferences were reset."), informative, 1, QString());
}

void App::stopStart(const QString& what)
{
    platform::console(QStringLiteral("The application cannot start: ") + what + QStringLiteral(" (") +
                      EIFolder.path() + QStringLiteral(")"));
    startFailed_ = true;
    showMessageBox(AppType().addAppName(QStringLiteral("Sorry, %a cannot start.")),
                   what + QStringLiteral("\n\nIn the folder \"") + EIFolder.path() +
                       QStringLiteral("\". Please check that the folder can be written and that "
                                      "the disk has room, then open the application again."),
                   0, QStringLiteral("Quit"));
    quit();
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void App::quit()
{
    if (quitRequested_)
        return;
    quitRequested_ = true;
    QMetaObject::invokeMethod(this, &App::doQuit, Qt::QueuedConnection);
}

void App::doQuit()
{
    // The scan and the imports end first: each import rolls its transaction back, so the
    // database keeps the state from before it and the next start imports the file again.
    if (scan_)
        scan_->Kill();
    BuildDB::killAll();
    for (QWidget* w : platform::windowsFrontToBack())
        w->close();
    try {
        Close();
    } catch (const std::exception& e) {
        platform::console(QStringLiteral("The preferences could not be written: ") +
                          QString::fromUtf8(e.what()));
    }
    quitDone_ = true;
    // Only a running event loop is told to end: told with none running, Qt would end every
    // event loop started later at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void App::Close()
{
    // Quitting because no dictionary is installed, or because the start failed, stores nothing:
    // the store, which would write its unwritten values when released, forgets them.
    if (Globals::quitProgram || startFailed_) {
        if (prefsPtr)
            prefsPtr->discardChanges();
        if (Globals::quitProgram)
            return;
    } else if (prefsPtr) {
        // A preferences file the user may not write is left untouched (the store would write
        // itself when released, and on this system a file without write permission can still be
        // replaced).
        const FolderItem file = EIFolder.child(QLatin1String(kPreferences));
        if (file.exists() && file.locked()) {
            prefsPtr->discardChanges();
        } else {
            prefsPtr->setValue(QStringLiteral("selectedDictionaries"), Globals::seldict2);
            prefsPtr->writeToFile();
        }
    }
    if (engineStarted_) {
        VDataBase::Shutdown();
        engineStarted_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Commands, enabling, the standard alert, the appearance event

void App::bindMenuHandlers()
{
    addMenuHandler(QStringLiteral("MENUAppleAboutThisApplication"),
                   [this](int) { return MENUAppleAboutThisApplication_Action(); });
    addMenuHandler(QStringLiteral("MENUEditPreferences"),
                   [this](int) { return MENUEditPreferences_Action(); });
    addMenuHandler(QStringLiteral("MenuFileCheckUpdates"),
                   [this](int) { return MenuFileCheckUpdates_Action(); });
}

bool App::MENUAppleAboutThisApplication_Action()
{
    AboutBox* about = SharedWindow<AboutBox>::instance();
    about->show();
    about->raise();
    about->activateWindow();
    return false;
}

bool App::MENUEditPreferences_Action()
{
    if (hooks.showPreferences)
        hooks.showPreferences();
    return false;
}

bool App::MenuFileCheckUpdates_Action()
{
    if (hooks.checkForUpdates) {
        updateCheckInProgress = true;
        hooks.checkForUpdates();
    }
    return false;
}

void App::EnableMenuItems()
{
    auto enable = [this](const char* name, bool on) {
        if (MenuItem* item = menu_->item(QLatin1String(name)))
            item->setEnabled(on);
    };
    enable("MENUAppleAboutThisApplication", true);
    enable("EditPaste", true);
    enable("MENUEditPreferences", bool(hooks.showPreferences));
    enable("MenuFileCheckUpdates", hooks.checkForUpdates && !updateCheckInProgress);
}

void App::showMessageBox(const QString& message, const QString& informative, int kind,
                         const QString& button)
{
    StandardAlertMBS alert;
    alert.AlertType = kind;
    alert.MessageText = message;
    alert.ExplanationText = informative;
    if (!button.isEmpty())
        alert.DefaultButtonText = button;
    alert.Run();
}

bool App::HandleAppleEvent(QEvent*, const QString& eventClass, const QString& eventID)
{
    if (eventClass.compare(QLatin1String("appr"), Qt::CaseInsensitive) == 0 && hooks.refreshToolbarTheme)
        hooks.refreshToolbarTheme(eventID);
    return false;
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    // A window with a title bar and no title of its own (an alert, a message box) is titled
    // with the application's name, not with the name of the executable that the window system
    // shows. Frameless windows (the splash, the import sheet) show no title and keep none, so
    // that the main window is the one window of that name.
    if (event->type() == QEvent::Show) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWindow() && w->windowTitle().isEmpty() &&
            !w->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            switch (w->windowType()) {
            case Qt::Window:
            case Qt::Dialog:
            case Qt::Sheet:
            case Qt::Tool:
                w->setWindowTitle(AppType().ApplicationName);
                break;
            default:
                break;
            }
        }
    }

    // The appearance changed: Qt's palette change (which a change of the desktop's theme brings)
    // or font change, passed on as the class "appr" with the Appearance Manager's event ids
    // ("thme" for the appearance, "sysf" for the system font).
    if (watched == qApp) {
        switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
            HandleAppleEvent(event, QStringLiteral("appr"), QStringLiteral("thme"));
            break;
        case QEvent::ApplicationFontChange:
            HandleAppleEvent(event, QStringLiteral("appr"), QStringLiteral("sysf"));
            break;
        default:
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Pictures

QPixmap App::picture(QPixmap& kept, bool& loaded, int number)
{
    if (!loaded) {
        kept = QPixmap(QStringLiteral(":/pict/%1.png").arg(number));
        loaded = true;
    }
    return kept;
}

QPixmap App::AppIconMask()
{
    return picture(appIconMask_, appIconMaskLoaded_, 176);
}

QPixmap App::AppIcon()
{
    return picture(appIcon_, appIconLoaded_, 177);
}

QPixmap App::ESSplashScreen()
{
    return picture(splash_, splashLoaded_, 196);
}
