// The temperature-mapping figures of a comparison: per logger, and across
// loggers on the common grid, with the verdict against the limits.
#pragma once

#include "logdata/LogAnalysis.h"

#include <cstdint>
#include <optional>
#include <vector>

struct Comparison;

struct LoggerFigures {
    uint32_t records = 0;
    int64_t first = 0, last = 0;       // times of the first and last record
    bool anyValue = false;             // at least one record holds a number
    float min = 0, max = 0;
    int64_t minTime = 0, maxTime = 0;  // the first record at MIN and at MAX
    double mean = 0;
    std::optional<double> mkt;         // temperature only, in the compared unit
    ChannelLimits limits;
    // Records beyond a limit, a run of consecutive ones counting once; the
    // time beyond is those records times the logger's interval.
    int excursionsAbove = 0, excursionsBelow = 0;
    int64_t secondsAbove = 0, secondsBelow = 0;

    bool judged() const { return limits.low.has_value() || limits.high.has_value(); }
    bool withinLimits() const { return excursionsAbove == 0 && excursionsBelow == 0; }
};

struct MappingAnalysis {
    std::vector<LoggerFigures> loggers;  // in the comparison's order
    // Indices into the loggers: the hot and cold spot by MAX and MIN, and by mean.
    std::optional<size_t> hotSpot, coldSpot, hotMean, coldMean;

    // The spread between loggers at one grid time (the highest value less the
    // lowest), over the grid times where at least two loggers have a value.
    size_t spreadTimes = 0;
    double maxSpread = 0;
    int64_t maxSpreadTime = 0;
    size_t maxSpreadHigh = 0, maxSpreadLow = 0;  // the loggers at that time's highest and lowest value
    double meanSpread = 0;
    bool hasSpread() const { return spreadTimes > 0; }

    // PASS: every logger has limits and stayed within them. FAIL: at least
    // one logger went beyond its limits (named in failing). None: nothing
    // went beyond, but some logger has no limits to be judged by (named in
    // unjudged).
    enum class Verdict { Pass, Fail, None };
    Verdict verdict = Verdict::None;
    std::vector<size_t> failing;
    std::vector<size_t> unjudged;
};

MappingAnalysis AnalyseMapping(const Comparison& comparison);

// The mean kinetic temperature of values in °C or °F (a value at or below
// absolute zero, or no number, gives nothing).
std::optional<double> MeanKineticTemperature(const std::vector<float>& values, bool celsius);

// "PASS", "FAIL", or "NONE" when nothing could be judged.
const char* VerdictText(MappingAnalysis::Verdict verdict);
