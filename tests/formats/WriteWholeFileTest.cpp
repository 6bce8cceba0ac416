// Every file writer replaces an old file the same way: only once the new one
// is complete, never a folder, device or protected file.
#include "formats/BmpWriter.h"
#include "formats/CsvExport.h"
#include "formats/ExcelExport.h"
#include "formats/PdfReport.h"
#include "formats/TxtExport.h"
#include "formats/WriteResult.h"
#include "logdata/LogStore.h"
#include "support/SmallDisk.h"
#include "support/StoreFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Every file writer, with the file it writes and how its failure message starts.
struct Writer {
    const char* name;
    const char* headline;
    std::function<WriteResult(const QString&)> write;
};

std::vector<Writer> EveryWriter(LogStore& store, const QImage& picture)
{
    const QDateTime madeAt(QDate(2026, 12, 13), QTime(10, 2));
    return {
        {"out.txt", "Failed to export to txt file!\r\nThe file ", [&](const QString& p) { return ExportTxtFile(p, store); }},
        {"out.csv", "Failed to export to csv file!\r\nThe file ", [&](const QString& p) { return ExportCsvFile(p, store); }},
        {"out.xls", "Failed: The file ", [&](const QString& p) { return ExportExcelFile(p, store); }},
        {"out.bmp", "Failed to export to bmp file!\r\nThe file ", [&](const QString& p) { return WriteBmpFile(p, picture); }},
        {"out.pdf", "Failed to save to pdf file!\r\nThe file ",
         [&store, madeAt](const QString& p) { return ExportPdfReport(p, store, LogLimits{}, madeAt); }},
    };
}

class WriteWholeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void put(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir_;
};

TEST_F(WriteWholeFileTest, FailedWriteKeepsTheOldFileAndLeavesNothingElse)
{
    const QString file = path("old.txt");
    put(file, "old contents");
    std::vector<WriteStage> stages;
    const WriteResult result = WriteWholeFile(
        file,
        [&stages](WriteStage stage, const QString& failedPath, const QString& reason) {
            stages.push_back(stage);
            return FileFailureSentence(stage, failedPath, reason);
        },
        [](QIODevice& device) {
            device.write("half of the new");
            return false;
        });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(stages, std::vector<WriteStage>{WriteStage::Write});
    EXPECT_EQ(result.message,
              QStringLiteral("The file %1 cannot be written (its contents could not be made).").arg(QDir::toNativeSeparators(file)));
    EXPECT_EQ(read(file), QByteArray("old contents"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("old.txt")}) << "no temporary file left behind";
}

TEST_F(WriteWholeFileTest, HeadlineOpensEveryFailure)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    const WriteResult refused = WriteWholeFile(path("folder"), QStringLiteral("Headline!"),
                                               [](QIODevice&) { return true; });
    EXPECT_EQ(refused.message, QStringLiteral("Headline!\r\nThe file %1 cannot be created (it is a folder).")
                                   .arg(QDir::toNativeSeparators(path("folder"))));
    const WriteResult written = WriteWholeFile(path("new"), QStringLiteral("Headline!"), [](QIODevice& device) {
        return device.write("abc") == 3;
    });
    EXPECT_TRUE(written.ok);
    EXPECT_TRUE(written.message.isEmpty());
    EXPECT_EQ(read(path("new")), QByteArray("abc"));
}

// A protected file used to be deleted and written anew by the workbook
// export; no writer may replace it now.
TEST_F(WriteWholeFileTest, EveryWriterRefusesAProtectedFileAndKeepsIt)
{
    LogStore store;
    fixtures::FillValues(store, {1.0f, 2.0f});
    const QImage picture(4, 4, QImage::Format_RGB32);
    const std::vector<Writer> writers = EveryWriter(store, picture);
    for (const auto& w : writers) {
        const QString file = path(w.name);
        put(file, "keep");
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        // The superuser may write any file, so there is nothing to refuse then.
        if (QFileInfo(file).isWritable())
            GTEST_SKIP() << "protected files are writable for this user";
        const WriteResult result = w.write(file);
        EXPECT_FALSE(result.ok) << w.name;
        EXPECT_TRUE(result.message.startsWith(QString::fromLatin1(w.headline))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("(the file may not be written)")))
            << result.message.toStdString();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(read(file), QByteArray("keep")) << w.name;
    }
}

// Files of this process may not grow past a few kilobytes while it lives, as
// on a disk that fills up: writes past the limit fail instead of raising
// SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool active_ = false;
};

// The text export used to truncate the old file first and the workbook export
// to delete it: a write failing half way lost the earlier file.
TEST_F(WriteWholeFileTest, EveryWriterKeepsTheOldFileWhenAWriteFailsHalfWay)
{
    LogStore store;
    fixtures::FillStore(store, 3, 5000, [](int, uint32_t i) { return float(i % 400) / 10.0f; });
    const QImage picture(300, 200, QImage::Format_RGB32);
    const std::vector<Writer> writers = EveryWriter(store, picture);
    for (const auto& w : writers)
        put(path(w.name), "the earlier export");
    {
        FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "the file size limit cannot be set here";
        for (const auto& w : writers) {
            const WriteResult result = w.write(path(w.name));
            EXPECT_FALSE(result.ok) << w.name;
            EXPECT_TRUE(result.message.startsWith(QString::fromLatin1(w.headline))) << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(QStringLiteral(" cannot be written ("))) << result.message.toStdString();
        }
    }
    for (const auto& w : writers)
        EXPECT_EQ(read(path(w.name)), QByteArray("the earlier export")) << w.name;
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("out.bmp"), QStringLiteral("out.csv"), QStringLiteral("out.pdf"),
                                      QStringLiteral("out.txt"), QStringLiteral("out.xls")}))
        << "no temporary file left behind";
}

// Every writer on a real disk that fills up: with no room, with room for all
// but the file's last page, and with room for all of it, beside an earlier
// export of the same kind that must survive every failure byte for byte. The
// PDF writer's last bytes used to go out inside QSaveFile::commit(), which
// called a PDF cut short by a full disk saved and put it in the old one's place.
TEST_F(WriteWholeFileTest, EveryWriterOnAFullDiskFailsWithTheReasonAndKeepsTheEarlierFile)
{
    using testsupport::PagesFor;
    LogStore earlierStore;
    fixtures::FillStore(earlierStore, 3, 20, [](int c, uint32_t i) { return float(c) + float(i % 9); });
    LogStore store;
    fixtures::FillStore(store, 3, 3000, [](int c, uint32_t i) { return float(c * 10) + float(i % 400) / 10.0f; });
    QImage earlierPicture(40, 30, QImage::Format_RGB32);
    earlierPicture.fill(Qt::white);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::vector<Writer> earlierWriters = EveryWriter(earlierStore, earlierPicture);
    const std::vector<Writer> writers = EveryWriter(store, picture);
    for (size_t w = 0; w < writers.size(); ++w) {
        const Writer& writer = writers[w];
        // The earlier export and the size of the new one, written where there is room.
        const QString roomy = path(writer.name);
        ASSERT_TRUE(earlierWriters[w].write(roomy).ok) << writer.name;
        const QByteArray earlier = read(roomy);
        ASSERT_TRUE(writer.write(roomy).ok) << writer.name;
        const int64_t size = QFileInfo(roomy).size();
        for (const int64_t free : {int64_t(0), PagesFor(size) - 4096, PagesFor(size)}) {
            SCOPED_TRACE(testing::Message() << writer.name << " of " << size << " bytes, " << free << " bytes free");
            testsupport::SmallDisk disk(PagesFor(size) + PagesFor(earlier.size()) + 4096);
            SKIP_WITHOUT_SMALL_DISK(disk);
            const QString file = disk.path() + QString::fromLatin1(writer.name);
            put(file, earlier);
            ASSERT_TRUE(disk.LeaveFree(free));
            const WriteResult result = writer.write(file);
            const bool fits = free >= PagesFor(size);
            EXPECT_EQ(result.ok, fits) << result.message.toStdString();
            if (fits) {
                EXPECT_EQ(QFileInfo(file).size(), size);
            } else {
                EXPECT_EQ(result.message, QString::fromLatin1(writer.headline) +
                                              QStringLiteral("%1 cannot be written (No space left on device).")
                                                  .arg(QDir::toNativeSeparators(file)));
                EXPECT_EQ(read(file), earlier);
            }
            EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the export and the filler";
        }
    }
}

}  // namespace
