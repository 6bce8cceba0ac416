// The temperature-mapping figures of a comparison.
#include "compare/MappingAnalysis.h"

#include "compare/CompareGrid.h"
#include "compare/CompareKind.h"
#include "compare/Comparison.h"

#include <cmath>
#include <limits>

namespace {

// The activation energy over the gas constant that the mean kinetic
// temperature is defined with, as for a single log.
constexpr double MktActivationKelvin = 10000.0;
// Kelvin at 0 °C; °F values are first brought to °C with (v − 32) × 5 / 9 before this is added.
constexpr double KelvinAtZeroCelsius = 273.15;

// Builds one logger's figures in a single pass over its records, where values[i] belongs to
// times[i]. With no records, only the count and the limits are set, and anyValue stays false.
LoggerFigures FiguresOf(const ComparedLogger& l, bool temperature, bool celsius)
{
    LoggerFigures f;
    f.records = uint32_t(l.times.size());
    f.limits = l.limits;
    if (l.times.empty())
        return f;
    f.first = l.times.front();
    f.last = l.times.back();
    // Limits compare at the values' own precision, as for a single log: a
    // record of 2.1 is not below a limit of 2.1.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // A missing limit becomes an infinity, so no finite value is beyond it and that side counts no
    // records and no excursions.
    const float high = l.limits.high ? float(*l.limits.high) : inf;
    const float low = l.limits.low ? float(*l.limits.low) : -inf;
    double sum = 0;
    uint32_t finite = 0;
    int64_t recordsAbove = 0, recordsBelow = 0;
    bool wasAbove = false, wasBelow = false;
    // Example with a high limit of 8 and a 60 s interval: values 7, 9, 9, NaN, 9 give 3 records
    // above but 2 excursions, because the NaN ends the first run; secondsAbove is 3 × 60 = 180.
    for (size_t i = 0; i < l.values.size(); ++i) {
        const float v = l.values[i];
        if (!std::isfinite(v)) {
            wasAbove = wasBelow = false;  // a record without a number ends a run
            continue;
        }
        // Strict comparisons keep the earliest record at MAX and at MIN, and that record's time is
        // the one reported.
        if (finite == 0 || v > f.max) {
            f.max = v;
            f.maxTime = l.times[i];
        }
        if (finite == 0 || v < f.min) {
            f.min = v;
            f.minTime = l.times[i];
        }
        sum += v;
        ++finite;
        const bool above = v > high, below = v < low;
        recordsAbove += above;
        recordsBelow += below;
        f.excursionsAbove += above && !wasAbove;
        f.excursionsBelow += below && !wasBelow;
        wasAbove = above;
        wasBelow = below;
    }
    f.anyValue = finite > 0;
    if (finite > 0)
        f.mean = sum / finite;
    // The time beyond is counted per record times the interval, not from gaps between record
    // times, so a gap in the log adds nothing to it.
    f.secondsAbove = recordsAbove * l.intervalSeconds;
    f.secondsBelow = recordsBelow * l.intervalSeconds;
    // MKT is taken only for a temperature comparison with at least one number.
    // MeanKineticTemperature skips the non-finite values itself and can still give nothing.
    if (temperature && finite > 0)
        f.mkt = MeanKineticTemperature(l.values, celsius);
    return f;
}

// The logger whose key is largest (largest false: smallest); the first of equals.
template <typename Key>
std::optional<size_t> Extreme(const std::vector<LoggerFigures>& figures, bool largest, Key key)
{
    // Loggers with no number are skipped, so the result is empty only when no logger has one.
    std::optional<size_t> best;
    for (size_t k = 0; k < figures.size(); ++k) {
        if (!figures[k].anyValue)
            continue;
        if (!best || (largest ? key(figures[k]) > key(figures[*best]) : key(figures[k]) < key(figures[*best])))
            best = k;
    }
    return best;
}

}  // namespace

// MKT is ΔH/R divided by −ln of the mean of exp(−ΔH/R ÷ T) over the finite values, with T in
// kelvin, and the result is converted back to the values' unit. Example: values all at 25 °C give
// T = 298.15, and the mean of equal exponentials returns 298.15 K, which is 25 °C.
std::optional<double> MeanKineticTemperature(const std::vector<float>& values, bool celsius)
{
    const auto toKelvin = [celsius](double v) {
        return celsius ? v + KelvinAtZeroCelsius : (v - 32.0) * 5.0 / 9.0 + KelvinAtZeroCelsius;
    };
    double sum = 0;
    size_t n = 0;
    for (const float v : values) {
        if (!std::isfinite(v))
            continue;
        const double kelvin = toKelvin(v);
        // A value at or below absolute zero would leave the exponent without meaning, so the whole
        // result is dropped, not just that value.
        if (kelvin <= 0)
            return std::nullopt;
        sum += std::exp(-MktActivationKelvin / kelvin);
        ++n;
    }
    // The exponentials can underflow to zero for very low kelvin, and ln of zero gives no finite
    // temperature, so nothing is returned.
    if (n == 0 || sum <= 0)
        return std::nullopt;
    const double kelvin = MktActivationKelvin / -std::log(sum / double(n));
    return celsius ? kelvin - KelvinAtZeroCelsius : (kelvin - KelvinAtZeroCelsius) * 9.0 / 5.0 + 32.0;
}

// None, and any value the switch does not return for, gives "NONE".
const char* VerdictText(MappingAnalysis::Verdict verdict)
{
    switch (verdict) {
    case MappingAnalysis::Verdict::Pass: return "PASS";
    case MappingAnalysis::Verdict::Fail: return "FAIL";
    case MappingAnalysis::Verdict::None: break;
    }
    return "NONE";
}

MappingAnalysis AnalyseMapping(const Comparison& c)
{
    MappingAnalysis a;
    const bool temperature = c.kind == comparekind::Temperature;
    a.loggers.reserve(c.loggers.size());
    for (const ComparedLogger& l : c.loggers)
        a.loggers.push_back(FiguresOf(l, temperature, c.celsius));

    a.hotSpot = Extreme(a.loggers, true, [](const LoggerFigures& f) { return double(f.max); });
    a.coldSpot = Extreme(a.loggers, false, [](const LoggerFigures& f) { return double(f.min); });
    a.hotMean = Extreme(a.loggers, true, [](const LoggerFigures& f) { return f.mean; });
    a.coldMean = Extreme(a.loggers, false, [](const LoggerFigures& f) { return f.mean; });

    // A spread needs two loggers. Grid times where fewer than two are filled are skipped, so every
    // spread counted comes from two or more loggers' values.
    if (c.loggers.size() >= 2) {
        CompareGrid grid(c);
        double spreadSum = 0;
        while (grid.Next()) {
            if (grid.filled() < 2)
                continue;
            const std::vector<float>& row = grid.values();
            size_t high = row.size(), low = row.size();
            for (size_t k = 0; k < row.size(); ++k) {
                if (std::isnan(row[k]))
                    continue;
                // NaN cells are passed over, and ties keep the lower index. Example: a row of 4.0,
                // NaN, 6.5 gives high 2, low 0, and a spread of 2.5.
                if (high == row.size() || row[k] > row[high])
                    high = k;
                if (low == row.size() || row[k] < row[low])
                    low = k;
            }
            const double spread = double(row[high]) - double(row[low]);
            spreadSum += spread;
            // The first counted time always sets the maximum; later times replace it only when
            // strictly larger, so the earliest time of the largest spread is kept.
            if (a.spreadTimes == 0 || spread > a.maxSpread) {
                a.maxSpread = spread;
                a.maxSpreadTime = grid.time();
                a.maxSpreadHigh = high;
                a.maxSpreadLow = low;
            }
            ++a.spreadTimes;
        }
        if (a.spreadTimes > 0)
            a.meanSpread = spreadSum / double(a.spreadTimes);
    }

    // Limits are checked only for judged loggers. Any failing logger makes FAIL. PASS needs every
    // logger judged and at least one logger. Otherwise the verdict stays None, and that includes
    // an empty comparison.
    for (size_t k = 0; k < a.loggers.size(); ++k) {
        const LoggerFigures& f = a.loggers[k];
        if (!f.judged())
            a.unjudged.push_back(k);
        else if (!f.withinLimits())
            a.failing.push_back(k);
    }
    if (!a.failing.empty())
        a.verdict = MappingAnalysis::Verdict::Fail;
    else if (a.unjudged.empty() && !a.loggers.empty())
        a.verdict = MappingAnalysis::Verdict::Pass;
    return a;
}
