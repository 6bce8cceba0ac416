// Alarm rules: hand-worked consecutive and cumulative cases, the presets, a
// rule on a Fahrenheit log, and the reading of rules as typed and as kept.
#include "logdata/AlarmRules.h"
#include "logdata/LogAnalysis.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"
#include "support/StoreFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using fixtures::FillStore;

// A value that is no number, for the case where such a record must break a run and count as within
// the limit.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Channel 1 holds the values, one record every ten minutes from midnight.
void TenMinuteLog(LogStore& store, const std::vector<float>& v, bool celsius = true)
{
    // One channel and one record every 600 seconds from midnight, so record i carries the
    // timestamp of minute 10 × i; other channels get 0.
    FillStore(store, 1, uint32_t(v.size()), [&](int c, uint32_t i) { return c == 1 ? v[i] : 0.0f; }, "ROOM",
              "0123456789", "20240101000000", 600);
    // A false celsius marks the log as Fahrenheit, which the unit tests rely on.
    store.celsius = celsius ? 1 : 0;
}

// Expands (count, value) pairs in order: Runs({{2, 9}, {1, 5}}) gives 9, 9, 5.
std::vector<float> Runs(std::initializer_list<std::pair<int, float>> runs)
{
    std::vector<float> v;
    for (const auto& [count, value] : runs)
        v.insert(v.end(), size_t(count), value);
    return v;
}

// The channel keeps its default, which other tests show is 1; a unit of 0 means the rule has no
// unit.
AlarmRule Rule(RuleDirection d, double value, double minutes, bool cumulative, char unit = 'C')
{
    AlarmRule r;
    r.direction = d;
    r.value = value;
    r.minutes = minutes;
    r.cumulative = cumulative;
    r.unit = unit;
    return r;
}

constexpr RuleDirection Above = RuleDirection::Above;
constexpr RuleDirection Below = RuleDirection::Below;

// Each record beyond counts one interval (600 s): a run of six records is
// exactly 60 minutes, which is not longer than a delay of 60 minutes.
TEST(AlarmRulesTest, HandWorkedConsecutiveAndCumulativeCases)
{
    // Case 2 traced: record 0 is 5 and records 1 to 7 are 9, so the seventh record beyond is
    // record 7, 70 minutes after midnight, which gives 01:10 and 7 × 600 = 4200 seconds.
    const struct Case {
        const char* what;
        std::vector<float> values;
        AlarmRule rule;
        const char* raisedAt;  // nullptr: not raised
        // secondsBeyond sums every record beyond the value; longestSeconds is the longest
        // consecutive run, 600 seconds per record.
        int64_t secondsBeyond, longestSeconds;
    } cases[] = {
        {"one run exactly at the delay", Runs({{1, 5}, {6, 9}, {1, 5}}), Rule(Above, 8, 60, false), nullptr, 3600,
         3600},
        {"one record more raises it at that record", Runs({{1, 5}, {7, 9}, {1, 5}}), Rule(Above, 8, 60, false),
         "20240101011000", 4200, 4200},
        {"a record equal to the value is within it", Runs({{4, 9}, {1, 8}, {4, 9}}), Rule(Above, 8, 60, false),
         nullptr, 4800, 2400},
        {"runs split by one record back within limits do not join",
         Runs({{3, 9}, {1, 5}, {3, 9}, {1, 5}, {3, 9}}), Rule(Above, 8, 60, false), nullptr, 5400, 1800},
        {"the same runs add up when cumulative: the seventh record beyond raises it",
         Runs({{3, 9}, {1, 5}, {3, 9}, {1, 5}, {3, 9}}), Rule(Above, 8, 60, true), "20240101012000", 5400, 1800},
        {"cumulative exactly at the delay", Runs({{2, 9}, {1, 5}, {4, 9}, {3, 5}}), Rule(Above, 8, 60, true),
         nullptr, 3600, 2400},
        {"below, consecutive", Runs({{2, 3}, {7, 1.5f}}), Rule(Below, 2, 60, false), "20240101012000", 4200, 4200},
        {"below, cumulative, a record equal to the value is within it", Runs({{4, 1}, {1, 2}, {3, 1}}),
         Rule(Below, 2, 60, true), "20240101011000", 4200, 2400},
        {"no delay: the first record beyond raises it", Runs({{3, 5}, {1, 9}}), Rule(Above, 8, 0, false),
         "20240101003000", 600, 600},
        {"a value that is no number ends a run and is not beyond", Runs({{4, 9}, {1, NaN}, {4, 9}}),
         Rule(Above, 8, 60, false), nullptr, 4800, 2400},
        {"a delay of 65 minutes needs seven records", Runs({{7, 9}}), Rule(Above, 8, 65, false), "20240101010000",
         4200, 4200},
        {"nothing beyond", Runs({{10, 5}}), Rule(Above, 8, 60, true), nullptr, 0, 0},
    };
    for (const Case& k : cases) {
        LogStore store;
        TenMinuteLog(store, k.values);
        // The last argument is the interval in seconds; one result comes back for each rule given.
        const std::vector<AlarmResult> r = EvaluateRules(store, {k.rule}, 600);
        ASSERT_EQ(r.size(), 1u) << k.what;
        EXPECT_EQ(r[0].raised, k.raisedAt != nullptr) << k.what;
        // QByteArray of a null pointer is empty, so a rule that is not raised must also report an
        // empty raisedAt.
        EXPECT_EQ(r[0].raisedAt, QByteArray(k.raisedAt)) << k.what;
        EXPECT_EQ(r[0].secondsBeyond, k.secondsBeyond) << k.what;
        EXPECT_EQ(r[0].longestSeconds, k.longestSeconds) << k.what;
    }
}

TEST(AlarmRulesTest, AnalysisEvaluatesRulesOnShownChannelsInTheirOrder)
{
    LogStore store;
    FillStore(store, 2, 8, [](int c, uint32_t) { return c == 1 ? 9.0f : 90.0f; }, "ROOM", "0123456789",
              "20240101000000", 600);
    LogLimits limits;
    // Unit 0 because humidity is no temperature; channel 2 holds 90 in every record, above 85.
    AlarmRule humid = Rule(Above, 85, 60, false, 0);
    humid.channel = 2;
    AlarmRule absent = Rule(Above, 1, 0, false);
    absent.channel = 3;  // the log has two channels
    // The rule on channel 3 is dropped because the log has two channels; the other two results
    // keep their order in the list.
    limits.rules = {humid, absent, Rule(Above, 8, 60, true)};
    const LogSummary s = AnalyseLog(store, limits);
    ASSERT_EQ(s.alarms.size(), 2u);
    EXPECT_EQ(s.alarms[0].rule.channel, 2);
    // All eight records are beyond, so the consecutive hour is passed at record 6, 60 minutes
    // after midnight.
    EXPECT_EQ(s.alarms[0].raisedAt, "20240101010000");  // the seventh record
    EXPECT_EQ(s.alarms[1].rule.channel, 1);
    EXPECT_EQ(s.alarms[1].secondsBeyond, 8 * 600);
    // Rules live in limits.rules, but any() still reports false, so rules alone do not count as
    // limits.
    EXPECT_FALSE(limits.any()) << "rules are not limits: the limit outputs stay as they were";
    // With no rules, AnalyseLog reports no alarms.
    EXPECT_TRUE(AnalyseLog(store, LogLimits()).alarms.empty());

    // The interval is the log's: with one record there is none, and no time
    // beyond can pass a delay.
    LogStore one;
    TenMinuteLog(one, {50});
    // Only the channel 1 rule applies to this one-channel log, and a single record gives it no
    // interval to count time with.
    const LogSummary single = AnalyseLog(one, limits);
    ASSERT_EQ(single.alarms.size(), 1u);
    EXPECT_FALSE(single.alarms[0].raised);
    EXPECT_EQ(single.alarms[0].secondsBeyond, 0);
}

TEST(AlarmRulesTest, TemperatureRulesConvertToTheLogsUnit)
{
    // 8 °C is 46.4 °F: a record of 46.4 °F is at the value, 46.5 beyond it.
    LogStore fahrenheit;
    // Beyond are records 0 to 2 and 4 to 7; the record at 46.4 equals the converted value and is
    // not beyond it, so the seventh beyond is record 7, at 01:10.
    TenMinuteLog(fahrenheit, Runs({{3, 46.5f}, {1, 46.4f}, {4, 46.5f}}), false);
    const std::vector<AlarmResult> f = EvaluateRules(fahrenheit, {Rule(Above, 8, 60, true, 'C')}, 600);
    ASSERT_EQ(f.size(), 1u);
    // The result's value is the rule's value converted to the log's unit, not the value as written
    // in the rule.
    EXPECT_EQ(f[0].value, 46.4);
    EXPECT_EQ(f[0].raisedAt, "20240101011000");
    EXPECT_EQ(f[0].secondsBeyond, 7 * 600);

    // A rule given in °F on a Celsius log, and the WHO preset's −0.5 °C on a
    // Fahrenheit log.
    LogStore celsius;
    TenMinuteLog(celsius, {8.1f}, true);
    EXPECT_EQ(EvaluateRules(celsius, {Rule(Above, 46.4, 60, false, 'F')}, 600)[0].value, 8.0);
    // The second argument is the channel's kind (0 temperature, 1 humidity, 8 dew point) and the
    // third is whether the log is Celsius; −0.5 °C converts to 31.1 °F.
    EXPECT_EQ(RuleValueInLog(Rule(Below, -0.5, 60, false, 'C'), 0, false), 31.1);
    EXPECT_EQ(RuleValueInLog(Rule(Above, 45, 60, false, 'C'), 8, false), 113.0) << "dew point is a temperature";
    // A humidity rule, and a rule without a unit, keep their value.
    EXPECT_EQ(RuleValueInLog(Rule(Above, 80, 60, false, 'C'), 1, false), 80.0);
    EXPECT_EQ(RuleValueInLog(Rule(Above, 80, 60, false, 0), 0, false), 80.0);
}

TEST(AlarmRulesTest, PresetsHoldTheirRulesAndWorkOnALog)
{
    // Exactly two presets, in this order; the tests below index them by position.
    const std::vector<RulePreset>& presets = RulePresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(QString::fromUtf8(presets[0].name), QStringLiteral("WHO 30-day indicator"));
    EXPECT_EQ(QString::fromUtf8(presets[1].name), QString::fromUtf8("Refrigerated 2\u20138 \u00b0C"));
    const auto keys = [](const std::vector<AlarmRule>& rules) {
        QStringList k;
        for (const AlarmRule& r : rules)
            k << RuleKeyText(r);
        return k;
    };
    // PresetRulesFor puts the given channel into every rule; key text reads channel, direction,
    // value, delay in minutes, kind and unit.
    EXPECT_EQ(keys(PresetRulesFor(presets[0], 2)),
              (QStringList{"2:above:45:60:consecutive:C", "2:above:30:600:cumulative:C",
                           "2:below:-0.5:60:consecutive:C"}));
    EXPECT_EQ(keys(PresetRulesFor(presets[1], 1)),
              (QStringList{"1:above:8:60:cumulative:C", "1:below:2:60:cumulative:C"}));

    // The WHO indicator over a week of ten-minute records: 61 records at 35 °C
    // in two runs (610 minutes in all, over 600), an hour and ten minutes at
    // −1 °C in one run, and 46 °C for exactly an hour.
    LogStore store;
    TenMinuteLog(store, Runs({{10, 20}, {30, 35}, {5, 20}, {31, 35}, {2, 20}, {7, -1}, {1, 20}, {6, 46}, {1, 20}}));
    // Results follow the preset's rule order: above 45 for an hour, above 30 for 600 minutes in
    // all, below −0.5 for an hour.
    const std::vector<AlarmResult> who = EvaluateRules(store, PresetRulesFor(presets[0], 1), 600);
    ASSERT_EQ(who.size(), 3u);
    EXPECT_FALSE(who[0].raised) << "46 °C for exactly 60 minutes";
    EXPECT_EQ(who[0].longestSeconds, 3600);
    EXPECT_TRUE(who[1].raised);
    // The 61st record above 30 °C is record 10 + 30 + 5 + 30 = 75: 12:30.
    EXPECT_EQ(who[1].raisedAt, "20240101123000");
    EXPECT_EQ(who[1].secondsBeyond, (61 + 6) * 600) << "the records at 46 °C are above 30 °C too";
    EXPECT_EQ(who[2].raisedAt, "20240101140000");  // record 78 + 6 = 84: the seventh at −1 °C

    // The refrigerated preset on a Fahrenheit log of the same cold spell.
    LogStore fahrenheit;
    // 40 °F is within both rules, and 30.2 °F is below 35.6 °F, so the seventh cold record is
    // record 3 + 6 = 9, 90 minutes after midnight.
    TenMinuteLog(fahrenheit, Runs({{3, 40}, {7, 30.2f}, {3, 40}}), false);
    const std::vector<AlarmResult> fridge = EvaluateRules(fahrenheit, PresetRulesFor(presets[1], 1), 600);
    ASSERT_EQ(fridge.size(), 2u);
    EXPECT_EQ(fridge[0].value, 46.4);
    EXPECT_FALSE(fridge[0].raised);
    EXPECT_EQ(fridge[1].value, 35.6);
    EXPECT_EQ(fridge[1].raisedAt, "20240101013000");
}

TEST(AlarmRulesTest, FieldsAreReadOrRefusedByName)
{
    const struct {
        const char* text;
        // The channel, direction, value and delay are required and the kind is optional, so three
        // fields or six fields are refused as a whole.
        RuleField field;  // None with a message: the whole text is malformed
        const char* message;
    } cases[] = {
        {"1:above:8:60", RuleField::None, nullptr},
        {" 2 : Below : -0.5 : 30.5 : cumulative ", RuleField::None, nullptr},
        {"3:above:8:0:consecutive", RuleField::None, nullptr},
        {"1:above:8", RuleField::None, "give CH:above|below:VALUE:MINUTES[:cumulative]"},
        {"1:above:8:60:cumulative:extra", RuleField::None, "give CH:above|below:VALUE:MINUTES[:cumulative]"},
        {"0:above:8:60", RuleField::Channel, "Channel: \"0\" is not a channel of 1 to 3."},
        {"x:above:8:60", RuleField::Channel, "Channel: \"x\" is not a channel of 1 to 3."},
        {"1:over:8:60", RuleField::Direction, "Direction: \"over\" is neither above nor below."},
        {"1::8:60", RuleField::Direction, "Direction: \"\" is neither above nor below."},
        {"1:above:warm:60", RuleField::Value, "Value: \"warm\" is not a number."},
        {"1:above:2,5:60", RuleField::Value, "Value: \"2,5\" is not a number."},
        {"1:above:inf:60", RuleField::Value, "Value: \"inf\" is not a number."},
        {"1:above:8:-5", RuleField::Minutes, "Delay: -5 minutes is negative; a delay is 0 minutes or more."},
        {"1:above:8:soon", RuleField::Minutes, "Delay: \"soon\" is not a number of minutes."},
        {"1:above:8:", RuleField::Minutes, "Delay: \"\" is not a number of minutes."},
        {"1:above:8:nan", RuleField::Minutes, "Delay: \"nan\" is not a number of minutes."},
        {"1:above:8:1e9", RuleField::Minutes,
         "Delay: 1e9 minutes is longer than the longest delay, 100000000 minutes."},
        {"1:above:8:60:often", RuleField::Kind, "Kind: \"often\" is neither consecutive nor cumulative."},
    };
    for (const auto& c : cases) {
        // Typed text may carry spaces around fields and direction words in any case, as the second
        // case shows.
        const RuleParse p = ParseRuleText(QString::fromLatin1(c.text));
        // A case without a message must parse; on failure the parser's own message is printed.
        if (!c.message) {
            EXPECT_TRUE(p.ok) << c.text << ": " << p.message.toStdString();
            continue;
        }
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.field, c.field) << c.text;
        EXPECT_EQ(p.message, QString::fromLatin1(c.message)) << c.text;
    }
    const RuleParse p = ParseRuleText(QStringLiteral(" 2 : Below : -0.5 : 30.5 : cumulative "));
    EXPECT_EQ(p.rule.channel, 2);
    EXPECT_EQ(p.rule.direction, Below);
    EXPECT_EQ(p.rule.value, -0.5);
    EXPECT_EQ(p.rule.minutes, 30.5);
    // 30.5 minutes gives 30.5 × 60 = 1830 seconds.
    EXPECT_EQ(p.rule.delaySeconds(), 1830);
    EXPECT_TRUE(p.rule.cumulative);
    // Typed text carries no unit, so a parsed rule's unit stays 0 until it is fitted to a log.
    EXPECT_EQ(p.rule.unit, 0);
}

TEST(AlarmRulesTest, FittingToALogSetsTheUnitAndChecksTheChannelsRange)
{
    LogStore store;
    // Kinds 0 (temperature), 1 (humidity), 8 (dew point).
    FillStore(store, 3, 2, [](int, uint32_t) { return 1.0f; });
    store.celsius = 0;
    SetUnitTexts(store);
    const struct {
        const char* text;
        char unit;
        const char* message;  // nullptr: fits
    } cases[] = {
        {"1:below:-459.67:60", 'F', nullptr},
        {"1:below:-460:60", 0, "Value: -460 is outside the range of CH1 (F), -459.67 to 3276.7."},
        {"1:above:3276.8:60", 0, "Value: 3276.8 is outside the range of CH1 (F), -459.67 to 3276.7."},
        {"2:above:100:60", 0, nullptr},
        {"2:above:100.5:60", 0, "Value: 100.5 is outside the range of CH2 (%RH), 0 to 100."},
        {"2:below:-1:60", 0, "Value: -1 is outside the range of CH2 (%RH), 0 to 100."},
        {"3:below:-40:60", 'F', nullptr},
    };
    // Only a value outside the channel's range is refused; a rule that fits gets the unit of its
    // channel, 'F' for temperature and dew point, 0 for humidity.
    for (const auto& c : cases) {
        const RuleParse p = ParseRuleText(QString::fromLatin1(c.text));
        ASSERT_TRUE(p.ok) << c.text;
        const RuleParse fitted = FitRuleToLog(p.rule, store);
        EXPECT_EQ(fitted.ok, !c.message) << c.text;
        EXPECT_EQ(fitted.message, c.message ? QString::fromLatin1(c.message) : QString()) << c.text;
        if (c.message)
            EXPECT_EQ(fitted.field, RuleField::Value) << c.text;
        else
            EXPECT_EQ(fitted.rule.unit, c.unit) << c.text;
    }
    // With the count lowered to two, the same channel 3 rule is refused on its channel instead of
    // its value.
    store.channelCount = 2;
    const RuleParse third = FitRuleToLog(ParseRuleText(QStringLiteral("3:below:-40:60")).rule, store);
    EXPECT_EQ(third.field, RuleField::Channel);
    EXPECT_EQ(third.message, QStringLiteral("Channel: the log has no channel 3."));
}

TEST(AlarmRulesTest, KeptTextReadsBackAndAnAlarmsKeyIgnoresTheShownUnit)
{
    const AlarmRule rules[] = {Rule(Below, -0.5, 60, false, 'C'), Rule(Above, 46.4, 0.5, true, 'F'),
                               Rule(Above, 80.25, 600, true, 0)};
    for (const AlarmRule& r : rules) {
        // The kept form written by RuleKeyText must read back as an equal rule, fractional delays
        // and a missing unit included.
        const RuleParse p = ParseStoredRule(RuleKeyText(r));
        ASSERT_TRUE(p.ok) << RuleKeyText(r).toStdString();
        EXPECT_EQ(p.rule, r) << RuleKeyText(r).toStdString();
    }
    // Kept text must have all six fields and a known unit: five fields, a unit of K, a seventh
    // field or empty text are refused.
    for (const char* bad : {"1:above:8:60", "1:above:8:60:cumulative:K", "1:above:8:60:cumulative:C:x", ""})
        EXPECT_FALSE(ParseStoredRule(QString::fromLatin1(bad)).ok) << bad;

    // The same cold spell logged in °C and in °F raises the same alarm.
    LogStore c, f;
    // 1 °C and 33.8 °F are the same reading, and both are below 2 °C, so both logs raise at the
    // seventh record, record 6, at 01:00.
    TenMinuteLog(c, Runs({{7, 1}}), true);
    TenMinuteLog(f, Runs({{7, 33.8f}}), false);
    const AlarmRule rule = Rule(Below, 2, 60, true, 'C');
    const AlarmKey kc = KeyOfAlarm("0123456789", EvaluateRules(c, {rule}, 600)[0]);
    const AlarmKey kf = KeyOfAlarm("0123456789", EvaluateRules(f, {rule}, 600)[0]);
    // The key is built from the rule as written and not its converted value, so the logs' units
    // leave it unchanged.
    EXPECT_EQ(kc, kf);
    EXPECT_EQ(kc.rule, QStringLiteral("1:below:2:60:cumulative:C"));
    EXPECT_EQ(kc.raisedAt, "20240101010000");
    EXPECT_EQ(kc.channel, 1);
}

}  // namespace
