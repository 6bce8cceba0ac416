// Choosing what is compared: the kind, the range, the unit, loggers given
// more than once, loggers that do not overlap, and the limits.
#include "compare/Comparison.h"

#include "support/CompareFixtures.h"

#include <gtest/gtest.h>

using namespace comparetest;

namespace {

LoggerSeries TwoChannels(const char* id, const char* name, int8_t kind1, int8_t kind2, bool celsius = true)
{
    LoggerSeries s = Series(id, name, {{"10:00:00", 20}, {"10:01:00", 21}}, celsius, kind1);
    s.channelCount = 2;
    s.channelKind[1] = kind2;
    s.values[1] = {50, 55};
    return s;
}

std::vector<QByteArray> Ids(const Comparison& c)
{
    std::vector<QByteArray> ids;
    for (const ComparedLogger& l : c.loggers)
        ids.push_back(l.loggerId.trimmed());
    return ids;
}

QString NoteText(const Comparison& c, CompareNote::Kind kind)
{
    for (const CompareNote& n : c.notes)
        if (n.kind == kind)
            return n.text;
    return {};
}

}  // namespace

// Each logger's first channel of the kind is compared; one without it is
// named and left out, and one with two such channels says which one counts.
TEST(ComparisonTest, KindPicksTheChannelAndNamesLoggersWithoutIt)
{
    const std::vector<LoggerSeries> series = {
        TwoChannels("TH1", "FRIDGE", 0, 1),     // temperature and humidity
        TwoChannels("CO2", "OFFICE", 2, 6),     // PPM and I/O
        TwoChannels("DUAL", "PROBES", 0, 0),    // two temperatures
    };
    CompareOptions temperature;
    const Comparison t = Compare(series, temperature);
    EXPECT_EQ(Ids(t), (std::vector<QByteArray>{"TH1", "DUAL"}));
    EXPECT_EQ(t.unitText, "C");
    EXPECT_EQ(t.loggers[0].channel, 1);
    EXPECT_EQ(NoteText(t, CompareNote::WithoutKind),
              QStringLiteral("OFFICE (CO2       ) from OFFICE.logu has no temperature channel; it is left out."));
    EXPECT_EQ(NoteText(t, CompareNote::SeveralChannels),
              QStringLiteral("PROBES (DUAL      ) has 2 temperature channels; channel 1 is compared."));

    CompareOptions humidity;
    humidity.kind = 1;
    const Comparison h = Compare(series, humidity);
    EXPECT_EQ(Ids(h), (std::vector<QByteArray>{"TH1"}));
    EXPECT_EQ(h.loggers[0].channel, 2);
    EXPECT_EQ(h.loggers[0].values, (std::vector<float>{50, 55}));
    EXPECT_EQ(h.unitText, "%RH");
    EXPECT_TRUE(h.HasNote(CompareNote::OneLogger));
}

// °F logs among °C ones are converted, limits with them, and said so; °F
// logs alone stay in °F; humidity is never converted.
TEST(ComparisonTest, MixedUnitsAreConvertedToCelsius)
{
    CompareOptions options;
    options.keptLimits = [](const QByteArray& id) {
        LogLimits l;
        if (id.startsWith("F1"))
            l.channel[0] = Limits(35.6, 46.4);  // 2 to 8 °C
        else
            l.channel[0] = Limits(2, 8);
        return l;
    };
    const Comparison mixed = Compare({Series("C1", "ROOM", {{"10:00:00", 5.0f}}),
                                      Series("F1", "DOOR", {{"10:00:00", 41.0f}, {"10:01:00", 46.4f}}, false)},
                                     options);
    EXPECT_TRUE(mixed.celsius);
    EXPECT_EQ(mixed.unitText, "C");
    EXPECT_FALSE(mixed.loggers[0].converted);
    EXPECT_TRUE(mixed.loggers[1].converted);
    EXPECT_FLOAT_EQ(mixed.loggers[1].values[0], 5.0f);
    EXPECT_FLOAT_EQ(mixed.loggers[1].values[1], 8.0f);
    EXPECT_DOUBLE_EQ(*mixed.loggers[1].limits.low, 2.0);
    EXPECT_NEAR(*mixed.loggers[1].limits.high, 8.0, 1e-12);
    ASSERT_TRUE(mixed.sharedLimits.has_value());  // 2 to 8 °C for both, once converted
    EXPECT_EQ(NoteText(mixed, CompareNote::Converted),
              QStringLiteral("DOOR (F1        ) recorded in F; its values are converted to C, the unit of the other "
                             "loggers."));

    const Comparison fahrenheit = Compare({Series("F1", "DOOR", {{"10:00:00", 41.0f}}, false),
                                           Series("F2", "BACK", {{"10:00:00", 40.0f}}, false)});
    EXPECT_FALSE(fahrenheit.celsius);
    EXPECT_EQ(fahrenheit.unitText, "F");
    EXPECT_FLOAT_EQ(fahrenheit.loggers[0].values[0], 41.0f);
    EXPECT_FALSE(fahrenheit.HasNote(CompareNote::Converted));

    CompareOptions humidity;
    humidity.kind = 1;
    const Comparison rh = Compare({Series("C1", "A", {{"10:00:00", 50}}, true, 1),
                                   Series("F1", "B", {{"10:00:00", 60}}, false, 1)},
                                  humidity);
    EXPECT_FLOAT_EQ(rh.loggers[1].values[0], 60.0f);
    EXPECT_FALSE(rh.HasNote(CompareNote::Converted));
}

// The range keeps whole records from `from` to `to`; a logger with nothing
// there is named and left out.
TEST(ComparisonTest, RangeKeepsRecordsAndNamesLoggersWithoutAny)
{
    CompareOptions options;
    options.from = At("10:01:00");
    options.to = At("10:02:00");
    const Comparison c = Compare({Regular("A", "A", "10:00:00", 60, 5, [](size_t i) { return i; }),
                                  Regular("B", "B", "11:00:00", 60, 5, [](size_t i) { return i; })},
                                 options);
    ASSERT_EQ(c.loggers.size(), 1u);
    EXPECT_EQ(c.loggers[0].values, (std::vector<float>{1, 2}));
    EXPECT_EQ(c.first, At("10:01:00"));
    EXPECT_EQ(c.last, At("10:02:00"));
    EXPECT_EQ(NoteText(c, CompareNote::NoRecordsInRange),
              QStringLiteral("B (B         ) from B.logu has no records in the range; it is left out."));
}

// Two downloads of one logger that overlap are one logger: in time order,
// the records both hold counted once.
TEST(ComparisonTest, InputsOfOneLoggerAreTakenTogether)
{
    const Comparison c = Compare({
        Series("X1", "OLD NAME", {{"10:00:00", 1}, {"10:01:00", 2}, {"10:02:00", 3}}),
        Series("Y1", "OTHER", {{"10:00:00", 9}}),
        Series("X1", "NEW NAME", {{"10:02:00", 3}, {"10:03:00", 4}}),
    });
    ASSERT_EQ(c.loggers.size(), 2u);
    const ComparedLogger& x = c.loggers[0];
    EXPECT_EQ(x.loggerName, "NEW NAME");
    EXPECT_EQ(x.values, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(x.sources.size(), 2u);
    EXPECT_EQ(x.intervalSeconds, 60);
    EXPECT_TRUE(c.HasNote(CompareNote::Merged));
}

TEST(ComparisonTest, LoggersThatDoNotOverlapAreSaidSo)
{
    const Comparison c = Compare({Series("A", "EARLY", {{"10:00:00", 1}, {"10:01:00", 2}}),
                                  Series("B", "LATE", {{"11:00:00", 3}, {"11:01:00", 4}})});
    EXPECT_FALSE(c.overlaps());
    EXPECT_EQ(NoteText(c, CompareNote::NoOverlap),
              QStringLiteral("The loggers' records do not overlap in time: EARLY (A         ) ends at 2024-03-11 "
                             "10:01:00, before LATE (B         ) begins at 2024-03-11 11:00:00. Their lines are drawn "
                             "where each logger recorded; a spread is given only where two loggers have records at "
                             "one grid time."));
    EXPECT_EQ(c.first, At("10:00:00"));
    EXPECT_EQ(c.last, At("11:01:00"));
}

// Limits given apply to every logger and are drawn; kept limits are each
// logger's own and are drawn only when they all agree.
TEST(ComparisonTest, LimitsAreSharedOnlyWhenTheyAgree)
{
    const std::vector<LoggerSeries> two = {Series("A", "A", {{"10:00:00", 1}}), Series("B", "B", {{"10:00:00", 1}})};
    CompareOptions given;
    given.limits = Limits(2, 8);
    EXPECT_TRUE(Compare(two, given).sharedLimits.has_value());

    CompareOptions kept;
    kept.keptLimits = [](const QByteArray& id) {
        LogLimits l;
        l.channel[0] = id.startsWith('A') ? Limits(2, 8) : Limits(2, 6);
        return l;
    };
    const Comparison differing = Compare(two, kept);
    EXPECT_FALSE(differing.sharedLimits.has_value());
    EXPECT_EQ(*differing.loggers[1].limits.high, 6.0);

    EXPECT_FALSE(Compare(two).sharedLimits.has_value());  // none at all
}

TEST(ComparisonTest, RefusedInputsAreNamedAndTheOthersCompared)
{
    SeriesInput in = Input({Series("A", "A", {{"10:00:00", 1}})});
    in.refused.push_back({QStringLiteral("bad.logu"), QStringLiteral("The log file bad.logu is empty.")});
    const Comparison c = BuildComparison(in, {});
    EXPECT_EQ(c.loggers.size(), 1u);
    ASSERT_FALSE(c.notes.empty());
    EXPECT_EQ(c.notes[0].kind, CompareNote::Refused);
    EXPECT_EQ(c.notes[0].text, QStringLiteral("The log file bad.logu is empty. It is left out."));
}

TEST(ComparisonTest, MostCommonIntervalTakesTheShorterOnATie)
{
    const struct {
        std::vector<int64_t> times;
        int64_t interval;
    } cases[] = {
        {{}, 0},
        {{5}, 0},
        {{5, 5}, 0},                      // a repeated time says nothing
        {{0, 60, 120, 180, 480}, 60},
        {{0, 300, 360}, 60},              // 300 once, 60 once: the shorter
        {{0, 300, 600, 660}, 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MostCommonInterval(c.times), c.interval);
}
