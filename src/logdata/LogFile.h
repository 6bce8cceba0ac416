// The .logu file: a 46-byte header and 26-byte records, little-endian.
#pragma once

#include "logdata/CompleteFile.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class LogStore;
class QIODevice;

inline constexpr int LogHeaderSize = 46;
inline constexpr int LogRecordSize = 26;

// What the user is told about a file of 0 bytes: when the open log is read
// again, and when a document is opened (that text begins with a line break).
inline constexpr const char* InvalidLogFormatMessage = "The format of the log file is invalid.";
inline constexpr const char* InvalidDocumentFormatMessage = "\r\nFailed to open logu file: invalid format.";

enum class LogReadError {
    None,
    Empty,         // a file of 0 bytes; the callers show their own text for it
    OpenFailed,    // the file cannot be opened
    ShortHeader,   // fewer bytes than a header
    NotALog,       // a header no log has: more records than a log holds, or a
                   // channel count outside 1 to 3
    ShortRecords,  // fewer bytes than the records announced (a truncated log)
    ReadFailed,    // the device failed part-way
};

// What a read does with a truncated log, one whose header announces more
// records than the file holds whole.
enum class ShortLogRead {
    Refuse,            // ShortRecords; the store keeps its log
    TakeWholeRecords,  // reads the whole records there are (at least one)
};

struct LogReadResult {
    LogReadError error = LogReadError::None;
    QString message;  // for the user; empty for None and Empty
    // A truncated log: the records its header announces and the whole ones
    // the file holds. Set with ShortRecords, and with None when the whole
    // records were taken; both 0 for a sound file.
    uint32_t announced = 0;
    uint32_t whole = 0;
    bool ok() const { return error == LogReadError::None; }
    // The store holds fewer records than the file announces.
    bool truncated() const { return announced > whole; }
};

// Reads one file into the store, in 64 KiB chunks decoded record by record.
// The file is read into the store's scratch store and taken over only when
// it was read whole (or, with TakeWholeRecords, when its whole records were),
// so a refused file or a read that fails part-way leaves the store with the
// log it had. A truncated log with no whole record is always refused.
// displayName names the file in messages. Does not compute the statistics.
LogReadResult ReadLogFile(QIODevice& stream, LogStore& store, const QString& displayName,
                          ShortLogRead shortLog = ShortLogRead::Refuse);
LogReadResult ReadLogFile(const QString& path, LogStore& store, ShortLogRead shortLog = ShortLogRead::Refuse);

// The question before a truncated log is opened: "The file is damaged: it
// announces 3000 records but holds 2518 whole ones. Open those 2518?"
QString TruncatedLogQuestion(uint32_t announced, uint32_t whole);

// Writes the store in the same order and widths as ReadLogFile reads it.
// Returns false when the device refuses a write.
bool WriteLogFile(QIODevice& stream, const LogStore& store);

// Reads the file at path into scratch and compares it with expected: the
// identity (name, identity, unit, channel count and kinds) and every record,
// bit for bit. Returns what differs, for the user ("record 12 reads back
// otherwise than it was written"), or an empty text when the file holds
// exactly the log.
QString LogFileDifference(const QString& path, const LogStore& expected, LogStore& scratch);

// Writes the store into path through WriteCompleteFile, and reads the written
// file back (into scratch) before it replaces an old one: a file that does not
// read back as the store is never put in place.
CompleteFileResult WriteCheckedLogFile(const QString& path, const LogStore& store, LogStore& scratch);

// "Reason: <reason>.", the line that follows a message of a failed save.
QString SaveFailureReasonLine(const QString& reason);

// True when a name can be a file name on Windows and Linux alike: no
// <>:"/\|?* and no control characters.
bool IsValidFileNamePart(const QString& name);

// Name of a saved download, "<loggerName>_YYYYMMDD_hhmm.logu", from the last
// record's time stamp; an empty log takes the time from `now`. A stamp
// character that cannot stand in a file name (a damaged stamp) becomes '_'.
QString SavedLogName(const LogStore& store, const QDateTime& now);
// The same with "default" in place of the logger name.
QString TemporaryLogName(const LogStore& store, const QDateTime& now);

// Saves the store as a new file in <programFolder>Logfiles/ (programFolder ends
// with a separator). A file of the same name is replaced only when it is a
// sound log of the same loggerId, and only once the new one is complete;
// otherwise the log goes to the first free "<name>_2.logu", "<name>_3.logu", ….
// The file is written whole and read back before it is called saved (see
// WriteCheckedLogFile). Sets currentLogName, and currentLogPath when a file
// was written. When no file can be written the download stays the open log,
// unsaved:
// currentLogPath becomes empty and the store keeps the whole log
// (LogStore::unsaved()).
struct SaveLogResult {
    enum Kind { Saved, SavedUnderTemporaryName, Failed } kind = Failed;
    QString path;     // the file written, or the one that could not be written
    QString message;  // for the user; empty when saved under its own name
    QString reason;   // Failed: why, in the system's words where it refused ("No space left on device")
};
SaveLogResult SaveDownloadedLog(LogStore& store, const QString& programFolder, const QDateTime& now);

// The document title of the open log: its file name, marked when the log is
// a download that could not be saved, when it holds the whole records of a
// damaged file (read-only), when its file is no longer on disk, or when its
// file no longer holds the bytes the archive keeps for it.
QString OpenLogTitle(const LogStore& store);
