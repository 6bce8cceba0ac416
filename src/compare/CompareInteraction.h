// What the overlay chart does with the mouse: the read-out of every line at
// the pointer, a band dragged with the left button that zooms to its time
// span, and a right click that goes back to the whole range.
#pragma once

#include "compare/CompareChart.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

// The time span a finished band asks for, both ends included.
struct CompareZoom {
    int64_t from = 0;
    int64_t to = 0;
    bool operator==(const CompareZoom&) const = default;
};

// The rules apart from any widget: the view passes each event with the layout
// of its latest drawing and carries out what comes back; it asks for the band
// and the pointer to draw them above the chart.
class CompareInteraction {
public:
    struct Result {
        bool repaint = false;              // the band or the read-out changed
        std::optional<CompareZoom> zoom;   // a band with width was let go
        bool originalView = false;         // a right click in the plot
    };

    Result PointerMoved(QPoint p, const CompareChartLayout& layout);
    Result PointerLeft();
    Result LeftPressed(QPoint p, const CompareChartLayout& layout);
    Result LeftReleased(QPoint p, const CompareChartLayout& layout);
    Result RightReleased(QPoint p, const CompareChartLayout& layout);
    // The chart was drawn anew: the band and the pointer's read-out are gone.
    void ChartRedrawn();

    bool dragging() const { return dragging_; }
    // The band being dragged, spanning the plot's height; none when not dragging.
    std::optional<QRect> band(const CompareChartLayout& layout) const;
    // Where the read-out is shown; none while dragging or outside the plot.
    std::optional<QPoint> readoutPoint() const { return pointer_; }

    static bool InPlot(QPoint p, const CompareChartLayout& layout);

private:
    bool dragging_ = false;
    int anchorX_ = 0;
    int currentX_ = 0;
    std::optional<QPoint> pointer_;
};
