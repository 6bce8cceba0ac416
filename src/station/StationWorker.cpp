// Everything the receiving station does with one logger on one device.
#include "station/StationWorker.h"

#include "archive/Archive.h"
#include "archive/ArchiveLocation.h"
#include "archive/PendingLogs.h"
#include "formats/CsvExport.h"
#include "formats/PdfReport.h"
#include "logdata/limits/ThresholdLimits.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "station/EraseDecision.h"
#include "station/ReportNames.h"

#include <QDir>

#include <cstring>

namespace {

// Fixed-size fields may lack a terminator; strnlen stops at most bytes, so a full field reads
// exactly that many. Trimming removes any padding spaces.
QString LatinText(const char* bytes, size_t most)
{
    return QString::fromLatin1(bytes, qsizetype(strnlen(bytes, most))).trimmed();
}

// The last line of a message for the user: the one that names the file and
// the system's reason.
QString LastLine(const QString& message)
{
    // A message without CRLF, or one with only empty lines, is returned whole.
    const QStringList lines = message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? message : lines.last();
}

// An exchange's failure in the words the user is shown for it, as one line.
QString StepText(LinkExchange exchange, const StationStep& step)
{
    // OutcomeText can span several CRLF lines; they are joined so the journal reason stays on one
    // line.
    QString text = OutcomeText(ExchangeOutcome{exchange, step.failure, step.detail});
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text.trimmed();
}

}  // namespace

// The logger's thresholds are adopted first, then limits are loaded keyed by the raw loggerId
// field at its full fixed size.
LogLimits StationLoggerLimits(const LoggerConfig& config)
{
    AdoptThresholdsAsLimits(config.thresholds());
    return LoadLimits(QByteArray(config.loggerId, sizeof config.loggerId));
}

StationWorker::StationWorker(std::unique_ptr<IStationLink> link, StationSettings settings)
    : link_(std::move(link)), settings_(std::move(settings))
{
    // Without an injected clock the computer's time is used for file names, journal times and
    // audit entries.
    if (!settings_.now)
        settings_.now = [] { return QDateTime::currentDateTime(); };
}

StationWorker::~StationWorker() = default;

void StationWorker::Start(const QString& device, StatusChanged status, Finished finished)
{
    // The callbacks are stored before the first Stage, so the Identifying status reaches the
    // runner.
    statusChanged_ = std::move(status);
    finishedCall_ = std::move(finished);
    status_.device = device;
    result_.entry.device = device;
    Stage(StationStage::Identifying);
    link_->Identify(device, [this](StationStep step) { OnIdentified(std::move(step)); });
}

void StationWorker::Stage(StationStage stage)
{
    status_.stage = stage;
    if (statusChanged_)
        statusChanged_(status_);
}

// The first reason becomes result_.failure, which the station list shows, while every reason is
// appended to the journal reason. For example, Note("a") then Note("b") gives failure "a" and
// reason "a; b". An empty reason is ignored.
void StationWorker::Note(const QString& reason)
{
    if (reason.isEmpty())
        return;
    if (result_.failure.isEmpty())
        result_.failure = reason;
    JournalEntry& entry = result_.entry;
    entry.reason = entry.reason.isEmpty() ? reason : entry.reason + QStringLiteral("; ") + reason;
}

void StationWorker::DeviceGone()
{
    Interrupt(true);
}

void StationWorker::Stop()
{
    Interrupt(false);
}

void StationWorker::Interrupt(bool pulled)
{
    if (finished_ || interrupted_)
        return;
    // A clock or an erase already sent is over in seconds; breaking it off
    // would leave it unknown whether the logger did it.
    if (status_.stage != StationStage::Identifying && status_.stage != StationStage::ReadingSetup &&
        status_.stage != StationStage::Downloading)
        return;
    // The link's callbacks still arrive after Cancel; interrupted_ makes them end the worker, and
    // pulled_ picks the wording.
    interrupted_ = true;
    pulled_ = pulled;
    // During a download this ends the stream as a lost link; during identification or the setup
    // read it disconnects.
    link_->Cancel();
}

void StationWorker::OnIdentified(StationStep step)
{
    JournalEntry& entry = result_.entry;
    // A failed identification is sorted as follows. OpenFailed ends as CannotOpen and is
    // journaled. A timeout means not a logger, unless this worker was interrupted. An unplug or
    // disconnect means gone. Any other failure is journaled as a failed logger.
    if (!step.ok()) {
        switch (step.failure) {
        case LinkFailure::OpenFailed:
            entry.outcome = StationOutcome::Failed;
            Note(step.detail.isEmpty()
                     ? QStringLiteral("the device %1 cannot be opened").arg(status_.device)
                     : step.detail);
            Finish(StationEnd::CannotOpen);
            return;
        case LinkFailure::TimedOut:
            Finish(interrupted_ ? StationEnd::Gone : StationEnd::NotALogger);
            return;
        case LinkFailure::Unplugged:
        case LinkFailure::Disconnected:
            Finish(StationEnd::Gone);
            return;
        default:
            entry.outcome = StationOutcome::Failed;
            Note(QStringLiteral("the device did not identify itself as a logger does: %1")
                     .arg(StepText(LinkExchange::Connect, step)));
            Finish(StationEnd::Handled);
            return;
        }
    }
    // The name and id go both to the live status and to the journal entry.
    config_ = step.config;
    status_.loggerName = entry.loggerName = LatinText(config_.loggerName, sizeof config_.loggerName);
    status_.loggerId = entry.loggerId = LatinText(config_.loggerId, sizeof config_.loggerId);
    // Identification succeeded, but a stop or pull came during it, so no download is begun.
    if (interrupted_) {
        entry.outcome = StationOutcome::Failed;
        result_.cablePulled = pulled_;
        Note(pulled_ ? QStringLiteral("the logger was pulled out before the download")
                     : QStringLiteral("the station was stopped before the download"));
        Finish(StationEnd::Handled);
        return;
    }
    Stage(StationStage::ReadingSetup);
    link_->ReadSetup([this](StationStep s) { OnSetupRead(std::move(s)); });
}

void StationWorker::OnSetupRead(StationStep step)
{
    JournalEntry& entry = result_.entry;
    // logCount_ is set only from a successful setup read; expected then drives the percentage
    // shown.
    if (step.ok()) {
        config_ = step.config;
        logCount_ = config_.logCount;
        status_.expected = logCount_;
    } else if (interrupted_ || step.failure == LinkFailure::Unplugged) {
        entry.outcome = StationOutcome::Failed;
        result_.cablePulled = pulled_ || step.failure == LinkFailure::Unplugged;
        Note(result_.cablePulled ? QStringLiteral("the logger was pulled out before the download")
                                 : QStringLiteral("the station was stopped before the download"));
        Finish(StationEnd::Handled);
        return;
    } else {
        // The records matter more than the setup: download them all the
        // same. Without the Log Count the logger is never erased.
        Note(QStringLiteral("the setup could not be read: %1").arg(StepText(LinkExchange::ReadSetup, step)));
    }
    // The download starts even when the setup read failed; each progress count is passed on as a
    // status.
    Stage(StationStage::Downloading);
    link_->Download(
        [this](uint32_t received) {
            status_.received = received;
            if (statusChanged_)
                statusChanged_(status_);
        },
        [this](StationDownload download) { OnDownloaded(std::move(download)); });
}

void StationWorker::OnDownloaded(StationDownload download)
{
    JournalEntry& entry = result_.entry;
    // A missing log becomes an empty store, so the code below reads 0 records instead of
    // dereferencing null.
    log_ = std::move(download.log);
    if (!log_)
        log_ = std::make_unique<LogStore>();
    const DownloadOutcome& outcome = download.outcome;
    const uint32_t records = log_->recordCount;
    entry.records = records;
    status_.received = records;

    // A pulled cable and a cancel both end the stream as a lost link.
    result_.cablePulled = pulled_ || (outcome.linkLost && !download.cancelled);
    result_.cancelled = download.cancelled && !result_.cablePulled;
    const bool linkEnded = outcome.linkLost || download.cancelled;
    // A download counts as complete only if its outcome says so and neither a lost link nor a
    // cancel ended it.
    downloadComplete_ = outcome.complete() && !linkEnded;
    // With no Log Count from the setup the count is taken as met; with a setup count of 500 and
    // 480 arrived, it is not.
    const bool countMet = !logCount_ || records >= *logCount_;

    // The shortfall reason is chosen in this order: pulled, stopped, the download's own incomplete
    // outcome, then a short count.
    QString shortfall;
    if (result_.cablePulled)
        shortfall = QStringLiteral("the cable was pulled during the download");
    else if (result_.cancelled)
        shortfall = QStringLiteral("the station was stopped during the download");
    else if (!outcome.complete() && outcome.taken) {
        // The save fields are cleared so OutcomeText speaks only of why the download stopped. The
        // lines after the first are joined, or the single line is kept when there is only one.
        DownloadOutcome words = outcome;
        words.save = DownloadOutcome::Save::None;
        words.savedPath.clear();
        words.saveMessage.clear();
        const QStringList lines = OutcomeText(words).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        shortfall = lines.size() > 1 ? lines.mid(1).join(QLatin1Char(' ')) : lines.value(0);
    } else if (!countMet)
        shortfall = QStringLiteral("the logger's setup reported %1 records, but %2 arrived").arg(*logCount_).arg(records);

    if (records == 0) {
        // A download is Empty only if the stream ended normally with nothing taken or complete, no
        // link ended, and the setup reported zero or no count. Nothing is filed, but the clock may
        // still be set.
        const bool empty = !linkEnded && (outcome.complete() || !outcome.taken) && (!logCount_ || *logCount_ == 0);
        if (empty) {
            entry.outcome = StationOutcome::Empty;
            Stage(StationStage::Filing);
            SetClockIfAsked();
            return;
        }
        // When the link is still up the clock is still set; EraseIfVerified then finishes without
        // erasing, because the outcome is Failed.
        entry.outcome = StationOutcome::Failed;
        Note(shortfall.isEmpty() ? QStringLiteral("no record arrived") : shortfall + QStringLiteral("; no record arrived"));
        if (linkEnded) {
            Finish(StationEnd::Handled);
            return;
        }
        SetClockIfAsked();
        return;
    }

    // Complete needs both a complete download and the count met. For example, 480 of 500 after a
    // pull notes "the cable was pulled during the download (480 of 500 records kept)".
    entry.outcome = downloadComplete_ && countMet ? StationOutcome::Complete : StationOutcome::Partial;
    if (entry.outcome == StationOutcome::Partial) {
        if (logCount_ && records < *logCount_)
            Note(QStringLiteral("%1 (%2 of %3 records kept)").arg(shortfall).arg(records).arg(*logCount_));
        else
            Note(QStringLiteral("%1 (%2 records kept)").arg(shortfall).arg(records));
    }
    Stage(StationStage::Filing);
    // Filing comes before the clock and the erase, because the erase decision rests on what File
    // records.
    File();
    if (linkEnded) {
        // The link is gone: nothing more can be asked of the logger.
        EraseIfVerified();
        return;
    }
    SetClockIfAsked();
}

void StationWorker::File()
{
    JournalEntry& entry = result_.entry;
    LogStore& log = *log_;
    const QDateTime now = settings_.now();
    // Statistics are computed before saving, so the saved file and the reports include them.
    log.ComputeStatistics();

    // The .logu file, as the Download command saves it, then read back.
    QDir().mkpath(LogFolderPath(settings_.home));
    // A failed save is kept as saveFailure_ for the erase decision. A saved file is read back: an
    // empty difference means it matches, and the read-back record count is used otherwise.
    const SaveLogResult saved = SaveDownloadedLog(log, settings_.home, now);
    if (saved.kind == SaveLogResult::Failed) {
        saveFailure_ = saved.reason;
        Note(QStringLiteral("the download could not be saved into %1: %2")
                 .arg(QDir::toNativeSeparators(saved.path), saved.reason));
    } else {
        savedFile_ = saved.path;
        entry.file = saved.path;
        fileDifference_ = LogFileDifference(saved.path, log, log.Scratch());
        fileReadBack_ = true;
        fileRecords_ = fileDifference_.isEmpty() ? log.recordCount : log.Scratch().recordCount;
    }

    // The archive, and whether it holds every record.
    if (!savedFile_.isEmpty() && (settings_.archiveLocation || !settings_.archive.isEmpty())) {
        // The archive is used only when a file was saved; a configured location object takes
        // precedence over the location text.
        LocationParse place;
        if (settings_.archiveLocation) {
            place.ok = true;
            place.location = *settings_.archiveLocation;
        } else {
            place = ParseArchiveLocation(settings_.archive);
        }
        // An unreadable location queues the saved file in PendingLogs for later archiving.
        if (!place.ok) {
            PendingLogs(settings_.home).Add(savedFile_);
            archiveFailure_ = place.error;
        } else {
            // archivePlace_ is set as soon as the location is valid, so audit entries are written
            // even if archiving then fails.
            archivePlace_ = place.location;
            const SavedLogArchiving archived =
                ArchiveSavedLog(place.location, settings_.home, savedFile_, ArchiveContext::Now());
            if (!archived.ok) {
                archiveFailure_ = archived.outcome.message.isEmpty() ? archived.message : archived.outcome.message;
            } else {
                QString error;
                // After archiving, the archive is reopened to check that it holds every record;
                // entry.archived is true only if all are held. The first failure found is kept as
                // the reason.
                std::unique_ptr<Archive> archive = Archive::Open(place.location, &error, true);
                const HeldCheck held = archive ? archive->CheckHeld(log) : HeldCheck{};
                archivedRecords_ = held.held;
                entry.archived = held.allHeld();
                if (!archive)
                    archiveFailure_ = error;
                else if (!held.ok)
                    archiveFailure_ = held.message;
                else if (!held.allHeld())
                    archiveFailure_ = QStringLiteral("the archive holds %1 of the %2 records")
                                          .arg(held.held)
                                          .arg(held.records);
            }
        }
        if (!archiveFailure_.isEmpty())
            Note(QStringLiteral("the download was not archived: %1").arg(archiveFailure_));
    }

    // The excursions, against the logger's limits, and the reports.
    const LogLimits limits = settings_.limits ? settings_.limits(config_) : LogLimits{};
    // Excursions are summed above and below across the channels present.
    const LogSummary summary = AnalyseLog(log, limits);
    entry.excursions = 0;
    for (const ChannelSummary& channel : summary.channel)
        if (channel.present)
            entry.excursions += channel.excursionsAbove + channel.excursionsBelow;

    // The reports are named after the log's current name, or a name built from the time when it
    // has none.
    const QString logName = log.currentLogName.isEmpty() ? SavedLogName(log, now) : log.currentLogName;
    const auto report = [&](const char* kind, const QString& chosen, const QString& folder, QLatin1StringView extension,
                            const std::function<WriteResult(const QString&)>& write) {
        // The default folder in the data folder is made when missing; a
        // chosen one never is (a share that is not mounted must not be
        // stood in for by an empty local folder).
        if (chosen.trimmed().isEmpty())
            QDir().mkpath(folder);
        // The claim reserves a unique path; on a write failure it is released so the name is not
        // left taken.
        const ReportClaim claim = ClaimReportFile(folder, logName, extension);
        if (!claim.ok()) {
            const QString why = QStringLiteral("the %1 report was not written into %2: %3")
                                    .arg(QLatin1String(kind), QDir::toNativeSeparators(folder), claim.reason);
            Note(why);
            // Only the first report failure is kept for the erase decision, while each failure is
            // noted.
            if (reportFailure_.isEmpty())
                reportFailure_ = why;
            return;
        }
        const WriteResult written = write(claim.path);
        if (!written.ok) {
            ReleaseReportFile(claim.path);
            const QString why = QStringLiteral("the %1 report was not written: %2")
                                    .arg(QLatin1String(kind), LastLine(written.message));
            Note(why);
            if (reportFailure_.isEmpty())
                reportFailure_ = why;
            return;
        }
        // Only reports actually written are listed in the journal entry.
        entry.reports << claim.path;
    };
    const StationProfile& profile = settings_.profile;
    // The PDF and CSV reports are independent; a failure of one does not prevent the other.
    if (profile.pdf)
        report("PDF", profile.pdfFolder, profile.PdfFolderIn(settings_.home), QLatin1StringView(".pdf"),
               [&](const QString& path) { return ExportPdfReport(path, log, limits, now); });
    if (profile.csv)
        report("CSV", profile.csvFolder, profile.CsvFolderIn(settings_.home), QLatin1StringView(".csv"),
               [&](const QString& path) { return ExportCsvFile(path, log); });
}

void StationWorker::SetClockIfAsked()
{
    // Without a clock request the worker goes straight to the erase decision.
    if (!settings_.profile.setClock) {
        EraseIfVerified();
        return;
    }
    Stage(StationStage::SettingClock);
    link_->SetClock([this](StationStep step) { OnClockSet(std::move(step)); });
}

void StationWorker::OnClockSet(StationStep step)
{
    // A failed clock setting is noted but does not stop the erase decision; a successful one is
    // audited with the computer's time.
    if (!step.ok())
        Note(QStringLiteral("the clock was not set: %1").arg(StepText(LinkExchange::SetClock, step)));
    else
        RecordAudit(audit::ClockSet, QJsonObject{{QStringLiteral("computerTime"),
                                                  settings_.now().toString(Qt::ISODateWithMs)}});
    EraseIfVerified();
}

void StationWorker::EraseIfVerified()
{
    JournalEntry& entry = result_.entry;
    // Empty or failed downloads, or a worker without a log, are never erased; the worker finishes
    // here.
    if (entry.outcome == StationOutcome::Empty || entry.outcome == StationOutcome::Failed || !log_) {
        Finish(StationEnd::Handled);
        return;
    }
    // Everything File and the download recorded is handed to DecideErase, which alone decides
    // whether to erase.
    EraseEvidence evidence;
    evidence.asked = settings_.profile.eraseAfter;
    evidence.downloadComplete = downloadComplete_;
    evidence.setupLogCount = logCount_;
    evidence.recordsDecoded = log_->recordCount;
    evidence.savedFile = savedFile_;
    evidence.saveFailure = saveFailure_;
    evidence.fileReadBack = fileReadBack_;
    evidence.fileRecords = fileRecords_;
    evidence.fileDifference = fileDifference_;
    evidence.archived = entry.archived;
    evidence.archivedRecords = archivedRecords_;
    evidence.archiveFailure = archiveFailure_;
    evidence.reportFailure = reportFailure_;
    const EraseVerdict verdict = DecideErase(evidence);
    if (!verdict.erase) {
        // Erasing was asked for: the journal says why the logger was not.
        if (evidence.asked)
            Note(verdict.reason);
        Finish(StationEnd::Handled);
        return;
    }
    Stage(StationStage::Erasing);
    link_->Erase([this](StationStep step) { OnErased(std::move(step)); });
}

void StationWorker::OnErased(StationStep step)
{
    // A successful erase sets the journal flag and is audited with the name, record count and
    // file; a failure is noted.
    if (step.ok()) {
        result_.entry.erased = true;
        RecordAudit(audit::Erase, QJsonObject{{QStringLiteral("name"), result_.entry.loggerName},
                                              {QStringLiteral("records"), int(log_ ? log_->recordCount : 0)},
                                              {QStringLiteral("file"), savedFile_}});
    } else
        Note(QStringLiteral("the logger was not erased: %1").arg(StepText(LinkExchange::Erase, step)));
    Finish(StationEnd::Handled);
}

void StationWorker::RecordAudit(const char* action, const QJsonObject& details)
{
    // There is no audit without a valid archive location; each call opens the archive afresh.
    if (!archivePlace_)
        return;
    QString error;
    std::unique_ptr<Archive> archive = Archive::Open(*archivePlace_, &error, true);
    AuditEntry row{QString::fromLatin1(action), QByteArray(config_.loggerId, sizeof config_.loggerId), {}, {}, details};
    if (!archive || !archive->AppendAudit(row, ArchiveContext::Now(), &error))
        Note(QStringLiteral("the %1 could not be recorded in the audit trail: %2")
                 .arg(QString::fromLatin1(action), error));
}

void StationWorker::Finish(StationEnd end)
{
    // finished_ blocks any later Interrupt. The Done stage is set without a status call, and
    // finishedCall_ comes last because the runner may retire this worker inside it.
    result_.end = end;
    result_.entry.time = settings_.now();
    result_.entry.device = status_.device;
    finished_ = true;
    // The end is told by finished, with the result; no status of its own.
    status_.stage = StationStage::Done;
    if (finishedCall_)
        finishedCall_(result_);
}
