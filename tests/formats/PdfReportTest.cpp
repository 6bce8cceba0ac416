// The PDF report read back with poppler's pdftotext and pdftoppm: the chart
// page, then the summary page with the values and the log file's SHA-256.
#include "formats/PdfReport.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"
#include "support/GuiTestSupport.h"
#include "support/StoreFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Looks only at these fixed paths under /usr/bin, so a tool installed elsewhere counts as missing
// and every test below that needs it skips instead of failing.
bool PopplerAvailable()
{
    return QFile::exists(QStringLiteral("/usr/bin/pdftotext")) && QFile::exists(QStringLiteral("/usr/bin/pdftoppm")) &&
           QFile::exists(QStringLiteral("/usr/bin/pdfinfo")) && QFile::exists(QStringLiteral("/usr/bin/pdffonts"));
}

// Waits up to 60 seconds. On a timeout, a failed start or a non-zero exit it records a non-fatal
// failure with the tool's stderr and returns an empty array, so the caller carries on and its own
// text checks then fail against empty output.
QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().constData();
        return {};
    }
    return p.readAllStandardOutput();
}

// The text of one page, laid out as on the page.
QString PageText(const QString& pdf, int page)
{
    // Setting -f and -l to the same number extracts one page, and "-" sends the text to stdout for
    // RunTool to capture. -layout keeps a table row on one line, which the row regexes in the
    // tests rely on.
    return QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdftotext"),
                                 {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
}

// Two channels, an hour of records five minutes apart, with two runs above
// 8 °C on channel 1 and one run below 40 %RH on channel 2; saved as a .logu
// file so the report can name its SHA-256.
class PdfReportTest : public ::testing::Test {
protected:
    // Fills the store, writes it to a real .logu file, then points the store at that file so the
    // report can name and hash it. The limits are CH1 2 to 8 and CH2 low 40 only.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Record i is stamped 08:00 plus 5·i minutes. Values above 8 sit at indices 2, 3 and 6:
        // two runs, three records, 15 minutes, the first at 08:10. The max, 10.0, is at 08:30, the
        // min, 4.5, at index 10 (08:50), and the sum of 78 over 12 gives the 6.5 mean.
        const float ch1[] = {5.0f, 6.0f, 8.5f, 9.0f, 7.0f, 6.5f, 10.0f, 6.0f, 5.5f, 5.0f, 4.5f, 5.0f};
        // Values below 40 are 39 and 38 at indices 5 and 6: one run of two records, 10 minutes,
        // starting 08:25.
        const float ch2[] = {45, 44, 43, 42, 41, 39, 38, 41, 45, 50, 55, 60};
        // Two channels of twelve records from 08:00:00, 300 seconds apart, so the last record is
        // at 08:55. The lambda maps channel 1 to ch1 and 2 to ch2, and anything else gets 0.
        fixtures::FillStore(store, 2, 12, [&](int c, uint32_t i) { return c == 1 ? ch1[i] : c == 2 ? ch2[i] : 0.0f; },
                            "COLD ROOM 2", "A123456789", "20240305080000", 300);
        // Recomputed after filling so the statistics match the values before the log is written or
        // exported.
        store.ComputeStatistics();
        // This file name is the Title that pdfinfo must report in the first test.
        logPath = dir.filePath(QStringLiteral("COLD ROOM 2_202403050855.logu"));
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteLogFile(file, store));
        // Closing flushes the file, so the SHA-256 taken later in the test is over the bytes
        // actually on disk.
        file.close();
        // Set only after writing; the report reads the file at this path to hash it.
        store.currentLogPath = logPath;
        store.currentLogName = QFileInfo(logPath).fileName();
        // Limits are indexed from 0, so channel[0] is CH1 and channel[1] is CH2.
        limits.channel[0].high = 8.0;
        limits.channel[0].low = 2.0;
        limits.channel[1].low = 40.0;
    }

    QTemporaryDir dir;
    LogStore store;
    QString logPath;
    LogLimits limits;
    // A fixed creation time, so the report's stamp can be matched as "2024-03-06 09:30:15".
    const QDateTime madeAt = QDateTime(QDate(2024, 3, 6), QTime(9, 30, 15));
};

TEST_F(PdfReportTest, TwoPagesWithTheSummaryAndTheLogsDigest)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const WriteResult result = ExportPdfReport(pdf, store, limits, madeAt);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    // The Title comes from currentLogName. Page count 2 means chart plus summary when no rules
    // overflow.
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+COLD ROOM 2_202403050855.logu\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n")))) << info.toStdString();
    // A4 landscape: 842 x 595 points.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595 pts \\(A4\\)"))))
        << info.toStdString();

    // Page 1 is the chart page: its title and header block.
    const QString chart = PageText(pdf, 1);
    EXPECT_TRUE(chart.contains(QStringLiteral("MAX"))) << chart.toStdString();
    // 10.0 is CH1's maximum, shown in the chart page's header block.
    EXPECT_TRUE(chart.contains(QStringLiteral("10.0"))) << chart.toStdString();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Hex SHA-256 of the saved log, compared as Latin-1 text with the digest printed on the
    // summary.
    const QByteArray sha = QCryptographicHash::hash(log.readAll(), QCryptographicHash::Sha256).toHex();

    const QString summary = PageText(pdf, 2);
    const std::string text = summary.toStdString();
    // The interval of 300 seconds prints as 00:05:00, and 11 gaps of 5 minutes give the 00:55:00
    // duration.
    for (const QString& expected : {
             QStringLiteral("COLD ROOM 2"), QStringLiteral("A123456789"), QStringLiteral("2024-03-05 08:00:00"),
             QStringLiteral("2024-03-05 08:55:00"), QStringLiteral("00:05:00"),  // interval
             QStringLiteral("00:55:00"),                                         // duration
             QString::fromLatin1(sha), QStringLiteral("2024-03-06 09:30:15"), QStringLiteral("Reviewed by"),
             QStringLiteral("Date")})
        EXPECT_TRUE(summary.contains(expected)) << expected.toStdString() << " missing in\n" << text;
    // CH1: MAX 10.0 first at 08:30, MIN 4.5 at 08:50, two runs above 8 (three
    // records, 15 minutes), first at 08:10; CH2: one run below 40, 10 minutes.
    const QRegularExpression ch1Stats(
        QStringLiteral("CH1 Temperature\\s+\u00b0C\\s+10\\.0\\s+2024-03-05 08:30:00\\s+4\\.5\\s+2024-03-05 08:50:00\\s+6\\.5\\s+6\\.\\d"));
    EXPECT_TRUE(summary.contains(ch1Stats)) << text;
    const QRegularExpression ch1Limits(
        QStringLiteral("CH1 Temperature\\s+2 \u00b0C\\s+8 \u00b0C\\s+2\\s+00:15:00\\s+2024-03-05 08:10:00\\s+0\\s+00:00:00\\s+-\\s*\\n"));
    // Columns are low, high, then the count, total time and first time above, then the same for
    // below. No CH1 value is under 2, so below reads 0, 00:00:00 and "-".
    EXPECT_TRUE(summary.contains(ch1Limits)) << text;
    const QRegularExpression ch2Limits(QStringLiteral("CH2 Humidity\\s+40 %RH\\s+-\\s+-\\s+-\\s+-\\s+1\\s+00:10:00\\s+2024-03-05 08:25:00"));
    // CH2 has no high limit, so the high column and all three "above" columns print "-".
    EXPECT_TRUE(summary.contains(ch2Limits)) << text;

    // Both pages drawn: ink on each, the chart's coloured curves on the first.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Renders both pages at 50 dpi as prefix-1.png and prefix-2.png, roughly 585 by 413 pixels for
    // A4 landscape.
    RunTool(QStringLiteral("/usr/bin/pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), pdf, prefix});
    for (int page = 1; page <= 2; ++page) {
        const QImage image(QStringLiteral("%1-%2.png").arg(prefix).arg(page));
        ASSERT_FALSE(image.isNull()) << page;
        EXPECT_GT(image.width(), image.height()) << page;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        // More than 500 pixels darker than mid-grey counts as the page having been drawn.
        EXPECT_GT(dark, 500) << page;
    }
}

TEST_F(PdfReportTest, AlarmRulesFollowTheLimitsWithWhenEachWasRaised)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    // CH1 is above 6 from 08:10 to 08:30 (five records, 25 minutes), above 8
    // in two runs of 10 and 5 minutes; CH2 is below 42 from 08:20 to 08:35.
    limits.rules = PresetRulesFor(RulePresets()[1], 1);
    // Text reads channel:direction:value:minutes, with an optional ":cumulative"; without it the
    // row says "(consecutive)". Each parsed rule passes through FitRuleToLog before it is added.
    for (const char* text : {"1:above:6:10", "2:below:42:10:cumulative"})
        limits.rules.push_back(FitRuleToLog(ParseRuleText(QString::fromLatin1(text)).rule, store).rule);
    const QString pdf = dir.filePath(QStringLiteral("rules.pdf"));
    ASSERT_TRUE(ExportPdfReport(pdf, store, limits, madeAt).ok);
    const QString summary = PageText(pdf, 2);
    const std::string text = summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Alarm rules"))) << text;
    // The last two columns are total time and longest single run. Above 8 has 15 minutes in runs
    // of 10 and 5. CH2 is under 42 at indices 4 to 7 (42 itself is not below), and its third
    // record, 08:30, reaches ten minutes.
    const char* rows[] = {
        "CH1 Temperature\\s+above 8 for 60 min \\(cumulative\\)\\s+No\\s+-\\s+00:15:00\\s+00:10:00",
        "CH1 Temperature\\s+below 2 for 60 min \\(cumulative\\)\\s+No\\s+-\\s+00:00:00\\s+00:00:00",
        // The third record of the run passes ten minutes: 08:20.
        "CH1 Temperature\\s+above 6 for 10 min \\(consecutive\\)\\s+Yes\\s+2024-03-05 08:20:00\\s+00:25:00\\s+00:25:00",
        "CH2 Humidity\\s+below 42 for 10 min \\(cumulative\\)\\s+Yes\\s+2024-03-05 08:30:00\\s+00:20:00\\s+00:20:00",
    };
    for (const char* row : rows)
        EXPECT_TRUE(summary.contains(QRegularExpression(QString::fromLatin1(row)))) << row << " missing in\n" << text;
    // The rules come after the limits and before the digest and the signature lines.
    EXPECT_LT(summary.indexOf(QStringLiteral("Alarm limits and excursions")), summary.indexOf(QStringLiteral("Alarm rules")));
    EXPECT_LT(summary.indexOf(QStringLiteral("Alarm rules")), summary.indexOf(QStringLiteral("Reviewed by")));
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n")))) << info.toStdString();
}

TEST_F(PdfReportTest, RulesBeyondThePageGoOnAPageOfTheirOwnBeforeTheLinesToSign)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Thirty rules on CH1, thresholds 1 to 30, each needing 10 minutes.
    for (int v = 1; v <= 30; ++v)
        limits.rules.push_back(
            FitRuleToLog(ParseRuleText(QStringLiteral("1:above:%1:10").arg(v)).rule, store).rule);
    const QString pdf = dir.filePath(QStringLiteral("many.pdf"));
    ASSERT_TRUE(ExportPdfReport(pdf, store, limits, madeAt).ok);
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdfinfo"), {pdf}));
    const QRegularExpressionMatch pagesLine = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\n")).match(info);
    ASSERT_TRUE(pagesLine.hasMatch()) << info.toStdString();
    const int pages = pagesLine.captured(1).toInt();
    // The page count is read back from pdfinfo rather than assumed, so the footer check below uses
    // the real total.
    ASSERT_GE(pages, 3) << "thirty rules do not fit one summary page";
    QString summary;
    for (int page = 2; page <= pages; ++page) {
        const QString text = PageText(pdf, page);
        // Every page's footer counts the pages the report really has.
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << text.toStdString();
        if (page > 2) {
            // Every page after the first summary page must continue the rules table under its own
            // heading.
            EXPECT_TRUE(text.contains(QStringLiteral("Alarm rules (continued)"))) << text.toStdString();
        }
        if (page < pages) {
            // The signature lines appear only on the final page.
            EXPECT_FALSE(text.contains(QStringLiteral("Reviewed by"))) << text.toStdString();
        }
        summary += text;
    }
    const QString last = PageText(pdf, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Reviewed by"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("SHA-256"))) << last.toStdString();
    // The last rule must come before the signature lines on the final page.
    EXPECT_LT(last.indexOf(QStringLiteral("above 30 for")), last.indexOf(QStringLiteral("Reviewed by")));
    // Every rule once, in order.
    const QString both = summary;
    // Starting at 0 requires the first match to lie past the start of the concatenated text.
    int at = 0;
    for (int v = 1; v <= 30; ++v) {
        // "above 1 for" cannot match "above 10 for", because "for" must follow the number after a
        // space, so each threshold is counted exactly.
        const QRegularExpression row(QStringLiteral("CH1 Temperature\\s+above %1 for 10 min").arg(v));
        EXPECT_EQ(both.count(row), 1) << v;
        const int found = int(both.indexOf(row));
        // Strictly rising positions prove the thirty rows come out in the order they were added.
        EXPECT_GT(found, at) << v;
        at = found;
    }
}

TEST_F(PdfReportTest, UnsavedLogAndNoLimitsAreSaidPlainly)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Clearing both the path and the name makes the log count as unsaved.
    store.currentLogPath.clear();
    store.currentLogName.clear();
    // Given without an extension; PdfExportPath supplies ".pdf", which is where the text is read
    // from below.
    const QString pdf = dir.filePath(QStringLiteral("unsaved"));
    const WriteResult result = ExportPdfReport(PdfExportPath(pdf), store, LogLimits{}, madeAt);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    const QString summary = PageText(pdf + QStringLiteral(".pdf"), 2);
    EXPECT_TRUE(summary.contains(QStringLiteral("The log has not been saved to a file."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("No alarm limits are set for this logger."))) << summary.toStdString();
    // An empty rule list prints no rules section at all.
    EXPECT_FALSE(summary.contains(QStringLiteral("Alarm rules"))) << "no rules, no rules section";
    // With no limits there is no verdict, so neither PASS nor anything like it appears.
    EXPECT_FALSE(summary.contains(QStringLiteral("PASS"))) << summary.toStdString();
}

TEST_F(PdfReportTest, UnreadableLogFileIsNamedNotHashed)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The path points at a file that does not exist, while the name kept from SetUp still gives
    // the report a file to mention.
    store.currentLogPath = dir.filePath(QStringLiteral("gone.logu"));
    const QString pdf = dir.filePath(QStringLiteral("gone.pdf"));
    ASSERT_TRUE(ExportPdfReport(pdf, store, limits, madeAt).ok);
    EXPECT_TRUE(PageText(pdf, 2).contains(QStringLiteral("The log file cannot be read")));
}

// The pages as a reader holds them: a white margin of at least 10 mm on every
// side of both pages, one family of type throughout, and each page numbered.
TEST_F(PdfReportTest, PagesHaveMarginsOneFamilyAndNumbers)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(ExportPdfReport(pdf, store, limits, madeAt).ok);

    constexpr int Dpi = 50;
    // 10 / 25.4 · 50 = 19.68, truncated to a 19-pixel band on each side.
    const int margin = int(10.0 / 25.4 * Dpi);  // 10 mm in pixels, rounded down
    const QString prefix = dir.filePath(QStringLiteral("margin"));
    RunTool(QStringLiteral("/usr/bin/pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(Dpi), pdf, prefix});
    for (int page = 1; page <= 2; ++page) {
        const QImage image(QStringLiteral("%1-%2.png").arg(prefix).arg(page));
        ASSERT_FALSE(image.isNull()) << page;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool border = x < margin || y < margin || x >= image.width() - margin ||
                                    y >= image.height() - margin;
                // Any pixel in the band with a grey value under 250 counts as ink, so even faint
                // grey fails.
                inked += border && qGray(image.pixel(x, y)) < 250;
            }
        EXPECT_EQ(inked, 0) << "page " << page << " has ink within 10 mm of its edge";
        // The footer must count exactly two pages.
        EXPECT_TRUE(PageText(pdf, page).contains(QStringLiteral("Page %1 of 2").arg(page))) << page;
    }

    // pdffonts lists each embedded face, "ABCDEF+DejaVuSans-Bold": the part
    // before the style is the family.
    const QStringList lines = QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/pdffonts"), {pdf})).split(QLatin1Char('\n'));
    QSet<QString> families;
    // Starts at 2 to skip the header line and the dashed rule that pdffonts prints before the font
    // rows.
    for (int k = 2; k < lines.size(); ++k) {
        QString name = lines[k].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        // Skips the empty last element that split leaves after the final newline.
        if (name.isEmpty())
            continue;
        // "ABCDEF+DejaVuSans-Bold" becomes "DejaVuSans-Bold" after the '+', then "DejaVuSans"
        // before the '-'. A name with neither character stays whole.
        name = name.section(QLatin1Char('+'), -1).section(QLatin1Char('-'), 0, 0);
        families.insert(name);
    }
    // Exactly one family across both pages; the message lists them all when this fails.
    EXPECT_EQ(families.size(), 1) << QStringList(families.values()).join(QLatin1Char(' ')).toStdString();
}

// The summary opens with the verdict: FAIL with where the records went beyond
// a limit, PASS with what was checked, and no verdict where there was no limit
// on a shown channel to check.
TEST_F(PdfReportTest, VerdictAgainstTheLimits)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    // 0 to 20 holds every CH1 value (4.5 to 10), and CH2 has no limit, so the verdict is PASS.
    LogLimits within;
    within.channel[0].low = 0.0;
    within.channel[0].high = 20.0;
    // channel[2] is a third channel, beyond the two this store holds, so no shown channel has a
    // limit.
    LogLimits notShown;  // a third channel the log does not have
    notShown.channel[2].high = 1.0;
    const struct {
        const char* what;
        LogLimits limits;
        const char* verdict;  // "" for none
        QStringList said;
    } cases[] = {
        {"beyond", limits, "FAIL",
         {QStringLiteral("Checked the 12 records shown against the alarm limits:"),
          QStringLiteral("CH1 Temperature (low 2 \u00b0C, high 8 \u00b0C): 2 time(s) above 8 \u00b0C, first at "
                         "2024-03-05 08:10:00."),
          QStringLiteral("CH2 Humidity (low 40 %RH): 1 time(s) below 40 %RH, first at 2024-03-05 08:25:00.")}},
        {"within", within, "PASS",
         {QStringLiteral("CH1 Temperature (low 0 \u00b0C, high 20 \u00b0C): within the limits."),
          QStringLiteral("CH2 Humidity: no alarm limits, not checked.")}},
        {"none", LogLimits{}, "", {QStringLiteral("nothing to check")}},
        {"not shown", notShown, "", {QStringLiteral("nothing to check")}},
    };
    for (const auto& k : cases) {
        const QString pdf = dir.filePath(QStringLiteral("verdict-%1.pdf").arg(QLatin1String(k.what)));
        ASSERT_TRUE(ExportPdfReport(pdf, store, k.limits, madeAt).ok) << k.what;
        // Without -layout each line of the page comes out whole.
        const QString text = QString::fromUtf8(RunTool(
            QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), pdf, QStringLiteral("-")}));
        // The expected word must appear and the other must not. With "" both must be absent.
        for (const QString& word : {QStringLiteral("PASS"), QStringLiteral("FAIL")})
            EXPECT_EQ(text.contains(word), word == QLatin1String(k.verdict)) << k.what << ": " << text.toStdString();
        for (const QString& line : k.said)
            EXPECT_TRUE(text.simplified().contains(line)) << k.what << ": " << line.toStdString() << " missing in\n"
                                                          << text.toStdString();
    }
}

// A zoomed or queried log says so on both pages; the whole log does not.
TEST_F(PdfReportTest, PartOfTheLogShownIsSaid)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    // A scope of all 12 records with no narrowing, so neither page mentions a part shown.
    ASSERT_TRUE(ExportPdfReport(whole, store, limits, madeAt, RecordScope{12}).ok);
    EXPECT_FALSE(PageText(whole, 2).contains(QStringLiteral("Records shown")));
    EXPECT_FALSE(PageText(whole, 1).contains(QStringLiteral(" of 12 records")));

    // Keeps indices 2 up to but not including 8: six records, 08:10 to 08:35, matching the line
    // expected below.
    store.NarrowRecords(2, 8);
    const QString part = dir.filePath(QStringLiteral("part.pdf"));
    // The second field marks the scope as a zoom, which the text ends with.
    ASSERT_TRUE(ExportPdfReport(part, store, limits, madeAt, RecordScope{12, true}).ok);
    const QString shown = QStringLiteral("6 of 12 records, 2024-03-05 08:10:00 to 2024-03-05 08:35:00 (zoom)");
    EXPECT_TRUE(PageText(part, 1).contains(shown)) << PageText(part, 1).toStdString();
    const QString summary = PageText(part, 2);
    // The shown text holds parentheses, so it is escaped before joining the pattern.
    EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("Records shown\\s+") + QRegularExpression::escape(shown))))
        << summary.toStdString();
}

// The chart page names channels by what they measure, as the summary does:
// a dual-temperature logger in °F and a CO2 logger.
TEST_F(PdfReportTest, ChannelsAreNamedByTheirKinds)
{
    if (!PopplerAvailable())
        GTEST_SKIP() << "poppler-utils is not installed";
    const struct {
        const char* what;
        uint32_t channels;
        int8_t kinds[2];
        uint8_t celsius;
        QStringList chartPage, summaryPage;
        const char* never;
    } cases[] = {
        {"dual", 2, {0, 0}, 0,
         {QStringLiteral("CHANNEL 01,\\s+Temperature\\(F\\),"), QStringLiteral("CHANNEL 02,\\s+Temperature\\(F\\),"),
          QStringLiteral("Temperature \\(F\\)[\\s\\S]*Temperature \\(F\\)")},
         {QStringLiteral("CH2 Temperature\\s+\u00b0F\\s+60\\.0"), QStringLiteral("CH1 Temperature\\s+2 \u00b0F")},
         "Humidity"},
        {"co2", 1, {2, 0}, 1,
         {QStringLiteral("CHANNEL 01,\\s+CO2\\(PPM\\),"), QStringLiteral("CO2 \\(PPM\\)")},
         {QStringLiteral("CH1 CO2\\s+PPM\\s+10\\.0"), QStringLiteral("CH1 CO2\\s+2 PPM\\s+8 PPM")},
         "Temperature"},
    };
    for (const auto& k : cases) {
        // The store is changed in place, and each case sets every field it relies on. SetUnitTexts
        // and ComputeStatistics then bring the units and statistics in line before the export.
        store.channelCount = k.channels;
        store.channelKind[0] = k.kinds[0];
        store.channelKind[1] = k.kinds[1];
        store.celsius = k.celsius;
        SetUnitTexts(store);
        store.ComputeStatistics();
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(k.what)));
        ASSERT_TRUE(ExportPdfReport(pdf, store, limits, madeAt).ok) << k.what;
        const QString chart = PageText(pdf, 1), summary = PageText(pdf, 2);
        for (const QString& pattern : k.chartPage)
            EXPECT_TRUE(chart.contains(QRegularExpression(pattern))) << k.what << ": " << pattern.toStdString()
                                                                     << " missing in\n" << chart.toStdString();
        for (const QString& pattern : k.summaryPage)
            EXPECT_TRUE(summary.contains(QRegularExpression(pattern))) << k.what << ": " << pattern.toStdString()
                                                                       << " missing in\n" << summary.toStdString();
        EXPECT_FALSE((chart + summary).contains(QLatin1String(k.never))) << k.what;
    }
}

TEST(PdfReportTexts, StampsAndDurations)
{
    EXPECT_EQ(ReportStampText("20240305080000"), QStringLiteral("2024-03-05 08:00:00"));
    EXPECT_EQ(ReportStampText(QByteArray("2024\x01\x02" "05080000", 14)), QStringLiteral("2024-?\?-05 08:00:00"));
    // An empty stamp gives an empty string rather than a part-formatted one.
    EXPECT_EQ(ReportStampText(QByteArray()), QString());
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3600 + 120 + 3, "01:02:03"}, {86399, "23:59:59"},
                 {86400, "1 d 00:00:00"}, {3 * 86400 + 7200, "3 d 02:00:00"}, {-300, "-00:05:00"}};
    for (const auto& k : cases)
        EXPECT_EQ(ReportDurationText(k.seconds), QString::fromLatin1(k.text)) << k.seconds;
}

TEST(PdfReportFiles, FailureKeepsTheOldFile)
{
    QTemporaryDir dir;
    LogStore store;
    fixtures::FillValues(store, {1.0f, 2.0f});
    const QString taken = dir.filePath(QStringLiteral("taken.pdf"));
    // A folder already sits at the target name, so the export cannot write there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    const WriteResult result = ExportPdfReport(taken, store, {});
    EXPECT_FALSE(result.ok);
    // The failure message opens with the PDF headline and a CRLF before the reason.
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Failed to save to pdf file!\r\n"))) << result.message.toStdString();
    // The folder is still there after the failed export.
    EXPECT_TRUE(QFileInfo(taken).isDir());
}

}  // namespace
