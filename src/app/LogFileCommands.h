// The window's file commands on the open log: open, read again, save as, the
// new log and closing, with the messages, questions, title, recent-file list
// and panes that go with them. The open log itself changes only through its
// LogDocument.
#pragma once

#include "app/Commands.h"
#include "logdata/LogDocument.h"

#include <QString>

#include <functional>

class LogStore;

class LogFileCommands {
public:
    // What the commands need of the main window. Until the main window
    // exists they have no host.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void ShowMessage(const QString& text) = 0;
        virtual void CloseAllPanes() = 0;
        virtual void ShowOnlyPane(pane::Code pane) = 0;
        virtual void RedrawChartNow() = 0;   // draws the store and makes currentLogName the title
        virtual void RepaintView() = 0;      // an ordinary repaint of the chart view
        virtual void DocumentTitleChanged(const QString& title) = 0;
        // The question before an unsaved download is closed or replaced.
        enum class UnsavedAnswer { Save, Discard, Stay };
        virtual UnsavedAnswer AskAboutUnsavedLog(const QString& text) = 0;
        // The file to save the log into, as Save As asks for it; empty for cancel.
        virtual QString ChooseSavePath() = 0;
        // A Yes/No question; true only for Yes.
        virtual bool AskYesNo(const QString& text) = 0;
    };

    // The recent-file list as opening a document keeps it: a file read as a
    // log goes to its top (opened true), a file that could not be read
    // leaves it (opened false).
    using RecentFiles = std::function<void(const QString& path, bool opened)>;

    explicit LogFileCommands(LogDocument& document, RecentFiles recentFiles = {});

    // The open log, which changes only through it.
    LogDocument& document() { return document_; }
    const LogDocument& document() const { return document_; }

    void SetHost(Host* host) { host_ = host; }
    bool MainWindowExists() const { return host_ != nullptr; }

    const QString& title() const { return title_; }
    void SetTitle(const QString& title);

    // Opens the log at path as the open log: the one way every log file
    // becomes the open log. An unsaved download is asked about first (false
    // when the user stays). A truncated log asks whether to open its whole
    // records (read-only).
    //
    // As a document (File > Open, a recent file, a dropped file, the command
    // line): true when the document counts as opened, that is a log was read
    // (remembered in the recent list and drawn) or the file was empty (its
    // message shown, the store unchanged). A damaged or unreadable file shows
    // its message, leaves the recent list and returns false, the store
    // unchanged. Before the main window exists the statistics wait for the
    // first drawing, messages wait for the window (TakePendingMessage) and so
    // does the question about a truncated log (TakeDeferredOpen).
    //
    // From the Logfiles folder (the File List): every pane is closed and the
    // log drawn; a file that cannot be read, empty included, is reported and
    // leaves the open log, its name and path as they were.
    bool Open(const QString& path, LogDocument::OpenSource source = LogDocument::OpenSource::Document);
    // Opens a series read from the archive as the open log (an unsaved
    // download is asked about first) and shows it; closes every pane. title
    // names the logger and its days. false when the user chose to stay.
    bool Open(LogStore& series, const QString& title);
    // True when the last Open of a document read a log (not the empty-file case).
    bool lastOpenReadLog() const { return lastOpenReadLog_; }

    // Reads the open log again whole and shows it; closes every pane. An
    // unsaved download is restored from the copy kept of it instead. Returns
    // false after reporting an empty, damaged or missing file; the store then
    // keeps what it showed.
    bool Reload();

    // Save As: the store as it is. The open log's path and name stay. Returns
    // false after reporting a file that cannot be written. An unsaved download
    // is saved whole (however narrowed the store is) and from then on is the
    // open log at that path.
    bool SaveAs(const QString& path);

    // Asked before the open log is closed or replaced (another log opened, a
    // new document, the program closing): true when that may go ahead. An
    // unsaved download asks first: save it (staying when the save is
    // cancelled or fails), discard it, or stay. Always true without a host.
    bool MayCloseOpenLog();
    static constexpr const char* UnsavedLogQuestion =
        "The downloaded log %1 has not been saved. Do you want to save it first?";

    // The new, empty document (Ctrl+N and a start without a file); an unsaved
    // download is asked about first.
    void New();

    // A message that arose before the main window existed (a file named on
    // the command line), handed over once to be shown; empty when none.
    QString TakePendingMessage();
    // A truncated log named before the main window existed, whose question
    // waits for the window: its path, handed over once; empty when none.
    // deferredOpenMessage() says what is wrong with it.
    QString TakeDeferredOpen();
    const QString& deferredOpenMessage() const { return deferredMessage_; }

    // Texts shown for an empty file.
    static constexpr const char* EmptyDocumentText = LogDocument::EmptyDocumentText;
    static constexpr const char* EmptyLogText = LogDocument::EmptyLogText;

private:
    bool openDocument(const QString& path);
    bool openFromLogList(const QString& path);
    void showMessage(const QString& text);
    // Reports a failed read, or closes the panes and draws the log read. A
    // truncated file is offered through the host's question; Yes reads it
    // again with readWhole.
    bool showLoadResult(LogDocument::LoadResult read,
                        const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole);
    // Asks whether to take the whole records of a truncated file; on Yes
    // returns the result of reading them, otherwise read unchanged.
    LogDocument::LoadResult offerWholeRecords(const LogDocument::LoadResult& read,
                                              const std::function<LogDocument::LoadResult(ShortLogRead)>& readWhole);

    LogDocument& document_;
    RecentFiles recentFiles_;
    Host* host_ = nullptr;
    QString title_;
    bool lastOpenReadLog_ = false;
    QString pendingMessage_;
    QString deferredPath_;
    QString deferredMessage_;
};
