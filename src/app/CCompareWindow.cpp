// The compare window.
#include "app/CCompareWindow.h"

#include "app/CCompareView.h"
#include "app/UserDialogs.h"
#include "compare/CompareExports.h"
#include "compare/CompareTime.h"
#include "compare/MappingReport.h"
#include "formats/CsvExport.h"
#include "formats/PdfReport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

CCompareWindow::CCompareWindow(std::unique_ptr<CompareSession> session, IUserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), session_(std::move(session)), dialogs_(dialogs)
{
    // Closing the window deletes it, and with it the session it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new CCompareView(central);
    notes_ = new QPlainTextEdit(central);
    notes_->setReadOnly(true);
    // The notes box grows to at most five text lines; the stretch factor below gives the chart all
    // the remaining height.
    notes_->setMaximumHeight(fontMetrics().lineSpacing() * 5);
    layout->addWidget(view_, 1);
    layout->addWidget(notes_);
    setCentralWidget(central);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    auto* readout = new QLabel(this);
    statusBar()->addPermanentWidget(readout);
    connect(view_, &CCompareView::readoutChanged, readout,
            [readout](const QString& text) { readout->setText(text.section(QStringLiteral("   "), 0, 0)); });
    connect(view_, &CCompareView::zoomRequested, this, &CCompareWindow::ZoomTo);
    connect(view_, &CCompareView::originalViewRequested, this, &CCompareWindow::ShowOriginalView);

    // One row per command; Close has no member to run and is wired to QWidget::close instead.
    const struct {
        Command command;
        const char* text;
        void (CCompareWindow::*run)();
    } commands[] = {
        {SavePng, "Save To PNG...", &CCompareWindow::ExportPng},
        {SavePdf, "Save To PDF...", &CCompareWindow::ExportPdf},
        {SaveCsv, "Save To CSV...", &CCompareWindow::ExportCsv},
        {MappingReport, "Mapping Report...", &CCompareWindow::ExportMappingReport},
        {OriginalView, "Original View(100%)", &CCompareWindow::ShowOriginalView},
        {Close, "Close", nullptr},
    };
    for (const auto& c : commands) {
        QAction* a = new QAction(QString::fromLatin1(c.text), this);
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        else
            connect(a, &QAction::triggered, this, &QWidget::close);
        // actions_ is indexed by Command and sized Close + 1, so every command has a slot, filled
        // here before the menus and the tool bar read them.
        actions_[c.command] = a;
    }
    QMenu* file = menuBar()->addMenu(QStringLiteral("File(&F)"));
    file->addActions({actions_[SavePng], actions_[SavePdf], actions_[SaveCsv]});
    file->addSeparator();
    file->addAction(actions_[MappingReport]);
    file->addSeparator();
    file->addAction(actions_[Close]);
    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("View(&V)"));
    viewMenu->addAction(actions_[OriginalView]);
    QToolBar* bar = addToolBar(QStringLiteral("Compare"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({actions_[MappingReport], actions_[SavePng], actions_[SavePdf], actions_[SaveCsv],
                     actions_[OriginalView]});
    resize(1200, 760);
    Refresh();
}

CCompareWindow::~CCompareWindow() = default;

void CCompareWindow::Refresh()
{
    const Comparison& c = session_->comparison();
    // The view is given the address of the session's comparison, which lives as long as session_;
    // each zoom or original view calls Refresh again so the view drops its old chart.
    view_->SetComparison(&c);
    QStringList notes;
    for (const CompareNote& note : c.notes)
        notes << note.text;
    notes_->setPlainText(notes.join(QLatin1Char('\n')));
    // With no notes the box is hidden and the chart takes the whole height.
    notes_->setVisible(!notes.isEmpty());
    // For example three loggers give "Compare: <kind> of 3 loggers" and one gives "of 1 logger".
    setWindowTitle(QStringLiteral("Compare: %1 of %2 logger%3")
                       .arg(c.KindName())
                       .arg(c.loggers.size())
                       .arg(c.loggers.size() == 1 ? QString() : QStringLiteral("s")));
    status_->setText(c.empty() ? QStringLiteral("No logger to compare.")
                               : QStringLiteral("%1 to %2, grid %3%4")
                                     .arg(SecondsText(c.first), SecondsText(c.last), SpanText(c.gridSeconds),
                                          session_->zoomed() ? QStringLiteral(" (zoomed; Original View shows all)")
                                                             : QString()));
    // The exports and the mapping report need data, so an empty comparison disables them; Original
    // View is offered only while zoomed.
    for (const Command command : {SavePng, SavePdf, SaveCsv, MappingReport})
        actions_[command]->setEnabled(!c.empty());
    actions_[OriginalView]->setEnabled(session_->zoomed());
}

QString CCompareWindow::Choose(const QString& filter)
{
    const QString path = dialogs_.ChooseExportPath(this, filter, exportFolder_);
    // The folder of the last chosen path becomes the starting folder of the next export; a cancel
    // leaves it unchanged.
    if (!path.isEmpty())
        exportFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void CCompareWindow::Saved(const QString& what, const QString& path)
{
    // The message is shown for ten seconds; while it shows, the status bar hides status_ but keeps
    // the permanent read-out label.
    statusBar()->showMessage(QStringLiteral("Saved %1 to %2").arg(what, QDir::toNativeSeparators(path)), 10000);
}

void CCompareWindow::ExportPng()
{
    const QString chosen = Choose(QStringLiteral("PNG picture (*.png)"));
    if (chosen.isEmpty())
        return;
    // The path actually written is the one derived by ComparePngPath from the choice, and that is
    // the path reported as saved.
    const QString path = ComparePngPath(chosen);
    // The picture is drawn at the view's current size and in its font.
    const WriteResult r = ExportComparePng(path, session_->comparison(), view_->size(), view_->font());
    if (!r.ok)
        return dialogs_.ShowMessage(this, r.message);
    Saved(QStringLiteral("the chart"), path);
}

void CCompareWindow::ExportPdf()
{
    const QString chosen = Choose(QStringLiteral("PDF file (*.pdf)"));
    if (chosen.isEmpty())
        return;
    const QString path = PdfExportPath(chosen);
    const WriteResult r = ExportComparePdf(path, session_->comparison());
    if (!r.ok)
        return dialogs_.ShowMessage(this, r.message);
    Saved(QStringLiteral("the chart"), path);
}

void CCompareWindow::ExportCsv()
{
    const QString chosen = Choose(QStringLiteral("CSV file (*.csv)"));
    if (chosen.isEmpty())
        return;
    const QString path = CsvExportPath(chosen);
    const WriteResult r = ExportCompareCsv(path, session_->comparison());
    if (!r.ok)
        return dialogs_.ShowMessage(this, r.message);
    Saved(QStringLiteral("the grid"), path);
}

void CCompareWindow::ExportMappingReport()
{
    const QString chosen = Choose(QStringLiteral("PDF file (*.pdf)"));
    if (chosen.isEmpty())
        return;
    const QString path = PdfExportPath(chosen);
    // The global qualifier calls the free export function rather than this member of the same
    // name, which would call itself.
    const WriteResult r = ::ExportMappingReport(path, session_->comparison(), session_->analysis());
    if (!r.ok)
        return dialogs_.ShowMessage(this, r.message);
    Saved(QStringLiteral("the mapping report"), path);
}

void CCompareWindow::ShowOriginalView()
{
    // Without a zoom there is nothing to undo and nothing is refreshed.
    if (!session_->zoomed())
        return;
    session_->OriginalView();
    Refresh();
}

void CCompareWindow::ZoomTo(qint64 from, qint64 to)
{
    // When the session refuses the span the window keeps its current chart and status.
    if (session_->ZoomTo(from, to))
        Refresh();
}
