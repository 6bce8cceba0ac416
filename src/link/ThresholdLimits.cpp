// The connected logger's alarm thresholds as alarm limits of its logs.
#include "link/ThresholdLimits.h"

#include "link/LoggerConfig.h"
#include "logdata/LimitSettings.h"

#include <QByteArray>

#include <algorithm>

// Only two threshold pairs exist, so channelCount is held to 0…2 (3 gives 2, a negative count
// gives none). A pair whose high is not above its low, such as 0 and 0, leaves that channel as a
// default LogLimits has it.
LogLimits LimitsFromThresholds(const LoggerConfig& config)
{
    LogLimits limits;
    const struct {
        int low, high;
    } pairs[2] = {{config.alarmLow1, config.alarmHigh1}, {config.alarmLow2, config.alarmHigh2}};
    const int channels = config.channelCount < 0 ? 0 : std::min(config.channelCount, 2);
    for (int c = 0; c < channels; ++c) {
        if (pairs[c].high <= pairs[c].low)
            continue;
        limits.channel[c].low = pairs[c].low;
        limits.channel[c].high = pairs[c].high;
    }
    return limits;
}

// Returns false and stores nothing when LoadLimits reports the kept limits as user-set. Otherwise
// it stores the thresholds under the logger's id, carrying over the kept rules, and returns true.
bool AdoptThresholdsAsLimits(const LoggerConfig& config)
{
    // The id holds every loggerId byte, built as ConfigLoggerId builds it, so the load and the
    // save find the same entry.
    const QByteArray id(config.loggerId, sizeof config.loggerId);
    bool userSet = false;
    const LogLimits kept = LoadLimits(id, &userSet);
    if (userSet)
        return false;
    // The thresholds replace the limits only; the logger's rules stay.
    LogLimits adopted = LimitsFromThresholds(config);
    adopted.rules = kept.rules;
    SaveLimits(id, adopted, false);
    return true;
}
