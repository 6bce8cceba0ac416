// Opening the archive, merging logs into it and reading series back.
#include "archive/Archive.h"

#include "archive/ArchiveSchema.h"
#include "archive/ArchiveSql.h"
#include "archive/RecordDays.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pwd.h>
#include <unistd.h>

using archivesql::ErrorText;

namespace {

// Rows per INSERT: one statement carries many records, which is what makes a
// download of 140000 records quick over a network connection.
constexpr int InsertBatch = 250;
// A .logu file holds at most a header and LogCapacity records; anything far
// larger is no log and is not read into memory.
constexpr qint64 LargestLogFile = 64 * 1024 * 1024;

// Only Download gives "download"; every other ArchiveHow is stored as "import".
QString howText(ArchiveHow how) { return how == ArchiveHow::Download ? QStringLiteral("download") : QStringLiteral("import"); }

// A value as the archive keeps it: a number, or NULL for a channel the log
// does not have and for a value that is no number.
QVariant storedValue(float v, bool present)
{
    // Infinity and NaN become NULL, as does a channel past the log's channel count. readValue
    // turns NULL back into NaN, so both sides of a comparison use the same marker.
    if (!present || !std::isfinite(v))
        return QVariant();
    return QVariant(double(v));
}

// The inverse of storedValue: NULL reads back as a quiet NaN, and any other value is narrowed from
// double to float.
float readValue(const QVariant& v)
{
    if (v.isNull())
        return std::numeric_limits<float>::quiet_NaN();
    return float(v.toDouble());
}

// The three channel values of one record: v[0] is channel 1, and NaN stands for NULL.
struct Values {
    float v[3];
};

// NaN counts as equal to NaN here. Two NULLs therefore match, whereas a plain == would make a
// missing channel differ from itself and report a conflict on every import.
bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool sameValues(const Values& a, const Values& b)
{
    return sameValue(a.v[0], b.v[0]) && sameValue(a.v[1], b.v[1]) && sameValue(a.v[2], b.v[2]);
}

// The values of a record of the log as they are compared and kept: NaN for
// what the archive keeps as NULL.
Values logValues(const LogStore& log, uint32_t i, int channels)
{
    // Reads log.value[1..3]. Channels at or past `channels` become NaN whatever the log holds, so
    // values in unused columns never create a conflict.
    Values out;
    for (int c = 0; c < 3; ++c) {
        const float x = log.value[c + 1][i];
        out.v[c] = c < channels && std::isfinite(x) ? x : std::numeric_limits<float>::quiet_NaN();
    }
    return out;
}

// The text that tells conflicting values apart in the conflicts table.
QString valueKey(const Values& v)
{
    // Nine significant digits are enough to tell any two floats apart. For example {21.5, NaN,
    // NaN} gives "21.5|-|-". CheckHeld compares these keys against the stored ones.
    QStringList parts;
    for (float x : v.v)
        parts << (std::isnan(x) ? QStringLiteral("-") : QString::number(double(x), 'g', 9));
    return parts.join(QLatin1Char('|'));
}

QString printableStamp(const char* t)
{
    // Printable ASCII is kept; every other byte is shown as \x and two hex digits, so a damaged
    // stamp can be quoted in a message.
    QString s;
    for (int k = 0; k < TimestampLength; ++k) {
        const unsigned char b = static_cast<unsigned char>(t[k]);
        s += b >= 0x20 && b < 0x7F ? QString(QLatin1Char(char(b))) : QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return s;
}

QString userName()
{
    // Takes the login name from the password database for the real user id. When that lookup fails
    // it falls back to the USER environment variable, which may be empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Puts batches of new records into the records table, many rows a statement.
// SQLite takes them as the rows of one INSERT; PostgreSQL as one array per
// column, which it reads far quicker than thousands of separate values.
class RecordInserter {
public:
    // full_ serves batches of exactly batchSize rows and rest_ serves shorter ones. Both are
    // prepared lazily on first use.
    RecordInserter(QSqlDatabase& db, ArchiveLocation::Engine engine)
        : postgres_(engine == ArchiveLocation::Engine::Postgres), full_(db), rest_(db)
    {
    }

    // SQLite binds six values per row, so a full batch of 250 rows binds 1500 parameters.
    // PostgreSQL binds six values in all, whatever the batch size.
    int batchSize() const { return postgres_ ? 10000 : 250; }

    // Inserts records `batch` (indices into the log and stamps) unless their
    // stamp is held; inserted is the number of rows added.
    bool Insert(qint64 logger, qint64 download, const LogStore& log, int channels, const std::vector<qint64>& stamps,
                const std::vector<uint32_t>& batch, int& inserted, QString* error)
    {
        // On PostgreSQL the array statement takes any number of rows, so one prepared statement
        // serves every batch.
        QSqlQuery* insert = postgres_ ? prepareArrays(error) : prepareRows(int(batch.size()), error);
        if (!insert)
            return false;
        if (postgres_) {
            // Four PostgreSQL array literals, one for the stamps and one per channel, each built
            // as text of the form {a,b,c} and later cast to bigint[] or real[] in the SQL.
            QByteArray columns[4];
            for (QByteArray& c : columns) {
                c.reserve(qsizetype(batch.size()) * 16);
                c += '{';
            }
            char text[32];
            for (size_t k = 0; k < batch.size(); ++k) {
                const uint32_t i = batch[k];
                const char* sep = k ? "," : "";
                columns[0] += sep;
                columns[0] += QByteArray::number(stamps[i]);
                for (int c = 1; c <= 3; ++c) {
                    columns[c] += sep;
                    const float v = log.value[c][i];
                    // A NULL inside the array literal keeps the element's position, so every
                    // column still has one entry per record and unnest pairs them up row by row.
                    if (c > channels || !std::isfinite(v)) {
                        columns[c] += "NULL";
                    } else {
                        // The shortest text that reads back as the same float.
                        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
                        columns[c].append(text, end - text);
                    }
                }
            }
            // Parameter order matches the array statement: logger, the four arrays, then the
            // download.
            insert->bindValue(0, logger);
            for (int c = 0; c < 4; ++c)
                insert->bindValue(1 + c, QString::fromLatin1(columns[c] + '}'));
            insert->bindValue(5, download);
        } else {
            // Six bound values per row, in the order logger, stamp, v1, v2, v3, download, which is
            // the order rowsText writes the placeholders.
            int k = 0;
            for (const uint32_t i : batch) {
                insert->bindValue(k++, logger);
                insert->bindValue(k++, stamps[i]);
                for (int c = 1; c <= 3; ++c)
                    insert->bindValue(k++, storedValue(log.value[c][i], c <= channels));
                insert->bindValue(k++, download);
            }
        }
        if (!archivesql::Exec(*insert, error))
            return false;
        // ON CONFLICT DO NOTHING skips rows whose (logger, stamp) already exists, so this count
        // can be smaller than the batch. flush reads that shortfall as a sign that another writer
        // got there first.
        inserted = insert->numRowsAffected();
        return true;
    }

private:
    QSqlQuery* prepareArrays(QString* error)
    {
        // Prepared once per inserter; fullReady_ then marks full_ as ready for reuse.
        if (!fullReady_ &&
            !archivesql::Prepare(full_,
                                 QStringLiteral("INSERT INTO records (logger, stamp, v1, v2, v3, download) SELECT ?, "
                                                "unnest(CAST(? AS bigint[])), unnest(CAST(? AS real[])), "
                                                "unnest(CAST(? AS real[])), unnest(CAST(? AS real[])), ? "
                                                "ON CONFLICT (logger, stamp) DO NOTHING"),
                                 error))
            return nullptr;
        fullReady_ = true;
        return &full_;
    }

    static QString rowsText(int rows)
    {
        // For 2 rows the text reads "... VALUES (?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?) ON CONFLICT
        // (logger, stamp) DO NOTHING".
        QString text = QStringLiteral("INSERT INTO records (logger, stamp, v1, v2, v3, download) VALUES ");
        for (int r = 0; r < rows; ++r)
            text += r ? QStringLiteral(", (?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?, ?)");
        return text + QStringLiteral(" ON CONFLICT (logger, stamp) DO NOTHING");
    }

    // One statement for full batches, another for the last, shorter one.
    QSqlQuery* prepareRows(int rows, QString* error)
    {
        // A full batch reuses full_. rest_ is prepared again only when its row count changes;
        // restRows_ starts at -1, so the first short batch always prepares it.
        if (rows == batchSize()) {
            if (!fullReady_ && !archivesql::Prepare(full_, rowsText(rows), error))
                return nullptr;
            fullReady_ = true;
            return &full_;
        }
        if (restRows_ != rows && !archivesql::Prepare(rest_, rowsText(rows), error))
            return nullptr;
        restRows_ = rows;
        return &rest_;
    }

    // True when the archive is PostgreSQL; it picks the array statement and the batch size of
    // 10000.
    bool postgres_;
    QSqlQuery full_, rest_;
    // Whether full_ already holds its prepared statement.
    bool fullReady_ = false;
    // The row count rest_ is prepared for, or -1 when it holds none yet.
    int restRows_ = -1;
};

}  // namespace

// ---------------------------------------------------------------- helpers

ArchiveContext ArchiveContext::Now()
{
    ArchiveContext c;
    // The time is kept in UTC together with the local offset in seconds (3600 for an hour east of
    // UTC), so the local time of archiving can be rebuilt later.
    const QDateTime now = QDateTime::currentDateTime();
    c.archivedAt = now.toUTC();
    c.utcOffsetSeconds = now.offsetFromUtc();
    c.host = QSysInfo::machineHostName();
    c.user = userName();
    return c;
}

// Returns 64 lowercase hex characters. On an open or read failure it returns an empty array and,
// when problem is given, the file's error text.
QByteArray FileSha256Hex(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (problem)
            *problem = file.errorString();
        return {};
    }
    return hash.result().toHex();
}

QString ArchiveIdText(const QByteArray& loggerId)
{
    // Printable ASCII other than the backslash is kept; every other byte becomes \x and two hex
    // digits. The backslash itself is escaped too, so an id holding the text \x41 cannot read back
    // as a single byte, and ArchiveIdBytes reverses the mapping exactly.
    QString text;
    for (const char ch : loggerId) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            text += QLatin1Char(char(b));
        else
            text += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return text;
}

QByteArray ArchiveIdBytes(const QString& text)
{
    QByteArray bytes;
    for (qsizetype k = 0; k < text.size(); ++k) {
        // Decodes only a backslash, an x and two hex digits. Any other backslash is kept as
        // itself.
        if (text.at(k) == QLatin1Char('\\') && k + 3 < text.size() && text.at(k + 1) == QLatin1Char('x')) {
            bool ok = false;
            const int b = text.mid(k + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(b);
                // Skips the x and both digits; the loop's ++k then steps past the backslash.
                k += 3;
                continue;
            }
        }
        bytes += text.at(k).toLatin1();
    }
    return bytes;
}

bool StampNumber(const char* t, qint64& number)
{
    // Accepts exactly TimestampLength ASCII digits and reads them as one decimal number. Because
    // the fields run from the year down to the second, numeric order is time order.
    qint64 n = 0;
    for (int k = 0; k < TimestampLength; ++k) {
        if (t[k] < '0' || t[k] > '9')
            return false;
        n = n * 10 + (t[k] - '0');
    }
    number = n;
    return true;
}

void StampDigits(qint64 number, char* out)
{
    // Writes exactly TimestampLength digits from the right, padding with leading zeros, and adds
    // no terminator.
    for (int k = TimestampLength - 1; k >= 0; --k) {
        out[k] = char('0' + number % 10);
        number /= 10;
    }
}

QString StampText(qint64 number)
{
    // Zero or a negative number stands for no stamp. A NULL first or last stamp reads as 0, so it
    // prints as "-".
    if (number <= 0)
        return QStringLiteral("-");
    char t[TimestampLength];
    StampDigits(number, t);
    const QString s = QString::fromLatin1(t, TimestampLength);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(s.left(4), s.mid(4, 2), s.mid(6, 2), s.mid(8, 2), s.mid(10, 2), s.mid(12, 2));
}

QString ArchiveSeriesTitle(const QString& loggerName, const QByteArray& loggerId, qint64 firstStamp, qint64 lastStamp)
{
    // left(10) keeps only the date part of each formatted stamp.
    return QStringLiteral("%1 (%2) from the archive, %3 to %4")
        .arg(loggerName, ArchiveIdText(loggerId), StampText(firstStamp).left(10), StampText(lastStamp).left(10));
}

// ---------------------------------------------------------------- opening

Archive::Archive(const ArchiveLocation& location, const QString& connectionName)
    : location_(location), connection_(connectionName)
{
}

Archive::~Archive()
{
    // The cached statements and the connection handle are released before removeDatabase, because
    // Qt can only remove a connection that no query or handle still uses.
    statements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

std::unique_ptr<Archive> Archive::Open(const ArchiveLocation& location, QString* error, bool mustExist)
{
    // Each Archive gets its own connection name. The counter is atomic, so opens on different
    // threads never pick the same name.
    static std::atomic<int> connections{0};
    const QString shown = location.Text();
    // Every failure message passes through Redacted before it reaches the caller.
    const auto fail = [&](const QString& message) -> std::unique_ptr<Archive> {
        if (error)
            *error = location.Redacted(message);
        return nullptr;
    };
    const QString driver = location.isSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("The archive %1 cannot be opened: Qt's %2 driver is not installed (Debian package %3).")
                        .arg(shown, location.isSqlite() ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"),
                             location.isSqlite() ? QStringLiteral("libqt6sql6-sqlite") : QStringLiteral("libqt6sql6-psql")));
    // These checks are for SQLite only. A file that does not exist yet is allowed unless mustExist
    // is set, and then SQLite creates it, which needs the folder to exist already.
    if (location.isSqlite()) {
        const QFileInfo info(location.path);
        if (mustExist && !info.exists())
            return fail(QStringLiteral("There is no archive at %1.").arg(shown));
        if (info.exists() && !info.isFile())
            return fail(QStringLiteral("The archive %1 cannot be opened: it is not a file.").arg(shown));
        if (!info.exists() && !info.dir().exists())
            return fail(QStringLiteral("The archive %1 cannot be made: the folder %2 does not exist.")
                            .arg(shown, info.dir().path()));
    }

    const QString name = QStringLiteral("tessaview-archive-%1").arg(++connections);
    std::unique_ptr<Archive> archive(new Archive(location, name));
    QSqlDatabase& db = archive->db_;
    db = QSqlDatabase::addDatabase(driver, name);
    if (location.isSqlite()) {
        db.setDatabaseName(location.path);
        // Another program writing waits its turn rather than failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    } else {
        db.setDatabaseName(location.database);
        if (!location.host.isEmpty())
            db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        if (!location.user.isEmpty())
            db.setUserName(location.user);
        if (!location.password.isEmpty())
            db.setPassword(location.password);
        // The PostgreSQL options come from the location; the empty host, port, user and password
        // fields above are left to the driver's defaults.
        db.setConnectOptions(location.PostgresConnectOptions());
    }
    if (!db.open())
        return fail(QStringLiteral("The archive %1 cannot be reached: %2").arg(shown, ErrorText(db)));
    QString why;
    if (location.isSqlite() && !archivesql::RunPlain(db, QStringLiteral("PRAGMA foreign_keys = ON"), &why))
        return fail(QStringLiteral("The archive %1 cannot be opened: %2").arg(shown, why));
    // Creates the tables or checks them before the archive is handed out; a failed check yields no
    // Archive.
    const SchemaCheck schema = EnsureSchema(db, location.engine, shown);
    if (!schema.ok)
        return fail(schema.message);
    return archive;
}

// ---------------------------------------------------------------- importing

ImportOutcome Archive::ImportFile(const QString& path, ArchiveHow how, const ArchiveContext& context)
{
    ImportOutcome out;
    const QFileInfo info(path);
    const QString name = info.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.message = QStringLiteral("The log file %1 cannot be opened: %2.").arg(path, file.errorString());
        return out;
    }
    // The size check comes before readAll, so a huge file is never loaded into memory.
    if (file.size() > LargestLogFile) {
        out.message = QStringLiteral("The log file %1 is damaged: it holds %2 bytes, far more than a log.")
                          .arg(path)
                          .arg(file.size());
        return out;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        out.message = QStringLiteral("The log file %1 cannot be read: %2.").arg(path, file.errorString());
        return out;
    }
    // The archive takes the records from the very bytes it hashes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto log = std::make_unique<LogStore>();
    const LogReadResult read = ReadLogFile(buffer, *log, name);
    // An empty file gets its own short message; every other read failure passes on the reader's
    // message.
    if (read.error == LogReadError::Empty) {
        out.message = QStringLiteral("The log file %1 is empty.").arg(path);
        return out;
    }
    if (!read.ok()) {
        out.message = read.message;
        return out;
    }
    // The path is cleaned and absolute. StateOfFile and FileRenamed clean theirs the same way, so
    // all three compare equal paths.
    const ArchivedFile facts{name, QDir::cleanPath(info.absoluteFilePath()),
                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
    return ImportLog(*log, facts, how, context);
}

ImportOutcome Archive::ImportLog(const LogStore& log, const ArchivedFile& file, ArchiveHow how,
                                 const ArchiveContext& context)
{
    ImportOutcome out;
    // The id keeps every byte of the array, NULs included. The name stops at the first NUL or at
    // 24 characters, whichever comes first.
    out.loggerId = QByteArray(log.loggerId, sizeof log.loggerId);
    out.loggerName = QString::fromLatin1(log.loggerName, qsizetype(strnlen(log.loggerName, 24)));
    // A record count past LogCapacity is treated as LogCapacity.
    const uint32_t n = std::min(log.recordCount, LogCapacity);
    out.records = n;
    const int channels = log.shownChannels();
    const bool sqlite = location_.isSqlite();
    const QString shown = shownLocation();
    QString error;
    // On failure every count is zeroed, so the caller never sees partial numbers next to a failure
    // message.
    const auto failed = [&](const QString& why) {
        out.ok = false;
        out.added = out.held = out.conflicts = 0;
        out.message = location_.Redacted(
            QStringLiteral("The log %1 could not be added to the archive %2: %3").arg(file.name, shown, why));
        return out;
    };

    // Every stamp must be a time before anything is written.
    std::vector<qint64> stamps(n);
    qint64 lo = std::numeric_limits<qint64>::max(), hi = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!StampNumber(log.timestamp(i), stamps[i])) {
            out.message = QStringLiteral("The log file %1 is damaged: record %2 has the time stamp \"%3\", which is not "
                                         "14 digits. It was not archived.")
                              .arg(file.name)
                              .arg(i + 1)
                              .arg(printableStamp(log.timestamp(i)));
            return out;
        }
        lo = std::min(lo, stamps[i]);
        hi = std::max(hi, stamps[i]);
    }
    // An empty log stores NULL as its first and last stamp.
    const QVariant first = n ? QVariant(lo) : QVariant();
    const QVariant last = n ? QVariant(hi) : QVariant();

    archivesql::WriteTransaction transaction(db_);
    if (!transaction.Begin(location_.engine, false, &error))
        return failed(error);

    // The logger: made when it is new; its name, channels and unit follow its
    // newest log (by last record), whatever order the logs come in.
    const QString idText = ArchiveIdText(out.loggerId);
    // A logger's description carries the last stamp of the log that wrote it; 0 for an empty log.
    // The UPDATE below changes it only when this log ends later. For example, with described_by at
    // 100, a log ending at 90 leaves the name and channels alone.
    const QVariant describedBy = qint64(n ? hi : 0);
    QSqlQuery q(db_);
    // A logger seen for the first time gets its row here. For a known logger the insert does
    // nothing and the UPDATE below decides.
    if (!archivesql::Run(q,
                         QStringLiteral("INSERT INTO loggers (logger_id, name, channel_count, kind1, kind2, kind3, "
                                        "celsius, described_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                        "ON CONFLICT (logger_id) DO NOTHING"),
                         {idText, out.loggerName, channels, int(log.channelKind[0]), int(log.channelKind[1]),
                          int(log.channelKind[2]), log.celsius ? 1 : 0, describedBy},
                         &error))
        return failed(error);
    qint64 logger = 0;
    // The row is certain to exist after the insert above, so the key found here is not 0.
    if (!loggerKey(out.loggerId, logger, &error))
        return failed(error);
    // Logs of one logger go in one after the other: the second waits here
    // for the first to commit, then sees its records. (SQLite's write lock
    // already lets one writer in at a time.)
    if (!sqlite && !archivesql::Run(q, QStringLiteral("SELECT id FROM loggers WHERE id = ? FOR UPDATE"), {logger}, &error))
        return failed(error);
    if (!archivesql::Run(q,
                         QStringLiteral("UPDATE loggers SET name = ?, channel_count = ?, kind1 = ?, kind2 = ?, "
                                        "kind3 = ?, celsius = ?, described_by = ? WHERE id = ? AND described_by < ?"),
                         {out.loggerName, channels, int(log.channelKind[0]), int(log.channelKind[1]),
                          int(log.channelKind[2]), log.celsius ? 1 : 0, describedBy, logger, describedBy},
                         &error))
        return failed(error);

    // The download: one row per file's bytes and logger.
    const QString archivedAt = context.archivedAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    if (!archivesql::Run(q,
                         QStringLiteral("INSERT INTO downloads (logger, file_name, file_path, sha256, name, "
                                        "channel_count, kind1, kind2, kind3, celsius, first_stamp, last_stamp, "
                                        "record_count, archived_at, utc_offset, host, user_name, how) VALUES "
                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                        "ON CONFLICT (logger, sha256) DO NOTHING"),
                         {logger, file.name, file.path, QString::fromLatin1(file.sha256), out.loggerName, channels,
                          int(log.channelKind[0]), int(log.channelKind[1]), int(log.channelKind[2]),
                          log.celsius ? 1 : 0, first, last, qint64(n), archivedAt, context.utcOffsetSeconds,
                          context.host, context.user, howText(how)},
                         &error))
        return failed(error);
    // The insert is skipped on (logger, sha256), so zero rows means these exact bytes were
    // archived before. The records are merged again all the same, and only the per-file
    // bookkeeping further down is skipped.
    out.fileKnown = q.numRowsAffected() == 0;
    // Fetched in both cases, so the records of this import always name the download row of these
    // bytes.
    if (!archivesql::Run(q, QStringLiteral("SELECT id FROM downloads WHERE logger = ? AND sha256 = ?"),
                         {logger, QString::fromLatin1(file.sha256)}, &error))
        return failed(error);
    if (!q.next())
        return failed(QStringLiteral("the download's row is missing"));
    const qint64 download = q.value(0).toLongLong();

    // What the archive holds already on the days the log spans, whole days,
    // as the packed days are written again from it.
    std::unordered_map<qint64, Values> known;
    // The look covers whole days, from the first record's day to the last record's day. It serves
    // both for spotting duplicates and for repacking, which needs every record of each day it
    // rewrites.
    if (n > 0) {
        QSqlQuery held(db_);
        held.setForwardOnly(true);
        if (!archivesql::Run(held,
                             QStringLiteral("SELECT stamp, v1, v2, v3 FROM records WHERE logger = ? AND stamp >= ? "
                                            "AND stamp <= ?"),
                             {logger, recorddays::DayOf(lo) * recorddays::StampsPerDay,
                              recorddays::DayOf(hi) * recorddays::StampsPerDay + recorddays::StampsPerDay - 1},
                             &error))
            return failed(error);
        while (held.next())
            known.emplace(held.value(0).toLongLong(),
                          Values{{readValue(held.value(1)), readValue(held.value(2)), readValue(held.value(3))}});
        // A query can fail part way through the rows, so the error is checked after the loop as
        // well.
        if (held.lastError().isValid())
            return failed(ErrorText(held));
    }
    known.reserve(known.size() + n);

    QSqlQuery conflict(db_);
    if (!archivesql::Prepare(conflict,
                             QStringLiteral("INSERT INTO conflicts (logger, stamp, v1, v2, v3, value_key, download) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (logger, stamp, value_key) "
                                            "DO NOTHING"),
                             &error))
        return failed(error);
    // Counts the conflict, then stores it. Because of ON CONFLICT (logger, stamp, value_key), the
    // same differing values at one stamp are kept once, even though each import counts them again.
    const auto keepConflict = [&](qint64 stamp, const Values& v) {
        ++out.conflicts;
        conflict.bindValue(0, logger);
        conflict.bindValue(1, stamp);
        for (int c = 0; c < 3; ++c)
            conflict.bindValue(2 + c, storedValue(v.v[c], true));
        conflict.bindValue(5, valueKey(v));
        conflict.bindValue(6, download);
        return archivesql::Exec(conflict, &error);
    };

    // New records go in batches. Should another program have added some of
    // them since the look above, a batch adds fewer rows than it carries and
    // is looked at again row by row.
    RecordInserter inserter(db_, location_.engine);
    // Indices into the log of the records waiting to be inserted.
    std::vector<uint32_t> batch;
    batch.reserve(size_t(inserter.batchSize()));
    // The days that gained at least one record; only these are repacked.
    std::unordered_set<qint64> touchedDays;
    qint64 addedLo = std::numeric_limits<qint64>::max(), addedHi = 0;
    // Records one row this download added, widening the range that updates the logger's first and
    // last stamp.
    const auto added = [&](uint32_t i) {
        ++out.added;
        addedLo = std::min(addedLo, stamps[i]);
        addedHi = std::max(addedHi, stamps[i]);
        touchedDays.insert(recorddays::DayOf(stamps[i]));
    };
    // Sends the waiting records. When every row went in, they are all counted as added.
    const auto flush = [&]() -> bool {
        if (batch.empty())
            return true;
        int inserted = 0;
        if (!inserter.Insert(logger, download, log, channels, stamps, batch, inserted, &error))
            return false;
        if (inserted == int(batch.size())) {
            for (const uint32_t i : batch)
                added(i);
            batch.clear();
            return true;
        }
        // Some were there already: which rows are this download's tell.
        qint64 bLo = std::numeric_limits<qint64>::max(), bHi = 0;
        for (const uint32_t i : batch) {
            bLo = std::min(bLo, stamps[i]);
            bHi = std::max(bHi, stamps[i]);
        }
        QSqlQuery look(db_);
        look.setForwardOnly(true);
        if (!archivesql::Run(look,
                             QStringLiteral("SELECT stamp, v1, v2, v3, download FROM records WHERE logger = ? AND "
                                            "stamp >= ? AND stamp <= ?"),
                             {logger, bLo, bHi}, &error))
            return false;
        std::unordered_map<qint64, std::pair<Values, qint64>> rows;
        while (look.next())
            rows.emplace(look.value(0).toLongLong(),
                         std::make_pair(Values{{readValue(look.value(1)), readValue(look.value(2)),
                                                readValue(look.value(3))}},
                                        look.value(4).toLongLong()));
        for (const uint32_t i : batch) {
            const auto it = rows.find(stamps[i]);
            if (it == rows.end())
                continue;  // cannot be: every row was either added or found
            const Values mine = logValues(log, i, channels);
            // The archive's values replace this log's in known, so repacking writes what the
            // archive actually holds.
            known[stamps[i]] = it->second.first;
            // A row owned by this download was inserted by this batch. A row owned by another
            // download counts as held when its values match and as a conflict when they do not.
            if (it->second.second == download)
                added(i);
            else if (sameValues(it->second.first, mine))
                ++out.held;
            else if (!keepConflict(stamps[i], mine))
                return false;
        }
        batch.clear();
        return true;
    };

    for (uint32_t i = 0; i < n; ++i) {
        const Values mine = logValues(log, i, channels);
        // try_emplace catches stamps the archive already had and also a stamp repeated inside this
        // log, which is compared with the first copy. A fresh stamp stores this log's values in
        // known right away.
        const auto [it, fresh] = known.try_emplace(stamps[i], mine);
        if (fresh) {
            batch.push_back(i);
            // Sent as soon as a batch is full, so memory stays bounded by the batch size.
            if (int(batch.size()) == inserter.batchSize() && !flush())
                return failed(error);
        } else if (sameValues(it->second, mine)) {
            ++out.held;
        } else if (!keepConflict(stamps[i], mine)) {
            return failed(error);
        }
    }
    // Sends the last, possibly shorter batch.
    if (!flush())
        return failed(error);

    // The days that gained records are packed again, whole.
    if (!touchedDays.empty()) {
        // Gathers from known every record on a touched day, both those held before and those just
        // added, and sorts them by stamp. For example, a day that held 3 records and gained 2 is
        // written again with a count of 5.
        std::vector<std::pair<qint64, const Values*>> rows;
        for (const auto& [stamp, values] : known)
            if (touchedDays.count(recorddays::DayOf(stamp)))
                rows.emplace_back(stamp, &values);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QSqlQuery days(db_);
        // The upsert replaces a day's count and block whole; nothing is appended to an existing
        // block.
        if (!archivesql::Prepare(days,
                                 QStringLiteral("INSERT INTO record_days (logger, day, record_count, records) VALUES "
                                                "(?, ?, ?, ?) ON CONFLICT (logger, day) DO UPDATE SET record_count = "
                                                "excluded.record_count, records = excluded.records"),
                                 &error))
            return failed(error);
        QByteArray block;
        for (size_t k = 0; k < rows.size();) {
            const qint64 day = recorddays::DayOf(rows[k].first);
            block.clear();
            int count = 0;
            // The rows are sorted, so each day's records lie next to each other; this loop packs
            // one day and leaves k at the next day's first row.
            for (; k < rows.size() && recorddays::DayOf(rows[k].first) == day; ++k, ++count)
                recorddays::Append(block, rows[k].first, rows[k].second->v);
            days.bindValue(0, logger);
            days.bindValue(1, day);
            days.bindValue(2, count);
            days.bindValue(3, block);
            if (!archivesql::Exec(days, &error))
                return failed(error);
        }
    }

    // What this file brought, kept with the download the first time.
    if (!out.fileKnown &&
        !archivesql::Run(q,
                         QStringLiteral("UPDATE downloads SET new_records = ?, held_records = ?, conflict_records = ? "
                                        "WHERE id = ?"),
                         {qint64(out.added), qint64(out.held), qint64(out.conflicts), download}, &error))
        return failed(error);
    // The logger's total grows by the added records only, and its first and last stamps only ever
    // widen.
    if (out.added > 0 &&
        !archivesql::Run(q,
                         QStringLiteral("UPDATE loggers SET record_count = record_count + ?, "
                                        "first_stamp = CASE WHEN first_stamp IS NULL OR first_stamp > ? THEN ? "
                                        "ELSE first_stamp END, "
                                        "last_stamp = CASE WHEN last_stamp IS NULL OR last_stamp < ? THEN ? "
                                        "ELSE last_stamp END WHERE id = ?"),
                         {qint64(out.added), addedLo, addedLo, addedHi, addedHi, logger}, &error))
        return failed(error);
    // A file's bytes taken for the first time leave a row in the audit trail,
    // in the same transaction as the records.
    if (!out.fileKnown) {
        // The audit row records the whole file's record count next to what was new, held and in
        // conflict.
        const AuditEntry entry{how == ArchiveHow::Download ? audit::Download : audit::Import, out.loggerId, file.name,
                               file.sha256,
                               QJsonObject{{QStringLiteral("path"), file.path},
                                           {QStringLiteral("records"), qint64(n)},
                                           {QStringLiteral("new"), qint64(out.added)},
                                           {QStringLiteral("duplicates"), qint64(out.held)},
                                           {QStringLiteral("conflicts"), qint64(out.conflicts)}}};
        qint64 row = 0;
        if (!appendAudit(entry, context, row, &error))
            return failed(error);
    }
    // Nothing of this import is marked as succeeded until the commit returns true.
    if (!transaction.Commit(&error))
        return failed(error);
    out.ok = true;
    return out;
}

// ---------------------------------------------------------------- reading

bool Archive::loggerKey(const QByteArray& loggerId, qint64& key, QString* error)
{
    // Returns true with key 0 when there is no such logger; false only when the query fails.
    QSqlQuery q(db_);
    if (!archivesql::Run(q, QStringLiteral("SELECT id FROM loggers WHERE logger_id = ?"), {ArchiveIdText(loggerId)},
                         error))
        return false;
    key = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}

namespace {

// The column order matches the indices loggerFrom reads. The two subqueries count each logger's
// downloads and conflicts.
const QString LoggerColumns = QStringLiteral(
    "SELECT l.logger_id, l.name, l.channel_count, l.kind1, l.kind2, l.kind3, l.celsius, l.first_stamp, "
    "l.last_stamp, l.record_count, "
    "(SELECT COUNT(*) FROM downloads d WHERE d.logger = l.id), "
    "(SELECT COUNT(*) FROM conflicts c WHERE c.logger = l.id), l.id FROM loggers l");

ArchivedLogger loggerFrom(const QSqlQuery& q)
{
    // A NULL first or last stamp reads as 0, which StampText shows as "-".
    ArchivedLogger l;
    l.loggerId = ArchiveIdBytes(q.value(0).toString());
    l.loggerName = q.value(1).toString();
    l.channelCount = q.value(2).toInt();
    for (int c = 0; c < 3; ++c)
        l.channelKind[c] = int8_t(q.value(3 + c).toInt());
    l.celsius = q.value(6).toInt() != 0;
    l.first = q.value(7).toLongLong();
    l.last = q.value(8).toLongLong();
    l.records = q.value(9).toLongLong();
    l.downloads = q.value(10).toLongLong();
    l.conflicts = q.value(11).toLongLong();
    return l;
}

}  // namespace

bool Archive::Loggers(QList<ArchivedLogger>& loggers, QString* error)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!archivesql::Run(q, LoggerColumns, {}, error))
        return false;
    loggers.clear();
    while (q.next())
        loggers << loggerFrom(q);
    // Sorted by name without regard to case; loggers with the same name are ordered by their raw
    // id bytes.
    std::sort(loggers.begin(), loggers.end(), [](const ArchivedLogger& a, const ArchivedLogger& b) {
        const int byName = a.loggerName.compare(b.loggerName, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.loggerId < b.loggerId;
    });
    return true;
}

std::optional<ArchivedLogger> Archive::FindLogger(const QByteArray& loggerId, QString* error)
{
    // error is cleared first, so an empty error after nullopt means no such logger, not a failure.
    QSqlQuery q(db_);
    if (error)
        error->clear();
    if (!archivesql::Run(q, LoggerColumns + QStringLiteral(" WHERE l.logger_id = ?"), {ArchiveIdText(loggerId)}, error))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return loggerFrom(q);
}

bool Archive::CountDownloads(qint64& count, QString* error)
{
    QSqlQuery q(db_);
    if (!archivesql::Run(q, QStringLiteral("SELECT COUNT(*) FROM downloads"), {}, error))
        return false;
    // Treated as 0 if the count query returns no row.
    count = q.next() ? q.value(0).toLongLong() : 0;
    return true;
}

bool Archive::readDays(qint64 logger, qint64 from, qint64 to, bool newestFirst,
                       const std::function<bool(qint64 day, const char* block, int count)>& visit, QString* error)
{
    // The two sort orders give two different texts, so each is cached as its own prepared
    // statement.
    QSqlQuery* q = prepared(QStringLiteral("SELECT day, record_count, records FROM record_days WHERE logger = ? AND "
                                           "day >= ? AND day <= ? ORDER BY day %1")
                                .arg(newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC")),
                            error);
    if (!q)
        return false;
    q->bindValue(0, logger);
    // Both ends are turned into days, so the query returns whole days. The callers filter the
    // stamps inside the days at the edges.
    q->bindValue(1, recorddays::DayOf(from));
    q->bindValue(2, recorddays::DayOf(to));
    if (!archivesql::Exec(*q, error))
        return false;
    bool more = true;
    while (more && q->next()) {
        const QByteArray block = q->value(2).toByteArray();
        // The count is capped by the block's length, so a block shorter than its stated count is
        // never read past its end.
        const int count = std::min(q->value(1).toInt(), int(block.size() / recorddays::RecordBytes));
        more = visit(q->value(0).toLongLong(), block.constData(), count);
    }
    // A visit that returns false stops the loop on purpose, and that is not treated as a failure.
    // Only an error while more rows were still wanted counts.
    const bool failed = more && q->lastError().isValid();
    if (failed && error)
        *error = ErrorText(*q);
    // finish releases the result, so the cached statement can run again and does not hold the read
    // open.
    q->finish();
    return !failed;
}

QSqlQuery* Archive::prepared(const QString& text, QString* error)
{
    // operator[] inserts an empty entry on first use. A statement that fails to prepare is erased,
    // so the next call tries again.
    std::unique_ptr<QSqlQuery>& q = statements_[text];
    if (!q) {
        auto made = std::make_unique<QSqlQuery>(db_);
        made->setForwardOnly(true);
        if (!archivesql::Prepare(*made, text, error)) {
            statements_.erase(text);
            return nullptr;
        }
        q = std::move(made);
    }
    return q.get();
}

// Opens one read-only view of the archive; endRead closes it.
bool Archive::beginRead(QString* error)
{
    // PostgreSQL cannot prepare a transaction's statements; SQLite can.
    if (!location_.isSqlite())
        return archivesql::RunPlain(db_, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), error);
    // On SQLite even BEGIN is a cached prepared statement.
    QSqlQuery* begin = prepared(QStringLiteral("BEGIN"), error);
    if (!begin || !archivesql::Exec(*begin, error))
        return false;
    begin->finish();
    return true;
}

void Archive::endRead()
{
    if (!location_.isSqlite()) {
        archivesql::Rollback(db_);
        return;
    }
    if (QSqlQuery* rollback = prepared(QStringLiteral("ROLLBACK"), nullptr)) {
        rollback->exec();
        rollback->finish();
    }
}

bool Archive::countInRange(qint64 logger, qint64 from, qint64 to, qint64& count, QString* error)
{
    count = 0;
    // Whole days are counted from record_days' stored counts. Only the first or last day, when the
    // range cuts it, is read record by record.
    const qint64 fromDay = recorddays::DayOf(from), toDay = recorddays::DayOf(to);
    // Whole days by their count; a day the range cuts, record by record.
    const bool wholeFirst = from % recorddays::StampsPerDay == 0;
    // 235959 is the hhmmss of a day's last second, so a range ending then takes its last day
    // whole.
    const bool wholeLast = to % recorddays::StampsPerDay >= 235959;
    QSqlQuery* q = prepared(QStringLiteral("SELECT day, record_count FROM record_days WHERE logger = ? AND day >= ? "
                                           "AND day <= ?"),
                            error);
    if (!q)
        return false;
    q->bindValue(0, logger);
    q->bindValue(1, fromDay);
    q->bindValue(2, toDay);
    if (!archivesql::Exec(*q, error))
        return false;
    std::vector<qint64> cut;
    while (q->next()) {
        const qint64 day = q->value(0).toLongLong();
        // When from and to fall on the same cut day, that day is pushed once, because one test
        // matches it. Days missing from record_days count nothing.
        if ((day == fromDay && !wholeFirst) || (day == toDay && !wholeLast))
            cut.push_back(day);
        else
            count += q->value(1).toLongLong();
    }
    q->finish();
    // Each cut day is read on its own: from and to are both that day's start, which readDays turns
    // into that single day.
    for (const qint64 day : cut)
        if (!readDays(logger, day * recorddays::StampsPerDay, day * recorddays::StampsPerDay, false,
                      [&](qint64, const char* block, int n) {
                          for (int k = 0; k < n; ++k) {
                              const qint64 stamp = recorddays::StampAt(block, k);
                              count += stamp >= from && stamp <= to;
                          }
                          return true;
                      },
                      error))
            return false;
    return true;
}

bool Archive::ForEachRecord(const QByteArray& loggerId, qint64 from, qint64 to,
                            const std::function<bool(const ArchivedRecord&)>& visit, QString* error)
{
    qint64 logger = 0;
    if (!loggerKey(loggerId, logger, error))
        return false;
    // An unknown logger is no error: it returns true without calling visit.
    if (logger == 0)
        return true;
    ArchivedRecord r;
    // Set to false by visit; it stops both the loop over this day and readDays itself.
    bool more = true;
    return readDays(logger, from, to, false,
                    [&](qint64, const char* block, int n) {
                        for (int k = 0; k < n && more; ++k) {
                            r.stamp = recorddays::StampAt(block, k);
                            // Only the edge days can hold stamps outside the range; they are
                            // skipped, not counted.
                            if (r.stamp < from || r.stamp > to)
                                continue;
                            for (int c = 0; c < 3; ++c)
                                r.value[c] = recorddays::ValueAt(block, k, c);
                            more = visit(r);
                        }
                        return more;
                    },
                    error);
}

bool Archive::CountRecords(const QByteArray& loggerId, qint64 from, qint64 to, qint64& count, QString* error)
{
    qint64 logger = 0;
    // count is 0 both for an unknown logger and before a failure.
    count = 0;
    if (!loggerKey(loggerId, logger, error))
        return false;
    return logger == 0 || countInRange(logger, from, to, count, error);
}

SeriesResult Archive::ReadSeries(const QByteArray& loggerId, qint64 from, qint64 to, LogStore& into, SeriesCut cut)
{
    SeriesResult result;
    QString error;
    const auto failed = [&](const QString& why) {
        result.kind = SeriesResult::Failed;
        result.message = location_.Redacted(
            QStringLiteral("The records cannot be read from the archive %1: %2").arg(shownLocation(), why));
        return result;
    };
    // One view of the archive throughout, whatever other programs add meanwhile.
    if (!beginRead(&error))
        return failed(error);
    // Ends the read view on every return after beginRead succeeded, failures included.
    struct EndRead {
        Archive* archive;
        ~EndRead() { archive->endRead(); }
    } endRead{this};
    // The logger's key and description in one look.
    QSqlQuery* who = prepared(QStringLiteral("SELECT id, name, channel_count, kind1, kind2, kind3, celsius FROM "
                                             "loggers WHERE logger_id = ?"),
                              &error);
    if (!who)
        return failed(error);
    who->bindValue(0, ArchiveIdText(loggerId));
    if (!archivesql::Exec(*who, &error))
        return failed(error);
    // An unknown logger gives NoLogger, not Failed, and its message skips the redaction that
    // failures get.
    if (!who->next()) {
        who->finish();
        result.kind = SeriesResult::NoLogger;
        result.message = QStringLiteral("The archive %1 holds no logger %2.").arg(shownLocation(), ArchiveIdText(loggerId));
        return result;
    }
    const qint64 key = who->value(0).toLongLong();
    ArchivedLogger described;
    described.loggerId = loggerId;
    described.loggerName = who->value(1).toString();
    described.channelCount = who->value(2).toInt();
    for (int c = 0; c < 3; ++c)
        described.channelKind[c] = int8_t(who->value(3 + c).toInt());
    described.celsius = who->value(6).toInt() != 0;
    who->finish();
    const ArchivedLogger* logger = &described;
    if (!countInRange(key, from, to, result.available, &error))
        return failed(error);
    // More than LogCapacity records either refuses the read or, with any other cut, keeps the
    // newest LogCapacity of them.
    const bool tooMany = result.available > qint64(LogCapacity);
    if (tooMany && cut == SeriesCut::Refuse) {
        result.kind = SeriesResult::TooMany;
        result.message = QStringLiteral("The archive holds %1 records of %2 from %3 to %4, more than the %5 that a log "
                                        "can hold.")
                             .arg(result.available)
                             .arg(logger->loggerName, StampText(from), StampText(to))
                             .arg(LogCapacity);
        return result;
    }

    // Into the store's scratch store, which the store takes over only whole.
    // The newest records are read newest first and put in from the end.
    LogStore& scratch = into.Scratch();
    const uint32_t count = uint32_t(std::min<qint64>(result.available, LogCapacity));
    const bool newest = tooMany;
    // A channel count outside 0 to 3 is clamped, so the stored count can never index past the
    // three value arrays.
    const int channels = std::clamp(logger->channelCount, 0, 3);
    char* const stampBytes = scratch.timestampData();
    float* const v[3] = {scratch.value[1], scratch.value[2], scratch.value[3]};
    uint32_t filled = 0;
    // A packed record is TimestampLength stamp bytes followed by one little-endian 4-byte float
    // per channel. Channels past the logger's count are written as 0.
    const auto put = [&](uint32_t at, const char* record) {
        std::memcpy(stampBytes + size_t(at) * TimestampLength, record, TimestampLength);
        for (int c = 0; c < 3; ++c) {
            float f = 0.0f;
            if (c < channels) {
                const quint32 bits = qFromLittleEndian<quint32>(record + TimestampLength + 4 * c);
                std::memcpy(&f, &bits, 4);
            }
            v[c][at] = f;
        }
    };
    const bool read = readDays(
        key, from, to, newest,
        [&](qint64, const char* block, int n) {
            // Days are stored sorted by stamp, so if the first and last records lie in the range,
            // every record of the day does.
            const bool whole =
                n > 0 && recorddays::StampAt(block, 0) >= from && recorddays::StampAt(block, n - 1) <= to;
            // The fast path needs a little-endian host (it copies the floats as they are), a whole
            // day, oldest first, and room for the whole day. Any other case takes the loop below.
            if (std::endian::native == std::endian::little && whole && !newest && n <= int(count - filled)) {
                // The common case, a whole day in time order: straight in,
                // through local pointers the compiler need not reload.
                char* const t = stampBytes + size_t(filled) * TimestampLength;
                float* const v0 = v[0] + filled;
                float* const v1 = v[1] + filled;
                float* const v2 = v[2] + filled;
                for (int k = 0; k < n; ++k) {
                    const char* record = block + size_t(k) * recorddays::RecordBytes;
                    std::memcpy(t + size_t(k) * TimestampLength, record, TimestampLength);
                    float f[3];
                    std::memcpy(f, record + TimestampLength, sizeof f);  // little-endian, as the platform
                    v0[k] = f[0];
                    v1[k] = f[1];
                    v2[k] = f[2];
                }
                // Channels the logger does not have hold no values.
                for (int c = channels; c < 3; ++c)
                    std::fill(v[c] + filled, v[c] + filled + n, 0.0f);
                filled += uint32_t(n);
                // Returning false once the scratch is full stops readDays from fetching more days.
                return filled < count;
            }
            // Reading newest first walks each day backwards and fills from the end. With count 3
            // and a day's records a, b, c, d, it puts d at 2, c at 1 and b at 0 and then stops, so
            // the scratch still runs oldest first.
            for (int j = 0; j < n && filled < count; ++j) {
                const int k = newest ? n - 1 - j : j;
                if (!whole) {
                    const qint64 stamp = recorddays::StampAt(block, k);
                    if (stamp < from || stamp > to)
                        continue;
                }
                put(newest ? count - 1 - filled : filled, recorddays::RecordAt(block, k));
                ++filled;
            }
            return filled < count;
        },
        &error);
    if (!read)
        return failed(error);
    // The count and the read share one view of the archive, so a difference means the stored data
    // disagree with the stored counts.
    if (filled != count)
        return failed(QStringLiteral("%1 records were counted but %2 read").arg(count).arg(filled));

    // Downloads of this span that differ in unit or channels.
    QSqlQuery* units = prepared(QStringLiteral("SELECT DISTINCT celsius, channel_count, kind1, kind2, kind3 FROM "
                                               "downloads WHERE logger = ? AND record_count > 0 AND first_stamp <= ? "
                                               "AND last_stamp >= ?"),
                                &error);
    if (!units)
        return failed(error);
    units->bindValue(0, key);
    units->bindValue(1, to);
    units->bindValue(2, from);
    if (!archivesql::Exec(*units, &error))
        return failed(error);
    int kinds = 0;
    while (units->next())
        ++kinds;
    units->finish();
    result.mixedUnits = kinds > 1;

    // The name field is zeroed first, so a name shorter than 24 bytes ends in NULs.
    std::memset(scratch.loggerName, 0, sizeof scratch.loggerName);
    const QByteArray name = logger->loggerName.toLatin1().left(24);
    std::memcpy(scratch.loggerName, name.constData(), size_t(name.size()));
    // The id is padded with NULs or cut to exactly 10 bytes.
    const QByteArray id = logger->loggerId.leftJustified(10, '\0', true);
    std::memcpy(scratch.loggerId, id.constData(), 10);
    scratch.celsius = logger->celsius ? 1 : 0;
    scratch.channelCount = uint32_t(channels);
    for (int c = 0; c < 3; ++c)
        scratch.channelKind[c] = logger->channelKind[c];
    scratch.recordCount = count;
    SetUnitTexts(scratch);
    // into takes the scratch over only here, after everything succeeded; a failure earlier leaves
    // into unchanged.
    into.TakeOver(scratch);
    result.kind = SeriesResult::Read;
    result.read = count;
    result.newestOnly = newest;
    return result;
}

// ---------------------------------------------------------------- checks

HeldCheck Archive::CheckHeld(const LogStore& log)
{
    // Reads the archive and writes nothing. Each record of the log counts as missing, held or
    // differing.
    HeldCheck check;
    QString error;
    const uint32_t n = std::min(log.recordCount, LogCapacity);
    const int channels = log.shownChannels();
    check.records = n;
    const auto failed = [&](const QString& why) {
        check.ok = false;
        check.message = location_.Redacted(
            QStringLiteral("The archive %1 cannot be asked about the log: %2").arg(shownLocation(), why));
        return check;
    };
    qint64 logger = 0;
    if (!loggerKey(QByteArray(log.loggerId, sizeof log.loggerId), logger, &error))
        return failed(error);
    std::vector<qint64> stamps(n);
    qint64 lo = std::numeric_limits<qint64>::max(), hi = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // A damaged stamp is marked -1 and left out of lo and hi; further down it counts as
        // missing.
        if (!StampNumber(log.timestamp(i), stamps[i]))
            stamps[i] = -1;  // a damaged stamp cannot be held
        else {
            lo = std::min(lo, stamps[i]);
            hi = std::max(hi, stamps[i]);
        }
    }
    std::unordered_map<qint64, Values> records;
    std::unordered_multimap<qint64, QString> conflicts;
    // hi stays 0 when no stamp is valid, and then nothing is queried and every record counts as
    // missing.
    if (logger != 0 && hi > 0) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!archivesql::Run(q,
                             QStringLiteral("SELECT stamp, v1, v2, v3 FROM records WHERE logger = ? AND stamp >= ? AND "
                                            "stamp <= ?"),
                             {logger, lo, hi}, &error))
            return failed(error);
        while (q.next())
            records.emplace(q.value(0).toLongLong(),
                            Values{{readValue(q.value(1)), readValue(q.value(2)), readValue(q.value(3))}});
        // Conflict keys are looked up as well, so a differing value the archive already kept as a
        // conflict counts as held.
        if (!archivesql::Run(q,
                             QStringLiteral("SELECT stamp, value_key FROM conflicts WHERE logger = ? AND stamp >= ? AND "
                                            "stamp <= ?"),
                             {logger, lo, hi}, &error))
            return failed(error);
        while (q.next())
            conflicts.emplace(q.value(0).toLongLong(), q.value(1).toString());
    }
    for (uint32_t i = 0; i < n; ++i) {
        const auto it = stamps[i] < 0 ? records.end() : records.find(stamps[i]);
        if (it == records.end()) {
            ++check.missing;
            continue;
        }
        const Values mine = logValues(log, i, channels);
        if (sameValues(it->second, mine)) {
            ++check.held;
            continue;
        }
        bool kept = false;
        const QString key = valueKey(mine);
        // A stamp can have several stored conflicts; any one with this log's key is enough.
        for (auto [c, end] = conflicts.equal_range(stamps[i]); c != end; ++c)
            kept |= c->second == key;
        if (kept)
            ++check.held;
        else
            ++check.differing;
    }
    check.ok = true;
    return check;
}

FileCheck Archive::CheckFiles(const QString& host)
{
    FileCheck check;
    QString error;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!archivesql::Run(q,
                         QStringLiteral("SELECT d.file_path, d.file_name, d.sha256, d.archived_at, d.host, l.logger_id "
                                        "FROM downloads d JOIN loggers l ON l.id = d.logger ORDER BY d.id"),
                         {}, &error)) {
        check.message = location_.Redacted(
            QStringLiteral("The archive %1 cannot be read: %2").arg(shownLocation(), error));
        return check;
    }
    // A file may have been archived more than once (a later download of the
    // same minute replaces it): it is sound when it holds the bytes of any
    // download archived from it. The latest names it in a finding.
    struct PathDownloads {
        QStringList sha256;
        FileFinding latest;
    };
    QList<QString> order;
    QHash<QString, PathDownloads> byPath;
    // The rows come in download order, so the last row seen for a path overwrites latest with the
    // newest download. order keeps each path where it was first seen.
    while (q.next()) {
        if (q.value(4).toString() != host) {
            ++check.otherHosts;
            continue;
        }
        ++check.checked;
        const QString path = q.value(0).toString();
        if (!byPath.contains(path))
            order << path;
        PathDownloads& entry = byPath[path];
        entry.sha256 << q.value(2).toString();
        entry.latest.path = path;
        entry.latest.fileName = q.value(1).toString();
        entry.latest.archivedAt = q.value(3).toString();
        entry.latest.loggerId = ArchiveIdBytes(q.value(5).toString());
    }
    for (const QString& path : order) {
        const PathDownloads& entry = byPath[path];
        FileFinding finding = entry.latest;
        // A path gives at most one finding: Missing, Unreadable or Changed. A file whose hash
        // matches any download made from that path gives none.
        if (!QFileInfo::exists(path)) {
            finding.kind = FileFinding::Missing;
            check.findings << finding;
            continue;
        }
        QString problem;
        const QByteArray sha = FileSha256Hex(path, &problem);
        // An empty hash is how FileSha256Hex reports a file that could not be opened or read.
        if (sha.isEmpty()) {
            finding.kind = FileFinding::Unreadable;
            finding.detail = problem;
            check.findings << finding;
        } else if (!entry.sha256.contains(QString::fromLatin1(sha))) {
            finding.kind = FileFinding::Changed;
            check.findings << finding;
        }
    }
    check.ok = true;
    return check;
}

bool Archive::StateOfFile(const QString& path, const QString& host, const QByteArray& sha256, FileArchiveState& state,
                          QString* error)
{
    // Same when any download of this path on this host has these bytes; Changed when there are
    // downloads but none match; NotArchived when there are none.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!archivesql::Run(q, QStringLiteral("SELECT sha256 FROM downloads WHERE file_path = ? AND host = ?"),
                         {QDir::cleanPath(path), host}, error))
        return false;
    state = FileArchiveState::NotArchived;
    while (q.next()) {
        // The stored hash text is compared byte for byte, so sha256 must be lowercase hex, as
        // FileSha256Hex and ImportFile produce.
        if (q.value(0).toString().toLatin1() == sha256) {
            state = FileArchiveState::Same;
            return true;
        }
        state = FileArchiveState::Changed;
    }
    return true;
}

bool Archive::FileRenamed(const QString& oldPath, const QString& newPath, const QString& host, QString* error)
{
    // The downloads follow the file, and the trail keeps the rename, together.
    archivesql::WriteTransaction transaction(db_);
    if (!transaction.Begin(location_.engine, false, error))
        return false;
    QSqlQuery q(db_);
    if (!archivesql::Run(q,
                         QStringLiteral("UPDATE downloads SET file_path = ?, file_name = ? WHERE file_path = ? AND "
                                        "host = ?"),
                         {QDir::cleanPath(newPath), QFileInfo(newPath).fileName(), QDir::cleanPath(oldPath), host},
                         error))
        return false;
    // The logger id and hash start empty and are filled from the newest download now at the new
    // path, if there is one.
    AuditEntry entry{audit::Rename, {}, QFileInfo(newPath).fileName(), {},
                     QJsonObject{{QStringLiteral("from"), QDir::cleanPath(oldPath)},
                                 {QStringLiteral("to"), QDir::cleanPath(newPath)}}};
    if (!archivesql::Run(q,
                         QStringLiteral("SELECT l.logger_id, d.sha256 FROM downloads d JOIN loggers l ON l.id = "
                                        "d.logger WHERE d.file_path = ? AND d.host = ? ORDER BY d.id DESC"),
                         {QDir::cleanPath(newPath), host}, error))
        return false;
    if (q.next()) {
        entry.loggerId = ArchiveIdBytes(q.value(0).toString());
        entry.sha256 = q.value(1).toString().toLatin1();
    }
    q.finish();
    ArchiveContext context = ArchiveContext::Now();
    // The audit row carries the host the rename was made on, not this machine's name.
    context.host = host;
    qint64 row = 0;
    // If the audit row cannot be written, the commit is never attempted and false is returned.
    return appendAudit(entry, context, row, error) && transaction.Commit(error);
}
