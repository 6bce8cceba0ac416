// Whether the station may erase a logger it has downloaded. Erasing is the
// one step that destroys records, so it is allowed only when every record
// the logger holds is accounted for in three places: the download, the saved
// file as read back from disk, and the archive.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What is known of one logger's download when the station decides.
struct EraseEvidence {
    // The station's profile asks for erasing after a verified download.
    bool asked = false;
    // The download took every packet the logger sent, with no shortfall, and
    // was not cancelled.
    bool downloadComplete = false;
    // The Log Count of the setup read from the logger just before the
    // download; nothing when the setup was not read.
    std::optional<uint32_t> setupLogCount;
    uint32_t recordsDecoded = 0;
    // The .logu file written; empty when none, with saveFailure saying why.
    QString savedFile;
    QString saveFailure;
    // The written file was read back from disk after writing; fileRecords is
    // what it held, fileDifference what differed from the records decoded
    // (empty when it holds exactly them).
    bool fileReadBack = false;
    uint32_t fileRecords = 0;
    QString fileDifference;
    // The archive took the download; archivedRecords is how many of its
    // records the archive holds afterwards (found there, new or merged).
    bool archived = false;
    uint32_t archivedRecords = 0;
    QString archiveFailure;
    // A report the profile asks for could not be written (a full disk, a
    // folder that cannot be written): what failed; empty when none did.
    QString reportFailure;
};

struct EraseVerdict {
    bool erase = false;
    // Why not, for the journal and the station's list ("the download is
    // partial"); empty when the logger may be erased.
    QString reason;
};

// The logger may be erased only when erasing was asked for, the download is
// complete and holds as many records as the Log Count (and at least one),
// the file was written and reads back as exactly those records, the archive
// holds all of them, and every report asked for was written. Otherwise the verdict gives the first reason
// against it.
EraseVerdict DecideErase(const EraseEvidence& evidence);
