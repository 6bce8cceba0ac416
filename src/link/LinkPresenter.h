// What the window makes of a logger session's values: the message dialog's
// and the progress window's texts, the questions put to the user, the panes,
// and the open log (a download becomes the document's, saved and announced).
// Widget-free: the window gives it its dialogs and panes behind the small
// interfaces below, the tests give it recorders.
#pragma once

#include "link/EraseQuestion.h"
#include "link/LinkSession.h"
#include "link/MessageSink.h"

#include <QString>
#include <QStringList>

class LogDocument;

// The questions put to the user; each returns when the user has answered.
class ILinkPrompts {
public:
    virtual ~ILinkPrompts() = default;
    // Modal OK/Cancel question; true only for OK.
    virtual bool AskOkCancel(const QString& text) = 0;
    // Standard Yes/No message box; true only for Yes.
    virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
    // The user's choice among several devices (at most 16 are offered), given
    // by path. Returns the 1-based number chosen, or 0 when cancelled.
    virtual int ChoosePort(const QStringList& devices, int initialNumber) = 0;
};

// What the link's outcomes ask of the panes and the chart.
class IPaneActions {
public:
    virtual ~IPaneActions() = default;
    virtual void ShowSetupPane() = 0;                 // only the Setup pane, with the focus
    virtual void EnableLoggerButtons(bool enabled) = 0;
    virtual void ShowSetupValues() = 0;               // refill the setup pane from the session's setup
    virtual void ShowFileList() = 0;                  // only the File List pane, refreshed
    virtual void RedrawChartNow() = 0;                // draw the store at once, set the title
};

// Hears how every exchange and every download ended, as values, after the
// user has been shown its text.
class ILinkOutcomeListener {
public:
    virtual ~ILinkOutcomeListener() = default;
    virtual void OnExchangeEnded(const ExchangeOutcome& outcome) = 0;
    // With the save's result filled in.
    virtual void OnDownloadEnded(const DownloadOutcome& outcome) = 0;
    // connected(), activeCommand() or pausing() of the session has changed;
    // called once per change, before any message that change brings.
    virtual void OnLinkStateChanged() {}
};

// Observes one session (it sets itself as the session's observer).
class LinkPresenter : public ILinkObserver {
public:
    // programFolder (ending with a separator) is read when a download is saved.
    LinkPresenter(LinkSession& session, LogDocument& document, const QString& programFolder, IMessageSink& messages,
                  IPaneActions& panes, ILinkPrompts& prompts);
    ~LinkPresenter() override;
    LinkPresenter(const LinkPresenter&) = delete;
    LinkPresenter& operator=(const LinkPresenter&) = delete;

    void SetListener(ILinkOutcomeListener* listener) { listener_ = listener; }

    // The window's Download and Delete All: the request names the open log's
    // logger, as the window's requests always have.
    void Download();
    void EraseAll();

    // What this connection's downloads saved, for the erase question.
    const ConnectionDownloads& downloads() const { return downloads_; }

    // ILinkObserver
    void OnStateChanged(LinkState state) override;
    void OnProgress(const LinkProgress& progress) override;
    int Answer(const LinkQuestion& question) override;
    void OnExchangeEnded(const ExchangeOutcome& outcome) override;
    void OnConnectionEnded(const ConnectionEnd& end) override;
    void OnDownloadEnded(LoggerDownload download) override;

private:
    QByteArray openLogIdentity() const;

    LinkSession& session_;
    LogDocument& document_;
    const QString& programFolder_;
    IMessageSink& messages_;
    IPaneActions& panes_;
    ILinkPrompts& prompts_;
    ILinkOutcomeListener* listener_ = nullptr;
    ConnectionDownloads downloads_;

    // What the listener was last told.
    bool toldConnected_ = false;
    char toldCommand_ = LinkSession::NoCommand;
    bool toldPausing_ = false;
};
