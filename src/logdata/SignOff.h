// Acknowledged alarms and electronic signatures of a log, as a report prints
// them. The archive keeps them; these are the plain values handed to the
// report writers, which know nothing of the archive.
#pragma once

#include "logdata/AlarmRules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// One acknowledgement of a raised alarm: who (the name typed and the
// computer's user), when (UTC) and why.
struct AlarmAcknowledgement {
    AlarmKey key;
    QString name;      // the name typed by the person acknowledging
    QString user;      // the computer's user name
    QString host;
    QDateTime at;      // UTC
    int utcOffsetSeconds = 0;  // the computer's offset from UTC at that moment
    QString comment;   // never empty
};

// One signature of a log file's SHA-256.
struct LogSignature {
    QString name;      // the printed name
    QString user;      // the computer's user name
    QString host;
    QDateTime at;      // UTC
    int utcOffsetSeconds = 0;
    QString meaning;   // "Reviewed", "Approved" or "Released"
};

// What a report prints about sign-off. requested false leaves the report as
// it was before signatures existed; problem says why the archive could not
// be asked (printed in the report instead of the signatures).
struct ReportSignOff {
    bool requested = false;
    QString problem;
    std::vector<LogSignature> signatures;
    std::vector<AlarmAcknowledgement> acknowledgements;

    // The acknowledgements of one alarm, oldest first.
    std::vector<const AlarmAcknowledgement*> AcknowledgementsOf(const AlarmKey& key) const;
};

// "Reviewed", "Approved", "Released", in that order.
const QStringList& SignatureMeanings();
// The meaning as kept ("Reviewed") of a text in any case ("approved"); empty
// when it is none of them.
QString SignatureMeaning(const QString& text);

// A time as a report shows it, in the zone it was made in:
// "2026-12-13 17:02:11 +01:00".
QString TimeWithOffsetText(const QDateTime& utc, int utcOffsetSeconds);
