// The comparison's files read back by independent readers: the wide CSV with
// Python's csv module, the JSON with Qt's parser, the mapping report with
// poppler's pdftotext and pdftoppm, the picture with Qt's PNG reader.
#include "compare/CompareChart.h"
#include "compare/CompareExports.h"
#include "compare/MappingAnalysis.h"
#include "compare/MappingReport.h"

#include "support/CompareFixtures.h"
#include "support/GuiTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace comparetest;

namespace {

// Waits up to 60 s. On a time-out, a crash or a non-zero exit it records a non-fatal failure with
// the tool's error output and returns an empty array. The test then goes on, and its later
// comparisons fail against that empty output.
QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().constData();
        return {};
    }
    return p.readAllStandardOutput();
}

// Looks for the tool only at its absolute path, so a tool installed elsewhere on the PATH counts
// as absent and its test is skipped.
bool Have(const char* program) { return QFile::exists(QString::fromLatin1(program)); }

// The hand-worked grid of three positions: C misses its last record, and
// the names hold a comma and a quote, which the CSV must quote.
Comparison ThreePositions(CompareOptions options = {})
{
    // Worked figures: at 10:00 the values are 4.0, 4.2 and 4.5, a spread of 0.5. At 10:01 they are
    // 5.0, 7.5 and 4.5, a spread of 3.0 between B and C, the largest. At 10:02 C has no record, so
    // the spread is 6.0 − 5.0 = 1.0. The mean spread is (0.5 + 3.0 + 1.0) / 3 = 1.5.
    return Compare({Series("A000000001", "DOOR, LEFT", {{"10:00:00", 4.0f}, {"10:01:00", 5.0f}, {"10:02:00", 6.0f}}),
                    Series("B000000002", "SHELF \"2\"", {{"10:00:00", 4.2f}, {"10:01:00", 7.5f}, {"10:02:00", 5.0f}}),
                    Series("C000000003", "FLOOR", {{"10:00:00", 4.5f}, {"10:01:00", 4.5f}})},
                   options);
}

}  // namespace

TEST(CompareExportsTest, WideCsvReadsBackWithPython)
{
    if (!Have("/usr/bin/python3"))
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    const WriteResult written = ExportCompareCsv(path, ThreePositions());
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    // The script prints each row as csv.reader parsed it, joined by '|'. The comma in A's name and
    // the quotes in B's name therefore only come back intact if the file quoted them properly.
    const QByteArray rows = RunTool(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import csv, sys\n"
                                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                "    for row in csv.reader(f):\n"
                                                "        print('|'.join(row))\n"),
                                 path});
    // Each header column reads name, id, then unit in brackets. The empty field ending the last
    // row is C's missing 10:02 record.
    EXPECT_EQ(rows, QByteArray("Time|DOOR, LEFT A000000001 (C)|SHELF \"2\" B000000002 (C)|FLOOR C000000003 (C)\n"
                               "2024-03-11 10:00:00|4.0|4.2|4.5\n"
                               "2024-03-11 10:01:00|5.0|7.5|4.5\n"
                               "2024-03-11 10:02:00|6.0|5.0|\n"));
}

// Exactly the keys the mapping JSON promises, with the hand-worked figures
// of the three positions.
TEST(CompareExportsTest, MappingJsonHoldsTheFigures)
{
    CompareOptions options;
    // With only a high limit of 7.0, B's 7.5 at 10:01 is the one value above it. That gives B one
    // excursion of 60 s (one grid interval), makes B the only failing logger and turns the verdict
    // to FAIL.
    options.limits = Limits(std::nullopt, 7.0);
    const Comparison c = ThreePositions(options);
    const MappingAnalysis a = AnalyseMapping(c);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(MappingJson(c, a), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject o = doc.object();
    // QJsonObject keeps its keys sorted, so this alphabetical list matches whatever order the keys
    // were written in.
    EXPECT_EQ(o.keys(), (QStringList{"coldMean", "coldSpot", "failing", "gridSeconds", "hotMean", "hotSpot", "loggers",
                                     "maxSpread", "maxSpreadTime", "meanSpread", "verdict"}));
    // B holds the highest reading (7.5) and A the lowest (4.0). By mean, B is hottest at 16.7 / 3
    // and C coldest at 4.5, below A's 5.0.
    EXPECT_EQ(o["hotSpot"].toString(), "B000000002");
    EXPECT_EQ(o["coldSpot"].toString(), "A000000001");
    EXPECT_EQ(o["hotMean"].toString(), "B000000002");
    EXPECT_EQ(o["coldMean"].toString(), "C000000003");
    EXPECT_EQ(o["maxSpread"].toDouble(), 3.0);
    // Times in the JSON are compact strings of year, month, day, hour, minute and second with no
    // separators.
    EXPECT_EQ(o["maxSpreadTime"].toString(), "20240311100100");
    EXPECT_EQ(o["meanSpread"].toDouble(), 1.5);
    EXPECT_EQ(o["gridSeconds"].toInt(), 60);
    EXPECT_EQ(o["verdict"].toString(), "FAIL");
    EXPECT_EQ(o["failing"].toArray(), QJsonArray{"B000000002"});

    const QJsonArray loggers = o["loggers"].toArray();
    ASSERT_EQ(loggers.size(), 3);
    const QJsonObject b = loggers[1].toObject();
    EXPECT_EQ(b.keys(), (QStringList{"excursionsAbove", "excursionsBelow", "loggerId", "loggerName", "max", "maxTime",
                                     "mean", "min", "minTime", "mkt", "records", "secondsAbove", "secondsBelow"}));
    EXPECT_EQ(b["loggerName"].toString(), "SHELF \"2\"");
    EXPECT_EQ(b["records"].toInt(), 3);
    EXPECT_EQ(b["min"].toDouble(), 4.2);
    EXPECT_EQ(b["minTime"].toString(), "20240311100000");
    EXPECT_EQ(b["max"].toDouble(), 7.5);
    // 16.7 / 3 = 5.5667 rounded to three decimals. Exact equality holds only if the JSON carries
    // the rounded number.
    EXPECT_EQ(b["mean"].toDouble(), 5.567);
    EXPECT_TRUE(b["mkt"].isDouble());
    EXPECT_EQ(b["secondsAbove"].toInt(), 60);
    EXPECT_EQ(b["excursionsAbove"].toInt(), 1);
    // Without a low limit, the below-limit figures are null rather than zero.
    EXPECT_TRUE(b["secondsBelow"].isNull());  // no low limit
    EXPECT_TRUE(b["excursionsBelow"].isNull());
}

// Loggers that never overlap and have no limits: no spread and no verdict,
// rather than figures that look like results.
TEST(CompareExportsTest, MappingJsonSaysWhatCannotBeGiven)
{
    CompareOptions humidity;
    humidity.kind = 1;
    // Each logger has a single record, two hours apart. No grid time holds values from both, so no
    // spread can be formed, and with no limits there is no verdict.
    const Comparison c = Compare({Series("A", "A", {{"10:00:00", 40}}, true, 1),
                                  Series("B", "B", {{"12:00:00", 50}}, true, 1)},
                                 humidity);
    const QJsonObject o = QJsonDocument::fromJson(MappingJson(c, AnalyseMapping(c))).object();
    for (const char* key : {"maxSpread", "maxSpreadTime", "meanSpread", "verdict"})
        EXPECT_TRUE(o[key].isNull()) << key;
    EXPECT_TRUE(o["loggers"].toArray()[0].toObject()["mkt"].isNull());  // humidity has no MKT
}

TEST(CompareExportsTest, MappingReportReadsBack)
{
    // pdfinfo gives the page count, pdftotext each page's text, and pdftoppm a picture of the
    // first page.
    if (!Have("/usr/bin/pdftotext") || !Have("/usr/bin/pdftoppm") || !Have("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "poppler-utils is not installed";
    CompareOptions options;
    options.limits = Limits(2, 7);
    const Comparison c = ThreePositions(options);
    const MappingAnalysis a = AnalyseMapping(c);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("mapping.pdf"));
    const WriteResult written =
        ExportMappingReport(pdf, c, a, QDateTime(QDate(2024, 3, 15), QTime(9, 30, 0)));
    ASSERT_TRUE(written.ok) << written.message.toStdString();

    const QString info = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdfinfo"), {pdf}));
    // Takes the text after "Pages:" up to the end of that line.
    const int pages = info.section(QStringLiteral("Pages:"), 1).trimmed().section(QLatin1Char('\n'), 0, 0).toInt();
    ASSERT_GE(pages, 2);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = QString::fromUtf8(RunTool(
            QStringLiteral("/usr/bin/pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), pdf, QStringLiteral("-")}));
        // Every page's footer must name both its own number and the total page count.
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
        all += text;
    }
    // With limits 2 and 7, only B's 7.5 lies beyond them. So the verdict names B alone, and its
    // row is marked BEYOND.
    for (const QString& expected :
         {QStringLiteral("Temperature mapping report"),
          QStringLiteral("Verdict: FAIL: beyond the limits: SHELF \"2\" (B000000002)."),
          QStringLiteral("Comparison of 3 loggers: Temperature (C)"), QStringLiteral("DOOR, LEFT (A000000001)"),
          QStringLiteral("2024-03-11 10:00:00"), QStringLiteral("2024-03-11 10:02:00"),
          QStringLiteral("3.0 C at 2024-03-11 10:01:00, between SHELF \"2\" (B000000002) and FLOOR (C000000003)"),
          QStringLiteral("1.5 C over 3 grid times"), QStringLiteral("BEYOND"), QStringLiteral("Prepared by"),
          QStringLiteral("Reviewed by"), QStringLiteral("2024-03-15 09:30:00"), QString(QByteArray(64, 'a'))})
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString();

    // The first page draws the chart: each logger's colour is on it.
    RunTool(QStringLiteral("/usr/bin/pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("page"))});
    // pdftoppm adds the page number to the "page" prefix, so the file is found by pattern. If
    // several files matched, the last one listed would be the one kept.
    QImage page1;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("page*.png")}))
        page1.load(dir.filePath(name));
    ASSERT_FALSE(page1.isNull());
    for (size_t k = 0; k < 3; ++k) {
        const QColor want = LineStyleFor(k).colour;
        int near = 0;
        for (int y = 0; y < page1.height(); ++y)
            for (int x = 0; x < page1.width(); ++x) {
                const QColor got = page1.pixelColor(x, y);
                // A pixel counts as the logger's colour when the summed red, green and blue
                // differences from that colour are under 40. This allows for smoothing and
                // resampling at 60 dpi. More than 20 such pixels count as the line being present.
                near += std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                            std::abs(got.blue() - want.blue()) <
                        40;
            }
        EXPECT_GT(near, 20) << k;
    }
}

TEST(CompareExportsTest, PictureIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const Comparison c = ThreePositions();
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    // The picture is exported at the requested size, and the file read back must have exactly that
    // size.
    ASSERT_TRUE(ExportComparePng(path, c, QSize(900, 500), QGuiApplication::font()).ok);
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(900, 500));
    // The ".png" suffix is added even though a folder in the path contains a dot. Only the last
    // part of the path is checked for an extension.
    EXPECT_EQ(ComparePngPath(QStringLiteral("/tmp/a.b/chart")), QStringLiteral("/tmp/a.b/chart.png"));

    // A folder of that name is never replaced; the message names it.
    const WriteResult refused = ExportComparePng(dir.path(), c, QSize(900, 500), QGuiApplication::font());
    // The target here is the temporary folder itself, so the export must refuse it.
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith(QLatin1String(ComparePngFailedMessage)));
    EXPECT_TRUE(refused.message.contains(QStringLiteral("it is a folder")));
}
