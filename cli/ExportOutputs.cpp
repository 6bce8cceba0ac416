// The outputs of export and archive export.
#include "ExportOutputs.h"

#include "chart/ChartImage.h"
#include "formats/BmpWriter.h"
#include "formats/CsvExport.h"
#include "formats/ExcelExport.h"
#include "formats/PdfReport.h"
#include "formats/TxtExport.h"
#include "formats/WriteResult.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

namespace {

// A failure of one output: its message on stderr.
bool failed(const QString& message)
{
    Fail(message);
    return false;
}

// Something the user should know about an output that was written: stderr.
void printNotice(const QString& notice)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
}

}  // namespace

QString ExportOutputPath(const QString& option, const QString& out)
{
    if (option == QLatin1String("--txt"))
        return TxtExportPath(out);
    if (option == QLatin1String("--csv"))
        return CsvExportPath(out);
    if (option == QLatin1String("--xls"))
        return ExcelExportPath(out);
    if (option == QLatin1String("--bmp"))
        return BmpExportPath(out);
    if (option == QLatin1String("--logu"))
        return PathWithDefaultExtension(out, QStringLiteral(".logu"));
    return PdfExportPath(out);
}

bool ParsePictureSize(const QString& text, QSize& size)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= 1 && size.height() >= 1 && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide;
}

bool WriteExportOutput(const QString& option, const QString& path, LogStore& store, QSize pictureSize,
                       const LogLimits& limits, const RecordScope& scope, const ReportSignOff& signOff)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (option == QLatin1String("--txt")) {
        const WriteResult result = ExportTxtFile(path, store);
        if (!result.ok)
            return failed(result.message);
    } else if (option == QLatin1String("--csv")) {
        const WriteResult result = ExportCsvFile(path, store);
        if (!result.ok)
            return failed(result.message);
    } else if (option == QLatin1String("--xls")) {
        const WriteResult result = ExportExcelFile(path, store);
        if (!result.ok)
            return failed(result.message);
        if (!result.notice.isEmpty())
            printNotice(result.notice);
    } else if (option == QLatin1String("--logu")) {
        // Read back before it replaces a file of that name, as Save As does.
        const CompleteFileResult written = WriteCheckedLogFile(path, store, store.Scratch());
        if (!written.ok)
            return failed(QStringLiteral("The log cannot be saved.\r\n") +
                          FileFailureSentence(written.stage, path, written.reason));
        PrintLine(QStringLiteral("Saved %1 records to %2").arg(store.recordCount).arg(shown));
        return true;
    } else if (option == QLatin1String("--bmp")) {
        store.EnsureStatistics();
        const QImage image = RenderChartImage(store, pictureSize, QGuiApplication::font(), QImage::Format_RGB555);
        if (image.isNull())
            return failed(QStringLiteral("%1\r\nThe picture of %2 x %3 pixels for %4 does not fit in memory.")
                              .arg(QLatin1String(BmpExportFailedMessage))
                              .arg(pictureSize.width())
                              .arg(pictureSize.height())
                              .arg(shown));
        const WriteResult result = WriteBmpFile(path, image);
        if (!result.ok)
            return failed(result.message);
        PrintLine(QStringLiteral("Drew the chart of %1 records, %2 x %3 pixels, to %4")
                      .arg(store.recordCount)
                      .arg(pictureSize.width())
                      .arg(pictureSize.height())
                      .arg(shown));
        return true;
    } else {
        const WriteResult result = ExportPdfReport(path, store, limits, QDateTime::currentDateTime(), scope, signOff);
        if (!result.ok)
            return failed(result.message);
        PrintLine(QStringLiteral("Wrote the report of %1 records to %2").arg(store.recordCount).arg(shown));
        return true;
    }
    PrintLine(QStringLiteral("Exported %1 records to %2").arg(store.recordCount).arg(shown));
    return true;
}
