// The File menu's PDF and CSV exports on the main window: the save dialog's
// filter, the file written from the records shown, and failures told.
#include "AppTestEnv.h"

#include "app/CLoggerView.h"
#include "app/Commands.h"

#include "logdata/limits/LimitSettings.h"
#include "support/SmallDisk.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

using apptest::ReadBytes;

using ReportExportsTest = apptest::StartedApp;

// Both exports depend on having records loaded. After Start alone, Save CSV and Save PDF are
// disabled; loading 2 channels of 30 records enables them.
TEST_F(ReportExportsTest, ExportsAreEnabledWithRecordsOnly)
{
    Start();
    EXPECT_FALSE(frame->commandBars().action(cmd::SaveCsv)->isEnabled());
    EXPECT_FALSE(frame->commandBars().action(cmd::SavePdf)->isEnabled());
    LoadLog(2, 30);
    EXPECT_TRUE(frame->commandBars().action(cmd::SaveCsv)->isEnabled());
    EXPECT_TRUE(frame->commandBars().action(cmd::SavePdf)->isEnabled());
}

TEST_F(ReportExportsTest, CsvHoldsTheRecordsShown)
{
    Start(QString(), true);
    LoadLog(2, 300);
    // The name is given without an extension, yet the file read back is records.csv, so the export
    // adds the extension the filter names.
    Export(cmd::SaveCsv, file(QStringLiteral("records")));
    // The save dialog was offered exactly one filter, the CSV one.
    EXPECT_EQ(filters, QStringList{"CSV file(*.csv)"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    QByteArray csv = ReadBytes(file(QStringLiteral("records.csv")));
    QList<QByteArray> lines = csv.split('\n');
    // Splitting on LF gives 302 pieces: 1 header, 300 records, and one empty piece after the last
    // line's terminator. Every line ends in CR LF, which is why each piece keeps a trailing CR.
    ASSERT_EQ(lines.size(), 302);  // a header, 300 records, nothing after the last CR LF
    // The header holds a serial number, a timestamp, and one column per channel with its unit in
    // brackets.
    EXPECT_EQ(lines[0], QByteArray("SN,Timestamp,CH1 (C),CH2 (%RH)\r"));
    EXPECT_EQ(lines[1], QByteArray("1,2011-03-08 14:05:30,10.0,20.0\r"));
    EXPECT_TRUE(lines[301].isEmpty());

    // After a zoom only the records kept.
    ZoomAcrossPlot(100, 300);
    // The zoom narrows the store itself, so recordCount is what the chart now shows.
    const LogStore& store = app->data().store;
    // If the zoom left all 300 records, the count check below would prove nothing.
    ASSERT_LT(store.recordCount, 300u);
    Export(cmd::SaveCsv, file(QStringLiteral("zoomed.csv")));
    csv = ReadBytes(file(QStringLiteral("zoomed.csv")));
    // There is one LF per line, so the zoomed file has the kept records plus the header.
    EXPECT_EQ(csv.count('\n'), qsizetype(store.recordCount) + 1);
}

TEST_F(ReportExportsTest, CsvThatCannotBeWrittenIsToldAndCancelWritesNothing)
{
    Start();
    LoadLog(1, 10);
    // An empty name stands for a cancelled save dialog. Nothing is said and no CSV file appears in
    // home.
    Export(cmd::SaveCsv, QString());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.csv")}).isEmpty());

    const QString blocked = file(QStringLiteral("no-such-folder/records.csv"));
    // A folder that does not exist makes the file unopenable. The single message names the path in
    // native separators.
    Export(cmd::SaveCsv, blocked);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to export to csv file!"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(blocked))) << messages[0].toStdString();
}

// Runs a poppler tool on a file and returns what it wrote.
QString Poppler(const QString& tool, const QStringList& arguments)
{
    // On a tool that cannot start, a 60 s timeout or a nonzero exit, this returns an empty string.
    // The callers' contains checks then fail instead of stopping the test.
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ReportExportsTest, PdfIsTheReportAndItsSummaryWithTheLimits)
{
    // Only pdftotext is looked for. A missing pdfinfo gives an empty string, which fails the page
    // check below.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Start(QString(), true);
    LoadLog(2, 300);
    LogLimits limits;
    limits.channel[0].high = 12.5;
    // The limit is saved under the logger id the loaded log carries. LimitsChanged then makes the
    // window take it up before the export.
    SaveLimits("0123456789", limits, true);
    frame->LimitsChanged();

    Export(cmd::SavePdf, file(QStringLiteral("report")));
    EXPECT_EQ(filters, QStringList{"PDF file(*.pdf)"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString pdf = file(QStringLiteral("report.pdf"));
    ASSERT_TRUE(ReadBytes(pdf).startsWith("%PDF"));
    const QString info = Poppler(QStringLiteral("pdfinfo"), {pdf});
    // Page 1 is the chart and page 2 the summary. The \b keeps a count such as 20 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
    // The log's file name appears in pdfinfo's output, so it is written into the document's
    // metadata.
    EXPECT_TRUE(info.contains(QStringLiteral("ROOM_20110308_1435.logu"))) << info.toStdString();

    // The summary page names the log by the SHA-256 of its file and gives the limit.
    const QString summary = Poppler(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-layout"), pdf,
                                     QStringLiteral("-")});
    // Lowercase hex of the raw log file's bytes, the form the summary prints.
    const QByteArray sha = QCryptographicHash::hash(ReadBytes(logPath(QStringLiteral("ROOM_20110308_1435.logu"))),
                                                    QCryptographicHash::Sha256)
                               .toHex();
    EXPECT_TRUE(summary.contains(QString::fromLatin1(sha))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("12.5"))) << summary.toStdString();
    // An unzoomed report leaves out the line about which records are shown.
    EXPECT_FALSE(summary.contains(QStringLiteral("Records shown"))) << summary.toStdString();

    // A zoomed chart's report says which part of the log it shows.
    ZoomAcrossPlot(100, 300);
    const uint32_t shown = app->data().store.recordCount;
    ASSERT_LT(shown, 300u);
    Export(cmd::SavePdf, file(QStringLiteral("zoomed.pdf")));
    const QString zoomed = Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"),
                                                                 file(QStringLiteral("zoomed.pdf")), QStringLiteral("-")});
    // For example, with 180 records left by the zoom, the summary reads "180 of 300 records, …
    // (zoom)".
    EXPECT_TRUE(zoomed.contains(QRegularExpression(QStringLiteral("%1 of 300 records, .* \\(zoom\\)").arg(shown))))
        << zoomed.toStdString();
}

TEST_F(ReportExportsTest, PdfThatCannotBeWrittenIsTold)
{
    Start();
    LoadLog(1, 10);
    const QString blocked = file(QStringLiteral("no-such-folder/report.pdf"));
    // As with CSV, a missing folder gives one message that names the blocked path.
    Export(cmd::SavePdf, blocked);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to save to pdf file!"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(blocked))) << messages[0].toStdString();
}

// Save To PDF onto a full disk, over an earlier report: it used to say
// nothing and leave a PDF cut short in the earlier one's place.
TEST_F(ReportExportsTest, PdfOntoAFullDiskIsToldAndKeepsTheEarlierReport)
{
    Start();
    LoadLog(2, 500);
    const QString roomy = file(QStringLiteral("earlier.pdf"));
    // This first export onto the normal disk gives a full report, whose bytes later serve as both
    // content and size.
    Export(cmd::SavePdf, roomy);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QByteArray earlier = ReadBytes(roomy);
    ASSERT_TRUE(earlier.startsWith("%PDF-"));

    // The small disk holds the earlier report plus 8 spare pages.
    testsupport::SmallDisk disk(testsupport::PagesFor(earlier.size()) + 8 * testsupport::DiskPage);
    // The test is skipped where a small disk cannot be set up.
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString report = disk.path() + QStringLiteral("report.pdf");
    ASSERT_TRUE(apptest::WriteBytes(report, earlier));
    // Only one page is left free, too little for a new report of the same 500 records.
    ASSERT_TRUE(disk.LeaveFree(testsupport::DiskPage));
    Export(cmd::SavePdf, report);
    ASSERT_EQ(messages.size(), 1);
    // The message ends with the system's reason, so a full disk is told as such.
    EXPECT_EQ(messages[0], QStringLiteral("Failed to save to pdf file!\r\nThe file %1 cannot be written (No space left on device).")
                               .arg(QDir::toNativeSeparators(report)));
    // The earlier report stays byte for byte as it was.
    EXPECT_EQ(ReadBytes(report), earlier);
}

}  // namespace
