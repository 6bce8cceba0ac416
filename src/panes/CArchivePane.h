// The Archive pane: one row per logger the archive holds (name, identity,
// first and last record, records, downloads, excursions beyond its alarm
// limits), a filter by name or identity, and a range of days to open the
// chosen logger's series as the open log, or to compare the loggers selected
// (several at once) on one chart.
#pragma once

#include "archive/Archive.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// One logger as the pane shows it.
struct ArchivePaneRow {
    ArchivedLogger logger;
    QString excursions;  // "3", "none", or "no limits"
};

class CArchivePane : public QWidget {
    Q_OBJECT
public:
    explicit CArchivePane(QWidget* parent = nullptr);

    // The archive's location as the pane's heading shows it.
    void setLocationText(const QString& text);
    // The loggers; the one chosen before stays chosen when it is still there.
    void setRows(const QList<ArchivePaneRow>& rows);
    // A problem with the archive (it cannot be reached); empty to clear it.
    void setProblem(const QString& text);

    QTableView* table() const { return table_; }
    QLineEdit* filter() const { return filter_; }
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* compareButton() const { return compare_; }
    // The table's context menu entries.
    QAction* openAction() const { return openAction_; }
    QAction* compareAction() const { return compareAction_; }
    QLabel* problemLabel() const { return problem_; }
    // Rows shown now (after the filter), and the row of a logger among them.
    int shownRows() const;
    int rowOf(const QByteArray& loggerId) const;
    // Chooses a shown row (as a click does): the days become its first and last.
    void chooseRow(int shownRow);
    // Selects the shown rows (as Ctrl+clicks do), the first of them chosen:
    // the days become the first and last record of any of them.
    void selectRows(const QList<int>& shownRows);
    // The selected loggers that hold records, in the order shown.
    QList<QByteArray> selectedLoggers() const;
    // The chosen logger, if any.
    const ArchivePaneRow* chosen() const;
    // The width that shows every column.
    int preferredWidth() const;

    // The column captions.
    static QStringList Captions();

signals:
    // Open the chosen logger's records from `from` to `to` (stamps, both included).
    void openSeriesRequested(const QByteArray& loggerId, qint64 from, qint64 to);
    // Compare the loggers' records from `from` to `to` (stamps, both included).
    void compareRequested(const QList<QByteArray>& loggerIds, qint64 from, qint64 to);
    void refreshRequested();

private:
    void chosenChanged();
    void requestOpen();
    void requestCompare();
    // The loggers whose days the range offers: those selected with records,
    // else the one chosen.
    QList<const ArchivePaneRow*> rangeRows() const;

    QLabel* location_ = nullptr;
    QLabel* problem_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* compare_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* compareAction_ = nullptr;
    QList<ArchivePaneRow> rows_;
};
