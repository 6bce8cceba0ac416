// The station's runner with fake links: several loggers at once, devices
// tried again when they come back, and stopping with loggers in hand.
#include "station/StationRunner.h"

#include "support/FakeStationLink.h"
#include "Printers.h"
#include "logdata/LogFile.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>

namespace {

using stationtest::FakeLogger;
using stationtest::FakeStationLink;

class StationRunnerTest : public ::testing::Test {
protected:
    // Every test gets a fresh temporary home, an archive in it, PDF reports and erase after
    // download. The fixed clock of 8 March 2026, 14:00, keeps anything built from "now" the same
    // on every run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings.home = dir.path() + "/";
        settings.archive = dir.filePath("archive.sqlite");
        settings.profile.pdf = true;
        settings.profile.eraseAfter = true;
        settings.now = [] { return QDateTime(QDate(2026, 3, 8), QTime(14, 0)); };
    }

    // The runner is made on the first call, so a test can fill loggers and set fields beforehand.
    // Later uses of runner-> rely on that call. Each new link takes the next queued fake logger,
    // in the order links are made, and a default one once the queue is empty.
    StationRunner& Runner()
    {
        if (!runner) {
            runner = std::make_unique<StationRunner>(settings, StationJournal::SingleFile(journalPath()), [this] {
                auto link = std::make_unique<FakeStationLink>(loggers.empty() ? FakeLogger{} : loggers.front());
                if (!loggers.empty())
                    loggers.pop_front();
                return link;
            });
        }
        return *runner;
    }
    static PortRecord Device(const QString& path)
    {
        PortRecord record;
        record.path = path;
        return record;
    }
    // Waits until the list has exactly rows rows and none of them is still active.
    bool AllDone(int rows)
    {
        return guitest::WaitUntil([&] {
            if (runner->rows().size() != rows)
                return false;
            for (const StationRow& row : runner->rows())
                if (row.active())
                    return false;
            return true;
        });
    }
    QString journalPath() const { return dir.filePath("journal.jsonl"); }
    // A null date, which on a single-file journal still gives all of its entries.
    QList<JournalEntry> Journal() const { return StationJournal::SingleFile(journalPath()).Read(QDate()); }

    QTemporaryDir dir;
    StationSettings settings;
    std::deque<FakeLogger> loggers;
    std::unique_ptr<StationRunner> runner;
};

TEST_F(StationRunnerTest, TwoLoggersOfOneNameAtOnceAreBothKept)
{
    FakeLogger first;
    FakeLogger second;
    second.id = "CR00000043";
    second.base = 30;
    loggers = {first, second};
    Runner().DeviceAppeared(Device("/dev/ttyUSB0"));
    Runner().DeviceAppeared(Device("/dev/ttyUSB1"));
    // Both downloads are counted as running at the same moment, before either ends.
    EXPECT_EQ(runner->activeWorkers(), 2);
    ASSERT_TRUE(AllDone(2));

    const QList<JournalEntry> journal = Journal();
    ASSERT_EQ(journal.size(), 2);
    // The two loggers share a name and the clock is fixed. Distinct files and reports show that
    // neither download overwrote the other.
    EXPECT_NE(journal.at(0).file, journal.at(1).file);
    EXPECT_NE(journal.at(0).reports, journal.at(1).reports);
    for (const JournalEntry& e : journal) {
        SCOPED_TRACE(e.device.toStdString());
        EXPECT_EQ(e.outcome, StationOutcome::Complete);
        EXPECT_TRUE(e.erased);
        LogStore log;
        ASSERT_TRUE(ReadLogFile(e.file, log).ok());
        // Each file holds its own logger's records.
        EXPECT_EQ(QByteArray(log.loggerId, 10), e.loggerId.toLatin1());
        // Only the PDF is turned on, so there is one report. The size check expects a real
        // document, not an empty file.
        ASSERT_EQ(e.reports.size(), 1);
        EXPECT_GT(QFileInfo(e.reports.first()).size(), 1000);
    }
}

TEST_F(StationRunnerTest, ADeviceThatCannotBeOpenedIsTriedAgainWhenItComesBack)
{
    FakeLogger locked;
    locked.identify = LinkFailure::OpenFailed;
    locked.permissionDenied = true;
    FakeLogger silent;
    silent.identify = LinkFailure::TimedOut;
    // The first two fakes serve the first two devices. The third serves ttyUSB0 when it comes
    // back.
    loggers = {locked, silent, FakeLogger{}};

    Runner().DeviceAppeared(Device("/dev/ttyUSB0"));
    Runner().DeviceAppeared(Device("/dev/ttyUSB1"));
    ASSERT_TRUE(AllDone(2));
    // A refused open with permission denied names the dialout group in its status. A timeout on
    // identify reads as "Not a logger".
    EXPECT_TRUE(StationStatusText(runner->rows().at(0)).contains("the group dialout"));
    EXPECT_EQ(StationStatusText(runner->rows().at(1)), "Not a logger");

    // Plugged in again (the user was added to the group): tried again, on
    // the same row of the list.
    runner->DeviceGone(Device("/dev/ttyUSB0"));
    runner->DeviceAppeared(Device("/dev/ttyUSB0"));
    ASSERT_TRUE(AllDone(2));
    // Still two rows: the device that came back reuses its old row, row 0.
    EXPECT_EQ(StationStatusText(runner->rows().at(0)), "Done \u2014 no excursion");

    // The journal holds the failed open and the logger, not the silent device.
    const QList<JournalEntry> journal = Journal();
    // Only two entries are expected: the failed open and the completed logger. The silent device
    // gets none.
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal.at(0).outcome, StationOutcome::Failed);
    EXPECT_EQ(journal.at(1).outcome, StationOutcome::Complete);
}

TEST_F(StationRunnerTest, StoppingKeepsTheDownloadsInHandAsPartialOnes)
{
    FakeLogger slow;
    // The fake stops sending after 80 records, so the download is still running when Stop is
    // called.
    slow.holdAfter = 80;
    loggers = {slow};
    bool stopped = false;
    Runner().stopped = [&] { stopped = true; };
    runner->DeviceAppeared(Device("/dev/ttyUSB0"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return runner->rows().first().status.received == 80; }));
    runner->Stop();
    // A device that appears while stopping is left alone.
    runner->DeviceAppeared(Device("/dev/ttyUSB1"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return stopped; }));
    EXPECT_EQ(runner->rows().size(), 1);
    const QList<JournalEntry> journal = Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal.first().outcome, StationOutcome::Partial);
    EXPECT_EQ(journal.first().records, 80u);
    // The entry is partial, with 80 records and no erase: only a complete download is erased.
    EXPECT_FALSE(journal.first().erased);
}

TEST_F(StationRunnerTest, OneDownloadCancelledEndsAsPartialWhileTheOthersGoOn)
{
    FakeLogger slow;
    slow.holdAfter = 50;
    FakeLogger other;
    other.id = "CR00000043";
    loggers = {slow, other};
    Runner().DeviceAppeared(Device("/dev/ttyUSB0"));
    runner->DeviceAppeared(Device("/dev/ttyUSB1"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return runner->rows().first().status.received == 50; }));
    // Only the download on ttyUSB0 is cancelled. The other one runs to the end.
    runner->Cancel("/dev/ttyUSB0");
    ASSERT_TRUE(AllDone(2));
    EXPECT_EQ(StationStatusText(runner->rows().at(0)), "Partial — stopped");
    // The cancelled row keeps the 50 records it had received.
    EXPECT_EQ(runner->rows().at(0).result->entry.records, 50u);
    EXPECT_EQ(StationStatusText(runner->rows().at(1)), "Done — no excursion");
}

// The time left is what a real cable at 38400 baud takes, not what a fast
// simulator does: a full logger takes minutes.
TEST(StationStatusTextTest, ADownloadSaysHowFarItIsAndHowLongTheRestTakesOnTheLine)
{
    // With no expected count or a count of 0, only "Downloading" is shown. The percent is cut
    // down, not rounded: 2999 of 3000 shows 99 %. The time is estimated from the line: 3000
    // records take about 7 s and 140000 about 6 min. Even one record left shows about 1 s.
    // Reaching or passing the expected count shows 100 % with no time.
    const struct {
        uint32_t received;
        std::optional<uint32_t> expected;
        const char* text;
    } cases[] = {
        {0, std::nullopt, "Downloading"},
        {0, 0u, "Downloading"},
        {2999, 3000u, "Downloading 99 % — about 1 s left"},
        {0, 3000u, "Downloading 0 % — about 7 s left"},
        {63000, 140000u, "Downloading 45 % — about 3 min left"},
        {0, 140000u, "Downloading 0 % — about 6 min left"},
        {3000, 3000u, "Downloading 100 %"},
        {3100, 3000u, "Downloading 100 %"},  // the logger logged on since its setup was read
    };
    for (const auto& c : cases) {
        StationRow row;
        row.status.stage = StationStage::Downloading;
        row.status.received = c.received;
        row.status.expected = c.expected;
        EXPECT_EQ(StationStatusText(row), QString::fromUtf8(c.text)) << c.received;
    }
}

}  // namespace
