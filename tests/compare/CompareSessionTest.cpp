// Zoom, read-out and Original View of the overlay chart, through the mouse
// rules and the session they act on.
#include "compare/CompareInteraction.h"
#include "compare/CompareSession.h"

#include "support/CompareFixtures.h"

#include <gtest/gtest.h>

using namespace comparetest;

namespace {

CompareChartLayout LayoutOf(int64_t t0, int64_t t1)
{
    CompareChartLayout l;
    l.drawable = true;
    l.plot = {100, 50, 700, 450};  // 600 pixels for the span
    l.t0 = t0;
    l.t1 = t1;
    return l;
}

CompareSession TwoLoggers()
{
    return CompareSession(Input({Regular("A", "A", "10:00:00", 60, 61, [](size_t i) { return 4 + i % 3; }),
                                 Regular("B", "B", "10:00:00", 60, 61, [](size_t i) { return 6 - i % 2; })}),
                          CompareOptions{});
}

}  // namespace

// A band from a quarter to half of the plot zooms to that quarter of the
// hour; the session then holds only its records, and Original View the
// whole hour again.
TEST(CompareSessionTest, BandZoomsAndOriginalViewReturns)
{
    CompareSession session = TwoLoggers();
    const CompareChartLayout l = LayoutOf(session.comparison().first, session.comparison().last);
    CompareInteraction mouse;
    EXPECT_TRUE(mouse.LeftPressed(QPoint(400, 200), l).repaint);
    EXPECT_TRUE(mouse.dragging());
    mouse.PointerMoved(QPoint(250, 300), l);
    EXPECT_EQ(*mouse.band(l), QRect(250, 50, 151, 401));
    const CompareInteraction::Result released = mouse.LeftReleased(QPoint(250, 999), l);  // below the plot: still its x
    ASSERT_TRUE(released.zoom.has_value());
    EXPECT_EQ(*released.zoom, (CompareZoom{At("10:15:00"), At("10:30:00")}));
    EXPECT_FALSE(mouse.dragging());

    ASSERT_TRUE(session.ZoomTo(released.zoom->from, released.zoom->to));
    EXPECT_TRUE(session.zoomed());
    EXPECT_EQ(session.comparison().loggers[0].times.size(), 16u);
    EXPECT_EQ(session.comparison().first, At("10:15:00"));
    EXPECT_EQ(session.analysis().loggers[0].records, 16u);

    EXPECT_TRUE(mouse.RightReleased(QPoint(300, 300), l).originalView);
    EXPECT_FALSE(mouse.RightReleased(QPoint(30, 300), l).originalView);  // outside the plot
    session.OriginalView();
    EXPECT_FALSE(session.zoomed());
    EXPECT_EQ(session.comparison().loggers[0].times.size(), 61u);
    EXPECT_EQ(session.analysis().loggers[0].records, 61u);
}

TEST(CompareSessionTest, ClicksAndEmptySpansZoomNowhere)
{
    CompareSession session = TwoLoggers();
    const CompareChartLayout l = LayoutOf(session.comparison().first, session.comparison().last);
    CompareInteraction mouse;
    mouse.LeftPressed(QPoint(300, 200), l);
    EXPECT_FALSE(mouse.LeftReleased(QPoint(301, 200), l).zoom.has_value());  // a click
    EXPECT_FALSE(mouse.LeftPressed(QPoint(50, 200), l).repaint);             // outside the plot
    EXPECT_FALSE(mouse.dragging());
    // A span between two records holds none of them: nothing changes.
    EXPECT_FALSE(session.ZoomTo(At("10:00:10"), At("10:00:50")));
    EXPECT_FALSE(session.ZoomTo(At("10:30:00"), At("10:20:00")));
    EXPECT_FALSE(session.zoomed());
}

// The read-out follows the pointer over the plot and goes when it leaves;
// none is shown while a band is dragged.
TEST(CompareSessionTest, ReadoutFollowsThePointer)
{
    const CompareChartLayout l = LayoutOf(At("10:00:00"), At("11:00:00"));
    CompareInteraction mouse;
    EXPECT_TRUE(mouse.PointerMoved(QPoint(200, 100), l).repaint);
    EXPECT_EQ(mouse.readoutPoint(), QPoint(200, 100));
    EXPECT_EQ(l.TimeAt(200), At("10:10:00"));
    mouse.PointerMoved(QPoint(10, 100), l);
    EXPECT_FALSE(mouse.readoutPoint().has_value());
    mouse.PointerMoved(QPoint(200, 100), l);
    mouse.LeftPressed(QPoint(200, 100), l);
    EXPECT_FALSE(mouse.readoutPoint().has_value());
    EXPECT_TRUE(mouse.PointerLeft().repaint == false);  // the drag goes on outside the view
    EXPECT_TRUE(mouse.dragging());
}
