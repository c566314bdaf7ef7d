// Nested event loops and critical sections.
#include "platform/Thread.h"
#include "thread_support.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks what happens when a cooperative thread blocks, either in a Qt event loop or modal dialog
// on its own stack, or on a CriticalSection that is held elsewhere. The threads signal each other
// through shared locals and give way until a condition holds, so the order of events is forced and
// not left to timing. The main thread drives them from platform::waitUntil, from an event loop of
// its own or by entering the section itself.
TEST(ThreadNestedLoop, ABlockedFiberWaitsForItsLoopWhileOthersRun)
{
    std::vector<std::string> log;
    QEventLoop* fLoop = nullptr;
    int gSteps = 0;
    int gStepsDuringLoop = 0;
    bool handlerSawMainThread = false;

    FnThread f([&] {
        QEventLoop loop;
        fLoop = &loop;
        // An event handler inside the loop is main-thread code: its yields run the other
        // threads but do not switch this fiber out.
        QTimer::singleShot(0, [&] {
            handlerSawMainThread = Thread::current() == nullptr;
            for (int i = 0; i < 1000; ++i)
                platform::yield();
            log.push_back("handler done");
        });
        log.push_back("f enters loop");
        loop.exec();
        fLoop = nullptr;
        log.push_back("f after loop");
        platform::yield();
    });
    FnThread g([&] {
        // The pointer doubles as the signal that f has reached its loop: f does not yield between
        // setting it and calling exec.
        while (!fLoop)
            platform::yield();
        // If f's loop held up the other threads, g would never get through these steps to quit it,
        // and the test would time out.
        for (; gSteps < 2000; ++gSteps)
            giveWay(); // give way at every step
        gStepsDuringLoop = gSteps;
        log.push_back("g quits f's loop");
        fLoop->quit();
        for (int i = 0; i < 100; ++i)
            giveWay();
        log.push_back("g done");
    });
    f.Run();
    g.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !f.isRunning() && !g.isRunning(); }, 30000));
    EXPECT_TRUE(handlerSawMainThread);
    EXPECT_EQ(gStepsDuringLoop, 2000);
    // Gives an entry's position, or log.size() if it is missing.
    const auto at = [&](const std::string& what) {
        return std::find(log.begin(), log.end(), what) - log.begin();
    };
    ASSERT_EQ(log.size(), 5u);
    EXPECT_LT(at("f enters loop"), at("handler done"));
    EXPECT_LT(at("handler done"), at("f after loop"));
    EXPECT_LT(at("g quits f's loop"), at("f after loop"));
}

TEST(ThreadNestedLoop, AModalDialogFromAThreadIsClosedByAnother)
{
    QDialog* dialog = nullptr;
    int result = -1;
    FnThread shower([&] {
        QDialog d;
        dialog = &d;
        result = d.exec(); // a real modal loop on this fiber's stack
        dialog = nullptr;
    });
    FnThread closer([&] {
        // The dialog exists before exec shows it, and accepting it that early would not end a loop
        // that has yet to start.
        platform::waitUntil([&] { return dialog && dialog->isVisible(); });
        dialog->accept();
    });
    shower.Run();
    closer.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !shower.isRunning(); }, 30000));
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST(ThreadNestedLoop, ThreadsRunInsideAMainThreadLoop)
{
    int steps = 0;
    QEventLoop loop;
    FnThread t([&] {
        for (; steps < 500; ++steps)
            giveWay();
        loop.quit();
    });
    t.Run();
    // Returns only if the loop gives t its turns, since t is what quits it.
    loop.exec();
    EXPECT_EQ(steps, 500);
}

TEST(CriticalSection, ASecondThreadWaitsAcrossTheHoldersYields)
{
    CriticalSection cs;
    std::vector<std::string> log;
    FnThread* b = nullptr;
    bool bTried = false;
    FnThread a([&] {
        cs.Enter();
        cs.Enter(); // nests
        log.push_back("a in");
        // Holding on until b is blocked in Enter makes sure that b really waits and does not just
        // arrive late.
        while (!b || b->State() != Thread::ThreadState::Waiting)
            giveWay();
        // This undoes one of two Enters, so the section is still held. Were it freed here, b could
        // get in during the next giveWay and log "b in" before "a still in".
        cs.Leave();
        giveWay();
        log.push_back("a still in");
        cs.Leave();
        log.push_back("a out");
    });
    FnThread bThread([&] {
        // Waiting for a's first entry makes TryEnter meet a section that is already held.
        while (log.empty())
            platform::yield();
        EXPECT_FALSE(cs.TryEnter());
        bTried = true;
        cs.Enter();
        log.push_back("b in");
        cs.Leave();
    });
    b = &bThread;
    a.Run();
    bThread.Run();
    ASSERT_TRUE(
        platform::waitUntil([&] { return !a.isRunning() && !bThread.isRunning(); }, 30000));
    EXPECT_TRUE(bTried);
    EXPECT_EQ(log, (std::vector<std::string>{"a in", "a still in", "a out", "b in"}));
    EXPECT_TRUE(cs.TryEnter()) << "free again";
    cs.Leave();
}

TEST(CriticalSection, TheMainThreadWaitsRunningTheThreads)
{
    CriticalSection cs;
    bool held = false;
    int stepsAfterMainTried = 0;
    bool mainTrying = false;
    FnThread t([&] {
        cs.Enter();
        held = true;
        while (stepsAfterMainTried < 100) {
            if (mainTrying)
                ++stepsAfterMainTried;
            giveWay();
        }
        cs.Leave();
    });
    t.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return held; }, 10000));
    // The thread cannot run between this line and Enter, so its 100 counted steps all fall within
    // the main thread's wait. It leaves only after them, so an Enter that did not run the threads
    // would never return.
    mainTrying = true;
    cs.Enter(); // returns once the thread has left
    EXPECT_EQ(stepsAfterMainTried, 100);
    // The thread may not take it while the main thread holds it.
    bool threadGotIt = false;
    FnThread u([&] {
        cs.Enter();
        threadGotIt = true;
        cs.Leave();
    });
    u.Run();
    // Had u got the section, it would run to its end and not be Waiting; the wait would then give
    // up and the next check would fail.
    platform::waitUntil([&] { return u.State() == Thread::ThreadState::Waiting; }, 10000);
    EXPECT_FALSE(threadGotIt);
    cs.Leave();
    ASSERT_TRUE(platform::waitUntil([&] { return !u.isRunning(); }, 10000));
    EXPECT_TRUE(threadGotIt);
}

} // namespace
