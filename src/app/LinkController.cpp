// The logger link of the main window and what it asks of the window.
#include "app/LinkController.h"

#include "app/CCommProgressDlg.h"
#include "app/CDSLCom.h"
#include "app/CLoggerView.h"
#include "app/Commands.h"
#include "app/DemoPortDirectory.h"
#include "app/LinkTimerSwitch.h"
#include "app/PaneManager.h"
#include "app/UserDialogs.h"
#include "link/CSerialPort.h"
#include "link/LinkSession.h"
#include "link/PortDirectory.h"
#include "link/QtLinkTimers.h"
#include "logdata/limits/ThresholdLimits.h"
#include "panes/CPropertiesPane.h"


// Builds the link bottom up: the session takes the transport, the timer switch and the port
// directory by reference, and the presenter takes the session, so each is made before the one that
// holds it; the window object is all three of the presenter's roles at once.
LinkController::LinkController(LogDocument& document, const QString& programFolder, const QString& demoDevice, double timerScale, QWidget& window,
                               IUserDialogs& dialogs, CLoggerView& view)
    : document_(document), programFolder_(programFolder), window_(window), dialogs_(dialogs), view_(view)
{
    // Made hidden once here and reused; ShowProgress and HideProgress only show and hide it.
    progress_ = new CCommProgressDlg(&window_);
    progress_->hide();

    serial_ = std::make_unique<CSerialPort>();
    // An empty demoDevice means the real port directory; otherwise the demo directory offers that
    // one device.
    if (demoDevice.isEmpty())
        ports_ = std::make_unique<PortDirectory>();
    else
        ports_ = std::make_unique<DemoPortDirectory>(demoDevice);
    windowTimers_ = std::make_unique<QtLinkTimers>(timerScale);
    // The session is given the switch rather than the window timers, so UseLinkTimers can swap in
    // other timers without rebuilding the session.
    timers_ = std::make_unique<LinkTimerSwitch>(*windowTimers_);
    link_ = std::make_unique<LinkSession>(*serial_, *timers_, *ports_);
    presenter_ = std::make_unique<LinkPresenter>(*link_, document_, programFolder_, *this, *this, *this);
    presenter_->SetListener(this);
    // Wired only once the session exists: from here received chunks and timer ticks, with their
    // id, reach the session.
    serial_->SetReceiver(link_.get());
    windowTimers_->SetCallback([this](int id) { link_->OnLinkTimer(id); });
}

void LinkController::AttachPanes(PaneManager& panes)
{
    panes_ = &panes;
    // The setup pane's buttons run the session's exchanges; a pane first
    // made while a logger is connected starts with its buttons enabled.
    connect(panes_, &PaneManager::paneAttached, this, [this](pane::Id id, QWidget* w) {
        // Fires for every pane made; only the Setup pane, and only when it is a CPropertiesPane,
        // gets its buttons wired.
        auto* setup = qobject_cast<CPropertiesPane*>(w);
        if (id != pane::SetupId || !setup)
            return;
        connect(setup, &CPropertiesPane::readSetupRequested, this, [this] { Run(Command::ReadSetup); });
        connect(setup, &CPropertiesPane::writeSetupRequested, this, [this] { Run(Command::WriteSetup); });
        connect(setup, &CPropertiesPane::setClockRequested, this, [this] { Run(Command::SetClock); });
        setup->EnableLoggerButtons(link_->connected());
    });
}

LinkController::~LinkController()
{
    // The transport stops its worker before the link logic it hands chunks to
    // goes away; the timers go before the link as well.
    serial_->SetReceiver(nullptr);
    serial_.reset();
    // The callback is emptied before Use(nullptr) sends the switch back to the window timers, so
    // those timers no longer call into the session.
    windowTimers_->SetCallback({});
    timers_->Use(nullptr);
    // The presenter is detached and destroyed here; the session, the timers and the directory
    // follow by member order, in reverse of their declaration.
    presenter_->SetListener(nullptr);
    presenter_.reset();
}

CCommProgressDlg* LinkController::progressWindow() const
{
    return progress_;
}

void LinkController::UseLinkTimers(ILinkTimers* timers)
{
    timers_->Use(timers);
}

void LinkController::Run(Command command)
{
    // The Setup pane's buttons call Run without passing the menu's enabling rules, so the pause is
    // checked here as well.
    if (link_->pausing())
        return;
    switch (command) {
    case Command::Connect: link_->Connect(); break;
    case Command::Disconnect: link_->Disconnect(); break;
    case Command::ReadSetup: link_->ReadSetup(); break;
    case Command::WriteSetup: link_->WriteSetup(); break;
    case Command::SetClock: link_->SetClock(); break;
    // Download and erase go through the presenter; the other commands go straight to the session.
    case Command::Download: presenter_->Download(); break;
    case Command::EraseAll: presenter_->EraseAll(); break;
    }
}

void LinkController::OnDownloadEnded(const DownloadOutcome& outcome)
{
    // An outcome without a saved path emits nothing.
    if (!outcome.savedPath.isEmpty())
        emit downloadSaved(outcome.savedPath);
}

void LinkController::OnLinkStateChanged()
{
    emit stateChanged();
}

// ---------------------------------------------------------------- messages

void LinkController::ShowMessage(const QString& text)
{
    // The prompts forward to the dialogs with the main window as parent; the update calls carry no
    // parent and reach the dialog already running.
    dialogs_.ShowMessage(&window_, text);
}

void LinkController::RunProgressMessage(const QString& firstText)
{
    dialogs_.RunProgressMessage(&window_, firstText);
}

void LinkController::UpdateMessage(const QString& text, bool enableButtons)
{
    dialogs_.UpdateMessage(text, enableButtons);
}

void LinkController::RunCancellableProgress(const QString& firstText, std::function<void()> cancel)
{
    dialogs_.RunCancellableProgress(&window_, firstText, std::move(cancel));
}

void LinkController::UpdateProgressLine(const QString& line)
{
    dialogs_.UpdateProgressLine(line);
}

void LinkController::ShowProgress(const QString& text)
{
    progress_->showText(text);
}

void LinkController::HideProgress()
{
    progress_->hide();
}

bool LinkController::AskOkCancel(const QString& text)
{
    return dialogs_.AskOkCancel(&window_, text);
}

bool LinkController::AskYesNo(const QString& text, const QString& caption)
{
    return dialogs_.AskYesNo(&window_, text, caption);
}

int LinkController::ChoosePort(const QStringList& devices, int initialNumber)
{
    return CDSLCom::Choose(&window_, CDSLCom::RecordsFor(devices, ports_->Records()), initialNumber);
}

// ---------------------------------------------------------------- panes

void LinkController::ShowSetupPane()
{
    // A logger has just answered: its thresholds become its alarm limits
    // unless the user chose others for it.
    if (AdoptThresholdsAsLimits(link_->config().thresholds()))
        emit limitsChanged();
    // Before AttachPanes the thresholds are still adopted, but no pane is shown.
    if (panes_)
        panes_->ShowOnlyPane(pane::Setup);
}

void LinkController::EnableLoggerButtons(bool enabled)
{
    // Nothing is done while no panes are attached or the Setup pane has not been made yet.
    if (CPropertiesPane* setup = panes_ ? panes_->setupPane() : nullptr) {
        setup->EnableLoggerButtons(enabled);
        // Connect and Disconnect forget the setup read before: the grid shows
        // no value of a logger that was connected earlier.
        if (!link_->config().setupRead)
            setup->ClearSetupValues();
    }
}

void LinkController::ShowSetupValues()
{
    if (CPropertiesPane* setup = panes_ ? panes_->setupPane() : nullptr)
        setup->ShowSetupValues();
}

void LinkController::ShowFileList()
{
    if (panes_)
        panes_->ShowOnlyPane(pane::FileList);
}

void LinkController::RedrawChartNow()
{
    view_.RedrawChartNow();
}
