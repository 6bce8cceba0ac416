// The .logu reader and writer, refusal of damaged files, and saved-download names.
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"
#include "support/StoreFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// Writes the store through a QBuffer into memory, so tests compare exact bytes without touching
// the disk; a failed write is recorded as a test failure and the bytes written so far are still
// returned.
QByteArray Written(const LogStore& store)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteLogFile(buffer, store));
    return bytes;
}

// Works on a copy because QBuffer needs a modifiable array. The name "test.logu" is what error
// messages cite, as the expected texts in MessagesTellAForeignFileFromADamagedLog show.
LogReadResult ReadBytes(const QByteArray& bytes, LogStore& store)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadLogFile(buffer, store, QStringLiteral("test.logu"));
}

// Copies the raw 32-bit pattern into a value, so NaN payloads, a signalling NaN, -0.0 and
// subnormals land exactly as given rather than going through float arithmetic.
void PutFloatBits(LogStore& store, int channel, uint32_t i, uint32_t bits)
{
    std::memcpy(&store.value[channel][i], &bits, 4);
}

TEST(LogFileTest, ThreeRecordTwoChannelFileHasTheDocumentedLayout)
{
    LogStore store;
    fixtures::FillStore(store, 2, 3, [](int c, uint32_t i) { return c == 1 ? 20.5f + float(i) : c == 2 ? 45.0f : -1.0f; },
                        "ROOM", "AB12345678", "20100315143059");
    store.channelKind[2] = 5;
    const QByteArray bytes = Written(store);
    // 124 bytes for three records, with stamps at 46, 72 and 98: a 46-byte header and 26-byte
    // records, each a 14-byte stamp and three 4-byte floats.
    ASSERT_EQ(bytes.size(), 124);
    // The header opens with the record count and the channel count, laid out the way
    // HeaderAnnouncing writes them.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0300000002000000"));
    // The logger name field runs from byte 8 up to the unit byte at 32, so it is 24 bytes long.
    EXPECT_EQ(bytes.mid(8, 5), QByteArray("ROOM\0", 5));
    EXPECT_EQ(bytes[32], char(1));  // celsius
    EXPECT_EQ(bytes.mid(33, 10), QByteArray("AB12345678"));
    // One kind byte per channel at 43, 44 and 45; the last is the 5 set on channelKind[2] above.
    EXPECT_EQ(bytes.mid(43, 3), QByteArray::fromHex("000105"));
    EXPECT_EQ(bytes.mid(46, 14), QByteArray("20100315143059"));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 60), 0x41A40000u);  // 20.5f
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 64), 0x42340000u);  // 45.0f
    // A record always carries three floats. With two channels, the third slot holds the fill's
    // -1.0f for channel 3.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 68), 0xBF800000u);  // -1.0f
    // The fixture's default spacing puts stamps one minute apart: 14:30:59, then 14:31:59, then
    // 14:32:59.
    EXPECT_EQ(bytes.mid(72, 14), QByteArray("20100315143159"));
    EXPECT_EQ(bytes.mid(98, 14), QByteArray("20100315143259"));
}

TEST(LogFileTest, EmptyLogIsAHeaderOnly)
{
    LogStore store;
    fixtures::FillStore(store, 1, 0, [](int, uint32_t) { return 0.0f; });
    const QByteArray bytes = Written(store);
    // No records means the file is exactly LogHeaderSize bytes.
    ASSERT_EQ(bytes.size(), LogHeaderSize);

    LogStore back;
    ASSERT_TRUE(ReadBytes(bytes, back).ok());
    EXPECT_EQ(back.recordCount, 0u);
    EXPECT_EQ(back.channelCount, 1u);
    EXPECT_STREQ(back.loggerName, "ROOM");
}

// A store whose bytes exercise everything the file carries verbatim: name
// bytes after the terminating zero, negative kinds, NaN payloads, -0.0,
// subnormals, and values in channels beyond the count.
void FillOddly(LogStore& store, uint32_t channels, uint32_t n)
{
    // `i % 1000` keeps values small even for LogCapacity records; stamps are 7 seconds apart.
    fixtures::FillStore(store, channels, n, [](int c, uint32_t i) { return float(c) * 1.5f + float(i % 1000) * 0.1f; },
                        "ROOM", "0123456789", "20110308000000", 7);
    // Fills all 24 name bytes, including bytes after the embedded zero, which the round trip must
    // keep.
    std::memcpy(store.loggerName, "Cold\0\x01\xff tail bytes kept!!", 24);
    // A unit byte and kinds outside any ordinary value, including a negative one, must pass
    // through unchanged.
    store.celsius = 0x80;
    store.channelKind[0] = -3;
    store.channelKind[1] = 127;
    store.channelKind[2] = 9;
    // Only with at least one record is there a slot to poison. Channel 3 receives -0.0 even when
    // the count is lower, because every record has three float slots.
    if (n > 0) {
        PutFloatBits(store, 1, 0, 0x7FC12345u);  // quiet NaN with a payload
        PutFloatBits(store, 2, 0, 0x7F812345u);  // signalling NaN
        PutFloatBits(store, 3, 0, 0x80000000u);  // -0.0
        PutFloatBits(store, 1, n - 1, 0x00000001u);  // smallest subnormal
    }
}

// One parameter set: how many records and how many channels the written log has.
struct RoundTrip {
    uint32_t records;
    uint32_t channels;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, ReadingAndWritingAgainGivesTheSameBytes)
{
    const RoundTrip k = GetParam();
    LogStore store;
    FillOddly(store, k.channels, k.records);
    const QByteArray first = Written(store);
    // The size is header plus a fixed 26 bytes per record, whatever the channel count.
    ASSERT_EQ(first.size(), LogHeaderSize + qsizetype(LogRecordSize) * k.records);

    LogStore back;
    const LogReadResult read = ReadBytes(first, back);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    EXPECT_EQ(back.recordCount, k.records);
    EXPECT_EQ(back.channelCount, k.channels);
    // The 24-byte name field has no room for a terminator, so the reader must add one at index 24.
    EXPECT_EQ(back.loggerName[24], 0);
    // Unit text is derived from the kind read, not stored in the file; kind -3 yields "UN".
    EXPECT_EQ(back.unitText[0], "UN");  // unit texts are set from the kinds read
    const QByteArray second = Written(back);
    // Byte equality, not value equality, so NaN payloads and -0.0 count as differences.
    EXPECT_TRUE(first == second) << "the bytes differ after a round trip";
}

// Covers both ends of the record range (0 and LogCapacity) for each legal channel count, 1 to 3,
// with zero-record logs at 1 and 3 channels.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         ::testing::Values(RoundTrip{0, 1}, RoundTrip{0, 3}, RoundTrip{1, 1}, RoundTrip{1, 2}, RoundTrip{1, 3},
                                           RoundTrip{LogCapacity, 1}, RoundTrip{LogCapacity, 2},
                                           RoundTrip{LogCapacity, 3}));

// Damaged files, each refused with a message naming it, leaving the store
// with the log it held before.
struct Damaged {
    // Names the case in failure output.
    const char* what;
    // The error the reader must report.
    LogReadError error;
    // Builds the file content; the captureless lambdas in the instantiation convert to this
    // pointer.
    QByteArray (*bytes)();
};

// A zero-filled header with only the two counts set, little-endian at offsets 0 and 4; the records
// must be appended by the caller.
QByteArray HeaderAnnouncing(uint32_t records, uint32_t channels = 1)
{
    QByteArray header(LogHeaderSize, '\0');
    qToLittleEndian<quint32>(records, header.data());
    qToLittleEndian<quint32>(channels, header.data() + 4);
    return header;
}

class DamagedFileTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedFileTest, IsRefusedAndTheStoreKeepsItsLog)
{
    const Damaged& k = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real file on disk, so the path overload of ReadLogFile and its message naming are both
    // exercised.
    const QString path = dir.filePath(QStringLiteral("damaged_20110308_1200.logu"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(k.bytes());
    file.close();

    LogStore store;
    // The store already holds a log: 2 channels, 5 records, named KEEP. Every check below proves a
    // refused read leaves it untouched.
    fixtures::FillStore(store, 2, 5, [](int c, uint32_t i) { return float(c * 10) + float(i); }, "KEEP");
    store.ComputeStatistics();

    const LogReadResult read = ReadLogFile(path, store);
    EXPECT_EQ(read.error, k.error) << k.what;
    // An empty file is the one refusal without its own message.
    if (k.error == LogReadError::Empty)
        EXPECT_TRUE(read.message.isEmpty()) << "the callers show their own text for an empty file";
    else
        EXPECT_TRUE(read.message.contains(QStringLiteral("damaged_20110308_1200.logu"))) << read.message.toStdString();

    EXPECT_EQ(store.recordCount, 5u) << k.what;
    EXPECT_EQ(store.channelCount, 2u);
    EXPECT_STREQ(store.loggerName, "KEEP");
    // value[2][4] is 2*10+4, the last record of channel 2 from the fill.
    EXPECT_EQ(store.value[2][4], 24.0f);
    // Also checks derived state, not only the counts.
    EXPECT_EQ(store.unitText[1], "%RH");
}

// Order of checks, as these cases prove. A count above LogCapacity, or a channel count outside 1
// to 3 with records announced, gives NotALog even when bytes are missing. Only a plausible header
// is judged by its length.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        Damaged{"zero-length file", LogReadError::Empty, [] { return QByteArray(); }},
        Damaged{"one byte", LogReadError::ShortHeader, [] { return QByteArray(1, '\x03'); }},
        Damaged{"shorter than its header", LogReadError::ShortHeader, [] { return HeaderAnnouncing(0).left(45); }},
        Damaged{"shorter than its records", LogReadError::ShortRecords,
                [] { return HeaderAnnouncing(3) + QByteArray(3 * LogRecordSize - 1, '1'); }},
        Damaged{"no records at all", LogReadError::ShortRecords, [] { return HeaderAnnouncing(1); }},
        Damaged{"more records than a log holds", LogReadError::NotALog,
                [] { return HeaderAnnouncing(LogCapacity + 1) + QByteArray(LogRecordSize, '1'); }},
        Damaged{"count of 2^32 - 1", LogReadError::NotALog, [] { return HeaderAnnouncing(0xFFFFFFFFu); }},
        Damaged{"records of no channel", LogReadError::NotALog,
                [] { return HeaderAnnouncing(1, 0) + QByteArray(LogRecordSize, '1'); }},
        Damaged{"records of four channels", LogReadError::NotALog,
                [] { return HeaderAnnouncing(1, 4) + QByteArray(LogRecordSize, '1'); }},
        Damaged{"channel count of 2^32 - 1, truncated too", LogReadError::NotALog,
                [] { return HeaderAnnouncing(3, 0xFFFFFFFFu); }}));

// A header that no log has is named as not a log of this program, with the
// reason; a truncated log is called damaged.
TEST(LogFileTest, MessagesTellAForeignFileFromADamagedLog)
{
    LogStore store;
    struct Case {
        QByteArray bytes;
        // The exact message expected for the bytes.
        const char* says;
    } cases[] = {
        {HeaderAnnouncing(LogCapacity + 1),
         "The file test.logu is not a log file of Tessaview U: its header announces 140001 records, more than the "
         "140000 a log can hold."},
        {HeaderAnnouncing(2, 7) + QByteArray(2 * LogRecordSize, '1'),
         "The file test.logu is not a log file of Tessaview U: its header gives 7 channels, where a log has 1 to 3."},
        {HeaderAnnouncing(3000) + QByteArray(2518 * LogRecordSize + 25, '1'),
         "The log file test.logu is damaged: its header announces 3000 records, but it holds only 2518."},
    };
    // One store for all cases: each read is refused, so it stays empty.
    for (const Case& k : cases)
        EXPECT_EQ(ReadBytes(k.bytes, store).message.toStdString(), k.says);
}

// A log without records keeps the channel count the store had when it was
// saved: Save As before any log was open writes 0, and it reads back.
TEST(LogFileTest, EmptyLogOfNoChannelReadsBack)
{
    // A header announcing 0 records and 0 channels is accepted, since a log without records may
    // carry any channel count.
    LogStore store;
    const LogReadResult read = ReadBytes(HeaderAnnouncing(0, 0), store);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    EXPECT_EQ(store.recordCount, 0u);
    EXPECT_EQ(store.channelCount, 0u);
}

// A file cut short: the whole records before the cut are offered, never the
// part of a record; refused unless they are asked for.
struct Truncated {
    // Names the case in failure output.
    const char* what;
    // Record count written into the header.
    uint32_t announced;
    // 2 * LogRecordSize + 7 is 59 bytes: two whole records and 7 bytes of the third.
    qsizetype recordBytes;  // bytes after the header
    ShortLogRead mode;
    LogReadError error;
    // 5 marks a refusal, since it is the fixture's own count. Any other value is the count of
    // whole records taken.
    uint32_t records;  // in the store afterwards (5: the log it held before)
    // 0 also when not even one whole record survives.
    uint32_t whole;    // reported; 0 for a sound file
};

TEST(LogFileTest, TruncatedLogGivesItsWholeRecordsOnlyWhenAsked)
{
    // Traced cases. 59 record bytes hold 2 whole records. A count of 3000 with 26 bytes holds 1.
    // 25 bytes hold none, so even TakeWholeRecords refuses. A full 78 bytes is a sound file with
    // whole reported as 0.
    const Truncated cases[] = {
        {"cut inside record 3, refused", 3, 2 * LogRecordSize + 7, ShortLogRead::Refuse, LogReadError::ShortRecords, 5, 2},
        {"cut inside record 3, taken", 3, 2 * LogRecordSize + 7, ShortLogRead::TakeWholeRecords, LogReadError::None, 2, 2},
        {"cut after record 1, taken", 3000, LogRecordSize, ShortLogRead::TakeWholeRecords, LogReadError::None, 1, 1},
        {"no whole record, not even taken", 3, LogRecordSize - 1, ShortLogRead::TakeWholeRecords,
         LogReadError::ShortRecords, 5, 0},
        {"sound file, taken as it is", 3, 3 * LogRecordSize, ShortLogRead::TakeWholeRecords, LogReadError::None, 3, 0},
    };
    for (const Truncated& k : cases) {
        LogStore source;
        // Stamps 60 seconds apart from 14:00:00; channel c holds c*100 + i.
        fixtures::FillStore(source, 2, 3, [](int c, uint32_t i) { return float(c * 100) + float(i); }, "CUT",
                            "0123456789", "20110308140000", 60);
        QByteArray bytes = Written(source);
        // Overwrites only the announced count, leaving the rest of the header sound.
        qToLittleEndian<quint32>(k.announced, bytes.data());
        // Cuts the file to the header plus the case's record bytes.
        bytes.resize(LogHeaderSize + k.recordBytes);

        LogStore store;
        fixtures::FillStore(store, 1, 5, [](int, uint32_t) { return 1.0f; }, "KEEP");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const LogReadResult read = ReadLogFile(buffer, store, QStringLiteral("CUT_20110308_1402.logu"), k.mode);
        EXPECT_EQ(read.error, k.error) << k.what;
        EXPECT_EQ(store.recordCount, k.records) << k.what;
        EXPECT_EQ(read.whole, k.whole) << k.what;
        // Truncated means fewer whole records than announced, except for the sound file. The "no
        // whole record" case counts as truncated although it is refused.
        EXPECT_EQ(read.truncated(), k.announced > k.whole && k.records != 3) << k.what;
        // A refused read: only check that the previous log survives.
        if (k.records == 5) {
            EXPECT_STREQ(store.loggerName, "KEEP") << k.what << ": a refused file leaves the store alone";
            continue;
        }
        EXPECT_STREQ(store.loggerName, "CUT") << k.what;
        EXPECT_EQ(store.channelCount, 2u);
        // Last stamp taken is 14:00:00 plus (records - 1) minutes, so the part-record after the
        // cut is never used.
        EXPECT_EQ(std::string(store.timestamp(k.records - 1), 14),
                  k.records == 1 ? "20110308140000" : k.records == 2 ? "20110308140100" : "20110308140200")
            << k.what;
        // Channel 2 of record i holds 200 + i.
        EXPECT_EQ(store.value[2][k.records - 1], 200.0f + float(k.records - 1)) << k.what;
    }
    // The question quotes the announced count, then the whole count twice.
    EXPECT_EQ(TruncatedLogQuestion(3000, 2518).toStdString(),
              "The file is damaged: it announces 3000 records but holds 2518 whole ones. Open those 2518?");
}

TEST(LogFileTest, MissingFileIsReportedWithItsPath)
{
    LogStore store;
    // The path is cited whole in the message, folders included.
    const LogReadResult read = ReadLogFile(QStringLiteral("/nonexistent/folder/x.logu"), store);
    EXPECT_EQ(read.error, LogReadError::OpenFailed);
    EXPECT_TRUE(read.message.contains(QStringLiteral("/nonexistent/folder/x.logu")));
}

TEST(LogFileTest, LongerFileReadsTheAnnouncedRecordsOnly)
{
    LogStore store;
    fixtures::FillStore(store, 1, 2, [](int, uint32_t i) { return float(i); });
    LogStore back;
    // Extra trailing bytes are ignored: only the announced records are read.
    ASSERT_TRUE(ReadBytes(Written(store) + QByteArray(30, 'x'), back).ok());
    EXPECT_EQ(back.recordCount, 2u);
}

// No log with records has a channel count outside 1 to 3: such a file is
// refused as no log of this program. Without records the count is kept as
// it was written.
TEST(LogFileTest, ChannelCountOutsideOneToThreeIsRefusedWithRecordsAndKeptWithout)
{
    // Zero, just above the maximum of 3, a byte-sized value and the largest 32-bit value.
    const uint32_t counts[] = {0, 4, 255, 0xFFFFFFFFu};
    for (const uint32_t count : counts) {
        for (const uint32_t records : {3u, 0u}) {
            LogStore store;
            fixtures::FillStore(store, count, records, [](int c, uint32_t i) { return float(c) + float(i); });
            const QByteArray bytes = Written(store);
            LogStore back;
            const LogReadResult read = ReadBytes(bytes, back);
            // With records, such a count is refused, and the fresh store stays empty.
            if (records > 0) {
                EXPECT_EQ(read.error, LogReadError::NotALog) << count;
                EXPECT_EQ(back.recordCount, 0u) << count;
                continue;
            }
            ASSERT_TRUE(read.ok()) << count;
            EXPECT_EQ(back.channelCount, count);
            // Whatever count is kept, no more than 3 channels are shown.
            EXPECT_LE(back.shownChannels(), 3);
            // The kept count is written back byte for byte.
            EXPECT_EQ(Written(back), bytes) << count;
        }
    }
}

TEST(LogFileTest, NonFiniteAndHugeValuesReadAndComputeWithoutFault)
{
    constexpr float Inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), Inf, -Inf, 3.4e38f, -3.4e38f, 25.0f};
    LogStore store;
    // Offsetting by channel gives every channel each of the six values, including NaN and both
    // infinities.
    fixtures::FillStore(store, 3, 6, [&](int c, uint32_t i) { return values[(i + uint32_t(c)) % 6]; });
    LogStore back;
    ASSERT_TRUE(ReadBytes(Written(store), back).ok());
    back.ComputeStatistics();
    // Statistics over non-finite and extreme values must still give a usable axis step of at least
    // 1.
    EXPECT_GE(back.axisStep[0], 1);
    EXPECT_GE(back.axisStep[1], 1);
}

TEST(LogFileTest, DeviceThatFailsPartWayIsReported)
{
    // A sequential device that claims more bytes than it delivers.
    class ShortDevice : public QIODevice {
    public:
        // Opens itself at construction, so it can be passed straight to ReadLogFile.
        explicit ShortDevice(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
        // Claims 1000 bytes more than it holds, so a size check cannot reveal the shortage; only
        // an actual read can.
        qint64 size() const override { return data_.size() + 1000; }
        // Reports a random-access device, so size() is taken as the file's length.
        bool isSequential() const override { return false; }

    protected:
        qint64 readData(char* out, qint64 max) override
        {
            // Bytes left to hand out, capped by the request.
            const qint64 n = std::min<qint64>(max, data_.size() - at_);
            // At the end of the data it reports an error instead of end-of-file, so the read fails
            // part-way.
            if (n <= 0) {
                setErrorString(QStringLiteral("device gone"));
                return -1;
            }
            std::memcpy(out, data_.constData() + at_, size_t(n));
            at_ += n;
            return n;
        }
        // Writing is never possible.
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        QByteArray data_;
        qint64 at_ = 0;
    };

    LogStore store;
    fixtures::FillStore(store, 1, 40, [](int, uint32_t i) { return float(i); });
    QByteArray bytes = Written(store);
    // 78 records need 46 + 78*26 = 2074 bytes. The device claims 46 + 40*26 + 1000 = 2086, so the
    // length check passes and the read runs dry after 40 records.
    qToLittleEndian<quint32>(78, bytes.data());  // announce more than there is
    ShortDevice device(bytes);
    LogStore back;
    // The store holds an open log whose every byte must survive the failed read.
    fixtures::FillStore(back, 2, 5, [](int c, uint32_t i) { return float(c * 100) + float(i); }, "OPEN", "9876543210");
    back.ComputeStatistics();
    back.currentLogPath = QStringLiteral("/logs/OPEN_20110308_1409.logu");
    // Snapshot of the open log, compared after the failure.
    const QByteArray before = Written(back);
    const LogReadResult read = ReadLogFile(device, back, QStringLiteral("gone.logu"));
    EXPECT_EQ(read.error, LogReadError::ReadFailed);
    EXPECT_TRUE(read.message.contains(QStringLiteral("gone.logu")));
    // The open log stays exactly as it was: nothing of the part read shows.
    EXPECT_EQ(Written(back), before);
    // Statistics also survive: 204 is channel 2's largest value, 2*100 + 4.
    EXPECT_EQ(back.maxValue[1], 204.0f);
    EXPECT_EQ(back.currentLogPath, QStringLiteral("/logs/OPEN_20110308_1409.logu"));

    // A sound read afterwards takes the new log whole.
    ASSERT_TRUE(ReadBytes(Written(store), back).ok());
    // A later read replaces everything, leaving no trace of the earlier log.
    EXPECT_EQ(Written(back), Written(store));
}

TEST(LogFileTest, WriteToARefusingDeviceReportsFailure)
{
    LogStore store;
    fixtures::FillStore(store, 1, 1000, [](int, uint32_t i) { return float(i); });
    QBuffer readOnly;
    // A buffer opened read-only refuses every write, so WriteLogFile must report false.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WriteLogFile(readOnly, store));
}

// Names of saved downloads.
struct NameCase {
    // Copied into a zeroed name field. At 24 bytes, the terminator is the field's 25th byte.
    const char* loggerName;  // up to 24 bytes
    const char* lastStamp;
    const char* savedName;
};

TEST(LogFileTest, SavedAndTemporaryNames)
{
    // The name is the logger name, then the last stamp's date and HHMM, seconds dropped. For the
    // damaged stamp, the date part "2010/../" becomes "2010_.._" and the time part "..\\0" becomes
    // ".._0": slashes of either kind turn into underscores.
    const NameCase cases[] = {
        {"ROOM", "20100315143059", "ROOM_20100315_1430.logu"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX", "20991231235959", "ABCDEFGHIJKLMNOPQRSTUVWX_20991231_2359.logu"},
        {"", "20100315143059", "_20100315_1430.logu"},
        {"Cold room 2", "20100315143059", "Cold room 2_20100315_1430.logu"},
        // A damaged stamp cannot lead the file out of its folder.
        {"ROOM", "2010/../..\\000", "ROOM_2010_..__.._0.logu"},
    };
    for (const NameCase& k : cases) {
        LogStore store;
        fixtures::FillStore(store, 1, 2, [](int, uint32_t) { return 1.0f; });
        std::memset(store.loggerName, 0, sizeof store.loggerName);
        std::memcpy(store.loggerName, k.loggerName, std::strlen(k.loggerName));
        fixtures::SetStamp(store, 1, k.lastStamp);
        // With records present, "now" plays no part in the name.
        const QDateTime now(QDate(2000, 1, 1), QTime(0, 0));
        EXPECT_EQ(SavedLogName(store, now).toStdString(), std::string(k.savedName));
    }

    LogStore store;
    fixtures::FillStore(store, 1, 1, [](int, uint32_t) { return 1.0f; }, "A/B", "0123456789", "20100315143059");
    const QDateTime now(QDate(2000, 1, 1), QTime(0, 0));
    // The temporary name puts "default" where the logger name would be.
    EXPECT_EQ(TemporaryLogName(store, now), QStringLiteral("default_20100315_1430.logu"));
    // Without records the stamp part comes from now: 2012-07-04 09:05 gives 20120704_0905. The
    // slash in the logger name is kept as it stands here.
    store.recordCount = 0;  // no last record: the time comes from now
    EXPECT_EQ(SavedLogName(store, QDateTime(QDate(2012, 7, 4), QTime(9, 5))), QStringLiteral("A/B_20120704_0905.logu"));
}

TEST(LogFileTest, FileNamePartValidity)
{
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("ROOM"), true},
        {QStringLiteral("Cold room 2.b"), true},
        {QString(), true},
        {QString::fromLatin1("K\xe4lte"), true},
        {QStringLiteral("a<b"), false},
        {QStringLiteral("a>b"), false},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a|b"), false},
        {QStringLiteral("a?b"), false},
        {QStringLiteral("a*b"), false},
        {QStringLiteral("a\tb"), false},
        {QString::fromLatin1("a\x01"), false},
        {QString::fromLatin1("\x1f"), false},
        {QString::fromLatin1("a\x7f"), false},
    };
    // Empty and non-ASCII names pass. Reserved path and shell characters, tab and control codes
    // 0x01, 0x1F and 0x7F fail.
    for (const auto& k : cases)
        EXPECT_EQ(IsValidFileNamePart(k.name), k.valid) << k.name.toStdString();
}

// Saving a download into <programFolder>Logfiles/.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A trailing separator, since the code under test appends "Logfiles/" directly to the
        // folder.
        programFolder = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Logfiles")));
        // Three records one minute apart from 14:28:59, so the last stamp falls in minute 14:30.
        fixtures::FillStore(store, 2, 3, [](int c, uint32_t i) { return float(c) + float(i); }, "ROOM", "0123456789",
                            "20100315142859");
    }
    QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString programFolder;
    LogStore store;
    // A fixed clock, used only when a log has no records.
    const QDateTime now{QDate(2011, 1, 1), QTime(0, 0)};
};

TEST_F(SaveTest, SavesUnderTheLoggersNameAndReplacesTheSameMinute)
{
    const SaveLogResult first = SaveDownloadedLog(store, programFolder, now);
    ASSERT_EQ(first.kind, SaveLogResult::Saved);
    const QString path = programFolder + QStringLiteral("Logfiles/ROOM_20100315_1430.logu");
    EXPECT_EQ(first.path, path);
    EXPECT_EQ(store.currentLogPath, path);
    EXPECT_EQ(store.currentLogName, QStringLiteral("ROOM_20100315_1430.logu"));
    EXPECT_TRUE(first.message.isEmpty());
    EXPECT_EQ(fileBytes(path), Written(store));

    // Same logger and same last minute, so the second save lands on the same path.
    store.value[1][0] = 77.0f;  // a second download whose last record falls in the same minute
    ASSERT_EQ(SaveDownloadedLog(store, programFolder, now).kind, SaveLogResult::Saved);
    EXPECT_EQ(fileBytes(path), Written(store));
    // Replaced in place: still exactly one file.
    EXPECT_EQ(QDir(programFolder + QStringLiteral("Logfiles")).entryList(QDir::Files).size(), 1);
}

TEST_F(SaveTest, SameNamedLoggersNeverReplaceEachOthersLogs)
{
    const QString folder = programFolder + QStringLiteral("Logfiles/");
    // Download by download: the logger's id, a value that marks the download,
    // and the file it must land in.
    struct Step {
        const char* id;
        float mark;
        const char* file;
    };
    const Step steps[] = {
        {"0123456789", 1.0f, "ROOM_20100315_1430.logu"},
        {"AAAAAAAAAA", 2.0f, "ROOM_20100315_1430_2.logu"},    // another logger of the same name and minute
        {"BBBBBBBBBB", 3.0f, "ROOM_20100315_1430_3.logu"},    // and a third
        {"AAAAAAAAAA", 4.0f, "ROOM_20100315_1430_2.logu"},    // the second again replaces its own file
        {"0123456789", 5.0f, "ROOM_20100315_1430.logu"},      // and so does the first
    };
    QHash<QString, QByteArray> expected;
    for (const Step& step : steps) {
        // Only the logger id changes between steps; name and stamps stay the same.
        std::memcpy(store.loggerId, step.id, 10);
        store.value[1][0] = step.mark;
        const SaveLogResult saved = SaveDownloadedLog(store, programFolder, now);
        ASSERT_EQ(saved.kind, SaveLogResult::Saved) << step.mark;
        EXPECT_EQ(saved.path, folder + QLatin1String(step.file)) << step.mark;
        EXPECT_EQ(store.currentLogName, QLatin1String(step.file));
        EXPECT_EQ(store.currentLogPath, saved.path);
        // Records what each file must now contain.
        expected[QLatin1String(step.file)] = Written(store);
        // Rechecks every file after every step, so a save that landed in another logger's file
        // would show.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(fileBytes(folder + it.key()), it.value()) << it.key().toStdString() << " after " << step.mark;
    }
    // Three distinct ids, three files: repeated ids reused their own suffix.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);

    // The file list shows them in the one group of the logger name.
    const QList<LogFileGroup> groups = LogFolder(folder).List();
    // The numeric suffix is not part of the group name.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("ROOM"));
    EXPECT_EQ(groups[0].files, QStringList({"ROOM_20100315_1430.logu", "ROOM_20100315_1430_2.logu",
                                            "ROOM_20100315_1430_3.logu"}));
}

TEST_F(SaveTest, ExistingFileThatIsNoSoundLogIsNotReplaced)
{
    const QString folder = programFolder + QStringLiteral("Logfiles/");
    const QString taken = folder + QStringLiteral("ROOM_20100315_1430.logu");
    // A header carrying this logger's own name and id, so only the unsound content can stop the
    // replacement.
    QByteArray header = Written(store).left(LogHeaderSize);  // the same logger's header
    struct Case {
        const char* what;
        QByteArray content;
    };
    QByteArray tooMany = header;
    qToLittleEndian<quint32>(LogCapacity + 1, tooMany.data());
    const Case cases[] = {
        {"shorter than a header", QByteArray(10, 'x')},
        {"header of this logger, records missing", header},
        {"more records than a log holds", tooMany + QByteArray(LogRecordSize, '1')},
    };
    for (const Case& k : cases) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(k.content);
        file.close();
        // Frees the _2 name so each case expects the same fallback path.
        QFile::remove(folder + QStringLiteral("ROOM_20100315_1430_2.logu"));

        const SaveLogResult saved = SaveDownloadedLog(store, programFolder, now);
        ASSERT_EQ(saved.kind, SaveLogResult::Saved) << k.what;
        EXPECT_EQ(saved.path, folder + QStringLiteral("ROOM_20100315_1430_2.logu")) << k.what;
        // The file under the wanted name is left untouched; the download goes to the next suffix.
        EXPECT_EQ(fileBytes(taken), k.content) << k.what << ": the damaged file is left as it was";
        EXPECT_EQ(fileBytes(saved.path), Written(store)) << k.what;
    }

    // A folder of that name is no log either.
    ASSERT_TRUE(QFile::remove(taken));
    // A directory occupying the name is skipped the same way as a damaged file.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("ROOM_20100315_1430.logu")));
    QFile::remove(folder + QStringLiteral("ROOM_20100315_1430_2.logu"));
    EXPECT_EQ(SaveDownloadedLog(store, programFolder, now).path, folder + QStringLiteral("ROOM_20100315_1430_2.logu"));
}

TEST_F(SaveTest, LogWithoutRecordsNeverReplacesAFile)
{
    const QString folder = programFolder + QStringLiteral("Logfiles/");
    // A real log of this logger whose last record fell in the minute of the computer's clock.
    fixtures::FillStore(store, 1, 2, [](int, uint32_t i) { return float(i); }, "ROOM", "0123456789",
                        "20110101000000", 1);
    ASSERT_EQ(SaveDownloadedLog(store, programFolder, now).path, folder + QStringLiteral("ROOM_20110101_0000.logu"));
    const QByteArray real = Written(store);

    // Without records the name comes from the clock, giving the same minute and the same name as
    // the real log.
    store.recordCount = 0;
    const SaveLogResult empty = SaveDownloadedLog(store, programFolder, now);
    // The empty log takes _2 rather than overwrite the log with records.
    EXPECT_EQ(empty.path, folder + QStringLiteral("ROOM_20110101_0000_2.logu"));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("ROOM_20110101_0000.logu")), real);
}

TEST_F(SaveTest, TemporaryNameFollowsTheSameRule)
{
    // '|' is invalid in a file name, so the download goes to the temporary "default" name.
    std::strcpy(store.loggerName, "Lab|3");
    ASSERT_EQ(SaveDownloadedLog(store, programFolder, now).kind, SaveLogResult::SavedUnderTemporaryName);
    // A different logger id: the existing default file belongs to another logger, so this one gets
    // _2.
    std::memcpy(store.loggerId, "ZZZZZZZZZZ", 10);
    const SaveLogResult second = SaveDownloadedLog(store, programFolder, now);
    ASSERT_EQ(second.kind, SaveLogResult::SavedUnderTemporaryName);
    const QString tempPath = programFolder + QStringLiteral("Logfiles/default_20100315_1430_2.logu");
    EXPECT_EQ(second.path, tempPath);
    EXPECT_TRUE(second.message.endsWith(QStringLiteral("temporary file: %1.").arg(tempPath)))
        << second.message.toStdString();
    EXPECT_EQ(store.currentLogName, QStringLiteral("default_20100315_1430_2.logu"));
}

TEST_F(SaveTest, InvalidNameGoesToTheTemporaryFileWithTheMessage)
{
    std::strcpy(store.loggerName, "Lab|3");
    const SaveLogResult result = SaveDownloadedLog(store, programFolder, now);
    ASSERT_EQ(result.kind, SaveLogResult::SavedUnderTemporaryName);
    // The path the logger's own name would have given, quoted in the message.
    const QString ownPath = programFolder + QStringLiteral("Logfiles/Lab|3_20100315_1430.logu");
    const QString tempPath = programFolder + QStringLiteral("Logfiles/default_20100315_1430.logu");
    EXPECT_EQ(result.path, tempPath);
    // The message quotes the invalid path first, then where the log actually went.
    EXPECT_EQ(result.message,
              QStringLiteral("The file name is invalid: %1. Please change the logger name in the setup panel. All the "
                             "logs have been saved in the temporary file: %2.")
                  .arg(ownPath, tempPath));
    EXPECT_EQ(store.currentLogName, QStringLiteral("default_20100315_1430.logu"));
    EXPECT_EQ(store.currentLogPath, tempPath);
    EXPECT_EQ(fileBytes(tempPath), Written(store));
}

TEST_F(SaveTest, UnwritableFolderIsReportedAndKeepsTheDownloadAsTheUnsavedOpenLog)
{
    // With no Logfiles folder the write fails; the save does not create that folder.
    ASSERT_TRUE(QDir(programFolder + QStringLiteral("Logfiles")).removeRecursively());
    // Stands in for a previously open log whose path must be cleared.
    store.currentLogPath = QStringLiteral("/old/open.logu");
    // The download as it was before the attempt, which the unsaved copy must match.
    const QByteArray download = Written(store);
    const SaveLogResult result = SaveDownloadedLog(store, programFolder, now);
    ASSERT_EQ(result.kind, SaveLogResult::Failed);
    const QString path = programFolder + QStringLiteral("Logfiles/ROOM_20100315_1430.logu");
    // The place, then the system's own reason.
    EXPECT_EQ(result.message,
              QStringLiteral("All the logs have been downloaded. But the data cannot be saved into %1.\r\n"
                             "Reason: No such file or directory.")
                  .arg(path));
    // The system's reason is also returned on its own, without the trailing full stop.
    EXPECT_EQ(result.reason, QStringLiteral("No such file or directory"));
    // The previous file is no longer named as the open log; the download is
    // kept whole and the title says it is not saved.
    EXPECT_TRUE(store.currentLogPath.isEmpty());
    EXPECT_EQ(store.currentLogName, QStringLiteral("ROOM_20100315_1430.logu"));
    ASSERT_TRUE(store.unsaved());
    ASSERT_NE(store.unsavedLog(), nullptr);
    // The unsaved copy holds the whole download, byte for byte.
    EXPECT_EQ(Written(*store.unsavedLog()), download);
    EXPECT_EQ(OpenLogTitle(store), QStringLiteral("ROOM_20100315_1430.logu (not saved)"));

    // Narrowed, then restored: the whole download is back.
    store.NarrowRecords(1, 2);
    // Returns true while an unsaved copy exists, putting every record back after the narrowing.
    ASSERT_TRUE(store.RestoreUnsaved());
    EXPECT_EQ(Written(store), download);

    // A later save that works makes it an ordinary saved log.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Logfiles")));
    // Once the folder exists the same call saves, clearing the unsaved state.
    ASSERT_EQ(SaveDownloadedLog(store, programFolder, now).kind, SaveLogResult::Saved);
    EXPECT_FALSE(store.unsaved());
    EXPECT_EQ(store.currentLogPath, path);
    EXPECT_EQ(OpenLogTitle(store), QStringLiteral("ROOM_20100315_1430.logu"));
}

}  // namespace
