// tessaview-cli info: a log's identity, counts, statistics and chart scales.
#include "CliCommon.h"
#include "LimitOptions.h"
#include "LogSelection.h"

#include "formats/PdfReport.h"
#include "logdata/LogAnalysis.h"
#include "logdata/LogDocument.h"
#include "logdata/LogStore.h"

#include <QLocale>

#include <cmath>

#include <cstdio>
#include <cstring>

namespace {

// A printf format: usageText fills its three %s with the range, whole-records and limit option
// texts, in that order, so any literal percent sign added to this text would have to be doubled.
const char* const InfoUsage =
    "Usage: tessaview-cli info FILE.logu [--from DATE --to DATE] [--records FIRST:END]\n"
    "                     [--limit CH:LOW:HIGH]... [--rule CH:above|below:VALUE:MINUTES[:cumulative]]...\n"
    "                     [--whole-records] [--json]\n"
    "\n"
    "Shows the log's logger name and ID, temperature unit, record and channel\n"
    "counts, first and last time stamp, interval and duration, and per shown\n"
    "channel its unit, MAX, MIN and AVE with the time of MAX and MIN, the mean\n"
    "kinetic temperature of a temperature channel, with alarm limits the\n"
    "excursions beyond them, and with alarm rules whether and when each was\n"
    "raised and the time beyond its value; then the vertical scales of the chart.\n"
    "\n"
    "Options:\n"
    "%s"
    "%s"
    "%s"
    "  --json             print one JSON object instead of text\n";

QByteArray usageText()
{
    // snprintf cuts the filled text to fit these 4096 bytes and still ends it with a terminator,
    // so a longer usage would be truncated rather than overrun the buffer.
    char text[4096];
    std::snprintf(text, sizeof text, InfoUsage, RangeOptionsUsage, WholeRecordsUsage, LimitOptionUsage);
    return text;
}

// strnlen stops at the first NUL or after 24 bytes, so a name that fills all 24 bytes with no
// terminator still gets a bounded length.
int nameLength(const LogStore& store) { return int(strnlen(store.loggerName, 24)); }

QString stampText(const char* t)
{
    // Reads exactly 14 bytes from t, grouped 4-2-2 and 2-2-2 and joined with '-', ' ' and ':', so
    // fourteen characters of the form YYYYMMDDhhmmss print as YYYY-MM-DD hh:mm:ss.
    return PrintableBytes(t, 4) + QLatin1Char('-') + PrintableBytes(t + 4, 2) + QLatin1Char('-') +
           PrintableBytes(t + 6, 2) + QLatin1Char(' ') + PrintableBytes(t + 8, 2) + QLatin1Char(':') +
           PrintableBytes(t + 10, 2) + QLatin1Char(':') + PrintableBytes(t + 12, 2);
}

QString valueText(float v)
{
    char text[64];
    // One decimal place, so 23.46f prints as 23.5.
    std::snprintf(text, sizeof text, "%.1f", double(v));
    return QString::fromLatin1(text);
}

QString limitText(const std::optional<double>& limit)
{
    // The shortest text that reads back as the same double: a limit of 8 prints as 8, not
    // 8.000000; an unset side prints none.
    return limit ? QString::number(*limit, 'g', QLocale::FloatingPointShortest) : QStringLiteral("none");
}

QString doubleText(double v)
{
    // Same one-decimal format as valueText, for the double MKT.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    return QString::fromLatin1(text);
}

QString summaryStamp(const QByteArray& stamp)
{
    // Only a stamp of exactly TimestampLength bytes is formatted; an empty or short one prints
    // "-", so stampText never reads past the array.
    return stamp.size() == TimestampLength ? stampText(stamp.constData()) : QStringLiteral("-");
}

// What the analysis adds below a channel's MAX/MIN/AVE line.
void printChannelAnalysis(const ChannelSummary& ch, bool withLimits)
{
    QString line = QStringLiteral("               MAX at %1  MIN at %2")
                       .arg(summaryStamp(ch.maxTime), summaryStamp(ch.minTime));
    if (ch.mkt)
        line += QStringLiteral("  MKT %1").arg(doubleText(*ch.mkt));
    PrintLine(line);
    // Limit and excursion lines come only when some channel has a limit; the caller passes
    // limits.any(), one answer for all channels.
    if (!withLimits)
        return;
    PrintLine(QStringLiteral("               Limits: low %1, high %2").arg(limitText(ch.limitLow), limitText(ch.limitHigh)));
    // The plural follows the count: 1 gives "1 excursion", 0 or 3 give "excursions"; the first
    // time is added only when the analysis recorded one.
    const auto side = [](const char* name, int runs, int64_t seconds, const QByteArray& first) {
        QString text = QStringLiteral("               %1: %2 excursion%3, %4")
                           .arg(QLatin1String(name))
                           .arg(runs)
                           .arg(runs == 1 ? QString() : QStringLiteral("s"))
                           .arg(ReportDurationText(seconds));
        if (!first.isEmpty())
            text += QStringLiteral(", first at %1").arg(summaryStamp(first));
        PrintLine(text);
    };
    // Each side prints only where that side has a limit, so a channel with only a high limit shows
    // an Above line and no Below line.
    if (ch.limitHigh)
        side("Above", ch.excursionsAbove, ch.secondsAbove, ch.firstAbove);
    if (ch.limitLow)
        side("Below", ch.excursionsBelow, ch.secondsBelow, ch.firstBelow);
}

// The rules of a channel, one line each, below its analysis.
void printChannelRules(const LogSummary& s, int channel)
{
    // Scans every alarm result and keeps those on this channel, in the rules' order; channel
    // numbers here count from 1.
    for (const AlarmResult& a : s.alarms) {
        if (a.rule.channel != channel)
            continue;
        const QString state = a.raised ? QStringLiteral("raised at %1").arg(summaryStamp(a.raisedAt))
                                       : QStringLiteral("not raised");
        PrintLine(QStringLiteral("               Rule %1: %2, %3 beyond, longest run %4")
                      .arg(RuleDescription(a.rule.direction, a.value, a.rule.minutes, a.rule.cumulative), state,
                           ReportDurationText(a.secondsBeyond), ReportDurationText(a.longestSeconds)));
    }
}

void printText(const QString& path, const LogStore& store, const LogLimits& limits)
{
    PrintLine(QStringLiteral("File:          %1").arg(TerminalText(path)));
    PrintLine(QStringLiteral("Logger name:   %1").arg(PrintableBytes(store.loggerName, nameLength(store))));
    PrintLine(QStringLiteral("Logger ID:     %1").arg(PrintableBytes(store.loggerId, 10)));
    PrintLine(QStringLiteral("Unit:          %1").arg(store.celsius ? QStringLiteral("Celsius") : QStringLiteral("Fahrenheit")));
    PrintLine(QStringLiteral("Records:       %1").arg(store.recordCount));
    PrintLine(QStringLiteral("Channels:      %1").arg(store.channelCount));
    // With no records there is no first or last time stamp to read, so this stops before
    // timestamp(0) and before the analysis.
    if (store.recordCount == 0) {
        PrintLine(QStringLiteral("No records: no statistics and no chart."));
        return;
    }
    PrintLine(QStringLiteral("First record:  %1").arg(stampText(store.timestamp(0))));
    PrintLine(QStringLiteral("Last record:   %1").arg(stampText(store.timestamp(store.recordCount - 1))));
    // The analysis is computed once here and serves the interval, the duration and each channel's
    // lines below.
    const LogSummary summary = AnalyseLog(store, limits);
    PrintLine(QStringLiteral("Interval:      %1")
                  .arg(summary.intervalSeconds > 0 ? ReportDurationText(summary.intervalSeconds) : QStringLiteral("-")));
    PrintLine(QStringLiteral("Duration:      %1").arg(ReportDurationText(summary.durationSeconds)));
    // Only the shown channels are listed, which may be fewer than channelCount.
    for (int c = 0; c < store.shownChannels(); ++c) {
        const std::string& unit = store.unitText[c];
        PrintLine(QStringLiteral("Channel %1:     %2  MAX %3  MIN %4  AVE %5")
                      .arg(c + 1)
                      .arg(PrintableBytes(unit.data(), int(unit.size())), -12)
                      .arg(valueText(store.maxValue[c]), valueText(store.minValue[c]), valueText(store.aveValue[c])));
        printChannelAnalysis(summary.channel[c], limits.any());
        // Rules name channels from 1, the loop counts from 0.
        printChannelRules(summary, c + 1);
    }
    // At most two axes: no shown channel gives none, one gives axis 0, two or three give axes 0
    // and 1.
    const int axes = store.shownChannels() >= 2 ? 2 : store.shownChannels();
    for (int a = 0; a < axes; ++a)
        PrintLine(QStringLiteral("Axis %1:        %2 to %3, step %4")
                      .arg(a)
                      .arg(store.axisBottom[a])
                      .arg(store.axisTop[a])
                      .arg(store.axisStep[a]));
}

template <typename T, typename Format>
QByteArray jsonArray(const T* values, int n, Format format)
{
    // The n values formatted and joined with ", " in brackets: {1, 2} with a number formatter
    // gives "[1, 2]", and n of 0 gives "[]".
    QByteArray json("[");
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            json += ", ";
        json += format(values[k]);
    }
    return json + ']';
}

// A double as a JSON number that reads back as the same double; null for
// NaN and infinities.
QByteArray jsonDouble(double v)
{
    // JSON has no literal for NaN or infinity, so these become null.
    if (!std::isfinite(v))
        return "null";
    return QString::number(v, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// One entry per channel, null for a channel not shown or where pick gives
// nothing.
template <typename Pick>
QByteArray channelArray(const LogSummary& s, Pick pick)
{
    QByteArray json("[");
    // Always three entries, whatever channelCount is; a pick that returns an empty array marks a
    // missing value, so a real value must never format as empty.
    for (int c = 0; c < 3; ++c) {
        if (c > 0)
            json += ", ";
        const QByteArray v = s.channel[c].present ? pick(s.channel[c]) : QByteArray();
        json += v.isEmpty() ? QByteArray("null") : v;
    }
    return json + ']';
}

// One object per rule on a shown channel, in the rules' order; the value in
// the log's unit.
QByteArray alarmsJson(const LogSummary& s)
{
    QByteArray json("[");
    for (size_t k = 0; k < s.alarms.size(); ++k) {
        const AlarmResult& a = s.alarms[k];
        // Each object goes on its own line indented by four; the closing bracket gets its own line
        // only when something was written, so no alarms gives "[]".
        json += k ? ",\n    {" : "\n    {";
        json += "\"channel\": " + QByteArray::number(a.rule.channel);
        json += ", \"direction\": \"" + DirectionText(a.rule.direction).toLatin1() + '"';
        json += ", \"value\": " + jsonDouble(a.value);
        json += ", \"minutes\": " + jsonDouble(a.rule.minutes);
        json += QByteArray(", \"cumulative\": ") + (a.rule.cumulative ? "true" : "false");
        json += QByteArray(", \"raised\": ") + (a.raised ? "true" : "false");
        // null for a rule that was not raised, whatever raisedAt holds.
        json += ", \"raisedAt\": " + (a.raised ? JsonBytes(a.raisedAt.constData(), int(a.raisedAt.size())) : QByteArray("null"));
        // The qint64 cast selects one QByteArray::number overload whatever type the counts have.
        json += ", \"secondsBeyond\": " + QByteArray::number(qint64(a.secondsBeyond));
        json += ", \"longestSeconds\": " + QByteArray::number(qint64(a.longestSeconds));
        json += ", \"rule\": \"" + RuleKeyText(a.rule).toLatin1() + "\"}";
    }
    return json + (s.alarms.empty() ? "]" : "\n  ]");
}

// Returns member lines only, each ending in ",\n" and without braces; printJson places them before
// "first", which is why every line may keep its trailing comma.
QByteArray analysisJson(const LogStore& store, const LogLimits& limits)
{
    const LogSummary s = AnalyseLog(store, limits);
    // An empty time stamp stays empty, which channelArray turns into null.
    const auto stamp = [](const QByteArray& t) { return t.isEmpty() ? QByteArray() : JsonBytes(t.constData(), int(t.size())); };
    const auto optional = [](const std::optional<double>& v) { return v ? jsonDouble(*v) : QByteArray(); };
    QByteArray json;
    json += "  \"intervalSeconds\": " + QByteArray::number(qint64(s.intervalSeconds)) + ",\n";
    json += "  \"durationSeconds\": " + QByteArray::number(qint64(s.durationSeconds)) + ",\n";
    json += "  \"maxTime\": " + channelArray(s, [&](const ChannelSummary& ch) { return stamp(ch.maxTime); }) + ",\n";
    json += "  \"minTime\": " + channelArray(s, [&](const ChannelSummary& ch) { return stamp(ch.minTime); }) + ",\n";
    json += "  \"mkt\": " + channelArray(s, [&](const ChannelSummary& ch) { return optional(ch.mkt); }) + ",\n";
    // The alarms key is present only when there is at least one alarm result.
    if (!s.alarms.empty())
        json += "  \"alarms\": " + alarmsJson(s) + ",\n";
    // Without any limit the limit keys are left out entirely, not written as null.
    if (!limits.any())
        return json;
    // The figures of a side apply only where that side has a limit.
    const auto high = [](auto f) {
        return [f](const ChannelSummary& ch) { return ch.limitHigh ? f(ch) : QByteArray(); };
    };
    const auto low = [](auto f) {
        return [f](const ChannelSummary& ch) { return ch.limitLow ? f(ch) : QByteArray(); };
    };
    const auto number = [](auto v) { return QByteArray::number(qint64(v)); };
    json += "  \"limitLow\": " + channelArray(s, [&](const ChannelSummary& ch) { return optional(ch.limitLow); }) + ",\n";
    json += "  \"limitHigh\": " + channelArray(s, [&](const ChannelSummary& ch) { return optional(ch.limitHigh); }) + ",\n";
    json += "  \"excursionsAbove\": " + channelArray(s, high([&](const ChannelSummary& ch) { return number(ch.excursionsAbove); })) + ",\n";
    json += "  \"excursionsBelow\": " + channelArray(s, low([&](const ChannelSummary& ch) { return number(ch.excursionsBelow); })) + ",\n";
    json += "  \"secondsAbove\": " + channelArray(s, high([&](const ChannelSummary& ch) { return number(ch.secondsAbove); })) + ",\n";
    json += "  \"secondsBelow\": " + channelArray(s, low([&](const ChannelSummary& ch) { return number(ch.secondsBelow); })) + ",\n";
    json += "  \"firstAbove\": " + channelArray(s, high([&](const ChannelSummary& ch) { return stamp(ch.firstAbove); })) + ",\n";
    json += "  \"firstBelow\": " + channelArray(s, low([&](const ChannelSummary& ch) { return stamp(ch.firstBelow); })) + ",\n";
    return json;
}

void printJson(const LogStore& store, const LogLimits& limits)
{
    // With no records, the statistics, axes and first and last stamps are written as null instead
    // of being read.
    const bool any = store.recordCount > 0;
    const auto number = [](auto v) { return QByteArray::number(v); };
    const auto floats = [&](const float* v) { return any ? jsonArray(v, 3, JsonFloat) : QByteArray("null"); };
    const auto axis = [&](const int32_t* v) { return any ? jsonArray(v, 2, number) : QByteArray("null"); };
    const auto stamp = [&](uint32_t i) {
        return any ? JsonBytes(store.timestamp(i), TimestampLength) : QByteArray("null");
    };

    QByteArray units("[");
    // unitText always has three entries, including channels that are not shown.
    for (int c = 0; c < 3; ++c)
        units += (c ? ", " : "") + JsonBytes(store.unitText[c].data(), int(store.unitText[c].size()));
    units += ']';

    QByteArray json("{\n");
    json += "  \"loggerName\": " + JsonBytes(store.loggerName, nameLength(store)) + ",\n";
    json += "  \"loggerId\": " + JsonBytes(store.loggerId, 10) + ",\n";
    json += QByteArray("  \"celsius\": ") + (store.celsius ? "true" : "false") + ",\n";
    json += "  \"recordCount\": " + number(store.recordCount) + ",\n";
    json += "  \"channelCount\": " + number(store.channelCount) + ",\n";
    json += "  \"channelKind\": " + jsonArray(store.channelKind, 3, [](int8_t k) { return QByteArray::number(k); }) + ",\n";
    json += "  \"unitText\": " + units + ",\n";
    json += "  \"maxValue\": " + floats(store.maxValue) + ",\n";
    json += "  \"minValue\": " + floats(store.minValue) + ",\n";
    json += "  \"aveValue\": " + floats(store.aveValue) + ",\n";
    json += "  \"axisTop\": " + axis(store.axisTop) + ",\n";
    json += "  \"axisBottom\": " + axis(store.axisBottom) + ",\n";
    json += "  \"axisStep\": " + axis(store.axisStep) + ",\n";
    // Inserted between the axis lines and "first"; it relies on analysisJson ending each line with
    // ",\n".
    json += analysisJson(store, limits);
    json += "  \"first\": " + stamp(0) + ",\n";
    // The any test keeps recordCount - 1 from being taken of zero records.
    json += "  \"last\": " + stamp(any ? store.recordCount - 1 : 0) + "\n";
    json += "}\n";
    // The document goes to stdout as raw bytes in one write, not line by line through PrintLine.
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
}

}  // namespace

int RunInfo(const QStringList& args)
{
    const QByteArray usage = usageText();
    ParsedArgs parsed;
    int exitCode = ExitOk;
    // Limits and rules are parsed before the file is loaded, so a malformed option fails without
    // reading the log.
    if (!ParseCommandLine(args, {FromOption, ToOption, RecordsOption, WholeRecordsOption, LimitOption, RuleOption, {"--json", false}},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    if (parsed.positional.size() != 1)
        return UsageError(QStringLiteral("info takes one log file"), usage.constData());
    // nullopt means both "none given" and "malformed", so exitCode is what tells them apart.
    const std::optional<LogLimits> given = ParseLimitOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    const std::optional<std::vector<GivenRule>> rules = ParseRuleOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;

    LogStore store;
    LogDocument document(store);
    const QString path = parsed.positional[0];
    if (const int loaded = LoadLog(path, document, parsed); loaded != ExitOk)
        return loaded;
    // The range options are applied to the loaded document before limits are chosen or anything is
    // printed.
    if (const int ranged = ApplyRangeOptions(parsed, document, usage.constData()); ranged != ExitOk)
        return ranged;

    // Needs the loaded store: the logger ID picks the kept limits and rules, and each given rule
    // is checked against the log's channels.
    const LogLimits limits = LimitsForLog(given, rules, store, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    if (parsed.has("--json"))
        printJson(store, limits);
    else
        printText(path, store, limits);
    return ExitOk;
}
