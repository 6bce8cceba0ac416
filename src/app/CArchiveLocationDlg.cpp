// The archive location dialog.
#include "app/CArchiveLocationDlg.h"

#include "archive/ArchiveLocation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The entry starts with current; the Default button's lambda keeps its own copy of
// defaultLocation, so it can refill the entry at any time while the dialog is open.
CArchiveLocationDlg::CArchiveLocationDlg(const QString& current, const QString& defaultLocation, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Archive Location"));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(
        QStringLiteral("Every download is archived here as well as saved in the Logfiles folder.\n\n"
                       "A SQLite file:  a path, or sqlite:PATH\n"
                       "A PostgreSQL database shared by several computers:\n"
                       "    postgresql://user@host:5432/dbname\n"
                       "    postgresql://user@/dbname?host=/run/postgresql  (a local socket folder)\n\n"
                       "Keep a password in ~/.pgpass (or PGPASSWORD): a password typed here is used\n"
                       "until the program ends and is never kept."),
        this);
    // The text is selectable so the location examples can be copied into the entry.
    help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(help);
    edit_ = new QLineEdit(current, this);
    // The entry is about 60 'x' widths of its own font wide, so its size follows the font rather
    // than a fixed pixel count.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    layout->addWidget(edit_);
    // This label stays hidden until accept refuses a location, and then it holds the parser's
    // error text.
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #a00000"));
    problem_->hide();
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, this, [this, defaultLocation] { edit_->setText(defaultLocation); });
    // OK goes through the overridden accept, so the location is checked before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CArchiveLocationDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CArchiveLocationDlg::reject);
    layout->addWidget(buttons);
}

QString CArchiveLocationDlg::location() const
{
    // The text is trimmed, so blanks around a typed or pasted location never reach the parser or
    // the caller.
    return edit_->text().trimmed();
}

void CArchiveLocationDlg::accept()
{
    const LocationParse p = ParseArchiveLocation(location());
    // When the location is refused, the dialog stays open with the reason under the entry and the
    // cursor back in it.
    if (!p.ok) {
        problem_->setText(p.error);
        problem_->show();
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}
