#include "BgVersionCheck.h"

#include "shell/App.h"
#include "update/VersionCheckResultsWD.h"
#include "update/VersionCheckStarter.h"

void BgVersionCheck::CallError(int)
{
    // A failure puts the next check off by a day too, and is not shown.
    VersionCheckStarter::storeCheckTime();
    if (App* app = App::instance())
        app->updateCheckInProgress = false;
}

void BgVersionCheck::CallUpdateAvailable()
{
    VersionCheckStarter::storeCheckTime();
    VersionCheckResultsWD shown(updateURL, updateTitle, updateText); // returns once closed
    if (App* app = App::instance())
        app->updateCheckInProgress = false;
}
