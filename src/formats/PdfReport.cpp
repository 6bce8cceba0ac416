// The analysis report as a PDF file: the chart page, then a summary page.
#include "formats/PdfReport.h"

#include "chart/ChartSurface.h"
#include "chart/ReportPage.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDevice>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>
#include <cstring>
#include <vector>

namespace {


// An empty stamp means there is no time, and it shows as a dash so that a table cell is never
// blank. Any other stamp is formatted by ReportStampText.
QString StampOrDash(const QByteArray& stamp)
{
    return stamp.isEmpty() ? QStringLiteral("-") : ReportStampText(stamp);
}

// Fixed notation with one decimal: 21.349 gives "21.3" and 5 gives "5.0", whatever the system
// locale.
QString ValueText(double v) { return QString::number(v, 'f', 1); }

// The shortest text that reads back as the same double, so limits print without trailing zeros:
// 16.0 gives "16" and 2.5 gives "2.5".
QString NumberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString LimitText(const std::optional<double>& limit, const QString& unit)
{
    // An unset limit shows as a dash. A set one shows as value, space and unit, so 23 with "°C"
    // gives "23 °C".
    return limit ? QStringLiteral("%1 %2").arg(NumberText(*limit), unit) : QStringLiteral("-");
}

// Each byte outside printable ASCII (0x20 to 0x7E) becomes '?', one character per byte, so NUL
// padding or control bytes in logger fields show as '?'. The length is taken as given and is not
// cut at a NUL.
QString Printable(const char* bytes, int length)
{
    QString text;
    for (int k = 0; k < length; ++k) {
        const unsigned char b = static_cast<unsigned char>(bytes[k]);
        text += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'?');
    }
    return text;
}

// "CH1 Temperature": a channel by its number and what it measures.
QString ChannelName(const LogStore& store, int c)
{
    // c is zero-based, so c = 0 gives "CH1". It also indexes store.channelKind, so it must be a
    // valid channel index.
    return QStringLiteral("CH%1 %2").arg(c + 1).arg(QLatin1String(KindName(store.channelKind[c])));
}

QString ChannelUnit(const LogStore& store, int c)
{
    // The unit follows what the channel measures and the store's celsius setting, so a temperature
    // channel uses the log's scale.
    return ReportUnitText(store.channelKind[c], store.celsius);
}

// The report's face at a size in points. A letter spacing (a tenth of a pixel
// at 300 dpi) turns ligatures off, so that "fi" stays two letters when the
// text is searched or copied out of the PDF.
QFont ReportFont(qreal points, bool bold = false)
{
    QFont font{QLatin1String(ChartFontFamily)};
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return font;
}

// Lays out the summary page top to bottom in the page's pixels.
class SummaryPage {
public:
    // endPage draws what closes a page (its footer) before the next begins.
    SummaryPage(QPainter& painter, QSize page, std::function<void()> endPage)
        : painter_(painter), page_(page), base_(ReportFont(10)), endPage_(std::move(endPage))
    {
    }

    // The heading is drawn at 16 pt bold from the left edge, then half a 10 pt line of space is
    // added below it.
    void Heading(const QString& text)
    {
        Line(ReportFont(16, true), text, 0);
        y_ += Spacing(base_) / 2;
    }
    // The half line of space goes before the subheading, so it separates the subheading from what
    // came before, not from what it heads.
    void Subheading(const QString& text)
    {
        y_ += Spacing(base_) / 2;
        Line(ReportFont(12, true), text, 0);
    }
    // A caption and its value, the values lined up.
    void Field(const QString& caption, const QString& value)
    {
        // The caption takes the left fifth of the width and the value takes the rest, so every
        // value starts at the same x. A field is one base line high, and neither part wraps.
        painter_.setFont(base_);
        const int top = y_;
        const int height = Spacing(base_);
        painter_.drawText(QRect(0, top, page_.width() / 5, height), Qt::AlignLeft | Qt::AlignVCenter, caption);
        painter_.drawText(QRect(page_.width() / 5, top, page_.width() * 4 / 5, height), Qt::AlignLeft | Qt::AlignVCenter,
                          value);
        y_ += height;
    }
    // Text wrapped at the page's width.
    void Paragraph(const QString& text, int indent = 0)
    {
        painter_.setFont(base_);
        // The room reaches a full page height below y_, so the wrapped text is never cut short
        // here. Nothing in Paragraph starts a new page; callers use EnsureRoom for that.
        const QRect room(indent, y_, page_.width() - indent, page_.height());
        const QRect used = painter_.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter_.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        // y_ moves by the height the wrapped text actually took, as measured with the same
        // rectangle and flags.
        y_ += used.height();
    }
    // The verdict word in a box of its colour, what was checked beside it.
    void Verdict(const QString& word, const QColor& colour, const QString& what)
    {
        const QFont big = ReportFont(16, true);
        const QFontMetrics metrics(big, painter_.device());
        const int pad = metrics.height() / 4;
        const int boxWidth = std::max(metrics.horizontalAdvance(QStringLiteral("FAIL")),
                                      metrics.horizontalAdvance(word)) + 4 * pad;
        const int top = y_;
        painter_.setFont(base_);
        const int indent = boxWidth + 2 * pad;
        const QRect room(indent, top, page_.width() - indent, page_.height());
        const int textHeight =
            painter_.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, what).height();
        // The box grows to the height of the wrapped text when that is taller than the word with
        // its padding. The text is then centred vertically against the box.
        const int boxHeight = std::max(metrics.height() + 2 * pad, textHeight);
        const QRect box(0, top, boxWidth, boxHeight);
        painter_.fillRect(box, colour);
        painter_.setFont(big);
        // The pen is saved and restored so that the white verdict word does not leave later text
        // white.
        const QPen oldPen = painter_.pen();
        painter_.setPen(Qt::white);
        painter_.drawText(box, Qt::AlignCenter, word);
        painter_.setPen(oldPen);
        painter_.setFont(base_);
        painter_.drawText(QRect(indent, top, page_.width() - indent, boxHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, what);
        y_ += boxHeight;
    }
    // A table with a header row and ruled cells, columns sized by weight.
    void Table(const std::vector<int>& weights, const std::vector<QStringList>& rows)
    {
        // Each column gets the page width times its weight over the sum of the weights, rounded
        // down. The product is taken in 64 bits so it cannot overflow int. With weights summing to
        // 90 on a 3300-pixel page, a weight of 14 gives 3300 × 14 / 90 = 513 pixels.
        int total = 0;
        for (int w : weights)
            total += w;
        // Rows are one and a half base lines high, the same as TableRowHeight, which the
        // page-break arithmetic in DrawSummaryPage depends on.
        const int height = Spacing(base_) * 3 / 2;
        const int pad = height / 6;
        const QPen oldPen = painter_.pen();
        painter_.setPen(QPen(Qt::black, 2));
        for (size_t r = 0; r < rows.size(); ++r) {
            QFont font = base_;
            // Row 0 is the header row, drawn in bold on a grey fill.
            font.setBold(r == 0);
            painter_.setFont(font);
            int x = 0;
            for (size_t c = 0; c < weights.size(); ++c) {
                const int w = int(int64_t(page_.width()) * weights[c] / total);
                const QRect cell(x, y_, w, height);
                if (r == 0)
                    painter_.fillRect(cell, QColor(230, 230, 230));
                painter_.drawRect(cell);
                // A row with fewer entries than there are weights gets empty cells. Entries beyond
                // the number of weights are not drawn.
                const QString text = c < size_t(rows[r].size()) ? rows[r][int(c)] : QString();
                painter_.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
                x += w;
            }
            y_ += height;
        }
        painter_.setPen(oldPen);
    }
    void Gap() { y_ += Spacing(base_) / 2; }
    // The height a paragraph takes.
    int ParagraphHeight(const QString& text, int indent = 0) const
    {
        // Measures with the same room and flags as Paragraph, so the two agree. It also sets the
        // base font on the painter.
        painter_.setFont(base_);
        const QRect room(indent, 0, page_.width() - indent, page_.height());
        return painter_.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text).height();
    }
    // Goes on to a new page unless height and the closing lines fit on this one.
    void EnsureRoom(int height)
    {
        // The closing height is always kept free below the block, so the digest and signature
        // lines still fit after it. At the top of a page (y_ == 0) no break is made, so a block
        // taller than a page is drawn there rather than leaving an empty page.
        if (Remaining() - ClosingHeight() < height && y_ > 0)
            NewPage();
    }
    // The height left below what is drawn, and that of a table row.
    int Remaining() const { return page_.height() - y_; }
    int TableRowHeight() const { return Spacing(base_) * 3 / 2; }
    // What follows the analysis: the digest, the date made and the lines to sign.
    int ClosingHeight() const { return Spacing(base_) * 8; }
    // Closes this page and goes on at the top of a new one; false when the
    // device has no pages.
    bool NewPage()
    {
        // endPage_ runs before newPage, so the footer lands on the page being closed. The page
        // count and y_ change only when the device actually started a new page.
        auto* paged = dynamic_cast<QPagedPaintDevice*>(painter_.device());
        if (!paged)
            return false;
        endPage_();
        if (!paged->newPage())
            return false;
        ++pages_;
        y_ = 0;
        return true;
    }
    // Pages drawn so far, this one included.
    int pages() const { return pages_; }
    // A caption and a rule to sign on.
    void SignatureLine(const QString& caption)
    {
        painter_.setFont(base_);
        const int height = Spacing(base_) * 2;
        // The caption sits at the bottom of a two-line band in the left fifth. The rule runs from
        // one fifth to three fifths of the width, a quarter line above the band's bottom.
        const QRect captionRect(0, y_, page_.width() / 5, height);
        painter_.drawText(captionRect, Qt::AlignLeft | Qt::AlignBottom, caption);
        const int ruleY = y_ + height - Spacing(base_) / 4;
        const QPen oldPen = painter_.pen();
        painter_.setPen(QPen(Qt::black, 3));
        painter_.drawLine(page_.width() / 5, ruleY, page_.width() * 3 / 5, ruleY);
        painter_.setPen(oldPen);
        y_ += height;
    }

private:
    // Measured against the painter's device, so sizes come out in the PDF's pixels at its
    // resolution rather than in screen pixels.
    int Spacing(const QFont& font) const { return QFontMetrics(font, painter_.device()).lineSpacing(); }
    void Line(const QFont& font, const QString& text, int x)
    {
        painter_.setFont(font);
        const int height = Spacing(font);
        painter_.drawText(QRect(x, y_, page_.width() - x, height), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += height;
    }

    QPainter& painter_;
    QSize page_;
    QFont base_;
    std::function<void()> endPage_;
    // The top of the next item to draw, in pixels from the content's top. NewPage resets it to 0.
    int y_ = 0;
    // Starts at 1 for the page on which the summary begins.
    int pages_ = 1;
};

// "low 16 °C, high 23 °C" of a channel's limits.
QString LimitsText(const ChannelSummary& ch, const QString& unit)
{
    // Only the sides that are set are named: a channel with only a high limit of 8 °C gives "high
    // 8 °C", and one with no limits gives an empty string.
    QStringList sides;
    if (ch.limitLow)
        sides << QStringLiteral("low %1").arg(LimitText(ch.limitLow, unit));
    if (ch.limitHigh)
        sides << QStringLiteral("high %1").arg(LimitText(ch.limitHigh, unit));
    return sides.join(QStringLiteral(", "));
}

// What was checked: a line for the records, then one per channel with a
// limit, saying how it went.
QString VerdictText(const LogStore& store, const LogSummary& s, LimitVerdict verdict)
{
    // With nothing to check, one fixed sentence replaces every per-channel line.
    if (verdict == LimitVerdict::NothingToCheck)
        return QStringLiteral("No alarm limits are set for the channels shown, so there was nothing to check "
                              "the records against, and no verdict is given.");
    QStringList lines{QStringLiteral("Checked the %1 records shown against the alarm limits:").arg(s.recordCount)};
    // Channels 0 to 2 are walked in order, and absent channels are left out of the text.
    for (int c = 0; c < 3; ++c) {
        const ChannelSummary& ch = s.channel[c];
        if (!ch.present)
            continue;
        // A shown channel without limits is named too, so that no reader
        // takes the verdict for a check of it.
        if (!(ch.limitLow || ch.limitHigh)) {
            lines << QStringLiteral("%1: no alarm limits, not checked.").arg(ChannelName(store, c));
            continue;
        }
        const QString unit = ChannelUnit(store, c);
        QStringList beyond;
        // Each side with an excursion adds a clause such as "2 time(s) above 8 °C, first at"
        // followed by the first stamp, or a dash when there is none.
        if (ch.excursionsAbove > 0)
            beyond << QStringLiteral("%1 time(s) above %2, first at %3")
                          .arg(ch.excursionsAbove)
                          .arg(LimitText(ch.limitHigh, unit), StampOrDash(ch.firstAbove));
        if (ch.excursionsBelow > 0)
            beyond << QStringLiteral("%1 time(s) below %2, first at %3")
                          .arg(ch.excursionsBelow)
                          .arg(LimitText(ch.limitLow, unit), StampOrDash(ch.firstBelow));
        // A channel with limits and no excursion gives, for example, "CH1 Temperature (low 2 °C,
        // high 8 °C): within the limits."
        lines << QStringLiteral("%1 (%2): %3.")
                     .arg(ChannelName(store, c), LimitsText(ch, unit),
                          beyond.isEmpty() ? QStringLiteral("within the limits") : beyond.join(QStringLiteral("; ")));
    }
    return lines.join(QLatin1Char('\n'));
}

// Draws the summary, on as many pages as its rules need; endPage closes each
// page but the last. Returns the number of pages drawn.
int DrawSummaryPage(QPainter& painter, QSize page, const LogStore& store, const LogLimits& limits,
                    const QDateTime& madeAt, const RecordScope& scope, const ReportSignOff& signOff,
                    const std::function<void()>& endPage)
{
    // The statistics and the verdict are worked out here from the store and the limits passed in,
    // so the page reflects those limits.
    const LogSummary s = AnalyseLog(store, limits);
    SummaryPage out(painter, page, endPage);
    // A log that was never saved has no name, so "(not saved)" appears in the heading and the Log
    // file field. DrawFooter makes the same choice.
    const QString fileName = store.currentLogName.isEmpty() ? QStringLiteral("(not saved)") : store.currentLogName;
    out.Heading(QStringLiteral("Log summary: %1").arg(fileName));

    const LimitVerdict verdict = JudgeLimits(s);
    // Only Pass and Fail get a coloured box. With nothing to check, the explanation is a plain
    // paragraph and no verdict word appears.
    switch (verdict) {
    case LimitVerdict::Pass: out.Verdict(QStringLiteral("PASS"), QColor(0, 120, 40), VerdictText(store, s, verdict)); break;
    case LimitVerdict::Fail: out.Verdict(QStringLiteral("FAIL"), QColor(190, 0, 0), VerdictText(store, s, verdict)); break;
    case LimitVerdict::NothingToCheck: out.Paragraph(VerdictText(store, s, verdict)); break;
    }
    out.Gap();

    // The logger name is read up to its first NUL within 24 bytes. The serial number always takes
    // all 10 bytes, so any padding in it shows as '?'.
    out.Field(QStringLiteral("Logger name"), Printable(store.loggerName, int(strnlen(store.loggerName, 24))));
    out.Field(QStringLiteral("Serial number"), Printable(store.loggerId, 10));
    out.Field(QStringLiteral("Log file"), fileName);
    // The Records shown field appears only when RecordScopeText returns text, the same test
    // DrawFooter uses.
    const QString shown = RecordScopeText(scope, store);
    if (!shown.isEmpty())
        out.Field(QStringLiteral("Records shown"), shown);
    out.Field(QStringLiteral("First record"), ReportStampText(s.first));
    out.Field(QStringLiteral("Last record"), ReportStampText(s.last));
    out.Field(QStringLiteral("Records"), QString::number(s.recordCount));
    out.Field(QStringLiteral("Duration"), ReportDurationText(s.durationSeconds));
    // An interval of zero or less is shown as a dash.
    out.Field(QStringLiteral("Interval"),
              s.intervalSeconds > 0 ? ReportDurationText(s.intervalSeconds) : QStringLiteral("-"));

    out.Subheading(QStringLiteral("Channels"));
    std::vector<QStringList> stats{{QStringLiteral("Channel"), QStringLiteral("Unit"), QStringLiteral("MAX"),
                                    QStringLiteral("MAX at"), QStringLiteral("MIN"), QStringLiteral("MIN at"),
                                    QStringLiteral("AVE"), QStringLiteral("MKT")}};
    for (int c = 0; c < 3; ++c) {
        const ChannelSummary& ch = s.channel[c];
        if (!ch.present)
            continue;
        // A channel with no MAX time has no readings, so its MAX, MIN and AVE print as dashes. MKT
        // is optional on its own and is checked separately.
        const bool any = !ch.maxTime.isEmpty();
        stats.push_back({ChannelName(store, c), ChannelUnit(store, c), any ? ValueText(ch.max) : QStringLiteral("-"),
                         StampOrDash(ch.maxTime), any ? ValueText(ch.min) : QStringLiteral("-"),
                         StampOrDash(ch.minTime), any ? ValueText(ch.ave) : QStringLiteral("-"),
                         ch.mkt ? ValueText(*ch.mkt) : QStringLiteral("-")});
    }
    // The weights sum to 90, and the two timestamp columns get the widest share.
    out.Table({14, 6, 8, 19, 8, 19, 8, 8}, stats);

    out.Subheading(QStringLiteral("Alarm limits and excursions"));
    if (!limits.any()) {
        out.Paragraph(QStringLiteral("No alarm limits are set for this logger."));
    } else {
        std::vector<QStringList> rows{{QStringLiteral("Channel"), QStringLiteral("Low limit"),
                                       QStringLiteral("High limit"), QStringLiteral("Above"),
                                       QStringLiteral("Time above"), QStringLiteral("First above"),
                                       QStringLiteral("Below"), QStringLiteral("Time below"),
                                       QStringLiteral("First below")}};
        for (int c = 0; c < 3; ++c) {
            const ChannelSummary& ch = s.channel[c];
            if (!ch.present)
                continue;
            const QString unit = ChannelUnit(store, c);
            // The excursion columns depend on which side has a limit. A channel with only a high
            // limit shows dashes under Below, Time below and First below.
            const bool high = ch.limitHigh.has_value(), low = ch.limitLow.has_value();
            rows.push_back({ChannelName(store, c), LimitText(ch.limitLow, unit), LimitText(ch.limitHigh, unit),
                            high ? QString::number(ch.excursionsAbove) : QStringLiteral("-"),
                            high ? ReportDurationText(ch.secondsAbove) : QStringLiteral("-"),
                            high ? StampOrDash(ch.firstAbove) : QStringLiteral("-"),
                            low ? QString::number(ch.excursionsBelow) : QStringLiteral("-"),
                            low ? ReportDurationText(ch.secondsBelow) : QStringLiteral("-"),
                            low ? StampOrDash(ch.firstBelow) : QStringLiteral("-")});
        }
        out.Table({14, 9, 9, 6, 11, 16, 6, 11, 16}, rows);
    }
    if (!s.alarms.empty()) {
        out.Subheading(QStringLiteral("Alarm rules"));
        std::vector<QStringList> rules{{QStringLiteral("Channel"), QStringLiteral("Rule"), QStringLiteral("Raised"),
                                        QStringLiteral("Raised at"), QStringLiteral("Time beyond"),
                                        QStringLiteral("Longest run")}};
        // When a sign-off is requested, the header gains an Acknowledged column, and the weights
        // below gain a seventh entry to match.
        if (signOff.requested)
            rules[0] << QStringLiteral("Acknowledged");
        // All the bytes of loggerId, NUL padding included, go into each alarm's key; it is not cut
        // at a NUL.
        const QByteArray loggerId(store.loggerId, sizeof store.loggerId);
        // Each acknowledgement, in the order of the alarms.
        QStringList acknowledged;
        for (const AlarmResult& a : s.alarms) {
            const QString rule = RuleDescription(a.rule.direction, a.value, a.rule.minutes, a.rule.cumulative);
            // a.rule.channel is one-based, hence the minus one for ChannelName.
            rules.push_back({ChannelName(store, a.rule.channel - 1), rule,
                             a.raised ? QStringLiteral("Yes") : QStringLiteral("No"),
                             a.raised ? ReportStampText(a.raisedAt) : QStringLiteral("-"),
                             ReportDurationText(a.secondsBeyond), ReportDurationText(a.longestSeconds)});
            if (!signOff.requested)
                continue;
            const auto acks = a.raised ? signOff.AcknowledgementsOf(KeyOfAlarm(loggerId, a))
                                       : std::vector<const AlarmAcknowledgement*>{};
            // An alarm that was not raised shows a dash, because there is nothing to acknowledge.
            // A raised alarm shows Yes when any acknowledgement matched its key.
            rules.back() << (!a.raised ? QStringLiteral("-") : acks.empty() ? QStringLiteral("No") : QStringLiteral("Yes"));
            // Each acknowledgement becomes a paragraph of its own, so an alarm acknowledged twice
            // gives two lines.
            for (const AlarmAcknowledgement* ack : acks)
                acknowledged << QStringLiteral("%1 %2, raised at %3: acknowledged by %4 (user %5 on %6) at %7. "
                                               "Comment: %8")
                                    .arg(ChannelName(store, a.rule.channel - 1), rule, ReportStampText(a.raisedAt),
                                         ack->name, ack->user, ack->host,
                                         TimeWithOffsetText(ack->at, ack->utcOffsetSeconds), ack->comment);
        }
        // A logger may have more rules than the page holds: the rows that do
        // not fit above the digest and the lines to sign go on a new page,
        // under the table's header again.
        const std::vector<int> weights = signOff.requested ? std::vector<int>{13, 27, 7, 18, 11, 11, 13}
                                                           : std::vector<int>{14, 30, 8, 20, 12, 12};
        // Row 0 is the header, repeated at the top of every part. next is the first data row not
        // yet drawn.
        size_t next = 1;
        while (next < rules.size()) {
            // room counts the data rows that fit above the closing block, with one row kept for
            // the repeated header. For example, 1500 pixels left, 600 for closing and 90 per row
            // give 900 / 90 - 1 = 9 rows.
            const int room = (out.Remaining() - out.ClosingHeight()) / out.TableRowHeight() - 1;
            // With no room, a new page is started and the room is measured again there. If the
            // device cannot start a page, one row is still drawn, so the loop moves on.
            if (room < 1 && out.NewPage()) {
                out.Subheading(QStringLiteral("Alarm rules (continued)"));
                continue;
            }
            const size_t end = std::min(rules.size(), next + size_t(std::max(room, 1)));
            std::vector<QStringList> part{rules[0]};
            part.insert(part.end(), rules.begin() + qsizetype(next), rules.begin() + qsizetype(end));
            out.Table(weights, part);
            next = end;
        }
        if (!acknowledged.isEmpty()) {
            // The heading goes with its lines: onto the next page unless
            // they fit under it here.
            out.EnsureRoom(out.TableRowHeight() * 2 + out.ParagraphHeight(acknowledged.join(QLatin1Char('\n'))));
            out.Subheading(QStringLiteral("Acknowledged alarms"));
            for (const QString& line : acknowledged) {
                out.EnsureRoom(out.ParagraphHeight(line));
                out.Paragraph(line);
            }
        }
    }
    if (signOff.requested) {
        QStringList lines;
        // A sign-off problem is printed first, ahead of any signatures.
        if (!signOff.problem.isEmpty())
            lines << signOff.problem;
        for (const LogSignature& sig : signOff.signatures)
            lines << QStringLiteral("%1 by %2 (user %3 on %4) at %5.")
                         .arg(sig.meaning, sig.name, sig.user, sig.host, TimeWithOffsetText(sig.at, sig.utcOffsetSeconds));
        // The no-signature sentence appears only when there is neither a signature nor a problem
        // to report.
        if (signOff.signatures.empty() && signOff.problem.isEmpty())
            lines << QStringLiteral("No electronic signature is recorded for this log file.");
        out.EnsureRoom(out.TableRowHeight() * 2 + out.ParagraphHeight(lines.join(QLatin1Char('\n'))));
        out.Subheading(QStringLiteral("Electronic signatures"));
        for (const QString& line : lines) {
            out.EnsureRoom(out.ParagraphHeight(line));
            out.Paragraph(line);
        }
    }

    out.Gap();
    if (store.currentLogPath.isEmpty()) {
        out.Field(QStringLiteral("SHA-256 of the log file"), QStringLiteral("The log has not been saved to a file."));
    } else {
        QString problem;
        // The file at currentLogPath is hashed as it is on disk, not the records in memory. The
        // hex digest is 64 characters.
        const QByteArray digest = FileSha256(store.currentLogPath, &problem);
        // An empty digest means the file could not be opened or read, and the file's error text is
        // shown in its place.
        if (digest.isEmpty())
            out.Field(QStringLiteral("SHA-256 of the log file"),
                      QStringLiteral("The log file cannot be read (%1).").arg(problem));
        else
            out.Field(QStringLiteral("SHA-256 of the log file"), QString::fromLatin1(digest));
    }
    // madeAt is formatted in its own time spec, and no zone is printed.
    out.Field(QStringLiteral("Report made"), madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    out.Gap();
    out.SignatureLine(QStringLiteral("Reviewed by"));
    out.SignatureLine(QStringLiteral("Date"));
    // Every page begun here is counted, including the first. WritePdfReport uses this count from
    // its dry run to number the footers.
    return out.pages();
}

// The height kept at the bottom of each page for its footer.
int FooterHeight(QPainter& painter)
{
    // Two 8 pt lines: one for the footer text and one as space between it and the content.
    return QFontMetrics(ReportFont(8), painter.device()).lineSpacing() * 2;
}

// The last line of a page: what it is of (the log file, and the part of the
// log shown when that is not all of it) and "Page 1 of 2".
void DrawFooter(QPainter& painter, QSize area, int page, int pages, const LogStore& store, const RecordScope& scope)
{
    const QFont font = ReportFont(8);
    painter.setFont(font);
    const int height = QFontMetrics(font, painter.device()).lineSpacing();
    // The footer sits on the last line of the full area, inside the space that FooterHeight kept
    // free below the content.
    const QRect line(0, area.height() - height, area.width(), height);
    QString what = store.currentLogName.isEmpty() ? QStringLiteral("(not saved)") : store.currentLogName;
    const QString shown = RecordScopeText(scope, store);
    if (!shown.isEmpty())
        what += QStringLiteral(": ") + shown;
    const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    const int numberWidth = QFontMetrics(font, painter.device()).horizontalAdvance(number);
    // The left text gets the width to the left of the page number, less one line height of space
    // between them.
    painter.drawText(line.adjusted(0, 0, -numberWidth - height, 0), Qt::AlignLeft | Qt::AlignVCenter, what);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
}

}  // namespace

QString PdfExportPath(const QString& chosenPath)
{
    return PathWithDefaultExtension(chosenPath, QStringLiteral(".pdf"));
}

// Returns the lowercase hex digest, or an empty array when opening or reading fails. On failure,
// the file's error text goes to *problem when problem is given. The file is streamed into the hash
// by addData.
QByteArray FileSha256(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (problem)
            *problem = file.errorString();
        return {};
    }
    return hash.result().toHex();
}

// A stamp of exactly TimestampLength bytes is read as fixed digit fields (year 4, then month, day,
// hour, minute and second 2 each) and printed as "YYYY-MM-DD hh:mm:ss". Any other length is
// printed as it is, and an empty stamp gives an empty string.
QString ReportStampText(const QByteArray& stamp)
{
    if (stamp.size() != TimestampLength)
        return stamp.isEmpty() ? QString() : Printable(stamp.constData(), int(stamp.size()));
    const char* t = stamp.constData();
    return Printable(t, 4) + QLatin1Char('-') + Printable(t + 4, 2) + QLatin1Char('-') + Printable(t + 6, 2) +
           QLatin1Char(' ') + Printable(t + 8, 2) + QLatin1Char(':') + Printable(t + 10, 2) + QLatin1Char(':') +
           Printable(t + 12, 2);
}

QString ReportDurationText(int64_t seconds)
{
    const bool negative = seconds < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 negates
    // without overflow.
    const uint64_t s = negative ? uint64_t(0) - uint64_t(seconds) : uint64_t(seconds);
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
                              .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(s % 60, 2, 10, QLatin1Char('0'));
    const QString sign = negative ? QStringLiteral("-") : QString();
    // Hours wrap at 24 once the days are split off. For example, 90061 seconds gives "1 d
    // 01:01:01", and -59 gives "-00:00:59".
    if (s >= 86400)
        return sign + QStringLiteral("%1 d %2").arg(s / 86400).arg(clock);
    return sign + clock;
}

namespace {

// A4 landscape within the report's margins, at the report's resolution.
void SetUpReportWriter(QPdfWriter& writer, const QString& title)
{
    // Both the real writer and the dry-run writer are set up here, so their pages have the same
    // size and the dry run's page count holds for the real report.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(PdfReportMarginMillimetres, PdfReportMarginMillimetres,
                                    PdfReportMarginMillimetres, PdfReportMarginMillimetres),
                          QPageLayout::Millimeter);
    writer.setResolution(ReportPageResolution);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tessaview U"));
}

}  // namespace

bool WritePdfReport(QIODevice& device, const LogStore& store, const LogLimits& limits, const QDateTime& madeAt,
                    const RecordScope& scope, const ReportSignOff& signOff)
{
    QPdfWriter writer(&device);
    SetUpReportWriter(writer, store.currentLogName);
    // The area within the margins; the painter's origin is its top left.
    const QSize area = writer.pageLayout().paintRectPixels(ReportPageResolution).size();

    // The summary's pages are counted first, drawn on a page of the same
    // size that is thrown away, so that every footer can say "of N".
    int summaryPages = 1;
    {
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QPdfWriter dryWriter(&scratch);
        SetUpReportWriter(dryWriter, store.currentLogName);
        QPainter dry;
        // If the dry painter cannot begin, one summary page is assumed.
        if (dry.begin(&dryWriter)) {
            const QSize content(area.width(), area.height() - FooterHeight(dry));
            // The dry run passes an endPage that draws nothing, since only the page count matters.
            // Its pages are discarded along with the buffer.
            summaryPages = DrawSummaryPage(dry, content, store, limits, madeAt, scope, signOff, [] {});
            dry.end();
        }
    }
    // The chart page plus the summary's pages.
    const int pages = 1 + summaryPages;

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Each page keeps its last lines for the footer.
    const QSize content(area.width(), area.height() - FooterHeight(painter));
    painter.setFont(ReportFont(10));
    int page = 1;
    DrawReportPage(painter, store, content, &limits);
    DrawFooter(painter, area, page, pages, store, scope);
    // The break after the chart page is made here directly. From then on, SummaryPage's NewPage
    // closes each page through the footer callback.
    if (!writer.newPage())
        return false;
    ++page;
    // The callback draws the footer of the page being closed and then counts the next one, so page
    // stays the number of the page being drawn.
    DrawSummaryPage(painter, content, store, limits, madeAt, scope, signOff, [&] {
        DrawFooter(painter, area, page, pages, store, scope);
        ++page;
    });
    // The summary's last page gets its footer here, because no NewPage follows it.
    DrawFooter(painter, area, page, pages, store, scope);
    if (!painter.end())
        return false;
    // Only a file device is checked for a write error. Any other device, such as the QBuffer used
    // by ExportPdfReport, counts as written once the painter has ended.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

WriteResult ExportPdfReport(const QString& path, const LogStore& store, const LogLimits& limits, const QDateTime& madeAt,
                            const RecordScope& scope, const ReportSignOff& signOff)
{
    // The PDF writer makes many small writes and does not look at their
    // results: the report is made whole in memory first and then written in
    // one piece, like every other file.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        // A failed draw returns before the path is touched, so no partial report reaches the disk.
        if (!WritePdfReport(buffer, store, limits, madeAt, scope, signOff))
            return {false,
                    QString::fromLatin1(PdfExportFailedMessage) + QStringLiteral("\r\n") +
                        FileFailureSentence(WriteStage::Write, path, QStringLiteral("the report could not be drawn")),
                    {}};
    }
    // The write succeeds only when the single write call takes the whole buffer. A short write
    // counts as a failure under the PDF failure message.
    return WriteWholeFile(path, QString::fromLatin1(PdfExportFailedMessage),
                          [&pdf](QIODevice& device) { return device.write(pdf) == pdf.size(); });
}
