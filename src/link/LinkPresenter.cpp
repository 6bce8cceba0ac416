// The window's side of a logger session's values.
#include "link/LinkPresenter.h"

#include "logdata/LogDocument.h"
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"

LinkPresenter::LinkPresenter(LinkSession& session, LogDocument& document, const QString& programFolder,
                             IMessageSink& messages, IPaneActions& panes, ILinkPrompts& prompts)
    : session_(session),
      document_(document),
      programFolder_(programFolder),
      messages_(messages),
      panes_(panes),
      prompts_(prompts)
{
    session_.SetObserver(this);
}

LinkPresenter::~LinkPresenter()
{
    session_.SetObserver(nullptr);
}

QByteArray LinkPresenter::openLogIdentity() const
{
    return QByteArray(document_.store().loggerId, sizeof document_.store().loggerId);
}

void LinkPresenter::Download()
{
    session_.Download(openLogIdentity());
}

void LinkPresenter::EraseAll()
{
    session_.EraseAll(openLogIdentity());
}

void LinkPresenter::OnStateChanged(LinkState)
{
    const bool connected = session_.connected();
    const char command = session_.activeCommand();
    const bool pausing = session_.pausing();
    if (connected == toldConnected_ && command == toldCommand_ && pausing == toldPausing_)
        return;
    toldConnected_ = connected;
    toldCommand_ = command;
    toldPausing_ = pausing;
    if (listener_)
        listener_->OnLinkStateChanged();
}

void LinkPresenter::OnProgress(const LinkProgress& progress)
{
    switch (progress.kind) {
    case LinkProgress::Kind::Waiting:
        if (const QString text = ProgressText(progress); !text.isEmpty())
            messages_.ShowProgress(text);
        break;
    case LinkProgress::Kind::WaitOver:
        messages_.HideProgress();
        break;
    case LinkProgress::Kind::DownloadStarted:
        // The log shown so far gives way to the download.
        document_.ClearRecords();
        // A GUI runs the dialog modally until the download is over.
        // Cancel ends the download as a partial one, keeping what arrived.
        messages_.RunCancellableProgress(ProgressText(progress), [this] { session_.CancelDownload(); });
        break;
    case LinkProgress::Kind::DownloadReceived:
        messages_.UpdateMessage(ProgressText(progress), false);
        messages_.UpdateProgressLine(DownloadProgressText(progress.download));
        break;
    case LinkProgress::Kind::DownloadQuiet:
        messages_.UpdateMessage(ProgressText(progress), true);
        break;
    }
}

int LinkPresenter::Answer(const LinkQuestion& question)
{
    switch (question.kind) {
    case LinkQuestion::Kind::ChoosePort:
        return prompts_.ChoosePort(question.devices, question.suggested);
    case LinkQuestion::Kind::WriteSetup:
        return prompts_.AskOkCancel(QString::fromLatin1(WriteSetupQuestionText)) ? 1 : 0;
    case LinkQuestion::Kind::EraseAll:
        return prompts_.AskYesNo(EraseQuestion(session_.config(), downloads_),
                                 QString::fromLatin1(EraseQuestionCaption))
                   ? 1
                   : 0;
    }
    return 0;
}

void LinkPresenter::OnExchangeEnded(const ExchangeOutcome& outcome)
{
    if (outcome.ok() && outcome.exchange == LinkExchange::Connect) {
        downloads_.Forget();
        panes_.ShowSetupPane();
        panes_.EnableLoggerButtons(true);
        // The log shown so far belongs to no connected logger any more.
        document_.ClearRecords();
    }
    if (outcome.ok() && outcome.exchange == LinkExchange::ReadSetup)
        panes_.ShowSetupValues();
    const QString text = OutcomeText(outcome);
    if (!text.isEmpty())
        messages_.ShowMessage(text);
    if (listener_)
        listener_->OnExchangeEnded(outcome);
}

void LinkPresenter::OnConnectionEnded(const ConnectionEnd& end)
{
    panes_.EnableLoggerButtons(false);
    // One message for the user, one outcome for each exchange that waited.
    if (end.announce)
        messages_.ShowMessage(OutcomeText(ExchangeOutcome{LinkExchange::Idle, end.why, {}}));
    if (!listener_)
        return;
    for (const ExchangeOutcome& outcome : end.Outcomes())
        listener_->OnExchangeEnded(outcome);
}

void LinkPresenter::OnDownloadEnded(LoggerDownload download)
{
    DownloadOutcome& outcome = download.outcome;
    if (outcome.refused != LinkFailure::None) {
        // No download was started: nothing to show, the open log untouched.
        if (listener_)
            listener_->OnDownloadEnded(outcome);
        return;
    }
    if (!download.log) {
        // The logger had nothing: the dialog keeps the end of the stream,
        // unless something else is to be said.
        if (outcome.linkLost || !outcome.shortfalls.empty())
            messages_.UpdateMessage(OutcomeText(outcome), true);
    } else {
        // The download becomes the open log, saved in the log folder and announced.
        const SaveLogResult saved = document_.TakeDownload(*download.log, programFolder_,
                                                           LogFolderPath(programFolder_), session_.now());
        AddSaveResult(outcome, saved);
        panes_.ShowFileList();
        messages_.UpdateMessage(OutcomeText(outcome), true);
        panes_.RedrawChartNow();
    }
    downloads_.Note(outcome);
    if (listener_)
        listener_->OnDownloadEnded(outcome);
}
