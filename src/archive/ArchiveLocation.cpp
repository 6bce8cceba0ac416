// Reading, showing and connecting to an archive location.
#include "archive/ArchiveLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String SqliteScheme("sqlite:");
// Both spellings are read and redacted alike. Text() always writes the first one.
const QLatin1String PostgresSchemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

// Seconds libpq waits for a server that does not answer, unless the location
// says otherwise: a dock PC should not hang for minutes on a server that is off.
constexpr int DefaultConnectTimeoutSeconds = 10;

// Undoes percent-encoding in one part of the location, read as UTF-8, so "a%40b" becomes "a@b". It
// is called only after the text has been split at '?', '/', '@' and ':', so an encoded separator
// inside a part cannot split it.
QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// Percent-encodes everything but letters, digits, "-._~" and the characters in keep. Text() uses
// it so that parsePostgres decodes each part back to the same value.
QString encoded(const QString& part, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part, keep));
}

// Only lower-case letters and underscores pass, as in "sslmode" or "connect_timeout". A key
// therefore cannot carry '=', ';' or a quote into the string that PostgresConnectOptions joins.
bool isOptionKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z_]+$"));
    return pattern.match(key).hasMatch();
}

// ok stays false, so the caller must read error and ignore location.
LocationParse failure(const QString& error)
{
    LocationParse p;
    p.error = error;
    return p;
}

// The result is always an absolute, cleaned path, resolved against the current folder at parse
// time. For example, "data/../a.db" read in /home/x becomes "/home/x/a.db".
LocationParse parseSqlite(QString path)
{
    if (path.startsWith(QLatin1String("//")))  // sqlite:///abs/path
        path = path.mid(2);
    if (path.isEmpty())
        return failure(QStringLiteral("The archive location names no file."));
    // Only "~" alone or "~/…" is expanded. "~name" stays a relative file name.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    LocationParse p;
    p.ok = true;
    p.location.engine = ArchiveLocation::Engine::Sqlite;
    p.location.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p;
}

LocationParse parsePostgres(const QString& text, const QString& rest)
{
    const QString shown = RedactedLocationText(text);
    const QString wanted = QStringLiteral("postgresql://[user@]host[:port]/dbname");
    LocationParse p;
    ArchiveLocation& loc = p.location;
    loc.engine = ArchiveLocation::Engine::Postgres;

    QString body = rest;
    QString query;
    if (const qsizetype q = body.indexOf(QLatin1Char('?')); q >= 0) {
        query = body.mid(q + 1);
        body = body.left(q);
    }
    QString authority = body;
    QString database;
    if (const qsizetype slash = body.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = body.left(slash);
        database = decoded(body.mid(slash + 1));
    }
    // Because the last '@' is used, an unencoded '@' in the password still leaves the host intact.
    // Inside the user information the first ':' splits user from password, so the password may
    // hold ':'.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        loc.user = decoded(colon >= 0 ? userInfo.left(colon) : userInfo);
        if (colon >= 0)
            loc.password = decoded(userInfo.mid(colon + 1));
    }
    QString portText;
    // A bracketed host is kept as written, without decoding, so the colons of an IPv6 address are
    // not taken for a port.
    if (authority.startsWith(QLatin1Char('['))) {  // [IPv6]:port
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return failure(QStringLiteral("The archive location %1 is not understood: a \"[\" without \"]\" in the host.").arg(shown));
        loc.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (after.startsWith(QLatin1Char(':')))
            portText = after.mid(1);
        else if (!after.isEmpty())
            return failure(QStringLiteral("The archive location %1 is not understood: %2 after the host.").arg(shown, after));
    } else if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // Without brackets the last ':' starts the port, so "db1:5432" splits into "db1" and
        // "5432". An empty host, as in "/logs", means libpq's local socket.
        loc.host = decoded(authority.left(colon));
        portText = authority.mid(colon + 1);
    } else {
        loc.host = decoded(authority);
    }

    // Later pairs overwrite earlier ones and the parts before the '?', so
    // "?host=/var/run/postgresql" picks a socket folder. A pair without '=' gets an empty value.
    // Other keys must pass isOptionKey, and their values must lack ';' because
    // PostgresConnectOptions joins the options with ';'.
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = decoded(eq >= 0 ? pair.left(eq) : pair);
        const QString value = eq >= 0 ? decoded(pair.mid(eq + 1)) : QString();
        if (key == QLatin1String("host"))
            loc.host = value;
        else if (key == QLatin1String("port"))
            portText = value;
        else if (key == QLatin1String("user"))
            loc.user = value;
        else if (key == QLatin1String("password"))
            loc.password = value;
        else if (key == QLatin1String("dbname"))
            database = value;
        else if (!isOptionKey(key))
            return failure(QStringLiteral("The archive location %1 is not understood: \"%2\" is no connection option.")
                               .arg(shown, key));
        else if (value.contains(QLatin1Char(';')))
            return failure(QStringLiteral("The archive location %1 is not understood: the value of %2 holds a \";\".")
                               .arg(shown, key));
        else
            loc.options.append({key, value});
    }
    // An empty port, from "db1:" or none given, leaves port at 0 for libpq's default. "0", "65536"
    // and "54x" are refused.
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return failure(QStringLiteral("The archive location %1 is not understood: the port \"%2\" is no number from 1 to 65535.")
                               .arg(shown, portText));
        loc.port = port;
    }
    // This is checked only after the query, so "?dbname=logs" can supply a database that the path
    // lacks.
    if (database.isEmpty())
        return failure(QStringLiteral("The archive location %1 names no database; write it as %2.").arg(shown, wanted));
    loc.database = database;
    p.ok = true;
    return p;
}

}  // namespace

QString ArchiveLocation::Text() const
{
    if (isSqlite())
        return QStringLiteral("sqlite:") + path;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += encoded(user) + QLatin1Char('@');
    // A socket folder goes into the query, where its slashes may stay.
    const bool socketFolder = host.startsWith(QLatin1Char('/'));
    // An IPv6 address is bracketed and left unencoded. A socket folder is left out of the
    // authority and written as the first query pair. An empty host writes nothing between '@' (or
    // the scheme) and the port.
    if (!socketFolder)
        text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : encoded(host, "-._~");
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + encoded(database);
    QStringList query;
    if (socketFolder)
        query << QStringLiteral("host=") + encoded(host, "/-._~");
    for (const auto& [key, value] : options)
        query << key + QLatin1Char('=') + encoded(value, "/-._~");
    if (!query.isEmpty())
        text += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return text;
}

// Both the raw and the percent-encoded forms are replaced, since a driver may echo either form
// back.
QString ArchiveLocation::Redacted(const QString& message) const
{
    // A password of one or two characters would take letters out of every word.
    if (password.size() < 3)
        return message;
    QString m = message;
    m.replace(password, QStringLiteral("***"));
    m.replace(encoded(password), QStringLiteral("***"));
    return m;
}

// Each value is single-quoted, with '\' and ''' escaped by a backslash, so it's becomes 'it\'s'.
// The two defaults are added only when the location lacks them, so a given connect_timeout=3 is
// kept and no 10 is added.
QString ArchiveLocation::PostgresConnectOptions() const
{
    const auto quoted = [](QString v) {
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts;
    bool timeoutGiven = false;
    bool applicationGiven = false;
    for (const auto& [key, value] : options) {
        parts << key + QLatin1Char('=') + quoted(value);
        timeoutGiven |= key == QLatin1String("connect_timeout");
        applicationGiven |= key == QLatin1String("application_name");
    }
    if (!timeoutGiven)
        parts << QStringLiteral("connect_timeout=%1").arg(DefaultConnectTimeoutSeconds);
    // The server's activity list says which program holds a connection.
    if (!applicationGiven)
        parts << QStringLiteral("application_name='tessaview'");
    return parts.join(QLatin1Char(';'));
}

LocationParse ParseArchiveLocation(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return failure(QStringLiteral("No archive location was given."));
    for (const QLatin1String scheme : PostgresSchemes)
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return parsePostgres(text, text.mid(scheme.size()));
    if (text.startsWith(SqliteScheme, Qt::CaseInsensitive))
        return parseSqlite(text.mid(SqliteScheme.size()));
    static const QRegularExpression otherScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    if (const QRegularExpressionMatch m = otherScheme.match(text); m.hasMatch())
        return failure(QStringLiteral("The archive location %1 is not understood: use a file path, sqlite:PATH or "
                                      "postgresql://[user@]host[:port]/dbname.")
                           .arg(RedactedLocationText(text)));
    return parseSqlite(text);
}

// This is plain concatenation, so programFolder must already end with a separator.
QString DefaultArchivePath(const QString& programFolder)
{
    return programFolder + QLatin1String(ArchiveFileName);
}

// Text that is empty or only whitespace counts as not given. The chosen text is returned
// untrimmed, and ParseArchiveLocation trims it.
QString ChooseArchiveLocation(const QString& explicitLocation, const QString& environmentLocation,
                              const QString& programFolder)
{
    if (!explicitLocation.trimmed().isEmpty())
        return explicitLocation;
    if (!environmentLocation.trimmed().isEmpty())
        return environmentLocation;
    return QStringLiteral("sqlite:") + DefaultArchivePath(programFolder);
}

QString RedactedLocationText(const QString& input)
{
    QString text = input;
    for (const QLatin1String scheme : PostgresSchemes) {
        if (!text.startsWith(scheme, Qt::CaseInsensitive))
            continue;
        // The user information ends at the last "@" before the path.
        const qsizetype start = scheme.size();
        // The authority ends at the first '/' or '?' after the scheme, whichever comes first, or
        // runs to the end when there is neither.
        qsizetype end = text.indexOf(QLatin1Char('/'), start);
        if (const qsizetype q = text.indexOf(QLatin1Char('?'), start); q >= 0 && (end < 0 || q < end))
            end = q;
        const QString authority = text.mid(start, end < 0 ? -1 : end - start);
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            // The ':' is searched for only before the '@', so a port as in "u@h:5432" is left as
            // it is.
            const qsizetype colon = authority.left(at).indexOf(QLatin1Char(':'));
            if (colon >= 0)
                text.replace(start + colon + 1, at - colon - 1, QStringLiteral("***"));
        }
        break;
    }
    // A password given as an option.
    static const QRegularExpression option(QStringLiteral("([?&]password=)[^&]*"), QRegularExpression::CaseInsensitiveOption);
    // Any password= pair is matched without regard to case, and its value up to the next '&' is
    // replaced, even when the text has no scheme.
    text.replace(option, QStringLiteral("\\1***"));
    return text;
}
