// Small helpers around Qt SQL that the archive's parts share: statements that
// report their failure as text, and write transactions that behave alike on
// both engines.
#pragma once

#include "archive/ArchiveLocation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace archivesql {

// The driver's words for the last failure of a query, in one line.
QString ErrorText(const QSqlQuery& query);
QString ErrorText(const QSqlDatabase& db);

// Prepares text; false with error set when the database refuses it.
bool Prepare(QSqlQuery& query, const QString& text, QString* error);
// Executes a prepared query; false with error set.
bool Exec(QSqlQuery& query, QString* error);
// Prepares, binds the values in order and executes.
bool Run(QSqlQuery& query, const QString& text, std::initializer_list<QVariant> values, QString* error);
// A statement without values (schema, transactions).
bool RunPlain(QSqlDatabase& db, const QString& text, QString* error);

// Starts a transaction that will write. SQLite takes the write lock at once
// (BEGIN IMMEDIATE), so two writers queue up behind the busy time-out instead
// of one failing half-way; PostgreSQL takes the archive's advisory lock when
// serialize is set (for schema changes, which must not run twice at once).
bool BeginWrite(QSqlDatabase& db, ArchiveLocation::Engine engine, bool serialize, QString* error);
// Within a write transaction: makes appends to the audit trail take turns,
// so that each reads the row before it. (SQLite's write lock already does.)
bool LockAuditTrail(QSqlDatabase& db, ArchiveLocation::Engine engine, QString* error);
bool Commit(QSqlDatabase& db, QString* error);
// Rolls back; a failure to do so is not reported (the connection is gone).
void Rollback(QSqlDatabase& db);

// Rolls back on destruction unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase& db) : db_(db) {}
    ~WriteTransaction()
    {
        if (open_)
            Rollback(db_);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool Begin(ArchiveLocation::Engine engine, bool serialize, QString* error)
    {
        open_ = BeginWrite(db_, engine, serialize, error);
        return open_;
    }
    bool Commit(QString* error)
    {
        open_ = false;
        return archivesql::Commit(db_, error);
    }

private:
    QSqlDatabase& db_;
    bool open_ = false;
};

}  // namespace archivesql
