// Alarm rules: a channel beyond a value for longer than a delay, either in
// one run of records (consecutive) or in all of them together (cumulative).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class LogStore;

enum class RuleDirection : uint8_t { Above, Below };

struct AlarmRule {
    int channel = 1;  // 1 … 3
    RuleDirection direction = RuleDirection::Above;
    // The value in `unit` when that is 'C' or 'F' (a temperature, converted
    // for a log in the other unit); in the channel's own unit when unit is 0.
    double value = 0;
    double minutes = 0;       // the delay, 0 … MaxRuleMinutes
    bool cumulative = false;  // false: one run beyond must last longer than the delay
    char unit = 0;            // 'C', 'F' or 0

    // The delay in whole seconds (time stamps have no finer grain).
    int64_t delaySeconds() const;
    bool operator==(const AlarmRule&) const = default;
};

// The longest delay a rule takes: far beyond any log (140000 records of 12 h).
inline constexpr double MaxRuleMinutes = 100000000.0;

// Kinds 0 (temperature) and 8 (dew point) hold temperatures.
bool IsTemperatureKind(int8_t kind);

// The values a channel of this kind can hold, in the log's unit: what a
// record can carry (a tenth of a 16-bit reading), and within that nothing
// below absolute zero for a temperature and 0 to 100 for a humidity.
struct ValueRange {
    double low, high;
};
ValueRange ChannelValueRange(int8_t kind, bool celsius);

// The rule's value in the unit of a log whose channel has this kind: a
// temperature in the other unit is converted (to six decimals, so that
// 8 °C shows as 46.4 °F); every other value stays as it is.
double RuleValueInLog(const AlarmRule& rule, int8_t kind, bool celsius);

// "above", "below"; "consecutive", "cumulative".
QString DirectionText(RuleDirection direction);
QString RuleKindText(bool cumulative);
// A number as an entry or a rule shows it: the shortest text that reads back
// the same ("8", "46.4", "0.5").
QString RuleNumberText(double v);
// "above 8 for 60 min (cumulative)" with the value as given (in the log's unit).
QString RuleDescription(RuleDirection direction, double value, double minutes, bool cumulative);

// The field of a rule that an entry or option got wrong.
enum class RuleField { None, Channel, Direction, Value, Minutes, Kind };

struct RuleParse {
    bool ok = false;
    AlarmRule rule;       // unit 0: the caller knows the log and sets it
    RuleField field = RuleField::None;
    QString message;      // names the field: "Delay: \"-5\" is not a number of minutes of 0 or more."
};

// Reads the texts of one rule's fields. channel: "1" to "3"; direction:
// "above" or "below"; value: a finite number with '.' as its point;
// minutes: a number of 0 or more; kind: "consecutive", "cumulative", or
// empty for consecutive. Case and surrounding blanks do not matter.
RuleParse ParseRuleFields(const QString& channel, const QString& direction, const QString& value,
                          const QString& minutes, const QString& kind);
// "CH:above|below:VALUE:MINUTES[:cumulative|consecutive]", as the command
// line gives a rule.
RuleParse ParseRuleText(const QString& text);

// The channels of a log as rules see them.
struct RuleChannels {
    int count = 0;          // shown channels, 0 … 3
    int8_t kind[3] = {};
    bool celsius = true;
    QString unitText[3];    // "C", "%RH", "Dew Point(F)", ...
};
RuleChannels RuleChannelsOf(const LogStore& store);

// The rule fitted to a log's channels: its unit set from the log when the
// channel holds temperatures (its value taken as in the log's unit), then
// checked against the channel's range. Refused with a message naming the
// field: Channel when the log has no such channel, Value for a value
// outside the range ("Value: 150 is outside the range of CH2 (%RH), 0 to 100.").
RuleParse FitRuleToChannels(const AlarmRule& rule, const RuleChannels& channels);
RuleParse FitRuleToLog(const AlarmRule& rule, const LogStore& store);

// The rule as it is kept in the settings and as an alarm is known by:
// "1:above:8:60:cumulative:C" (channel, direction, value in its unit,
// minutes, kind, and the unit when there is one). ParseStoredRule reads it
// back, and refuses anything else.
QString RuleKeyText(const AlarmRule& rule);
RuleParse ParseStoredRule(const QString& text);

// Rule sets to start from, for a temperature channel; values in °C.
struct RulePreset {
    const char* name;
    std::vector<AlarmRule> rules;  // channel 1, unit 'C'
};
const std::vector<RulePreset>& RulePresets();
// The preset's rules on the given channel.
std::vector<AlarmRule> PresetRulesFor(const RulePreset& preset, int channel);

// What a rule found in the shown records.
struct AlarmResult {
    AlarmRule rule;              // as kept
    double value = 0;            // the rule's value in the log's unit
    bool raised = false;
    // The stamp of the record at which the time beyond first exceeded the
    // delay; empty when the rule was not raised.
    QByteArray raisedAt;
    int64_t secondsBeyond = 0;   // every record beyond the value × interval
    int64_t longestSeconds = 0;  // the longest run beyond × interval
};

// One rule fed with a channel's values in time order, record by record, as
// EvaluateRules counts them (for series longer than a log, read from the
// archive).
class RuleCounter {
public:
    // value: the rule's value in the log's unit (RuleValueInLog).
    RuleCounter(const AlarmRule& rule, double value, int64_t intervalSeconds);
    // stamp14: the record's 14-digit time stamp.
    void Add(float x, const char* stamp14);
    const AlarmRule& rule() const { return result_.rule; }
    const AlarmResult& Result();

private:
    AlarmResult result_;
    float value_;
    bool above_;
    int64_t delay_, interval_;
    int64_t run_ = 0, total_ = 0, longest_ = 0;
};

// Each rule on a shown channel against the store's records, in the order
// given. A record counts intervalSeconds while beyond the value (compared at
// the values' own precision, so that a record equal to the value is within
// it); a value that is no number is not beyond and ends a run. A rule is
// raised when its time beyond (one run, or all records together) exceeds the
// delay: exactly at the delay is not raised.
std::vector<AlarmResult> EvaluateRules(const LogStore& store, const std::vector<AlarmRule>& rules,
                                       int64_t intervalSeconds);

// An alarm as an acknowledgement refers to it: the logger, the channel, the
// rule (RuleKeyText) and the stamp at which it was raised. The same log and
// rule give the same key whatever unit the log is shown in.
struct AlarmKey {
    QByteArray loggerId;  // 10 characters
    int channel = 0;
    QString rule;
    QByteArray raisedAt;  // 14 digits
    bool operator==(const AlarmKey&) const = default;
};
AlarmKey KeyOfAlarm(const QByteArray& loggerId, const AlarmResult& alarm);
