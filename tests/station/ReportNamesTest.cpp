// Report files are named like their .logu file and never take the name of a
// report that exists, whoever wrote it.
#include "station/ReportNames.h"

#include "logdata/CompleteFile.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(ReportNamesTest, NamedLikeTheLogFile)
{
    const struct {
        const char* log;
        const char* ext;
        const char* report;
    } cases[] = {
        {"ROOM_20260308_1141.logu", ".pdf", "ROOM_20260308_1141.pdf"},
        {"/data/Logfiles/ROOM_20260308_1141_2.logu", ".csv", "ROOM_20260308_1141_2.csv"},
        {"default_20260308_1141.LOGU", ".pdf", "default_20260308_1141.pdf"},
        {"odd.name", ".pdf", "odd.name.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportFileName(QString::fromLatin1(c.log), QLatin1StringView(c.ext)), QString::fromLatin1(c.report));
}

TEST(ReportNamesTest, TwoLoggersOfOneNameNeverShareAReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // An earlier report of that name, written by another station on the share.
    QFile earlier(dir.filePath("ROOM_20260308_1141.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("%PDF-1.4 earlier");
    earlier.close();

    // Two loggers named ROOM, handled at once: their logs are ..._1141.logu
    // and ..._1141_2.logu, and the first is downloaded once more later.
    const ReportClaim a = ClaimReportFile(folder, "ROOM_20260308_1141.logu", QLatin1StringView(".pdf"));
    const ReportClaim b = ClaimReportFile(folder, "ROOM_20260308_1141_2.logu", QLatin1StringView(".pdf"));
    const ReportClaim again = ClaimReportFile(folder + "/", "ROOM_20260308_1141.logu", QLatin1StringView(".pdf"));
    ASSERT_TRUE(a.ok() && b.ok() && again.ok());
    // A report's name never points at another logger's log.
    EXPECT_EQ(QFileInfo(a.path).fileName(), "ROOM_20260308_1141-2.pdf");
    EXPECT_EQ(QFileInfo(b.path).fileName(), "ROOM_20260308_1141_2.pdf");
    EXPECT_EQ(QFileInfo(again.path).fileName(), "ROOM_20260308_1141-3.pdf");
    EXPECT_TRUE(QFileInfo(a.path).size() == 0 && QFileInfo(b.path).size() == 0) << "claimed, not yet written";
    EXPECT_EQ(Contents(earlier.fileName()), "%PDF-1.4 earlier");

    // The claimed file is replaced by the whole report.
    const CompleteFileResult written = WriteCompleteFile(a.path, QByteArray("%PDF-1.4 ROOM"));
    ASSERT_TRUE(written.ok) << written.reason.toStdString();
    EXPECT_EQ(Contents(a.path), "%PDF-1.4 ROOM");
    // A name given back goes only while its file is still empty.
    ReleaseReportFile(a.path);
    ReleaseReportFile(b.path);
    ReleaseReportFile(earlier.fileName());
    EXPECT_TRUE(QFileInfo::exists(a.path));
    EXPECT_FALSE(QFileInfo::exists(b.path));
    EXPECT_TRUE(QFileInfo::exists(earlier.fileName()));
}

TEST(ReportNamesTest, AFolderThatIsNotThereIsNotMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A network share that is not mounted: its mount point is empty or missing.
    const ReportClaim claim = ClaimReportFile(dir.filePath("share/reports"), "ROOM_20260308_1141.logu",
                                              QLatin1StringView(".pdf"));
    EXPECT_FALSE(claim.ok());
    EXPECT_EQ(claim.reason, "No such file or directory");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("share")));
}

}  // namespace
