// The window's file commands on the open log, with their messages,
// questions, title, recent-file list and panes.
#include "app/LogFileCommands.h"

#include "app/Commands.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"

#include <QFileInfo>

#include <utility>

LogFileCommands::LogFileCommands(LogDocument& document, RecentFiles recentFiles)
    : document_(document), recentFiles_(std::move(recentFiles))
{
}

void LogFileCommands::SetTitle(const QString& title)
{
    // The title is kept even without a host, so title() returns it later; the host hears of it
    // only once it exists.
    title_ = title;
    if (host_)
        host_->DocumentTitleChanged(title_);
}

void LogFileCommands::showMessage(const QString& text)
{
    if (host_) {
        host_->ShowMessage(text);
        return;
    }
    // Without a host, messages pile up for TakePendingMessage, joined by CRLF: "A" then "B" become
    // "A\r\nB".
    if (!pendingMessage_.isEmpty())
        pendingMessage_ += QStringLiteral("\r\n");
    pendingMessage_ += text;
}

QString LogFileCommands::TakePendingMessage()
{
    QString m;
    // Swapping leaves pendingMessage_ empty, so each message is handed over once.
    m.swap(pendingMessage_);
    return m;
}

QString LogFileCommands::TakeDeferredOpen()
{
    QString path;
    // Same swap: the deferred path is handed over once and then reads as empty.
    path.swap(deferredPath_);
    return path;
}

LogDocument::LoadResult LogFileCommands::offerWholeRecords(
    const LogDocument::LoadResult& read, const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole)
{
    // Only a truncated read can be offered, and only with a host to ask; otherwise the first
    // result stands.
    if (read.kind != LogDocument::LoadResult::Truncated || !host_)
        return read;
    if (!host_->AskYesNo(read.Question()))
        return read;
    // On Yes the file is read again, taking its whole records, and that result replaces the first.
    return readWhole(ShortLogRead::TakeWholeRecords);
}

bool LogFileCommands::Open(const QString& path, LogDocument::OpenSource source)
{
    // An unsaved download is not replaced without the user's word.
    if (!MayCloseOpenLog())
        return false;
    // A File List path skips the absolute path and the recent list and goes through
    // showLoadResult.
    if (source == LogDocument::OpenSource::LogList)
        return openFromLogList(path);
    // The absolute path keeps one spelling of the file in the document and in the recent list.
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!openDocument(full)) {
        if (recentFiles_)
            recentFiles_(full, false);
        return false;
    }
    // Only a log actually read joins the recent list and is drawn; an empty file returns true
    // without either.
    if (lastOpenReadLog_) {
        if (recentFiles_)
            recentFiles_(full, true);
        if (host_)
            host_->RedrawChartNow();
    }
    return true;
}

bool LogFileCommands::openDocument(const QString& path)
{
    // Cleared first so every early return reports that no log was read.
    lastOpenReadLog_ = false;
    // Read while the program starts, the statistics wait for the first drawing.
    const auto open = [this, &path](ShortLogRead shortLog) {
        return document_.Open(path, LogDocument::OpenSource::Document, !MainWindowExists(), shortLog);
    };
    // The first read refuses a short log so that truncation comes back as Truncated and can be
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
    if (read.kind == LogDocument::LoadResult::Empty) {
        // The empty file still counts as opened; the store keeps its log.
        showMessage(read.message);
        return true;
    }
    // Any other failed read shows its message; the store is left as it was.
    if (!read.ok()) {
        showMessage(read.message);
        return false;
    }
    lastOpenReadLog_ = true;
    SetTitle(OpenLogTitle(document_.store()));
    return true;
}

bool LogFileCommands::SaveAs(const QString& path)
{
    // Read before saving, because only an unsaved download becomes the open log at path and needs
    // a new title.
    const bool wasUnsaved = document_.store().unsaved();
    const LogDocument::SaveResult saved = document_.SaveAs(path);
    if (!saved.ok) {
        showMessage(saved.message);
        return false;
    }
    if (wasUnsaved)
        SetTitle(OpenLogTitle(document_.store()));
    return true;
}

bool LogFileCommands::MayCloseOpenLog()
{
    const LogStore& store = document_.store();
    // With no host there is no one to ask, so closing goes ahead.
    if (!store.unsaved() || !host_)
        return true;
    const QString question = QString::fromLatin1(UnsavedLogQuestion).arg(store.currentLogName);
    switch (host_->AskAboutUnsavedLog(question)) {
    case Host::UnsavedAnswer::Discard:
        return true;
    case Host::UnsavedAnswer::Stay:
        return false;
    case Host::UnsavedAnswer::Save:
        break;
    }
    // An empty path is a cancelled choice, and a failed SaveAs has already shown its message; both
    // keep the log open.
    const QString path = host_->ChooseSavePath();
    return !path.isEmpty() && SaveAs(path);
}

void LogFileCommands::New()
{
    if (!MayCloseOpenLog())
        return;
    document_.New();
    // The new document's title is a single space.
    SetTitle(QStringLiteral(" "));
    // Before the main window exists there are no panes to close or show.
    if (!host_)
        return;
    host_->CloseAllPanes();
    host_->ShowOnlyPane(pane::DataList);
    host_->RepaintView();
}

bool LogFileCommands::showLoadResult(LogDocument::LoadResult read,
                                const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole)
{
    // A truncated read that the user declines returns false without a message.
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

bool LogFileCommands::Reload()
{
    LogDocument& document = document_;
    // The first read uses Reload's default short-log handling; a Yes calls Reload again with the
    // whole-records choice.
    return showLoadResult(document.Reload(), [&document](ShortLogRead shortLog) { return document.Reload(shortLog); });
}

bool LogFileCommands::openFromLogList(const QString& path)
{
    LogDocument& document = document_;
    const auto open = [&document, &path](ShortLogRead shortLog) {
        // The third argument is false here, while openDocument passes !MainWindowExists().
        return document.Open(path, LogDocument::OpenSource::LogList, false, shortLog);
    };
    return showLoadResult(open(ShortLogRead::Refuse), open);
}

bool LogFileCommands::Open(LogStore& series, const QString& title)
{
    if (!MayCloseOpenLog())
        return false;
    // The series replaces the open log without any read result to check, so this Open returns true
    // once closing was allowed.
    document_.Open(series, title);
    if (host_) {
        host_->CloseAllPanes();
        host_->RedrawChartNow();
    }
    SetTitle(OpenLogTitle(document_.store()));
    return true;
}
