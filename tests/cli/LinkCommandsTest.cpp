// tessaview-cli ports, setup, download, clock and erase against the simulator
// program: outputs, saved logs and exit codes.
#include "PseudoTerminal.h"
#include "SimulatorProcess.h"

#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "support/SmallDisk.h"
#include "support/TestPaths.h"

#include "support/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace {

// Runs the command-line program, built with halved link time-outs, as a child process against the
// logger simulator, which serves on a pseudo-terminal. Each test checks the program's texts, exit
// codes and the logs it saves. TESSAVIEW_PORTS in the child's environment names the candidate
// devices, by default only the simulator's device, so --port can pick one by path or by number.
// Each test starts the simulator with the options it needs, runs one or more commands through Run,
// and reads any saved file back with ReadLogFile. Two parameterised suites share the fixture: one
// spoils the download stream in set ways, the other drives commands into failures that exit with
// 1.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class LinkCommandsTest : public ::testing::Test {
protected:
    // Runs once before all tests of this fixture, and also for the two parameterised suites
    // derived from it.
    static void SetUpTestSuite()
    {
        coretest::EnsureCoreApplication();
    }

    // The probe is opened and dropped only to learn whether this machine can give a
    // pseudo-terminal at all. Where it cannot, each test of the fixture is skipped before its body
    // runs, rather than failed.
    void SetUp() override
    {
        loggersim::PseudoTerminal probe;
        std::string why;
        if (!probe.Open(&why))
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }

    void StartSimulator(const QStringList& args)
    {
        QString error;
        // Run later reads sim.device() to fill TESSAVIEW_PORTS, so the simulator must be started
        // before any command that needs it.
        ASSERT_TRUE(sim.Start(QString::fromLocal8Bit(testpaths::simulator()), args, &error)) << error.toStdString();
    }

    CliRun Run(const QStringList& args, const QString& ports = QString())
    {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A null ports argument means the simulator's device alone. An explicit string replaces
        // it, even one that names several devices separated by ':'.
        env.insert(QStringLiteral("TESSAVIEW_PORTS"), ports.isNull() ? sim.device() : ports);
        cli.setProcessEnvironment(env);
        // The link's time-outs at half their length; its real periods are
        // covered by the link's own end-to-end tests.
        cli.start(QString::fromLocal8Bit(testpaths::cliHalfPeriods()), args);
        CliRun run;
        // A child still running after 60 seconds is killed and waited for, and the run returns
        // exitCode -1 with empty texts.
        if (!cli.waitForFinished(60000)) {
            cli.kill();
            cli.waitForFinished();
            return run;
        }
        // A crash also gives -1, so it cannot be mistaken for any of the exit codes 0, 1 or 2 the
        // tests expect.
        run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        run.out = QString::fromUtf8(cli.readAllStandardOutput());
        run.err = QString::fromUtf8(cli.readAllStandardError());
        return run;
    }

    loggersim::SimulatorProcess sim;
};

// Builds the text printed beside a failed expectation: the exit code, then both streams exactly as
// they came, joined with no separator of their own.
std::string Show(const CliRun& run)
{
    return ("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "stderr:\n" + run.err).toStdString();
}

TEST_F(LinkCommandsTest, PortsListsTheVariableFirstAndNumbered)
{
    // The listing follows the variable's order, 71 before 70, not any sorted order.
    const CliRun run = Run({"ports"}, QStringLiteral("/dev/pts/71:/dev/pts/70"));
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    // Each device's line, then an indented line for each detail it has.
    const QStringList all = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Detail lines begin with six spaces; dropping them leaves one line per device, numbered from
    // 1 in a field two wide.
    QStringList lines;
    for (const QString& line : all)
        if (!line.startsWith(QLatin1String("      ")))
            lines << line;
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], " 1  /dev/pts/71");
    EXPECT_EQ(lines[1], " 2  /dev/pts/70");
    ASSERT_GE(all.size(), 2);
    // all[1] is the first detail line under device 1, and it tells where that device came from.
    EXPECT_EQ(all[1], "      Kind:           named in TESSAVIEW_PORTS");
    // Named devices are candidates: a built-in serial port is not offered beside them.
    EXPECT_FALSE(run.out.contains(QLatin1String("/dev/ttyS"))) << Show(run);
}

TEST_F(LinkCommandsTest, WithoutPortTheOnlyCandidateIsUsedAndSeveralAreListed)
{
    StartSimulator({"--records", "3"});
    // The machine's own serial ports (/dev/ttyS0 here) do not stand in the way.
    CliRun run = Run({"clock"});
    EXPECT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_EQ(run.out, "Successfully set the logger time.\n");

    // The second name does not exist, yet it still counts as a candidate, so the command refuses
    // to choose and lists both with their numbers.
    run = Run({"clock"}, sim.device() + QStringLiteral(":/dev/tessaview-missing"));
    EXPECT_NE(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("Several devices were found; name one with --port:"))) << Show(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral(" 1  ") + sim.device())) << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String(" 2  /dev/tessaview-missing"))) << Show(run);
}

TEST_F(LinkCommandsTest, SetupPrintsThePaneAndWritesChangedFields)
{
    StartSimulator({"--records", "12"});
    // --port 1 picks the first candidate by its number. The simulator was given 12 records, hence
    // Log Count 12.
    CliRun run = Run({"setup", "--port", "1"});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    for (const char* line : {"Configuration", "  1. Name                SIM LOGGER",
                             "  2. Type.               Temperature and Humidity Logger",
                             "  4. Serial No.          SIM0000001", "  6. Log Count           12",
                             "  7. Memory Capacity     43690", "  8. Temperature Unit    C", "Start Mode",
                             "  1. Start Mode          No delay", "Threshold", "  1. Ch1 High            30",
                             "Offset", "  1. CH1 Offset          0.0"})
        EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << Show(run);

    // --set takes its value either as the next argument or after '='. The pane printed after the
    // success line shows each changed field with its new value.
    run = Run({"setup", "--port", sim.device(), "--set", "name=BLAST CHILLER 1", "--set=interval=300",
               "--set", "unit=F", "--set", "offset1=-1.5", "--set", "high1=-18", "--set", "startmode=delay",
               "--set", "delay=600"});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.startsWith(QLatin1String("Successfully to set new configuration to the logger.\n")))
        << Show(run);
    for (const char* line : {"  1. Name                BLAST CHILLER 1", "  5. LOG Interval(s)     300",
                             "  8. Temperature Unit    F", "  1. CH1 Offset          -1.5",
                             "  1. Ch1 High            -18", "  1. Start Mode          Delay",
                             "  2. Delay/Timer         600"})
        EXPECT_TRUE(run.out.contains(QLatin1String(line))) << line << "\n" << Show(run);
}

TEST_F(LinkCommandsTest, DownloadSavesTheLogInTheFolder)
{
    StartSimulator({"--type", "2", "--records", "90", "--start", "20110309084444", "--name", "DOCK"});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const CliRun run = Run({"download", "--port", sim.device(), "--folder", folder.path()});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.contains(QLatin1String("Successfully downloaded all the logs from the logger.\n"))) << Show(run);

    // The file is named after the logger and the time of the last record. 90 records a minute
    // apart from 08:44:44 end 89 minutes later, at 10:13:44, hence _1013.
    const QString path = folder.path() + QStringLiteral("/Logfiles/DOCK_20110309_1013.logu");
    EXPECT_TRUE(run.out.contains(QStringLiteral("Saved: ") + path)) << Show(run);
    auto log = std::make_unique<LogStore>();
    // The saved file must read back as a valid log with the record and channel counts the
    // simulator was given.
    ASSERT_TRUE(ReadLogFile(path, *log).ok());
    EXPECT_EQ(log->recordCount, 90u);
    EXPECT_EQ(log->channelCount, 1u);
}

// A download into a folder on a full disk: 3000 records make a file of
// 78 046 bytes, and a disk of 64 KiB used to take the first 65 536 of them
// while the command said "Saved:" and exited 0.
TEST_F(LinkCommandsTest, DownloadIntoAFullDiskSavesNothingAndSaysWhy)
{
    testsupport::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    StartSimulator({"--records", "3000", "--start", "20261210090000", "--interval", "60", "--name", "ROOM"});
    const CliRun run = Run({"download", "--port", sim.device(), "--folder", disk.path()});
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    // disk.path() ends with its own separator, so Logfiles is appended without one. The last of
    // 3000 records comes 2999 minutes after the 09:00 start, two days on at 10:59, hence _1059.
    const QString path = disk.path() + QStringLiteral("Logfiles/ROOM_20261212_1059.logu");
    EXPECT_TRUE(run.out.contains(QStringLiteral("All the logs have been downloaded. But the data cannot be saved into ") +
                                 path + QStringLiteral(".\nReason: No space left on device.\n")))
        << Show(run);
    EXPECT_FALSE(run.out.contains(QLatin1String("Saved:"))) << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("No log file was saved."))) << Show(run);
    // QDir::Hidden lists hidden files too, so a temporary file left over from the failed write
    // would show up here as well.
    EXPECT_EQ(QDir(disk.path() + QStringLiteral("Logfiles")).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "no partial file left behind";
}

TEST_F(LinkCommandsTest, ClockAndEraseReportTheirResult)
{
    StartSimulator({"--records", "5"});
    CliRun run = Run({"clock", "--port", sim.device()});
    EXPECT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_EQ(run.out, "Successfully set the logger time.\n");

    run = Run({"erase", "--port", sim.device()});
    // Without --yes the command is wrong usage and erases nothing, as the count of 5 read next
    // shows.
    EXPECT_EQ(run.exitCode, 2) << "erase needs --yes\n" << Show(run);
    EXPECT_TRUE(run.err.contains(QLatin1String("--yes")));
    EXPECT_TRUE(Run({"setup", "--port", sim.device()}).out.contains(QLatin1String("6. Log Count           5")));

    run = Run({"erase", "--port", sim.device(), "--yes"});
    EXPECT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_EQ(run.out, "Successfully to delete all the logs from the logger.\n");
    // Reading the pane again after erasing shows that the logger itself was emptied, not only that
    // a success text was printed.
    EXPECT_TRUE(Run({"setup", "--port", sim.device()}).out.contains(QLatin1String("6. Log Count           0")));
}

// Line faults on a real line. The simulator holds 500 records, sent as 13
// packets of 40 (346 bytes each; the last holds 20) from 2011-03-09 08:44:44,
// one a minute, and spoils its download stream. The command keeps only the
// whole packets before the fault, names the file after the last of their
// records, says where the stream broke, and exits with 1.
struct StreamFaultCase {
    // Test name, used by gtest and by PrintTo.
    const char* name;
    // Arguments appended after --fault when the simulator starts.
    QStringList fault;
    int exitCode;
    const char* message;
    const char* file;  // "" when nothing may be saved
    // Number of records the saved file must hold; 0 when no file may be saved.
    uint32_t records;
};

// Lets gtest print a case by its name when a test fails, instead of dumping the struct's bytes.
void PrintTo(const StreamFaultCase& c, std::ostream* out) { *out << c.name; }

// Inherits the fixture's SetUp, so these cases are also skipped where no pseudo-terminal exists.
class LinkCommandsStreamTest : public LinkCommandsTest, public ::testing::WithParamInterface<StreamFaultCase> {};

TEST_P(LinkCommandsStreamTest, DownloadKeepsTheWholePacketsBeforeTheFault)
{
    const StreamFaultCase& c = GetParam();
    // --fault-on W aims the fault at the simulator's reply to that command, which is the download
    // stream these cases spoil.
    StartSimulator(QStringList{"--records", "500", "--start", "20110309084444", "--name", "ROOM", "--fault-on", "W",
                               "--fault"}
                   + c.fault);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const CliRun run = Run({"download", "--port", sim.device(), "--folder", folder.path()});
    EXPECT_EQ(run.exitCode, c.exitCode) << Show(run);
    EXPECT_TRUE(run.out.contains(QLatin1String(c.message))) << Show(run);

    const QStringList saved = QDir(folder.path() + QStringLiteral("/Logfiles")).entryList(QDir::Files);
    // An empty file name means the command must save nothing: no file in Logfiles and no Saved:
    // line.
    if (QByteArray(c.file).isEmpty()) {
        EXPECT_TRUE(saved.isEmpty()) << saved.join(' ').toStdString();
        EXPECT_FALSE(run.out.contains(QLatin1String("Saved:"))) << Show(run);
        return;
    }
    ASSERT_EQ(saved, QStringList{QString::fromLatin1(c.file)}) << Show(run);
    const QString path = folder.path() + QStringLiteral("/Logfiles/") + QString::fromLatin1(c.file);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Saved: ") + path)) << Show(run);
    auto log = std::make_unique<LogStore>();
    ASSERT_TRUE(ReadLogFile(path, *log).ok());
    ASSERT_EQ(log->recordCount, c.records);
    // Every record kept is the logger's own: one a minute from the first.
    const QDateTime first(QDate(2011, 3, 9), QTime(8, 44, 44));
    // Comparing each timestamp with first + 60·i seconds catches records that were shifted,
    // doubled or taken from the damaged packet. std::string copies exactly 14 characters from the
    // pointer, and the assertion stops at the first mismatch.
    for (uint32_t i = 0; i < c.records; ++i)
        ASSERT_EQ(std::string(log->timestamp(i), 14),
                  first.addSecs(60 * qint64(i)).toString(QStringLiteral("yyyyMMddHHmmss")).toStdString())
            << "record " << i;
}

// Counted from the stream's start in packets of 346 bytes, packet 3 spans bytes 692 to 1037 and
// packet 13 starts at byte 4152. So bytes 713 and 720 fall in packet 3, byte 4300 falls in packet
// 13, and bytes 12 and 20 fall inside packet 1. Each file is named after the last record kept: 40
// records end at 09:23, 80 at 10:03, 480 at 16:43 and all 500 at 17:03. The last case still exits
// with 0 and keeps every record.
INSTANTIATE_TEST_SUITE_P(
    Faults, LinkCommandsStreamTest,
    ::testing::Values(
        StreamFaultCase{"StalledAfterTwelveBytes", {"stall-after-bytes=12"}, 1,
                        "No logs could be downloaded from the logger.\n"
                        "The download ended after 12 bytes, in the middle of the first packet; no records were "
                        "kept. Download again.\n",
                        "", 0},
        StreamFaultCase{"PulledAfterTwentyBytes", {"hangup-after-bytes=20"}, 1,
                        "No logs could be downloaded from the logger.\n"
                        "The download ended after 20 bytes, in the middle of the first packet; no records were "
                        "kept. Download again.\n"
                        "The USB cable was unplugged and the connection was broken.\n",
                        "", 0},
        // Bit 4 of the first record of packet 3: its second 44 becomes 60.
        StreamFaultCase{"FlippedBitInPacketThree", {"flip-bit=713:4"}, 1,
                        "Only part of the logs could be downloaded from the logger.\n"
                        "Packet 3 of 13 was damaged on the line; 80 records from the 2 packets before it were "
                        "kept. Download again.\n",
                        "ROOM_20110309_1003.logu", 80},
        // Bit 2 of the same record's second: 44 becomes 40, a real time.
        StreamFaultCase{"FlippedBitThatStillMakesADate", {"flip-bit=713:2"}, 1,
                        "Packet 3 of 13 was damaged on the line; 80 records from the 2 packets before it were "
                        "kept. Download again.\n",
                        "ROOM_20110309_1003.logu", 80},
        StreamFaultCase{"LostByteInPacketThree", {"drop-byte=720"}, 1,
                        "Only part of the logs could be downloaded from the logger.\n"
                        "Packet 3 of 13 does not begin or end as a packet does: bytes were lost or garbled on the "
                        "line; 80 records from the 2 packets before it were kept. Download again.\n",
                        "ROOM_20110309_1003.logu", 80},
        StreamFaultCase{"LostByteInTheLastPacket", {"drop-byte=4300"}, 1,
                        "The download ended in the middle of packet 13 of 13; 480 records from the 12 packets "
                        "before it were kept. Download again.\n",
                        "ROOM_20110309_1643.logu", 480},
        StreamFaultCase{"EmptyPacketTwo", {"empty-packet=2"}, 1,
                        "Only part of the logs could be downloaded from the logger.\n"
                        "The stream held an empty packet at packet 2 of 13; the records after it were not taken.\n",
                        "ROOM_20110309_0923.logu", 40},
        StreamFaultCase{"ChecksumsOfAnotherRule", {"other-checksums"}, 0,
                        "Successfully downloaded all the logs from the logger.\n", "ROOM_20110309_1703.logu", 500}),
    [](const ::testing::TestParamInfo<StreamFaultCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    // Test name, used by gtest and by PrintTo.
    const char* name;
    QStringList simulator;  // empty: no simulator
    QStringList command;    // DEVICE stands for the simulator's device, FOLDER for a new folder
    // Text that must appear on stdout or stderr.
    const char* message;
};

// Lets gtest print a case by its name when a test fails, instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LinkCommandsFailureTest : public LinkCommandsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LinkCommandsFailureTest, PrintsTheMessageAndExitsWithOne)
{
    const FailureCase& c = GetParam();
    // Cases without simulator options start no simulator, so the command finds no logger behind
    // the port it names.
    if (!c.simulator.isEmpty())
        StartSimulator(c.simulator);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList command = c.command;
    // Placeholders are replaced inside each argument. The cases that start no simulator do not use
    // DEVICE.
    command.replaceInStrings(QStringLiteral("DEVICE"), sim.device());
    command.replaceInStrings(QStringLiteral("FOLDER"), folder.path());
    const CliRun run = Run(command);
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    // The message is looked for in both streams joined, since a case does not say which stream
    // carries it.
    EXPECT_TRUE((run.out + run.err).contains(QLatin1String(c.message))) << Show(run);
}

// NoSuchDeviceNumber asks for device 7 while only one device is named. IntervalTooShort is refused
// with 1, not treated as wrong usage, and it runs against a started simulator.
// CablePulledDuringTheDownload hangs up right after identification with no records, and still ends
// in the download's no-logs message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkCommandsFailureTest,
    ::testing::Values(
        FailureCase{"NoSuchDevice", {}, {"clock", "--port", "/dev/tessaview-missing"}, "Failed to connect to the logger.."},
        FailureCase{"NoSuchDeviceNumber", {}, {"clock", "--port", "7"}, "There is no device 7"},
        FailureCase{"ClockRefused", {"--fault", "status0", "--fault-on", "["}, {"clock", "--port", "DEVICE"},
                    "Failed to synchronize time to the logger."},
        FailureCase{"SetupReadOfWrongLength", {"--fault", "wrong-length", "--fault-on", "S"},
                    {"setup", "--port", "DEVICE"},
                    "An error occured when reading configuration from the logger. Please try again."},
        FailureCase{"WriteRefused", {"--fault", "status0", "--fault-on", "U"},
                    {"setup", "--port", "DEVICE", "--set", "interval=120"},
                    "Failed to set new configuration to the logger. Please try it again."},
        FailureCase{"IntervalTooShort", {"--records", "1"}, {"setup", "--port", "DEVICE", "--set", "interval=1"},
                    "The configuration is invalid. Please check it."},
        FailureCase{"CablePulledDuringTheDownload", {"--fault", "hangup-after-identify", "--records", "0"},
                    {"download", "--port", "DEVICE", "--folder", "FOLDER"},
                    "No logs could be downloaded from the logger.\n"
                    "The USB cable was unplugged and the connection was broken."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A logger's name (here with an escape sequence that would turn the terminal
// red) reaches the terminal escaped in every command that shows it.
TEST_F(LinkCommandsTest, TextsFromTheLoggerReachTheTerminalEscaped)
{
    // name holds a real escape character. shown is the same text with that byte written out as
    // \x1b, which is how every command must print it.
    const QString name = QStringLiteral("A\x1b[31mB");
    const QString shown = QStringLiteral("A\\x1b[31mB");
    StartSimulator({"--name", name, "--records", "3", "--start", "20110309084444"});
    // Fails if any ESC or carriage return is left in either stream.
    auto noControls = [](const CliRun& run) {
        return !(run.out + run.err).contains(QChar(0x1b)) && !(run.out + run.err).contains(QChar('\r'));
    };

    CliRun run = Run({"setup", "--port", sim.device()});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.contains("  1. Name                " + shown + "\n")) << Show(run);
    EXPECT_TRUE(noControls(run)) << Show(run);

    // The name is no file name: the log is saved under a stand-in name, and
    // the message naming the file it could not use shows the name escaped.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    run = Run({"download", "--port", sim.device(), "--folder", folder.path()});
    // The raw name cannot be used as a file name, so the download exits with 1 even though the log
    // is saved under the default name.
    EXPECT_EQ(run.exitCode, 1) << Show(run);
    EXPECT_TRUE(run.out.contains("The file name is invalid: " + folder.path() + "/Logfiles/" + shown
                                 + "_20110309_0846.logu."))
        << Show(run);
    // 3 records a minute apart from 08:44:44 end at 08:46:44, hence _0846.
    const QString saved = folder.path() + QStringLiteral("/Logfiles/default_20110309_0846.logu");
    EXPECT_TRUE(run.out.contains("Saved: " + saved)) << Show(run);
    EXPECT_TRUE(noControls(run)) << Show(run);

    // info reads the saved file, so the name stored in it must also be escaped on the way out.
    run = Run({"info", saved});
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.contains("Logger name:   " + shown + "\n")) << Show(run);
    EXPECT_TRUE(noControls(run)) << Show(run);

    // The device name from the environment carries an OSC sequence ended by BEL. The listing must
    // escape both the ESC and the BEL byte.
    run = Run({"ports"}, QStringLiteral("/dev/pts/70\x1b]0;owned\x07"));
    ASSERT_EQ(run.exitCode, 0) << Show(run);
    EXPECT_TRUE(run.out.startsWith(" 1  /dev/pts/70\\x1b]0;owned\\x07\n")) << Show(run);
    EXPECT_FALSE(run.out.contains(QChar(0x07))) << Show(run);
    EXPECT_TRUE(noControls(run)) << Show(run);
}

TEST_F(LinkCommandsTest, WrongUsageExitsWithTwoBeforeTouchingTheLogger)
{
    // Each case names a device that is never opened and must fail with 2 before any connection
    // message. The cases are: an unknown field; high1=300; unit K; a field without '='; --set with
    // no value; --port with no value; an extra argument; an unknown option.
    const std::vector<QStringList> cases = {
        {"setup", "--port", "/dev/pts/70", "--set", "colour=red"},
        {"setup", "--port", "/dev/pts/70", "--set", "high1=300"},
        {"setup", "--port", "/dev/pts/70", "--set", "unit=K"},
        {"setup", "--port", "/dev/pts/70", "--set", "interval"},
        {"setup", "--port", "/dev/pts/70", "--set"},
        {"download", "--port"},
        {"download", "--port", "/dev/pts/70", "extra"},
        {"ports", "--bogus"},
    };
    for (const QStringList& args : cases) {
        const CliRun run = Run(args, QStringLiteral("/dev/pts/70"));
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString() << "\n" << Show(run);
        EXPECT_FALSE(run.err.contains(QLatin1String("Connecting to the logger"))) << args.join(' ').toStdString();
    }
    // The nine-character id is also refused with 2 before connecting, but its text is the
    // configuration message rather than the usage text.
    const CliRun shortId = Run({"setup", "--port", "/dev/pts/70", "--set", "id=123456789"}, "/dev/pts/70");
    EXPECT_EQ(shortId.exitCode, 2);
    EXPECT_TRUE(shortId.err.contains(
        QLatin1String("Failed to synchronize configuration to the logger: The SN must includes 10 characters.")))
        << Show(shortId);
}

}  // namespace
