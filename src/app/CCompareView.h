// The overlay chart of a comparison on screen, with the read-out of every
// line at the pointer and a band dragged to zoom.
#pragma once

#include "compare/CompareChart.h"
#include "compare/CompareInteraction.h"

#include <QImage>
#include <QWidget>

struct Comparison;

// Keeps the drawn chart in an image at the widget's size and paints the band
// and the read-out above it, so that moving the pointer never draws the
// lines again. CompareInteraction decides what the mouse does.
class CCompareView : public QWidget {
    Q_OBJECT
public:
    explicit CCompareView(QWidget* parent = nullptr);

    // The comparison to show; it must outlive the view or be replaced.
    void SetComparison(const Comparison* comparison);
    const CompareChartLayout& layout() const { return layout_; }
    const CompareInteraction& interaction() const { return interaction_; }
    int drawCount() const { return drawCount_; }

signals:
    // A band was dragged across this span of time.
    void zoomRequested(qint64 from, qint64 to);
    // A right click in the plot: back to the whole range.
    void originalViewRequested();
    // The read-out's first line (the time under the pointer), empty when none.
    void readoutChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Render();
    void Carry(const CompareInteraction::Result& result);
    // The read-out at the grid time nearest to the pointer.
    CompareReadout ReadoutAtPointer(QPoint at) const;

    const Comparison* comparison_ = nullptr;
    QImage chart_;
    CompareChartLayout layout_;
    CompareInteraction interaction_;
    int drawCount_ = 0;
};
