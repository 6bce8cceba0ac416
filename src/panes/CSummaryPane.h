// The Summary pane: the analysis of the shown records (extremes with their
// times, mean kinetic temperature, limits and excursions, alarm rules) of
// the open log.
#pragma once

#include "logdata/LogAnalysis.h"
#include "logdata/SignOff.h"

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

#include <cstdint>

class LogStore;
class OpenLogLimits;
class QTreeWidget;
class QTreeWidgetItem;

class CSummaryPane : public QWidget {
    Q_OBJECT
public:
    CSummaryPane(const LogStore& store, const OpenLogLimits& limits, QWidget* parent = nullptr);

    // Analyses the store's current records with the open log's limits and
    // rules and shows the result; the rules under "Alarm rules", each with
    // whether it was raised, when, and the time beyond its value. The frame calls it whenever the store or the limits
    // change while the pane exists, and when it brings the pane to the front.
    void Recompute();

    const LogSummary& summary() const { return summary_; }
    QTreeWidget* tree() const { return tree_; }
    // The width that shows every caption and a whole time stamp.
    int preferredWidth() const;
    // The value shown in the row captioned `item` under the group captioned
    // `group`; empty when there is no such row.
    QString shownValue(const QString& group, const QString& item) const;

    // "YYYY-MM-DD hh:mm:ss" of a 14-digit stamp (bytes that are no printable
    // ASCII as '?'); an empty stamp gives "-".
    static QString StampText(const QByteArray& stamp);
    // "hh:mm:ss", with "N d " before it from a day on.
    static QString DurationText(int64_t seconds);
    // "%.1f" of a value.
    static QString ValueText(double value);
    // "CH1 (C)": the channel's number and unit text.
    static QString ChannelCaption(const LogStore& store, int channel);
    // "CH1 (C) above 8 for 60 min (cumulative)", the value in the log's unit.
    static QString RuleCaption(const LogStore& store, const AlarmResult& alarm);
    // "Raised" or "Not raised"; when and how long go in the rows below.
    static QString RaisedText(const AlarmResult& alarm);
    // "CH1 (C) above 8 for 60 min (cumulative), raised at 2024-03-01 01:50:00".
    QString AlarmDescription(const AlarmResult& alarm) const;

    // Where the acknowledgements of the open log's alarms come from; each is
    // shown under its alarm. Asked only when an alarm was raised.
    std::function<std::vector<AlarmAcknowledgement>()> acknowledgementsOf;
    // The raised alarm of that index (in summary().alarms) is to be
    // acknowledged, as its row's context menu asks.
    void RequestAcknowledge(int alarmIndex) { emit acknowledgeRequested(alarmIndex); }

signals:
    void acknowledgeRequested(int alarmIndex);

private:
    QTreeWidgetItem* AddGroup(const QString& caption);
    void AddRow(QTreeWidgetItem* group, const QString& item, const QString& value);

    const LogStore& store_;
    const OpenLogLimits& limits_;
    QTreeWidget* tree_ = nullptr;
    LogSummary summary_;
};
