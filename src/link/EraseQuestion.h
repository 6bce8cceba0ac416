// The question before a logger is erased: it names the logger and says
// whether this program saved a complete download of it in this connection,
// since an erase is the one command that destroys records.
#pragma once

#include "link/LinkOutcome.h"

#include <QString>

#include <cstdint>

class LoggerConfig;

// What the downloads of one connection left on disk.
class ConnectionDownloads {
public:
    // A new connection: nothing downloaded yet.
    void Forget() { *this = ConnectionDownloads(); }
    // A download of this connection ended so.
    void Note(const DownloadOutcome& outcome);

    // A download ran in this connection (whatever became of it).
    bool attempted() const { return attempted_; }
    // The last download that took every record the logger announced and was
    // saved whole in a file; savedRecords() and savedFile() describe it.
    bool savedComplete() const { return !savedFile_.isEmpty(); }
    uint32_t savedRecords() const { return savedRecords_; }
    const QString& savedFile() const { return savedFile_; }  // the file name, no folder
    // The last complete download found no records at all.
    bool foundEmpty() const { return foundEmpty_; }

private:
    bool attempted_ = false;
    bool foundEmpty_ = false;
    uint32_t savedRecords_ = 0;
    QString savedFile_;
};

// "CR00000042 ROOM: its 3000 records were saved in ROOM_20261213_1002.logu."
// or "... its records have not been downloaded in this connection.", or what
// else the connection's downloads say.
QString EraseDownloadLine(const QString& loggerId, const QString& loggerName, const ConnectionDownloads& downloads);

// The erase question: "Are you sure to delete all the logs?", then the line
// above for the connected logger.
QString EraseQuestion(const LoggerConfig& config, const ConnectionDownloads& downloads);
