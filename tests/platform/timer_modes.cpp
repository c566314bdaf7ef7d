// Timers: single and repeating modes, switching off, the overridable Action.
#include "platform/Seams.h"
#include "platform/Thread.h"
#include "platform/Timer.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Counts its ticks; runs a step at each tick.
class CountingTimer : public Timer {
public:
    using Timer::Timer;
    int ticks = 0;
    std::function<void(CountingTimer&)> step;

protected:
    void Action() override
    {
        ++ticks;
        if (step)
            step(*this);
    }
};

// Runs the event loop until a reference timer of the same period has ticked n more times.
void letTicksPass(int n)
{
    int ref = 0;
    Timer reference(2, Timer::ModeMultiple);
    QObject::connect(&reference, &Timer::triggered, [&] { ++ref; });
    ASSERT_TRUE(platform::waitUntil([&] { return ref >= n; }, 10000));
}

TEST(Timer, ModesDecideHowOftenItFires)
{
    struct Case {
        int mode;
        int expectAtLeast;
        int expectAtMost;
    };
    const Case cases[] = {
        {Timer::ModeOff, 0, 0},
        {Timer::ModeSingle, 1, 1},
        {Timer::ModeMultiple, 5, 1000},
    };
    for (const Case& c : cases) {
        CountingTimer t(2, c.mode);
        if (c.mode != Timer::ModeOff) {
            ASSERT_TRUE(platform::waitUntil([&] { return t.ticks >= c.expectAtLeast; }, 10000));
        }
        letTicksPass(10);
        EXPECT_GE(t.ticks, c.expectAtLeast) << "mode " << c.mode;
        EXPECT_LE(t.ticks, c.expectAtMost) << "mode " << c.mode;
        EXPECT_EQ(t.Mode(), c.mode == Timer::ModeMultiple ? Timer::ModeMultiple : Timer::ModeOff);
    }
}

TEST(Timer, ActionCanStopOrRearmIt)
{
    CountingTimer repeating(2, Timer::ModeMultiple);
    repeating.step = [](CountingTimer& t) {
        if (t.ticks == 3)
            t.setMode(Timer::ModeOff);
    };
    CountingTimer single(2, Timer::ModeSingle);
    single.step = [](CountingTimer& t) {
        if (t.ticks < 4)
            t.setMode(Timer::ModeSingle); // a single timer is off in its Action: start it again
    };
    ASSERT_TRUE(platform::waitUntil([&] { return repeating.ticks >= 3 && single.ticks >= 4; },
                                    10000));
    letTicksPass(10);
    EXPECT_EQ(repeating.ticks, 3);
    EXPECT_EQ(single.ticks, 4);
    EXPECT_EQ(single.Mode(), Timer::ModeOff);

    // Reset and a new period leave a timer that is off alone.
    single.Reset();
    single.setPeriod(1);
    letTicksPass(5);
    EXPECT_EQ(single.ticks, 4);
}

TEST(Timer, DefaultActionSignalsAndExceptionsStayInside)
{
    Timer plain;
    int signalled = 0;
    QObject::connect(&plain, &Timer::triggered, [&] { ++signalled; });
    plain.setPeriod(1);
    plain.setMode(Timer::ModeSingle);
    ASSERT_TRUE(platform::waitUntil([&] { return signalled == 1; }, 10000));

    QStringList lines;
    const platform::ConsoleHook previous =
        platform::setConsoleHook([&](const QString& line) { lines << line; });
    CountingTimer throwing(1, Timer::ModeMultiple);
    throwing.step = [](CountingTimer&) { throw std::runtime_error("tick failed"); };
    const bool ticked = platform::waitUntil([&] { return throwing.ticks >= 2; }, 10000);
    throwing.setMode(Timer::ModeOff);
    platform::setConsoleHook(previous);
    ASSERT_TRUE(ticked) << "it keeps running";
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("tick failed"));
}

} // namespace
