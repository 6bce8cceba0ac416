// QtLinkTimers keeps window-timer semantics: periodic until stopped, a start
// of a running timer restarts it, each id on its own.
#include "link/QtLinkTimers.h"

#include "support/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Timer expiries come well within three seconds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    // Passes the condition and limit to the shared helper. The three-second default is far longer
    // than any period started here, so a timeout points at a timer that did not expire.
    return coretest::WaitUntil(done, timeoutMs);
}

class QtLinkTimersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        coretest::EnsureCoreApplication();
    }

    std::vector<int> expiries;
    // Declared after expiries, so it is destroyed first and its callback cannot push into a vector
    // that is already gone. A scale of 1.0 leaves every period as given.
    QtLinkTimers timers{1.0, [this](int id) { expiries.push_back(id); }};
};

TEST_F(QtLinkTimersTest, ExpiresAgainAndAgainUntilStopped)
{
    timers.StartTimer(14, 10);
    // Three expiries of one id show that the timer repeats rather than firing once.
    ASSERT_TRUE(WaitUntil([&] { return expiries.size() >= 3; }));
    timers.StopTimer(14);
    EXPECT_FALSE(timers.IsRunning(14));
    const size_t seen = expiries.size();
    // A short timer of another id shows that the event loop ran on meanwhile.
    timers.StartTimer(1, 30);
    // Once id 1 has expired, the loop has run for at least 30 ms after the stop. An unchanged
    // count of id 14 then shows that the stop held.
    ASSERT_TRUE(WaitUntil([&] { return expiries.back() == 1; }));
    // std::count returns a signed difference type, hence the cast of the size.
    EXPECT_EQ(std::count(expiries.begin(), expiries.end(), 14), long(seen));
}

TEST_F(QtLinkTimersTest, StartingARunningTimerRestartsItWithTheNewPeriod)
{
    timers.StartTimer(14, 5000);
    timers.StartTimer(14, 20);
    EXPECT_EQ(timers.Interval(14), 20);
    // The 1000 ms limit is below 5000, so any expiry here can only come from the 20 ms period.
    ASSERT_TRUE(WaitUntil([&] { return !expiries.empty(); }, 1000)) << "the 5000 ms start is replaced";
    EXPECT_EQ(expiries.front(), 14);
}

TEST_F(QtLinkTimersTest, AnExpiryMayStopOrRestartItsOwnTimer)
{
    // Stopping and restarting from inside the callback: id 3 stops itself on its first expiry. Id
    // 5 restarts itself at 10 ms while fewer than three expiries of any id have been recorded.
    timers.SetCallback([this](int id) {
        expiries.push_back(id);
        if (id == 3)
            timers.StopTimer(3);
        if (id == 5 && expiries.size() < 3)
            timers.StartTimer(5, 10);
    });
    timers.StartTimer(3, 10);
    timers.StartTimer(5, 15);
    ASSERT_TRUE(WaitUntil([&] { return std::count(expiries.begin(), expiries.end(), 5) >= 3; }));
    EXPECT_EQ(std::count(expiries.begin(), expiries.end(), 3), 1);
    EXPECT_FALSE(timers.IsRunning(3));
    EXPECT_TRUE(timers.IsRunning(5));
    // A stopped timer reports an interval of 0.
    EXPECT_EQ(timers.Interval(3), 0);
}

TEST_F(QtLinkTimersTest, AScaleGivenAtTheStartShortensEveryPeriod)
{
    QtLinkTimers half(0.5, [this](int id) { expiries.push_back(id); });
    // The fixture's timers were made with 1.0 and keep it.
    EXPECT_EQ(timers.scale(), 1.0);
    timers.StartTimer(1, 2000);
    EXPECT_EQ(timers.Interval(1), 2000) << "timers made without a scale keep the real periods";
    half.StartTimer(14, 5000);
    half.StartTimer(19, 1);
    // 5000 ms at scale 0.5 gives 2500 ms.
    EXPECT_EQ(half.Interval(14), 2500);
    // A 1 ms period halves to 0.5 but is reported as 1, so a scaled period does not fall to zero.
    EXPECT_EQ(half.Interval(19), 1);
    half.StartTimer(3, 40);
    // The 40 ms timer runs at 20 ms and reaches the callback shared with the fixture.
    ASSERT_TRUE(WaitUntil([&] { return std::count(expiries.begin(), expiries.end(), 3) >= 1; }));
}

// Only a scale in the range is taken; anything else runs the real periods.
TEST(QtLinkTimersScaleTest, OnlyAScaleInRangeIsTaken)
{
    // Each case pairs the scale given to the constructor with the one it keeps. From 0.25 up to 1
    // is kept; 0.2, 0, negatives, values above 1, NaN and infinity fall back to 1.0.
    const struct {
        double given;
        double scale;
    } cases[] = {
        {0.5, 0.5}, {0.25, 0.25}, {1, 1.0}, {0.3, 0.3}, {0.2, 1.0}, {0.1, 1.0}, {0, 1.0},
        {-0.5, 1.0}, {2, 1.0}, {1.5, 1.0}, {std::nan(""), 1.0}, {HUGE_VAL, 1.0},
    };
    for (const auto& k : cases) {
        // Built without a callback; only the kept scale and the scaled interval are checked here,
        // so nothing needs to expire.
        QtLinkTimers timers(k.given);
        EXPECT_EQ(timers.scale(), k.scale) << k.given;
        timers.StartTimer(14, 5000);
        // The period follows the kept scale. For example, 0.25 gives 1250, while a refused 0.2
        // keeps 5000.
        EXPECT_EQ(timers.Interval(14), int(5000 * k.scale)) << k.given;
        timers.StopTimer(14);
    }
}

}  // namespace
