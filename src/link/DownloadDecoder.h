// Decodes the logger's download stream (packets of time-stamped records) into
// the record store.
#pragma once

#include <cstdint>

class LogStore;

// Why the decoding stopped taking packets before the end of the stream.
enum class StreamFault {
    None,
    EmptyPacket,       // a packet of no records, while packets or bytes were still to follow
    CutInPacket,       // the stream ended inside a packet
    DamagedPacket,     // the packet fails the checksum that the other packets pass
    BrokenFraming,     // the packet does not begin or end as the packets of this stream do
    OutOfSequence,     // the packet's number or total does not follow the packets before it
    InvalidTimestamp,  // a record's time stamp is no real date
};

struct DecodeResult {
    uint32_t recordCount = 0;  // records written, at indexes 0 … recordCount − 1
    // The stream held more records than the store: the rest was not decoded.
    bool storeFull = false;

    // The first packet that could not be taken, and why. Only whole, sound
    // packets before it were decoded; nothing of it or after it was.
    StreamFault fault = StreamFault::None;
    int faultPacket = 0;          // 1, 2, 3 … in stream order; 0 without a fault
    int packetsKept = 0;          // whole packets decoded
    int carriedNumber = 0;        // OutOfSequence: the number and the total
    int carriedTotal = 0;         //   the packet carried
    uint32_t invalidStamp = 0;    // InvalidTimestamp: the first time word that is no date

    // The packet of no records that ended the stream (1, 2, 3 …); 0 when none did.
    int emptyPacket = 0;
    // Whole packets read before the decoding stopped, an empty one included.
    int packets = 0;
    // The first packet carried "1 of packetTotal" (packetTotal at least 1), so
    // every later packet had to carry the next number of the same total.
    // Only then do the numbers tell whether the stream stopped early.
    bool numbered = false;
    int packetTotal = 0;
    // The packets' checksum bytes follow the frames' rule and were checked.
    // A logger whose packets fail that rule (one passing by chance aside)
    // computes them otherwise, and its checksums say nothing.
    bool checksummed = false;
};

// Packet: the envelope of a frame (head 01 16 7B 28, identity, letter,
// status), then the number of packets and this packet's number (uint16 each,
// at offsets 16 and 18), n (uint8) at offset 20, n records, the checksum byte
// (exclusive-or of bytes 4 up to it) and the tail 29 7D 7E 04. Record: a
// 32-bit time word, then channel 1 and, for loggers of two or more channels,
// channel 2, each an int16 of tenths.
//
// Line noise must not become readings, so the stream is checked before a
// record is taken: where the stream shows the frames' head and tail, every
// packet must begin with the one and end with the other; where the first
// packet is number 1 of N, the packets must count 1, 2, 3 … of N; every time
// stamp must be a real date; and where the packets' checksums follow the
// frames' rule (most pass, or all but one), a packet that fails it is
// damaged. The decoding keeps the whole packets before the first one that
// fails.
class DownloadDecoder {
public:
    // The humidity used for the dew point when a reading is 0 or below, where
    // the logarithm is undefined: the smallest reading above 0 (one tenth of
    // a per cent), so the dew point stays a finite, very low value.
    static constexpr float LowestHumidity = 0.1f;

    // channelCount and celsius are those of the connected logger.
    DownloadDecoder(int channelCount, uint8_t celsius);

    // Decodes the sound packets of length bytes of stream into store from
    // index 0: time stamps and value[1], and for two or more channels
    // value[2] and the dew point in value[3]. Touches nothing else of the
    // store. Never reads past length bytes nor writes past LogCapacity records.
    DecodeResult Decode(const uint8_t* stream, int32_t length, LogStore& store) const;

    static int RecordSize(int channelCount) { return channelCount >= 2 ? 8 : 6; }

    // The time word's fields make a date and time that exist (2000–2063).
    static bool IsRealDate(uint32_t word);

    // Magnus form (17.62, 243.12) in single-precision steps; temperature and
    // result in Fahrenheit when celsius is 0. Always finite: a humidity of 0
    // or below counts as LowestHumidity, and any other result that is not a
    // number gives the temperature itself.
    static float DewPoint(float temperature, float humidity, uint8_t celsius);

private:
    int channelCount_;
    uint8_t celsius_;
};
