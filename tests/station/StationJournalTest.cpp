// The journal's lines, and appending them so that no earlier line is ever
// damaged: not by a crash that cut a line short, not by a full disk.
#include "station/StationJournal.h"

#include "support/SmallDisk.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

// Builds a time at a fixed offset in seconds, whatever zone the test machine is in. For example,
// At("2026-03-08T11:41:44", 3600) is 11:41:44 at +01:00. Only the date and time fields of the
// parsed value are kept.
QDateTime At(const char* iso, int offsetSeconds)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return QDateTime(t.date(), t.time(), Qt::OffsetFromUTC, offsetSeconds);
}

// A finished download with every field set. The time defaults to 11:41:44 at +01:00, and tests
// vary only the time and the logger name.
JournalEntry Done(const char* iso = "2026-03-08T11:41:44", const char* name = "ROOM")
{
    JournalEntry e;
    e.time = At(iso, 3600);
    e.device = QStringLiteral("/dev/ttyUSB0");
    e.loggerId = QStringLiteral("CR00000042");
    e.loggerName = QString::fromLatin1(name);
    e.records = 3000;
    e.outcome = StationOutcome::Complete;
    e.file = QStringLiteral("/data/Logfiles/ROOM_20260308_1141.logu");
    e.reports = {QStringLiteral("/reports/ROOM_20260308_1141.pdf"), QStringLiteral("/reports/ROOM_20260308_1141.csv")};
    e.archived = true;
    e.erased = true;
    e.excursions = 3;
    return e;
}

// A file that cannot be opened yields a marker that matches no journal content, so a missing file
// fails the comparison instead of looking empty.
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(StationJournalTest, OneLineOfFieldsInTheirOrder)
{
    // The keys come in a fixed order, the time carries its own offset, and the line ends in
    // exactly one newline. The entry has no reason, and its line has no reason key.
    EXPECT_EQ(JournalLine(Done()),
              "{\"time\":\"2026-03-08T11:41:44+01:00\",\"device\":\"/dev/ttyUSB0\",\"loggerId\":\"CR00000042\","
              "\"loggerName\":\"ROOM\",\"records\":3000,\"outcome\":\"complete\","
              "\"file\":\"/data/Logfiles/ROOM_20260308_1141.logu\","
              "\"reports\":[\"/reports/ROOM_20260308_1141.pdf\",\"/reports/ROOM_20260308_1141.csv\"],"
              "\"archived\":true,\"erased\":true,\"excursions\":3}\n");

    // A device that never said who it was: no identity, no file, a reason.
    JournalEntry silent;
    // Everything else is left at its default. The expected line shows those defaults: nulls for
    // the identity and file, 0 records, outcome "failed", an empty reports list and false flags.
    // The reason sits between outcome and file.
    silent.time = At("2026-03-08T09:00:00", -5 * 3600);
    silent.device = QStringLiteral("/run/dock/3");
    silent.reason = QStringLiteral("not a logger: no answer to identify");
    EXPECT_EQ(JournalLine(silent),
              "{\"time\":\"2026-03-08T09:00:00-05:00\",\"device\":\"/run/dock/3\",\"loggerId\":null,"
              "\"loggerName\":null,\"records\":0,\"outcome\":\"failed\","
              "\"reason\":\"not a logger: no answer to identify\",\"file\":null,\"reports\":[],"
              "\"archived\":false,\"erased\":false,\"excursions\":0}\n");
}

TEST(StationJournalTest, EveryEntryReadsBackAsWritten)
{
    JournalEntry odd = Done();
    // A logger's name is bytes from the logger: quotes, a backslash, a line
    // break and terminal controls stay inside the one line.
    odd.loggerName = QString::fromUtf8("K\xc3\xbchl \"B\"\\1\n\x1b[2J\xc2\x9b");
    odd.outcome = StationOutcome::Partial;
    // A CRLF in the reason must be escaped as well, or the entry would split across lines.
    odd.reason = QStringLiteral("Only part of the logs could be downloaded from the logger.\r\nThe cable was pulled.");
    odd.reports.clear();
    JournalEntry empty = Done();
    empty.outcome = StationOutcome::Empty;
    empty.records = 0;
    empty.file.clear();
    // An offset of 5 h 45 min is 20700 s, which is not a whole hour. The offset has to survive the
    // round trip exactly.
    empty.time = At("2026-12-31T23:59:59", 5 * 3600 + 45 * 60);  // Nepal

    // Each entry must give a single line: the only newline is the last byte, and no byte before it
    // is below 0x20 or equal to 0x7f. Bytes of 0x80 and above pass, so UTF-8 text is kept as is.
    for (const JournalEntry& entry : {Done(), odd, empty}) {
        const QByteArray line = JournalLine(entry);
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_TRUE(line.endsWith('\n'));
        for (const char c : line.chopped(1))
            EXPECT_TRUE(uchar(c) >= 0x20 && uchar(c) != 0x7f) << "control byte " << int(uchar(c)) << " in " << line.constData();
        const std::optional<JournalEntry> back = ParseJournalLine(line);
        ASSERT_TRUE(back.has_value()) << line.constData();
        EXPECT_EQ(*back, entry) << line.constData();
        // The offset is checked on its own, because QDateTimes that compare equal can still differ
        // in offset.
        EXPECT_EQ(back->time.offsetFromUtc(), entry.time.offsetFromUtc());
    }
    // A line cut off mid-field is rejected as a whole rather than giving a partial entry.
    EXPECT_FALSE(ParseJournalLine("{\"time\":\"2026-03-08T11:41:44+01:00\",\"device\":\"/dev/tty").has_value());
    // The following lines are each rejected: a time that is not ISO, an outcome word that is not
    // known, and a negative record count.
    EXPECT_FALSE(ParseJournalLine("{\"time\":\"yesterday\",\"outcome\":\"complete\"}").has_value());
    EXPECT_FALSE(ParseJournalLine("{\"time\":\"2026-03-08T11:41:44Z\",\"outcome\":\"done\"}").has_value());
    EXPECT_FALSE(ParseJournalLine("{\"time\":\"2026-03-08T11:41:44Z\",\"outcome\":\"complete\",\"records\":-1}").has_value());
}

TEST(StationJournalTest, TimesCarryTheirOffset)
{
    const struct {
        int offset;
        const char* expected;
    } cases[] = {
        {0, "2026-03-08T11:41:44+00:00"},     {3600, "2026-03-08T11:41:44+01:00"},
        {-5 * 3600, "2026-03-08T11:41:44-05:00"}, {-(3 * 3600 + 30 * 60), "2026-03-08T11:41:44-03:30"},
        {13 * 3600 + 45 * 60, "2026-03-08T11:41:44+13:45"},
    };
    // An offset is always written as ±HH:MM: 0 gives +00:00, and minus three and a half hours
    // gives -03:30.
    for (const auto& c : cases)
        EXPECT_EQ(IsoTimeWithOffset(At("2026-03-08T11:41:44", c.offset)), QString::fromLatin1(c.expected));
    // A UTC time is also written as +00:00.
    EXPECT_EQ(IsoTimeWithOffset(QDateTime(QDate(2026, 3, 8), QTime(10, 41, 44), Qt::UTC)), "2026-03-08T10:41:44+00:00");
    // The computer's own time says its own offset.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                    .match(IsoTimeWithOffset(QDateTime::currentDateTime()))
                    .hasMatch());
}

TEST(StationJournalTest, AFileForEveryDayInTheStationFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + "/";
    // The daily journal keeps one file per date in a Station folder under the given data folder,
    // which ends in a slash. The folder is made as needed.
    const StationJournal journal = StationJournal::Daily(data);
    const JournalEntry first = Done("2026-03-08T11:41:44");
    const JournalEntry second = Done("2026-03-08T16:02:10", "DOCK 2");
    // At +01:00, 00:00:05 on 9 March is 23:00:05 UTC on 8 March. Its landing in the 9 March file
    // shows that the entry's own local date picks the file.
    const JournalEntry nextDay = Done("2026-03-09T00:00:05");
    for (const JournalEntry& e : {first, second, nextDay}) {
        const JournalWrite written = journal.Append(e);
        EXPECT_TRUE(written.ok) << written.message.toStdString();
    }
    EXPECT_EQ(journal.PathFor(QDate(2026, 3, 8)), data + "Station/2026-03-08.jsonl");
    // Lines of one day are appended in the order written.
    EXPECT_EQ(Contents(data + "Station/2026-03-08.jsonl"), JournalLine(first) + JournalLine(second));
    EXPECT_EQ(journal.Read(QDate(2026, 3, 8)), QList<JournalEntry>({first, second}));
    EXPECT_EQ(journal.Read(QDate(2026, 3, 9)), QList<JournalEntry>({nextDay}));
    // A day without a file reads as an empty list.
    EXPECT_TRUE(journal.Read(QDate(2026, 3, 10)).isEmpty());

    // A file of the user's own takes every entry.
    const StationJournal single = StationJournal::SingleFile(dir.filePath("all.jsonl"));
    ASSERT_TRUE(single.Append(first).ok);
    ASSERT_TRUE(single.Append(nextDay).ok);
    EXPECT_EQ(Contents(dir.filePath("all.jsonl")), JournalLine(first) + JournalLine(nextDay));
}

TEST(StationJournalTest, ALineCutShortByACrashIsLeftAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("journal.jsonl");
    // A whole line is followed by the first 57 bytes of another, with no newline, as a crash
    // mid-write would leave it.
    const QByteArray before = JournalLine(Done()) + JournalLine(Done()).left(57);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    const StationJournal journal = StationJournal::SingleFile(path);
    const JournalEntry next = Done("2026-03-08T12:00:00", "NEXT");
    ASSERT_TRUE(journal.Append(next).ok);
    // Append first ends the fragment with a newline so the new line stands on its own. The
    // fragment itself stays byte for byte.
    EXPECT_EQ(Contents(path), before + "\n" + JournalLine(next)) << Contents(path).constData();
    int skipped = 0;
    // Read skips the fragment because it does not parse, and counts it in skipped.
    EXPECT_EQ(journal.Read(QDate(2026, 3, 8), &skipped), QList<JournalEntry>({Done(), next}));
    EXPECT_EQ(skipped, 1);
}

TEST(StationJournalTest, SaysWhyALineCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the Station folder belongs.
    QFile blocker(dir.filePath("Station"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const JournalWrite noFolder = StationJournal::Daily(dir.path() + "/").Append(Done());
    EXPECT_FALSE(noFolder.ok);
    EXPECT_TRUE(noFolder.message.startsWith("The journal could not be written to ")) << noFolder.message.toStdString();

    const struct {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"a folder", dir.path(), "Is a directory"},
        {"in a missing folder", dir.filePath("missing/journal.jsonl"), "No such file or directory"},
        {"a pipe nobody reads", dir.filePath("fifo"), "it is not a regular file"},
    };
    // Makes a named pipe at the path. No process ever opens it for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalWrite w = StationJournal::SingleFile(c.path).Append(Done());
        EXPECT_FALSE(w.ok);
        // Every message has the form "The journal could not be written to <path>: <reason>.", with
        // a closing full stop.
        EXPECT_EQ(w.message, QStringLiteral("The journal could not be written to %1: %2.").arg(c.path, c.reason));
    }
    // Unlike the daily journal, a single file chosen by the user gets no missing parent folders
    // created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing"))) << "a journal file chosen by the user gets no folders made";
}

TEST(StationJournalTest, AFullDiskLeavesTheJournalAsItWas)
{
    // A disk of 64 KiB. The test is skipped where one cannot be set up.
    testsupport::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const StationJournal journal = StationJournal::Daily(disk.path());
    ASSERT_TRUE(journal.Append(Done()).ok);
    ASSERT_TRUE(journal.Append(Done("2026-03-08T12:00:00")).ok);
    const QString path = journal.PathFor(QDate(2026, 3, 8));
    const QByteArray before = Contents(path);
    // The two entries are written first, and only then is the disk filled, so the file already has
    // content that must survive.
    ASSERT_TRUE(disk.LeaveFree(0));

    // A line longer than what is left of the file's last page: the first
    // part of it fits, the rest does not.
    JournalEntry big = Done("2026-03-08T13:00:00");
    big.outcome = StationOutcome::Partial;
    big.reason = QString(6000, u'x');
    // The 6000-character reason makes the write succeed in part before the disk runs out. That is
    // the case that could leave a fragment behind.
    const JournalWrite full = journal.Append(big);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.message, QStringLiteral("The journal could not be written to %1: No space left on device.").arg(path));
    // The failed append must leave the file exactly as it was, byte for byte.
    EXPECT_EQ(Contents(path), before) << "no piece of the line is left behind";

    // Room again: the next line follows the earlier ones whole.
    ASSERT_TRUE(QFile::remove(disk.path() + "filler"));
    const JournalWrite again = journal.Append(big);
    ASSERT_TRUE(again.ok) << again.message.toStdString();
    // The retried line follows the earlier ones directly, with no stray newline or leftover piece
    // between them.
    EXPECT_EQ(Contents(path), before + JournalLine(big));
}

}  // namespace
