// The comparison's files: the overlay chart as PNG and as a one-page PDF, the
// wide CSV on the common grid, and the mapping figures as JSON. Every file is
// written whole beside its target and replaces an old one only when complete.
#pragma once

#include "formats/WriteResult.h"

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

struct Comparison;
struct MappingAnalysis;
class QIODevice;

inline constexpr const char* ComparePngFailedMessage = "Failed to save the comparison picture!";
inline constexpr const char* CompareCsvFailedMessage = "Failed to export to csv file!";
inline constexpr const char* ComparePdfFailedMessage = "Failed to save to pdf file!";

// ".png" is appended when the chosen file name holds no '.'.
QString ComparePngPath(const QString& chosenPath);

// The chart drawn at that size, as PNG.
WriteResult ExportComparePng(const QString& path, const Comparison& c, QSize size, const QFont& defaultFont);

// The chart on one A4 landscape page.
bool WriteComparePdf(QIODevice& device, const Comparison& c);
WriteResult ExportComparePdf(const QString& path, const Comparison& c);

// The grid as CSV (RFC 4180, UTF-8, CR LF): a header "Time" and one column
// "NAME ID (unit)" per logger; then one row per grid time at which some
// logger has a record: the time as YYYY-MM-DD hh:mm:ss and each logger's
// value (one decimal, two for values converted from °F), an empty field
// where the logger has no record within half a step of that time.
bool WriteCompareCsv(QIODevice& device, const Comparison& c);
WriteResult ExportCompareCsv(const QString& path, const Comparison& c);
// The column title of a logger: "NAME ID (unit)".
QString CompareCsvColumnTitle(const Comparison& c, size_t logger);

// The mapping figures as one JSON object: loggers (each loggerId,
// loggerName, records, min, minTime, max, maxTime, mean, mkt, secondsAbove,
// secondsBelow, excursionsAbove, excursionsBelow), hotSpot, coldSpot,
// hotMean, coldMean (loggerIds), maxSpread, maxSpreadTime, meanSpread,
// gridSeconds, verdict and failing (loggerIds). Times are 14-digit stamps;
// values are in the compared unit, rounded to three decimals. A figure that
// does not apply is null: mkt of another kind than temperature, the figures
// of a limit side not set, the spread with no grid time shared by two
// loggers, and the verdict when nothing could be judged.
QByteArray MappingJson(const Comparison& c, const MappingAnalysis& a);
