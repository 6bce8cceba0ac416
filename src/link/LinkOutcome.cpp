// The texts of the link's outcomes: one table, looked up by exchange and failure.
#include "link/LinkOutcome.h"

#include "link/DownloadDecoder.h"
#include "logdata/LogFile.h"

#include <QStringList>

namespace {

// This one text serves three places: any exchange's Unplugged failure, the Unplugged shortfall,
// and a download whose link was lost before the stream ended.
const char* const UnpluggedText = "The USB cable was unplugged and the connection was broken.";
const char* const TimeoutText = "Time out, please try again.";

struct OutcomeRow {
    LinkExchange exchange;
    LinkFailure failure;
    const char* text;  // nullptr: the exchange ends without a message
};

// Every way an exchange ends. A pulled cable reads the same in every exchange
// and is looked up apart; a pair missing here ends without a message.
const OutcomeRow OutcomeTable[] = {
    {LinkExchange::Connect, LinkFailure::None, nullptr},
    {LinkExchange::Connect, LinkFailure::NoDevice,
     "Did not find any devices connected to a USB port. \r\nPlease check all the connections and cables, and try "
     "again. \r\nIf a logger is connected, you may have to restart Tessaview software or your computer for the "
     "device to be recognized."},
    {LinkExchange::Connect, LinkFailure::Cancelled, nullptr},
    {LinkExchange::Connect, LinkFailure::OpenFailed, "Failed to connect to the logger.."},
    {LinkExchange::Connect, LinkFailure::TimedOut, "Connecting failed. Try it again."},
    {LinkExchange::Connect, LinkFailure::BadAnswer,
     "An error occured when connecting to the logger. Please try again."},
    {LinkExchange::Connect, LinkFailure::Refused, "An error occured when connecting to the logger. Please try again."},

    {LinkExchange::ReadSetup, LinkFailure::None, nullptr},
    {LinkExchange::ReadSetup, LinkFailure::TimedOut, TimeoutText},
    {LinkExchange::ReadSetup, LinkFailure::BadAnswer,
     "An error occured when reading configuration from the logger. Please try again."},
    {LinkExchange::ReadSetup, LinkFailure::Refused,
     "An error occured when reading configuration from the logger. Please try again."},

    {LinkExchange::WriteSetup, LinkFailure::None, "Successfully to set new configuration to the logger."},
    {LinkExchange::WriteSetup, LinkFailure::InvalidSetup, "The configuration is invalid. Please check it."},
    {LinkExchange::WriteSetup, LinkFailure::SetupNotRead, "Please read the setup from the logger first."},
    {LinkExchange::WriteSetup, LinkFailure::TimedOut, TimeoutText},
    {LinkExchange::WriteSetup, LinkFailure::BadAnswer,
     "Failed to set new configuration to the logger. Please try it again."},
    {LinkExchange::WriteSetup, LinkFailure::Refused,
     "Failed to set new configuration to the logger. Please try it again."},

    {LinkExchange::SetClock, LinkFailure::None, "Successfully set the logger time."},
    {LinkExchange::SetClock, LinkFailure::TimedOut, "Failed to set time to ther logger: time out."},
    {LinkExchange::SetClock, LinkFailure::BadAnswer, "Failed to synchronize time to the logger."},
    {LinkExchange::SetClock, LinkFailure::Refused, "Failed to synchronize time to the logger."},

    {LinkExchange::Erase, LinkFailure::None, "Successfully to delete all the logs from the logger."},
    {LinkExchange::Erase, LinkFailure::TimedOut, TimeoutText},
    {LinkExchange::Erase, LinkFailure::BadAnswer, "An error occured. Please try again."},
    {LinkExchange::Erase, LinkFailure::Refused, "An error occured. Please try again."},
};

// DownloadFinishedText is also the download dialog's text once the stream goes quiet, so an
// untaken download's outcome begins with the same line.
const char* const DownloadFinishedText = "Downloading logs finished.";
const char* const DownloadDoneText = "Successfully downloaded all the logs from the logger.";
const char* const DownloadPartText = "Only part of the logs could be downloaded from the logger.";
const char* const NoLogsText = "No logs were found in the logger.";
const char* const NoLogsReceivedText = "No logs could be downloaded from the logger.";

// A count of 1 takes the singular; 0 and every other count take the plural: 1 gives "1 record", 0
// gives "0 records".
QString counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// "packet 7 of 50", or "packet 7" when the packets carry no numbers.
QString packetPlace(const DownloadOutcome& o)
{
    // The total is shown only when the packets carried numbers and the fault lies within them.
    // faultPacket 7 with 50 announced gives "packet 7 of 50"; with 0 announced it gives "packet
    // 7".
    if (o.packetsAnnounced >= 1 && o.faultPacket <= o.packetsAnnounced)
        return QStringLiteral("packet %1 of %2").arg(o.faultPacket).arg(o.packetsAnnounced);
    return QStringLiteral("packet %1").arg(o.faultPacket);
}

// What was kept of a stream that broke off: "360 records from the 6 packets
// before it were kept".
QString keptText(const DownloadOutcome& o)
{
    // With records 360 and packetsKept 6 this gives "360 records from the 6 packets before it were
    // kept". With packetsKept 1 it reads "from the packet before it", and with 1 record it reads
    // "was".
    if (o.records == 0)
        return QStringLiteral("no records were kept");
    return QStringLiteral("%1 from the %2 before it %3 kept")
        .arg(counted(int(o.records), "record", "records"),
             o.packetsKept == 1 ? QStringLiteral("packet") : counted(o.packetsKept, "packet", "packets"),
             QLatin1String(o.records == 1 ? "was" : "were"));
}

// The text is taken by value so the caller's string is untouched. It lets packetPlace's text open
// a sentence. An empty text comes back empty.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Each shortfall reads only the outcome fields that belong to it, such as bufferSize with
// droppedBytes, or carriedNumber with carriedTotal. It returns one sentence for the download
// dialog.
QString shortfallText(DownloadShortfall shortfall, const DownloadOutcome& o)
{
    switch (shortfall) {
    case DownloadShortfall::BufferFull:
        return QStringLiteral("The logger sent more than %1 bytes; the %2 bytes after them were not kept.")
            .arg(o.bufferSize)
            .arg(o.droppedBytes);
    case DownloadShortfall::StoreFull:
        return QStringLiteral("A log holds at most %1 records; the records after them were not kept.")
            .arg(o.storeCapacity);
    case DownloadShortfall::CutInPacket:
        // A fault at the first packet means nothing whole arrived. The sentence then counts bytes
        // instead of packets, for example "ended after 5 bytes".
        if (o.faultPacket <= 1)
            return QStringLiteral("The download ended after %1, in the middle of the first packet; no records "
                                  "were kept. Download again.")
                .arg(counted(o.streamBytes, "byte", "bytes"));
        return QStringLiteral("The download ended in the middle of %1; %2. Download again.")
            .arg(packetPlace(o), keptText(o));
    case DownloadShortfall::Stalled:
        return QStringLiteral("The logger stopped sending after packet %1 of %2; the records of the missing "
                              "packets were not received.")
            .arg(o.packetsReceived)
            .arg(o.packetsAnnounced);
    case DownloadShortfall::Unplugged:
        return QString::fromLatin1(UnpluggedText);
    case DownloadShortfall::EmptyPacket:
        return QStringLiteral("The stream held an empty packet at %1; the records after it were not taken.")
            .arg(packetPlace(o));
    case DownloadShortfall::DamagedPacket:
        return QStringLiteral("%1 was damaged on the line; %2. Download again.")
            .arg(capitalised(packetPlace(o)), keptText(o));
    case DownloadShortfall::BrokenFraming:
        return QStringLiteral("%1 does not begin or end as a packet does: bytes were lost or garbled on the line; "
                              "%2. Download again.")
            .arg(capitalised(packetPlace(o)), keptText(o));
    // The sentence names the last good packet, faultPacket minus one. A faultPacket of 8 reads
    // "The packet after packet 7 carries the number …".
    case DownloadShortfall::OutOfSequence:
        return QStringLiteral("The packet after packet %1 carries the number %2 of %3: packets were lost or "
                              "garbled on the line; %4. Download again.")
            .arg(o.faultPacket - 1)
            .arg(o.carriedNumber)
            .arg(o.carriedTotal)
            .arg(keptText(o));
    case DownloadShortfall::InvalidTimestamp:
        return QStringLiteral("%1 holds the time stamp %2, which is no real date: it was damaged on the line; "
                              "%3. Download again.")
            .arg(capitalised(packetPlace(o)), o.invalidTimestamp, keptText(o));
    case DownloadShortfall::Cancelled:
        if (o.records == 0)
            return QStringLiteral("The download was cancelled before any records arrived.");
        return QStringLiteral("The download was cancelled; the %1 that had arrived %2 kept.")
            .arg(counted(int(o.records), "record", "records"), QLatin1String(o.records == 1 ? "was" : "were"));
    }
    // This is reached only by a value no case names, and gives an empty line.
    return {};
}

}  // namespace

// Unplugged skips the table, so every exchange shows the same text. Otherwise the first row
// matching both exchange and failure decides. A null text or a missing pair leaves the text empty.
QString OutcomeText(const ExchangeOutcome& outcome)
{
    QString text;
    if (outcome.failure == LinkFailure::Unplugged) {
        text = QString::fromLatin1(UnpluggedText);
    } else {
        for (const OutcomeRow& row : OutcomeTable) {
            if (row.exchange == outcome.exchange && row.failure == outcome.failure) {
                if (row.text)
                    text = QString::fromLatin1(row.text);
                break;
            }
        }
    }
    // The detail is appended only under a shown text. A detail on a pair that ends without a
    // message is dropped.
    if (!text.isEmpty() && !outcome.detail.isEmpty())
        text += QStringLiteral("\r\n") + outcome.detail;
    return text;
}

// The byte count, and for numbered streams the announced packet total, are stored even when the
// stream has no fault. An unnumbered stream leaves packetsAnnounced as it was.
void AddStreamFault(DownloadOutcome& outcome, const DecodeResult& decoded, int32_t streamBytes)
{
    outcome.streamBytes = streamBytes;
    if (decoded.numbered)
        outcome.packetsAnnounced = decoded.packetTotal;
    DownloadShortfall shortfall;
    switch (decoded.fault) {
    case StreamFault::None: return;
    case StreamFault::EmptyPacket: shortfall = DownloadShortfall::EmptyPacket; break;
    case StreamFault::CutInPacket: shortfall = DownloadShortfall::CutInPacket; break;
    case StreamFault::DamagedPacket: shortfall = DownloadShortfall::DamagedPacket; break;
    case StreamFault::BrokenFraming: shortfall = DownloadShortfall::BrokenFraming; break;
    case StreamFault::OutOfSequence: shortfall = DownloadShortfall::OutOfSequence; break;
    case StreamFault::InvalidTimestamp: shortfall = DownloadShortfall::InvalidTimestamp; break;
    // A StreamFault that this switch does not name adds no shortfall and leaves the fault fields
    // untouched.
    default: return;
    }
    outcome.shortfalls.push_back(shortfall);
    outcome.faultPacket = decoded.faultPacket;
    outcome.packetsKept = decoded.packetsKept;
    outcome.carriedNumber = decoded.carriedNumber;
    outcome.carriedTotal = decoded.carriedTotal;
    // The packed stamp is split by shifts and masks: six bits of year after 2000, four of month,
    // five of day, five of hour, six of minute and six of second. A field that is out of range,
    // such as month 13, is printed as it stands, so the user sees the damaged date.
    if (decoded.fault == StreamFault::InvalidTimestamp) {
        const uint32_t w = decoded.invalidStamp;
        outcome.invalidTimestamp = QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", 2000 + ((w >> 26) & 0x3F),
                                                     (w >> 22) & 0x0F, (w >> 17) & 0x1F, (w >> 12) & 0x1F,
                                                     (w >> 6) & 0x3F, w & 0x3F);
    }
}

// A refused download yields empty text. An untaken one starts with the finished line and adds each
// shortfall and a lost link. A taken one starts with a result line, then each shortfall, then the
// save's message, all joined with "\r\n".
QString OutcomeText(const DownloadOutcome& outcome)
{
    if (outcome.refused != LinkFailure::None)
        return {};
    QStringList lines;
    if (!outcome.taken) {
        // The logger's first packet announced no records: the dialog keeps the
        // end of the stream as its text.
        // Records that came after it were not taken: say so.
        lines << QString::fromLatin1(DownloadFinishedText);
        for (DownloadShortfall shortfall : outcome.shortfalls)
            lines << shortfallText(shortfall, outcome);
        if (outcome.linkLost)
            lines << QString::fromLatin1(UnpluggedText);
        return lines.join(QStringLiteral("\r\n"));
    }
    // The first line follows from two things. With no shortfall, 0 records gives "No logs were
    // found" and more records give "Successfully downloaded". With a shortfall, they give "No logs
    // could be downloaded" and "Only part".
    if (outcome.shortfalls.empty())
        lines << QString::fromLatin1(outcome.records == 0 ? NoLogsText : DownloadDoneText);
    else
        lines << QString::fromLatin1(outcome.records == 0 ? NoLogsReceivedText : DownloadPartText);
    for (DownloadShortfall shortfall : outcome.shortfalls)
        lines << shortfallText(shortfall, outcome);
    if (!outcome.saveMessage.isEmpty())
        lines << outcome.saveMessage;
    return lines.join(QStringLiteral("\r\n"));
}

// An empty group, when the owner could not be named, gives the general advice instead of naming a
// group.
QString PermissionHint(const QString& device, const QString& deviceGroup)
{
    if (deviceGroup.isEmpty())
        return QStringLiteral("Permission denied for %1: add your user to the group that owns the device, "
                              "then log in again.")
            .arg(device);
    return QStringLiteral("Permission denied for %1: add your user to the group %2, then log in again.")
        .arg(device, deviceGroup);
}

// Each exchange that still waited gets its own outcome with the connection's reason. The Idle
// outcome appears only when none waited and the end is announced.
std::vector<ExchangeOutcome> ConnectionEnd::Outcomes() const
{
    std::vector<ExchangeOutcome> outcomes;
    for (LinkExchange exchange : ended)
        outcomes.push_back({exchange, why, {}});
    if (ended.empty() && announce)
        outcomes.push_back({LinkExchange::Idle, why, {}});
    return outcomes;
}

// Waiting for Erase or Idle, and WaitOver, give empty text. The presenter shows no progress window
// for an empty Waiting text.
QString ProgressText(const LinkProgress& progress)
{
    switch (progress.kind) {
    case LinkProgress::Kind::Waiting:
        switch (progress.exchange) {
        case LinkExchange::Connect:
            return QString::asprintf("Connecting to the logger, and the USB port is %d. Please wait...",
                                     progress.portNumber);
        case LinkExchange::ReadSetup: return QStringLiteral("Begin to read configuration from the logger. Please wait...");
        case LinkExchange::WriteSetup: return QStringLiteral("Begin to set new configuration to the logger...");
        case LinkExchange::SetClock: return QStringLiteral("Begin to set the logger time...");
        default: return {};
        }
    case LinkProgress::Kind::DownloadStarted:
        return QStringLiteral("Begin to download logs from the logger. Please wait...");
    case LinkProgress::Kind::DownloadReceived:
        // %6d pads the byte count to six places so the line keeps its width as it grows; bytes is
        // cast to int for the format.
        return QString::asprintf("Downloading data from the logger: %6d bytes", int(progress.bytes));
    case LinkProgress::Kind::DownloadQuiet:
        return QString::fromLatin1(DownloadFinishedText);
    case LinkProgress::Kind::WaitOver:
        break;
    }
    return {};
}

// A log of no records leaves save at None and copies nothing.
void AddSaveResult(DownloadOutcome& outcome, const SaveLogResult& saved)
{
    // A log of no records is not saved.
    if (outcome.records < 1)
        return;
    switch (saved.kind) {
    case SaveLogResult::Saved: outcome.save = DownloadOutcome::Save::Saved; break;
    case SaveLogResult::SavedUnderTemporaryName: outcome.save = DownloadOutcome::Save::SavedUnderTemporaryName; break;
    case SaveLogResult::Failed: outcome.save = DownloadOutcome::Save::Failed; break;
    }
    // A failed save has no file, so savedPath stays empty; ConnectionDownloads::Note relies on
    // that. The writer's message is copied in every case and may be empty.
    if (saved.kind != SaveLogResult::Failed)
        outcome.savedPath = saved.path;
    outcome.saveMessage = saved.message;
}
