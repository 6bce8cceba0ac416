// Archives on real engines for the tests.
#include "support/ArchiveTestSupport.h"

#include "archive/Archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace archivetest {

namespace {

// Fixed at build time from TV_SOURCE_DIR.
QString clusterScript() { return QStringLiteral(TV_SOURCE_DIR "/tests/support/pg-cluster.sh"); }

bool clusterRunsIn(const QString& dir)
{
    // A cluster counts as running only when its socket file for port 5432 is in the folder; an
    // empty folder never counts.
    return !dir.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/.s.PGSQL.5432"));
}

// The folder of a cluster this program started itself; stopped at exit.
QString& ownCluster()
{
    static QString dir;
    return dir;
}

// Registered with atexit only after a successful start. The exit code is ignored because nothing
// can be reported at exit.
void stopOwnCluster()
{
    const QString dir = ownCluster();
    if (dir.isEmpty())
        return;
    // The paths go in single quotes so the shell takes each as one word.
    const QByteArray command = "sh '" + clusterScript().toLocal8Bit() + "' stop '" + dir.toLocal8Bit() + "'";
    [[maybe_unused]] const int rc = std::system(command.constData());
}

// The pid in the folder name gives each test program its own cluster.
QString startOwnCluster(QString* error)
{
    // /tmp is searchable by the cluster's owner whoever runs the tests.
    const QString dir = QStringLiteral("/tmp/tv-pg-own-%1").arg(::getpid());
    QProcess script;
    script.start(QStringLiteral("sh"), {clusterScript(), QStringLiteral("start"), dir});
    // Waits up to 180 s. A timeout, a crash or a nonzero exit all fail, with the script's stderr
    // in error.
    if (!script.waitForFinished(180000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("The test cluster could not be started in %1: %2")
                         .arg(dir, QString::fromLocal8Bit(script.readAllStandardError()).trimmed());
        return {};
    }
    // Recorded only after success, so later calls find it through clusterRunsIn.
    ownCluster() = dir;
    std::atexit(stopOwnCluster);
    return dir;
}

QString adminConnection(const QString& socket, QString* error)
{
    // Connections are registered by name for the whole process; the counter keeps each admin
    // connection's name unique.
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("archivetest-admin-%1").arg(++count);
    // Goes through the socket folder as host, to the postgres database as the tessaview user.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(socket);
    db.setUserName(QStringLiteral("tessaview"));
    db.setDatabaseName(QStringLiteral("postgres"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        // The handle is dropped before removeDatabase so that no copy of the connection is still
        // in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return {};
    }
    return name;
}

bool adminRun(const QString& socket, const QString& statement, QString* error)
{
    const QString name = adminConnection(socket, error);
    if (name.isEmpty())
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        QSqlQuery q(db);
        ok = q.exec(statement);
        if (!ok && error)
            *error = q.lastError().text();
    }
    QSqlDatabase::database(name).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

QString PostgresSocketFolder(QString* error)
{
    // Serialises callers so concurrent archives cannot start two clusters.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
#ifdef TV_PG_TEST_DIR
    // A cluster started for the whole test run, named at build time, is preferred when it runs.
    if (clusterRunsIn(QStringLiteral(TV_PG_TEST_DIR)))
        return QStringLiteral(TV_PG_TEST_DIR);
#endif
    if (clusterRunsIn(ownCluster()))
        return ownCluster();
    return startOwnCluster(error);
}

ScratchArchive::ScratchArchive(Engine engine) : engine_(engine)
{
    // The counter makes connection and database names unique within this process.
    static std::atomic<int> count{0};
    const int n = ++count;
    connection_ = QStringLiteral("archivetest-%1").arg(n);
    if (engine == Engine::Sqlite) {
        // The file lives in the archive's own temporary folder and goes with it.
        text_ = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("archive.sqlite"));
        return;
    }
    // On failure error_ is set and text_ stays empty.
    const QString socket = PostgresSocketFolder(&error_);
    if (socket.isEmpty())
        return;
    // The pid keeps the name unique among test programs sharing one cluster. The name holds only
    // letters, digits and underscores, so it can go unquoted into SQL.
    database_ = QStringLiteral("t%1_%2").arg(::getpid()).arg(n);
    if (!adminRun(socket, QStringLiteral("CREATE DATABASE %1").arg(database_), &error_)) {
        // Cleared so that the destructor does not try to drop it.
        database_.clear();
        return;
    }
    text_ = QStringLiteral("postgresql://tessaview@/%1?host=%2").arg(database_, socket);
}

ScratchArchive::~ScratchArchive()
{
    // The handle is released before removeDatabase.
    if (sql_.isValid()) {
        sql_.close();
        sql_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
    if (!database_.isEmpty()) {
        QString error;
        // FORCE drops the database even while other connections to it are still open. A failure to
        // drop is recorded as a test failure.
        if (!adminRun(PostgresSocketFolder(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_),
                      &error))
            ADD_FAILURE() << "dropping " << database_.toStdString() << ": " << error.toStdString();
    }
}

ArchiveLocation ScratchArchive::location() const
{
    return ParseArchiveLocation(text_).location;
}

QSqlDatabase& ScratchArchive::sql()
{
    // Opened on the first call; later calls return the same connection.
    if (sql_.isValid())
        return sql_;
    const ArchiveLocation loc = location();
    if (loc.isSqlite()) {
        sql_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        sql_.setDatabaseName(loc.path);
        // Test queries wait up to 60 s on a lock held by the program instead of failing at once.
        sql_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    } else {
        sql_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        sql_.setHostName(loc.host);
        sql_.setUserName(loc.user);
        sql_.setDatabaseName(loc.database);
    }
    if (!sql_.open())
        ADD_FAILURE() << "test connection: " << sql_.lastError().text().toStdString();
    return sql_;
}

QVariant ScratchArchive::Scalar(const QString& query, std::initializer_list<QVariant> values)
{
    QSqlQuery q(sql());
    if (!q.prepare(query)) {
        ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    int k = 0;
    // Values are bound to the placeholders by position, in list order.
    for (const QVariant& v : values)
        q.bindValue(k++, v);
    // A query that returns no row also counts as a failure.
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << query.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

bool ScratchArchive::Exec(const QString& statement)
{
    QSqlQuery q(sql());
    if (q.exec(statement))
        return true;
    ADD_FAILURE() << statement.toStdString() << ": " << q.lastError().text().toStdString();
    return false;
}

}  // namespace archivetest
