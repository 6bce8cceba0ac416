// The Query pane: two date combos and the Query button.
#include "panes/CDatePickerDlg.h"

#include "logdata/LogStore.h"
#include "logdata/DateQuery.h"
#include "logdata/LogStore.h"
#include "panes/CDatePickerCombo.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets both the icon size and the button's minimum height, which is the icon plus 10 pixels.
constexpr int ButtonImagePx = 24;

// When the resource does not exist, the button gets a null icon and shows its text alone.
QIcon ResourceIcon(const QString& path) { return QFile::exists(path) ? QIcon(path) : QIcon(); }

// The day of a record of the store; invalid when there is none or its stamp
// is not a date.
QDate RecordDay(const LogStore& store, bool last)
{
    // An empty store gives an invalid date, so the combo falls back to the day its calendar
    // already holds, which is today.
    if (store.recordCount == 0)
        return {};
    // Only the first eight characters of the stamp are read, as yyyyMMdd; when they do not form a
    // date, the result is invalid and is treated like an empty store.
    const char* stamp = store.timestamp(last ? store.recordCount - 1 : 0);
    return QDate::fromString(QString::fromLatin1(stamp, 8), QStringLiteral("yyyyMMdd"));
}

}  // namespace

// store_ is a reference that is read each time a calendar opens, so the store must outlive the
// pane.
CDatePickerDlg::CDatePickerDlg(const LogStore& store, QWidget* parent) : QDialog(parent), store_(store)
{
    // A child window of the docking pane, not a window of its own.
    if (parent)
        setWindowFlags(Qt::Widget);

    from_ = new CDatePickerCombo(this);
    to_ = new CDatePickerCombo(this);
    from_->setObjectName(QStringLiteral("fromCombo"));
    to_->setObjectName(QStringLiteral("toCombo"));
    auto* fromLabel = new QLabel(QStringLiteral("From:"), this);
    auto* toLabel = new QLabel(QStringLiteral("To:"), this);
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    // The lambdas read the store when a calendar opens, not now, so after a reload or a narrowing
    // the calendars start at the records the store then holds.
    from_->setDefaultDay([this] { return RecordDay(store_, false); });
    to_->setDefaultDay([this] { return RecordDay(store_, true); });
    // Showing the pane puts the keyboard focus into "From".
    setFocusProxy(from_);

    query_ = new QPushButton(QStringLiteral("Query"), this);
    query_->setIcon(ResourceIcon(QStringLiteral(":/icons/query-button.png")));
    query_->setIconSize(QSize(ButtonImagePx, ButtonImagePx));
    // As the default button, Query takes Enter from either combo, because the combos' NoInsert
    // policy leaves Enter unused.
    query_->setDefault(true);
    query_->setMinimumHeight(ButtonImagePx + 10);
    connect(query_, &QPushButton::clicked, this, &CDatePickerDlg::OnQuery);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(24);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->setColumnStretch(1, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(query_);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 28, 12, 12);
    layout->addLayout(grid);
    layout->addSpacing(24);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
}

void CDatePickerDlg::OnQuery()
{
    // Both fields are set before the check, so a refused query still leaves its attempt readable.
    fromDate = DateFromText(from_->dateText());
    toDate = DateFromText(to_->dateText());
    if (!IsValidDateRange(fromDate, toDate)) {
        // The message box is modal, and nothing is emitted, so the open log stays as it was.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("VORNA Logger"), QString::fromUtf8(DateRangeMessage),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    emit queryRequested(fromDate, toDate);
}

// QDialog::reject would hide the widget. The empty body keeps the embedded pane on screen.
void CDatePickerDlg::reject() {}

void CDatePickerDlg::closeEvent(QCloseEvent* event) { event->ignore(); }
