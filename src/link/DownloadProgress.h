// How far a download has come: the records of the whole packets that have
// arrived, of the records the logger said it holds, and how long the rest
// takes at the line speed. Shared by the window, the command line and the
// station, so that all three count and estimate alike.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Counts the records of the whole packets in a download stream seen so far,
// for the progress shown while it arrives (the decoding afterwards is what
// counts).
class DownloadCounter {
public:
    void Reset(int channelCount);
    // Adds a chunk of the stream; returns the records counted so far.
    uint32_t Add(const uint8_t* data, int count);
    uint32_t records() const { return records_; }

private:
    int recordSize_ = 8;
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    uint32_t records_ = 0;
};

struct DownloadProgress {
    uint32_t received = 0;             // records of the whole packets that arrived
    std::optional<uint32_t> expected;  // the logger's Log Count, when its setup was read for this download

    // Records still to come (0 when the count is unknown or reached).
    uint32_t left() const { return expected && *expected > received ? *expected - received : 0; }
    // 0 … 100, or -1 when nothing is expected to compare with.
    int percent() const;
};

// How long the records left take over a real cable at the line speed,
// "about 40 s left", "about 6 min left"; empty when none is left. A full
// logger takes minutes, which is said honestly.
QString DownloadTimeLeftText(uint32_t recordsLeft);

// The progress line of a download: "1200 of 16000 records received — about
// 2 min left", or "1200 records received" when the Log Count is unknown.
QString DownloadProgressText(const DownloadProgress& progress);
