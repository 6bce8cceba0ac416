// The logger link of one logger: its protocol and timing only. Commands,
// received chunks, port failures and timer expiries go in; values come out.
#pragma once

#include "link/Frames.h"
#include "link/LinkInterfaces.h"
#include "link/LinkOutcome.h"
#include "link/LoggerConfig.h"
#include "link/LoggerDownload.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Where the link is. Whether a logger is connected and which command decides
// how a chunk is taken (connected(), activeCommand()) are read from it.
enum class LinkState {
    Idle,         // no logger connected, nothing waiting
    Identifying,  // a device is open and the identify request waits for its answer
    Connected,    // a logger is connected, nothing waiting
    Exchanging,   // connected; a read-setup, write-setup or set-clock request waits
    Downloading,  // connected; the download stream is being gathered
    Erasing,      // connected; an erase went out (until another command, even after a time-out)
    Pausing,      // the connection has ended; the port gets a second before the link may be used
};

// What a session tells the one who drives it, each as a value and once; the
// questions are answered at once (a window asks the user modally). Knows
// nothing of widgets or texts.
class ILinkObserver {
public:
    virtual ~ILinkObserver() = default;
    // The state changed; called once per change, before any outcome that
    // change brings.
    virtual void OnStateChanged(LinkState state) = 0;
    virtual void OnProgress(const LinkProgress& progress) = 0;
    // ChoosePort: the 1-based number chosen, 0 to cancel. WriteSetup and
    // EraseAll: nonzero to go on.
    virtual int Answer(const LinkQuestion& question) = 0;
    virtual void OnExchangeEnded(const ExchangeOutcome& outcome) = 0;
    // The pause after the end of a connection is over.
    virtual void OnConnectionEnded(const ConnectionEnd& end) = 0;
    // The download ended (or was refused: download.outcome.refused); the log
    // is the receiver's to keep.
    virtual void OnDownloadEnded(LoggerDownload download) = 0;
};

// One per logger. Runs on the thread that made it: commands, received chunks
// and timer expiries are all delivered there, one at a time, and several
// sessions (one per port) may run side by side. The transport must deliver
// chunks later, from the event loop, never from inside Send().
//
// Callers route the transport's chunks and failures (ILinkReceiver) and the
// timers' expiries (OnLinkTimer) here.
class LinkSession : public ILinkReceiver {
public:
    // Timer ids and periods of the exchanges.
    static constexpr int IdentifyTimer = 1;      // 2000 ms, 10 repeats
    static constexpr int ReadSetupTimer = 3;     // 2000 ms, 10 repeats
    static constexpr int WriteSetupTimer = 5;    // 2000 ms, 10 repeats
    static constexpr int DownloadTimer = 14;     // 5000 ms after the request, 2000 ms after each chunk
    static constexpr int EraseTimer = 16;        // 5000 ms, no repeat
    static constexpr int SetClockTimer = 19;     // 2000 ms, no repeat
    static constexpr int DisconnectPauseTimer = 21;  // 1000 ms once, after the link has been shut down
    static constexpr int RepeatPeriodMs = 2000;
    static constexpr int DownloadFirstByteMs = 5000;
    static constexpr int DownloadQuietMs = 2000;
    static constexpr int EraseWaitMs = 5000;
    static constexpr int SetClockWaitMs = 2000;
    static constexpr int Repeats = 10;           // so a request goes out at most 11 times
    static constexpr int DisconnectPauseMs = 1000;
    static constexpr int DownloadBufferSize = 2097152;
    static constexpr int MaxDevices = 30;        // devices numbered 1 … 30 are looked at
    static constexpr int MaxOfferedDevices = 16; // the manual choice offers 1 … 16

    // activeCommand() values.
    static constexpr char NoCommand = 0;
    static constexpr char Downloading = 'X';
    static constexpr char Erasing = 'Z';

    using Clock = std::function<QDateTime()>;

    // clock: the computer's local time, for the set-clock request; the
    // system's clock when empty.
    LinkSession(ILinkTransport& transport, ILinkTimers& timers, IPortDirectory& ports, Clock clock = {});
    ~LinkSession() override;
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Hears every value the session reports (may be null: nothing is asked
    // and every question counts as answered no).
    void SetObserver(ILinkObserver* observer) { observer_ = observer; }

    // Commands. While pausing() every command is ignored: it sends nothing,
    // changes nothing and reports nothing. Commands other than Connect send
    // nothing while not connected (the outcome says NotConnected).

    // Finds the logger's device in the port directory (asking to choose when
    // there are several), opens it and identifies the logger.
    void Connect();
    // The same for a named device; skips the directory.
    void Connect(const QString& device);
    // Stops the transport's reader and pauses for a second; the connection
    // ends when the pause does (OnConnectionEnded). An exchange still
    // waiting ends with LinkFailure::Disconnected.
    void Disconnect();
    void ReadSetup();
    // Refuses a setup not read from the connected logger since it was
    // connected; asks; refuses a setup whose interval is below 2.
    void WriteSetup();
    void SetClock();
    // Asks; erases every log in the logger. The request names the connected
    // logger, or the 10 characters of requestIdentity when given.
    void EraseAll(const QByteArray& requestIdentity = {});
    // Gathers the download stream until the line is quiet or the port fails,
    // and hands the decoded log on (OnDownloadEnded). The request names the
    // connected logger, or the 10 characters of requestIdentity when given.
    void Download(const QByteArray& requestIdentity = {});
    // Ends a running download at once as the quiet end of its stream does:
    // the whole packets that arrived are decoded and handed on, the outcome
    // says the download was cancelled, and the logger stays connected.
    // Nothing happens when no download runs.
    void CancelDownload();

    // ILinkReceiver: one received chunk, or a failed port operation. A port
    // failure ends the link: a download keeps what arrived and says it may be
    // incomplete, a waiting exchange ends at once, and the link is not
    // connected afterwards.
    void OnLinkData(const uint8_t* data, int count) override;
    void OnPortFailure() override;
    // Expiry of one of the timers above; other ids are ignored.
    void OnLinkTimer(int id);

    // State.
    LinkState state() const { return state_; }
    bool connected() const;
    // NoCommand, Downloading or Erasing: the command whose answer decides how
    // a received chunk is taken.
    char activeCommand() const;
    bool pausing() const { return state_ == LinkState::Pausing; }
    // True while any exchange waits for an answer or a time-out.
    bool busy() const { return runningTimers_ != 0; }
    int retriesLeft() const { return retriesLeft_; }
    // 1-based number of the device last chosen in the port directory.
    int portNumber() const { return portNumber_; }
    void setPortNumber(int number) { portNumber_ = number; }

    // The connected logger's setup: filled by the identify and read-setup
    // answers, edited by the front end before WriteSetup (its Log Count is
    // the records the logger holds, as last read).
    LoggerConfig& config() { return config_; }
    const LoggerConfig& config() const { return config_; }

    // The local time as the session's clock tells it.
    QDateTime now() const { return now_(); }

    // Bytes of the download stream received so far, and records decoded.
    int32_t downloadLength() const { return downloadLength_; }
    int32_t decodedCount() const { return decodedCount_; }
    // Records of the whole packets received so far, of the Log Count when
    // the setup was read in this connection.
    DownloadProgress downloadProgress() const { return {counter_.records(), expected_}; }

private:
    void openAndIdentify(const QString& device);
    void sendRequest(int length);
    void resend();
    void startTimer(int id, int milliseconds);
    void stopTimer(int id);
    bool exchangeWaiting() const;
    // The state once nothing is asked of the logger any more: Connected or
    // Exchanging while connected, Idle otherwise; Downloading and Erasing end.
    void leaveCommand();
    void onRepeatTimer(int id, LinkExchange exchange);
    void progress(LinkProgress::Kind kind, LinkExchange exchange = LinkExchange::Idle);
    int ask(const LinkQuestion& question);
    void endExchange(const ExchangeOutcome& outcome);
    void endConnection(LinkFailure why, bool announce);
    void endPause();
    // Tells the observer when the state differs from what it was last told.
    void noticeState();
    class StateNotice;
    std::vector<LinkExchange> stopWaitingExchanges();
    void onIdentifyAnswer(const uint8_t* frame, ResponseOutcome outcome);
    void onReadSetupAnswer(const uint8_t* frame, ResponseOutcome outcome);
    void onWriteSetupAnswer(ResponseOutcome outcome);
    void onSetClockAnswer(ResponseOutcome outcome);
    void onEraseAnswer(ResponseOutcome outcome);
    void onDownloadChunk(const uint8_t* data, int count);
    void onDownloadQuiet();
    LoggerDownload decodeDownload();

    ILinkTransport& transport_;
    ILinkTimers& timers_;
    IPortDirectory& ports_;
    Clock now_;
    ILinkObserver* observer_ = nullptr;

    LinkState state_ = LinkState::Idle;
    // Identifying: the state the identify began from; Pausing: the state the
    // pause began in (what connected() and activeCommand() still read).
    LinkState under_ = LinkState::Idle;
    int retriesLeft_ = 0;
    int portNumber_ = 3;
    uint32_t runningTimers_ = 0;  // bit per timer id

    // What the observer was last told.
    LinkState toldState_ = LinkState::Idle;
    bool toldConnected_ = false;
    char toldCommand_ = NoCommand;

    // Why the pause started, and the exchanges it ends.
    ConnectionEnd pauseEnd_;

    uint8_t transmit_[FrameAreaSize] = {};
    int transmitLength_ = 0;

    LoggerConfig config_;
    // Reserved once; a download never writes past it.
    std::unique_ptr<uint8_t[]> download_;
    int32_t downloadLength_ = 0;
    int32_t decodedCount_ = 0;
    int64_t downloadDropped_ = 0;    // stream bytes that did not fit the buffer
    bool downloadLinkLost_ = false;  // the port failed before the stream was over
    bool downloadCancelled_ = false; // the user ended the download
    DownloadCounter counter_;
    std::optional<uint32_t> expected_;
};
