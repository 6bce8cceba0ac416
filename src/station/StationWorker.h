// Everything the receiving station does with one logger on one device:
// identify, read its setup, download, save the .logu file, archive it, write
// the reports, set the clock and erase it when the profile asks and the
// download is verified, and sum it up in one journal entry.
#pragma once

#include "archive/ArchiveLocation.h"
#include "link/LoggerConfig.h"
#include "logdata/LogAnalysis.h"
#include "station/StationJournal.h"
#include "station/StationLink.h"
#include "station/StationProfile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the station does with every logger, and where.
struct StationSettings {
    // The program folder: Logfiles/ and the default Reports/ lie in it; ends
    // with a separator.
    QString home;
    StationProfile profile;
    // The archive's location as text (a path, sqlite:, postgresql://);
    // empty: nothing is archived.
    QString archive;
    // The archive's location as parsed already, password included (the
    // window keeps a password for the session only, never in a text); used
    // instead of archive when set.
    std::optional<ArchiveLocation> archiveLocation;
    // The alarm limits of the logger just read (its stored limits, or its
    // thresholds); none when empty.
    std::function<LogLimits(const LoggerConfig&)> limits;
    // The computer's clock, for the names of saved logs and reports.
    std::function<QDateTime()> now;
};

// The limits a logger's logs are judged by, as the window takes them: the
// user's limits for that logger, else its thresholds (which then become its
// stored limits).
LogLimits StationLoggerLimits(const LoggerConfig& config);

// Where a worker is.
enum class StationStage {
    Identifying,
    ReadingSetup,
    Downloading,
    Filing,        // saving, archiving, reporting
    SettingClock,
    Erasing,
    Done,
};

// How a worker ended, beyond the journal's outcome, for the station's list.
enum class StationEnd {
    Handled,       // a logger was handled; the journal entry says how
    NotALogger,    // nothing answered the identify request: left alone
    CannotOpen,    // the device could not be opened
    Gone,          // the device went before it said who it was
};

// A worker's state, for the station's list.
struct StationStatus {
    QString device;
    StationStage stage = StationStage::Identifying;
    QString loggerName;
    QString loggerId;
    uint32_t received = 0;                // records that have arrived
    std::optional<uint32_t> expected;     // the Log Count read before the download
};

struct StationResult {
    StationEnd end = StationEnd::Handled;
    // Written to the journal when end is Handled or CannotOpen.
    JournalEntry entry;
    // The download ended because the cable was pulled (or the device went).
    bool cablePulled = false;
    bool cancelled = false;
    // The first thing that failed, short, for the list ("the PDF report
    // could not be written: No space left on device"); empty when nothing did.
    QString failure;
};

class StationWorker {
public:
    using StatusChanged = std::function<void(const StationStatus&)>;
    using Finished = std::function<void(const StationResult&)>;

    StationWorker(std::unique_ptr<IStationLink> link, StationSettings settings);
    ~StationWorker();
    StationWorker(const StationWorker&) = delete;
    StationWorker& operator=(const StationWorker&) = delete;

    // Starts on the device. status is told of every step and of the
    // download's progress; finished is called once at the end, from the
    // event loop. The worker must not be destroyed from inside finished:
    // destroy it later, from the event loop.
    void Start(const QString& device, StatusChanged status, Finished finished);

    // The device went: a download in hand ends as a partial one, kept.
    void DeviceGone();
    // The station stops: a download in hand ends as a partial one, kept; an
    // identify or setup read is broken off; a clock or an erase already sent
    // is let finish.
    void Stop();

    const StationStatus& status() const { return status_; }
    bool finished() const { return finished_; }

private:
    void OnIdentified(StationStep step);
    void OnSetupRead(StationStep step);
    void OnDownloaded(StationDownload download);
    void File();
    void SetClockIfAsked();
    void OnClockSet(StationStep step);
    void EraseIfVerified();
    void OnErased(StationStep step);
    // A clock set or an erase goes into the archive's audit trail, as the
    // window and the command line record theirs; a row that cannot be written
    // undoes nothing and is noted.
    void RecordAudit(const char* action, const QJsonObject& details);
    void Finish(StationEnd end);
    void Note(const QString& reason);
    void Stage(StationStage stage);
    void Interrupt(bool pulled);

    std::unique_ptr<IStationLink> link_;
    StationSettings settings_;
    StatusChanged statusChanged_;
    Finished finishedCall_;
    StationStatus status_;
    StationResult result_;
    bool finished_ = false;
    bool interrupted_ = false;
    bool pulled_ = false;
    LoggerConfig config_;
    std::optional<uint32_t> logCount_;
    std::unique_ptr<LogStore> log_;
    bool downloadComplete_ = false;
    QString savedFile_;
    QString saveFailure_;
    QString reportFailure_;
    bool fileReadBack_ = false;
    uint32_t fileRecords_ = 0;
    QString fileDifference_;
    uint32_t archivedRecords_ = 0;
    QString archiveFailure_;
    // The archive the download went into, for the audit rows that follow it.
    std::optional<ArchiveLocation> archivePlace_;
};
