// The temperature-mapping report as a PDF file.
#include "compare/MappingReport.h"

#include "chart/ReportPage.h"
#include "compare/CompareChart.h"
#include "compare/CompareKind.h"
#include "compare/CompareTime.h"
#include "compare/Comparison.h"
#include "compare/MappingAnalysis.h"

#include <QFileDevice>
#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <vector>

namespace {

QString Unit(const Comparison& c) { return QString::fromStdString(c.unitText); }

// The number as CompareValueText writes it for this comparison, then a space and the comparison's
// unit text.
QString ValueWithUnit(const Comparison& c, double v) { return CompareValueText(c, v) + QLatin1Char(' ') + Unit(c); }

// The labels of the loggers at the given indices, in that order, joined with ", ". An empty list
// gives an empty string. Each index must be valid in c.loggers.
QString Labels(const Comparison& c, const std::vector<size_t>& indices)
{
    QStringList labels;
    for (const size_t k : indices)
        labels << c.loggers[k].Label();
    return labels.join(QStringLiteral(", "));
}

QString ReportTitle(const Comparison& c)
{
    return QStringLiteral("%1 mapping report").arg(c.KindName());
}

// The lines of text wrapped to width (in the device's pixels): at spaces, or
// anywhere in a word longer than a line; at most maxLines, the last one
// shortened with an ellipsis when more would follow.
QStringList WrappedLines(const QString& text, const QFont& font, QPaintDevice* device, int width, int maxLines)
{
    // Each line is given the full width before its text range is read. Once maxLines − 1 lines are
    // kept, everything from the next line's start is elided at the right into one last line.
    // Example with maxLines 3: two wrapped lines, then a third line holding the rest of the text,
    // shortened if it is too wide.
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines << QFontMetrics(font, device).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Empty text makes no line. One empty line is returned instead, so a cell always counts and
    // draws as at least one line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Lays the report out top to bottom, page by page. The first pass has no
// painter and only measures, to count the pages; the second paints, with the
// count known for the page numbers.
class Pages {
public:
    // A null painter marks the measuring pass: only y_ and the page index move. totalPages is used
    // only in the footer, so the measuring pass can pass 0.
    Pages(QPdfWriter& writer, QSize page, QPainter* painter, int totalPages, const QString& footer)
        : writer_(writer), page_(page), painter_(painter), total_(totalPages), footer_(footer)
    {
        base_ = QFont(QStringLiteral("DejaVu Sans"));
        base_.setPointSizeF(9);
        // A letter spacing turns ligatures off, so that "fi" stays two
        // letters when the text is searched or copied out of the PDF.
        base_.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
        mono_ = QFont(QStringLiteral("DejaVu Sans Mono"));
        mono_.setStyleHint(QFont::Monospace);
        mono_.setPointSizeF(8);
        mono_.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
        // Two base-font line spacings are kept free at the foot of each page for the footer, which
        // Footer draws on the page's last line.
        bottom_ = page_.height() - 2 * Spacing(base_);
    }

    int pageCount() const { return pageIndex_; }
    int width() const { return page_.width(); }
    int remaining() const { return bottom_ - y_; }
    QFont Font(double points, bool bold = false) const
    {
        QFont f = base_;
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    const QFont& mono() const { return mono_; }
    // Measured against the writer, so every height is in the PDF's pixels in both passes. This
    // keeps the page breaks of the measuring pass and the painting pass the same.
    int Spacing(const QFont& font) const { return QFontMetrics(font, &writer_).lineSpacing(); }

    // Starts a new page when less than height is left on this one.
    void Need(int height)
    {
        // The y_ > 0 test places an item at the top of a page even when it is taller than the
        // space left, so Need never starts page after page for it.
        if (y_ + height > bottom_ && y_ > 0)
            NewPage();
    }
    void NewPage()
    {
        // The footer goes on the page being left, before the index moves on. In the measuring pass
        // no page is added to the writer, but the index still counts pages.
        Footer();
        if (painter_)
            writer_.newPage();
        ++pageIndex_;
        y_ = 0;
    }
    // Needed once at the very end: NewPage puts a footer only on the pages it leaves, so the last
    // page gets its footer here.
    void Finish() { Footer(); }

    void Heading(const QString& text, double points)
    {
        const QFont font = Font(points, true);
        // Room for two lines of the heading font is asked for, so a heading is not left at the
        // foot of a page with nothing under it.
        Need(Spacing(font) * 2);
        Line(font, text);
        y_ += Spacing(base_) / 3;
    }
    void Line(const QFont& font, const QString& text, const QColor& colour = Qt::black)
    {
        const int h = Spacing(font);
        Need(h);
        if (painter_) {
            painter_->setFont(font);
            painter_->setPen(colour);
            painter_->drawText(QRect(0, y_, page_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        y_ += h;
    }
    // Text wrapped to the page's width.
    void Paragraph(const QString& text, int indent = 0)
    {
        // The box is very tall, so boundingRect wraps the text without cutting it, and the height
        // it returns is the full wrapped height.
        const QRect box(indent, 0, page_.width() - indent, 100000);
        const int h = QFontMetrics(base_, &writer_).boundingRect(box, Qt::TextWordWrap, text).height();
        Need(h);
        if (painter_) {
            painter_->setFont(base_);
            painter_->setPen(Qt::black);
            painter_->drawText(QRect(indent, y_, page_.width() - indent, h), Qt::TextWordWrap | Qt::AlignLeft, text);
        }
        y_ += h;
    }
    // A caption and its value, the values lined up.
    void Field(const QString& caption, const QString& value)
    {
        const int h = Spacing(base_);
        Need(h);
        if (painter_) {
            painter_->setFont(base_);
            painter_->setPen(Qt::black);
            // The caption takes the left quarter of the width and the value the rest, so the
            // values of consecutive fields start at the same x.
            painter_->drawText(QRect(0, y_, page_.width() / 4, h), Qt::AlignLeft | Qt::AlignVCenter, caption);
            painter_->drawText(QRect(page_.width() / 4, y_, page_.width() * 3 / 4, h), Qt::AlignLeft | Qt::AlignVCenter,
                               value);
        }
        y_ += h;
    }
    // A ruled table, columns sized by weight; the header row comes again on
    // each page the table runs onto. Cells too long for their column are
    // shortened with an ellipsis (in the middle for the columns in
    // middleElided), or wrapped onto up to three lines in the columns in
    // wrapped (at spaces, or anywhere in a word longer than the column), the
    // row growing to hold them.
    void Table(const std::vector<int>& weights, const QStringList& header, const std::vector<QStringList>& rows,
               const std::vector<const QFont*>& columnFonts = {}, const std::vector<bool>& middleElided = {},
               const std::vector<bool>& wrapped = {})
    {
        // The base row height is one and a half line spacings of an 8-point font, and the cell
        // padding is a fifth of that height.
        const QFont font = Font(8);
        const int h = Spacing(font) * 3 / 2;
        const int pad = h / 5;
        int total = 0;
        for (const int w : weights)
            total += w;
        // The 64-bit product keeps page width × weight from overflowing int. Example: weights {20,
        // 34, 46} on a 2000-pixel page give 400, 680 and 920; rounding down can leave the columns
        // a few pixels short of the width.
        const auto width = [&](size_t c) { return int(int64_t(page_.width()) * weights[c] / total); };
        const auto fontOf = [&](size_t c, bool head) {
            // A column font applies to body cells only; header cells always use the table font,
            // and every header is bold.
            QFont f = c < columnFonts.size() && columnFonts[c] && !head ? *columnFonts[c] : font;
            f.setBold(head);
            return f;
        };
        const auto lines = [&](const QStringList& cells, size_t c, bool head) {
            const QString text = c < size_t(cells.size()) ? cells[int(c)] : QString();
            // Header cells and columns that are not wrapped stay one line; they are elided when
            // drawn.
            if (head || c >= wrapped.size() || !wrapped[c])
                return QStringList{text};
            return WrappedLines(text, fontOf(c, head), &writer_, width(c) - 2 * pad, 3);
        };
        const auto heightOf = [&](const QStringList& cells, bool head) {
            qsizetype most = 1;
            for (size_t c = 0; c < weights.size(); ++c)
                most = std::max(most, lines(cells, c, head).size());
            // Each line beyond the first adds one line spacing. Example: a cell wrapped onto 3
            // lines makes the row h + 2 × spacing high.
            return h + int(most - 1) * Spacing(font);
        };
        const auto row = [&](const QStringList& cells, bool head) {
            const int rowHeight = heightOf(cells, head);
            if (painter_) {
                int x = 0;
                for (size_t c = 0; c < weights.size(); ++c) {
                    const int w = width(c);
                    const QRect cell(x, y_, w, rowHeight);
                    const QFont f = fontOf(c, head);
                    painter_->setFont(f);
                    if (head)
                        painter_->fillRect(cell, QColor(230, 230, 230));
                    painter_->setPen(QPen(Qt::black, 2));
                    painter_->drawRect(cell);
                    const QStringList shownLines = lines(cells, c, head);
                    if (shownLines.size() > 1) {
                        const int lineHeight = Spacing(font);
                        // The first line sits where a single line would be centred in the base
                        // height, and each further line sits one line spacing below the one before
                        // it.
                        for (qsizetype k = 0; k < shownLines.size(); ++k)
                            painter_->drawText(QRect(x + pad, y_ + (h - lineHeight) / 2 + int(k) * lineHeight,
                                                     w - 2 * pad, lineHeight),
                                               Qt::AlignLeft | Qt::AlignVCenter, shownLines[k]);
                    } else {
                        // Only one-line cells are elided, at the middle for the columns marked in
                        // middleElided and at the right otherwise.
                        const Qt::TextElideMode mode =
                            c < middleElided.size() && middleElided[c] ? Qt::ElideMiddle : Qt::ElideRight;
                        const QString shown =
                            QFontMetrics(f, &writer_).elidedText(shownLines.value(0), mode, w - 2 * pad);
                        painter_->drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
                    }
                    x += w;
                }
            }
            y_ += rowHeight;
        };
        // The header is placed only where it and at least one base-height row fit below it.
        Need(2 * h);
        row(header, true);
        for (const QStringList& cells : rows) {
            // The row height is measured before painting. When the row does not fit, a new page
            // starts and the header is repeated on it.
            if (y_ + heightOf(cells, false) > bottom_) {
                NewPage();
                row(header, true);
            }
            row(cells, false);
        }
    }
    // The chart in the given height below the current line.
    void Chart(const Comparison& c, int height)
    {
        // In the measuring pass the chart only takes its height. In the painting pass
        // DrawCompareChart fills the full-width rectangle at y_.
        Need(height);
        if (painter_) {
            CompareChartSurface surface;
            surface.rect = QRect(0, y_, page_.width(), height);
            surface.pageMode = true;
            surface.defaultFont = base_;
            DrawCompareChart(*painter_, c, surface);
        }
        y_ += height;
    }
    // Each step is half a base-font line spacing.
    void Gap(int lines = 1) { y_ += lines * Spacing(base_) / 2; }
    // The height of a table of that many rows below its header.
    int TableHeight(size_t rows) const { return int(rows + 1) * (Spacing(Font(8)) * 3 / 2); }
    // A caption, a rule to sign on, and a shorter rule for the date.
    void SignatureLine(const QString& caption)
    {
        // A caption at the left, "Date" right-aligned before the date rule, a signing rule from a
        // sixth to half of the width, and a date rule from just past two thirds to eleven
        // twelfths.
        const int h = Spacing(base_) * 5 / 2;
        Need(h);
        if (painter_) {
            painter_->setFont(base_);
            painter_->setPen(Qt::black);
            const int w = page_.width();
            painter_->drawText(QRect(0, y_, w / 6, h), Qt::AlignLeft | Qt::AlignBottom, caption);
            painter_->drawText(QRect(w * 7 / 12, y_, w / 12, h), Qt::AlignRight | Qt::AlignBottom,
                               QStringLiteral("Date"));
            const int ruleY = y_ + h - Spacing(base_) / 4;
            painter_->setPen(QPen(Qt::black, 3));
            painter_->drawLine(w / 6, ruleY, w / 2, ruleY);
            painter_->drawLine(w * 2 / 3 + Spacing(base_) / 2, ruleY, w * 11 / 12, ruleY);
        }
        y_ += h;
    }

private:
    void Footer()
    {
        // Nothing is drawn while measuring; the page numbering still advances in NewPage.
        if (!painter_)
            return;
        const QFont font = Font(8);
        const int h = Spacing(font);
        painter_->setFont(font);
        painter_->setPen(Qt::black);
        const QRect box(0, page_.height() - h, page_.width(), h);
        painter_->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, footer_);
        // total_ is the count from the measuring pass, which is why the report is composed twice.
        painter_->drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Page %1 of %2").arg(pageIndex_).arg(total_));
    }

    QPdfWriter& writer_;
    QSize page_;
    QPainter* painter_;
    int total_;
    QString footer_;
    QFont base_, mono_;
    int y_ = 0;
    int bottom_ = 0;
    // Starts at 1 and rises with each NewPage, so after Finish it equals the number of pages.
    int pageIndex_ = 1;
};

QString StampText(int64_t t) { return SecondsText(t); }

// Runs once per pass. Every layout decision depends only on its arguments and on the measured
// heights, so both passes break pages at the same places, and the page count from the first pass
// is right for the second.
void Compose(Pages& out, const Comparison& c, const MappingAnalysis& a, const QDateTime& madeAt)
{
    // Page 1: what was compared, the verdict and the chart.
    out.Heading(ReportTitle(c), 16);
    out.Line(out.Font(10),
             QStringLiteral("%1 logger%2 from %3 to %4, %5 in %6, on a grid of %7")
                 .arg(c.loggers.size())
                 .arg(c.loggers.size() == 1 ? QString() : QStringLiteral("s"))
                 .arg(StampText(c.first), StampText(c.last), c.KindName().toLower(), Unit(c), SpanText(c.gridSeconds)));
    const QColor verdictColour = a.verdict == MappingAnalysis::Verdict::Pass   ? QColor(0, 110, 60)
                                 : a.verdict == MappingAnalysis::Verdict::Fail ? QColor(170, 30, 0)
                                                                               : QColor(0, 0, 0);
    out.Line(out.Font(12, true), QStringLiteral("Verdict: %1").arg(VerdictSentence(c, a)), verdictColour);
    out.Gap();
    // The chart fills what is left of page 1, but is never shorter than twenty 9-point lines. When
    // less room than that is left, Need moves the chart to a page of its own.
    out.Chart(c, std::max(out.remaining(), out.Spacing(out.Font(9)) * 20));

    // Page 2: the loggers one by one.
    out.NewPage();
    out.Heading(QStringLiteral("Loggers"), 12);
    std::vector<QStringList> rows;
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const ComparedLogger& l = c.loggers[k];
        const LoggerFigures& f = a.loggers[k];
        // A logger without any number shows "-" for MIN, MAX, mean and their times. Its record
        // count and its first and last times are still shown from its records.
        const auto value = [&](double v) { return f.anyValue ? CompareValueText(c, v) : QStringLiteral("-"); };
        const auto stamp = [&](int64_t t) { return f.anyValue ? StampText(t) : QStringLiteral("-"); };
        rows.push_back({l.Label(), QString::number(f.records), StampText(f.first), StampText(f.last), value(f.min),
                        stamp(f.minTime), value(f.max), stamp(f.maxTime), value(f.mean),
                        f.mkt ? CompareValueText(c, *f.mkt) : QStringLiteral("-")});
    }
    out.Table({22, 7, 15, 15, 7, 15, 7, 15, 7, 7},
              {QStringLiteral("Logger"), QStringLiteral("Records"), QStringLiteral("First"), QStringLiteral("Last"),
               QStringLiteral("MIN"), QStringLiteral("MIN at"), QStringLiteral("MAX"), QStringLiteral("MAX at"),
               QStringLiteral("Mean"), QStringLiteral("MKT")},
              rows);
    out.Gap();
    out.Heading(QStringLiteral("Limits and excursions (%1)").arg(Unit(c)), 12);
    rows.clear();
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const LoggerFigures& f = a.loggers[k];
        const bool high = f.limits.high.has_value(), low = f.limits.low.has_value();
        // "no limits" is tested first, so a logger without limits never reads "within", even
        // though its excursion counts are zero.
        const QString result = !f.judged()         ? QStringLiteral("no limits")
                               : f.withinLimits() ? QStringLiteral("within")
                                                  : QStringLiteral("BEYOND");
        // A side without a limit shows "-" for its limit, count and time, not a count of zero.
        rows.push_back({c.loggers[k].Label(), low ? CompareValueText(c, *f.limits.low) : QStringLiteral("-"),
                        high ? CompareValueText(c, *f.limits.high) : QStringLiteral("-"),
                        high ? QString::number(f.excursionsAbove) : QStringLiteral("-"),
                        high ? SpanText(f.secondsAbove) : QStringLiteral("-"),
                        low ? QString::number(f.excursionsBelow) : QStringLiteral("-"),
                        low ? SpanText(f.secondsBelow) : QStringLiteral("-"), result});
    }
    out.Table({22, 8, 8, 10, 12, 10, 12, 10},
              {QStringLiteral("Logger"), QStringLiteral("Low limit"), QStringLiteral("High limit"),
               QStringLiteral("Above"), QStringLiteral("Time above"), QStringLiteral("Below"),
               QStringLiteral("Time below"), QStringLiteral("Result")},
              rows);

    out.Gap();
    out.Heading(QStringLiteral("Across loggers"), 12);
    // Each entry is a caption and a value, drawn as a Field so the values line up.
    for (const QStringList& line : AcrossLoggerLines(c, a))
        out.Field(line.value(0), line.value(1));

    if (!c.notes.empty()) {
        out.Gap();
        out.Heading(QStringLiteral("Notes"), 12);
        for (const CompareNote& note : c.notes)
            out.Paragraph(QStringLiteral("\u2022 ") + note.text);
    }

    out.Gap();
    rows.clear();
    for (const ComparedLogger& l : c.loggers)
        for (const SeriesSource& s : l.sources)
            rows.push_back({l.Label(), s.description, QString::fromLatin1(s.sha256)});
    // The inputs and the lines to sign go on one page where they fit on one.
    out.Need(out.Spacing(out.Font(12, true)) * 2 + out.TableHeight(rows.size()) + out.Spacing(out.Font(9)) * 8);
    out.Heading(QStringLiteral("Inputs"), 12);
    // Digests are set in the monospace font. Input descriptions wrap onto up to three lines, and
    // the other cells are elided to one line.
    out.Table({20, 34, 46}, {QStringLiteral("Logger"), QStringLiteral("Input"), QStringLiteral("SHA-256")}, rows,
              {nullptr, nullptr, &out.mono()}, {}, {false, true, false});
    // The note on how archive digests are made appears only when some logger has a source of kind
    // ArchiveRecords.
    const bool fromArchive = std::any_of(c.loggers.begin(), c.loggers.end(), [](const ComparedLogger& l) {
        return std::any_of(l.sources.begin(), l.sources.end(),
                           [](const SeriesSource& s) { return s.kind == SeriesSource::ArchiveRecords; });
    });
    if (fromArchive) {
        out.Gap();
        out.Paragraph(QStringLiteral("For a logger from the archive, the first SHA-256 is that of the records "
                                     "compared, laid out as a .logu file holds them (26 bytes each: the bytes after "
                                     "the 46-byte header of the log that tessaview-cli archive export --logu writes "
                                     "for the same logger and days); each download's is that of its file as "
                                     "archived."));
    }
    out.Gap();
    // The date and the lines to sign stay together on one page.
    out.Need(out.Spacing(out.Font(9)) * 7);
    // The same time format as the footer's, so the signed page and the footer name the same
    // moment.
    out.Field(QStringLiteral("Report made"), madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out.Gap();
    out.SignatureLine(QStringLiteral("Prepared by"));
    out.SignatureLine(QStringLiteral("Reviewed by"));
    out.Finish();
}

}  // namespace

// FAIL names the failing loggers. For None, an empty comparison is told apart from loggers that
// had no limits, and the unjudged ones are named.
QString VerdictSentence(const Comparison& c, const MappingAnalysis& a)
{
    switch (a.verdict) {
    case MappingAnalysis::Verdict::Pass:
        return QStringLiteral("PASS: every logger stayed within its limits.");
    case MappingAnalysis::Verdict::Fail:
        return QStringLiteral("FAIL: beyond the limits: %1.").arg(Labels(c, a.failing));
    case MappingAnalysis::Verdict::None:
        break;
    }
    if (c.loggers.empty())
        return QStringLiteral("none: there is no logger to judge.");
    return QStringLiteral("none: no limits to judge %1 by.").arg(Labels(c, a.unjudged));
}

QList<QStringList> AcrossLoggerLines(const Comparison& c, const MappingAnalysis& a)
{
    const bool temperature = c.kind == comparekind::Temperature;
    // Gives "-" when there is no logger index; otherwise the logger's label and the value with its
    // unit, followed by a time when one is given.
    const auto at = [&](const std::optional<size_t>& k, double value, std::optional<int64_t> time) {
        if (!k)
            return QStringLiteral("-");
        QString text = QStringLiteral("%1: %2").arg(c.loggers[*k].Label(), ValueWithUnit(c, value));
        if (time)
            text += QStringLiteral(" at %1").arg(StampText(*time));
        return text;
    };
    // Null when the index is empty. The 0 and the missing time then passed to at are never shown,
    // because at returns "-" first.
    const auto fig = [&](const std::optional<size_t>& k) { return k ? &a.loggers[*k] : nullptr; };
    QList<QStringList> lines;
    lines << QStringList{temperature ? QStringLiteral("Hot spot (highest MAX)") : QStringLiteral("Highest MAX"),
                         at(a.hotSpot, fig(a.hotSpot) ? fig(a.hotSpot)->max : 0,
                            fig(a.hotSpot) ? std::optional<int64_t>(fig(a.hotSpot)->maxTime) : std::nullopt)};
    lines << QStringList{temperature ? QStringLiteral("Cold spot (lowest MIN)") : QStringLiteral("Lowest MIN"),
                         at(a.coldSpot, fig(a.coldSpot) ? fig(a.coldSpot)->min : 0,
                            fig(a.coldSpot) ? std::optional<int64_t>(fig(a.coldSpot)->minTime) : std::nullopt)};
    lines << QStringList{temperature ? QStringLiteral("Warmest by mean") : QStringLiteral("Highest mean"),
                         at(a.hotMean, fig(a.hotMean) ? fig(a.hotMean)->mean : 0, std::nullopt)};
    lines << QStringList{temperature ? QStringLiteral("Coldest by mean") : QStringLiteral("Lowest mean"),
                         at(a.coldMean, fig(a.coldMean) ? fig(a.coldMean)->mean : 0, std::nullopt)};
    // Both spread lines say "none" when no grid time had two loggers' values.
    if (a.hasSpread()) {
        lines << QStringList{QStringLiteral("Largest spread"),
                             QStringLiteral("%1 at %2, between %3 and %4")
                                 .arg(ValueWithUnit(c, a.maxSpread), StampText(a.maxSpreadTime),
                                      c.loggers[a.maxSpreadHigh].Label(), c.loggers[a.maxSpreadLow].Label())};
        lines << QStringList{QStringLiteral("Mean spread"), QStringLiteral("%1 over %2 grid times")
                                                                .arg(ValueWithUnit(c, a.meanSpread))
                                                                .arg(a.spreadTimes)};
    } else {
        const QString none = QStringLiteral("none: no grid time has records of two loggers");
        lines << QStringList{QStringLiteral("Largest spread"), none};
        lines << QStringList{QStringLiteral("Mean spread"), none};
    }
    lines << QStringList{QStringLiteral("Grid"),
                         QStringLiteral("%1, the loggers' most common interval").arg(SpanText(c.gridSeconds))};
    return lines;
}

bool WriteMappingReport(QIODevice& device, const Comparison& c, const MappingAnalysis& a, const QDateTime& madeAt)
{
    // A4 landscape at ReportPageResolution. The page size in pixels is taken from the paint
    // rectangle at that same resolution, so every measurement agrees with the drawing.
    QPdfWriter writer(&device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(ReportPageResolution);
    writer.setTitle(ReportTitle(c));
    writer.setCreator(QStringLiteral("Tessaview U"));
    const QSize page = writer.pageLayout().paintRectPixels(ReportPageResolution).size();
    const QString footer =
        QStringLiteral("%1, made %2").arg(ReportTitle(c), madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // The measuring pass needs no painter and adds no page to the writer; its only product is
    // pageCount for the footers.
    Pages measure(writer, page, nullptr, 0, footer);
    Compose(measure, c, a, madeAt);

    QPainter painter;
    // The painter begins on the writer only after measuring. When it cannot begin, no report is
    // painted and the result is false.
    if (!painter.begin(&writer))
        return false;
    Pages pages(writer, page, &painter, measure.pageCount(), footer);
    Compose(pages, c, a, madeAt);
    if (!painter.end())
        return false;
    // When the device is a file, an error the file recorded during writing makes the result false.
    // Any other device counts as written once the painter has ended.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

WriteResult ExportMappingReport(const QString& path, const Comparison& c, const MappingAnalysis& a,
                                const QDateTime& madeAt)
{
    // WriteMappingReport's result is returned from the callback passed to WriteWholeFile, along
    // with the path and the failure message.
    return WriteWholeFile(path, QString::fromLatin1(MappingReportFailedMessage),
                          [&](QIODevice& device) { return WriteMappingReport(device, c, a, madeAt); });
}
