// Archives for the tests on real engines: SQLite files in a temporary folder,
// and databases in a throw-away PostgreSQL cluster that the tests start
// themselves.
#pragma once

#include "archive/ArchiveLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace archivetest {

enum class Engine { Sqlite, Postgres };

// For parameterised test names: "Sqlite", "Postgres".
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

// The socket folder of the tests' PostgreSQL cluster: the one the test run
// started for all its tests (a ctest fixture), else one started for this
// program alone and stopped when it ends. Empty, with error set, when no
// cluster can be started.
QString PostgresSocketFolder(QString* error = nullptr);

// A fresh, empty archive for one test, gone at its end: a file in a
// temporary folder, or a database of its own in the test cluster.
class ScratchArchive {
public:
    explicit ScratchArchive(Engine engine);
    ~ScratchArchive();
    ScratchArchive(const ScratchArchive&) = delete;
    ScratchArchive& operator=(const ScratchArchive&) = delete;

    Engine engine() const { return engine_; }
    // Empty when the archive could not be made; then error() says why.
    QString locationText() const { return text_; }
    ArchiveLocation location() const;
    const QString& error() const { return error_; }
    // A folder for the test's own files (logs, the pending list).
    QString folder() const { return dir_.path() + QLatin1Char('/'); }

    // A connection of the test's own to the same database, for looking at the
    // tables and changing them behind the program's back.
    QSqlDatabase& sql();
    // The first column of the first row of a query; an invalid value on failure.
    QVariant Scalar(const QString& query, std::initializer_list<QVariant> values = {});
    // Runs a statement; false on failure (the reason is printed).
    bool Exec(const QString& statement);

private:
    Engine engine_;
    QTemporaryDir dir_;
    QString text_;
    QString database_;
    QString error_;
    QString connection_;
    QSqlDatabase sql_;
};

}  // namespace archivetest
