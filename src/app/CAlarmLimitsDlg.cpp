// The "Alarm Rules" dialog and the reading of its entries.
#include "app/CAlarmLimitsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Builds a field's name such as "CH2 High". The same text names the error in Parse's messages and
// is set as the object name of that field's line edit, so a message and its field can be matched
// by name.
QString FieldName(int channel, bool high)
{
    return QStringLiteral("CH%1 %2").arg(channel).arg(high ? QStringLiteral("High") : QStringLiteral("Low"));
}

// The channel is 1-based and indexes unitText[channel - 1], so it must lie in 1..3. The result is
// "CHn (" plus that channel's unit text plus ")".
QString ChannelCaption(const RuleChannels& channels, int channel)
{
    return QStringLiteral("CH%1 (%2)").arg(channel).arg(channels.unitText[channel - 1]);
}

// The row's kept rule and the value it showed ride on the value's cell.
constexpr int FromRuleRole = Qt::UserRole;
// The value cell of a row shown from a rule keeps that rule's key text and the value text it first
// showed. RowTexts reads both back, and ParseRules uses them to tell whether the user left the
// value unchanged.
constexpr int FromValueRole = Qt::UserRole + 1;

}  // namespace

// An empty optional gives empty text, which Parse reads back as no limit. Up to 15 significant
// digits in 'g' form shows 2.5 as "2.5", with no trailing zeros.
QString CAlarmLimitsDlg::LimitText(const std::optional<double>& limit)
{
    return limit ? QString::number(*limit, 'g', 15) : QString();
}

// Starts from a copy of start, so its rules and any channels beyond the count are carried through
// unchanged. Channels are checked in order, low side before high side, and the first bad entry
// ends the parse with ok false, its message, and the channel and side to focus.
CAlarmLimitsDlg::Parsed CAlarmLimitsDlg::Parse(const QString lowTexts[3], const QString highTexts[3], int channels,
                                               const LogLimits& start)
{
    Parsed result;
    result.limits = start;
    // Keeps the loop within the three entries of each text array and of limits.channel.
    channels = std::clamp(channels, 0, 3);
    for (int c = 1; c <= channels; ++c) {
        std::optional<double> sides[2];
        const QString* texts[2] = {&lowTexts[c - 1], &highTexts[c - 1]};
        for (int side = 0; side < 2; ++side) {
            const QString text = texts[side]->trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            // The C locale: '.' is the point whatever the desktop's language,
            // and "2,5" is refused rather than read as 25.
            QLocale locale = QLocale::c();
            locale.setNumberOptions(QLocale::RejectGroupSeparator);
            const double v = locale.toDouble(text, &ok);
            // The finiteness check also refuses texts such as "inf" or "nan" that the conversion
            // could accept.
            if (!ok || !std::isfinite(v)) {
                result.message = QStringLiteral("%1: \"%2\" is not a number.").arg(FieldName(c, side == 1), text);
                result.channel = c;
                result.high = side == 1;
                return result;
            }
            sides[side] = v;
        }
        // Only when both sides are given. Low 2 with high 8 passes, but low 8 with high 8 is
        // refused because the low must be strictly below the high. The low field is the one
        // reported.
        if (sides[0] && sides[1] && !(*sides[0] < *sides[1])) {
            result.message = QStringLiteral("CH%1: the low limit must be below the high limit.").arg(c);
            result.channel = c;
            result.high = false;
            return result;
        }
        // Written only after both sides of the channel have passed.
        result.limits.channel[c - 1].low = sides[0];
        result.limits.channel[c - 1].high = sides[1];
    }
    result.ok = true;
    return result;
}

// Each row goes through ParseRuleFields, then FitRuleToChannels. The first row that fails clears
// the list and reports "Rule N, ..." with N 1-based, while result.row stays 0-based for focusing
// the table.
CAlarmLimitsDlg::RulesParsed CAlarmLimitsDlg::ParseRules(const std::vector<RuleRowTexts>& rows,
                                                          const RuleChannels& channels)
{
    RulesParsed result;
    for (size_t r = 0; r < rows.size(); ++r) {
        const RuleRowTexts& row = rows[r];
        // Returns a copy of result with rules emptied, so a refused parse never carries a partial
        // list.
        const auto refuse = [&](const RuleParse& p) {
            result.message = QStringLiteral("Rule %1, %2").arg(r + 1).arg(p.message);
            result.row = int(r);
            result.field = p.field;
            result.rules.clear();
            return result;
        };
        // The channel comes from the combo's item data as a number and is passed on as its decimal
        // text.
        const RuleParse typed =
            ParseRuleFields(QString::number(row.channel), row.direction, row.value, row.minutes, row.kind);
        if (!typed.ok)
            return refuse(typed);
        RuleParse fitted = FitRuleToChannels(typed.rule, channels);
        if (!fitted.ok)
            return refuse(fitted);
        AlarmRule rule = fitted.rule;
        // When a row came from a stored rule and its value text is still the one first shown, the
        // stored value and unit are put back. This keeps a display-rounded value from replacing
        // the kept one. It applies only when both the kept rule and the fitted rule have a nonzero
        // unit.
        if (row.from && row.from->unit != 0 && rule.unit != 0 && row.value.trimmed() == row.fromValue) {
            rule.value = row.from->value;
            rule.unit = row.from->unit;
        }
        // A rule given twice (a preset added twice, say) is kept once.
        if (std::find(result.rules.begin(), result.rules.end(), rule) == result.rules.end())
            result.rules.push_back(rule);
    }
    result.ok = true;
    return result;
}

// Builds one pair of limit edits per shown channel and one table row per rule on a shown channel.
// Rules on any other channel wait in hiddenRules_ until accept.
CAlarmLimitsDlg::CAlarmLimitsDlg(const QString& loggerText, const RuleChannels& channels, const LogLimits& limits,
                                 QWidget* parent)
    : QDialog(parent), channels_(channels), limits_(limits)
{
    // Clamped to 0..3, so edits_, unitText and kind are never indexed past their third entry.
    channels_.count = std::clamp(channels_.count, 0, 3);
    const int shown = channels_.count;
    setWindowTitle(QStringLiteral("Alarm Rules"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Alarm limits and rules of %1, in the units of its log.\n"
                                            "Leave a limit empty for no limit.")
                                 .arg(loggerText),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* limitsBox = new QGroupBox(QStringLiteral("Limits"), this);
    auto* grid = new QGridLayout(limitsBox);
    grid->addWidget(new QLabel(QStringLiteral("Low"), limitsBox), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("High"), limitsBox), 0, 2, Qt::AlignHCenter);
    for (int c = 1; c <= shown; ++c) {
        grid->addWidget(new QLabel(ChannelCaption(channels_, c), limitsBox), c, 0);
        for (int side = 0; side < 2; ++side) {
            auto* edit = new QLineEdit(limitsBox);
            edit->setObjectName(FieldName(c, side == 1));
            const ChannelLimits& l = limits.channel[c - 1];
            edit->setText(LimitText(side == 0 ? l.low : l.high));
            edit->setClearButtonEnabled(true);
            grid->addWidget(edit, c, 1 + side);
            // Only the first channels_.count rows of edits_ are filled, and accept reads only
            // those.
            edits_[c - 1][side] = edit;
        }
    }
    layout->addWidget(limitsBox);

    auto* rulesBox = new QGroupBox(QStringLiteral("Rules"), this);
    auto* rulesLayout = new QVBoxLayout(rulesBox);
    auto* rulesIntro = new QLabel(QStringLiteral("An alarm is raised when a channel stays beyond the value for "
                                                 "longer than the delay: in one stretch (consecutive) or in all "
                                                 "(cumulative)."),
                                  rulesBox);
    rulesIntro->setWordWrap(true);
    rulesLayout->addWidget(rulesIntro);
    rules_ = new QTableWidget(0, RuleColumns, rulesBox);
    rules_->setObjectName(QStringLiteral("Rules"));
    rules_->setHorizontalHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Direction"), QStringLiteral("Value"),
                                       QStringLiteral("Delay (min)"), QStringLiteral("Kind")});
    rules_->verticalHeader()->setVisible(false);
    rules_->horizontalHeader()->setStretchLastSection(true);
    rules_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rulesLayout->addWidget(rules_);

    auto* buttons = new QHBoxLayout;
    addRule_ = new QPushButton(QStringLiteral("Add Rule"), rulesBox);
    removeRule_ = new QPushButton(QStringLiteral("Remove Rule"), rulesBox);
    presets_ = new QToolButton(rulesBox);
    presets_->setText(QStringLiteral("Presets"));
    presets_->setPopupMode(QToolButton::InstantPopup);
    auto* presetMenu = new QMenu(presets_);
    // Presets are temperature rules: one entry per preset and temperature channel.
    std::vector<int> temperatureChannels;
    for (int c = 1; c <= shown; ++c)
        if (IsTemperatureKind(channels_.kind[c - 1]))
            temperatureChannels.push_back(c);
    for (const RulePreset& preset : RulePresets())
        for (int c : temperatureChannels) {
            // With a single temperature channel an entry shows just the preset's name; with
            // several it reads "name on CHn (unit)".
            const QString name = QString::fromUtf8(preset.name);
            QAction* action = presetMenu->addAction(
                temperatureChannels.size() == 1 ? name
                                                : QStringLiteral("%1 on %2").arg(name, ChannelCaption(channels_, c)));
            // Each entry adds that preset's rules for its own channel c.
            connect(action, &QAction::triggered, this, [this, &preset, c] { AddPreset(preset, c); });
        }
    presets_->setMenu(presetMenu);
    // With no temperature channel the Presets button stays disabled and its tooltip says why.
    presets_->setEnabled(!temperatureChannels.empty());
    if (temperatureChannels.empty())
        presets_->setToolTip(QStringLiteral("The presets are for temperature channels."));
    // With no channel there is nothing for a rule's channel combo to offer. AddRule checks this
    // again.
    addRule_->setEnabled(shown > 0);
    buttons->addWidget(addRule_);
    buttons->addWidget(removeRule_);
    buttons->addWidget(presets_);
    buttons->addStretch(1);
    rulesLayout->addLayout(buttons);
    layout->addWidget(rulesBox, 1);
    connect(addRule_, &QPushButton::clicked, this, &CAlarmLimitsDlg::AddRule);
    connect(removeRule_, &QPushButton::clicked, this, &CAlarmLimitsDlg::RemoveSelectedRules);

    // A rule whose channel is outside 1..shown cannot be shown in a combo, so it is set aside and
    // kept as it was.
    for (const AlarmRule& rule : limits.rules) {
        if (rule.channel >= 1 && rule.channel <= shown) {
            rules_->insertRow(rules_->rowCount());
            ShowRule(rules_->rowCount() - 1, rule);
        } else {
            hiddenRules_.push_back(rule);
        }
    }
    // Room for the longest caption, a whole value and the combo boxes'
    // arrows, whether or not there are rows yet.
    rules_->resizeColumnsToContents();
    const QFontMetrics metrics = rules_->fontMetrics();
    const int comboExtra = 40, cellExtra = 16;
    int caption = 0;
    for (int c = 1; c <= shown; ++c)
        caption = std::max(caption, metrics.horizontalAdvance(ChannelCaption(channels_, c)));
    // Combo columns get 40 pixels more than their widest text for the arrow, and text columns get
    // 16. Each column keeps its content width when that is wider.
    const int widths[RuleColumns] = {caption + comboExtra, metrics.horizontalAdvance(QStringLiteral("above")) + comboExtra,
                                     metrics.horizontalAdvance(QStringLiteral("-3276.8")) + cellExtra,
                                     metrics.horizontalAdvance(QStringLiteral("Delay (min)")) + cellExtra,
                                     metrics.horizontalAdvance(QStringLiteral("consecutive")) + comboExtra};
    for (int column = 0; column < RuleColumns; ++column)
        rules_->setColumnWidth(column, std::max(rules_->columnWidth(column), widths[column]));
    // Sets the minimum width to eighty 'x' characters in the dialog's font.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 80);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &CAlarmLimitsDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CAlarmLimitsDlg::reject);
    layout->addWidget(box);
}

// Grows the table when row is past its end. The three combos are made only when the row has no
// channel combo yet, so setting an existing row again reuses them. The value and minutes items are
// replaced on every call, which drops any kept-rule data, so ShowRule adds that data back
// afterwards.
void CAlarmLimitsDlg::SetRuleRow(int row, int channel, RuleDirection direction, const QString& value,
                                 const QString& minutes, bool cumulative)
{
    if (row >= rules_->rowCount())
        rules_->setRowCount(row + 1);
    auto* channelBox = qobject_cast<QComboBox*>(rules_->cellWidget(row, ChannelColumn));
    if (!channelBox) {
        channelBox = new QComboBox(rules_);
        for (int c = 1; c <= channels_.count; ++c)
            channelBox->addItem(ChannelCaption(channels_, c), c);
        rules_->setCellWidget(row, ChannelColumn, channelBox);
        auto* directionBox = new QComboBox(rules_);
        directionBox->addItems({DirectionText(RuleDirection::Above), DirectionText(RuleDirection::Below)});
        rules_->setCellWidget(row, DirectionColumn, directionBox);
        auto* kindBox = new QComboBox(rules_);
        kindBox->addItems({RuleKindText(false), RuleKindText(true)});
        rules_->setCellWidget(row, KindColumn, kindBox);
    }
    // findData gives -1 for a channel not in the combo; that case falls back to the first channel.
    channelBox->setCurrentIndex(std::max(0, channelBox->findData(channel)));
    qobject_cast<QComboBox*>(rules_->cellWidget(row, DirectionColumn))->setCurrentText(DirectionText(direction));
    qobject_cast<QComboBox*>(rules_->cellWidget(row, KindColumn))->setCurrentText(RuleKindText(cumulative));
    rules_->setItem(row, ValueColumn, new QTableWidgetItem(value));
    rules_->setItem(row, MinutesColumn, new QTableWidgetItem(minutes));
}

void CAlarmLimitsDlg::ShowRule(int row, const AlarmRule& rule)
{
    // The value is shown in the log's units, converted for the channel's kind and the celsius
    // setting. rule.channel must lie in 1..count.
    const QString value = RuleNumberText(RuleValueInLog(rule, channels_.kind[rule.channel - 1], channels_.celsius));
    SetRuleRow(row, rule.channel, rule.direction, value, RuleNumberText(rule.minutes), rule.cumulative);
    QTableWidgetItem* item = rules_->item(row, ValueColumn);
    item->setData(FromRuleRole, RuleKeyText(rule));
    item->setData(FromValueRole, value);
}

// A new row starts on CH1, above, with an empty value and a delay of 60 minutes, not cumulative.
// Its editor opens on the value. It carries no kept rule, so ParseRules reads it only from its
// texts.
void CAlarmLimitsDlg::AddRule()
{
    if (channels_.count == 0)
        return;
    const int row = rules_->rowCount();
    SetRuleRow(row, 1, RuleDirection::Above, QString(), QStringLiteral("60"), false);
    rules_->setCurrentCell(row, ValueColumn);
    rules_->editItem(rules_->item(row, ValueColumn));
}

void CAlarmLimitsDlg::AddPreset(const RulePreset& preset, int channel)
{
    // Appended rows are not checked against existing ones here; ParseRules keeps each rule only
    // once at accept.
    for (const AlarmRule& rule : PresetRulesFor(preset, channel)) {
        rules_->insertRow(rules_->rowCount());
        ShowRule(rules_->rowCount() - 1, rule);
    }
}

void CAlarmLimitsDlg::RemoveSelectedRules()
{
    std::vector<int> rows;
    // selectedIndexes gives one index per selected cell. Two selected rows 1 and 3 of five columns
    // give ten indexes; sort and unique reduce them to {1, 3}.
    for (const QModelIndex& index : rules_->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // With nothing selected, the current row is removed, if there is one.
    if (rows.empty() && rules_->currentRow() >= 0)
        rows.push_back(rules_->currentRow());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Rows are removed from the highest down, so the lower indexes still point at their rows: 3
    // goes first, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        rules_->removeRow(*it);
}

CAlarmLimitsDlg::RuleRowTexts CAlarmLimitsDlg::RowTexts(int row) const
{
    RuleRowTexts texts;
    const auto combo = [&](int column) { return qobject_cast<QComboBox*>(rules_->cellWidget(row, column)); };
    const auto text = [&](int column) {
        const QTableWidgetItem* item = rules_->item(row, column);
        return item ? item->text() : QString();
    };
    texts.channel = combo(ChannelColumn)->currentData().toInt();
    texts.direction = combo(DirectionColumn)->currentText();
    texts.kind = combo(KindColumn)->currentText();
    texts.value = text(ValueColumn);
    texts.minutes = text(MinutesColumn);
    // from and fromValue are set only when the key kept on the value cell parses as a stored rule.
    if (const QTableWidgetItem* item = rules_->item(row, ValueColumn)) {
        const RuleParse kept = ParseStoredRule(item->data(FromRuleRole).toString());
        if (kept.ok) {
            texts.from = kept.rule;
            texts.fromValue = item->data(FromValueRole).toString();
        }
    }
    return texts;
}

void CAlarmLimitsDlg::Refuse(const QString& message)
{
    // When messageSink is set it takes the message and no message box opens.
    if (messageSink)
        messageSink(message);
    else
        QMessageBox::warning(this, windowTitle(), message);
}

void CAlarmLimitsDlg::accept()
{
    QString low[3], high[3];
    // Only the shown channels are read; the other texts stay empty, and Parse does not look at
    // them.
    for (int c = 0; c < channels_.count; ++c) {
        low[c] = edits_[c][0]->text();
        high[c] = edits_[c][1]->text();
    }
    // The limits are checked before the rules, so a bad limit is reported first and the rules are
    // not parsed at all.
    const Parsed parsed = Parse(low, high, channels_.count, limits_);
    if (!parsed.ok) {
        Refuse(parsed.message);
        // The dialog stays open on the field to correct.
        QLineEdit* bad = edits_[parsed.channel - 1][parsed.high ? 1 : 0];
        bad->setFocus(Qt::OtherFocusReason);
        bad->selectAll();
        return;
    }
    std::vector<RuleRowTexts> rows;
    for (int r = 0; r < rules_->rowCount(); ++r)
        rows.push_back(RowTexts(r));
    const RulesParsed rules = ParseRules(rows, channels_);
    if (!rules.ok) {
        Refuse(rules.message);
        // Direction, kind, minutes and channel map to their own columns; any other field goes to
        // the value column.
        const int column = rules.field == RuleField::Direction ? DirectionColumn
                           : rules.field == RuleField::Kind    ? KindColumn
                           : rules.field == RuleField::Minutes ? MinutesColumn
                           : rules.field == RuleField::Channel ? ChannelColumn
                                                               : ValueColumn;
        rules_->setCurrentCell(rules.row, column);
        // A combo cell takes the focus; a plain text cell opens its editor instead.
        if (QWidget* cell = rules_->cellWidget(rules.row, column))
            cell->setFocus(Qt::OtherFocusReason);
        else
            rules_->editItem(rules_->item(rules.row, column));
        return;
    }
    // Only on success is limits_ replaced: the parsed limits first, then the rules, so nothing
    // changes when the dialog stays open.
    limits_ = parsed.limits;
    limits_.rules = rules.rules;
    // The hidden rules go after the shown ones, unedited. They are not checked for duplicates
    // against the shown rules.
    limits_.rules.insert(limits_.rules.end(), hiddenRules_.begin(), hiddenRules_.end());
    QDialog::accept();
}
