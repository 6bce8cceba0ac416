// The comparison's files: PNG, one-page PDF, wide CSV and JSON.
#include "compare/CompareExports.h"

#include "chart/ReportPage.h"
#include "compare/CompareChart.h"
#include "compare/CompareGrid.h"
#include "compare/CompareTime.h"
#include "compare/Comparison.h"
#include "compare/MappingAnalysis.h"

#include <QFileDevice>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A CSV field, quoted when it holds a comma, a quote or a line break.
QByteArray CsvField(const QString& text)
{
    // The test runs on the UTF-8 bytes, but all four characters are single-byte ASCII, so it
    // matches what the text holds; any other field is written bare.
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    // Each quote inside a quoted field is doubled, so a"b becomes "a""b".
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// A JSON string of raw bytes: printable ASCII as it is, other bytes as
// \u00NN (each byte standing for the Latin-1 character of its value).
QByteArray JsonString(const QByteArray& bytes)
{
    // Each byte is escaped on its own; the bytes are never read as UTF-8 sequences.
    QByteArray json("\"");
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            json += '\\';
            json += char(b);
        } else if (b >= 0x20 && b < 0x7f) {
            json += char(b);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(b));
            json += escape;
        }
    }
    return json + '"';
}

QByteArray JsonNumber(double v)
{
    // NaN and infinity have no JSON spelling, so they become null.
    if (!std::isfinite(v))
        return "null";
    // Rounds to three decimals, for example 4.56789 × 1000 = 4567.89, rounded to 4568, giving
    // 4.568.
    const double rounded = std::round(v * 1000.0) / 1000.0;
    // Comparing with zero turns a negative zero, such as -0.0004 rounded, into "0" rather than
    // "-0". The shortest format then prints "4.568" rather than a long binary expansion.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'g', QLocale::FloatingPointShortest).toLatin1();
}

QByteArray JsonStamp(int64_t t) { return '"' + SecondsStamp(t) + '"'; }

}  // namespace

QString ComparePngPath(const QString& chosenPath)
{
    return PathWithDefaultExtension(chosenPath, QStringLiteral(".png"));
}

WriteResult ExportComparePng(const QString& path, const Comparison& c, QSize size, const QFont& defaultFont)
{
    // A null image is reported as a memory shortage, with the requested size in the message; no
    // file is written in that case.
    const QImage image = RenderCompareChart(c, size, defaultFont);
    if (image.isNull())
        return {false,
                QStringLiteral("%1\r\nThe picture of %2 x %3 pixels does not fit in memory.")
                    .arg(QLatin1String(ComparePngFailedMessage))
                    .arg(size.width())
                    .arg(size.height()),
                {}};
    // The image is encoded straight into the device handed over by the writer; the callback's bool
    // is the save's result.
    return WriteWholeFile(path, QString::fromLatin1(ComparePngFailedMessage),
                          [&](QIODevice& device) { return image.save(&device, "PNG"); });
}

bool WriteComparePdf(QIODevice& device, const Comparison& c)
{
    QPdfWriter writer(&device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(ReportPageResolution);
    writer.setTitle(QStringLiteral("Comparison of %1 loggers").arg(c.loggers.size()));
    writer.setCreator(QStringLiteral("Tessaview U"));
    // The page's paint rectangle, measured at the report resolution, becomes the surface, so the
    // chart fills the printable area in the painter's own pixel units.
    const QSize page = writer.pageLayout().paintRectPixels(ReportPageResolution).size();
    QPainter painter;
    // When the painter cannot start on the writer, nothing is drawn and the export fails.
    if (!painter.begin(&writer))
        return false;
    CompareChartSurface surface;
    surface.rect = QRect(QPoint(0, 0), page);
    surface.pageMode = true;
    // The font only fills the field; in page mode the chart sizes its text from the page.
    surface.defaultFont = painter.font();
    DrawCompareChart(painter, c, surface);
    if (!painter.end())
        return false;
    // For a file device, its error state is checked as well as the painter's result. Any other
    // device, such as a buffer, counts as written once the painter has ended.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

WriteResult ExportComparePdf(const QString& path, const Comparison& c)
{
    return WriteWholeFile(path, QString::fromLatin1(ComparePdfFailedMessage),
                          [&](QIODevice& device) { return WriteComparePdf(device, c); });
}

QString CompareCsvColumnTitle(const Comparison& c, size_t logger)
{
    const ComparedLogger& l = c.loggers[logger];
    QString label = l.Label();  // "NAME (ID)"
    // The last " (" is taken so that a name that itself holds " (" keeps it. For example, "Fridge
    // (A12)" becomes "Fridge A12", and with unit C the title is "Fridge A12 (C)".
    const int open = int(label.lastIndexOf(QLatin1String(" (")));
    // A label that does not end in ')' is kept as it is.
    if (open >= 0 && label.endsWith(QLatin1Char(')')))
        label = label.left(open) + QLatin1Char(' ') + label.mid(open + 2).chopped(1);
    return QStringLiteral("%1 (%2)").arg(label, QString::fromStdString(c.unitText));
}

bool WriteCompareCsv(QIODevice& device, const Comparison& c)
{
    QByteArray out("Time");
    for (size_t k = 0; k < c.loggers.size(); ++k)
        out += ',' + CsvField(CompareCsvColumnTitle(c, k));
    out += "\r\n";
    // The format is shared by every column, so a single converted logger gives two decimals to
    // every value in the file.
    const bool converted =
        std::any_of(c.loggers.begin(), c.loggers.end(), [](const ComparedLogger& l) { return l.converted; });
    const char* format = converted ? "%.2f" : "%.1f";
    CompareGrid grid(c);
    char number[64];
    while (grid.Next()) {
        out += SecondsText(grid.time()).toLatin1();
        // A NaN cell still gets its comma, leaving an empty field, so every row has one field per
        // logger.
        for (const float v : grid.values()) {
            out += ',';
            if (!std::isnan(v)) {
                std::snprintf(number, sizeof number, format, double(v));
                out += number;
            }
        }
        out += "\r\n";
        // The text is written out each time it passes 1 MiB (1 << 20 bytes), so memory stays
        // bounded on long grids. A short write fails the whole export at once.
        if (out.size() > (1 << 20)) {
            if (device.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    // Writes the remainder; with an empty grid, that is the header alone.
    return device.write(out) == out.size();
}

WriteResult ExportCompareCsv(const QString& path, const Comparison& c)
{
    return WriteWholeFile(path, QString::fromLatin1(CompareCsvFailedMessage),
                          [&](QIODevice& device) { return WriteCompareCsv(device, c); });
}

QByteArray MappingJson(const Comparison& c, const MappingAnalysis& a)
{
    // An absent logger index becomes null; otherwise the index picks that logger's ID.
    const auto idOf = [&](const std::optional<size_t>& k) {
        return k ? JsonString(c.loggers[*k].loggerId) : QByteArray("null");
    };
    QByteArray json("{\n  \"loggers\": [");
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const ComparedLogger& l = c.loggers[k];
        const LoggerFigures& f = a.loggers[k];
        // A logger with no value gets null for min, max, mean and their times, instead of its
        // default numbers.
        const auto number = [&](double v) { return f.anyValue ? JsonNumber(v) : QByteArray("null"); };
        const auto stamp = [&](int64_t t) { return f.anyValue ? JsonStamp(t) : QByteArray("null"); };
        // Whether a limit side is set decides whether that side's duration and excursion count are
        // numbers or null.
        const bool high = f.limits.high.has_value(), low = f.limits.low.has_value();
        // A comma goes before every entry but the first, so the array has no trailing comma.
        json += k ? ",\n    {" : "\n    {";
        json += "\"loggerId\": " + JsonString(l.loggerId);
        json += ", \"loggerName\": " + JsonString(l.loggerName);
        json += ", \"records\": " + QByteArray::number(f.records);
        json += ", \"min\": " + number(f.min);
        json += ", \"minTime\": " + stamp(f.minTime);
        json += ", \"max\": " + number(f.max);
        json += ", \"maxTime\": " + stamp(f.maxTime);
        json += ", \"mean\": " + number(f.mean);
        json += ", \"mkt\": " + (f.mkt ? JsonNumber(*f.mkt) : QByteArray("null"));
        json += ", \"secondsAbove\": " + (high ? QByteArray::number(qint64(f.secondsAbove)) : QByteArray("null"));
        json += ", \"secondsBelow\": " + (low ? QByteArray::number(qint64(f.secondsBelow)) : QByteArray("null"));
        json += ", \"excursionsAbove\": " + (high ? QByteArray::number(f.excursionsAbove) : QByteArray("null"));
        json += ", \"excursionsBelow\": " + (low ? QByteArray::number(f.excursionsBelow) : QByteArray("null"));
        json += "}";
    }
    // With no logger, the array closes on the same line as "[]".
    json += c.loggers.empty() ? "],\n" : "\n  ],\n";
    json += "  \"hotSpot\": " + idOf(a.hotSpot) + ",\n";
    json += "  \"coldSpot\": " + idOf(a.coldSpot) + ",\n";
    json += "  \"hotMean\": " + idOf(a.hotMean) + ",\n";
    json += "  \"coldMean\": " + idOf(a.coldMean) + ",\n";
    // The three spread figures share the hasSpread test, so they are either all numbers or all
    // null.
    json += "  \"maxSpread\": " + (a.hasSpread() ? JsonNumber(a.maxSpread) : QByteArray("null")) + ",\n";
    json += "  \"maxSpreadTime\": " + (a.hasSpread() ? JsonStamp(a.maxSpreadTime) : QByteArray("null")) + ",\n";
    json += "  \"meanSpread\": " + (a.hasSpread() ? JsonNumber(a.meanSpread) : QByteArray("null")) + ",\n";
    json += "  \"gridSeconds\": " + QByteArray::number(qint64(c.gridSeconds)) + ",\n";
    // Verdict None is written as null; any other verdict as its text in quotes, without JSON
    // escaping.
    json += "  \"verdict\": " +
            (a.verdict == MappingAnalysis::Verdict::None ? QByteArray("null")
                                                         : '"' + QByteArray(VerdictText(a.verdict)) + '"') +
            ",\n";
    json += "  \"failing\": [";
    for (size_t k = 0; k < a.failing.size(); ++k)
        json += (k ? ", " : "") + JsonString(c.loggers[a.failing[k]].loggerId);
    json += "]\n}\n";
    return json;
}
