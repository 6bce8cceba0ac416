// The archive's audit trail: one row per action that changed records,
// loggers or settings, each chained to the one before by a SHA-256, so that a
// row changed, removed or moved breaks the chain from there on. The trail is
// only appended to.
//
// A row's hash is the lower-case hex SHA-256 of the UTF-8 bytes of
//
//     "tessaview-audit-1\n"
//     then for each field, in this order: id, at, utc_offset, user, host,
//     action, logger, file, sha256, details, prev_hash
//     the field's length in UTF-8 bytes in decimal, ':', the field, '\n'
//
// where id and utc_offset are written in decimal, at is the UTC time as
// "yyyy-MM-ddTHH:mm:ssZ", details is the JSON text exactly as kept, and
// prev_hash is the previous row's hash (64 zeros for the first row). The
// lengths make the encoding unambiguous whatever the fields hold.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// What is being recorded; the context (who, where, when) comes separately.
struct AuditEntry {
    QString action;        // one of audit::...
    QByteArray loggerId;   // the logger's 10 identity bytes, or empty
    QString file;          // the log file's name (or path), or empty
    QByteArray sha256;     // lower-case hex of the file's bytes, or empty
    QJsonObject details;   // what else says what happened (for a setup, before and after)
};

// A row as the archive keeps it.
struct AuditRow {
    qint64 id = 0;
    QString at;            // UTC, "yyyy-MM-ddTHH:mm:ssZ"
    int utcOffsetSeconds = 0;
    QString user;
    QString host;
    QString action;
    QString logger;        // ArchiveIdText of the logger, or empty
    QString file;
    QString sha256;
    QString details;       // JSON
    QString prevHash;
    QString hash;
};

namespace audit {
// The actions, as kept in the trail.
inline constexpr const char* Download = "download";          // a download saved and archived
inline constexpr const char* Import = "import";              // a log file taken into the archive
inline constexpr const char* Rename = "rename";              // a log file renamed
inline constexpr const char* Delete = "delete";              // a log file deleted
inline constexpr const char* SetupWrite = "setup-write";     // a logger's setup written
inline constexpr const char* ClockSet = "clock-set";         // a logger's clock set
inline constexpr const char* Erase = "erase";                // a logger's logs erased
inline constexpr const char* LimitsChange = "limits-change"; // a logger's alarm limits or rules changed
inline constexpr const char* Acknowledge = "acknowledge";    // a raised alarm acknowledged
inline constexpr const char* Sign = "sign";                  // a log file signed

// Every action, in the order above.
const QList<const char*>& Actions();

// The hash that opens the chain.
QString FirstPrevHash();
// The hash of a row's fields as described above (its own hash field aside).
QString RowHash(const AuditRow& row);
}  // namespace audit

// Which rows to list: every field left empty or 0 takes all.
struct AuditFilter {
    QByteArray loggerId;
    QString action;
    QDateTime from;  // UTC, inclusive
    QDateTime to;    // UTC, inclusive
};

// What walking the chain found.
struct AuditVerification {
    bool ok = false;       // the trail could be read
    QString message;       // when !ok
    qint64 rows = 0;       // rows walked
    qint64 brokenId = 0;   // the first row that breaks the chain; 0 when it holds
    QString brokenReason;  // why that row breaks it
    bool holds() const { return ok && brokenId == 0; }
};
