// The analysis report as a PDF file (A4 landscape): the chart page exactly as
// printed, then a summary page to file with the log.
#pragma once

#include "formats/WriteResult.h"
#include "logdata/LogAnalysis.h"
#include "logdata/RecordScope.h"
#include "logdata/SignOff.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class LogStore;
class QIODevice;

inline constexpr const char* PdfExportFailedMessage = "Failed to save to pdf file!";

// The white border around each page, wide enough for any printer's
// unprintable edge and for punching or binding.
inline constexpr double PdfReportMarginMillimetres = 12;

// ".pdf" is appended when the chosen file name holds no '.'.
QString PdfExportPath(const QString& chosenPath);

// The SHA-256 of the file's bytes in lower-case hex; empty with the reason in
// problem when the file cannot be read.
QByteArray FileSha256(const QString& path, QString* problem = nullptr);

// "YYYY-MM-DD hh:mm:ss" of a 14-digit stamp; bytes that are no printable
// ASCII show as '?'. Empty for an empty stamp.
QString ReportStampText(const QByteArray& stamp);
// A span of seconds as "hh:mm:ss", or "N d hh:mm:ss" from one day on.
QString ReportDurationText(int64_t seconds);

// Writes both pages to the device (page 1 through the same routine as the
// printed report, at its resolution, within the margins). The summary opens
// with the verdict against the limits (PASS or FAIL, and what was checked;
// with no limit on a shown channel, that there was nothing to check) and
// names the logger, the log's file, which part of the log is shown when it
// is not all of it (scope), its first and last record, its record count and
// interval, the per-channel statistics, the limits and excursions, each
// alarm rule with whether and when it was raised and its time beyond, the
// SHA-256 of the .logu file on disk (or that the log is not saved), madeAt,
// and lines for "Reviewed by" and "Date". Each page ends with the log's file
// name and "Page N of M". The PDF's title is the log's file name. False when
// the PDF cannot be completed.
//
// With signOff requested, the rules' table says which raised alarms were
// acknowledged and each acknowledgement follows it (who, when, why), and
// every electronic signature of the log file is listed as text (name, time
// with its offset from UTC, meaning) before the lines to sign; without, the
// report is as it was before signatures.
bool WritePdfReport(QIODevice& device, const LogStore& store, const LogLimits& limits, const QDateTime& madeAt,
                    const RecordScope& scope = {}, const ReportSignOff& signOff = {});

// Writes the report to path, replacing the old file only once it is complete.
WriteResult ExportPdfReport(const QString& path, const LogStore& store, const LogLimits& limits,
                            const QDateTime& madeAt = QDateTime::currentDateTime(), const RecordScope& scope = {},
                            const ReportSignOff& signOff = {});
