// The application's commands and their enabling, the standard alert, the appearance event, the
// About box with the Credits window, and the splash window.
#include "common/TestSupport.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Settings.h"
#include "platform/SharedWindow.h"
#include "shell/AboutBox.h"
#include "shell/App.h"
#include "shell/CreditsWindow.h"
#include "shell/EISplashScreenWD.h"
#include "shell/Menu.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using testsupport::runUntil;

namespace {

class AppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own App, so hooks, item states and the flag of a running check do not
        // carry over.
        app = std::make_unique<App>();
        app->bindMenuHandlers();
    }
    void TearDown() override
    {
        // The About box and the Credits window are shared instances that can outlive the test
        // body, for instance when an assertion ends it early. They are closed while App still
        // exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AboutBox*>(w) || qobject_cast<CreditsWindow*>(w))
                w->close();
        // No event loop runs at this point, so deletions that closing has put off would stay in
        // the queue. They are carried out by hand before App goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    MenuItem* item(const char* name) { return app->menuBar().item(QLatin1String(name)); }
    // Enabled() gives the state left by the last enabling pass, so a pass has to run first.
    // Without it, a hook or flag changed by the test might not show yet.
    bool enabledAfterPass(const char* name)
    {
        app->menuBar().runEnablingPass();
        return item(name)->Enabled();
    }

    // Being declared before app, the presenter is destroyed after it and is still there while App
    // shuts down. It records alerts in requests, where the tests read them.
    platform::ScriptedDialogPresenter dialogs;
    std::unique_ptr<App> app;
};

TEST_F(AppCommandsTest, TheApplicationEnablesItsOwnItems)
{
    EXPECT_TRUE(enabledAfterPass("MENUAppleAboutThisApplication"));
    EXPECT_TRUE(enabledAfterPass("EditPaste"));
    EXPECT_TRUE(enabledAfterPass("MENUFileQuit"));
    // Preferences and Check for Updates wait for their subsystems.
    EXPECT_FALSE(enabledAfterPass("MENUEditPreferences"));
    EXPECT_FALSE(enabledAfterPass("MenuFileCheckUpdates"));

    int preferencesShown = 0;
    // Setting the hook is what makes the item available. choose() then succeeds without a separate
    // enabling pass by the test.
    app->hooks.showPreferences = [&] { ++preferencesShown; };
    EXPECT_TRUE(app->menuBar().choose("MENUEditPreferences"));
    EXPECT_EQ(preferencesShown, 1);
}

TEST_F(AppCommandsTest, ThePreferencesItemAnswersCtrlComma)
{
    int preferencesShown = 0;
    app->hooks.showPreferences = [&] { ++preferencesShown; };
    QMainWindow window;
    window.setMenuBar(app->menuBar().makeQMenuBar(&window));
    window.show();
    window.activateWindow();
    // A shortcut reaches only the active window, so the key must wait until the window system has
    // activated this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(preferencesShown, 1);
}

TEST_F(AppCommandsTest, CheckForUpdatesIsDisabledWhileACheckRuns)
{
    int checks = 0;
    // The hook just counts and reports nothing back, so the flag raised by the command stays up
    // until the test lowers it. That is why the second choose() is refused and the count stays at
    // 1.
    app->hooks.checkForUpdates = [&] { ++checks; };
    EXPECT_TRUE(enabledAfterPass("MenuFileCheckUpdates"));
    EXPECT_TRUE(app->menuBar().choose("MenuFileCheckUpdates"));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(app->updateCheckInProgress);
    EXPECT_FALSE(app->menuBar().choose("MenuFileCheckUpdates"));
    EXPECT_EQ(checks, 1);
    app->updateCheckInProgress = false; // the check has reported
    EXPECT_TRUE(enabledAfterPass("MenuFileCheckUpdates"));
}

TEST_F(AppCommandsTest, TheStandardAlertPassesItsTextsKindAndButton)
{
    struct Case {
        const char* message;
        const char* informative;
        int kind;
        const char* button;
    };
    const Case cases[] = {
        {"An error occured trying to speak the text.", "", 0, ""},
        {"Your software is up to date.", "Version 510 is the newest.", 1, ""},
        {"Sorry, Valentina was not initialized.", "Please try again. (1)", 0, "Quit"},
    };
    for (const Case& c : cases) {
        // The records of the previous row are dropped, so a size of 1 means exactly one alert for
        // this row.
        dialogs.requests.clear();
        // An empty button text or informative text must arrive empty, since no default is filled
        // in on the way to the presenter.
        app->showMessageBox(c.message, c.informative, c.kind, c.button);
        ASSERT_EQ(dialogs.requests.size(), 1);
        const auto& r = dialogs.requests.first();
        EXPECT_EQ(r.kind, platform::DialogPresenter::Request::Alert);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.informative, c.informative);
        EXPECT_EQ(r.alertType, c.kind);
        EXPECT_EQ(r.buttonText, c.button);
    }
}

TEST_F(AppCommandsTest, TheAppearanceEventRefreshesTheToolbarAndIsNotHandled)
{
    QStringList refreshed;
    app->hooks.refreshToolbarTheme = [&](const QString& id) { refreshed << id; };
    // The event class is matched without regard to case, so "APPR" works like "appr", while the id
    // is handed to the hook as given. The "aevt" event does not reach the hook, which leaves two
    // entries in the list.
    EXPECT_FALSE(app->HandleAppleEvent(nullptr, "appr", "thme"));
    EXPECT_FALSE(app->HandleAppleEvent(nullptr, "APPR", "sysf"));
    EXPECT_FALSE(app->HandleAppleEvent(nullptr, "aevt", "quit"));
    EXPECT_EQ(refreshed, QStringList({"thme", "sysf"}));

    // Qt's palette change is the appearance change.
    refreshed.clear();
    // The palette belongs to the whole QApplication, so it is put back at once for the tests that
    // follow. Both calls may reach the hook, hence the check of the first entry and not of the
    // number of entries.
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Window, Qt::darkGray);
    QApplication::setPalette(changed);
    QApplication::setPalette(before);
    EXPECT_FALSE(refreshed.isEmpty());
    EXPECT_EQ(refreshed.first(), "thme");
}

TEST_F(AppCommandsTest, TheAboutBoxShowsTheNameAndTheHomePage)
{
    ASSERT_TRUE(app->menuBar().choose("MENUAppleAboutThisApplication"));
    // instanceIfOpen() gives null when there is no such window instead of making one, so it can
    // tell whether the command opened it.
    AboutBox* about = SharedWindow<AboutBox>::instanceIfOpen();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "English-Spanish Dictionary");
    EXPECT_EQ(about->VisitUsOnlineBTN->text(), platform::Settings::HomePage());
    // The address shows whole, inside the picture.
    EXPECT_GE(about->VisitUsOnlineBTN->width(), about->VisitUsOnlineBTN->sizeHint().width());
    // The size hint is the width the button needs for its text, so a narrower button would cut the
    // address off.
    EXPECT_GE(about->VisitUsOnlineBTN->x(), 0);
    EXPECT_LE(about->VisitUsOnlineBTN->geometry().right(), about->Canvas1->width());
    EXPECT_FALSE(about->Canvas1->pixmap().isNull());
    // The pointing hand over the home-page button, its fingertip the hot spot.
    EXPECT_EQ(about->VisitUsOnlineBTN->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(about->VisitUsOnlineBTN->cursor().hotSpot(), QPoint(9, 1));
    EXPECT_EQ(about->cursor().shape(), Qt::ArrowCursor);

    // The command while it is open brings up the same window.
    ASSERT_TRUE(app->menuBar().choose("MENUAppleAboutThisApplication"));
    EXPECT_EQ(SharedWindow<AboutBox>::instanceIfOpen(), about);
}

TEST_F(AppCommandsTest, ReturnClosesTheCreditsWindowAndThenTheAboutBox)
{
    ASSERT_TRUE(app->menuBar().choose("MENUAppleAboutThisApplication"));
    AboutBox* about = SharedWindow<AboutBox>::instanceIfOpen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::mouseClick(about->CreditsBTN, Qt::LeftButton);
    CreditsWindow* credits = SharedWindow<CreditsWindow>::instanceIfOpen();
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->windowTitle(), "Credits");
    EXPECT_TRUE(credits->CreditsTEXT->text().startsWith("By: "));
    EXPECT_TRUE(credits->CreditsTEXT->text().contains("\n\nSpecial Thanks to: "));
    ASSERT_TRUE(QTest::qWaitForWindowActive(credits));

    // Credits was opened from the About box and is now the active window, so the first Return must
    // close it and leave the About box standing.
    QTest::keyClick(credits, Qt::Key_Return);
    // Nothing waits here: the shared instance must be given up by the time the key has been
    // handled, not at some later deletion.
    EXPECT_EQ(SharedWindow<CreditsWindow>::instanceIfOpen(), nullptr);
    EXPECT_TRUE(about->isVisible());

    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Return);
    EXPECT_EQ(SharedWindow<AboutBox>::instanceIfOpen(), nullptr);
}

TEST_F(AppCommandsTest, TheSplashClosesItselfAtTheFirstTickOfItsTimer)
{
    EISplashScreenWD* splash = SharedWindow<EISplashScreenWD>::instance();
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->size(), QSize(495, 229));
    bool shownWhileWaiting = false;
    // The value -1 would remain if the callback below never ran, so the expected 1 also proves
    // that it did.
    int countDown = -1;
    // ShowModal() returns only after the splash has closed, so its state can be read only from
    // inside its event loop. The call is queued beforehand and runs once that loop turns.
    QTimer::singleShot(0, [&] {
        shownWhileWaiting = splash->isVisible();
        countDown = splash->theCountDownNumber;
    });
    splash->ShowModal();
    EXPECT_TRUE(shownWhileWaiting);
    // The count stands at 1 while the splash waits, so a single tick is enough to close it.
    EXPECT_EQ(countDown, 1);
    EXPECT_EQ(SharedWindow<EISplashScreenWD>::instanceIfOpen(), nullptr);
}

} // namespace

namespace {

TEST_F(AppCommandsTest, WindowsWithoutATitleOfTheirOwnShowTheApplicationsName)
{
    QDialog untitled;
    // The titles are read after show(), by which time the application has had the chance to fill
    // in its name.
    untitled.show();
    EXPECT_EQ(untitled.windowTitle(), "English-Spanish Dictionary");
    QDialog titled;
    titled.setWindowTitle("Find in Field");
    titled.show();
    EXPECT_EQ(titled.windowTitle(), "Find in Field");
    // A frameless window has no title bar to show a name in, so its title is left empty.
    QDialog frameless(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    frameless.show();
    EXPECT_TRUE(frameless.windowTitle().isEmpty());
}

} // namespace
