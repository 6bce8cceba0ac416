// View > Audit Trail: the archive's audit trail as a table, filtered by
// logger, action and days, with the state of its chain above it and the
// first row that breaks the chain marked.
#pragma once

#include "archive/AuditTrail.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

class CAuditTrailDlg : public QDialog {
    Q_OBJECT
public:
    // What one reading of the trail gave.
    struct Reading {
        bool ok = false;
        QString message;                // when !ok
        QString location;               // the archive, as shown
        QList<AuditRow> rows;           // those that pass the filter
        AuditVerification verification; // of the whole trail
    };
    using Reader = std::function<Reading(const AuditFilter&)>;

    // The column that marks the row that breaks the chain.
    static constexpr int ChainColumn = 9;

    explicit CAuditTrailDlg(Reader reader, QWidget* parent = nullptr);

    // Reads the trail again with the filter as set.
    void Reload();
    AuditFilter filter() const;

    QTableWidget* table() const { return table_; }
    QLabel* status() const { return status_; }
    QLineEdit* loggerEdit() const { return logger_; }
    QComboBox* actionBox() const { return action_; }
    QCheckBox* fromCheck() const { return fromOn_; }
    QDateEdit* fromEdit() const { return from_; }
    QCheckBox* toCheck() const { return toOn_; }
    QDateEdit* toEdit() const { return to_; }

private:
    Reader reader_;
    QLineEdit* logger_;
    QComboBox* action_;
    QCheckBox* fromOn_;
    QDateEdit* from_;
    QCheckBox* toOn_;
    QDateEdit* to_;
    QLabel* status_;
    QTableWidget* table_;
};
