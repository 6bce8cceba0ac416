// Archive locations: how each form is read, shown and kept, and that a
// password never shows.
#include "archive/ArchiveLocation.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(ArchiveLocation, ReadsEachForm)
{
    // One form of location text per case. Engine fields a form does not set are expected to be
    // empty, or 0 for port. shown is what Text() gives back.
    struct Case {
        const char* text;
        ArchiveLocation::Engine engine;
        const char* path;      // SQLite
        const char* host;      // PostgreSQL
        int port;
        const char* user;
        const char* database;
        const char* shown;     // Text()
    };
    using E = ArchiveLocation::Engine;
    const Case cases[] = {
        {"/srv/logs/archive.sqlite", E::Sqlite, "/srv/logs/archive.sqlite", "", 0, "", "", "sqlite:/srv/logs/archive.sqlite"},
        {"sqlite:/srv/a.db", E::Sqlite, "/srv/a.db", "", 0, "", "", "sqlite:/srv/a.db"},
        {"sqlite:///srv/a.db", E::Sqlite, "/srv/a.db", "", 0, "", "", "sqlite:/srv/a.db"},
        {"SQLITE:/srv/./x/../a.db", E::Sqlite, "/srv/a.db", "", 0, "", "", "sqlite:/srv/a.db"},
        {"postgresql://db.example.org/warehouse", E::Postgres, "", "db.example.org", 0, "", "warehouse",
         "postgresql://db.example.org/warehouse"},
        {"postgresql://anna@db.example.org:5433/warehouse", E::Postgres, "", "db.example.org", 5433, "anna",
         "warehouse", "postgresql://anna@db.example.org:5433/warehouse"},
        {"postgres://anna@/warehouse?host=/run/pg", E::Postgres, "", "/run/pg", 0, "anna", "warehouse",
         "postgresql://anna@/warehouse?host=/run/pg"},
        {"postgresql://[::1]:5432/w", E::Postgres, "", "::1", 5432, "", "w", "postgresql://[::1]:5432/w"},
        {"postgresql://%2Frun%2Fpg/w", E::Postgres, "", "/run/pg", 0, "", "w", "postgresql:///w?host=/run/pg"},
        {"postgresql://h/w?sslmode=require", E::Postgres, "", "h", 0, "", "w", "postgresql://h/w?sslmode=require"},
    };
    for (const Case& c : cases) {
        // Tags each failure with the input text that produced it.
        SCOPED_TRACE(c.text);
        const LocationParse p = ParseArchiveLocation(QString::fromUtf8(c.text));
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.location.engine, c.engine);
        EXPECT_EQ(p.location.path, QString::fromUtf8(c.path));
        EXPECT_EQ(p.location.host, QString::fromUtf8(c.host));
        EXPECT_EQ(p.location.port, c.port);
        EXPECT_EQ(p.location.user, QString::fromUtf8(c.user));
        EXPECT_EQ(p.location.database, QString::fromUtf8(c.database));
        EXPECT_EQ(p.location.Text(), QString::fromUtf8(c.shown));
        // What is shown and kept reads back as the same place.
        const LocationParse again = ParseArchiveLocation(p.location.Text());
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.location.Text(), p.location.Text());
    }
}

TEST(ArchiveLocation, RelativePathsAndHomeBecomeAbsolute)
{
    // Relative paths resolve against the current directory when parsed, and "~/" resolves against
    // the home directory.
    EXPECT_EQ(ParseArchiveLocation(QStringLiteral("a.sqlite")).location.path, QDir::current().absoluteFilePath(QStringLiteral("a.sqlite")));
    EXPECT_EQ(ParseArchiveLocation(QStringLiteral("~/a.sqlite")).location.path, QDir::home().absoluteFilePath(QStringLiteral("a.sqlite")));
}

TEST(ArchiveLocation, RefusesWhatItCannotUseWithoutShowingThePassword)
{
    // Every text must fail: empty, blanks only, an unknown scheme, no database, a port above the
    // range, a port that is not a number, an unknown query key, and a value holding ';'. Each
    // error must be non-empty and must not repeat the password.
    const char* bad[] = {
        "",
        "   ",
        "mysql://h/db",
        "postgresql://anna:Sesame99@h",                // no database
        "postgresql://anna:Sesame99@h:99999/w",        // port out of range
        "postgresql://anna:Sesame99@h:port/w",
        "postgresql://anna:Sesame99@h/w?bad-key=1",
        "postgresql://anna:Sesame99@h/w?options=a;b",
        "sqlite:",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const LocationParse p = ParseArchiveLocation(QString::fromUtf8(text));
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.isEmpty());
        EXPECT_FALSE(p.error.contains(QLatin1String("Sesame99"))) << p.error.toStdString();
    }
}

TEST(ArchiveLocation, APasswordIsUsedButNeverShownOrKept)
{
    // The password is given once in the user part and once as a password= query. "%21" decodes to
    // "!" in both.
    for (const char* text : {"postgresql://anna:Sesame%2199@db/w", "postgresql://anna@db/w?password=Sesame%2199"}) {
        SCOPED_TRACE(text);
        const LocationParse p = ParseArchiveLocation(QString::fromUtf8(text));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.location.password, QStringLiteral("Sesame!99"));
        // Text() drops the password in both forms, and the password= query too, so the kept text
        // holds no secret.
        EXPECT_EQ(p.location.Text(), QStringLiteral("postgresql://anna@db/w"));
        EXPECT_FALSE(p.location.PostgresConnectOptions().contains(QLatin1String("Sesame")));
        // Redacted() masks the decoded password wherever it occurs in a message, such as a server
        // error.
        EXPECT_EQ(p.location.Redacted(QStringLiteral("auth failed for Sesame!99")), QStringLiteral("auth failed for ***"));
        EXPECT_FALSE(RedactedLocationText(QString::fromUtf8(text)).contains(QLatin1String("Sesame")));
    }
    // RedactedLocationText works on raw text. It keeps the user and masks only what follows ':' in
    // the user part, and leaves text without a password as it is.
    EXPECT_EQ(RedactedLocationText(QStringLiteral("postgresql://a:b@c/d")), QStringLiteral("postgresql://a:***@c/d"));
    EXPECT_EQ(RedactedLocationText(QStringLiteral("/plain/path.sqlite")), QStringLiteral("/plain/path.sqlite"));
}

TEST(ArchiveLocation, ConnectionOptionsAreQuotedWithATimeOut)
{
    // Each option keeps its query order and is single-quoted with quotes escaped by a backslash.
    // Options are joined by ';', and connect_timeout=10 is added last.
    const LocationParse p = ParseArchiveLocation(QStringLiteral("postgresql://h/w?sslmode=require&application_name=it's"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.location.PostgresConnectOptions(),
              QStringLiteral("sslmode='require';application_name='it\\'s';connect_timeout=10"));
}

TEST(ArchiveLocation, ChoiceGoesExplicitThenEnvironmentThenProgramFolder)
{
    // The first argument wins whenever it is set. Without it the second is used. Without either,
    // archive.sqlite goes in the program folder, whose trailing slash is joined directly.
    EXPECT_EQ(ChooseArchiveLocation(QStringLiteral("/a.sqlite"), QStringLiteral("/b.sqlite"), QStringLiteral("/home/x/")),
              QStringLiteral("/a.sqlite"));
    EXPECT_EQ(ChooseArchiveLocation({}, QStringLiteral("/b.sqlite"), QStringLiteral("/home/x/")), QStringLiteral("/b.sqlite"));
    EXPECT_EQ(ChooseArchiveLocation({}, {}, QStringLiteral("/home/x/")), QStringLiteral("sqlite:/home/x/archive.sqlite"));
}

}  // namespace
