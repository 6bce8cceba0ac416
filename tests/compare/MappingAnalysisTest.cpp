// The mapping figures, worked out by hand: per logger, hot and cold spots,
// the spread between loggers, and the verdict.
#include "compare/MappingAnalysis.h"

#include "support/CompareFixtures.h"
#include "logdata/LogAnalysis.h"
#include "support/StoreFixtures.h"

#include <gtest/gtest.h>

using namespace comparetest;

// Five records a minute apart against limits of 5.5 to 8.0: one run of two
// records above (8.5, 9.0) and one record below (5.0).
TEST(MappingAnalysisTest, FiguresOfOneLogger)
{
    CompareOptions options;
    options.limits = Limits(5.5, 8.0);
    const Comparison c = Compare(
        {Series("A", "A", {{"10:00:00", 5.0f}, {"10:01:00", 6.0f}, {"10:02:00", 8.5f}, {"10:03:00", 9.0f},
                           {"10:04:00", 7.0f}})},
        options);
    const MappingAnalysis a = AnalyseMapping(c);
    ASSERT_EQ(a.loggers.size(), 1u);
    const LoggerFigures& f = a.loggers[0];
    EXPECT_EQ(f.records, 5u);
    EXPECT_EQ(f.first, At("10:00:00"));
    EXPECT_EQ(f.last, At("10:04:00"));
    EXPECT_FLOAT_EQ(f.min, 5.0f);
    EXPECT_EQ(f.minTime, At("10:00:00"));
    EXPECT_FLOAT_EQ(f.max, 9.0f);
    EXPECT_EQ(f.maxTime, At("10:03:00"));
    EXPECT_DOUBLE_EQ(f.mean, 7.1);
    EXPECT_EQ(f.excursionsAbove, 1);
    EXPECT_EQ(f.secondsAbove, 120);
    EXPECT_EQ(f.excursionsBelow, 1);
    EXPECT_EQ(f.secondsBelow, 60);
    ASSERT_TRUE(f.mkt.has_value());
    EXPECT_GT(*f.mkt, f.mean);  // the mean kinetic temperature weighs the warm records more
    EXPECT_LT(*f.mkt, f.max);
    EXPECT_EQ(a.verdict, MappingAnalysis::Verdict::Fail);
    EXPECT_EQ(a.failing, (std::vector<size_t>{0}));
}

// The same records through the single-log analysis give the same figures.
TEST(MappingAnalysisTest, AgreesWithTheSingleLogAnalysis)
{
    const float values[] = {3.1f, 4.7f, 8.4f, 9.9f, 2.2f, 1.5f, 1.4f, 6.0f, 7.7f, 8.3f, 5.5f, 5.0f};
    auto store = std::make_unique<LogStore>();
    fixtures::FillStore(*store, 1, 12, [&](int, uint32_t i) { return values[i]; }, "A", "A         ",
                        "20240311100000", 300);
    LogLimits limits;
    limits.channel[0] = Limits(2.0, 8.0);
    const LogSummary single = AnalyseLog(*store, limits);

    CompareOptions options;
    options.limits = limits.channel[0];
    const MappingAnalysis a =
        AnalyseMapping(Compare({Regular("A", "A", "10:00:00", 300, 12, [&](size_t i) { return values[i]; })}, options));
    const LoggerFigures& f = a.loggers[0];
    const ChannelSummary& s = single.channel[0];
    EXPECT_FLOAT_EQ(f.max, float(s.max));
    EXPECT_FLOAT_EQ(f.min, float(s.min));
    EXPECT_EQ(SecondsStamp(f.maxTime), s.maxTime);
    EXPECT_EQ(SecondsStamp(f.minTime), s.minTime);
    EXPECT_NEAR(f.mean, s.ave, 1e-9);
    EXPECT_NEAR(*f.mkt, *s.mkt, 1e-9);
    EXPECT_EQ(f.excursionsAbove, s.excursionsAbove);
    EXPECT_EQ(f.excursionsBelow, s.excursionsBelow);
    EXPECT_EQ(f.secondsAbove, s.secondsAbove);
    EXPECT_EQ(f.secondsBelow, s.secondsBelow);
}

TEST(MappingAnalysisTest, MeanKineticTemperatureOfKnownValues)
{
    EXPECT_NEAR(*MeanKineticTemperature({20.0f, 20.0f}, true), 20.0, 1e-9);
    EXPECT_NEAR(*MeanKineticTemperature({68.0f}, false), 68.0, 1e-9);
    // 10 °C and 30 °C with ΔH/R = 10000 K: exp(-10000/283.15) = 4.59e-16 and
    // exp(-10000/303.15) = 4.72e-15 average to 2.59e-15, whose -ln is 33.587;
    // 10000 / 33.587 = 297.73 K, 24.58 °C: well above the plain mean of 20.
    EXPECT_NEAR(*MeanKineticTemperature({10.0f, 30.0f}, true), 24.5819, 1e-3);
    EXPECT_FALSE(MeanKineticTemperature({-300.0f}, true).has_value());
    EXPECT_FALSE(MeanKineticTemperature({Missing}, true).has_value());
}

// Three positions over three minutes, C missing its last record:
//
//   time    A    B    C    spread
//   10:00  4.0  4.2  4.5   0.5 (C − A)
//   10:01  5.0  7.5  4.5   3.0 (B − C)
//   10:02  6.0  5.0   -    1.0 (A − B)
//
// MAX: B 7.5 (hot spot); MIN: A 4.0 (cold spot); means A 5.0, B 5.567,
// C 4.5: B warmest, C coldest; largest spread 3.0 at 10:01 between B and
// C; mean spread 4.5 / 3 = 1.5.
TEST(MappingAnalysisTest, HotAndColdSpotsAndTheSpread)
{
    const Comparison c = Compare({
        Series("A", "A", {{"10:00:00", 4.0f}, {"10:01:00", 5.0f}, {"10:02:00", 6.0f}}),
        Series("B", "B", {{"10:00:00", 4.2f}, {"10:01:00", 7.5f}, {"10:02:00", 5.0f}}),
        Series("C", "C", {{"10:00:00", 4.5f}, {"10:01:00", 4.5f}}),
    });
    const MappingAnalysis a = AnalyseMapping(c);
    EXPECT_EQ(a.hotSpot, 1u);
    EXPECT_EQ(a.coldSpot, 0u);
    EXPECT_EQ(a.hotMean, 1u);
    EXPECT_EQ(a.coldMean, 2u);
    EXPECT_NEAR(a.loggers[1].mean, (4.2 + 7.5 + 5.0) / 3, 1e-6);
    EXPECT_EQ(a.spreadTimes, 3u);
    EXPECT_NEAR(a.maxSpread, 3.0, 1e-6);
    EXPECT_EQ(a.maxSpreadTime, At("10:01:00"));
    EXPECT_EQ(a.maxSpreadHigh, 1u);
    EXPECT_EQ(a.maxSpreadLow, 2u);
    EXPECT_NEAR(a.meanSpread, 1.5, 1e-6);
}

// Without a grid time shared by two loggers there is no spread at all,
// rather than a spread of nothing.
TEST(MappingAnalysisTest, NoSpreadWithoutOverlap)
{
    const MappingAnalysis a = AnalyseMapping(Compare({Series("A", "A", {{"10:00:00", 1}, {"10:01:00", 2}}),
                                                      Series("B", "B", {{"11:00:00", 3}, {"11:01:00", 4}})}));
    EXPECT_FALSE(a.hasSpread());
    EXPECT_EQ(a.hotSpot, 1u);
    EXPECT_EQ(a.coldSpot, 0u);
}

TEST(MappingAnalysisTest, Verdict)
{
    using V = MappingAnalysis::Verdict;
    const auto limitsOf = [](std::map<QByteArray, ChannelLimits> kept) {
        return [kept](const QByteArray& id) {
            LogLimits l;
            if (const auto it = kept.find(id.trimmed()); it != kept.end())
                l.channel[0] = it->second;
            return l;
        };
    };
    const std::vector<LoggerSeries> loggers = {Series("A", "A", {{"10:00:00", 5}, {"10:01:00", 6}}),
                                               Series("B", "B", {{"10:00:00", 7}, {"10:01:00", 9}})};
    const struct {
        const char* what;
        std::map<QByteArray, ChannelLimits> kept;
        V verdict;
        std::vector<size_t> failing, unjudged;
    } cases[] = {
        {"all within", {{"A", Limits(2, 8)}, {"B", Limits(2, 9)}}, V::Pass, {}, {}},
        {"B beyond", {{"A", Limits(2, 8)}, {"B", Limits(2, 8)}}, V::Fail, {1}, {}},
        {"B beyond, A without limits", {{"B", Limits(std::nullopt, 8)}}, V::Fail, {1}, {0}},
        {"A within, B without limits", {{"A", Limits(std::nullopt, 8)}}, V::None, {}, {1}},
        {"no limits", {}, V::None, {}, {0, 1}},
    };
    for (const auto& t : cases) {
        CompareOptions options;
        options.keptLimits = limitsOf(t.kept);
        const MappingAnalysis a = AnalyseMapping(Compare(loggers, options));
        EXPECT_EQ(a.verdict, t.verdict) << t.what;
        EXPECT_EQ(a.failing, t.failing) << t.what;
        EXPECT_EQ(a.unjudged, t.unjudged) << t.what;
    }
}
