// Alarm rules: reading them, fitting them to a log, and what they find.
#include "logdata/AlarmRules.h"

#include "logdata/LogStore.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A record holds a tenth of a signed 16-bit reading.
constexpr double LowestRecordValue = -3276.8;
constexpr double HighestRecordValue = 3276.7;
// These two give the low end of a temperature channel's range, in whichever unit the log uses.
constexpr double AbsoluteZeroCelsius = -273.15;
constexpr double AbsoluteZeroFahrenheit = -459.67;

// The C locale: '.' is the point whatever the desktop's language, and "2,5"
// is refused rather than read as 25.
bool ReadNumber(const QString& text, double& v)
{
    // Both checks must pass: a text that converts but gives an infinite or NaN result is refused
    // as well.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    v = locale.toDouble(text, &ok);
    return ok && std::isfinite(v);
}

// The returned parse keeps ok false and a default rule, so a caller must look at ok before it uses
// the rule.
RuleParse Refused(RuleField field, const QString& message)
{
    RuleParse p;
    p.field = field;
    p.message = message;
    return p;
}

// Takes float noise out of unit conversions: 8 °C becomes 46.4 °F rather than a value a hair off
// it.
double Rounded6(double v) { return std::round(v * 1e6) / 1e6; }

}  // namespace

// The clamp comes before the conversion, so a negative delay counts as 0 s. The result is rounded
// to whole seconds: 0.5 min gives 30 s and 0.01 min (0.6 s) gives 1 s.
int64_t AlarmRule::delaySeconds() const
{
    return std::llround(std::clamp(minutes, 0.0, MaxRuleMinutes) * 60.0);
}

bool IsTemperatureKind(int8_t kind) { return kind == 0 || kind == 8; }

// Temperature is tested first, so dew point (kind 8) also gets the absolute-zero floor. In
// Fahrenheit the range runs from -459.67 to 3276.7.
ValueRange ChannelValueRange(int8_t kind, bool celsius)
{
    if (IsTemperatureKind(kind))
        return {celsius ? AbsoluteZeroCelsius : AbsoluteZeroFahrenheit, HighestRecordValue};
    if (kind == 1)
        return {0.0, 100.0};
    return {LowestRecordValue, HighestRecordValue};
}

// Only a temperature rule whose unit differs from the log's is converted. A rule at 46.4 'F' on a
// Celsius log gives (46.4 − 32) × 5 / 9 = 8.
double RuleValueInLog(const AlarmRule& rule, int8_t kind, bool celsius)
{
    if (!IsTemperatureKind(kind) || rule.unit == 0)
        return rule.value;
    if (rule.unit == 'C' && !celsius)
        return Rounded6(rule.value * 9.0 / 5.0 + 32.0);
    if (rule.unit == 'F' && celsius)
        return Rounded6((rule.value - 32.0) * 5.0 / 9.0);
    return rule.value;
}

QString DirectionText(RuleDirection direction)
{
    return direction == RuleDirection::Above ? QStringLiteral("above") : QStringLiteral("below");
}

QString RuleKindText(bool cumulative)
{
    return cumulative ? QStringLiteral("cumulative") : QStringLiteral("consecutive");
}

QString RuleNumberText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString RuleDescription(RuleDirection direction, double value, double minutes, bool cumulative)
{
    return QStringLiteral("%1 %2 for %3 min (%4)")
        .arg(DirectionText(direction), RuleNumberText(value), RuleNumberText(minutes), RuleKindText(cumulative));
}

// The fields are checked in order: channel, direction, value, minutes, kind. The first one that
// fails ends the parse with its own message, and later fields are not read. The unit is left 0.
RuleParse ParseRuleFields(const QString& channel, const QString& direction, const QString& value,
                          const QString& minutes, const QString& kind)
{
    RuleParse p;
    const QString ch = channel.trimmed();
    bool channelOk = false;
    // toInt refuses a text such as "1.0" or "one", so only a whole number from 1 to 3 passes.
    p.rule.channel = ch.toInt(&channelOk);
    if (!channelOk || p.rule.channel < 1 || p.rule.channel > 3)
        return Refused(RuleField::Channel, QStringLiteral("Channel: \"%1\" is not a channel of 1 to 3.").arg(ch));

    const QString dir = direction.trimmed().toLower();
    if (dir == QLatin1String("above"))
        p.rule.direction = RuleDirection::Above;
    else if (dir == QLatin1String("below"))
        p.rule.direction = RuleDirection::Below;
    else
        return Refused(RuleField::Direction,
                       QStringLiteral("Direction: \"%1\" is neither above nor below.").arg(direction.trimmed()));

    const QString v = value.trimmed();
    if (!ReadNumber(v, p.rule.value))
        return Refused(RuleField::Value, QStringLiteral("Value: \"%1\" is not a number.").arg(v));

    const QString m = minutes.trimmed();
    if (!ReadNumber(m, p.rule.minutes))
        return Refused(RuleField::Minutes, QStringLiteral("Delay: \"%1\" is not a number of minutes.").arg(m));
    // ReadNumber has already refused NaN, so these two comparisons cover every value that is left.
    if (p.rule.minutes < 0)
        return Refused(RuleField::Minutes,
                       QStringLiteral("Delay: %1 minutes is negative; a delay is 0 minutes or more.").arg(m));
    // The message shows the longest delay as the whole number 100000000.
    if (p.rule.minutes > MaxRuleMinutes)
        return Refused(RuleField::Minutes, QStringLiteral("Delay: %1 minutes is longer than the longest delay, %2 minutes.")
                                               .arg(m).arg(qint64(MaxRuleMinutes)));
    p.rule.minutes += 0.0;  // -0 reads as 0

    const QString k = kind.trimmed().toLower();
    // An empty kind, as in "1:above:8:60:", is taken as consecutive.
    if (k.isEmpty() || k == QLatin1String("consecutive"))
        p.rule.cumulative = false;
    else if (k == QLatin1String("cumulative"))
        p.rule.cumulative = true;
    else
        return Refused(RuleField::Kind,
                       QStringLiteral("Kind: \"%1\" is neither consecutive nor cumulative.").arg(kind.trimmed()));
    p.ok = true;
    return p;
}

RuleParse ParseRuleText(const QString& text)
{
    // "2:below:-0.5:60" splits into 4 parts and gives a consecutive rule. A sixth part is refused
    // here, as a unit is never taken from the command line.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 4 || parts.size() > 5)
        return Refused(RuleField::None, QStringLiteral("give CH:above|below:VALUE:MINUTES[:cumulative]"));
    return ParseRuleFields(parts[0], parts[1], parts[2], parts[3], parts.size() == 5 ? parts[4] : QString());
}

// All three kinds and unit texts are copied whatever count is; count alone decides which channels
// a rule may use.
RuleChannels RuleChannelsOf(const LogStore& store)
{
    RuleChannels channels;
    channels.count = store.shownChannels();
    channels.celsius = store.celsius != 0;
    for (int c = 0; c < 3; ++c) {
        channels.kind[c] = store.channelKind[c];
        channels.unitText[c] = QString::fromLatin1(store.unitText[c].data(), qsizetype(store.unitText[c].size()));
    }
    return channels;
}

// The channel is checked against the shown count first. The value is then checked as it stands, in
// the log's unit, without conversion.
RuleParse FitRuleToChannels(const AlarmRule& rule, const RuleChannels& channels)
{
    if (rule.channel < 1 || rule.channel > channels.count)
        return Refused(RuleField::Channel, QStringLiteral("Channel: the log has no channel %1.").arg(rule.channel));
    RuleParse p;
    p.rule = rule;
    const int8_t kind = channels.kind[rule.channel - 1];
    // Any unit the rule already had is replaced: 'C' or 'F' following the log for a temperature
    // channel, 0 for any other kind.
    p.rule.unit = IsTemperatureKind(kind) ? (channels.celsius ? 'C' : 'F') : 0;
    const ValueRange range = ChannelValueRange(kind, channels.celsius);
    if (rule.value < range.low || rule.value > range.high)
        return Refused(RuleField::Value, QStringLiteral("Value: %1 is outside the range of CH%2 (%3), %4 to %5.")
                                             .arg(RuleNumberText(rule.value))
                                             .arg(rule.channel)
                                             .arg(channels.unitText[rule.channel - 1], RuleNumberText(range.low),
                                                  RuleNumberText(range.high)));
    p.ok = true;
    return p;
}

RuleParse FitRuleToLog(const AlarmRule& rule, const LogStore& store)
{
    return FitRuleToChannels(rule, RuleChannelsOf(store));
}

// The kind is always written, and the unit only for a temperature, so the text has 5 parts or 6.
QString RuleKeyText(const AlarmRule& rule)
{
    QString text = QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(rule.channel)
                       .arg(DirectionText(rule.direction), RuleNumberText(rule.value), RuleNumberText(rule.minutes),
                            RuleKindText(rule.cumulative));
    if (rule.unit == 'C' || rule.unit == 'F')
        text += QStringLiteral(":") + QLatin1Char(rule.unit);
    return text;
}

RuleParse ParseStoredRule(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // A kept rule always names its kind, so an empty fifth part is refused here, although
    // ParseRuleFields would read it as consecutive.
    if (parts.size() < 5 || parts.size() > 6 || parts[4].trimmed().isEmpty())
        return Refused(RuleField::None, QStringLiteral("\"%1\" is not a kept rule.").arg(text));
    RuleParse p = ParseRuleFields(parts[0], parts[1], parts[2], parts[3], parts[4]);
    // A failed parse keeps the field and message from ParseRuleFields. With 5 parts the unit stays
    // 0.
    if (!p.ok || parts.size() == 5)
        return p;
    const QString unit = parts[5].trimmed();
    // After trimming, the unit must be exactly "C" or "F"; a lowercase "c" is refused.
    if (unit == QLatin1String("C") || unit == QLatin1String("F"))
        p.rule.unit = unit[0].toLatin1();
    else
        return Refused(RuleField::None, QStringLiteral("\"%1\" is not a kept rule.").arg(text));
    return p;
}

// The presets are built once, on the first call. Each rule keeps the default channel 1 and gets
// unit 'C'.
const std::vector<RulePreset>& RulePresets()
{
    const auto rule = [](RuleDirection d, double value, double minutes, bool cumulative) {
        AlarmRule r;
        r.direction = d;
        r.value = value;
        r.minutes = minutes;
        r.cumulative = cumulative;
        r.unit = 'C';
        return r;
    };
    static const std::vector<RulePreset> presets{
        {"WHO 30-day indicator",
         {rule(RuleDirection::Above, 45, 60, false), rule(RuleDirection::Above, 30, 600, true),
          rule(RuleDirection::Below, -0.5, 60, false)}},
        {"Refrigerated 2\u20138 \u00b0C",
         {rule(RuleDirection::Above, 8, 60, true), rule(RuleDirection::Below, 2, 60, true)}},
    };
    return presets;
}

// The preset's own rules are copied, not changed, so the shared presets keep channel 1.
std::vector<AlarmRule> PresetRulesFor(const RulePreset& preset, int channel)
{
    std::vector<AlarmRule> rules = preset.rules;
    for (AlarmRule& r : rules)
        r.channel = channel;
    return rules;
}

// The value is clamped to the float range before it is narrowed, so a huge value becomes ±FLT_MAX
// rather than infinity. result_.value keeps the double as given.
RuleCounter::RuleCounter(const AlarmRule& rule, double value, int64_t intervalSeconds)
    // Compared at the values' own precision, as the limits are: a record of
    // 8.3 is not above a value of 8.3 although 8.3f is a hair over it.
    : value_(float(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)))),
      above_(rule.direction == RuleDirection::Above),
      delay_(rule.delaySeconds()),
      interval_(intervalSeconds)
{
    result_.rule = rule;
    result_.value = value;
}

// A record that is not beyond, or that is infinite or NaN, ends the current run but keeps the
// total. With 600 s records and a 60 min delay, six records make exactly 3600 s and do not raise;
// the seventh does.
void RuleCounter::Add(float x, const char* stamp14)
{
    const bool beyond = std::isfinite(x) && (above_ ? x > value_ : x < value_);
    if (!beyond) {
        run_ = 0;
        return;
    }
    ++run_;
    ++total_;
    longest_ = std::max(longest_, run_);
    // An alarm is raised once; raisedAt keeps the stamp of the first crossing and later records
    // never move it.
    if (!result_.raised && (result_.rule.cumulative ? total_ : run_) * interval_ > delay_) {
        result_.raised = true;
        result_.raisedAt = QByteArray(stamp14, TimestampLength);
    }
}

// Seconds are worked out from the counts at the time of the call, so Result may be read midway and
// again after more Add calls.
const AlarmResult& RuleCounter::Result()
{
    result_.secondsBeyond = total_ * interval_;
    result_.longestSeconds = longest_ * interval_;
    return result_;
}

// The record count is held to LogCapacity. A rule on a channel that is not shown gives no result,
// so results can be fewer than rules and need not match them by index.
std::vector<AlarmResult> EvaluateRules(const LogStore& store, const std::vector<AlarmRule>& rules,
                                       int64_t intervalSeconds)
{
    std::vector<AlarmResult> results;
    const uint32_t n = std::min(store.recordCount, LogCapacity);
    for (const AlarmRule& rule : rules) {
        if (rule.channel < 1 || rule.channel > store.shownChannels())
            continue;
        RuleCounter counter(rule, RuleValueInLog(rule, store.channelKind[rule.channel - 1], store.celsius != 0),
                            intervalSeconds);
        const float* v = store.value[rule.channel];
        for (uint32_t i = 0; i < n; ++i)
            counter.Add(v[i], store.timestamp(i));
        results.push_back(counter.Result());
    }
    return results;
}

// The key uses the rule as kept, with its own unit, not its value in the log's unit. This is why a
// log shown in the other unit gives the same key.
AlarmKey KeyOfAlarm(const QByteArray& loggerId, const AlarmResult& alarm)
{
    return {loggerId, alarm.rule.channel, RuleKeyText(alarm.rule), alarm.raisedAt};
}
