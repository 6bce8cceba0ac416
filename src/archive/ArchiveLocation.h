// Where the archive lives: a SQLite file, or a PostgreSQL database shared by
// several computers. A location is written as a path, "sqlite:PATH", or
// "postgresql://[user@]host[:port]/dbname[?option=value&...]".
#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The file name of the archive in the program folder, beside Logger.ini and
// Logfiles, when no other location is chosen.
inline constexpr const char* ArchiveFileName = "archive.sqlite";
// The environment variable that names the archive.
inline constexpr const char* ArchiveEnvironmentVariable = "TESSAVIEW_ARCHIVE";

struct ArchiveLocation {
    enum class Engine { Sqlite, Postgres };

    Engine engine = Engine::Sqlite;
    // SQLite: the database file, an absolute path.
    QString path;
    // PostgreSQL: a host name or address, or a folder that holds the server's
    // Unix socket; empty for libpq's default (the local socket).
    QString host;
    int port = 0;  // 0: libpq's default
    // Empty for libpq's default (PGUSER, a service file, the login name).
    QString user;
    // Taken only from the location text, used to connect and never shown,
    // logged or kept; ~/.pgpass, PGPASSWORD and service files supply one
    // otherwise.
    QString password;
    QString database;
    // Further libpq connection options (sslmode, connect_timeout, service, ...).
    QList<QPair<QString, QString>> options;

    bool isSqlite() const { return engine == Engine::Sqlite; }

    // The location as it is shown and kept: never with its password.
    QString Text() const;
    // A message with the password, should a driver repeat it, taken out.
    QString Redacted(const QString& message) const;
    // libpq's options for Qt's PostgreSQL driver ("key='value';..."), with a
    // connection time-out of its own unless one was given.
    QString PostgresConnectOptions() const;
};

struct LocationParse {
    bool ok = false;
    ArchiveLocation location;
    QString error;  // for the user, without the password
};

// Reads a location. A relative path is taken from the current folder; a
// leading "~/" is the home folder.
LocationParse ParseArchiveLocation(const QString& text);

// <programFolder>archive.sqlite; programFolder ends with a separator.
QString DefaultArchivePath(const QString& programFolder);

// The location text to use: the one given explicitly (--archive, or the
// window's setting), else TESSAVIEW_ARCHIVE's value, else the default file
// in the program folder.
QString ChooseArchiveLocation(const QString& explicitLocation, const QString& environmentLocation,
                              const QString& programFolder);

// A location text as it may be shown: the password of a postgresql:// text
// replaced by "***". Any other text is returned as it is.
QString RedactedLocationText(const QString& text);
