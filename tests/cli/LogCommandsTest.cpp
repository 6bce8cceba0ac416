// tessaview-cli's dispatcher and its info and export subcommands, run as a program.
#include "formats/ExportTable.h"
#include "logdata/DateQuery.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/SmallDisk.h"
#include "support/StoreFixtures.h"
#include "support/TestPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What one child run produced. An exitCode of -1 with empty output means the child did not finish
// normally within the wait.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The child reads its per-user settings (the kept alarm limits) from
// configHome, or else from an empty folder: never from the user's own.
CliRun RunCli(const QStringList& args, const QString& configHome = QString())
{
    // Created once and kept until the test program ends, so every run without a configHome shares
    // the same empty settings folder.
    static QTemporaryDir emptyConfig;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QSettings on this platform looks for per-user settings under XDG_CONFIG_HOME. Pointing it
    // here keeps limits and rules kept on the machine out of the child's results.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.isEmpty() ? emptyConfig.path() : configHome);
    process.setProcessEnvironment(env);
    process.start(QString::fromLocal8Bit(testpaths::cli()), args);
    CliRun run;
    // A child that runs past 60 seconds or crashes returns the default CliRun, so each exit-code
    // expectation then fails with -1 instead of the test hanging.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The ASSERT only ends this helper, not the calling test; the caller goes on and typically fails
// later on a missing or empty file.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void WriteLog(const QString& path, const LogStore& store)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteLogFile(file, store));
}

// An unreadable file reads as empty, so comparisons against it fail instead of throwing.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Small fixture files in a temporary folder:
//   room.logu   two channels, six records twelve hours apart from 2011-03-08 00:00
//   empty.logu  zero bytes;  header.logu  a log of no records;  short.logu  cut short
//   (5 whole records of 6);  foreign.logu  a header of nine channels
class CliTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, and the order matters: room.logu must be written before
    // short.logu and foreign.logu, because both are cut from its bytes.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        LogStore store;
        // Six records, twelve hours apart from 2011-03-08 00:00: one channel holds 20, 21 … 25 and
        // the other 50.5, 51.5 … 55.5, so the last record is at 2011-03-10 12:00.
        fixtures::FillStore(store, 2, 6, [](int c, uint32_t i) { return c == 1 ? 20.0f + float(i) : 50.5f + float(i); },
                            "ROOM", "AB12345678", "20110308000000", 12 * 3600);
        WriteLog(path("room.logu"), store);
        // The same store with a count of zero is written as a log that has a header but no
        // records; the count is set back to 6 afterwards.
        store.recordCount = 0;
        WriteLog(path("header.logu"), store);
        WriteBytes(path("empty.logu"), {});
        store.recordCount = 6;
        QByteArray cut;
        {
            QFile file(path("room.logu"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            cut = file.readAll();
        }
        // Dropping the last byte leaves the header announcing 6 records while only 5 are whole.
        // The cases expect info to refuse this file unless --whole-records is given.
        WriteBytes(path("short.logu"), cut.left(cut.size() - 1));
        // A header of nine channels: not a log of this program.
        QByteArray foreign = cut.left(46 + 26);
        foreign[0] = 1;
        foreign[4] = 9;
        WriteBytes(path("foreign.logu"), foreign);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite. Files that tests write through it
    // (cut.csv, tricky.logu, long.logu and others) live in the same folder and are removed with
    // it.
    static QString path(const char* name) { return dir->filePath(QLatin1String(name)); }

    static QTemporaryDir* dir;
};

QTemporaryDir* CliTest::dir = nullptr;

// One command-line case: the exact exit code, plus a piece of text that must appear somewhere in
// stdout and in stderr.
struct CliCase {
    const char* what;
    QStringList args;  // "@name" stands for the fixture file of that name
    int exitCode;
    const char* inOut;  // expected in stdout, or nullptr
    const char* inErr;  // expected in stderr, or nullptr
};

// The cases expect exit 0 on success, 1 when the file, its data or an output fails, and 2 for a
// malformed command line; a limit error with a missing file still gives 2, so options are checked
// before the file is read.
TEST_F(CliTest, ExitCodesAndMessages)
{
    // Worked numbers from room.logu: 2011-03-09 to 2011-03-09 keeps the 00:00 and 12:00 records
    // (2); through 20110310 keeps 4. "--limit 1:21:24" sees only the 25 at 2011-03-10 12:00 above
    // 24, one record worth 12:00:00. The rule "above 21 for 1440 min" starts at the 22 on
    // 2011-03-09 00:00 and is raised 24 hours later.
    const CliCase cases[] = {
        {"no command", {}, 2, nullptr, "Usage: tessaview-cli COMMAND"},
        {"program help", {"--help"}, 0, "Commands:", nullptr},
        {"unknown command", {"frobnicate"}, 2, nullptr, "unknown command frobnicate"},
        {"info help", {"info", "--help"}, 0, "Usage: tessaview-cli info FILE.logu", nullptr},
        {"export help", {"export", "-h"}, 0, "Usage: tessaview-cli export FILE.logu --txt OUT", nullptr},
        {"info without a file", {"info"}, 2, nullptr, "Usage: tessaview-cli info"},
        {"info with two files", {"info", "@room.logu", "@room.logu"}, 2, nullptr, "one log file"},
        {"unknown option", {"info", "@room.logu", "--bogus"}, 2, nullptr, "unknown option --bogus"},
        {"option given twice", {"info", "@room.logu", "--json", "--json"}, 2, nullptr, "given twice"},
        {"option without its value", {"info", "@room.logu", "--records"}, 2, nullptr, "needs a value"},
        {"info", {"info", "@room.logu"}, 0, "Logger name:   ROOM", nullptr},
        {"zero-length file", {"info", "@empty.logu"}, 1, nullptr, "The format of the log file is invalid."},
        {"file cut short", {"info", "@short.logu"}, 1, nullptr, "short.logu is damaged"},
        {"file cut short names the option", {"info", "@short.logu"}, 1, nullptr,
         "Give --whole-records to use the 5 whole records it holds."},
        {"its whole records when asked", {"info", "@short.logu", "--whole-records"}, 0, "Records:       5",
         "short.logu is damaged: it announces 6 records but holds 5 whole ones; those 5 are used."},
        {"a sound file with the option", {"info", "@room.logu", "--whole-records"}, 0, "Records:       6", nullptr},
        {"export of the whole records", {"export", "@short.logu", "--whole-records", "--csv", "@cut.csv"}, 0,
         "cut.csv", "announces 6 records but holds 5 whole ones"},
        {"export refuses a file cut short", {"export", "@short.logu", "--csv", "@cut2.csv"}, 1, nullptr,
         "--whole-records"},
        {"info help names the option", {"info", "--help"}, 0, "--whole-records", nullptr},
        {"not a log file", {"info", "@foreign.logu", "--whole-records"}, 1, nullptr,
         "foreign.logu is not a log file of Tessaview U: its header gives 9 channels"},
        {"dates with dashes", {"info", "@room.logu", "--from", "2011-03-09", "--to", "2011-03-09"}, 0,
         "Records:       2", nullptr},
        {"dates of both forms", {"info", "@room.logu", "--from", "2011-03-09", "--to", "20110310"}, 0,
         "Records:       4", nullptr},
        {"the date message in English too", {"info", "@room.logu", "--from", "09.03.2011", "--to", "20110310"}, 1,
         nullptr, "YYYY-MM-DD or YYYYMMDD"},
        {"missing file", {"info", "@missing.logu"}, 1, nullptr, "cannot be opened"},
        {"date text of 8 characters", {"info", "@room.logu", "--from", "20110308", "--to", "2011-3-8"}, 1, nullptr,
         DateRangeMessage},
        {"start after end", {"info", "@room.logu", "--from", "20110309", "--to", "20110308"}, 1, nullptr,
         DateRangeMessage},
        {"no record in range", {"info", "@room.logu", "--from", "20110311", "--to", "20110320"}, 1, nullptr,
         "No matched data."},
        {"--from without --to", {"info", "@room.logu", "--from", "20110308"}, 2, nullptr, "go together"},
        {"records past the end", {"info", "@room.logu", "--records", "0:7"}, 2, nullptr, "outside the 6 records"},
        {"negative first record", {"info", "@room.logu", "--records=-1:3"}, 2, nullptr, "outside"},
        {"malformed records", {"info", "@room.logu", "--records", "2-3"}, 2, nullptr, "FIRST:END"},
        {"reversed records are a no-op", {"info", "@room.logu", "--records", "4:2"}, 0, "Records:       6", nullptr},
        {"export without --txt", {"export", "@room.logu"}, 2, nullptr, "--txt OUT"},
        {"export of no records", {"export", "@header.logu", "--txt", "@out.txt"}, 1, nullptr, "no records"},
        {"export into a missing folder", {"export", "@room.logu", "--txt", "/nonexistent/folder/x.txt"}, 1, nullptr,
         "Failed to export to txt file!"},
        {"export of a zero-length file", {"export", "@empty.logu", "--txt", "@out.txt"}, 1, nullptr,
         "The format of the log file is invalid."},
        {"export with an empty OUT", {"export", "@room.logu", "--csv="}, 2, nullptr, "--csv needs a file name"},
        {"csv into a missing folder", {"export", "@room.logu", "--csv", "/nonexistent/folder/x.csv"}, 1, nullptr,
         "Failed to export to csv file!"},
        {"pdf into a missing folder", {"export", "@room.logu", "--pdf", "/nonexistent/folder/x.pdf"}, 1, nullptr,
         "Failed to save to pdf file!"},
        {"--size without --bmp", {"export", "@room.logu", "--csv", "@o.csv", "--size", "10x10"}, 2, nullptr,
         "--size goes with --bmp"},
        {"--size of no pixels", {"export", "@room.logu", "--bmp", "@o.bmp", "--size", "0x10"}, 2, nullptr, "WxH"},
        {"--size malformed", {"export", "@room.logu", "--bmp", "@o.bmp", "--size", "640x"}, 2, nullptr, "WxH"},
        {"--size too large", {"export", "@room.logu", "--bmp", "@o.bmp", "--size", "99999x10"}, 2, nullptr, "WxH"},
        // --limit CH:LOW:HIGH
        {"limit with two parts", {"info", "@room.logu", "--limit", "1:2"}, 2, nullptr, "CH:LOW:HIGH"},
        {"limit with four parts", {"info", "@room.logu", "--limit", "1:2:3:4"}, 2, nullptr, "CH:LOW:HIGH"},
        {"limit of channel 0", {"info", "@room.logu", "--limit", "0::5"}, 2, nullptr, "channel of 1 to 3"},
        {"limit of channel 4", {"export", "@room.logu", "--csv", "@o.csv", "--limit", "4:1:2"}, 2, nullptr,
         "channel of 1 to 3"},
        {"limit that is no number", {"info", "@room.logu", "--limit", "1:cold:5"}, 2, nullptr, "a number or nothing"},
        {"limit that is not finite", {"info", "@room.logu", "--limit", "1::inf"}, 2, nullptr, "a number or nothing"},
        {"low above high", {"info", "@room.logu", "--limit", "1:9:2"}, 2, nullptr, "low limit is above the high"},
        {"channel limited twice", {"info", "@room.logu", "--limit", "1:2:8", "--limit=1::9"}, 2, nullptr,
         "channel 1 twice"},
        {"limit error before the file is read", {"info", "@missing.logu", "--limit", "x"}, 2, nullptr, "CH:LOW:HIGH"},
        {"limits in lines", {"info", "@room.logu", "--limit", "1:21:24", "--limit", "2::"}, 0,
         "Above: 1 excursion, 12:00:00, first at 2011-03-10 12:00:00", nullptr},
        {"interval in lines", {"info", "@room.logu"}, 0, "Interval:      12:00:00", nullptr},
        // --rule CH:above|below:VALUE:MINUTES[:cumulative]
        {"rule with three parts", {"info", "@room.logu", "--rule", "1:above:8"}, 2, nullptr,
         "--rule 1:above:8: give CH:above|below:VALUE:MINUTES[:cumulative]"},
        {"rule of no direction", {"info", "@room.logu", "--rule", "1:over:8:60"}, 2, nullptr,
         "Direction: \"over\" is neither above nor below."},
        {"rule with a negative delay", {"export", "@room.logu", "--pdf", "@o.pdf", "--rule", "1:above:8:-5"}, 2,
         nullptr, "Delay: -5 minutes is negative"},
        {"rule with a delay that is no number", {"info", "@room.logu", "--rule", "1:above:8:soon"}, 2, nullptr,
         "Delay: \"soon\" is not a number of minutes."},
        {"rule of another kind", {"info", "@room.logu", "--rule", "1:above:8:60:often"}, 2, nullptr,
         "Kind: \"often\" is neither consecutive nor cumulative."},
        {"rule outside the channel's range", {"info", "@room.logu", "--rule", "2:above:150:60"}, 2, nullptr,
         "--rule 2:above:150:60: Value: 150 is outside the range of CH2 (%RH), 0 to 100."},
        {"rule on a channel the log lacks", {"info", "@room.logu", "--rule", "3:above:8:60"}, 2, nullptr,
         "Channel: the log has no channel 3."},
        {"rule in lines", {"info", "@room.logu", "--rule", "1:above:21:1440"}, 0,
         "Rule above 21 for 1440 min (consecutive): raised at 2011-03-10 00:00:00, 2 d 00:00:00 beyond, "
         "longest run 2 d 00:00:00",
         nullptr},
    };
    for (const CliCase& k : cases) {
        QStringList args;
        for (const QString& a : k.args)
            args << (a.startsWith(QLatin1Char('@')) ? path(a.mid(1).toLatin1().constData()) : a);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, k.exitCode) << k.what << "\nstderr: " << run.err.toStdString();
        if (k.inOut) {
            EXPECT_TRUE(run.out.contains(QString::fromUtf8(k.inOut))) << k.what << "\nstdout: " << run.out.toStdString();
        }
        if (k.inErr) {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(k.inErr))) << k.what << "\nstderr: " << run.err.toStdString();
        }
        // Every usage error, beyond its own message, must also print the usage text on stderr.
        if (k.exitCode == 2) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << k.what << ": usage errors show the usage";
        }
    }
}

// Appends --json after the given arguments and expects exit 0. On a parse failure, the returned
// object is empty, so later key checks fail too.
QJsonObject InfoJson(const QStringList& extra)
{
    const CliRun run = RunCli(QStringList{QStringLiteral("info")} + extra + QStringList{QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return doc.object();
}

TEST_F(CliTest, JsonCarriesEveryKey)
{
    const QJsonObject o = InfoJson({path("room.logu")});
    const char* keys[] = {"loggerName", "loggerId", "celsius",  "recordCount", "channelCount", "channelKind",
                          "unitText",   "maxValue", "minValue", "aveValue",    "axisTop",      "axisBottom",
                          "axisStep",   "first",    "last",     "intervalSeconds", "durationSeconds",
                          "maxTime",    "minTime",  "mkt"};
    for (const char* key : keys)
        EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
    // Equal size after the contains checks means the output holds exactly these 20 keys and none
    // besides.
    EXPECT_EQ(o.size(), int(std::size(keys)));

    EXPECT_EQ(o["loggerName"].toString(), QStringLiteral("ROOM"));
    EXPECT_EQ(o["loggerId"].toString(), QStringLiteral("AB12345678"));
    EXPECT_EQ(o["celsius"].toBool(), true);
    EXPECT_EQ(o["recordCount"].toInt(), 6);
    EXPECT_EQ(o["channelCount"].toInt(), 2);
    // The per-channel arrays have three entries for this two-channel log: the third is the dew
    // point channel (unit "Dew Point(C)"), whose times and MKT are null, while axisTop has only
    // two entries.
    EXPECT_EQ(o["channelKind"].toArray(), QJsonArray({0, 1, 8}));
    EXPECT_EQ(o["unitText"].toArray(), QJsonArray({"C", "%RH", "Dew Point(C)"}));
    EXPECT_EQ(o["maxValue"].toArray().size(), 3);
    EXPECT_EQ(o["maxValue"][0].toDouble(), 25.0);
    EXPECT_EQ(o["minValue"][1].toDouble(), 50.5);
    // Channel 2 runs 50.5 … 55.5 in steps of 1, so its mean is (50.5 + 55.5) / 2 = 53.0.
    EXPECT_EQ(float(o["aveValue"][1].toDouble()), 53.0f);
    EXPECT_EQ(o["axisTop"].toArray().size(), 2);
    EXPECT_EQ(o["axisStep"][0].toInt(), 1);
    EXPECT_EQ(o["first"].toString(), QStringLiteral("20110308000000"));
    EXPECT_EQ(o["last"].toString(), QStringLiteral("20110310120000"));
    EXPECT_EQ(o["intervalSeconds"].toInt(), 12 * 3600);
    EXPECT_EQ(o["durationSeconds"].toInt(), 5 * 12 * 3600);
    // Both channels reach their maximum in the last record and their minimum in the first, since
    // both rise by 1 each record.
    EXPECT_EQ(o["maxTime"].toArray(), QJsonArray({"20110310120000", "20110310120000", QJsonValue()}));
    EXPECT_EQ(o["minTime"].toArray(), QJsonArray({"20110308000000", "20110308000000", QJsonValue()}));
    // MKT only for the temperature channel; a shown humidity channel and a
    // channel not shown have none.
    ASSERT_EQ(o["mkt"].toArray().size(), 3);
    EXPECT_GT(o["mkt"][0].toDouble(), 22.5);  // above the mean: the warm records weigh more
    EXPECT_LT(o["mkt"][0].toDouble(), 25.0);
    EXPECT_TRUE(o["mkt"][1].isNull());
    EXPECT_TRUE(o["mkt"][2].isNull());
}

TEST_F(CliTest, JsonLimitsComeFromTheOptionOrElseFromTheKeptOnes)
{
    // room.logu: channel 1 is 20 … 25, channel 2 is 50.5 … 55.5, twelve hours apart.
    const QStringList limitKeys{"limitLow",     "limitHigh",    "excursionsAbove", "excursionsBelow",
                                "secondsAbove", "secondsBelow", "firstAbove",      "firstBelow"};
    const QJsonObject none = InfoJson({path("room.logu")});
    for (const QString& key : limitKeys)
        EXPECT_FALSE(none.contains(key)) << key.toStdString() << ": no limits, no limit fields";

    // Channel 1, limits 21 and 24: only the first record (20) is below and only the last (25) is
    // above, one excursion each of one 12-hour record. Channel 2 has no low limit, so its below
    // fields are null; above 52 covers 52.5 … 55.5, four records, 4 × 12 hours from 2011-03-09
    // 00:00.
    const QJsonObject o = InfoJson({path("room.logu"), "--limit", "1:21:24", "--limit", "2::52"});
    EXPECT_EQ(o["limitLow"].toArray(), QJsonArray({21, QJsonValue(), QJsonValue()}));
    EXPECT_EQ(o["limitHigh"].toArray(), QJsonArray({24, 52, QJsonValue()}));
    EXPECT_EQ(o["excursionsAbove"].toArray(), QJsonArray({1, 1, QJsonValue()}));
    EXPECT_EQ(o["excursionsBelow"].toArray(), QJsonArray({1, QJsonValue(), QJsonValue()}));
    EXPECT_EQ(o["secondsAbove"].toArray(), QJsonArray({12 * 3600, 4 * 12 * 3600, QJsonValue()}));
    EXPECT_EQ(o["secondsBelow"].toArray(), QJsonArray({12 * 3600, QJsonValue(), QJsonValue()}));
    EXPECT_EQ(o["firstAbove"].toArray(), QJsonArray({"20110310120000", "20110309000000", QJsonValue()}));
    EXPECT_EQ(o["firstBelow"].toArray(), QJsonArray({"20110308000000", QJsonValue(), QJsonValue()}));

    // Limits kept for the logger AB12345678 are used when no --limit is given.
    QTemporaryDir config;
    {
        // Redirects this test process's user-scope settings to the temporary folder so that
        // SaveLimits writes there. The child is pointed at the same folder through configHome. The
        // setting stays in force for the rest of this test program.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        LogLimits kept;
        // A low limit of 51 on channel 2: only the first record (50.5) is below it, giving the
        // single excursion and the first-below time checked next.
        kept.channel[1].low = 51.0;
        SaveLimits("AB12345678", kept, true);
    }
    const auto infoWith = [&](const QStringList& extra) {
        const CliRun run = RunCli(QStringList{"info", path("room.logu"), "--json"} + extra, config.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    };
    const QJsonObject stored = infoWith({});
    EXPECT_EQ(stored["limitLow"].toArray(), QJsonArray({QJsonValue(), 51, QJsonValue()}));
    EXPECT_EQ(stored["excursionsBelow"].toArray(), QJsonArray({QJsonValue(), 1, QJsonValue()}));
    EXPECT_EQ(stored["firstBelow"][1].toString(), QStringLiteral("20110308000000"));
    // --limit replaces them.
    const QJsonObject given = infoWith({"--limit", "1::30"});
    // Giving any --limit discards all kept limits, so channel 2's kept low of 51 is gone too, and
    // with only a high of 30 no low is set on any channel.
    EXPECT_EQ(given["limitLow"].toArray(), QJsonArray({QJsonValue(), QJsonValue(), QJsonValue()}));
    // Channel 1 never exceeds 25, so there are no excursions above 30, and the count shows as 0
    // rather than null because a limit is set.
    EXPECT_EQ(given["excursionsAbove"].toArray(), QJsonArray({0, QJsonValue(), QJsonValue()}));
}

TEST_F(CliTest, JsonAlarmsComeFromTheOptionOrElseFromTheKeptRules)
{
    // room.logu, twelve hours apart: channel 1 is 20 … 25, above 21 from the
    // third record on (four records, 48 hours); channel 2 is 50.5 … 55.5,
    // below 53 in the first three records.
    EXPECT_FALSE(InfoJson({path("room.logu")}).contains(QStringLiteral("alarms"))) << "no rules, no alarms";
    // Three rules on room.logu: the first is raised after 24 of the 48 hours above 21; the second
    // is not raised, because exactly 48 hours is not more than 2880 minutes; the cumulative one
    // adds up the 12-hour records of 50.5, 51.5 and 52.5, which lie below 53.
    const QJsonObject o = InfoJson({path("room.logu"), "--rule", "1:above:21:1440", "--rule", "1:above:21:2880",
                                    "--rule", "2:below:53:720:cumulative"});
    const QJsonArray alarms = o["alarms"].toArray();
    ASSERT_EQ(alarms.size(), 3);
    // Each record counts 12 hours, so the four records above 21 give 4 × 43200 seconds both beyond
    // and in the longest run. The echoed rule text gains the consecutive kind and the unit.
    const QJsonObject first{{"channel", 1},           {"direction", "above"},
                            {"value", 21},            {"minutes", 1440},
                            {"cumulative", false},    {"raised", true},
                            {"raisedAt", "20110310000000"}, {"secondsBeyond", 4 * 43200},
                            {"longestSeconds", 4 * 43200},  {"rule", "1:above:21:1440:consecutive:C"}};
    EXPECT_EQ(alarms[0].toObject(), first);
    // Exactly 48 hours beyond is not more than a delay of 2880 minutes.
    EXPECT_EQ(alarms[1]["raised"].toBool(), false);
    EXPECT_TRUE(alarms[1]["raisedAt"].isNull());
    EXPECT_EQ(alarms[1]["secondsBeyond"].toInt(), 4 * 43200);
    EXPECT_EQ(alarms[2]["cumulative"].toBool(), true);
    // The cumulative rule of 720 minutes is raised at the second record's time, 2011-03-08 12:00.
    EXPECT_EQ(alarms[2]["raisedAt"].toString(), QStringLiteral("20110308120000"));
    EXPECT_EQ(alarms[2]["rule"].toString(), QStringLiteral("2:below:53:720:cumulative"));
    EXPECT_FALSE(o.contains(QStringLiteral("limitLow"))) << "rules are no limits";

    // Rules kept for the logger are used when no --rule is given, also beside
    // a --limit; --rule replaces them.
    QTemporaryDir config;
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        LogLimits kept;
        kept.rules = PresetRulesFor(RulePresets()[1], 1);  // above 8 °C, below 2 °C, an hour in all
        SaveLimits("AB12345678", kept, true);
    }
    const auto alarmsWith = [&](const QStringList& extra) {
        const CliRun run = RunCli(QStringList{"info", path("room.logu"), "--json"} + extra, config.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object()["alarms"].toArray();
    };
    // With no --rule, the kept preset's two rules are used.
    const QJsonArray stored = alarmsWith({});
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]["value"].toDouble(), 8.0);
    // Every record is above 8 °C, and one record counts twelve hours.
    EXPECT_EQ(stored[0]["raisedAt"].toString(), QStringLiteral("20110308000000"));
    // A --limit does not replace kept rules: both remain.
    EXPECT_EQ(alarmsWith({"--limit", "1::30"}).size(), 2);
    // A --rule replaces all kept rules. A delay of 0 raises at the first record above 55, the 55.5
    // at 2011-03-10 12:00.
    const QJsonArray given = alarmsWith({"--rule", "2:above:55:0"});
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0]["channel"].toInt(), 2);
    EXPECT_EQ(given[0]["raisedAt"].toString(), QStringLiteral("20110310120000"));
}

// Each statistic is printed as a decimal number that must parse back to exactly the float the
// store computes.
TEST_F(CliTest, JsonFloatsReadBackAsTheSameFloat)
{
    LogStore store;
    const float tricky[] = {0.1f, 16777215.0f, -1e-7f, 3.4028235e38f, 1.17549435e-38f};
    // Every channel of record i holds tricky[i]: values whose decimal form needs many digits, the
    // largest finite float and the smallest normal float.
    fixtures::FillStore(store, 3, 5, [&](int, uint32_t i) { return tricky[i]; });
    WriteLog(path("tricky.logu"), store);
    // Computing the statistics on this side gives the expected floats to compare against the
    // child's JSON output.
    store.ComputeStatistics();
    const QJsonObject o = InfoJson({path("tricky.logu")});
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(float(o["maxValue"][c].toDouble()), store.maxValue[c]) << c;
        EXPECT_EQ(float(o["minValue"][c].toDouble()), store.minValue[c]) << c;
        EXPECT_EQ(float(o["aveValue"][c].toDouble()), store.aveValue[c]) << c;
    }
}

TEST_F(CliTest, JsonOfAnEmptyLogHasNulls)
{
    const QJsonObject o = InfoJson({path("header.logu")});
    // Passing -1 as the default means a missing recordCount fails the check instead of reading as
    // 0.
    EXPECT_EQ(o["recordCount"].toInt(-1), 0);
    for (const char* key : {"maxValue", "minValue", "aveValue", "axisTop", "axisBottom", "axisStep", "first", "last"})
        EXPECT_TRUE(o[QLatin1String(key)].isNull()) << key;
}

// The name and id hold quotes, backslash, newline, control bytes, DEL, bytes above 127 and an
// embedded NUL. Each must come back as the Latin-1 character of that byte.
TEST_F(CliTest, JsonEscapesEveryByteOfTheName)
{
    LogStore store;
    fixtures::FillStore(store, 1, 1, [](int, uint32_t) { return std::numeric_limits<float>::quiet_NaN(); });
    // Copies 12 bytes of the name, the literal's characters before its terminating NUL.
    std::memcpy(store.loggerName, "a\"b\\c\n\x01\x7f\xe9\xff/", 12);
    // The id's third byte is NUL, so the expected string is built with an explicit length of 10,
    // or it would stop at "12".
    std::memcpy(store.loggerId, "12\0\x80" "567890", 10);
    WriteLog(path("odd.logu"), store);
    const QJsonObject o = InfoJson({path("odd.logu")});
    EXPECT_EQ(o["loggerName"].toString(), QString::fromLatin1("a\"b\\c\n\x01\x7f\xe9\xff/"));
    EXPECT_EQ(o["loggerId"].toString(), QString::fromLatin1("12\0\x80" "567890", 10));
    // The only record is NaN on every channel, and the maximum must then be null, not a number.
    EXPECT_TRUE(o["maxValue"][0].isNull()) << "NaN is not a JSON number";
}

TEST_F(CliTest, RangeOptionsNarrowAsTheQueryAndTheZoomDo)
{
    // 2011-03-09 keeps the 00:00 and 12:00 records, whose channel 1 values are 22 and 23.
    const QJsonObject day = InfoJson({path("room.logu"), "--from", "20110309", "--to", "20110309"});
    EXPECT_EQ(day["recordCount"].toInt(), 2);
    EXPECT_EQ(day["first"].toString(), QStringLiteral("20110309000000"));
    EXPECT_EQ(day["minValue"][0].toDouble(), 22.0);

    // 99999999 is accepted as an end date, and the range then runs to the last record: 4 records
    // from 2011-03-09 on.
    const QJsonObject tail = InfoJson({path("room.logu"), "--from", "20110309", "--to", "99999999"});
    EXPECT_EQ(tail["recordCount"].toInt(), 4);

    // The zoom applies to the records the query kept.
    const QJsonObject both =
        InfoJson({path("room.logu"), "--from", "20110309", "--to", "99999999", "--records", "1:3"});
    EXPECT_EQ(both["recordCount"].toInt(), 2);
    EXPECT_EQ(both["first"].toString(), QStringLiteral("20110309120000"));
}

TEST_F(CliTest, ExportWritesTheTextFileAndAppendsTxt)
{
    // A dot in a folder's name does not stand for the file's extension.
    ASSERT_TRUE(QDir().mkpath(path("first.last")));
    // The name export-a has no extension, so .txt is appended even though the folder name holds a
    // dot.
    const QString out = path("first.last/export-a");
    const CliRun run = RunCli({"export", path("room.logu"), "--txt", out, "--records", "1:3"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString written = out + QStringLiteral(".txt");
    EXPECT_TRUE(run.out.contains(written)) << run.out.toStdString();
    // 1:3 keeps records 1 and 2 of the file, renumbered from 1 in the SN column; each line ends
    // with CRLF.
    EXPECT_EQ(ReadBytes(written), QByteArray("SN\tDATE\t\tTIME\t\tC\t%RH\r\n"
                                             "1\t2011-03-08\t12:00:00\t21.0\t51.5\r\n"
                                             "2\t2011-03-09\t00:00:00\t22.0\t52.5\r\n"));
}

TEST_F(CliTest, ExportWritesEveryFormatInOneRun)
{
    QTemporaryDir out;
    const auto at = [&](const char* name) { return out.filePath(QLatin1String(name)); };
    // Names without an extension get the format's extension, so one base name "log" gives four
    // files. "log.text" keeps its own extension under --txt.
    const CliRun run = RunCli({"export", path("room.logu"), "--csv", at("log"), "--xls", at("log"), "--bmp", at("log"),
                               "--size", "320x200", "--pdf", at("log"), "--txt", at("log.text"), "--limit", "1::24"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char* name : {"log.csv", "log.xls", "log.bmp", "log.pdf", "log.text"})
        EXPECT_TRUE(run.out.contains(QDir::toNativeSeparators(at(name)))) << name << "\n" << run.out.toStdString();

    EXPECT_TRUE(ReadBytes(at("log.csv")).startsWith("SN,Timestamp,CH1 (C),CH2 (%RH)\r\n1,2011-03-08 00:00:00,20.0,50.5\r\n"));
    EXPECT_EQ(ReadBytes(at("log.xls")).left(8), QByteArray::fromHex("d0cf11e0a1b11ae1"));
    const QByteArray bmp = ReadBytes(at("log.bmp"));
    EXPECT_TRUE(bmp.startsWith("BM"));
    // (no comment)
    EXPECT_EQ(bmp.size(), 54 + 200 * 640);  // 320 pixels of 2 bytes a row
    EXPECT_TRUE(ReadBytes(at("log.pdf")).startsWith("%PDF-"));
    EXPECT_TRUE(ReadBytes(at("log.text")).startsWith("SN\tDATE"));

    // Runs only where pdftotext is installed; otherwise the report's summary page goes unchecked.
    if (QFile::exists(QStringLiteral("/usr/bin/pdftotext"))) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("/usr/bin/pdftotext"),
                        {QStringLiteral("-f"), QStringLiteral("2"), at("log.pdf"), QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(30000));
        const QString summary = QString::fromUtf8(pdftotext.readAllStandardOutput());
        const QByteArray sha = QCryptographicHash::hash(ReadBytes(path("room.logu")), QCryptographicHash::Sha256).toHex();
        EXPECT_TRUE(summary.contains(QString::fromLatin1(sha))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("AB12345678"))) << summary.toStdString();
    }
}

// Every row of the exports' table (which the window's Save To commands use
// too) is an option of export, writing the file the row's extension rule names.
TEST_F(CliTest, EveryExportOfTheTableIsAnOption)
{
    QTemporaryDir out;
    for (const ExportFormat& format : ExportFormats()) {
        // option + 2 skips the option's two leading dashes, so for example "--csv" names the file
        // "tablecsv", and the format's pathFor rule decides the name actually written.
        const QString chosen = out.filePath(QStringLiteral("table") + QLatin1String(format.option + 2));
        const CliRun run = RunCli({"export", path("room.logu"), QLatin1String(format.option), chosen});
        ASSERT_EQ(run.exitCode, 0) << format.option << "\n" << run.err.toStdString();
        const QString written = format.pathFor(chosen);
        EXPECT_TRUE(QFileInfo(written).isFile()) << written.toStdString();
        EXPECT_TRUE(run.out.contains(QDir::toNativeSeparators(written))) << run.out.toStdString();
    }
}

// A 16-bit BMP as the exports write it: 54 header bytes, rows bottom-up,
// each pixel x-r5-g5-b5; the pixel's 8-bit colour.
QRgb BmpPixel(const QByteArray& bmp, int width, int height, int x, int y)
{
    // BMP rows are padded to a multiple of 4 bytes: 800 pixels give 1600 bytes, already aligned,
    // while 321 pixels would give 642, rounded up to 644.
    const int stride = (width * 2 + 3) & ~3;
    // The file stores the bottom row first, so picture row y lies at file row height − 1 − y.
    const int at = 54 + (height - 1 - y) * stride + x * 2;
    const uint16_t v = uint16_t(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8);
    // Each 5-bit component is shifted left by 3, so full red reads as 248, the value the limit
    // test expects.
    return qRgb(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
}

// The limits given on the command line are drawn in the picture as in the
// window's: dashed lines in channel 1's colour (red) across the plot, and
// nothing else changes.
TEST_F(CliTest, BmpDrawsTheLimitLines)
{
    QTemporaryDir out;
    const int width = 800, height = 600;
    // The two pictures come from the same log at the same size and differ only in --limit, so any
    // changed pixel must belong to a limit line.
    const CliRun plain = RunCli({"export", path("room.logu"), "--bmp", out.filePath("plain.bmp"), "--size", "800x600"});
    const CliRun limited = RunCli({"export", path("room.logu"), "--bmp", out.filePath("limited.bmp"), "--size",
                                   "800x600", "--limit", "1:16:23"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    ASSERT_EQ(limited.exitCode, 0) << limited.err.toStdString();
    const QByteArray a = ReadBytes(out.filePath("plain.bmp"));
    const QByteArray b = ReadBytes(out.filePath("limited.bmp"));
    // 800 pixels × 2 bytes is already a multiple of 4, so the size has no row padding.
    ASSERT_EQ(a.size(), 54 + width * 2 * height);
    ASSERT_EQ(b.size(), a.size());

    // Rows where the pictures differ, and how many pixels each row has in red.
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
        int changed = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb before = BmpPixel(a, width, height, x, y);
            const QRgb after = BmpPixel(b, width, height, x, y);
            if (before == after)
                continue;
            ++changed;
            // Every changed pixel must be the limit line's red, whatever row it lies in.
            EXPECT_EQ(after, qRgb(248, 0, 0)) << "pixel (" << x << ", " << y << ") is no limit line's red";
        }
        // A dashed line across the plot changes a good part of its row.
        if (changed > width / 4)
            rows.push_back(y);
        else
            EXPECT_EQ(changed, 0) << "row " << y;
    }
    // The high limit (23) lies within channel 1's axis (its values run from
    // 20 to 25) and is drawn; the low one (16) lies below it, where no line is.
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(CliTest, OneFailedOutputDoesNotStopTheOthers)
{
    QTemporaryDir out;
    // The CSV cannot be written, but the text export after it must still be done.
    const CliRun run = RunCli({"export", path("room.logu"), "--csv", "/nonexistent/folder/x.csv", "--txt",
                               out.filePath(QStringLiteral("kept.txt"))});
    // A single failed output makes the whole run exit with 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Failed to export to csv file!"))) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("kept.txt"))));
}

// A PDF report onto a full disk used to be cut short, called saved (exit 0)
// and put in the place of the earlier report.
TEST_F(CliTest, PdfOntoAFullDiskExitsWithOneAndKeepsTheEarlierReport)
{
    QTemporaryDir roomy;
    const QString earlierPath = roomy.filePath(QStringLiteral("earlier.pdf"));
    // A report written to roomy storage gives the size the full disk must be made to hold.
    ASSERT_EQ(RunCli({"export", path("room.logu"), "--pdf", earlierPath}).exitCode, 0);
    const QByteArray earlier = ReadBytes(earlierPath);
    ASSERT_TRUE(earlier.startsWith("%PDF-"));

    // Room for the earlier report plus eight pages. Where such a disk cannot be made, the test is
    // skipped.
    testsupport::SmallDisk disk(testsupport::PagesFor(earlier.size()) + 8 * testsupport::DiskPage);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString report = disk.path() + QStringLiteral("report.pdf");
    WriteBytes(report, earlier);
    // With one page left free, the new report cannot fit. The run must fail with the system's
    // no-space reason and leave the earlier bytes in place.
    ASSERT_TRUE(disk.LeaveFree(testsupport::DiskPage));
    const CliRun run = RunCli({"export", path("room.logu"), "--pdf", report});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Failed to save to pdf file!"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("The file %1 cannot be written (No space left on device).").arg(report)))
        << run.err.toStdString();
    EXPECT_EQ(ReadBytes(report), earlier);
}

TEST_F(CliTest, ExcelSaysOnStderrWhenTheLogIsLongerThanASheet)
{
    LogStore store;
    // 65540 records, five more than the expected message says a sheet holds.
    fixtures::FillStore(store, 1, 65540, [](int, uint32_t i) { return float(i % 100); });
    WriteLog(path("long.logu"), store);
    QTemporaryDir out;
    const CliRun run = RunCli({"export", path("long.logu"), "--xls", out.filePath(QStringLiteral("long.xls"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The export still succeeds with exit 0, keeps the newest 65535 records and reports the cut
    // only on stderr.
    EXPECT_TRUE(run.err.contains(QStringLiteral("The sheet holds the newest 65535 of 65540 records.")))
        << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("long.xls"))));
}

}  // namespace
