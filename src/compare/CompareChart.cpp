// The overlay chart of a comparison.
#include "compare/CompareChart.h"

#include "chart/CurveDecimation.h"
#include "compare/CompareTime.h"
#include "compare/Comparison.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

const QColor BackgroundColour(245, 255, 245);
const QColor PlotOutlineColour(128, 128, 128);
const QColor GridColour(208, 208, 208);
const QColor FrameColour(0, 64, 128);
const QColor LimitColour(64, 64, 64);

// Okabe–Ito without its yellow, in the order the lines take them.
const std::array<QColor, CompareColourCount> Palette = {
    QColor(213, 94, 0),    // vermillion
    QColor(0, 114, 178),   // blue
    QColor(0, 158, 115),   // bluish green
    QColor(230, 159, 0),   // orange
    QColor(204, 121, 167), // reddish purple
    QColor(86, 180, 233),  // sky blue
    QColor(0, 0, 0),       // black
};

// The on and off lengths of a pattern, in dash units, starting with "on".
std::vector<int> PatternUnits(LinePattern pattern)
{
    switch (pattern) {
    case LinePattern::Solid: return {};
    case LinePattern::Dashed: return {8, 4};
    case LinePattern::Dotted: return {2, 3};
    case LinePattern::DashDot: return {8, 3, 2, 3};
    }
    return {};
}

QPen LinePen(const QColor& colour, int width = 1)
{
    QPen pen(colour, width);
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

// A font of the given cell height (ascent plus descent) in the device's pixels.
QFont WithCellHeight(QFont font, int cellHeight, QPaintDevice* device)
{
    constexpr int Probe = 100;
    font.setPixelSize(Probe);
    const double probeHeight = QFontMetricsF(font, device).height();
    const int pixels = probeHeight > 0 ? qRound(cellHeight * Probe / probeHeight) : cellHeight;
    font.setPixelSize(std::max(1, pixels));
    return font;
}

// Dashes measured along the x axis, so that a busy line keeps its pattern:
// a pixel column is on or off as a whole, from the phase's origin.
class ColumnDashes {
public:
    ColumnDashes(LinePattern pattern, int unit, int origin) : origin_(origin)
    {
        for (const int u : PatternUnits(pattern)) {
            lengths_.push_back(u * unit);
            period_ += u * unit;
        }
    }
    bool solid() const { return lengths_.empty(); }
    bool On(int x) const
    {
        if (solid())
            return true;
        int p = (x - origin_) % period_;
        if (p < 0)
            p += period_;
        for (size_t k = 0; k < lengths_.size(); ++k) {
            if (p < lengths_[k])
                return k % 2 == 0;
            p -= lengths_[k];
        }
        return false;
    }
    // The first column at or after x where the state changes.
    int NextChange(int x) const
    {
        const bool state = On(x);
        int y = x + 1;
        while (On(y) == state && y - x <= period_)
            ++y;
        return y;
    }
    // Draws the polyline's parts that fall on "on" columns.
    void Draw(QPainter& p, const std::vector<QPoint>& points) const
    {
        if (points.empty())
            return;
        if (solid()) {
            p.drawPolyline(points.data(), int(points.size()));
            return;
        }
        if (points.size() == 1) {
            if (On(points[0].x()))
                p.drawPoint(points[0]);
            return;
        }
        for (size_t k = 1; k < points.size(); ++k) {
            const QPoint a = points[k - 1], b = points[k];
            if (a.x() == b.x()) {
                if (On(a.x()))
                    p.drawLine(a, b);
                continue;
            }
            // x grows along the line: draw its pieces over "on" columns.
            const double slope = double(b.y() - a.y()) / double(b.x() - a.x());
            int x = a.x();
            while (x < b.x()) {
                const int change = std::min(NextChange(x), b.x());
                if (On(x)) {
                    const int y0 = a.y() + int(std::lround(slope * (x - a.x())));
                    const int y1 = a.y() + int(std::lround(slope * (change - a.x())));
                    p.drawLine(x, y0, change, y1);
                }
                x = change;
            }
        }
    }

private:
    std::vector<int> lengths_;
    int period_ = 0;
    int origin_ = 0;
};

// A step of 1, 2 or 5 times a power of ten that cuts range into at most
// `divisions` parts.
double NiceStep(double range, int divisions)
{
    const double raw = range / std::max(1, divisions);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw * (1 - 1e-9))
            return m * magnitude;
    return 10 * magnitude;
}

// Steps of the time axis, in seconds.
constexpr int64_t TimeSteps[] = {1,     2,     5,      10,     15,     30,     60,      120,     300,
                                 600,   900,   1800,   3600,   7200,   10800,  21600,   43200,   86400,
                                 172800, 604800, 1209600, 2592000, 7776000, 31536000};

QString TimeOfDay(int64_t t, bool seconds)
{
    const QString text = SecondsText(t);  // "YYYY-MM-DD hh:mm:ss"
    return seconds ? text.mid(11, 8) : text.mid(11, 5);
}

QString DateOf(int64_t t)
{
    QString date = SecondsText(t).left(10);
    date.replace(QLatin1Char('-'), QLatin1Char('/'));
    return date;
}

// One line of text in a box, vertically centred.
void Text(QPainter& p, const QRect& box, Qt::Alignment horizontal, const QString& text)
{
    if (box.width() < 1 || box.height() < 1)
        return;
    p.drawText(box, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

struct Fonts {
    QFont title, body;
};

Fonts FontsFor(QPainter& p, const CompareChartSurface& s, int& bodyCell)
{
    QFont base = s.defaultFont;
    base.setFamily(QStringLiteral("DejaVu Sans"));
    base.setItalic(false);
    base.setUnderline(false);
    bodyCell = s.pageMode ? std::max(8, s.rect.height() / 60)
                          : std::max(8, QFontMetrics(s.defaultFont, p.device()).height());
    Fonts f;
    f.body = WithCellHeight(base, bodyCell, p.device());
    f.title = base;
    f.title.setBold(true);
    f.title = WithCellHeight(f.title, bodyCell * 4 / 3, p.device());
    return f;
}

QString TitleText(const Comparison& c)
{
    const int n = int(c.loggers.size());
    return QStringLiteral("Comparison of %1 logger%2: %3 (%4)")
        .arg(n)
        .arg(n == 1 ? QString() : QStringLiteral("s"))
        .arg(c.KindName(), QString::fromStdString(c.unitText));
}

QString RangeText(const Comparison& c)
{
    return QStringLiteral("FROM: %1,  TO: %2,  GRID: %3")
        .arg(SecondsText(c.first), SecondsText(c.last), SpanText(c.gridSeconds));
}

QString LimitsText(const Comparison& c)
{
    const QString unit = QString::fromStdString(c.unitText);
    QString text;
    if (c.sharedLimits) {
        const auto side = [&](const std::optional<double>& v) {
            return v ? CompareValueText(c, *v) : QStringLiteral("none");
        };
        text = QStringLiteral("LIMITS: low %1, high %2 %3").arg(side(c.sharedLimits->low), side(c.sharedLimits->high), unit);
    } else {
        const bool any = std::any_of(c.loggers.begin(), c.loggers.end(),
                                     [](const ComparedLogger& l) { return l.limits.low || l.limits.high; });
        text = any ? QStringLiteral("LIMITS: not the same for every logger; not drawn") : QStringLiteral("LIMITS: none");
    }
    if (c.HasNote(CompareNote::Converted))
        text += QStringLiteral(".  F values converted to C.");
    if (c.loggers.size() > 1 && !c.overlaps())
        text += QStringLiteral(".  The loggers' records do not overlap in time.");
    return text;
}

// The pieces of a logger's records between breaks: a gap of more than two
// intervals, or a record without a number.
template <typename Piece>
void ForEachPiece(const ComparedLogger& l, int64_t fallbackInterval, Piece piece)
{
    const int64_t interval = l.intervalSeconds > 0 ? l.intervalSeconds : fallbackInterval;
    const size_t n = l.times.size();
    size_t start = 0;
    while (start < n) {
        while (start < n && !std::isfinite(l.values[start]))
            ++start;
        if (start >= n)
            break;
        size_t end = start + 1;
        while (end < n && std::isfinite(l.values[end]) && l.times[end] - l.times[end - 1] <= 2 * interval)
            ++end;
        piece(start, end);
        start = end;
    }
}


// The pixel columns of a dense piece of a line (records in time order, at
// least one per column): each column's span runs from the highest to the
// lowest of its records and the last point of the column before, so that the
// spans join up; columns skipped between two records get the straight line
// between them. Columns off in the dash pattern are left out. Only a column's
// extreme values are turned into pixels.
void ColumnSpans(const CompareChartLayout& l, const int64_t* times, const float* values, size_t n,
                 const ColumnDashes& dashes, std::vector<QRect>& spans)
{
    const int w = std::max(1, l.lineWidth);
    const auto addSpan = [&](int x, int top, int bottom) {
        if (dashes.On(x))
            spans.emplace_back(x - (w - 1) / 2, top - (w - 1) / 2, w, bottom - top + w);
    };
    // The first time that falls right of column x; records before it are in
    // column x or left of it. Worked out once per column, so that most
    // records are only compared with it.
    const auto columnEnd = [&](int x) {
        int64_t t = l.t0 + int64_t(double(x + 1 - l.plot.left) * double(l.t1 - l.t0) / l.plot.width());
        while (l.XOf(t) > x)
            --t;
        while (l.XOf(t) <= x)
            ++t;
        return t;
    };
    int x = l.XOf(times[0]);
    float low = values[0], high = values[0];
    int joinY = l.YOf(values[0]);  // the last point of the column before (the first point for the first column)
    size_t i = 1;
    for (;;) {
        // Take in the column's further records.
        const int64_t end = columnEnd(x);
        while (i < n && times[i] < end) {
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
            ++i;
        }
        const int top = std::min(l.YOf(high), joinY);
        const int bottom = std::max(l.YOf(low), joinY);
        addSpan(x, top, bottom);
        const int lastY = l.YOf(values[i - 1]);
        if (i >= n)
            break;
        const int next = l.XOf(times[i]);
        const int nextY = l.YOf(values[i]);
        // Columns between two records: the line between them, column by column.
        for (int gx = x + 1; gx < next; ++gx) {
            const int y = lastY + int(std::lround(double(nextY - lastY) * (gx - x) / double(next - x)));
            const int previous = lastY + int(std::lround(double(nextY - lastY) * (gx - 1 - x) / double(next - x)));
            addSpan(gx, std::min(y, previous), std::max(y, previous));
            joinY = y;
        }
        if (next == x + 1)
            joinY = lastY;
        x = next;
        low = high = values[i];
        ++i;
    }
}

}  // namespace

CompareLineStyle LineStyleFor(size_t index)
{
    static constexpr LinePattern Patterns[] = {LinePattern::Solid, LinePattern::Dashed, LinePattern::Dotted,
                                               LinePattern::DashDot};
    return {Palette[index % CompareColourCount], Patterns[(index / CompareColourCount) % 4]};
}

QString CompareValueText(const Comparison& c, double value)
{
    const bool converted =
        std::any_of(c.loggers.begin(), c.loggers.end(), [](const ComparedLogger& l) { return l.converted; });
    return QString::number(value, 'f', converted ? 2 : 1);
}

int CompareChartLayout::XOf(int64_t t) const
{
    if (t1 <= t0)
        return plot.left + plot.width() / 2;
    return TruncPixel(plot.left + double(t - t0) * plot.width() / double(t1 - t0));
}

int CompareChartLayout::YOf(double v) const
{
    if (top <= bottom || !std::isfinite(v))
        return plot.bottom;
    return TruncPixel(plot.bottom - (v - bottom) / (top - bottom) * plot.height());
}

int64_t CompareChartLayout::TimeAt(int x) const
{
    x = std::clamp(x, plot.left, plot.right);
    if (plot.width() <= 0)
        return t0;
    return t0 + int64_t(std::llround(double(x - plot.left) * double(t1 - t0) / plot.width()));
}

CompareChartLayout LayoutCompareChart(QPainter& p, const Comparison& c, const CompareChartSurface& s)
{
    CompareChartLayout l;
    l.R = s.rect;
    const Fonts fonts = FontsFor(p, s, l.bodyCell);
    const int bc = l.bodyCell;
    const QFontMetrics body(fonts.body, p.device());
    const QFontMetrics title(fonts.title, p.device());
    l.lineWidth = s.pageMode ? std::max(1, s.rect.height() / 800) : 1;
    l.dashUnit = std::max(1, s.pageMode ? s.rect.height() / 500 : bc / 8);
    if (c.empty())
        return l;

    const int margin = std::max(2, std::min(s.rect.width(), s.rect.height()) / 200);
    const int left = s.rect.left() + margin, right = s.rect.left() + s.rect.width() - margin;
    const int headerBottom = s.rect.top() + margin + title.height() * 3 / 2 + 2 * body.height() + bc / 2;

    // The legend: a swatch and "NAME (ID)" per logger, in as many columns as
    // the plot's height needs, at most a third of the width.
    const int entryHeight = bc * 3 / 2;
    const int swatch = bc * 4;
    int textWidth = 0;
    for (const ComparedLogger& logger : c.loggers)
        textWidth = std::max(textWidth, body.horizontalAdvance(logger.Label()));
    const int columnWidth = swatch + bc / 2 + textWidth + bc;
    const int plotTop = headerBottom + bc / 2;
    const int plotBottom = s.rect.top() + s.rect.height() - margin - 2 * body.height() - bc / 2;
    const int rowsFit = std::max(1, (plotBottom - plotTop) / entryHeight);
    const int columns = int((c.loggers.size() + size_t(rowsFit) - 1) / size_t(rowsFit));
    const int legendWidth = std::min(columns * columnWidth, s.rect.width() / 3);
    l.legend = QRect(right - legendWidth, plotTop, legendWidth,
                     int(std::min<size_t>(c.loggers.size(), size_t(rowsFit))) * entryHeight);

    // The value scale: every value and the drawn limits, a little room above
    // and below, in steps of 1, 2 or 5.
    double lo = c.lowest ? double(*c.lowest) : std::numeric_limits<double>::infinity();
    double hi = c.highest ? double(*c.highest) : -std::numeric_limits<double>::infinity();
    if (c.sharedLimits) {
        for (const std::optional<double>& limit : {c.sharedLimits->low, c.sharedLimits->high})
            if (limit) {
                lo = std::min(lo, *limit);
                hi = std::max(hi, *limit);
            }
    }
    if (!std::isfinite(lo)) {
        lo = 0;
        hi = 1;
    }
    if (hi - lo < 1e-6) {
        lo -= 1;
        hi += 1;
    }
    const double pad = (hi - lo) * 0.05;
    const int divisions = std::clamp((plotBottom - plotTop) / std::max(1, bc * 5 / 2), 3, 10);
    l.valueStep = NiceStep(hi - lo + 2 * pad, divisions);
    l.bottom = std::floor((lo - pad) / l.valueStep) * l.valueStep;
    l.top = std::ceil((hi + pad) / l.valueStep) * l.valueStep;
    l.decimals = l.valueStep >= 1 ? 0 : int(std::ceil(-std::log10(l.valueStep) - 1e-9));

    int labelWidth = 0;
    for (double v = l.bottom; v <= l.top + l.valueStep / 2; v += l.valueStep)
        labelWidth = std::max(labelWidth, body.horizontalAdvance(QString::number(v, 'f', l.decimals)));
    const int plotLeft = left + body.height() + bc / 2 + labelWidth + bc / 2;
    const int plotRight = l.legend.left() - bc;
    l.plot = {plotLeft, plotTop, plotRight, plotBottom};
    l.t0 = c.first;
    l.t1 = c.last;
    if (l.t1 <= l.t0) {  // one time: half a grid step either side
        l.t0 -= std::max<int64_t>(1, c.gridSeconds / 2);
        l.t1 += std::max<int64_t>(1, c.gridSeconds / 2);
    }
    l.drawable = l.plot.width() > 10 && l.plot.height() > 10;
    return l;
}

CompareChartLayout DrawCompareChart(QPainter& p, const Comparison& c, const CompareChartSurface& s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    const CompareChartLayout l = LayoutCompareChart(p, c, s);
    int bodyCell = 0;
    const Fonts fonts = FontsFor(p, s, bodyCell);
    const QFontMetrics body(fonts.body, p.device());
    const QFontMetrics title(fonts.title, p.device());
    const QRect& R = s.rect;
    const int bc = l.bodyCell;
    const int margin = std::max(2, std::min(R.width(), R.height()) / 200);

    p.setPen(Qt::NoPen);
    p.setBrush(BackgroundColour);
    p.drawRect(R);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);

    if (c.empty() || !l.drawable) {
        p.setFont(fonts.body);
        Text(p, R, Qt::AlignHCenter,
             c.empty() ? QStringLiteral("No logger to compare.") : QStringLiteral("The chart needs more room."));
        p.restore();
        return l;
    }

    // Title and header.
    const int textLeft = R.left() + margin;
    const int textWidth = R.width() - 2 * margin;
    int y = R.top() + margin;
    p.setFont(fonts.title);
    Text(p, QRect(textLeft, y, textWidth, title.height() * 3 / 2), Qt::AlignHCenter, TitleText(c));
    y += title.height() * 3 / 2;
    p.setFont(fonts.body);
    Text(p, QRect(textLeft, y, textWidth, body.height()), Qt::AlignLeft, RangeText(c));
    y += body.height();
    Text(p, QRect(textLeft, y, textWidth, body.height()), Qt::AlignLeft, LimitsText(c));

    // Plot area, grid and value axis.
    const PlotRect& P = l.plot;
    p.setPen(LinePen(PlotOutlineColour));
    p.setBrush(Qt::white);
    p.drawRect(QRect(P.left, P.top, P.width(), P.height()));
    p.setBrush(Qt::NoBrush);
    const int tick = std::max(3, bc / 3);
    for (double v = l.bottom; v <= l.top + l.valueStep / 2; v += l.valueStep) {
        const int yv = l.YOf(v);
        if (v > l.bottom + l.valueStep / 2) {
            p.setPen(LinePen(GridColour));
            p.drawLine(P.left + 1, yv, P.right - 1, yv);
        }
        p.setPen(LinePen(Qt::black));
        p.drawLine(P.left - tick, yv, P.left, yv);
        Text(p, BoxFromEdges(R.left(), yv - body.height(), P.left - tick - bc / 4, yv + body.height()), Qt::AlignRight,
             QString::number(v, 'f', l.decimals));
    }
    // The axis title, reading upwards at the left edge.
    {
        const QString axis = QStringLiteral("%1 (%2)").arg(c.KindName(), QString::fromStdString(c.unitText));
        p.save();
        p.translate(R.left() + margin, (P.top + P.bottom) / 2 + body.horizontalAdvance(axis) / 2);
        p.rotate(-90);
        p.drawText(QPoint(0, body.ascent()), axis);
        p.restore();
    }

    // Time axis: the shortest step whose labels do not run into each other;
    // a time under each tick, the date under the first tick of each day.
    const int64_t span = std::max<int64_t>(1, l.t1 - l.t0);
    const int labelRoom = body.horizontalAdvance(QStringLiteral("00:00:00")) * 3 / 2;
    int64_t step = TimeSteps[std::size(TimeSteps) - 1];
    for (const int64_t candidate : TimeSteps)
        if (double(candidate) * P.width() / double(span) >= labelRoom) {
            step = candidate;
            break;
        }
    const bool withSeconds = step < 60;
    const bool daily = step >= 86400;
    const int timeRow = P.bottom + tick + 1;
    const int dateRow = timeRow + body.height();
    QString lastDate;
    int lastDateRight = std::numeric_limits<int>::min();
    const int64_t firstTick = (l.t0 / step + (l.t0 % step > 0 ? 1 : 0)) * step;
    for (int64_t t = firstTick; t <= l.t1; t += step) {
        const int x = l.XOf(t);
        if (x > P.left && x < P.right) {
            p.setPen(LinePen(GridColour));
            p.drawLine(x, P.top + 1, x, P.bottom - 1);
        }
        p.setPen(LinePen(Qt::black));
        p.drawLine(x, P.bottom, x, P.bottom + tick);
        const int half = labelRoom / 2;
        if (!daily)
            Text(p, QRect(x - half, timeRow, 2 * half, body.height()), Qt::AlignHCenter, TimeOfDay(t, withSeconds));
        const QString date = DateOf(t);
        const int dateWidth = body.horizontalAdvance(date);
        if ((date != lastDate || daily) && x - dateWidth / 2 > lastDateRight + bc / 2) {
            Text(p, QRect(x - dateWidth, daily ? timeRow : dateRow, 2 * dateWidth, body.height()), Qt::AlignHCenter,
                 date);
            lastDate = date;
            lastDateRight = x + dateWidth / 2;
        }
    }

    // Limits that every logger shares: dashed lines with their value at the right end.
    p.setClipRect(QRect(P.left, P.top, P.width() + 1, P.height() + 1));
    if (c.sharedLimits) {
        p.setPen(LinePen(LimitColour, l.lineWidth));
        const ColumnDashes dashes(LinePattern::Dashed, l.dashUnit, P.left);
        for (const std::optional<double>& limit : {c.sharedLimits->low, c.sharedLimits->high}) {
            if (!limit || *limit < l.bottom || *limit > l.top)
                continue;
            const int yl = l.YOf(*limit);
            dashes.Draw(p, {QPoint(P.left, yl), QPoint(P.right, yl)});
            Text(p, QRect(P.right - 20 * bc, yl - body.height() - 1, 20 * bc - bc / 2, body.height()), Qt::AlignRight,
                 QStringLiteral("%1 %2").arg(limit == c.sharedLimits->high ? QStringLiteral("high") : QStringLiteral("low"),
                                             CompareValueText(c, *limit)));
        }
    }

    // One line per logger, in its colour and pattern. Where a piece has at
    // least a record per pixel column the line is drawn as one vertical span
    // per column, from its highest to its lowest point (joined to the column
    // before); sparser pieces are drawn as lines through their records.
    CurvePolyline curve(true);
    std::vector<QRect> spans;
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const ComparedLogger& logger = c.loggers[k];
        const CompareLineStyle style = LineStyleFor(k);
        p.setPen(LinePen(style.colour, l.lineWidth));
        const ColumnDashes dashes(style.pattern, l.dashUnit, P.left);
        spans.clear();
        ForEachPiece(logger, c.gridSeconds, [&](size_t b, size_t e) {
            const int64_t* times = logger.times.data() + b;
            const float* values = logger.values.data() + b;
            const size_t n = e - b;
            const int columns = l.XOf(times[n - 1]) - l.XOf(times[0]) + 1;
            if (n >= 2 && n >= size_t(columns)) {
                ColumnSpans(l, times, values, n, dashes, spans);
                return;
            }
            const std::vector<QPoint>& points = curve.Build(
                uint32_t(n), values, [&](uint32_t j) { return l.XOf(times[j]); }, [&](float v) { return l.YOf(v); });
            if (points.size() == 1) {
                // A lone record: a small square, so that it shows at all.
                const QPoint q = points[0];
                const int r = std::max(1, l.lineWidth);
                p.fillRect(QRect(q.x() - r, q.y() - r, 2 * r + 1, 2 * r + 1), style.colour);
            } else {
                dashes.Draw(p, points);
            }
        });
        if (!spans.empty()) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(style.colour);
            p.drawRects(spans.data(), int(spans.size()));
            p.restore();
        }
    }
    p.setClipping(false);

    // The frame over the lines' ends.
    p.setPen(LinePen(FrameColour, std::max(2, l.lineWidth)));
    p.drawRect(QRect(P.left - 1, P.top, P.width() + 1, P.height()));

    // The legend.
    p.setFont(fonts.body);
    const int entryHeight = bc * 3 / 2;
    const int swatch = bc * 4;
    const int rows = std::max(1, l.legend.height() / entryHeight);
    const int columnWidth = l.legend.width() / std::max(1, int((c.loggers.size() + size_t(rows) - 1) / size_t(rows)));
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const int column = int(k) / rows, row = int(k) % rows;
        const int x = l.legend.left() + column * columnWidth;
        const int ye = l.legend.top() + row * entryHeight;
        const CompareLineStyle style = LineStyleFor(k);
        p.setPen(LinePen(style.colour, std::max(2, l.lineWidth)));
        const ColumnDashes dashes(style.pattern, l.dashUnit, x);
        dashes.Draw(p, {QPoint(x, ye + entryHeight / 2), QPoint(x + swatch, ye + entryHeight / 2)});
        p.setPen(Qt::black);
        // A label too long for its column loses its middle, keeping the identity at its end.
        const int room = columnWidth - swatch - bc / 2;
        Text(p, QRect(x + swatch + bc / 2, ye, room, entryHeight), Qt::AlignLeft,
             body.elidedText(c.loggers[k].Label(), Qt::ElideMiddle, room - bc / 2));
    }
    p.restore();
    return l;
}

QImage RenderCompareChart(const Comparison& c, QSize size, const QFont& defaultFont)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    CompareChartSurface surface;
    surface.rect = QRect(QPoint(0, 0), size);
    surface.defaultFont = defaultFont;
    DrawCompareChart(painter, c, surface);
    return image;
}

CompareReadout ReadoutAt(const Comparison& c, int64_t time)
{
    CompareReadout r;
    r.time = time;
    r.values.resize(c.loggers.size());
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const ComparedLogger& l = c.loggers[k];
        const int64_t interval = l.intervalSeconds > 0 ? l.intervalSeconds : c.gridSeconds;
        // The nearest record: the first at or after the time, or the one before it.
        const auto at = std::lower_bound(l.times.begin(), l.times.end(), time);
        std::optional<size_t> best;
        int64_t bestDistance = 0;
        for (const auto it : {at - (at != l.times.begin() ? 1 : 0), at}) {
            if (it == l.times.end())
                continue;
            const int64_t d = std::llabs(*it - time);
            if (!best || d < bestDistance) {
                best = size_t(it - l.times.begin());
                bestDistance = d;
            }
        }
        // Within half an interval, the later side open, as on the grid.
        if (best && 2 * (l.times[*best] - time) < interval && 2 * (time - l.times[*best]) <= interval &&
            std::isfinite(l.values[*best]))
            r.values[k] = l.values[*best];
    }
    return r;
}

int64_t NearestGridTime(const Comparison& c, int64_t time)
{
    const int64_t step = c.gridSeconds > 0 ? c.gridSeconds : 1;
    const int64_t offset = time - c.first;
    int64_t k = offset / step;
    if (offset % step < 0)
        --k;  // floor for times before the first record
    if (2 * (offset - k * step) >= step)
        ++k;
    return c.first + k * step;
}

QStringList ReadoutLines(const Comparison& c, const CompareReadout& r)
{
    QStringList lines{SecondsText(r.time)};
    const QString unit = QString::fromStdString(c.unitText);
    for (size_t k = 0; k < c.loggers.size(); ++k)
        lines << QStringLiteral("%1: %2").arg(c.loggers[k].Label(),
                                              r.values[k] ? CompareValueText(c, *r.values[k]) + QLatin1Char(' ') + unit
                                                          : QStringLiteral("-"));
    return lines;
}

void DrawCompareReadout(QPainter& p, const CompareChartLayout& l, const Comparison& c, const CompareReadout& r,
                        QPoint pointer, const QFont& font)
{
    if (!l.drawable)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen dotted(Qt::black, 1, Qt::DotLine);
    p.setPen(dotted);
    const int x = std::clamp(l.XOf(r.time), l.plot.left, l.plot.right);
    p.drawLine(x, l.plot.top, x, l.plot.bottom);

    p.setFont(font);
    const QFontMetrics m(font, p.device());
    const QStringList lines = ReadoutLines(c, r);
    const int swatch = m.height() * 2;
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, m.horizontalAdvance(line));
    const int pad = m.height() / 3;
    const QSize box(width + swatch + 3 * pad, int(lines.size()) * m.height() + 2 * pad);
    int left = x + m.height();
    if (left + box.width() > l.R.left() + l.R.width())
        left = x - m.height() - box.width();
    int top = std::clamp(pointer.y() - box.height() / 2, l.R.top(), std::max(l.R.top(), l.R.bottom() - box.height()));
    const QRect frame(QPoint(left, top), box);
    p.setPen(QPen(PlotOutlineColour, 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(frame);
    for (int k = 0; k < lines.size(); ++k) {
        const int yl = top + pad + k * m.height();
        int textLeft = left + pad;
        if (k > 0) {
            const CompareLineStyle style = LineStyleFor(size_t(k - 1));
            p.setPen(LinePen(style.colour, 2));
            ColumnDashes(style.pattern, std::max(1, m.height() / 8), left + pad)
                .Draw(p, {QPoint(left + pad, yl + m.height() / 2), QPoint(left + pad + swatch, yl + m.height() / 2)});
            textLeft += swatch + pad;
        }
        p.setPen(Qt::black);
        p.drawText(QRect(textLeft, yl, width + pad, m.height()), Qt::AlignLeft | Qt::AlignVCenter, lines[k]);
    }
    p.restore();
}
