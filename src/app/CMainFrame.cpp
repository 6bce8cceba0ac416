// The main window: its status bar, view and drops, and the wiring of its
// command bars, panes and logger link to the document and each other.
#include "app/CMainFrame.h"

#include "app/CAlarmLimitsDlg.h"
#include "app/CCommProgressDlg.h"
#include "app/CCompareDlg.h"
#include "app/CCompareWindow.h"
#include "app/CLoggerApp.h"
#include "app/CLoggerView.h"
#include "app/CStationWindow.h"
#include "app/CommandBars.h"
#include "app/Commands.h"
#include "app/LinkController.h"
#include "app/PaneManager.h"
#include "app/UserDialogs.h"
#include "link/LinkSession.h"
#include "logdata/DateQuery.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "logdata/SettingsFile.h"
#include "logdata/Units.h"
#include "panes/CArchivePane.h"
#include "panes/CDataListPane.h"
#include "panes/CDatePickerDlg.h"
#include "panes/CFileListPane.h"
#include "panes/CSummaryPane.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

#include <algorithm>

namespace {

struct StatusPaneInfo {
    int width;          // 0: stretches over the rest
    const char* text;   // starting text
    const char* icon;   // icon panes show this image and no text
};

constexpr StatusPaneInfo StatusPanes[CMainFrame::StatusPaneCount] = {
    {60, CMainFrame::IdleStatusText, nullptr},
    {16, "", "status-link.png"},
    {80, "Disconnect", nullptr},
    {16, "", "status-clock.png"},
    {120, " 0000-00-00 00:00:00", nullptr},
    {16, "", "status-ch1.png"},
    {60, " 00.0", nullptr},
    {16, "", "status-ch2.png"},
    {60, " 00.0", nullptr},
    {16, "", "status-ch3.png"},
    {150, " 00.0", nullptr},
    {0, "VORNA ELECTRONIC CO., LTD.", nullptr},
};

// The read-out panes and the widest text each can show: a time stamp, or a
// value of "%6.1f" at its widest (-3276.8, a logger's 16-bit tenths) with the
// longest unit text; a file may give any channel any kind.
QString WidestReadoutText(int index, const QFontMetrics& metrics)
{
    if (index == status::Time) {
        QChar digit = QLatin1Char('0');
        for (char d = '1'; d <= '9'; ++d)
            if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(digit))
                digit = QLatin1Char(d);
        return QStringLiteral(" %1%1%1%1-%1%1-%1%1 %1%1:%1%1:%1%1").arg(digit);
    }
    if (index != status::Channel1 && index != status::Channel2 && index != status::Channel3)
        return {};
    QString widest;
    for (int kind = 0; kind <= 8; ++kind) {
        for (uint8_t celsius : {uint8_t(0), uint8_t(1)}) {
            const QString text =
                QString::asprintf("%6.1f %s", -3276.8, UnitText(int8_t(kind), celsius).c_str());
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                widest = text;
        }
    }
    return widest;
}

// A status-bar pane sized from the font it is drawn in, measured whenever the
// layout asks: a font or a screen scale that changes after the window was
// made resizes the pane with it. Text panes ask for their widest text; when
// the window is too narrow for every pane they give way down to what they
// must show (the connection state, a whole time stamp, a short value),
// rather than being drawn over their neighbours.
class StatusPaneLabel : public QLabel {
public:
    StatusPaneLabel(int index, QWidget* parent) : QLabel(parent), index_(index)
    {
        const bool icon = StatusPanes[index].icon != nullptr;
        const bool stretches = StatusPanes[index].width == 0;
        setSizePolicy(icon ? QSizePolicy::Fixed : stretches ? QSizePolicy::Preferred : QSizePolicy::Maximum,
                      QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        return QSize(CMainFrame::StatusPaneWidth(index_, fontMetrics()), QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override
    {
        return QSize(leastWidth(), QLabel::minimumSizeHint().height());
    }

private:
    // The least a pane may shrink to: icons not at all; the prompts and the
    // maker's name entirely; the connection state and the time to their
    // starting texts; a value to its starting text, " 00.0".
    int leastWidth() const
    {
        const StatusPaneInfo& info = StatusPanes[index_];
        if (info.icon)
            return info.width;
        if (index_ == status::Message || info.width == 0)
            return 0;
        constexpr int paddingPx = 8;
        int text = fontMetrics().horizontalAdvance(QString::fromLatin1(info.text));
        if (index_ == status::Connection)
            text = std::max(text, fontMetrics().horizontalAdvance(QStringLiteral("Connected")));
        if (index_ == status::Time)
            text = fontMetrics().horizontalAdvance(WidestReadoutText(index_, fontMetrics()));
        return text + paddingPx;
    }

    int index_;
};

// The command-bar options kept at close: each toolbar's place and visibility.
QStringList ToolBarRecords(const QMainWindow& frame, const QList<QToolBar*>& bars)
{
    QStringList records;
    for (QToolBar* bar : bars)
        records << QStringLiteral("%1 area=%2 visible=%3")
                       .arg(bar->objectName())
                       .arg(int(frame.toolBarArea(bar)))
                       .arg(bar->isVisible() ? 1 : 0);
    return records;
}

}  // namespace

CMainFrame::CMainFrame(CLoggerApp& app, IUserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), app_(app), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tessaview.png")));
    setAcceptDrops(true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    bars_ = new CommandBars(*this, [this] { return commandState(); });
    CreateStatusBar();
    view_ = CreateView();
    setCentralWidget(view_);
    link_ = std::make_unique<LinkController>(app_.data().document, app_.data().programFolder, app_.demoDevice(), app_.options().linkTimerScale, *this,
                                              dialogs_, *view_);
    panes_ = new PaneManager(*this, app_.data().document, app_.data().limits, app_.data().programFolder,
                             link_->link().config());
    link_->AttachPanes(*panes_);
    archive_ = std::make_unique<ArchiveController>(app_.logFiles(), app_.data().programFolder, dialogs_, *this);
    report_ = std::make_unique<ReportPrinter>(app_.data().document, *panes_, &app_.data().limits);
    exports_ = std::make_unique<ChartExportCommands>(app_.data().document, *this, &app_.data().limits);

    connect(bars_, &CommandBars::commandTriggered, this, &CMainFrame::OnCommand);
    connect(bars_, &CommandBars::recentFileTriggered, this, [this](const QString& path) { app_.logFiles().Open(path); });
    connect(bars_, &CommandBars::focusCycleRequested, this, &CMainFrame::FocusNextPane);
    connect(bars_, &CommandBars::connectionTextChanged, this, [this](const QString& text) { setPaneText(status::Connection, text); });
    connect(panes_, &PaneManager::paneAttached, this, &CMainFrame::PaneAttached);
    // The window of the File List pane is made with the docks.
    if (QWidget* list = panes_->paneWindow(pane::FileListId))
        PaneAttached(pane::FileListId, list);
    connect(link_.get(), &LinkController::limitsChanged, this, &CMainFrame::LimitsChanged);
    // The enabling rules run when what they read changes: the link's state
    // here, the open log (CreateView), the recent list (RebuildRecentMenu)
    // and after every command.
    connect(link_.get(), &LinkController::stateChanged, this, &CMainFrame::UpdateCommandUI);
    // Each saved download goes into the archive right after its file is written.
    connect(link_.get(), &LinkController::downloadSaved, archive_.get(), &ArchiveController::DownloadSaved);
    // Setups written, clocks set and logs erased go into the audit trail.
    connect(link_.get(), &LinkController::exchangeEnded, this, [this](const ExchangeOutcome& outcome) {
        archive_->LoggerExchangeEnded(outcome, link_->link().config());
    });
    // The PDF report prints the acknowledgements and signatures the archive keeps.
    exports_->signOff = [this] { return archive_->SignOffFor(app_.data().store); };
    connect(archive_.get(), &ArchiveController::archiveChanged, this, [this] {
        auto* pane = qobject_cast<CArchivePane*>(panes_->paneWindow(pane::ArchiveId));
        if (pane && panes_->IsPaneOpen(pane::ArchiveId))
            archive_->Refresh(*pane);
    });
    // A log read from a file is compared with what the archive keeps of it.
    connect(&app_.data().document, &LogDocument::changed, this, [this](LogDocument::ChangeKind kind) {
        if (kind == LogDocument::ChangeKind::Opened)
            archive_->CheckOpenFile(app_.data().store);
    });

    DocumentTitleChanged(app_.logFiles().title());
    RebuildRecentMenu();
}

CMainFrame::~CMainFrame()
{
    app_.logFiles().SetHost(nullptr);
    // A window closed by the user kept its settings then, and said so when it
    // could not; one destroyed without closing writes Logger.ini here.
    if (!settingsKept_) {
        app_.settings().portNumber = uint8_t(link_->link().portNumber() & 0xFF);
        app_.WriteSettings();
    }
    link_.reset();
}

void CMainFrame::KeepSettings()
{
    settingsKept_ = true;
    // The port last found or chosen is tried first at the next start.
    app_.settings().portNumber = uint8_t(link_->link().portNumber() & 0xFF);
    QStringList problems;
    const QString ini = app_.WriteSettings();
    if (!ini.isEmpty())
        problems << ini;
    const QString layouts = SaveLayouts();
    if (!layouts.isEmpty())
        problems << layouts;
    if (!problems.isEmpty())
        ShowMessage(problems.join(QStringLiteral("\r\n")));
}

// ---------------------------------------------------------------- parts

void CMainFrame::ShowOnlyPane(pane::Code pane) { panes_->ShowOnlyPane(pane); }
void CMainFrame::CloseAllPanes() { panes_->CloseAllPanes(); }
void CMainFrame::FocusNextPane(bool forward) { panes_->FocusNextPane(forward, view_); }
void CMainFrame::RefreshSummary() { panes_->RefreshSummary(); }

void CMainFrame::UpdateCommandUI() { bars_->UpdateCommandUI(); }
void CMainFrame::RebuildRecentMenu() { bars_->RebuildRecentMenu(app_.recentFiles()); }

CommandState CMainFrame::commandState() const
{
    CommandState s;
    // The command bars are made before the link; until then nothing is connected.
    if (link_) {
        s.connected = link_->link().connected();
        s.activeCommand = link_->link().activeCommand();
        s.pausing = link_->link().pausing();
    }
    s.stationRunning = station_ && station_->running();
    s.recordCount = app_.data().store.recordCount;
    s.recentHasFile = !app_.recentFiles().isEmpty();
    return s;
}

void CMainFrame::PaneAttached(pane::Id paneId, QWidget* window)
{
    if (auto* list = qobject_cast<CFileListPane*>(window); list && paneId == pane::FileListId) {
        list->setMessageSink(link_.get());
        list->setDeleteConfirmation([this](const QString& text) { return dialogs_.ConfirmOkCancel(this, text); });
        connect(list, &CFileListPane::openLogRequested, this, &CMainFrame::OpenFromFileList);
        connect(list, &CFileListPane::logRenamed, this, &CMainFrame::OpenLogRenamed);
        connect(list, &CFileListPane::logDeleted, this, [this](const QString& name) {
            archive_->FileDeleted(app_.data().logFilePath(name));
            if (IsOpenLog(name))
                app_.logFiles().SetTitle(OpenLogTitle(app_.data().store));
        });
    } else if (auto* summary = qobject_cast<CSummaryPane*>(window); summary && paneId == pane::SummaryId) {
        summary->acknowledgementsOf = [this] { return archive_->AcknowledgementsOf(app_.data().store); };
        connect(summary, &CSummaryPane::acknowledgeRequested, this, [this, summary](int index) {
            if (index < 0 || size_t(index) >= summary->summary().alarms.size())
                return;
            const AlarmResult alarm = summary->summary().alarms[size_t(index)];
            if (archive_->AcknowledgeAlarm(app_.data().store, alarm, summary->AlarmDescription(alarm)))
                RefreshSummary();
        });
        summary->Recompute();
    } else if (auto* query = qobject_cast<CDatePickerDlg*>(window); query && paneId == pane::QueryId) {
        connect(query, &CDatePickerDlg::queryRequested, this, &CMainFrame::RunDateQuery);
    } else if (auto* archive = qobject_cast<CArchivePane*>(window); archive && paneId == pane::ArchiveId) {
        connect(archive, &CArchivePane::openSeriesRequested, archive_.get(), &ArchiveController::OpenSeries);
        connect(archive, &CArchivePane::refreshRequested, this, [this, archive] { archive_->Refresh(*archive); });
        connect(archive, &CArchivePane::compareRequested, this, [this](const QList<QByteArray>& ids, qint64 from, qint64 to) {
            ShowComparison(ArchiveController::CompareRequestFor(ids, from, to));
        });
    }
}

// ---------------------------------------------------------------- commands

CLoggerView* CMainFrame::CreateView()
{
    auto* view = new CLoggerView(app_.data().document, app_.data().limits, this);
    connect(view, &CLoggerView::documentTitleChanged, this,
            [this](const QString& t) { app_.logFiles().SetTitle(t); });
    connect(view, &CLoggerView::readoutChanged, this,
            [this](const QString& time, const QString& ch1, const QString& ch2, const QString& ch3) {
                setPaneText(status::Time, time);
                setPaneText(status::Channel1, ch1);
                setPaneText(status::Channel2, ch2);
                setPaneText(status::Channel3, ch3);
            });
    connect(view, &CLoggerView::reloadRequested, this, &CMainFrame::ReloadWholeLog);
    // The view and the record list follow every change of the open log by
    // themselves; the summary, the read-out and the enabled commands follow
    // it here.
    connect(&app_.data().document, &LogDocument::changed, this, [this] {
        RefreshSummary();
        ClearReadout();
        UpdateCommandUI();
    });
    return view;
}

void CMainFrame::OnCommand(int id)
{
    // The link pauses after a connection ended: a command started now would
    // run on a transport already shut down, so the logger commands wait.
    if (link_->link().pausing() && CommandRules::IsLoggerCommand(id))
        return;
    emit commandRun(id);
    for (const ExportCommand& save : ExportCommands)
        if (save.command == id)
            exports_->Export(save.kind);
    switch (id) {
    case cmd::New:
        app_.logFiles().New();
        break;
    case cmd::Open: {
        const QString path = ChooseFile(false);
        if (!path.isEmpty())
            app_.logFiles().Open(path);
        break;
    }
    case cmd::SaveAs: {
        const QString path = ChooseFile(true);
        if (!path.isEmpty() && app_.logFiles().SaveAs(path))
            app_.AddToRecentFileList(path);
        break;
    }
    case cmd::Exit:
        close();
        break;
    case cmd::PrintSetup: {
        QPageSetupDialog dialog(printer(), this);
        dialog.exec();
        break;
    }
    case cmd::Print:
        PrintReport();
        break;
    case cmd::PrintPreview:
        PreviewReport();
        break;
    case cmd::OpenLogFolder:
        OpenLogFolder();
        break;
    case cmd::Connect:
        // A new connection empties the chart: an unsaved download is asked about first.
        if (app_.logFiles().MayCloseOpenLog())
            link_->Run(LinkController::Command::Connect);
        break;
    case cmd::Disconnect:
        link_->Run(LinkController::Command::Disconnect);
        break;
    case cmd::Setup:
        ShowOnlyPane(pane::Setup);
        break;
    case cmd::Download:
        // A new download takes the place of the open log: an unsaved one is
        // asked about first. Returns once the user has closed the message
        // dialog of the download.
        if (app_.logFiles().MayCloseOpenLog())
            link_->Run(LinkController::Command::Download);
        break;
    case cmd::DeleteAll:
        link_->Run(LinkController::Command::EraseAll);
        break;
    case cmd::ReceivingStation:
        ShowStation();
        break;
    case cmd::FileList:
        ShowOnlyPane(pane::FileList);
        break;
    case cmd::DataList:
        ShowOnlyPane(pane::DataList);
        break;
    case cmd::Query:
        ShowOnlyPane(pane::Query);
        break;
    case cmd::Summary:
        ShowOnlyPane(pane::Summary);
        break;
    case cmd::AlarmLimits:
        EditAlarmLimits();
        break;
    case cmd::Compare:
        OpenCompare();
        break;
    case cmd::ArchivePane:
        // The archive is read again each time the pane is brought up.
        ShowOnlyPane(pane::Archive);
        if (auto* archive = qobject_cast<CArchivePane*>(panes_->paneWindow(pane::ArchiveId))) {
            archive_->Refresh(*archive);
            panes_->ShowOnlyPane(pane::Archive);  // wide enough for what it now shows
        }
        break;
    case cmd::ArchiveLocation:
        archive_->ChooseLocation();
        break;
    case cmd::SignReport:
        archive_->SignOpenLog(app_.data().store);
        break;
    case cmd::AuditTrail:
        archive_->ShowAuditTrail();
        break;
    case cmd::OriginalView:
        ReloadWholeLog();
        break;
    case cmd::About:
        app_.ShowAbout(this);
        break;
    case cmd::ContextHelp:
        QWhatsThis::enterWhatsThisMode();
        break;
    case cmd::Help:
        ShowHelp();
        break;
    default:
        break;
    }
    UpdateCommandUI();
}

QPrinter* CMainFrame::printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The analysis report is a landscape page.
        printer_->setPageOrientation(QPageLayout::Landscape);
    }
    return printer_.get();
}

void CMainFrame::PrintReport()
{
    QPrinter& p = *printer();
    if (!dialogs_.RunPrintDialog(this, p))
        return;
    const ReportPrinter::JobResult result = report_->PrintJob(p);
    if (result != ReportPrinter::JobResult::Printed)
        ShowMessage(ReportPrinter::JobMessage(result, p));
}

void CMainFrame::PreviewReport()
{
    QPrintPreviewDialog dialog(printer(), this);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { report_->PaintPreview(*p); });
    // Every page is drawn landscape, so the portrait choice would only redraw
    // the same page.
    for (QAction* a : dialog.findChildren<QAction*>())
        if (a->text() == QLatin1String("Portrait"))
            a->setEnabled(false);
    dialog.exec();
    report_->EndPrinting();
}

void CMainFrame::ReloadWholeLog()
{
    app_.logFiles().Reload();
}

QString CMainFrame::ChooseExportPath(const QString& filter)
{
    const QString path = dialogs_.ChooseExportPath(this, filter, exportFolder_);
    if (!path.isEmpty())
        exportFolder_ = QFileInfo(path).absolutePath();
    return path;
}

QSize CMainFrame::ChartSize() const
{
    return view_->size();
}

QFont CMainFrame::ChartFont() const
{
    return view_->font();
}

QString CMainFrame::ChooseFile(bool save)
{
    return dialogs_.ChooseLogFile(this, save, app_.data().logFolder(), save ? SuggestedSaveName() : QString());
}

QString CMainFrame::SuggestedSaveName() const
{
    // The file name without the title's marks; none for the new, empty document.
    const LogStore& store = app_.data().store;
    if (app_.logFiles().title().trimmed().isEmpty())
        return {};
    // The whole records of a damaged file go beside it, not over it.
    if (store.damagedFile)
        return QFileInfo(store.currentLogName).completeBaseName() + QStringLiteral("_repaired.logu");
    return store.currentLogName;
}

void CMainFrame::ShowHelp()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tessaview U Help"),
                    QStringLiteral("Connect a logger with Logger > Connect; its setup appears in the Setup pane.\n"
                                   "Download saves the logger's records as a .logu file in the Logfiles folder and shows "
                                   "them as a chart.\n"
                                   "Double-click a file in the File List to open it; drag across the chart to zoom and "
                                   "right-click it to see the whole log again.\n"
                                   "Shift+F1, then click an item, tells what that item does."),
                    QMessageBox::Ok, this);
    box.exec();
}

void CMainFrame::OpenLogFolder()
{
    // The folder is made at start-up; made again when it has gone since, so
    // that there is a folder to show.
    const QString folder = app_.data().logFolder();
    QDir().mkpath(folder);
    if (!dialogs_.ShowFolder(QUrl::fromLocalFile(folder)))
        dialogs_.ShowMessage(this, QStringLiteral("No file manager could show the log folder.\r\nYour logs are in %1")
                                       .arg(QDir::toNativeSeparators(folder)));
}

// ---------------------------------------------------------------- status bar

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < StatusPaneCount; ++i) {
        const StatusPaneInfo& info = StatusPanes[i];
        auto* label = new StatusPaneLabel(i, bar);
        label->setObjectName(QStringLiteral("statusPane%1").arg(i));
        if (info.icon) {
            label->setPixmap(QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(info.icon)).pixmap(16, 16));
            label->setAlignment(Qt::AlignCenter);
        } else {
            label->setText(QString::fromLatin1(info.text));
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // All panes are permanent: the prompts go to pane 0 (see event()),
        // so a prompt never hides the read-out.
        bar->addPermanentWidget(label, info.width > 0 ? 0 : 1);
        statusPanes_[i] = label;
    }
}

void CMainFrame::ClearReadout()
{
    // The record last read out may be gone or elsewhere in the new chart: the
    // panes show their starting texts until the pointer next moves over it.
    for (int index : {4, 6, 8, 10})
        setPaneText(index, QString::fromLatin1(StatusPanes[index].text));
}

int CMainFrame::StatusPaneWidth(int index, const QFontMetrics& metrics)
{
    if (index < 0 || index >= StatusPaneCount)
        return 0;
    const StatusPaneInfo& info = StatusPanes[index];
    if (info.width <= 0)
        return 0;
    // At least the original width; a pane grows to show its starting text
    // and, for the read-out, its widest value whole in the font in use.
    constexpr int paddingPx = 8;
    int needed = metrics.horizontalAdvance(QString::fromLatin1(info.text));
    needed = std::max(needed, metrics.horizontalAdvance(WidestReadoutText(index, metrics)));
    return std::max(info.width, needed + paddingPx);
}

void CMainFrame::setPaneText(int index, const QString& text)
{
    if (QLabel* l = statusPane(index); l && l->text() != text)
        l->setText(text);
}

QString CMainFrame::paneText(int index) const
{
    const QLabel* l = statusPane(index);
    return l ? l->text() : QString();
}

QLabel* CMainFrame::statusPane(int index) const
{
    return index >= 0 && index < StatusPaneCount ? statusPanes_[index] : nullptr;
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        // Prompts show in the message pane; an empty tip brings back the idle text.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        setPaneText(status::Message, tip.isEmpty() ? QString::fromLatin1(IdleStatusText) : tip);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::LimitsChanged()
{
    app_.data().limits.Reload();
    view_->InvalidateChart();
    if (auto* list = qobject_cast<CDataListPane*>(panes_->paneWindow(pane::DataListId)))
        list->LimitsChanged();
    RefreshSummary();
}

void CMainFrame::EditAlarmLimits()
{
    AppData& data = app_.data();
    const LogStore& store = data.store;
    if (store.recordCount == 0)
        return;
    const QByteArray id = data.limits.loggerId();
    const QString logger =
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(store.loggerName),
                                      QString::fromLatin1(store.loggerId, qsizetype(qstrnlen(store.loggerId, 10))));
    CAlarmLimitsDlg dialog(logger, RuleChannelsOf(store), data.limits.get(), this);
    dialog.messageSink = [this](const QString& text) { ShowMessage(text); };
    if (dialog.exec() != QDialog::Accepted)
        return;
    const LogLimits before = data.limits.get();
    const QString problem = SaveLimits(id, dialog.limits(), true);
    archive_->LimitsChanged(id, before, dialog.limits());
    LimitsChanged();
    // The limits apply for as long as the program runs, kept or not.
    if (!problem.isEmpty())
        ShowMessage(problem);
}

void CMainFrame::OpenCompare()
{
    CCompareDlg dialog(LogFolderPath(app_.data().programFolder), this);
    dialog.messageSink = [this](const QString& text) { ShowMessage(text); };
    archive_->OfferLoggers(dialog);
    if (dialog.exec() == QDialog::Accepted)
        ShowComparison(dialog.request());
}

CCompareWindow* CMainFrame::ShowComparison(const CompareRequest& request)
{
    CompareOptions options = request.options;
    options.keptLimits = [](const QByteArray& id) { return LoadLimits(id); };
    SeriesInput input = LoadLogFiles(request.paths);
    archive_->AddSeries(request.loggers, options.from, options.to, input);
    auto session = std::make_unique<CompareSession>(std::move(input), options);
    const Comparison& c = session->comparison();
    if (c.empty()) {
        QStringList lines{QStringLiteral("There is no %1 record to compare.").arg(c.KindName().toLower())};
        for (const CompareNote& note : c.notes)
            lines << note.text;
        ShowMessage(lines.join(QStringLiteral("\r\n")));
        return nullptr;
    }
    auto* window = new CCompareWindow(std::move(session), dialogs_, this);
    window->show();
    return window;
}

CStationWindow* CMainFrame::ShowStation()
{
    if (!station_) {
        CStationWindow::Context context;
        context.programFolder = app_.data().programFolder;
        context.archive = [this] { return archive_->location(); };
        station_ = new CStationWindow(std::move(context), this);
        connect(station_, &CStationWindow::runningChanged, this, [this] { bars_->UpdateCommandUI(); });
    }
    station_->show();
    station_->raise();
    return station_;
}

// ---------------------------------------------------------------- document

void CMainFrame::ShowMessage(const QString& text)
{
    dialogs_.ShowMessage(this, text);
}

void CMainFrame::RedrawChartNow()
{
    view_->RedrawChartNow();
}

void CMainFrame::RepaintView()
{
    view_->InvalidateChart();
}

void CMainFrame::DocumentTitleChanged(const QString& title)
{
    // The framework's caption: the document title before the program's.
    setWindowTitle(title + QStringLiteral(" - ") + QString::fromLatin1(CLoggerApp::WindowTitle));
}

bool CMainFrame::IsOpenLog(const QString& fileName) const
{
    const QString open = app_.data().store.currentLogPath;
    if (open.isEmpty() || fileName.isEmpty())
        return false;
    const auto clean = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    return clean(open) == clean(app_.data().logFilePath(fileName));
}

void CMainFrame::OpenLogRenamed(const QString& oldName, const QString& newName)
{
    // The File menu's recent entry goes on opening the file under its new name.
    app_.RenameInRecentFileList(app_.data().logFilePath(oldName), app_.data().logFilePath(newName));
    // The archive's downloads of that file follow it, so that a check finds it.
    archive_->FileRenamed(app_.data().logFilePath(oldName), app_.data().logFilePath(newName));
    if (!IsOpenLog(oldName))
        return;
    // The open log follows its file, so reading it again still works.
    app_.data().document.Rename(newName, app_.data().logFilePath(newName));
    app_.logFiles().SetTitle(OpenLogTitle(app_.data().store));
}

LogFileCommands::Host::UnsavedAnswer CMainFrame::AskAboutUnsavedLog(const QString& text)
{
    return dialogs_.AskAboutUnsavedLog(this, text);
}

QString CMainFrame::ChooseSavePath()
{
    return ChooseFile(true);
}

bool CMainFrame::AskYesNo(const QString& text)
{
    return dialogs_.AskYesNo(this, text, QString::fromLatin1(CLoggerApp::ApplicationTitle));
}

void CMainFrame::OpenFromFileList(const QString& fileName)
{
    app_.logFiles().Open(app_.data().logFilePath(fileName), LogDocument::OpenSource::LogList);
}

void CMainFrame::RunDateQuery(int fromDate, int toDate)
{
    // The whole log first, then its range.
    if (!app_.logFiles().Reload())
        return;
    if (!app_.data().document.NarrowToDates(fromDate, toDate)) {
        // The store keeps the whole log read above.
        dialogs_.ShowWarning(this, QString::fromUtf8(NoMatchedDataMessage));
        return;
    }
    RedrawChartNow();
}

// ---------------------------------------------------------------- close

QString CMainFrame::SaveLayouts()
{
    QSettings settings(QString::fromLatin1(CLoggerApp::SettingsOrganization),
                       QString::fromLatin1(CLoggerApp::ApplicationTitle));
    // Kept for the record only: every start builds the arrangement afresh.
    settings.setValue(QStringLiteral("CommandBars"), ToolBarRecords(*this, bars_->toolBars()));
    settings.setValue(QStringLiteral("NormalLayout"), saveState());
    return ::KeepSettings(settings);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // A running station finishes the loggers in hand first (a download in
    // hand is saved as a partial one rather than lost with the window); the
    // window closes once it has stopped.
    if (station_ && station_->runner()) {
        if (!closeAfterStation_) {
            closeAfterStation_ = true;
            connect(station_, &CStationWindow::runningChanged, this, [this](bool running) {
                if (!running)
                    close();
            });
        }
        station_->Stop();
        e->ignore();
        return;
    }
    // An unsaved download is not closed without the user's word.
    if (!app_.logFiles().MayCloseOpenLog()) {
        e->ignore();
        return;
    }
    KeepSettings();
    e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) {
                e->acceptProposedAction();
                return;
            }
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    // Each dropped file is opened as the document in turn; the last one stays.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            app_.logFiles().Open(url.toLocalFile());
    e->acceptProposedAction();
}
