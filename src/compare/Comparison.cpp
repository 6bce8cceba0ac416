// Several loggers' records of one channel kind, in one unit, over one range.
#include "compare/Comparison.h"

#include "compare/CompareKind.h"
#include "compare/CompareTime.h"
#include "logdata/Units.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

namespace {

// Identity bytes as text: printable ASCII as it is, anything else as '?'.
QString Printable(const QByteArray& bytes)
{
    QString text;
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        text += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'?');
    }
    return text;
}

QString SeriesLabel(const LoggerSeries& s)
{
    return QStringLiteral("%1 (%2)").arg(Printable(s.loggerName), Printable(s.loggerId));
}

// What the series was read from: its first source (the file, or the
// archive's records; the downloads behind those follow it).
QString SourceText(const LoggerSeries& s) { return s.sources.empty() ? QString() : s.sources.front().description; }

QString LoggerList(const QStringList& labels) { return labels.join(QStringLiteral(", ")); }

bool SameLimits(const ChannelLimits& a, const ChannelLimits& b) { return a.low == b.low && a.high == b.high; }

// A limit in °F as °C, to a millionth of a degree: 35.6 °F is 2 °C, not a
// hair above it, and agrees with a limit of 2 °C set for another logger.
ChannelLimits ConvertedLimits(const ChannelLimits& l)
{
    // Example: 35.6 °F works out to a hair over 2 °C in floating point, and rounding to six
    // decimals makes it exactly 2.
    const auto convert = [](double f) { return std::round(FahrenheitToCelsius(f) * 1e6) / 1e6; };
    ChannelLimits c;
    if (l.low)
        c.low = convert(*l.low);
    if (l.high)
        c.high = convert(*l.high);
    return c;
}

// A logger's records of one channel within the range, before loggers are
// taken together.
struct Candidate {
    const LoggerSeries* series;
    int channel;  // 1 … 3
    // These are a half-open range of indices into series->times and into the channel's values.
    size_t first, end;
};

// Two series of one logger as one: in time order, a record both hold (the
// same time and value, as overlapping downloads give) kept once.
void MergeInto(ComparedLogger& into, const ComparedLogger& more)
{
    // The indices cover both series: k below n is a record of into, and k of n or more is record k
    // - n of more.
    std::vector<size_t> order(into.times.size() + more.times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const size_t n = into.times.size();
    const auto timeOf = [&](size_t k) { return k < n ? into.times[k] : more.times[k - n]; };
    const auto valueOf = [&](size_t k) { return k < n ? into.values[k] : more.values[k - n]; };
    // The sort is stable, so at equal times the records of into stay ahead of those of more.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return timeOf(a) < timeOf(b); });
    std::vector<int64_t> times;
    std::vector<float> values;
    times.reserve(order.size());
    values.reserve(order.size());
    for (const size_t k : order) {
        const float v = valueOf(k);
        bool repeated = false;
        // Records of one time sit together after the sort; look back over them.
        for (size_t j = times.size(); j-- > 0 && times[j] == timeOf(k);)
            if (std::memcmp(&values[j], &v, sizeof v) == 0)
                repeated = true;
        // Values are compared as bytes, so two NaNs with the same bits count as one record and 0.0
        // differs from -0.0. A second value at the same time is kept, so one time can appear
        // twice.
        if (repeated)
            continue;
        times.push_back(timeOf(k));
        values.push_back(v);
    }
    into.times = std::move(times);
    into.values = std::move(values);
    into.sources.insert(into.sources.end(), more.sources.begin(), more.sources.end());
    // Only times, values, sources, converted and name change here; the channel and limits of the
    // first input stay.
    into.converted = into.converted || more.converted;
    into.loggerName = more.loggerName;  // the later input's name, as the logger was last set up
}

}  // namespace

QString ComparedLogger::Label() const
{
    return QStringLiteral("%1 (%2)").arg(Printable(loggerName), Printable(loggerId));
}

bool Comparison::HasNote(CompareNote::Kind k) const
{
    return std::any_of(notes.begin(), notes.end(), [k](const CompareNote& n) { return n.kind == k; });
}

QString Comparison::KindName() const { return comparekind::Name(kind); }

int64_t MostCommonInterval(const std::vector<int64_t>& times)
{
    std::map<int64_t, size_t> counts;
    for (size_t i = 1; i < times.size(); ++i)
        if (const int64_t gap = times[i] - times[i - 1]; gap > 0)
            ++counts[gap];
    int64_t best = 0;
    size_t bestCount = 0;
    for (const auto& [gap, count] : counts)  // ascending: ties keep the shorter gap
        if (count > bestCount) {
            best = gap;
            bestCount = count;
        }
    return best;
}

Comparison BuildComparison(const SeriesInput& input, const CompareOptions& options)
{
    Comparison out;
    out.kind = options.kind;
    const QString kindName = comparekind::Name(options.kind).toLower();
    for (const SeriesProblem& p : input.refused)
        out.notes.push_back({CompareNote::Refused, QStringLiteral("%1 It is left out.").arg(p.reason)});
    for (const QString& note : input.notes)
        out.notes.push_back({CompareNote::InputNote, note});

    // Each series' channel of the kind and its records in the range.
    std::vector<Candidate> candidates;
    for (const LoggerSeries& s : input.series) {
        std::vector<int> channels;
        for (int c = 0; c < std::min(s.channelCount, 3); ++c)
            if (s.channelKind[c] == options.kind)
                channels.push_back(c + 1);
        if (channels.empty()) {
            out.notes.push_back({CompareNote::WithoutKind,
                                 QStringLiteral("%1 from %2 has no %3 channel; it is left out.")
                                     .arg(SeriesLabel(s), SourceText(s), kindName)});
            continue;
        }
        if (channels.size() > 1)
            out.notes.push_back({CompareNote::SeveralChannels,
                                 QStringLiteral("%1 has %2 %3 channels; channel %4 is compared.")
                                     .arg(SeriesLabel(s))
                                     .arg(channels.size())
                                     .arg(kindName)
                                     .arg(channels[0])});
        // Both bounds are included: with times 10, 20, 30, from 15 and to 30, begin points at 20
        // and end just past 30, so records 20 and 30 are kept.
        const auto begin = options.from ? std::lower_bound(s.times.begin(), s.times.end(), *options.from)
                                        : s.times.begin();
        const auto end = options.to ? std::upper_bound(s.times.begin(), s.times.end(), *options.to) : s.times.end();
        if (begin >= end) {
            out.notes.push_back({CompareNote::NoRecordsInRange,
                                 QStringLiteral("%1 from %2 has no records in the range; it is left out.")
                                     .arg(SeriesLabel(s), SourceText(s))});
            continue;
        }
        candidates.push_back({&s, channels[0], size_t(begin - s.times.begin()), size_t(end - s.times.begin())});
    }

    // The unit: °C as soon as one log of a temperature kind is in °C.
    const bool byTemperatureUnit = comparekind::FollowsTemperatureUnit(options.kind);
    const bool anyCelsius = std::any_of(candidates.begin(), candidates.end(),
                                        [](const Candidate& c) { return c.series->celsius; });
    // For kinds that do not follow the temperature unit, the flag stays true and nothing is
    // converted. For temperature and dew point, °F is used only when every candidate is in °F;
    // with no candidates it stays °C.
    out.celsius = !byTemperatureUnit || anyCelsius || candidates.empty();
    out.unitText = UnitText(options.kind, out.celsius ? 1 : 0);

    std::vector<ComparedLogger> loggers;
    std::map<QByteArray, size_t> byId;
    std::map<size_t, int> inputsOf;
    QStringList converted;
    for (const Candidate& c : candidates) {
        const LoggerSeries& s = *c.series;
        ComparedLogger l;
        l.loggerId = s.loggerId;
        l.loggerName = s.loggerName;
        l.sources = s.sources;
        l.channel = c.channel;
        // A series is converted only when its kind follows the temperature unit, the comparison is
        // in °C and the series was logged in °F.
        l.converted = byTemperatureUnit && out.celsius && !s.celsius;
        l.times.assign(s.times.begin() + std::ptrdiff_t(c.first), s.times.begin() + std::ptrdiff_t(c.end));
        const std::vector<float>& v = s.values[c.channel - 1];
        l.values.assign(v.begin() + std::ptrdiff_t(c.first), v.begin() + std::ptrdiff_t(c.end));
        if (l.converted) {
            for (float& x : l.values)
                x = float(FahrenheitToCelsius(x));
            converted << SeriesLabel(s);
        }
        // Limits passed in the options are used as they are, since they are already in the
        // compared unit; kept limits are in the log's unit and are converted along with the
        // values.
        if (options.limits) {
            l.limits = *options.limits;
        } else if (options.keptLimits) {
            const ChannelLimits kept = options.keptLimits(s.loggerId).channel[c.channel - 1];
            l.limits = l.converted ? ConvertedLimits(kept) : kept;
        }
        // The first input of each logger id fixes that logger's place in the list; later inputs
        // with the same id are merged into it.
        const auto [at, fresh] = byId.try_emplace(l.loggerId, loggers.size());
        if (fresh) {
            loggers.push_back(std::move(l));
            inputsOf[at->second] = 1;
        } else {
            MergeInto(loggers[at->second], l);
            ++inputsOf[at->second];
        }
    }
    // A logger given as several °F inputs adds its label once per input, so repeats are removed
    // before the note counts them.
    converted.removeDuplicates();
    if (!converted.isEmpty())
        out.notes.push_back({CompareNote::Converted,
                             QStringLiteral("%1 recorded in F; %2 converted to C, the unit of the other loggers.")
                                 .arg(LoggerList(converted), converted.size() == 1 ? QStringLiteral("its values are")
                                                                                   : QStringLiteral("their values are"))});
    // inputsOf is keyed by the logger's position, so the Merged notes follow the order in which
    // loggers first appeared.
    for (const auto& [index, count] : inputsOf)
        if (count > 1)
            out.notes.push_back({CompareNote::Merged,
                                 QStringLiteral("%1: %2 inputs of this logger are compared as one, in time order.")
                                     .arg(loggers[index].Label())
                                     .arg(count)});

    // Intervals are worked out after merging, from each logger's combined times.
    for (ComparedLogger& l : loggers)
        l.intervalSeconds = MostCommonInterval(l.times);

    // The grid: the interval most loggers record at, the shorter on a tie.
    std::map<int64_t, QStringList> byInterval;
    for (const ComparedLogger& l : loggers)
        if (l.intervalSeconds > 0)
            byInterval[l.intervalSeconds] << l.Label();
    int most = 0;
    // byInterval is in ascending order and only a strictly larger count wins, so a tie keeps the
    // shorter interval: two loggers at 60 s and two at 300 s give a grid of 60 s.
    for (const auto& [interval, labels] : byInterval)
        if (labels.size() > most) {
            most = int(labels.size());
            out.gridSeconds = interval;
        }
    if (out.gridSeconds == 0)
        out.gridSeconds = 60;  // no logger has two records: any step shows them
    // This note is added only when there are two or more distinct intervals; loggers with interval
    // 0 are not counted in any group.
    if (byInterval.size() > 1) {
        QStringList groups;
        for (const auto& [interval, labels] : byInterval)
            groups << QStringLiteral("%1: %2").arg(SpanText(interval), LoggerList(labels));
        out.notes.push_back({CompareNote::Intervals,
                             QStringLiteral("The loggers record at different intervals (%1); the grid takes %2, the "
                                            "most common, and leaves a logger's cell empty where it has no record "
                                            "within half of that.")
                                 .arg(groups.join(QStringLiteral("; ")), SpanText(out.gridSeconds))});
    }

    out.loggers = std::move(loggers);
    if (out.loggers.empty())
        return out;

    // Every logger has at least one time, since empty ranges were left out and merging only adds
    // records.
    out.first = out.loggers[0].times.front();
    out.last = out.loggers[0].times.back();
    out.commonFirst = out.first;
    out.commonLast = out.last;
    size_t latestStart = 0, earliestEnd = 0;
    for (size_t k = 0; k < out.loggers.size(); ++k) {
        const ComparedLogger& l = out.loggers[k];
        out.first = std::min(out.first, l.times.front());
        out.last = std::max(out.last, l.times.back());
        // commonFirst becomes the latest start and commonLast the earliest end, and latestStart
        // and earliestEnd record which loggers set them. Example: A from 10 to 50 and B from 60 to
        // 90 give commonFirst 60 from B and commonLast 50 from A, so the note says A ends at 50
        // before B begins at 60.
        if (l.times.front() > out.commonFirst) {
            out.commonFirst = l.times.front();
            latestStart = k;
        }
        if (l.times.back() < out.commonLast) {
            out.commonLast = l.times.back();
            earliestEnd = k;
        }
    }
    // With a single logger the OneLogger note is given, and the no-overlap test is not made.
    if (out.loggers.size() == 1)
        out.notes.push_back({CompareNote::OneLogger,
                             QStringLiteral("Only %1 is left to compare; there is no spread between loggers.")
                                 .arg(out.loggers[0].Label())});
    else if (!out.overlaps())
        out.notes.push_back(
            {CompareNote::NoOverlap,
             QStringLiteral("The loggers' records do not overlap in time: %1 ends at %2, before %3 begins at %4. "
                            "Their lines are drawn where each logger recorded; a spread is given only where two "
                            "loggers have records at one grid time.")
                 .arg(out.loggers[earliestEnd].Label(), SecondsText(out.commonLast),
                      out.loggers[latestStart].Label(), SecondsText(out.commonFirst))});

    for (const ComparedLogger& l : out.loggers)
        for (const float v : l.values)
            if (std::isfinite(v)) {
                out.lowest = out.lowest ? std::min(*out.lowest, v) : v;
                out.highest = out.highest ? std::max(*out.highest, v) : v;
            }

    const ChannelLimits& firstLimits = out.loggers[0].limits;
    const bool allSame = std::all_of(out.loggers.begin(), out.loggers.end(),
                                     [&](const ComparedLogger& l) { return SameLimits(l.limits, firstLimits); });
    // sharedLimits is set only when every logger has the same limits and at least one bound is
    // present; when no logger has any limit, it stays unset.
    if (allSame && (firstLimits.low || firstLimits.high))
        out.sharedLimits = firstLimits;
    return out;
}
