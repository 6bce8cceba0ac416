// Which of the open log's records are shown: the whole log, or the part a
// zoom or a date query kept.
#pragma once

#include <QString>

#include <cstdint>

class LogStore;

struct RecordScope {
    // Records of the whole log, as read or downloaded.
    uint32_t logRecords = 0;
    // A zoom (a band dragged across the chart, or a record range) narrowed it.
    bool zoomed = false;
    // The days (YYYYMMDD) of the date query that narrowed it; 0 without one.
    int32_t queryFrom = 0;
    int32_t queryTo = 0;

    bool queried() const { return queryFrom != 0; }
    bool narrowed() const { return zoomed || queried(); }
};

// What a report says about the records it shows when they are not the whole
// log: "1440 of 3000 records, 2026-12-12 (date query)", or for a zoom the
// first and last stamps shown, "… 2026-12-12 10:00:00 to 2026-12-12 11:59:00
// (zoom)". Empty when the whole log is shown.
QString RecordScopeText(const RecordScope& scope, const LogStore& store);
