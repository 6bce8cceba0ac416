// Files written on a disk that fills up: a download, Save As and the one
// writer under them are called saved only when the file is whole, and an
// earlier file of that name survives every failure byte for byte. The disk is
// a real tmpfs of a few pages (see SmallDisk).
#include "logdata/CompleteFile.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/SettingsFile.h"
#include "support/SmallDisk.h"
#include "support/StoreFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::PagesFor;
using testsupport::SmallDisk;

constexpr uint32_t DownloadRecords = 3000;
constexpr int64_t DownloadBytes = LogHeaderSize + LogRecordSize * int64_t(DownloadRecords);  // 78 046
static_assert(DownloadBytes == 78046);

// A two-channel download of 3000 records; `mark` tells one download from another.
void FillDownload(LogStore& store, float mark)
{
    fixtures::FillStore(store, 2, DownloadRecords, [mark](int c, uint32_t i) { return mark + float(c * 10 + i % 50); },
                        "ROOM", "0123456789", "20261210090000", 60);
}

QByteArray Serialized(const LogStore& store)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteLogFile(buffer, store));
    return bytes;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool PutFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

const QString NoSpace = QStringLiteral("No space left on device");

// A download is saved into Logfiles on disks around the size it needs, with
// and without an earlier download of the same logger and minute in place,
// which is replaced only by a complete file. On a disk of 64 KiB a download
// of 78 046 bytes used to be cut at 65 536 and called saved; on one of 76 KiB
// only its last 222 bytes do not fit.
TEST(FullDiskTest, DownloadIsSavedWholeOrNotAtAll)
{
    struct Case {
        int64_t disk;
        bool earlier;  // an earlier download of the same name is on the disk
        bool fits;
    };
    const Case cases[] = {
        {64 * 1024, false, false},
        {PagesFor(DownloadBytes) - 4096, false, false},
        {PagesFor(DownloadBytes), false, true},
        {PagesFor(DownloadBytes), true, false},
        {2 * PagesFor(DownloadBytes) - 4096, true, false},
        {2 * PagesFor(DownloadBytes), true, true},
    };
    auto earlier = std::make_unique<LogStore>();
    FillDownload(*earlier, 100.0f);
    const QByteArray earlierBytes = Serialized(*earlier);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disk of " << c.disk << " bytes, earlier log " << c.earlier);
        SmallDisk disk(c.disk);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QString folder = disk.path() + QStringLiteral("Logfiles/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("ROOM_20261212_1059.logu");
        if (c.earlier) {
            ASSERT_TRUE(PutFile(path, earlierBytes));
        }

        auto store = std::make_unique<LogStore>();
        FillDownload(*store, 0.0f);
        const SaveLogResult saved = SaveDownloadedLog(*store, disk.path(), QDateTime());
        EXPECT_EQ(saved.path, path);
        if (c.fits) {
            EXPECT_EQ(saved.kind, SaveLogResult::Saved);
            EXPECT_EQ(FileBytes(path), Serialized(*store));
            EXPECT_EQ(store->currentLogPath, path);
            EXPECT_FALSE(store->unsaved());
        } else {
            EXPECT_EQ(saved.kind, SaveLogResult::Failed);
            EXPECT_EQ(saved.reason, NoSpace);
            EXPECT_EQ(saved.message,
                      QStringLiteral("All the logs have been downloaded. But the data cannot be saved into %1.\r\n"
                                     "Reason: No space left on device.")
                          .arg(path));
            EXPECT_EQ(FileBytes(path), c.earlier ? earlierBytes : QByteArray("<missing>"));
            // The download stays the open log, whole and marked unsaved.
            EXPECT_TRUE(store->currentLogPath.isEmpty());
            ASSERT_TRUE(store->unsaved());
            EXPECT_EQ(Serialized(*store->unsavedLog()), Serialized(*store));
            EXPECT_EQ(OpenLogTitle(*store), QStringLiteral("ROOM_20261212_1059.logu (not saved)"));
        }
        EXPECT_EQ(FilesIn(folder), (c.fits || c.earlier ? QStringList{QFileInfo(path).fileName()} : QStringList{}))
            << "no partial file left behind";
    }
}

// The document's side of the same: a download taken into a full log folder
// is announced, stays open unsaved, and Save As elsewhere then keeps it;
// Save As into a full disk fails with the reason and keeps the file there.
TEST(FullDiskTest, DocumentKeepsAnUnsavedDownloadAndSaveAsIsWholeOrNothing)
{
    SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    QTemporaryDir roomy;
    ASSERT_TRUE(roomy.isValid());
    const QString logFolder = disk.path() + QStringLiteral("Logfiles/");
    ASSERT_TRUE(QDir().mkpath(logFolder));

    LogStore store;
    LogDocument document(store);
    int downloaded = 0;
    QObject::connect(&document, &LogDocument::changed, [&](LogDocument::ChangeKind k) {
        downloaded += k == LogDocument::ChangeKind::Downloaded;
    });
    LogStore fresh;
    FillDownload(fresh, 0.0f);
    const QByteArray download = Serialized(fresh);
    const SaveLogResult saved = document.TakeDownload(fresh, disk.path(), logFolder, QDateTime());
    EXPECT_EQ(saved.kind, SaveLogResult::Failed);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(OpenLogTitle(store), QStringLiteral("ROOM_20261212_1059.logu (not saved)"));
    EXPECT_EQ(FilesIn(logFolder), QStringList{});

    // Save As onto the full disk, over an earlier file: refused whole.
    const QString onDisk = disk.path() + QStringLiteral("copy.logu");
    ASSERT_TRUE(PutFile(onDisk, "an earlier file"));
    const LogDocument::SaveResult full = document.SaveAs(onDisk);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.message, QStringLiteral("The log cannot be saved into %1: No space left on device.")
                                .arg(QDir::toNativeSeparators(onDisk)));
    EXPECT_EQ(FileBytes(onDisk), QByteArray("an earlier file"));
    EXPECT_TRUE(store.unsaved());

    // Narrowed, then saved where there is room: the whole download is written.
    store.NarrowRecords(10, 20);
    const QString roomyPath = roomy.filePath(QStringLiteral("kept.logu"));
    EXPECT_TRUE(document.SaveAs(roomyPath).ok);
    EXPECT_EQ(FileBytes(roomyPath), download);
    EXPECT_FALSE(store.unsaved());
}

// The writer under every file: a writer that ignores the results of its
// writes still cannot make a file on a full disk, and a short write is never
// taken for a whole one, at any amount of free space around the file's size.
TEST(FullDiskTest, CompleteFileFailsOnAnyShortWriteWhateverTheWriterChecks)
{
    const QByteArray payload(40000, 'p');
    // Written in pieces of 1000 bytes, their results ignored.
    const auto careless = [&payload](QIODevice& device) {
        for (qsizetype at = 0; at < payload.size(); at += 1000)
            device.write(payload.constData() + at, 1000);
        return true;
    };
    for (int64_t free : {int64_t(0), PagesFor(payload.size()) - 8192, PagesFor(payload.size()) - 4096,
                         PagesFor(payload.size())}) {
        SCOPED_TRACE(testing::Message() << free << " bytes free");
        SmallDisk disk(64 * 1024);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QString path = disk.path() + QStringLiteral("out.bin");
        ASSERT_TRUE(PutFile(path, "old"));
        ASSERT_TRUE(disk.LeaveFree(free));
        const CompleteFileResult result = WriteCompleteFile(path, careless);
        const bool fits = free >= PagesFor(payload.size());
        EXPECT_EQ(result.ok, fits);
        EXPECT_EQ(FileBytes(path), fits ? payload : QByteArray("old"));
        if (!fits) {
            EXPECT_EQ(result.stage, WriteStage::Write);
            EXPECT_EQ(result.reason, NoSpace);
        }
        EXPECT_EQ(FilesIn(disk.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("out.bin")}));
    }
}

// The per-user settings on a disk with room for less than all of them: they
// are called kept only when their file holds every one, else the user is told
// with the system's reason. QSettings itself may report a file cut short by
// a full disk as written.
TEST(FullDiskTest, SettingsAreCalledKeptOnlyWhenTheirFileHoldsThemAll)
{
    const auto fill = [](QSettings& s) {
        for (int i = 0; i < 120; ++i)
            s.setValue(QStringLiteral("Logger %1/Limits").arg(i, 3, 10, QLatin1Char('0')),
                       QString(400, QLatin1Char('a' + i % 26)));
    };
    // The settings and the size of their file, written where there is room.
    QTemporaryDir roomy;
    ASSERT_TRUE(roomy.isValid());
    QVariantMap meant;
    int64_t size = 0;
    const QByteArray earlier = "[General]\nearlier=1\n";
    {
        ASSERT_TRUE(PutFile(roomy.filePath(QStringLiteral("sized.ini")), earlier));
        QSettings s(roomy.filePath(QStringLiteral("sized.ini")), QSettings::IniFormat);
        fill(s);
        s.sync();
        for (const QString& key : s.allKeys())
            meant.insert(key, s.value(key));
        size = QFileInfo(s.fileName()).size();
    }
    // Reads the file afresh, through a copy of another name (the process
    // caches settings by file name).
    int copies = 0;
    const auto holdsAll = [&](const QString& file) {
        const QString copy = roomy.filePath(QStringLiteral("copy%1.ini").arg(++copies));
        if (!PutFile(copy, FileBytes(file)))
            return false;
        QSettings read(copy, QSettings::IniFormat);
        for (auto it = meant.cbegin(); it != meant.cend(); ++it)
            if (read.value(it.key()) != it.value())
                return false;
        return true;
    };
    for (int64_t free = PagesFor(size) - 4 * 4096; free <= PagesFor(size) + 4096; free += 4096) {
        SCOPED_TRACE(testing::Message() << free << " bytes free for " << size << " bytes");
        SmallDisk disk(PagesFor(size) + 8 * 4096);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QString file = disk.path() + QStringLiteral("settings.ini");
        ASSERT_TRUE(PutFile(file, earlier));
        ASSERT_TRUE(disk.LeaveFree(free));
        QString problem;
        {
            QSettings s(file, QSettings::IniFormat);
            fill(s);
            problem = KeepSettings(s);
        }
        const bool kept = holdsAll(file);
        EXPECT_EQ(problem.isEmpty(), kept) << problem.toStdString();
        if (!kept) {
            EXPECT_EQ(problem, QStringLiteral("The settings could not be kept in %1: No space left on device.")
                                   .arg(QDir::toNativeSeparators(file)));
        }
    }
}

class CompleteFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// A written file that fails its check never takes the old file's place.
TEST_F(CompleteFileTest, FailedCheckKeepsTheOldFile)
{
    const QString path = Path("out.bin");
    ASSERT_TRUE(PutFile(path, "old"));
    QString checked;
    CompleteFileOptions options;
    options.check = [&checked](const QString& written) {
        checked = QString::fromLatin1(FileBytes(written));
        return QStringLiteral("it is not what was meant");
    };
    const CompleteFileResult result = WriteCompleteFile(path, QByteArray("new"), options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, QStringLiteral("it is not what was meant"));
    EXPECT_EQ(checked, QStringLiteral("new")) << "the check sees the bytes written";
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.bin")});
}

// A link stays a link to the replaced file; a replaced file keeps its
// permissions.
TEST_F(CompleteFileTest, KeepsLinksAndPermissions)
{
    const QString target = Path("target.ini");
    const QString link = Path("link.ini");
    ASSERT_TRUE(PutFile(target, "1234"));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(WriteCompleteFile(link, QByteArray("5678")).ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(target), QByteArray("5678"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

}

// Logger.ini in a folder where the user may not make files, but may write the
// file itself: refused unless in-place writing is asked for, which overwrites
// it and cuts it to the new length.
TEST_F(CompleteFileTest, WritesInPlaceOnlyWhenAskedAndTheFolderTakesNoFile)
{
    const QByteArray locked = QFile::encodeName(Path("locked"));
    const QString ini = Path("locked/Logger.ini");
    ASSERT_EQ(::mkdir(locked.constData(), 0755), 0);
    ASSERT_TRUE(PutFile(ini, "abcdefgh"));
    const auto attempt = [&ini]() {
        const CompleteFileResult refused = WriteCompleteFile(ini, QByteArray("wxyz"));
        CompleteFileOptions inPlace;
        inPlace.inPlaceWhenFolderLocked = true;
        const CompleteFileResult written = WriteCompleteFile(ini, QByteArray("wxyz"), inPlace);
        return !refused.ok && refused.stage == WriteStage::Create &&
               refused.reason == QStringLiteral("Permission denied") && written.ok && FileBytes(ini) == "wxyz";
    };
    ASSERT_EQ(::chmod(locked.constData(), 0555), 0);
    if (::geteuid() != 0) {
        EXPECT_TRUE(attempt());
        ::chmod(locked.constData(), 0755);
        return;
    }
    // The superuser may make files anywhere: the attempt runs in a child
    // process as the user nobody, who owns the file but not the folder.
    const QByteArray file = QFile::encodeName(ini);
    ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            std::_Exit(attempt() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::chmod(locked.constData(), 0755);
    EXPECT_EQ(FileBytes(ini), QByteArray("wxyz"));
}

// Reading a saved log back finds any difference from the log meant: in the
// identity, in any record, or in its length.
TEST_F(CompleteFileTest, ReadBackNamesWhatDiffers)
{
    auto store = std::make_unique<LogStore>();
    auto scratch = std::make_unique<LogStore>();
    fixtures::FillStore(*store, 2, 40, [](int c, uint32_t i) { return float(c) + float(i) / 10.0f; });
    const QByteArray whole = Serialized(*store);
    struct Damage {
        const char* what;
        int offset;  // byte flipped; -1: the file cut by one byte
        const char* expected;
    };
    const Damage damages[] = {
        {"none", -2, ""},
        {"logger name", 8, "the logger's identity reads back otherwise than it was written"},
        {"channel kind", 44, "the logger's identity reads back otherwise than it was written"},
        {"stamp of record 1", LogHeaderSize + 3, "record 1 reads back otherwise than it was written"},
        {"value of record 40", LogHeaderSize + 39 * LogRecordSize + 20,
         "record 40 reads back otherwise than it was written"},
        {"last byte cut", -1, "it does not read back: The log file bad.logu is damaged: its header announces 40 "
                              "records, but it holds only 39."},
    };
    for (const Damage& d : damages) {
        QByteArray bytes = whole;
        if (d.offset == -1)
            bytes.chop(1);
        else if (d.offset >= 0)
            bytes[d.offset] = char(bytes[d.offset] ^ 0x01);
        ASSERT_TRUE(PutFile(Path("bad.logu"), bytes));
        EXPECT_EQ(LogFileDifference(Path("bad.logu"), *store, *scratch), QString::fromLatin1(d.expected)) << d.what;
    }
}

}  // namespace
