// The Archive pane.
#include "panes/CArchivePane.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order must match Captions() and the items setRows appends for each row.
enum Column { Name, Identity, First, Last, Records, Downloads, Excursions, ColumnCount };

// RowIndexRole holds the row's index into rows_, so a shown row can be traced back to its data
// after sorting and filtering. SortRole holds the key the proxy sorts by.
constexpr int RowIndexRole = Qt::UserRole + 1;
constexpr int SortRole = Qt::UserRole + 2;

QDate dayOf(qint64 stamp)
{
    // A stamp is the 14 digits yyyyMMddHHmmss as one number: dividing by 10^10 leaves the year,
    // and the next two pairs of digits are the month and the day. Zero or a negative stamp gives a
    // null date.
    return stamp > 0 ? QDate(int(stamp / 10000000000), int(stamp / 100000000 % 100), int(stamp / 1000000 % 100))
                     : QDate();
}

// The inverse of dayOf, at 00:00:00 of the day. Adding 235959 gives 23:59:59 of the same day.
qint64 stampOf(QDate day) { return qint64(day.year()) * 10000000000 + qint64(day.month()) * 100000000 + qint64(day.day()) * 1000000; }

// Keeps the rows whose name or identity holds the filter text.
class LoggerFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setText(const QString& text)
    {
        text_ = text;
        // Runs filterAcceptsRow again for every source row.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (text_.isEmpty())
            return true;
        for (int column : {int(Name), int(Identity)}) {
            // Matches a substring of the displayed text of the Name and Identity columns in any
            // case.
            const QString cell = sourceModel()->index(row, column, parent).data().toString();
            if (cell.contains(text_, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    QString text_;
};

}  // namespace

QStringList CArchivePane::Captions()
{
    return {QStringLiteral("Name"),      QStringLiteral("Identity"),  QStringLiteral("First record"),
            QStringLiteral("Last record"), QStringLiteral("Records"), QStringLiteral("Downloads"),
            QStringLiteral("Excursions")};
}

CArchivePane::CArchivePane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* heading = new QHBoxLayout;
    location_ = new QLabel(this);
    location_->setObjectName(QStringLiteral("archiveLocation"));
    location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    location_->setWordWrap(true);
    auto* refresh = new QToolButton(this);
    refresh->setText(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Read the archive again"));
    // The pane only emits refreshRequested; it does not read the archive itself.
    connect(refresh, &QToolButton::clicked, this, &CArchivePane::refreshRequested);
    heading->addWidget(location_, 1);
    heading->addWidget(refresh);
    layout->addLayout(heading);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("archiveProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #a00000"));
    // It stays hidden until setProblem gives it a text.
    problem_->hide();
    layout->addWidget(problem_);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(QStringLiteral("Filter by name or identity"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels(Captions());
    auto* filter = new LoggerFilter(this);
    proxy_ = filter;
    proxy_->setSourceModel(model_);
    // Sorting by SortRole orders names by their lowercased text and counts by number, not by their
    // display text.
    proxy_->setSortRole(SortRole);
    table_ = new QTableView(this);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several loggers at once (Ctrl and Shift) for Compare.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    table_->sortByColumn(Name, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    layout->addWidget(table_, 1);
    // Surrounding spaces in the filter are ignored.
    connect(filter_, &QLineEdit::textChanged, this, [filter](const QString& text) { filter->setText(text.trimmed()); });
    // Open depends on the current row and Compare on the selection, so changes to either update
    // the buttons.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { chosenChanged(); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { chosenChanged(); });
    connect(table_, &QTableView::doubleClicked, this, [this] { requestOpen(); });
    openAction_ = new QAction(QStringLiteral("Open"), this);
    compareAction_ = new QAction(QStringLiteral("Compare"), this);
    compareAction_->setToolTip(QStringLiteral("Put the selected loggers' records of these days on one chart"));
    connect(openAction_, &QAction::triggered, this, &CArchivePane::requestOpen);
    connect(compareAction_, &QAction::triggered, this, &CArchivePane::requestCompare);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu shows the same actions as the buttons, whose enabled state chosenChanged sets.
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(openAction_);
        menu.addAction(compareAction_);
        menu.exec(table_->viewport()->mapToGlobal(at));
    });

    auto* range = new QGridLayout;
    from_ = new QDateEdit(this);
    to_ = new QDateEdit(this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    open_ = new QPushButton(QStringLiteral("Open"), this);
    open_->setToolTip(QStringLiteral("Open the chosen logger's records of these days as the open log"));
    connect(open_, &QPushButton::clicked, this, &CArchivePane::requestOpen);
    range->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    range->addWidget(from_, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("To"), this), 1, 0);
    range->addWidget(to_, 1, 1);
    compare_ = new QPushButton(QStringLiteral("Compare"), this);
    compare_->setToolTip(compareAction_->toolTip());
    connect(compare_, &QPushButton::clicked, this, &CArchivePane::requestCompare);
    range->addWidget(open_, 0, 2);
    range->addWidget(compare_, 1, 2);
    range->setColumnStretch(1, 1);
    layout->addLayout(range);
    // With no rows yet, every button and both date fields start disabled.
    chosenChanged();
}

void CArchivePane::setLocationText(const QString& text)
{
    location_->setText(QStringLiteral("Archive: %1").arg(text));
}

void CArchivePane::setProblem(const QString& text)
{
    problem_->setText(text);
    // An empty text hides the label again.
    problem_->setVisible(!text.isEmpty());
}

void CArchivePane::setRows(const QList<ArchivePaneRow>& rows)
{
    // The chosen and selected loggers are noted by id before rows_ is replaced, because row
    // indices change with the new list.
    const ArchivePaneRow* before = chosen();
    const QByteArray chosenId = before ? before->logger.loggerId : QByteArray();
    QList<QByteArray> selectedIds;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (const int r = index.data(RowIndexRole).toInt(); r >= 0 && r < rows_.size())
            selectedIds << rows_[r].logger.loggerId;
    rows_ = rows;
    // Removing the rows also clears the table's current index and selection.
    model_->removeRows(0, model_->rowCount());
    for (int r = 0; r < rows_.size(); ++r) {
        const ArchivedLogger& l = rows_[r].logger;
        QList<QStandardItem*> items;
        const auto add = [&](const QString& text, const QVariant& sortKey, bool number = false) {
            auto* item = new QStandardItem(text);
            item->setData(r, RowIndexRole);
            item->setData(sortKey, SortRole);
            if (number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        };
        add(l.loggerName, l.loggerName.toLower());
        add(ArchiveIdText(l.loggerId), ArchiveIdText(l.loggerId));
        // To the minute: loggers record at intervals of minutes.
        add(StampText(l.first).left(16), l.first);
        add(StampText(l.last).left(16), l.last);
        add(QString::number(l.records), l.records, true);
        add(QString::number(l.downloads), l.downloads, true);
        bool isNumber = false;
        const int excursions = rows_[r].excursions.toInt(&isNumber);
        // Excursions may be a text that is not a number; such a cell sorts as -1, below every
        // count, 0 included.
        add(rows_[r].excursions, isNumber ? QVariant(excursions) : QVariant(-1), true);
        model_->appendRow(items);
    }
    table_->resizeColumnsToContents();
    // The loggers selected before stay selected, the chosen one first.
    QList<int> again;
    // rowOf searches only the shown rows, so a logger the filter hides is not selected again.
    if (const int chosenAgain = rowOf(chosenId); chosenAgain >= 0)
        again << chosenAgain;
    for (const QByteArray& id : selectedIds)
        if (const int r = rowOf(id); r >= 0 && !again.contains(r))
            again << r;
    // selectRows updates the buttons itself; otherwise they must be updated here for the new rows.
    if (!again.isEmpty())
        selectRows(again);
    else
        chosenChanged();
}

int CArchivePane::shownRows() const
{
    return proxy_->rowCount();
}

int CArchivePane::rowOf(const QByteArray& loggerId) const
{
    // An empty id matches no row.
    if (loggerId.isEmpty())
        return -1;
    // Returns the shown row number, not the index into rows_.
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const int index = proxy_->index(r, 0).data(RowIndexRole).toInt();
        if (index >= 0 && index < rows_.size() && rows_[index].logger.loggerId == loggerId)
            return r;
    }
    return -1;
}

void CArchivePane::chooseRow(int shownRow)
{
    // shownRow counts the rows as sorted and filtered.
    table_->setCurrentIndex(proxy_->index(shownRow, 0));
    table_->selectRow(shownRow);
    chosenChanged();
}

void CArchivePane::selectRows(const QList<int>& shownRows)
{
    if (shownRows.isEmpty())
        return;
    QItemSelection selection;
    for (const int r : shownRows)
        selection.select(proxy_->index(r, 0), proxy_->index(r, ColumnCount - 1));
    // NoUpdate moves the current row without touching the selection, so the first given row
    // becomes the chosen one and the ClearAndSelect below alone decides what is selected.
    table_->selectionModel()->setCurrentIndex(proxy_->index(shownRows.first(), 0), QItemSelectionModel::NoUpdate);
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    chosenChanged();
}

QList<const ArchivePaneRow*> CArchivePane::rangeRows() const
{
    QList<int> shown;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        shown << index.row();
    // Sorting the shown row numbers returns the loggers in the order the table shows them, top to
    // bottom.
    std::sort(shown.begin(), shown.end());
    QList<const ArchivePaneRow*> rows;
    for (const int r : shown) {
        const int index = proxy_->index(r, 0).data(RowIndexRole).toInt();
        // Loggers without records are left out, since they have no days to open or compare.
        if (index >= 0 && index < rows_.size() && rows_[index].logger.records > 0)
            rows << &rows_[index];
    }
    // When no selected logger has records, the current row stands in.
    if (rows.isEmpty())
        if (const ArchivePaneRow* row = chosen(); row && row->logger.records > 0)
            rows << row;
    return rows;
}

QList<QByteArray> CArchivePane::selectedLoggers() const
{
    QList<QByteArray> ids;
    for (const ArchivePaneRow* row : rangeRows())
        ids << row->logger.loggerId;
    return ids;
}

const ArchivePaneRow* CArchivePane::chosen() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return nullptr;
    const int index = current.sibling(current.row(), 0).data(RowIndexRole).toInt();
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

void CArchivePane::chosenChanged()
{
    const ArchivePaneRow* row = chosen();
    const bool any = row && row->logger.records > 0;
    const QList<const ArchivePaneRow*> spans = rangeRows();
    // Open takes one logger; several selected are for Compare.
    const bool one = any && table_->selectionModel()->selectedRows().size() <= 1;
    open_->setEnabled(one);
    openAction_->setEnabled(one);
    compare_->setEnabled(!spans.isEmpty());
    compareAction_->setEnabled(!spans.isEmpty());
    // The days are those of the loggers selected, from the first record of
    // any of them to the last; without one there are none.
    for (QWidget* w : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_)})
        w->setEnabled(!spans.isEmpty());
    if (spans.isEmpty())
        return;
    // The range spans every selected logger: if one holds days 3 to 10 and another days 1 to 5,
    // the fields allow days 1 to 10 and show them.
    QDate first = dayOf(spans.first()->logger.first), last = dayOf(spans.first()->logger.last);
    for (const ArchivePaneRow* span : spans) {
        first = std::min(first, dayOf(span->logger.first));
        last = std::max(last, dayOf(span->logger.last));
    }
    for (QDateEdit* edit : {from_, to_})
        edit->setDateRange(first, last);
    // Any days the user chose are replaced whenever the choice of loggers changes.
    from_->setDate(first);
    to_->setDate(last);
}

void CArchivePane::requestOpen()
{
    const ArchivePaneRow* row = chosen();
    // This repeats the condition that enables Open, because a double click reaches here whatever
    // the button's state.
    if (!row || row->logger.records == 0 || table_->selectionModel()->selectedRows().size() > 1)
        return;
    QDate from = from_->date(), to = to_->date();
    // The fields let From pass To, so a reversed range is swapped rather than sent empty.
    if (from > to)
        std::swap(from, to);
    // The end is 23:59:59 of the To day, so that day's records are included.
    emit openSeriesRequested(row->logger.loggerId, stampOf(from), stampOf(to) + 235959);
}

void CArchivePane::requestCompare()
{
    const QList<QByteArray> ids = selectedLoggers();
    if (ids.isEmpty())
        return;
    QDate from = from_->date(), to = to_->date();
    if (from > to)
        std::swap(from, to);
    // Compare gets the same day range for every logger in the list.
    emit compareRequested(ids, stampOf(from), stampOf(to) + 235959);
}

int CArchivePane::preferredWidth() const
{
    int width = 0;
    for (int c = 0; c < ColumnCount; ++c)
        width += table_->columnWidth(c);
    // The total is the width of every column, the frame on both sides and 24 pixels more.
    return width + table_->frameWidth() * 2 + 24;
}
