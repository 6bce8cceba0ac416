// The exports of the open log: records to a text, Excel or CSV file, the
// chart to a 16-bit BMP picture, the report to a PDF file.
#pragma once

#include "app/Commands.h"
#include "formats/ExportTable.h"
#include "logdata/SignOff.h"

#include <functional>

#include <QFont>
#include <QSize>
#include <QString>

class LogDocument;
class OpenLogLimits;

// What the exports need of the main window.
class IExportHost {
public:
    virtual ~IExportHost() = default;
    // The save dialog with this filter, asking before an existing file is
    // replaced; an empty path when the user cancels.
    virtual QString ChooseExportPath(const QString& filter) = 0;
    virtual void ShowMessage(const QString& text) = 0;
    // The chart view's client area and the font the view draws with.
    virtual QSize ChartSize() const = 0;
    virtual QFont ChartFont() const = 0;
};

// The window's Save To command of each export.
struct ExportCommand {
    int command;
    ExportKind kind;
};
inline constexpr ExportCommand ExportCommands[] = {
    {cmd::SaveTxt, ExportKind::Txt},   {cmd::SaveExcel, ExportKind::Excel}, {cmd::SaveBmp, ExportKind::Bmp},
    {cmd::SaveCsv, ExportKind::Csv},   {cmd::SavePdf, ExportKind::Pdf},
};

// Each export writes what the store holds now, so a zoomed or queried log
// exports only the narrowed records. Failures go to the message dialog; a
// finished export says nothing unless it left records out. The formats, their
// filters, extension rules and writers are the table the command line uses
// too (formats/ExportTable).
class ChartExportCommands {
public:
    // With limits, the BMP picture draws the open log's alarm limits as the
    // window does. The PDF says which part of the log is shown (the document's scope).
    ChartExportCommands(LogDocument& document, IExportHost& host, const OpenLogLimits* limits = nullptr);

    // Asks for the path with the format's filter, applies its extension rule,
    // writes, and tells the user what failed or what the file left out.
    // Returns the path written, or an empty string when the user cancelled or
    // the export failed (and said why).
    QString Export(ExportKind kind);

    // The acknowledgements and signatures the PDF prints; none when unset.
    std::function<ReportSignOff()> signOff;

private:
    LogDocument& document_;
    IExportHost& host_;
    const OpenLogLimits* limits_ = nullptr;
};
