// What the overlay chart does with the mouse.
#include "compare/CompareInteraction.h"

#include <algorithm>
#include <cstdlib>

bool CompareInteraction::InPlot(QPoint p, const CompareChartLayout& l)
{
    return l.drawable && l.plot.contains(p.x(), p.y());
}

CompareInteraction::Result CompareInteraction::PointerMoved(QPoint p, const CompareChartLayout& l)
{
    Result r;
    // While dragging, the pointer only moves the band's free edge, held inside the plot, and the
    // read-out stays hidden.
    if (dragging_) {
        const int x = std::clamp(p.x(), l.plot.left, l.plot.right);
        r.repaint = x != currentX_;
        currentX_ = x;
        return r;
    }
    const std::optional<QPoint> pointer = InPlot(p, l) ? std::optional<QPoint>(p) : std::nullopt;
    // Leaving the plot turns the pointer into nullopt; a repaint is asked only when the pointer
    // changed.
    r.repaint = pointer != pointer_;
    pointer_ = pointer;
    return r;
}

CompareInteraction::Result CompareInteraction::PointerLeft()
{
    Result r;
    // Leaving the widget mid-drag keeps the drag, so a release outside can still finish the band.
    if (!dragging_) {
        r.repaint = pointer_.has_value();
        pointer_.reset();
    }
    return r;
}

CompareInteraction::Result CompareInteraction::LeftPressed(QPoint p, const CompareChartLayout& l)
{
    Result r;
    // A press outside the plot, or on a plot spanning no time, starts no band.
    if (!InPlot(p, l) || l.t1 <= l.t0)
        return r;
    dragging_ = true;
    anchorX_ = currentX_ = p.x();
    // The read-out is dropped while the band is shown.
    pointer_.reset();
    r.repaint = true;
    return r;
}

CompareInteraction::Result CompareInteraction::LeftReleased(QPoint p, const CompareChartLayout& l)
{
    Result r;
    if (!dragging_)
        return r;
    dragging_ = false;
    r.repaint = true;
    // Clamping keeps both ends of the band on plot columns that TimeAt can map.
    const int x = std::clamp(p.x(), l.plot.left, l.plot.right);
    // A click, or a band narrower than a few pixels, zooms nowhere.
    if (std::abs(x - anchorX_) < 3)
        return r;
    const int a = std::min(anchorX_, x), b = std::max(anchorX_, x);
    const CompareZoom zoom{l.TimeAt(a), l.TimeAt(b)};
    // Two columns can map to the same time, and then no zoom is asked for.
    if (zoom.from < zoom.to)
        r.zoom = zoom;
    return r;
}

CompareInteraction::Result CompareInteraction::RightReleased(QPoint p, const CompareChartLayout& l)
{
    Result r;
    // A right click during a drag does nothing, so the drag is not cut short.
    if (InPlot(p, l) && !dragging_) {
        r.originalView = true;
        r.repaint = true;
        pointer_.reset();
    }
    return r;
}

void CompareInteraction::ChartRedrawn()
{
    pointer_.reset();
}

std::optional<QRect> CompareInteraction::band(const CompareChartLayout& l) const
{
    if (!dragging_)
        return std::nullopt;
    const int a = std::min(anchorX_, currentX_), b = std::max(anchorX_, currentX_);
    // The +1 on width and height includes both edge columns and the bottom row.
    return QRect(a, l.plot.top, b - a + 1, l.plot.height() + 1);
}
