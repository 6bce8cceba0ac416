// A logger behind the station's link interface, in memory: what it answers
// to each exchange is set beforehand, and what it was asked is recorded.
#pragma once

#include "link/LoggerConfig.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"
#include "station/StationLink.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stationtest {

// What one fake logger holds and how it behaves.
struct FakeLogger {
    // Each field sets one answer of the fake in advance; a LinkFailure of None lets that exchange
    // succeed.
    std::string name = "ROOM";
    std::string id = "CR00000042";
    // records is what a download delivers and logCount is what the read setup reports, so a test
    // can make them disagree, for example 300 held against a setup count of 250.
    uint32_t records = 300;    // in its memory
    uint32_t logCount = 300;   // as its setup says
    float base = 20.0f;        // channel 1 starts here and rises 0.1 a record
    LinkFailure identify = LinkFailure::None;
    bool permissionDenied = false;
    LinkFailure setup = LinkFailure::None;
    // The download: the cable is pulled after this many records (none when
    // it is not), or it stops and waits for Cancel after them.
    std::optional<uint32_t> pulledAfter;
    std::optional<uint32_t> holdAfter;
    LinkFailure clock = LinkFailure::None;
    LinkFailure erase = LinkFailure::None;
};

// The records of a fake logger: one a minute from 2026-03-08 08:00, channel 1
// rising from base by 0.1, channel 2 at 50 %.
inline void FillLog(LogStore& log, const FakeLogger& logger, uint32_t count)
{
    // The name field is cleared first because at most 24 bytes of a shorter name are copied over
    // it; the id is copied without clearing, at most 10 bytes.
    std::memset(log.loggerName, 0, sizeof log.loggerName);
    std::memcpy(log.loggerName, logger.name.data(), std::min<size_t>(logger.name.size(), 24));
    std::memcpy(log.loggerId, logger.id.data(), std::min<size_t>(logger.id.size(), 10));
    log.celsius = 1;
    log.channelCount = 3;
    log.channelKind[0] = 0;
    log.channelKind[1] = 1;
    log.channelKind[2] = 2;
    // Record i is stamped 60·i seconds after the start, so i = 61 gives "20260308090100"; only
    // TimestampLength bytes of the text are copied into the store.
    const QDateTime start(QDate(2026, 3, 8), QTime(8, 0));
    for (uint32_t i = 0; i < count; ++i) {
        const QByteArray stamp = start.addSecs(60 * qint64(i)).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
        std::memcpy(log.timestamp(i), stamp.constData(), TimestampLength);
        // Channels sit at value indices 1 to 3 here; for base 20 the record i = 5 holds 20.5 on
        // channel 1, while channels 2 and 3 stay constant.
        log.value[1][i] = logger.base + 0.1f * float(i);
        log.value[2][i] = 50.0f;
        log.value[3][i] = 9.0f;
    }
    // The count is set only after every record is written, and the unit texts are derived from the
    // store once its fields are filled.
    log.recordCount = count;
    SetUnitTexts(log);
}

class FakeStationLink : public IStationLink {
public:
    explicit FakeStationLink(FakeLogger logger) : logger_(std::move(logger)) {}

    // Asked() compares whole entries, so an identify must be looked up with its device, as in
    // "identify /dev/ttyUSB0".
    std::vector<std::string> asked;  // "identify /dev/x", "setup", "download", "clock", "erase", "cancel"
    bool erased = false;

    void Identify(const QString& device, std::function<void(StationStep)> done) override
    {
        asked.push_back("identify " + device.toStdString());
        StationStep step;
        step.failure = logger_.identify;
        step.permissionDenied = logger_.permissionDenied;
        // The detail text is set only for a denied permission; any other identify failure carries
        // just its LinkFailure.
        if (logger_.permissionDenied)
            step.detail = QStringLiteral("Permission denied for %1: add your user to the group dialout, then log in again.")
                              .arg(device);
        step.config = Config(false);
        // Every result goes through Later, so it arrives only once the Qt event loop runs after
        // the call has returned, never inside the call itself.
        Later([done, step] { done(step); });
    }
    void ReadSetup(std::function<void(StationStep)> done) override
    {
        asked.push_back("setup");
        StationStep step;
        step.failure = logger_.setup;
        // Setup values (the log count and setupRead) are filled in only when the setup step has no
        // failure; a failed step still carries the name and id.
        step.config = Config(step.ok());
        Later([done, step] { done(step); });
    }
    void Download(std::function<void(uint32_t)> progress, std::function<void(StationDownload)> done) override
    {
        asked.push_back("download");
        // After a successful Erase the fake holds nothing, so a later download reports 0 records.
        const uint32_t held = erased ? 0 : logger_.records;
        uint32_t count = held;
        // With records = 300 and pulledAfter = 120, count becomes 120; when both limits are set,
        // the smaller one wins.
        if (logger_.pulledAfter)
            count = std::min(count, *logger_.pulledAfter);
        if (logger_.holdAfter)
            count = std::min(count, *logger_.holdAfter);
        Later([progress, count] { progress(count); });
        // With holdAfter set, progress is still reported, but the completion is stored and only
        // Cancel delivers it.
        if (logger_.holdAfter) {
            held_ = [this, done, count] { done(Finished(count, true, true)); };
            return;
        }
        const bool pulled = logger_.pulledAfter.has_value();
        // A pulled cable reports the shortened count as a lost link; without either limit, all
        // held records come back as a normal finish.
        Later([this, done, count, pulled] { done(Finished(count, pulled, false)); });
    }
    void SetClock(std::function<void(StationStep)> done) override
    {
        asked.push_back("clock");
        StationStep step;
        step.failure = logger_.clock;
        Later([done, step] { done(step); });
    }
    void Erase(std::function<void(StationStep)> done) override
    {
        asked.push_back("erase");
        StationStep step;
        step.failure = logger_.erase;
        // Only a successful erase empties the fake, which then changes both later downloads and
        // the setup's log count.
        if (step.ok())
            erased = true;
        Later([done, step] { done(step); });
    }
    void Cancel() override
    {
        asked.push_back("cancel");
        // A Cancel with no held download is only recorded in asked.
        if (held_) {
            Later(held_);
            // Clearing the stored completion makes a second Cancel deliver nothing more.
            held_ = {};
        }
    }

    bool Asked(const std::string& what) const { return std::find(asked.begin(), asked.end(), what) != asked.end(); }

private:
    LoggerConfig Config(bool withSetup) const
    {
        LoggerConfig config;
        std::memcpy(config.loggerName, logger_.name.data(), std::min<size_t>(logger_.name.size(), 24));
        std::memcpy(config.loggerId, logger_.id.data(), std::min<size_t>(logger_.id.size(), 10));
        config.celsius = 1;
        config.channelCount = 2;
        if (withSetup) {
            // An erased logger reports a log count of 0 even though logCount still holds its set
            // value.
            config.logCount = erased ? 0 : logger_.logCount;
            config.setupRead = true;
        }
        return config;
    }
    // Builds the download result from count records of FillLog; for example Finished(120, true,
    // false) gives 120 records, a lost link and the Unplugged shortfall.
    StationDownload Finished(uint32_t count, bool linkLost, bool cancelled) const
    {
        StationDownload download;
        download.log = std::make_unique<LogStore>();
        FillLog(*download.log, logger_, count);
        download.outcome.records = count;
        download.outcome.linkLost = linkLost;
        download.cancelled = cancelled;
        if (linkLost)
            download.outcome.shortfalls.push_back(DownloadShortfall::Unplugged);
        // Only an empty download that was not cut off is marked as not taken; an empty one from a
        // pulled cable is still taken.
        if (count == 0 && !linkLost)
            download.outcome.taken = false;
        return download;
    }
    // guard_ is the timer's context object, and Qt drops a pending single-shot call whose context
    // object has been destroyed, so queued results never reach a fake that is gone.
    void Later(std::function<void()> call) { QTimer::singleShot(0, &guard_, std::move(call)); }

    FakeLogger logger_;
    // Set only while a held download waits for Cancel; empty otherwise.
    std::function<void()> held_;
    QObject guard_;
};

}  // namespace stationtest
