// The outputs that export and archive export write: each with the program's
// own writer, its own rule for a missing extension, and what is printed.
#pragma once

#include "CliCommon.h"

#include "logdata/LogAnalysis.h"
#include "logdata/RecordScope.h"
#include "logdata/SignOff.h"

#include <QSize>
#include <QString>
#include <QStringList>

class LogStore;

inline constexpr QSize DefaultPictureSize(1280, 800);
inline constexpr int MaxPictureSide = 16384;

// The path written for the OUT of an output option ("--txt", "--csv",
// "--xls", "--bmp", "--pdf", "--logu").
QString ExportOutputPath(const QString& option, const QString& out);

// WxH, each side 1 to MaxPictureSide.
bool ParsePictureSize(const QString& text, QSize& size);

// Writes one output; prints what was written, or the failure on stderr.
// scope tells the PDF report which part of the log the records are, signOff
// the acknowledgements and signatures it prints.
bool WriteExportOutput(const QString& option, const QString& path, LogStore& store, QSize pictureSize,
                       const LogLimits& limits, const RecordScope& scope, const ReportSignOff& signOff = {});
