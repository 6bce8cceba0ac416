// Connection, the setup, clock and erase exchanges, their time-outs and
// repeats, and port failures, driven through fakes without waiting.
#include "link/Frames.h"
#include "support/LinkFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

using fakelink::Bytes;

// Expected text when the port directory lists no device. Tests compare the whole message list, so
// any change to the session's wording must be made here too.
const char* const NoDeviceText =
    "Did not find any devices connected to a USB port. \r\nPlease check all the connections and cables, and try "
    "again. \r\nIf a logger is connected, you may have to restart Tessaview software or your computer for the device "
    "to be recognized.";
// Expected once per lost connection, and only after the pause ends. Several tests check that it
// appears exactly once however many port failures follow.
const char* const UnpluggedText = "The USB cable was unplugged and the connection was broken.";

// Builds the exact bytes the session should write for a request, through the same BuildRequest
// call, so tests compare whole frames. The identify request passes nullptr for the identity, since
// none is known before the answer.
Bytes request(char letter, const char* identity, std::span<const uint8_t> parameters = {})
{
    // FrameAreaSize bounds any request. BuildRequest returns the count of bytes it used, and only
    // those n bytes are copied out.
    uint8_t tx[FrameAreaSize];
    const int n = BuildRequest(tx, letter, identity, parameters);
    return Bytes(tx, tx + n);
}

// An answer of the given total length: the status byte, then zeros.
Bytes sized(char letter, uint8_t status, size_t length)
{
    // The body gets the total length minus FrameOverhead. For example, sized('T', 1, 76) gives a
    // 76-byte frame whose body holds the status 1 followed by zeros. The length must exceed
    // FrameOverhead so that body[0] exists.
    Bytes body(length - FrameOverhead, 0);
    body[0] = status;
    // "TV00012345" is also the identity that later requests carry after ConnectLogger, as the
    // ReadSetup and SetClock tests expect.
    return fakelink::Frame(letter, "TV00012345", body);
}

using LinkSessionTest = LinkFixture;

// What a table's case may drive.
struct Rig {
    // References to the fixture's session and fakes. Table lambdas take a Rig, so they can drive
    // the link without capturing the fixture.
    LinkSession& session;
    fakelink::FakeTransport& transport;
    fakelink::FakeTimers& timers;
    fakelink::FakePortDirectory& ports;
};

// ---- Connect ------------------------------------------------------------

TEST_F(LinkSessionTest, NoDeviceShowsTheNotFoundMessage)
{
    // With an empty list, Connect has nothing to open or offer.
    ports.devices.clear();
    session.Connect();
    // Comparing the whole list checks that exactly one message appears.
    EXPECT_EQ(messages.messages, QStringList{NoDeviceText});
    EXPECT_TRUE(transport.openedDevices.isEmpty());
    EXPECT_FALSE(session.busy());
}

// The fixture lists a single device, so Connect opens it directly, without asking the user to
// choose.
TEST_F(LinkSessionTest, OneDeviceIsOpenedAndIdentified)
{
    session.Connect();
    EXPECT_EQ(transport.openedDevices, QStringList{"/dev/ttyUSB0"});
    EXPECT_TRUE(prompts.offeredPorts.isEmpty());
    // portNumber is the 1-based position of the opened device in the directory's list.
    EXPECT_EQ(session.portNumber(), 1);
    EXPECT_EQ(transport.startReaderCount, 1);
    ASSERT_EQ(transport.writes.size(), 1u);
    // Exactly one write: the identify request, with no identity.
    EXPECT_EQ(LastWrite(), request(letter::Identify, nullptr));
    // The first sending starts the identify timer with period 2000. With 10 retries left there can
    // be 11 sendings in all, as the give-up test counts.
    EXPECT_EQ(timers.Period(LinkSession::IdentifyTimer), 2000);
    EXPECT_EQ(session.retriesLeft(), 10);
    EXPECT_TRUE(messages.progressShown);
    EXPECT_EQ(messages.progressText, "Connecting to the logger, and the USB port is 1. Please wait...");
    // The link stays unconnected until the identify answer arrives.
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
}

// One row per device count and user answer. Every position field is 1-based.
struct ChoiceCase {
    int devices;
    int choice;          // the user's answer; -1 keeps the initial selection, 0 cancels
    // How many devices the prompt lists; every row expects at most 16.
    int offered;
    int initial;
    int opened;          // 1-based device opened, 0 for none
};

TEST_F(LinkSessionTest, SeveralDevicesLetTheUserChoose)
{
    // Worked row {20, 17, 16, 1, 0}: only 16 of the 20 are offered, so answer 17 opens nothing and
    // shows nothing.
    const ChoiceCase cases[] = {
        {2, -1, 2, 1, 1},   // the first one, the likeliest logger, is suggested
        {3, 3, 3, 1, 3},
        {3, 0, 3, 1, 0},    // cancelled
        {16, -1, 16, 1, 1},
        {16, 16, 16, 1, 16},
        {20, -1, 16, 1, 1},
        {20, 17, 16, 1, 0}, // a number that was not offered counts as cancelled
        {35, 5, 16, 1, 5},  // only 30 are looked at
    };
    // Each row builds its own store, fakes, session and presenter, so no state or device list
    // carries over from the fixture or from an earlier row.
    for (const ChoiceCase& k : cases) {
        LogStore store;
        LogDocument document(store);
        const QString programFolder;
        fakelink::FakeTransport transport;
        fakelink::FakeTimers timers;
        fakelink::RecordingMessageSink messages;
        fakelink::FakePaneActions panes;
        fakelink::RecordingPrompts prompts;
        fakelink::FakePortDirectory ports;
        // Devices are named /dev/ttyUSB1 to /dev/ttyUSBn, so the expected opened name is
        // devices.at(opened - 1).
        for (int i = 1; i <= k.devices; ++i)
            ports.devices << QStringLiteral("/dev/ttyUSB%1").arg(i);
        prompts.portChoice = k.choice;
        // The prompts fake is handed only to the presenter, so the choice the session asks for
        // must reach it through this presenter.
        LinkSession session(transport, timers, ports);
        LinkPresenter presenter(session, document, programFolder, messages, panes, prompts);
        session.Connect();
        // Labels each failed expectation with its row.
        const QString what = QStringLiteral("%1 devices, choice %2").arg(k.devices).arg(k.choice);
        EXPECT_EQ(prompts.offeredPorts.size(), k.offered) << qPrintable(what);
        EXPECT_EQ(prompts.initialPort, k.initial) << qPrintable(what);
        if (k.opened) {
            EXPECT_EQ(transport.openedDevices, QStringList{ports.devices.at(k.opened - 1)}) << qPrintable(what);
            EXPECT_EQ(session.portNumber(), k.opened) << qPrintable(what);
        } else {
            // A cancelled or unoffered choice is silent, unlike the no-device case, which shows a
            // message.
            EXPECT_TRUE(transport.openedDevices.isEmpty()) << qPrintable(what);
            EXPECT_TRUE(messages.messages.isEmpty()) << qPrintable(what);
        }
    }
}

// Naming a device skips both the directory and the prompt; identify starts as usual.
TEST_F(LinkSessionTest, ConnectDeviceOpensTheNamedDevice)
{
    session.Connect("/dev/pts/7");
    EXPECT_EQ(transport.openedDevices, QStringList{"/dev/pts/7"});
    EXPECT_EQ(LastWrite(), request(letter::Identify, nullptr));
    EXPECT_TRUE(timers.IsRunning(LinkSession::IdentifyTimer));
}

TEST_F(LinkSessionTest, PortThatCannotBeOpenedIsReported)
{
    // An open that fails without the permission flag gives the plain failure message. Nothing is
    // written, and no progress window is left showing.
    transport.openResult = {false, false, {}, "No such file or directory"};
    session.Connect();
    EXPECT_EQ(messages.messages, QStringList{"Failed to connect to the logger.."});
    EXPECT_TRUE(transport.writes.empty());
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(messages.progressShown);
}

TEST_F(LinkSessionTest, PermissionDeniedNamesTheGroup)
{
    // A permission failure that carries a group puts the device path and the group into the second
    // line of the message.
    transport.openResult = {false, true, "dialout", "Permission denied"};
    session.Connect();
    EXPECT_EQ(messages.LastMessage(),
              "Failed to connect to the logger..\r\n"
              "Permission denied for /dev/ttyUSB0: add your user to the group dialout, then log in again.");
    // With no group known, the same failure falls back to the generic wording about the group that
    // owns the device.
    transport.openResult.deviceGroup.clear();
    session.Connect();
    EXPECT_TRUE(messages.LastMessage().endsWith("add your user to the group that owns the device, then log in again."));
}

TEST_F(LinkSessionTest, IdentifyAnswerConnects)
{
    // Set to a non-zero value so the test can see that a successful connect clears the store's
    // record count.
    store.recordCount = 25;
    fakelink::IdentifyFields f;
    f.id = "AB12345678";
    f.type = 8;
    f.name = "FREEZER";
    session.Connect();
    transport.Receive(fakelink::IdentifyAnswer(f));
    EXPECT_TRUE(session.connected());
    // loggerId is a fixed 10-character field with no terminator, so it is compared through a
    // length-bounded string.
    EXPECT_EQ(std::string(session.config().loggerId, 10), "AB12345678");
    EXPECT_EQ(session.config().loggerNameText(), "FREEZER");
    // With type 8 in the answer, the config reports three channels, and the third has kind 7.
    EXPECT_EQ(session.config().channelCount, 3);
    EXPECT_EQ(session.config().channelKind[2], 7);
    EXPECT_EQ(panes.setupPaneShown, 1);
    // The fake records each button-enable call; one call, with true, is expected.
    EXPECT_EQ(panes.loggerButtons, std::vector<bool>{true});
    EXPECT_EQ(store.recordCount, 0u);
    EXPECT_FALSE(messages.progressShown);
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(LinkSessionTest, BadIdentifyAnswersLeaveTheLinkUnconnected)
{
    // One identify answer carries a 0 in its second argument, which the state tests call refused.
    // The other is a well-formed 'R' frame of 50 bytes. Both end the connect attempt with the
    // error message.
    for (const Bytes& answer : {fakelink::IdentifyAnswer({}, 0), sized('R', 1, 50)}) {
        session.Connect();
        // NewWrites returns how many writes have happened since its last call; this call only
        // resets the count.
        NewWrites();
        transport.Receive(answer);
        EXPECT_FALSE(session.connected());
        EXPECT_EQ(messages.LastMessage(), "An error occured when connecting to the logger. Please try again.");
        EXPECT_FALSE(timers.IsRunning(LinkSession::IdentifyTimer));
        EXPECT_FALSE(messages.progressShown);
        // Giving up means no repeat follows the failed answer.
        EXPECT_EQ(NewWrites(), 0u);
    }
}

// Input that is not a usable answer for the waiting exchange is dropped. The identify wait
// continues, with its timer still running and no message.
TEST_F(LinkSessionTest, ChunksThatAreNoAnswerChangeNothing)
{
    session.Connect();
    Bytes bad = fakelink::IdentifyAnswer({});
    // Corrupts one byte of an otherwise valid identify answer.
    bad[46] ^= 1;
    transport.Receive(bad);
    transport.Receive(Bytes(19, 0));
    // A well-formed answer with a letter the identify exchange does not expect.
    transport.Receive(sized('Q', 1, 51));
    EXPECT_FALSE(session.connected());
    EXPECT_TRUE(timers.IsRunning(LinkSession::IdentifyTimer));
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(LinkSessionTest, DisconnectStopsTheReaderAndDisablesTheButtons)
{
    // ConnectLogger is the fixture helper that connects and delivers a good identify answer.
    ConnectLogger();
    session.Disconnect();
    // The reader is shut down at once, while connected() stays true until the pause timer ends the
    // link.
    EXPECT_EQ(transport.shutdownCount, 1);
    // The link ends once the port has had its second.
    EXPECT_TRUE(session.pausing());
    EXPECT_TRUE(session.connected());
    EXPECT_TRUE(panes.loggerButtons.back());
    // EndPause fires the disconnect pause timer; only then do state and buttons change.
    EndPause();
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_EQ(panes.loggerButtons.back(), false);
}

// ---- Time-outs and repeats ------------------------------------------------

struct TimeoutCase {
    // The case name, used to build the gtest name.
    const char* what;
    std::function<void(LinkSession&)> start;
    // Timer id of the exchange, given as a number; it must equal the session's id for that
    // exchange.
    int timer;
    int period;
    // Writes counted after ConnectLogger. 11 means the first sending plus 10 repeats; 1 means no
    // repeat.
    size_t sendings;
    const char* message;
    bool progressAfter;
    // activeCommand() after the time-out; 0 means no command.
    char activeAfter;
    LinkExchange exchange;
};

// Runs one time-out case per parameter against a fresh fixture.
class TimeoutTest : public LinkFixture, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTest, RepeatsThenReports)
{
    const TimeoutCase& k = GetParam();
    ConnectLogger();
    // An interval of 60 and setupRead let WriteSetup pass its checks, so every case sends.
    session.config().logInterval = 60;
    session.config().setupRead = true;  // as after a read of this logger
    k.start(session);
    EXPECT_EQ(timers.Period(k.timer), k.period);
    // Fires the timer repeatedly until the session stops it, so the repeats run without waiting.
    timers.FireUntilStopped(k.timer);
    EXPECT_EQ(NewWrites(), k.sendings);
    EXPECT_EQ(messages.messages, QStringList{k.message});
    EXPECT_EQ(messages.progressShown, k.progressAfter);
    EXPECT_EQ(session.activeCommand(), k.activeAfter);
    EXPECT_FALSE(timers.IsRunning(k.timer));
    EXPECT_TRUE(session.connected());
    // The observer records one outcome for each ended exchange.
    ASSERT_EQ(observer.exchanges.size(), 2u);  // the connect, then this exchange
    EXPECT_EQ(observer.exchanges.back().exchange, k.exchange);
    EXPECT_EQ(observer.exchanges.back().failure, LinkFailure::TimedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, TimeoutTest,
    ::testing::Values(
        TimeoutCase{"read setup", [](LinkSession& s) { s.ReadSetup(); }, 3, 2000, 11, "Time out, please try again.",
                    false, 0, LinkExchange::ReadSetup},
        TimeoutCase{"write setup", [](LinkSession& s) { s.WriteSetup(); }, 5, 2000, 11, "Time out, please try again.",
                    false, 0, LinkExchange::WriteSetup},
        // The set-clock time-out hides the progress window: the exchange is over.
        TimeoutCase{"set clock", [](LinkSession& s) { s.SetClock(); }, 19, 2000, 1,
                    "Failed to set time to ther logger: time out.", false, 0, LinkExchange::SetClock},
        // An erase that timed out keeps 'Z', so Download stays disabled.
        TimeoutCase{"erase", [](LinkSession& s) { s.EraseAll(); }, 16, 5000, 1, "Time out, please try again.", false,
                    'Z', LinkExchange::Erase}),
    [](const auto& info) {
        // gtest test names may contain only letters, digits and underscores, so spaces become
        // underscores.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// With no answer, the identify timer runs out its 10 retries.
TEST_F(LinkSessionTest, IdentifyWithoutAnswerGivesUpAfterElevenSendings)
{
    session.Connect();
    timers.FireUntilStopped(LinkSession::IdentifyTimer);
    // The first sending plus 10 repeats, each byte-for-byte the same identify request.
    EXPECT_EQ(transport.writes.size(), 11u);
    for (const Bytes& w : transport.writes)
        EXPECT_EQ(w, request(letter::Identify, nullptr));
    EXPECT_EQ(messages.messages, QStringList{"Connecting failed. Try it again."});
    EXPECT_FALSE(messages.progressShown);
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(transport.shutdownCount, 0);  // the port stays open until the next Connect or Disconnect
}

// Worked count: 4 fires after the first sending give 5 writes and leave 10 - 4 = 6 retries.
TEST_F(LinkSessionTest, AnswerAfterTheFourthRepeatEndsTheRepeats)
{
    ConnectLogger();
    session.ReadSetup();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(timers.Fire(LinkSession::ReadSetupTimer));
    EXPECT_EQ(NewWrites(), 5u);
    EXPECT_EQ(session.retriesLeft(), 6);
    fakelink::SetupFields f;
    f.interval = 600;
    // An answer during the repeats ends the exchange as if it had come first.
    transport.Receive(fakelink::SetupAnswer(f));
    EXPECT_FALSE(timers.IsRunning(LinkSession::ReadSetupTimer));
    // Fire returns false for a timer that is not running, so no further repeat can happen.
    EXPECT_FALSE(timers.Fire(LinkSession::ReadSetupTimer));
    EXPECT_EQ(NewWrites(), 0u);
    // The interval from the answer is now stored in the config.
    EXPECT_EQ(session.config().logInterval, 600u);
    EXPECT_EQ(panes.setupValuesShown, 1);
    EXPECT_FALSE(messages.progressShown);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// After the answer, a direct expiry of the stopped read-setup timer and one of the unknown id 99
// are both ignored. The only write is the original request.
TEST_F(LinkSessionTest, StaleExpiryOfAStoppedTimerDoesNothing)
{
    ConnectLogger();
    session.ReadSetup();
    transport.Receive(fakelink::SetupAnswer({}));
    session.OnLinkTimer(LinkSession::ReadSetupTimer);
    session.OnLinkTimer(99);
    EXPECT_EQ(NewWrites(), 1u);
    EXPECT_TRUE(messages.messages.isEmpty());
}

// ---- Exchanges and their answers -----------------------------------------

TEST_F(LinkSessionTest, ReadSetupSendsTheConfigIdentityAndShowsProgress)
{
    // Read setup addresses the logger by the identity learned from the identify answer.
    ConnectLogger();
    session.ReadSetup();
    EXPECT_EQ(LastWrite(), request(letter::ReadSetup, "TV00012345"));
    EXPECT_EQ(messages.progressText, "Begin to read configuration from the logger. Please wait...");
    EXPECT_TRUE(messages.progressShown);
    // Each exchange starts with a full 10 retries.
    EXPECT_EQ(session.retriesLeft(), 10);
}

// Without a connection, ReadSetup writes nothing and leaves nothing waiting.
TEST_F(LinkSessionTest, ReadSetupWhileNotConnectedSendsNothing)
{
    session.ReadSetup();
    EXPECT_TRUE(transport.writes.empty());
    EXPECT_FALSE(session.busy());
}

// setupRead gates WriteSetup. Without a read of the connected logger, WriteSetup shows the
// read-first message and asks no question.
TEST_F(LinkSessionTest, WriteSetupSendsOnlyASetupReadFromTheConnectedLogger)
{
    const QString readFirst = QStringLiteral("Please read the setup from the logger first.");
    prompts.okCancelAnswer = true;
    // A fresh program: nothing read yet, so nothing (offsets 0) is sent.
    ConnectLogger();
    session.WriteSetup();
    EXPECT_EQ(messages.LastMessage(), readFirst);
    EXPECT_TRUE(prompts.questions.isEmpty()) << "refused before asking";
    EXPECT_EQ(NewWrites(), 0u);

    // The first logger's setup is read, then written: that goes out.
    fakelink::SetupFields first;
    // Non-zero interval, offset and start mode, so the test can later see them cleared for the
    // next logger.
    first.interval = 600;
    first.offsetTenths[0] = -15;
    first.startMode = 2;
    session.ReadSetup();
    transport.Receive(fakelink::SetupAnswer(first));
    // Discards the read request from the count.
    NewWrites();
    session.WriteSetup();
    EXPECT_EQ(NewWrites(), 1u);
    // A status-1 'V' answer completes the write before the disconnect.
    transport.Receive(fakelink::StatusAnswer('V', 1));

    // Disconnect, then another logger: the first one's interval and
    // calibration are gone, and nothing is written until a new read.
    const QStringList before = messages.messages;
    // Disconnecting and ending the pause clear setupRead.
    session.Disconnect();
    EndPause();
    EXPECT_FALSE(session.config().setupRead);
    fakelink::IdentifyFields second;
    second.id = "TV00099999";
    second.name = "OTHER";
    ConnectLogger(second);
    // Values read from the first logger do not carry over: interval, first channel offset and
    // start mode are all zero.
    EXPECT_EQ(session.config().logInterval, 0u);
    EXPECT_EQ(session.config().channelOffset[0], 0.0f);
    EXPECT_EQ(session.config().startMode, 0);
    EXPECT_EQ(QByteArray(session.config().loggerId, 10), "TV00099999");
    EXPECT_STREQ(session.config().loggerName, "OTHER");
    session.WriteSetup();
    EXPECT_EQ(messages.LastMessage(), readFirst);
    EXPECT_EQ(NewWrites(), 0u);
    // Only the read-first message is added for the second logger.
    EXPECT_EQ(messages.messages.size(), before.size() + 1);
}

TEST_F(LinkSessionTest, WriteSetupAsksAndChecksTheInterval)
{
    ConnectLogger();
    // The user declines the confirmation, so nothing is sent even with a valid read setup.
    prompts.okCancelAnswer = false;
    session.config().logInterval = 60;
    session.config().setupRead = true;  // as after a read of this logger
    session.WriteSetup();
    EXPECT_EQ(prompts.questions, QStringList{"Are you sure to set new configuration to the logger?"});
    EXPECT_EQ(NewWrites(), 0u);

    prompts.okCancelAnswer = true;
    // Intervals 0 and 1 are rejected after confirmation, with the invalid-configuration message
    // and no write.
    for (uint32_t interval : {0u, 1u}) {
        session.config().logInterval = interval;
        session.WriteSetup();
        EXPECT_EQ(messages.LastMessage(), "The configuration is invalid. Please check it.");
        EXPECT_EQ(NewWrites(), 0u);
    }
    // 2 is the smallest interval accepted here.
    session.config().logInterval = 2;
    session.WriteSetup();
    ASSERT_EQ(NewWrites(), 1u);
    // The write-setup request is 65 bytes long, and byte 14 holds its letter 'U'.
    EXPECT_EQ(LastWrite().size(), 65u);
    EXPECT_EQ(LastWrite()[14], 'U');
    EXPECT_EQ(messages.progressText, "Begin to set new configuration to the logger...");
    // The write waits on its own timer for the 'V' answer.
    EXPECT_TRUE(timers.IsRunning(LinkSession::WriteSetupTimer));
}

TEST_F(LinkSessionTest, SetClockSendsTheComputersTime)
{
    ConnectLogger();
    session.SetClock();
    // ClockParameters is applied to the fixture's fixed time, so the expected frame is
    // deterministic.
    EXPECT_EQ(LastWrite(), request(letter::SetClock, "TV00012345", ClockParameters(now)));
    // Bytes 16 to 22 are pinned to literal values for that time. A change in the clock encoding
    // shows here even if ClockParameters and the session change together.
    EXPECT_EQ(Bytes(LastWrite().begin() + 16, LastWrite().begin() + 23),
              (Bytes{0x44, 0x41, 0x11, 0x08, 0x03, 0x20, 0x11}));
    EXPECT_EQ(messages.progressText, "Begin to set the logger time...");
}

// Erasing goes through the presenter, which asks the user before anything is sent.
TEST_F(LinkSessionTest, EraseAsksAndUsesTheOpenLogsIdentity)
{
    ConnectLogger();
    // The open log store has a different identity from the connected logger.
    std::memcpy(store.loggerId, "LOG0000001", 10);
    prompts.yesNoAnswer = false;
    presenter.EraseAll();
    EXPECT_EQ(NewWrites(), 0u);
    // One Yes/No question with caption "Confirm". It names the connected logger and warns that its
    // records were not downloaded in this connection.
    EXPECT_EQ(prompts.questionCaptions, QStringList{"Confirm"});
    EXPECT_EQ(prompts.questions, QStringList{"Are you sure to delete all the logs?\n"
                                             "TV00012345 ROOM: its records have not been downloaded in this connection."});

    prompts.yesNoAnswer = true;
    presenter.EraseAll();
    // The erase request carries the open store's identity, not the connected logger's.
    EXPECT_EQ(LastWrite(), request(letter::Erase, "LOG0000001"));
    EXPECT_EQ(session.activeCommand(), LinkSession::Erasing);
    // Unlike the other exchanges, an erase shows no progress window.
    EXPECT_FALSE(messages.progressShown);
}

struct AnswerCase {
    const char* what;
    std::function<void(LinkSession&)> start;
    // The complete answer frame delivered to the transport.
    Bytes answer;
    // Timer id of the exchange, by number, as in TimeoutCase.
    int timer;
    const char* message;  // nullptr: no message
    // None for success, Refused for a status-0 answer, BadAnswer for a wrong length.
    LinkFailure failure;
};

class AnswerTest : public LinkFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, EndsTheExchangeWithItsMessage)
{
    const AnswerCase& k = GetParam();
    // Same preparation as the time-out cases, so WriteSetup sends.
    ConnectLogger();
    session.config().logInterval = 60;
    session.config().setupRead = true;  // as after a read of this logger
    k.start(session);
    // Discards the request so the later count sees only writes after the answer.
    NewWrites();
    transport.Receive(k.answer);
    if (k.message)
        EXPECT_EQ(messages.messages, QStringList{k.message});
    else
        EXPECT_TRUE(messages.messages.isEmpty());
    // Any answer, good or bad, stops the exchange's timer and leaves no repeat pending.
    EXPECT_FALSE(timers.IsRunning(k.timer));
    EXPECT_FALSE(messages.progressShown);
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(NewWrites(), 0u);
    EXPECT_TRUE(session.connected());
    ASSERT_EQ(observer.exchanges.size(), 2u);  // the connect, then this exchange
    EXPECT_EQ(observer.exchanges.back().failure, k.failure);
    // The outcome's text equals the shown message, or is empty when no message is shown.
    EXPECT_EQ(OutcomeText(observer.exchanges.back()), k.message ? QString(k.message) : QString());
}

// Worked lengths: a setup answer of 76 bytes is accepted and one of 75 is BadAnswer. Status
// answers of 21 bytes are accepted and 22 is BadAnswer. A status of 0 at the right length is
// Refused.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, AnswerTest,
    ::testing::Values(
        AnswerCase{"read_setup", [](LinkSession& s) { s.ReadSetup(); }, fakelink::SetupAnswer({}), 3, nullptr,
                   LinkFailure::None},
        // A logger that could not read its setup answers with status 0: no setup block.
        AnswerCase{"read_setup_status_0", [](LinkSession& s) { s.ReadSetup(); }, sized('T', 0, 76), 3,
                   "An error occured when reading configuration from the logger. Please try again.",
                   LinkFailure::Refused},
        AnswerCase{"read_setup_75_bytes", [](LinkSession& s) { s.ReadSetup(); }, sized('T', 1, 75), 3,
                   "An error occured when reading configuration from the logger. Please try again.",
                   LinkFailure::BadAnswer},
        AnswerCase{"write_setup", [](LinkSession& s) { s.WriteSetup(); }, sized('V', 1, 21), 5,
                   "Successfully to set new configuration to the logger.", LinkFailure::None},
        AnswerCase{"write_setup_status_0", [](LinkSession& s) { s.WriteSetup(); }, sized('V', 0, 21), 5,
                   "Failed to set new configuration to the logger. Please try it again.", LinkFailure::Refused},
        AnswerCase{"write_setup_22_bytes", [](LinkSession& s) { s.WriteSetup(); }, sized('V', 1, 22), 5,
                   "Failed to set new configuration to the logger. Please try it again.", LinkFailure::BadAnswer},
        AnswerCase{"set_clock", [](LinkSession& s) { s.SetClock(); }, sized('\\', 1, 21), 19,
                   "Successfully set the logger time.", LinkFailure::None},
        AnswerCase{"set_clock_status_0", [](LinkSession& s) { s.SetClock(); }, sized('\\', 0, 21), 19,
                   "Failed to synchronize time to the logger.", LinkFailure::Refused},
        AnswerCase{"erase", [](LinkSession& s) { s.EraseAll(); }, sized('Z', 1, 21), 16,
                   "Successfully to delete all the logs from the logger.", LinkFailure::None},
        AnswerCase{"erase_status_0", [](LinkSession& s) { s.EraseAll(); }, sized('Z', 0, 21), 16,
                   "An error occured. Please try again.", LinkFailure::Refused}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- Port failures --------------------------------------------------------

TEST_F(LinkSessionTest, PortFailureWhileIdleIsTheLostConnection)
{
    // With no exchange waiting, a port failure closes the reader once. After the pause, the link
    // ends with the unplugged message.
    ConnectLogger();
    transport.FailPort();
    EndPause();
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(transport.shutdownCount, 1);
    EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
    // The other operations that failed with the same cable add nothing.
    transport.FailPort();
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(transport.shutdownCount, 1);
}

// A port failure during identify ends the connect attempt the same way as a failure on an idle
// link.
TEST_F(LinkSessionTest, PortFailureWhileIdentifyingIsTheLostConnection)
{
    session.Connect();
    transport.FailPort();
    // The identify exchange stops at once, before the pause.
    EXPECT_FALSE(timers.IsRunning(LinkSession::IdentifyTimer));
    EndPause();
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(transport.shutdownCount, 1);
    EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
    // The identify exchange ended with the connection: no repeats, no second message.
    EXPECT_FALSE(timers.IsRunning(LinkSession::IdentifyTimer));
    EXPECT_FALSE(messages.progressShown);
}

// Which exchange to start, its timer, and the exchange expected in the Unplugged outcome.
struct HangupCase {
    const char* what;
    std::function<void(LinkSession&)> start;
    int timer;
    LinkExchange exchange;
};

// A pulled cable ends the waiting exchange at once: no repeats into a closed
// port, no time-out 22 s later, and the link says it is not connected.
TEST_F(LinkSessionTest, PortFailureEndsTheWaitingExchangeAtOnce)
{
    const HangupCase cases[] = {
        {"read setup", [](LinkSession& s) { s.ReadSetup(); }, LinkSession::ReadSetupTimer, LinkExchange::ReadSetup},
        {"write setup", [](LinkSession& s) { s.WriteSetup(); }, LinkSession::WriteSetupTimer,
         LinkExchange::WriteSetup},
        {"set clock", [](LinkSession& s) { s.SetClock(); }, LinkSession::SetClockTimer, LinkExchange::SetClock},
        {"erase", [](LinkSession& s) { s.EraseAll(); }, LinkSession::EraseTimer, LinkExchange::Erase},
    };
    // The fixture is shared across rows, so each row reconnects and takes its counts relative to
    // what came before.
    for (const HangupCase& k : cases) {
        SCOPED_TRACE(k.what);
        ConnectLogger();
        session.config().logInterval = 60;
        session.config().setupRead = true;  // as after a read of this logger
        messages.messages.clear();
        observer.exchanges.clear();
        // Baseline, since earlier rows have already shut the reader down.
        const int shutdowns = transport.shutdownCount;
        k.start(session);
        NewWrites();
        // Baseline; WriteSetup and erase may have asked questions before the failure.
        const qsizetype questions = prompts.questions.size();
        // The waiting exchange stops at once: no timer is running and nothing more is written
        // before the pause ends.
        transport.FailPort();
        EXPECT_FALSE(timers.IsRunning(k.timer));
        EXPECT_EQ(NewWrites(), 0u);
        EndPause();
        EXPECT_FALSE(session.connected());
        EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
        EXPECT_FALSE(session.busy());
        EXPECT_FALSE(timers.IsRunning(k.timer));
        EXPECT_FALSE(messages.progressShown);
        // Exactly one more shutdown, from the failure.
        EXPECT_EQ(transport.shutdownCount, shutdowns + 1);
        EXPECT_EQ(panes.loggerButtons.back(), false);
        EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
        ASSERT_EQ(observer.exchanges.size(), 1u);
        EXPECT_EQ(observer.exchanges[0].exchange, k.exchange);
        EXPECT_EQ(observer.exchanges[0].failure, LinkFailure::Unplugged);
        // Nothing is sent into the closed port afterwards, whatever is called.
        session.ReadSetup();
        session.WriteSetup();
        session.SetClock();
        presenter.EraseAll();
        presenter.Download();
        EXPECT_EQ(NewWrites(), 0u);
        EXPECT_FALSE(session.busy());
        // No dialog is opened and no question is asked for these refused calls.
        EXPECT_FALSE(messages.dialogOpen);
        EXPECT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(prompts.questions.size(), questions);
        ASSERT_EQ(observer.exchanges.size(), 5u);
        for (size_t i = 1; i < observer.exchanges.size(); ++i)
            EXPECT_EQ(observer.exchanges[i].failure, LinkFailure::NotConnected);
        ASSERT_FALSE(observer.downloads.empty());
        EXPECT_EQ(observer.downloads.back().refused, LinkFailure::NotConnected);
    }
}

// A timed-out erase leaves Erasing active, with nothing waiting on the port.
TEST_F(LinkSessionTest, PortFailureAfterAnEraseTimedOutIsTheLostConnection)
{
    ConnectLogger();
    presenter.EraseAll();
    timers.FireUntilStopped(LinkSession::EraseTimer);
    // Without this precondition, the final check on the Idle exchange would test nothing.
    ASSERT_EQ(session.activeCommand(), LinkSession::Erasing);
    messages.messages.clear();
    transport.FailPort();
    EndPause();
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
    // No exchange was waiting, so the Unplugged outcome names Idle, and activeCommand clears with
    // the link.
    EXPECT_EQ(observer.exchanges.back().exchange, LinkExchange::Idle);
    EXPECT_EQ(observer.exchanges.back().failure, LinkFailure::Unplugged);
}

// A well-formed refusal of a setup read must not overwrite the config.
TEST_F(LinkSessionTest, ReadSetupAnswerWithStatusZeroLeavesTheSetupAsItWas)
{
    ConnectLogger();
    fakelink::SetupFields f;
    f.interval = 600;
    session.config().logInterval = 60;
    session.ReadSetup();
    Bytes refused = fakelink::SetupAnswer(f);
    // The status byte is set to 0, and another byte is changed so the frame still passes its
    // check. Without that change the chunk would be dropped and the wait would go on.
    refused[15] = 0;
    refused[refused.size() - 5] ^= 1;  // the checksum covers the status byte
    transport.Receive(refused);
    EXPECT_EQ(session.config().logInterval, 60u);
    // No setup values are shown for a refused read.
    EXPECT_EQ(panes.setupValuesShown, 0);
    EXPECT_EQ(messages.LastMessage(),
              "An error occured when reading configuration from the logger. Please try again.");
}

// A user Disconnect ends the waiting read at once. Its outcome is Disconnected, and no message is
// shown even after the pause.
TEST_F(LinkSessionTest, DisconnectEndsTheWaitingExchangeQuietly)
{
    ConnectLogger();
    session.ReadSetup();
    session.Disconnect();
    EXPECT_FALSE(timers.IsRunning(LinkSession::ReadSetupTimer));
    EXPECT_FALSE(messages.progressShown);
    EndPause();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(observer.exchanges.back().exchange, LinkExchange::ReadSetup);
    EXPECT_EQ(observer.exchanges.back().failure, LinkFailure::Disconnected);
}

// Once identify has given up, the link is over, so a later port failure is ignored.
TEST_F(LinkSessionTest, PortFailureAfterTheLinkHasEndedIsIgnored)
{
    session.Connect();
    timers.FireUntilStopped(LinkSession::IdentifyTimer);
    messages.messages.clear();
    transport.FailPort();
    EXPECT_TRUE(messages.messages.isEmpty());
}

// The link is already ending, so a failure in the pause neither adds a shutdown nor a message,
// then or after the pause.
TEST_F(LinkSessionTest, PortFailureDuringTheDisconnectPauseIsIgnored)
{
    ConnectLogger();
    session.Disconnect();
    transport.FailPort();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(transport.shutdownCount, 1);
    EndPause();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(transport.shutdownCount, 1);
    EXPECT_FALSE(session.connected());
}

// ---- The pause after a connection ends ------------------------------------

// Until the pause is over the link belongs to nobody: whatever is called or
// arrives sends nothing, asks nothing, shows nothing and changes no state.
TEST_F(LinkSessionTest, NothingHappensDuringThePause)
{
    // Every call or arrival the session can see, each tried once during the same pause.
    const struct {
        const char* what;
        std::function<void(const Rig&)> act;
    } cases[] = {
        {"connect", [](const Rig& f) { f.session.Connect(); }},
        {"connect device", [](const Rig& f) { f.session.Connect("/dev/ttyUSB0"); }},
        {"disconnect", [](const Rig& f) { f.session.Disconnect(); }},
        {"read setup", [](const Rig& f) { f.session.ReadSetup(); }},
        {"write setup", [](const Rig& f) { f.session.WriteSetup(); }},
        {"set clock", [](const Rig& f) { f.session.SetClock(); }},
        {"erase", [](const Rig& f) { f.session.EraseAll(); }},
        {"download", [](const Rig& f) { f.session.Download(); }},
        {"an answer arriving", [](const Rig& f) { f.transport.Receive(fakelink::SetupAnswer({})); }},
        {"a port failure", [](const Rig& f) { f.transport.FailPort(); }},
    };
    ConnectLogger();
    // With setupRead and a valid interval, WriteSetup would send outside the pause, so a missing
    // write proves the pause blocked it.
    session.config().setupRead = true;  // as after a read: a write would go out
    session.config().logInterval = 60;
    session.Disconnect();
    ASSERT_TRUE(session.pausing());
    // Baselines; no case may start or stop a timer or trigger a state notice.
    const size_t timerEvents = timers.events.size();
    const int stateChanges = observer.stateChanges;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh Rig over the fixture's objects for each case.
        k.act(Rig{session, transport, timers, ports});
        EXPECT_EQ(NewWrites(), 0u);
        // One open, one reader start and one shutdown, all from before the pause.
        EXPECT_EQ(transport.openedDevices.size(), 1);
        EXPECT_EQ(transport.startReaderCount, 1);
        EXPECT_EQ(transport.shutdownCount, 1);
        EXPECT_TRUE(prompts.questions.isEmpty());
        EXPECT_TRUE(messages.messages.isEmpty());
        EXPECT_FALSE(messages.progressShown);
        EXPECT_FALSE(messages.dialogOpen);
        EXPECT_EQ(observer.exchanges.size(), 1u);  // the connect
        EXPECT_TRUE(observer.downloads.empty());
        EXPECT_EQ(timers.events.size(), timerEvents);
        EXPECT_EQ(observer.stateChanges, stateChanges);
        EXPECT_TRUE(session.pausing());
        EXPECT_TRUE(session.connected());
        EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
        EXPECT_FALSE(session.busy());
        // The read setup survives the pause; it is cleared only when the pause ends.
        EXPECT_TRUE(session.config().setupRead);
    }
    // The pause still ends on its timer, as after a Disconnect.
    EndPause();
    EXPECT_FALSE(session.connected());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(session.config().setupRead);
    // Then the link is usable again.
    ConnectLogger();
    EXPECT_TRUE(session.connected());
}

// A pulled cable ends the waiting exchange at once, but the message and the
// outcome come when the pause is over, in the order they always had.
TEST_F(LinkSessionTest, ThePauseEndsOnItsTimerAndOnlyThenReports)
{
    // Reports from a port failure are deferred to the end of the pause, while the exchange itself
    // is already over.
    ConnectLogger();
    session.ReadSetup();
    transport.FailPort();
    EXPECT_TRUE(session.pausing());
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(messages.progressShown);
    EXPECT_TRUE(messages.messages.isEmpty());
    // Only the connect's outcome so far; the read's outcome waits for the pause to end.
    EXPECT_EQ(observer.exchanges.size(), 1u);
    // Other timers' expiries do not end it.
    for (int id : {LinkSession::IdentifyTimer, LinkSession::ReadSetupTimer, LinkSession::EraseTimer, 99})
        session.OnLinkTimer(id);
    EXPECT_TRUE(session.pausing());
    EXPECT_TRUE(messages.messages.isEmpty());

    // Observer that records how many messages and button calls exist at the moment an outcome
    // arrives, to check the order of the three.
    struct Order : fakelink::RecordingObserver {
        const fakelink::RecordingMessageSink* shown = nullptr;
        const fakelink::FakePaneActions* panes = nullptr;
        std::vector<qsizetype> messagesAtOutcome;
        std::vector<size_t> buttonsAtOutcome;
        void OnExchangeEnded(const ExchangeOutcome& outcome) override
        {
            messagesAtOutcome.push_back(shown->messages.size());
            buttonsAtOutcome.push_back(panes->loggerButtons.size());
            RecordingObserver::OnExchangeEnded(outcome);
        }
    } order;
    order.shown = &messages;
    order.panes = &panes;
    // Swapped in only for the pause's end, then restored so later checks use the fixture's
    // observer.
    presenter.SetListener(&order);
    const size_t buttons = panes.loggerButtons.size();
    EndPause();
    // The buttons, then the one message, then the outcome of the exchange.
    EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
    ASSERT_EQ(order.exchanges.size(), 1u);
    EXPECT_EQ(order.exchanges[0].exchange, LinkExchange::ReadSetup);
    EXPECT_EQ(order.exchanges[0].failure, LinkFailure::Unplugged);
    // One message existed at the outcome, so the message came first. One more button call than
    // before shows the buttons changed before the outcome too.
    EXPECT_EQ(order.messagesAtOutcome, std::vector<qsizetype>{1});
    EXPECT_EQ(order.buttonsAtOutcome, std::vector<size_t>{buttons + 1});
    EXPECT_FALSE(panes.loggerButtons.back());
    // A late expiry of the pause changes nothing more.
    session.OnLinkTimer(LinkSession::DisconnectPauseTimer);
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(order.exchanges.size(), 1u);
    presenter.SetListener(&observer);
}

// A LinkSession destroyed while its pause timer or an exchange timer runs must leave no timer
// running.
TEST_F(LinkSessionTest, ASessionEndedDuringThePauseStopsItsTimers)
{
    {
        LinkSession other(transport, timers, ports);
        // Attach routes the fake transport's input to the other session, so the identify answer
        // reaches it.
        transport.Attach(&other);
        other.Connect("/dev/ttyUSB0");
        transport.Receive(fakelink::IdentifyAnswer({}));
        ASSERT_TRUE(other.connected());
        other.Disconnect();
        ASSERT_TRUE(timers.IsRunning(LinkSession::DisconnectPauseTimer));
        // Routes input back before the other session is destroyed at the end of the scope.
        transport.Attach(&session);
    }
    // The timer started by the destroyed session is stopped.
    EXPECT_TRUE(timers.running.empty());
    {
        // The same for an exchange still waiting.
        LinkSession other(transport, timers, ports);
        // Connect starts the identify timer through the same timers fake.
        other.Connect();
        ASSERT_TRUE(timers.IsRunning(LinkSession::IdentifyTimer));
    }
    EXPECT_TRUE(timers.running.empty());
}

// ---- State notices ----------------------------------------------------------

struct StateStep {
    // Values read from the session at each state notice.
    bool connected;
    char active;
    bool pausing;
    bool operator==(const StateStep&) const = default;
};

// gtest uses this PrintTo in failure output; a 0 command prints as '-'.
void PrintTo(const StateStep& s, std::ostream* os)
{
    *os << "{" << (s.connected ? "connected" : "not connected") << ", '"
        << (s.active ? s.active : '-') << "', " << (s.pausing ? "pausing" : "-") << "}";
}

// Each notice finds a new state: one notice per change, none for a command
// that changes nothing.
TEST_F(LinkSessionTest, StateChangesAreNoticedOncePerChange)
{
    using fakelink::Packet;
    // Short names keep the expected step lists readable.
    constexpr char X = LinkSession::Downloading;
    constexpr char Z = LinkSession::Erasing;
    const StateStep idle{false, 0, false}, connected{true, 0, false};
    const struct {
        const char* what;
        bool connectFirst;
        std::function<void(const Rig&)> act;
        // Expected snapshots, one per notice, in order; an empty list means no notice at all.
        std::vector<StateStep> steps;
    } cases[] = {
        {"connect answered", false,
         [](const Rig& f) {
             f.session.Connect();
             f.transport.Receive(fakelink::IdentifyAnswer({}));
         },
         {connected}},
        {"connect refused", false,
         [](const Rig& f) {
             f.session.Connect();
             f.transport.Receive(fakelink::IdentifyAnswer({}, 0));
         },
         {}},
        {"connect times out", false,
         [](const Rig& f) {
             f.session.Connect();
             // FireUntilStopped with a limit of 20 fires, more than the 11 sendings need.
             f.timers.FireUntilStopped(LinkSession::IdentifyTimer, 20);
         },
         {}},
        {"connect with no device", false,
         [](const Rig& f) {
             f.ports.devices.clear();
             f.session.Connect();
         },
         {}},
        {"read setup", true,
         [](const Rig& f) {
             f.session.ReadSetup();
             f.transport.Receive(fakelink::SetupAnswer({}));
         },
         {}},
        {"download of an empty logger", true,
         [](const Rig& f) {
             f.session.Download();
             // An empty packet followed by the download timer's expiry ends the stream with no
             // records.
             f.transport.Receive(Packet({}, 1));
             f.timers.Fire(LinkSession::DownloadTimer);
         },
         {{true, X, false}, connected}},
        {"erase", true,
         [](const Rig& f) {
             f.session.EraseAll();
             f.transport.Receive(fakelink::StatusAnswer('Z', 1));
         },
         {{true, Z, false}, connected}},
        {"erase times out", true, [](const Rig& f) {
             f.session.EraseAll();
             f.timers.Fire(LinkSession::EraseTimer);
         },
         {{true, Z, false}}},
        {"disconnect", true,
         [](const Rig& f) {
             f.session.Disconnect();
             f.timers.Fire(LinkSession::DisconnectPauseTimer);
         },
         {{true, 0, true}, idle}},
        {"hang-up while idle", true,
         [](const Rig& f) {
             // The second failure finds the link already ending, so it adds no notice.
             f.transport.FailPort();
             f.transport.FailPort();
             f.timers.Fire(LinkSession::DisconnectPauseTimer);
         },
         {{true, 0, true}, idle}},
        {"hang-up during a download", true,
         [](const Rig& f) {
             f.session.Download();
             f.transport.FailPort();
             f.timers.Fire(LinkSession::DisconnectPauseTimer);
         },
         {{true, X, false}, idle, {false, 0, true}, idle}},
    };
    // Snapshots the session at each notice; the other observer calls keep their recording
    // behaviour.
    struct StateLog : fakelink::RecordingObserver {
        const LinkSession* session = nullptr;
        std::vector<StateStep> steps;
        void OnLinkStateChanged() override
        {
            steps.push_back({session->connected(), session->activeCommand(), session->pausing()});
        }
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh link.
        if (session.pausing())
            timers.Fire(LinkSession::DisconnectPauseTimer);
        // Ends any connection left by the previous case, then restores the single default device
        // that one case clears.
        session.Disconnect();
        timers.Fire(LinkSession::DisconnectPauseTimer);
        ports.devices = {QStringLiteral("/dev/ttyUSB0")};
        if (k.connectFirst)
            ConnectLogger();
        StateLog log;
        log.session = &session;
        // The log listens only during the case's own actions, so the reset and connect above are
        // not recorded.
        presenter.SetListener(&log);
        k.act(Rig{session, transport, timers, ports});
        presenter.SetListener(&observer);
        EXPECT_EQ(log.steps, k.steps);
    }
}

// The one state the session keeps, and what connected() and activeCommand()
// read from it, along a connection's life.
TEST_F(LinkSessionTest, OneStateAlongAConnectionsLife)
{
    // Expected state after the step's action, and what connected() and activeCommand() should
    // report in it.
    struct Step {
        const char* what;
        std::function<void()> act;
        LinkState state;
        bool connected;
        char active;
    };
    // One connection's life, step by step, each step starting from the state the previous one
    // left.
    const Step steps[] = {
        {"fresh", [] {}, LinkState::Idle, false, LinkSession::NoCommand},
        {"connect", [&] { session.Connect(); }, LinkState::Identifying, false, LinkSession::NoCommand},
        {"identified", [&] { transport.Receive(fakelink::IdentifyAnswer({})); }, LinkState::Connected, true,
         LinkSession::NoCommand},
        {"read setup", [&] { session.ReadSetup(); }, LinkState::Exchanging, true, LinkSession::NoCommand},
        {"setup read", [&] { transport.Receive(fakelink::SetupAnswer({})); }, LinkState::Connected, true,
         LinkSession::NoCommand},
        {"erase", [&] { session.EraseAll(); }, LinkState::Erasing, true, LinkSession::Erasing},
        // Download stays disabled after an erase that was not answered.
        {"erase times out", [&] { timers.Fire(LinkSession::EraseTimer); }, LinkState::Erasing, true,
         LinkSession::Erasing},
        {"set clock", [&] { session.SetClock(); }, LinkState::Exchanging, true, LinkSession::NoCommand},
        {"clock set", [&] { transport.Receive(fakelink::StatusAnswer('\\', 1)); }, LinkState::Connected, true,
         LinkSession::NoCommand},
        {"download", [&] { session.Download(); }, LinkState::Downloading, true, LinkSession::Downloading},
        {"stream over", [&] { timers.Fire(LinkSession::DownloadTimer); }, LinkState::Connected, true,
         LinkSession::NoCommand},
        // During the pause the link still reads as it was.
        {"disconnect", [&] { session.Disconnect(); }, LinkState::Pausing, true, LinkSession::NoCommand},
        {"pause over", [&] { timers.Fire(LinkSession::DisconnectPauseTimer); }, LinkState::Idle, false,
         LinkSession::NoCommand},
        {"connect again", [&] { session.Connect(); }, LinkState::Identifying, false, LinkSession::NoCommand},
        {"refused", [&] { transport.Receive(fakelink::IdentifyAnswer({}, 0)); }, LinkState::Idle, false,
         LinkSession::NoCommand},
    };
    // Every step checks that connected(), activeCommand() and pausing() agree with the single
    // state.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(session.state(), step.state) << step.what;
        EXPECT_EQ(session.connected(), step.connected) << step.what;
        EXPECT_EQ(session.activeCommand(), step.active) << step.what;
        // pausing() is true exactly when the state is Pausing.
        EXPECT_EQ(session.pausing(), step.state == LinkState::Pausing) << step.what;
    }
}

// The window's enabling follows a change before the message it brings is
// shown (the message is modal and the window paints meanwhile).
TEST_F(LinkSessionTest, StateIsNoticedBeforeTheMessage)
{
    // Records how many messages had been shown at each state notice.
    struct Watch : fakelink::RecordingObserver {
        const fakelink::RecordingMessageSink* shown = nullptr;
        std::vector<qsizetype> messagesAtNotice;
        void OnLinkStateChanged() override { messagesAtNotice.push_back(shown->messages.size()); }
    } watch;
    watch.shown = &messages;
    // Not restored; this test ends right after its checks.
    presenter.SetListener(&watch);
    session.Connect();
    transport.Receive(fakelink::IdentifyAnswer({}));
    transport.FailPort();
    timers.Fire(LinkSession::DisconnectPauseTimer);
    EXPECT_EQ(messages.messages, QStringList{UnpluggedText});
    // Three notices (connected, pausing, idle), each seen before the unplugged message was shown.
    EXPECT_EQ(watch.messagesAtNotice, (std::vector<qsizetype>{0, 0, 0}));
}

}  // namespace
