// Sign-off in the window: File > Sign Report..., the Summary pane's
// Acknowledge..., both printed in the PDF, the rows the window leaves in the
// audit trail, and View > Audit Trail marking the first row that breaks the
// chain.
#include "AppTestEnv.h"

#include "app/ArchiveController.h"
#include "app/CAuditTrailDlg.h"
#include "app/CCommProgressDlg.h"
#include "app/Commands.h"
#include "app/LinkController.h"
#include "archive/Archive.h"
#include "link/LinkOutcome.h"
#include "logdata/limits/LimitSettings.h"
#include "panes/CSummaryPane.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstring>

namespace {

class SignOffWindowTest : public apptest::StartedApp {
protected:
    // The archive is an SQLite file in the test's home folder; the tamper test below opens this
    // same file directly.
    QString ArchivePath() const { return homePath() + QStringLiteral("archive.sqlite"); }

    std::unique_ptr<Archive> OpenArchive()
    {
        QString error;
        auto archive = Archive::Open(ParseArchiveLocation(ArchivePath()).location, &error);
        // A failed open is recorded with the archive's error text, and a null pointer is returned,
        // so callers go on.
        EXPECT_TRUE(archive) << error.toStdString();
        return archive;
    }

    // Returns every audit row, since the filter is empty. An archive that cannot be opened gives
    // an empty list and a recorded failure.
    QList<AuditRow> Trail()
    {
        QList<AuditRow> rows;
        auto archive = OpenArchive();
        EXPECT_TRUE(archive && archive->ReadAudit({}, rows, nullptr));
        return rows;
    }

    // A log whose first channel is above -100 all along: the rule "above
    // -100 for 1 min" is raised at its second record.
    void LoadLogWithRaisedAlarm()
    {
        LogLimits kept;
        // The rule text carries channel, direction, threshold and minutes. The unit is set after
        // parsing to match the channel's C.
        RuleParse p = ParseRuleText(QStringLiteral("1:above:-100:1"));
        ASSERT_TRUE(p.ok);
        p.rule.unit = 'C';
        kept.rules.push_back(p.rule);
        // An empty reply from SaveLimits means the rules were kept.
        ASSERT_TRUE(SaveLimits("0123456789", kept, true).isEmpty());
        LoadLog(1, 30);
        // The limits are saved before the log loads, and LimitsChanged after it, so the rule is
        // checked against the loaded records.
        frame->LimitsChanged();
    }
};

TEST_F(SignOffWindowTest, TwoSignaturesAndAnAcknowledgedAlarmArePrintedInThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Start();
    LoadLogWithRaisedAlarm();

    // Opening the Summary pane builds its summary. The one rule must already show as raised, or
    // the acknowledgement has nothing to apply to.
    frame->OnCommand(cmd::Summary);
    auto* summary = qobject_cast<CSummaryPane*>(frame->paneManager().paneWindow(pane::SummaryId));
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->summary().alarms.size(), 1u);
    ASSERT_TRUE(summary->summary().alarms[0].raised);

    // Cancelled, then without a comment: nothing is kept.
    summary->RequestAcknowledge(0);
    // The first request used the default choice, which cancels. This one answers with a comment of
    // a single space.
    dialogs.acknowledgementChoice = [](QString& name, QString& comment) {
        name = QStringLiteral("Dr. Weiss");
        comment = QStringLiteral(" ");
        return true;
    };
    summary->RequestAcknowledge(0);
    // The blank comment is refused with a message about the comment, and the archive stays empty.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("comment"))) << messages[0].toStdString();
    EXPECT_TRUE(Trail().isEmpty());

    dialogs.acknowledgementChoice = [](QString& name, QString& comment) {
        name = QStringLiteral("Dr. Weiss");
        comment = QStringLiteral("Probe moved during cleaning");
        return true;
    };
    messages.clear();
    summary->RequestAcknowledge(0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // All three requests asked, including the cancelled and refused ones. The third question names
    // the rule and when it was raised.
    ASSERT_EQ(dialogs.acknowledgementsAsked.size(), 3);
    EXPECT_TRUE(dialogs.acknowledgementsAsked[2].startsWith(QLatin1String("CH1 (C) above -100 for 1 min (consecutive), "
                                                                          "raised at 2011-03-08")))
        << dialogs.acknowledgementsAsked[2].toStdString();
    // The pane shows it under the alarm.
    summary = qobject_cast<CSummaryPane*>(frame->paneManager().paneWindow(pane::SummaryId));
    // Under "Alarm rules", the first child is the alarm. Its second column gives its state, and
    // one of its own children names who acknowledged it.
    const QTreeWidgetItem* rules = summary->tree()->findItems(QStringLiteral("Alarm rules"), Qt::MatchExactly)[0];
    EXPECT_EQ(rules->child(0)->text(1), QStringLiteral("Raised, acknowledged"));
    bool shown = false;
    for (int k = 0; k < rules->child(0)->childCount(); ++k)
        shown |= rules->child(0)->child(k)->text(1).contains(QLatin1String("Dr. Weiss"));
    EXPECT_TRUE(shown);

    // Two signatures are made in turn. Each one is confirmed by a single message naming the
    // signer, the file and the meaning.
    for (const auto& [who, meaning] : {std::pair{"A. Lind", "Reviewed"}, std::pair{"B. Ek", "Approved"}}) {
        dialogs.signatureChoice = [who = who, meaning = meaning](QString& name, QString& m) {
            name = QString::fromLatin1(who);
            m = QString::fromLatin1(meaning);
            return true;
        };
        messages.clear();
        frame->OnCommand(cmd::SignReport);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("%1 signed ROOM_20110308_1435.logu as %2 at ")
                                               .arg(QLatin1String(who), QLatin1String(meaning))))
            << messages[0].toStdString();
    }

    messages.clear();
    Export(cmd::SavePdf, file(QStringLiteral("report")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file(QStringLiteral("report.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // simplified() joins pdftotext's line breaks into single spaces, so phrases that wrap on the
    // page still match.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // A signature prints the signer's name, a bracketed user-and-place part, and a time with its
    // UTC offset.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Reviewed by A\\. Lind \\(user .+ on .+\\) at \\d{4}-\\d\\d-\\d\\d "
                                                                "\\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Approved by B. Ek"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("acknowledged by Dr. Weiss"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Comment: Probe moved during cleaning"))) << text.toStdString();

    QStringList actions;
    for (const AuditRow& r : Trail())
        actions << r.action;
    // The cancelled and blank-comment tries left no rows. Only the accepted acknowledgement and
    // the two signatures were recorded, in that order.
    EXPECT_EQ(actions, (QStringList{"acknowledge", "sign", "sign"}));
}

TEST_F(SignOffWindowTest, AnUnsavedLogIsNotSigned)
{
    Start();
    LoadLog(1, 10);
    // With no file path, the log counts as unsaved, and signing is refused with one message.
    app->data().store.currentLogPath.clear();
    dialogs.signatureChoice = [](QString& name, QString& meaning) {
        name = QStringLiteral("A. Lind");
        meaning = QStringLiteral("Reviewed");
        return true;
    };
    frame->OnCommand(cmd::SignReport);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Only a log saved to a file can be signed")));
}

TEST_F(SignOffWindowTest, SetupsClocksErasesAndLimitsLeaveRowsAndAnUnreachableArchiveIsTold)
{
    Start();
    LoadLog(1, 10);
    // An archive must be there for the rows; the window makes it as downloads do.
    LinkController& link = frame->linkController();
    LoggerConfig& config = link.link().config();
    // The logger id and name are set on the link's config, so the rows carry that id.
    std::memcpy(config.loggerId, "CR07000001", 10);
    std::strcpy(config.loggerName, "COLD-1");
    config.logInterval = 600;
    // The setup read gives the before-state, with interval 600. The write that follows changes
    // only the interval, to 300.
    link.OnExchangeEnded({LinkExchange::ReadSetup, LinkFailure::None, {}});
    config.logInterval = 300;
    link.OnExchangeEnded({LinkExchange::WriteSetup, LinkFailure::None, {}});
    link.OnExchangeEnded({LinkExchange::SetClock, LinkFailure::Refused, {}});  // failed: no row
    link.OnExchangeEnded({LinkExchange::SetClock, LinkFailure::None, {}});
    link.OnExchangeEnded({LinkExchange::Erase, LinkFailure::None, {}});
    // Of the seven events here, four leave rows: setup-write, clock-set, erase and limits-change.
    // The setup read, the refused clock set and the unchanged limits leave none.
    LogLimits before, after;
    after.channel[0].high = 8.0;
    frame->archive().LimitsChanged("CR07000001", before, before);  // nothing changed: no row
    frame->archive().LimitsChanged("CR07000001", before, after);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    const QList<AuditRow> rows = Trail();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].action, QStringLiteral("limits-change"));
    // The row's details hold the new limits, so the first channel's high of 8.0 appears under
    // after.
    EXPECT_EQ(QJsonDocument::fromJson(rows[3].details.toUtf8())["after"]["limits"][0]["high"].toDouble(), 8.0);
    EXPECT_EQ(rows[0].action, QStringLiteral("setup-write"));
    EXPECT_EQ(rows[0].logger, QStringLiteral("CR07000001"));
    const QJsonObject details = QJsonDocument::fromJson(rows[0].details.toUtf8()).object();
    // Only one field differs between the setup read and the write, and its before and after values
    // must differ.
    EXPECT_EQ(details["changed"].toArray().size(), 1) << rows[0].details.toStdString();
    const QString changed = details["changed"].toArray()[0].toString();
    EXPECT_NE(details["before"].toObject()[changed], details["after"].toObject()[changed]);
    EXPECT_EQ(rows[1].action, QStringLiteral("clock-set"));
    EXPECT_EQ(rows[2].action, QStringLiteral("erase"));

    // An unreachable archive is told; the action stands.
    QTemporaryDir nowhere;
    // The PostgreSQL location points its host at an empty temporary folder, where no server
    // listens. SetLocation still accepts it, so the failure shows only when a row is written.
    ASSERT_TRUE(frame->archive().SetLocation(QStringLiteral("postgresql://anna@/archive?host=%1").arg(nowhere.path())));
    messages.clear();
    // The clock set stands, and one message says it could not be recorded.
    link.OnExchangeEnded({LinkExchange::SetClock, LinkFailure::None, {}});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("This was done, but it could not be recorded in the audit trail")))
        << messages[0].toStdString();
}

TEST_F(SignOffWindowTest, TheAuditTrailWindowFiltersAndMarksTheFirstBrokenRow)
{
    Start();
    LoadLog(1, 10);
    // Three successful exchanges leave three rows: two clock-set and one erase.
    const LinkExchange actions[] = {LinkExchange::SetClock, LinkExchange::Erase, LinkExchange::SetClock};
    for (LinkExchange e : actions)
        frame->linkController().OnExchangeEnded({e, LinkFailure::None, {}});
    ASSERT_EQ(Trail().size(), 3);

    frame->OnCommand(cmd::AuditTrail);
    auto* dialog = frame->findChild<CAuditTrailDlg*>(QStringLiteral("auditTrail"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->table()->rowCount(), 3);
    EXPECT_TRUE(dialog->status()->text().contains(QLatin1String("holds: 3 rows"))) << dialog->status()->text().toStdString();
    // Filtering on clock-set shows 2 of the 3 rows; index 0 brings back all 3.
    dialog->actionBox()->setCurrentIndex(dialog->actionBox()->findData(QStringLiteral("clock-set")));
    EXPECT_EQ(dialog->table()->rowCount(), 2);
    dialog->actionBox()->setCurrentIndex(0);

    // Row 2 changed behind the program's back.
    {
        // A separately named connection edits the same SQLite file. The update trigger must be
        // dropped before a row can be changed in place.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(ArchivePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER audit_trail_no_update")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE audit_trail SET user_name = 'mallory' WHERE id = 2")));
    }
    // The connection is removed only after the block, so that db and q are already destroyed and
    // no longer use it.
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    dialog->Reload();
    EXPECT_TRUE(dialog->status()->text().contains(QLatin1String("broken at row 2"))) << dialog->status()->text().toStdString();
    ASSERT_EQ(dialog->table()->rowCount(), 3);
    // All 3 rows stay listed, and only table row 1, archive id 2, is marked Broken. The row after
    // it is not marked, even though it too follows the changed row.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(dialog->table()->item(r, CAuditTrailDlg::ChainColumn)->text().startsWith(QLatin1String("Broken")), r == 1)
            << r;
    dialog->close();
}

}  // namespace
