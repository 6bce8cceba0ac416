// A connected logger's alarm thresholds read as alarm limits.
#include "logdata/limits/ThresholdLimits.h"

#include "link/LoggerConfig.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each case sets a channel count and two high/low threshold pairs, then checks the limits of all
// three channels: a pair becomes limits only when its channel exists, the pair is not both zero,
// and high is strictly above low, so 20 and 20 gives no limit, just as 10 over 20 does.
TEST(ThresholdLimitsTest, PairsOfTheLoggersChannelsWithHighAboveLow)
{
    using O = std::optional<double>;
    // The int8_t fields take the logger's stored threshold bytes, so negative thresholds such as
    // -25 are written as they stand.
    const struct {
        int channels;
        int8_t high1, low1, high2, low2;
        // Expected limits per channel, CH1 to CH3; an empty optional means no limit on that side.
        O low[3], high[3];
    } cases[] = {
        {2, 30, 0, 80, 20, {0.0, 20.0, {}}, {30.0, 80.0, {}}},
        {1, 30, 0, 80, 20, {0.0, {}, {}}, {30.0, {}, {}}},       // no channel 2
        {3, -5, -25, 90, 10, {-25.0, 10.0, {}}, {-5.0, 90.0, {}}},  // channel 3 has no thresholds
        {2, 0, 0, 80, 20, {{}, 20.0, {}}, {{}, 80.0, {}}},      // 0 and 0: unset
        {2, 10, 20, 20, 20, {{}, {}, {}}, {{}, {}, {}}},        // high not above low
        {0, 30, 0, 80, 20, {{}, {}, {}}, {{}, {}, {}}},         // unknown type
        {-7, 30, 0, 80, 20, {{}, {}, {}}, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        LoggerConfig config;
        // Counts of 0 and below, as in the last two cases, give no limits on any channel, even
        // with valid thresholds.
        config.channelCount = c.channels;
        config.alarmHigh1 = c.high1;
        config.alarmLow1 = c.low1;
        config.alarmHigh2 = c.high2;
        config.alarmLow2 = c.low2;
        const LogLimits l = LimitsFromThresholds(config.thresholds());
        for (int ch = 0; ch < 3; ++ch) {
            // The streamed text names the case and channel, since one failing case otherwise looks
            // like any other.
            EXPECT_EQ(l.channel[ch].low, c.low[ch]) << c.channels << " channels, CH" << ch + 1;
            EXPECT_EQ(l.channel[ch].high, c.high[ch]) << c.channels << " channels, CH" << ch + 1;
        }
    }
}

}  // namespace
