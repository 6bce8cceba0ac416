// What the logger commands ask of the audit trail.
#pragma once

#include "archive/AuditTrail.h"
#include "logdata/SignOff.h"

#include <QByteArray>

// Appends a row for an action done on a logger to the audit trail of the
// archive (TESSAVIEW_ARCHIVE, else the program folder's archive.sqlite when
// it is there). A trail that cannot be reached is told on stderr; the action
// stands either way.
void RecordCliAudit(const AuditEntry& entry);

// The acknowledgements of the logger's alarms and the signatures of the file
// (its SHA-256; none when empty) that the same archive keeps, for a PDF
// report. Not requested when there is no archive; a problem reaching it is
// said in the report.
ReportSignOff ArchivedSignOff(const QByteArray& loggerId, const QByteArray& sha256);
