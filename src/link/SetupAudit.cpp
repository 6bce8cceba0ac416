// The setup fields of a write, for the audit trail.
#include "link/SetupAudit.h"

#include "link/SetupFields.h"

#include <QJsonArray>

// Each field is compared by the text the Setup pane shows for it, so two raw values that show the
// same text are not listed as changed. The captions keep the order of SetupFields.
QJsonObject SetupWriteDetails(const LoggerConfig& before, const LoggerConfig& after)
{
    QJsonObject was, is;
    QJsonArray changed;
    for (const SetupField& field : SetupFields()) {
        const QString caption = QString::fromLatin1(field.caption);
        const QString a = field.shownText(before), b = field.shownText(after);
        was.insert(caption, a);
        is.insert(caption, b);
        if (a != b)
            changed.append(caption);
    }
    return {{QStringLiteral("before"), was}, {QStringLiteral("after"), is}, {QStringLiteral("changed"), changed}};
}

QByteArray ConfigLoggerId(const LoggerConfig& config)
{
    // Takes exactly sizeof loggerId bytes, zero bytes included, rather than stopping at the first
    // zero byte.
    return QByteArray(config.loggerId, sizeof config.loggerId);
}
