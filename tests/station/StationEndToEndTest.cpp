// The station as it runs: the system's device watcher, the runner and real
// links to the simulator, which appears and disappears behind a pattern in
// TESSAVIEW_PORTS as links to its pseudo-terminal are made and removed.
#include "station/StationRunner.h"
#include "archive/Archive.h"
#include "station/SystemWatch.h"

#include "PseudoTerminal.h"
#include "SimulatorProcess.h"
#include "Printers.h"
#include "logdata/LogFile.h"
#include "support/GuiTestSupport.h"
#include "support/SmallDisk.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <deque>

namespace {

class StationEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a pseudo-terminal no simulator can be linked, so the whole test is skipped
        // rather than failed.
        loggersim::PseudoTerminal probe;
        std::string why;
        if (!probe.Open(&why))
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
        ASSERT_TRUE(dir.isValid());
        dock = dir.filePath("dock");
        ASSERT_TRUE(QDir().mkpath(dock));
        // The watcher reads the dock pattern from the process environment; the old value is kept
        // so TearDown can restore it, null meaning unset.
        savedPorts = qgetenv("TESSAVIEW_PORTS");
        qputenv("TESSAVIEW_PORTS", (dock + "/*").toLocal8Bit());
        // The trailing slash matters because the archive path is built by plain concatenation onto
        // home.
        settings.home = dir.path() + "/home/";
        settings.archive = settings.home + "archive.sqlite";
        settings.profile.pdf = true;
    }
    void TearDown() override
    {
        // watch was built on *runner, so it is destroyed first and never outlives the runner it
        // refers to.
        watch.reset();
        runner.reset();
        if (savedPorts.isNull())
            qunsetenv("TESSAVIEW_PORTS");
        else
            qputenv("TESSAVIEW_PORTS", savedPorts);
    }

    // Starts the station; the link's periods at `scale` of the real ones.
    void StartStation(double scale = 0.5)
    {
        // The journal is a single JSON-lines file under the temporary folder, and Journal() reads
        // it back from there.
        runner = std::make_unique<StationRunner>(settings, StationJournal::SingleFile(dir.filePath("journal.jsonl")),
                                                 SessionStationLinks(ScaledStationTimers(scale)));
        // Each row change records the highest number of workers active at once, which tells
        // concurrent downloads from one after another.
        runner->rowChanged = [this](int) { mostAtOnce = std::max(mostAtOnce, runner->activeWorkers()); };
        // The watcher is started only after the runner and its handlers exist, so no device found
        // at start is lost.
        watch = std::make_unique<SystemWatch>(*runner);
        watch->watcher().Start();
    }
    // Starts a simulator and plugs it in as dock/<name>.
    void Plug(const QString& name, const QStringList& args)
    {
        // The simulators stay in a deque of owned pointers until the fixture ends, so a logger
        // whose link is removed keeps running and can be plugged in again.
        sims.emplace_back(std::make_unique<loggersim::SimulatorProcess>());
        QString error;
        ASSERT_TRUE(sims.back()->Start(QString::fromLocal8Bit(testpaths::simulator()), args, &error))
            << error.toStdString();
        // The link in the dock is what matches the TESSAVIEW_PORTS pattern; its creation plays the
        // part of plugging in.
        ASSERT_TRUE(QFile::link(sims.back()->device(), dock + "/" + name));
    }
    // Links the running simulator again, so whatever it still stores is offered to the station a
    // second time.
    void PlugAgain(const QString& name, loggersim::SimulatorProcess& sim)
    {
        ASSERT_TRUE(QFile::link(sim.device(), dock + "/" + name));
    }
    void Unplug(const QString& name)
    {
        // Waits up to five seconds until the watcher no longer lists the link, so the next link
        // counts as a new plug and not as a short contact.
        ASSERT_TRUE(QFile::remove(dock + "/" + name));
        ASSERT_TRUE(guitest::WaitUntil([&] { return !Present(name); }, 5000));
    }
    bool Present(const QString& name) const
    {
        // Paths are compared in full, as the dock folder plus the name.
        for (const PortRecord& p : watch->watcher().Present())
            if (p.path == dock + "/" + name)
                return true;
        return false;
    }
    // Waits until `count` rows are done.
    bool Done(int count, int timeoutMs = 30000)
    {
        // Every row that is not active counts as done, whatever its outcome; at least count rows
        // must be done before the timeout.
        return guitest::WaitUntil(
            [&] {
                int done = 0;
                for (const StationRow& row : runner->rows())
                    done += row.active() ? 0 : 1;
                return done >= count;
            },
            timeoutMs);
    }
    QList<JournalEntry> Journal() const { return StationJournal::SingleFile(dir.filePath("journal.jsonl")).Read({}); }
    // An unreadable log gives 0 records, so comparing it with a journal count fails unless that
    // count is 0 too.
    static uint32_t RecordsIn(const QString& path)
    {
        LogStore log;
        return ReadLogFile(path, log).ok() ? log.recordCount : 0;
    }

    QTemporaryDir dir;
    QString dock;
    QByteArray savedPorts;
    StationSettings settings;
    std::deque<std::unique_ptr<loggersim::SimulatorProcess>> sims;
    std::unique_ptr<StationRunner> runner;
    std::unique_ptr<SystemWatch> watch;
    int mostAtOnce = 0;
};

TEST_F(StationEndToEndTest, TwoLoggersOfOneNamePluggedInTogetherAreBothDownloaded)
{
    StartStation();
    // Both simulators share the name DOCK but have different ids; the small packet gap keeps the
    // two downloads short.
    Plug("left", {"--records", "800", "--name", "DOCK", "--id", "DK00000001", "--packet-gap", "20"});
    Plug("right", {"--records", "600", "--name", "DOCK", "--id", "DK00000002", "--packet-gap", "20"});
    ASSERT_TRUE(Done(2));
    // A peak of 2 shows both downloads ran at the same time.
    EXPECT_EQ(mostAtOnce, 2);

    const QList<JournalEntry> journal = Journal();
    ASSERT_EQ(journal.size(), 2);
    QStringList files;
    for (const JournalEntry& e : journal) {
        SCOPED_TRACE(e.device.toStdString());
        EXPECT_EQ(e.outcome, StationOutcome::Complete) << e.reason.toStdString();
        // The logger id tells which simulator an entry belongs to and so how many records it must
        // hold.
        EXPECT_EQ(RecordsIn(e.file), e.loggerId == "DK00000001" ? 800u : 600u);
        EXPECT_TRUE(e.archived);
        ASSERT_EQ(e.reports.size(), 1);
        EXPECT_TRUE(QFileInfo(e.reports.first()).size() > 0);
        files << e.file << e.reports;
    }
    files.removeDuplicates();
    // Two logs and two reports must be four distinct files: no logger overwrote the other's file
    // or report.
    EXPECT_EQ(files.size(), 4);
}

TEST_F(StationEndToEndTest, APulledCableKeepsWhatArrivedAndTheLoggerIsNotErased)
{
    settings.profile.eraseAfter = true;
    StartStation();
    // The simulator hangs up after 6000 bytes, partway through a download of 2000 records.
    Plug("logger", {"--records", "2000", "--fault", "hangup-after-bytes=6000", "--fault-on", "W"});
    ASSERT_TRUE(Done(1));
    const QList<JournalEntry> journal = Journal();
    ASSERT_EQ(journal.size(), 1);
    const JournalEntry& e = journal.first();
    EXPECT_EQ(e.outcome, StationOutcome::Partial);
    EXPECT_GT(e.records, 0u);
    EXPECT_LT(e.records, 2000u);
    EXPECT_EQ(RecordsIn(e.file), e.records);
    EXPECT_TRUE(e.archived);
    EXPECT_EQ(e.reports.size(), 1);
    EXPECT_FALSE(e.erased);
    // The partial download is still archived and reported, but with eraseAfter set, the logger
    // must not be erased.
    EXPECT_TRUE(e.reason.contains("the cable was pulled during the download")) << e.reason.toStdString();
    EXPECT_EQ(StationStatusText(runner->rows().first()), "Partial \u2014 cable pulled");
}

TEST_F(StationEndToEndTest, AFullReportFolderKeepsTheDownloadAndErasesNothing)
{
    // A 64 KiB disk with 8 KiB left free holds the PDF folder, while the log and the archive stay
    // under the temporary home.
    testsupport::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    ASSERT_TRUE(disk.LeaveFree(8 * 1024));
    settings.profile.pdfFolder = disk.path();
    settings.profile.eraseAfter = true;
    StartStation();
    Plug("logger", {"--records", "500"});
    ASSERT_TRUE(Done(1));

    ASSERT_EQ(Journal().size(), 1);
    const JournalEntry e = Journal().first();
    EXPECT_EQ(e.outcome, StationOutcome::Complete);
    EXPECT_EQ(RecordsIn(e.file), 500u);
    EXPECT_TRUE(e.archived);
    EXPECT_TRUE(e.reports.isEmpty());
    EXPECT_FALSE(e.erased);
    EXPECT_TRUE(e.reason.contains("the PDF report was not written")) << e.reason.toStdString();
    // Both reasons must appear: why the report is missing and why the logger was not erased.
    EXPECT_TRUE(e.reason.contains("Not erased: a report was not written")) << e.reason.toStdString();
    // No report, whole or cut short, and no claimed name is left on the disk.
    EXPECT_TRUE(QDir(disk.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());

    // The logger still holds its records: plugged in again, it gives them all.
    Unplug("logger");
    PlugAgain("logger", *sims.back());
    ASSERT_TRUE(Done(2));
    EXPECT_EQ(Journal().last().records, 500u);
}

TEST_F(StationEndToEndTest, ASilentDeviceIsListedAsNotALoggerAndLeftAlone)
{
    // A quarter of the real periods: the identify request and its repeats
    // take five seconds instead of twenty-two.
    StartStation(0.25);
    // A device that never answers must end as a row without a journal entry; the 20-second wait
    // covers the scaled identify retries.
    Plug("modem", {"--fault", "never-answer"});
    ASSERT_TRUE(Done(1, 20000));
    EXPECT_EQ(StationStatusText(runner->rows().first()), "Not a logger");
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(StationEndToEndTest, AVerifiedDownloadIsErasedAndTheLoggerIsEmptyAfterwards)
{
    settings.profile.eraseAfter = true;
    settings.profile.setClock = true;
    StartStation();
    Plug("logger", {"--records", "300"});
    ASSERT_TRUE(Done(1));
    // The first entry is the download with erase; the entry after replugging is checked at the
    // end.
    JournalEntry e = Journal().first();
    EXPECT_EQ(e.outcome, StationOutcome::Complete) << e.reason.toStdString();
    EXPECT_TRUE(e.reason.isEmpty()) << e.reason.toStdString();
    EXPECT_EQ(RecordsIn(e.file), 300u);
    EXPECT_TRUE(e.erased);
    // The download, the clock set and the erase are in the audit trail, in
    // that order, and the chain holds.
    {
        QString error;
        const LocationParse place = ParseArchiveLocation(settings.archive);
        ASSERT_TRUE(place.ok) << place.error.toStdString();
        // The archive is opened at the location parsed from the same setting the runner used.
        std::unique_ptr<Archive> archive = Archive::Open(place.location, &error, true);
        ASSERT_TRUE(archive) << error.toStdString();
        QList<AuditRow> rows;
        ASSERT_TRUE(archive->ReadAudit({}, rows, &error)) << error.toStdString();
        QStringList actions;
        for (const AuditRow& row : rows)
            actions << row.action;
        EXPECT_EQ(actions, QStringList({"download", "clock-set", "erase"}));
        // brokenId 0 is what the test expects when no link in the audit chain is broken.
        EXPECT_EQ(archive->VerifyAudit().brokenId, 0);
    }

    Unplug("logger");
    // After a verified erase, the same simulator plugged in again must report an empty logger with
    // nothing erased.
    PlugAgain("logger", *sims.back());
    ASSERT_TRUE(Done(2));
    e = Journal().last();
    EXPECT_EQ(e.outcome, StationOutcome::Empty) << e.reason.toStdString();
    EXPECT_EQ(e.records, 0u);
    EXPECT_FALSE(e.erased);
}

// The command line's station, stopped with SIGTERM in the middle of a
// download: the logger in hand is kept as a partial download and the
// program exits 0.
TEST_F(StationEndToEndTest, SigtermDuringADownloadKeepsItAsPartialAndExitsZero)
{
    // A 60 ms packet gap stretches 3000 records long enough for SIGTERM to land in the middle of
    // the download.
    Plug("logger", {"--records", "3000", "--packet-gap", "60"});
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSAVIEW_PORTS", dock + "/*");
    // The command line program runs as a child process with the dock pattern set in its own
    // environment and with Qt's offscreen platform.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    cli.setProcessEnvironment(env);
    const QString journal = dir.filePath("cli.jsonl");
    cli.start(QString::fromLocal8Bit(testpaths::cli()),
              {"station", "--folder", dir.filePath("clihome"), "--journal", journal, "--json", "--erase-after"});
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray errors;
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
            // Standard error is drained as it comes and kept, because each read removes what it
            // returns.
            errors += cli.readAllStandardError();
            return errors.contains("Downloading 20 %");
        },
        20000))
        << errors.toStdString();
    ::kill(pid_t(cli.processId()), SIGTERM);
    // The program must finish by itself after SIGTERM and exit normally with code 0.
    ASSERT_TRUE(cli.waitForFinished(20000));
    errors += cli.readAllStandardError();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << errors.toStdString();

    const QList<JournalEntry> entries = StationJournal::SingleFile(journal).Read({});
    ASSERT_EQ(entries.size(), 1) << errors.toStdString();
    EXPECT_EQ(entries.first().outcome, StationOutcome::Partial);
    EXPECT_GT(entries.first().records, 0u);
    EXPECT_LT(entries.first().records, 3000u);
    EXPECT_FALSE(entries.first().erased);
    EXPECT_EQ(RecordsIn(entries.first().file), entries.first().records);
    // --json printed the same line on standard output.
    const QByteArray out = cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\"outcome\":\"partial\"")) << out.toStdString();
}

}  // namespace
