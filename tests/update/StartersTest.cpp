// The starters of update checks and their outcomes: the daily rule of the scheduler, the silent
// background check, the menu command's alerts and the enabling of Check for Updates.
#include "UpdateTestSupport.h"
#include "common/TestSupport.h"
#include "core/QuorvelPrefs.h"
#include "platform/Date.h"
#include "platform/Seams.h"
#include "shell/Menu.h"
#include "update/Cron.h"
#include "update/MenuVersionChecker.h"
#include "update/VersionCheckResultsWD.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace updatetest;
using testsupport::runUntil;

namespace {

// In seconds, the unit of Date::totalSeconds and of the last check times set in these tests.
const double Day = 86400;

double now()
{
    return Date().totalSeconds();
}

// Runs the starters end to end: a fast scheduler or the menu command begins a check, a local
// server answers it, and the test reads the preferences, the alerts and the state of the menu
// item.
class StartersTest : public UpdateAppTest {
protected:
    // A scheduler ticking every few milliseconds, as App.CheckTimer.
    Cron& startScheduler()
    {
        // The timer is made by the App's own hook, so the tests use the same wiring as the
        // application. The cast below is valid only as long as that hook returns a Cron. An
        // earlier timer is replaced by the assignment.
        app->CheckTimer = app->hooks.makeCheckTimer(20);
        app->CheckTimer->setMode(Timer::ModeMultiple);
        return static_cast<Cron&>(*app->CheckTimer);
    }
    bool checkForUpdatesEnabled()
    {
        // The item's state is worked out by the enabling pass, so without this call the answer
        // could date from an earlier pass.
        app->menuBar().runEnablingPass();
        return app->menuBar().item(QStringLiteral("MenuFileCheckUpdates"))->Enabled();
    }
};

TEST(Cron, TheDailyRule)
{
    struct Case {
        double sinceLast;
        bool inProgress;
        bool due;
    };
    // The rule is strict: 86400 seconds are not enough and 86400.001 are. A negative distance puts
    // the last check in the future and is never due, and a running check holds back even one that
    // is 400 days late.
    const Case cases[] = {
        {Day, false, false},          // exactly a day: not yet
        {Day + 0.001, false, true},   // more than a day
        {Day - 1, false, false},
        {-3600, false, false},        // the last check lies in the future
        {Day * 400, false, true},
        {Day * 400, true, false},     // a check runs
    };
    // The last check is placed relative to this fixed time, so the clock plays no part. At this
    // size a double still resolves steps below a millionth of a second, so the extra 0.001 is not
    // lost.
    const double t = 3.9e9;
    for (const Case& c : cases)
        EXPECT_EQ(Cron::checkIsDue(t, t - c.sinceLast, c.inProgress), c.due) << c.sinceLast;
    Cron cron(60000);
    EXPECT_EQ(cron.Period(), 60000);
}

// The script's first piece is empty and the reply follows 100 ms later. That keeps
// updateCheckInProgress true long enough for the polling below to catch it.
TEST_F(StartersTest, TheSchedulerStartsABackgroundCheckOnlyWhenADayHasPassed)
{
    // The reply comes a little later, so that the running check can be seen.
    ReplyServer server({{QByteArray(), reply(versionFile("510"))}, 100});
    // The check takes host and port from this variable when it has none of its own; TearDown
    // removes it again.
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort().toUtf8());
    struct Case {
        const char* what;
        std::optional<double> sinceLast; // none: the key is missing
        bool inProgress;
        bool starts;
    };
    // The margins of 120 seconds keep a slow run from crossing the one-day limit. "Never checked"
    // subtracts the current time from itself and so stores a time of about 0, which is due,
    // whereas a missing key starts nothing.
    const Case cases[] = {
        {"within the day", Day - 120, false, false},
        {"the last check in the future", -3600, false, false},
        {"the key missing", std::nullopt, false, false},
        {"a check runs", Day * 2, true, false},
        {"never checked", now(), false, true},
        {"more than a day ago", Day + 120, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.requests.clear();
        if (c.sinceLast)
            setLastCheck(now() - *c.sinceLast);
        else
            app->prefs()->removeValue(QStringLiteral("LastUpdateCheck"));
        // Set before the scheduler starts, so that its first tick already sees the state of the
        // case.
        app->updateCheckInProgress = c.inProgress;
        startScheduler();
        if (c.starts) {
            ASSERT_TRUE(runUntil([&] { return app->updateCheckInProgress; }));
            EXPECT_FALSE(checkForUpdatesEnabled());
            // The flag falls only once the reply was handled, so the request count and the stored
            // time are final after this.
            ASSERT_TRUE(runUntil([&] { return !app->updateCheckInProgress; }));
            EXPECT_EQ(server.requests.size(), 1);
            ASSERT_TRUE(lastCheck());
            EXPECT_NEAR(*lastCheck(), now(), 5);
            // Up to date: nothing shown; and the next day's check is a day away.
            runUntil([] { return false; }, 200);
            // About ten more ticks of 20 ms have passed by now. The time just stored makes none of
            // them due, so there is still one request.
            EXPECT_EQ(server.requests.size(), 1);
        } else {
            // A condition that is never true turns runUntil into a plain wait that keeps the event
            // loop going. The 200 ms give the scheduler about ten chances to start a check
            // wrongly.
            runUntil([] { return false; }, 200);
            EXPECT_TRUE(server.requests.isEmpty());
            // For the case with a running check the flag has to stay true: the scheduler may not
            // clear what it did not set.
            EXPECT_EQ(app->updateCheckInProgress, c.inProgress);
        }
        EXPECT_TRUE(dialogs.requests.isEmpty());
        EXPECT_EQ(platform::beepCount(), 0);
        // Stops this case's scheduler before the next case changes the last check and the flag
        // under it.
        app->CheckTimer->setMode(Timer::ModeOff);
    }
}

TEST_F(StartersTest, WithAutomaticChecksOffTheSchedulerDoesNotTick)
{
    ReplyServer server({{reply(versionFile("510"))}});
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort().toUtf8());
    setLastCheck(0);
    // A last check at 0 is long overdue, so only the mode can hold the check back. The timer is
    // switched off before the event loop runs, which leaves it no chance to tick first.
    startScheduler().setMode(Timer::ModeOff);
    runUntil([] { return false; }, 200);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(StartersTest, AFailedBackgroundCheckShowsNothingAndStillStoresTheTime)
{
    // Listening and then closing gives a port that was free a moment ago and now refuses
    // connections. Its number is read before close, after which serverPort would return 0.
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    qputenv("QUORVEL_UPDATE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(closedPort.serverPort()));
    closedPort.close();
    setLastCheck(0);
    startScheduler();
    // The stored time is the one lasting trace of a silent failure, so the test waits for it to
    // move from 0 to within the last minute.
    ASSERT_TRUE(runUntil([&] { return lastCheck() && *lastCheck() > now() - 60; }));
    EXPECT_FALSE(app->updateCheckInProgress);
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(checkForUpdatesEnabled());
}

TEST_F(StartersTest, ABackgroundCheckOffersTheUpdateAndHoldsTheCommandUntilTheDialogCloses)
{
    ReplyServer server({{reply(versionFile("511", "https://example.org/get", "New", "Text"))}});
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort().toUtf8());
    setLastCheck(0);
    // Starts as true so that a handler that never ran can't satisfy the EXPECT_FALSE below.
    bool enabledWhileShown = true;
    bool closed = false;
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* dialog) {
        EXPECT_EQ(dialog->UpdateLABEL->text(), "New");
        enabledWhileShown = checkForUpdatesEnabled();
        EXPECT_TRUE(lastCheck() && *lastCheck() > now() - 60); // stored before the dialog
        dialog->VersChecResWDcancBTN->click();
        closed = true;
    });
    startScheduler();
    ASSERT_TRUE(runUntil([&] { return closed; }));
    EXPECT_FALSE(enabledWhileShown);
    // The handler runs inside the dialog's event loop, and the starter gets control back only
    // after that loop has ended. The flag can therefore still be set when closed becomes true,
    // which is why there is a second wait.
    ASSERT_TRUE(runUntil([&] { return !app->updateCheckInProgress; }));
    EXPECT_TRUE(checkForUpdatesEnabled());
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
    // Later changed no setting: the scheduler still repeats.
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeMultiple);
}

TEST_F(StartersTest, TheMenuCheckTellsEveryOutcome)
{
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    // Kept as text before the port is closed, since the number is gone afterwards.
    const QByteArray refused = "127.0.0.1:" + QByteArray::number(closedPort.serverPort());
    closedPort.close();
    ReplyServer current({{reply(versionFile("510"))}});
    ReplyServer broken({{reply("<html>Not here</html>", "404 Not Found")}});
    struct Case {
        QByteArray host;
        QString alert;
    };
    // One case for each way a check can end without an update: up to date, a reply that is no
    // version file, a refused connection and a host that can't be found.
    const Case cases[] = {
        {current.hostAndPort().toUtf8(),
         "Your software is up to date. | There is no update available. You have the latest "
         "version of English-Spanish Dictionary."},
        {broken.hostAndPort().toUtf8(), "Un error occured. | version file error."},
        {refused, "Un error occured. | error opening connection."},
        {"nothing.invalid", "Un error occured. | site address not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        dialogs.requests.clear();
        platform::resetBeepCount();
        // Without this key the scheduler would start nothing, but the menu command has to check
        // all the same.
        app->prefs()->removeValue(QStringLiteral("LastUpdateCheck"));
        qputenv("QUORVEL_UPDATE_HOST", c.host);
        // Also shows that the case before this one gave the command back.
        ASSERT_TRUE(checkForUpdatesEnabled());
        EXPECT_TRUE(app->menuBar().choose("MenuFileCheckUpdates"));
        // The flag is set within the command itself, before any network event is handled, so a
        // second choice can't start another check.
        EXPECT_TRUE(app->updateCheckInProgress);
        EXPECT_FALSE(checkForUpdatesEnabled());
        // The long limit is for the last case, where the name lookup may take its time to fail.
        ASSERT_TRUE(runUntil([&] { return !dialogs.requests.isEmpty(); }, 20000));
        EXPECT_EQ(alerts(), QStringList{c.alert});
        EXPECT_EQ(dialogs.requests.first().alertType, 1);
        EXPECT_EQ(dialogs.requests.first().buttonText, "");
        EXPECT_EQ(platform::beepCount(), 1);
        EXPECT_FALSE(app->updateCheckInProgress);
        EXPECT_TRUE(checkForUpdatesEnabled());
        ASSERT_TRUE(lastCheck());
        // The time is stored for failed checks too, not only for the one that was up to date.
        EXPECT_NEAR(*lastCheck(), now(), 5);
    }
}

TEST_F(StartersTest, TheMenuCheckOffersANewerVersion)
{
    ReplyServer server({{reply(versionFile("6", "https://example.org/new", "Version 6", "More"))}});
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort().toUtf8());
    bool enabledWhileShown = true;
    bool shown = false;
    whenShown<VersionCheckResultsWD>([&](VersionCheckResultsWD* dialog) {
        shown = true;
        enabledWhileShown = checkForUpdatesEnabled();
        EXPECT_TRUE(app->updateCheckInProgress);
        dialog->VersChecResWDokBTN->click();
    });
    ASSERT_TRUE(app->menuBar().choose("MenuFileCheckUpdates"));
    // Waiting for shown as well keeps a check that ended without a dialog from passing as success.
    ASSERT_TRUE(runUntil([&] { return shown && !app->updateCheckInProgress; }));
    EXPECT_FALSE(enabledWhileShown);
    // The address comes from the downloadurl field of the version file and reaches the browser
    // through the Download button.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/new")});
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(lastCheck());
    EXPECT_TRUE(checkForUpdatesEnabled());
}

TEST(MenuVersionChecker, TheInformativeTexts)
{
    struct Case {
        int code;
        const char* text;
    };
    // Codes without a text of their own fall back to the unknown error with the number in
    // brackets. This includes 102, the code TCPSocket gives when the other side closes the
    // connection.
    const Case cases[] = {
        {-1, "error during connection."}, {1, "version file error."},
        {100, "Open Transport not installed."}, {101, "error opening connection."},
        {103, "site address not found."}, {104, "connection dropped."},
        {102, "unknown error. (102)"}, {-7, "unknown error. (-7)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuVersionChecker::informativeText(c.code), c.text) << c.code;
}

} // namespace
