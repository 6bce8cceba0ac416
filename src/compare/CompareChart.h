// The overlay chart of a comparison: one line per logger over one time axis,
// in the compared unit, with a legend naming each logger.
#pragma once

#include "chart/ChartLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct Comparison;
class QPainter;

// The lines' colours come from the Okabe–Ito palette, chosen to stay apart
// for readers with any common colour-vision deficiency; its yellow is left
// out because it fades on white paper. Seven colours in this order:
// vermillion, blue, bluish green, orange, reddish purple, sky blue, black.
// Loggers 1–7 are drawn solid, 8–14 dashed, 15–21 dotted, 22–28 dash-dotted;
// after 28 the styles come round again.
inline constexpr int CompareColourCount = 7;
enum class LinePattern { Solid, Dashed, Dotted, DashDot };
struct CompareLineStyle {
    QColor colour;
    LinePattern pattern = LinePattern::Solid;
};
CompareLineStyle LineStyleFor(size_t loggerIndex);

struct CompareChartSurface {
    QRect rect;
    // A printed page or PDF: text, lines and dashes are sized from the page
    // rather than from defaultFont, and lines are drawn thicker.
    bool pageMode = false;
    QFont defaultFont;
};

// Where the last drawing put things, for the mouse and for the read-out.
struct CompareChartLayout {
    bool drawable = false;
    QRect R;
    PlotRect plot;
    int64_t t0 = 0, t1 = 0;           // the times at the plot's left and right edge
    double bottom = 0, top = 0;       // the values at the plot's bottom and top edge
    double valueStep = 1;
    int decimals = 0;                 // of the value labels
    QRect legend;                     // the legend's box
    int bodyCell = 0;                 // the text's cell height in pixels
    int lineWidth = 1;
    int dashUnit = 1;

    int XOf(int64_t t) const;
    int YOf(double v) const;
    // The time under column x of the plot (x limited to the plot).
    int64_t TimeAt(int x) const;
};

// Works out the layout of the chart on the surface without drawing.
CompareChartLayout LayoutCompareChart(QPainter& painter, const Comparison& c, const CompareChartSurface& surface);

// Draws the chart: background, title, a header with the range, grid and
// limits, the value and time axes, the plot with one line per logger (a
// logger's line is broken where it has no record for more than two of its
// intervals, or a record holds no number) and the legend. With no logger the
// surface gets the background and a line saying there is nothing to compare.
// The painter is left as it was.
CompareChartLayout DrawCompareChart(QPainter& painter, const Comparison& c, const CompareChartSurface& surface);

// The chart in a new image (RGB32) of that size.
QImage RenderCompareChart(const Comparison& c, QSize size, const QFont& defaultFont);

// The values of every line at one time: each logger's record nearest to it
// within half the logger's interval (half the grid step for a logger with one
// record); nothing where the logger has none that near.
struct CompareReadout {
    int64_t time = 0;
    std::vector<std::optional<float>> values;
};
CompareReadout ReadoutAt(const Comparison& c, int64_t time);
// The grid time nearest to a time (the later of two equally near).
int64_t NearestGridTime(const Comparison& c, int64_t time);

// The texts of a read-out: the time, then "NAME (ID): 4.5 C" or "NAME (ID): -".
QStringList ReadoutLines(const Comparison& c, const CompareReadout& readout);

// Draws the read-out beside the pointer, as a box over the chart with each
// logger's line style: a dotted line down the plot at the read-out's time,
// and the box to its right (to its left where the right has no room).
void DrawCompareReadout(QPainter& painter, const CompareChartLayout& layout, const Comparison& c,
                        const CompareReadout& readout, QPoint pointer, const QFont& font);

// The plot's value text: one decimal ("4.5"), two for values converted from °F.
QString CompareValueText(const Comparison& c, double value);
