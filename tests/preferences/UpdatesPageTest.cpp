// The Updates page: the box, the status line, Restore and OK, and the manual check against a
// real HTTP server on the loopback interface.
#include "PreferencesFixture.h"

#include "mainwindow/ChasingArrows.h"
#include "update/VersionCheckResultsWD.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Answers every request with one reply, or never answers when the reply is empty.
class VersionServer : public QObject {
public:
    // The reply is fixed here, before any client connects, so a test settles the outcome of the
    // check by the body it passes in.
    explicit VersionServer(QByteArray body) : body_(std::move(body))
    {
        // No port is given, so the system picks a free one. hostAndPort() can be asked only after
        // this call.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            // The socket is also the context object, so the handler goes away together with the
            // socket.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces, so the bytes are gathered until the blank line
                // that ends an HTTP header is in. They stay in request_ for the test to look at
                // afterwards.
                request_ += socket->readAll();
                if (!request_.contains("\r\n\r\n") || body_.isEmpty())
                    return;
                // The socket stays open after the reply, so Content-Length is what tells the
                // client where the body ends.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) +
                              "\r\n\r\n" + body_);
            });
        });
    }
    QByteArray hostAndPort() const { return "127.0.0.1:" + QByteArray::number(server_.serverPort()); }
    QByteArray request_;

private:
    QByteArray body_;
    QTcpServer server_;
};

// The version goes in twice, as the number to compare and inside the title: versionFile("511")
// gives the title "Version 511", which the dialog test expects in its label.
QByteArray versionFile(const QByteArray& lastVersion)
{
    return "<esdictionary>\n\t<english>\n\t\t<lastversion>" + lastVersion +
           "</lastversion>\n\t\t<downloadurl>https://example.org/get</downloadurl>\n\t\t<titletext>"
           "Version " + lastVersion + "</titletext>\n\t\t<infotext>New words.</infotext>\n\t</english>\n"
           "</esdictionary>\n";
}

class UpdatesPageTest : public PreferencesFixture {
protected:
    void TearDown() override
    {
        // The variable belongs to the whole process. Left set, it would point a later test at the
        // port of a server that is gone.
        qunsetenv("QUORVEL_UPDATE_HOST");
        PreferencesFixture::TearDown();
    }
    PreferencesWD* openOnUpdates()
    {
        // The window opens on the panel stored under LastPanel, so the value has to be in the
        // store before openPreferences() runs.
        prefs().setValue("LastPanel", qint32(2));
        PreferencesWD* w = openPreferences();
        EXPECT_EQ(w->panelValue(), 2);
        return w;
    }
    void setLastCheck(const QDateTime& when)
    {
        prefs().setValue("LastUpdateCheck", std::make_shared<Date>(Date::fromQDateTime(when)));
    }
    // This is not the opposite of busy(): a page with some controls enabled and others disabled
    // satisfies neither, so waiting for idle() cannot end on a half-finished change.
    bool idle(PreferencesWD* w)
    {
        return w->CheckBTN->isEnabled() && w->AllowCHK->isEnabled() && w->SaveBTN->isEnabled() &&
               w->CancelBTN->isEnabled() && !w->ChasingArrows1->isVisible();
    }
    // isVisible() is true only while the window itself is shown too, so this cannot hold for a
    // closed window.
    bool busy(PreferencesWD* w)
    {
        return !w->CheckBTN->isEnabled() && !w->AllowCHK->isEnabled() && !w->SaveBTN->isEnabled() &&
               !w->CancelBTN->isEnabled() && w->ChasingArrows1->isVisible();
    }
    // Writes the preferences file, as a first OK or quit does.
    void writeFile() { prefs().writeToFile(); }
};

} // namespace

TEST_F(UpdatesPageTest, TheStatusLineShowsTheLastCheckOrNeverRun)
{
    storeFirstRunValues();
    PreferencesWD* w = openOnUpdates();
    EXPECT_EQ(w->LastCheckTEXT->text(), "Status: never run.");
    EXPECT_EQ(w->text[2]->text(),
              "This application, can periodically check for new versions to let you take advantage of "
              "new and updated features. Checking require a network connection. No personal "
              "information about you is sent.");
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());

    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    setLastCheck(when);
    w = openOnUpdates();
    // The expected text is built with the default locale and the short formats, so the test does
    // not depend on how the machine writes 14:07 or 5 March 2026.
    const QLocale locale;
    EXPECT_EQ(w->LastCheckTEXT->text(), "Status: version checking was last run at " +
                                            locale.toString(when.time(), QLocale::ShortFormat) + " on " +
                                            locale.toString(when.date(), QLocale::ShortFormat));
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());

    // A missing time reads as now.
    prefs().removeValue("LastUpdateCheck");
    w = openOnUpdates();
    // Only the date is compared, because the minute could change between the opening of the page
    // and this line.
    EXPECT_TRUE(w->LastCheckTEXT->text().contains(
        locale.toString(QDate::currentDate(), QLocale::ShortFormat)));
}

TEST_F(UpdatesPageTest, TheBoxFollowsTheStoreOnceTheFileExistsAndAtEveryActivation)
{
    // False is the telling value: a ticked box below cannot come from the store, so it must come
    // from the missing file.
    prefs().setValue("AutoCheckForUpdates", false);
    // Before the preferences file exists the box is ticked whatever the store holds.
    PreferencesWD* w = openOnUpdates();
    EXPECT_TRUE(w->AllowCHK->isChecked());
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());

    writeFile();
    w = openOnUpdates();
    EXPECT_FALSE(w->AllowCHK->isChecked());
    // A change of the box is undone by the next activation.
    w->AllowCHK->setChecked(true);
    w->Activate();
    EXPECT_FALSE(w->AllowCHK->isChecked());
}

TEST_F(UpdatesPageTest, RestoreTicksTheBoxAndSetsTheSchedulerRepeatingAtOnceCancelKeepsTheTimer)
{
    prefs().setValue("AutoCheckForUpdates", false);
    writeFile();
    PreferencesWD* w = openOnUpdates();
    ASSERT_FALSE(w->AllowCHK->isChecked());
    w->RestoreButton->click();
    EXPECT_TRUE(w->AllowCHK->isChecked());
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeMultiple);
    // Cancel drops the new state of the box without storing it, but does not put the timer back.
    // The checks below therefore expect a repeating timer next to a stored false.
    w->CancelBTN->click();
    ASSERT_TRUE(closedAgain());
    EXPECT_EQ(app->CheckTimer->Mode(), Timer::ModeMultiple);
    EXPECT_FALSE(prefs().getBoolValue("AutoCheckForUpdates"));
}

TEST_F(UpdatesPageTest, OkStoresTheBoxAndSetsTheScheduler)
{
    // True comes first, so the second pass has to overwrite a stored true and switch off a timer
    // that the first pass left repeating.
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        PreferencesWD* w = openOnUpdates();
        w->AllowCHK->setChecked(allow);
        w->SaveBTN->click();
        ASSERT_TRUE(closedAgain());
        EXPECT_EQ(prefs().getVariantValue("AutoCheckForUpdates"), PrefsValue(allow));
        EXPECT_EQ(app->CheckTimer->Mode(), allow ? Timer::ModeMultiple : Timer::ModeOff);
        // A second store reads the file afresh, which shows that the value reached the disk and
        // not just the store in memory.
        QuorvelPrefs file(dataFolder.child("Preferences"), "684");
        EXPECT_EQ(file.getVariantValue("AutoCheckForUpdates"), PrefsValue(allow));
    }
}

TEST_F(UpdatesPageTest, EachOutcomeCodeHasItsStatusTextAndABeep)
{
    // The codes 102 and -7 have no text of their own. They get the general one with the number in
    // brackets, as in "Status: unknown error. (-7)".
    const struct {
        int code;
        const char* text;
    } cases[] = {{-1, "Status: error during connection."},
                 {0, "Status: no updates available."},
                 {1, "Status: version file error."},
                 {100, "Status: Open Transport not installed."},
                 {101, "Status: error opening connection."},
                 {102, "Status: unknown error. (102)"},
                 {103, "Status: site address not found."},
                 {104, "Status: connection dropped."},
                 {-7, "Status: unknown error. (-7)"}};
    PreferencesWD* w = openOnUpdates();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The counter runs on from row to row, so each row compares with its own starting value.
        const int beeps = platform::beepCount();
        // No real check runs here, so the flag is raised by hand. Otherwise the last expectation
        // of the row would hold even if the handler did not clear it.
        app->updateCheckInProgress = true;
        w->UpdateCheck_CallError(c.code);
        EXPECT_EQ(w->LastCheckTEXT->text(), c.text);
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_FALSE(app->updateCheckInProgress);
    }
}

TEST_F(UpdatesPageTest, AManualCheckThatFindsNoUpdateDisablesTheControlsWhileItRunsThenReports)
{
    storeFirstRunValues();
    // Version 510 does not count as newer and leads to the status text, while 511 in the next test
    // leads to the dialog.
    VersionServer server(versionFile("510"));
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort());
    app->bindMenuHandlers();
    PreferencesWD* w = openOnUpdates();
    ASSERT_TRUE(idle(w));
    w->CheckBTN->click();
    // No event loop turn lies between the click and this line, so the click handler itself must
    // have disabled the controls and started the arrows.
    EXPECT_TRUE(busy(w));
    EXPECT_TRUE(app->updateCheckInProgress);
    // The page buttons and Restore stay usable; the window cannot be closed.
    EXPECT_TRUE(w->RestoreButton->isEnabled());
    EXPECT_TRUE(w->Button[0]->isEnabled());
    w->close();
    EXPECT_TRUE(w->isVisible());

    // The server lives in this same thread, so the event loop has to run for it to answer; a
    // blocking wait would stall both ends. The limit makes a check that never ends fail the test.
    ASSERT_TRUE(testsupport::runUntil([&] { return idle(w); }, 30000));
    EXPECT_TRUE(server.request_.startsWith("GET /version_checking/versions.txt HTTP/1.1\r\n"));
    EXPECT_EQ(w->LastCheckTEXT->text(), "Status: no updates available.");
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(app->updateCheckInProgress);
    // This value is kept so that the one read from the file after OK can be compared with it
    // exactly. Only the comparison with the current time needs a tolerance.
    const double stored = prefs().getDateValue("LastUpdateCheck")->totalSeconds();
    EXPECT_NEAR(stored, Date().totalSeconds(), 60);
    // The next activation shows the time of that check.
    w->Activate();
    EXPECT_TRUE(w->LastCheckTEXT->text().startsWith("Status: version checking was last run at "));
    // The time reaches the file at OK.
    w->SaveBTN->click();
    ASSERT_TRUE(closedAgain());
    QuorvelPrefs file(dataFolder.child("Preferences"), "684");
    EXPECT_EQ(file.getDateValue("LastUpdateCheck")->totalSeconds(), stored);
}

TEST_F(UpdatesPageTest, AManualCheckThatFindsANewerVersionShowsTheUpdateDialog)
{
    storeFirstRunValues();
    writeFile();
    VersionServer server(versionFile("511"));
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort());
    PreferencesWD* w = openOnUpdates();
    QString title;
    bool inProgressWhileShown = false;
    bool idleWhileShown = false;
    QTimer poll;
    // While the dialog is up: read it, then press Disable Checking and confirm with OK.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The test has no pointer to the dialog, so it searches the top-level windows. Until the
        // dialog is up a tick finds nothing, and the next one tries again 20 ms later.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<VersionCheckResultsWD*>(top); dialog && dialog->isVisible()) {
                // The timer stops before the dialog is answered, so the callback cannot handle it
                // a second time.
                poll.stop();
                title = dialog->UpdateLABEL->text();
                inProgressWhileShown = app->updateCheckInProgress;
                // The controls are expected to be usable again while the check still counts as
                // running, as the flag falls only after the dialog has been answered.
                idleWhileShown = idle(w);
                prefs().setValue("AutoCheckForUpdates", false); // as Disable Checking stores it
                dialog->VersChecResWDcancBTN->click();
            }
    });
    poll.start(20);
    w->CheckBTN->click();
    // Both conditions are needed: the title is filled in while the dialog is still up, and the
    // cleared flag shows that the check has ended after it.
    ASSERT_TRUE(testsupport::runUntil([&] { return !title.isEmpty() && !app->updateCheckInProgress; }, 30000));
    EXPECT_EQ(title, "Version 511");
    EXPECT_TRUE(inProgressWhileShown);
    EXPECT_TRUE(idleWhileShown);
    // Finding an update is silent, unlike the outcomes reported in the status line, which beep
    // once.
    EXPECT_EQ(platform::beepCount(), 0);
    // Active again, the window shows the new time and the box as the dialog left it.
    w->Activate();
    EXPECT_TRUE(w->LastCheckTEXT->text().startsWith("Status: version checking was last run at "));
    EXPECT_FALSE(w->AllowCHK->isChecked());
}
