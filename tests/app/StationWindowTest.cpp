// Logger > Receiving Station...: the station's window with its list of
// today's loggers, and the window's logger commands grey while it runs.
#include "AppTestEnv.h"

#include "app/CMainFrame.h"
#include "app/CStationWindow.h"
#include "app/Commands.h"
#include "support/FakeStationLink.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

#include <deque>

using namespace apptest;

namespace {

using stationtest::FakeLogger;
using stationtest::FakeStationLink;

// Adds nothing to StartedApp. Each test calls Start() before it touches frame.
class StationWindowTest : public StartedApp {};

TEST_F(StationWindowTest, ConnectAndDownloadAreGreyWhileTheStationRuns)
{
    Start();
    // Actions are looked up by command id in the frame's command bars. The test asserts that
    // station is not null but uses connect without checking it.
    QAction* connect = frame->commandBars().action(cmd::Connect);
    QAction* station = frame->commandBars().action(cmd::ReceivingStation);
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(connect->isEnabled());
    // The window is opened through OnCommand, the same command id as the menu item. Afterwards
    // frame->station() returns the window that was opened.
    frame->OnCommand(cmd::ReceivingStation);
    CStationWindow* window = frame->station();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // The start button toggles: this click starts the station and the one below stops it. While
    // the station runs, Connect and Download are grey, but Receiving Station stays enabled so the
    // window can still be reached.
    window->startButton()->click();
    EXPECT_TRUE(window->running());
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(frame->commandBars().action(cmd::Download)->isEnabled());
    EXPECT_TRUE(station->isEnabled());

    window->startButton()->click();
    // Stopping does not finish at once. Connect comes back only after running() is false and the
    // runner has been released, so the test waits for both.
    ASSERT_TRUE(guitest::WaitUntil([&] { return !window->running() && window->runner() == nullptr; }));
    EXPECT_TRUE(connect->isEnabled());
}

// Closing the program while the station runs lets the station stop first,
// so that a download in hand is kept rather than lost with the window.
TEST_F(StationWindowTest, TheProgramClosesOnlyOnceTheStationHasStopped)
{
    Start(QString(), true);
    frame->OnCommand(cmd::ReceivingStation);
    CStationWindow* window = frame->station();
    window->Start();
    ASSERT_TRUE(window->running());
    // The first close() is refused and the frame stays visible. The frame then hides on its own
    // once the station has stopped, and by then the runner is gone.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(guitest::WaitUntil([&] { return !frame->isVisible(); }));
    EXPECT_EQ(window->runner(), nullptr);
}

TEST_F(StationWindowTest, EachLoggerHasARowWithItsStatusRecordsAndFiles)
{
    Start();
    // The deque is shared so that the links lambda, copied into the context, hands out one fake
    // logger per call in device order: whole for ttyUSB0, pulled for ttyUSB1, silent for ttyUSB2.
    // pop_front means a fourth call would find the deque empty.
    auto loggers = std::make_shared<std::deque<FakeLogger>>();
    // A default FakeLogger gives the full download checked in row 0: "ROOM (CR00000042)" with 300
    // records.
    FakeLogger whole;
    FakeLogger pulled;
    pulled.name = "SHELF";
    pulled.id = "CR00000051";
    // Ends this download after 120 records, which is shown as "Partial — cable pulled" with 120 in
    // the records column.
    pulled.pulledAfter = 120;
    FakeLogger silent;
    // A logger that never answers identification is shown as "Not a logger".
    silent.identify = LinkFailure::TimedOut;
    *loggers = {whole, pulled, silent};
    CStationWindow::Context context;
    // The journal is kept under this folder, which lets the second window at the end read today's
    // rows back.
    context.programFolder = homePath();
    context.links = [loggers]() -> std::unique_ptr<IStationLink> {
        auto link = std::make_unique<FakeStationLink>(loggers->front());
        loggers->pop_front();
        return link;
    };
    auto window = std::make_unique<CStationWindow>(context);
    window->Start();
    for (const char* device : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}) {
        PortRecord record;
        record.path = QString::fromLatin1(device);
        // Each DeviceAppeared asks context.links for a new link, so each port takes the next fake
        // logger.
        window->runner()->DeviceAppeared(record);
    }
    QTableWidget* table = window->table();
    // Returns an empty string for a missing cell, so the waits can poll before rows and items
    // exist.
    const auto text = [table](int row, int column) {
        return table->item(row, column) ? table->item(row, column)->text() : QString();
    };
    // All three rows must be there, with the failed identification and the partial download
    // settled. The streamed texts show where the wait stopped if it times out.
    ASSERT_TRUE(guitest::WaitUntil([&] { return table->rowCount() == 3 && text(2, 2) == "Not a logger" && text(1, 2).startsWith("Partial"); }))
        << text(0, 2).toStdString() << " | " << text(1, 2).toStdString() << " | " << text(2, 2).toStdString();
    // The whole download of 300 records finishes after the others, so it gets a separate wait.
    ASSERT_TRUE(guitest::WaitUntil([&] { return text(0, 2).startsWith("Done"); })) << text(0, 2).toStdString();
    EXPECT_EQ(text(0, 1), "ROOM (CR00000042)");
    EXPECT_EQ(text(0, 2), "Done \u2014 no excursion");
    EXPECT_EQ(text(0, 3), "300");
    // Column 4 holds the report file: a name that starts with the logger's name and contains
    // ".pdf".
    EXPECT_TRUE(text(0, 4).startsWith("ROOM_")) << text(0, 4).toStdString();
    EXPECT_TRUE(text(0, 4).contains(".pdf")) << text(0, 4).toStdString();
    EXPECT_EQ(text(1, 2), "Partial \u2014 cable pulled");
    EXPECT_EQ(text(1, 3), "120");

    // Opened again later the same day, the window lists what the journal holds.
    window->Stop();
    // Waits for the runner to go before the window is destroyed, so running work is not torn down
    // with it.
    ASSERT_TRUE(guitest::WaitUntil([&] { return window->runner() == nullptr; }));
    window.reset();
    // A window built from the same context shows the journal's rows. There are two rows, because
    // the port that held no logger left none.
    CStationWindow again(context);
    ASSERT_EQ(again.table()->rowCount(), 2);
    EXPECT_EQ(again.table()->item(0, 2)->text(), "Done \u2014 no excursion");
    EXPECT_EQ(again.table()->item(1, 2)->text(), "Partial \u2014 cable pulled");
}

TEST_F(StationWindowTest, CancelEndsTheSelectedDownloadAsAPartialOne)
{
    Start();
    FakeLogger slow;
    // The download pauses after 40 of 300 records. 40/300 is 13.3 %, shown as "13 %", and the
    // pause leaves time to cancel.
    slow.holdAfter = 40;
    CStationWindow::Context context;
    context.programFolder = homePath();
    // Each link gets its own copy of slow, so every port would pause the same way.
    context.links = [slow]() -> std::unique_ptr<IStationLink> { return std::make_unique<FakeStationLink>(slow); };
    CStationWindow window(context);
    // Cancel is grey before the station starts and nothing is selected.
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    window.Start();
    PortRecord record;
    record.path = QStringLiteral("/dev/ttyUSB0");
    window.runner()->DeviceAppeared(record);
    QTableWidget* table = window.table();
    ASSERT_TRUE(guitest::WaitUntil([&] { return table->rowCount() == 1 && table->item(0, 3)->text() == "40 of 300"; }));
    EXPECT_TRUE(table->item(0, 2)->text().startsWith("Downloading 13 % \u2014 about")) << table->item(0, 2)->text().toStdString();
    // Cancel acts on the selected row, so row 0 is selected first.
    table->selectRow(0);
    window.cancelButton()->click();
    // Cancel ends only that download, as "Partial — stopped" with the 40 records it had. The
    // station itself keeps running.
    ASSERT_TRUE(guitest::WaitUntil([&] { return table->item(0, 2)->text() == "Partial \u2014 stopped"; }))
        << table->item(0, 2)->text().toStdString();
    EXPECT_EQ(table->item(0, 3)->text(), "40");
    EXPECT_TRUE(window.running());
}

}  // namespace
