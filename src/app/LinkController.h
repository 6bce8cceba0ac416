// The main window's logger link: the serial transport, the port directory,
// the timers and the logger's LinkSession, with LinkPresenter turning the
// session's values into the window's texts, dialogs, panes and open log.
#pragma once

#include "link/LinkPresenter.h"

#include <QObject>
#include <QPointer>

#include <memory>

class LogDocument;
class CCommProgressDlg;
class CLoggerView;
class CSerialPort;
class IUserDialogs;
class LinkSession;
class LinkTimerSwitch;
class PaneManager;
class QtLinkTimers;
class QWidget;

class LinkController : public QObject,
                       public IMessageSink,
                       public ILinkPrompts,
                       public IPaneActions,
                       public ILinkOutcomeListener {
    Q_OBJECT
public:
    // window is the parent of the dialogs and of the progress window.
    // demoDevice, when set, is the one device offered (the demo logger).
    // timerScale runs the link's periods shorter (tests only; 1 is real time).
    // A finished download becomes document's open log, saved in programFolder.
    LinkController(LogDocument& document, const QString& programFolder, const QString& demoDevice, double timerScale, QWidget& window,
                   IUserDialogs& dialogs, CLoggerView& view);
    // The transport stops before the session it hands chunks to goes away.
    ~LinkController() override;

    // The panes the link's outcomes show; made after the link, since the
    // Setup pane edits the session's setup.
    void AttachPanes(PaneManager& panes);

    LinkSession& link() const { return *link_; }
    IPortDirectory& portDirectory() const { return *ports_; }
    CCommProgressDlg* progressWindow() const;
    // Hands the link's timers to a replacement (tests drive the time-outs by
    // hand); nullptr goes back to the window timers.
    void UseLinkTimers(ILinkTimers* timers);
    // Runs a logger command; nothing while the link pauses after a
    // connection ended.
    enum class Command { Connect, Disconnect, ReadSetup, WriteSetup, SetClock, Download, EraseAll };
    void Run(Command command);

    // IMessageSink
    void ShowMessage(const QString& text) override;
    void RunProgressMessage(const QString& firstText) override;
    void UpdateMessage(const QString& text, bool enableButtons) override;
    void RunCancellableProgress(const QString& firstText, std::function<void()> cancel) override;
    void UpdateProgressLine(const QString& line) override;
    void ShowProgress(const QString& text) override;
    void HideProgress() override;

    // ILinkPrompts
    bool AskOkCancel(const QString& text) override;
    bool AskYesNo(const QString& text, const QString& caption) override;
    // The directory knows more of each device than its path: the list shows it.
    int ChoosePort(const QStringList& devices, int initialNumber) override;

    // IPaneActions
    void ShowSetupPane() override;
    void EnableLoggerButtons(bool enabled) override;
    void ShowSetupValues() override;
    void ShowFileList() override;
    void RedrawChartNow() override;

    // ILinkOutcomeListener: the outcomes were shown as messages already; a
    // saved download is passed on as downloadSaved, a change of the
    // session's state as stateChanged.
    void OnExchangeEnded(const ExchangeOutcome& outcome) override { emit exchangeEnded(outcome); }
    void OnDownloadEnded(const DownloadOutcome& outcome) override;
    void OnLinkStateChanged() override;

signals:
    // What the enabling rules read of the link changed: connected, the
    // active command or the pause after a connection.
    void stateChanged();
    // A logger's thresholds became its alarm limits.
    void limitsChanged();
    // A download was saved as path (its result has been shown).
    void downloadSaved(const QString& path);
    // An exchange with the logger ended (its result has been shown).
    void exchangeEnded(const ExchangeOutcome& outcome);

private:
    LogDocument& document_;
    const QString& programFolder_;
    QWidget& window_;
    IUserDialogs& dialogs_;
    PaneManager* panes_ = nullptr;
    CLoggerView& view_;
    QPointer<CCommProgressDlg> progress_;

    std::unique_ptr<CSerialPort> serial_;
    std::unique_ptr<IPortDirectory> ports_;
    std::unique_ptr<QtLinkTimers> windowTimers_;
    std::unique_ptr<LinkTimerSwitch> timers_;
    std::unique_ptr<LinkSession> link_;
    std::unique_ptr<LinkPresenter> presenter_;
};
