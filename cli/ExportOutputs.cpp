// The outputs of export and archive export.
#include "ExportOutputs.h"

#include "formats/ExportTable.h"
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
    // Fail prints the message. Its return value is dropped, because the callers here only need
    // false.
    Fail(message);
    return false;
}

// Something the user should know about an output that was written: stderr.
void printNotice(const QString& notice)
{
    // stdout is flushed first, so the notice follows the lines already printed on a shared
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
}

}  // namespace

QString ExportOutputPath(const QString& option, const QString& out)
{
    // --logu is not in the export table; it gets ".logu" appended by PathWithDefaultExtension.
    if (option == QLatin1String("--logu"))
        return PathWithDefaultExtension(out, QStringLiteral(".logu"));
    const ExportFormat* format = ExportFormatForOption(option);
    // An option the table does not know falls back to the PDF path rule, the same fallback that
    // WriteExportOutput uses for the format.
    return format ? format->pathFor(out) : ExportFormatOf(ExportKind::Pdf).pathFor(out);
}

bool ParsePictureSize(const QString& text, QSize& size)
{
    // The pattern takes one to five digits per side, joined by x or X. "1280x800" matches. "0x800"
    // matches but fails the range check, and size is still written with its numbers.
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
    // --logu saves the store as a log file and returns, without computing statistics or using an
    // export format.
    if (option == QLatin1String("--logu")) {
        // Read back before it replaces a file of that name, as Save As does.
        const CompleteFileResult written = WriteCheckedLogFile(path, store, store.Scratch());
        if (!written.ok)
            return failed(QStringLiteral("The log cannot be saved.\r\n") +
                          FileFailureSentence(written.stage, path, written.reason));
        PrintLine(QStringLiteral("Saved %1 records to %2").arg(store.recordCount).arg(shown));
        return true;
    }
    // The statistics are computed before any format writes, because the report's summary page
    // lists them.
    store.EnsureStatistics();
    const ExportFormat* found = ExportFormatForOption(option);
    const ExportFormat& format = found ? *found : ExportFormatOf(ExportKind::Pdf);
    // The picture and the report draw the limits as the window's do.
    ExportSource source{store, &limits, scope, pictureSize, QGuiApplication::font()};
    source.signOff = signOff;
    const WriteResult result = format.write(path, source);
    if (!result.ok)
        return failed(result.message);
    // A notice is printed only for an output that was written.
    if (!result.notice.isEmpty())
        printNotice(result.notice);
    switch (format.kind) {
    case ExportKind::Bmp:
        PrintLine(QStringLiteral("Drew the chart of %1 records, %2 x %3 pixels, to %4")
                      .arg(store.recordCount)
                      .arg(pictureSize.width())
                      .arg(pictureSize.height())
                      .arg(shown));
        break;
    case ExportKind::Pdf:
        PrintLine(QStringLiteral("Wrote the report of %1 records to %2").arg(store.recordCount).arg(shown));
        break;
    default:
        PrintLine(QStringLiteral("Exported %1 records to %2").arg(store.recordCount).arg(shown));
        break;
    }
    return true;
}
