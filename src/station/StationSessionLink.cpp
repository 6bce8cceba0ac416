// The station's link to one logger over the program's LinkSession: each link
// owns a session of its own with its own serial transport and timers, so that
// several loggers are handled at once without sharing anything.
#include "station/StationLink.h"

#include "link/CSerialPort.h"
#include "link/DownloadProgress.h"
#include "link/LinkSession.h"
#include "link/QtLinkTimers.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace {

class NoPorts : public IPortDirectory {
public:
    QStringList Devices() override { return {}; }
};

class SessionStationLink : public IStationLink, public ILinkReceiver, public ILinkObserver {
public:
    explicit SessionStationLink(std::unique_ptr<QtLinkTimers> timers) : timers_(std::move(timers))
    {
        transport_.SetReceiver(this);
        timers_->SetCallback([this](int id) { session_.OnLinkTimer(id); });
        session_.SetObserver(this);
    }
    ~SessionStationLink() override
    {
        transport_.SetReceiver(nullptr);
        timers_->SetCallback({});
        session_.SetObserver(nullptr);
    }

    void Identify(const QString& device, std::function<void(StationStep)> done) override
    {
        Await(LinkExchange::Connect, std::move(done));
        session_.Connect(device);
    }
    void ReadSetup(std::function<void(StationStep)> done) override
    {
        Await(LinkExchange::ReadSetup, std::move(done));
        session_.ReadSetup();
    }
    void SetClock(std::function<void(StationStep)> done) override
    {
        Await(LinkExchange::SetClock, std::move(done));
        session_.SetClock();
    }
    void Erase(std::function<void(StationStep)> done) override
    {
        Await(LinkExchange::Erase, std::move(done));
        session_.EraseAll();
    }
    void Download(std::function<void(uint32_t)> progress, std::function<void(StationDownload)> done) override
    {
        progress_ = std::move(progress);
        downloadDone_ = std::move(done);
        cancelled_ = false;
        downloading_ = true;
        counter_.Reset(session_.config().channelCount);
        session_.Download();
    }
    void Cancel() override
    {
        if (downloading_) {
            // Ends the stream as a pulled cable would: what arrived is decoded
            // and handed on, and the link is shut.
            cancelled_ = true;
            session_.OnPortFailure();
        } else if (step_) {
            session_.Disconnect();
        }
    }

    // ILinkReceiver: the transport's chunks pass through here on their way
    // to the session, so that a download's progress can be counted.
    void OnLinkData(const uint8_t* data, int count) override
    {
        const bool counting = downloading_ && session_.activeCommand() == LinkSession::Downloading;
        session_.OnLinkData(data, count);
        if (counting && data && count > 0 && progress_)
            progress_(counter_.Add(data, count));
    }
    void OnPortFailure() override { session_.OnPortFailure(); }

    // ILinkObserver.
    void OnStateChanged(LinkState) override {}
    void OnProgress(const LinkProgress&) override {}
    // The station asks before nothing: erasing was decided by the erase rule,
    // and the device was chosen by the watcher.
    int Answer(const LinkQuestion& question) override
    {
        return question.kind == LinkQuestion::Kind::ChoosePort ? 0 : 1;
    }
    void OnExchangeEnded(const ExchangeOutcome& outcome) override
    {
        if (!step_)
            return;
        // An exchange that ended because the link itself ended (Idle) ends
        // the one that waited too.
        if (outcome.exchange != awaited_ && outcome.exchange != LinkExchange::Idle)
            return;
        StationStep step;
        step.failure = outcome.failure;
        step.detail = outcome.detail;
        step.permissionDenied = outcome.failure == LinkFailure::OpenFailed && !outcome.detail.isEmpty();
        step.config = session_.config();
        Deliver([done = std::exchange(step_, {}), step = std::move(step)] { done(step); });
    }
    // The end of the connection ends the exchanges that still waited.
    void OnConnectionEnded(const ConnectionEnd& end) override
    {
        for (const ExchangeOutcome& outcome : end.Outcomes())
            OnExchangeEnded(outcome);
    }
    void OnDownloadEnded(LoggerDownload ended) override
    {
        if (!downloading_)
            return;
        downloading_ = false;
        progress_ = {};
        auto download = std::make_shared<StationDownload>();
        download->outcome = ended.outcome;
        download->cancelled = cancelled_;
        download->log = ended.log ? std::move(ended.log) : std::make_unique<LogStore>();
        Deliver([done = std::exchange(downloadDone_, {}), download] { done(std::move(*download)); });
    }

private:
    void Await(LinkExchange exchange, std::function<void(StationStep)> done)
    {
        awaited_ = exchange;
        step_ = std::move(done);
    }
    // Hands an ending on from the event loop, never from inside the session.
    void Deliver(std::function<void()> call)
    {
        QTimer::singleShot(0, &guard_, std::move(call));
    }

    std::unique_ptr<QtLinkTimers> timers_;
    CSerialPort transport_;
    NoPorts ports_;
    LinkSession session_{transport_, *timers_, ports_};
    // Deliveries still queued are dropped with the link.
    QObject guard_;

    LinkExchange awaited_ = LinkExchange::Idle;
    std::function<void(StationStep)> step_;
    bool downloading_ = false;
    bool cancelled_ = false;
    std::function<void(uint32_t)> progress_;
    std::function<void(StationDownload)> downloadDone_;
    DownloadCounter counter_;
};

}  // namespace

StationTimersFactory RealStationTimers()
{
    return [] { return std::make_unique<QtLinkTimers>(); };
}

StationTimersFactory ScaledStationTimers(double scale)
{
    return [scale] { return std::make_unique<QtLinkTimers>(scale); };
}

StationLinkFactory SessionStationLinks(StationTimersFactory timers)
{
    return [timers = std::move(timers)]() -> std::unique_ptr<IStationLink> {
        return std::make_unique<SessionStationLink>(timers());
    };
}
