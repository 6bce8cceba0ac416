// The exports of a log, one table for the window and the command line.
#include "formats/ExportTable.h"

#include "chart/ChartImage.h"
#include "formats/BmpWriter.h"
#include "formats/CsvExport.h"
#include "formats/ExcelExport.h"
#include "formats/PdfReport.h"
#include "formats/TxtExport.h"
#include "logdata/LogStore.h"

#include <QDir>
#include <QImage>

namespace {

// The text formats write from the store alone, so the source's limits, scope, picture size and
// font have no effect on them.
WriteResult writeTxt(const QString& path, ExportSource& source)
{
    return ExportTxtFile(path, source.store);
}

WriteResult writeCsv(const QString& path, ExportSource& source)
{
    return ExportCsvFile(path, source.store);
}

WriteResult writeExcel(const QString& path, ExportSource& source)
{
    return ExportExcelFile(path, source.store);
}

// The chart as a 16-bit picture, drawn with the limits' dashed lines as the
// window draws them; an empty store leaves the picture black.
WriteResult writeBmp(const QString& path, ExportSource& source)
{
    // The picture is exactly the size the source asks for, so the window's chart view or the
    // command line's --size sets its pixel count.
    const QSize size = source.pictureSize;
    const QImage image = RenderChartImage(source.store, size, source.font, QImage::Format_RGB555, source.limits);
    // A null image with a non-empty size is treated as a picture too large to allocate. An empty
    // size goes on to WriteBmpFile with whatever image came back.
    if (image.isNull() && !size.isEmpty())
        return WriteResult{false,
                           QStringLiteral("%1\r\nThe picture of %2 x %3 pixels for %4 does not fit in memory.")
                               .arg(QLatin1String(BmpExportFailedMessage))
                               .arg(size.width())
                               .arg(size.height())
                               .arg(QDir::toNativeSeparators(path)),
                           {}};
    return WriteBmpFile(path, image);
}

WriteResult writePdf(const QString& path, ExportSource& source)
{
    // The report takes its limits by reference, so a source without limits passes a
    // default-constructed LogLimits instead.
    return ExportPdfReport(path, source.store, source.limits ? *source.limits : LogLimits(), source.madeAt,
                           source.scope, source.signOff);
}

// The row order here is the order ExportFormats hands out, which the command line writes in.
// Lookups stop at the first match, so each kind and each option should appear in one row only.
const ExportFormat Formats[] = {
    {ExportKind::Txt, "--txt", "TXT file(*.txt)", ".txt", TxtExportPath, false, writeTxt},
    {ExportKind::Csv, "--csv", "CSV file(*.csv)", ".csv", CsvExportPath, false, writeCsv},
    {ExportKind::Excel, "--xls", "Excel file(*.xls)", ".xls", ExcelExportPath, false, writeExcel},
    {ExportKind::Bmp, "--bmp", "BMP file(*.bmp)", ".bmp", BmpExportPath, true, writeBmp},
    {ExportKind::Pdf, "--pdf", "PDF file(*.pdf)", ".pdf", PdfExportPath, true, writePdf},
};

}  // namespace

std::span<const ExportFormat> ExportFormats()
{
    return Formats;
}

// All five ExportKind values have a row, so the fallback to the TXT row is reached only for a
// value cast from outside the enum.
const ExportFormat& ExportFormatOf(ExportKind kind)
{
    for (const ExportFormat& format : Formats)
        if (format.kind == kind)
            return format;
    return Formats[0];
}

// The match is exact and case-sensitive against the row's option text, so "--BMP" or "--bmp=x"
// gives nullptr.
const ExportFormat* ExportFormatForOption(const QString& option)
{
    for (const ExportFormat& format : Formats)
        if (option == QLatin1String(format.option))
            return &format;
    return nullptr;
}
