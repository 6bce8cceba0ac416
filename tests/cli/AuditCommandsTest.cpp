// tessaview-cli audit, ack and sign, run as programs against both engines:
// the chain verified and broken behind the program's back, an acknowledged
// alarm and two signatures read back from the PDF with pdftotext, and the
// input they refuse.
#include "archive/Archive.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using archivetest::Engine;
using archivetest::ScratchArchive;

namespace {

// One child run. exitCode stays -1 and both streams stay empty when the child is still running
// after the timeout or ends abnormally, so a failed start or a crash can never pass for exit 0.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Text for failure messages: the exit code, then stdout and stderr in full. This way an assertion
// on the code also shows what the program printed.
std::string Show(const ProgramRun& run)
{
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" + run.err).toStdString();
}

// Runs the program with exactly the given environment and waits up to 120000 ms, that is two
// minutes. Both streams are read only after the child has finished and are decoded as UTF-8.
ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    // On timeout or an abnormal exit, the child's output is dropped and the run keeps its
    // defaults.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Each test gets a fresh scratch archive of the engine it is instantiated with. It also gets its
// own temporary folder that serves as the child's settings folder.
class AuditCliTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        coretest::EnsureCoreApplication();
        scratch = std::make_unique<ScratchArchive>(GetParam());
        // An empty location means the scratch archive could not be made. The test stops there with
        // the archive's error.
        ASSERT_FALSE(scratch->locationText().isEmpty()) << scratch->error().toStdString();
        // The temporary folder must exist, because it is handed to the child and to QSettings as
        // the settings folder.
        ASSERT_TRUE(config.isValid());
    }

    // The child's settings come from the test's folder; its archive is the
    // scratch archive, also for the commands that take no --archive.
    ProgramRun Cli(const QStringList& args)
    {
        // Starts from the test's own environment, so PATH and the database settings still reach
        // the child. Only the three variables below are overridden.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("TESSAVIEW_ARCHIVE"), scratch->locationText());
        env.insert(QStringLiteral("TESSAVIEW_HOME"), scratch->folder());
        return RunProgram(QString::fromLocal8Bit(testpaths::cli()), args, env);
    }

    // One channel in °C, one record every 10 minutes from 2024-03-01 00:00:
    // 5 °C, then 7 records of 9 °C (70 minutes above 8), then 5 °C again.
    QString WriteColdRoomLog(const QString& name)
    {
        // With 600 s between records from 00:00, index i falls at i×10 minutes. So the 9 °C
        // records, i = 5 to 11, span 00:50 to 01:50.
        LogStore log;
        fixtures::FillStore(
            log, 1, 20, [](int, uint32_t i) { return i >= 5 && i < 12 ? 9.0f : 5.0f; }, "COLD-1", "CR07000001",
            "20240301000000", 600);
        // The name is appended directly to the folder text.
        const QString path = scratch->folder() + name;
        // QSaveFile replaces the path only on commit. If any step fails, the test is marked
        // failed, but the path is still returned.
        QSaveFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, log) && f.commit());
        return path;
    }

    void KeepRules()
    {
        // Points the test's own user settings at the folder the child gets as XDG_CONFIG_HOME.
        // This is so that limits saved here are found there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        LogLimits kept;
        // Channel 1, above 8 °C for 60 minutes, then below 2 °C for 60 minutes summed up. The
        // order they are pushed in is the order the excursions output numbers them in, as Alarm 1
        // and Alarm 2.
        for (const char* text : {"1:above:8:60", "1:below:2:60:cumulative"}) {
            RuleParse p = ParseRuleText(QString::fromLatin1(text));
            ASSERT_TRUE(p.ok) << p.message.toStdString();
            // The rule text carries no unit, so each parsed rule is given C, the unit of the
            // cold-room log.
            p.rule.unit = 'C';
            kept.rules.push_back(p.rule);
        }
        // An empty result means the save succeeded. The limits are kept under the serial
        // CR07000001, the same serial the log is written with.
        ASSERT_TRUE(SaveLimits("CR07000001", kept, true).isEmpty());
    }

    // Changes the trail behind the program's back: with the sqlite3 program
    // for SQLite, through a connection of the test's own for PostgreSQL.
    void Alter(const QString& statement)
    {
        // sqlite3 gets the database path and one argument holding both statements. The trigger
        // audit_trail_no_update is dropped first, in the same run, before the statement.
        if (GetParam() == Engine::Sqlite) {
            const ProgramRun r = RunProgram(QStringLiteral("sqlite3"),
                                     {scratch->location().path,
                                      QStringLiteral("DROP TRIGGER IF EXISTS audit_trail_no_update; ") + statement},
                                     QProcessEnvironment::systemEnvironment());
            ASSERT_EQ(r.exitCode, 0) << Show(r);
        } else {
            // On PostgreSQL the user triggers of audit_trail are disabled before the statement
            // runs on the test's connection.
            ASSERT_TRUE(scratch->Exec(QStringLiteral("ALTER TABLE audit_trail DISABLE TRIGGER USER")));
            ASSERT_TRUE(scratch->Exec(statement));
        }
    }

    // Made in SetUp for the engine parameter; one per test.
    std::unique_ptr<ScratchArchive> scratch;
    // Deleted with the fixture, together with the settings and limits written into it.
    QTemporaryDir config;
};

TEST_P(AuditCliTest, VerifyHoldsUntilARowIsAlteredInTheDatabase)
{
    // Only SQLite needs the external program. PostgreSQL is altered through the test's own
    // connection.
    if (GetParam() == Engine::Sqlite && QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    const QString log = WriteColdRoomLog(QStringLiteral("cold.logu"));
    ProgramRun r = Cli({QStringLiteral("archive"), QStringLiteral("import"), log});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    r = Cli({QStringLiteral("sign"), log, QStringLiteral("--by"), QStringLiteral("A. Lind"), QStringLiteral("--meaning"),
             QStringLiteral("reviewed")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    r = Cli({QStringLiteral("sign"), log, QStringLiteral("--by"), QStringLiteral("B. Ek"), QStringLiteral("--meaning"),
             QStringLiteral("Approved")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);

    // Three rows: the import and the two signatures.
    r = Cli({QStringLiteral("audit"), QStringLiteral("verify")});
    EXPECT_EQ(r.exitCode, 0) << Show(r);
    EXPECT_TRUE(r.out.contains(QLatin1String("holds: 3 rows"))) << Show(r);

    r = Cli({QStringLiteral("audit"), QStringLiteral("list"), QStringLiteral("--action"), QStringLiteral("sign"),
             QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    // --action sign leaves out the import. So rows[0] is A. Lind's signature and rows[1] is B.
    // Ek's, in the order they were signed.
    QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 2) << Show(r);
    EXPECT_EQ(rows[0].toObject()["details"].toObject()["name"].toString(), QStringLiteral("A. Lind"));
    EXPECT_EQ(rows[1].toObject()["details"].toObject()["meaning"].toString(), QStringLiteral("Approved"));
    EXPECT_EQ(rows[1].toObject()["logger"].toString(), QStringLiteral("CR07000001"));

    // The signer's name of row 2 changed directly in the database.
    Alter(QStringLiteral("UPDATE audit_trail SET details = replace(details, 'A. Lind', 'M. Allory') WHERE id = 2"));
    r = Cli({QStringLiteral("audit"), QStringLiteral("verify")});
    // Exit 1 with the row named on stderr, not a usage error.
    EXPECT_EQ(r.exitCode, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("broken at row 2"))) << Show(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("was changed"))) << Show(r);
    r = Cli({QStringLiteral("audit"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Listing still succeeds on a broken chain. Only the altered row, index 1, carries a non-empty
    // broken field; the import row before it has none.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0].toObject().contains(QStringLiteral("broken")));
    EXPECT_FALSE(rows[1].toObject()["broken"].toString().isEmpty()) << Show(r);
    // Nothing was repaired.
    EXPECT_EQ(Cli({QStringLiteral("audit"), QStringLiteral("verify")}).exitCode, 1);
}

TEST_P(AuditCliTest, AnAcknowledgedAlarmAndTwoSignaturesArePrintedInThePdf)
{
    // Needed on both engines to read the PDF back as text.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    KeepRules();
    const QString log = WriteColdRoomLog(QStringLiteral("cold.logu"));
    ProgramRun r = Cli({QStringLiteral("archive"), QStringLiteral("import"), log});
    ASSERT_EQ(r.exitCode, 0) << Show(r);

    // Worked figures: the 9 °C records run from 00:50. The 60-minute span is reached at 01:50, the
    // seventh record, and 7 × 10 minutes gives 01:10:00 beyond. The lowest value is 5, so the
    // below-2 rule never fires.
    r = Cli({QStringLiteral("archive"), QStringLiteral("excursions"), QStringLiteral("--logger"),
             QStringLiteral("CR07000001")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    // 7 records of 10 minutes above 8: raised at the seventh, 70 minutes beyond.
    EXPECT_TRUE(r.out.contains(QLatin1String("Alarm 1: CH1 above 8 for 60 min (consecutive): raised at 2024-03-01 "
                                             "01:50:00, 01:10:00 beyond")))
        << Show(r);
    EXPECT_TRUE(r.out.contains(QLatin1String("Alarm 2: CH1 below 2 for 60 min (cumulative): not raised"))) << Show(r);

    // The shared part of every ack below. Each case adds only the alarm number and the comment.
    const QStringList ack{QStringLiteral("ack"), QStringLiteral("--logger"), QStringLiteral("CR07000001"),
                          QStringLiteral("--by"), QStringLiteral("Dr. Weiss")};
    // A comment of blanks counts as missing. It is refused as usage, exit 2, and the message names
    // the comment.
    r = Cli(ack + QStringList{QStringLiteral("--alarm"), QStringLiteral("1"), QStringLiteral("--comment"),
                              QStringLiteral("  ")});
    EXPECT_EQ(r.exitCode, 2) << Show(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("comment"))) << Show(r);
    // Alarm 2 exists but was not raised, so the ack fails with exit 1 rather than 2.
    r = Cli(ack + QStringList{QStringLiteral("--alarm"), QStringLiteral("2"), QStringLiteral("--comment"),
                              QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("was not raised"))) << Show(r);
    // Only two rules are kept, so 3 is out of range and the message gives the range.
    r = Cli(ack + QStringList{QStringLiteral("--alarm"), QStringLiteral("3"), QStringLiteral("--comment"),
                              QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QLatin1String("numbered 1 to 2"))) << Show(r);
    // The only ack accepted, so the trail gains exactly one acknowledge row.
    r = Cli(ack + QStringList{QStringLiteral("--alarm"), QStringLiteral("1"), QStringLiteral("--comment"),
                              QStringLiteral("Door left open during delivery")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);

    // The meanings are given in lower case. The PDF prints them capitalised, as the pattern below
    // requires.
    for (const auto& [name, meaning] : {std::pair{"A. Lind", "reviewed"}, std::pair{"B. Ek", "released"}}) {
        r = Cli({QStringLiteral("sign"), log, QStringLiteral("--by"), QString::fromLatin1(name),
                 QStringLiteral("--meaning"), QString::fromLatin1(meaning)});
        ASSERT_EQ(r.exitCode, 0) << Show(r);
    }

    const QString pdf = scratch->folder() + QStringLiteral("report.pdf");
    r = Cli({QStringLiteral("export"), log, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    r = RunProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    // Collapses line breaks and runs of spaces, so phrases that the PDF layout splits over lines
    // still match.
    const QString text = r.out.simplified();
    // A signature line: meaning, name, user and where in brackets, then the time to the second
    // with its UTC offset and a closing full stop.
    const QRegularExpression signature(
        QStringLiteral("(Reviewed|Released) by (A\\. Lind|B\\. Ek) \\(user \\S+ on \\S+\\) at "
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d\\."));
    QStringList found;
    for (auto it = signature.globalMatch(text); it.hasNext();)
        found << it.next().captured(0).section(QLatin1Char(' '), 0, 3);
    EXPECT_EQ(found, (QStringList{"Reviewed by A. Lind", "Released by B. Ek"})) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Acknowledged alarms"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("raised at 2024-03-01 01:50:00: acknowledged by Dr. Weiss")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Comment: Door left open during delivery"))) << text.toStdString();

    // The trail keeps the import, the acknowledgement and both signatures, in order.
    r = Cli({QStringLiteral("audit"), QStringLiteral("list"), QStringLiteral("--logger"), QStringLiteral("COLD-1"),
             QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << Show(r);
    QStringList actions;
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8()).array())
        actions << row.toObject()["action"].toString();
    EXPECT_EQ(actions, (QStringList{"import", "acknowledge", "sign", "sign"})) << Show(r);
}

TEST_P(AuditCliTest, MalformedInputIsRefusedNamingTheField)
{
    // Usage faults exit 2 and name the option at fault. A missing file or an unknown logger exits
    // 1 and names what is missing. "checked" is refused as a meaning, while reviewed, approved and
    // released are taken elsewhere.
    const QString log = WriteColdRoomLog(QStringLiteral("cold.logu"));
    struct Case {
        QStringList args;
        int exit;
        const char* says;
    } cases[] = {
        {{"sign", log, "--by", "A. Lind", "--meaning", "checked"}, 2, "--meaning"},
        {{"sign", log, "--meaning", "approved"}, 2, "--by"},
        {{"sign", scratch->folder() + "missing.logu", "--by", "A", "--meaning", "approved"}, 1, "missing.logu"},
        {{"ack", "--logger", "CR07000001", "--alarm", "first", "--by", "A", "--comment", "x"}, 2, "--alarm"},
        {{"ack", "--logger", "CR07000001", "--alarm", "1", "--comment", "x"}, 2, "--by"},
        {{"ack", "--logger", "NOSUCH0000", "--alarm", "1", "--by", "A", "--comment", "x"}, 1, "no logger NOSUCH0000"},
        {{"audit", "list", "--action", "edit"}, 2, "--action"},
        {{"audit", "list", "--from", "2024-03-01"}, 2, "--from"},
        {{"audit", "repair"}, 2, "unknown audit command"},
    };
    // One import first, so CR07000001 exists and only NOSUCH0000 fails for being absent.
    ASSERT_EQ(Cli({QStringLiteral("archive"), QStringLiteral("import"), log}).exitCode, 0);
    for (const Case& c : cases) {
        const ProgramRun r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString() << "\n" << Show(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << c.args.join(' ').toStdString() << "\n" << Show(r);
    }
    // Nothing refused left a row.
    const ProgramRun r = Cli({QStringLiteral("audit"), QStringLiteral("verify")});
    // The import's single row. The comma rules out matching a count such as 10 or 12 rows.
    EXPECT_TRUE(r.out.contains(QLatin1String("holds: 1 row,"))) << Show(r);
}

// Every test runs on both engines, and the engine's name is added to the test name.
INSTANTIATE_TEST_SUITE_P(Engines, AuditCliTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);

}  // namespace
