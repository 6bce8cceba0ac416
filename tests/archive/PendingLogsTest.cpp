// Logs waiting for the archive: listed before they are archived, taken off
// once they are in, and added later when the archive could not take them.
#include "archive/PendingLogs.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"

#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder, which is removed with the fixture.
class PendingLogsTest : public ::testing::Test {
protected:
    void SetUp() override { coretest::EnsureCoreApplication(); }

    QString WriteLog(const QString& name, const char* start)
    {
        LogStore log;
        // A two-channel log of 20 records for logger DK00000001, starting at the given stamp.
        fixtures::FillStore(log, 2, 20, [](int c, uint32_t i) { return float(c + i); }, "DOCK", "DK00000001", start);
        const QString path = dir.filePath(name);
        QSaveFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, log) && f.commit());
        return path;
    }
    QString Folder() const { return dir.path() + QLatin1Char('/'); }

    QTemporaryDir dir;
};

TEST_F(PendingLogsTest, KeepsEachPathOnceAndRemovesItsFileWhenEmpty)
{
    // PendingLogs keeps its list in a file inside the given folder; filePath() names that file.
    PendingLogs pending(Folder());
    EXPECT_TRUE(pending.List().isEmpty());
    ASSERT_TRUE(pending.Add(dir.filePath(QStringLiteral("a.logu"))));
    ASSERT_TRUE(pending.Add(dir.filePath(QStringLiteral("b.logu"))));
    // "./a.logu" is the same path as a.logu, so it is not listed twice, and the order of first
    // adding is kept.
    ASSERT_TRUE(pending.Add(dir.filePath(QStringLiteral("./a.logu"))));
    EXPECT_EQ(pending.List(), (QStringList{dir.filePath(QStringLiteral("a.logu")), dir.filePath(QStringLiteral("b.logu"))}));
    ASSERT_TRUE(pending.Remove(dir.filePath(QStringLiteral("a.logu"))));
    ASSERT_TRUE(pending.Remove(dir.filePath(QStringLiteral("b.logu"))));
    EXPECT_TRUE(pending.List().isEmpty());
    // Removing the last path deletes the list's file rather than leaving an empty one.
    EXPECT_FALSE(QFileInfo::exists(pending.filePath()));
}

TEST_F(PendingLogsTest, ASavedLogTheArchiveCannotTakeIsToldKeptAndAddedLater)
{
    const QString saved = WriteLog(QStringLiteral("DOCK_20240301_0019.logu"), "20240301000000");
    const QByteArray bytes = [&] {
        QFile f(saved);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // An archive in a folder that is not there.
    const ArchiveLocation away = ParseArchiveLocation(dir.filePath(QStringLiteral("gone/archive.sqlite"))).location;
    // On failure the saved file stays as it was and is listed as pending. The message starts with
    // the saved path and then gives the archive's reason.
    const SavedLogArchiving failed = ArchiveSavedLog(away, Folder(), saved, ArchiveContext::Now());
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.startsWith(
        QStringLiteral("The log was saved as %1 but could not be added to the archive: ").arg(saved)))
        << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains(QLatin1String("does not exist"))) << failed.message.toStdString();
    PendingLogs pending(Folder());
    EXPECT_EQ(pending.List(), QStringList{saved});
    // The file is as it was saved.
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // The next download reaches the archive: both go in, the list empties.
    const QString next = WriteLog(QStringLiteral("DOCK_20240302_0019.logu"), "20240302000000");
    const ArchiveLocation here = ParseArchiveLocation(dir.filePath(QStringLiteral("archive.sqlite"))).location;
    // With a reachable archive, the new log and the pending one both go in, and the list empties.
    // outcome.added counts the 20 records of the new log.
    const SavedLogArchiving ok = ArchiveSavedLog(here, Folder(), next, ArchiveContext::Now());
    ASSERT_TRUE(ok.ok) << ok.message.toStdString();
    EXPECT_EQ(ok.outcome.added, 20u);
    EXPECT_TRUE(pending.List().isEmpty());
    QString error;
    auto archive = Archive::Open(here, &error);
    ASSERT_TRUE(archive);
    qint64 downloads = 0;
    ASSERT_TRUE(archive->CountDownloads(downloads, &error));
    // Both logs are counted as downloads.
    EXPECT_EQ(downloads, 2);
}

TEST_F(PendingLogsTest, APendingLogWhoseFileIsGoneLeavesTheList)
{
    const QString kept = WriteLog(QStringLiteral("DOCK_20240301_0019.logu"), "20240301000000");
    PendingLogs pending(Folder());
    ASSERT_TRUE(pending.Add(kept));
    ASSERT_TRUE(pending.Add(dir.filePath(QStringLiteral("deleted.logu"))));
    QString error;
    auto archive = Archive::Open(ParseArchiveLocation(dir.filePath(QStringLiteral("archive.sqlite"))).location, &error);
    ASSERT_TRUE(archive);
    // The file that exists is archived. The missing one is reported as gone, not as a failure, and
    // both leave the list.
    const PendingRun run = ArchivePendingLogs(*archive, pending, ArchiveContext::Now());
    EXPECT_EQ(run.archived.size(), 1);
    EXPECT_EQ(run.gone, QStringList{dir.filePath(QStringLiteral("deleted.logu"))});
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_TRUE(pending.List().isEmpty());
}

}  // namespace
