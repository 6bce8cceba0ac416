// Shared Qt SQL helpers of the archive.
#include "archive/ArchiveSql.h"

#include <QSqlError>

namespace archivesql {

namespace {

// Any number the archive's PostgreSQL lock is known by among other programs'.
constexpr qint64 ArchiveLockKey = 0x7465737361;  // "tessa"
// A key different from ArchiveLockKey, so audit appends take turns with each other without waiting
// on schema changes.
constexpr qint64 AuditLockKey = 0x7465737362;

// Line breaks become spaces and runs of whitespace collapse, so a multi-line server message fits
// in one line of a dialog or log.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

QString errorOf(const QSqlError& e)
{
    // The database's own words say why; the driver's only name the step that
    // failed ("Unable to connect"), so they stand in only when there are none.
    const QString database = oneLine(e.databaseText());
    return database.isEmpty() ? oneLine(e.driverText()) : database;
}

}  // namespace

QString ErrorText(const QSqlQuery& query) { return errorOf(query.lastError()); }
QString ErrorText(const QSqlDatabase& db) { return errorOf(db.lastError()); }

bool Prepare(QSqlQuery& query, const QString& text, QString* error)
{
    if (query.prepare(text))
        return true;
    if (error)
        *error = ErrorText(query);
    return false;
}

bool Exec(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    if (error)
        *error = ErrorText(query);
    return false;
}

// Values are bound by position from 0 in the order given. If Prepare fails, nothing is bound or
// run.
bool Run(QSqlQuery& query, const QString& text, std::initializer_list<QVariant> values, QString* error)
{
    if (!Prepare(query, text, error))
        return false;
    int k = 0;
    for (const QVariant& v : values)
        query.bindValue(k++, v);
    return Exec(query, error);
}

// Runs text directly without preparing it, on a fresh query.
bool RunPlain(QSqlDatabase& db, const QString& text, QString* error)
{
    QSqlQuery query(db);
    if (query.exec(text))
        return true;
    if (error)
        *error = ErrorText(query);
    return false;
}

// The PostgreSQL advisory lock lasts until COMMIT or ROLLBACK. If taking it fails, the transaction
// just begun is rolled back so the connection is not left inside it.
bool BeginWrite(QSqlDatabase& db, ArchiveLocation::Engine engine, bool serialize, QString* error)
{
    if (engine == ArchiveLocation::Engine::Sqlite)
        return RunPlain(db, QStringLiteral("BEGIN IMMEDIATE"), error);
    if (!RunPlain(db, QStringLiteral("BEGIN"), error))
        return false;
    if (!serialize)
        return true;
    QSqlQuery lock(db);
    if (Run(lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {QVariant(ArchiveLockKey)}, error))
        return true;
    Rollback(db);
    return false;
}

// Must run after BeginWrite, because the lock ends with the transaction.
bool LockAuditTrail(QSqlDatabase& db, ArchiveLocation::Engine engine, QString* error)
{
    if (engine == ArchiveLocation::Engine::Sqlite)
        return true;
    QSqlQuery lock(db);
    return Run(lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {QVariant(AuditLockKey)}, error);
}

// A failed COMMIT is followed by ROLLBACK, so the connection does not stay in an aborted
// transaction.
bool Commit(QSqlDatabase& db, QString* error)
{
    if (RunPlain(db, QStringLiteral("COMMIT"), error))
        return true;
    Rollback(db);
    return false;
}

// The result of ROLLBACK is ignored.
void Rollback(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace archivesql
