// Two loggers downloaded at once by two LinkSessions in one process, each
// over its own serial transport and timers against its own simulator, with
// no window, no document and no text: only the values the sessions report.
#include "link/CSerialPort.h"
#include "link/LinkSession.h"
#include "link/QtLinkTimers.h"

#include "SimOptions.h"
#include "SimulatedLogger.h"
#include "PseudoTerminal.h"
#include "SimulatorProcess.h"
#include "support/CoreTestSupport.h"
#include "support/FakeLink.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// One logger's link: the session and what it reported.
struct LoggerLink : ILinkObserver {
    // Gives the fake port directory this simulator's device as its only entry, routes the
    // transport's incoming bytes to the session, and takes the session's reports here.
    explicit LoggerLink(const QString& device) : device(device)
    {
        ports.devices = {device};
        transport.SetReceiver(&session);
        session.SetObserver(this);
    }
    // Members are destroyed in reverse order, so the session goes before the timers and transport;
    // clearing the receiver and the timer callback first keeps either from calling into a
    // destroyed session.
    ~LoggerLink() override
    {
        transport.SetReceiver(nullptr);
        timers.SetCallback({});
        session.SetObserver(nullptr);
    }

    // Keeps every state transition in order, for checks of the path a session took.
    void OnStateChanged(LinkState state) override { states.push_back(state); }
    void OnProgress(const LinkProgress& progress) override
    {
        // Counts only the pieces of download received; the test expects more than one, so the log
        // cannot have arrived as a single piece.
        if (progress.kind == LinkProgress::Kind::DownloadReceived)
            ++chunks;
    }
    // Every question the session asks is answered with choice 0, so no exchange waits on a person.
    int Answer(const LinkQuestion&) override { return 0; }
    void OnExchangeEnded(const ExchangeOutcome& outcome) override { exchanges.push_back(outcome); }
    void OnConnectionEnded(const ConnectionEnd&) override {}
    // Setting this ends the wait: the test polls until both links hold a download.
    void OnDownloadEnded(LoggerDownload finished) override { download = std::move(finished); }

    QString device;
    fakelink::FakePortDirectory ports;
    CSerialPort transport;
    // The callback reaches the session by this, so it must not fire before the session exists or
    // after it is destroyed; the destructor clears it for the second case.
    QtLinkTimers timers{0.5, [this](int id) { session.OnLinkTimer(id); }};
    // Declared after ports, transport and timers, so all three are constructed before the session
    // takes references to them.
    LinkSession session{transport, timers, ports};

    std::vector<LinkState> states;
    std::vector<ExchangeOutcome> exchanges;
    int chunks = 0;
    std::optional<LoggerDownload> download;
};

// Shares its name with loggersim::SimulatedLogger, which the test names with its namespace; type 1
// yields a two-channel log, any other type one channel, and start is the first record's 14-digit
// timestamp.
struct SimulatedLogger {
    const char* id;
    const char* name;
    int type;
    int records;
    const char* start;
};

TEST(TwoLoggersTest, TwoSessionsDownloadTwoLoggersAtOnceAndBothLogsArriveWhole)
{
    coretest::EnsureCoreApplication();
    // The probe is opened only to learn whether pseudo-terminals work here; without them the
    // simulators cannot run, so the test is skipped instead of failing.
    loggersim::PseudoTerminal probe;
    std::string why;
    if (!probe.Open(&why))
        GTEST_SKIP() << "no pseudo-terminal here: " << why;

    const SimulatedLogger loggers[] = {
        {"TV00000001", "FRIDGE", 1, 3000, "20110309084444"},
        {"TV00000002", "FREEZER", 2, 2500, "20120101000000"},
    };
    std::vector<std::unique_ptr<loggersim::SimulatorProcess>> sims;
    std::vector<std::unique_ptr<LoggerLink>> links;
    for (const SimulatedLogger& l : loggers) {
        auto sim = std::make_unique<loggersim::SimulatorProcess>();
        QString error;
        ASSERT_TRUE(sim->Start(QString::fromLocal8Bit(testpaths::simulator()),
                               {"--id", l.id, "--name", l.name, "--type", QString::number(l.type), "--records",
                                QString::number(l.records), "--start", l.start},
                               &error))
            << error.toStdString();
        // Each link is bound to its own simulator's device, so the two sessions never share a
        // port.
        links.push_back(std::make_unique<LoggerLink>(sim->device()));
        sims.push_back(std::move(sim));
    }

    // Both connect, then both download, each while the other's runs.
    for (auto& link : links)
        link->session.Connect();
    // Both must be connected before either download starts, so the downloads overlap from their
    // first request.
    ASSERT_TRUE(coretest::WaitUntil([&] { return links[0]->session.connected() && links[1]->session.connected(); },
                                    10000));
    // Download only starts the transfer; the state checks right after it show both sessions
    // downloading at the same time.
    for (auto& link : links)
        link->session.Download();
    EXPECT_EQ(links[0]->session.state(), LinkState::Downloading);
    EXPECT_EQ(links[1]->session.state(), LinkState::Downloading);
    ASSERT_TRUE(coretest::WaitUntil([&] { return links[0]->download && links[1]->download; }, 30000));

    for (size_t k = 0; k < links.size(); ++k) {
        const SimulatedLogger& l = loggers[k];
        LoggerLink& link = *links[k];
        SCOPED_TRACE(l.name);
        // A session returns to Connected once its download ends, and does not drop the connection.
        EXPECT_EQ(link.session.state(), LinkState::Connected);
        EXPECT_GT(link.chunks, 1);
        const LoggerDownload& download = *link.download;
        EXPECT_TRUE(download.complete());
        EXPECT_EQ(download.outcome.records, uint32_t(l.records));
        ASSERT_TRUE(download.log);
        const LogStore& log = *download.log;
        // The log is this logger's, not the other's.
        EXPECT_EQ(QByteArray(log.loggerId, 10), QByteArray(l.id));
        EXPECT_STREQ(log.loggerName, l.name);
        ASSERT_EQ(log.recordCount, uint32_t(l.records));
        EXPECT_EQ(log.channelCount, l.type == 1 ? 2u : 1u);
        // The first record's timestamp must equal the start given to that simulator, 14 characters
        // without a terminator.
        EXPECT_EQ(QByteArray(log.timestamp(0), 14), QByteArray(l.start));

        // A simulator model is rebuilt from the same settings so the expected reading of each
        // record can be computed here, record by record.
        loggersim::SimSettings settings;
        settings.type = uint8_t(l.type);
        settings.id = l.id;
        settings.name = l.name;
        settings.records = l.records;
        ASSERT_TRUE(loggersim::ParseTimestamp(l.start, settings.start));
        const loggersim::SimulatedLogger logger(settings);
        for (uint32_t i = 0; i < log.recordCount; ++i) {
            // Channels are indexed from 1; each logged value is the simulator's reading divided by
            // ten, compared as a float.
            ASSERT_FLOAT_EQ(log.value[1][i], float(logger.Reading(1, int(i)) / 10.0)) << i;
            if (l.type == 1) {
                ASSERT_FLOAT_EQ(log.value[2][i], float(logger.Reading(2, int(i)) / 10.0)) << i;
            }
        }
    }
}

}  // namespace
