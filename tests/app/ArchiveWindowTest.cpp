// The archive in the window: each saved download archived, a failure told
// with the log kept for later, the one-time offer at first start, the Archive
// pane opening a series as the open log or comparing the loggers selected,
// the Compare dialog offering the archive's loggers, and the title of a file
// changed since it was archived.
#include "AppTestEnv.h"

#include "app/ArchiveController.h"
#include "app/CCommProgressDlg.h"
#include "app/CArchiveLocationDlg.h"
#include "app/CCompareDlg.h"
#include "app/CCompareWindow.h"
#include "app/Commands.h"
#include "app/LinkController.h"
#include "archive/Archive.h"
#include "archive/PendingLogs.h"
#include "logdata/limits/LimitSettings.h"
#include "panes/CArchivePane.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>

namespace {

// Fixture for the archive tests, all working on the program folder's default archive, whose file
// lies at the top of the temporary home next to the Logfiles folder.
class ArchiveWindowTest : public apptest::StartedApp {
protected:
    // The bare file path; ParseArchiveLocation turns it into the sqlite location that OpenArchive
    // opens and that the first-start offer names as "sqlite:" plus this path.
    QString ArchivePath() const { return homePath() + QStringLiteral("archive.sqlite"); }

    // A log of n records a minute apart, its values following the minute.
    QString WriteLog(const QString& name, uint32_t n, const char* start, const char* id, const char* loggerName,
                     float offset = 0.0f)
    {
        // Builds the log in memory with two channels, then writes it as a log file.
        auto log = std::make_unique<LogStore>();
        const QDateTime t0 = QDateTime::fromString(QString::fromLatin1(start), QStringLiteral("yyyyMMddHHmmss"));
        // base is the whole minutes from a fixed reference time to the start stamp, so the values
        // depend on the absolute minute and not on the record index. Two downloads of one logger
        // that overlap then hold equal values at equal times.
        const qint64 base = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).secsTo(t0) / 60;
        // Channel c gets c*10 plus a sawtooth of 0.1 steps repeating every 90 minutes, plus
        // offset. For c = 1, base + i = 95 gives 10 + 5*0.1 = 10.5.
        fixtures::FillStore(
            *log, 2, n,
            [&](int c, uint32_t i) { return float(c * 10) + float((base + i) % 90) * 0.1f + offset; }, loggerName,
            id, start);
        // The Logfiles folder may not exist yet, because several tests write logs before Start()
        // runs.
        QDir().mkpath(LogFolderPath(homePath()));
        const QString path = logPath(name);
        // QSaveFile only puts the file in place on commit(), so a failed write leaves no partial
        // log for the archive to read.
        QSaveFile f(path);
        // EXPECT rather than ASSERT, since an ASSERT cannot return a value from this function; a
        // failed write still fails the test.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, *log) && f.commit());
        return path;
    }

    // Opens the archive directly, beside the program. A null result is reported with the archive's
    // error text and returned, so callers must ASSERT on it before use.
    std::unique_ptr<Archive> OpenArchive()
    {
        QString error;
        auto archive = Archive::Open(ParseArchiveLocation(ArchivePath()).location, &error);
        EXPECT_TRUE(archive) << error.toStdString();
        return archive;
    }

    // What the link reports once a download was saved as path.
    void DownloadSavedAs(const QString& path)
    {
        // Only a saved outcome with a path leads to archiving. The first test expects the archive
        // to count the file's 120 records, not the figure given here.
        DownloadOutcome outcome;
        outcome.records = 1;
        outcome.save = DownloadOutcome::Save::Saved;
        outcome.savedPath = path;
        frame->linkController().OnDownloadEnded(outcome);
    }

    CArchivePane* ShowArchivePane()
    {
        // The command opens the pane. processEvents lets it come up before the pane manager is
        // asked for its window. qobject_cast gives null if the window there is not an archive
        // pane.
        frame->OnCommand(cmd::ArchivePane);
        QCoreApplication::processEvents();
        return qobject_cast<CArchivePane*>(frame->paneManager().paneWindow(pane::ArchiveId));
    }
};

TEST_F(ArchiveWindowTest, ASavedDownloadGoesIntoTheArchive)
{
    Start();
    const QString saved = WriteLog(QStringLiteral("CR-07_20240301_0159.logu"), 120, "20240301000000", "CR07000001",
                                   "CR-07");
    DownloadSavedAs(saved);
    // Archiving a saved download succeeds silently: any message at all fails the test, and the
    // join shows what was said.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const std::optional<ArchivedLogger> logger = archive->FindLogger("CR07000001", nullptr);
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->records, 120);
    // Nothing is left waiting to be archived once the import succeeded.
    EXPECT_TRUE(PendingLogs(homePath()).List().isEmpty());
}

TEST_F(ArchiveWindowTest, AnArchiveThatCannotBeReachedIsToldAndTheLogArchivedLater)
{
    Start();
    QTemporaryDir nowhere;
    // A PostgreSQL location whose host is an empty temporary folder, so no server can be found and
    // the archive is unreachable.
    ASSERT_TRUE(frame->archive().SetLocation(
        QStringLiteral("postgresql://anna:Sesame99@/archive?host=%1").arg(nowhere.path())));
    // Kept without its password.
    const QString kept = QSettings(QString::fromLatin1(CLoggerApp::SettingsOrganization),
                                   QString::fromLatin1(CLoggerApp::ApplicationTitle))
                             .value(QLatin1String(ArchiveController::LocationKey))
                             .toString();
    // The setting read back must equal the same location written without its password, as
    // ParseArchiveLocation prints it.
    EXPECT_EQ(kept, ParseArchiveLocation(QStringLiteral("postgresql://anna@/archive?host=%1").arg(nowhere.path()))
                        .location.Text());
    EXPECT_FALSE(kept.contains(QLatin1String("Sesame99")));

    const QString saved = WriteLog(QStringLiteral("CR-07_20240301_0159.logu"), 120, "20240301000000", "CR07000001",
                                   "CR-07");
    DownloadSavedAs(saved);
    // Exactly one message: the warning that archiving failed. It must name the saved path and the
    // location as kept, and it must never contain the password.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("The log was saved as %1 but could not be added to the archive: The archive %2 cannot be reached")
            .arg(saved, kept)))
        << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QLatin1String("Sesame99")));
    EXPECT_TRUE(QFileInfo::exists(saved));
    // The failed log is kept on the pending list under its full path, and the file itself stays in
    // place.
    EXPECT_EQ(PendingLogs(homePath()).List(), QStringList{saved});

    // Back at the program folder's archive: the log waiting goes in.
    messages.clear();
    // Pointing back at the default archive and running StartUp archives what was pending, which
    // empties the list.
    ASSERT_TRUE(frame->archive().SetLocation(ArchivePath()));
    frame->archive().StartUp();
    EXPECT_TRUE(PendingLogs(homePath()).List().isEmpty());
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->FindLogger("CR07000001", nullptr));
}

TEST_F(ArchiveWindowTest, TheFirstStartOffersOnceToArchiveTheLogsAlreadyThere)
{
    // Two logs of 120 and 60 records, which gives the 180 records in the result message.
    WriteLog(QStringLiteral("CR-07_20240301_0159.logu"), 120, "20240301000000", "CR07000001", "CR-07");
    WriteLog(QStringLiteral("FR-2_20240301_0059.logu"), 60, "20240301000000", "FR00000002", "FR-2");
    // Without this, Start() records the offer as already made.
    offerArchiving = true;
    Start();
    // The offer arrives after Start() returns, so the test waits. The default answer of true
    // accepts it, and the second message reports the result.
    ASSERT_TRUE(guitest::WaitUntil([&] { return messages.size() == 2; })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The archive sqlite:%1 holds no logs yet. Add the 2 logs in the "
                                                      "Logfiles folder to it now?")
                                           .arg(ArchivePath())))
        << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("2 logs were added to the archive, 180 records in all."));
    qint64 downloads = 0;
    ASSERT_TRUE(OpenArchive()->CountDownloads(downloads, nullptr));
    EXPECT_EQ(downloads, 2);

    // Not again, even with an archive emptied since.
    app.reset();
    // Removing the archive file empties the archive. The offer must still not return, because the
    // record that it was made survives in the settings.
    QFile::remove(ArchivePath());
    messages.clear();
    Start();
    // Two rounds of events give any deferred offer the chance to show before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ArchiveWindowTest, ThePaneListsTheLoggersAndOpensASeriesAsTheOpenLog)
{
    {
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        // One import context is shared by all four imports.
        const ArchiveContext here = ArchiveContext::Now();
        // Two downloads of CR-07 overlapping, one each of two more loggers.
        for (const QString& p :
             {WriteLog(QStringLiteral("a.logu"), 3 * 1440, "20240301000000", "CR07000001", "CR-07"),
              WriteLog(QStringLiteral("b.logu"), 3 * 1440, "20240302000000", "CR07000001", "CR-07"),
              WriteLog(QStringLiteral("c.logu"), 1440, "20240301000000", "FR00000002", "Freezer 2"),
              WriteLog(QStringLiteral("d.logu"), 720, "20240303000000", "LB00000003", "Lab")})
            ASSERT_TRUE(archive->ImportFile(p, ArchiveHow::Import, here).ok);
    }
    // Limits are saved for CR-07 only, which is why Freezer 2 shows "no limits" below.
    LogLimits limits;
    limits.channel[0].high = 14.0;  // channel 1 climbs from 10 to 19 each hour and a half
    SaveLimits("CR07000001", limits, true);
    Start();
    CArchivePane* pane = ShowArchivePane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(frame->paneManager().IsPaneOpen(pane::ArchiveId));
    // Four downloads give three rows, because CR-07's two downloads share one row.
    ASSERT_EQ(pane->shownRows(), 3);
    const QAbstractItemModel* model = pane->table()->model();
    const auto cell = [&](int row, int column) { return model->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("CR-07"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("CR07000001"));
    // The span runs from a.logu's first minute to b.logu's last. The two 4320-record downloads
    // overlap by 2880 minutes, so 4320 + 4320 − 2880 = 5760 distinct records.
    EXPECT_EQ(cell(0, 2), QStringLiteral("2024-03-01 00:00"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("2024-03-04 23:59"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("5760"));
    EXPECT_EQ(cell(0, 5), QStringLiteral("2"));
    // The sawtooth crosses the high limit once per 90-minute cycle, and 5760 / 90 = 64.
    EXPECT_EQ(cell(0, 6), QStringLiteral("64"));  // once every 90 minutes over four days
    EXPECT_EQ(cell(1, 0), QStringLiteral("Freezer 2"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("no limits"));

    // The filter looks at names and identities.
    pane->filter()->setText(QStringLiteral("lb0"));
    ASSERT_EQ(pane->shownRows(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Lab"));
    pane->filter()->clear();

    // CR-07 from 2 to 3 March opens as the open log, the panes closed.
    pane->chooseRow(pane->rowOf("CR07000001"));
    EXPECT_EQ(pane->fromEdit()->date(), QDate(2024, 3, 1));
    EXPECT_EQ(pane->toEdit()->date(), QDate(2024, 3, 4));
    pane->fromEdit()->setDate(QDate(2024, 3, 2));
    pane->toEdit()->setDate(QDate(2024, 3, 3));
    pane->openButton()->click();
    const LogStore& store = app->data().store;
    // Both bounds are whole days, so two days of one-minute records give 2880, starting at
    // midnight of the first day.
    ASSERT_EQ(store.recordCount, 2u * 1440);
    EXPECT_EQ(QByteArray(store.timestamp(0), 14), QByteArray("20240302000000"));
    EXPECT_EQ(app->logFiles().title(), QStringLiteral("CR-07 (CR07000001) from the archive, 2024-03-02 to 2024-03-03"));
    EXPECT_TRUE(frame->windowTitle().startsWith(app->logFiles().title()));
    // Opening a series closes the Archive pane and shows nothing.
    EXPECT_FALSE(frame->paneManager().IsPaneOpen(pane::ArchiveId));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // A date query (which reads the open log again first) and Original View
    // work on the series as on a file.
    ASSERT_TRUE(app->logFiles().Reload());
    EXPECT_EQ(store.recordCount, 2u * 1440);
    // NarrowToDates takes yyyyMMdd numbers. The equal bounds keep one day of 1440 records, and
    // Original View brings back the whole series.
    ASSERT_TRUE(app->data().document.NarrowToDates(20240303, 20240303));
    EXPECT_EQ(store.recordCount, 1440u);
    frame->OnCommand(cmd::OriginalView);
    EXPECT_EQ(store.recordCount, 2u * 1440);
    EXPECT_EQ(app->logFiles().title(), QStringLiteral("CR-07 (CR07000001) from the archive, 2024-03-02 to 2024-03-03"));
}

// Several loggers selected in the pane, by its button or its context menu,
// open one compare window of their records over the days shown; the days
// offered run from the first record of any of them to the last.
TEST_F(ArchiveWindowTest, ThePaneComparesTheLoggersSelected)
{
    {
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        // CR-07 from two overlapping downloads (1–3 and 2–4 March), Freezer 2
        // on 1 March, Lab on 3 March.
        for (const QString& p :
             {WriteLog(QStringLiteral("a.logu"), 3 * 1440, "20240301000000", "CR07000001", "CR-07"),
              WriteLog(QStringLiteral("b.logu"), 3 * 1440, "20240302000000", "CR07000001", "CR-07"),
              WriteLog(QStringLiteral("c.logu"), 1440, "20240301000000", "FR00000002", "Freezer 2", 2.0f),
              WriteLog(QStringLiteral("d.logu"), 720, "20240303000000", "LB00000003", "Lab")})
            ASSERT_TRUE(archive->ImportFile(p, ArchiveHow::Import, ArchiveContext::Now()).ok);
    }
    Start();
    CArchivePane* pane = ShowArchivePane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->shownRows(), 3);
    // With nothing selected, Compare is off. With two selected, Compare is on and Open is off.
    EXPECT_FALSE(pane->compareButton()->isEnabled());

    pane->selectRows({pane->rowOf("CR07000001"), pane->rowOf("FR00000002")});
    EXPECT_EQ(pane->selectedLoggers(), (QList<QByteArray>{"CR07000001", "FR00000002"}));
    EXPECT_TRUE(pane->compareButton()->isEnabled());
    EXPECT_TRUE(pane->compareAction()->isEnabled());
    EXPECT_FALSE(pane->openButton()->isEnabled());  // Open takes one logger
    // For several loggers the edits span from the earliest first record of any of them to the
    // latest last one.
    EXPECT_EQ(pane->fromEdit()->date(), QDate(2024, 3, 1));
    EXPECT_EQ(pane->toEdit()->date(), QDate(2024, 3, 4));
    // Setting the end to the start day limits the comparison to that one day.
    pane->toEdit()->setDate(QDate(2024, 3, 1));
    pane->compareButton()->click();
    CCompareWindow* window = frame->findChild<CCompareWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    {
        const Comparison& c = window->session().comparison();
        ASSERT_EQ(c.loggers.size(), 2u);
        EXPECT_EQ(c.loggers[0].loggerId, QByteArray("CR07000001"));
        EXPECT_EQ(c.loggers[1].loggerId, QByteArray("FR00000002"));
        // 1 March only: CR-07's records of a.logu, which alone reaches into it.
        EXPECT_EQ(c.loggers[0].times.size(), 1440u);
        // CR-07's sources are the archive's records plus one entry for each download reaching into
        // the range, so only a.logu here.
        ASSERT_EQ(c.loggers[0].sources.size(), 2u);
        EXPECT_EQ(c.loggers[0].sources[0].kind, SeriesSource::ArchiveRecords);
        EXPECT_TRUE(c.loggers[0].sources[1].description.startsWith(QStringLiteral("download a.logu, archived ")));
        EXPECT_EQ(c.loggers[1].times.size(), 1440u);
        // The records are a minute apart, so the common grid is 60 seconds.
        EXPECT_EQ(c.gridSeconds, 60);
        EXPECT_TRUE(c.overlaps());
    }
    window->close();
    QCoreApplication::processEvents();

    // All three from the context menu, over all their days: CR-07's
    // overlapping downloads give each record once.
    pane->selectRows({0, 1, 2});
    EXPECT_EQ(pane->fromEdit()->date(), QDate(2024, 3, 1));
    EXPECT_EQ(pane->toEdit()->date(), QDate(2024, 3, 4));
    pane->compareAction()->trigger();
    window = frame->findChild<CCompareWindow*>();
    ASSERT_NE(window, nullptr);
    const Comparison& c = window->session().comparison();
    ASSERT_EQ(c.loggers.size(), 3u);
    // Four days with each minute counted once, although the two downloads overlap. The sources are
    // the archive plus both downloads.
    EXPECT_EQ(c.loggers[0].times.size(), 4u * 1440);
    EXPECT_EQ(c.loggers[0].sources.size(), 3u);
    EXPECT_EQ(c.loggers[2].times.size(), 720u);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare: Temperature of 3 loggers"));
    window->close();
}

// The Compare dialog lists the archive's loggers beside the log folder's
// files; both kinds ticked are compared together.
TEST_F(ArchiveWindowTest, TheCompareDialogOffersTheArchivesLoggersBesideTheFiles)
{
    {
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        const QString freezer = WriteLog(QStringLiteral("c.logu"), 1440, "20240301000000", "FR00000002", "Freezer 2");
        ASSERT_TRUE(archive->ImportFile(freezer, ArchiveHow::Import, ArchiveContext::Now()).ok);
        // With its file removed, Freezer 2 exists only in the archive. The file list therefore
        // shows the Lab log alone, and the logger list shows Freezer 2 alone.
        QFile::remove(freezer);
    }
    WriteLog(QStringLiteral("Lab_20240301_1159.logu"), 720, "20240301000000", "LB00000003", "Lab");
    Start();
    messages.clear();
    // The handler is registered before the command, because the dialog runs modally inside
    // OnCommand.
    guitest::WhenOpen<CCompareDlg>([&](CCompareDlg* dialog) {
        EXPECT_EQ(dialog->fileList()->count(), 1);
        ASSERT_EQ(dialog->loggerList()->count(), 1) << dialog->archiveLabel()->text().toStdString();
        EXPECT_TRUE(dialog->loggerList()->item(0)->text().startsWith(QStringLiteral("Freezer 2 (FR00000002)")));
        EXPECT_TRUE(dialog->archiveLabel()->text().contains(QStringLiteral("archive.sqlite")));
        EXPECT_TRUE(dialog->TickLogger("FR00000002"));
        EXPECT_TRUE(dialog->Tick(QStringLiteral("Lab_20240301_1159.logu")));
        dialog->accept();
    });
    frame->OnCommand(cmd::Compare);
    CCompareWindow* window = frame->findChild<CCompareWindow*>();
    ASSERT_NE(window, nullptr);
    const Comparison& c = window->session().comparison();
    ASSERT_EQ(c.loggers.size(), 2u);
    // The ticked file comes first and the archive's logger second.
    EXPECT_EQ(c.loggers[0].loggerId, QByteArray("LB00000003"));
    EXPECT_EQ(c.loggers[1].loggerId, QByteArray("FR00000002"));
    EXPECT_EQ(c.loggers[1].sources[0].kind, SeriesSource::ArchiveRecords);
    window->close();
}

TEST_F(ArchiveWindowTest, ARangeOfMoreRecordsThanALogHoldsAsksForTheNewestOrANarrowerRange)
{
    {
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        for (const QString& p : {WriteLog(QStringLiteral("a.logu"), 70005, "20230101000000", "BIG0000001", "BIG"),
                                 WriteLog(QStringLiteral("b.logu"), 70005, "20230218144500", "BIG0000001", "BIG")})
            ASSERT_TRUE(archive->ImportFile(p, ArchiveHow::Import, ArchiveContext::Now()).ok);
    }
    Start();
    const LogStore& store = app->data().store;
    answer = false;
    frame->archive().OpenSeries("BIG0000001", 0, 99999999999999);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("The archive holds 140010 records of BIG"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QLatin1String("Open its newest 140000 records? Choose No to pick a narrower range.")));
    EXPECT_EQ(store.recordCount, 0u);

    answer = true;
    frame->archive().OpenSeries("BIG0000001", 0, 99999999999999);
    ASSERT_EQ(store.recordCount, LogCapacity);
    EXPECT_EQ(QByteArray(store.timestamp(0), 14), QByteArray("20230101001000"));
    EXPECT_EQ(app->logFiles().title().left(40), QStringLiteral("BIG (BIG0000001) from the archive, 2023-"));
    EXPECT_TRUE(app->logFiles().title().startsWith(QStringLiteral("BIG (BIG0000001) from the archive, 2023-01-01 to ")));
}

TEST_F(ArchiveWindowTest, AFileChangedSinceItWasArchivedSaysSoInItsTitle)
{
    // Both files are archived as downloads and stay in the Logfiles folder.
    const QString sound = WriteLog(QStringLiteral("CR-07_20240301_0159.logu"), 120, "20240301000000", "CR07000001", "CR-07");
    const QString changed = WriteLog(QStringLiteral("CR-07_20240302_0159.logu"), 120, "20240302000000", "CR07000001",
                                     "CR-07");
    {
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        for (const QString& p : {sound, changed})
            ASSERT_TRUE(archive->ImportFile(p, ArchiveHow::Download, ArchiveContext::Now()).ok);
    }
    // Someone edits a value in the second file afterwards.
    QByteArray bytes = apptest::ReadBytes(changed);
    // Flipping the lowest bit of one byte past the header makes the file differ from what the
    // archive recorded for it.
    bytes[LogHeaderSize + 20] = char(bytes[LogHeaderSize + 20] ^ 0x01);
    ASSERT_TRUE(apptest::WriteBytes(changed, bytes));

    Start();
    ASSERT_TRUE(app->logFiles().Open(changed));
    EXPECT_EQ(app->logFiles().title(), QStringLiteral("CR-07_20240302_0159.logu (changed since it was archived)"));
    // An unchanged archived file keeps its plain name as its title.
    ASSERT_TRUE(app->logFiles().Open(sound));
    EXPECT_EQ(app->logFiles().title(), QStringLiteral("CR-07_20240301_0159.logu"));
    // From the file list too.
    ASSERT_TRUE(app->logFiles().Open(changed, LogDocument::OpenSource::LogList));
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("CR-07_20240302_0159.logu (changed since it was archived)")));
}

TEST_F(ArchiveWindowTest, TheLocationDialogRefusesWhatIsNoLocation)
{
    // The first argument is the current location and the second the default, which the Default
    // button restores.
    CArchiveLocationDlg dialog(QStringLiteral("sqlite:/srv/a.sqlite"), QStringLiteral("sqlite:/home/x/archive.sqlite"));
    EXPECT_EQ(dialog.edit()->text(), QStringLiteral("sqlite:/srv/a.sqlite"));
    // A PostgreSQL address without a database path. The dialog must refuse it, and its problem
    // text must never show the password.
    dialog.edit()->setText(QStringLiteral("postgresql://anna:Sesame99@db"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.problem()->isHidden());
    EXPECT_TRUE(dialog.problem()->text().contains(QLatin1String("names no database")));
    EXPECT_FALSE(dialog.problem()->text().contains(QLatin1String("Sesame99")));
    // Clicking the Default button restores the default location, which the dialog then accepts.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Default"))
            b->click();
    EXPECT_EQ(dialog.location(), QStringLiteral("sqlite:/home/x/archive.sqlite"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
