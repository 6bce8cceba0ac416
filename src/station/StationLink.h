// What the receiving station needs of a link to one logger: a few exchanges,
// each ending with a value. The station's workers are written against this
// interface only; one adapter (StationSessionLink.cpp) runs it over the
// program's LinkSession and serial transport, and tests drive the workers
// with a fake.
#pragma once

#include "link/LinkOutcome.h"
#include "link/LoggerConfig.h"
#include "logdata/LogStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QtLinkTimers;

// How one exchange ended.
struct StationStep {
    LinkFailure failure = LinkFailure::None;
    // OpenFailed: the device exists but this user may not open it.
    bool permissionDenied = false;
    // A further line for the user (the permission hint); may be empty.
    QString detail;
    // Identify and read setup: the logger's block as it answered.
    LoggerConfig config;

    bool ok() const { return failure == LinkFailure::None; }
};

// A finished download, handed on whole.
struct StationDownload {
    // The stream's verdict: shortfalls, a lost link, records decoded. Its
    // save fields are not used: the station saves the log itself.
    DownloadOutcome outcome;
    // The records decoded, with the logger's identity and unit texts; never
    // null once a download has ended.
    std::unique_ptr<LogStore> log;
    // The download was ended by Cancel(); what arrived before is kept.
    bool cancelled = false;
};

// One logger on one device. Every done callback is called once, later, from
// the event loop (never from inside the call that started the exchange), so
// that the caller may start the next exchange or destroy the link from it.
// Only one exchange runs at a time.
class IStationLink {
public:
    virtual ~IStationLink() = default;
    // Opens the device and asks the logger who it is. TimedOut: nothing
    // answered (not a logger, or a logger that is asleep).
    virtual void Identify(const QString& device, std::function<void(StationStep)> done) = 0;
    // Reads the setup block (interval, Log Count, thresholds).
    virtual void ReadSetup(std::function<void(StationStep)> done) = 0;
    // Downloads every record; progress(received) follows the whole records
    // that have arrived so far.
    virtual void Download(std::function<void(uint32_t received)> progress,
                          std::function<void(StationDownload)> done) = 0;
    virtual void SetClock(std::function<void(StationStep)> done) = 0;
    // Erases every record in the logger; asks nobody.
    virtual void Erase(std::function<void(StationStep)> done) = 0;
    // Ends the exchange that runs: a download ends as a partial one keeping
    // what arrived (cancelled set), any other exchange with Disconnected.
    // Nothing happens when no exchange runs.
    virtual void Cancel() = 0;
};

// Makes the timers of one link. Tests shorten the periods through the
// scale; the station's default keeps the real ones.
using StationTimersFactory = std::function<std::unique_ptr<QtLinkTimers>()>;
StationTimersFactory RealStationTimers();
StationTimersFactory ScaledStationTimers(double scale);

// Makes one link for one device.
using StationLinkFactory = std::function<std::unique_ptr<IStationLink>()>;

// Links over the serial transport and LinkSession, each with its own
// session, transport and timers.
StationLinkFactory SessionStationLinks(StationTimersFactory timers = RealStationTimers());
