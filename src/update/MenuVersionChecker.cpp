/*
 * Turns the outcome of a check into something the user sees. Both outcome events first store the
 * time of the check, which puts off the next scheduled one, and both clear updateCheckInProgress,
 * the flag the scheduler tests. The alert's second text comes from informativeText, chosen by the
 * code.
 */
#include "MenuVersionChecker.h"

#include "core/AppTypeConst.h"
#include "platform/Seams.h"
#include "shell/App.h"
#include "update/VersionCheckResultsWD.h"
#include "update/VersionCheckStarter.h"

QString MenuVersionChecker::informativeText(int code)
{
    switch (code) {
    case 0: {
        const QString text =
            QStringLiteral("There is no update available. You have the latest version of %a.");
        App* app = App::instance();
        return app ? app->AppType().addAppName(text) : text;
    }
    case -1:
        return QStringLiteral("error during connection.");
    case 1:
        return QStringLiteral("version file error.");
    case 100:
        return QStringLiteral("Open Transport not installed.");
    case 101:
        return QStringLiteral("error opening connection.");
    case 103:
        return QStringLiteral("site address not found.");
    case 104:
        return QStringLiteral("connection dropped.");
    // A code without a text of its own is shown by its number: 7 gives "unknown error. (7)".
    default:
        return QStringLiteral("unknown error. (") + QString::number(code) + QLatin1Char(')');
    }
}

void MenuVersionChecker::CallError(int code)
{
    VersionCheckStarter::storeCheckTime();
    App* app = App::instance();
    if (app)
        app->updateCheckInProgress = false;
    platform::beep();
    const QString informative = informativeText(code);
    const QString message = code == 0 ? QStringLiteral("Your software is up to date.")
                                      : QStringLiteral("Un error occured.");
    if (app)
        app->showMessageBox(message, informative, 1, QString());
}

void MenuVersionChecker::CallUpdateAvailable()
{
    VersionCheckStarter::storeCheckTime();
    VersionCheckResultsWD shown(updateURL, updateTitle, updateText); // returns once closed
    // Cleared only now: while the dialog is open the flag stays set, so Cron starts no check
    // meanwhile.
    if (App* app = App::instance())
        app->updateCheckInProgress = false;
}
