// The window's file commands on the open log: open, Save As, the new
// document and reading the open log again, with a recording stand-in for the
// main window.
#include "AppTestEnv.h"

#include "app/LogFileCommands.h"
#include "app/Commands.h"
#include "app/AppData.h"
#include "logdata/LogFile.h"
#include "support/StoreFixtures.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QDir>
#include <QFileInfo>

namespace {

using apptest::ReadBytes;
using apptest::WriteBytes;
using apptest::WriteSampleLog;

// Each override appends a short tag to calls in call order, so tests can compare the exact
// sequence of host calls. The texts go to messages and questions (both kinds of question share the
// one list), and the answers come from yes, unsavedAnswer and savePath as the test sets them
// before the call.
class RecordingHost : public LogFileCommands::Host {
public:
    QStringList calls;
    QStringList messages;
    void ShowMessage(const QString& text) override { messages << text; calls << QStringLiteral("message"); }
    void CloseAllPanes() override { calls << QStringLiteral("closeAll"); }
    void ShowOnlyPane(pane::Code pane) override { calls << QStringLiteral("showOnly %1").arg(int(pane)); }
    void RedrawChartNow() override { calls << QStringLiteral("redraw"); }
    void RepaintView() override { calls << QStringLiteral("repaint"); }
    void DocumentTitleChanged(const QString& title) override { calls << QStringLiteral("title '%1'").arg(title); }
    UnsavedAnswer AskAboutUnsavedLog(const QString& text) override
    {
        questions << text;
        calls << QStringLiteral("ask");
        return unsavedAnswer;
    }
    // An empty savePath, the default, is how ClosingOrReplacingItAsksFirst makes the file choice
    // count as cancelled.
    QString ChooseSavePath() override
    {
        calls << QStringLiteral("choose");
        return savePath;
    }
    bool AskYesNo(const QString& text) override
    {
        questions << text;
        calls << QStringLiteral("yes/no");
        return yes;
    }
    QStringList questions;
    bool yes = false;
    // With Stay as the default, a test that forgets to choose an answer keeps an unsaved log open.
    UnsavedAnswer unsavedAnswer = UnsavedAnswer::Stay;
    QString savePath;
};

class LogFileCommandsTest : public ::testing::Test {
protected:
    // No host is attached here, so a test that never calls SetHost runs as if the main window did
    // not exist yet. doc is declared after data and is therefore destroyed first, while
    // data->document still exists.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = std::make_unique<AppData>();
        doc = std::make_unique<LogFileCommands>(data->document);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // A log already open in the store, to see that failures leave it alone.
    void OpenPrevious()
    {
        // One channel and 7 records under the name OLD; ExpectPreviousKept checks for exactly
        // these values.
        ASSERT_TRUE(WriteSampleLog(Path(QStringLiteral("OLD_20110308_1500.logu")), 1, 7, "OLD"));
        // The host is attached before Open, so statistics are computed at once and messages go to
        // host.messages.
        doc->SetHost(&host);
        ASSERT_TRUE(doc->Open(Path(QStringLiteral("OLD_20110308_1500.logu"))));
        // The calls made while opening are dropped, so later checks see only the calls of the
        // action under test.
        host.calls.clear();
    }

    void ExpectPreviousKept()
    {
        EXPECT_EQ(data->store.recordCount, 7u);
        EXPECT_STREQ(data->store.loggerName, "OLD");
        EXPECT_EQ(data->store.currentLogName, QStringLiteral("OLD_20110308_1500.logu"));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppData> data;
    std::unique_ptr<LogFileCommands> doc;
    RecordingHost host;
};

TEST_F(LogFileCommandsTest, OpenedBeforeTheMainWindowLeavesStatisticsPending)
{
    const QString path = Path(QStringLiteral("ROOM_20110308_1435.logu"));
    ASSERT_TRUE(WriteSampleLog(path, 2, 30));
    ASSERT_TRUE(doc->Open(path));
    // lastOpenReadLog tells a log that was actually read apart from an Open that returned true
    // without reading one, as the empty-file test shows.
    EXPECT_TRUE(doc->lastOpenReadLog());
    EXPECT_TRUE(data->store.statsPending);
    // With no host the statistics wait, and axisStep stays 0 until EnsureStatistics runs.
    EXPECT_EQ(data->store.axisStep[0], 0);  // not computed yet
    EXPECT_EQ(data->store.recordCount, 30u);
    EXPECT_EQ(data->store.currentLogName, QStringLiteral("ROOM_20110308_1435.logu"));
    EXPECT_EQ(data->store.currentLogPath, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(doc->title(), QStringLiteral("ROOM_20110308_1435.logu"));
    // The first drawing computes them.
    data->store.EnsureStatistics();
    EXPECT_FALSE(data->store.statsPending);
    EXPECT_GE(data->store.axisStep[0], 1);
}

TEST_F(LogFileCommandsTest, OpenedWithTheMainWindowComputesStatisticsAtOnce)
{
    const QString path = Path(QStringLiteral("ROOM_20110308_1435.logu"));
    ASSERT_TRUE(WriteSampleLog(path, 1, 10));
    doc->SetHost(&host);
    ASSERT_TRUE(doc->Open(path));
    EXPECT_FALSE(data->store.statsPending);
    EXPECT_GE(data->store.axisStep[0], 1);
    EXPECT_FLOAT_EQ(data->store.maxValue[0], 13.0f);
}

// An empty file makes Open return true yet read nothing: the message is shown, lastOpenReadLog is
// false and the log opened before stays in the store.
TEST_F(LogFileCommandsTest, EmptyFileCountsAsOpenedAndKeepsTheStore)
{
    OpenPrevious();
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("EMPTY_1.logu")), {}));
    EXPECT_TRUE(doc->Open(Path(QStringLiteral("EMPTY_1.logu"))));
    EXPECT_FALSE(doc->lastOpenReadLog());
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("\r\nFailed to open logu file: invalid format.")});
    ExpectPreviousKept();
}

TEST_F(LogFileCommandsTest, DamagedFilesAreRefusedWithTheirMessage)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one byte", QByteArray(1, '\x01')},
        {"short header", QByteArray(20, '\0')},
        // A header announcing 3 records followed by part of one.
        {"no whole record", QByteArray::fromHex("03000000010000") + QByteArray(39, '\0') + QByteArray(25, '0')},
        // A header of 9 channels: no log of this program.
        {"not a log", QByteArray::fromHex("01000000090000") + QByteArray(39, '\0') + QByteArray(26, '0')},
    };
    OpenPrevious();
    for (const auto& c : cases) {
        host.messages.clear();
        // Spaces become underscores, so "short header" gives BAD_short_header.logu, the name each
        // message must contain.
        const QString path = Path(QStringLiteral("BAD_%1.logu").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_FALSE(doc->Open(path)) << c.name;
        ASSERT_EQ(host.messages.size(), 1) << c.name;
        EXPECT_TRUE(host.messages[0].contains(QFileInfo(path).fileName())) << host.messages[0].toStdString();
        ExpectPreviousKept();
    }
}

// Without a host the message is held back; TakePendingMessage hands it over once and then returns
// empty.
TEST_F(LogFileCommandsTest, MessagesBeforeTheMainWindowWaitForIt)
{
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("EMPTY_1.logu")), {}));
    EXPECT_TRUE(doc->Open(Path(QStringLiteral("EMPTY_1.logu"))));
    EXPECT_EQ(doc->TakePendingMessage(), QStringLiteral("\r\nFailed to open logu file: invalid format."));
    EXPECT_TRUE(doc->TakePendingMessage().isEmpty());
}

TEST_F(LogFileCommandsTest, SaveAsWritesTheNarrowedStoreAndKeepsTheOpenLog)
{
    const QString original = Path(QStringLiteral("ROOM_20110308_1435.logu"));
    ASSERT_TRUE(WriteSampleLog(original, 2, 30));
    doc->SetHost(&host);
    ASSERT_TRUE(doc->Open(original));
    // The end is exclusive: records 10 to 13 stay, 14 − 10 = 4, so the copy is a 46-byte header
    // plus four 26-byte records, 150 bytes in all.
    data->store.NarrowRecords(10, 14);
    const QString copy = Path(QStringLiteral("copy.logu"));
    ASSERT_TRUE(doc->SaveAs(copy));
    EXPECT_EQ(ReadBytes(copy).size(), 46 + 26 * 4);
    // Saving a copy of a log that came from a file leaves that file as the open log, so Reload
    // reads the original's 30 records.
    EXPECT_EQ(data->store.currentLogPath, QFileInfo(original).absoluteFilePath());
    EXPECT_EQ(data->store.currentLogName, QStringLiteral("ROOM_20110308_1435.logu"));
    // The whole log comes back from the open file, not from the copy.
    ASSERT_TRUE(doc->Reload());
    EXPECT_EQ(data->store.recordCount, 30u);
}

TEST_F(LogFileCommandsTest, SaveAsOfAnEmptyLogIsAHeaderOnly)
{
    // No host and no log opened: the store is set up directly as an empty log of one channel.
    data->store.recordCount = 0;
    data->store.channelCount = 1;
    ASSERT_TRUE(doc->SaveAs(Path(QStringLiteral("empty.logu"))));
    // An empty log saves as the 46-byte header alone, and that file opens again with 0 records.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("empty.logu"))).size(), 46);
    ASSERT_TRUE(doc->Open(Path(QStringLiteral("empty.logu"))));
    EXPECT_EQ(data->store.recordCount, 0u);
}

TEST_F(LogFileCommandsTest, SaveAsFailureIsReported)
{
    doc->SetHost(&host);
    const QString intoMissingFolder = Path(QStringLiteral("missing/copy.logu"));
    EXPECT_FALSE(doc->SaveAs(intoMissingFolder));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(QStringLiteral("The log cannot be saved into ")));
    // The path in the message uses native separators; the missing folder is not created and
    // neither is the file.
    EXPECT_TRUE(host.messages[0].contains(QDir::toNativeSeparators(intoMissingFolder)));
    EXPECT_FALSE(QFileInfo::exists(intoMissingFolder));
}

TEST_F(LogFileCommandsTest, ReloadClosesThePanesThenDraws)
{
    OpenPrevious();
    data->store.NarrowRecords(2, 4);
    ASSERT_TRUE(doc->Reload());
    // Exactly these two calls, in this order: the panes close before the chart is redrawn from the
    // whole log.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("closeAll"), QStringLiteral("redraw")}));
    // The store was narrowed to 2 records (2 to 3), and Reload brings back all 7.
    EXPECT_EQ(data->store.recordCount, 7u);
    EXPECT_GE(data->store.axisStep[0], 1);
}

TEST_F(LogFileCommandsTest, ReloadFailuresKeepStoreAndPanes)
{
    OpenPrevious();
    data->store.NarrowRecords(2, 5);
    const struct {
        const char* name;
        bool create;
        QByteArray bytes;
        // With nullptr the message is only required to contain the file's name.
        const char* message;  // nullptr: the reader's own message
    } cases[] = {
        {"empty", true, {}, "The format of the log file is invalid."},
        {"one byte", true, QByteArray(1, '\x02'), nullptr},
        {"deleted", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        host.messages.clear();
        const QString path = Path(QStringLiteral("open_%1.logu").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        if (c.create) {
            ASSERT_TRUE(WriteBytes(path, c.bytes));
        }
        // The open log is pointed at each case file; the deleted case never creates its file.
        data->store.currentLogPath = path;
        EXPECT_FALSE(doc->Reload()) << c.name;
        ASSERT_EQ(host.messages.size(), 1) << c.name;
        if (c.message) {
            EXPECT_EQ(host.messages[0].toStdString(), c.message);
        } else {
            EXPECT_TRUE(host.messages[0].contains(QFileInfo(path).fileName())) << host.messages[0].toStdString();
        }
        // Only the message call is made, with no closeAll, so the panes stay as they were;
        // recordCount stays at 3, from NarrowRecords(2, 5).
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("message")}) << c.name;
        EXPECT_EQ(data->store.recordCount, 3u) << c.name;  // still the narrowed log
    }
}

// A download whose save failed: the store holds it, no file is named as the
// open log, and the store keeps it whole.
class UnsavedDownloadTest : public LogFileCommandsTest {
protected:
    // The bytes of the whole download are captured before the save is tried, so every test can
    // compare against them. Since the save fails, the store holds a log that no file backs, while
    // OLD's file is no longer the open log.
    void SetUp() override
    {
        LogFileCommandsTest::SetUp();
        OpenPrevious();
        LogStore& store = data->store;
        fixtures::FillStore(store, 2, 5, [](int c, uint32_t i) { return float(c * 100) + float(i); }, "NEW",
                            "2222222222", "20120101120000");
        download = Written(store);
        // The program folder has no Logfiles folder, so the save fails.
        const SaveLogResult saved = SaveDownloadedLog(store, Path(QStringLiteral("nofolder/")), QDateTime());
        ASSERT_EQ(saved.kind, SaveLogResult::Failed);
        host.calls.clear();
    }

    // Writes the store through WriteLogFile into memory for a byte-for-byte comparison. It uses
    // EXPECT_TRUE because gtest's ASSERT macros can only be used in functions that return void.
    static QByteArray Written(const LogStore& store)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteLogFile(buffer, store));
        return bytes;
    }

    QByteArray download;
};

TEST_F(UnsavedDownloadTest, ReloadsRestoreTheDownloadNeverThePreviousFile)
{
    LogStore& store = data->store;
    EXPECT_EQ(OpenLogTitle(store), QStringLiteral("NEW_20120101_1204.logu (not saved)"));
    // Original View, a right click and every date query read the open log
    // again: each gets the whole download, not the log opened before.
    for (const auto& [first, end] : {std::pair{1, 3}, std::pair{0, 1}, std::pair{2, 5}}) {
        store.NarrowRecords(first, end);
        host.calls.clear();
        // Each narrowing is undone by Reload from the kept download, never from OLD's file;
        // currentLogPath stays empty and the title keeps its "(not saved)" mark.
        ASSERT_TRUE(doc->Reload());
        EXPECT_EQ(host.calls, (QStringList{QStringLiteral("closeAll"), QStringLiteral("redraw")}));
        EXPECT_EQ(Written(store), download);
        EXPECT_STREQ(store.loggerName, "NEW");
        EXPECT_EQ(store.maxValue[1], 204.0f);
        EXPECT_TRUE(store.currentLogPath.isEmpty());
        EXPECT_EQ(OpenLogTitle(store), QStringLiteral("NEW_20120101_1204.logu (not saved)"));
    }
}

TEST_F(UnsavedDownloadTest, SaveAsSavesTheWholeDownloadAndMakesItTheOpenLog)
{
    LogStore& store = data->store;
    store.NarrowRecords(1, 3);
    const QString path = Path(QStringLiteral("NEW_saved.logu"));
    ASSERT_TRUE(doc->SaveAs(path));
    // The narrowed store holds records 1 and 2 only, yet the file matches the whole download.
    EXPECT_EQ(ReadBytes(path), download) << "the whole download, not the narrowed store";
    EXPECT_FALSE(store.unsaved());
    EXPECT_EQ(store.currentLogPath, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(store.currentLogName, QStringLiteral("NEW_saved.logu"));
    EXPECT_EQ(doc->title(), QStringLiteral("NEW_saved.logu"));
    // From now on the open log is that file.
    ASSERT_TRUE(doc->Reload());
    EXPECT_EQ(Written(store), download);
}

// The answers are tried in turn against the same download: Stay, Save with the choice cancelled,
// Save into a missing folder and Discard. The store stays unsaved until a Save with a writable
// path succeeds, after which no question is asked any more.
TEST_F(UnsavedDownloadTest, ClosingOrReplacingItAsksFirst)
{
    using Answer = LogFileCommands::Host::UnsavedAnswer;
    LogStore& store = data->store;
    // Stay: nothing may close it.
    host.unsavedAnswer = Answer::Stay;
    EXPECT_FALSE(doc->MayCloseOpenLog());
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_EQ(host.questions[0],
              QStringLiteral("The downloaded log NEW_20120101_1204.logu has not been saved. Do you want to save it first?"));
    // Save, but the file choice is cancelled, or the save fails: stay.
    host.unsavedAnswer = Answer::Save;
    // savePath is still empty here, so the file choice counts as cancelled.
    EXPECT_FALSE(doc->MayCloseOpenLog());
    host.savePath = Path(QStringLiteral("missing/NEW.logu"));
    EXPECT_FALSE(doc->MayCloseOpenLog());
    EXPECT_TRUE(store.unsaved());
    // Discard: it may close; until another log has taken its place it stays.
    host.unsavedAnswer = Answer::Discard;
    EXPECT_TRUE(doc->MayCloseOpenLog());
    // Discard only permits closing; the download is dropped only when another log replaces it.
    EXPECT_TRUE(store.unsaved());
    // A file that cannot be opened leaves it the open log.
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("BAD_1.logu")), QByteArray(3, 'x')));
    // The failed open comes after Discard, and the download is still there byte for byte.
    EXPECT_FALSE(doc->Open(Path(QStringLiteral("BAD_1.logu")), LogDocument::OpenSource::LogList));
    EXPECT_TRUE(store.unsaved());
    EXPECT_EQ(Written(store), download);
    // Save with a path: saved, and nothing is asked any more.
    host.unsavedAnswer = Answer::Save;
    host.savePath = Path(QStringLiteral("NEW.logu"));
    EXPECT_TRUE(doc->MayCloseOpenLog());
    EXPECT_EQ(ReadBytes(host.savePath), download);
    host.questions.clear();
    EXPECT_TRUE(doc->MayCloseOpenLog());
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(UnsavedDownloadTest, OpeningAnotherLogOrANewDocumentEndsIt)
{
    // Every way of opening asks first; staying keeps the download.
    host.unsavedAnswer = LogFileCommands::Host::UnsavedAnswer::Stay;
    // Both the Document and the LogList way of opening ask once; with Stay neither replaces the
    // download, and neither does New.
    for (const auto source : {LogDocument::OpenSource::Document, LogDocument::OpenSource::LogList}) {
        host.questions.clear();
        EXPECT_FALSE(doc->Open(Path(QStringLiteral("OLD_20110308_1500.logu")), source));
        EXPECT_EQ(host.questions.size(), 1);
        EXPECT_TRUE(data->store.unsaved());
    }
    doc->New();
    EXPECT_TRUE(data->store.unsaved());

    host.unsavedAnswer = LogFileCommands::Host::UnsavedAnswer::Discard;
    ASSERT_TRUE(doc->Open(Path(QStringLiteral("OLD_20110308_1500.logu")), LogDocument::OpenSource::LogList));
    EXPECT_FALSE(data->store.unsaved());
    EXPECT_STREQ(data->store.loggerName, "OLD");
    EXPECT_EQ(OpenLogTitle(data->store), QStringLiteral("OLD_20110308_1500.logu"));

    // SetUp rebuilds data and doc but not host, so unsavedAnswer is still Discard and the New that
    // follows drops the new download.
    SetUp();  // a failed download again
    ASSERT_TRUE(data->store.unsaved());
    doc->New();
    EXPECT_FALSE(data->store.unsaved());
    EXPECT_TRUE(doc->MayCloseOpenLog());
}

TEST_F(LogFileCommandsTest, OpenFromTheFileListFailureKeepsTheOpenLogsNameAndPath)
{
    OpenPrevious();
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("BAD_1.logu")), QByteArray(60, '\x05')));
    EXPECT_FALSE(doc->Open(Path(QStringLiteral("BAD_1.logu")), LogDocument::OpenSource::LogList));
    ExpectPreviousKept();
    EXPECT_EQ(data->store.currentLogPath, Path(QStringLiteral("OLD_20110308_1500.logu")));
    ASSERT_TRUE(doc->Reload()) << "the open log is still the previous file";
    ExpectPreviousKept();
}

TEST_F(LogFileCommandsTest, NewDocument)
{
    data->store.recordCount = 12;
    doc->New();
    // With no host, New sets the title to a single space and empties the store.
    EXPECT_EQ(doc->title(), QStringLiteral(" "));
    EXPECT_EQ(data->store.recordCount, 0u);

    data->store.recordCount = 12;
    doc->SetHost(&host);
    // The spy is created after the first New, so it counts only the second one.
    QSignalSpy announced(&data->document, &LogDocument::changed);
    doc->New();
    EXPECT_EQ(data->store.recordCount, 0u);
    // The record list hears of the emptying from the document's one
    // announcement; the host is not asked to clear it.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).value<LogDocument::ChangeKind>(), LogDocument::ChangeKind::Emptied);
    // title, closeAll, showOnly of the data list, then repaint, in that order.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("title ' '"), QStringLiteral("closeAll"),
                                       QStringLiteral("showOnly %1").arg(pane::DataList), QStringLiteral("repaint")}));
}

}  // namespace

namespace {

// A log cut short on disk, from the file list and from Open: the question;
// No leaves the open log, Yes shows the whole records read-only.
TEST_F(LogFileCommandsTest, TruncatedLogIsOfferedAndOpensReadOnly)
{
    OpenPrevious();
    const QString cut = Path(QStringLiteral("CUT_20110308_1500.logu"));
    ASSERT_TRUE(WriteSampleLog(cut, 2, 12, "CUT"));
    // The file is cut to 9 whole records plus 20 stray bytes; the question counts 9 whole records,
    // so the 20 bytes make no whole record.
    ASSERT_TRUE(QFile::resize(cut, LogHeaderSize + 9 * LogRecordSize + 20));
    const QString question =
        QStringLiteral("The file is damaged: it announces 12 records but holds 9 whole ones. Open those 9?");
    const struct {
        const char* what;
        std::function<bool()> open;
    } ways[] = {
        {"file list", [&] { return doc->Open(cut, LogDocument::OpenSource::LogList); }},
        {"Open", [&] { return doc->Open(cut); }},
    };
    // Each way starts from OLD: No returns false with only the question asked and OLD kept, while
    // Yes opens the 9 whole records, marked damaged and read-only. Reading it again then asks
    // nothing.
    for (const auto& way : ways) {
        OpenPrevious();
        host.questions.clear();
        host.yes = false;
        EXPECT_FALSE(way.open()) << way.what;
        EXPECT_EQ(host.questions, QStringList{question}) << way.what;
        EXPECT_TRUE(host.messages.isEmpty()) << way.what << ": the question said it all";
        ExpectPreviousKept();

        host.yes = true;
        host.calls.clear();
        EXPECT_TRUE(way.open()) << way.what;
        EXPECT_EQ(data->store.recordCount, 9u) << way.what;
        EXPECT_TRUE(data->store.damagedFile) << way.what;
        EXPECT_EQ(OpenLogTitle(data->store), QStringLiteral("CUT_20110308_1500.logu (damaged, read-only)"));
        // Reading it again asks nothing more.
        host.questions.clear();
        EXPECT_TRUE(doc->Reload()) << way.what;
        EXPECT_TRUE(host.questions.isEmpty()) << way.what;
        EXPECT_EQ(data->store.recordCount, 9u) << way.what;
    }

    // Save As onto it is refused with a message; the file is left alone.
    const QByteArray before = ReadBytes(cut);
    EXPECT_FALSE(doc->SaveAs(cut));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("is a damaged log file"))) << host.messages[0].toStdString();
    EXPECT_EQ(ReadBytes(cut), before);
}

// The open log's file cut short since it was opened: reading it again asks.
TEST_F(LogFileCommandsTest, OpenLogCutShortSinceIsOfferedWhenReadAgain)
{
    OpenPrevious();
    // The open log's own file is cut to 3 whole records and 1 stray byte while it is still open,
    // against the 7 its header announces.
    ASSERT_TRUE(QFile::resize(data->store.currentLogPath, LogHeaderSize + 3 * LogRecordSize + 1));
    host.yes = false;
    EXPECT_FALSE(doc->Reload());
    EXPECT_EQ(host.questions,
              QStringList{"The file is damaged: it announces 7 records but holds 3 whole ones. Open those 3?"});
    // No leaves the store exactly as OLD was opened; Yes then loads the 3 records and marks the
    // file damaged.
    ExpectPreviousKept();
    host.yes = true;
    EXPECT_TRUE(doc->Reload());
    EXPECT_EQ(data->store.recordCount, 3u);
    EXPECT_TRUE(data->store.damagedFile);
}

}  // namespace
