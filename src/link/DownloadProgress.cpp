// Counting a download as it arrives, and the time the rest takes.
#include "link/DownloadProgress.h"

#include <algorithm>
#include <cmath>

namespace {

// Bytes of one packet's head and tail around its records, as the logger
// sends them.
constexpr int PacketHead = 21;
constexpr int PacketTail = 5;

}  // namespace

void DownloadCounter::Reset(int channelCount)
{
    recordSize_ = channelCount >= 2 ? 8 : 6;
    bytes_.clear();
    next_ = 0;
    records_ = 0;
}

uint32_t DownloadCounter::Add(const uint8_t* data, int count)
{
    if (!data || count <= 0)
        return records_;
    bytes_.insert(bytes_.end(), data, data + count);
    while (bytes_.size() >= next_ + PacketHead) {
        const int n = bytes_[next_ + 20];
        const size_t size = size_t(PacketHead + n * recordSize_ + PacketTail);
        if (bytes_.size() < next_ + size)
            break;
        records_ += uint32_t(n);
        next_ += size;
    }
    // The bytes before the packet under way are not needed any more.
    if (next_ > 65536) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(next_));
        next_ = 0;
    }
    return records_;
}

int DownloadProgress::percent() const
{
    if (!expected || *expected == 0)
        return -1;
    return int(std::min<uint64_t>(100, uint64_t(received) * 100 / *expected));
}

QString DownloadTimeLeftText(uint32_t recordsLeft)
{
    if (recordsLeft == 0)
        return {};
    // Two channels a record, 40 records a packet, at 38400 baud (ten bits a byte).
    constexpr double BytesPerRecord = 8.0 + 26.0 / 40.0;
    constexpr double BytesPerSecond = 38400.0 / 10.0;
    const int64_t seconds = int64_t(std::ceil(recordsLeft * BytesPerRecord / BytesPerSecond));
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(std::max<int64_t>(seconds, 1));
    return QStringLiteral("about %1 min left").arg((seconds + 59) / 60);
}

QString DownloadProgressText(const DownloadProgress& progress)
{
    if (!progress.expected)
        return QStringLiteral("%1 records received").arg(progress.received);
    const QString text = QStringLiteral("%1 of %2 records received").arg(progress.received).arg(*progress.expected);
    const QString left = DownloadTimeLeftText(progress.left());
    return left.isEmpty() ? text : text + QStringLiteral(" \u2014 ") + left;
}
