// The main window's log document: the open log's changes with their messages,
// questions, title and panes.
#include "app/CLoggerDoc.h"

#include "app/Commands.h"
#include "app/AppData.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFile.h"

// Holds the store by reference; host_ stays null until SetHost, so every question and pane call is
// skipped before the main window exists.
CLoggerDoc::CLoggerDoc(AppData& data) : data_(data) {}

void CLoggerDoc::SetTitle(const QString& title)
{
    // Kept even without a host, so title() already reads it before the window is up.
    title_ = title;
    if (host_)
        host_->DocumentTitleChanged(title_);
}

void CLoggerDoc::showMessage(const QString& text)
{
    if (host_) {
        host_->ShowMessage(text);
        return;
    }
    // Messages from before the window are joined by CRLF: "A" then "B" becomes "A\r\nB".
    if (!pendingMessage_.isEmpty())
        pendingMessage_ += QStringLiteral("\r\n");
    pendingMessage_ += text;
}

QString CLoggerDoc::TakePendingMessage()
{
    QString m;
    // The swap empties the member, so a second call returns an empty text.
    m.swap(pendingMessage_);
    return m;
}

QString CLoggerDoc::TakeDeferredOpen()
{
    QString path;
    path.swap(deferredPath_);
    return path;
}

LogDocument::LoadResult CLoggerDoc::offerWholeRecords(
    const LogDocument::LoadResult& read, const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole)
{
    // Only a truncated read with a host is asked about; without a host the Truncated result goes
    // back to the caller unchanged.
    if (read.kind != LogDocument::LoadResult::Truncated || !host_)
        return read;
    if (!host_->AskYesNo(read.Question()))
        return read;
    // On Yes the file is read again for its whole records, and that result, success or failure,
    // replaces the first one.
    return readWhole(ShortLogRead::TakeWholeRecords);
}

bool CLoggerDoc::OnOpenDocument(const QString& path)
{
    // Cleared first, so every return except the successful read below leaves it false.
    lastOpenReadLog_ = false;
    // Read while the program starts, the statistics wait for the first drawing.
    const auto open = [this, &path](ShortLogRead shortLog) {
        return data_.document.Open(path, LogDocument::OpenSource::Document, !MainWindowExists(), shortLog);
    };
    // The first read refuses a short log, so a truncated file comes back as Truncated and can be
    // asked about.
    LogDocument::LoadResult read = open(ShortLogRead::Refuse);
    if (read.kind == LogDocument::LoadResult::Truncated && !host_) {
        // Asked once the main window is up; until then the document stays empty.
        deferredPath_ = path;
        deferredMessage_ = read.message;
        return false;
    }
    read = offerWholeRecords(read, open);
    if (read.kind == LogDocument::LoadResult::Truncated)
        return false;  // the user said no: nothing more to tell
    // Tested ahead of ok(): an empty file shows its message yet returns true, with
    // lastOpenReadLog_ still false.
    if (read.kind == LogDocument::LoadResult::Empty) {
        // The empty file still counts as opened; the store keeps its log.
        showMessage(read.message);
        return true;
    }
    if (!read.ok()) {
        showMessage(read.message);
        return false;
    }
    lastOpenReadLog_ = true;
    SetTitle(OpenLogTitle(data_.store));
    return true;
}

bool CLoggerDoc::OnSaveDocument(const QString& path)
{
    // Read before SaveAs, which makes an unsaved download the open log at path; only such a save
    // changes the title.
    const bool wasUnsaved = data_.store.unsaved();
    const LogDocument::SaveResult saved = data_.document.SaveAs(path);
    if (!saved.ok) {
        showMessage(saved.message);
        return false;
    }
    if (wasUnsaved)
        SetTitle(OpenLogTitle(data_.store));
    return true;
}

bool CLoggerDoc::MayCloseOpenLog()
{
    LogStore& store = data_.store;
    // A log already saved, or no window to ask through, may always be closed.
    if (!store.unsaved() || !host_)
        return true;
    const QString question = QString::fromLatin1(UnsavedLogQuestion).arg(store.currentLogName);
    switch (host_->AskAboutUnsavedLog(question)) {
    case Host::UnsavedAnswer::Discard:
        return true;
    case Host::UnsavedAnswer::Stay:
        return false;
    // Save falls through to choosing a path below.
    case Host::UnsavedAnswer::Save:
        break;
    }
    const QString path = host_->ChooseSavePath();
    // An empty path (cancelled) or a failed save returns false, so the open log stays.
    return !path.isEmpty() && OnSaveDocument(path);
}

void CLoggerDoc::OnNewDocument()
{
    data_.document.New();
    // A single space, which SuggestedSaveName trims to empty so that no file name is offered.
    SetTitle(QStringLiteral(" "));
    if (!host_)
        return;
    // A new document shows only the data list pane.
    host_->CloseAllPanes();
    host_->ShowOnlyPane(pane::DataList);
    host_->RepaintView();
}

bool CLoggerDoc::showLoadResult(LogDocument::LoadResult read,
                                const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole)
{
    read = offerWholeRecords(read, readWhole);
    if (read.kind == LogDocument::LoadResult::Truncated)
        return false;  // the user said no: the open log stays as it was
    if (!read.ok()) {
        showMessage(read.message);
        return false;
    }
    if (host_) {
        host_->CloseAllPanes();
        host_->RedrawChartNow();
    }
    return true;
}

bool CLoggerDoc::LoadCurrentLog()
{
    LogDocument& document = data_.document;
    // The first Reload uses its default short-log handling; the lambda repeats it with the answer
    // to the truncation question.
    return showLoadResult(document.Reload(), [&document](ShortLogRead shortLog) { return document.Reload(shortLog); });
}

bool CLoggerDoc::OpenLogFile(const QString& path)
{
    LogDocument& document = data_.document;
    const auto open = [&document, &path](ShortLogRead shortLog) {
        return document.Open(path, LogDocument::OpenSource::LogList, false, shortLog);
    };
    // Refused first, then read again through the same lambda if the user takes the whole records.
    return showLoadResult(open(ShortLogRead::Refuse), open);
}

bool CLoggerDoc::OpenArchiveSeries(LogStore& series, const QString& title)
{
    if (!MayCloseOpenLog())
        return false;
    // No load result is checked here: once the close is allowed, the series always becomes the
    // open log.
    data_.document.OpenArchiveSeries(series, title);
    if (host_) {
        host_->CloseAllPanes();
        host_->RedrawChartNow();
    }
    SetTitle(OpenLogTitle(data_.store));
    return true;
}
