// The "Compare Loggers" dialog.
#include "app/CCompareDlg.h"

#include "compare/CompareKind.h"
#include "compare/CompareTime.h"
#include "logdata/LogFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Item data roles: file items carry their path, and archive logger items carry their ID bytes.
constexpr int PathRole = Qt::UserRole;
constexpr int LoggerRole = Qt::UserRole + 1;

// One side of the limits: empty for none, or a finite number with '.' as its point.
bool ReadLimit(const QString& text, std::optional<double>& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

}  // namespace

CCompareDlg::CCompareDlg(const QString& logFolder, QWidget* parent) : QDialog(parent), folder_(logFolder)
{
    setWindowTitle(QStringLiteral("Compare Loggers"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tick the logs to compare, one line per logger:"), this));
    files_ = new QListWidget(this);
    files_->setMinimumSize(420, 220);
    layout->addWidget(files_);
    // Each file of each group in the log folder becomes an unticked item that shows its name and
    // carries its full path, which tickedPaths returns.
    for (const LogFileGroup& group : LogFolder(logFolder).List())
        for (const QString& name : group.files) {
            auto* item = new QListWidgetItem(name, files_);
            item->setData(PathRole, LogFolder(logFolder).PathOf(name));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    auto* add = new QPushButton(QStringLiteral("Add Files..."), this);
    connect(add, &QPushButton::clicked, this, [this] {
        // When chooseFiles is set, it replaces the file dialog; its paths go through AddFiles in
        // the same way.
        AddFiles(chooseFiles ? chooseFiles()
                             : QFileDialog::getOpenFileNames(this, QStringLiteral("Add Logs"), folder_,
                                                             QStringLiteral("Log files (*.logu);;All files (*)")));
    });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch();
    layout->addLayout(addRow);

    // The archive's loggers, each its continuous series merged from every
    // download; shown once the window has listed them.
    archiveLabel_ = new QLabel(this);
    archiveLabel_->setWordWrap(true);
    archiveLabel_->hide();
    layout->addWidget(archiveLabel_);
    loggers_ = new QListWidget(this);
    loggers_->setMinimumSize(420, 120);
    loggers_->hide();
    layout->addWidget(loggers_);

    auto* form = new QFormLayout;
    wholeLogs_ = new QCheckBox(QStringLiteral("All records of the logs"), this);
    wholeLogs_->setChecked(true);
    form->addRow(QStringLiteral("Range"), wholeLogs_);
    from_ = new QDateEdit(QDate::currentDate(), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    // While "All records" is ticked, both dates are disabled, and accept reads them only when it
    // is unticked.
    connect(wholeLogs_, &QCheckBox::toggled, this, [this](bool whole) {
        from_->setEnabled(!whole);
        to_->setEnabled(!whole);
    });
    form->addRow(QStringLiteral("From"), from_);
    form->addRow(QStringLiteral("To"), to_);
    kind_ = new QComboBox(this);
    // The kinds offered are the three named ones and four further codes; each is shown by
    // comparekind::Name and carries its code as item data for accept.
    for (const int8_t kind : {comparekind::Temperature, comparekind::Humidity, comparekind::DewPoint, int8_t(2),
                              int8_t(3), int8_t(4), int8_t(6)})
        kind_->addItem(comparekind::Name(kind), int(kind));
    form->addRow(QStringLiteral("Channel"), kind_);
    low_ = new QLineEdit(this);
    high_ = new QLineEdit(this);
    // accept passes limits on only when at least one side is given, so leaving both empty sets no
    // limits.
    low_->setPlaceholderText(QStringLiteral("each logger's own"));
    high_->setPlaceholderText(QStringLiteral("each logger's own"));
    form->addRow(QStringLiteral("Low limit"), low_);
    form->addRow(QStringLiteral("High limit"), high_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCompareDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCompareDlg::reject);
    layout->addWidget(buttons);
}

void CCompareDlg::AddFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Paths are made absolute so that a file picked twice, or one already listed from the log
        // folder, matches its existing item; that item is ticked instead of being listed again.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (Tick(absolute))
            continue;
        // The text shows native separators, while PathRole keeps the absolute path as QFileInfo
        // gives it.
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(absolute), files_);
        item->setData(PathRole, absolute);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

bool CCompareDlg::Tick(const QString& nameOrPath, bool ticked)
{
    // An item matches on either its shown text (a bare file name for log-folder items) or its
    // stored path. Only the first match is changed, and the method returns false when nothing
    // matches.
    for (int k = 0; k < files_->count(); ++k) {
        QListWidgetItem* item = files_->item(k);
        if (item->text() == nameOrPath || item->data(PathRole).toString() == nameOrPath) {
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void CCompareDlg::SetArchiveLoggers(const QString& locationText, const QList<ArchivedLogger>& loggers,
                                    const QString& problem)
{
    // Each call replaces the earlier list, ticks included.
    loggers_->clear();
    for (const ArchivedLogger& logger : loggers) {
        // Loggers with no records are left out, so they do not count toward the "holds no loggers"
        // text.
        if (logger.records == 0)
            continue;
        // The first and last stamps are cut to their first 16 characters.
        const QString text = QStringLiteral("%1 (%2), %3 to %4")
                                 .arg(logger.loggerName, ArchiveIdText(logger.loggerId), StampText(logger.first).left(16),
                                      StampText(logger.last).left(16));
        auto* item = new QListWidgetItem(text, loggers_);
        item->setData(LoggerRole, logger.loggerId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A problem text takes precedence; failing that, an empty list says the archive holds no
    // loggers yet.
    if (!problem.isEmpty())
        archiveLabel_->setText(problem);
    else if (loggers_->count() == 0)
        archiveLabel_->setText(QStringLiteral("The archive %1 holds no loggers yet.").arg(locationText));
    else
        archiveLabel_->setText(QStringLiteral("Or tick loggers of the archive %1 (all their downloads as one):")
                                   .arg(locationText));
    archiveLabel_->show();
    // Once the archive has been listed, the label is always shown, but the list only when it has
    // an item.
    loggers_->setVisible(loggers_->count() > 0);
}

bool CCompareDlg::TickLogger(const QByteArray& loggerId, bool ticked)
{
    for (int k = 0; k < loggers_->count(); ++k)
        if (loggers_->item(k)->data(LoggerRole).toByteArray() == loggerId) {
            loggers_->item(k)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

QList<QByteArray> CCompareDlg::tickedLoggers() const
{
    QList<QByteArray> ids;
    for (int k = 0; k < loggers_->count(); ++k)
        if (loggers_->item(k)->checkState() == Qt::Checked)
            ids << loggers_->item(k)->data(LoggerRole).toByteArray();
    return ids;
}

QStringList CCompareDlg::tickedPaths() const
{
    QStringList paths;
    for (int k = 0; k < files_->count(); ++k)
        if (files_->item(k)->checkState() == Qt::Checked)
            paths << files_->item(k)->data(PathRole).toString();
    return paths;
}

void CCompareDlg::Refuse(const QString& text, QWidget* field)
{
    // When messageSink is set, it takes the message instead of a warning box; either way, the
    // named field then gets focus.
    if (messageSink)
        messageSink(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
    if (field)
        field->setFocus();
}

void CCompareDlg::accept()
{
    CompareRequest request;
    request.paths = tickedPaths();
    request.loggers = tickedLoggers();
    // One ticked file or one ticked archive logger is enough. Each refusal returns before
    // QDialog::accept, so the dialog stays open with the entries as typed.
    if (request.paths.isEmpty() && request.loggers.isEmpty())
        return Refuse(QStringLiteral("Tick at least one log to compare."), files_);
    request.options.kind = int8_t(kind_->currentData().toInt());
    if (!wholeLogs_->isChecked()) {
        // Each date becomes a yyyymmdd number: day 5 of month 3 gives year × 10000 + 305.
        // DayStartSeconds and DayEndSeconds then turn these into the range's bounds.
        const auto day = [](const QDate& d) { return int32_t(d.year() * 10000 + d.month() * 100 + d.day()); };
        request.options.from = DayStartSeconds(day(from_->date()));
        request.options.to = DayEndSeconds(day(to_->date()));
        // Equal days are allowed and give that one day; only a first day after the last day is
        // refused.
        if (from_->date() > to_->date())
            return Refuse(QStringLiteral("The first day of the range is after its last day."), from_);
    }
    ChannelLimits limits;
    if (!ReadLimit(low_->text(), limits.low))
        return Refuse(QStringLiteral("The low limit is not a number (use '.' as the point)."), low_);
    if (!ReadLimit(high_->text(), limits.high))
        return Refuse(QStringLiteral("The high limit is not a number (use '.' as the point)."), high_);
    // Equal limits are refused as well: a low of 5 and a high of 5 fail because 5 >= 5.
    if (limits.low && limits.high && *limits.low >= *limits.high)
        return Refuse(QStringLiteral("The low limit must be below the high limit."), low_);
    // When neither side is given, options.limits is left as CompareRequest starts it.
    if (limits.low || limits.high)
        request.options.limits = limits;
    // request_ is stored only when every check has passed, so it holds what OK accepted.
    request_ = request;
    QDialog::accept();
}
