// tessaview-cli archive and download's archiving, run as programs against
// both engines: what they print and exit with, two at once, and one killed
// half-way.
#include "archive/Archive.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"
#include "support/TestPaths.h"

#include "PseudoTerminal.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using archivetest::Engine;
using archivetest::ScratchArchive;

namespace {

// Result of one run of the command-line program. exitCode stays -1 when the run timed out or did
// not exit normally, so a check on the exit code fails instead of passing on a default of 0.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Builds the text that the assertions stream after <<. gtest prints it only when the check fails,
// giving the exit code, then stdout and stderr under their own headings.
std::string Show(const CliRun& run)
{
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" + run.err).toStdString();
}

// The child's per-user settings come from configHome (an empty folder unless
// given), never from the user's own.
QProcessEnvironment ChildEnvironment(const QString& configHome)
{
    // Made once per test process and shared by every child that is given no configHome. It lives
    // until the program ends, so its path stays valid for every later run.
    static QTemporaryDir emptyConfig;
    // Starts from the test's own environment so that PATH and the like still reach the child; only
    // the three entries below are changed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Unix, QSettings looks for per-user settings under XDG_CONFIG_HOME, so pointing it at this
    // folder keeps the child away from the real user's settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? emptyConfig.path() : configHome);
    // These two variables are dropped so that a value set in the test runner's shell cannot reach
    // the child. The tests name the archive and home with --archive and --home instead.
    env.remove(QStringLiteral("TESSAVIEW_ARCHIVE"));
    env.remove(QStringLiteral("TESSAVIEW_HOME"));
    return env;
}

CliRun RunCli(const QStringList& args, const QString& configHome = QString())
{
    QProcess process;
    process.setProcessEnvironment(ChildEnvironment(configHome));
    process.start(QString::fromLocal8Bit(testpaths::cli()), args);
    CliRun run;
    // After a timeout of 120 seconds or a crash, the run comes back with exit code -1 and empty
    // output; the streams are not read then.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // QProcess buffers both streams until they are read, so reading them after the process ends
    // gets all of each.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Parses stdout as one JSON array. A parse error is a non-fatal failure that shows the run, and
// the result is then an empty array, so later size checks fail cleanly.
QJsonArray JsonArrayOf(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Show(run);
    return doc.array();
}

// Parameterised by engine: the instantiation further down runs every test once on SQLite and once
// on PostgreSQL.
class ArchiveCliTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // A QCoreApplication has to exist before QProcess, QSettings and processEvents are used in
        // these tests.
        coretest::EnsureCoreApplication();
        // Each test gets a new ScratchArchive of its own, so nothing recorded by one test reaches
        // another.
        scratch = std::make_unique<ScratchArchive>(GetParam());
        // An empty location text means the scratch archive could not be set up, for example when
        // the engine is not available. The assertion in SetUp stops the test with the scratch's
        // error.
        ASSERT_FALSE(scratch->locationText().isEmpty()) << scratch->error().toStdString();
        QDir().mkpath(Home() + QStringLiteral("Logfiles"));
    }

    // Paths are built by plain concatenation, so these helpers rely on folder() ending in a
    // separator.
    QString Home() const { return scratch->folder(); }
    QString LogPath(const QString& name) const { return Home() + QStringLiteral("Logfiles/") + name; }

    // A log of n records, one a minute from start, with values that depend on
    // the minute only, so that overlapping logs agree.
    QString WriteLog(const QString& name, uint32_t n, const char* start, const char* id = "CR07000001",
                     const char* loggerName = "CR-07", uint32_t channels = 2)
    {
        // For a log written at 20240301000000, base is 1521 days × 1440 = 2190240 minutes, which
        // is a multiple of 120. So channel 1 runs from 10.0 up to 21.9 over each two hours, and
        // channel 2 from 20.0 up to 31.9.
        LogStore log;
        const QDateTime t0 = QDateTime::fromString(QString::fromLatin1(start), QStringLiteral("yyyyMMddHHmmss"));
        // Whole minutes since a fixed origin. Two logs that share a minute give it the same base +
        // i and so the same values, which is why overlapping imports count duplicates and never
        // conflicts.
        const qint64 base = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).secsTo(t0) / 60;
        fixtures::FillStore(
            log, channels, n, [&](int c, uint32_t i) { return float(c * 10) + float((base + i) % 120) * 0.1f; },
            loggerName, id, start);
        const QString path = LogPath(name);
        // QSaveFile writes to a temporary file and only puts it under the name on commit(). The &&
        // chain skips writing and commit once any step fails, and the single EXPECT reports that.
        QSaveFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, log) && f.commit());
        return path;
    }

    // Every archive command gets the scratch location and home appended, so no test depends on a
    // default archive.
    CliRun Archive(QStringList args, const QString& configHome = QString())
    {
        args.prepend(QStringLiteral("archive"));
        args << QStringLiteral("--archive") << scratch->locationText() << QStringLiteral("--home") << Home();
        return RunCli(args, configHome);
    }

    // The same argument list, for processes that the tests start themselves so that they can run
    // side by side or be killed.
    QStringList ArchiveArgs(const QString& command, const QStringList& rest) const
    {
        return QStringList{QStringLiteral("archive"), command} + rest +
               QStringList{QStringLiteral("--archive"), scratch->locationText(), QStringLiteral("--home"), Home()};
    }

    // Runs the query through the scratch archive's own connection and reads the first value as a
    // 64-bit integer; it is used with COUNT and SUM.
    qint64 Scalar(const char* query) { return scratch->Scalar(QString::fromLatin1(query)).toLongLong(); }

    // What must hold after anything at all, a killed import included.
    void ExpectSound()
    {
        if (GetParam() == Engine::Sqlite) {
            EXPECT_EQ(scratch->Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
        // Every table that keeps a running tally must add up to the real number of records.
        // COALESCE turns the NULL sum of an empty table into 0, so an empty archive passes too.
        const qint64 records = Scalar("SELECT COUNT(*) FROM records");
        EXPECT_EQ(Scalar("SELECT COALESCE(SUM(record_count), 0) FROM loggers"), records);
        EXPECT_EQ(Scalar("SELECT COALESCE(SUM(new_records), 0) FROM downloads"), records);
        EXPECT_EQ(Scalar("SELECT COALESCE(SUM(record_count), 0) FROM record_days"), records);
        // Checks each download on its own: the new_records it claims must match the records that
        // point at it. Matching totals alone could hide a count that is off in two downloads that
        // cancel out.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM downloads d WHERE d.new_records <> (SELECT COUNT(*) FROM records r "
                         "WHERE r.download = d.id)"),
                  0);
    }

    std::unique_ptr<ScratchArchive> scratch;
};

TEST_P(ArchiveCliTest, ImportTellsEachFileAndGoesOnPastADamagedOne)
{
    // Both logs start at the same minute, so the 150-record log repeats the first 100 records of
    // the other and adds 50 new ones.
    WriteLog(QStringLiteral("CR-07_20240301_0139.logu"), 100, "20240301000000");
    WriteLog(QStringLiteral("CR-07_20240301_0229.logu"), 150, "20240301000000");
    WriteLog(QStringLiteral("FR-2_20240301_0009.logu"), 10, "20240301000000", "FR00000002", "FR-2", 1);
    QFile damaged(LogPath(QStringLiteral("CR-07_damaged.logu")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Bytes that are not a log. The import must name this file as damaged and still import the
    // files around it.
    damaged.write(QByteArray(30, '\1'));
    damaged.close();

    CliRun run = Archive({QStringLiteral("import"), Home() + QStringLiteral("Logfiles"), QStringLiteral("--json")});
    // The exit code is 1 because one file failed, though the three good files were still imported.
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    const QJsonArray files = JsonArrayOf(run);
    // Digits sort before lower-case letters, so "_0229" comes before "_damaged". Upper-case "F"
    // sorts after "C", so the freezer log comes last.
    ASSERT_EQ(files.size(), 4) << Show(run);
    // Sorted by name: the first download, the second, the damaged one, the freezer.
    EXPECT_EQ(files[0]["loggerId"].toString(), QStringLiteral("CR07000001"));
    EXPECT_EQ(files[0]["records"].toInt(), 100);
    EXPECT_EQ(files[0]["new"].toInt(), 100);
    // The 100 overlapping minutes carry equal values, so they are duplicates, not conflicts.
    EXPECT_EQ(files[1]["new"].toInt(), 50);
    EXPECT_EQ(files[1]["duplicates"].toInt(), 100);
    EXPECT_EQ(files[1]["conflicts"].toInt(), 0);
    EXPECT_EQ(files[2]["file"].toString(), LogPath(QStringLiteral("CR-07_damaged.logu")));
    EXPECT_TRUE(files[2]["error"].toString().contains(QLatin1String("damaged"))) << Show(run);
    EXPECT_EQ(files[3]["loggerId"].toString(), QStringLiteral("FR00000002"));

    run = Archive({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    const QJsonArray loggers = JsonArrayOf(run);
    ASSERT_EQ(loggers.size(), 2);
    EXPECT_EQ(loggers[0]["loggerId"].toString(), QStringLiteral("CR07000001"));
    EXPECT_EQ(loggers[0]["loggerName"].toString(), QStringLiteral("CR-07"));
    EXPECT_EQ(loggers[0]["first"].toString(), QStringLiteral("20240301000000"));
    // 150 records, one a minute from 00:00, put the last record at minute 149, which is 02:29.
    EXPECT_EQ(loggers[0]["last"].toString(), QStringLiteral("20240301022900"));
    EXPECT_EQ(loggers[0]["records"].toInt(), 150);
    EXPECT_EQ(loggers[0]["downloads"].toInt(), 2);
    EXPECT_EQ(loggers[1]["records"].toInt(), 10);

    // In text: one line a file, the damaged one on stderr with its reason.
    run = Archive({QStringLiteral("import"), LogPath(QStringLiteral("CR-07_20240301_0229.logu")),
                   LogPath(QStringLiteral("CR-07_damaged.logu"))});
    // Importing the 0229 log again adds nothing: all 150 of its records are duplicates now. The
    // damaged file still makes the exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QLatin1String("CR07000001 (CR-07), 150 records: 0 new, 150 duplicates, 0 conflicts")))
        << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("CR-07_damaged.logu is damaged"))) << Show(run);
    ExpectSound();
}

TEST_P(ArchiveCliTest, ExportWritesTheContinuousSeriesAndRefusesMoreThanALogHolds)
{
    // Together the two logs cover 1 to 3 March, 3 × 1440 = 4320 distinct minutes, with 2 March
    // held twice.
    WriteLog(QStringLiteral("a.logu"), 1440 * 2, "20240301000000");  // 1 and 2 March
    WriteLog(QStringLiteral("b.logu"), 1440 * 2, "20240302000000");  // 2 and 3 March, overlapping
    ASSERT_EQ(Archive({QStringLiteral("import"), Home() + QStringLiteral("Logfiles")}).exitCode, 0);

    const QString csv = Home() + QStringLiteral("series.csv");
    const QString logu = Home() + QStringLiteral("series.logu");
    // --from and --to are whole days and include both ends. 2 and 3 March give 2880 records, from
    // 00:00 on the 2nd to 23:59 on the 3rd.
    CliRun run = Archive({QStringLiteral("export"), QStringLiteral("--logger"), QStringLiteral("CR07000001"),
                          QStringLiteral("--from"), QStringLiteral("20240302"), QStringLiteral("--to"),
                          QStringLiteral("20240303"), QStringLiteral("--csv"), csv, QStringLiteral("--logu"), logu});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    LogStore series;
    ASSERT_TRUE(ReadLogFile(logu, series).ok());
    ASSERT_EQ(series.recordCount, 2880u);
    EXPECT_EQ(QByteArray(series.timestamp(0), 14), QByteArray("20240302000000"));
    EXPECT_EQ(QByteArray(series.timestamp(2879), 14), QByteArray("20240303235900"));
    EXPECT_STREQ(series.loggerName, "CR-07");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The CSV has one line more than the 2880 records.
    EXPECT_EQ(f.readAll().count('\n'), 2881);

    // By a name only one logger has, too; an unknown logger is told.
    run = Archive({QStringLiteral("export"), QStringLiteral("--logger"), QStringLiteral("CR-07"),
                   QStringLiteral("--txt"), Home() + QStringLiteral("all.txt")});
    EXPECT_EQ(run.exitCode, 0) << Show(run);
    // Without a date range the whole series comes out. The overlap of 2 March is counted once,
    // giving 4320 records and not 5760.
    EXPECT_TRUE(run.out.contains(QLatin1String("Exported 4320 records"))) << Show(run);
    run = Archive({QStringLiteral("export"), QStringLiteral("--logger"), QStringLiteral("XX"), QStringLiteral("--txt"),
                   Home() + QStringLiteral("x.txt")});
    // An unknown logger is a failure with exit code 1, with the logger named on stderr.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("holds no logger XX"))) << Show(run);
}

// Alarm rules given for the series reach its report as export's do, and a
// rule that does not fit is refused before anything is written.
TEST_P(ArchiveCliTest, ExportTakesAlarmRulesForTheReport)
{
    // 600 records, one a minute, is ten hours of data.
    WriteLog(QStringLiteral("a.logu"), 600, "20240301000000");
    ASSERT_EQ(Archive({QStringLiteral("import"), Home() + QStringLiteral("Logfiles")}).exitCode, 0);

    const QString pdf = Home() + QStringLiteral("series.pdf");
    CliRun run = Archive({QStringLiteral("export"), QStringLiteral("--logger"), QStringLiteral("CR07000001"),
                          QStringLiteral("--pdf"), pdf, QStringLiteral("--rule"), QStringLiteral("1:above:20:10")});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    // The report text is checked only where pdftotext is installed; elsewhere only the exit code
    // is. -f 2 starts reading at page 2, and "-" writes the text to stdout.
    if (QFile::exists(QStringLiteral("/usr/bin/pdftotext"))) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), pdf,
                                                                QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(30000));
        const QString summary = QString::fromUtf8(pdftotext.readAllStandardOutput());
        EXPECT_TRUE(summary.contains(QLatin1String("Alarm rules"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QLatin1String("above 20 for 10 min"))) << summary.toStdString();
    }

    const QString refused = Home() + QStringLiteral("refused.pdf");
    run = Archive({QStringLiteral("export"), QStringLiteral("--logger"), QStringLiteral("CR07000001"),
                   QStringLiteral("--pdf"), refused, QStringLiteral("--rule"), QStringLiteral("3:above:8:60")});
    // A rule that does not fit gives exit code 2, unlike the 1 of a file that failed. It is
    // refused before the PDF is created, so no file is left behind.
    EXPECT_EQ(run.exitCode, 2) << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("--rule 3:above:8:60"))) << Show(run);
    EXPECT_FALSE(QFile::exists(refused));
}

TEST_P(ArchiveCliTest, ExcursionsAreThoseInfoReportsForTheSameRecords)
{
    const QString path = WriteLog(QStringLiteral("a.logu"), 600, "20240301000000");
    ASSERT_EQ(Archive({QStringLiteral("import"), path}).exitCode, 0);
    QTemporaryDir config;
    {
        // setPath changes where this test process stores native user settings, so SaveLimits
        // writes under config. The change stays in force after the block ends.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        LogLimits kept;
        // With the values WriteLog makes, channel 1 rises above 19 near the end of each two-hour
        // cycle, and channel 2 is below 21 at its start. Over 600 minutes each excursion therefore
        // comes back several times.
        kept.channel[0].high = 19.0;
        kept.channel[1].low = 21.0;
        SaveLimits("CR07000001", kept, true);
    }
    // info reads the same file with the same saved limits, and its JSON is the reference here.
    const CliRun info = RunCli({QStringLiteral("info"), path, QStringLiteral("--json")}, config.path());
    ASSERT_EQ(info.exitCode, 0) << Show(info);
    const QJsonObject expected = QJsonDocument::fromJson(info.out.toUtf8()).object();
    const CliRun run = Archive({QStringLiteral("excursions"), QStringLiteral("--json")}, config.path());
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    const QJsonArray loggers = JsonArrayOf(run);
    ASSERT_EQ(loggers.size(), 1);
    const QJsonObject got = loggers[0].toObject();
    // Every listed field must be equal to info's, so the archive's records and its excursion
    // counting both have to agree with the file's.
    for (const char* key : {"limitLow", "limitHigh", "excursionsAbove", "excursionsBelow", "secondsAbove",
                            "secondsBelow", "firstAbove", "firstBelow", "intervalSeconds", "first", "last"})
        EXPECT_EQ(got[QLatin1String(key)], expected[QLatin1String(key)]) << key << "\n" << Show(run);
    EXPECT_GT(got["excursionsAbove"][0].toInt(), 1);
    EXPECT_EQ(got["recordCount"].toInt(), 600);

    // A day's worth only.
    const CliRun day = Archive({QStringLiteral("excursions"), QStringLiteral("--from"), QStringLiteral("20240301"),
                                QStringLiteral("--to"), QStringLiteral("20240301")},
                               config.path());
    ASSERT_EQ(day.exitCode, 0) << Show(day);
    EXPECT_TRUE(day.out.contains(QLatin1String("CR-07 (CR07000001): 600 records"))) << Show(day);
    EXPECT_TRUE(day.out.contains(QLatin1String("Above: "))) << Show(day);
}

TEST_P(ArchiveCliTest, CheckNamesMissingAndChangedFiles)
{
    // The three logs start on different days, so no two of them overlap and all three are imported
    // as separate files.
    const QString kept = WriteLog(QStringLiteral("kept.logu"), 10, "20240301000000");
    const QString gone = WriteLog(QStringLiteral("gone.logu"), 10, "20240302000000");
    const QString changed = WriteLog(QStringLiteral("changed.logu"), 10, "20240303000000");
    ASSERT_EQ(Archive({QStringLiteral("import"), Home() + QStringLiteral("Logfiles")}).exitCode, 0);
    CliRun run = Archive({QStringLiteral("check")});
    EXPECT_EQ(run.exitCode, 0) << Show(run);
    // One imported file is deleted and another gets one more byte, so its contents no longer match
    // what was imported.
    QFile::remove(gone);
    QFile f(changed);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("x");
    f.close();

    run = Archive({QStringLiteral("check"), QStringLiteral("--json")});
    // Findings make the exit code 1. checked still counts all three files, and the missing file is
    // given by name where the changed one is given by path.
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(o["checked"].toInt(), 3);
    const QJsonArray findings = o["findings"].toArray();
    ASSERT_EQ(findings.size(), 2) << Show(run);
    EXPECT_EQ(findings[0]["problem"].toString(), QStringLiteral("changed"));
    EXPECT_EQ(findings[0]["path"].toString(), changed);
    EXPECT_EQ(findings[1]["problem"].toString(), QStringLiteral("missing"));
    EXPECT_EQ(findings[1]["file"].toString(), QStringLiteral("gone.logu"));
}

TEST_P(ArchiveCliTest, TwoImportsAtOnceLoseAndDuplicateNothing)
{
    // Two docks archive overlapping downloads of the same logger at once.
    QStringList first, second;
    for (int k = 0; k < 3; ++k) {
        // a0 and a2 start on 5 March, a1 on 1 March, b0 and b2 on 1 March, b1 on 3 March.
        // Identical start, length and logger make identical files, so each pair is one download.
        first << WriteLog(QStringLiteral("a%1.logu").arg(k), 20000, k % 2 ? "20240301000000" : "20240305000000");
        second << WriteLog(QStringLiteral("b%1.logu").arg(k), 25000, k % 2 ? "20240303000000" : "20240301000000");
    }
    // Seeding with a0 creates the archive first, so the two runs below race only on adding
    // records, not on creating the archive. Both runs later see a0's records as duplicates.
    ASSERT_EQ(Archive({QStringLiteral("import"), first.first()}).exitCode, 0);  // the archive exists
    QProcess a, b;
    // Both processes are started before either is waited for, so their imports run at the same
    // time against the same logger.
    for (auto [process, files] : {std::pair<QProcess*, QStringList*>{&a, &first}, {&b, &second}}) {
        process->setProcessEnvironment(ChildEnvironment({}));
        process->start(QString::fromLocal8Bit(testpaths::cli()), ArchiveArgs(QStringLiteral("import"), *files));
    }
    ASSERT_TRUE(a.waitForFinished(120000) && b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // From 1 March 00:00 to 25000 minutes after 3 March, every minute once.
    const qint64 minutes = 2 * 1440 + 25000;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM records"), minutes);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM conflicts"), 0);
    // The 4 downloads are a0, a1, b0 and b1.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM downloads"), 4);  // a0 and a2 are the same bytes
    ExpectSound();
}

TEST_P(ArchiveCliTest, AnImportKilledHalfWayLeavesTheArchiveSoundAndTheNextRunCompletesIt)
{
    QStringList files;
    // Starts are 45 days apart, which is 64800 minutes, and each log holds 60000 minutes. No two
    // logs overlap, so every record is new.
    for (int k = 0; k < 6; ++k)
        files << WriteLog(QStringLiteral("big%1.logu").arg(k), 60000,
                          QDateTime(QDate(2023, 1, 1).addDays(45 * k), QTime(0, 0))
                              .toString(QStringLiteral("yyyyMMddHHmmss"))
                              .toLatin1()
                              .constData());
    // The archive exists before, so that the import's own writing is what is cut.
    ASSERT_EQ(Archive({QStringLiteral("import"), WriteLog(QStringLiteral("seed.logu"), 5, "20220101000000")}).exitCode, 0);

    // While SQLite is in its default rollback-journal mode, a "-journal" file sits next to the
    // database for as long as a write transaction is open.
    const QString sqlitePath = scratch->location().path;
    const auto writing = [&] {
        if (GetParam() == Engine::Sqlite)
            return QFileInfo::exists(sqlitePath + QStringLiteral("-journal"));
        // A transaction of another connection that has written something.
        return scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE backend_xid IS NOT NULL "
                                              "AND pid <> pg_backend_pid()"))
                   .toInt() > 0;
    };
    QProcess import;
    import.setProcessEnvironment(ChildEnvironment({}));
    import.start(QString::fromLocal8Bit(testpaths::cli()), ArchiveArgs(QStringLiteral("import"), files));
    ASSERT_TRUE(import.waitForStarted());
    // Wait until it is inside a write, then kill it there.
    QElapsedTimer clock;
    clock.start();
    bool inside = false;
    // Polls until a write is seen, 60 seconds pass, or the import exits. The assignment inside the
    // condition keeps the last result in inside for the assertion below.
    while (!(inside = writing()) && clock.elapsed() < 60000 && import.state() == QProcess::Running)
        QCoreApplication::processEvents();
    ASSERT_TRUE(inside) << "the import was never seen writing";
    ::kill(pid_t(import.processId()), SIGKILL);
    ASSERT_TRUE(import.waitForFinished(30000));
    EXPECT_EQ(import.exitStatus(), QProcess::CrashExit);

    // Fewer than 7 downloads (the seed plus six) shows that the kill cut the import short.
    EXPECT_LT(Scalar("SELECT COUNT(*) FROM downloads"), 7) << "the import ended before it was killed";
    ExpectSound();

    // The rerun has to add whatever the killed run did not commit and treat the rest as
    // duplicates. It ends with 7 downloads and 6 × 60000 + 5 = 360005 records.
    const CliRun again = Archive(QStringList{QStringLiteral("import")} + files);
    ASSERT_EQ(again.exitCode, 0) << Show(again);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM downloads"), 7);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM records"), 6 * 60000 + 5);
    ExpectSound();
}

TEST_P(ArchiveCliTest, AnArchiveThatCannotBeReachedIsNamedWithoutItsPassword)
{
    QTemporaryDir nowhere;
    // Both locations lead nowhere: a SQLite file inside folders that do not exist, or a PostgreSQL
    // socket folder that is empty, where no server listens.
    const QString location = GetParam() == Engine::Sqlite
                                 ? nowhere.filePath(QStringLiteral("no/such/archive.sqlite"))
                                 : QStringLiteral("postgresql://anna:Sesame99@/archive?host=%1").arg(nowhere.path());
    const CliRun run = RunCli({QStringLiteral("archive"), QStringLiteral("import"),
                               WriteLog(QStringLiteral("a.logu"), 5, "20240301000000"), QStringLiteral("--archive"),
                               location, QStringLiteral("--home"), Home()});
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    // The error names the archive in the form ParseArchiveLocation gives. Neither stream may
    // contain the password from the URL.
    EXPECT_TRUE(run.err.contains(ParseArchiveLocation(location).location.Text())) << Show(run);
    EXPECT_FALSE((run.out + run.err).contains(QLatin1String("Sesame99"))) << Show(run);
}

// EngineName adds the engine to each test's name, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveCliTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);

// ---------------------------------------------------------------- download

class DownloadArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coretest::EnsureCoreApplication();
        // A pseudo-terminal is opened first as a probe; where none can be opened the whole fixture
        // is skipped instead of failing.
        loggersim::PseudoTerminal probe;
        std::string why;
        if (!probe.Open(&why))
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
        QString error;
        // The simulated logger is of type 2 and named DOCK, holding 90 records that start at
        // 20110309084444.
        ASSERT_TRUE(sim.Start(QString::fromLocal8Bit(testpaths::simulator()),
                              {"--type", "2", "--records", "90", "--start", "20110309084444", "--name", "DOCK"}, &error))
            << error.toStdString();
    }

    // Runs the cliHalfPeriods program against the simulator's device, which is both passed as
    // --port and set in TESSAVIEW_PORTS. Files are saved under the temporary folder.
    CliRun Download(const QStringList& extra)
    {
        QProcess cli;
        QProcessEnvironment env = ChildEnvironment({});
        env.insert(QStringLiteral("TESSAVIEW_PORTS"), sim.device());
        cli.setProcessEnvironment(env);
        cli.start(QString::fromLocal8Bit(testpaths::cliHalfPeriods()),
                  QStringList{QStringLiteral("download"), QStringLiteral("--port"), sim.device(),
                              QStringLiteral("--folder"), folder.path()} + extra);
        CliRun run;
        if (!cli.waitForFinished(60000))
            return run;
        // Unlike RunCli, a crash still reads both streams and only sets the exit code to -1; a
        // timeout returns an empty run.
        run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        run.out = QString::fromUtf8(cli.readAllStandardOutput());
        run.err = QString::fromUtf8(cli.readAllStandardError());
        return run;
    }

    loggersim::SimulatorProcess sim;
    QTemporaryDir folder;
};

TEST_F(DownloadArchiveTest, WhatDownloadSavesIsArchivedOrKeptForLater)
{
    const QString saved = folder.path() + QStringLiteral("/Logfiles/DOCK_20110309_1013.logu");
    const QString archive = folder.path() + QStringLiteral("/archive.sqlite");

    // --no-archive saves the log but leaves no archive file in the folder.
    CliRun run = Download({QStringLiteral("--no-archive")});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(QFileInfo::exists(archive));

    // The archive cannot be reached: the file is saved all the same, the
    // failure told, the log kept for later.
    QTemporaryDir nowhere;
    const QString away = QStringLiteral("postgresql://anna:Sesame99@/archive?host=%1").arg(nowhere.path());
    // The archive cannot be reached, so the exit code is 1. The log is still saved, the failure is
    // reported, and the URL's password must not appear in either stream.
    run = Download({QStringLiteral("--archive"), away});
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Saved: ") + saved)) << Show(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The log was saved as %1 but could not be added to the archive: ").arg(saved)))
        << Show(run);
    EXPECT_FALSE((run.out + run.err).contains(QLatin1String("Sesame99"))) << Show(run);
    EXPECT_TRUE(QFileInfo::exists(saved));

    // The next archive command of that folder adds it.
    run = RunCli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--home"),
                  folder.path(), QStringLiteral("--archive"), archive});
    // No archive.sqlite exists at that path yet, so listing it fails with exit code 1.
    EXPECT_EQ(run.exitCode, 1) << "no archive there yet\n" << Show(run);
    // Without --archive the folder's own archive is used. The log that the failed run kept for
    // later is added to it, and the pending list is removed afterwards.
    run = RunCli({QStringLiteral("archive"), QStringLiteral("import"), saved, QStringLiteral("--home"), folder.path()});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("Added a log saved earlier to the archive"))) << Show(run);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/archive-pending.txt")));

    // By default into the folder's archive.
    run = Download({});
    // The records are already in the archive from the import above, so all 90 come back as
    // duplicates.
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Archived into sqlite:%1: 0 new records, 90 duplicates, 0 conflicts")
                                     .arg(archive)))
        << Show(run);
    run = RunCli({QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--home"),
                  folder.path()});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    const QJsonArray loggers = JsonArrayOf(run);
    ASSERT_EQ(loggers.size(), 1);
    EXPECT_EQ(loggers[0]["records"].toInt(), 90);
    // Every download of the simulator gives the same bytes, so the archive keeps one download.
    EXPECT_EQ(loggers[0]["downloads"].toInt(), 1);  // the same bytes each time
}

}  // namespace
