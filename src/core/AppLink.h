#pragma once
// What the subsystems below the application shell need of the application object App: the
// shared state it owns and its standard alert. App implements it and registers itself with
// setCurrent at construction; code below the shell reaches it through AppLink::current().

#include <QString>

class QuorvelPrefs;
class AppTypeConst;
class SpeechMBS;

class AppLink {
public:
    virtual ~AppLink() = default;

    static AppLink* current() { return current_; }
    static void setCurrent(AppLink* app) { current_ = app; }

    // App.prefs: the one preferences store (none before the start-up has made it).
    virtual QuorvelPrefs* prefs() = 0;
    // App.AppType: the build constants.
    virtual const AppTypeConst& AppType() = 0;
    // App.update510TMP: this start removed the database file for the upgrade to version 510.
    virtual bool update510TMP() const = 0;
    // App.showMessageBox: a modal standard alert; kind 0 stop, 1 note; an empty button text
    // keeps the standard button.
    virtual void showMessageBox(const QString& message, const QString& informative, int kind,
                                const QString& button) = 0;
    // App.theSpeech: the speech service; none when speech is unavailable (and by default).
    virtual SpeechMBS* theSpeech() { return nullptr; }
    // Asks the application to quit (closes the main window through its CancelClose and Close).
    virtual void quit() = 0;

private:
    static inline AppLink* current_ = nullptr;
};
