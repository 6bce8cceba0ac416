// LinkSession over the real transport and timers against the simulator
// program on a pseudo-terminal: every exchange, downloads saved as .logu
// files, a pulled cable, a split answer and spoilt answers. One run of each
// flow (the exchanges, a download, a repeat after a spoilt answer) keeps the
// link's real periods; the others wait on them at half the time.
#include "link/CSerialPort.h"
#include "link/LinkPresenter.h"
#include "link/LinkSession.h"
#include "link/QtLinkTimers.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"

#include "PseudoTerminal.h"
#include "SimOptions.h"
#include "SimulatedLogger.h"
#include "SimulatorProcess.h"
#include "support/FakeLink.h"
#include "support/TestPaths.h"

#include "support/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The tests compare these texts word for word with what the presenter shows.
const QString UnpluggedText = QStringLiteral("The USB cable was unplugged and the connection was broken.");
const QString DownloadDoneText = QStringLiteral("Successfully downloaded all the logs from the logger.");

using coretest::WaitUntil;

// Joins the shown texts into one line for failure output.
std::string Texts(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

class EndToEndTest : public ::testing::Test {
protected:
    // One core application serves the whole suite, which the Qt timers and waits need.
    static void SetUpTestSuite()
    {
        coretest::EnsureCoreApplication();
    }

    void SetUp() override
    {
        // A pseudo-terminal is opened here only to see whether the system offers one; without it
        // every test is skipped.
        loggersim::PseudoTerminal probe;
        std::string why;
        if (!probe.Open(&why))
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
        ASSERT_TRUE(folder.isValid());
        // The trailing slash matters because the log folder path is built onto it.
        programFolder = folder.path() + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(logFolder()));
        // Bytes the transport receives are handed to the session.
        transport.SetReceiver(&session);
    }

    void TearDown() override
    {
        // The transport is declared before the session, so it is destroyed after it. Dropping the
        // receiver here stops it passing bytes to a session already gone.
        transport.SetReceiver(nullptr);
    }

    // The link's periods at half their length: for the runs that only wait
    // for a time-out or the end of a stream. Chosen before the first command.
    void UseHalfPeriods()
    {
        // The swap only redirects later StartTimer and StopTimer calls, so a timer already running
        // on the real set would stay there.
        timers.inUse = &halfTimers;
    }

    // Hands the session's timers to the real-period or the half-period set.
    struct ChosenTimers : ILinkTimers {
        explicit ChosenTimers(ILinkTimers* first) : inUse(first) {}
        void StartTimer(int id, int milliseconds) override { inUse->StartTimer(id, milliseconds); }
        void StopTimer(int id) override { inUse->StopTimer(id); }
        // inUse starts at the real-period set and is changed only by UseHalfPeriods.
        ILinkTimers* inUse;
    };

    void StartSimulator(const QStringList& args)
    {
        QString error;
        // The simulator program is started with these arguments. Its pseudo-terminal device
        // becomes the only port the fake directory lists, so Connect finds it.
        ASSERT_TRUE(sim.Start(QString::fromLocal8Bit(testpaths::simulator()), args, &error)) << error.toStdString();
        ports.devices = {sim.device()};
    }

    void ConnectLogger()
    {
        session.Connect();
        // On time-out, the messages shown so far are printed.
        ASSERT_TRUE(WaitUntil([&] { return session.connected(); })) << Texts(messages.messages);
    }

    // Runs a command and waits for the message it ends with.
    QString MessageAfter(const std::function<void()>& command, int timeoutMs = 5000)
    {
        // Counting first means the first message added after the command is returned, not an older
        // one.
        const qsizetype before = messages.messages.size();
        command();
        // On time-out a fixed text is returned, so the comparison fails with readable output.
        if (!WaitUntil([&] { return messages.messages.size() > before; }, timeoutMs))
            return QStringLiteral("(no message)");
        return messages.messages.at(before);
    }

    void ReadSetupAndWait()
    {
        // setupValuesShown rises each time the panes show read setup values.
        const int before = panes.setupValuesShown;
        session.ReadSetup();
        ASSERT_TRUE(WaitUntil([&] { return panes.setupValuesShown > before; })) << Texts(messages.messages);
    }

    QString logFolder() const { return LogFolderPath(programFolder); }
    QString logFilePath(const QString& name) const { return logFolder() + name; }

    QTemporaryDir folder;
    QString programFolder;
    LogStore store;
    // Declaration order is construction order. The store comes before the document, the transport,
    // timers and ports before the session, and the session and document before the presenter.
    LogDocument document{store};
    CSerialPort transport;
    // These callbacks reach the session, which is declared later. They only run once a timer
    // fires, after construction. The first argument is 1.0 for the real set and 0.5 for the half
    // set.
    QtLinkTimers realTimers{1.0, [this](int id) { session.OnLinkTimer(id); }};
    QtLinkTimers halfTimers{0.5, [this](int id) { session.OnLinkTimer(id); }};
    ChosenTimers timers{&realTimers};
    fakelink::RecordingMessageSink messages;
    fakelink::FakePaneActions panes;
    fakelink::RecordingPrompts prompts;
    fakelink::FakePortDirectory ports;
    LinkSession session{transport, timers, ports};
    LinkPresenter presenter{session, document, programFolder, messages, panes, prompts};
    loggersim::SimulatorProcess sim;
};

TEST_F(EndToEndTest, ConnectsReadsAndWritesTheSetupSetsTheClockAndErases)
{
    // The simulator gets twenty records, a name and a ten-character id.
    StartSimulator({"--records", "20", "--name", "WAREHOUSE A", "--id", "TV12345678"});
    ConnectLogger();
    // The id is ten bytes with no terminator, so it is compared as a 10-byte array.
    EXPECT_EQ(QByteArray(session.config().loggerId, 10), "TV12345678");
    EXPECT_STREQ(session.config().loggerName, "WAREHOUSE A");
    EXPECT_EQ(session.config().channelCount, 2);
    EXPECT_EQ(panes.setupPaneShown, 1);
    // None of these exchanges shows the progress display.
    EXPECT_FALSE(messages.progressShown);

    ReadSetupAndWait();
    // Without --interval the simulator logs every 60 seconds, and its count matches the --records
    // given.
    EXPECT_EQ(session.config().logInterval, 60u);
    EXPECT_EQ(session.config().logCount, 20u);
    EXPECT_EQ(QByteArray(session.config().model, 6), "SIM-01");

    // These changes live in the session's config and reach the logger only through WriteSetup.
    session.config().SetLoggerName(QStringLiteral("FREEZER 2"));
    session.config().SetLogInterval(120);
    session.config().SetChannelOffset(0, QStringLiteral("-1.5"));
    session.config().SetStartMode(QStringLiteral("Delay"));
    session.config().SetStartDelay(QStringLiteral("30"));
    EXPECT_EQ(MessageAfter([&] { session.WriteSetup(); }),
              QStringLiteral("Successfully to set new configuration to the logger."));

    // This name is set locally and never written, so the next read must replace it with the
    // logger's name.
    session.config().SetLoggerName(QStringLiteral("not sent"));
    ReadSetupAndWait();
    EXPECT_STREQ(session.config().loggerName, "FREEZER 2");
    EXPECT_EQ(session.config().logInterval, 120u);
    EXPECT_FLOAT_EQ(session.config().channelOffset[0], -1.5f);
    // "Delay" reads back as start mode 1, with the delay of 30.
    EXPECT_EQ(session.config().startMode, 1);
    EXPECT_EQ(session.config().startDelay, 30);

    EXPECT_EQ(MessageAfter([&] { session.SetClock(); }), QStringLiteral("Successfully set the logger time."));
    // Erasing is started through the presenter rather than directly on the session.
    EXPECT_EQ(MessageAfter([&] { presenter.EraseAll(); }),
              QStringLiteral("Successfully to delete all the logs from the logger."));
    ReadSetupAndWait();
    // After erasing, the logger reports no records.
    EXPECT_EQ(session.config().logCount, 0u);

    EXPECT_TRUE(session.connected());
    EXPECT_FALSE(messages.progressShown);
    EXPECT_FALSE(messages.messages.contains(UnpluggedText));
}

struct DownloadCase {
    const char* name;
    uint8_t type;
    int channels;
    bool realPeriods;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class EndToEndDownloadTest : public EndToEndTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(EndToEndDownloadTest, Downloads500RecordsIntoASavedLog)
{
    const DownloadCase& c = GetParam();
    // Only the temperature-and-humidity run keeps the real periods.
    if (!c.realPeriods)
        UseHalfPeriods();
    // The logger of the type under test holds 500 records starting 2011-03-09 08:44:44.
    StartSimulator({"--type", QString::number(c.type), "--records", "500", "--start", "20110309084444"});
    ConnectLogger();
    presenter.Download();
    // The whole download and save get fifteen seconds. The dialog texts are printed on failure.
    ASSERT_TRUE(WaitUntil([&] { return messages.dialogTexts.contains(DownloadDoneText); }, 15000))
        << Texts(messages.dialogTexts);
    // No command is left pending, and the dialog's buttons are enabled again.
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    ASSERT_GE(messages.dialogTexts.size(), 2);
    EXPECT_TRUE(messages.dialogTexts.at(1).startsWith(QLatin1String("Downloading data from the logger: ")))
        << Texts(messages.dialogTexts);

    // The download must have saved exactly one .logu file, and the store names it as the current
    // log.
    const QStringList saved = QDir(logFolder()).entryList({QStringLiteral("*.logu")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1) << Texts(saved);
    EXPECT_EQ(store.currentLogPath, logFilePath(saved.first()));

    // What the file holds must be what the logger holds.
    loggersim::SimSettings settings;
    settings.type = c.type;
    settings.records = 500;
    ASSERT_TRUE(loggersim::ParseTimestamp("20110309084444", settings.start));
    const loggersim::SimulatedLogger logger(settings);

    auto log = std::make_unique<LogStore>();
    const LogReadResult read = ReadLogFile(logFilePath(saved.first()), *log);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    ASSERT_EQ(log->recordCount, 500u);
    EXPECT_EQ(log->channelCount, uint32_t(c.channels));
    EXPECT_EQ(QByteArray(log->loggerId, 10), "SIM0000001");
    EXPECT_STREQ(log->loggerName, "SIM LOGGER");
    EXPECT_EQ(QByteArray(log->timestamp(0), 14), "20110309084444");
    // The last record is 499 intervals of 60 s after the first: 29940 s, or 8 h 19 min. So
    // 08:44:44 becomes 17:03:44.
    EXPECT_EQ(QByteArray(log->timestamp(499), 14), "20110309170344");
    for (uint32_t i = 0; i < 500; i += 7) {
        // Every seventh record is checked. Reading returns tenths, so it is divided by 10 to match
        // the decoded value.
        ASSERT_FLOAT_EQ(log->value[1][i], float(logger.Reading(1, int(i)) / 10.0)) << i;
        if (c.channels == 2) {
            ASSERT_FLOAT_EQ(log->value[2][i], float(logger.Reading(2, int(i)) / 10.0)) << i;
            // The dew point lies below the air temperature at any humidity under 100 %.
            ASSERT_TRUE(std::isfinite(log->value[3][i]) && log->value[3][i] < log->value[1][i]) << i;
        }
    }
}

// Type 1 has two channels and keeps the real periods; type 2 has one channel and runs at half
// periods.
INSTANTIATE_TEST_SUITE_P(Loggers, EndToEndDownloadTest,
                         ::testing::Values(DownloadCase{"TemperatureAndHumidity", 1, 2, true},
                                           DownloadCase{"TemperatureOnly", 2, 1, false}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

TEST_F(EndToEndTest, APulledCableWhileIdleEndsTheConnection)
{
    // The simulator hangs up after answering the identify command.
    StartSimulator({"--fault", "hangup-after-identify"});
    ConnectLogger();
    ASSERT_TRUE(WaitUntil([&] { return messages.messages.contains(UnpluggedText); })) << Texts(messages.messages);
    EXPECT_FALSE(session.connected());
    ASSERT_FALSE(panes.loggerButtons.empty());
    // The last state given to the logger buttons disables them.
    EXPECT_FALSE(panes.loggerButtons.back());
    // The unplugged message is shown exactly once.
    EXPECT_EQ(messages.messages.count(UnpluggedText), 1);
}

// On the real periods: the halves come far apart (beyond the 200 ms of
// silence that ends a chunk, so each is a chunk of its own), and the repeat
// comes long after both.
TEST_F(EndToEndTest, ASplitAnswerIsDroppedAndTheRepeatSucceeds)
{
    // The simulator splits its answer to S once, with the two halves 800 ms apart.
    StartSimulator({"--fault", "split", "--fault-on", "S", "--fault-times", "1", "--split-pause", "800"});
    ConnectLogger();
    QElapsedTimer clock;
    clock.start();
    ReadSetupAndWait();
    // Both halves were ignored; the answer came to the repeat 2000 ms later.
    EXPECT_GE(clock.elapsed(), LinkSession::RepeatPeriodMs);
    // Exactly one repeat was spent.
    EXPECT_EQ(session.retriesLeft(), LinkSession::Repeats - 1);
    // No message was shown: the repeat's answer ended the read without any failure.
    EXPECT_TRUE(messages.messages.isEmpty()) << Texts(messages.messages);
}

struct SpoiltCase {
    const char* name;
    QStringList simulator;
    void (*command)(LinkSession&);
    const char* message;
};

void PrintTo(const SpoiltCase& c, std::ostream* out) { *out << c.name; }

class EndToEndSpoiltTest : public EndToEndTest, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(EndToEndSpoiltTest, ReportsTheFailureAndStaysConnected)
{
    const SpoiltCase& c = GetParam();
    // These runs only wait for an answer or a time-out, so they use the half periods.
    UseHalfPeriods();
    StartSimulator(c.simulator);
    ConnectLogger();
    EXPECT_EQ(MessageAfter([&] { c.command(session); }), QString::fromLatin1(c.message));
    EXPECT_TRUE(session.connected());
}

// --fault-on names the command character whose answer the simulator spoils, and each case gives
// the message the session must end with. An answer with a bad checksum is not taken, so setting
// the clock ends on its time-out message.
INSTANTIATE_TEST_SUITE_P(
    Faults, EndToEndSpoiltTest,
    ::testing::Values(
        SpoiltCase{"ReadSetupOfWrongLength", {"--fault", "wrong-length", "--fault-on", "S"}, [](LinkSession& s) { s.ReadSetup(); },
                   "An error occured when reading configuration from the logger. Please try again."},
        SpoiltCase{"SetClockRefused", {"--fault", "status0", "--fault-on", "["}, [](LinkSession& s) { s.SetClock(); },
                   "Failed to synchronize time to the logger."},
        SpoiltCase{"SetClockAnswerWithBadChecksum", {"--fault", "bad-checksum", "--fault-on", "["},
                   [](LinkSession& s) { s.SetClock(); }, "Failed to set time to ther logger: time out."},
        SpoiltCase{"EraseRefused", {"--fault", "status0", "--fault-on", "Y"}, [](LinkSession& s) { s.EraseAll(); },
                   "An error occured. Please try again."}),
    [](const ::testing::TestParamInfo<SpoiltCase>& info) { return std::string(info.param.name); });

TEST_F(EndToEndTest, AWriteRefusedByTheLoggerIsReported)
{
    StartSimulator({"--fault", "status0", "--fault-on", "U"});
    ConnectLogger();
    ReadSetupAndWait();  // a valid interval to send
    EXPECT_EQ(MessageAfter([&] { session.WriteSetup(); }),
              QStringLiteral("Failed to set new configuration to the logger. Please try it again."));
}

TEST_F(EndToEndTest, AnIdentifyAnswerWithFailedStatusLeavesItUnconnected)
{
    // The identify answer carries a failed status. Connect goes through MessageAfter because
    // ConnectLogger would wait for a connection that never comes.
    StartSimulator({"--fault", "status0", "--fault-on", "Q"});
    EXPECT_EQ(MessageAfter([&] { session.Connect(); }),
              QStringLiteral("An error occured when connecting to the logger. Please try again."));
    EXPECT_FALSE(session.connected());
}

}  // namespace
