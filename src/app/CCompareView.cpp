// The overlay chart of a comparison on screen.
#include "app/CCompareView.h"

#include "compare/Comparison.h"

#include <QMouseEvent>
#include <QPainter>

CCompareView::CCompareView(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking makes move events arrive with no button held, so the read-out can follow the
    // bare pointer across the plot.
    setMouseTracking(true);
    setMinimumSize(480, 320);
    // The paint event always covers the whole widget with the chart image (filled white even
    // without a comparison), so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCompareView::SetComparison(const Comparison* comparison)
{
    comparison_ = comparison;
    // Dropping the image makes the next paint event call Render, and the read-out text is cleared
    // at once because the old pointer position no longer belongs to the new chart.
    chart_ = QImage();
    interaction_.ChartRedrawn();
    emit readoutChanged(QString());
    update();
}

void CCompareView::Render()
{
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 600x400 widget at ratio 2 gives a 1200x800 image, and
    // setting the ratio on it makes drawImage map it back onto 600x400 logical pixels.
    chart_ = QImage(size() * ratio, QImage::Format_RGB32);
    chart_.setDevicePixelRatio(ratio);
    chart_.fill(Qt::white);
    // With no comparison the image stays plain white, layout_ keeps its previous value and
    // drawCount_ does not grow.
    if (!comparison_)
        return;
    QPainter painter(&chart_);
    CompareChartSurface surface;
    surface.rect = rect();
    surface.defaultFont = font();
    // layout_ is what maps the pointer to a time and places the band and the read-out; drawCount_
    // counts only the times the lines were really drawn.
    layout_ = DrawCompareChart(painter, *comparison_, surface);
    ++drawCount_;
}

void CCompareView::paintEvent(QPaintEvent*)
{
    // The lines are drawn again only when the image was dropped or no longer matches the widget's
    // size times the ratio, e.g. after a resize or a move to a screen of another ratio; pointer
    // moves only repaint the overlay.
    if (chart_.isNull() || chart_.size() != size() * devicePixelRatioF())
        Render();
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), chart_);
    if (!comparison_)
        return;
    if (const std::optional<QRect> band = interaction_.band(layout_)) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(QColor(0, 64, 128, 40));
        // Shrinking by one pixel keeps the one-pixel pen outline inside the band's rectangle.
        painter.drawRect(band->adjusted(0, 0, -1, -1));
    }
    if (const std::optional<QPoint> at = interaction_.readoutPoint())
        DrawCompareReadout(painter, layout_, *comparison_, ReadoutAtPointer(*at), *at, font());
}

void CCompareView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The next paint then renders at the new size.
    chart_ = QImage();
    interaction_.ChartRedrawn();
}

CompareReadout CCompareView::ReadoutAtPointer(QPoint at) const
{
    // Needs a comparison set; the pointer's x becomes a time through the layout, then is snapped
    // to the nearest grid time before the read-out is taken.
    return ReadoutAt(*comparison_, NearestGridTime(*comparison_, layout_.TimeAt(at.x())));
}

void CCompareView::Carry(const CompareInteraction::Result& r)
{
    if (r.repaint)
        update();
    const std::optional<QPoint> at = interaction_.readoutPoint();
    // Sent after every mouse result, even one that needs no repaint; the lines are joined by three
    // spaces, which the compare window splits on to show only the first.
    emit readoutChanged(at && comparison_ ? ReadoutLines(*comparison_, ReadoutAtPointer(*at)).join(QStringLiteral("   "))
                                          : QString());
    if (r.zoom)
        emit zoomRequested(r.zoom->from, r.zoom->to);
    if (r.originalView)
        emit originalViewRequested();
}

void CCompareView::mouseMoveEvent(QMouseEvent* event)
{
    Carry(interaction_.PointerMoved(event->position().toPoint(), layout_));
}

void CCompareView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts or ends a band; a right release goes to RightReleased, which may
    // ask for the original view.
    if (event->button() == Qt::LeftButton)
        Carry(interaction_.LeftPressed(event->position().toPoint(), layout_));
}

void CCompareView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Carry(interaction_.LeftReleased(event->position().toPoint(), layout_));
    else if (event->button() == Qt::RightButton)
        Carry(interaction_.RightReleased(event->position().toPoint(), layout_));
}

void CCompareView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Carry(interaction_.PointerLeft());
}
