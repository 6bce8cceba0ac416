// Decoding of the download stream: time words, tenths, record sizes, packet
// boundaries, what the stream shows of its own soundness (framing, numbers,
// checksums, dates), the dew point and the limits of the store.
#include "link/DownloadDecoder.h"
#include "logdata/LogStore.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using fakelink::Bytes;
using fakelink::Packet;
using fakelink::StreamRecord;

// Shared time word for records whose date does not matter: 2011-03-09 08:44:44, as
// fakelink::StampWord packs it.
const uint32_t Stamp = fakelink::StampWord(2011, 3, 9, 8, 44, 44);

// The store keeps each stamp as TimestampLength characters behind timestamp(i). They are copied
// into a string so they compare as text, e.g. "20110309084444".
std::string stampOf(const LogStore& store, uint32_t i)
{
    return std::string(store.timestamp(i), TimestampLength);
}

// A fresh DownloadDecoder is built on each call, so one decoding carries nothing into the next
// except what it wrote to the store. Unless told otherwise it decodes two channels with celsius 1.
DecodeResult decode(const Bytes& stream, LogStore& store, int channels = 2, uint8_t celsius = 1)
{
    return DownloadDecoder(channels, celsius).Decode(stream.data(), int32_t(stream.size()), store);
}

TEST(DownloadDecoderTest, TimeWordBitFields)
{
    // Read from the top bit down, 0x2CD28B2C splits into six fields: 6 bits 001011 = 11 (2011), 4
    // bits 0011 = 3, 5 bits 01001 = 9, 5 bits 01000 = 8, 6 bits 101100 = 44 and 6 bits 101100 =
    // 44.
    EXPECT_EQ(Stamp, 0x2CD28B2Cu);
    LogStore store;
    // The bytes 2C 8B D2 2C as the logger sends them.
    Bytes stream = Packet({{0, 250, 600}}, 2);
    // The bytes go lowest first into offset 21, the first record's time word, which sits right
    // after the 21 head bytes. The decoder must assemble the word from them itself.
    const Bytes word{0x2C, 0x8B, 0xD2, 0x2C};
    std::copy(word.begin(), word.end(), stream.begin() + 21);
    ASSERT_EQ(decode(stream, store).recordCount, 1u);
    EXPECT_EQ(stampOf(store, 0), "20110309084444");

    // These are the latest and earliest stamps the test expects, in years 2063 and 2000. Both go
    // through one decoding into the same store, overwriting indexes 0 and 1.
    const uint32_t extremes = fakelink::StampWord(2063, 12, 31, 23, 59, 59);
    decode(Packet({{extremes, 0, 0}, {fakelink::StampWord(2000, 1, 1, 0, 0, 0), 0, 0}}, 2), store);
    EXPECT_EQ(stampOf(store, 0), "20631231235959");
    EXPECT_EQ(stampOf(store, 1), "20000101000000");
}

TEST(DownloadDecoderTest, ValuesAreSignedTenths)
{
    // Each value is two bytes, lowest first, read as signed 16-bit tenths. 0B FF is 0xFF0B = -245,
    // so -24.5. FF 7F = 32767 and 00 80 = -32768 are the two ends of the range.
    const std::pair<Bytes, float> cases[] = {
        {{0x0B, 0xFF}, -24.5f}, {{0xE8, 0x03}, 100.0f}, {{0x00, 0x00}, 0.0f},
        {{0xFF, 0x7F}, 3276.7f}, {{0x00, 0x80}, -3276.8f}, {{0xFD, 0x00}, 25.3f},
    };
    for (const auto& [bytes, expected] : cases) {
        LogStore store;
        Bytes stream = Packet({{Stamp, 0, 0}}, 2);
        // Bytes 25–26 and 27–28 hold the first record's channel 1 and channel 2 values, after its
        // 4-byte time word at 21–24.
        stream[25] = bytes[0];
        stream[26] = bytes[1];
        stream[27] = bytes[0];
        stream[28] = bytes[1];
        decode(stream, store);
        // Equality here is exact: the decoded tenth must be the very float the literal gives, not
        // merely close to it. The raw bytes are printed on failure.
        EXPECT_EQ(store.value[1][0], expected) << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_EQ(store.value[2][0], expected);
    }
}

TEST(DownloadDecoderTest, OneChannelRecordsAreSixBytesAndLeaveTheOtherChannels)
{
    LogStore store;
    // Channels 2 and 3 are filled beforehand, so the final checks show that a one-channel decoding
    // wrote nothing to them.
    store.value[2][0] = store.value[2][1] = 11.0f;
    store.value[3][0] = store.value[3][1] = 22.0f;
    // Readings are in tenths: 215 is 21.5 and -5 is -0.5.
    const Bytes stream = Packet({{Stamp, 215}, {fakelink::StampWord(2011, 3, 9, 8, 45, 44), -5}}, 1);
    // The packet is 21 head bytes, two 6-byte records (a 4-byte time word plus one 2-byte value)
    // and 5 closing bytes: 38 in all.
    ASSERT_EQ(stream.size(), 21u + 2 * 6 + 5);
    EXPECT_EQ(decode(stream, store, 1).recordCount, 2u);
    EXPECT_FLOAT_EQ(store.value[1][0], 21.5f);
    EXPECT_FLOAT_EQ(store.value[1][1], -0.5f);
    EXPECT_EQ(stampOf(store, 1), "20110309084544");
    EXPECT_EQ(store.value[2][1], 11.0f);
    EXPECT_EQ(store.value[3][1], 22.0f);
}

TEST(DownloadDecoderTest, PacketsFollowEachOtherAndFillConsecutiveIndexes)
{
    LogStore store;
    std::vector<StreamRecord> first, second;
    for (int i = 0; i < 3; ++i)
        first.push_back({Stamp + uint32_t(i), int16_t(100 + i), 500});
    for (int i = 3; i < 5; ++i)
        second.push_back({Stamp + uint32_t(i), int16_t(100 + i), 500});
    // The first packet is numbered 0, so the numbers are not read and the second packet's "1 of 2"
    // goes unchecked. Records 0–2 and 3–4 land at consecutive indexes.
    const DecodeResult r = decode(fakelink::Concat({Packet(first, 2, 0, 2), Packet(second, 2, 1, 2)}), store);
    EXPECT_EQ(r.recordCount, 5u);
    EXPECT_FALSE(r.emptyPacket || r.storeFull);
    EXPECT_EQ(r.fault, StreamFault::None);
    for (uint32_t i = 0; i < 5; ++i) {
        // Record i holds 100 + i tenths, so the values run from 10.0 up to 10.4.
        EXPECT_FLOAT_EQ(store.value[1][i], 10.0f + 0.1f * float(i)) << i;
        // Adding i to the time word moves only its seconds here, from 44 to 48. Characters 12–13
        // of the stamp therefore read "44" to "48".
        EXPECT_EQ(stampOf(store, i).substr(12), "4" + std::to_string(4 + i)) << i;
    }
}

TEST(DownloadDecoderTest, PacketOfNoRecordsEndsTheDecoding)
{
    LogStore store;
    const Bytes stream = fakelink::Concat(
        {Packet({{Stamp, 1, 1}, {Stamp, 2, 2}, {Stamp, 3, 3}}, 2), Packet({}, 2), Packet({{Stamp, 9, 9}}, 2)});
    const DecodeResult r = decode(stream, store);
    // emptyPacket gives the 1-based place of the packet of no records.
    EXPECT_EQ(r.emptyPacket, 2);
    EXPECT_EQ(r.recordCount, 3u);
    EXPECT_FLOAT_EQ(store.value[1][2], 0.3f);
    // A packet followed it: its records were not taken.
    EXPECT_EQ(r.fault, StreamFault::EmptyPacket);
    EXPECT_EQ(r.faultPacket, 2);

    // At the very end it only marks the end.
    const DecodeResult end = decode(fakelink::Concat({Packet({{Stamp, 1, 1}}, 2), Packet({}, 2)}), store);
    EXPECT_EQ(end.emptyPacket, 2);
    EXPECT_EQ(end.fault, StreamFault::None);
    EXPECT_EQ(end.recordCount, 1u);
}

// Records are taken in whole packets only: a packet the stream does not hold
// to its last byte is not taken, whole records or not.
TEST(DownloadDecoderTest, PacketRunningPastTheStreamIsNotTaken)
{
    LogStore store;
    // With two channels each record is 8 bytes. The first packet is 21 + 2 × 8 + 5 = 42 bytes and
    // the second is 21 + 3 × 8 + 5 = 50.
    const Bytes first = Packet({{Stamp, 1, 1}, {Stamp, 2, 2}}, 2, 1, 2);
    const Bytes second = Packet({{Stamp, 3, 3}, {Stamp, 4, 4}, {Stamp, 5, 5}}, 2, 2, 2);
    const Bytes whole = fakelink::Concat({first, second});
    struct Case {
        const char* what;
        size_t length;
        uint32_t records;
        int faultPacket;
    };
    // 25 falls inside the first record's first value. 42 − 5 = 37 ends right after the first
    // packet's last record. 42 + 21 + 16 + 3 = 82 falls three bytes into the second packet's third
    // record.
    const Case cases[] = {
        {"inside the first record", 25, 0, 1},
        {"first packet without its closing bytes", first.size() - 5, 0, 1},
        {"one byte short of the first packet's end", first.size() - 1, 0, 1},
        {"inside the second packet's head", first.size() + 10, 2, 2},
        {"inside the second packet's third record", first.size() + 21 + 2 * 8 + 3, 2, 2},
        {"one byte short of the end", whole.size() - 1, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A marker is placed at the first index the cut packet would fill. The last check shows
        // that it survives.
        store.value[1][k.records] = 77.0f;
        const DecodeResult r = decode(Bytes(whole.begin(), whole.begin() + long(k.length)), store);
        EXPECT_EQ(r.fault, StreamFault::CutInPacket);
        EXPECT_EQ(r.faultPacket, k.faultPacket);
        EXPECT_EQ(r.recordCount, k.records);
        // Every packet before the cut one is kept whole.
        EXPECT_EQ(r.packetsKept, k.faultPacket - 1);
        EXPECT_EQ(store.value[1][k.records], 77.0f) << "nothing of the cut packet is written";
    }
}

// Fewer bytes than a whole packet: a download cut at its start, not an empty logger.
TEST(DownloadDecoderTest, StreamOfFewerBytesThanAPacketIsCut)
{
    const Bytes packet = Packet({{Stamp, 1, 1}}, 2, 1, 1);
    LogStore store;
    // The packet is 21 + 8 + 5 = 34 bytes long. Each prefix of 1 to 20 bytes lacks byte 20, the
    // record count.
    for (size_t length = 1; length <= 20; ++length) {
        const DecodeResult r = decode(Bytes(packet.begin(), packet.begin() + long(length)), store);
        EXPECT_EQ(r.fault, StreamFault::CutInPacket) << length;
        EXPECT_EQ(r.faultPacket, 1) << length;
        EXPECT_EQ(r.recordCount, 0u) << length;
    }
    // A stream with no bytes at all gives no fault and no packet.
    const DecodeResult none = decode({}, store);
    EXPECT_EQ(none.fault, StreamFault::None);
    EXPECT_EQ(none.packets, 0);
}

// Bytes 16–19 of a packet: the number of packets, then the packet's own
// number. A first packet "1 of N" makes the numbers count: the later packets
// must follow it. Any other first packet leaves the numbers unread.
TEST(DownloadDecoderTest, PacketNumbersFollowOneAnotherOnceTheFirstIsOne)
{
    const std::vector<StreamRecord> one = {{Stamp, 250, 600}};
    struct Case {
        const char* what;
        Bytes stream;
        bool numbered;
        int total;
        StreamFault fault;
        int faultPacket;
        int carriedNumber, carriedTotal;
    };
    // Each case lists the packets, whether the numbers are read, the announced total, the fault,
    // its 1-based packet, and the number and total the faulty packet carried.
    const Case cases[] = {
        {"1 and 2 of 3", fakelink::Concat({Packet(one, 2, 1, 3), Packet(one, 2, 2, 3)}), true, 3, StreamFault::None,
         0, 0, 0},
        {"1 of 1", Packet(one, 2, 1, 1), true, 1, StreamFault::None, 0, 0, 0},
        {"1 of 2, then an empty 2 of 2", fakelink::Concat({Packet(one, 2, 1, 2), Packet({}, 2, 2, 2)}), true, 2,
         StreamFault::None, 0, 0, 0},
        {"an empty 2 of 3 ends it early", fakelink::Concat({Packet(one, 2, 1, 3), Packet({}, 2, 2, 3)}), true, 3,
         StreamFault::EmptyPacket, 2, 0, 0},
        {"0 and 1 of 2: unread", fakelink::Concat({Packet(one, 2, 0, 2), Packet(one, 2, 1, 2)}), false, 0,
         StreamFault::None, 0, 0, 0},
        {"first of 0: unread", fakelink::Concat({Packet(one, 2, 1, 0), Packet(one, 2, 2, 0)}), false, 0,
         StreamFault::None, 0, 0, 0},
        // Numbers that break tell nothing more, the announced total included.
        {"1 of 2, then 1 of 2", fakelink::Concat({Packet(one, 2, 1, 2), Packet(one, 2, 1, 2)}), false, 0,
         StreamFault::OutOfSequence, 2, 1, 2},
        {"1 of 4, then 3 of 4", fakelink::Concat({Packet(one, 2, 1, 4), Packet(one, 2, 3, 4)}), false, 0,
         StreamFault::OutOfSequence, 2, 3, 4},
        {"1 of 2, then 2 of 3", fakelink::Concat({Packet(one, 2, 1, 2), Packet(one, 2, 2, 3)}), false, 0,
         StreamFault::OutOfSequence, 2, 2, 3},
        {"2 of 1", fakelink::Concat({Packet(one, 2, 1, 1), Packet(one, 2, 2, 1)}), false, 0,
         StreamFault::OutOfSequence, 2, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogStore store;
        const DecodeResult r = decode(k.stream, store);
        EXPECT_EQ(r.numbered, k.numbered);
        // packetTotal stays 0 when the numbers are not read, or when a break has made them tell
        // nothing.
        EXPECT_EQ(r.packetTotal, k.total);
        EXPECT_EQ(r.fault, k.fault);
        EXPECT_EQ(r.faultPacket, k.faultPacket);
        EXPECT_EQ(r.carriedNumber, k.carriedNumber);
        EXPECT_EQ(r.carriedTotal, k.carriedTotal);
        // Every packet here holds one record. The records taken are therefore the packets before
        // the faulty one, or all packets less a closing empty one. For example, "1 of 2, then an
        // empty 2 of 2" gives 2 − 1 = 1.
        EXPECT_EQ(r.recordCount, uint32_t(k.faultPacket ? k.faultPacket - 1 : r.packets - (r.emptyPacket ? 1 : 0)));
    }
}

// Five numbered packets of three records; packet k (1, 3 or 5) is spoilt as
// line noise would spoil it. Only the whole packets before it are taken.
struct Damage {
    const char* what;
    // Changes the list in place. It may flip, drop or insert bytes in the packet at index, or
    // replace that packet outright.
    void (*spoil)(std::vector<Bytes>& packets, size_t index);  // index: 0-based
    StreamFault fault;
    // Used when the fifth packet is spoilt. A lost byte or too large a count there leaves the
    // stream short, so it reads as cut rather than misframed.
    StreamFault lastPacketFault;  // where the last packet is spoilt, if it differs
};

uint32_t stampOfRecord(int packet, int record)
{
    // The minute is 10 × packet + record, so packet 3, record 1 falls at 08:31:00. Every stamp
    // differs from the others and is a real date.
    return fakelink::StampWord(2011, 3, 9, 8, 10 * packet + record, 0);
}

Bytes goodPacket(int packet, const std::vector<StreamRecord>& records)
{
    // Packets go out numbered from 1 of 5, so the 0-based index 2 is sent as 3 of 5.
    return Packet(records, 2, uint16_t(packet + 1), 5);
}

std::vector<StreamRecord> recordsOf(int packet)
{
    std::vector<StreamRecord> records;
    for (int j = 0; j < 3; ++j)
        records.push_back({stampOfRecord(packet, j), int16_t(200 + 10 * packet + j), 500});
    return records;
}

// Offsets within a packet: 21 + 8 is the lowest byte of the second record's time word and 21 + 8 +
// 4 is its first value. Byte 20 is the record count, byte 18 lies in the packet numbers, and the
// checksum byte is fifth from the end.
const Damage Damages[] = {
    {"a bit flipped in a reading", [](std::vector<Bytes>& p, size_t k) { p[k][21 + 8 + 4] ^= 0x10; },
     StreamFault::DamagedPacket, StreamFault::DamagedPacket},
    {"a bit flipped in a time stamp's second",
     [](std::vector<Bytes>& p, size_t k) { p[k][21 + 8] ^= 0x10; }, StreamFault::DamagedPacket,
     StreamFault::DamagedPacket},
    {"a bit flipped in the checksum byte",
     [](std::vector<Bytes>& p, size_t k) { p[k][p[k].size() - 5] ^= 0x01; }, StreamFault::DamagedPacket,
     StreamFault::DamagedPacket},
    {"a byte lost in a record", [](std::vector<Bytes>& p, size_t k) { p[k].erase(p[k].begin() + 30); },
     StreamFault::BrokenFraming, StreamFault::CutInPacket},
    {"a byte lost in the packet numbers", [](std::vector<Bytes>& p, size_t k) { p[k].erase(p[k].begin() + 18); },
     StreamFault::BrokenFraming, StreamFault::BrokenFraming},
    {"a byte added in a record", [](std::vector<Bytes>& p, size_t k) { p[k].insert(p[k].begin() + 30, 0x00); },
     StreamFault::BrokenFraming, StreamFault::BrokenFraming},
    {"a record count too large", [](std::vector<Bytes>& p, size_t k) { p[k][20] = 4; },
     StreamFault::BrokenFraming, StreamFault::CutInPacket},
    {"a record count too small", [](std::vector<Bytes>& p, size_t k) { p[k][20] = 2; },
     StreamFault::BrokenFraming, StreamFault::BrokenFraming},
    {"a time stamp that is no date, with a checksum to match",
     [](std::vector<Bytes>& p, size_t k) {
         std::vector<StreamRecord> records = recordsOf(int(k));
         // February 30 fits the word's fields but is no date.
         records[1].stamp = fakelink::StampWord(2011, 2, 30, 8, 0, 0);
         // The packet is rebuilt through Packet, so its checksum matches and only the date check
         // can catch the fault.
         p[k] = goodPacket(int(k), records);
     },
     StreamFault::InvalidTimestamp, StreamFault::InvalidTimestamp},
    {"a number out of sequence, with a checksum to match",
     [](std::vector<Bytes>& p, size_t k) { p[k] = Packet(recordsOf(int(k)), 2, uint16_t(k + 2), 5); },
     StreamFault::OutOfSequence, StreamFault::OutOfSequence},
};

TEST(DownloadDecoderTest, DamageKeepsTheWholePacketsBeforeIt)
{
    for (const Damage& damage : Damages) {
        // The damage is tried on the first, middle and last of the five packets.
        for (size_t k : {size_t(0), size_t(2), size_t(4)}) {
            SCOPED_TRACE(std::string(damage.what) + ", packet " + std::to_string(k + 1));
            std::vector<Bytes> packets;
            for (int p = 0; p < 5; ++p)
                packets.push_back(goodPacket(p, recordsOf(p)));
            damage.spoil(packets, k);
            Bytes stream;
            for (const Bytes& p : packets)
                stream.insert(stream.end(), p.begin(), p.end());

            LogStore store;
            const DecodeResult r = decode(stream, store);
            // Damage to the last packet may show as a different fault from damage to an earlier
            // one.
            StreamFault expected = k == 4 ? damage.lastPacketFault : damage.fault;
            // The first packet sets the numbers: out of sequence there means unnumbered.
            if (k == 0 && damage.fault == StreamFault::OutOfSequence)
                expected = StreamFault::None;
            EXPECT_EQ(r.fault, expected);
            if (expected == StreamFault::None)
                continue;
            EXPECT_EQ(r.faultPacket, int(k + 1));
            // The packets kept equal the 0-based index of the spoilt packet.
            EXPECT_EQ(r.packetsKept, int(k));
            // Three records come from each whole packet before the damage. An ASSERT is used so
            // that later checks never read past recordCount.
            ASSERT_EQ(r.recordCount, uint32_t(3 * k));
            if (k > 0) {
                // The last record kept is the last of the packet before the damage.
                EXPECT_EQ(stampOf(store, uint32_t(3 * k - 1)),
                          "2011030908" + std::to_string(10 * (k - 1) + 2) + "00");
                // The same record's reading: for k = 4 it is 200 + 30 + 2 = 232 tenths, i.e. 23.2.
                EXPECT_FLOAT_EQ(store.value[1][3 * k - 1], float(200 + 10 * (k - 1) + 2) / 10.0f);
            }
        }
    }
}
// Every single flipped bit, lost byte and added byte anywhere in a stream:
// what is taken is always the logger's own records, in whole packets from the
// first, and never the whole stream unless the damage touched no reading.
TEST(DownloadDecoderTest, NoSingleFaultOnTheLineBecomesReadings)
{
    Bytes good;
    for (int p = 0; p < 4; ++p) {
        // Four packets of 21 + 3 × 8 + 5 = 50 bytes each, numbered 1 to 4 of 4.
        const Bytes packet = Packet(recordsOf(p), 2, uint16_t(p + 1), 4);
        good.insert(good.end(), packet.begin(), packet.end());
    }
    // 200 / 4 = 50. This is used to tell which packet a damaged byte falls in.
    const size_t packetSize = good.size() / 4;

    LogStore reference;
    // The sound stream decodes to all 12 records, and its store is the measure for every spoilt
    // stream.
    ASSERT_EQ(decode(good, reference).recordCount, 12u);

    auto check = [&](const Bytes& spoilt, const std::string& what, size_t at) {
        LogStore store;
        const DecodeResult r = decode(spoilt, store);
        // Records are taken only in whole packets of three, never part of a packet.
        ASSERT_EQ(r.recordCount % 3, 0u) << what;
        for (uint32_t i = 0; i < r.recordCount; ++i) {
            // Each record taken must match the sound decoding exactly, in its stamp and in both
            // readings.
            ASSERT_EQ(stampOf(store, i), stampOf(reference, i)) << what << ", record " << i;
            ASSERT_EQ(store.value[1][i], reference.value[1][i]) << what << ", record " << i;
            ASSERT_EQ(store.value[2][i], reference.value[2][i]) << what << ", record " << i;
        }
        // Damage to a packet's head bytes may be harmless; any other leaves
        // the damaged packet and those after it out.
        const size_t inPacket = at % packetSize;
        if (r.fault == StreamFault::None)
            ASSERT_LT(inPacket, 4u) << what << " was taken as sound";
        else
            ASSERT_LE(r.recordCount, 3 * (at / packetSize)) << what;
    };
    for (size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = good;
            // Each of the 8 bits of each byte is flipped on its own. Over 200 bytes that gives
            // 1600 streams, plus 200 with a byte dropped and 200 with one added.
            flipped[at] ^= uint8_t(1u << bit);
            check(flipped, "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped", at);
        }
        Bytes dropped = good;
        dropped.erase(dropped.begin() + long(at));
        check(dropped, "byte " + std::to_string(at) + " lost", at);
        Bytes added = good;
        // A 0x5A is inserted before each byte in turn, shifting everything after it.
        added.insert(added.begin() + long(at), uint8_t(0x5A));
        check(added, "a byte added before byte " + std::to_string(at), at);
    }
}

// The checksum byte of another make of logger: the sum of bytes 4 up to it.
void useOtherChecksum(Bytes& packet)
{
    // An additive sum, wrapping at 256, over bytes 4 up to but not including the checksum byte at
    // size − 5.
    uint8_t sum = 0;
    for (size_t i = 4; i + 5 < packet.size(); ++i)
        sum = uint8_t(sum + packet[i]);
    packet[packet.size() - 5] = sum;
}

bool passesTheFramesRule(const Bytes& packet)
{
    // The frames' rule: the XOR of the same bytes must equal the checksum byte.
    uint8_t sum = 0;
    for (size_t i = 4; i + 5 < packet.size(); ++i)
        sum ^= packet[i];
    return sum == packet[packet.size() - 5];
}

// Loggers may compute their packets' checksums otherwise: the rule is judged
// by the stream. Where every packet fails it (or a packet passes only by
// chance), it does not apply and says nothing; where the others pass and one
// fails, that one is damaged.
TEST(DownloadDecoderTest, ChecksumRuleIsJudgedByTheStream)
{
    struct Case {
        const char* what;
        int packets;
        std::vector<int> otherRule;  // 0-based packets whose checksum follows another rule
        StreamFault fault;
        int faultPacket;
        bool checksummed;
    };
    // When a single packet fails and none passes, the rule is not in use. When two of five fail,
    // the first failure, packet 2, ends the decoding.
    const Case cases[] = {
        {"every packet by the rule", 5, {}, StreamFault::None, 0, true},
        {"every packet by another rule", 5, {0, 1, 2, 3, 4}, StreamFault::None, 0, false},
        {"one packet alone, by another rule", 1, {0}, StreamFault::None, 0, false},
        {"one of two fails", 2, {1}, StreamFault::DamagedPacket, 2, true},
        {"the first of two fails", 2, {0}, StreamFault::DamagedPacket, 1, true},
        {"two of five fail", 5, {1, 3}, StreamFault::DamagedPacket, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes stream;
        for (int p = 0; p < k.packets; ++p) {
            Bytes packet = Packet(recordsOf(p), 2, uint16_t(p + 1), uint16_t(k.packets));
            if (std::find(k.otherRule.begin(), k.otherRule.end(), p) != k.otherRule.end()) {
                useOtherChecksum(packet);
                // The other sum must really fail the XOR rule, or the case would test nothing.
                ASSERT_FALSE(passesTheFramesRule(packet));
            }
            stream.insert(stream.end(), packet.begin(), packet.end());
        }
        LogStore store;
        const DecodeResult r = decode(stream, store);
        EXPECT_EQ(r.checksummed, k.checksummed);
        EXPECT_EQ(r.fault, k.fault);
        EXPECT_EQ(r.faultPacket, k.faultPacket);
        // Three records come from each packet kept: all packets, or only those before the failing
        // one.
        EXPECT_EQ(r.recordCount, uint32_t(3 * (k.faultPacket ? k.faultPacket - 1 : k.packets)));
    }

    // A logger of another rule whose packet passes the frames' rule by
    // chance: one pass among failures does not make the rule.
    Bytes stream;
    int chancePasses = 0;
    for (int p = 0; p < 5; ++p) {
        Bytes packet = Packet(recordsOf(p), 2, uint16_t(p + 1), 5);
        // Packet 2 (0-based) keeps the frames' rule, while the other four use the additive sum.
        if (p != 2)
            useOtherChecksum(packet);
        chancePasses += passesTheFramesRule(packet) ? 1 : 0;
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    // Exactly one packet passes the XOR rule, which makes this the one-pass case.
    ASSERT_EQ(chancePasses, 1);
    LogStore store;
    const DecodeResult r = decode(stream, store);
    EXPECT_FALSE(r.checksummed);
    EXPECT_EQ(r.fault, StreamFault::None);
    // All 15 records are taken. The lone pass does not switch the rule on, so the four additive
    // sums are not read as damage.
    EXPECT_EQ(r.recordCount, 15u);
}

// Without the frames' head the packets' ends are not looked at, and numbers
// that do not start at 1 are not read: such a stream is decoded as it comes.
TEST(DownloadDecoderTest, StreamWithoutTheFramesEnvelopeIsDecodedAsItComes)
{
    // The packets are numbered 0 and 1 of 2, so the numbers are not read.
    Bytes first = Packet(recordsOf(0), 2, 0, 2);
    Bytes second = Packet(recordsOf(1), 2, 1, 2);
    for (Bytes* p : {&first, &second}) {
        // Bytes 0–3 and the last 5 bytes are overwritten, removing the head and the closing bytes
        // that hold the checksum.
        std::fill(p->begin(), p->begin() + 4, uint8_t(0xAA));
        std::fill(p->end() - 5, p->end(), uint8_t(0x00));
    }
    LogStore store;
    const DecodeResult r = decode(fakelink::Concat({first, second}), store);
    EXPECT_EQ(r.fault, StreamFault::None);
    EXPECT_EQ(r.recordCount, 6u);
    EXPECT_FALSE(r.numbered);
    EXPECT_FALSE(r.checksummed);
}

TEST(DownloadDecoderTest, TimeStampsMustBeRealDates)
{
    struct Case {
        int year, month, day, hour, minute, second;
        bool real;
    };
    // 2012 and 2000 are leap years, 2000 as a multiple of 400, and 2011 is not. April has 30 days.
    // Month 0 or 13, day 0, hour 24, and minute or second 60 are all out of range.
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, true},      {2063, 12, 31, 23, 59, 59, true},
        {2012, 2, 29, 12, 0, 0, true},    {2000, 2, 29, 12, 0, 0, true},
        {2011, 2, 29, 12, 0, 0, false},   {2011, 2, 28, 12, 0, 0, true},
        {2011, 4, 31, 12, 0, 0, false},   {2011, 4, 30, 12, 0, 0, true},
        {2011, 0, 10, 12, 0, 0, false},   {2011, 13, 10, 12, 0, 0, false},
        {2011, 3, 0, 12, 0, 0, false},    {2011, 3, 10, 24, 0, 0, false},
        {2011, 3, 10, 12, 60, 0, false},  {2011, 3, 10, 12, 0, 60, false},
        {2000, 0, 0, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        const uint32_t word = fakelink::StampWord(k.year, k.month, k.day, k.hour, k.minute, k.second);
        // IsRealDate is static and judges the word alone, with no stream around it.
        EXPECT_EQ(DownloadDecoder::IsRealDate(word), k.real)
            << k.year << "-" << k.month << "-" << k.day << " " << k.hour << ":" << k.minute << ":" << k.second;
    }
    // In a stream: the packet holding it is not taken, and the word is told.
    const uint32_t bad = fakelink::StampWord(2011, 13, 9, 8, 44, 44);
    LogStore store;
    const DecodeResult r = decode(fakelink::Concat({Packet(recordsOf(0), 2, 1, 2), Packet({{bad, 1, 1}}, 2, 2, 2)}),
                                  store);
    EXPECT_EQ(r.fault, StreamFault::InvalidTimestamp);
    EXPECT_EQ(r.faultPacket, 2);
    // invalidStamp reports the offending word as it came.
    EXPECT_EQ(r.invalidStamp, bad);
    // Only the first packet's three records are kept.
    EXPECT_EQ(r.recordCount, 3u);
}

TEST(DownloadDecoderTest, StopsAtTheCapacityOfTheStore)
{
    LogStore store;
    // 255 is the most records the one-byte count at byte 20 can announce.
    std::vector<StreamRecord> full(255, StreamRecord{Stamp, 215});
    Bytes stream;
    // That is one packet more than the store can take whole.
    const uint32_t packets = LogCapacity / 255 + 1;  // 140025 records
    for (uint32_t i = 0; i < packets; ++i) {
        const Bytes p = Packet(full, 1);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    const DecodeResult r = decode(stream, store, 1);
    EXPECT_TRUE(r.storeFull);
    EXPECT_EQ(r.recordCount, LogCapacity);
    // The last slot is filled from the stream, and the records beyond it are dropped.
    EXPECT_FLOAT_EQ(store.value[1][LogCapacity - 1], 21.5f);

    // Exactly full is not more than the store holds.
    const size_t exact = size_t(LogCapacity / 255) * Packet(full, 1).size();
    const Bytes rest = Packet(std::vector<StreamRecord>(LogCapacity % 255, StreamRecord{Stamp, 1}), 1);
    Bytes exactStream(stream.begin(), stream.begin() + long(exact));
    exactStream.insert(exactStream.end(), rest.begin(), rest.end());
    const DecodeResult e = decode(exactStream, store, 1);
    // storeFull marks only records beyond the capacity, not a store filled exactly to its end.
    EXPECT_FALSE(e.storeFull);
    EXPECT_EQ(e.recordCount, LogCapacity);
}

// A dew-point case: temperature and humidity as read, the unit flag, and the expected dew point in
// the same unit.
struct DewCase {
    float temperature, humidity;
    uint8_t celsius;
    float expected;
};

TEST(DownloadDecoderTest, DewPoint)
{
    // 77 °F is 25 °C, and 62.05 °F is about 16.69 °C, so the second case is the first in
    // Fahrenheit. At 100 % humidity the dew point equals the air temperature.
    const DewCase cases[] = {
        {25.0f, 60.0f, 1, 16.69f},
        {77.0f, 60.0f, 0, 62.05f},
        {20.0f, 100.0f, 1, 20.0f},
        {-10.0f, 80.0f, 1, -12.80f},
    };
    for (const DewCase& k : cases)
        EXPECT_NEAR(DownloadDecoder::DewPoint(k.temperature, k.humidity, k.celsius), k.expected, 0.01)
            << k.temperature << " " << k.humidity;
}

TEST(DownloadDecoderTest, DewPointIsFiniteForEveryReading)
{
    // A humidity of 0 or below counts as the lowest reading above 0.
    for (uint8_t celsius : {uint8_t(0), uint8_t(1)}) {
        // LowestHumidity is the decoder's own floor for humidity.
        const float lowest = DownloadDecoder::DewPoint(25.0f, DownloadDecoder::LowestHumidity, celsius);
        EXPECT_EQ(DownloadDecoder::DewPoint(25.0f, 0.0f, celsius), lowest);
        EXPECT_EQ(DownloadDecoder::DewPoint(25.0f, -3276.8f, celsius), lowest);
        // The floor gives a dew point below 0 in both units.
        EXPECT_LT(lowest, 0.0f);
    }
    // Every seventh tenth across the whole signed 16-bit range is tried against humidities below
    // 0, at 0, at 100 % and at the top of the range.
    for (int t = -32768; t <= 32767; t += 7) {
        for (int h : {-1000, -1, 0, 1, 600, 1000, 32767}) {
            const float td = DownloadDecoder::DewPoint(float(t / 10.0), float(h / 10.0), 1);
            ASSERT_TRUE(std::isfinite(td)) << t << " " << h;
        }
    }
    // Temperatures next to the pole of the formula.
    for (int t : {-2431, -2432})
        EXPECT_TRUE(std::isfinite(DownloadDecoder::DewPoint(float(t / 10.0), 50.0f, 1)));
}

TEST(DownloadDecoderTest, DewPointGoesToChannelThreeOfEveryTwoChannelLogger)
{
    LogStore store;
    // 250 and 600 tenths are 25 °C and 60 %, so channel 3 gets 16.69. The second record's humidity
    // of 0 goes through the floor and still gives a finite value.
    decode(Packet({{Stamp, 250, 600}, {Stamp, 250, 0}}, 2), store, 2, 1);
    EXPECT_NEAR(store.value[3][0], 16.69f, 0.01);
    EXPECT_TRUE(std::isfinite(store.value[3][1]));
    // For a three-channel logger in Fahrenheit, 77.0 and 60.0 still give 62.05 in channel 3.
    decode(Packet({{Stamp, 770, 600}}, 3), store, 3, 0);
    EXPECT_NEAR(store.value[3][0], 62.05f, 0.01);
}

TEST(DownloadDecoderTest, DecodedDewPointEqualsTheFormulaForEveryReading)
{
    // Readings inside and outside the ranges a decoding remembers, repeated so
    // that remembered values are used as well as computed.
    const int16_t temperatures[] = {-32768, -2432, -1001, -1000, -1, 0, 1, 250, 770, 1999, 2000, 2001, 32767};
    const int16_t humidities[] = {-32768, -1, 0, 1, 600, 999, 1000, 1001, 32767};
    std::vector<StreamRecord> records;
    // 13 × 9 = 117 records, twice over, for 234 in all.
    for (int repeat = 0; repeat < 2; ++repeat)
        for (int16_t t : temperatures)
            for (int16_t h : humidities)
                records.push_back({Stamp, t, h});
    for (uint8_t celsius : {uint8_t(0), uint8_t(1)}) {
        LogStore store;
        Bytes stream;
        // The records go into packets of at most 200, below the 255 a packet can hold. That gives
        // packets of 200 and 34.
        for (size_t at = 0; at < records.size(); at += 200) {
            const std::vector<StreamRecord> part(records.begin() + long(at),
                                                 records.begin() + long(std::min(records.size(), at + 200)));
            const Bytes p = Packet(part, 2);
            stream.insert(stream.end(), p.begin(), p.end());
        }
        ASSERT_EQ(decode(stream, store, 2, celsius).recordCount, records.size());
        for (uint32_t i = 0; i < records.size(); ++i) {
            // The decoded value is compared exactly with DewPoint of the stored readings, so a
            // remembered value must be bit for bit what the formula gives.
            const float expected = DownloadDecoder::DewPoint(store.value[1][i], store.value[2][i], celsius);
            ASSERT_EQ(store.value[3][i], expected) << records[i].ch1 << " " << records[i].ch2 << " unit " << int(celsius);
        }
    }
}

}  // namespace
