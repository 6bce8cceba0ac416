// One logger through the station's worker, against a fake link: what is
// saved, archived, reported and erased, and what the journal entry says.
#include "station/StationRunner.h"
#include "station/StationWorker.h"

#include "support/FakeStationLink.h"
#include "Printers.h"
#include "logdata/LogFile.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using stationtest::FakeLogger;
using stationtest::FakeStationLink;

// Each test gets a fresh temporary home and settings it may change before calling Run. Statuses
// pile up over every Run in one test, and worker and link are replaced on each Run.
class StationWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home and archive paths below are built from this folder, so the test stops if it
        // could not be made.
        ASSERT_TRUE(dir.isValid());
        // Ends in a slash because the tests append "Logfiles/..." and "Reports/..." straight onto
        // it.
        settings.home = dir.path() + "/";
        settings.archive = dir.filePath("archive.sqlite");
        settings.profile.pdf = true;
        settings.profile.csv = true;
        // A fixed clock keeps the time-stamped names asserted below the same on every run.
        settings.now = [] { return QDateTime(QDate(2026, 3, 8), QTime(14, 0)); };
        // Channel 1 goes above 25 once, from the 51st record on.
        settings.limits = [](const LoggerConfig&) {
            // The argument is ignored, so every logger gets the same bounds on channel 1.
            LogLimits limits;
            limits.channel[0].low = 10;
            limits.channel[0].high = 25;
            return limits;
        };
    }

    // Runs one worker to its end.
    StationResult Run(const FakeLogger& logger, const std::function<void(StationWorker&, FakeStationLink&)>& during = {})
    {
        // A fresh fake per run. The worker owns it, so link only observes it and is valid while
        // this worker lives.
        auto owned = std::make_unique<FakeStationLink>(logger);
        link = owned.get();
        // Assigning destroys any worker from an earlier Run in this test, together with its link;
        // link already points at the new fake.
        worker = std::make_unique<StationWorker>(std::move(owned), settings);
        // Set by the finish callback; staying empty means the worker has not finished.
        std::optional<StationResult> result;
        worker->Start("/dev/ttyUSB0", [this](const StationStatus& s) { statuses.push_back(s); },
                      [&result](const StationResult& r) { result = r; });
        // Runs on the test thread right after Start while the worker is busy, so it can watch
        // status() and call Stop.
        if (during)
            during(*worker, *link);
        // If the worker never finishes within 20 s, this records a failure and a default result is
        // returned, so the checks that follow fail rather than value() throwing.
        EXPECT_TRUE(guitest::WaitUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(StationResult{});
    }

    // Gives 0 both for an unreadable file and for one with no records.
    static uint32_t RecordsIn(const QString& path)
    {
        LogStore log;
        return ReadLogFile(path, log).ok() ? log.recordCount : 0;
    }

    QTemporaryDir dir;
    StationSettings settings;
    std::unique_ptr<StationWorker> worker;
    FakeStationLink* link = nullptr;
    std::vector<StationStatus> statuses;
};

// Runs with the clock set and erasing turned on, so the full sequence of requests up to the erase
// is expected.
TEST_F(StationWorkerTest, AVerifiedDownloadIsSavedArchivedReportedAndThenErased)
{
    settings.profile.setClock = true;
    settings.profile.eraseAfter = true;
    // The window hands the archive over parsed (its password is kept for
    // the session only, never as text).
    settings.archiveLocation = ParseArchiveLocation(settings.archive).location;
    // With the text cleared, the worker can only reach the archive through the parsed location.
    settings.archive.clear();
    // The default fake logger yields what is asserted below: ROOM, id CR00000042, 300 records.
    const StationResult r = Run(FakeLogger{});
    const JournalEntry& e = r.entry;

    EXPECT_EQ(e.outcome, StationOutcome::Complete);
    EXPECT_TRUE(e.reason.isEmpty()) << e.reason.toStdString();
    EXPECT_EQ(e.loggerName, "ROOM");
    EXPECT_EQ(e.loggerId, "CR00000042");
    EXPECT_EQ(e.device, "/dev/ttyUSB0");
    EXPECT_EQ(e.records, 300u);
    // One excursion, from the fixture's high bound of 25 on channel 1.
    EXPECT_EQ(e.excursions, 1);
    EXPECT_TRUE(e.archived);
    EXPECT_TRUE(e.erased);
    // Clock and erase come only after the download, and the erase comes last.
    EXPECT_EQ(link->asked, (std::vector<std::string>{"identify /dev/ttyUSB0", "setup", "download", "clock", "erase"}));

    EXPECT_EQ(e.file, settings.home + "Logfiles/ROOM_20260308_1259.logu");
    EXPECT_EQ(RecordsIn(e.file), 300u);
    ASSERT_EQ(e.reports.size(), 2);
    EXPECT_EQ(e.reports.at(0), settings.home + "Reports/ROOM_20260308_1259.pdf");
    EXPECT_EQ(e.reports.at(1), settings.home + "Reports/ROOM_20260308_1259.csv");
    QFile pdf(e.reports.at(0));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QFile csv(e.reports.at(1));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // 301 newlines: one header line plus one line per record, each ending in a newline.
    EXPECT_EQ(csv.readAll().count('\n'), 301);  // a header and every record

    // The progress went through the download, with the Log Count to go by.
    const auto downloading = std::find_if(statuses.begin(), statuses.end(), [](const StationStatus& s) {
        return s.stage == StationStage::Downloading && s.received == 300;
    });
    ASSERT_NE(downloading, statuses.end());
    // expected carries the Log Count read at setup, and the percentage is taken from it: 300 of
    // 300 gives 100 %.
    EXPECT_EQ(downloading->expected, std::optional<uint32_t>(300));
    // With no result in the row, the text comes from the status alone.
    EXPECT_EQ(StationStatusText(StationRow{"/dev/ttyUSB0", *downloading, {}, {}}), "Downloading 100 %");
    EXPECT_EQ(StationStatusText(StationRow{"/dev/ttyUSB0", statuses.back(), r, {}}), "Done \u2014 1 excursion");
}

TEST_F(StationWorkerTest, APulledCableKeepsWhatArrivedAndIsNeverErased)
{
    settings.profile.setClock = true;
    settings.profile.eraseAfter = true;
    FakeLogger logger;
    // The fake cuts the link after 120 of its 300 records.
    logger.pulledAfter = 120;
    const StationResult r = Run(logger);
    const JournalEntry& e = r.entry;

    EXPECT_EQ(e.outcome, StationOutcome::Partial);
    EXPECT_TRUE(r.cablePulled);
    EXPECT_EQ(e.records, 120u);
    EXPECT_EQ(RecordsIn(e.file), 120u);
    // What arrived is still archived and reported; only the erase is withheld.
    EXPECT_TRUE(e.archived);
    EXPECT_EQ(e.reports.size(), 2);
    EXPECT_FALSE(e.erased);
    EXPECT_FALSE(link->Asked("erase"));
    EXPECT_FALSE(link->Asked("clock"));  // the link is gone
    // The reason states the cause with the kept and expected counts.
    EXPECT_TRUE(e.reason.contains("the cable was pulled during the download (120 of 300 records kept)"))
        << e.reason.toStdString();
    EXPECT_TRUE(e.reason.contains("Not erased: the download is partial.")) << e.reason.toStdString();
    EXPECT_EQ(StationStatusText(StationRow{"/dev/ttyUSB0", statuses.back(), r, {}}), "Partial \u2014 cable pulled");
}

// Each of these leaves a whole download that the station cannot account for
// everywhere: it is kept as far as it could be, and the logger is not erased.
TEST_F(StationWorkerTest, NothingIsErasedUnlessEveryRecordIsAccountedFor)
{
    // Erasing is on, so each case shows that the erase is withheld for its own cause.
    settings.profile.eraseAfter = true;
    const struct {
        const char* name;
        std::function<void(StationSettings&, FakeLogger&)> change;
        StationOutcome outcome;
        const char* reason;  // a part of the journal's reason
        // False only where the archive is missing or unusable.
        bool archived;
    } cases[] = {
        {"report folder missing",
         [](StationSettings& s, FakeLogger&) { s.profile.pdfFolder = s.home + "share-not-mounted"; },
         StationOutcome::Complete, "Not erased: a report was not written (the PDF report was not written into", true},
        {"setup not read",
         [](StationSettings&, FakeLogger& l) { l.setup = LinkFailure::TimedOut; },
         StationOutcome::Complete, "Not erased: the logger's Log Count was not read before the download.", true},
        {"fewer records than the Log Count",
         [](StationSettings&, FakeLogger& l) { l.logCount = 310; },
         StationOutcome::Partial, "the logger's setup reported 310 records, but 300 arrived", true},
        {"no archive",
         [](StationSettings& s, FakeLogger&) { s.archive.clear(); },
         StationOutcome::Complete, "Not erased: the download was not archived.", false},
        {"archive unusable",
         [](StationSettings& s, FakeLogger&) { s.archive = s.home + "no-such-folder/archive.sqlite"; },
         StationOutcome::Complete, "the download was not archived", false},
    };
    // In the Log Count case the file holds 300 records, yet the outcome is Partial, because 310
    // were announced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are restored after each run, so every case starts from the fixture's settings;
        // the logger is fresh per case.
        const StationSettings kept = settings;
        FakeLogger logger;
        c.change(settings, logger);
        const StationResult r = Run(logger);
        settings = kept;
        EXPECT_EQ(r.entry.outcome, c.outcome);
        // Only containment is checked, since the reason can hold more than one cause.
        EXPECT_TRUE(r.entry.reason.contains(QString::fromUtf8(c.reason))) << r.entry.reason.toStdString();
        EXPECT_FALSE(r.entry.erased);
        // link now refers to this case's fake, because Run replaced it.
        EXPECT_FALSE(link->Asked("erase"));
        EXPECT_EQ(r.entry.archived, c.archived);
        // The download itself is on disk whole in every case.
        EXPECT_EQ(RecordsIn(r.entry.file), 300u);
    }
}

TEST_F(StationWorkerTest, DevicesThatAreNoLoggersOrCannotBeOpenedAreLeftAlone)
{
    FakeLogger silent;
    // A logger that never answers identify ends as NotALogger, and nothing more is asked of it.
    silent.identify = LinkFailure::TimedOut;
    StationResult r = Run(silent);
    EXPECT_EQ(r.end, StationEnd::NotALogger);
    EXPECT_EQ(link->asked, (std::vector<std::string>{"identify /dev/ttyUSB0"}));
    // An empty status in the row leaves the text to the result alone.
    EXPECT_EQ(StationStatusText(StationRow{"/dev/ttyUSB0", {}, r, {}}), "Not a logger");

    FakeLogger locked;
    locked.identify = LinkFailure::OpenFailed;
    // A failed open flagged as permission denied gives CannotOpen and a hint about the dialout
    // group.
    locked.permissionDenied = true;
    r = Run(locked);
    EXPECT_EQ(r.end, StationEnd::CannotOpen);
    EXPECT_EQ(r.entry.outcome, StationOutcome::Failed);
    EXPECT_TRUE(r.entry.reason.contains("add your user to the group dialout")) << r.entry.reason.toStdString();
    EXPECT_TRUE(StationStatusText(StationRow{"/dev/ttyUSB0", {}, r, {}}).startsWith("Cannot open \u2014 Permission denied"));
}

TEST_F(StationWorkerTest, StoppedDuringTheDownloadKeepsAPartialLog)
{
    settings.profile.eraseAfter = true;
    FakeLogger logger;
    // The fake sends 100 records and then waits, which gives the test a fixed point at which to
    // stop.
    logger.holdAfter = 100;
    const StationResult r = Run(logger, [this](StationWorker& w, FakeStationLink&) {
        // A failing ASSERT only returns from this lambda; Stop is then skipped and Run waits out
        // its 20 s.
        ASSERT_TRUE(guitest::WaitUntil([&] { return w.status().stage == StationStage::Downloading && w.status().received == 100; }));
        w.Stop();
    });
    EXPECT_EQ(r.entry.outcome, StationOutcome::Partial);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(RecordsIn(r.entry.file), 100u);
    EXPECT_FALSE(r.entry.erased);
    EXPECT_EQ(StationStatusText(StationRow{"/dev/ttyUSB0", {}, r, {}}), "Partial \u2014 stopped");
}

TEST_F(StationWorkerTest, AnEmptyLoggerLeavesNoFile)
{
    settings.profile.setClock = true;
    settings.profile.eraseAfter = true;
    FakeLogger logger;
    // No records and a Log Count of zero.
    logger.records = logger.logCount = 0;
    const StationResult r = Run(logger);
    EXPECT_EQ(r.entry.outcome, StationOutcome::Empty);
    EXPECT_TRUE(r.entry.file.isEmpty());
    EXPECT_TRUE(r.entry.reports.isEmpty());
    // The clock is still set on an empty logger, but there is nothing to erase or save.
    EXPECT_TRUE(link->Asked("clock"));
    EXPECT_FALSE(link->Asked("erase"));
    // Passes whether the folder was left empty or never made.
    EXPECT_TRUE(QDir(settings.home + "Logfiles").isEmpty());
}

}  // namespace
