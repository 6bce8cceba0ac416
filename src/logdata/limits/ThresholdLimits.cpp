// A logger's alarm thresholds as alarm limits of its logs.
#include "logdata/limits/ThresholdLimits.h"

#include "logdata/limits/LimitSettings.h"

#include <algorithm>

LogLimits LimitsFromThresholds(const LoggerThresholds& t)
{
    LogLimits limits;
    const struct {
        int low, high;
    } pairs[2] = {{t.low1, t.high1}, {t.low2, t.high2}};
    const int channels = t.channelCount < 0 ? 0 : std::min(t.channelCount, 2);
    for (int c = 0; c < channels; ++c) {
        if (pairs[c].high <= pairs[c].low)
            continue;
        limits.channel[c].low = pairs[c].low;
        limits.channel[c].high = pairs[c].high;
    }
    return limits;
}

bool AdoptThresholdsAsLimits(const LoggerThresholds& thresholds)
{
    bool userSet = false;
    const LogLimits kept = LoadLimits(thresholds.loggerId, &userSet);
    if (userSet)
        return false;
    // The thresholds replace the limits only; the logger's rules stay.
    LogLimits adopted = LimitsFromThresholds(thresholds);
    adopted.rules = kept.rules;
    SaveLimits(thresholds.loggerId, adopted, false);
    return true;
}
