// Start-up with and without a file, the document commands of the main window,
// the recent-file list, dropped files, the About box, the command line and
// the screenshot mode.
#include "AppTestEnv.h"

#include "app/CAboutDlg.h"
#include "app/Commands.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

using apptest::WriteBytes;
using apptest::WriteSampleLog;

class LoggerAppTest : public apptest::StartedApp {
protected:
    // Creates the sample log under home/elsewhere, making that folder first so the write can
    // succeed. The write is checked with EXPECT, so the path is returned even when writing fails
    // and the caller's own checks report it. The defaults give 2 channels and 40 records.
    QString SampleFile(const QString& name = QStringLiteral("ROOM_20110308_1435.logu"), int channels = 2,
                       uint32_t n = 40)
    {
        const QString path = home.path() + QStringLiteral("/elsewhere/") + name;
        QDir().mkpath(home.path() + QStringLiteral("/elsewhere"));
        EXPECT_TRUE(WriteSampleLog(path, channels, n));
        return path;
    }

    // Collects the File menu entries that lie between "Printer Setup(&R)..." and the first entry
    // starting with "Exit(&X)". Separators and hidden actions are skipped, so unused slots of the
    // recent list do not count. With an empty list the only entry found is "File List".
    QStringList RecentMenuTexts() const
    {
        // The File menu is taken to be the first action of the menu bar.
        QMenu* file = frame->menuBar()->actions().first()->menu();
        QStringList texts;
        bool inRecent = false;
        for (QAction* a : file->actions()) {
            if (a->text() == QStringLiteral("Printer Setup(&R)..."))
                inRecent = true;
            else if (a->text().startsWith(QStringLiteral("Exit(&X)")))
                break;
            else if (inRecent && !a->isSeparator() && a->isVisible())
                texts << a->text();
        }
        return texts;
    }
};

// With no file, the title carries an empty document name, which leaves the two spaces before the
// dash.
TEST_F(LoggerAppTest, StartWithoutFileShowsAnEmptyDocument)
{
    Start();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("  - Tessaview U"));
    EXPECT_EQ(app->data().store.recordCount, 0u);
    // The main window did not exist when the empty document was made: only File List.
    EXPECT_EQ(OpenPanes(), std::vector<int>{pane::FileListId});
    EXPECT_EQ(frame->paneManager().currentPane(), pane::FileList);
    EXPECT_EQ(RecentMenuTexts(), QStringList{QStringLiteral("File List")});
}

// The title is built from the file name alone, not the full path.
TEST_F(LoggerAppTest, FileOnTheCommandLineIsOpenedAsTheDocument)
{
    const QString path = SampleFile();
    Start(path);
    const LogStore& store = app->data().store;
    EXPECT_EQ(store.recordCount, 40u);
    EXPECT_EQ(store.currentLogPath, path);
    // Read while statsPending was set; computed by the end of start-up.
    EXPECT_FALSE(store.statsPending);
    EXPECT_GE(store.axisStep[0], 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ROOM_20110308_1435.logu - Tessaview U"));
    EXPECT_EQ(OpenPanes(), std::vector<int>{pane::FileListId});
    EXPECT_EQ(app->recentFiles(), QStringList{path});
    EXPECT_TRUE(messages.isEmpty());
}

// Both cases start the program on a file it cannot read. The zero-byte file is checked against the
// full wording of the format error. The 3-byte file is checked only for its name inside the
// message.
TEST_F(LoggerAppTest, DamagedFileOnTheCommandLineStillStartsTheProgram)
{
    const QString empty = home.path() + QStringLiteral("/EMPTY_1.logu");
    const QString damaged = home.path() + QStringLiteral("/BAD_1.logu");
    ASSERT_TRUE(WriteBytes(empty, {}));
    ASSERT_TRUE(WriteBytes(damaged, QByteArray(3, 'x')));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {empty, QStringLiteral("\r\nFailed to open logu file: invalid format.")},
        {damaged, QStringLiteral("BAD_1.logu")},
    };
    // Each case clears the messages and resets the app at the end, so every Start begins from a
    // fresh program. A message left over from one case would otherwise fail the size check in the
    // next.
    for (const auto& c : cases) {
        messages.clear();
        Start(c.path);
        EXPECT_EQ(app->data().store.recordCount, 0u);
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("  - Tessaview U"));
        // The message waits until the main window stands.
        EXPECT_TRUE(messages.isEmpty());
        // One turn of the event loop is enough to deliver the message that was held back during
        // start-up.
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(app->recentFiles().isEmpty());
        app.reset();
    }
}

// A log cut short on disk, named on the command line: the question waits for
// the window; Yes opens its whole records read-only, No leaves the empty document.
TEST_F(LoggerAppTest, TruncatedFileOnTheCommandLineIsOfferedOnceTheWindowStands)
{
    const QString path = SampleFile(QStringLiteral("ROOM_20110308_1435.logu"), 2, 40);
    // The header still announces 40 records, but only 25 whole records and 3 stray bytes of a 26th
    // remain on disk. The message therefore reports 40 against 25.
    ASSERT_TRUE(QFile::resize(path, LogHeaderSize + 25 * LogRecordSize + 3));
    // The No answer runs first, then Yes. Both go through the same deferred question.
    for (const bool yes : {false, true}) {
        messages.clear();
        answer = yes;
        Start(path);
        // Before the event loop turns, the question has not been asked, so nothing has been loaded
        // either way.
        EXPECT_EQ(app->data().store.recordCount, 0u);
        EXPECT_TRUE(messages.isEmpty()) << "asked only once the main window stands";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages[0],
                  QStringLiteral("The file is damaged: it announces 40 records but holds 25 whole ones. Open those 25?"));
        if (yes) {
            EXPECT_EQ(app->data().store.recordCount, 25u);
            EXPECT_EQ(frame->windowTitle(), QStringLiteral("ROOM_20110308_1435.logu (damaged, read-only) - Tessaview U"));
            EXPECT_EQ(app->recentFiles(), QStringList{path});
        } else {
            EXPECT_EQ(app->data().store.recordCount, 0u);
            EXPECT_EQ(frame->windowTitle(), QStringLiteral("  - Tessaview U"));
        }
        app.reset();
    }
}

// Open, and Save As of what was read: the damaged file stays as it is; the
// save dialog suggests a name beside it.
TEST_F(LoggerAppTest, TruncatedFileOpensReadOnlyAndSavesElsewhereOnly)
{
    const QString path = SampleFile(QStringLiteral("ROOM_20110308_1435.logu"), 2, 40);
    // Here the file is cut exactly after 30 records, with no partial record. It still counts as
    // damaged because the header announces 40.
    ASSERT_TRUE(QFile::resize(path, LogHeaderSize + 30 * LogRecordSize));
    // The damaged bytes are kept so the test can prove that a refused Save As left the file
    // untouched.
    const QByteArray damaged = apptest::ReadBytes(path);
    Start();
    answer = true;
    openChoice = path;
    frame->OnCommand(cmd::Open);
    ASSERT_EQ(app->data().store.recordCount, 30u) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ROOM_20110308_1435.logu (damaged, read-only) - Tessaview U"));

    messages.clear();
    // Saving onto the damaged file itself is refused with a message rather than overwriting it.
    saveChoice = path;
    frame->OnCommand(cmd::SaveAs);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("is a damaged log file"))) << messages[0].toStdString();
    EXPECT_EQ(apptest::ReadBytes(path), damaged);

    // The chart's zoom and Original View keep to the whole records, asking nothing.
    messages.clear();
    // A zoom followed by Original View must keep the 30 records that were read, without asking the
    // truncation question again.
    ZoomAcrossPlot(10, 200);
    frame->OnCommand(cmd::OriginalView);
    EXPECT_EQ(app->data().store.recordCount, 30u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // A different name is accepted, and the saved copy reads back as a valid log of 30 records.
    const QString repaired = home.path() + QStringLiteral("/elsewhere/ROOM_20110308_1435_repaired.logu");
    saveChoice = repaired;
    frame->OnCommand(cmd::SaveAs);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    LogStore reread;
    ASSERT_TRUE(ReadLogFile(repaired, reread).ok());
    EXPECT_EQ(reread.recordCount, 30u);
}

TEST_F(LoggerAppTest, OpenCommandLoadsAndRemembersTheFile)
{
    Start();
    openChoice = SampleFile(QStringLiteral("LAB_20110308_1435.logu"), 3, 25);
    frame->OnCommand(cmd::Open);
    EXPECT_EQ(app->data().store.recordCount, 25u);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("LAB_20110308_1435.logu - Tessaview U"));
    EXPECT_EQ(RecentMenuTexts(), QStringList{QStringLiteral("&1 LAB_20110308_1435.logu")});
    EXPECT_TRUE(frame->commandBars().action(cmd::DataList)->isEnabled());

    // Cancelling the dialog changes nothing.
    openChoice.clear();
    frame->OnCommand(cmd::Open);
    EXPECT_EQ(app->data().store.recordCount, 25u);

    // The list survives a restart and the entry opens the file.
    app.reset();
    Start();
    ASSERT_EQ(RecentMenuTexts(), QStringList{QStringLiteral("&1 LAB_20110308_1435.logu")});
    QMenu* file = frame->menuBar()->actions().first()->menu();
    // Every matching entry is triggered; the list holds one entry here, so exactly one open
    // happens.
    for (QAction* a : file->actions())
        if (a->text() == QStringLiteral("&1 LAB_20110308_1435.logu")) {
            EXPECT_TRUE(a->isEnabled());
            a->trigger();
        }
    EXPECT_EQ(app->data().store.recordCount, 25u);
}

TEST_F(LoggerAppTest, RecentListHoldsEightAndDropsWhatCannotBeOpened)
{
    Start();
    // After F0 to F9 the list holds F9 down to F2, newest first. Adding F5 again moves it to the
    // front instead of duplicating it. The result is F5, F9, F8, F7, F6, F4, F3, F2.
    for (int i = 0; i < 10; ++i)
        app->AddToRecentFileList(home.path() + QStringLiteral("/F%1_x.logu").arg(i));
    app->AddToRecentFileList(home.path() + QStringLiteral("/F5_x.logu"));
    const QStringList recent = app->recentFiles();
    ASSERT_EQ(recent.size(), 8);
    EXPECT_TRUE(recent[0].endsWith(QStringLiteral("/F5_x.logu")));
    EXPECT_TRUE(recent[1].endsWith(QStringLiteral("/F9_x.logu")));
    EXPECT_EQ(recent.count(recent[0]), 1);
    EXPECT_EQ(RecentMenuTexts().size(), 8);
    // None of them exists: opening one reports it and takes it off the list.
    EXPECT_FALSE(app->logFiles().Open(recent[0]));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(app->recentFiles().size(), 7);
}

TEST_F(LoggerAppTest, SaveAsReportsAFailureAndKeepsTheOpenLog)
{
    const QString path = SampleFile();
    Start(path);
    // A folder that does not exist makes the save fail. The recent list still holds only the open
    // log.
    saveChoice = home.path() + QStringLiteral("/no/such/folder/copy.logu");
    frame->OnCommand(cmd::SaveAs);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The log cannot be saved into")));
    EXPECT_EQ(app->recentFiles(), QStringList{path});

    saveChoice = home.path() + QStringLiteral("/copy.logu");
    frame->OnCommand(cmd::SaveAs);
    // The copy of the 40-record sample is expected to be 46 + 26 * 40 = 1086 bytes.
    EXPECT_EQ(QFileInfo(saveChoice).size(), 46 + 26 * 40);
    // Save As writes a copy and leaves the open log, and the window title, on the original path.
    EXPECT_EQ(app->data().store.currentLogPath, path);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ROOM_20110308_1435.logu - Tessaview U"));
}

TEST_F(LoggerAppTest, OriginalViewReadsTheOpenLogAgain)
{
    Start(SampleFile());
    // The store is narrowed by hand to stand in for a zoom before Original View is run.
    app->data().store.NarrowRecords(3, 9);
    frame->OnCommand(cmd::DataList);
    frame->OnCommand(cmd::OriginalView);
    // Original View reads the file again and restores all 40 records.
    EXPECT_EQ(app->data().store.recordCount, 40u);
    EXPECT_TRUE(OpenPanes().empty());
    EXPECT_EQ(frame->paneManager().currentPane(), pane::DataList);
}

TEST_F(LoggerAppTest, DroppedFilesAreOpened)
{
    Start();
    const QString first = SampleFile(QStringLiteral("A_20110308_1435.logu"), 1, 5);
    const QString second = SampleFile(QStringLiteral("B_20110308_1435.logu"), 2, 9);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // The drag must be accepted on entry, or the drop that follows would not be delivered to the
    // frame.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    // Each was opened in turn; the last one stays open.
    EXPECT_EQ(app->data().store.recordCount, 9u);
    EXPECT_EQ(app->data().store.currentLogPath, second);
    EXPECT_EQ(app->recentFiles(), (QStringList{second, first}));
}

TEST_F(LoggerAppTest, AboutBox)
{
    Start();
    QString title;
    QStringList texts;
    bool okHasImage = false;
    // OnCommand returns only once the modal About box has closed. This zero-time timer therefore
    // fires inside the dialog's own event loop, where it reads the dialog's contents and clicks
    // OK.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        okHasImage = !dialog->okButton()->icon().isNull() && dialog->okButton()->iconSize() == QSize(24, 24);
        dialog->okButton()->click();
    });
    frame->OnCommand(cmd::About);
    EXPECT_EQ(title, QStringLiteral("About Tessaview U"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Tessaview U for USB data logger.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Rev:1.30")));
    // Exactly four labels carry text; labels with empty text are not counted.
    EXPECT_EQ(texts.size(), 4);
    EXPECT_TRUE(okHasImage);
}

// Each case puts "tessaview" in front as the program name in argument 0. A file name may appear at
// most once. --home needs a following value. --size needs both a width and a height written as
// WxH.
TEST(LoggerAppArguments, CommandLine)
{
    const struct {
        QStringList args;
        bool ok;
        QString file, home, screenshot;
        QSize size;
        bool demo;
    } cases[] = {
        {{}, true, {}, {}, {}, {}, false},
        {{"ROOM_1.logu"}, true, "ROOM_1.logu", {}, {}, {}, false},
        {{"--home", "/tmp/h", "--demo"}, true, {}, "/tmp/h", {}, {}, true},
        {{"--screenshot", "out.png", "--size", "900x600", "a.logu"}, true, "a.logu", {}, "out.png", QSize(900, 600), false},
        {{"--size", "900"}, false, {}, {}, {}, {}, false},
        {{"--size", "x600"}, false, {}, {}, {}, {}, false},
        {{"--bogus"}, false, {}, {}, {}, {}, false},
        {{"a.logu", "b.logu"}, false, {}, {}, {}, {}, false},
        {{"--home"}, false, {}, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        CLoggerApp::Options o;
        QString error;
        const bool ok = CLoggerApp::ParseArguments(QStringList{QStringLiteral("tessaview")} + c.args, o, error);
        const std::string what = c.args.join(' ').toStdString();
        ASSERT_EQ(ok, c.ok) << what;
        if (!ok) {
            // On a rejected command line only a non-empty error is required; the options are not
            // inspected.
            EXPECT_FALSE(error.isEmpty()) << what;
            continue;
        }
        EXPECT_EQ(o.file, c.file) << what;
        EXPECT_EQ(o.home, c.home) << what;
        EXPECT_EQ(o.screenshot, c.screenshot) << what;
        EXPECT_EQ(o.size, c.size) << what;
        EXPECT_EQ(o.demo, c.demo) << what;
    }
}

// The scan skips the value of an option that takes one. So "--home --help" names a folder, while
// "--home=/tmp" carries its value inline and leaves --help to be found. Arguments after "--" are
// file names. "--helpful" does not count as --help. A request later on the line, such as --version
// after other arguments, is still found.
TEST(LoggerAppArguments, HelpAndVersionAreFoundBeforeTheWindow)
{
    using Early = CLoggerApp::EarlyRequest;
    const struct {
        QStringList args;
        Early request;
    } cases[] = {
        {{}, Early::None},
        {{"--help"}, Early::Help},
        {{"-h"}, Early::Help},
        {{"-help"}, Early::Help},
        {{"--version"}, Early::Version},
        {{"-v"}, Early::Version},
        {{"--demo", "ROOM_1.logu", "--version"}, Early::Version},
        {{"--home", "--help"}, Early::None},          // a folder of that name
        {{"--screenshot", "-h", "a.logu"}, Early::None},
        {{"--home=/tmp", "--help"}, Early::Help},
        {{"--", "--help"}, Early::None},              // a file of that name
        {{"--helpful"}, Early::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLoggerApp::FindEarlyRequest(QStringList{QStringLiteral("tessaview")} + c.args), c.request)
            << c.args.join(' ').toStdString();
    EXPECT_TRUE(CLoggerApp::UsageText().contains(QStringLiteral("--version")));
    EXPECT_EQ(CLoggerApp::VersionText(), QStringLiteral("tessaview (Tessaview U) 1.30\n"));
}

#ifdef TV_GUI_PATH
// Where there is no display at all, --help and --version still answer.
TEST(LoggerAppArguments, HelpAndVersionNeedNoDisplay)
{
    // All display variables are removed so the child has no platform to draw on. --help and
    // --version must then answer from standard output with exit code 0.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const struct {
        const char* arg;
        const char* says;
    } cases[] = {{"--help", "Usage: tessaview "}, {"--version", "tessaview (Tessaview U) 1.30\n"}};
    for (const auto& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(testpaths::gui()), {QString::fromLatin1(c.arg)});
        // Each child is given up to 60 seconds to finish.
        ASSERT_TRUE(p.waitForFinished(60000)) << c.arg;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.arg;
        EXPECT_EQ(p.exitCode(), 0) << c.arg << ": " << p.readAllStandardError().toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().startsWith(c.says)) << c.arg;
    }
}

// The offscreen platform lets the child render without a display. XDG_CONFIG_HOME points into the
// temporary folder, so the child's settings stay there.
TEST(LoggerAppScreenshot, RendersTheWindowIntoAPicture)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ROOM_20110308_1435.logu"));
    ASSERT_TRUE(WriteSampleLog(log, 2, 100));
    const QString out = dir.filePath(QStringLiteral("shot.png"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(testpaths::gui()),
            {QStringLiteral("--home"), dir.filePath(QStringLiteral("home")), QStringLiteral("--screenshot"), out,
             QStringLiteral("--size"), QStringLiteral("900x600"), log});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage shot(out);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(900, 600));
    // The program folder was settled as for a normal run.
    EXPECT_EQ(apptest::ReadBytes(dir.filePath(QStringLiteral("home/Logger.ini"))).toHex(), QByteArray("03004b01"));

    // A picture that cannot be written is an error, not a silent success.
    QProcess bad;
    bad.setProcessEnvironment(env);
    // The screenshot target lies in a folder that does not exist. The run must exit with a
    // non-zero code and report the failure on standard error.
    bad.start(QString::fromLocal8Bit(testpaths::gui()),
              {QStringLiteral("--home"), dir.filePath(QStringLiteral("home")), QStringLiteral("--screenshot"),
               dir.filePath(QStringLiteral("missing/shot.png"))});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_TRUE(bad.readAllStandardError().contains("Cannot write the screenshot"));
}
#endif

}  // namespace
