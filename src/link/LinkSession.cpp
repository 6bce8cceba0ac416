// Connection, command exchanges and download of the logger link.
#include "link/LinkSession.h"

#include "link/DownloadDecoder.h"
#include "logdata/Units.h"

#include <algorithm>
#include <cstring>

namespace {

struct ExchangeTimer {
    int id;
    LinkExchange exchange;
    bool showsProgress;  // the exchange's progress window shows while it waits
};

constexpr ExchangeTimer ExchangeTimers[] = {
    {LinkSession::IdentifyTimer, LinkExchange::Connect, true},
    {LinkSession::ReadSetupTimer, LinkExchange::ReadSetup, true},
    {LinkSession::WriteSetupTimer, LinkExchange::WriteSetup, true},
    {LinkSession::SetClockTimer, LinkExchange::SetClock, true},
    {LinkSession::EraseTimer, LinkExchange::Erase, false},
};

LinkFailure failureOf(ResponseOutcome outcome)
{
    switch (outcome) {
    case ResponseOutcome::Accepted: return LinkFailure::None;
    case ResponseOutcome::WrongLength: return LinkFailure::BadAnswer;
    default: return LinkFailure::Refused;
    }
}

bool isConnectedState(LinkState state)
{
    return state == LinkState::Connected || state == LinkState::Exchanging || state == LinkState::Downloading ||
           state == LinkState::Erasing;
}

// The identity a request carries: the one given, or the connected logger's.
const char* identityFor(const QByteArray& given, const LoggerConfig& config)
{
    return given.size() == 10 ? given.constData() : config.loggerId;
}

}  // namespace

// Tells the observer, when the entry point that made it returns, whether the
// state has changed; nested entry points (a chunk delivered while a modal
// question runs the event loop) each tell their own change once.
class LinkSession::StateNotice {
public:
    explicit StateNotice(LinkSession& session) : session_(session) {}
    ~StateNotice() { session_.noticeState(); }
    StateNotice(const StateNotice&) = delete;
    StateNotice& operator=(const StateNotice&) = delete;

private:
    LinkSession& session_;
};

LinkSession::LinkSession(ILinkTransport& transport, ILinkTimers& timers, IPortDirectory& ports, Clock clock)
    : transport_(transport),
      timers_(timers),
      ports_(ports),
      now_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      download_(std::make_unique_for_overwrite<uint8_t[]>(DownloadBufferSize))
{
}

LinkSession::~LinkSession()
{
    // No expiry may reach a session that is gone, the pause's least of all.
    for (int id = 0; id < 32; ++id)
        if (runningTimers_ & (1u << id))
            timers_.StopTimer(id);
    if (pausing())
        timers_.StopTimer(DisconnectPauseTimer);
}

bool LinkSession::connected() const
{
    if (state_ == LinkState::Identifying || state_ == LinkState::Pausing)
        return isConnectedState(under_);
    return isConnectedState(state_);
}

char LinkSession::activeCommand() const
{
    const LinkState s = state_ == LinkState::Pausing ? under_ : state_;
    if (s == LinkState::Downloading)
        return Downloading;
    if (s == LinkState::Erasing)
        return Erasing;
    return NoCommand;
}

// ---- Timers, sending and reporting --------------------------------------

void LinkSession::startTimer(int id, int milliseconds)
{
    runningTimers_ |= 1u << id;
    timers_.StartTimer(id, milliseconds);
}

void LinkSession::stopTimer(int id)
{
    runningTimers_ &= ~(1u << id);
    timers_.StopTimer(id);
}

bool LinkSession::exchangeWaiting() const
{
    constexpr uint32_t exchanges = (1u << ReadSetupTimer) | (1u << WriteSetupTimer) | (1u << SetClockTimer);
    return (runningTimers_ & exchanges) != 0;
}

void LinkSession::leaveCommand()
{
    LinkState& s = state_ == LinkState::Pausing ? under_ : state_;
    if (s == LinkState::Identifying)
        return;
    if (isConnectedState(s))
        s = exchangeWaiting() ? LinkState::Exchanging : LinkState::Connected;
    else
        s = LinkState::Idle;
}

void LinkSession::sendRequest(int length)
{
    transmitLength_ = length;
    transport_.Send(transmit_, transmitLength_);
}

void LinkSession::resend()
{
    transport_.Send(transmit_, transmitLength_);
}

void LinkSession::noticeState()
{
    if (state_ == toldState_ && connected() == toldConnected_ && activeCommand() == toldCommand_)
        return;
    toldState_ = state_;
    toldConnected_ = connected();
    toldCommand_ = activeCommand();
    if (observer_)
        observer_->OnStateChanged(state_);
}

void LinkSession::progress(LinkProgress::Kind kind, LinkExchange exchange)
{
    if (!observer_)
        return;
    LinkProgress p;
    p.kind = kind;
    p.exchange = exchange;
    p.portNumber = portNumber_;
    p.bytes = downloadLength_;
    p.download = downloadProgress();
    observer_->OnProgress(p);
}

int LinkSession::ask(const LinkQuestion& question)
{
    return observer_ ? observer_->Answer(question) : 0;
}

void LinkSession::endExchange(const ExchangeOutcome& outcome)
{
    // The front end's enabling follows the state before it shows the outcome.
    noticeState();
    if (observer_)
        observer_->OnExchangeEnded(outcome);
}

void LinkSession::OnLinkTimer(int id)
{
    StateNotice notice(*this);
    if (id == DisconnectPauseTimer) {
        if (pausing())
            endPause();
        return;
    }
    // An expiry of a timer already stopped (queued before the stop) changes nothing.
    if (id < 0 || id >= 32 || !(runningTimers_ & (1u << id)))
        return;
    switch (id) {
    case IdentifyTimer:
        onRepeatTimer(id, LinkExchange::Connect);
        break;
    case ReadSetupTimer:
        onRepeatTimer(id, LinkExchange::ReadSetup);
        break;
    case WriteSetupTimer:
        onRepeatTimer(id, LinkExchange::WriteSetup);
        break;
    case DownloadTimer:
        onDownloadQuiet();
        break;
    case EraseTimer:
        // The erase stays the active command: Download stays disabled until another command.
        stopTimer(EraseTimer);
        endExchange({LinkExchange::Erase, LinkFailure::TimedOut, {}});
        break;
    case SetClockTimer:
        stopTimer(SetClockTimer);
        // The exchange is over: its progress must not stay up over the outcome.
        progress(LinkProgress::Kind::WaitOver, LinkExchange::SetClock);
        leaveCommand();
        endExchange({LinkExchange::SetClock, LinkFailure::TimedOut, {}});
        break;
    default:
        break;
    }
}

void LinkSession::onRepeatTimer(int id, LinkExchange exchange)
{
    if (retriesLeft_ > 0) {
        --retriesLeft_;
        resend();
        return;
    }
    stopTimer(id);
    progress(LinkProgress::Kind::WaitOver, exchange);
    if (exchange == LinkExchange::Connect) {
        if (state_ == LinkState::Identifying)
            state_ = under_;
    } else if (state_ == LinkState::Exchanging) {
        leaveCommand();
    }
    endExchange({exchange, LinkFailure::TimedOut, {}});
}

// ---- Connection ---------------------------------------------------------

void LinkSession::Connect()
{
    if (pausing())
        return;
    StateNotice notice(*this);
    const QStringList devices = ports_.Devices();
    const int found = std::min<int>(int(devices.size()), MaxDevices);
    if (found == 0) {
        endExchange({LinkExchange::Connect, LinkFailure::NoDevice, {}});
        return;
    }
    // The directory lists the likeliest logger first: that one is suggested.
    portNumber_ = 1;
    if (found > 1) {
        LinkQuestion question;
        question.kind = LinkQuestion::Kind::ChoosePort;
        question.devices = devices.mid(0, MaxOfferedDevices);
        question.suggested = portNumber_;
        const int chosen = ask(question);
        if (chosen < 1 || chosen > question.devices.size()) {
            endExchange({LinkExchange::Connect, LinkFailure::Cancelled, {}});
            return;
        }
        portNumber_ = chosen;
    }
    openAndIdentify(devices.at(portNumber_ - 1));
}

void LinkSession::Connect(const QString& device)
{
    if (pausing())
        return;
    StateNotice notice(*this);
    // A device that the directory lists keeps its number for the progress text.
    const int index = int(ports_.Devices().indexOf(device));
    if (index >= 0 && index < MaxDevices)
        portNumber_ = index + 1;
    openAndIdentify(device);
}

void LinkSession::openAndIdentify(const QString& device)
{
    const PortOpenResult opened = transport_.Open(device);
    if (!opened.ok) {
        endExchange({LinkExchange::Connect, LinkFailure::OpenFailed,
                     opened.permissionDenied ? PermissionHint(device, opened.deviceGroup) : QString()});
        return;
    }
    retriesLeft_ = Repeats;
    const int length = BuildRequest(transmit_, letter::Identify, nullptr);
    transport_.StartReader();
    sendRequest(length);
    startTimer(IdentifyTimer, RepeatPeriodMs);
    progress(LinkProgress::Kind::Waiting, LinkExchange::Connect);
    // A logger connected before stays so until this one answers; no command is active.
    if (state_ != LinkState::Identifying)
        under_ = connected() ? LinkState::Connected : LinkState::Idle;
    state_ = LinkState::Identifying;
}

void LinkSession::Disconnect()
{
    if (pausing())
        return;
    StateNotice notice(*this);
    endConnection(LinkFailure::Disconnected, false);
}

std::vector<LinkExchange> LinkSession::stopWaitingExchanges()
{
    std::vector<LinkExchange> waiting;
    bool progressShown = false;
    for (const ExchangeTimer& timer : ExchangeTimers) {
        if (!(runningTimers_ & (1u << timer.id)))
            continue;
        stopTimer(timer.id);
        waiting.push_back(timer.exchange);
        progressShown |= timer.showsProgress;
    }
    if (progressShown)
        progress(LinkProgress::Kind::WaitOver);
    return waiting;
}

void LinkSession::endConnection(LinkFailure why, bool announce)
{
    // What connected() and activeCommand() read during the pause.
    if (state_ == LinkState::Identifying)
        under_ = under_ == LinkState::Connected ? LinkState::Connected : LinkState::Idle;
    else
        under_ = state_ == LinkState::Exchanging ? LinkState::Connected : state_;
    state_ = LinkState::Pausing;
    transport_.Shutdown();
    // Nothing can answer any more: end the waiting exchanges before the pause,
    // so that none repeats into the closed port or reports a time-out.
    pauseEnd_.ended = stopWaitingExchanges();
    pauseEnd_.why = why;
    pauseEnd_.announce = announce;
    // The port gets a second to settle before anything may use the link again.
    timers_.StartTimer(DisconnectPauseTimer, DisconnectPauseMs);
}

void LinkSession::endPause()
{
    timers_.StopTimer(DisconnectPauseTimer);
    state_ = LinkState::Idle;
    under_ = LinkState::Idle;
    config_.ForgetSetup();
    noticeState();
    const ConnectionEnd end = std::move(pauseEnd_);
    pauseEnd_ = ConnectionEnd();
    if (observer_)
        observer_->OnConnectionEnded(end);
}

void LinkSession::onIdentifyAnswer(const uint8_t* frame, ResponseOutcome outcome)
{
    progress(LinkProgress::Kind::WaitOver, LinkExchange::Connect);
    stopTimer(IdentifyTimer);
    if (outcome == ResponseOutcome::WrongLength) {
        state_ = LinkState::Idle;
        endExchange({LinkExchange::Connect, LinkFailure::BadAnswer, {}});
        return;
    }
    if (state_ == LinkState::Identifying)
        state_ = under_;
    if (outcome != ResponseOutcome::Accepted) {
        endExchange({LinkExchange::Connect, LinkFailure::Refused, {}});
        return;
    }
    // Nothing read from a logger connected before may be written to this one.
    config_.ForgetSetup();
    config_.TakeIdentifyAnswer(frame);
    ApplyLoggerType(config_, config_.loggerType);
    state_ = exchangeWaiting() ? LinkState::Exchanging : LinkState::Connected;
    endExchange({LinkExchange::Connect, LinkFailure::None, {}});
}

// ---- Receiving ----------------------------------------------------------

void LinkSession::OnLinkData(const uint8_t* data, int count)
{
    // The link has been shut down: a chunk still under way answers nothing.
    if (pausing())
        return;
    StateNotice notice(*this);
    if (state_ == LinkState::Downloading) {
        onDownloadChunk(data, count);
        return;
    }
    if (!data || count <= 0)
        return;
    const ResponseCheck check = CheckResponse(data, count);
    if (check.outcome == ResponseOutcome::Ignored)
        return;
    switch (check.letter) {
    case letter::IdentifyAnswer: onIdentifyAnswer(data, check.outcome); break;
    case letter::ReadSetupAnswer: onReadSetupAnswer(data, check.outcome); break;
    case letter::WriteSetupAnswer: onWriteSetupAnswer(check.outcome); break;
    case letter::SetClockAnswer: onSetClockAnswer(check.outcome); break;
    case letter::EraseAnswer: onEraseAnswer(check.outcome); break;
    default: break;
    }
}

void LinkSession::OnPortFailure()
{
    // One pulled cable makes several operations fail; the first one ends the
    // connection, the others find nothing left to lose.
    if (pausing())
        return;
    StateNotice notice(*this);
    if (state_ == LinkState::Downloading) {
        // The stream ends here. The bytes that were read before the failure
        // have already arrived as data: hand them on, saying that the log
        // may be incomplete, then end the link.
        downloadLinkLost_ = true;
        state_ = LinkState::Idle;
        onDownloadQuiet();
        // The download's own result tells why.
        endConnection(LinkFailure::Unplugged, false);
        return;
    }
    bool waiting = false;
    for (const ExchangeTimer& timer : ExchangeTimers)
        waiting |= (runningTimers_ & (1u << timer.id)) != 0;
    if (!connected() && !waiting)
        return;
    endConnection(LinkFailure::Unplugged, true);
}

// ---- Setup, clock and erase exchanges -----------------------------------

void LinkSession::ReadSetup()
{
    if (pausing())
        return;
    StateNotice notice(*this);
    if (!connected()) {
        endExchange({LinkExchange::ReadSetup, LinkFailure::NotConnected, {}});
        return;
    }
    sendRequest(BuildRequest(transmit_, letter::ReadSetup, config_.loggerId));
    startTimer(ReadSetupTimer, RepeatPeriodMs);
    retriesLeft_ = Repeats;
    progress(LinkProgress::Kind::Waiting, LinkExchange::ReadSetup);
    leaveCommand();
}

void LinkSession::onReadSetupAnswer(const uint8_t* frame, ResponseOutcome outcome)
{
    stopTimer(ReadSetupTimer);
    progress(LinkProgress::Kind::WaitOver, LinkExchange::ReadSetup);
    if (state_ == LinkState::Exchanging)
        leaveCommand();
    if (outcome != ResponseOutcome::Accepted) {
        endExchange({LinkExchange::ReadSetup, LinkFailure::BadAnswer, {}});
        return;
    }
    // A logger that could not read its setup says so in the status byte; the
    // rest of such a frame is no setup block and must not be taken.
    if (frame[FrameStatusOffset] != 1) {
        endExchange({LinkExchange::ReadSetup, LinkFailure::Refused, {}});
        return;
    }
    config_.TakeSetupAnswer(frame);
    endExchange({LinkExchange::ReadSetup, LinkFailure::None, {}});
}

void LinkSession::WriteSetup()
{
    if (pausing())
        return;
    StateNotice notice(*this);
    if (!connected()) {
        endExchange({LinkExchange::WriteSetup, LinkFailure::NotConnected, {}});
        return;
    }
    // Only a setup read from this logger since connecting may go back to it.
    if (!config_.setupRead) {
        endExchange({LinkExchange::WriteSetup, LinkFailure::SetupNotRead, {}});
        return;
    }
    if (!ask({LinkQuestion::Kind::WriteSetup, {}, 0})) {
        endExchange({LinkExchange::WriteSetup, LinkFailure::Declined, {}});
        return;
    }
    if (config_.logInterval < 2) {
        endExchange({LinkExchange::WriteSetup, LinkFailure::InvalidSetup, {}});
        return;
    }
    sendRequest(config_.BuildWriteRequest(transmit_));
    retriesLeft_ = Repeats;
    startTimer(WriteSetupTimer, RepeatPeriodMs);
    progress(LinkProgress::Kind::Waiting, LinkExchange::WriteSetup);
    leaveCommand();
}

void LinkSession::onWriteSetupAnswer(ResponseOutcome outcome)
{
    stopTimer(WriteSetupTimer);
    progress(LinkProgress::Kind::WaitOver, LinkExchange::WriteSetup);
    if (state_ == LinkState::Exchanging)
        leaveCommand();
    endExchange({LinkExchange::WriteSetup, failureOf(outcome), {}});
}

void LinkSession::SetClock()
{
    if (pausing())
        return;
    StateNotice notice(*this);
    if (!connected()) {
        endExchange({LinkExchange::SetClock, LinkFailure::NotConnected, {}});
        return;
    }
    const auto parameters = ClockParameters(now_());
    sendRequest(BuildRequest(transmit_, letter::SetClock, config_.loggerId, parameters));
    retriesLeft_ = Repeats;
    startTimer(SetClockTimer, SetClockWaitMs);
    progress(LinkProgress::Kind::Waiting, LinkExchange::SetClock);
    leaveCommand();
}

void LinkSession::onSetClockAnswer(ResponseOutcome outcome)
{
    stopTimer(SetClockTimer);
    progress(LinkProgress::Kind::WaitOver, LinkExchange::SetClock);
    // State first: the outcome may be shown modally, the event loop running meanwhile.
    leaveCommand();
    endExchange({LinkExchange::SetClock, failureOf(outcome), {}});
}

void LinkSession::EraseAll(const QByteArray& requestIdentity)
{
    if (pausing())
        return;
    StateNotice notice(*this);
    if (!connected()) {
        endExchange({LinkExchange::Erase, LinkFailure::NotConnected, {}});
        return;
    }
    if (!ask({LinkQuestion::Kind::EraseAll, {}, 0})) {
        endExchange({LinkExchange::Erase, LinkFailure::Declined, {}});
        return;
    }
    sendRequest(BuildRequest(transmit_, letter::Erase, identityFor(requestIdentity, config_)));
    state_ = LinkState::Erasing;
    startTimer(EraseTimer, EraseWaitMs);
}

void LinkSession::onEraseAnswer(ResponseOutcome outcome)
{
    stopTimer(EraseTimer);
    progress(LinkProgress::Kind::WaitOver, LinkExchange::Erase);
    leaveCommand();
    endExchange({LinkExchange::Erase, failureOf(outcome), {}});
}

// ---- Download -----------------------------------------------------------

void LinkSession::Download(const QByteArray& requestIdentity)
{
    if (pausing())
        return;
    StateNotice notice(*this);
    if (!connected()) {
        // Nothing would answer: no request, nothing changed.
        LoggerDownload refused;
        refused.outcome.refused = LinkFailure::NotConnected;
        if (observer_)
            observer_->OnDownloadEnded(std::move(refused));
        return;
    }
    sendRequest(BuildRequest(transmit_, letter::Download, identityFor(requestIdentity, config_)));
    state_ = LinkState::Downloading;
    downloadLength_ = 0;
    decodedCount_ = 0;
    downloadDropped_ = 0;
    downloadLinkLost_ = false;
    downloadCancelled_ = false;
    counter_.Reset(config_.channelCount);
    // The Log Count is only worth comparing with when the setup was read in
    // this connection; otherwise the records are counted without a total.
    expected_ = config_.setupRead ? std::optional<uint32_t>(config_.logCount) : std::nullopt;
    startTimer(DownloadTimer, DownloadFirstByteMs);
    // A window runs its download dialog modally until the download is over.
    noticeState();
    progress(LinkProgress::Kind::DownloadStarted);
}

void LinkSession::onDownloadChunk(const uint8_t* data, int count)
{
    stopTimer(DownloadTimer);
    if (data && count > 0) {
        // Beyond the buffer the stream is counted but not kept.
        const int room = DownloadBufferSize - downloadLength_;
        const int taken = std::min(count, room);
        std::memcpy(download_.get() + downloadLength_, data, size_t(taken));
        downloadLength_ += taken;
        downloadDropped_ += count - taken;
        counter_.Add(data, count);
    }
    progress(LinkProgress::Kind::DownloadReceived);
    startTimer(DownloadTimer, DownloadQuietMs);
}

void LinkSession::CancelDownload()
{
    if (pausing() || state_ != LinkState::Downloading)
        return;
    StateNotice notice(*this);
    downloadCancelled_ = true;
    onDownloadQuiet();
}

void LinkSession::onDownloadQuiet()
{
    stopTimer(DownloadTimer);
    progress(LinkProgress::Kind::DownloadQuiet);
    LoggerDownload download = decodeDownload();
    leaveCommand();
    noticeState();
    if (observer_)
        observer_->OnDownloadEnded(std::move(download));
}

LoggerDownload LinkSession::decodeDownload()
{
    LoggerDownload download;
    DownloadOutcome& outcome = download.outcome;
    outcome.linkLost = downloadLinkLost_;
    auto log = std::make_unique<LogStore>();
    DecodeResult decoded;
    if (downloadLength_ > 0) {
        decoded = DownloadDecoder(config_.channelCount, config_.celsius).Decode(download_.get(), downloadLength_, *log);
        decodedCount_ = int32_t(decoded.recordCount);
    }
    // A packet of no records ends the stream. When it comes first the logger
    // had nothing and nothing is taken; after records it marks the end, and
    // the records before it are kept rather than thrown away.
    if (decoded.emptyPacket == 1) {
        outcome.taken = false;
        AddStreamFault(outcome, decoded, downloadLength_);
        return download;
    }

    // Why the log may lack records. Where the decoding stopped for a reason
    // of its own, the packets' numbers say nothing about the logger.
    if (downloadDropped_ > 0) {
        outcome.shortfalls.push_back(DownloadShortfall::BufferFull);
        outcome.droppedBytes = downloadDropped_;
        outcome.bufferSize = DownloadBufferSize;
    }
    if (decoded.storeFull) {
        outcome.shortfalls.push_back(DownloadShortfall::StoreFull);
        outcome.storeCapacity = LogCapacity;
    }
    AddStreamFault(outcome, decoded, downloadLength_);
    // A cancelled stream stops wherever the user stopped it: the packet cut
    // there is the cancel's doing, not the line's, and the cancel says so.
    if (downloadCancelled_ && !outcome.shortfalls.empty() &&
        outcome.shortfalls.back() == DownloadShortfall::CutInPacket)
        outcome.shortfalls.pop_back();
    const bool counted =
        decoded.numbered && downloadDropped_ == 0 && !decoded.storeFull && decoded.fault == StreamFault::None;
    const bool allPackets = counted && decoded.packets == decoded.packetTotal;
    if (counted && !allPackets && !downloadLinkLost_ && !downloadCancelled_) {
        outcome.shortfalls.push_back(DownloadShortfall::Stalled);
        outcome.packetsReceived = decoded.packets;
        outcome.packetsAnnounced = decoded.packetTotal;
    }
    // A stream cut by a failed port is always reported as cut short: even
    // when every numbered packet seems to have arrived, the logger may have
    // had more to say than its numbers promised.
    if (downloadLinkLost_)
        outcome.shortfalls.push_back(DownloadShortfall::Unplugged);
    if (downloadCancelled_)
        outcome.shortfalls.push_back(DownloadShortfall::Cancelled);

    // The log names the logger it came from.
    std::memcpy(log->loggerId, config_.loggerId, sizeof log->loggerId);
    log->recordCount = uint32_t(decodedCount_);
    log->channelCount = uint32_t(std::max(config_.channelCount, 0));
    std::memcpy(log->loggerName, config_.loggerName, sizeof log->loggerName);
    log->loggerName[24] = 0;
    for (int c = 0; c < 3; ++c)
        log->channelKind[c] = int8_t(config_.channelKind[c]);
    log->celsius = config_.celsius;
    SetUnitTexts(*log);
    outcome.records = log->recordCount;
    download.log = std::move(log);
    return download;
}
