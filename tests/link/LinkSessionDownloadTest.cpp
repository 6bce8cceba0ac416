// The download through LinkSession: the request, the stream gathered until
// the line is quiet, the decoded log put into the store, saved and shown.
#include "link/DownloadProgress.h"
#include "link/Frames.h"
#include "logdata/LogFile.h"
#include "support/LinkFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using fakelink::Bytes;
using fakelink::Packet;
using fakelink::StreamRecord;

const uint32_t Stamp = fakelink::StampWord(2011, 3, 9, 8, 44, 44);

class LinkSessionDownloadTest : public LinkFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        programFolder = folder.path() + "/";
        fakelink::IdentifyFields f;
        f.id = "AB12345678";
        f.name = "ROOM";
        ConnectLogger(f);  // type 1: two channels, temperature and humidity
    }

    // Starts a download, lets the logger send stream and the line go quiet.
    void RunDownload(const Bytes& stream)
    {
        presenter.Download();
        if (!stream.empty())
            transport.Receive(stream);
        ASSERT_TRUE(timers.Fire(LinkSession::DownloadTimer));
    }

    static Bytes fivePackets()
    {
        return fakelink::Concat({Packet({{Stamp, 250, 600}, {Stamp, 251, 610}, {Stamp, 252, 620}}, 2, 0, 2),
                                 Packet({{Stamp, 253, 630}, {Stamp + 1, 254, 640}}, 2, 1, 2)});
    }

    // A packet that carries its number and the number of packets.
    static Bytes numbered(const std::vector<StreamRecord>& records, uint16_t number, uint16_t total)
    {
        return Packet(records, 2, number, total);
    }

    QStringList savedFiles() const { return QDir(logFolder()).entryList(QDir::Files); }

    QTemporaryDir folder;
};

TEST_F(LinkSessionDownloadTest, StartSendsTheRequestAndOpensTheProgressDialog)
{
    std::memcpy(store.loggerId, "LOG0000001", 10);
    store.recordCount = 7;
    presenter.Download();
    uint8_t tx[FrameAreaSize];
    const int n = BuildRequest(tx, letter::Download, "LOG0000001");
    EXPECT_EQ(LastWrite(), Bytes(tx, tx + n));
    EXPECT_EQ(session.activeCommand(), LinkSession::Downloading);
    EXPECT_EQ(store.recordCount, 0u);
    EXPECT_EQ(timers.Period(LinkSession::DownloadTimer), 5000);
    EXPECT_TRUE(messages.dialogOpen);
    EXPECT_FALSE(messages.dialogButtonsEnabled);
    EXPECT_EQ(messages.dialogText, "Begin to download logs from the logger. Please wait...");
}

TEST_F(LinkSessionDownloadTest, EveryChunkIsCountedAndRestartsTheQuietTimer)
{
    presenter.Download();
    transport.Receive(Bytes(100, 0x11));
    EXPECT_EQ(messages.dialogText, "Downloading data from the logger:    100 bytes");
    EXPECT_EQ(timers.Period(LinkSession::DownloadTimer), 2000);
    transport.Receive(Bytes(1500, 0x11));  // two chunks, 1024 and 476
    EXPECT_EQ(messages.dialogText, "Downloading data from the logger:   1600 bytes");
    EXPECT_EQ(session.downloadLength(), 1600);
    EXPECT_FALSE(messages.dialogButtonsEnabled);
    // A chunk that looks like an answer is stream data too.
    transport.Receive(fakelink::StatusAnswer('Z', 1));
    EXPECT_EQ(session.downloadLength(), 1621);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(LinkSessionDownloadTest, QuietLineEndsTheStreamAndTheLogIsSavedAndShown)
{
    store.currentLogPath = "old";
    RunDownload(fivePackets());

    EXPECT_EQ(store.recordCount, 5u);
    EXPECT_EQ(store.channelCount, 2u);
    EXPECT_EQ(std::string(store.loggerId, 10), "AB12345678");
    EXPECT_STREQ(store.loggerName, "ROOM");
    EXPECT_EQ(store.celsius, 1);
    EXPECT_EQ(store.channelKind[1], 1);
    EXPECT_EQ(store.unitText[0], "C");
    EXPECT_EQ(store.unitText[1], "%RH");
    EXPECT_FLOAT_EQ(store.maxValue[0], 25.4f);
    EXPECT_FLOAT_EQ(store.minValue[1], 60.0f);
    EXPECT_NEAR(store.value[3][0], 16.69f, 0.01);

    const QString path = logFilePath("ROOM_20110309_0844.logu");
    EXPECT_EQ(store.currentLogPath, path);
    EXPECT_EQ(store.currentLogName, "ROOM_20110309_0844.logu");
    EXPECT_EQ(QFileInfo(path).size(), 46 + 5 * 26);
    LogStore reread;
    ASSERT_TRUE(ReadLogFile(path, reread).ok());
    EXPECT_EQ(reread.recordCount, 5u);
    EXPECT_EQ(reread.value[2][4], store.value[2][4]);
    EXPECT_EQ(std::string(reread.timestamp(4), 14), "20110309084445");

    EXPECT_EQ(messages.dialogTexts.mid(messages.dialogTexts.size() - 2),
              (QStringList{"Downloading logs finished.", "Successfully downloaded all the logs from the logger."}));
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    EXPECT_EQ(panes.fileListShown, 1);
    EXPECT_EQ(panes.chartRedrawn, 1);
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.connected());
}

// The open log's document hears of a download twice: the records dropped
// when it starts, and the downloaded log once it is complete and saved.
TEST_F(LinkSessionDownloadTest, DownloadIsAnnouncedThroughTheDocument)
{
    struct Heard {
        LogDocument::ChangeKind kind;
        uint32_t records;
        QString path;
    };
    std::vector<Heard> heard;
    QObject::connect(&document, &LogDocument::changed, [&](LogDocument::ChangeKind kind) {
        heard.push_back({kind, store.recordCount, store.currentLogPath});
    });

    RunDownload(fivePackets());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, LogDocument::ChangeKind::Emptied);
    EXPECT_EQ(heard[0].records, 0u);
    EXPECT_EQ(heard[1].kind, LogDocument::ChangeKind::Downloaded);
    EXPECT_EQ(heard[1].records, 5u);
    EXPECT_EQ(heard[1].path, logFilePath("ROOM_20110309_0844.logu"));

    // A logger with nothing to give: only the records dropped at the start.
    heard.clear();
    RunDownload(fakelink::Concat({Packet({}, 2)}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, LogDocument::ChangeKind::Emptied);
}

// An empty log would be named after the computer's clock and could replace a
// real log whose last record fell in the same minute: nothing is saved.
TEST_F(LinkSessionDownloadTest, NoByteWithinFiveSecondsSavesNoFile)
{
    const QString earlier = logFilePath("ROOM_20110308_1141.logu");
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    QFile real(earlier);
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write(QByteArray(46 + 26, 'x'));
    real.close();
    store.currentLogPath = "old";

    RunDownload({});
    EXPECT_EQ(messages.dialogText, "No logs were found in the logger.");
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    EXPECT_EQ(store.recordCount, 0u);
    EXPECT_EQ(savedFiles(), QStringList{"ROOM_20110308_1141.logu"});
    EXPECT_EQ(QFileInfo(earlier).size(), 46 + 26);
    EXPECT_EQ(store.currentLogPath, "old");
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    ASSERT_EQ(observer.downloads.size(), 1u);
    EXPECT_TRUE(observer.downloads[0].complete());
    EXPECT_EQ(observer.downloads[0].records, 0u);
    EXPECT_EQ(observer.downloads[0].save, DownloadOutcome::Save::None);
    EXPECT_TRUE(observer.downloads[0].savedPath.isEmpty());
}

// A logger with nothing to give sends one packet of no records: nothing is
// taken and the dialog keeps the end of the stream. Packets after it are not
// taken either, and the dialog says so.
TEST_F(LinkSessionDownloadTest, PacketOfNoRecordsFirstTakesNothing)
{
    const std::pair<Bytes, QString> cases[] = {
        {Packet({}, 2), "Downloading logs finished."},
        {fakelink::Concat({Packet({}, 2), Packet({{Stamp, 250, 600}}, 2)}),
         "Downloading logs finished.\r\n"
         "The stream held an empty packet at packet 1; the records after it were not taken."},
    };
    for (const auto& [stream, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        observer.downloads.clear();
        store.currentLogPath = "old";
        panes.fileListShown = panes.chartRedrawn = 0;
        RunDownload(stream);
        EXPECT_EQ(store.recordCount, 0u);
        EXPECT_EQ(store.currentLogPath, "old");
        EXPECT_TRUE(savedFiles().isEmpty());
        EXPECT_EQ(messages.dialogText.toStdString(), text.toStdString());
        EXPECT_TRUE(messages.dialogButtonsEnabled);
        EXPECT_EQ(panes.fileListShown, 0);
        EXPECT_EQ(panes.chartRedrawn, 0);
        EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
        ASSERT_EQ(observer.downloads.size(), 1u);
        EXPECT_FALSE(observer.downloads[0].taken);
    }
}

// A packet of no records ends the decoding; the records before it are kept.
// When more packets were announced or sent, the result says where the empty
// packet lay and that what followed it was not taken.
TEST_F(LinkSessionDownloadTest, PacketOfNoRecordsAfterRecordsEndsTheStreamAndKeepsThem)
{
    const std::vector<StreamRecord> two = {{Stamp, 250, 600}, {Stamp, 251, 610}};
    const std::vector<StreamRecord> one = {{Stamp + 1, 252, 620}};
    struct Case {
        const char* what;
        Bytes stream;
        const char* text;
    };
    const Case cases[] = {
        {"empty 2 of 4, then 3 and 4",
         fakelink::Concat({numbered(two, 1, 4), numbered({}, 2, 4), numbered(one, 3, 4), numbered(one, 4, 4)}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The stream held an empty packet at packet 2 of 4; the records after it were not taken."},
        {"unnumbered, a packet after it",
         fakelink::Concat({Packet(two, 2), Packet({}, 2), Packet(one, 2)}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The stream held an empty packet at packet 2; the records after it were not taken."},
        {"empty 2 of 2 closes the stream", fakelink::Concat({numbered(two, 1, 2), numbered({}, 2, 2)}),
         "Successfully downloaded all the logs from the logger."},
        {"unnumbered, nothing after it", fakelink::Concat({Packet(two, 2), Packet({}, 2)}),
         "Successfully downloaded all the logs from the logger."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        observer.downloads.clear();
        RunDownload(k.stream);
        EXPECT_EQ(store.recordCount, 2u);
        EXPECT_FLOAT_EQ(store.value[1][1], 25.1f);
        EXPECT_EQ(savedFiles(), QStringList{"ROOM_20110309_0844.logu"});
        EXPECT_EQ(messages.dialogText.toStdString(), k.text);
        ASSERT_EQ(observer.downloads.size(), 1u);
        EXPECT_EQ(observer.downloads[0].complete(), QString(k.text).startsWith("Successfully"));
    }
}

TEST_F(LinkSessionDownloadTest, SecondDownloadStartsAgainAtIndexZero)
{
    RunDownload(fivePackets());
    RunDownload(Packet({{Stamp, -15, 400}, {Stamp, -16, 410}}, 2));
    EXPECT_EQ(store.recordCount, 2u);
    EXPECT_EQ(session.decodedCount(), 2);
    EXPECT_FLOAT_EQ(store.value[1][0], -1.5f);
    EXPECT_FLOAT_EQ(store.maxValue[0], -1.5f);
}

// The bytes read before a hang-up arrive first; the failure then ends the
// stream at once, the records that arrived are saved, the result says the
// download was cut short, and the link is not connected.
TEST_F(LinkSessionDownloadTest, PortFailureEndsTheDownloadWithWhatArrived)
{
    const Bytes stream = fakelink::Concat({numbered({{Stamp, 250, 600}, {Stamp, 251, 610}}, 1, 3),
                                           numbered({{Stamp, 252, 620}, {Stamp + 1, 253, 630}}, 2, 3),
                                           numbered({{Stamp + 2, 254, 640}}, 3, 3)});
    const size_t cut = stream.size() - 10;  // inside the last packet's record
    presenter.Download();
    transport.Receive(Bytes(stream.begin(), stream.begin() + long(cut)));
    transport.FailPort();
    // The download's result is there at once; the link ends after its pause.
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    EndPause();

    EXPECT_EQ(store.recordCount, 4u);
    EXPECT_FLOAT_EQ(store.value[2][3], 63.0f);
    EXPECT_EQ(messages.dialogText.toStdString(),
              "Only part of the logs could be downloaded from the logger.\r\n"
              "The download ended in the middle of packet 3 of 3; 4 records from the 2 packets before it were "
              "kept. Download again.\r\n"
              "The USB cable was unplugged and the connection was broken.");
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    EXPECT_FALSE(messages.dialogTexts.contains("Successfully downloaded all the logs from the logger."));
    EXPECT_EQ(savedFiles(), QStringList{"ROOM_20110309_0844.logu"});
    LogStore reread;
    ASSERT_TRUE(ReadLogFile(store.currentLogPath, reread).ok());
    EXPECT_EQ(reread.recordCount, 4u);

    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
    EXPECT_FALSE(timers.IsRunning(LinkSession::DownloadTimer));
    EXPECT_EQ(transport.shutdownCount, 1);
    EXPECT_EQ(panes.loggerButtons.back(), false);
    EXPECT_TRUE(messages.messages.isEmpty());  // the download's dialog said it
    ASSERT_EQ(observer.downloads.size(), 1u);
    const DownloadOutcome& outcome = observer.downloads[0];
    EXPECT_FALSE(outcome.complete());
    EXPECT_EQ(outcome.shortfalls,
              (std::vector<DownloadShortfall>{DownloadShortfall::CutInPacket, DownloadShortfall::Unplugged}));
    EXPECT_EQ(outcome.savedPath, store.currentLogPath);
    EXPECT_EQ(observer.exchanges.size(), 1u);  // only the connect: the download's outcome told it all

    // A later chunk or expiry finds nothing running.
    transport.Receive(Bytes(stream.begin() + long(cut), stream.end()));
    EXPECT_FALSE(timers.Fire(LinkSession::DownloadTimer));
    EXPECT_EQ(store.recordCount, 4u);
}

struct HangupCase {
    const char* what;
    size_t received;        // bytes of the three-packet stream before the hang-up
    const char* text;       // the dialog's last text
    uint32_t records;
    bool saved;
};

TEST_F(LinkSessionDownloadTest, PortFailureAtEachPointOfTheStream)
{
    const Bytes stream = fakelink::Concat({numbered({{Stamp, 250, 600}, {Stamp, 251, 610}}, 1, 3),
                                           numbered({{Stamp, 252, 620}}, 2, 3), numbered({{Stamp, 253, 630}}, 3, 3)});
    const size_t firstPacket = 21 + 2 * 8 + 5;
    const HangupCase cases[] = {
        {"before any byte", 0,
         "No logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         0, false},
        {"between packets", firstPacket,
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         2, true},
        // Even when the numbers say the last packet had arrived, a pulled
        // cable is never reported as a whole download.
        {"after the last packet", stream.size(),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         4, true},
    };
    for (const HangupCase& k : cases) {
        SCOPED_TRACE(k.what);
        if (!session.connected())
            ConnectLogger();
        observer.downloads.clear();
        presenter.Download();
        if (k.received)
            transport.Receive(Bytes(stream.begin(), stream.begin() + long(k.received)));
        transport.FailPort();
        EndPause();
        EXPECT_EQ(messages.dialogText, k.text);
        EXPECT_EQ(store.recordCount, k.records);
        EXPECT_FALSE(session.connected());
        ASSERT_EQ(observer.downloads.size(), 1u);
        EXPECT_FALSE(observer.downloads[0].complete());
        EXPECT_TRUE(observer.downloads[0].linkLost);
        EXPECT_EQ(observer.downloads[0].savedPath.isEmpty(), !k.saved);
    }
}

// The packets carry their total and their own number. When the first is 1
// of N, a stream that goes quiet before the last packet is partial, and a
// packet whose number does not follow ends what is taken; a first packet
// numbered otherwise makes the numbers say nothing.
TEST_F(LinkSessionDownloadTest, PacketNumbersTellAStalledStream)
{
    const std::vector<StreamRecord> two = {{Stamp, 250, 600}, {Stamp + 1, 251, 610}};
    using S = DownloadShortfall;
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<S> shortfalls;
        uint32_t records;
    };
    const Case cases[] = {
        {"all of three", fakelink::Concat({numbered(two, 1, 3), numbered(two, 2, 3), numbered(two, 3, 3)}), {}, 6},
        {"two of three", fakelink::Concat({numbered(two, 1, 3), numbered(two, 2, 3)}), {S::Stalled}, 4},
        {"one of five", numbered(two, 1, 5), {S::Stalled}, 2},
        {"numbered from 0", fakelink::Concat({numbered(two, 0, 3), numbered(two, 1, 3)}), {}, 4},
        {"no total", fakelink::Concat({numbered(two, 1, 0), numbered(two, 2, 0)}), {}, 4},
        {"a number skipped", fakelink::Concat({numbered(two, 1, 4), numbered(two, 3, 4)}), {S::OutOfSequence}, 2},
        {"totals differ", fakelink::Concat({numbered(two, 1, 3), numbered(two, 2, 4)}), {S::OutOfSequence}, 2},
        {"beyond the total", fakelink::Concat({numbered(two, 1, 1), numbered(two, 2, 1)}), {S::OutOfSequence}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        observer.downloads.clear();
        RunDownload(k.stream);
        ASSERT_EQ(observer.downloads.size(), 1u);
        const DownloadOutcome& outcome = observer.downloads[0];
        EXPECT_EQ(outcome.records, k.records);
        EXPECT_EQ(store.recordCount, outcome.records);
        EXPECT_EQ(outcome.shortfalls, k.shortfalls);
        EXPECT_EQ(outcome.save, DownloadOutcome::Save::Saved);
        if (k.shortfalls.empty())
            EXPECT_EQ(messages.dialogText.toStdString(), "Successfully downloaded all the logs from the logger.");
        else
            EXPECT_TRUE(messages.dialogText.startsWith("Only part of the logs could be downloaded from the logger.\r\n"))
                << qPrintable(messages.dialogText);
        EXPECT_TRUE(session.connected());
    }
    RunDownload(fakelink::Concat({numbered(two, 1, 4), numbered(two, 3, 4)}));
    EXPECT_EQ(messages.dialogText.toStdString(),
              "Only part of the logs could be downloaded from the logger.\r\n"
              "The packet after packet 1 carries the number 3 of 4: packets were lost or garbled on the line; 2 "
              "records from the packet before it were kept. Download again.");
    RunDownload(fakelink::Concat({numbered(two, 1, 3), numbered(two, 2, 3)}));
    EXPECT_EQ(messages.dialogText,
              "Only part of the logs could be downloaded from the logger.\r\n"
              "The logger stopped sending after packet 2 of 3; the records of the missing packets were not received.");
}

TEST_F(LinkSessionDownloadTest, StreamLargerThanTheBufferKeepsWhatFitsAndSaysSo)
{
    session.config().channelCount = 1;
    const Bytes packet = Packet(std::vector<StreamRecord>(255, StreamRecord{Stamp, 215}), 1);
    Bytes stream;
    while (stream.size() < size_t(LinkSession::DownloadBufferSize) + 5000)
        stream.insert(stream.end(), packet.begin(), packet.end());
    RunDownload(stream);
    EXPECT_EQ(session.downloadLength(), LinkSession::DownloadBufferSize);
    EXPECT_EQ(store.recordCount, LogCapacity);
    const QStringList lines = messages.dialogText.split("\r\n");
    ASSERT_EQ(lines.size(), 3) << qPrintable(messages.dialogText);
    EXPECT_EQ(lines[0], "Only part of the logs could be downloaded from the logger.");
    EXPECT_TRUE(lines[1].contains("more than 2097152 bytes")) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].contains("at most 140000 records")) << qPrintable(lines[2]);
    EXPECT_EQ(QFileInfo(store.currentLogPath).size(), 46 + 26 * qint64(LogCapacity));
}

// Only whole packets are taken: the records of a packet the stream does not
// hold to its end cannot be told from damaged ones.
TEST_F(LinkSessionDownloadTest, StreamCutInsideAPacketSaysSo)
{
    Bytes stream = fivePackets();
    stream.resize(stream.size() - 5 - 4);  // the stream stops inside the last record
    RunDownload(stream);
    EXPECT_EQ(store.recordCount, 3u);
    EXPECT_EQ(messages.dialogText.toStdString(),
              "Only part of the logs could be downloaded from the logger.\r\n"
              "The download ended in the middle of packet 2; 3 records from the packet before it were kept. "
              "Download again.");
}

// Bytes that arrived but make no whole packet are a cut download, whether
// the logger stalled or the cable was pulled: nothing is saved and the result
// says so. Only a stream of no byte at all is an empty logger.
TEST_F(LinkSessionDownloadTest, StreamCutWithinItsFirstBytesIsNoEmptyLogger)
{
    const Bytes stream = fakelink::Concat({numbered({{Stamp, 250, 600}}, 1, 2), numbered({{Stamp, 251, 610}}, 2, 2)});
    for (const bool pulled : {false, true}) {
        for (const size_t bytes : {size_t(1), size_t(12), size_t(20), size_t(21), size_t(28)}) {
            SCOPED_TRACE((pulled ? "pulled after " : "stalled after ") + std::to_string(bytes));
            if (!session.connected()) {
                fakelink::IdentifyFields f;
                f.id = "AB12345678";
                f.name = "ROOM";
                ConnectLogger(f);
            }
            observer.downloads.clear();
            presenter.Download();
            transport.Receive(Bytes(stream.begin(), stream.begin() + long(bytes)));
            if (pulled) {
                transport.FailPort();
                EndPause();
            } else {
                ASSERT_TRUE(timers.Fire(LinkSession::DownloadTimer));
            }
            QString expected = QStringLiteral("No logs could be downloaded from the logger.\r\n"
                                              "The download ended after %1, in the middle of the first "
                                              "packet; no records were kept. Download again.")
                                   .arg(bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes));
            if (pulled)
                expected += "\r\nThe USB cable was unplugged and the connection was broken.";
            EXPECT_EQ(messages.dialogText.toStdString(), expected.toStdString());
            EXPECT_EQ(store.recordCount, 0u);
            EXPECT_TRUE(savedFiles().isEmpty());
            ASSERT_EQ(observer.downloads.size(), 1u);
            const DownloadOutcome& outcome = observer.downloads[0];
            EXPECT_FALSE(outcome.complete());
            EXPECT_EQ(outcome.records, 0u);
            EXPECT_EQ(outcome.save, DownloadOutcome::Save::None);
            EXPECT_EQ(outcome.shortfalls.front(), DownloadShortfall::CutInPacket);
        }
    }
}

// Line noise: a packet that the stream shows to be damaged, and everything
// after it, is not taken. The log saved holds the whole packets before it, is
// named after the last of their records, and the result says where and why.
TEST_F(LinkSessionDownloadTest, DamagedPacketKeepsThePacketsBeforeItAndSaysWhere)
{
    auto records = [](int packet) {
        std::vector<StreamRecord> r;
        for (int j = 0; j < 3; ++j)
            r.push_back({fakelink::StampWord(2011, 3, 9, 8, 10 * packet + j, 0), int16_t(250 + packet), 600});
        return r;
    };
    auto stream = [&](const std::function<void(std::vector<Bytes>&)>& spoil) {
        std::vector<Bytes> packets;
        for (int p = 0; p < 5; ++p)
            packets.push_back(numbered(records(p), uint16_t(p + 1), 5));
        spoil(packets);
        Bytes all;
        for (const Bytes& p : packets)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<Bytes>&)> spoil;
        DownloadShortfall shortfall;
        const char* text;
    };
    const Case cases[] = {
        {"a bit flipped in a time stamp", [](std::vector<Bytes>& p) { p[2][21 + 8] ^= 0x10; },
         DownloadShortfall::DamagedPacket,
         "Packet 3 of 5 was damaged on the line; 6 records from the 2 packets before it were kept. Download again."},
        {"a byte lost", [](std::vector<Bytes>& p) { p[2].erase(p[2].begin() + 30); },
         DownloadShortfall::BrokenFraming,
         "Packet 3 of 5 does not begin or end as a packet does: bytes were lost or garbled on the line; 6 records "
         "from the 2 packets before it were kept. Download again."},
        {"a date that is none",
         [&](std::vector<Bytes>& p) {
             std::vector<StreamRecord> r = records(2);
             r[2].stamp = fakelink::StampWord(2011, 3, 9, 25, 10, 0);
             p[2] = numbered(r, 3, 5);
         },
         DownloadShortfall::InvalidTimestamp,
         "Packet 3 of 5 holds the time stamp 2011-03-09 25:10:00, which is no real date: it was damaged on the "
         "line; 6 records from the 2 packets before it were kept. Download again."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const QString& name : savedFiles())
            QFile::remove(logFilePath(name));
        observer.downloads.clear();
        RunDownload(stream(k.spoil));
        EXPECT_EQ(messages.dialogText.toStdString(),
                  std::string("Only part of the logs could be downloaded from the logger.\r\n") + k.text);
        EXPECT_EQ(store.recordCount, 6u);
        EXPECT_EQ(savedFiles(), QStringList{"ROOM_20110309_0812.logu"});
        LogStore reread;
        ASSERT_TRUE(ReadLogFile(logFilePath("ROOM_20110309_0812.logu"), reread).ok());
        EXPECT_EQ(reread.recordCount, 6u);
        EXPECT_EQ(std::string(reread.timestamp(5), 14), "20110309081200");
        ASSERT_EQ(observer.downloads.size(), 1u);
        const DownloadOutcome& outcome = observer.downloads[0];
        EXPECT_EQ(outcome.shortfalls, std::vector<DownloadShortfall>{k.shortfall});
        EXPECT_EQ(outcome.faultPacket, 3);
        EXPECT_EQ(outcome.packetsKept, 2);
        EXPECT_EQ(outcome.save, DownloadOutcome::Save::Saved);
        EXPECT_FALSE(outcome.complete());
    }

    // A logger whose packets all carry checksums of another kind: the rule
    // says nothing about it, and its download is whole.
    RunDownload(stream([](std::vector<Bytes>& packets) {
        for (Bytes& p : packets)
            p[p.size() - 5] ^= 0x5A;
    }));
    EXPECT_EQ(messages.dialogText.toStdString(), "Successfully downloaded all the logs from the logger.");
    EXPECT_EQ(store.recordCount, 15u);
}

TEST_F(LinkSessionDownloadTest, SaveThatFailsKeepsTheLogAndSaysWhere)
{
    // A program folder below a plain file: nothing can be created there.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    programFolder = blocker.fileName() + "/";
    store.currentLogPath = "old";
    RunDownload(fivePackets());
    EXPECT_EQ(store.recordCount, 5u);
    // The download stays the open log, unsaved; the old file is no longer named as it.
    EXPECT_TRUE(store.currentLogPath.isEmpty());
    EXPECT_TRUE(store.unsaved());
    EXPECT_EQ(messages.dialogText,
              "Successfully downloaded all the logs from the logger.\r\n"
              "All the logs have been downloaded. But the data cannot be saved into "
                  + logFilePath("ROOM_20110309_0844.logu") + ".\r\nReason: Not a directory.");
    EXPECT_TRUE(messages.dialogButtonsEnabled);
    EXPECT_EQ(panes.chartRedrawn, 1);
}

TEST_F(LinkSessionDownloadTest, NameThatIsNoFileNameSavesUnderTheTemporaryName)
{
    session.config().SetLoggerName("ROOM/2");
    RunDownload(fivePackets());
    EXPECT_EQ(savedFiles(), QStringList{"default_20110309_0844.logu"});
    EXPECT_EQ(messages.dialogText,
              "Successfully downloaded all the logs from the logger.\r\n"
              "The file name is invalid: "
                  + logFilePath("ROOM/2_20110309_0844.logu")
                  + ". Please change the logger name in the setup panel. All the logs have been saved in the "
                    "temporary file: "
                  + logFilePath("default_20110309_0844.logu") + ".");
}

TEST_F(LinkSessionDownloadTest, MissingLogFolderIsMadeAgain)
{
    ASSERT_FALSE(QFileInfo::exists(logFolder()));
    RunDownload(fivePackets());
    EXPECT_EQ(savedFiles(), QStringList{"ROOM_20110309_0844.logu"});
}

}  // namespace

namespace {

// The erase question names the logger and what this connection saved of it.
TEST_F(LinkSessionDownloadTest, EraseQuestionSaysWhatThisConnectionSaved)
{
    const std::vector<StreamRecord> two = {{Stamp, 250, 600}, {Stamp + 1, 251, 610}};
    prompts.yesNoAnswer = false;
    const auto asked = [this] {
        prompts.questions.clear();
        presenter.EraseAll();
        EXPECT_EQ(prompts.questionCaptions.last(), "Confirm");
        return prompts.questions.value(0).toStdString();
    };
    EXPECT_EQ(asked(), "Are you sure to delete all the logs?\n"
                       "AB12345678 ROOM: its records have not been downloaded in this connection.");

    // Only part of the logger's records: nothing complete was saved.
    RunDownload(numbered(two, 1, 3));
    EXPECT_EQ(asked(), "Are you sure to delete all the logs?\n"
                       "AB12345678 ROOM: no complete download of its records was saved in this connection.");

    RunDownload(fivePackets());
    const std::string saved = "Are you sure to delete all the logs?\n"
                              "AB12345678 ROOM: its 5 records were saved in ROOM_20110309_0844.logu.";
    EXPECT_EQ(asked(), saved);
    // A later download cut short leaves that file as the complete one.
    RunDownload(numbered(two, 1, 3));
    EXPECT_EQ(asked(), saved);

    // Another connection starts afresh.
    session.Disconnect();
    EndPause();
    fakelink::IdentifyFields f;
    f.id = "AB12345678";
    f.name = "ROOM";
    ConnectLogger(f);
    EXPECT_EQ(asked(), "Are you sure to delete all the logs?\n"
                       "AB12345678 ROOM: its records have not been downloaded in this connection.");
    EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand) << "answered no: nothing was erased";
}

// Two numbered packets of 3 and 2 records, and where the first one ends.
struct TwoPackets {
    Bytes stream;
    size_t firstEnds = 0;
};

TwoPackets twoNumberedPackets()
{
    const Bytes first = Packet({{Stamp, 250, 600}, {Stamp, 251, 610}, {Stamp, 252, 620}}, 2, 1, 2);
    const Bytes second = Packet({{Stamp, 253, 630}, {Stamp + 1, 254, 640}}, 2, 2, 2);
    return {fakelink::Concat({first, second}), first.size()};
}

TEST_F(LinkSessionDownloadTest, ProgressCountsWholePacketsAgainstTheLogCountReadBefore)
{
    const TwoPackets two = twoNumberedPackets();
    const auto receive = [&](size_t from, size_t to) {
        transport.Receive(Bytes(two.stream.begin() + std::ptrdiff_t(from), two.stream.begin() + std::ptrdiff_t(to)));
    };

    // Without the setup read in this connection there is no total to show.
    presenter.Download();
    receive(0, two.firstEnds);
    EXPECT_EQ(session.downloadProgress().received, 3u);
    EXPECT_FALSE(session.downloadProgress().expected.has_value());
    EXPECT_EQ(messages.progressLines.last(), "3 records received");
    ASSERT_TRUE(timers.Fire(LinkSession::DownloadTimer));

    // With the Log Count read just before: records of records expected, and
    // the time the rest takes at the line speed.
    fakelink::SetupFields setup;
    setup.id = "AB12345678";
    setup.count = 2000;
    session.ReadSetup();
    transport.Receive(fakelink::SetupAnswer(setup));
    ASSERT_TRUE(session.config().setupRead);
    messages.progressLines.clear();
    presenter.Download();
    EXPECT_EQ(session.downloadProgress().expected, std::optional<uint32_t>(2000u));
    receive(0, two.firstEnds - 1);  // a packet counts only once it is whole
    EXPECT_EQ(session.downloadProgress().received, 0u);
    receive(two.firstEnds - 1, two.firstEnds);
    EXPECT_EQ(session.downloadProgress().received, 3u);
    EXPECT_EQ(session.downloadProgress().percent(), 0);
    EXPECT_EQ(messages.progressLines,
              QStringList({"0 of 2000 records received \u2014 about 5 s left",
                           "3 of 2000 records received \u2014 about 5 s left"}));
    receive(two.firstEnds, two.stream.size());
    EXPECT_EQ(session.downloadProgress().received, 5u);
    // The dialog's own texts stay as they were.
    EXPECT_EQ(messages.dialogText, QStringLiteral("Downloading data from the logger: %1 bytes")
                                       .arg(int(two.stream.size()), 6));
    ASSERT_TRUE(timers.Fire(LinkSession::DownloadTimer));
    EXPECT_EQ(store.recordCount, 5u);
}

TEST(DownloadProgressText, SaysHonestlyHowLongAFullLoggerTakes)
{
    const struct {
        uint32_t received;
        std::optional<uint32_t> expected;
        const char* text;
    } cases[] = {
        {120, std::nullopt, "120 records received"},
        {0, 16000, "0 of 16000 records received \u2014 about 37 s left"},  // 38400 baud
        {0, 43690, "0 of 43690 records received \u2014 about 2 min left"},  // a full 256 KiB logger
        {15990, 16000, "15990 of 16000 records received \u2014 about 1 s left"},
        {16000, 16000, "16000 of 16000 records received"},
        {16040, 16000, "16040 of 16000 records received"},  // more than announced: nothing left, no wrap
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadProgressText({c.received, c.expected}), c.text) << c.received;
}

TEST_F(LinkSessionDownloadTest, CancelEndsThePartialDownloadKeepingWhatArrived)
{
    const TwoPackets two = twoNumberedPackets();
    const struct {
        const char* name;
        size_t arrived;  // bytes of the stream before Cancel
        uint32_t kept;
        const char* text;
    } cases[] = {
        {"before any byte", 0, 0,
         "No logs could be downloaded from the logger.\r\nThe download was cancelled before any records arrived."},
        {"between packets", two.firstEnds, 3,
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The download was cancelled; the 3 records that had arrived were kept."},
        {"inside a packet", two.firstEnds + 10, 3,
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The download was cancelled; the 3 records that had arrived were kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(logFolder()).removeRecursively();
        observer.downloads.clear();
        presenter.Download();
        ASSERT_TRUE(messages.pressCancel) << "the download dialog offers Cancel";
        if (c.arrived > 0)
            transport.Receive(Bytes(two.stream.begin(), two.stream.begin() + std::ptrdiff_t(c.arrived)));
        std::exchange(messages.pressCancel, {})();

        ASSERT_EQ(observer.downloads.size(), 1u);
        const DownloadOutcome& outcome = observer.downloads.front();
        EXPECT_FALSE(outcome.complete());
        EXPECT_EQ(outcome.shortfalls, std::vector<DownloadShortfall>{DownloadShortfall::Cancelled});
        EXPECT_EQ(outcome.records, c.kept);
        EXPECT_EQ(store.recordCount, c.kept);
        EXPECT_TRUE(messages.dialogText.startsWith(c.text)) << messages.dialogText.toStdString();
        EXPECT_TRUE(messages.dialogButtonsEnabled);
        // What arrived is saved as any download is; nothing is saved of nothing.
        EXPECT_EQ(savedFiles().size(), c.kept > 0 ? 1 : 0);
        if (c.kept > 0) {
            LogStore reread;
            ASSERT_TRUE(ReadLogFile(outcome.savedPath, reread).ok());
            EXPECT_EQ(reread.recordCount, c.kept);
        }
        // The logger stays connected, and the rest of its stream starts nothing.
        EXPECT_TRUE(session.connected());
        EXPECT_EQ(session.activeCommand(), LinkSession::NoCommand);
        EXPECT_FALSE(timers.IsRunning(LinkSession::DownloadTimer));
        transport.Receive(Bytes(two.stream.begin() + std::ptrdiff_t(c.arrived), two.stream.end()));
        EXPECT_EQ(store.recordCount, c.kept);
        // Cancel with no download running does nothing.
        session.CancelDownload();
        EXPECT_EQ(observer.downloads.size(), 1u);
    }
}

}  // namespace
