// The test seams: beeps, console, keyboard modifiers and the dialog presenter.
#include "platform/DialogPresenter.h"
#include "platform/Keyboard.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Seams.h"
#include "platform/StandardAlertMBS.h"
#include "platform/Thread.h"
#include "thread_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::DialogPresenter;

// These tests replace what a user would hear, press or answer with counters, hooks and scripted
// answers, and check what arrives there. The beep count, the console hook and the keyboard state
// outlive a call, so the tests reset or restore them. A ScriptedDialogPresenter takes charge when
// it is made and records the requests that alerts, MsgBox and DialogPresenter::show send. The last
// test makes none, so its alert opens a real QMessageBox.
TEST(Seams, BeepsAreCountedAndConsoleLinesCaptured)
{
    platform::resetBeepCount();
    platform::beep();
    platform::beep();
    EXPECT_EQ(platform::beepCount(), 2);
    platform::resetBeepCount();
    EXPECT_EQ(platform::beepCount(), 0);

    QStringList lines;
    // The hook holds a reference to the local list. The previous hook has to be put back before
    // that list goes.
    const platform::ConsoleHook previous =
        platform::setConsoleHook([&](const QString& line) { lines << line; });
    platform::console(QStringLiteral("Location: App.Open"));
    platform::setConsoleHook(previous);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Location: App.Open")});
}

TEST(Seams, KeyboardReportsTheStateTestsSet)
{
    struct Case {
        Qt::KeyboardModifiers state;
        bool option, shift, command;
    };
    // The command key follows Qt's ControlModifier, which on macOS is the Command key;
    // MetaModifier is the Control key there and sets none of the three.
    const Case cases[] = {
        {Qt::NoModifier, false, false, false},
        {Qt::AltModifier, true, false, false},
        {Qt::ShiftModifier | Qt::ControlModifier, false, true, true},
        {Qt::MetaModifier, false, false, false},
    };
    for (const Case& c : cases) {
        platform::Keyboard::setModifiers(c.state);
        EXPECT_EQ(platform::Keyboard::OptionKey(), c.option);
        EXPECT_EQ(platform::Keyboard::ShiftKey(), c.shift);
        EXPECT_EQ(platform::Keyboard::CommandKey(), c.command);
    }
    // Without a value the override ends and the state comes from the real keyboard again.
    platform::Keyboard::setModifiers(std::nullopt);
    EXPECT_EQ(platform::Keyboard::modifiers(), QGuiApplication::queryKeyboardModifiers());
}

TEST(Seams, ScriptedPresenterRecordsRequestsAndAnswers)
{
    platform::ScriptedDialogPresenter dialogs;
    DialogPresenter::Answer chosen;
    chosen.path = QStringLiteral("/tmp/out.pdf");
    // Only one answer is scripted. The alert, shown first, uses it up; the message box and the
    // save dialog then get the default.
    dialogs.answers << chosen;
    dialogs.defaultAnswer.accepted = false;

    StandardAlertMBS alert;
    alert.AlertType = StandardAlertMBS::kAlertStopAlert;
    alert.MessageText = QStringLiteral("Sorry, Valentina was not initialized.");
    alert.ExplanationText = QStringLiteral("Please try again.");
    alert.DefaultButtonText = QStringLiteral("Quit");
    EXPECT_EQ(alert.Run(), 1);
    platform::MsgBox(QStringLiteral("An exception was thrown."));
    DialogPresenter::Request save;
    save.kind = DialogPresenter::Request::SaveFileDialog;
    EXPECT_FALSE(DialogPresenter::show(save).accepted) << "the script ran out: the default";

    // The size is asserted because the lines below index the list.
    ASSERT_EQ(dialogs.requests.size(), 3);
    const DialogPresenter::Request& a = dialogs.requests[0];
    EXPECT_EQ(a.kind, DialogPresenter::Request::Alert);
    EXPECT_EQ(a.alertType, 0);
    EXPECT_EQ(a.message, alert.MessageText);
    EXPECT_EQ(a.informative, alert.ExplanationText);
    EXPECT_EQ(a.buttonText, QStringLiteral("Quit"));
    EXPECT_EQ(dialogs.requests[1].kind, DialogPresenter::Request::MessageBox);
    EXPECT_EQ(dialogs.requests[1].message, QStringLiteral("An exception was thrown."));
    EXPECT_EQ(dialogs.requests[2].kind, DialogPresenter::Request::SaveFileDialog);

    // Presenters nest: the inner one is in charge while it lives.
    {
        platform::ScriptedDialogPresenter inner;
        platform::MsgBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.requests.size(), 1);
    }
    platform::MsgBox(QStringLiteral("outer"));
    // Three earlier requests and this one make 4, so the inner presenter's message did not reach
    // the outer one.
    EXPECT_EQ(dialogs.requests.size(), 4);
}

TEST(Seams, AThreadInAModalPresenterWaitsWhileOthersRun)
{
    platform::ScriptedDialogPresenter dialogs;
    int otherSteps = 0;
    // It stays -1 if the alert never returns, which cannot be mistaken for a number of steps.
    int stepsWhenAnswered = -1;
    // The "dialog" stays up, in a nested event loop, until the other thread is done.
    FnThread other([&] {
        for (; otherSteps < 300; ++otherSteps)
            giveWay();
    });
    bool blockedInDialog = false;
    // This runs while the alert is up, on behalf of the thread that asked. The nested loop keeps
    // the alert open until the other thread has finished.
    dialogs.whileShown = [&](const DialogPresenter::Request&) {
        QEventLoop loop;
        // The connection is made before the thread runs, so its end cannot be missed and leave the
        // loop waiting.
        QObject::connect(&other, &Thread::finished, &loop, &QEventLoop::quit);
        // The timer fires inside the nested loop. A null current thread there means that the loop
        // runs outside the asking Thread, which is waiting.
        QTimer::singleShot(0, [&] { blockedInDialog = Thread::current() == nullptr; });
        other.Run();
        loop.exec();
    };
    FnThread asker([&] {
        StandardAlertMBS alert;
        alert.MessageText = QStringLiteral("Your software is up to date.");
        alert.Run();
        // It reads 300 only if Run came back after the other thread had taken all its steps.
        stepsWhenAnswered = otherSteps;
    });
    asker.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !asker.isRunning(); }, 30000));
    EXPECT_EQ(stepsWhenAnswered, 300);
    EXPECT_TRUE(blockedInDialog);
}

TEST(Seams, TheRealAlertShowsItsTextsAndButton)
{
    struct Case {
        int kind;
        QString button;
        QMessageBox::Icon icon;
        QString expectedButton;
    };
    // An empty button text leaves the alert with its standard "OK".
    const Case cases[] = {
        {StandardAlertMBS::kAlertStopAlert, QStringLiteral("Quit"), QMessageBox::Critical,
         QStringLiteral("Quit")},
        {StandardAlertMBS::kAlertNoteAlert, QString(), QMessageBox::Information,
         QStringLiteral("OK")},
    };
    for (const Case& c : cases) {
        QString shownText, shownInformative, shownButton;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QTimer closer;
        // Run does not return while the box is open, so the box has to be read and closed from a
        // timer that fires in its modal loop.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up yet at an early tick; the timer then tries again.
            if (!box)
                return;
            // Stopping first keeps a later tick from handling the box twice.
            closer.stop();
            shownText = box->text();
            shownInformative = box->informativeText();
            shownIcon = box->icon();
            // Qt can mark a button's shortcut letter with "&", which is not part of the visible
            // text.
            shownButton = box->defaultButton()->text().remove('&');
            // The click ends the modal loop and lets Run return. The texts were copied before it,
            // as the box need not outlive the call.
            box->defaultButton()->click();
        });
        closer.start(1);
        StandardAlertMBS alert;
        alert.AlertType = c.kind;
        alert.MessageText = QStringLiteral("Message");
        alert.ExplanationText = QStringLiteral("Details");
        alert.DefaultButtonText = c.button;
        EXPECT_EQ(alert.Run(), 1);
        EXPECT_EQ(shownText, QStringLiteral("Message"));
        EXPECT_EQ(shownInformative, QStringLiteral("Details"));
        EXPECT_EQ(shownIcon, c.icon);
        EXPECT_EQ(shownButton, c.expectedButton);
    }
}

} // namespace
