// Acknowledgements and signatures as reports print them.
#include "logdata/SignOff.h"

#include <cstdlib>

// The pointers point into acknowledgements, so they stay valid only while that vector is not
// changed. They come back in the vector's own order, and an alarm with no acknowledgement gives an
// empty list.
std::vector<const AlarmAcknowledgement*> ReportSignOff::AcknowledgementsOf(const AlarmKey& key) const
{
    std::vector<const AlarmAcknowledgement*> found;
    for (const AlarmAcknowledgement& a : acknowledgements)
        if (a.key == key)
            found.push_back(&a);
    return found;
}

const QStringList& SignatureMeanings()
{
    static const QStringList meanings{QStringLiteral("Reviewed"), QStringLiteral("Approved"),
                                      QStringLiteral("Released")};
    return meanings;
}

// The text is trimmed before the case-insensitive comparison, so " approved " gives "Approved",
// spelled as SignatureMeanings keeps it.
QString SignatureMeaning(const QString& text)
{
    for (const QString& m : SignatureMeanings())
        if (text.trimmed().compare(m, Qt::CaseInsensitive) == 0)
            return m;
    return {};
}

QString TimeWithOffsetText(const QDateTime& utc, int utcOffsetSeconds)
{
    // The clock reading of that zone, formatted as a UTC time would be.
    const QDateTime local = utc.toUTC().addSecs(utcOffsetSeconds);
    // Shifting the UTC reading by the offset and printing it as is gives the zone's clock time.
    // For example, 16:02:11 UTC with 3600 prints "17:02:11 +01:00", and an offset of -5400 is 90
    // minutes, which prints "-01:30".
    const int minutes = std::abs(utcOffsetSeconds) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QStringLiteral("%1%2:%3")
               .arg(utcOffsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
