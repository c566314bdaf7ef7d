/*
 * Ties the update checks to the application: install supplies the hooks that make the menu's check
 * and the scheduler's timer, and start fills a check's product fields from App before starting it.
 */
#include "VersionCheckStarter.h"

#include "core/AppTypeConst.h"
#include "core/QuorvelPrefs.h"
#include "platform/Date.h"
#include "shell/App.h"
#include "update/Cron.h"
#include "update/MenuVersionChecker.h"
#include "update/VersionCheckClass.h"

namespace VersionCheckStarter {

void start(const std::shared_ptr<VersionCheckClass>& check)
{
    App* app = App::instance();
    check->productLocalization = QStringLiteral("English");
    if (app) {
        const AppTypeConst& type = app->AppType();
        check->productName = type.ApplicationName;
        check->productTag = type.versionCheckingTag;
        check->productVersion = type.version;
        // Set before the connection starts, so that Cron holds back from here on;
        // MenuVersionChecker clears it at the outcome.
        app->updateCheckInProgress = true;
    }
    check->CallCheckForUpdate();
}

void storeCheckTime()
{
    if (App* app = App::instance())
        if (QuorvelPrefs* prefs = app->prefs())
            prefs->setValue(QStringLiteral("LastUpdateCheck"), std::make_shared<Date>());
}

void install(App& app)
{
    // Each use of the menu makes a new check, and no reference to it is kept here.
    app.hooks.checkForUpdates = [] { start(std::make_shared<MenuVersionChecker>()); };
    app.hooks.makeCheckTimer = [](int periodMs) -> std::shared_ptr<Timer> {
        return std::make_shared<Cron>(periodMs);
    };
}

} // namespace VersionCheckStarter
