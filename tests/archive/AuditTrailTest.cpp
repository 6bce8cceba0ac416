// The audit trail, acknowledgements and signatures on both engines: the
// chain holds while rows are only appended, and a row changed, removed or
// moved behind the program's back is named by the verification.
#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/ArchiveTestSupport.h"
#include "support/CoreTestSupport.h"
#include "support/StoreFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <thread>

using archivetest::Engine;
using archivetest::ScratchArchive;

namespace {

// Every write in these tests uses this one context: a UTC moment, an offset of 3600 seconds, host
// "dock-1" and user "anna". Rows read back carry these values, and with the offset the stamp
// 16:05:07 UTC is shown as 17:05:07 +01:00.
const ArchiveContext Here{QDateTime(QDate(2026, 12, 13), QTime(16, 5, 7), Qt::UTC), 3600, QStringLiteral("dock-1"),
                          QStringLiteral("anna")};

// Builds an entry for logger CR07000001 with a 64-character digest of 'a's. The details hold the
// number n and a text with a newline and double quotes, so reading the row back checks that such
// characters survive being stored.
AuditEntry Entry(const char* action, const QString& file, int n)
{
    return {action, QByteArrayLiteral("CR07000001"), file, QByteArray(64, 'a'),
            QJsonObject{{QStringLiteral("n"), n}, {QStringLiteral("text"), QStringLiteral("line\nbreak \"quoted\"")}}};
}

// The parameter runs each test once per engine. SetUp makes a fresh scratch database and opens the
// program's own Archive on it, so the trail starts empty and ids start at 1.
class AuditTrailTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        coretest::EnsureCoreApplication();
        scratch = std::make_unique<ScratchArchive>(GetParam());
        // An empty location text means the scratch database could not be made, and its error says
        // why.
        ASSERT_FALSE(scratch->locationText().isEmpty()) << scratch->error().toStdString();
        QString error;
        archive = Archive::Open(scratch->location(), &error);
        ASSERT_TRUE(archive) << error.toStdString();
    }
    void TearDown() override
    {
        // The Archive and its connection go before the scratch database they point at.
        archive.reset();
        scratch.reset();
    }

    void AppendRows(int n)
    {
        for (int k = 1; k <= n; ++k) {
            QString error;
            qint64 id = 0;
            // An ASSERT inside a void helper only leaves the helper, so a test that calls
            // AppendRows carries on after a failed append.
            ASSERT_TRUE(archive->AppendAudit(Entry(audit::SetupWrite, QStringLiteral("f%1.logu").arg(k), k), Here,
                                             &error, &id))
                << error.toStdString();
        }
    }

    // Lets the test's own connection change the trail, as someone with the
    // database's password could.
    void AllowChanges()
    {
        // On SQLite the two named triggers are dropped. On PostgreSQL all user triggers on the
        // table are turned off instead, which needs no trigger names.
        if (GetParam() == Engine::Sqlite) {
            ASSERT_TRUE(scratch->Exec(QStringLiteral("DROP TRIGGER audit_trail_no_update")));
            ASSERT_TRUE(scratch->Exec(QStringLiteral("DROP TRIGGER audit_trail_no_delete")));
        } else {
            ASSERT_TRUE(scratch->Exec(QStringLiteral("ALTER TABLE audit_trail DISABLE TRIGGER USER")));
        }
    }

    QString WriteLog(const QString& name, const char* id)
    {
        // Writes a one-channel log of 20 records for the given logger id, starting 2024-03-01
        // 00:00:00. QSaveFile makes the file appear whole only on commit.
        LogStore store;
        fixtures::FillStore(
            store, 1, 20, [](int, uint32_t i) { return 5.0f + float(i); }, "CR-07", id, "20240301000000");
        const QString path = scratch->folder() + name;
        QSaveFile file(path);
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value. A failure is reported and the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteLogFile(file, store));
        EXPECT_TRUE(file.commit());
        return path;
    }

    std::unique_ptr<ScratchArchive> scratch;
    std::unique_ptr<Archive> archive;
};

TEST_P(AuditTrailTest, RowsAreChainedInOrderAndReadBackAsWritten)
{
    AppendRows(3);
    QList<AuditRow> rows;
    QString error;
    ASSERT_TRUE(archive->ReadAudit({}, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 3);
    // The first row links to audit::FirstPrevHash(). Each later row carries the hash of the row
    // before it, and each stored hash must equal RowHash recomputed from that row's own fields.
    EXPECT_EQ(rows[0].prevHash, audit::FirstPrevHash());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].id, k + 1);
        EXPECT_EQ(rows[k].hash, audit::RowHash(rows[k]));
        if (k > 0) {
            EXPECT_EQ(rows[k].prevHash, rows[k - 1].hash);
        }
    }
    // The time is stored as the UTC moment in ISO form ending in Z; the offset is kept apart in
    // utcOffsetSeconds.
    EXPECT_EQ(rows[1].at, QStringLiteral("2026-12-13T16:05:07Z"));
    EXPECT_EQ(rows[1].utcOffsetSeconds, 3600);
    EXPECT_EQ(rows[1].user, QStringLiteral("anna"));
    EXPECT_EQ(rows[1].host, QStringLiteral("dock-1"));
    EXPECT_EQ(rows[1].logger, QStringLiteral("CR07000001"));
    EXPECT_EQ(rows[1].file, QStringLiteral("f2.logu"));
    // details is stored as JSON text, and parsing it back must give the newline and the quotes
    // unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(rows[1].details.toUtf8())["text"].toString(),
              QStringLiteral("line\nbreak \"quoted\""));
    const AuditVerification v = archive->VerifyAudit();
    EXPECT_TRUE(v.holds()) << v.brokenReason.toStdString();
    EXPECT_EQ(v.rows, 3);
}

TEST_P(AuditTrailTest, TheTrailRefusesChangesThroughOrdinaryStatements)
{
    AppendRows(2);
    // These statements run on the test's own connection with the guards in place. They must fail,
    // leave both rows, and leave the chain whole.
    QSqlQuery q(scratch->sql());
    EXPECT_FALSE(q.exec(QStringLiteral("UPDATE audit_trail SET user_name = 'mallory' WHERE id = 1")));
    EXPECT_FALSE(q.exec(QStringLiteral("DELETE FROM audit_trail WHERE id = 2")));
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM audit_trail")).toInt(), 2);
    EXPECT_TRUE(archive->VerifyAudit().holds());
}

// Each way of breaking the chain, on a trail of five rows, and the row that
// verification names first.
TEST_P(AuditTrailTest, VerificationNamesTheFirstRowThatBreaksTheChain)
{
    struct Case {
        const char* what;
        QStringList statements;  // %1: what the row's hash would be after the change
        qint64 broken;
        const char* reason;
    };
    // Row 2 and row 3 change places.
    const QStringList swap{QStringLiteral("UPDATE audit_trail SET id = 100 WHERE id = 2"),
                           QStringLiteral("UPDATE audit_trail SET id = 2 WHERE id = 3"),
                           QStringLiteral("UPDATE audit_trail SET id = 3 WHERE id = 100")};
    // Expected first broken row for each case. A changed field names its own row. A removed row
    // names the row after the gap: deleting 3 names 4, and deleting 1 names 2. Swapping 2 and 3
    // names 2 as moved. Row 2 rewritten with a hash that matches its new file name passes on its
    // own, but row 3's prevHash no longer matches it, so 3 is named with a reason of removed.
    const Case cases[] = {
        {"a field changed", {QStringLiteral("UPDATE audit_trail SET details = '{\"n\":99}' WHERE id = 3")}, 3,
         "changed"},
        {"the user changed", {QStringLiteral("UPDATE audit_trail SET user_name = 'mallory' WHERE id = 2")}, 2,
         "changed"},
        {"a row removed", {QStringLiteral("DELETE FROM audit_trail WHERE id = 3")}, 4, "removed"},
        {"the first row removed", {QStringLiteral("DELETE FROM audit_trail WHERE id = 1")}, 2, "removed"},
        {"two rows swapped", swap, 2, "moved"},
        {"a row changed with its hash made again", {QStringLiteral("UPDATE audit_trail SET hash = '%1', file_name = "
                                                                   "'other.logu' WHERE id = 2")},
         3, "removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case breaks the trail, so it starts again on a fresh scratch database and a fresh
        // connection.
        TearDown();
        SetUp();
        AppendRows(5);
        AllowChanges();
        QList<AuditRow> rows;
        ASSERT_TRUE(archive->ReadAudit({}, rows, nullptr));
        // forged is row 2 with file other.logu, so RowHash(forged) is the hash a forger would
        // compute for the case that rewrites row 2.
        AuditRow forged = rows[1];
        forged.file = QStringLiteral("other.logu");
        for (const QString& s : c.statements)
            ASSERT_TRUE(scratch->Exec(s.contains(QLatin1String("%1")) ? s.arg(audit::RowHash(forged)) : s));
        const AuditVerification v = archive->VerifyAudit();
        // ok says that verification itself could run. A broken chain is reported through brokenId
        // and brokenReason, not through ok.
        ASSERT_TRUE(v.ok) << v.message.toStdString();
        EXPECT_EQ(v.brokenId, c.broken);
        EXPECT_TRUE(v.brokenReason.contains(QLatin1String(c.reason))) << v.brokenReason.toStdString();
    }
}

// Two threads, each with its own Archive on the same location, append 25 rows each. The result
// must be one chain of 50 rows, so no two appends may link to the same previous row.
TEST_P(AuditTrailTest, TwoWritersAtOnceKeepOneUnbrokenChain)
{
    const ArchiveLocation location = scratch->location();
    QString failures[2];
    std::thread writers[2];
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([&, w] {
            QString error;
            // Each thread opens its own Archive, so no connection is shared between threads.
            auto mine = Archive::Open(location, &error);
            for (int k = 0; mine && k < 25; ++k)
                if (!mine->AppendAudit(Entry(audit::ClockSet, QStringLiteral("w%1").arg(w), k), Here, &error))
                    failures[w] += error;
            // A failed open replaces the thread's failure text with the open error.
            if (!mine)
                failures[w] = error;
        });
    for (std::thread& t : writers)
        t.join();
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    const AuditVerification v = archive->VerifyAudit();
    EXPECT_TRUE(v.holds()) << v.brokenId << " " << v.brokenReason.toStdString();
    EXPECT_EQ(v.rows, 50);
}

TEST_P(AuditTrailTest, ArchivingRenamingAcknowledgingAndSigningLeaveRows)
{
    const QString path = WriteLog(QStringLiteral("a.logu"), "CR07000001");
    ASSERT_TRUE(archive->ImportFile(path, ArchiveHow::Download, Here).ok);
    // Importing the same bytes again, this time as an Import, adds no audit row, so the trail
    // holds one download only.
    ASSERT_TRUE(archive->ImportFile(path, ArchiveHow::Import, Here).ok);  // the same bytes again: no new row
    QString error;
    // The file is renamed on disk first, and then the archive is told the old and the new path.
    ASSERT_TRUE(QFile::rename(path, scratch->folder() + QStringLiteral("b.logu")));
    ASSERT_TRUE(archive->FileRenamed(path, scratch->folder() + QStringLiteral("b.logu"), Here.host, &error))
        << error.toStdString();
    const AlarmKey alarm{QByteArrayLiteral("CR07000001"), 1, QStringLiteral("1:above:8:60:consecutive:C"),
                         QByteArrayLiteral("20240301010000")};
    // A comment of spaces only is refused, and the error mentions the comment.
    EXPECT_FALSE(archive->Acknowledge(alarm, QStringLiteral("Dr. Weiss"), QStringLiteral("  "), Here, &error));
    EXPECT_TRUE(error.contains(QLatin1String("comment"))) << error.toStdString();
    ASSERT_TRUE(archive->Acknowledge(alarm, QStringLiteral("Dr. Weiss"), QStringLiteral("Door left open"), Here, &error))
        << error.toStdString();
    const QByteArray sha = FileSha256Hex(scratch->folder() + QStringLiteral("b.logu"));
    // The meaning "checked" is refused and the error mentions "Reviewed". Lower-case "reviewed" is
    // accepted and read back as "Reviewed".
    EXPECT_FALSE(archive->Sign("CR07000001", "b.logu", sha, QStringLiteral("A. Lind"), QStringLiteral("checked"), Here,
                               &error));
    EXPECT_TRUE(error.contains(QLatin1String("Reviewed"))) << error.toStdString();
    ASSERT_TRUE(archive->Sign("CR07000001", "b.logu", sha, QStringLiteral("A. Lind"), QStringLiteral("reviewed"), Here,
                              &error))
        << error.toStdString();
    ASSERT_TRUE(archive->Sign("CR07000001", "b.logu", sha, QStringLiteral("B. Ek"), QStringLiteral("Approved"), Here,
                              &error));

    QList<AuditRow> rows;
    ASSERT_TRUE(archive->ReadAudit({}, rows, &error));
    QStringList actions;
    for (const AuditRow& r : rows)
        actions << r.action;
    // Each of the five operations leaves one row, in the order it was done.
    EXPECT_EQ(actions, (QStringList{"download", "rename", "acknowledge", "sign", "sign"}));
    // The download row keeps the file's SHA-256 as hex text.
    EXPECT_EQ(rows[0].sha256, QString::fromLatin1(sha));
    EXPECT_EQ(rows[1].logger, QStringLiteral("CR07000001")) << "the rename names the logger of the file";
    EXPECT_TRUE(archive->VerifyAudit().holds());

    AuditFilter filter;
    filter.action = QStringLiteral("sign");
    ASSERT_TRUE(archive->ReadAudit(filter, rows, &error));
    EXPECT_EQ(rows.size(), 2);
    filter = {};
    filter.loggerId = "FR00000002";
    ASSERT_TRUE(archive->ReadAudit(filter, rows, &error));
    EXPECT_TRUE(rows.isEmpty());
    filter = {};
    // 14 December 00:00 UTC is after every row's time of 13 December 16:05:07, so this filter
    // matches nothing.
    filter.from = QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(archive->ReadAudit(filter, rows, &error));
    EXPECT_TRUE(rows.isEmpty());

    // Gathers the signatures and acknowledgements for this logger and file hash, together with any
    // problem with the trail.
    const ReportSignOff signOff = ReadReportSignOff(*archive, "CR07000001", sha);
    EXPECT_TRUE(signOff.problem.isEmpty()) << signOff.problem.toStdString();
    ASSERT_EQ(signOff.signatures.size(), 2u);
    EXPECT_EQ(signOff.signatures[0].name, QStringLiteral("A. Lind"));
    EXPECT_EQ(signOff.signatures[0].meaning, QStringLiteral("Reviewed"));
    EXPECT_EQ(signOff.signatures[1].meaning, QStringLiteral("Approved"));
    EXPECT_EQ(TimeWithOffsetText(signOff.signatures[1].at, signOff.signatures[1].utcOffsetSeconds),
              QStringLiteral("2026-12-13 17:05:07 +01:00"));
    ASSERT_EQ(signOff.acknowledgements.size(), 1u);
    EXPECT_EQ(signOff.acknowledgements[0].key, alarm);
    EXPECT_EQ(signOff.acknowledgements[0].comment, QStringLiteral("Door left open"));
    // The acknowledgement records the user of the context, anna, while "Dr. Weiss" is the name
    // that was passed in.
    EXPECT_EQ(signOff.acknowledgements[0].user, QStringLiteral("anna"));
    EXPECT_EQ(signOff.AcknowledgementsOf(alarm).size(), 1u);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE meaning = 'Approved'")).toInt(), 1);

    // A broken trail is said beside what it holds.
    AllowChanges();
    // Row 4 is the first sign row. Changing it breaks the chain there, yet the sign-off still
    // lists what it holds beside the problem.
    ASSERT_TRUE(scratch->Exec(QStringLiteral("UPDATE audit_trail SET user_name = 'x' WHERE id = 4")));
    EXPECT_TRUE(ReadReportSignOff(*archive, "CR07000001", sha).problem.contains(QLatin1String("broken at row 4")));
}

TEST_P(AuditTrailTest, AVersionOneArchiveIsUpgradedWithItsRecordsKept)
{
    // A fresh database made as the first version made it, with a log in it.
    archive.reset();
    scratch = std::make_unique<ScratchArchive>(GetParam());
    // Builds the first schema step's statements for this engine, records version 1, and adds a
    // logger row. Opening the archive must then bring the schema to version 2 and keep that row.
    const SchemaStep& one = SchemaSteps().front();
    ASSERT_EQ(one.version, 1);
    for (const QString& s : GetParam() == Engine::Sqlite ? one.sqlite : one.postgres)
        ASSERT_TRUE(scratch->Exec(s));
    ASSERT_TRUE(scratch->Exec(QStringLiteral("INSERT INTO archive_schema VALUES (1, 'first', '2025-01-01T00:00:00Z')")));
    ASSERT_TRUE(scratch->Exec(QStringLiteral(
        "INSERT INTO loggers (id, logger_id, name, channel_count, kind1, kind2, kind3, celsius, described_by, "
        "first_stamp, last_stamp, record_count) VALUES (1, 'CR07000001', 'CR-07', 1, 0, 0, 0, 1, 0, NULL, NULL, 0)")));

    QString error;
    archive = Archive::Open(scratch->location(), &error);
    ASSERT_TRUE(archive) << error.toStdString();
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT MAX(version) FROM archive_schema")).toInt(), 2);
    EXPECT_EQ(scratch->Scalar(QStringLiteral("SELECT name FROM loggers WHERE id = 1")).toString(), QStringLiteral("CR-07"));
    const ImportOutcome out = archive->ImportFile(WriteLog(QStringLiteral("a.logu"), "CR07000001"), ArchiveHow::Import, Here);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(out.added, 20u);
    AppendRows(1);
    const AuditVerification v = archive->VerifyAudit();
    EXPECT_TRUE(v.holds());
    // The import writes one audit row and AppendRows one more, so verification counts 2.
    EXPECT_EQ(v.rows, 2);
}

// Runs every test on both engines, and EngineName names each instance.
INSTANTIATE_TEST_SUITE_P(Engines, AuditTrailTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         archivetest::EngineName);

}  // namespace
