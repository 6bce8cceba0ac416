// The archive's tables, created and upgraded by the program itself: an
// ordered list of steps, each bringing the schema to its version in one
// transaction. A later version adds its step at the end of the list.
#pragma once

#include "archive/ArchiveLocation.h"

#include <QString>
#include <QStringList>

#include <vector>

class QSqlDatabase;

struct SchemaStep {
    int version;          // the version the schema has after this step
    const char* purpose;  // what the step brings, for the version table
    QStringList sqlite;   // statements for SQLite, in order
    QStringList postgres; // the same for PostgreSQL
};

// Every step, in version order.
const std::vector<SchemaStep>& SchemaSteps();
// The version this program writes and reads.
int LatestSchemaVersion();

// The name of the version table; a database holding it is an archive.
inline constexpr const char* SchemaTable = "archive_schema";

struct SchemaCheck {
    bool ok = false;
    QString message;  // for the user when !ok; names the location (shownLocation)
};

// Creates the tables in an empty database, or brings an archive of an older
// version up to date, in one transaction; leaves an archive of this version
// as it is. Refuses, without changing anything, a database that holds other
// tables and no version table (not an archive), or an archive of a newer
// version.
SchemaCheck EnsureSchema(QSqlDatabase& db, ArchiveLocation::Engine engine, const QString& shownLocation);
