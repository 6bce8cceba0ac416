// The audit trail's window.
#include "app/CAuditTrailDlg.h"

#include "archive/Archive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CAuditTrailDlg::CAuditTrailDlg(Reader reader, QWidget* parent) : QDialog(parent), reader_(std::move(reader))
{
    setWindowTitle(QStringLiteral("Audit Trail"));
    logger_ = new QLineEdit(this);
    logger_->setPlaceholderText(QStringLiteral("every logger"));
    logger_->setToolTip(QStringLiteral("A logger's ID: only its rows"));
    action_ = new QComboBox(this);
    // The "every action" item carries an empty string as its data, and filter() passes that on as
    // the action; every other item carries the action's own name.
    action_->addItem(QStringLiteral("every action"), QString());
    for (const char* a : audit::Actions())
        action_->addItem(QString::fromLatin1(a), QString::fromLatin1(a));
    // Today is taken in UTC, like the filter's bounds, so the starting range runs from one month
    // back to today's UTC date.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    fromOn_ = new QCheckBox(QStringLiteral("From"), this);
    from_ = new QDateEdit(today.addMonths(-1), this);
    toOn_ = new QCheckBox(QStringLiteral("to"), this);
    to_ = new QDateEdit(today, this);
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Both bounds start disabled and take part in the filter only while their box is ticked.
        d->setEnabled(false);
    }
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Logger:"), this));
    filterRow->addWidget(logger_);
    filterRow->addWidget(new QLabel(QStringLiteral("Action:"), this));
    filterRow->addWidget(action_);
    filterRow->addWidget(fromOn_);
    filterRow->addWidget(from_);
    filterRow->addWidget(toOn_);
    filterRow->addWidget(to_);
    filterRow->addWidget(new QLabel(QStringLiteral("(UTC)"), this));
    filterRow->addStretch(1);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    table_ = new QTableWidget(this);
    table_->setColumnCount(10);
    table_->setHorizontalHeaderLabels({QStringLiteral("Row"), QStringLiteral("Time (UTC)"), QStringLiteral("User"),
                                       QStringLiteral("Computer"), QStringLiteral("Action"), QStringLiteral("Logger"),
                                       QStringLiteral("File"), QStringLiteral("SHA-256"), QStringLiteral("Details"),
                                       QStringLiteral("Chain")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* refresh = buttons->addButton(QStringLiteral("Refresh"), QDialogButtonBox::ActionRole);
    connect(refresh, &QPushButton::clicked, this, &CAuditTrailDlg::Reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Every filter control reloads the trail when it changes; the logger box does so when editing
    // finishes. These connections are made after the widgets got their starting values, so
    // building them triggers no reading, and the first reading is the one at the end of the
    // constructor.
    connect(logger_, &QLineEdit::editingFinished, this, &CAuditTrailDlg::Reload);
    connect(action_, &QComboBox::currentIndexChanged, this, &CAuditTrailDlg::Reload);
    // Ticking a bound enables its date and reloads with it; unticking disables it and reloads
    // without it.
    connect(fromOn_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        Reload();
    });
    connect(toOn_, &QCheckBox::toggled, this, [this](bool on) {
        to_->setEnabled(on);
        Reload();
    });
    connect(from_, &QDateEdit::dateChanged, this, &CAuditTrailDlg::Reload);
    connect(to_, &QDateEdit::dateChanged, this, &CAuditTrailDlg::Reload);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(1100, 560);
    Reload();
}

AuditFilter CAuditTrailDlg::filter() const
{
    AuditFilter f;
    // A blank logger box means no logger filter; otherwise the trimmed text goes through
    // ArchiveIdBytes.
    if (!logger_->text().trimmed().isEmpty())
        f.loggerId = ArchiveIdBytes(logger_->text().trimmed());
    f.action = action_->currentData().toString();
    // The bounds cover whole UTC days: from starts at 00:00:00 of its day and to ends at 23:59:59
    // of its day, so the same day in both gives that day's rows.
    if (fromOn_->isChecked())
        f.from = QDateTime(from_->date(), QTime(0, 0), Qt::UTC);
    if (toOn_->isChecked())
        f.to = QDateTime(to_->date(), QTime(23, 59, 59), Qt::UTC);
    return f;
}

void CAuditTrailDlg::Reload()
{
    const Reading r = reader_(filter());
    // The rows are cleared before the result is checked, so a failed reading leaves an empty table
    // under the red message.
    table_->setRowCount(0);
    QPalette palette = status_->palette();
    if (!r.ok) {
        palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
        status_->setPalette(palette);
        status_->setText(r.message);
        return;
    }
    const AuditVerification& v = r.verification;
    // A nonzero brokenId names the row where the chain breaks; zero is taken to mean the whole
    // chain holds.
    if (v.brokenId != 0) {
        palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
        status_->setText(QStringLiteral("The audit trail of the archive %1 is broken at row %2: %3. The rows from "
                                        "there on cannot be relied on; nothing was repaired.")
                             .arg(r.location)
                             .arg(v.brokenId)
                             .arg(v.brokenReason));
    } else {
        palette.setColor(QPalette::WindowText, QColor(0, 110, 40));
        // v.rows counts the whole trail, while r.rows holds only the filtered rows; with 120 rows
        // and a filter that lets 8 through, the text reads "120 rows … 8 shown".
        status_->setText(QStringLiteral("The audit trail of the archive %1 holds: %2 %3, each chained to the one "
                                        "before. %4 shown.")
                             .arg(r.location)
                             .arg(v.rows)
                             .arg(v.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                             .arg(r.rows.size()));
    }
    status_->setPalette(palette);
    table_->setRowCount(int(r.rows.size()));
    for (int k = 0; k < r.rows.size(); ++k) {
        const AuditRow& row = r.rows[k];
        // The stored time is read as ISO text and always shown in UTC, matching the column header
        // and the filter.
        const QDateTime at = QDateTime::fromString(row.at, Qt::ISODate);
        const QStringList cells{QString::number(row.id),
                                at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                row.user,
                                row.host,
                                row.action,
                                row.logger,
                                row.file,
                                row.sha256,
                                row.details == QLatin1String("{}") ? QString() : row.details,
                                row.id == v.brokenId ? QStringLiteral("Broken: %1").arg(v.brokenReason) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each cell's tooltip holds its full text, so columns narrowed below still show
            // everything on hover.
            item->setToolTip(cells[c]);
            if (row.id == v.brokenId) {
                item->setBackground(QColor(255, 210, 210));
                item->setForeground(QColor(140, 0, 0));
            }
            table_->setItem(k, c, item);
        }
    }
    table_->resizeColumnsToContents();
    // The SHA-256 and Details columns are sized to their content but capped at 260 pixels, so long
    // hashes and details do not push the other columns out of view.
    for (int c : {7, 8})
        table_->setColumnWidth(c, std::min(table_->columnWidth(c), 260));
}
