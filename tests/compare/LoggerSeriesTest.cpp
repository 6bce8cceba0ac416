// Reading the logs to compare: sound files, damaged ones among them, and
// records that cannot be placed in time.
#include "compare/LoggerSeries.h"

#include "support/CompareFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace comparetest;

namespace {

// Hashes the whole file and returns the hex digest, or an empty array when the file cannot be
// opened, so the loader's recorded SHA-256 can be checked against the file's bytes.
QByteArray Sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// A failed open ends only this helper, not the calling test, because ASSERT_TRUE returns from the
// function it sits in.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Every damaged input is named with its reason; the sound ones are read
// with their identity, records and SHA-256.
TEST(LoggerSeriesTest, DamagedFilesAreRefusedAndTheOthersRead)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.logu"));
    // A log with two channels, written not in Celsius, as the checks on `s.celsius` below expect.
    ASSERT_TRUE(WriteLog(good, "GOOD000001", "GOOD", "20240311100000", 60, 3,
                         [](int c, uint32_t i) { return c * 10 + int(i); }, 2, false));
    const QString shortRecords = dir.filePath(QStringLiteral("short.logu"));
    ASSERT_TRUE(WriteLog(shortRecords, "SHORT00001", "SHORT", "20240311100000", 60, 3,
                         [](int, uint32_t) { return 1; }));
    // The header is 46 bytes and each record 26, so 46 + 52 + 5 = 103 bytes leaves two whole
    // records and five bytes of the third, while the header still announces 3.
    QFile::resize(shortRecords, 46 + 26 * 2 + 5);
    const QString empty = dir.filePath(QStringLiteral("empty.logu"));
    WriteBytes(empty, {});
    const QString noRecords = dir.filePath(QStringLiteral("none.logu"));
    ASSERT_TRUE(WriteLog(noRecords, "NONE000001", "NONE", "20240311100000", 60, 0, [](int, uint32_t) { return 1; }));
    const QString missing = dir.filePath(QStringLiteral("missing.logu"));

    // The refusals come out in input order with the good file skipped: empty, short, missing,
    // none, then the folder.
    const SeriesInput in = LoadLogFiles({empty, good, shortRecords, missing, noRecords, dir.path()});
    ASSERT_EQ(in.series.size(), 1u);
    const LoggerSeries& s = in.series[0];
    EXPECT_EQ(s.loggerId, "GOOD000001");
    EXPECT_EQ(s.loggerName, "GOOD");
    EXPECT_FALSE(s.celsius);
    EXPECT_EQ(s.channelCount, 2);
    EXPECT_EQ(s.times, (std::vector<int64_t>{At("10:00:00"), At("10:01:00"), At("10:02:00")}));
    EXPECT_EQ(s.values[1], (std::vector<float>{20, 21, 22}));
    ASSERT_EQ(s.sources.size(), 1u);
    EXPECT_EQ(s.sources[0].description, good);
    EXPECT_EQ(s.sources[0].sha256, Sha256Of(good));

    ASSERT_EQ(in.refused.size(), 5u);
    const QString reasons[] = {
        QStringLiteral("The log file %1 is empty.").arg(empty),
        QStringLiteral("The log file %1 is damaged: its header announces 3 records, but it holds only 2.").arg(shortRecords),
        QStringLiteral("The log file %1 cannot be opened: No such file or directory.").arg(missing),
        QStringLiteral("The log file %1 holds no records.").arg(noRecords),
    };
    // Only the first four reasons are checked word for word; the folder is checked by its source
    // alone.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(in.refused[size_t(k)].reason, reasons[k]);
    }
    EXPECT_EQ(in.refused[4].source, dir.path());  // a folder is no log
}

// A record whose stamp is no time is left out and counted; records out of
// order are put in order.
TEST(LoggerSeriesTest, RecordsWithoutAValidTimeAreLeftOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.logu"));
    ASSERT_TRUE(WriteLog(path, "ODD0000001", "ODD", "20240311100000", 60, 4,
                         [](int, uint32_t i) { return float(i); }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Record 1's stamp becomes a day that does not exist, and record 3's a time before record 0.
    // With values 0 to 3, record 1 is dropped and record 3 sorts first, giving {3, 0, 2}.
    f.seek(46 + 26 * 1);
    f.write("20240231100100");  // 31 February
    f.seek(46 + 26 * 3);
    f.write("20240311095900");  // before the first record
    f.close();

    const SeriesInput in = LoadLogFiles({path});
    ASSERT_EQ(in.series.size(), 1u);
    EXPECT_EQ(in.series[0].values[0], (std::vector<float>{3, 0, 2}));
    EXPECT_EQ(in.series[0].times.front(), At("09:59:00"));
    // Two notes are expected: first the count of records without a valid time, then one about the
    // time order.
    ASSERT_EQ(in.notes.size(), 2u);
    EXPECT_EQ(in.notes[0], QStringLiteral("%1: 1 of its 4 records have no valid time and are left out.").arg(path));
    EXPECT_TRUE(in.notes[1].contains(QStringLiteral("not in time order")));
}

// Each valid stamp must format back to the same text; the invalid ones are 29 February in a
// non-leap year, month 13, hour 24 and a non-digit.
TEST(LoggerSeriesTest, StampsAndDaysAsSeconds)
{
    const struct {
        const char* stamp;
        bool valid;
    } stamps[] = {{"20240229235959", true}, {"20230229000000", false}, {"20241301000000", false},
                  {"20240101240000", false}, {"2024010100000x", false}, {"19700101000000", true}};
    for (const auto& s : stamps) {
        const std::optional<int64_t> t = StampSeconds(s.stamp);
        EXPECT_EQ(t.has_value(), s.valid) << s.stamp;
        if (t) {
            EXPECT_EQ(SecondsStamp(*t), QByteArray(s.stamp));
        }
    }
    // The Unix epoch stamp gives 0, so seconds count from 1970-01-01 00:00:00.
    EXPECT_EQ(*StampSeconds("19700101000000"), 0);
    // A day's end is its last second, 86399 s after its start, not the next midnight.
    EXPECT_EQ(*DayEndSeconds(20240311) - *DayStartSeconds(20240311), 86399);
    EXPECT_FALSE(DayStartSeconds(20240230).has_value());
    // 90 s shows as minutes and seconds; 90000 s shows only days and hours.
    EXPECT_EQ(SpanText(90), QStringLiteral("1 min 30 s"));
    EXPECT_EQ(SpanText(86400 + 3600), QStringLiteral("1 d 1 h"));
}
