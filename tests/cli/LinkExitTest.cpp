// Every way a logger command can end: the outcome, the text the window and
// the terminal show for it, and the exit status of tessaview-cli.
#include "CliCommon.h"
#include "LinkExit.h"

#include "link/LinkOutcome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The table expects this one sentence for every exchange whose failure is Unplugged, Idle
// included, so a change to it touches six rows at once.
const char* const Unplugged = "The USB cable was unplugged and the connection was broken.";
// ReadSetup, WriteSetup and Erase expect this sentence for TimedOut, while Connect and SetClock
// each expect a timed-out sentence of their own.
const char* const TimeOut = "Time out, please try again.";

// One expectation: the outcome of this exchange with this failure must give exactly this text from
// OutcomeText and this code from ExitCodeFor.
struct ExchangeRow {
    LinkExchange exchange;
    LinkFailure failure;
    const char* text;  // "" for no message
    // Compared with ExitCodeFor; in this table ExitOk goes only with LinkFailure::None, and every
    // other failure expects ExitFailure.
    int exit;
};

// A failure that shows nothing (Cancelled, Disconnected, NotConnected, Declined) still expects
// ExitFailure. Of the None rows, only WriteSetup, SetClock and Erase expect a success sentence;
// Connect and ReadSetup succeed silently.
TEST(LinkExitTest, EveryExchangeOutcomeHasItsTextAndExitCode)
{
    using E = LinkExchange;
    using F = LinkFailure;
    // Only the pairs listed here are checked: for example Disconnected appears under Connect and
    // ReadSetup only, and Idle appears with Unplugged only, so other pairs can change without this
    // test noticing.
    const ExchangeRow rows[] = {
        {E::Connect, F::None, "", ExitOk},
        {E::Connect, F::NoDevice,
         "Did not find any devices connected to a USB port. \r\nPlease check all the connections and cables, and try "
         "again. \r\nIf a logger is connected, you may have to restart Tessaview software or your computer for the "
         "device to be recognized.",
         ExitFailure},
        {E::Connect, F::Cancelled, "", ExitFailure},
        {E::Connect, F::OpenFailed, "Failed to connect to the logger..", ExitFailure},
        {E::Connect, F::TimedOut, "Connecting failed. Try it again.", ExitFailure},
        {E::Connect, F::BadAnswer, "An error occured when connecting to the logger. Please try again.", ExitFailure},
        {E::Connect, F::Refused, "An error occured when connecting to the logger. Please try again.", ExitFailure},
        {E::Connect, F::Unplugged, Unplugged, ExitFailure},
        {E::Connect, F::Disconnected, "", ExitFailure},

        {E::ReadSetup, F::None, "", ExitOk},
        {E::ReadSetup, F::NotConnected, "", ExitFailure},
        {E::ReadSetup, F::TimedOut, TimeOut, ExitFailure},
        {E::ReadSetup, F::BadAnswer, "An error occured when reading configuration from the logger. Please try again.",
         ExitFailure},
        {E::ReadSetup, F::Refused, "An error occured when reading configuration from the logger. Please try again.",
         ExitFailure},
        {E::ReadSetup, F::Unplugged, Unplugged, ExitFailure},
        {E::ReadSetup, F::Disconnected, "", ExitFailure},

        {E::WriteSetup, F::None, "Successfully to set new configuration to the logger.", ExitOk},
        {E::WriteSetup, F::NotConnected, "", ExitFailure},
        {E::WriteSetup, F::Declined, "", ExitFailure},
        {E::WriteSetup, F::InvalidSetup, "The configuration is invalid. Please check it.", ExitFailure},
        {E::WriteSetup, F::SetupNotRead, "Please read the setup from the logger first.", ExitFailure},
        {E::WriteSetup, F::TimedOut, TimeOut, ExitFailure},
        {E::WriteSetup, F::BadAnswer, "Failed to set new configuration to the logger. Please try it again.",
         ExitFailure},
        {E::WriteSetup, F::Refused, "Failed to set new configuration to the logger. Please try it again.", ExitFailure},
        {E::WriteSetup, F::Unplugged, Unplugged, ExitFailure},

        {E::SetClock, F::None, "Successfully set the logger time.", ExitOk},
        {E::SetClock, F::NotConnected, "", ExitFailure},
        {E::SetClock, F::TimedOut, "Failed to set time to ther logger: time out.", ExitFailure},
        {E::SetClock, F::BadAnswer, "Failed to synchronize time to the logger.", ExitFailure},
        {E::SetClock, F::Refused, "Failed to synchronize time to the logger.", ExitFailure},
        {E::SetClock, F::Unplugged, Unplugged, ExitFailure},

        {E::Erase, F::None, "Successfully to delete all the logs from the logger.", ExitOk},
        {E::Erase, F::NotConnected, "", ExitFailure},
        {E::Erase, F::Declined, "", ExitFailure},
        {E::Erase, F::TimedOut, TimeOut, ExitFailure},
        {E::Erase, F::BadAnswer, "An error occured. Please try again.", ExitFailure},
        {E::Erase, F::Refused, "An error occured. Please try again.", ExitFailure},
        {E::Erase, F::Unplugged, Unplugged, ExitFailure},

        {E::Idle, F::Unplugged, Unplugged, ExitFailure},
    };
    for (const ExchangeRow& row : rows) {
        // The third member is left empty, so no hint is attached;
        // OpenFailureCarriesThePermissionHint covers the case where it holds one.
        const ExchangeOutcome outcome{row.exchange, row.failure, {}};
        // Several rows share one text, so the trace prints the exchange and failure as integers to
        // show which row failed.
        SCOPED_TRACE(testing::Message() << "exchange " << int(row.exchange) << ", failure " << int(row.failure));
        EXPECT_EQ(OutcomeText(outcome), QString::fromLatin1(row.text));
        EXPECT_EQ(ExitCodeFor(outcome), row.exit);
    }
}

// An open failure that carries a hint expects the plain Connect/OpenFailed sentence, then CRLF,
// then the hint's sentence; the hint changes the text but not the exit code.
TEST(LinkExitTest, OpenFailureCarriesThePermissionHint)
{
    const ExchangeOutcome outcome{LinkExchange::Connect, LinkFailure::OpenFailed,
                                  PermissionHint("/dev/ttyUSB0", "dialout")};
    EXPECT_EQ(OutcomeText(outcome),
              "Failed to connect to the logger..\r\n"
              "Permission denied for /dev/ttyUSB0: add your user to the group dialout, then log in again.");
    EXPECT_EQ(ExitCodeFor(outcome), ExitFailure);
}

// One download case: what labels the case in the failure trace, and the expected text and exit
// code follow the outcome.
struct DownloadRow {
    const char* what;
    DownloadOutcome outcome;
    const char* text;
    int exit;
};

// Builds a download outcome with fixed counters that the expected sentences quote. With zero
// records, save is forced to None and savedPath is left empty, so download(0) describes a stream
// that held no records and wrote no file; a path is set only for Saved with records.
DownloadOutcome download(uint32_t records, std::vector<DownloadShortfall> shortfalls = {},
                         DownloadOutcome::Save save = DownloadOutcome::Save::Saved)
{
    DownloadOutcome o;
    o.records = records;
    o.shortfalls = std::move(shortfalls);
    o.save = records ? save : DownloadOutcome::Save::None;
    o.savedPath = save == DownloadOutcome::Save::Saved && records ? QStringLiteral("/logs/A.logu") : QString();
    // The BufferFull sentence quotes these two numbers: "more than 2097152 bytes; the 4000 bytes
    // after them".
    o.bufferSize = 2097152;
    o.droppedBytes = 4000;
    // Quoted by the StoreFull sentence as "at most 140000 records".
    o.storeCapacity = 140000;
    // The Stalled sentence is built from these two: "stopped sending after packet 2 of 5".
    o.packetsReceived = 2;
    o.packetsAnnounced = 5;
    // Where the stream's own faults lay: packet 3 of 5, after two whole packets.
    o.faultPacket = 3;
    // Read as "from the 2 packets before it" in the cut, damaged, framing, sequence and time-stamp
    // sentences; a case with 0 expects "no records were kept" instead.
    o.packetsKept = 2;
    // The OutOfSequence sentence quotes these: "carries the number 4 of 5".
    o.carriedNumber = 4;
    o.carriedTotal = 5;
    o.invalidTimestamp = QStringLiteral("2011-13-09 08:44:44");
    // Quoted only when the cut falls inside the first packet, as in cutAtTheStart, which sets it
    // to 12.
    o.streamBytes = 700;
    return o;
}

TEST(LinkExitTest, EveryDownloadOutcomeHasItsTextAndExitCode)
{
    using S = DownloadShortfall;
    // A default outcome refused as NotConnected expects no text at all, yet still exits with
    // failure.
    DownloadOutcome notConnected;
    notConnected.refused = LinkFailure::NotConnected;
    // With taken false, the headline becomes "Downloading logs finished." and the exit is a
    // failure even when no shortfall is listed.
    DownloadOutcome nothingTaken;
    nothingTaken.taken = false;
    // Copied before linkLost is set, so the two cases differ only in the lost link, which adds the
    // unplugged sentence on a second line.
    DownloadOutcome nothingTakenThenUnplugged = nothingTaken;
    nothingTakenThenUnplugged.linkLost = true;
    // All 90 records arrived, but Unplugged plus linkLost still demotes the headline to "Only part
    // of the logs".
    DownloadOutcome wholeThenUnplugged = download(90, {S::Unplugged});
    wholeThenUnplugged.linkLost = true;
    // The records arrived, so the headline stays a success; the saveMessage is appended on its own
    // line and the exit is a failure.
    DownloadOutcome notSaved = download(5, {}, DownloadOutcome::Save::Failed);
    notSaved.saveMessage = "All the logs have been downloaded. But the data cannot be saved into /x/A.logu.";
    // With zero records and a cut, the headline is "No logs could be downloaded". The faultPacket
    // of 1 and packetsKept of 0 turn the detail into "in the middle of the first packet" with the
    // 12 stream bytes.
    DownloadOutcome cutAtTheStart = download(0, {S::CutInPacket});
    cutAtTheStart.faultPacket = 1;
    cutAtTheStart.packetsKept = 0;
    cutAtTheStart.streamBytes = 12;
    DownloadOutcome firstPacketDamaged = download(0, {S::DamagedPacket});
    firstPacketDamaged.faultPacket = 1;
    firstPacketDamaged.packetsKept = 0;
    // A packetsAnnounced of 0 drops the "of N" from the sentence. A packetsKept of 1 expects the
    // singular "1 record from the packet".
    DownloadOutcome unnumberedDamaged = download(1, {S::DamagedPacket});
    unnumberedDamaged.packetsAnnounced = 0;
    unnumberedDamaged.faultPacket = 2;
    unnumberedDamaged.packetsKept = 1;
    // An empty first packet with taken false expects the "Downloading logs finished." headline,
    // not "No logs could".
    DownloadOutcome firstPacketEmptyThenMore = download(0, {S::EmptyPacket});
    firstPacketEmptyThenMore.taken = false;
    firstPacketEmptyThenMore.faultPacket = 1;
    firstPacketEmptyThenMore.packetsKept = 0;
    // A file saved under SavedUnderTemporaryName still counts as a failure: the success headline
    // is followed by the saveMessage, and the exit is ExitFailure.
    DownloadOutcome standIn = download(5, {}, DownloadOutcome::Save::SavedUnderTemporaryName);
    standIn.savedPath = "/logs/default_20110309_0844.logu";
    standIn.saveMessage = "The file name is invalid: ...";

    // How the headline is chosen in these rows: records and no shortfall give "Successfully
    // downloaded"; zero records and no shortfall give "No logs were found" (ExitOk); a shortfall
    // with records gives "Only part"; a shortfall with zero records gives "No logs could". Each
    // shortfall adds its own CRLF-separated line, as the BufferFull and StoreFull row shows.
    const DownloadRow rows[] = {
        {"whole", download(90), "Successfully downloaded all the logs from the logger.", ExitOk},
        {"no records", download(0), "No logs were found in the logger.", ExitOk},
        {"not connected", notConnected, "", ExitFailure},
        {"first packet empty", nothingTaken, "Downloading logs finished.", ExitFailure},
        {"first packet empty, then unplugged", nothingTakenThenUnplugged,
         "Downloading logs finished.\r\nThe USB cable was unplugged and the connection was broken.", ExitFailure},
        {"unplugged after the last packet", wholeThenUnplugged,
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         ExitFailure},
        {"unplugged", download(40, {S::Unplugged}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         ExitFailure},
        {"unplugged before a record", download(0, {S::Unplugged}),
         "No logs could be downloaded from the logger.\r\n"
         "The USB cable was unplugged and the connection was broken.",
         ExitFailure},
        {"stalled", download(40, {S::Stalled}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The logger stopped sending after packet 2 of 5; the records of the missing packets were not received.",
         ExitFailure},
        {"cut in a packet", download(80, {S::CutInPacket}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The download ended in the middle of packet 3 of 5; 80 records from the 2 packets before it were kept. "
         "Download again.",
         ExitFailure},
        {"cut within the first packet", cutAtTheStart,
         "No logs could be downloaded from the logger.\r\n"
         "The download ended after 12 bytes, in the middle of the first packet; no records were kept. "
         "Download again.",
         ExitFailure},
        {"empty packet before the end", download(80, {S::EmptyPacket}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The stream held an empty packet at packet 3 of 5; the records after it were not taken.",
         ExitFailure},
        {"first packet empty, packets after it", firstPacketEmptyThenMore,
         "Downloading logs finished.\r\n"
         "The stream held an empty packet at packet 1 of 5; the records after it were not taken.",
         ExitFailure},
        {"damaged packet", download(80, {S::DamagedPacket}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "Packet 3 of 5 was damaged on the line; 80 records from the 2 packets before it were kept. "
         "Download again.",
         ExitFailure},
        {"first packet damaged", firstPacketDamaged,
         "No logs could be downloaded from the logger.\r\n"
         "Packet 1 of 5 was damaged on the line; no records were kept. Download again.",
         ExitFailure},
        {"damaged packet of an unnumbered stream", unnumberedDamaged,
         "Only part of the logs could be downloaded from the logger.\r\n"
         "Packet 2 was damaged on the line; 1 record from the packet before it was kept. Download again.",
         ExitFailure},
        {"broken framing", download(80, {S::BrokenFraming}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "Packet 3 of 5 does not begin or end as a packet does: bytes were lost or garbled on the line; 80 "
         "records from the 2 packets before it were kept. Download again.",
         ExitFailure},
        {"out of sequence", download(80, {S::OutOfSequence}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The packet after packet 2 carries the number 4 of 5: packets were lost or garbled on the line; 80 "
         "records from the 2 packets before it were kept. Download again.",
         ExitFailure},
        {"invalid time stamp", download(80, {S::InvalidTimestamp}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "Packet 3 of 5 holds the time stamp 2011-13-09 08:44:44, which is no real date: it was damaged on the "
         "line; 80 records from the 2 packets before it were kept. Download again.",
         ExitFailure},
        {"buffer and store full", download(140000, {S::BufferFull, S::StoreFull}),
         "Only part of the logs could be downloaded from the logger.\r\n"
         "The logger sent more than 2097152 bytes; the 4000 bytes after them were not kept.\r\n"
         "A log holds at most 140000 records; the records after them were not kept.",
         ExitFailure},
        {"not saved", notSaved,
         "Successfully downloaded all the logs from the logger.\r\n"
         "All the logs have been downloaded. But the data cannot be saved into /x/A.logu.",
         ExitFailure},
        {"saved under a stand-in name", standIn,
         "Successfully downloaded all the logs from the logger.\r\nThe file name is invalid: ...", ExitFailure},
    };
    for (const DownloadRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Compared as std::string, so a mismatch prints both texts in readable form.
        EXPECT_EQ(OutcomeText(row.outcome).toStdString(), row.text);
        EXPECT_EQ(ExitCodeFor(row.outcome), row.exit);
    }
}

}  // namespace
