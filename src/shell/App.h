#pragma once
// The application object: the one instance for the whole run. It holds the state every
// subsystem shares (the preferences store, the build constants, the data folder, the speech
// service, the update scheduler), runs the start-up (Open) and the shut-down (Close), answers
// the About, Preferences and Check for Updates commands and the appearance-changed event, and
// offers the standard alert.
//
// The shell knows nothing of the main window or of the later subsystems; the entry routine
// (main.cpp) fills the hooks below with them.

#include "core/AppLink.h"
#include "platform/FolderItem.h"
#include "platform/MenuBar.h"

#include <QObject>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>

class AppTypeConst;
class CheckPlugins;
class Menu;
class MainWindowLink;
class QuorvelPrefs;
class SpeechMBS;
class Timer;

class App : public QObject, public AppLink, public MenuCommandTarget {
    Q_OBJECT
public:
    // What the shell reaches through the entry routine. An empty hook leaves its part out.
    struct Hooks {
        // Obtains the main window (making it when none exists, which runs its whole set-up) and
        // shows it.
        std::function<MainWindowLink*()> mainWindow;
        // Refreshes the toolbar kit's theme cache (AppearanceModule.SetThemeProperties).
        std::function<void(const QString& eventID)> refreshToolbarTheme;
        // Shows the Preferences window modally; while unset, Preferences stays disabled.
        std::function<void()> showPreferences;
        // Starts the Check for Updates command's check (App.updateCheckInProgress is already
        // set); while unset, Check for Updates stays disabled.
        std::function<void()> checkForUpdates;
        // Makes the update scheduler, Cron, with its period; the start-up sets its mode.
        std::function<std::shared_ptr<Timer>(int periodMs)> makeCheckTimer;
    };

    // Creates the menu bar (a new Menu) and registers the application (AppLink::current,
    // MenuBar::current).
    App();
    ~App() override;

    static App* instance();

    Hooks hooks;

    // The database engine's start (VDataBase::Init, the design's ValentinaInit): 0 when it
    // started, else the engine's code. Nothing on this system makes the real one fail, so a test
    // of that road puts a failing one in its place.
    std::function<int(int64_t cacheSizeBytes)> engineInit;

    // Start-up after the file types are registered: the Open handler, then (unless the
    // application is quitting already, as when the engine did not start) the binding of the
    // menu handlers and the main window. The event loop runs next. A start that cannot go on
    // (no data folder, no preferences store, a main window that cannot set itself up) tells the
    // user in a stop alert and quits through the event loop. Returns true.
    bool startUp();

    // Properties.
    FolderItem EIFolder;
    std::shared_ptr<Timer> CheckTimer;
    bool updateCheckInProgress = false;
    // App.theSpeech, the speech service; none while speech is unavailable.
    std::unique_ptr<SpeechMBS> theSpeechPtr;
    std::unique_ptr<AppTypeConst> AppTypePtr;
    std::unique_ptr<QuorvelPrefs> prefsPtr;
    bool update510 = false; // App.update510TMP

    // AppLink.
    QuorvelPrefs* prefs() override { return prefsPtr.get(); }
    const AppTypeConst& AppType() override;
    bool update510TMP() const override { return update510; }
    SpeechMBS* theSpeech() override { return theSpeechPtr.get(); }
    void showMessageBox(const QString& message, const QString& informative, int kind,
                        const QString& button) override;
    // The framework's quit, once control returns to the event loop: closes the windows front to
    // back (the main window runs its CancelClose and Close handlers), runs the Close handler and
    // leaves the event loop. Asking again while a quit is under way does nothing.
    void quit() override;
    bool quitRequested() const { return quitRequested_; }
    bool hasQuit() const { return quitDone_; }

    // The application's events.
    bool HandleAppleEvent(QEvent* event, const QString& eventClass, const QString& eventID);
    void EnableMenuItems() override;
    void Close();
    void Open();

    // The menu handlers, bound by item name at start-up (bindMenuHandlers). Each returns False.
    bool MENUAppleAboutThisApplication_Action();
    bool MENUEditPreferences_Action();
    bool MenuFileCheckUpdates_Action();
    void bindMenuHandlers();

    Menu& menuBar() const { return *menu_; }
    // The folder scan this start began (none before its step 18).
    CheckPlugins* folderScan() const { return scan_.get(); }

    // The application's pictures, each loaded at its first use and kept; a null picture when
    // the resource is missing.
    QPixmap AppIconMask();
    QPixmap AppIcon();
    QPixmap ESSplashScreen();

    // Registers the application's four file types.
    static void registerFileTypes();

    // The data folder's neighbours in the user's Preferences folder.
    static FolderItem preferencesFolder();
    // Renames an item to "<name> (set aside <date and time>)" in its folder, keeping it; returns
    // the new item.
    static FolderItem setAside(const FolderItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openSteps();
    void openSpeechVoice(MainWindowLink& main, bool firstRun);
    void makeDataFolder();
    void openPreferences();
    void tellPreferencesReset();
    // The start cannot go on: a stop alert tells what failed and the data folder's path, and
    // the application quits, storing nothing.
    void stopStart(const QString& what);
    void doQuit();
    QPixmap picture(QPixmap& kept, bool& loaded, int number);

    std::unique_ptr<Menu> menu_;
    std::unique_ptr<CheckPlugins> scan_;
    bool engineStarted_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    bool startFailed_ = false;
    QStringList setAsideNames_; // paths of what this start set aside, for the note to the user
    bool preferencesReset_ = false;
    QPixmap appIconMask_, appIcon_, splash_;
    bool appIconMaskLoaded_ = false, appIconLoaded_ = false, splashLoaded_ = false;
};
