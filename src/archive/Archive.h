// The archive: every download of every logger in one database (SQLite or
// PostgreSQL, through Qt SQL), merged into one continuous record per logger.
// The .logu files stay the primary copy; the archive is built from them.
#pragma once

#include "archive/ArchiveLocation.h"
#include "archive/AuditTrail.h"
#include "logdata/SignOff.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class LogStore;

// Where and by whom a log is archived. Now() reads this computer.
struct ArchiveContext {
    QDateTime archivedAt;      // UTC
    int utcOffsetSeconds = 0;  // this computer's offset from UTC at that moment
    QString host;
    QString user;
    static ArchiveContext Now();
};

// How a log came into the archive.
enum class ArchiveHow { Download, Import };

// The file a log was read from.
struct ArchivedFile {
    QString name;       // file name
    QString path;       // absolute path on this computer
    QByteArray sha256;  // lower-case hex of the file's bytes
};

struct ImportOutcome {
    bool ok = false;
    QString message;         // when !ok, for the user: names the file or the archive and the reason
    QByteArray loggerId;     // the log's 10 identity bytes
    QString loggerName;
    uint32_t records = 0;    // records in the log
    uint32_t added = 0;      // new to the archive
    uint32_t held = 0;       // already held with the same values
    uint32_t conflicts = 0;  // held with other values: both kept
    bool fileKnown = false;  // these very bytes were archived before
};

// One logger as the archive holds it.
struct ArchivedLogger {
    QByteArray loggerId;      // 10 identity bytes
    QString loggerName;       // of its latest download
    int channelCount = 0;
    int8_t channelKind[3] = {};
    bool celsius = true;
    qint64 first = 0;         // 14-digit stamps as numbers; 0 when it holds no records
    qint64 last = 0;
    qint64 records = 0;
    qint64 downloads = 0;
    qint64 conflicts = 0;
};

// One record of a series.
struct ArchivedRecord {
    qint64 stamp = 0;  // YYYYMMDDhhmmss
    float value[3] = {};
};

// Reading a series into a store.
struct SeriesResult {
    enum Kind {
        Read,      // the store holds the series
        TooMany,   // more records than a log holds; the store is unchanged
        NoLogger,  // the archive holds no such logger; the store is unchanged
        Failed,    // the store is unchanged
    } kind = Failed;
    QString message;         // for TooMany, NoLogger and Failed
    qint64 available = 0;    // records in the range
    uint32_t read = 0;       // records put into the store
    bool newestOnly = false; // the range held more than a log can: the newest were taken
    bool mixedUnits = false; // downloads in the range differ in unit or channels
    bool ok() const { return kind == Read; }
};

// A download as the archive keeps it.
struct ArchivedDownload {
    QString fileName;
    QString path;           // on the computer it was archived from
    QByteArray sha256;      // lower-case hex of the file's bytes
    QString archivedAt;     // UTC, as kept ("2024-03-04T10:12:00Z")
    QString host;
    qint64 first = 0, last = 0;  // stamps of its first and last record
    qint64 records = 0;
    bool celsius = true;
};

// A logger's records over a range of any length (no log's capacity applies),
// with the downloads they came from.
struct ArchivedSpan {
    ArchivedLogger logger;               // as its latest download describes it
    std::vector<ArchivedRecord> records; // in time order; channels it does not have hold 0
    // The downloads whose records reach into the range, in the order archived.
    QList<ArchivedDownload> downloads;
    // The SHA-256 (lower-case hex) of the records laid out as a .logu file
    // holds them, 26 bytes each: the bytes after the 46-byte header of the
    // file `archive export --logu` writes for the same logger and range.
    QByteArray recordsSha256;
    // Stamps of records whose download was recorded in the other temperature
    // unit than logger.celsius says, in time order; empty when all agree.
    std::vector<qint64> otherUnitStamps;
    bool mixedUnits = false;     // the downloads differ in unit or channels
    bool mixedChannels = false;  // the downloads differ in channels or their kinds
};

// What to do with a range that holds more records than a log can.
enum class SeriesCut { Refuse, Newest };

// Whether a log's records are all in the archive, with the same values.
struct HeldCheck {
    bool ok = false;
    QString message;        // when !ok
    uint32_t records = 0;
    uint32_t held = 0;      // in the archive with these values
    uint32_t missing = 0;   // no record of that logger and stamp
    uint32_t differing = 0; // a record of that stamp, but other values
    bool allHeld() const { return ok && held == records; }
};

// A download whose file is gone or no longer holds the bytes archived.
struct FileFinding {
    enum Kind { Missing, Changed, Unreadable } kind = Missing;
    QByteArray loggerId;
    QString fileName;
    QString path;
    QString archivedAt;  // UTC, as kept
    QString detail;      // for Unreadable: the reason
};

struct FileCheck {
    bool ok = false;
    QString message;            // when !ok
    QList<FileFinding> findings;
    qint64 checked = 0;         // downloads of this computer looked at
    qint64 otherHosts = 0;      // downloads archived from other computers, not looked at
};

// Whether a file's bytes are those archived for it.
enum class FileArchiveState { NotArchived, Same, Changed };

class Archive {
public:
    // Opens the archive at the location, creating the tables in an empty
    // database (and the SQLite file, unless mustExist) or upgrading an older
    // archive. Returns nullptr with error set, naming the location without
    // its password, when it cannot be reached or is refused.
    static std::unique_ptr<Archive> Open(const ArchiveLocation& location, QString* error, bool mustExist = false);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveLocation& location() const { return location_; }
    // The location as messages name it.
    QString shownLocation() const { return location_.Text(); }

    // Archives the .logu file at path: its records, its SHA-256 and where it
    // came from, in one transaction. A damaged file is refused with its reason.
    ImportOutcome ImportFile(const QString& path, ArchiveHow how, const ArchiveContext& context);
    // Archives a log read from the file described (its bytes' SHA-256).
    ImportOutcome ImportLog(const LogStore& log, const ArchivedFile& file, ArchiveHow how,
                            const ArchiveContext& context);

    // Every logger, by name then identity. false with error set on failure.
    bool Loggers(QList<ArchivedLogger>& loggers, QString* error);
    std::optional<ArchivedLogger> FindLogger(const QByteArray& loggerId, QString* error);
    // Downloads archived so far.
    bool CountDownloads(qint64& count, QString* error);

    // The records of a logger from stamp `from` to `to` (both included), in
    // time order, each handed to visit until it returns false.
    bool ForEachRecord(const QByteArray& loggerId, qint64 from, qint64 to,
                       const std::function<bool(const ArchivedRecord&)>& visit, QString* error);
    // Counts them.
    bool CountRecords(const QByteArray& loggerId, qint64 from, qint64 to, qint64& count, QString* error);
    // The series of a logger in that range as a log in `into` (identity,
    // channels and units of its latest download, unit texts set; statistics
    // are not computed). A range of more records than a log holds is refused,
    // or cut to its newest records with SeriesCut::Newest.
    SeriesResult ReadSeries(const QByteArray& loggerId, qint64 from, qint64 to, LogStore& into,
                            SeriesCut cut = SeriesCut::Refuse);

    // The records of a logger from stamp `from` to `to` (both included) with
    // their downloads and digest, read in one view of the archive. Kind Read,
    // NoLogger or Failed, with the message for the last two; `into` is
    // replaced only on Read.
    SeriesResult ReadSpan(const QByteArray& loggerId, qint64 from, qint64 to, ArchivedSpan& into);

    // Whether every record of the log is held with the same values (in the
    // records or among the conflicts kept).
    HeldCheck CheckHeld(const LogStore& log);

    // The downloads archived from host whose file is missing or changed.
    FileCheck CheckFiles(const QString& host);
    // Whether the file at path (archived from host) still holds the bytes
    // archived for it; sha256 is the file's present SHA-256 in hex.
    bool StateOfFile(const QString& path, const QString& host, const QByteArray& sha256, FileArchiveState& state,
                     QString* error);
    // A log file archived from host was renamed: its downloads follow it.
    bool FileRenamed(const QString& oldPath, const QString& newPath, const QString& host, QString* error);

    // The audit trail (AuditTrail.h). Appends a row in a transaction of its
    // own; id, when given, receives the row's id.
    bool AppendAudit(const AuditEntry& entry, const ArchiveContext& context, QString* error, qint64* id = nullptr);
    // The rows that pass the filter, oldest first.
    bool ReadAudit(const AuditFilter& filter, QList<AuditRow>& rows, QString* error);
    // Walks the whole trail in id order and names the first row that breaks
    // the chain. Repairs nothing.
    AuditVerification VerifyAudit();

    // Keeps an acknowledgement of a raised alarm, with its audit row, in one
    // transaction: who typed name and why (comment, required), the
    // computer's user and the time from context.
    bool Acknowledge(const AlarmKey& alarm, const QString& name, const QString& comment,
                     const ArchiveContext& context, QString* error);
    // Every acknowledgement of the logger's alarms, oldest first.
    bool Acknowledgements(const QByteArray& loggerId, std::vector<AlarmAcknowledgement>& acks, QString* error);
    // Signs a log file: an audit row naming the file's SHA-256, the printed
    // name and the meaning ("Reviewed", "Approved", "Released").
    bool Sign(const QByteArray& loggerId, const QString& fileName, const QByteArray& sha256, const QString& name,
              const QString& meaning, const ArchiveContext& context, QString* error);
    // Every signature of the file's SHA-256, oldest first.
    bool Signatures(const QByteArray& sha256, std::vector<LogSignature>& signatures, QString* error);

private:
    Archive(const ArchiveLocation& location, const QString& connectionName);
    // Appends a row within the write transaction already open.
    bool appendAudit(const AuditEntry& entry, const ArchiveContext& context, qint64& id, QString* error);
    bool loggerKey(const QByteArray& loggerId, qint64& key, QString* error);
    // The packed days of a logger that the range touches, oldest first (or
    // newest first), each handed to visit until it returns false.
    bool readDays(qint64 logger, qint64 from, qint64 to, bool newestFirst,
                  const std::function<bool(qint64 day, const char* block, int count)>& visit, QString* error);
    bool countInRange(qint64 logger, qint64 from, qint64 to, qint64& count, QString* error);
    // A statement prepared once and kept while the connection lasts (for the
    // queries a series is read with, run again and again); finish() it after
    // use, so that SQLite lets go of its read lock.
    QSqlQuery* prepared(const QString& text, QString* error);
    // A read-only transaction of prepared statements: one view of the archive
    // for the queries between them.
    bool beginRead(QString* error);
    void endRead();

    ArchiveLocation location_;
    QString connection_;
    QSqlDatabase db_;
    std::map<QString, std::unique_ptr<QSqlQuery>> statements_;
};

// The SHA-256 of a file's bytes in lower-case hex; empty with problem set
// when it cannot be read.
QByteArray FileSha256Hex(const QString& path, QString* problem = nullptr);

// A logger's 10 identity bytes as the archive keeps them: printable ASCII as
// it is, every other byte (and the backslash) as \xNN.
QString ArchiveIdText(const QByteArray& loggerId);
QByteArray ArchiveIdBytes(const QString& text);

// Stamps: 14 ASCII digits to their number, and back; false for anything but
// 14 digits.
bool StampNumber(const char* stamp14, qint64& number);
void StampDigits(qint64 number, char* out14);
// "YYYY-MM-DD hh:mm:ss" of a stamp number; "-" for 0.
QString StampText(qint64 number);

// The title of a series opened from the archive, naming the logger and the
// days it covers: "CR-07 (CR07000001) from the archive, 2024-03-01 to 2024-03-31".
QString ArchiveSeriesTitle(const QString& loggerName, const QByteArray& loggerId, qint64 firstStamp, qint64 lastStamp);

// What a report prints about a log's sign-off, read from the archive: the
// signatures of the file's SHA-256 and the acknowledgements of the logger's
// alarms. When the archive cannot be asked, or its trail is broken, problem
// says so.
ReportSignOff ReadReportSignOff(Archive& archive, const QByteArray& loggerId, const QByteArray& sha256);
