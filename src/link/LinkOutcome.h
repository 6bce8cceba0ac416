// How each exchange with the logger ended, as plain values, and the one table
// of the texts the user is shown for them. The window shows the texts; the
// command-line tool decides its exit code from the values, never from a text.
#pragma once

#include "link/DownloadProgress.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct SaveLogResult;

// The exchange that ended.
enum class LinkExchange {
    Connect,     // finding, opening and identifying the logger
    ReadSetup,
    WriteSetup,
    SetClock,
    Erase,
    Idle,        // no exchange waited: the link itself ended (the cable was pulled)
};

// Why an exchange did not succeed; None when it did.
enum class LinkFailure {
    None,
    NoDevice,       // no serial device that may be a logger was found
    Cancelled,      // the user cancelled the choice among several devices
    OpenFailed,     // the device could not be opened
    NotConnected,   // a logger command while no logger is connected: nothing was sent
    Declined,       // the user answered the command's question with no
    InvalidSetup,   // the setup to write was refused before sending (interval below 2)
    SetupNotRead,   // the setup to write was not read from this logger since connecting
    TimedOut,       // no answer, after the repeats the exchange allows
    BadAnswer,      // an answer of the wrong length
    Refused,        // the logger answered with a status other than 1
    Unplugged,      // the port failed while the exchange waited: the link is gone
    Disconnected,   // the user disconnected while the exchange waited
};

struct ExchangeOutcome {
    LinkExchange exchange = LinkExchange::Idle;
    LinkFailure failure = LinkFailure::None;
    // A further line for the user (the permission hint of OpenFailed); may be empty.
    QString detail;

    bool ok() const { return failure == LinkFailure::None; }
};

// Why a download may lack records the logger holds.
enum class DownloadShortfall {
    BufferFull,   // the stream passed the download buffer; the bytes after it were not kept
    StoreFull,    // the stream held more records than a log holds
    CutInPacket,  // the stream ended inside a packet
    Stalled,      // the logger stopped before its last packet, by the packets' own numbers
    Unplugged,    // the port failed during the download
    // The stream itself shows that a packet cannot be taken; the whole
    // packets before it were kept.
    EmptyPacket,       // a packet of no records came before the stream's end
    DamagedPacket,     // its checksum fails where the other packets' pass
    BrokenFraming,     // it does not begin or end as the stream's packets do
    OutOfSequence,     // its number does not follow the packet before it
    InvalidTimestamp,  // one of its time stamps is no real date
    Cancelled,         // the user ended the download; the records that had arrived were kept
};

struct DownloadOutcome {
    enum class Save {
        None,                     // nothing to save (no records, or nothing taken)
        Saved,
        SavedUnderTemporaryName,  // the logger's name is no file name: saved under another name
        Failed,                   // the log is in the store but not in a file
    };

    // NotConnected: no download was started; nothing was sent or changed.
    LinkFailure refused = LinkFailure::None;
    // False when the stream began with a packet of no records: the store took
    // nothing and nothing was saved.
    bool taken = true;
    uint32_t records = 0;
    std::vector<DownloadShortfall> shortfalls;
    int64_t droppedBytes = 0;      // BufferFull: stream bytes not kept
    int32_t bufferSize = 0;        // BufferFull: the download buffer's size
    uint32_t storeCapacity = 0;    // StoreFull: records a log holds
    int packetsReceived = 0;       // Stalled: packets that arrived
    int packetsAnnounced = 0;      // packets the logger announced; 0 when its packets are not numbered
    // The stream's own faults (CutInPacket, EmptyPacket, DamagedPacket,
    // BrokenFraming, OutOfSequence, InvalidTimestamp): where the records
    // stopped being taken.
    int faultPacket = 0;           // the packet, 1, 2, 3 … in stream order
    int packetsKept = 0;           // the whole packets before it, whose records were kept
    int carriedNumber = 0;         // OutOfSequence: the number and total the packet carried
    int carriedTotal = 0;
    QString invalidTimestamp;      // InvalidTimestamp: the time stamp, "2011-13-09 08:44:44"
    int32_t streamBytes = 0;       // the bytes of the stream that arrived
    // The port failed before the stream was over. With no shortfall, the
    // packets' numbers show that every packet had arrived.
    bool linkLost = false;
    Save save = Save::None;
    QString savedPath;    // the file written; empty when none
    QString saveMessage;  // the writer's word for the user; empty when saved under its own name

    // Every record the logger announced is in the store.
    bool complete() const { return refused == LinkFailure::None && taken && shortfalls.empty(); }
};

// What the link is doing while an exchange waits or a download runs; the
// front ends show it as the progress window's and the download dialog's texts.
struct LinkProgress {
    enum class Kind {
        Waiting,           // a request went out and its exchange waits for the answer
        WaitOver,          // the waiting is over (answered, timed out or ended)
        DownloadStarted,   // the download request went out
        DownloadReceived,  // a chunk of the stream arrived; bytes is the stream so far
        DownloadQuiet,     // the stream has ended; its records are being decoded
    };
    Kind kind = Kind::WaitOver;
    LinkExchange exchange = LinkExchange::Idle;  // Waiting: the exchange that waits
    int portNumber = 0;                          // Waiting for Connect: the device's number in the list
    int32_t bytes = 0;                           // DownloadReceived
    DownloadProgress download;                   // DownloadStarted, DownloadReceived: records so far, of the Log Count
};

// A question for the user that a command needs answered before it goes on.
struct LinkQuestion {
    enum class Kind {
        ChoosePort,  // several devices: which one (answer: its 1-based number, 0 cancels)
        WriteSetup,  // may the setup be written to the logger (answer: 1 yes, 0 no)
        EraseAll,    // may every log in the logger be deleted (answer: 1 yes, 0 no)
    };
    Kind kind = Kind::ChoosePort;
    QStringList devices;  // ChoosePort: the devices offered, in list order
    int suggested = 0;    // ChoosePort: the number suggested
};

// The end of a connection (the user's Disconnect, a failed port), reported
// once its pause is over: why, whether the user is to be told (a pulled
// cable outside a download, whose own result says so), and the exchanges
// that were still waiting, each of which ended with why.
struct ConnectionEnd {
    LinkFailure why = LinkFailure::Disconnected;
    bool announce = false;
    std::vector<LinkExchange> ended;

    // One outcome per exchange that waited; with none but an announced end,
    // the outcome of the link itself (LinkExchange::Idle).
    std::vector<ExchangeOutcome> Outcomes() const;
};

// The texts of the questions; the erase question's is EraseQuestion (link/EraseQuestion).
inline constexpr const char* WriteSetupQuestionText = "Are you sure to set new configuration to the logger?";
inline constexpr const char* EraseQuestionCaption = "Confirm";

// The progress window's text while an exchange waits (Waiting; empty for an
// exchange that shows none), or the download dialog's text.
QString ProgressText(const LinkProgress& progress);

// What saving a downloaded log gave, for its outcome: a log of records
// saved, saved under another name, or not saved.
void AddSaveResult(DownloadOutcome& outcome, const SaveLogResult& saved);

struct DecodeResult;

// Adds the fault the decoding found in a stream of streamBytes bytes, if any,
// with where it lay, to a download's outcome.
void AddStreamFault(DownloadOutcome& outcome, const DecodeResult& decoded, int32_t streamBytes);

// The text the message dialog shows when an exchange ends this way; empty
// when it ends without a message (a good connect or read, a question
// answered no, a command refused while not connected, a user's disconnect).
QString OutcomeText(const ExchangeOutcome& outcome);

// The download dialog's last text: the result line, then one line per
// shortfall and the save's message, joined with "\r\n". Empty when no
// download was started.
QString OutcomeText(const DownloadOutcome& outcome);

// The hint that follows the open failure when the user may not use the device.
QString PermissionHint(const QString& device, const QString& deviceGroup);
