// The archive's audit trail, acknowledgements and signatures.
#include "archive/Archive.h"

#include "archive/ArchiveSql.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSqlError>
#include <QTimeZone>
#include <QVariant>

namespace {

// One format serves both writing (timeText) and parsing (timeOf), so kept times read back exactly.
// Seconds are the finest unit kept, so milliseconds of archivedAt are dropped before hashing.
constexpr const char* TimeFormat = "yyyy-MM-ddTHH:mm:ssZ";

// Converts to UTC first, so the kept text never carries local time. The computer's offset is kept
// separately in utc_offset.
QString timeText(const QDateTime& t) { return t.toUTC().toString(QLatin1String(TimeFormat)); }

// The inverse of timeText. A text that does not parse gives an invalid QDateTime.
QDateTime timeOf(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, QLatin1String(TimeFormat));
    // fromString reads the clock fields as local time. Setting the zone afterwards relabels those
    // same fields as UTC rather than shifting them.
    t.setTimeZone(QTimeZone::utc());
    return t;
}

// Length-prefixes each field with its UTF-8 byte count, so field boundaries cannot be confused.
// For example, fields "a","bc" become "1:a\n2:bc\n" and fields "ab","c" become "2:ab\n1:c\n",
// which hash differently.
void addField(QByteArray& out, const QString& field)
{
    const QByteArray bytes = field.toUtf8();
    out += QByteArray::number(bytes.size());
    out += ':';
    out += bytes;
    out += '\n';
}

// An empty text as the archive keeps it: '' rather than NULL, which a null
// QString would bind as.
QString kept(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// The order here must match the indexes rowOf reads and the order of the INSERT's bound values in
// appendAudit.
constexpr const char* RowColumns =
    "id, at_utc, utc_offset, user_name, host, action, logger_id, file_name, sha256, details, prev_hash, hash";

// Reads by position, so the query must select exactly RowColumns in that order.
AuditRow rowOf(const QSqlQuery& q)
{
    AuditRow r;
    r.id = q.value(0).toLongLong();
    r.at = q.value(1).toString();
    r.utcOffsetSeconds = q.value(2).toInt();
    r.user = q.value(3).toString();
    r.host = q.value(4).toString();
    r.action = q.value(5).toString();
    r.logger = q.value(6).toString();
    r.file = q.value(7).toString();
    r.sha256 = q.value(8).toString();
    r.details = q.value(9).toString();
    r.prevHash = q.value(10).toString();
    r.hash = q.value(11).toString();
    return r;
}

}  // namespace

const QList<const char*>& audit::Actions()
{
    static const QList<const char*> actions{Download, Import,       Rename,      Delete, SetupWrite,
                                            ClockSet, Erase,        LimitsChange, Acknowledge, Sign};
    return actions;
}

// The prev_hash the first row must carry. VerifyAudit starts its chain from this value too.
QString audit::FirstPrevHash() { return QString(64, QLatin1Char('0')); }

// Hashes every field except hash itself, prevHash included, so each row's hash depends on every
// row before it. A null and an empty text both add "0:\n", so the '' that kept() stores re-hashes
// the same. Changing the prefix line or the field order would invalidate every stored hash.
QString audit::RowHash(const AuditRow& row)
{
    QByteArray bytes = "tessaview-audit-1\n";
    addField(bytes, QString::number(row.id));
    addField(bytes, row.at);
    addField(bytes, QString::number(row.utcOffsetSeconds));
    addField(bytes, row.user);
    addField(bytes, row.host);
    addField(bytes, row.action);
    addField(bytes, row.logger);
    addField(bytes, row.file);
    addField(bytes, row.sha256);
    addField(bytes, row.details);
    addField(bytes, row.prevHash);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Must run inside an open write transaction. The lock makes two writers unable to read the same
// last row and both claim its id and prevHash. The id is computed as last id + 1 rather than left
// to the database because it is part of the hash. An empty trail gives id 1, chained to
// FirstPrevHash.
bool Archive::appendAudit(const AuditEntry& entry, const ArchiveContext& context, qint64& id, QString* error)
{
    if (!archivesql::LockAuditTrail(db_, location_.engine, error))
        return false;
    QSqlQuery q(db_);
    if (!archivesql::Run(q, QStringLiteral("SELECT id, hash FROM audit_trail ORDER BY id DESC LIMIT 1"), {}, error))
        return false;
    AuditRow row;
    row.prevHash = audit::FirstPrevHash();
    row.id = 1;
    if (q.next()) {
        row.id = q.value(0).toLongLong() + 1;
        row.prevHash = q.value(1).toString();
    }
    // Releases the SELECT before q is reused for the INSERT.
    q.finish();
    row.at = timeText(context.archivedAt);
    row.utcOffsetSeconds = context.utcOffsetSeconds;
    row.user = context.user;
    row.host = context.host;
    row.action = entry.action;
    // A row about no logger keeps an empty logger_id; the null text is bound as '' by kept().
    row.logger = entry.loggerId.isEmpty() ? QString() : ArchiveIdText(entry.loggerId);
    row.file = entry.file;
    row.sha256 = QString::fromLatin1(entry.sha256);
    // An entry with empty details still stores "{}", a valid JSON object, which Signatures can
    // parse back.
    row.details = QString::fromUtf8(QJsonDocument(entry.details).toJson(QJsonDocument::Compact));
    // Computed before kept() substitutes '' for null texts. This is harmless because RowHash
    // treats both alike.
    row.hash = audit::RowHash(row);
    if (!archivesql::Run(q,
                         QStringLiteral("INSERT INTO audit_trail (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                             .arg(QLatin1String(RowColumns)),
                         {row.id, row.at, row.utcOffsetSeconds, kept(row.user), kept(row.host), row.action,
                          kept(row.logger), kept(row.file), kept(row.sha256), row.details, row.prevHash, row.hash},
                         error))
        return false;
    // id is set only once the INSERT has succeeded.
    id = row.id;
    return true;
}

bool Archive::AppendAudit(const AuditEntry& entry, const ArchiveContext& context, QString* error, qint64* id)
{
    QString why;
    const auto failed = [&] {
        if (error)
            *error = location_.Redacted(QStringLiteral("The audit trail of the archive %1 cannot be written: %2")
                                            .arg(shownLocation(), why));
        return false;
    };
    // This transaction holds only the one audit row, unlike Acknowledge, which appends inside its
    // own transaction alongside other writes.
    archivesql::WriteTransaction transaction(db_);
    if (!transaction.Begin(location_.engine, false, &why))
        return failed();
    qint64 appended = 0;
    // A failed append or commit both report through failed(), and in that case *id is left
    // untouched.
    if (!appendAudit(entry, context, appended, &why) || !transaction.Commit(&why))
        return failed();
    if (id)
        *id = appended;
    return true;
}

// Adds a condition only for each filter field that is set, binding values in the order the
// conditions were added. The from/to bounds compare texts, which sorts as time because every
// at_utc has the same fixed-width UTC form.
bool Archive::ReadAudit(const AuditFilter& filter, QList<AuditRow>& rows, QString* error)
{
    QString text = QStringLiteral("SELECT %1 FROM audit_trail").arg(QLatin1String(RowColumns));
    QStringList where;
    QVariantList values;
    if (!filter.loggerId.isEmpty()) {
        where << QStringLiteral("logger_id = ?");
        values << ArchiveIdText(filter.loggerId);
    }
    if (!filter.action.isEmpty()) {
        where << QStringLiteral("action = ?");
        values << filter.action;
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("at_utc >= ?");
        values << timeText(filter.from);
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("at_utc <= ?");
        values << timeText(filter.to);
    }
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    text += QStringLiteral(" ORDER BY id");
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    QString why;
    // Binding by index k relies on values having been appended in the same order as the ? marks.
    if (archivesql::Prepare(q, text, &why)) {
        for (int k = 0; k < values.size(); ++k)
            q.bindValue(k, values[k]);
        if (archivesql::Exec(q, &why)) {
            // rows is replaced only after the query runs. An error while stepping leaves the rows
            // read so far in it.
            rows.clear();
            while (q.next())
                rows << rowOf(q);
            // next() returns false on an error as well as at the end, so lastError tells the two
            // apart.
            if (!q.lastError().isValid())
                return true;
            why = archivesql::ErrorText(q);
        }
    }
    if (error)
        *error = location_.Redacted(
            QStringLiteral("The audit trail of the archive %1 cannot be read: %2").arg(shownLocation(), why));
    return false;
}

// ok means the whole trail was read, not that it is intact; brokenId 0 means intact. Every row is
// counted, but only the first break is named. Example: rows 1,2,3 with row 2 deleted gives a break
// at 3, because its prevHash is row 2's hash, not row 1's. With row 1 deleted, the first row read,
// 2, fails to open the chain.
AuditVerification Archive::VerifyAudit()
{
    AuditVerification v;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    QString why;
    if (!archivesql::Run(q, QStringLiteral("SELECT %1 FROM audit_trail ORDER BY id").arg(QLatin1String(RowColumns)),
                         {}, &why)) {
        v.message = location_.Redacted(
            QStringLiteral("The audit trail of the archive %1 cannot be read: %2").arg(shownLocation(), why));
        return v;
    }
    QString previous = audit::FirstPrevHash();
    while (q.next()) {
        const AuditRow row = rowOf(q);
        ++v.rows;
        if (v.brokenId != 0)
            continue;
        // The link is checked before the row's own hash, so a row with both a wrong link and
        // changed fields is reported as a link break.
        if (row.prevHash != previous) {
            v.brokenId = row.id;
            v.brokenReason = v.rows == 1 ? QStringLiteral("it does not open the chain: rows before it were removed")
                                         : QStringLiteral("it does not follow the row before it: a row was removed, "
                                                          "added or moved before it");
        } else if (audit::RowHash(row) != row.hash) {
            v.brokenId = row.id;
            v.brokenReason = QStringLiteral("its fields do not match its hash: the row was changed");
        }
        previous = row.hash;
    }
    if (q.lastError().isValid()) {
        v.message = location_.Redacted(QStringLiteral("The audit trail of the archive %1 cannot be read: %2")
                                           .arg(shownLocation(), archivesql::ErrorText(q)));
        return v;
    }
    v.ok = true;
    return v;
}

// The comment is checked before the name, so a call missing both reports the comment. Both checks
// come before any transaction opens.
bool Archive::Acknowledge(const AlarmKey& alarm, const QString& name, const QString& comment,
                          const ArchiveContext& context, QString* error)
{
    QString why;
    const auto failed = [&] {
        if (error)
            *error = location_.Redacted(QStringLiteral("The acknowledgement cannot be kept in the archive %1: %2")
                                            .arg(shownLocation(), why));
        return false;
    };
    if (comment.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("An acknowledgement needs a comment that says why.");
        return false;
    }
    if (name.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("An acknowledgement needs the name of the person acknowledging.");
        return false;
    }
    const QString loggerText = ArchiveIdText(alarm.loggerId);
    const QString raisedAt = QString::fromLatin1(alarm.raisedAt);
    // The audit row is appended first so its id can fill the acknowledgement's audit column. Both
    // rows are committed together or neither is.
    archivesql::WriteTransaction transaction(db_);
    if (!transaction.Begin(location_.engine, false, &why))
        return failed();
    // The name and comment are trimmed alike here and in the acknowledgements row, so the two
    // copies agree.
    const AuditEntry entry{audit::Acknowledge, alarm.loggerId, QString(), QByteArray(),
                           QJsonObject{{QStringLiteral("channel"), alarm.channel},
                                       {QStringLiteral("rule"), alarm.rule},
                                       {QStringLiteral("raisedAt"), raisedAt},
                                       {QStringLiteral("name"), name.trimmed()},
                                       {QStringLiteral("comment"), comment.trimmed()}}};
    qint64 row = 0;
    if (!appendAudit(entry, context, row, &why))
        return failed();
    QSqlQuery q(db_);
    if (!archivesql::Run(q,
                         QStringLiteral("INSERT INTO acknowledgements (audit, logger_id, channel, rule, raised_at, "
                                        "acked_at, utc_offset, user_name, host, signed_name, comment) VALUES "
                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {row, loggerText, alarm.channel, alarm.rule, raisedAt, timeText(context.archivedAt),
                          context.utcOffsetSeconds, kept(context.user), kept(context.host), name.trimmed(),
                          comment.trimmed()},
                         &why) ||
        !transaction.Commit(&why))
        return failed();
    return true;
}

// acks is cleared even when the read fails. Each key reuses the loggerId passed in rather than
// reading logger_id back. Rows come in id order.
bool Archive::Acknowledgements(const QByteArray& loggerId, std::vector<AlarmAcknowledgement>& acks, QString* error)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    QString why;
    acks.clear();
    if (!archivesql::Run(q,
                         QStringLiteral("SELECT channel, rule, raised_at, acked_at, utc_offset, user_name, host, "
                                        "signed_name, comment FROM acknowledgements WHERE logger_id = ? ORDER BY id"),
                         {ArchiveIdText(loggerId)}, &why)) {
        if (error)
            *error = location_.Redacted(QStringLiteral("The acknowledgements cannot be read from the archive %1: %2")
                                            .arg(shownLocation(), why));
        return false;
    }
    while (q.next()) {
        AlarmAcknowledgement a;
        a.key = {loggerId, q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().toLatin1()};
        // An acked_at that does not parse gives an invalid time rather than an error.
        a.at = timeOf(q.value(3).toString());
        a.utcOffsetSeconds = q.value(4).toInt();
        a.user = q.value(5).toString();
        a.host = q.value(6).toString();
        a.name = q.value(7).toString();
        a.comment = q.value(8).toString();
        acks.push_back(std::move(a));
    }
    return true;
}

// Checks in order: the name, then the meaning, then a sha256 of 64 characters, the length of a hex
// SHA-256. An empty sha256, as for a log never saved, gets the "saved to a file" message. The
// local kept here hides the namespace helper.
bool Archive::Sign(const QByteArray& loggerId, const QString& fileName, const QByteArray& sha256, const QString& name,
                   const QString& meaning, const ArchiveContext& context, QString* error)
{
    const QString kept = SignatureMeaning(meaning);
    if (name.trimmed().isEmpty() || kept.isEmpty() || sha256.size() != 64) {
        if (error)
            *error = name.trimmed().isEmpty() ? QStringLiteral("A signature needs the signer's printed name.")
                     : kept.isEmpty()
                         ? QStringLiteral("A signature means one of %1, not \"%2\".")
                               .arg(SignatureMeanings().join(QStringLiteral(", ")), meaning)
                         : QStringLiteral("Only a log saved to a file can be signed.");
        return false;
    }
    const AuditEntry entry{audit::Sign, loggerId, fileName, sha256,
                           QJsonObject{{QStringLiteral("name"), name.trimmed()}, {QStringLiteral("meaning"), kept}}};
    QString why;
    // Uses the public AppendAudit, so the signature is its own transaction. Its error text is
    // already redacted and is passed through as is.
    if (AppendAudit(entry, context, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

// Signatures live only as audit rows. The sha256 must match the kept text exactly, so lower-case
// hex is needed. Details that fail to parse as JSON give an empty name and meaning.
bool Archive::Signatures(const QByteArray& sha256, std::vector<LogSignature>& signatures, QString* error)
{
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    QString why;
    signatures.clear();
    if (!archivesql::Run(q,
                         QStringLiteral("SELECT at_utc, utc_offset, user_name, host, details FROM audit_trail WHERE "
                                        "action = ? AND sha256 = ? ORDER BY id"),
                         {QString::fromLatin1(audit::Sign), QString::fromLatin1(sha256)}, &why)) {
        if (error)
            *error = location_.Redacted(QStringLiteral("The signatures cannot be read from the archive %1: %2")
                                            .arg(shownLocation(), why));
        return false;
    }
    while (q.next()) {
        const QJsonObject details = QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object();
        LogSignature s;
        s.at = timeOf(q.value(0).toString());
        s.utcOffsetSeconds = q.value(1).toInt();
        s.user = q.value(2).toString();
        s.host = q.value(3).toString();
        s.name = details.value(QStringLiteral("name")).toString();
        s.meaning = details.value(QStringLiteral("meaning")).toString();
        signatures.push_back(std::move(s));
    }
    return true;
}

// Skips signatures when sha256 is empty but still reads acknowledgements. A read error stops
// before verification, leaving problem set and the lists possibly partial.
ReportSignOff ReadReportSignOff(Archive& archive, const QByteArray& loggerId, const QByteArray& sha256)
{
    ReportSignOff out;
    out.requested = true;
    QString error;
    if ((!sha256.isEmpty() && !archive.Signatures(sha256, out.signatures, &error)) ||
        !archive.Acknowledgements(loggerId, out.acknowledgements, &error)) {
        out.problem = error;
        return out;
    }
    const AuditVerification v = archive.VerifyAudit();
    // A trail that cannot be read and a broken chain each set problem, while the signatures and
    // acknowledgements already read are still returned.
    if (!v.ok)
        out.problem = v.message;
    else if (v.brokenId != 0)
        out.problem = QStringLiteral("The audit trail of the archive %1 is broken at row %2 (%3); the signatures and "
                                     "acknowledgements below cannot be relied on.")
                          .arg(archive.shownLocation())
                          .arg(v.brokenId)
                          .arg(v.brokenReason);
    return out;
}
