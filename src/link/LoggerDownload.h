// A finished download as one value: the log the logger sent and how complete it is.
#pragma once

#include "link/LinkOutcome.h"
#include "logdata/LogStore.h"

#include <memory>

struct LoggerDownload {
    // How it ended: the records taken, why any may be missing (complete()
    // says none are), or that no download was started. The save fields are
    // left to whoever saves the log.
    DownloadOutcome outcome;
    // The decoded log: the logger's identity, name, unit, channel count and
    // kinds, and its records from index 0, with the unit texts set and no
    // statistics yet. Null when nothing was taken (no download started, or
    // a logger whose first packet announced no records).
    std::unique_ptr<LogStore> log;

    bool complete() const { return outcome.complete(); }
};
