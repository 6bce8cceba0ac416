// The exports of the open log: records to a text, Excel or CSV file, the
// chart to a 16-bit BMP picture, the report to a PDF.
#include "app/ChartExportCommands.h"

#include "logdata/LogDocument.h"
#include "logdata/limits/OpenLogLimits.h"

ChartExportCommands::ChartExportCommands(LogDocument& document, IExportHost& host, const OpenLogLimits* limits)
    : document_(document), host_(host), limits_(limits)
{
}

QString ChartExportCommands::Export(ExportKind kind)
{
    const ExportFormat& format = ExportFormatOf(kind);
    const QString chosen = host_.ChooseExportPath(QString::fromLatin1(format.filter));
    if (chosen.isEmpty())
        return {};
    const QString path = format.pathFor(chosen);
    // Statistics left for the first drawing are brought up to date by the document.
    document_.EnsureStatistics();
    ExportSource source{document_.store(), limits_ ? &limits_->get() : nullptr, document_.scope(), {}, {}};
    // Drawn with the window's geometry and font, so the file shows what the
    // screen shows.
    if (format.drawsChart) {
        source.pictureSize = host_.ChartSize();
        source.font = host_.ChartFont();
    }
    if (kind == ExportKind::Pdf && signOff)
        source.signOff = signOff();
    const WriteResult result = format.write(path, source);
    if (!result.ok) {
        host_.ShowMessage(result.message);
        return {};
    }
    // What a complete file still left out (a log longer than a sheet) is told.
    if (!result.notice.isEmpty())
        host_.ShowMessage(result.notice);
    return path;
}
