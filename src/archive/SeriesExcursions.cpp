// Excursions over an archived series.
#include "archive/SeriesExcursions.h"

#include "logdata/LogStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as months of the year before, so a leap day falls at the end of
    // the counted year; with this, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080
    // and a result of 0.
    y -= m <= 2;
    // Rounds the era down for negative years as well, which plain division would round towards
    // zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

QByteArray stampBytes(qint64 stamp)
{
    // A stamp of 0 stands for none seen (no record yet, or no record beyond a limit), so it gives
    // empty bytes.
    if (stamp <= 0)
        return {};
    char t[14];
    StampDigits(stamp, t);
    return QByteArray(t, 14);
}

}  // namespace

int64_t StampSeconds(qint64 s)
{
    // Reads the number as the digits YYYYMMDDhhmmss, two digits a field and the rest as the year.
    const int64_t second = s % 100, minute = s / 100 % 100, hour = s / 10000 % 100;
    const int64_t day = s / 1000000 % 100, month = s / 100000000 % 100, year = s / 10000000000;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

ExcursionCounter::ExcursionCounter(int channels, const LogLimits& limits) : channels_(channels), limits_(limits)
{
    // Limits compare at the values' own precision, as the open log's analysis does.
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int c = 0; c < 3; ++c) {
        high_[c] = limits.channel[c].high ? float(*limits.channel[c].high) : inf;
        low_[c] = limits.channel[c].low ? float(*limits.channel[c].low) : -inf;
    }
}

void ExcursionCounter::Add(const ArchivedRecord& r)
{
    const int64_t second = StampSeconds(r.stamp);
    // The first record only sets first_; a gap needs a record before it.
    if (count_ == 0) {
        first_ = r.stamp;
    } else {
        // Repeated stamps and a clock set back say nothing of the interval.
        const int64_t gap = second - previousSecond_;
        if (gap > 0) {
            auto it = gaps_.begin();
            // A linear search, since a series has few distinct gaps.
            while (it != gaps_.end() && it->first != gap)
                ++it;
            if (it == gaps_.end())
                gaps_.emplace_back(gap, 1);
            else
                ++it->second;
        }
    }
    previousSecond_ = second;
    last_ = r.stamp;
    ++count_;
    for (int c = 0; c < channels_ && c < 3; ++c) {
        const float x = r.value[c];
        // A NaN value (a NULL in the records table) is beyond neither limit and so ends any run.
        const bool finite = std::isfinite(x);
        const bool above = finite && x > high_[c];
        const bool below = finite && x < low_[c];
        for (auto [side, beyond] : {std::pair<Side*, bool>{&above_[c], above}, {&below_[c], below}}) {
            if (beyond) {
                // A run is counted only on entering the beyond state: above, above, normal, above
                // gives 2 runs and 3 records.
                side->runs += !side->was;
                ++side->records;
                if (side->first == 0)
                    side->first = r.stamp;
            }
            side->was = beyond;
        }
    }
}

LogSummary ExcursionCounter::Result() const
{
    LogSummary s;
    // Clamped so that a count above the uint32 range does not wrap.
    s.recordCount = uint32_t(std::min<int64_t>(count_, std::numeric_limits<uint32_t>::max()));
    s.first = stampBytes(first_);
    s.last = stampBytes(last_);
    if (count_ > 0)
        s.durationSeconds = StampSeconds(last_) - StampSeconds(first_);
    // The most common gap; ties go to the shorter one.
    int64_t best = 0, bestCount = 0;
    for (const auto& [gap, n] : gaps_)
        if (n > bestCount || (n == bestCount && gap < best)) {
            best = gap;
            bestCount = n;
        }
    s.intervalSeconds = best;
    for (int c = 0; c < channels_ && c < 3; ++c) {
        ChannelSummary& ch = s.channel[c];
        ch.present = true;
        ch.limitLow = limits_.channel[c].low;
        ch.limitHigh = limits_.channel[c].high;
        ch.excursionsAbove = above_[c].runs;
        ch.excursionsBelow = below_[c].runs;
        // Time beyond is records beyond times the common interval: 3 records at 60 s give 180 s.
        ch.secondsAbove = above_[c].records * best;
        ch.secondsBelow = below_[c].records * best;
        ch.firstAbove = stampBytes(above_[c].first);
        ch.firstBelow = stampBytes(below_[c].first);
    }
    return s;
}

bool CountExcursions(Archive& archive, const ArchivedLogger& logger, qint64 from, qint64 to, const LogLimits& limits,
                     LogSummary& summary, QString* error)
{
    // The channel count is held to 0 to 3, the size of the per-channel arrays.
    ExcursionCounter counter(std::clamp(logger.channelCount, 0, 3), limits);
    // A failed read returns false with error as ForEachRecord left it, and summary is not touched.
    if (!archive.ForEachRecord(
            logger.loggerId, from, to,
            [&](const ArchivedRecord& r) {
                counter.Add(r);
                return true;
            },
            error))
        return false;
    summary = counter.Result();
    // The rules need the interval, known only once every record was seen:
    // a second pass counts them.
    std::vector<RuleCounter> rules;
    // Rules naming a channel the logger lacks are dropped rather than read past its values.
    for (const AlarmRule& rule : limits.rules)
        if (rule.channel >= 1 && rule.channel <= std::clamp(logger.channelCount, 0, 3))
            rules.emplace_back(rule, RuleValueInLog(rule, logger.channelKind[rule.channel - 1], logger.celsius),
                               summary.intervalSeconds);
    // Without rules the second pass over the archive is skipped.
    if (rules.empty())
        return true;
    char stamp[TimestampLength];
    if (!archive.ForEachRecord(
            logger.loggerId, from, to,
            [&](const ArchivedRecord& r) {
                // One buffer is filled per record and handed to every rule.
                StampDigits(r.stamp, stamp);
                for (RuleCounter& rule : rules)
                    rule.Add(r.value[rule.rule().channel - 1], stamp);
                return true;
            },
            error))
        return false;
    // Results follow the order of limits.rules, less any rule dropped above.
    for (RuleCounter& rule : rules)
        summary.alarms.push_back(rule.Result());
    return true;
}
