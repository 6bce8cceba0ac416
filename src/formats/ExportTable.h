// Every export of a log, one row each: what the window's Save To commands and
// `tessaview-cli export` offer, how the file is named and what writes it.
#pragma once

#include "formats/WriteResult.h"
#include "logdata/LogAnalysis.h"
#include "logdata/RecordScope.h"
#include "logdata/SignOff.h"

#include <QDateTime>
#include <QFont>
#include <QSize>
#include <QString>

#include <span>

class LogStore;

enum class ExportKind { Txt, Csv, Excel, Bmp, Pdf };

// What an export writes from: the records as they stand (a zoomed or queried
// log exports only its narrowed records), with their statistics up to date
// (the caller runs EnsureStatistics), and, for the chart and the report, how
// they are drawn.
struct ExportSource {
    const LogStore& store;
    // The alarm limits the picture draws and the report lists; none when null.
    const LogLimits* limits = nullptr;
    // Which part of the log the records are (the report says so).
    RecordScope scope;
    // The picture's size and font (the window's chart view, or the command
    // line's --size and the application font).
    QSize pictureSize;
    QFont font;
    QDateTime madeAt = QDateTime::currentDateTime();
    // Acknowledgements and signatures the PDF report prints; none by default.
    ReportSignOff signOff{};
};

struct ExportFormat {
    ExportKind kind;
    const char* option;     // the command line's option, "--txt"
    const char* filter;     // the save dialog's filter, "TXT file(*.txt)"
    const char* extension;  // the extension a name is given when it lacks one, ".txt"
    // The path written for the name the user chose (the format's extension rule).
    QString (*pathFor)(const QString& chosen);
    // The chart is drawn (the picture, the report's chart page): the
    // statistics and the limits are used.
    bool drawsChart;
    // Writes the file whole; a failure's message, or a notice of what a
    // complete file left out, comes back for the user.
    WriteResult (*write)(const QString& path, ExportSource& source);
};

// In the order the command line writes them: TXT, CSV, XLS, BMP, PDF.
std::span<const ExportFormat> ExportFormats();
const ExportFormat& ExportFormatOf(ExportKind kind);
// The row of a command-line option ("--bmp"); nullptr for any other text.
const ExportFormat* ExportFormatForOption(const QString& option);
