// The small dialogs of sign-off: File > Sign Report... (a printed name and
// what the signature means) and the Summary pane's Acknowledge... (a name and
// the comment that says why, which is required).
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;

class CSignReportDlg : public QDialog {
    Q_OBJECT
public:
    // fileName and sha256: what is signed, shown to the signer.
    CSignReportDlg(const QString& fileName, const QString& sha256, QWidget* parent = nullptr);
    QString name() const;
    QString meaning() const;
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* meaningBox() const { return meaning_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    QLineEdit* name_;
    QComboBox* meaning_;
    QDialogButtonBox* buttons_;
};

class CAcknowledgeDlg : public QDialog {
    Q_OBJECT
public:
    // alarm: the alarm as the Summary pane names it, with when it was raised.
    explicit CAcknowledgeDlg(const QString& alarm, QWidget* parent = nullptr);
    QString name() const;
    QString comment() const;
    QLineEdit* nameEdit() const { return name_; }
    QPlainTextEdit* commentEdit() const { return comment_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    QLineEdit* name_;
    QPlainTextEdit* comment_;
    QDialogButtonBox* buttons_;
};
