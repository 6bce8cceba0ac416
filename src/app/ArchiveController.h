// The archive as the main window uses it: where it is (kept in the per-user
// settings, never with a password), each saved download archived right after
// its file is written, the logs left over from before added at start, the
// one-time offer to archive the logs already in Logfiles, the Archive pane's
// rows, a logger's series opened as the open log, loggers compared from it,
// and the mark on an open log whose file no longer holds the bytes archived;
// the audit trail's rows for what is done in the window, signing the open
// log, acknowledging its alarms, and the Audit Trail window.
#pragma once

#include "archive/Archive.h"
#include "compare/LoggerSeries.h"
#include "link/LoggerConfig.h"
#include "logdata/LogAnalysis.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CArchivePane;
class CCompareDlg;
struct CompareRequest;
struct ExchangeOutcome;
class IUserDialogs;
class LogDocument;
class LogFileCommands;
class LogStore;
class QWidget;

class ArchiveController : public QObject {
    Q_OBJECT
public:
    // The per-user setting of the location, and of the offers already made.
    static constexpr const char* LocationKey = "Archive/Location";
    static constexpr const char* OfferedKey = "Archive/Offered";
    static constexpr const char* Caption = "Archive";

    // programFolder holds Logfiles/ and the default archive file. A series
    // becomes the open log through files, which also keeps its title.
    ArchiveController(LogFileCommands& files, const QString& programFolder, IUserDialogs& dialogs, QWidget& window);
    ~ArchiveController() override;

    // The location in use: the one chosen in the window, else
    // TESSAVIEW_ARCHIVE's, else the program folder's archive.sqlite.
    LocationParse location() const;
    // As shown: never with a password.
    QString locationText() const;
    // Takes a new location: kept in the per-user settings without its
    // password, which is used for this session only. false with error set
    // when the text is no location.
    bool SetLocation(const QString& text, QString* error = nullptr);
    // Archive > Location...
    void ChooseLocation();

    // Records that the one-time offer to archive the logs of logFolder was
    // made for the archive at locationText, so that it is not made again.
    // Returns why the settings could not keep that, or an empty text.
    static QString RecordOfferMade(const QString& locationText, const QString& logFolder);

    // Opens the archive; nullptr with error set. A SQLite file is made when
    // it is not there yet, unless mustExist.
    std::unique_ptr<Archive> Open(QString* error, bool mustExist = false) const;

    // At start: logs saved earlier and not yet archived go in; an empty
    // archive beside a Logfiles folder with logs offers, once, to take them.
    void StartUp();
    // A download was saved as path: into the archive, or told and kept for later.
    void DownloadSaved(const QString& path);
    // Fills the pane from the archive.
    void Refresh(CArchivePane& pane);
    // Opens a logger's records from `from` to `to` as the open log. A range
    // of more records than a log holds is not cut silently: the user is asked
    // whether to take its newest records or choose a narrower range.
    void OpenSeries(const QByteArray& loggerId, qint64 from, qint64 to);
    // Lists the archive's loggers in the Compare dialog beside the files
    // (an archive that is not there yet is not made, nor mentioned).
    void OfferLoggers(CCompareDlg& dialog);
    // Adds the loggers' records from `from` to `to` (seconds as a comparison
    // counts them) to input; when the archive cannot be opened, each logger
    // is refused with the reason.
    void AddSeries(const QList<QByteArray>& loggerIds, std::optional<int64_t> from, std::optional<int64_t> to,
                   SeriesInput& input);
    // The comparison of the Archive pane's loggers over its days (stamps).
    static CompareRequest CompareRequestFor(const QList<QByteArray>& loggerIds, qint64 from, qint64 to);

    // The open log was just read from a file: marks it when its bytes are no
    // longer those the archive keeps for that file.
    void CheckOpenFile(const LogStore& store);
    // A log file of this computer was renamed: its downloads follow it.
    void FileRenamed(const QString& oldPath, const QString& newPath);

    // Appends a row to the audit trail. When the archive cannot take it the
    // user is told; the action stands.
    void Record(const AuditEntry& entry);
    // A logger exchange ended: a setup written, a clock set or the logs
    // erased leave a row; a setup read is kept as the "before" of a write.
    void LoggerExchangeEnded(const ExchangeOutcome& outcome, const LoggerConfig& config);
    // The alarm limits or rules of a logger were changed in the window.
    void LimitsChanged(const QByteArray& loggerId, const LogLimits& before, const LogLimits& after);
    // A log file was deleted from the File List.
    void FileDeleted(const QString& path);
    // File > Sign Report...: the open log's file, signed with the name and
    // meaning asked for.
    void SignOpenLog(const LogStore& store);
    // The Summary pane's Acknowledge... on a raised alarm of the open log.
    // Returns whether it was kept.
    bool AcknowledgeAlarm(const LogStore& store, const AlarmResult& alarm, const QString& description);
    // The acknowledgements of the open log's logger; none when the archive
    // is not there or cannot be reached.
    std::vector<AlarmAcknowledgement> AcknowledgementsOf(const LogStore& store) const;
    // What the PDF report prints about the open log's sign-off.
    ReportSignOff SignOffFor(const LogStore& store) const;
    // View > Audit Trail.
    void ShowAuditTrail();

signals:
    // The archive took something: the pane shows it again.
    void archiveChanged();

private:
    void showMessage(const QString& text);
    QString logFolder() const;

    LogDocument& document_;
    QString programFolder_;
    IUserDialogs& dialogs_;
    QWidget& window_;
    LogFileCommands& files_;
    // A password typed for the location now in use; never written anywhere.
    QString sessionLocation_;
    QString sessionPassword_;
    // The archive could not be reached: opening a file does not wait on it
    // again until something else reaches it.
    mutable bool unreachable_ = false;
    std::unique_ptr<LogStore> series_;  // read into, then taken over by the open log
    // The setup last read from the connected logger: what a write changes.
    LoggerConfig lastRead_;
    bool haveRead_ = false;
};
