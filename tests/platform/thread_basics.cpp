// Cooperative threads: interleaving at yields only, deep yields, many threads, ends and kills.
#include "platform/Exceptions.h"
#include "platform/Seams.h"
#include "platform/Thread.h"
#include "thread_support.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs cooperative threads through their life: a body starts only once the scheduler gets a turn,
// gives up control at a yield or a wait, and ends by returning, by throwing or by being killed.
// Bodies are lambdas wrapped in FnThread, and the main thread drives them from platform::waitUntil
// or platform::yield. Because switching is cooperative, the bodies share plain locals by reference
// without locks. Those locals are declared before the threads and so outlive them, which matters
// because FnThread's destructor kills a body that is still suspended.
bool allDone(const std::vector<std::unique_ptr<FnThread>>& threads)
{
    for (const auto& t : threads)
        if (t->isRunning())
            return false;
    return true;
}

TEST(Thread, RunsFromTheNextPassAndEmitsFinished)
{
    int steps = 0;
    int finished = 0;
    FnThread t([&] { ++steps; });
    QObject::connect(&t, &Thread::finished, [&] { ++finished; });
    t.Run();
    EXPECT_EQ(steps, 0) << "Run only schedules the body";
    EXPECT_EQ(t.State(), Thread::ThreadState::Running);
    // A second Run is refused even though the body has not started: being scheduled already counts
    // as running.
    EXPECT_THROW(t.Run(), ThreadAlreadyRunningException);
    ASSERT_TRUE(platform::waitUntil([&] { return finished == 1; }, 10000));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(t.State(), Thread::ThreadState::NotRunning);
    // A finished thread can run again.
    t.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return finished == 2; }, 10000));
    EXPECT_EQ(steps, 2);
}

TEST(Thread, SwitchesOnlyAtYields)
{
    // Each thread writes blocks of its letter between yields; a block must never be split, and
    // each thread waits (yielding) until the other has written, so they do interleave.
    std::string log;
    bool aWrote = false, bWrote = false;
    const auto body = [&](char letter, bool& mine, const bool& other) {
        // The letter is copied because the parameter is gone once body returns; mine and other
        // refer to the test's own flags, which live on.
        return [&, letter] {
            // The second condition keeps a thread going past its 50 rounds until the other has
            // written a block. Without it, one could finish before the other had begun and nothing
            // would interleave.
            for (int round = 0; round < 50 || !other; ++round) {
                log.append("(");
                for (int i = 0; i < 20; ++i)
                    log.push_back(letter);
                log.append(")");
                mine = true;
                EXPECT_EQ(Thread::current() != nullptr, true);
                platform::yield();
            }
        };
    };
    FnThread a(body('a', aWrote, bWrote));
    FnThread b(body('b', bWrote, aWrote));
    a.Run();
    b.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !a.isRunning() && !b.isRunning(); }, 20000));
    EXPECT_TRUE(aWrote && bWrote);
    // A block is 22 characters: the bracket at open, 20 letters from open + 1, the closing bracket
    // at open + 21. A switch inside a block would mix the letters or move the bracket.
    for (std::size_t open = log.find('('); open != std::string::npos;
         open = log.find('(', open + 1)) {
        const std::string block = log.substr(open + 1, 20);
        ASSERT_TRUE(block == std::string(20, 'a') || block == std::string(20, 'b')) << block;
        ASSERT_EQ(log[open + 21], ')');
    }
    EXPECT_EQ(Thread::current(), nullptr);
}

// Adds depth, depth - 1, ... 1 and yields once per level: a depth of 3 gives 6 and raises yields
// by 3. The threads are thus switched out with up to 300 frames on their stacks.
int deepSum(int depth, int& yields)
{
    if (depth == 0)
        return 0;
    platform::yield();
    ++yields;
    // Some stack in every frame.
    volatile char pad[256] = {};
    pad[depth % 256] = 1;
    // pad holds 1 at this index, so the last two terms cancel; a frame damaged by a switch would
    // show up as a wrong sum.
    return depth + deepSum(depth - 1, yields) + pad[depth % 256] - 1;
}

TEST(Thread, ManyThreadsYieldingDeepInTheirCallsAllFinish)
{
    constexpr int count = 64;
    constexpr int depth = 300;
    std::vector<int> sums(count, -1), yields(count, 0);
    std::vector<std::unique_ptr<FnThread>> threads;
    for (int i = 0; i < count; ++i) {
        // The index is copied because the loop goes on changing it, while the vectors are taken by
        // reference. They get their full size up front, so yields[i] stays valid across every
        // switch.
        threads.push_back(std::make_unique<FnThread>([&, i] {
            int total = 0;
            for (int pass = 0; pass < 20; ++pass)
                total += deepSum(depth, yields[i]);
            sums[i] = total;
        }));
        threads.back()->Run();
    }
    // The main thread's own loop yields too, and so runs the threads.
    while (!allDone(threads))
        platform::yield();
    for (int i = 0; i < count; ++i) {
        // One pass adds 300 * 301 / 2 = 45150, so 20 passes give 903000; the -1 set at the start
        // marks a thread that never finished.
        EXPECT_EQ(sums[i], 20 * depth * (depth + 1) / 2);
        EXPECT_EQ(yields[i], 20 * depth);
    }
}

// Uses about bytes of stack.
[[gnu::noinline]] std::size_t useStack(std::size_t bytes)
{
    volatile char block[4096];
    block[bytes % sizeof block] = 1;
    // Each call takes one 4096-byte block off the request and adds 1 to the result: 200 * 1024
    // bytes make 50 nested calls and return 50. The comparison also keeps the unsigned subtraction
    // from wrapping.
    const std::size_t below = bytes <= sizeof block ? 0 : useStack(bytes - sizeof block);
    return below + block[bytes % sizeof block]; // the block lives across the call
}

TEST(Thread, StacksHoldWhatTheyAreSetTo)
{
    struct Case {
        std::size_t requested;
        std::size_t used;
    };
    const Case cases[] = {
        {100 * 1024, 200 * 1024},      // small requests get the minimum, enough for real code
        {0, 800 * 1024},               // the default
        {8 * 1024 * 1024, 6 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        std::size_t result = 0;
        FnThread t([&] { result = useStack(c.used); });
        // Zero in the table means that setStackSize is not called at all, which leaves the default
        // in place.
        if (c.requested)
            t.setStackSize(c.requested);
        t.Run();
        ASSERT_TRUE(platform::waitUntil([&] { return !t.isRunning(); }, 10000));
        EXPECT_GT(result, 0u);
    }
}

TEST(Thread, AnEscapingExceptionIsReportedAndEndsTheThread)
{
    struct Case {
        std::function<void()> thrower;
        QString expected;
    };
    const std::vector<Case> cases = {
        {[] { throw IOException(QStringLiteral("disk gone")); }, QStringLiteral("disk gone")},
        {[] { throw std::runtime_error("plain failure"); }, QStringLiteral("plain failure")},
        {[] { throw 42; }, QStringLiteral("unknown type")},
    };
    for (const Case& c : cases) {
        QStringList lines;
        const platform::ConsoleHook previous =
            platform::setConsoleHook([&](const QString& line) { lines << line; });
        bool after = false;
        FnThread t([&] {
            // Yielding first makes the exception leave a body that has already been switched out
            // and resumed.
            platform::yield();
            c.thrower();
            after = true;
        });
        t.Run();
        // A failed wait must not return from the test here: the hook refers to the local lines and
        // has to be put back first.
        EXPECT_TRUE(platform::waitUntil([&] { return !t.isRunning(); }, 10000));
        platform::setConsoleHook(previous);
        EXPECT_FALSE(after);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(c.expected)) << lines[0].toStdString();
    }
}

TEST(Thread, KillAndDestructionUnwindTheFiber)
{
    struct Guard {
        int& unwound;
        ~Guard() { ++unwound; }
    };
    int unwound = 0;
    bool started = false;
    const auto spinForever = [&] {
        // The loop below has no exit of its own, so the guard's destructor can run only if the
        // fiber's stack is unwound.
        Guard g{unwound};
        started = true;
        for (;;)
            platform::yield();
    };
    {
        auto t = std::make_unique<FnThread>(spinForever);
        t->Run();
        ASSERT_TRUE(platform::waitUntil([&] { return started; }, 10000));
        t.reset(); // destroyed while suspended at a yield
    }
    EXPECT_EQ(unwound, 1);

    // The first thread left this true. Without the reset the next wait would return at once, and
    // Kill would meet a body that had not yet built its guard.
    started = false;
    FnThread k(spinForever);
    k.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return started; }, 10000));
    k.Kill();
    // Checked with no yield in between, so Kill must have finished the unwinding by the time it
    // returns.
    EXPECT_EQ(unwound, 2);
    EXPECT_FALSE(k.isRunning());

    // A thread that kills itself ends at once; one killed before it ran never runs.
    bool afterKill = false;
    FnThread* selfPtr = nullptr;
    FnThread self([&] {
        Guard g{unwound};
        selfPtr->Kill();
        afterKill = true;
    });
    selfPtr = &self;
    self.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !self.isRunning(); }, 10000));
    EXPECT_FALSE(afterKill);
    EXPECT_EQ(unwound, 3);

    bool ran = false;
    FnThread never([&] { ran = true; });
    never.Run();
    never.Kill();
    EXPECT_FALSE(never.isRunning());
    FnThread probe([] { giveWay(); }); // passes of the scheduler have run once it is done
    probe.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !probe.isRunning(); }, 10000));
    EXPECT_FALSE(ran);
}

TEST(Thread, AFiberMayYieldInsideACatchBlock)
{
    // The exception state is per fiber: rethrowing after a switch gives the fiber's own error.
    std::vector<std::string> seen;
    const auto body = [&](const std::string& name) {
        // The name is copied because the parameter refers to a temporary string that is gone
        // before the thread runs.
        return [&, name] {
            try {
                throw std::runtime_error(name);
            } catch (const std::exception&) {
                // Giving way several times lets both fibers be inside their handlers at once, each
                // with an exception of its own in flight.
                for (int i = 0; i < 5; ++i)
                    giveWay();
                try {
                    throw;
                } catch (const std::exception& again) {
                    seen.push_back(again.what());
                }
            }
        };
    };
    FnThread a(body("a")), b(body("b"));
    a.Run();
    b.Run();
    ASSERT_TRUE(platform::waitUntil([&] { return !a.isRunning() && !b.isRunning(); }, 10000));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "a"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "b"), seen.end());
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

} // namespace
