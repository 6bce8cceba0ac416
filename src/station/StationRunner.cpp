// The receiving station at work.
#include "station/StationRunner.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

// While the row has no result the text follows the live stage; once the worker is done it comes
// from how it ended and then from the journal entry's outcome. For example, 450 of 1000 expected
// records shows "Downloading 45 %", followed by the time left if there is one.
QString StationStatusText(const StationRow& row)
{
    const QString dash = QStringLiteral(" \u2014 ");
    if (!row.result) {
        const StationStatus& s = row.status;
        switch (s.stage) {
        case StationStage::Identifying: return QStringLiteral("Identifying");
        case StationStage::ReadingSetup: return QStringLiteral("Reading the setup");
        case StationStage::Downloading:
            // Without a known, non-zero record count there is nothing to divide by, so a bare
            // "Downloading" is shown.
            if (s.expected && *s.expected > 0) {
                // Received is widened to 64 bits before the multiplication by 100, and the result
                // is capped, so 1200 of 1000 records shows 100 % rather than 120 %.
                const QString percent = QStringLiteral("Downloading %1 %").arg(
                    std::min<uint64_t>(100, uint64_t(s.received) * 100 / *s.expected));
                // The min keeps the subtraction from wrapping: 1200 received of 1000 expected
                // gives 0 left, not a huge count. An empty time-left text leaves only the
                // percentage.
                const QString left = DownloadTimeLeftText(*s.expected - std::min(s.received, *s.expected));
                return left.isEmpty() ? percent : percent + dash + left;
            }
            return QStringLiteral("Downloading");
        case StationStage::Filing: return QStringLiteral("Saving");
        case StationStage::SettingClock: return QStringLiteral("Setting the clock");
        case StationStage::Erasing: return QStringLiteral("Erasing");
        case StationStage::Done: return QStringLiteral("Done");
        }
        return {};
    }
    const StationResult& r = *row.result;
    switch (r.end) {
    case StationEnd::NotALogger: return QStringLiteral("Not a logger");
    case StationEnd::Gone: return QStringLiteral("Gone before it answered");
    case StationEnd::CannotOpen: return QStringLiteral("Cannot open") + dash + r.failure;
    // Handled carries a journal entry, so it falls through to the outcome switch below.
    case StationEnd::Handled: break;
    }
    const JournalEntry& e = r.entry;
    switch (e.outcome) {
    case StationOutcome::Complete:
        // The first noted reason (for example a report or archive problem) replaces the excursion
        // count.
        if (!r.failure.isEmpty())
            return QStringLiteral("Done") + dash + r.failure;
        if (e.excursions == 0)
            return QStringLiteral("Done") + dash + QStringLiteral("no excursion");
        return QStringLiteral("Done") + dash +
               (e.excursions == 1 ? QStringLiteral("1 excursion") : QStringLiteral("%1 excursions").arg(e.excursions));
    case StationOutcome::Empty: return QStringLiteral("Done") + dash + QStringLiteral("no records");
    case StationOutcome::Partial:
        // A pulled cable is named before a stop, and any other partial download shows its first
        // noted reason.
        if (r.cablePulled)
            return QStringLiteral("Partial") + dash + QStringLiteral("cable pulled");
        if (r.cancelled)
            return QStringLiteral("Partial") + dash + QStringLiteral("stopped");
        return QStringLiteral("Partial") + dash + r.failure;
    case StationOutcome::Failed: return QStringLiteral("Failed") + dash + r.failure;
    }
    return {};
}

StationRunner::StationRunner(StationSettings settings, StationJournal journal, StationLinkFactory links)
    : settings_(std::move(settings)), journal_(std::move(journal)), links_(std::move(links))
{
}

StationRunner::~StationRunner() = default;

// Searches from the end, so a device that has had several rows today finds its newest one. Returns
// -1 when the device has none.
int StationRunner::RowOf(const QString& device) const
{
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (rows_.at(i).device == device)
            return i;
    return -1;
}

void StationRunner::DeviceAppeared(const PortRecord& device)
{
    // After Stop no new worker is started.
    if (stopping_)
        return;
    // At most one worker runs per device path, because workers_ is keyed by it.
    if (workers_.count(device.path)) {
        // Plugged in again before its last worker was done: once it is.
        again_.insert(device.path);
        return;
    }
    StartWorker(device.path);
}

void StationRunner::DeviceGone(const PortRecord& device)
{
    // A pending re-plug is forgotten, and the running worker, if any, is told so it can end as
    // pulled.
    again_.remove(device.path);
    const auto found = workers_.find(device.path);
    if (found != workers_.end())
        found->second->DeviceGone();
}

void StationRunner::StartWorker(const QString& device)
{
    // A device that was not a logger, or could not be opened, keeps one row:
    // trying it again replaces that row rather than adding another.
    const int last = RowOf(device);
    StationRow row;
    row.device = device;
    row.status.device = device;
    int index = int(rows_.size());
    // Only rows ended as NotALogger, CannotOpen or Gone are reused; a handled logger keeps its
    // row, and the new try gets an appended row.
    if (last >= 0 && rows_.at(last).result &&
        (rows_.at(last).result->end == StationEnd::NotALogger || rows_.at(last).result->end == StationEnd::CannotOpen ||
         rows_.at(last).result->end == StationEnd::Gone)) {
        index = last;
        rows_[index] = row;
    } else {
        rows_.append(row);
    }
    // Each worker gets a fresh link and a copy of the current settings, so SetSettings only
    // affects workers started later.
    auto worker = std::make_unique<StationWorker>(links_(), settings_);
    StationWorker* started = worker.get();
    workers_[device] = std::move(worker);
    // rowChanged comes before Start so the list holds the row before any status for it arrives.
    if (rowChanged)
        rowChanged(index);
    // The callbacks capture the device, not the index, because a row can be replaced; each call
    // looks the row up again.
    started->Start(
        device, [this, device](const StationStatus& status) { OnStatus(device, status); },
        [this, device](const StationResult& result) { OnFinished(device, result); });
}

void StationRunner::OnStatus(const QString& device, const StationStatus& status)
{
    const int index = RowOf(device);
    // A status arriving after the result is ignored so it cannot overwrite the finished row.
    if (index < 0 || !rows_.at(index).active())
        return;
    rows_[index].status = status;
    if (rowChanged)
        rowChanged(index);
}

void StationRunner::OnFinished(const QString& device, const StationResult& result)
{
    const auto found = workers_.find(device);
    if (found != workers_.end()) {
        // OnFinished is reached from inside the worker's own finish call, so the worker cannot be
        // destroyed here. It is parked in retired_ and cleared on the next loop turn; guard_ drops
        // that clear if the runner is gone first.
        retired_.push_back(std::move(found->second));
        workers_.erase(found);
        QTimer::singleShot(0, &guard_, [this] { retired_.clear(); });
    }
    const int index = RowOf(device);
    if (index < 0)
        return;
    StationRow& row = rows_[index];
    row.result = result;
    // Only Handled and CannotOpen ends are journaled; a journal write failure is kept on the row
    // for display.
    if (result.end == StationEnd::Handled || result.end == StationEnd::CannotOpen) {
        const JournalWrite written = journal_.Append(result.entry);
        if (!written.ok)
            row.journalFailure = written.message;
    }
    if (rowChanged)
        rowChanged(index);
    if (result.end == StationEnd::Handled && loggerHandled)
        loggerHandled(row);
    // A device plugged in again while its worker was finishing gets a new worker now, unless the
    // station is stopping.
    if (again_.remove(device) && !stopping_)
        StartWorker(device);
    CheckStopped();
}

void StationRunner::Cancel(const QString& device)
{
    const auto found = workers_.find(device);
    if (found != workers_.end())
        found->second->Stop();
}

// Calling Stop again does nothing.
void StationRunner::Stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    again_.clear();
    // Stopping a worker may end it at once; take the list first.
    std::vector<StationWorker*> inHand;
    // A worker's Stop may reach OnFinished at once, which erases it from workers_; walking the map
    // while that happens would break the iteration. The collected pointers stay valid because
    // finished workers wait in retired_.
    for (auto& [device, worker] : workers_)
        inHand.push_back(worker.get());
    for (StationWorker* worker : inHand)
        worker->Stop();
    // With no worker running, stopped follows on the next loop turn.
    CheckStopped();
}

void StationRunner::CheckStopped()
{
    // Called after every finished worker, so stopped fires when the last one ends.
    if (!stopping_ || !workers_.empty())
        return;
    // Deferred so stopped is never called from inside a worker's finish callback.
    QTimer::singleShot(0, &guard_, [this] {
        if (stopped)
            stopped();
    });
}
