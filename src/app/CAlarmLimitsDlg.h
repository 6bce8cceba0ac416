// The "Alarm Rules" dialog: low and high limit of each shown channel of the
// open log's logger, either of them may be left empty, and below them the
// logger's alarm rules (a value, a direction and a delay), added by hand or
// from a preset.
#pragma once

#include "logdata/AlarmRules.h"
#include "logdata/LogAnalysis.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

class CAlarmLimitsDlg : public QDialog {
    Q_OBJECT
public:
    // The columns of the rules table.
    enum RuleColumn { ChannelColumn, DirectionColumn, ValueColumn, MinutesColumn, KindColumn, RuleColumns };

    // channels: the open log's shown channels, their kinds and units; limits:
    // the limits and rules to start from.
    CAlarmLimitsDlg(const QString& loggerText, const RuleChannels& channels, const LogLimits& limits,
                    QWidget* parent = nullptr);

    // What the entries hold, once OK was accepted. Channels that are not
    // shown keep the limits and the rules the dialog started from.
    const LogLimits& limits() const { return limits_; }

    QLineEdit* lowEdit(int channel) const { return edits_[channel - 1][0]; }
    QLineEdit* highEdit(int channel) const { return edits_[channel - 1][1]; }
    QTableWidget* rulesTable() const { return rules_; }
    QPushButton* addRuleButton() const { return addRule_; }
    QPushButton* removeRuleButton() const { return removeRule_; }
    QToolButton* presetsButton() const { return presets_; }

    // A new row: the first channel, above, no value yet, 60 minutes,
    // consecutive; the value's cell is opened for typing.
    void AddRule();
    // Fills a row's cells (row may be the new last row).
    void SetRuleRow(int row, int channel, RuleDirection direction, const QString& value, const QString& minutes,
                    bool cumulative);
    // Appends the preset's rules for the channel, shown in the log's unit.
    void AddPreset(const RulePreset& preset, int channel);
    // Removes the rows that hold a selected cell.
    void RemoveSelectedRules();

    // Where a refused entry is reported; a warning box when unset.
    std::function<void(const QString&)> messageSink;

    // The result of reading the limit entries: the limits, or the message
    // that names the first bad field (and which field it was).
    struct Parsed {
        bool ok = false;
        LogLimits limits;
        QString message;
        int channel = 0;    // 1 … 3 of the bad field
        bool high = false;  // the bad field is the high one
    };
    // Reads "low" and "high" texts of channels 1 … channels over start: an
    // empty (or blank) text is no limit, anything else must be a finite
    // number with '.' as its point, and a channel's low must lie below its high.
    static Parsed Parse(const QString lowTexts[3], const QString highTexts[3], int channels,
                        const LogLimits& start);
    // A limit as the entry shows it: the shortest text that reads back the same.
    static QString LimitText(const std::optional<double>& limit);

    // One row of the rules table as typed.
    struct RuleRowTexts {
        int channel = 1;
        QString direction, value, minutes, kind;
        // The kept rule the row was filled from and the value it showed: while
        // the value stays, so do the kept value and its unit (a rule in °C
        // shown on a log in °F stays a rule in °C).
        std::optional<AlarmRule> from;
        QString fromValue;
    };
    struct RulesParsed {
        bool ok = false;
        std::vector<AlarmRule> rules;  // in the rows' order, a repeated rule once
        QString message;               // "Rule 2, Delay: ..."
        int row = -1;                  // of the bad field
        RuleField field = RuleField::None;
    };
    // Reads the rows: each must be a rule that fits the channels (see
    // ParseRuleFields and FitRuleToChannels).
    static RulesParsed ParseRules(const std::vector<RuleRowTexts>& rows, const RuleChannels& channels);

public slots:
    void accept() override;

private:
    RuleRowTexts RowTexts(int row) const;
    void ShowRule(int row, const AlarmRule& rule);
    void Refuse(const QString& message);

    RuleChannels channels_;
    QLineEdit* edits_[3][2] = {};
    QTableWidget* rules_ = nullptr;
    QPushButton* addRule_ = nullptr;
    QPushButton* removeRule_ = nullptr;
    QToolButton* presets_ = nullptr;
    LogLimits limits_;
    std::vector<AlarmRule> hiddenRules_;  // on channels the log does not show
};
