// The overlay chart drawn into a picture: each logger's line in its style,
// the limits only when every logger has the same, breaks where a logger has
// no records, and the read-out of every line at one time.
#include "compare/CompareChart.h"

#include "support/CompareFixtures.h"
#include "support/GuiTestSupport.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace comparetest;

namespace {

struct Drawn {
    QImage image;
    CompareChartLayout layout;
};

Drawn Draw(const Comparison& c, QSize size = QSize(1200, 700))
{
    Drawn d;
    d.image = QImage(size, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter painter(&d.image);
    CompareChartSurface surface;
    surface.rect = QRect(QPoint(0, 0), size);
    surface.defaultFont = QGuiApplication::font();
    d.layout = DrawCompareChart(painter, c, surface);
    return d;
}

// How many pixels of row y inside the plot have this colour, and in how many
// separate runs.
struct RowInk {
    int pixels = 0;
    int runs = 0;
};
RowInk InkOnRow(const Drawn& d, int y, const QColor& colour)
{
    RowInk ink;
    bool inRun = false;
    for (int x = d.layout.plot.left + 1; x < d.layout.plot.right; ++x) {
        const bool on = d.image.pixelColor(x, y) == colour;
        ink.pixels += on;
        ink.runs += on && !inRun;
        inRun = on;
    }
    return ink;
}

// Flat lines, one per logger at 1, 2, 3 …, a record a minute for an hour.
std::vector<LoggerSeries> FlatLoggers(int n)
{
    std::vector<LoggerSeries> series;
    for (int k = 0; k < n; ++k) {
        const std::string id = "P" + std::to_string(k + 1);
        series.push_back(Regular(id.c_str(), id.c_str(), "10:00:00", 60, 61, [k](size_t) { return k + 1; }));
    }
    return series;
}

}  // namespace

TEST(CompareChartTest, SevenColoursThenDashes)
{
    const struct {
        size_t index;
        QColor colour;
        LinePattern pattern;
    } cases[] = {
        {0, QColor(213, 94, 0), LinePattern::Solid},    {1, QColor(0, 114, 178), LinePattern::Solid},
        {5, QColor(86, 180, 233), LinePattern::Solid},  {6, QColor(0, 0, 0), LinePattern::Solid},
        {7, QColor(213, 94, 0), LinePattern::Dashed},   {13, QColor(0, 0, 0), LinePattern::Dashed},
        {14, QColor(213, 94, 0), LinePattern::Dotted},  {21, QColor(213, 94, 0), LinePattern::DashDot},
        {28, QColor(213, 94, 0), LinePattern::Solid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineStyleFor(c.index).colour, c.colour) << c.index;
        EXPECT_EQ(LineStyleFor(c.index).pattern, c.pattern) << c.index;
    }
    // No two of the first seven share a colour.
    for (size_t a = 0; a < 7; ++a)
        for (size_t b = a + 1; b < 7; ++b)
            EXPECT_NE(LineStyleFor(a).colour, LineStyleFor(b).colour);
}

// Nine loggers: the first seven solid in their colours, the eighth and ninth
// in the first two colours again, dashed.
TEST(CompareChartTest, EachLoggerHasItsLine)
{
    const Comparison c = Compare(FlatLoggers(9));
    const Drawn d = Draw(c);
    ASSERT_TRUE(d.layout.drawable);
    const int width = d.layout.plot.width();
    for (size_t k = 0; k < 9; ++k) {
        const RowInk ink = InkOnRow(d, d.layout.YOf(double(k + 1)), LineStyleFor(k).colour);
        if (k < 7) {
            EXPECT_GT(ink.pixels, width * 9 / 10) << k;
            EXPECT_LE(ink.runs, 2) << k;  // grid lines may cross it
        } else {
            EXPECT_GT(ink.pixels, width / 3) << k;
            EXPECT_LT(ink.pixels, width * 3 / 4) << k;
            EXPECT_GT(ink.runs, 20) << k;  // dashes
        }
    }
}

// A logger without records for more than two of its intervals has a gap in
// its line there; a record holding no number breaks the line too.
TEST(CompareChartTest, LinesBreakWhereRecordsAreMissing)
{
    LoggerSeries gappy = Regular("G", "G", "10:00:00", 60, 61, [](size_t) { return 5; });
    for (size_t i = 20; i < 40; ++i)
        gappy.values[0][i] = Missing;
    const Comparison c = Compare({gappy, Regular("F", "F", "10:00:00", 60, 61, [](size_t) { return 3; })});
    const Drawn d = Draw(c);
    const int y = d.layout.YOf(5);
    const QColor colour = LineStyleFor(0).colour;
    EXPECT_EQ(d.image.pixelColor(d.layout.XOf(At("10:10:00")), y), colour);
    EXPECT_NE(d.image.pixelColor(d.layout.XOf(At("10:30:00")), y), colour);
    EXPECT_EQ(d.image.pixelColor(d.layout.XOf(At("10:50:00")), y), colour);

    LoggerSeries late = Series("L", "L", {{"10:00:00", 5}, {"10:01:00", 5}, {"10:02:00", 5}, {"10:30:00", 5},
                                          {"10:31:00", 5}, {"10:32:00", 5}});
    const Drawn gap = Draw(Compare({late}));
    EXPECT_NE(gap.image.pixelColor(gap.layout.XOf(At("10:15:00")), gap.layout.YOf(5)), colour);
    EXPECT_EQ(gap.image.pixelColor(gap.layout.XOf(At("10:31:00")), gap.layout.YOf(5)), colour);
}

TEST(CompareChartTest, LimitsAreDrawnOnlyWhenEveryLoggerHasThem)
{
    const QColor limitColour(64, 64, 64);
    CompareOptions shared;
    shared.limits = Limits(0.5, 8);
    const Drawn withLimits = Draw(Compare(FlatLoggers(3), shared));
    EXPECT_GT(InkOnRow(withLimits, withLimits.layout.YOf(8), limitColour).runs, 10);
    EXPECT_GT(InkOnRow(withLimits, withLimits.layout.YOf(0.5), limitColour).runs, 10);
    EXPECT_GE(withLimits.layout.top, 8.0);  // the scale reaches the limits

    CompareOptions differing;
    differing.keptLimits = [](const QByteArray& id) {
        LogLimits l;
        l.channel[0] = Limits(2, id.startsWith("P1") ? 8 : 9);
        return l;
    };
    const Drawn without = Draw(Compare(FlatLoggers(3), differing));
    for (int y = without.layout.plot.top + 1; y < without.layout.plot.bottom; ++y)
        ASSERT_EQ(InkOnRow(without, y, limitColour).pixels, 0) << y;
}

TEST(CompareChartTest, NothingToCompareDrawsNoPlot)
{
    const Drawn d = Draw(Compare({}));
    EXPECT_FALSE(d.layout.drawable);
    EXPECT_EQ(d.image.pixelColor(10, 10), QColor(245, 255, 245));
}

// The read-out takes each logger's record within half its interval of the
// time (a logger's later half-interval open, as on the grid), else nothing.
TEST(CompareChartTest, ReadoutOfEveryLineAtOneTime)
{
    const Comparison c = Compare({
        Series("A", "A", {{"10:00:00", 4.0f}, {"10:01:00", 4.5f}, {"10:02:00", 5.0f}}),
        Series("B", "B", {{"10:00:30", 6.0f}, {"10:01:30", 6.5f}, {"10:05:30", 9.0f}}),
    });
    const struct {
        const char* time;
        std::optional<float> a, b;
    } cases[] = {
        {"10:00:00", 4.0f, std::nullopt},  // B's 10:00:30 is half an interval later: it belongs to 10:01
        {"10:00:59", 4.5f, 6.0f},
        {"10:01:00", 4.5f, 6.0f},
        {"10:03:00", std::nullopt, std::nullopt},
        {"10:02:29", 5.0f, std::nullopt},  // B's interval is 60 s: 10:01:30 is too far
    };
    for (const auto& t : cases) {
        const CompareReadout r = ReadoutAt(c, At(t.time));
        EXPECT_EQ(r.values[0], t.a) << t.time;
        EXPECT_EQ(r.values[1], t.b) << t.time;
    }
    const QStringList lines = ReadoutLines(c, ReadoutAt(c, At("10:02:29")));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("2024-03-11 10:02:29"), QStringLiteral("A (A         ): 5.0 C"),
                                  QStringLiteral("B (B         ): -")}));
}

// The time under the pointer and the pixel of a time agree.
TEST(CompareChartTest, TimeAndPixelAgree)
{
    const Drawn d = Draw(Compare(FlatLoggers(2)));
    const CompareChartLayout& l = d.layout;
    EXPECT_EQ(l.TimeAt(l.plot.left), At("10:00:00"));
    EXPECT_EQ(l.TimeAt(l.plot.right), At("11:00:00"));
    EXPECT_EQ(l.TimeAt(l.plot.right + 50), At("11:00:00"));
    for (const char* t : {"10:00:00", "10:17:00", "10:42:00"})
        EXPECT_NEAR(double(l.TimeAt(l.XOf(At(t)))), double(At(t)), 3600.0 / l.plot.width() + 1) << t;
}

TEST(CompareChartTest, PointerTimesSnapToTheGrid)
{
    const Comparison c = Compare(FlatLoggers(2));  // a minute's grid from 10:00
    const struct {
        const char* time;
        const char* grid;
    } cases[] = {{"10:00:00", "10:00:00"}, {"10:00:29", "10:00:00"}, {"10:00:30", "10:01:00"},
                 {"10:42:31", "10:43:00"}, {"09:59:40", "10:00:00"}, {"09:59:20", "09:59:00"}};
    for (const auto& t : cases)
        EXPECT_EQ(NearestGridTime(c, At(t.time)), At(t.grid)) << t.time;
}
