// Decoding the download stream: time-word bit fields, tenths, dew point.
#include "link/DownloadDecoder.h"

#include "logdata/LogStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

constexpr int PacketHead = 21;   // envelope, packet numbers and the record count
constexpr int PacketTail = 5;    // checksum and tail
constexpr uint8_t FrameHead[4] = {0x01, 0x16, 0x7B, 0x28};
constexpr uint8_t FrameTail[4] = {0x29, 0x7D, 0x7E, 0x04};

// "00" … "99", so a time stamp is written without printf.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
};
constexpr DigitPairs Digits;

inline void putPair(char* out, unsigned value)
{
    std::memcpy(out, Digits.text + 2 * value, 2);
}

inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int le16u(const uint8_t* p)
{
    return int(p[0]) | int(p[1]) << 8;
}

inline int16_t le16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// "20%02d%02d%02d%02d%02d%02d" of year − 2000, month, day, hour, minute,
// second; every field is at most 63, so two digits always suffice.
inline void writeStamp(char* out, uint32_t word)
{
    out[0] = '2';
    out[1] = '0';
    putPair(out + 2, (word >> 26) & 0x3F);
    putPair(out + 4, (word >> 22) & 0x0F);
    putPair(out + 6, (word >> 17) & 0x1F);
    putPair(out + 8, (word >> 12) & 0x1F);
    putPair(out + 10, (word >> 6) & 0x3F);
    putPair(out + 12, word & 0x3F);
}

inline float tenths(int16_t raw)
{
    return float(raw / 10.0);
}

// The dew point in its two halves, each depending on one reading only, so
// that a decoding can compute each half once per distinct reading.

// ln(RH / 100) as the logger's formula takes it: (log10(RH) − 2) ÷ 0.4343.
inline double humidityTerm(float humidity)
{
    const float rh = humidity > 0.0f ? humidity : DownloadDecoder::LowestHumidity;
    const float l = float(std::log10(double(rh)));
    return (double(l) - 2.0) / 0.4343;
}

// 17.62 × T ÷ (243.12 + T), with T in Celsius.
inline double temperatureTerm(float temperature, uint8_t celsius)
{
    float t = temperature;
    if (!celsius)
        t = float((double(t) - 32.0) * 5.0 / 9.0);
    return 17.62 * double(t) / (243.12 + double(t));
}

inline float dewPointFrom(double humidityPart, double temperaturePart, float temperature, uint8_t celsius)
{
    const float gamma = float(humidityPart + temperaturePart);
    float td = float(243.12 * double(gamma) / (17.62 - double(gamma)));
    if (!celsius)
        td = float(double(td) * 9.0 / 5.0 + 32.0);
    return std::isfinite(td) ? td : temperature;
}

// Both halves for the raw readings of one decoding, computed on first use.
// Raw readings outside the tables' ranges are computed every time.
class DewPointMemo {
public:
    explicit DewPointMemo(uint8_t celsius) : celsius_(celsius)
    {
        std::fill(std::begin(humidity_), std::end(humidity_), std::nan(""));
        std::fill(std::begin(temperature_), std::end(temperature_), std::nan(""));
    }

    float operator()(int16_t rawTemperature, int16_t rawHumidity, float temperature, float humidity)
    {
        double h;
        if (rawHumidity >= HumidityLow && rawHumidity <= HumidityHigh) {
            double& slot = humidity_[rawHumidity - HumidityLow];
            if (std::isnan(slot))
                slot = humidityTerm(humidity);
            h = slot;
        } else {
            h = humidityTerm(humidity);
        }
        double t;
        if (rawTemperature >= TemperatureLow && rawTemperature <= TemperatureHigh) {
            double& slot = temperature_[rawTemperature - TemperatureLow];
            if (std::isnan(slot))
                slot = temperatureTerm(temperature, celsius_);
            t = slot;
        } else {
            t = temperatureTerm(temperature, celsius_);
        }
        return dewPointFrom(h, t, temperature, celsius_);
    }

private:
    // Tenths: 0 … 100 %RH, −100.0 … 200.0 degrees.
    static constexpr int HumidityLow = 0, HumidityHigh = 1000;
    static constexpr int TemperatureLow = -1000, TemperatureHigh = 2000;
    uint8_t celsius_;
    double humidity_[HumidityHigh - HumidityLow + 1];
    double temperature_[TemperatureHigh - TemperatureLow + 1];
};

}  // namespace

DownloadDecoder::DownloadDecoder(int channelCount, uint8_t celsius)
    : channelCount_(channelCount), celsius_(celsius)
{
}

float DownloadDecoder::DewPoint(float temperature, float humidity, uint8_t celsius)
{
    return dewPointFrom(humidityTerm(humidity), temperatureTerm(temperature, celsius), temperature, celsius);
}

bool DownloadDecoder::IsRealDate(uint32_t word)
{
    const unsigned second = word & 0x3F, minute = (word >> 6) & 0x3F, hour = (word >> 12) & 0x1F;
    const unsigned day = (word >> 17) & 0x1F, month = (word >> 22) & 0x0F, year = (word >> 26) & 0x3F;
    if (second > 59 || minute > 59 || hour > 23 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr unsigned char DaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Every year of 2000–2063 divisible by 4 is a leap year.
    if (month == 2 && day == 29)
        return year % 4 == 0;
    return day <= DaysIn[month - 1];
}

namespace {

// What a first walk over the packets found, before any record is taken.
struct StreamSurvey {
    int packets = 0;              // whole packets walked, an empty one included
    StreamFault stop = StreamFault::None;  // why the walk stopped before the end
    // The first packet whose number does not follow. The walk goes on past
    // it, so that the packets after it also tell whether the checksums count.
    int firstOutOfSequence = 0;
    int carriedNumber = 0, carriedTotal = 0;
    int emptyPacket = 0;          // the packet of no records that ended the walk
    bool emptyEndsEarly = false;  // packets or bytes were still to follow it
    bool numbered = false;
    int total = 0;
    int checksumsPassed = 0, checksumsFailed = 0;
    int firstFailedChecksum = 0;
    int firstInvalidDate = 0;
    uint32_t invalidStamp = 0;
};

// Exclusive-or of n bytes, eight at a time.
uint8_t exclusiveOr(const uint8_t* bytes, int64_t n)
{
    uint64_t wide = 0;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        wide ^= word;
    }
    uint8_t sum = 0;
    for (; i < n; ++i)
        sum ^= bytes[i];
    for (int shift = 0; shift < 64; shift += 8)
        sum ^= uint8_t(wide >> shift);
    return sum;
}

// A logger that frames its packets as its other answers are framed does so
// for every packet. The stream shows it by its first packet's head, by the
// tail of its last, or by one packet's tail followed by the next one's head
// anywhere in it, so that noise in the first bytes does not hide it.
bool framedStream(const uint8_t* stream, int64_t length)
{
    if (length < 4)
        return false;
    if (std::memcmp(stream, FrameHead, 4) == 0 || std::memcmp(stream + length - 4, FrameTail, 4) == 0)
        return true;
    static constexpr uint8_t Boundary[8] = {0x29, 0x7D, 0x7E, 0x04, 0x01, 0x16, 0x7B, 0x28};
    return std::search(stream, stream + length, std::begin(Boundary), std::end(Boundary)) != stream + length;
}

StreamSurvey survey(const uint8_t* stream, int64_t length, int recordSize)
{
    StreamSurvey s;
    const bool framed = framedStream(stream, length);
    int64_t p = 0;
    while (p < length) {
        const int index = s.packets + 1;
        const uint8_t* packet = stream + p;
        if (length - p < PacketHead) {
            s.stop = StreamFault::CutInPacket;
            break;
        }
        if (framed && std::memcmp(packet, FrameHead, 4) != 0) {
            s.stop = StreamFault::BrokenFraming;
            break;
        }
        const int n = packet[20];
        const int64_t size = PacketHead + int64_t(n) * recordSize + PacketTail;
        if (size > length - p) {
            s.stop = StreamFault::CutInPacket;
            break;
        }
        if (framed && std::memcmp(packet + size - 4, FrameTail, 4) != 0) {
            s.stop = StreamFault::BrokenFraming;
            break;
        }
        const int total = le16u(packet + 16);
        const int number = le16u(packet + 18);
        if (index == 1) {
            s.numbered = number == 1 && total >= 1;
            s.total = s.numbered ? total : 0;
        } else if (s.numbered && s.firstOutOfSequence == 0
                   && (number != index || total != s.total || number > total)) {
            s.firstOutOfSequence = index;
            s.carriedNumber = number;
            s.carriedTotal = total;
        }
        if (exclusiveOr(packet + 4, size - 9) == packet[size - 5]) {
            ++s.checksumsPassed;
        } else {
            ++s.checksumsFailed;
            if (s.firstFailedChecksum == 0)
                s.firstFailedChecksum = index;
        }
        if (s.firstInvalidDate == 0) {
            for (int j = 0; j < n; ++j) {
                const uint32_t word = le32(packet + PacketHead + int64_t(j) * recordSize);
                if (!DownloadDecoder::IsRealDate(word)) {
                    s.firstInvalidDate = index;
                    s.invalidStamp = word;
                    break;
                }
            }
        }
        s.packets = index;
        p += size;
        if (n == 0) {
            s.emptyPacket = index;
            s.emptyEndsEarly = p < length || (s.numbered && index < s.total);
            break;
        }
    }
    return s;
}

}  // namespace

DecodeResult DownloadDecoder::Decode(const uint8_t* stream, int32_t length, LogStore& store) const
{
    DecodeResult result;
    const int recordSize = RecordSize(channelCount_);
    if (length <= 0)
        return result;
    const StreamSurvey s = survey(stream, length, recordSize);
    result.packets = s.packets;
    // Numbers that broke somewhere tell nothing, the first packet's total included.
    result.numbered = s.numbered && s.firstOutOfSequence == 0;
    result.packetTotal = result.numbered ? s.total : 0;

    // The frames' checksum rule holds for this logger when most of its
    // packets pass it, or all but one: by chance a packet passes a rule it
    // does not follow only once in 256.
    const int passed = s.checksumsPassed, failed = s.checksumsFailed;
    result.checksummed = passed >= 1 && (passed > failed || failed == 1);

    // The first packet not to be taken: damaged first (a damaged packet's
    // odd time stamps and numbers are the damage's doing), then an invalid
    // date, a number out of sequence, an empty packet before the end, and
    // where the walk stopped.
    int bad = 0;
    auto consider = [&](int packet, StreamFault fault) {
        if (packet >= 1 && (bad == 0 || packet < bad)) {
            bad = packet;
            result.fault = fault;
        }
    };
    if (result.checksummed)
        consider(s.firstFailedChecksum, StreamFault::DamagedPacket);
    consider(s.firstInvalidDate, StreamFault::InvalidTimestamp);
    consider(s.firstOutOfSequence, StreamFault::OutOfSequence);
    if (s.emptyEndsEarly)
        consider(s.emptyPacket, StreamFault::EmptyPacket);
    if (s.stop != StreamFault::None)
        consider(s.packets + 1, s.stop);
    result.faultPacket = bad;
    if (result.fault == StreamFault::OutOfSequence) {
        result.carriedNumber = s.carriedNumber;
        result.carriedTotal = s.carriedTotal;
    }
    if (result.fault == StreamFault::InvalidTimestamp)
        result.invalidStamp = s.invalidStamp;
    if (s.emptyPacket >= 1 && (bad == 0 || bad == s.emptyPacket))
        result.emptyPacket = s.emptyPacket;
    const int keep = bad >= 1 ? bad - 1 : s.packets;

    const bool twoChannels = channelCount_ >= 2;
    float* const v1 = store.value[1];
    float* const v2 = store.value[2];
    float* const v3 = store.value[3];
    char* const stamps = store.timestampData();

    std::unique_ptr<DewPointMemo> dewPoint;
    if (twoChannels)
        dewPoint = std::make_unique<DewPointMemo>(celsius_);

    int64_t p = 0;
    uint32_t k = 0;
    for (int packet = 1; packet <= keep; ++packet) {
        const int n = stream[p + 20];
        p += PacketHead;
        for (int j = 0; j < n; ++j, ++k, p += recordSize) {
            if (k >= LogCapacity) {
                // What the stream held beyond a full log is not taken, sound or not.
                result.storeFull = true;
                result.recordCount = k;
                result.packetsKept = packet - 1;
                result.fault = StreamFault::None;
                result.faultPacket = 0;
                result.carriedNumber = result.carriedTotal = 0;
                result.invalidStamp = 0;
                result.emptyPacket = 0;
                return result;
            }
            const uint8_t* r = stream + p;
            writeStamp(stamps + size_t(k) * TimestampLength, le32(r));
            const int16_t raw1 = le16(r + 4);
            v1[k] = tenths(raw1);
            if (twoChannels) {
                const int16_t raw2 = le16(r + 6);
                v2[k] = tenths(raw2);
                v3[k] = (*dewPoint)(raw1, raw2, v1[k], v2[k]);
            }
        }
        p += PacketTail;
    }
    result.recordCount = k;
    result.packetsKept = keep;
    return result;
}
