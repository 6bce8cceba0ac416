// The Summary pane: AnalyseLog of the shown records as a two-column tree.
#include "panes/CSummaryPane.h"

#include "formats/PdfReport.h"
#include "logdata/LogStore.h"
#include "logdata/limits/OpenLogLimits.h"
#include "logdata/LogStore.h"

#include <QColor>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

// Builds the two-column tree, wires its context menu and calls Recompute() at once, so the pane
// shows an analysis from the moment it exists. The store and the limits are held by reference for
// every later Recompute(), so both must outlive the pane.
CSummaryPane::CSummaryPane(const LogStore& store, const OpenLogLimits& limits, QWidget* parent)
    : QWidget(parent), store_(store), limits_(limits)
{
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setFocusPolicy(Qt::StrongFocus);
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setSectionsMovable(false);
    // A raised alarm's row offers Acknowledge... on its context menu.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only rows that carry an index in Qt::UserRole get a menu. Recompute() sets that index only
    // on raised alarm rows, so a click on a group, an ordinary row or empty space leaves the
    // QVariant invalid and returns without a menu.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QTreeWidgetItem* item = tree_->itemAt(at);
        const QVariant index = item ? item->data(0, Qt::UserRole) : QVariant();
        if (!index.isValid())
            return;
        QMenu menu(this);
        QAction* ack = menu.addAction(QStringLiteral("Acknowledge..."));
        // The position arrives in viewport coordinates, hence the viewport's mapToGlobal. exec()
        // blocks until the menu closes. Dismissing it returns null rather than ack, so nothing is
        // emitted.
        if (menu.exec(tree_->viewport()->mapToGlobal(at)) == ack)
            RequestAcknowledge(index.toInt());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    Recompute();
}

QString CSummaryPane::AlarmDescription(const AlarmResult& alarm) const
{
    // An empty raisedAt reads "-" here, through StampText.
    return RuleCaption(store_, alarm) + QStringLiteral(", raised at ") + StampText(alarm.raisedAt);
}

QString CSummaryPane::StampText(const QByteArray& stamp)
{
    // The same texts as the report's summary page.
    return stamp.isEmpty() ? QStringLiteral("-") : ReportStampText(stamp);
}

QString CSummaryPane::DurationText(int64_t seconds)
{
    return ReportDurationText(seconds);
}

// Always one decimal, rounded by printf: 7.96 gives "8.0" and 8 gives "8.0". The output is plain
// ASCII, so Latin-1 is enough.
QString CSummaryPane::ValueText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return QString::fromLatin1(buffer);
}

QString CSummaryPane::ChannelCaption(const LogStore& store, int channel)
{
    // The channel is 1-based: CH1 takes unitText[0]. The unit's bytes are read as Latin-1.
    const std::string& unit = store.unitText[channel - 1];
    return QStringLiteral("CH%1 (%2)").arg(channel).arg(QString::fromLatin1(unit.c_str()));
}

QString CSummaryPane::RuleCaption(const LogStore& store, const AlarmResult& alarm)
{
    const AlarmRule& r = alarm.rule;
    return ChannelCaption(store, r.channel) + QLatin1Char(' ') +
           RuleDescription(r.direction, alarm.value, r.minutes, r.cumulative);
}

QString CSummaryPane::RaisedText(const AlarmResult& alarm)
{
    return alarm.raised ? QStringLiteral("Raised") : QStringLiteral("Not raised");
}

QTreeWidgetItem* CSummaryPane::AddGroup(const QString& caption)
{
    // A top-level bold row that spans both columns, so a long channel caption is not cut at the
    // width of column 0.
    auto* group = new QTreeWidgetItem(tree_, {caption});
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    group->setFirstColumnSpanned(true);
    return group;
}

void CSummaryPane::AddRow(QTreeWidgetItem* group, const QString& item, const QString& value)
{
    // The new row belongs to group, and the tree deletes it with its parent on clear(), so nothing
    // keeps the pointer.
    new QTreeWidgetItem(group, {item, value});
}

void CSummaryPane::Recompute()
{
    const LogStore& store = store_;
    // summary_ is replaced before the tree is rebuilt, so summary() matches what is shown even on
    // the empty path. Updates stay off while the rows are made and come back on both return paths.
    summary_ = AnalyseLog(store, limits_.get());
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    if (summary_.recordCount == 0) {
        // With no records there is one message row and no groups, so shownValue() returns empty
        // for every group and item.
        new QTreeWidgetItem(tree_, {QStringLiteral("No records are shown.")});
        tree_->setUpdatesEnabled(true);
        return;
    }

    const QString none = QStringLiteral("not set");
    QTreeWidgetItem* log = AddGroup(QStringLiteral("Log"));
    AddRow(log, QStringLiteral("First record"), StampText(summary_.first));
    AddRow(log, QStringLiteral("Last record"), StampText(summary_.last));
    AddRow(log, QStringLiteral("Duration"), DurationText(summary_.durationSeconds));
    AddRow(log, QStringLiteral("Interval"),
           summary_.intervalSeconds > 0 ? DurationText(summary_.intervalSeconds) : QStringLiteral("-"));
    AddRow(log, QStringLiteral("Records"), QString::number(summary_.recordCount));

    for (int c = 1; c <= 3; ++c) {
        const ChannelSummary& ch = summary_.channel[c - 1];
        // A channel the analysis marks absent gets no group at all, so fewer than three channel
        // groups can appear.
        if (!ch.present)
            continue;
        QTreeWidgetItem* group = AddGroup(ChannelCaption(store_, c));
        AddRow(group, QStringLiteral("MAX"), ValueText(ch.max));
        AddRow(group, QStringLiteral("MAX at"), StampText(ch.maxTime));
        AddRow(group, QStringLiteral("MIN"), ValueText(ch.min));
        AddRow(group, QStringLiteral("MIN at"), StampText(ch.minTime));
        AddRow(group, QStringLiteral("AVE"), ValueText(ch.ave));
        if (ch.mkt)
            AddRow(group, QStringLiteral("MKT"), ValueText(*ch.mkt));
        // A missing limit shows "not set". Its excursion, time and first rows appear only when
        // that limit exists.
        AddRow(group, QStringLiteral("High limit"), ch.limitHigh ? ValueText(*ch.limitHigh) : none);
        if (ch.limitHigh) {
            AddRow(group, QStringLiteral("Excursions above"), QString::number(ch.excursionsAbove));
            AddRow(group, QStringLiteral("Time above"), DurationText(ch.secondsAbove));
            AddRow(group, QStringLiteral("First above"), StampText(ch.firstAbove));
        }
        AddRow(group, QStringLiteral("Low limit"), ch.limitLow ? ValueText(*ch.limitLow) : none);
        if (ch.limitLow) {
            AddRow(group, QStringLiteral("Excursions below"), QString::number(ch.excursionsBelow));
            AddRow(group, QStringLiteral("Time below"), DurationText(ch.secondsBelow));
            AddRow(group, QStringLiteral("First below"), StampText(ch.firstBelow));
        }
    }
    if (!summary_.alarms.empty()) {
        QTreeWidgetItem* group = AddGroup(QStringLiteral("Alarm rules"));
        bool anyRaised = false;
        for (const AlarmResult& alarm : summary_.alarms)
            anyRaised |= alarm.raised;
        ReportSignOff acks;
        // The callback is asked only when some alarm was raised and a callback is set. Otherwise
        // acks stays empty and no acknowledgement row is made.
        if (anyRaised && acknowledgementsOf)
            acks.acknowledgements = acknowledgementsOf();
        // The id is taken at the field's full size, zero bytes included. KeyOfAlarm combines it
        // with each alarm to pick that alarm's acknowledgements.
        const QByteArray loggerId(store.loggerId, sizeof store.loggerId);
        for (size_t k = 0; k < summary_.alarms.size(); ++k) {
            const AlarmResult& alarm = summary_.alarms[k];
            auto* rule = new QTreeWidgetItem(group, {RuleCaption(store_, alarm), RaisedText(alarm)});
            if (alarm.raised) {
                // k is the alarm's position in summary_.alarms, the index acknowledgeRequested
                // carries. It holds until the next Recompute() replaces summary_.
                rule->setData(0, Qt::UserRole, int(k));
                rule->setToolTip(0, QStringLiteral("Right-click to acknowledge the alarm"));
                QFont bold = rule->font(1);
                bold.setBold(true);
                rule->setFont(1, bold);
                rule->setForeground(1, QColor(192, 0, 0));
                new QTreeWidgetItem(rule, {QStringLiteral("Raised at"), StampText(alarm.raisedAt)});
                const auto acked = acks.AcknowledgementsOf(KeyOfAlarm(loggerId, alarm));
                for (const AlarmAcknowledgement* a : acked) {
                    auto* row = new QTreeWidgetItem(
                        rule, {QStringLiteral("Acknowledged"),
                               QStringLiteral("by %1 (%2) at %3: %4")
                                   .arg(a->name, a->user, TimeWithOffsetText(a->at, a->utcOffsetSeconds), a->comment)});
                    // The full acknowledgement text is repeated as a tooltip, since column 1 may
                    // be too narrow to show it.
                    row->setToolTip(1, row->text(1));
                }
                if (!acked.empty())
                    rule->setText(1, QStringLiteral("Raised, acknowledged"));
            }
            // The time beyond and the longest run are listed for every rule, raised or not.
            new QTreeWidgetItem(rule, {QStringLiteral("Time beyond"), DurationText(alarm.secondsBeyond)});
            new QTreeWidgetItem(rule, {QStringLiteral("Longest run beyond"), DurationText(alarm.longestSeconds)});
        }
    }
    tree_->expandAll();
    // Column 0 is sized only after expandAll(), once every nested caption exists.
    tree_->resizeColumnToContents(0);
    tree_->setUpdatesEnabled(true);
}

int CSummaryPane::preferredWidth() const
{
    // This adds column 0, the width of a sample stamp in the tree's font, 24 px of padding, the
    // scroll bar and the frame on both sides. For example, 120 + 130 + 24 + 16 + 2×1 = 292.
    constexpr int paddingPx = 24;
    const int value = tree_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    const int scrollBar = tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return tree_->columnWidth(0) + value + paddingPx + scrollBar + 2 * tree_->frameWidth();
}

QString CSummaryPane::shownValue(const QString& group, const QString& item) const
{
    // Only top-level groups and their direct children are searched. The first matching row wins,
    // and later groups with the same caption are tried if one lacks the item. Rows nested under an
    // alarm rule, such as "Raised at", are never found. shownValue("Alarm rules", a RuleCaption)
    // gives that rule's raised text.
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* top = tree_->topLevelItem(g);
        if (top->text(0) != group)
            continue;
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == item)
                return top->child(i)->text(1);
    }
    return {};
}
