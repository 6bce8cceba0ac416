// Listing, grouping, name rules, rename and delete of the Logfiles folder.
#include "logdata/LogFolder.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Touch(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray Content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "GROUP: file file | GROUP: file" for compact expectations.
std::string Describe(const QList<LogFileGroup>& groups)
{
    QStringList parts;
    for (const LogFileGroup& g : groups)
        parts << g.name + QStringLiteral(": ") + g.files.join(QLatin1Char(' '));
    return parts.join(QStringLiteral(" | ")).toStdString();
}

class LogFolderTest : public ::testing::Test {
protected:
    // SetUp asserts that the temporary folder was made, so every test in the fixture works inside
    // a fresh, empty folder that is removed again afterwards.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    // Creates each named file in the temporary folder with the one-byte default content, so that
    // listings have real files to find.
    void Create(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            Touch(tmp.filePath(QString::fromUtf8(n)));
    }
    // Builds a new LogFolder over the temporary folder on each call, so a test that calls it again
    // after a rename or delete lists the disk afresh rather than reusing an earlier object.
    LogFolder folder() const { return LogFolder(tmp.path()); }
    bool Exists(const char* name) const { return QFile::exists(tmp.filePath(QString::fromUtf8(name))); }

    QTemporaryDir tmp;
};

// One listing scenario: the files to create, and the Describe string that List must produce for
// them, group order included.
struct ListingCase {
    const char* what;
    std::vector<const char*> files;
    const char* expected;
};

class LogFolderListingTest : public LogFolderTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(LogFolderListingTest, GroupsSortedFiles)
{
    const ListingCase& k = GetParam();
    for (const char* n : k.files)
        Touch(tmp.filePath(QString::fromUtf8(n)));
    // Describe turns the listing into one string. For example, groups LAB and ROOM give "LAB:
    // LAB_20100301_1200.logu | ROOM: ROOM_20100315_1430.logu ROOM_20100316_0900.logu", an empty
    // group name gives ": file", and no groups give "".
    EXPECT_EQ(Describe(folder().List()), k.expected) << k.what;
}

// The expected strings fix the exact group order. In the look-alike case that order is not plain
// ascending order of the names ("A" comes last), so any change to how List sorts fails here. The
// name generator yields Case0, Case1 and so on, because the descriptions contain spaces, which
// parameter names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogFolderListingTest,
    ::testing::Values(
        ListingCase{"one group per logger, sorted",
                    {"ROOM_20100316_0900.logu", "LAB_20100301_1200.logu", "ROOM_20100315_1430.logu"},
                    "LAB: LAB_20100301_1200.logu | ROOM: ROOM_20100315_1430.logu ROOM_20100316_0900.logu"},
        ListingCase{"empty logger name gives an empty group",
                    {"_20100315_1430.logu"},
                    ": _20100315_1430.logu"},
        ListingCase{"eight characters listed, seven skipped", {"A_B.logu", "A_.logu"}, "A: A_B.logu"},
        ListingCase{"names that only look alike stay apart",
                    {"A_1.logu", "A-B_1.logu", "A_2.logu", "AB_1.logu"},
                    "A-B: A-B_1.logu | AB: AB_1.logu | A: A_1.logu A_2.logu"},
        ListingCase{"grouping is case-sensitive", {"room_1.logu", "ROOM_1.logu"}, "ROOM: ROOM_1.logu | room: room_1.logu"},
        ListingCase{"other files are not logs",
                    {"ROOM.logu", "ROOM_1.log", "ROOM_1.logu.txt", "ROOM_1.logu"},
                    "ROOM: ROOM_1.logu"},
        ListingCase{"nothing to list", {}, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(LogFolderTest, MissingFolderListsEmpty)
{
    // A folder that does not exist is expected to list as empty rather than fail.
    EXPECT_TRUE(LogFolder(tmp.filePath(QStringLiteral("absent"))).List().isEmpty());
}

TEST_F(LogFolderTest, FolderMatchingThePatternIsNotListed)
{
    // A directory whose name fits the log pattern must be skipped, so List takes only files.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("ROOM_20100315_1430.logu")));
    Create({"LAB_20100301_1200.logu"});
    EXPECT_EQ(Describe(folder().List()), "LAB: LAB_20100301_1200.logu");
}

// The name on disk is what earlier installs and saved downloads rely on.
TEST(LogFolderPathTest, LogsLiveInLogfilesBelowTheProgramFolder)
{
    // The given folder already ends in a slash and "Logfiles/" is appended to it. An empty folder
    // gives the relative path "Logfiles/".
    EXPECT_EQ(LogFolderPath(QStringLiteral("/home/lab/.local/share/Tessaview U/")),
              QStringLiteral("/home/lab/.local/share/Tessaview U/Logfiles/"));
    EXPECT_EQ(LogFolderPath(QString()), QStringLiteral("Logfiles/"));
}

struct RuleCase {
    const char* text;
    bool opens;
    bool offersMenu;
};

// The same text goes through both predicates. "A_.logux" opens with eight characters even though
// ".logu" does not end it, while "A_B.log" has only seven and is refused by both.
TEST(LogFolderRules, OpenAndMenuRules)
{
    const RuleCase cases[] = {
        {"ROOM_20100315_1430.logu", true, true},
        {"_20100315_1430.logu", false, true},  // empty logger name: listed, not opened, menu offered
        {"Logger Files", false, false},        // the root
        {"ROOM", false, false},                // a group
        {"xlogu", false, true},                // a group whose text holds "logu" after its start
        {"logu_x.logu", true, true},           // "logu" at the start, and again later
        {"logu", false, false},
        {"A_B.logu", true, true},
        {"A_.logux", true, true},
        {"A_B.log", false, false},             // seven characters
        {"", false, false},
    };
    for (const RuleCase& k : cases) {
        const QString text = QString::fromUtf8(k.text);
        // Streaming k.text after each check names the failing case, since all cases share one
        // test.
        EXPECT_EQ(LogFolder::CanOpen(text), k.opens) << k.text;
        EXPECT_EQ(LogFolder::OffersFileMenu(text), k.offersMenu) << k.text;
    }
}

TEST(LogFolderRules, NewNameValidation)
{
    // IsValidNewName must refuse names that are empty, have nothing before the underscore, lack
    // ".logu", or hold a slash, a backslash or a newline. The accepted "x_y.logu.txt" shows it is
    // looser than the listing pattern.
    const std::pair<const char*, bool> cases[] = {
        {"x_y.logu", true},
        {"x_y.logu.txt", true},  // ".logu" need not end the name
        {"ROOM_20100315_1430.logu", true},
        {"_x.logu", false},
        {"xy.logu", false},
        {"x_y.log", false},
        {".logu_x", false},
        {"", false},
        {"*_*.logu", false},          // the dialog's starting text is no file name
        {"../x_y.logu", false},       // would move the log out of the folder
        {"sub/x_y.logu", false},
        {"a\\x_y.logu", false},
        {"x_y\n.logu", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(LogFolder::IsValidNewName(QString::fromUtf8(name)), valid) << name;
}

TEST(LogFolderRules, GroupIsTextBeforeFirstUnderscore)
{
    // GroupOf takes the text before the first underscore. A name with no underscore yields the
    // same empty string as an empty logger name, so the two cannot be told apart from the result.
    EXPECT_EQ(LogFolder::GroupOf(QStringLiteral("ROOM_20100315_1430.logu")), QStringLiteral("ROOM"));
    EXPECT_EQ(LogFolder::GroupOf(QStringLiteral("_20100315_1430.logu")), QString());
    EXPECT_EQ(LogFolder::GroupOf(QStringLiteral("nounderscore")), QString());
}

TEST_F(LogFolderTest, RenameMovesTheFile)
{
    Touch(tmp.filePath(QStringLiteral("ROOM_1.logu")), "room");
    // The new name passes IsValidNewName but not the listing pattern, so the file is renamed and
    // then disappears from List.
    const LogFileResult r = folder().Rename(QStringLiteral("ROOM_1.logu"), QStringLiteral("x_y.logu.txt"));
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(Exists("ROOM_1.logu"));
    EXPECT_EQ(Content(tmp.filePath(QStringLiteral("x_y.logu.txt"))), "room");
    // No longer matching the pattern, it drops out of the list.
    EXPECT_TRUE(folder().List().isEmpty());
}

TEST_F(LogFolderTest, RenameOntoAnotherLogKeepsBoth)
{
    Touch(tmp.filePath(QStringLiteral("ROOM_1.logu")), "room");
    Touch(tmp.filePath(QStringLiteral("LAB_1.logu")), "lab");
    // Rename must refuse to overwrite an existing log. Its message gives the full old path but
    // only the bare new name, and both files keep their content.
    const LogFileResult r = folder().Rename(QStringLiteral("ROOM_1.logu"), QStringLiteral("LAB_1.logu"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(),
              (QStringLiteral("Cannot rename ") + tmp.filePath(QStringLiteral("ROOM_1.logu"))
               + QStringLiteral(": a file named LAB_1.logu already exists."))
                  .toStdString());
    EXPECT_EQ(Content(tmp.filePath(QStringLiteral("ROOM_1.logu"))), "room");
    EXPECT_EQ(Content(tmp.filePath(QStringLiteral("LAB_1.logu"))), "lab");
}

TEST_F(LogFolderTest, RenameOfMissingFileNamesTheOldPathAndReason)
{
    // "xlogu" was never created, so the rename fails. The message must be "Cannot rename <old
    // path>: " followed by a non-empty reason, and no target file may appear.
    const LogFileResult r = folder().Rename(QStringLiteral("xlogu"), QStringLiteral("x_y.logu"));
    EXPECT_FALSE(r.ok);
    const QString prefix = QStringLiteral("Cannot rename ") + tmp.filePath(QStringLiteral("xlogu")) + QStringLiteral(": ");
    EXPECT_TRUE(r.message.startsWith(prefix)) << r.message.toStdString();
    EXPECT_GT(r.message.size(), prefix.size()) << "the system's reason follows the path";
    EXPECT_FALSE(Exists("x_y.logu"));
}

TEST_F(LogFolderTest, RenameToItsOwnNameChangesNothing)
{
    Touch(tmp.filePath(QStringLiteral("ROOM_1.logu")), "room");
    // Renaming a file to its own name counts as success and leaves the content untouched.
    EXPECT_TRUE(folder().Rename(QStringLiteral("ROOM_1.logu"), QStringLiteral("ROOM_1.logu")).ok);
    EXPECT_EQ(Content(tmp.filePath(QStringLiteral("ROOM_1.logu"))), "room");
}

TEST_F(LogFolderTest, RemoveDeletesOnlyThatFile)
{
    Create({"ROOM_1.logu", "ROOM_2.logu"});
    EXPECT_TRUE(folder().Remove(QStringLiteral("ROOM_1.logu")).ok);
    // Removing the same file a second time must fail with the "Cannot delete <path>: " prefix, and
    // the other file in the group must remain.
    const LogFileResult again = folder().Remove(QStringLiteral("ROOM_1.logu"));  // already gone
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.message.startsWith(QStringLiteral("Cannot delete ") + tmp.filePath(QStringLiteral("ROOM_1.logu"))
                                         + QStringLiteral(": ")))
        << again.message.toStdString();
    EXPECT_EQ(Describe(folder().List()), "ROOM: ROOM_2.logu");
}

}  // namespace

namespace {

// A trash that takes files or says there is none, recording what it was given.
class FakeTrash : public ILogTrash {
public:
    // With available false, MoveToTrash reports no trash by leaving the reason empty. With a
    // missing file it gives a fixed reason, which the code under test has to treat differently
    // from "no trash".
    bool available = true;
    QStringList taken;
    bool MoveToTrash(const QString& path, QString& why) override
    {
        if (!available || !QFile::exists(path)) {
            why = available ? QStringLiteral("No such file or directory") : QString();
            return false;
        }
        // Only paths that existed are recorded. The file is then really removed, so the test can
        // check whether a file is left.
        taken << path;
        return QFile::remove(path);
    }
};

struct DeleteCase {
    const char* what;
    bool fileThere;
    bool trashAvailable;
    // The nth answer is given to the nth question asked.
    std::vector<bool> answers;  // to the questions in turn
    LogDeleteResult::Kind kind;
    bool fileLeft;
    int questions;
};

}  // namespace

// The file list's Delete: the question, then the trash; without a trash, a
// second question before anything is deleted for good.
TEST_F(LogFolderTest, DeleteMovesToTheTrashAndAsksBeforeDeletingForGood)
{
    // Trace of "no trash, kept": the first question is answered yes, the trash is unavailable, a
    // second question is answered no, and the result is Kept with the file still there. In "file
    // gone meanwhile" the trash is available but gives a reason, so the result is Failed after one
    // question, with no second question about deleting for good.
    const DeleteCase cases[] = {
        {"cancelled", true, true, {false}, LogDeleteResult::Kept, true, 1},
        {"to the trash", true, true, {true}, LogDeleteResult::Trashed, false, 1},
        {"no trash, kept", true, false, {true, false}, LogDeleteResult::Kept, true, 2},
        {"no trash, deleted for good", true, false, {true, true}, LogDeleteResult::Deleted, false, 2},
        {"file gone meanwhile", false, true, {true, true}, LogDeleteResult::Failed, false, 1},
    };
    const QString name = QStringLiteral("ROOM_20100315_1430.logu");
    for (const DeleteCase& k : cases) {
        // The same file name is reused across cases, so each case first removes any leftover and
        // then recreates the file only if the case needs it. The result of the remove is ignored
        // because the file may not exist.
        QFile::remove(tmp.filePath(name));
        if (k.fileThere)
            Touch(tmp.filePath(name));
        FakeTrash trash;
        trash.available = k.trashAvailable;
        QStringList asked;
        const LogDeleteResult result = LogFolder(tmp.path()).Delete(name, trash, [&](const QString& text) {
            asked << text;
            // After the append, asked.size() is the 1-based number of this question. Any question
            // beyond the answers list gets "no", so an unplanned extra question can never lead to
            // a deletion.
            return asked.size() <= int(k.answers.size()) && k.answers[size_t(asked.size() - 1)];
        });
        EXPECT_EQ(result.kind, k.kind) << k.what;
        EXPECT_EQ(QFile::exists(tmp.filePath(name)), k.fileLeft) << k.what;
        // ASSERT stops the case before asked[0] or asked[1] is read when the count differs, so
        // neither index can run past the list.
        ASSERT_EQ(asked.size(), k.questions) << k.what;
        EXPECT_EQ(asked[0], QStringLiteral("Are you sure to delete the log file ROOM_20100315_1430.logu?\r\n"
                                           "It will be moved to the trash, from where it can be restored."))
            << k.what;
        if (k.questions == 2) {
            EXPECT_EQ(asked[1], QStringLiteral("The log file ROOM_20100315_1430.logu cannot be moved to the trash: "
                                               "there is no trash for it\r\n"
                                               "Delete it permanently? It cannot be restored then."))
                << k.what;
        }
        if (k.kind == LogDeleteResult::Failed) {
            EXPECT_TRUE(result.message.startsWith(QStringLiteral("Cannot delete %1").arg(tmp.filePath(name))))
                << result.message.toStdString();
        }
        // Only a handoff to the trash is recorded. A permanent delete removes the file without the
        // trash ever taking it.
        EXPECT_EQ(trash.taken.size(), k.kind == LogDeleteResult::Trashed ? 1 : 0) << k.what;
    }
}

// The desktop's trash is the user's, below the data folder: the file goes
// there with the note that lets a file manager restore it, also when the
// data folder does not exist yet (Qt alone would then put it into "files/"
// of the current folder).
TEST_F(LogFolderTest, DesktopTrashKeepsTheFileToRestore)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // XDG_DATA_HOME is pointed at a folder that does not exist yet, and the old value is saved for
    // restoring.
    const QString share = data.filePath(QStringLiteral("not/made/yet"));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", share.toLocal8Bit());
    const QString path = tmp.filePath(QStringLiteral("ROOM_20100315_1430.logu"));
    Touch(path, "the log");
    DesktopTrash trash;
    QString why;
    const bool moved = trash.MoveToTrash(path, why);
    // The second move finds the file already gone and must fail.
    const bool again = trash.MoveToTrash(path, why);
    // The variable is restored before any ASSERT, because a failing ASSERT returns early and would
    // otherwise leave it changed for later tests.
    qputenv("XDG_DATA_HOME", oldData);
    ASSERT_TRUE(moved) << why.toStdString();
    EXPECT_FALSE(again) << "a file that is not there";
    EXPECT_FALSE(QFile::exists(path));
    // The file must not have gone into a "files" folder below the current directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("files/ROOM_20100315_1430.logu"))));
    // Where the temporary folder shares the home folder's disk, the user's own trash takes it.
    if (QStorageInfo(tmp.path()) == QStorageInfo(QDir::home())) {
        // The content must sit under Trash/files, with a matching .trashinfo under Trash/info,
        // following the freedesktop trash layout.
        EXPECT_EQ(Content(share + QStringLiteral("/Trash/files/ROOM_20100315_1430.logu")), "the log");
        EXPECT_TRUE(QFile::exists(share + QStringLiteral("/Trash/info/ROOM_20100315_1430.logu.trashinfo")));
    }
}
