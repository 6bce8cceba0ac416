// The receiving station at work: every device that appears gets a worker of
// its own, several at once; what each did goes to the journal and to the
// station's list of the day.
#pragma once

#include "link/DownloadProgress.h"
#include "station/DeviceWatcher.h"
#include "station/StationJournal.h"
#include "station/StationLink.h"
#include "station/StationWorker.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One device handled, as the station's list shows it.
struct StationRow {
    QString device;
    StationStatus status;
    // Set once the worker is done.
    std::optional<StationResult> result;
    // The journal line could not be written: why.
    QString journalFailure;

    bool active() const { return !result.has_value(); }
};

// The row's status in large, plain words: "Downloading 45 %", "Done — no
// excursion", "Done — 3 excursions", "Partial — cable pulled", "Failed —
// <reason>", "Not a logger", "Cannot open — <the fix>".
QString StationStatusText(const StationRow& row);


class StationRunner : public IDeviceEvents {
public:
    StationRunner(StationSettings settings, StationJournal journal, StationLinkFactory links);
    ~StationRunner() override;
    StationRunner(const StationRunner&) = delete;
    StationRunner& operator=(const StationRunner&) = delete;

    // A row was added (index == rows().size() - 1) or changed.
    std::function<void(int index)> rowChanged;
    // A logger was handled and its entry journaled (or not: journalFailure).
    std::function<void(const StationRow& row)> loggerHandled;
    // After Stop(), once no worker is left.
    std::function<void()> stopped;

    // The settings for the loggers plugged in from now on.
    void SetSettings(StationSettings settings) { settings_ = std::move(settings); }
    const StationSettings& settings() const { return settings_; }

    // IDeviceEvents, from the device watcher.
    void DeviceAppeared(const PortRecord& device) override;
    void DeviceGone(const PortRecord& device) override;

    // Ends the download in hand at that device as a partial one, keeping what
    // arrived; a logger being identified is let go. Nothing when there is none.
    void Cancel(const QString& device);
    // Takes no new device; the loggers in hand end as their workers stop
    // (a download is kept as a partial one); stopped() follows.
    void Stop();
    bool stopping() const { return stopping_; }
    int activeWorkers() const { return int(workers_.size()); }

    const QList<StationRow>& rows() const { return rows_; }

private:
    void StartWorker(const QString& device);
    void OnStatus(const QString& device, const StationStatus& status);
    void OnFinished(const QString& device, const StationResult& result);
    int RowOf(const QString& device) const;
    void CheckStopped();

    StationSettings settings_;
    StationJournal journal_;
    StationLinkFactory links_;
    QList<StationRow> rows_;
    std::map<QString, std::unique_ptr<StationWorker>> workers_;
    // Workers done, destroyed on the next turn of the event loop.
    std::vector<std::unique_ptr<StationWorker>> retired_;
    // Devices that came back while their last worker was still finishing.
    QSet<QString> again_;
    bool stopping_ = false;
    QObject guard_;
};
