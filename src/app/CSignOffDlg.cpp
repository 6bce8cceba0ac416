// The dialogs of signing a report and acknowledging an alarm.
#include "app/CSignOffDlg.h"

#include "logdata/SignOff.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the sign dialog: an intro label, a form showing the log file name and its SHA-256, a line
// edit for the printed name and a combo box filled from SignatureMeanings(), then Sign and Cancel
// buttons.
CSignReportDlg::CSignReportDlg(const QString& fileName, const QString& sha256, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sign Report"));
    auto* intro = new QLabel(QStringLiteral("Your signature is kept in the archive's audit trail with the log file's "
                                            "SHA-256, your user name on this computer and the time, and is printed in "
                                            "the PDF report of this file."),
                             this);
    intro->setWordWrap(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("signatureName"));
    meaning_ = new QComboBox(this);
    meaning_->setObjectName(QStringLiteral("signatureMeaning"));
    meaning_->addItems(SignatureMeanings());
    auto* file = new QLabel(fileName, this);
    auto* digest = new QLabel(sha256, this);
    // Only the digest label is selectable by mouse, so the hash can be selected and copied.
    digest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Log file:"), file);
    form->addRow(QStringLiteral("SHA-256:"), digest);
    form->addRow(QStringLiteral("Printed name:"), name_);
    form->addRow(QStringLiteral("Meaning:"), meaning_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Sign"));
    // Sign starts disabled because the name starts empty and textChanged fires only on edits;
    // without this line the dialog could be accepted with no name.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The text is trimmed here as in name(), so a name of only spaces, such as "   ", keeps
        // Sign disabled.
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons_);
}

// Leading and trailing whitespace is dropped, so "  x  " gives "x"; this is the same test that
// enables Sign.
QString CSignReportDlg::name() const { return name_->text().trimmed(); }
// The combo box's current text; QComboBox returns an empty string when SignatureMeanings()
// supplied no items.
QString CSignReportDlg::meaning() const { return meaning_->currentText(); }

CAcknowledgeDlg::CAcknowledgeDlg(const QString& alarm, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Acknowledge Alarm"));
    auto* what = new QLabel(alarm, this);
    what->setWordWrap(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("acknowledgeName"));
    comment_ = new QPlainTextEdit(this);
    comment_->setObjectName(QStringLiteral("acknowledgeComment"));
    comment_->setPlaceholderText(QStringLiteral("Why the alarm was raised and what was done (required)"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Alarm:"), what);
    form->addRow(QStringLiteral("Your name:"), name_);
    form->addRow(QStringLiteral("Comment:"), comment_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Acknowledge"));
    // The button starts disabled because both fields start empty and neither signal has fired yet.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Both are required: the button waits for them.
    const auto check = [this] {
        // This uses the trimmed getters, so a name or comment of only whitespace or blank lines
        // counts as empty.
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!name().isEmpty() && !comment().isEmpty());
    };
    connect(name_, &QLineEdit::textChanged, this, check);
    // The same check is connected to both editors, so editing either field re-evaluates both
    // requirements.
    connect(comment_, &QPlainTextEdit::textChanged, this, check);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
}

QString CAcknowledgeDlg::name() const { return name_->text().trimmed(); }
// Only outer whitespace and newlines are removed; line breaks inside the comment are kept.
QString CAcknowledgeDlg::comment() const { return comment_->toPlainText().trimmed(); }
