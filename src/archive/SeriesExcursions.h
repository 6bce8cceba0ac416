// Excursions of a logger's archived records beyond its alarm limits, counted
// as the analysis of an open log counts them (LogAnalysis), but over a series
// of any length, record by record as the archive hands them over.
#pragma once

#include "archive/Archive.h"
#include "logdata/LogAnalysis.h"

// Feeds on records in time order.
class ExcursionCounter {
public:
    // channels: how many the logger has (1 to 3).
    ExcursionCounter(int channels, const LogLimits& limits);
    void Add(const ArchivedRecord& record);
    // The summary so far: recordCount, first, last, durationSeconds and
    // intervalSeconds, and per channel present, the limits, excursions, time
    // beyond each limit and the first record beyond it. Extremes, averages and
    // MKT are left out.
    LogSummary Result() const;

private:
    struct Side {
        int runs = 0;
        int64_t records = 0;
        qint64 first = 0;
        bool was = false;
    };
    int channels_;
    LogLimits limits_;
    float low_[3], high_[3];
    Side above_[3], below_[3];
    int64_t count_ = 0;
    qint64 first_ = 0, last_ = 0;
    int64_t previousSecond_ = 0;
    std::vector<std::pair<int64_t, int64_t>> gaps_;  // gap in seconds, how often; few distinct
};

// Seconds since 1970-01-01 of a stamp number read as a calendar time (no zone).
int64_t StampSeconds(qint64 stamp);

// Counts the excursions of a logger's records from `from` to `to` against
// limits, and evaluates the alarm rules kept with them (summary.alarms, in
// the rules' order, as for an open log).
bool CountExcursions(Archive& archive, const ArchivedLogger& logger, qint64 from, qint64 to, const LogLimits& limits,
                     LogSummary& summary, QString* error);
