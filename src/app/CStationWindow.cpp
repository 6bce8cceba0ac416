// The receiving station's window.
#include "app/CStationWindow.h"

#include "station/SystemWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Column indices in display order; ColumnCount comes last, so it equals the number of columns and
// sizes both the table and the item loop in ShowRow.
enum Column { DeviceColumn, LoggerColumn, StatusColumn, RecordsColumn, FilesColumn, ColumnCount };

// An entry of an earlier run today, in the words of the list.
QString EntryStatusText(const JournalEntry& e)
{
    const QString dash = QStringLiteral(" \u2014 ");
    // This is the text before the first "; ", or the whole reason when there is no separator: "a;
    // b" gives "a".
    const QString firstReason = e.reason.section(QStringLiteral("; "), 0, 0);
    switch (e.outcome) {
    case StationOutcome::Complete:
        // A Complete entry reads "Done — no excursion" for 0, "Done — 1 excursion" for 1, and
        // "Done — 3 excursions" for 3.
        if (e.excursions == 0)
            return QStringLiteral("Done") + dash + QStringLiteral("no excursion");
        return QStringLiteral("Done") + dash +
               (e.excursions == 1 ? QStringLiteral("1 excursion") : QStringLiteral("%1 excursions").arg(e.excursions));
    case StationOutcome::Empty: return QStringLiteral("Done") + dash + QStringLiteral("no records");
    case StationOutcome::Partial:
        // The phrase is searched for anywhere in the reason, so it gives the short text even when
        // it is not the first reason.
        if (e.reason.contains(QStringLiteral("the cable was pulled")))
            return QStringLiteral("Partial") + dash + QStringLiteral("cable pulled");
        return QStringLiteral("Partial") + dash + firstReason;
    case StationOutcome::Failed: return QStringLiteral("Failed") + dash + firstReason;
    }
    // This is reached only for an outcome outside the four cases above, and it leaves the status
    // cell empty.
    return {};
}

// Only file names are kept, not folders: the log file comes first, then each report, joined by ",
// ". The result is empty when there are none.
QString FilesText(const JournalEntry& e)
{
    QStringList names;
    if (!e.file.isEmpty())
        names << QFileInfo(e.file).fileName();
    for (const QString& report : e.reports)
        names << QFileInfo(report).fileName();
    return names.join(QStringLiteral(", "));
}

// A name "A" with id "7" gives "A (7)"; with an empty id only the name is shown.
QString LoggerText(const QString& name, const QString& id)
{
    if (id.isEmpty())
        return name;
    return QStringLiteral("%1 (%2)").arg(name, id);
}

}  // namespace

CStationWindow::CStationWindow(Context context, QWidget* parent) : QWidget(parent, Qt::Window), context_(std::move(context))
{
    setWindowTitle(QStringLiteral("Receiving Station"));
    // A clock is supplied when the caller gave none, so every later call to context_.now() has a
    // target.
    if (!context_.now)
        context_.now = [] { return QDateTime::currentDateTime(); };

    auto* profileBox = new QGroupBox(QStringLiteral("What the station does with every logger plugged in"), this);
    auto* form = new QFormLayout(profileBox);
    pdf_ = new QCheckBox(QStringLiteral("PDF report into"), profileBox);
    pdfFolder_ = new QLineEdit(profileBox);
    csv_ = new QCheckBox(QStringLiteral("CSV file into"), profileBox);
    csvFolder_ = new QLineEdit(profileBox);
    // The placeholder shows the default folder, which is the program folder plus the profile's
    // default folder name. An empty field still reads back as empty in ProfileShown.
    const QString defaultFolder = QDir::toNativeSeparators(context_.programFolder + QLatin1String(StationProfile::DefaultReportFolderName));
    pdfFolder_->setPlaceholderText(defaultFolder);
    csvFolder_->setPlaceholderText(defaultFolder);
    setClock_ = new QCheckBox(QStringLiteral("Set the logger's clock to this computer's time"), profileBox);
    erase_ = new QCheckBox(QStringLiteral("Erase the logger after a verified download"), profileBox);
    form->addRow(pdf_, pdfFolder_);
    form->addRow(csv_, csvFolder_);
    form->addRow(setClock_);
    form->addRow(erase_);

    start_ = new QPushButton(QStringLiteral("&Start"), this);
    state_ = new QLabel(this);
    cancel_ = new QPushButton(QStringLiteral("&Cancel the selected download"), this);
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Table rows hold today's journal entries first and the runner's rows after them.
        // Subtracting journalRows_ gives the runner index, so a selected journal row gives a
        // negative index and nothing is cancelled.
        const int row = table_->currentRow() - journalRows_;
        if (runner_ && row >= 0 && row < runner_->rows().size())
            runner_->Cancel(runner_->rows().at(row).device);
    });
    auto* controls = new QHBoxLayout;
    controls->addWidget(start_);
    controls->addWidget(cancel_);
    controls->addWidget(state_, 1);
    // One button serves as both Start and Stop; running() is checked at the time of the click.
    connect(start_, &QPushButton::clicked, this, [this] { running() ? Stop() : Start(); });

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Device"), QStringLiteral("Logger"), QStringLiteral("Status"), QStringLiteral("Records"),
         QStringLiteral("Files")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setDefaultSectionSize(36);
    table_->setColumnWidth(DeviceColumn, 150);
    table_->setColumnWidth(LoggerColumn, 170);
    table_->setColumnWidth(StatusColumn, 300);
    table_->setColumnWidth(RecordsColumn, 90);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(profileBox);
    layout->addLayout(controls);
    layout->addWidget(new QLabel(QStringLiteral("Today's loggers"), this));
    layout->addWidget(table_, 1);
    resize(980, 560);

    ShowProfile(StationProfile::LoadFromUserSettings());
    ShowJournalOfToday();
    state_->setText(QStringLiteral("Stopped. Start to download every logger plugged in."));
}

CStationWindow::~CStationWindow()
{
    // The watcher reports to the runner: it goes first.
    watch_.reset();
    runner_.reset();
}

StationProfile CStationWindow::ProfileShown() const
{
    StationProfile p;
    p.pdf = pdf_->isChecked();
    p.pdfFolder = pdfFolder_->text().trimmed();
    p.csv = csv_->isChecked();
    p.csvFolder = csvFolder_->text().trimmed();
    p.setClock = setClock_->isChecked();
    p.eraseAfter = erase_->isChecked();
    return p;
}

void CStationWindow::ShowProfile(const StationProfile& p)
{
    pdf_->setChecked(p.pdf);
    pdfFolder_->setText(p.pdfFolder);
    csv_->setChecked(p.csv);
    csvFolder_->setText(p.csvFolder);
    setClock_->setChecked(p.setClock);
    erase_->setChecked(p.eraseAfter);
}

void CStationWindow::SetEditable(bool editable)
{
    // These widgets are locked while the station runs, because Start read the profile from them
    // only once.
    for (QWidget* w : std::initializer_list<QWidget*>{pdf_, pdfFolder_, csv_, csvFolder_, setClock_, erase_})
        w->setEnabled(editable);
}

void CStationWindow::ShowJournalOfToday()
{
    const QList<JournalEntry> entries =
        StationJournal::Daily(context_.programFolder).Read(context_.now().date());
    // The table is emptied first, so re-reading does not duplicate entries; this also drops any
    // rows of an earlier run.
    table_->setRowCount(0);
    for (const JournalEntry& e : entries) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        table_->setItem(row, DeviceColumn, new QTableWidgetItem(e.device));
        table_->setItem(row, LoggerColumn, new QTableWidgetItem(LoggerText(e.loggerName, e.loggerId)));
        table_->setItem(row, StatusColumn, new QTableWidgetItem(EntryStatusText(e)));
        table_->setItem(row, RecordsColumn, new QTableWidgetItem(QString::number(e.records)));
        table_->setItem(row, FilesColumn, new QTableWidgetItem(FilesText(e)));
        QFont big = font();
        big.setPointSizeF(big.pointSizeF() * 1.3);
        big.setBold(true);
        table_->item(row, StatusColumn)->setFont(big);
        table_->item(row, StatusColumn)->setToolTip(e.reason);
    }
    // This marks where the runner's rows begin; ShowRow and Cancel both offset by it.
    journalRows_ = table_->rowCount();
}

void CStationWindow::Start()
{
    if (runner_)
        return;
    const StationProfile profile = ProfileShown();
    // A save problem is kept and shown in the state label instead of the waiting text. An archive
    // error replaces it, and the station still starts.
    QString problem = profile.SaveToUserSettings();
    StationSettings settings;
    settings.home = context_.programFolder;
    settings.profile = profile;
    if (context_.archive) {
        const LocationParse place = context_.archive();
        if (place.ok)
            settings.archiveLocation = place.location;
        else
            problem = place.error;
    }
    settings.limits = StationLoggerLimits;
    settings.now = context_.now;
    // The journal is re-read before the runner exists, so the runner's rows begin below every
    // entry written today.
    ShowJournalOfToday();
    runner_ = std::make_unique<StationRunner>(settings, StationJournal::Daily(context_.programFolder),
                                              context_.links ? context_.links : SessionStationLinks());
    runner_->rowChanged = [this](int index) { ShowRow(index); };
    runner_->loggerHandled = [](const StationRow&) { QApplication::beep(); };
    runner_->stopped = [this] {
        // Not from inside the runner's own call: it is destroyed here.
        QTimer::singleShot(0, this, [this] {
            watch_.reset();
            runner_.reset();
            SetEditable(true);
            cancel_->setEnabled(false);
            start_->setText(QStringLiteral("&Start"));
            start_->setEnabled(true);
            state_->setText(QStringLiteral("Stopped."));
            emit runningChanged(false);
        });
    };
    // The watcher is created only after all callbacks are set, and is then started.
    watch_ = std::make_unique<SystemWatch>(*runner_);
    watch_->watcher().Start();
    SetEditable(false);
    cancel_->setEnabled(true);
    start_->setText(QStringLiteral("&Stop"));
    state_->setText(problem.isEmpty() ? QStringLiteral("Waiting for loggers. The window's Connect and Download "
                                                       "are off while the station runs.")
                                      : problem);
    emit runningChanged(true);
}

void CStationWindow::Stop()
{
    // Stop does nothing when there is no runner or a stop is already under way, so repeated clicks
    // are harmless.
    if (!runner_ || runner_->stopping())
        return;
    // The watcher stops first so no new loggers are taken. Start stays disabled until the stopped
    // callback enables it again.
    watch_->watcher().Stop();
    start_->setEnabled(false);
    state_->setText(QStringLiteral("Stopping: the loggers in hand are finished first."));
    runner_->Stop();
}

void CStationWindow::ShowRow(int index)
{
    const StationRow& r = runner_->rows().at(index);
    const int row = journalRows_ + index;
    // Missing rows are added with an empty item in every column, so the setText calls below always
    // find an item. With journalRows_ 3, rowCount 3 and index 1, rows 3 and 4 are added.
    while (table_->rowCount() <= row) {
        const int added = table_->rowCount();
        table_->insertRow(added);
        for (int c = 0; c < ColumnCount; ++c)
            table_->setItem(added, c, new QTableWidgetItem);
        QFont big = font();
        big.setPointSizeF(big.pointSizeF() * 1.3);
        big.setBold(true);
        table_->item(added, StatusColumn)->setFont(big);
    }
    table_->item(row, DeviceColumn)->setText(r.device);
    table_->item(row, LoggerColumn)->setText(LoggerText(r.status.loggerName, r.status.loggerId));
    table_->item(row, StatusColumn)->setText(StationStatusText(r));
    QString records = QString::number(r.status.received);
    // While the row is active and the expected count is known, the cell reads like "12 of 40".
    if (r.active() && r.status.expected)
        records += QStringLiteral(" of %1").arg(*r.status.expected);
    // Once there is a result, this replaces the live count: the journal entry's record count when
    // the logger was Handled, otherwise a blank cell.
    if (r.result)
        records = r.result->end == StationEnd::Handled ? QString::number(r.result->entry.records) : QString();
    table_->item(row, RecordsColumn)->setText(records);
    if (r.result) {
        table_->item(row, FilesColumn)->setText(FilesText(r.result->entry));
        QString tip = r.result->entry.reason;
        // A journal write failure is added on its own line below the reason.
        if (!r.journalFailure.isEmpty())
            tip += QStringLiteral("\n") + r.journalFailure;
        table_->item(row, StatusColumn)->setToolTip(tip);
    }
}
