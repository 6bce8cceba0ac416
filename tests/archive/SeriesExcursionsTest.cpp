// Excursions over an archived series agree with the open log's analysis of
// the same records.
#include "archive/SeriesExcursions.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"

#include <QSaveFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Imports a 3000-record, three-channel log into a SQLite scratch archive. CountExcursions over the
// archived series must then match AnalyseLog on the same store, channel by channel.
TEST(SeriesExcursions, AgreeWithTheAnalysisOfTheSameLog)
{
    coretest::EnsureCoreApplication();
    archivetest::ScratchArchive scratch(archivetest::Engine::Sqlite);
    QString error;
    auto archive = Archive::Open(scratch.location(), &error);
    ASSERT_TRUE(archive) << error.toStdString();

    // Temperature swinging around its limits, humidity with a NaN inside a
    // run above, channel 3 without limits; a record off the ten-minute rhythm.
    LogStore log;
    fixtures::FillStore(
        log, 3, 3000,
        [](int c, uint32_t i) {
            // A sine step of 0.05 per record swings channel 1 between 1 and 9 across limits 2 and
            // 8, and channel 2 between 20 and 80 across its high limit of 75. Channel 3 stays at
            // 1.
            const float wave = std::sin(float(i) * 0.05f);
            return c == 1 ? 5.0f + 4.0f * wave : c == 2 ? 50.0f + 30.0f * wave : 1.0f;
        },
        "COLD", "CO00000001", "20240301000000", 600);
    log.value[2][16] = std::numeric_limits<float>::quiet_NaN();
    // One record is moved off the 600-second rhythm, yet both analyses must still find an interval
    // of 600.
    fixtures::SetStamp(log, 1000, "20240307223500");  // two gaps of 5 minutes, not of 10
    const QString path = scratch.folder() + QStringLiteral("cold.logu");
    {
        QSaveFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, log) && f.commit());
    }
    ASSERT_TRUE(archive->ImportFile(path, ArchiveHow::Import, ArchiveContext::Now()).ok);

    LogLimits limits;
    limits.channel[0].low = 2.0;
    limits.channel[0].high = 8.0;
    limits.channel[1].high = 75.0;
    const LogSummary expected = AnalyseLog(log, limits);
    const std::optional<ArchivedLogger> logger = archive->FindLogger("CO00000001", &error);
    ASSERT_TRUE(logger);
    LogSummary got;
    // The range 0 to 99999999999999 covers every stamp, so the whole series is compared.
    ASSERT_TRUE(CountExcursions(*archive, *logger, 0, 99999999999999, limits, got, &error)) << error.toStdString();

    EXPECT_EQ(got.recordCount, expected.recordCount);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.last, expected.last);
    EXPECT_EQ(got.durationSeconds, expected.durationSeconds);
    EXPECT_EQ(got.intervalSeconds, 600);
    EXPECT_EQ(got.intervalSeconds, expected.intervalSeconds);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const ChannelSummary& g = got.channel[c];
        const ChannelSummary& e = expected.channel[c];
        EXPECT_TRUE(g.present);
        EXPECT_EQ(g.limitLow, e.limitLow);
        EXPECT_EQ(g.limitHigh, e.limitHigh);
        EXPECT_EQ(g.excursionsAbove, e.excursionsAbove);
        EXPECT_EQ(g.excursionsBelow, e.excursionsBelow);
        EXPECT_EQ(g.secondsAbove, e.secondsAbove);
        EXPECT_EQ(g.secondsBelow, e.secondsBelow);
        EXPECT_EQ(g.firstAbove, e.firstAbove);
        EXPECT_EQ(g.firstBelow, e.firstBelow);
    }
    EXPECT_GT(got.channel[0].excursionsAbove, 5);
    EXPECT_GT(got.channel[1].excursionsAbove, 5);

    // A range counts only its own records.
    LogSummary day;
    // 2 March from 00:00:00 to 23:59:59 holds 86400 / 600 = 144 records. The moved record on 7
    // March is not among them.
    ASSERT_TRUE(CountExcursions(*archive, *logger, 20240302000000, 20240302235959, limits, day, &error));
    EXPECT_EQ(day.recordCount, 144u);
}

TEST(SeriesExcursions, StampSecondsCountCalendarDays)
{
    // StampSeconds reads a yyyyMMddhhmmss number as calendar seconds. 1970-01-01 00:00:00 gives 0,
    // 29 February 2024 adds 86400, and the last second of a year to midnight is 1.
    EXPECT_EQ(StampSeconds(19700101000000), 0);
    EXPECT_EQ(StampSeconds(20240301000000) - StampSeconds(20240229000000), 86400);  // a leap day
    EXPECT_EQ(StampSeconds(20240101000000) - StampSeconds(20231231235959), 1);
}

}  // namespace
