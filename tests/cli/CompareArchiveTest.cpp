// tessaview-cli compare and mapping over loggers of the archive, run as
// programs: series merged from overlapping downloads, the range, what they
// are given as inputs, unknown loggers, and the days as either form.
#include "LogSelection.h"

#include "support/ArchiveTestSupport.h"
#include "support/CompareFixtures.h"
#include "support/CoreTestSupport.h"
#include "logdata/LogFile.h"
#include "support/TestPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using archivetest::Engine;
using archivetest::ScratchArchive;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

std::string Show(const ProgramRun& run)
{
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" + run.err).toStdString();
}

ProgramRun RunProgram(const QString& program, const QStringList& args)
{
    static QTemporaryDir emptyConfig;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyConfig.path());
    env.remove(QStringLiteral("TESSAVIEW_ARCHIVE"));
    env.remove(QStringLiteral("TESSAVIEW_HOME"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray Sha256Of(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Downloads of 2024-03-11, a record a minute, whose spans overlap:
//   ROOM-A (AAAAAAAAA1): a1 10:00–10:05 and a2 10:03–10:09, A(i) = 4.0 + 0.5 i
//   ROOM-B (BBBBBBBBB2): b1 10:00–10:04 and b2 10:02–10:09, B(i) = 6.0 − 0.5 i
//   ROOM-C (CCCCCCCCC3): c1 on 2024-03-12 only
//   ROOM-D (DDDDDDDDD4): d1 10:00–10:04 in F (41 F), d2 10:05–10:09 in C (5 C)
// where i counts minutes from 10:00. Merged, A and B hold 10 records each,
// 10:00–10:09: A from 4.0 to 8.5, B from 6.0 down to 1.5; their spread
// |A − B| = |i − 2| is largest (7.0) at 10:09 and 3.1 on average.
class CompareArchiveCliTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        coretest::EnsureCoreApplication();
        scratch = std::make_unique<ScratchArchive>(GetParam());
        ASSERT_FALSE(scratch->locationText().isEmpty()) << scratch->error().toStdString();
        QDir().mkpath(Downloads());
        const auto a = [](int, uint32_t i) { return 4.0 + 0.5 * i; };
        const auto b = [](int, uint32_t i) { return 6.0 - 0.5 * i; };
        using comparetest::WriteLog;
        ASSERT_TRUE(WriteLog(Download("a1"), "AAAAAAAAA1", "ROOM-A", "20240311100000", 60, 6, a));
        ASSERT_TRUE(WriteLog(Download("a2"), "AAAAAAAAA1", "ROOM-A", "20240311100300", 60, 7,
                             [&](int c, uint32_t i) { return a(c, i + 3); }));
        ASSERT_TRUE(WriteLog(Download("b1"), "BBBBBBBBB2", "ROOM-B", "20240311100000", 60, 5, b));
        ASSERT_TRUE(WriteLog(Download("b2"), "BBBBBBBBB2", "ROOM-B", "20240311100200", 60, 8,
                             [&](int c, uint32_t i) { return b(c, i + 2); }));
        ASSERT_TRUE(WriteLog(Download("c1"), "CCCCCCCCC3", "ROOM-C", "20240312100000", 60, 10,
                             [](int, uint32_t) { return 5.0; }));
        ASSERT_TRUE(WriteLog(Download("d1"), "DDDDDDDDD4", "ROOM-D", "20240311100000", 60, 5,
                             [](int, uint32_t) { return 41.0; }, 1, false));
        ASSERT_TRUE(WriteLog(Download("d2"), "DDDDDDDDD4", "ROOM-D", "20240311100500", 60, 5,
                             [](int, uint32_t) { return 5.0; }));
        // One at a time, in order, so that each logger is described by its last.
        for (const char* name : {"a1", "a2", "b1", "b2", "c1", "d1", "d2"}) {
            const ProgramRun run = Cli({QStringLiteral("archive"), QStringLiteral("import"), Download(name)});
            ASSERT_EQ(run.exitCode, 0) << Show(run);
        }
    }

    QString Home() const { return scratch->folder(); }
    QString Downloads() const { return Home() + QStringLiteral("downloads/"); }
    QString Download(const char* name) const { return Downloads() + QLatin1String(name) + QStringLiteral(".logu"); }

    // The program with the scratch archive and its own program folder.
    ProgramRun Cli(QStringList args) const
    {
        args << QStringLiteral("--archive") << scratch->locationText() << QStringLiteral("--home") << Home();
        return RunProgram(QString::fromLocal8Bit(testpaths::cli()), args);
    }

    QJsonObject Json(const ProgramRun& run) const
    {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << Show(run);
        return o;
    }

    std::unique_ptr<ScratchArchive> scratch;
};

// The same fixture, on SQLite only.
class CompareArchiveSqliteTest : public CompareArchiveCliTest {};

}  // namespace

// The figures of series merged from overlapping downloads, worked by hand
// above, and what each series was read from.
TEST_P(CompareArchiveCliTest, MappingOfLoggersMergedFromOverlappingDownloads)
{
    const ProgramRun run = Cli({QStringLiteral("mapping"), QStringLiteral("--logger"), QStringLiteral("AAAAAAAAA1"),
                         QStringLiteral("--logger"), QStringLiteral("ROOM-B"), QStringLiteral("--limit"),
                         QStringLiteral("2:8"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    const QJsonObject o = Json(run);
    EXPECT_EQ(o["gridSeconds"].toInt(), 60);
    EXPECT_EQ(o["hotSpot"].toString(), "AAAAAAAAA1");
    EXPECT_EQ(o["coldSpot"].toString(), "BBBBBBBBB2");
    EXPECT_EQ(o["hotMean"].toString(), "AAAAAAAAA1");
    EXPECT_EQ(o["coldMean"].toString(), "BBBBBBBBB2");
    EXPECT_EQ(o["maxSpread"].toDouble(), 7.0);
    EXPECT_EQ(o["maxSpreadTime"].toString(), "20240311100900");
    EXPECT_EQ(o["meanSpread"].toDouble(), 3.1);
    EXPECT_EQ(o["verdict"].toString(), "FAIL");
    EXPECT_EQ(o["failing"].toArray(), (QJsonArray{"AAAAAAAAA1", "BBBBBBBBB2"}));

    const QJsonArray loggers = o["loggers"].toArray();
    ASSERT_EQ(loggers.size(), 2);
    const QJsonObject a = loggers[0].toObject(), b = loggers[1].toObject();
    // Each overlapping record once.
    EXPECT_EQ(a["records"].toInt(), 10);
    EXPECT_EQ(a["min"].toDouble(), 4.0);
    EXPECT_EQ(a["minTime"].toString(), "20240311100000");
    EXPECT_EQ(a["max"].toDouble(), 8.5);
    EXPECT_EQ(a["maxTime"].toString(), "20240311100900");
    EXPECT_EQ(a["mean"].toDouble(), 6.25);
    EXPECT_EQ(a["excursionsAbove"].toInt(), 1);
    EXPECT_EQ(a["secondsAbove"].toInt(), 60);
    EXPECT_EQ(b["records"].toInt(), 10);
    EXPECT_EQ(b["min"].toDouble(), 1.5);
    EXPECT_EQ(b["max"].toDouble(), 6.0);
    EXPECT_EQ(b["mean"].toDouble(), 3.75);
    EXPECT_EQ(b["excursionsBelow"].toInt(), 1);

    // As text, A's inputs: the digest of its records as a .logu file lays
    // them out, then the two downloads with the SHA-256 of their files.
    const ProgramRun text = Cli({QStringLiteral("mapping"), QStringLiteral("--logger"), QStringLiteral("AAAAAAAAA1")});
    ASSERT_EQ(text.exitCode, 0) << Show(text);
    const QStringList inputs = text.out.split(QLatin1Char('\n')).filter(QStringLiteral("    input "));
    ASSERT_EQ(inputs.size(), 3) << Show(text);
    EXPECT_TRUE(inputs[0].startsWith(
        QStringLiteral("    input the archive %1, 10 records from 2024-03-11 10:00:00 to 2024-03-11 10:09:00, SHA-256 ")
            .arg(scratch->location().Text())))
        << Show(text);
    EXPECT_TRUE(inputs[1].startsWith(QStringLiteral("    input download a1.logu, archived "))) << Show(text);
    EXPECT_TRUE(inputs[1].endsWith(QString::fromLatin1(Sha256Of(FileBytes(Download("a1")))))) << Show(text);
    EXPECT_TRUE(inputs[2].endsWith(QString::fromLatin1(Sha256Of(FileBytes(Download("a2")))))) << Show(text);
    // The records' digest is that of the records of the log archive export
    // writes for the same logger and days (given in both forms): after its
    // 46-byte header.
    const QString exported = Home() + QStringLiteral("a.logu");
    const ProgramRun exportRun = Cli({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--logger"),
                                      QStringLiteral("AAAAAAAAA1"), QStringLiteral("--from"), QStringLiteral("2024-03-11"),
                                      QStringLiteral("--to"), QStringLiteral("20240311"), QStringLiteral("--logu"),
                                      exported});
    ASSERT_EQ(exportRun.exitCode, 0) << Show(exportRun);
    EXPECT_TRUE(inputs[0].endsWith(QString::fromLatin1(Sha256Of(FileBytes(exported).mid(LogHeaderSize)))))
        << Show(text);
}

// The report read back as text: the figures, the verdict, the inputs' SHA-256
// and what they are of.
TEST_P(CompareArchiveSqliteTest, MappingReportPdfNamesTheDownloadsAndTheRecordsDigest)
{
    const QString pdf = Home() + QStringLiteral("mapping.pdf");
    const ProgramRun run = Cli({QStringLiteral("mapping"), QStringLiteral("--logger"), QStringLiteral("AAAAAAAAA1"),
                         QStringLiteral("--logger"), QStringLiteral("BBBBBBBBB2"), QStringLiteral("--limit"),
                         QStringLiteral("2:8"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Verdict: FAIL: beyond the limits: ROOM-A (AAAAAAAAA1), ROOM-B "
                                                "(BBBBBBBBB2).")))
        << Show(run);
    const ProgramRun text = RunProgram(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << Show(text);
    const QString report = QString(text.out).simplified();
    for (const QString& expected :
         {QStringLiteral("FAIL"), QStringLiteral("Largest spread"), QStringLiteral("7.0"), QStringLiteral("Prepared by"),
          QStringLiteral("Reviewed by"), QStringLiteral("download b2.logu"),
          QString::fromLatin1(Sha256Of(FileBytes(Download("b2")))),
          QStringLiteral("the first SHA-256 is that of the records compared")})
        EXPECT_TRUE(report.contains(expected)) << expected.toStdString() << "\n" << report.toStdString();
}

// Files and loggers of the archive side by side; the grid as CSV read by
// Python's csv module; --from/--to as YYYY-MM-DD leave out the logger of
// another day, and an unknown logger is named while the others are written.
TEST_P(CompareArchiveSqliteTest, CompareMixesFilesAndLoggersOverARange)
{
    const QString csv = Home() + QStringLiteral("grid.csv");
    const ProgramRun run = Cli({QStringLiteral("compare"), Download("b1"), QStringLiteral("--logger"),
                         QStringLiteral("AAAAAAAAA1"), QStringLiteral("--logger"), QStringLiteral("CCCCCCCCC3"),
                         QStringLiteral("--logger"), QStringLiteral("NOSUCH"), QStringLiteral("--from"),
                         QStringLiteral("2024-03-11"), QStringLiteral("--to"), QStringLiteral("2024-03-11"),
                         QStringLiteral("--csv"), csv});
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The archive %1 holds no logger NOSUCH; `tessaview-cli archive list` "
                                                "lists those it holds. It is left out.")
                                     .arg(scratch->location().Text())))
        << Show(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("ROOM-C (CCCCCCCCC3) from the archive %1 has no records in the range; "
                                                "it is left out.")
                                     .arg(scratch->location().Text())))
        << Show(run);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Exported the grid of 2 loggers (every 1 min) to "))) << Show(run);

    const ProgramRun rows = RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv, sys\n"
                        "for row in csv.reader(open(sys.argv[1], newline='')):\n"
                        "    print('|'.join(row))\n"),
         csv});
    ASSERT_EQ(rows.exitCode, 0) << Show(rows);
    const QStringList lines = rows.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11) << Show(rows);
    EXPECT_EQ(lines[0], QStringLiteral("Time|ROOM-B BBBBBBBBB2 (C)|ROOM-A AAAAAAAAA1 (C)"));
    EXPECT_EQ(lines[1], QStringLiteral("2024-03-11 10:00:00|6.0|4.0"));
    // b1 ends at 10:04: B's cells after it stay empty, never invented.
    EXPECT_EQ(lines[5], QStringLiteral("2024-03-11 10:04:00|4.0|6.0"));
    EXPECT_EQ(lines[6], QStringLiteral("2024-03-11 10:05:00||6.5"));
    EXPECT_EQ(lines[10], QStringLiteral("2024-03-11 10:09:00||8.5"));
}

// A logger whose downloads were recorded in F and then in C is compared in
// C throughout, and the records converted are said.
TEST_P(CompareArchiveCliTest, RecordsDownloadedInTheOtherUnitAreConverted)
{
    const ProgramRun run = Cli({QStringLiteral("mapping"), QStringLiteral("--logger"), QStringLiteral("DDDDDDDDD4"),
                         QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    const QJsonObject d = Json(run)["loggers"].toArray()[0].toObject();
    EXPECT_EQ(d["records"].toInt(), 10);
    EXPECT_EQ(d["min"].toDouble(), 5.0);
    EXPECT_EQ(d["max"].toDouble(), 5.0);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("ROOM-D (DDDDDDDDD4): 5 records downloaded in F are converted to C, the unit of its latest download.")))
        << Show(run);
}

TEST_P(CompareArchiveSqliteTest, WrongUsageAndAnArchiveThatIsNotThere)
{
    const QString out = Home() + QStringLiteral("never.csv");
    const QString logger = QStringLiteral("AAAAAAAAA1");
    const std::vector<QStringList> usage = {
        {QStringLiteral("compare"), QStringLiteral("--csv"), out},
        {QStringLiteral("compare"), QStringLiteral("--logger"), QString(), QStringLiteral("--csv"), out},
        {QStringLiteral("compare"), QStringLiteral("--logger"), logger, QStringLiteral("--from"),
         QStringLiteral("2024-3-11"), QStringLiteral("--csv"), out},
        {QStringLiteral("mapping"), Download("a1"), QStringLiteral("--home"), Home()},
    };
    for (const QStringList& args : usage) {
        // Without the archive and home appended: --home alone is the case.
        const ProgramRun run = RunProgram(QString::fromLocal8Bit(testpaths::cli()), args);
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString() << Show(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: tessaview-cli"))) << Show(run);
    }
    const ProgramRun missing = RunProgram(QString::fromLocal8Bit(testpaths::cli()),
                                   {QStringLiteral("mapping"), QStringLiteral("--logger"), logger,
                                    QStringLiteral("--archive"), Home() + QStringLiteral("none.sqlite")});
    EXPECT_EQ(missing.exitCode, 1) << Show(missing);
    EXPECT_FALSE(QFile::exists(Home() + QStringLiteral("none.sqlite")));
    EXPECT_FALSE(QFile::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Engines, CompareArchiveCliTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);
INSTANTIATE_TEST_SUITE_P(Sqlite, CompareArchiveSqliteTest, ::testing::Values(Engine::Sqlite), archivetest::EngineName);

// Days as the Query pane takes them, and nothing else.
TEST(DayOptionTest, TakesBothFormsOfARealDay)
{
    const struct {
        const char* text;
        std::optional<int32_t> day;
    } cases[] = {
        {"20240311", 20240311}, {"2024-03-11", 20240311}, {" 2024-02-29 ", 20240229},
        {"2024-3-11", std::nullopt}, {"20240230", std::nullopt}, {"2023-02-29", std::nullopt},
        {"2024/03/11", std::nullopt}, {"2024031", std::nullopt}, {"2024031x", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayOption(QString::fromLatin1(c.text)), c.day) << c.text;
}
