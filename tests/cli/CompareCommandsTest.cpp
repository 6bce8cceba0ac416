// tessaview-cli compare and mapping, run as a program over .logu files.
#include "support/CompareFixtures.h"
#include "support/TestPaths.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the command-line program as a child process over three small logs that are written once per
// suite into a shared temporary folder. Each test checks the exit status, the stdout and stderr
// texts, and the CSV, PNG, JSON or PDF the program writes. Every test passes its arguments to
// RunCompareCli, which returns the exit code and both streams in a CompareRun. Exit code 0 means
// success, 1 means an input was left out or nothing remained to compare, and 2 means wrong usage,
// which prints the usage text. Outputs go into the folder that holds the logs and are removed with
// it when the suite ends.
struct CompareRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The child reads kept limits from an empty settings folder, never the user's.
CompareRun RunCompareCli(const QStringList& args)
{
    // Static, so it is created on the first call and every later child of this program run sees
    // the same empty folder.
    static QTemporaryDir emptyConfig;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyConfig.path());
    process.setProcessEnvironment(env);
    process.start(QString::fromLocal8Bit(testpaths::cli()), args);
    CompareRun run;
    // A child still running after 60 seconds, or one that crashed, leaves exitCode at -1 and both
    // texts empty, so every expectation of the calling test fails.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Three logs of 2024-03-11 from 10:00, a record a minute:
//   a.logu  ROOM-A, temperature and humidity, 4.0 4.5 5.0 …
//   b.logu  ROOM-B, temperature only, in F (39.2 F = 4 C, rising 1.8 F a record)
//   empty.logu  zero bytes
class CompareCliTest : public ::testing::Test {
protected:
    // Channel 1 of a.logu rises 0.5 C a record, so record 9 holds 4.0 + 4.5 = 8.5 C, and its other
    // channel holds 50 + i. b.logu holds 39.2 + 1.8·i F, which is 4 + i C once converted, so
    // record 9 holds 13 C.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(comparetest::WriteLog(Path("a.logu"), "AAAAAAAAA1", "ROOM-A", "20240311100000", 60, 10,
                                          [](int c, uint32_t i) { return c == 1 ? 4.0 + 0.5 * i : 50.0 + i; }, 2));
        ASSERT_TRUE(comparetest::WriteLog(Path("b.logu"), "BBBBBBBBB2", "ROOM-B", "20240311100000", 60, 10,
                                          [](int, uint32_t i) { return 39.2 + 1.8 * i; }, 1, false));
        // Opening for writing creates the file with zero bytes; it is closed when the QFile goes
        // out of scope.
        QFile empty(Path("empty.logu"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Deleting the folder also removes every output the tests wrote into it.
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, while dir points at a live folder.
    static QString Path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }
    static QTemporaryDir* dir;
};

QTemporaryDir* CompareCliTest::dir = nullptr;

}  // namespace

// A damaged log among the inputs is named with its reason; the others are
// compared and written; the exit status says something was left out.
TEST_F(CompareCliTest, DamagedInputIsNamedAndTheOthersCompared)
{
    const QString csv = Path("grid.csv");
    // The empty log sits between the two good ones; the header still keeps a.logu before b.logu,
    // in argument order.
    const CompareRun run =
        RunCompareCli({QStringLiteral("compare"), Path("a.logu"), Path("empty.logu"), Path("b.logu"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("The log file %1 is empty. It is left out.").arg(Path("empty.logu"))))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ROOM-B (BBBBBBBBB2) recorded in F; its values are converted to C")));
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Exported the grid of 2 loggers (every 1 min) to ")));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on '\n' alone leaves each CSV line with the '\r' of its CRLF ending.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Time,ROOM-A AAAAAAAAA1 (C),ROOM-B BBBBBBBBB2 (C)\r");
    // lines[1] is 10:00. At 10:01 (i = 1), A holds 4.0 + 0.5 = 4.50 and B holds 39.2 + 1.8 = 41.0
    // F, shown as 5.00 C.
    EXPECT_EQ(lines[2], "2024-03-11 10:01:00,4.50,5.00\r");
}

// stdout holds the JSON alone; the figures are those of the logs.
TEST_F(CompareCliTest, MappingJson)
{
    const CompareRun run = RunCompareCli({QStringLiteral("mapping"), Path("a.logu"), Path("b.logu"),
                                          QStringLiteral("--limit"), QStringLiteral("2:8"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    // Parsing the whole of stdout fails if any other text is mixed in, which is what makes this
    // the check that stdout holds the JSON alone.
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_EQ(o["gridSeconds"].toInt(), 60);
    EXPECT_EQ(o["verdict"].toString(), "FAIL");  // A reaches 8.5 C, B 13 C
    // Both loggers pass 8: A only at record 9, and B from record 5 (9 C) on, reaching 13 C, which
    // makes B the hot spot.
    EXPECT_EQ(o["failing"].toArray(), (QJsonArray{"AAAAAAAAA1", "BBBBBBBBB2"}));
    EXPECT_EQ(o["hotSpot"].toString(), "BBBBBBBBB2");
    EXPECT_EQ(o["maxSpread"].toDouble(), 4.5);  // B − A grows by half a degree a minute
    // Record 9, nine minutes after 10:00, is where B − A = 13 − 8.5 = 4.5.
    EXPECT_EQ(o["maxSpreadTime"].toString(), "20240311100900");
    const QJsonObject a = o["loggers"].toArray()[0].toObject();
    EXPECT_EQ(a["records"].toInt(), 10);
    EXPECT_EQ(a["max"].toDouble(), 8.5);
    EXPECT_EQ(a["maxTime"].toString(), "20240311100900");
    // Only record 9 (8.5 C) is above 8, and one record spans one 60-second grid step, so record 8
    // at exactly 8.0 is not counted as above.
    EXPECT_EQ(a["secondsAbove"].toInt(), 60);
}

// The humidity of loggers that have it; the temperature-only one is named
// and left out, which is no failure.
TEST_F(CompareCliTest, KindLeavesOutLoggersWithoutIt)
{
    const QString png = Path("rh.png");
    // Only a.logu has humidity, so b.logu is left out and the exit status stays 0.
    const CompareRun run = RunCompareCli({QStringLiteral("compare"), Path("a.logu"), Path("b.logu"),
                                          QStringLiteral("--kind"), QStringLiteral("humidity"), QStringLiteral("--png"),
                                          png, QStringLiteral("--size"), QStringLiteral("640x400")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ROOM-B (BBBBBBBBB2) from %1 has no humidity channel; it is left out.")
                                     .arg(Path("b.logu"))))
        << run.err.toStdString();
    // QImage loads the written file; a missing or unreadable PNG gives an empty size and fails
    // this check.
    EXPECT_EQ(QImage(png).size(), QSize(640, 400));

    // With b.logu alone, no humidity is left at all, and that case exits with 1.
    const CompareRun none = RunCompareCli({QStringLiteral("mapping"), Path("b.logu"), QStringLiteral("--kind"),
                                           QStringLiteral("humidity")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("There is no humidity record to compare.")));
}

TEST_F(CompareCliTest, MappingReportPdf)
{
    // No --limit is given, so the verdict names every logger as having nothing to judge it by. The
    // path has no extension, and .pdf is added to it.
    const CompareRun run = RunCompareCli({QStringLiteral("mapping"), Path("a.logu"), Path("b.logu"),
                                          QStringLiteral("--pdf"), Path("report")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Verdict: none: no limits to judge ROOM-A (AAAAAAAAA1), ROOM-B "
                                                "(BBBBBBBBB2) by.")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Wrote the mapping report of 2 loggers to %1").arg(Path("report.pdf"))));
    QFile pdf(Path("report.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Only the PDF signature at the start of the file is checked, not the report's contents.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(CompareCliTest, WrongUsage)
{
    const QString a = Path("a.logu");
    const QString out = Path("never.csv");
    // The cases are refused in this order: compare without --csv or --png; --csv and --png both
    // naming one file; no log; a 9x9 size; an unknown kind; a seven-digit date; --from after --to;
    // a limit whose low is above its high; a limit without a colon.
    const std::vector<QStringList> cases = {
        {QStringLiteral("compare"), a},
        {QStringLiteral("compare"), a, QStringLiteral("--csv"), out, QStringLiteral("--png"), out},
        {QStringLiteral("compare"), QStringLiteral("--csv"), out},
        {QStringLiteral("compare"), a, QStringLiteral("--csv"), out, QStringLiteral("--size"), QStringLiteral("9x9")},
        {QStringLiteral("compare"), a, QStringLiteral("--csv"), out, QStringLiteral("--kind"), QStringLiteral("heat")},
        {QStringLiteral("compare"), a, QStringLiteral("--csv"), out, QStringLiteral("--from"), QStringLiteral("2024031")},
        {QStringLiteral("compare"), a, QStringLiteral("--csv"), out, QStringLiteral("--from"), QStringLiteral("20240312"),
         QStringLiteral("--to"), QStringLiteral("20240311")},
        {QStringLiteral("mapping"), a, QStringLiteral("--limit"), QStringLiteral("8:2")},
        {QStringLiteral("mapping"), a, QStringLiteral("--limit"), QStringLiteral("2-8")},
    };
    for (const QStringList& args : cases) {
        const CompareRun run = RunCompareCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: tessaview-cli"))) << args.join(QLatin1Char(' ')).toStdString();
    }
    // Every case names never.csv, so its absence shows that no refused command wrote anything.
    EXPECT_FALSE(QFile::exists(out));
}
