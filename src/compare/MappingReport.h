// The temperature-mapping report as a PDF file (A4 landscape, numbered pages):
// the overlay chart and the verdict, the per-logger table, the figures
// across loggers, what was said about the inputs, each input's SHA-256, and
// lines for "Prepared by" and "Reviewed by".
#pragma once

#include "formats/WriteResult.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct Comparison;
struct MappingAnalysis;
class QIODevice;

inline constexpr const char* MappingReportFailedMessage = "Failed to save the mapping report!";

// The verdict in one sentence: "PASS: every logger stayed within its limits.",
// "FAIL: beyond the limits: NAME (ID), …", or why there is none.
QString VerdictSentence(const Comparison& c, const MappingAnalysis& a);

// The figures across loggers as caption and value pairs, in the report's order.
QList<QStringList> AcrossLoggerLines(const Comparison& c, const MappingAnalysis& a);

bool WriteMappingReport(QIODevice& device, const Comparison& c, const MappingAnalysis& a, const QDateTime& madeAt);
WriteResult ExportMappingReport(const QString& path, const Comparison& c, const MappingAnalysis& a,
                                const QDateTime& madeAt = QDateTime::currentDateTime());
