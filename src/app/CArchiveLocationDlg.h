// Archive > Location...: where the archive lives, a SQLite file or a
// PostgreSQL database, typed as a location.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

class CArchiveLocationDlg : public QDialog {
    Q_OBJECT
public:
    // current: the location in use (without a password); defaultLocation: the
    // program folder's archive file, which "Default" puts in.
    CArchiveLocationDlg(const QString& current, const QString& defaultLocation, QWidget* parent = nullptr);

    // The location typed, once OK was accepted (a password in it included).
    QString location() const;
    QLineEdit* edit() const { return edit_; }
    QLabel* problem() const { return problem_; }

public slots:
    // Refuses a location that cannot be read, naming why; the dialog stays open.
    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
    QLabel* problem_ = nullptr;
};
