// The archive on both engines: merging downloads into one record per logger,
// reading series back, the checks, and the databases it refuses.
#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using archivetest::Engine;
using archivetest::ScratchArchive;

namespace {

// Fixed archive context for every import: 2024-03-05 09:30 UTC, offset 3600, host "dock-1".
// ALogComesBackAsItWasSaved checks all of these in the download row, and the host is what
// CheckFiles is asked about later.
const ArchiveContext Here{QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC), 3600, QStringLiteral("dock-1"),
                          QStringLiteral("anna")};

// Values that tell records and channels apart.
float sample(int channel, uint32_t i) { return float(channel * 10) + float(i % 97) * 0.1f; }

// Minutes from 2020-01-01 00:00 to a 14-digit stamp: logs written by
// WriteLog give the record of one minute the same values whichever log holds it.
uint32_t MinuteOf(const char* stamp)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyyMMddHHmmss"));
    // For example, "20240301000000" is 1521 days after 2020-01-01, which is 2190240 minutes.
    return uint32_t(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).secsTo(t) / 60);
}

// Runs on each engine. Every test gets a fresh scratch archive and an open Archive on it.
class ArchiveTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        coretest::EnsureCoreApplication();
        scratch = std::make_unique<ScratchArchive>(GetParam());
        // An empty location text means the scratch could not be set up for this engine. Its error
        // says why.
        ASSERT_FALSE(scratch->locationText().isEmpty()) << scratch->error().toStdString();
        archive = Open();
        ASSERT_TRUE(archive);
    }
    void TearDown() override
    {
        // Closes the archive before its scratch database goes away.
        archive.reset();
        scratch.reset();
    }

    // Failures show through EXPECT but the result can be null, so callers ASSERT on it.
    std::unique_ptr<Archive> Open()
    {
        QString error;
        auto a = Archive::Open(scratch->location(), &error);
        EXPECT_TRUE(a) << error.toStdString();
        return a;
    }

    // Writes a log of n records from `start`, one a minute, into the test's
    // folder; returns its path.
    QString WriteLog(const QString& name, uint32_t n, const char* start, const char* id = "CR07000001",
                     const char* loggerName = "CR-07", uint32_t channels = 3,
                     const std::function<float(int, uint32_t)>& values = sample)
    {
        LogStore store;
        // Values are indexed by absolute minute, not by position in the log. A minute held by two
        // logs therefore gets the same values, which lets overlaps count as held rather than as
        // conflicts.
        const uint32_t base = MinuteOf(start);
        fixtures::FillStore(
            store, channels, n, [&](int c, uint32_t i) { return values(c, base + i); }, loggerName, id, start);
        return WriteStore(name, store);
    }
    QString WriteStore(const QString& name, const LogStore& store)
    {
        const QString path = scratch->folder() + name;
        // QSaveFile only replaces the file when commit succeeds.
        QSaveFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteLogFile(file, store));
        EXPECT_TRUE(file.commit());
        return path;
    }

    ImportOutcome Import(const QString& path, ArchiveHow how = ArchiveHow::Import)
    {
        const ImportOutcome out = archive->ImportFile(path, how, Here);
        EXPECT_TRUE(out.ok) << out.message.toStdString();
        return out;
    }

    // The packed days agree with the records they are made from.
    void ExpectDaysMatchRecords()
    {
        // stamp is a yyyyMMddHHmmss integer, so stamp / 1000000 gives yyyyMMdd; for example,
        // 20240301012000 gives 20240301. Each day row's record_count must equal the number of
        // records on that day.
        EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM record_days d WHERE d.record_count <> (SELECT "
                                                 "COUNT(*) FROM records r WHERE r.logger = d.logger AND r.stamp / "
                                                 "1000000 = d.day)"))
                      .toLongLong(),
                  0);
        // The day counts must also add up to the whole records table, so no record is left out of
        // a day and none is counted twice.
        EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_days")).toLongLong(),
                  Count("records"));
    }

    qint64 Count(const char* table) { return scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong(); }

    std::unique_ptr<ScratchArchive> scratch;
    std::unique_ptr<Archive> archive;
};

void ExpectOutcome(const ImportOutcome& out, uint32_t added, uint32_t held, uint32_t conflicts)
{
    // Every record of a file is counted exactly once, as added, held or a conflict.
    EXPECT_EQ(out.added, added);
    EXPECT_EQ(out.held, held);
    EXPECT_EQ(out.conflicts, conflicts);
    EXPECT_EQ(out.records, added + held + conflicts);
}

TEST_P(ArchiveTest, ALogComesBackAsItWasSaved)
{
    // Values that single precision must carry exactly, whatever the engine
    // writes them as on the way.
    const float awkward[] = {21.3f, -40.1f, 1e-7f, 123456.7f, 0.1f, -273.1f, 3.4e38f, 1.17549435e-38f};
    // Cycles through the awkward values with a shift per channel and negates channel 2, so each
    // channel holds a different pattern.
    const auto values = [&](int c, uint32_t i) { return awkward[(i + uint32_t(c)) % 8] * (c == 2 ? -1.0f : 1.0f); };
    // 500 records from midnight, one a minute, end at 08:19 (499 minutes later). That gives the
    // last_stamp checked at the end.
    const QString path = WriteLog(QStringLiteral("CR-07_20240301_1200.logu"), 500, "20240301000000", "CR07000001",
                                  "CR-07", 3, values);
    const ImportOutcome out = Import(path, ArchiveHow::Download);
    EXPECT_EQ(out.loggerId, QByteArray("CR07000001"));
    EXPECT_EQ(out.loggerName, QStringLiteral("CR-07"));
    ExpectOutcome(out, 500, 0, 0);
    // A file seen for the first time is not known yet.
    EXPECT_FALSE(out.fileKnown);

    LogStore series;
    // 0 to 99999999999999 takes in every 14-digit stamp.
    const SeriesResult read = archive->ReadSeries("CR07000001", 0, 99999999999999, series);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    EXPECT_EQ(read.read, 500u);
    EXPECT_FALSE(read.mixedUnits);
    LogStore original;
    ASSERT_TRUE(ReadLogFile(path, original).ok());
    EXPECT_STREQ(series.loggerName, "CR-07");
    EXPECT_EQ(QByteArray(series.loggerId, 10), QByteArray("CR07000001"));
    EXPECT_EQ(series.channelCount, 3u);
    EXPECT_EQ(series.celsius, original.celsius);
    EXPECT_EQ(series.unitText[1], original.unitText[1]);
    ASSERT_EQ(series.recordCount, 500u);
    for (uint32_t i = 0; i < 500; ++i) {
        ASSERT_EQ(std::memcmp(series.timestamp(i), original.timestamp(i), TimestampLength), 0) << i;
        for (int c = 1; c <= 3; ++c)
            ASSERT_EQ(std::memcmp(&series.value[c][i], &original.value[c][i], 4), 0) << "record " << i << " channel " << c;
    }

    // What the download row keeps.
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT sha256 FROM downloads")).toString().toLatin1(), FileSha256Hex(path));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT how FROM downloads")).toString(), QStringLiteral("download"));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT archived_at FROM downloads")).toString(), QStringLiteral("2024-03-05T09:30:00Z"));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT utc_offset FROM downloads")).toInt(), 3600);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT host || '/' || user_name FROM downloads")).toString(), QStringLiteral("dock-1/anna"));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT first_stamp FROM downloads")).toLongLong(), 20240301000000);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT last_stamp FROM downloads")).toLongLong(), 20240301081900);
}

TEST_P(ArchiveTest, RepeatedDownloadsMergeIntoOneRecordWithConflictsKept)
{
    // A logger read three times without being erased, then once after its
    // clock was wrong: overlaps are held once, other values are conflicts.
    const QString first = WriteLog(QStringLiteral("a.logu"), 100, "20240301000000");
    // b covers minutes 0–149: 0–99 are already held and 50 are new. c covers 80–109, all within b.
    // d covers the same minutes as c with values raised by 5, so its 20 records are all conflicts.
    const QString second = WriteLog(QStringLiteral("b.logu"), 150, "20240301000000");  // 100 again, 50 new
    const QString third = WriteLog(QStringLiteral("c.logu"), 30, "20240301012000");    // within the second
    const QString skewed = WriteLog(QStringLiteral("d.logu"), 20, "20240301012000", "CR07000001", "CR-07", 3,
                                    [](int c, uint32_t i) { return sample(c, i) + 5.0f; });
    ExpectOutcome(Import(first), 100, 0, 0);
    ExpectOutcome(Import(second), 50, 100, 0);
    ExpectOutcome(Import(third), 0, 30, 0);
    ExpectOutcome(Import(skewed), 0, 0, 20);
    // The same file again: nothing new, its conflicts named again but kept once.
    const ImportOutcome again = Import(skewed);
    EXPECT_TRUE(again.fileKnown);
    ExpectOutcome(again, 0, 0, 20);

    EXPECT_EQ(Count("records"), 150);
    EXPECT_EQ(Count("conflicts"), 20);
    ExpectDaysMatchRecords();
    // Four downloads from five imports: a repeat of a known file adds no download row.
    EXPECT_EQ(Count("downloads"), 4);
    // The first values stay the record; the others are kept beside them.
    const uint32_t minute = MinuteOf("20240301012000");
    EXPECT_FLOAT_EQ(scratch->Scalar(QStringLiteral("SELECT v1 FROM records WHERE stamp = 20240301012000")).toFloat(),
                    sample(1, minute));
    EXPECT_FLOAT_EQ(scratch->Scalar(QStringLiteral("SELECT v1 FROM conflicts WHERE stamp = 20240301012000")).toFloat(),
                    sample(1, minute) + 5.0f);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT new_records FROM downloads WHERE file_name = 'b.logu'")).toInt(), 50);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT held_records FROM downloads WHERE file_name = 'b.logu'")).toInt(), 100);

    QList<ArchivedLogger> loggers;
    QString error;
    ASSERT_TRUE(archive->Loggers(loggers, &error)) << error.toStdString();
    ASSERT_EQ(loggers.size(), 1);
    EXPECT_EQ(loggers[0].records, 150);
    EXPECT_EQ(loggers[0].downloads, 4);
    EXPECT_EQ(loggers[0].conflicts, 20);
    EXPECT_EQ(loggers[0].first, 20240301000000);
    // 150 records from 00:00 end at minute 149, 02:29.
    EXPECT_EQ(loggers[0].last, 20240301022900);

    // One continuous series, in time order.
    LogStore series;
    ASSERT_TRUE(archive->ReadSeries("CR07000001", 0, 99999999999999, series).ok());
    ASSERT_EQ(series.recordCount, 150u);
    for (uint32_t i = 1; i < series.recordCount; ++i)
        ASSERT_LT(std::memcmp(series.timestamp(i - 1), series.timestamp(i), TimestampLength), 0);
}

TEST_P(ArchiveTest, ARepeatedStampWithinOneLogIsHeldOrAConflict)
{
    LogStore log;
    fixtures::FillStore(log, 1, 4, [](int, uint32_t i) { return float(i); }, "ROOM", "RM00000001", "20240301000000");
    // Record 1 now shares record 0's stamp, and its value 1 differs from 0.
    fixtures::SetStamp(log, 1, "20240301000000");  // the same value 1 vs 0: a conflict
    fixtures::SetStamp(log, 3, "20240301000200");  // the record before has that stamp and value 2 vs 3: another
    const ImportOutcome out = Import(WriteStore(QStringLiteral("dup.logu"), log));
    // Records 0 and 2 are added. Records 1 and 3 clash with the first holder of their stamp and
    // become conflicts.
    ExpectOutcome(out, 2, 0, 2);
    EXPECT_EQ(Count("records"), 2);
    EXPECT_EQ(Count("conflicts"), 2);
}

TEST_P(ArchiveTest, LoggersAreKnownByIdentityAndNamedAfterTheirNewestLog)
{
    // The newer log is imported first and the older second. The name still comes from the log with
    // the later stamps, not from the last import.
    Import(WriteLog(QStringLiteral("new.logu"), 10, "20240401000000", "CR07000001", "Cold room 7"));
    Import(WriteLog(QStringLiteral("old.logu"), 10, "20240101000000", "CR07000001", "CR-07"));
    Import(WriteLog(QStringLiteral("other.logu"), 5, "20240101000000", "FR00000002", "Freezer", 1));
    QList<ArchivedLogger> loggers;
    ASSERT_TRUE(archive->Loggers(loggers, nullptr));
    ASSERT_EQ(loggers.size(), 2);
    EXPECT_EQ(loggers[0].loggerName, QStringLiteral("Cold room 7"));
    // Both logs of CR07000001 make 20 records under one logger, spanning January to April.
    EXPECT_EQ(loggers[0].records, 20);
    EXPECT_EQ(loggers[0].first, 20240101000000);
    EXPECT_EQ(loggers[0].last, 20240401000900);
    EXPECT_EQ(loggers[1].loggerName, QStringLiteral("Freezer"));
    EXPECT_EQ(loggers[1].channelCount, 1);
}

TEST_P(ArchiveTest, ARangeOfMoreRecordsThanALogHoldsIsNotCutSilently)
{
    // Two downloads of 70005 records each, one after the other: 140010 in all.
    Import(WriteLog(QStringLiteral("a.logu"), 70005, "20230101000000", "BIG0000001", "BIG", 1));
    Import(WriteLog(QStringLiteral("b.logu"), 70005, "20230218144500", "BIG0000001", "BIG", 1));
    LogStore series;
    // Fills the series first, so the test can show that a refused read leaves it untouched.
    fixtures::FillValues(series, {1.0f, 2.0f});
    const SeriesResult refused = archive->ReadSeries("BIG0000001", 0, 99999999999999, series);
    EXPECT_EQ(refused.kind, SeriesResult::TooMany);
    EXPECT_EQ(refused.available, 140010);
    EXPECT_TRUE(refused.message.contains(QLatin1String("140010"))) << refused.message.toStdString();
    EXPECT_EQ(series.recordCount, 2u);  // as it was

    // With SeriesCut::Newest the read keeps the last LogCapacity records. 140010 − 140000 drops
    // the first 10, so the series starts at 00:10. The last record is minute 140009, which is 97
    // days and 05:29 later: 2023-04-08 05:29.
    const SeriesResult newest = archive->ReadSeries("BIG0000001", 0, 99999999999999, series, SeriesCut::Newest);
    ASSERT_TRUE(newest.ok()) << newest.message.toStdString();
    EXPECT_TRUE(newest.newestOnly);
    ASSERT_EQ(series.recordCount, LogCapacity);
    // The newest 140000, oldest first: the first 10 records are left out.
    EXPECT_EQ(QByteArray(series.timestamp(0), 14), QByteArray("20230101001000"));
    EXPECT_EQ(QByteArray(series.timestamp(LogCapacity - 1), 14), QByteArray("20230408052900"));
    for (uint32_t i = 1; i < series.recordCount; ++i)
        ASSERT_LT(std::memcmp(series.timestamp(i - 1), series.timestamp(i), TimestampLength), 0) << i;

    // A narrower range fits.
    const SeriesResult month = archive->ReadSeries("BIG0000001", 20230201000000, 20230228235959, series);
    ASSERT_TRUE(month.ok());
    EXPECT_EQ(month.read, 28u * 24 * 60);
}

TEST_P(ArchiveTest, ChannelsALogDoesNotHaveAndValuesThatAreNoNumberAreNull)
{
    LogStore log;
    fixtures::FillStore(log, 2, 3, sample, "ROOM", "RM00000001", "20240301000000");
    log.value[1][1] = std::numeric_limits<float>::quiet_NaN();
    // Channel 3 is beyond the log's two channels, so its value is not stored.
    log.value[3][0] = 99.0f;  // beyond the two channels: not the log's
    Import(WriteStore(QStringLiteral("nan.logu"), log));
    // v3 is null in all three rows despite the value set above. v1 is null only for the NaN, and
    // it reads back as NaN.
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM records WHERE v3 IS NULL")).toInt(), 3);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM records WHERE v1 IS NULL")).toInt(), 1);
    LogStore series;
    ASSERT_TRUE(archive->ReadSeries("RM00000001", 0, 99999999999999, series).ok());
    EXPECT_TRUE(std::isnan(series.value[1][1]));
    EXPECT_FLOAT_EQ(series.value[2][1], sample(2, 1));
    // The same log again is held whole, NaN included.
    ExpectOutcome(Import(WriteStore(QStringLiteral("nan2.logu"), log)), 0, 3, 0);
}

TEST_P(ArchiveTest, DamagedFilesAreRefusedWithTheirReasonAndNothingIsWritten)
{
    const QString empty = scratch->folder() + QStringLiteral("empty.logu");
    // The temporary QFile closes at the end of the statement, leaving a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString shortFile = scratch->folder() + QStringLiteral("short.logu");
    {
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 20 bytes is below the 46-byte minimum named in the message.
        f.write(QByteArray(20, 'x'));
    }
    LogStore log;
    fixtures::FillStore(log, 1, 3, sample, "ROOM", "RM00000001", "20240301000000");
    // The index is 2, but the message counts records from 1, so it says "record 3".
    fixtures::SetStamp(log, 2, "2024030100/200");
    const QString badStamp = WriteStore(QStringLiteral("stamp.logu"), log);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {empty, "is empty"},
        {shortFile, "fewer than the 46 bytes"},
        {badStamp, "record 3 has the time stamp \"2024030100/200\""},
        {scratch->folder() + QStringLiteral("none.logu"), "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const ImportOutcome out = archive->ImportFile(c.path, ArchiveHow::Import, Here);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.contains(QLatin1String(c.reason))) << out.message.toStdString();
    }
    // No refused file leaves a logger or download row behind.
    EXPECT_EQ(Count("loggers"), 0);
    EXPECT_EQ(Count("downloads"), 0);
}

TEST_P(ArchiveTest, TellsWhetherALogIsHeld)
{
    LogStore log;
    fixtures::FillStore(log, 2, 50, sample, "ROOM", "RM00000001", "20240301000000");
    Import(WriteStore(QStringLiteral("a.logu"), log));
    // CheckHeld compares a log in memory with the archive and writes nothing.
    HeldCheck held = archive->CheckHeld(log);
    ASSERT_TRUE(held.ok) << held.message.toStdString();
    EXPECT_TRUE(held.allHeld());
    EXPECT_EQ(held.held, 50u);

    // A log of the same logger with two more records and one other value.
    LogStore later;
    fixtures::FillStore(later, 2, 52, sample, "ROOM", "RM00000001", "20240301000000");
    // The first 50 minutes are held except record 7, whose changed value gives 49 held and 1
    // differing. Records 50 and 51 are missing.
    later.value[2][7] += 1.0f;
    held = archive->CheckHeld(later);
    EXPECT_FALSE(held.allHeld());
    EXPECT_EQ(held.held, 49u);
    EXPECT_EQ(held.missing, 2u);
    EXPECT_EQ(held.differing, 1u);
    // Once archived, its other value is kept as a conflict: all held.
    Import(WriteStore(QStringLiteral("b.logu"), later));
    EXPECT_TRUE(archive->CheckHeld(later).allHeld());

    LogStore stranger;
    // An unknown logger is not an error; all 5 of its records are missing.
    fixtures::FillStore(stranger, 1, 5, sample, "X", "XX00000009", "20240301000000");
    held = archive->CheckHeld(stranger);
    EXPECT_TRUE(held.ok);
    EXPECT_EQ(held.missing, 5u);
}

TEST_P(ArchiveTest, CheckFindsFilesMissingOrChangedSinceTheyWereArchived)
{
    const QString sound = WriteLog(QStringLiteral("sound.logu"), 10, "20240301000000");
    const QString gone = WriteLog(QStringLiteral("gone.logu"), 10, "20240302000000");
    const QString changed = WriteLog(QStringLiteral("changed.logu"), 10, "20240303000000");
    const QString replaced = WriteLog(QStringLiteral("replaced.logu"), 10, "20240304000000");
    for (const QString& p : {sound, gone, changed, replaced})
        Import(p);
    // A later download of the same minute replaced that file: still sound.
    Import(WriteLog(QStringLiteral("replaced.logu"), 12, "20240304000000"));
    // Another computer's download is not looked for here.
    ASSERT_TRUE(archive->ImportFile(WriteLog(QStringLiteral("elsewhere.logu"), 3, "20240305000000"), ArchiveHow::Import,
                                    ArchiveContext{Here.archivedAt, 0, QStringLiteral("dock-2"), QStringLiteral("ben")})
                    .ok);
    QFile::remove(gone);
    {
        QFile f(changed);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Changing one byte changes the file's hash, so the file is reported as Changed, not
        // Missing.
        f.seek(60);
        f.write("\x7f", 1);
    }

    const FileCheck check = archive->CheckFiles(QStringLiteral("dock-1"));
    ASSERT_TRUE(check.ok) << check.message.toStdString();
    // 5 matches the five dock-1 imports, both imports of replaced.logu included. The findings come
    // as the missing file first, then the changed one.
    EXPECT_EQ(check.checked, 5);
    EXPECT_EQ(check.otherHosts, 1);
    ASSERT_EQ(check.findings.size(), 2);
    EXPECT_EQ(check.findings[0].kind, FileFinding::Missing);
    EXPECT_EQ(check.findings[0].fileName, QStringLiteral("gone.logu"));
    EXPECT_EQ(check.findings[1].kind, FileFinding::Changed);
    EXPECT_EQ(check.findings[1].path, changed);
    EXPECT_EQ(check.findings[1].loggerId, QByteArray("CR07000001"));

    FileArchiveState state;
    ASSERT_TRUE(archive->StateOfFile(changed, QStringLiteral("dock-1"), FileSha256Hex(changed), state, nullptr));
    EXPECT_EQ(state, FileArchiveState::Changed);
    ASSERT_TRUE(archive->StateOfFile(sound, QStringLiteral("dock-1"), FileSha256Hex(sound), state, nullptr));
    EXPECT_EQ(state, FileArchiveState::Same);
    // The same file asked about for another host counts as never archived.
    ASSERT_TRUE(archive->StateOfFile(sound, QStringLiteral("dock-2"), FileSha256Hex(sound), state, nullptr));
    EXPECT_EQ(state, FileArchiveState::NotArchived);

    // A file renamed in the window takes its downloads along.
    const QString renamed = scratch->folder() + QStringLiteral("CR-07_renamed.logu");
    ASSERT_TRUE(QFile::rename(sound, renamed));
    // After FileRenamed the renamed file is found, so there are still only the two findings, not a
    // new Missing one.
    ASSERT_TRUE(archive->FileRenamed(sound, renamed, QStringLiteral("dock-1"), nullptr));
    EXPECT_EQ(archive->CheckFiles(QStringLiteral("dock-1")).findings.size(), 2);
}

TEST_P(ArchiveTest, TwoWritersAtOnceLoseAndDuplicateNothing)
{
    // Two docks archive overlapping downloads of the same loggers at the same
    // time, each through its own connection.
    QStringList paths[2];
    // Writer w writes logs of 3000 + 500·w records. Odd k start at 00:00 and even k at 01:00; k
    // below 2 is CR07000001, the rest FR00000002. Each writer thus gives each logger one log from
    // 00:00 and one from 01:00.
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 4; ++k)
            paths[w] << WriteLog(QStringLiteral("w%1_%2.logu").arg(w).arg(k), 3000 + 500 * uint32_t(w),
                                 k % 2 ? "20240301000000" : "20240301010000", k < 2 ? "CR07000001" : "FR00000002");
    const ArchiveLocation location = scratch->location();
    uint32_t added[2] = {}, held[2] = {};
    QString failures[2];
    std::thread writers[2];
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([&, w] {
            QString error;
            auto mine = Archive::Open(location, &error);
            if (!mine) {
                failures[w] = error;
                return;
            }
            for (const QString& p : paths[w]) {
                const ImportOutcome out = mine->ImportFile(p, ArchiveHow::Download, Here);
                if (!out.ok)
                    failures[w] += out.message;
                added[w] += out.added;
                held[w] += out.held;
            }
        });
    for (std::thread& t : writers)
        t.join();
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    // Each logger: 3500 records from 00:00 and 3500 from 01:00, overlapping.
    const qint64 perLogger = 60 + 3500;
    EXPECT_EQ(Count("records"), 2 * perLogger);
    EXPECT_EQ(Count("conflicts"), 0);
    EXPECT_EQ(added[0] + added[1], uint32_t(2 * perLogger));
    // Every imported record is counted once as added or held: 2 loggers × (2 × 3000 + 2 × 3500).
    EXPECT_EQ(added[0] + added[1] + held[0] + held[1], uint32_t(2 * (2 * 3000 + 2 * 3500)));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT SUM(record_count) FROM loggers")).toLongLong(), 2 * perLogger);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT SUM(new_records) FROM downloads")).toLongLong(), 2 * perLogger);
    ExpectDaysMatchRecords();
}

// ---------------------------------------------------------------- the schema

TEST_P(ArchiveTest, TheSchemaCarriesItsVersionAndIsMadeOnce)
{
    // One row carries the latest version, and reopening must not add another.
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT MAX(version) FROM archive_schema")).toInt(), LatestSchemaVersion());
    EXPECT_EQ(Count("archive_schema"), 1);
    archive.reset();
    archive = Open();
    ASSERT_TRUE(archive);
    EXPECT_EQ(Count("archive_schema"), 1);
}

TEST_P(ArchiveTest, ANewerArchiveIsRefusedAndLeftAsItIs)
{
    Import(WriteLog(QStringLiteral("a.logu"), 10, "20240301000000"));
    archive.reset();
    // A version row above the latest makes the archive look newer than this program.
    ASSERT_TRUE(scratch->Exec(QStringLiteral("INSERT INTO archive_schema VALUES (%1, 'later', 'x')").arg(LatestSchemaVersion() + 1)));
    QString error;
    // Open refuses the archive and names the version and the location. It changes nothing: 10
    // records and both schema rows remain.
    EXPECT_FALSE(Archive::Open(scratch->location(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("schema version %1").arg(LatestSchemaVersion() + 1))) << error.toStdString();
    EXPECT_TRUE(error.contains(scratch->location().Text())) << error.toStdString();
    EXPECT_EQ(Count("records"), 10);
    EXPECT_EQ(Count("archive_schema"), 2);
}

// EngineName gives each instance its engine's name in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);

// ---------------------------------------------------------------- refusals

class ArchiveRefusalTest : public ::testing::TestWithParam<Engine> {
protected:
    // No shared scratch here: each test makes its own and fills it first.
    void SetUp() override { coretest::EnsureCoreApplication(); }
};

TEST_P(ArchiveRefusalTest, ADatabaseOfOtherTablesIsNotAnArchiveAndIsLeftAlone)
{
    ScratchArchive scratch(GetParam());
    ASSERT_FALSE(scratch.locationText().isEmpty()) << scratch.error().toStdString();
    // A database holding only a foreign table must be refused by name, with the table and its row
    // left as they were.
    ASSERT_TRUE(scratch.Exec(QStringLiteral("CREATE TABLE inventory (item TEXT, amount INTEGER)")));
    ASSERT_TRUE(scratch.Exec(QStringLiteral("INSERT INTO inventory VALUES ('vials', 40)")));
    QString error;
    EXPECT_FALSE(Archive::Open(scratch.location(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("is not an archive"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("inventory"))) << error.toStdString();
    EXPECT_EQ(scratch.Scalar(QStringLiteral("SELECT COUNT(*) FROM inventory")).toInt(), 1);
    EXPECT_FALSE(scratch.Scalar(QStringLiteral("SELECT COUNT(*) FROM inventory WHERE item = 'vials'")).isNull());
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveRefusalTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);

TEST(ArchiveRefusal, AFileThatIsNoDatabaseIsRefusedAndKeepsItsBytes)
{
    coretest::EnsureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    // 16 bytes × 300 gives 4800 bytes of text that are not a database.
    const QByteArray bytes = QByteArray("Inventory notes\n").repeated(300);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString error;
    EXPECT_FALSE(Archive::Open(ParseArchiveLocation(path).location, &error));
    EXPECT_TRUE(error.contains(QLatin1String("is not an archive"))) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    // No side file is left next to the refused one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.sqlite")});
}

TEST(ArchiveRefusal, AnArchiveThatCannotBeReachedIsNamedWithoutItsPassword)
{
    coretest::EnsureCoreApplication();
    QTemporaryDir dir;
    QString error;
    ASSERT_FALSE(Archive::Open(ParseArchiveLocation(dir.filePath(QStringLiteral("no/such/a.sqlite"))).location, &error));
    EXPECT_TRUE(error.contains(QLatin1String("does not exist"))) << error.toStdString();
    // With the third argument true, a missing file in an existing folder is reported as "There is
    // no archive at sqlite:".
    ASSERT_FALSE(Archive::Open(ParseArchiveLocation(dir.filePath(QStringLiteral("a.sqlite"))).location, &error, true));
    EXPECT_TRUE(error.startsWith(QLatin1String("There is no archive at sqlite:"))) << error.toStdString();

    // No server in that folder; and a server that refuses an unknown role.
    const QString socket = archivetest::PostgresSocketFolder(&error);
    ASSERT_FALSE(socket.isEmpty()) << error.toStdString();
    const struct {
        QString text;
        const char* reason;
    } cases[] = {
        {QStringLiteral("postgresql://anna:Sesame99@/archive?host=%1").arg(dir.path()), "No such file"},
        {QStringLiteral("postgresql://nobody:Sesame99@/postgres?host=%1").arg(socket), "nobody"},
    };
    // Each failed connection names the location without its password, gives the underlying reason,
    // and never shows the password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const LocationParse p = ParseArchiveLocation(c.text);
        ASSERT_TRUE(p.ok);
        EXPECT_FALSE(Archive::Open(p.location, &error));
        EXPECT_TRUE(error.contains(QLatin1String("cannot be reached"))) << error.toStdString();
        EXPECT_TRUE(error.contains(p.location.Text())) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("Sesame99"))) << error.toStdString();
    }
}

}  // namespace
