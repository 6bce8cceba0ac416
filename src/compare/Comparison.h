// Several loggers' records of one channel kind, in one unit, over one range:
// what the overlay chart draws and the mapping report analyses.
#pragma once

#include "compare/LoggerSeries.h"
#include "logdata/LogAnalysis.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CompareOptions {
    // The channel kind compared (0 temperature, 1 humidity, 8 dew point, …).
    int8_t kind = 0;
    // Only records from `from` to `to` (seconds, both included) are compared.
    std::optional<int64_t> from, to;
    // Limits in the compared unit for every logger. When not given, each
    // logger's own limits of the compared channel come from keptLimits (in
    // the log's own unit; converted with its values).
    std::optional<ChannelLimits> limits;
    std::function<LogLimits(const QByteArray& loggerId)> keptLimits;
};

// One logger's records of the compared channel, in the compared unit.
struct ComparedLogger {
    QByteArray loggerId;
    QByteArray loggerName;
    std::vector<SeriesSource> sources;
    int channel = 1;                // the logger's channel compared, 1 … 3
    bool converted = false;         // recorded in °F, shown in °C
    std::vector<int64_t> times;     // in time order, within the range
    std::vector<float> values;      // in the compared unit; NaN where the log held no number
    int64_t intervalSeconds = 0;    // the most common gap between its records; 0 with one record
    ChannelLimits limits;           // in the compared unit

    // "NAME (ID)", the identity's bytes shown as text.
    QString Label() const;
};

// What is said plainly about a comparison, besides its figures. The kind is
// for programs; the text is for people.
struct CompareNote {
    enum Kind {
        Refused,          // an input could not be read; it is left out
        InputNote,        // records of an input were left out or reordered
        WithoutKind,      // a logger without the compared kind is left out
        NoRecordsInRange, // a logger with no record in the range is left out
        SeveralChannels,  // a logger has several channels of the kind; the first is compared
        Merged,           // several inputs of one logger are compared as one
        Converted,        // °F values converted to °C
        Intervals,        // the loggers record at different intervals
        NoOverlap,        // the loggers' records share no time
        OneLogger,        // only one logger is left to compare
    };
    Kind kind;
    QString text;
};

struct Comparison {
    int8_t kind = 0;
    bool celsius = true;          // the compared unit, for kinds that follow it
    std::string unitText;         // as the chart names it: "C", "F", "%RH", …
    std::vector<ComparedLogger> loggers;
    std::vector<CompareNote> notes;
    int64_t gridSeconds = 0;      // the grid's step: the loggers' most common interval
    int64_t first = 0, last = 0;  // the earliest and latest record compared
    // The time every logger has records around: the latest first record to
    // the earliest last one; empty (commonFirst > commonLast) when they do not overlap.
    int64_t commonFirst = 0, commonLast = 0;
    // The smallest and largest value compared (that is a number); both
    // unset when no record holds a number.
    std::optional<float> lowest, highest;
    // The limits every logger has, when they all have the same ones.
    std::optional<ChannelLimits> sharedLimits;

    bool empty() const { return loggers.empty(); }
    bool overlaps() const { return !loggers.empty() && commonFirst <= commonLast; }
    bool HasNote(CompareNote::Kind kind) const;
    QString KindName() const;  // "Temperature", "Humidity", …
};

// Picks each series' first channel of the chosen kind (a series without one
// is named and left out), keeps the records in the range, takes the series
// of one logger together, converts °F to °C when units are mixed, and
// settles the grid interval, the common time and the limits.
Comparison BuildComparison(const SeriesInput& input, const CompareOptions& options);

// The most common positive gap between consecutive times (ties go to the
// shorter gap); 0 with fewer than two distinct times.
int64_t MostCommonInterval(const std::vector<int64_t>& times);

// °F to °C, and a limit with it.
inline double FahrenheitToCelsius(double f) { return (f - 32.0) * 5.0 / 9.0; }
