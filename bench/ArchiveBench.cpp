// The archive against plain baselines measured in the same run:
// - archiving a full three-channel log (140000 records) into SQLite, against
//   inserting the same rows into a plain SQLite table with one prepared
//   statement in one transaction;
// - archiving it again when every record is held already, against the first time;
// - opening a month of one-minute records (43200) from the archive, against
//   reading a .logu file of the same records;
// - the same archiving into PostgreSQL over a Unix socket (a throw-away
//   cluster started for the run), reported on its own.
#include "RatioReporter.h"

#include "archive/Archive.h"
#include "logdata/CompleteFile.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Owns the temporary folder for the whole run: main points this at its own QTemporaryDir, which
// lives until main returns, so every file written below is removed with it.
QTemporaryDir* folder = nullptr;
QString fullLog;       // 140000 records, three channels, one a minute from 2023-01-01
QString monthLog;      // the 43200 records of the 30 days from 1 February 2023
QString pgSocket;      // the benchmark's own PostgreSQL cluster; empty when none could be started
const QByteArray LoggerId("BENCH00001");
// The month runs from the first second of 1 February to the last of 2 March 2023. February 2023
// has 28 days, so this is 28 + 2 = 30 days, and 30 × 1440 minutes gives the 43200 records checked
// below.
constexpr qint64 MonthFrom = 20230201000000;
constexpr qint64 MonthTo = 20230302235959;  // 30 days

// Builds a full log in memory: three channels, records one minute apart from 2023-01-01 00:00, and
// values from a fixed formula, so every run archives the same bytes.
void FillFull(LogStore& store)
{
    std::memcpy(store.loggerName, "BENCH", 5);
    std::memcpy(store.loggerId, LoggerId.constData(), 10);
    store.celsius = 1;
    store.channelCount = 3;
    store.channelKind[0] = 0;
    store.channelKind[1] = 1;
    store.channelKind[2] = 8;
    // Every slot of the store is used, so the last record lies 139999 minutes after the start, at
    // 2023-04-08 05:19.
    store.recordCount = LogCapacity;
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    for (uint32_t i = 0; i < LogCapacity; ++i) {
        // Record i is stamped i minutes after midnight of 1 January; for example, i = 1440 gives
        // "20230102000000".
        const QByteArray t = start.addSecs(qint64(i) * 60).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        std::memcpy(store.timestamp(i), t.constData(), TimestampLength);
        // Channels are indexed 1 to 3 in value[]. The values repeat in steps of 0.1 over 1000
        // levels; for example, c = 1 and i = 1 give 7919 % 1000 = 919, then 10 + 91.9 − 30 = 71.9.
        for (int c = 1; c <= 3; ++c)
            store.value[c][i] = float(c * 10) + float((i * 7919u) % 1000) * 0.1f - 30.0f;
    }
    // Run after the channel kinds and the unit flag are set, since the unit texts are derived from
    // them.
    SetUnitTexts(store);
}

bool WriteLog(const QString& path, const LogStore& store)
{
    // WriteCompleteFile is handed the writer as a callback; only its ok flag is passed on.
    return WriteCompleteFile(path, [&](QIODevice& device) { return WriteLogFile(device, store); }).ok;
}

// Writes two files from the same store: the full log, then the store narrowed to the month that
// ReadSeries is asked for, so both reads return the same 43200 records.
void WriteLogs()
{
    LogStore store;
    FillFull(store);
    fullLog = folder->filePath(QStringLiteral("BENCH_20230408_0519.logu"));
    if (!WriteLog(fullLog, store))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fullLog));
    // The same month as the archive gives it back.
    int32_t first = -1, end = 0;
    // first becomes the first record at or after MonthFrom, and end becomes one past the last
    // record at or before MonthTo. With stamps rising minute by minute, these are 31 × 1440 =
    // 44640 and 44640 + 43200 = 87840.
    for (uint32_t i = 0; i < store.recordCount; ++i) {
        qint64 s = 0;
        StampNumber(store.timestamp(i), s);
        if (s >= MonthFrom && first < 0)
            first = int32_t(i);
        if (s <= MonthTo)
            end = int32_t(i) + 1;
    }
    store.NarrowRecords(first, end);
    monthLog = folder->filePath(QStringLiteral("BENCH_20230302_2359.logu"));
    // The count is checked before writing, so a month that does not hold exactly 43200 records is
    // reported instead of being measured silently.
    if (store.recordCount != 43200 || !WriteLog(monthLog, store))
        std::fprintf(stderr, "cannot write the month's log (%u records)\n", store.recordCount);
}

// A plain path is a valid archive location, so parsing it yields a SQLite location at that file.
ArchiveLocation SqliteAt(const QString& path) { return ParseArchiveLocation(path).location; }

// On failure, marks the benchmark as skipped with the archive's own reason and returns null; each
// caller then leaves its loop or returns.
std::unique_ptr<Archive> OpenOrSkip(const ArchiveLocation& location, benchmark::State& state)
{
    QString error;
    auto archive = Archive::Open(location, &error);
    if (!archive)
        state.SkipWithError(error.toLocal8Bit().constData());
    return archive;
}

// ---------------------------------------------------------------- SQLite

void BM_PlainSqliteInserts(benchmark::State& state)
{
    // The baseline inserts the very records the archive imports, read back from the .logu file
    // written at start-up.
    LogStore store;
    if (!ReadLogFile(fullLog, store).ok())
        return state.SkipWithError("cannot read the log");
    const QString path = folder->filePath(QStringLiteral("plain.sqlite"));
    for (auto _ : state) {
        // Deleting the file, opening the connection and creating the table are left out of the
        // timing, as the archive's setup is left out of BM_ArchiveSqlite.
        state.PauseTiming();
        QFile::remove(path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE plain (logger INTEGER, stamp INTEGER, v1 REAL, v2 REAL, v3 REAL, "
                                  "download INTEGER)"));
            // Only the transaction is timed: BEGIN, one prepared INSERT per record and COMMIT.
            state.ResumeTiming();
            q.exec(QStringLiteral("BEGIN"));
            q.prepare(QStringLiteral("INSERT INTO plain VALUES (?, ?, ?, ?, ?, ?)"));
            for (uint32_t i = 0; i < store.recordCount; ++i) {
                qint64 stamp = 0;
                StampNumber(store.timestamp(i), stamp);
                // Columns 0 and 5 get the constant 1 for every row; only the stamp and the three
                // values change from record to record.
                q.bindValue(0, 1);
                q.bindValue(1, stamp);
                q.bindValue(2, double(store.value[1][i]));
                q.bindValue(3, double(store.value[2][i]));
                q.bindValue(4, double(store.value[3][i]));
                q.bindValue(5, 1);
                if (!q.exec()) {
                    state.SkipWithError(q.lastError().text().toLocal8Bit().constData());
                    break;
                }
            }
            q.exec(QStringLiteral("COMMIT"));
            state.PauseTiming();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainSqliteInserts)->Unit(benchmark::kMillisecond);

// Each iteration times one import of the full log into a newly created SQLite archive. The file is
// deleted first so that every record is new.
void BM_ArchiveSqlite(benchmark::State& state)
{
    const QString path = folder->filePath(QStringLiteral("first.sqlite"));
    const ArchiveContext context = ArchiveContext::Now();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        auto archive = OpenOrSkip(SqliteAt(path), state);
        if (!archive)
            break;
        state.ResumeTiming();
        const ImportOutcome out = archive->ImportFile(fullLog, ArchiveHow::Import, context);
        // A fresh archive must report every one of the 140000 records as added; anything else
        // counts as a failed run.
        if (!out.ok || out.added != LogCapacity)
            state.SkipWithError(out.message.toLocal8Bit().constData());
        state.PauseTiming();
        // Closing the archive is kept out of the timing, like opening it.
        archive.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArchiveSqlite)->Unit(benchmark::kMillisecond);

// Imports the full log once before timing, so each timed import finds every record already held
// and measures the duplicate path alone.
void BM_ArchiveSqliteAgain(benchmark::State& state)
{
    const QString path = folder->filePath(QStringLiteral("again.sqlite"));
    const ArchiveContext context = ArchiveContext::Now();
    QFile::remove(path);
    auto archive = OpenOrSkip(SqliteAt(path), state);
    if (!archive || !archive->ImportFile(fullLog, ArchiveHow::Import, context).ok)
        return state.SkipWithError("cannot prepare the archive");
    for (auto _ : state) {
        const ImportOutcome out = archive->ImportFile(fullLog, ArchiveHow::Import, context);
        // The check is that held equals the full record count, which means none of the records
        // were added again.
        if (!out.ok || out.held != LogCapacity)
            state.SkipWithError("not all held");
    }
}
BENCHMARK(BM_ArchiveSqliteAgain)->Unit(benchmark::kMillisecond);

void BM_ReadMonthLogFile(benchmark::State& state)
{
    LogStore store;
    // Scratch is called once before the loop, so the repeated reads reuse the same store.
    store.Scratch();  // made once, as in the program
    for (auto _ : state) {
        if (!ReadLogFile(monthLog, store).ok() || store.recordCount != 43200)
            state.SkipWithError("read failed");
        // ClobberMemory keeps the store's writes from being optimised away between iterations.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadMonthLogFile)->Unit(benchmark::kMillisecond);

void BM_ReadMonthFromArchive(benchmark::State& state)
{
    // An archive that holds the full log.
    const QString path = folder->filePath(QStringLiteral("full.sqlite"));
    // This file is not deleted first, so the one import before the loop runs against whatever
    // full.sqlite already holds in this folder.
    auto archive = OpenOrSkip(SqliteAt(path), state);
    if (!archive || !archive->ImportFile(fullLog, ArchiveHow::Import, ArchiveContext::Now()).ok)
        return state.SkipWithError("cannot prepare the archive");
    LogStore store;
    store.Scratch();
    for (auto _ : state) {
        // Asks for the same bounds the month file was cut to, so both reads must yield exactly
        // 43200 records.
        const SeriesResult read = archive->ReadSeries(LoggerId, MonthFrom, MonthTo, store);
        if (!read.ok() || store.recordCount != 43200)
            state.SkipWithError("read failed");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadMonthFromArchive)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- PostgreSQL

bool AdminRun(const QString& statement)
{
    // Runs one statement on the cluster's postgres database through the socket folder in pgSocket,
    // over a connection named "admin" that is removed again before returning. The result is true
    // only if the connection opened and the statement ran.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        db.setHostName(pgSocket);
        db.setUserName(QStringLiteral("tessaview"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(statement);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ok;
}

// Each iteration times one import of the full log into a PostgreSQL database of its own. Creating
// the database and dropping it afterwards are left out of the timing.
void BM_ArchivePostgres(benchmark::State& state)
{
    if (pgSocket.isEmpty())
        return state.SkipWithError("no PostgreSQL cluster");
    const ArchiveContext context = ArchiveContext::Now();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives every iteration a new database name: bench1, bench2 and so on.
        const QString database = QStringLiteral("bench%1").arg(++n);
        AdminRun(QStringLiteral("CREATE DATABASE %1").arg(database));
        auto archive = OpenOrSkip(
            ParseArchiveLocation(QStringLiteral("postgresql://tessaview@/%1?host=%2").arg(database, pgSocket)).location,
            state);
        if (!archive)
            break;
        state.ResumeTiming();
        const ImportOutcome out = archive->ImportFile(fullLog, ArchiveHow::Import, context);
        if (!out.ok || out.added != LogCapacity)
            state.SkipWithError(out.message.toLocal8Bit().constData());
        state.PauseTiming();
        archive.reset();
        // WITH (FORCE) lets the drop go ahead even while sessions are still connected to the
        // database.
        AdminRun(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
        state.ResumeTiming();
    }
}
// Held to three iterations, each of which creates, fills and drops a whole database.
BENCHMARK(BM_ArchivePostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

// TV_SOURCE_DIR is a string macro that is joined at compile time with the script's path below it.
QString clusterScript() { return QStringLiteral(TV_SOURCE_DIR "/tests/support/pg-cluster.sh"); }

}  // namespace

int main(int argc, char** argv)
{
    // The Qt application object is created before any SQL driver, QProcess or temporary folder is
    // used.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    // The logs are written before the benchmarks run, because they all read fullLog or monthLog.
    WriteLogs();
    // The process ID in the cluster folder's name keeps concurrent runs apart.
    const QString cluster = QStringLiteral("/tmp/tv-pg-bench-%1").arg(QCoreApplication::applicationPid());
    QProcess start;
    start.start(QStringLiteral("sh"), {clusterScript(), QStringLiteral("start"), cluster});
    // The script gets up to 180000 ms, three minutes, to start the cluster. pgSocket is set only
    // on a zero exit status, and otherwise BM_ArchivePostgres skips itself.
    if (start.waitForFinished(180000) && start.exitCode() == 0)
        pgSocket = cluster;
    else
        std::fprintf(stderr, "no PostgreSQL cluster: %s\n", start.readAllStandardError().constData());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each archive result is set against its baseline from the same run. The PostgreSQL benchmark
    // has no pair and appears only in the table.
    reporter.PrintRatio("BM_ArchiveSqlite", "BM_PlainSqliteInserts", 3.0);
    reporter.PrintRatio("BM_ArchiveSqliteAgain", "BM_ArchiveSqlite", 1.0);
    reporter.PrintRatio("BM_ReadMonthFromArchive", "BM_ReadMonthLogFile", 3.0);
    benchmark::Shutdown();
    // The cluster is stopped only if it was started.
    if (!pgSocket.isEmpty())
        QProcess::execute(QStringLiteral("sh"), {clusterScript(), QStringLiteral("stop"), cluster});
    return 0;
}
