// Small builders of series and comparisons for the comparison tests: times
// written as "hh:mm:ss" on one day, values per record.
#pragma once

#include "compare/CompareTime.h"
#include "compare/Comparison.h"
#include "compare/LoggerSeries.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QFile>

#include <ostream>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Texts show as text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace comparetest {

inline constexpr float Missing = std::numeric_limits<float>::quiet_NaN();

// Seconds of a time of day on 2024-03-11, written "hh:mm:ss".
inline int64_t At(const char* hhmmss)
{
    std::string stamp = "20240311";
    for (const char* p = hhmmss; *p; ++p)
        if (*p != ':')
            stamp += *p;
    return *StampSeconds(stamp.c_str());
}

struct Record {
    const char* time;  // "hh:mm:ss"
    float value;
};

// A one-channel series of the given kind from records of channel 1.
inline LoggerSeries Series(const char* id, const char* name, const std::vector<Record>& records, bool celsius = true,
                           int8_t kind = 0)
{
    LoggerSeries s;
    s.loggerId = QByteArray(id).leftJustified(10, ' ', true);
    s.loggerName = name;
    s.celsius = celsius;
    s.channelCount = 1;
    s.channelKind[0] = kind;
    for (const Record& r : records) {
        s.times.push_back(At(r.time));
        s.values[0].push_back(r.value);
    }
    s.sources.push_back({QStringLiteral("%1.logu").arg(QLatin1String(name)), QByteArray(64, 'a')});
    return s;
}

// A series of n records every step seconds from start with value(i).
template <typename Value>
LoggerSeries Regular(const char* id, const char* name, const char* start, int64_t step, size_t n, Value value)
{
    LoggerSeries s = Series(id, name, {});
    const int64_t t0 = At(start);
    for (size_t i = 0; i < n; ++i) {
        s.times.push_back(t0 + int64_t(i) * step);
        s.values[0].push_back(float(value(i)));
    }
    return s;
}

inline SeriesInput Input(std::vector<LoggerSeries> series)
{
    SeriesInput in;
    in.series = std::move(series);
    return in;
}

inline Comparison Compare(std::vector<LoggerSeries> series, CompareOptions options = {})
{
    return BuildComparison(Input(std::move(series)), options);
}

inline ChannelLimits Limits(std::optional<double> low, std::optional<double> high)
{
    ChannelLimits l;
    l.low = low;
    l.high = high;
    return l;
}

// Writes a .logu file of one to three channels (kinds 0, 1, 8) with values
// value(channel, i) every step seconds from start (a 14-digit stamp).
template <typename Value>
bool WriteLog(const QString& path, const char* id, const char* name, const char* start, int step, uint32_t n,
              Value value, int channels = 1, bool celsius = true)
{
    auto store = std::make_unique<LogStore>();
    std::strncpy(store->loggerName, name, 24);
    std::memcpy(store->loggerId, QByteArray(id).leftJustified(10, ' ', true).constData(), 10);
    store->celsius = celsius ? 1 : 0;
    store->channelCount = uint32_t(channels);
    store->channelKind[0] = 0;
    store->channelKind[1] = 1;
    store->channelKind[2] = 8;
    store->recordCount = n;
    const int64_t t0 = *StampSeconds(start);
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(store->timestamp(i), SecondsStamp(t0 + int64_t(i) * step).constData(), TimestampLength);
        for (int c = 1; c <= 3; ++c)
            store->value[c][i] = float(value(c, i));
    }
    SetUnitTexts(*store);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && WriteLogFile(f, *store);
}

}  // namespace comparetest
