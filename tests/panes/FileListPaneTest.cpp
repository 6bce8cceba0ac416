// The file list pane: the tree, opening, the context-menu rule, rename and delete.
#include "support/OpenLogData.h"
#include "link/MessageSink.h"
#include "logdata/LogFolder.h"
#include "panes/CFileListPane.h"
#include "panes/CRenameDlg.h"
#include "support/GuiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Records the messages; answers questions as told.
class FakeMessageSink : public IMessageSink {
public:
    // Tests CFileListPane, which lists the Logfiles folder under programFolder as a tree. The tree
    // has a bold Logger Files root, expanded groups named by the text before a file's first
    // underscore, and the files under them, and RefreshFileList rebuilds it whole. Opening a log
    // emits openLogRequested. Rename and Delete act on the name that PrepareFileMenu or the
    // context menu stored, report failures through the IMessageSink, ask through the callback set
    // with setDeleteConfirmation and remove files through an ILogTrash. FakeMessageSink and
    // FakeTrash record messages, questions and trashed names, and answer as each test sets.
    void ShowMessage(const QString& text) override { messages << text; }
    // Records the question and returns answerOk, so a test can decline or accept.
    bool Confirm(const QString& text)
    {
        questions << text;
        return answerOk;
    }
    void RunProgressMessage(const QString&) override {}
    void UpdateMessage(const QString&, bool) override {}
    void ShowProgress(const QString&) override {}
    void HideProgress() override {}

    QStringList messages;
    QStringList questions;
    bool answerOk = true;
};

// A trash that keeps what it takes, or that is not there.
class FakeTrash : public ILogTrash {
public:
    bool available = true;
    QStringList taken;  // file names
    // When the trash is unavailable it fails with why left empty. When the file is missing it
    // fails with a not-found reason. Otherwise it records the bare file name and removes the file,
    // so the test sees it gone.
    bool MoveToTrash(const QString& path, QString& why) override
    {
        if (!available || !QFile::exists(path)) {
            why = available ? QStringLiteral("No such file or directory") : QString();
            return false;
        }
        taken << QFileInfo(path).fileName();
        return QFile::remove(path);
    }
};

// "Logger Files[+]{LAB[+]{LAB_1.logu}}" style outline of the tree; [+] marks an
// expanded item.
QString Outline(const QTreeWidgetItem* item)
{
    // Builds the text recursively: the item's text, then [+] if expanded, then its children joined
    // by blanks inside braces. For example, a group LAB holding one file gives
    // LAB[+]{LAB_20100301_1200.logu}.
    QString s = item->text(0);
    if (item->isExpanded())
        s += QStringLiteral("[+]");
    if (item->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << Outline(item->child(i));
        s += QLatin1Char('{') + children.join(QLatin1Char(' ')) + QLatin1Char('}');
    }
    return s;
}

class FileListPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary home with an empty Logfiles folder, where logFilePath
        // and logFolder point.
        ASSERT_TRUE(home.isValid());
        data->programFolder = home.path() + QLatin1Char('/');
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Logfiles")));
    }

    void Create(std::initializer_list<const char*> names, const QByteArray& content = "log")
    {
        // Each file gets the given bytes, so that content can later tell two logs apart.
        for (const char* n : names) {
            QFile f(data->logFilePath(QString::fromUtf8(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    }
    bool Exists(const char* name) const { return QFile::exists(data->logFilePath(QString::fromUtf8(name))); }

    std::unique_ptr<CFileListPane> MakePane()
    {
        // The pane reads the folder when it is built, so files created before MakePane show
        // without a refresh.
        auto pane = std::make_unique<CFileListPane>(data->programFolder);
        pane->setMessageSink(&sink);
        // The lambda captures this, so the fixture has to outlive the pane. That holds here, since
        // each pane is destroyed within its test body.
        pane->setDeleteConfirmation([this](const QString& text) { return sink.Confirm(text); });
        pane->setTrash(&trash);
        pane->resize(240, 320);
        return pane;
    }

    QString TreeOutline(const CFileListPane& pane) const
    {
        // The tree always has one top-level item, the root, and the outline starts from it.
        EXPECT_EQ(pane.tree()->topLevelItemCount(), 1);
        return Outline(pane.tree()->topLevelItem(0));
    }

    QTreeWidgetItem* Find(const CFileListPane& pane, const char* text) const
    {
        // An exact text match at any depth. The first hit is returned, and nullptr when there is
        // none.
        const auto found = pane.tree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    QTemporaryDir home;
    std::unique_ptr<OpenLogData> data = std::make_unique<OpenLogData>();
    FakeMessageSink sink;
    FakeTrash trash;
};

TEST_F(FileListPaneTest, TreeGroupsTheFolderByLogger)
{
    // Files in a group come out in name order. A_.logu, with nothing after its underscore, is left
    // out. A name starting with an underscore goes into a group with empty text, outlined as a
    // bare [+].
    Create({"ROOM_20100316_0900.logu", "LAB_20100301_1200.logu", "ROOM_20100315_1430.logu", "_20100315_1430.logu",
            "A_.logu"});
    auto pane = MakePane();
    EXPECT_EQ(TreeOutline(*pane).toStdString(),
              "Logger Files[+]{LAB[+]{LAB_20100301_1200.logu} "
              "ROOM[+]{ROOM_20100315_1430.logu ROOM_20100316_0900.logu} [+]{_20100315_1430.logu}}");
    EXPECT_TRUE(pane->tree()->topLevelItem(0)->font(0).bold());

    // A refresh rebuilds the tree whole.
    Create({"LAB_20100302_1200.logu"});
    pane->RefreshFileList();
    EXPECT_EQ(Outline(Find(*pane, "LAB")).toStdString(), "LAB[+]{LAB_20100301_1200.logu LAB_20100302_1200.logu}");
    // One top-level item after the refresh, so the old root is replaced rather than added to.
    EXPECT_EQ(pane->tree()->topLevelItemCount(), 1);
}

TEST_F(FileListPaneTest, EmptyOrMissingFolderShowsTheRootAlone)
{
    auto pane = MakePane();
    EXPECT_EQ(TreeOutline(*pane).toStdString(), "Logger Files");
    // The Logfiles folder itself is removed, so the refresh must also cope with a folder that does
    // not exist, not only an empty one.
    ASSERT_TRUE(QDir(data->logFolder()).removeRecursively());
    pane->RefreshFileList();
    EXPECT_EQ(TreeOutline(*pane).toStdString(), "Logger Files");
}

TEST_F(FileListPaneTest, DoubleClickOpensOnlyLogNames)
{
    Create({"ROOM_20100315_1430.logu", "_20100315_1430.logu"});
    auto pane = MakePane();
    pane->show();
    QSignalSpy opened(pane.get(), &CFileListPane::openLogRequested);

    const std::pair<const char*, bool> cases[] = {
        {"Logger Files", false},
        {"ROOM", false},
        {"_20100315_1430.logu", false},
        {"ROOM_20100315_1430.logu", true},
    };
    for (const auto& [text, opens] : cases) {
        opened.clear();
        pane->RefreshFileList();  // a double click on a group folds it
        QTreeWidgetItem* item = Find(*pane, text);
        ASSERT_NE(item, nullptr) << text;
        pane->tree()->scrollToItem(item);
        // scrollToItem comes first so that the item's centre lies inside the viewport.
        const QPoint at = pane->tree()->visualItemRect(item).center();
        // A widget's double click arrives after the press and release of a first click.
        QTest::mouseClick(pane->tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(pane->tree()->viewport(), Qt::LeftButton, {}, at);
        // Only a full log name opens. The root, a group and a name starting with an underscore do
        // not, and the signal's argument is the item's text.
        ASSERT_EQ(opened.size(), opens ? 1 : 0) << text;
        if (opens) {
            EXPECT_EQ(opened.first().first().toString(), QString::fromUtf8(text));
        }
    }
}

TEST_F(FileListPaneTest, ContextMenuFollowsTheRule)
{
    Create({"ROOM_20100315_1430.logu", "_20100315_1430.logu", "xlogu_1.logu"});
    auto pane = MakePane();
    pane->show();
    const struct {
        const char* text;
        bool offered;
        bool opens;  // Open is enabled
    } cases[] = {
        {"Logger Files", false, false},
        {"ROOM", false, false},
        {"_20100315_1430.logu", true, false},
        {"ROOM_20100315_1430.logu", true, true},
        {"xlogu", true, false},  // a group whose text holds "logu": offered, and acts on a file that is not there
    };
    for (const auto& k : cases) {
        QTreeWidgetItem* item = Find(*pane, k.text);
        ASSERT_NE(item, nullptr) << k.text;
        const QPoint at = pane->tree()->visualItemRect(item).center();
        // Emitting the signal runs the pane's handler as a right click at that point would.
        emit pane->tree()->customContextMenuRequested(at);
        // The menu is offered for the files and for the xlogu group, but not for the root or ROOM.
        // Open is enabled only for the name that a double click opens.
        EXPECT_EQ(pane->fileMenu()->isVisible(), k.offered) << k.text;
        if (k.offered) {
            EXPECT_EQ(pane->selectedFileName(), QString::fromUtf8(k.text));
            EXPECT_EQ(pane->openAction()->isEnabled(), k.opens) << k.text;
        }
        pane->fileMenu()->hide();
    }
    QStringList actions;
    for (const QAction* a : pane->fileMenu()->actions())
        actions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(actions, (QStringList{"Open", "-", "Rename", "Delete"}));
    EXPECT_EQ(pane->fileMenu()->title(), QStringLiteral("Operation"));
}

TEST_F(FileListPaneTest, ContextMenuOnEmptySpaceUsesTheSelectedItem)
{
    Create({"ROOM_20100315_1430.logu"});
    auto pane = MakePane();
    pane->show();
    pane->tree()->setCurrentItem(Find(*pane, "ROOM_20100315_1430.logu"));
    // A point near the viewport's bottom, far below the tree's three rows, so no item is under it
    // and the current item is used.
    emit pane->tree()->customContextMenuRequested(QPoint(5, pane->tree()->viewport()->height() - 3));
    EXPECT_TRUE(pane->fileMenu()->isVisible());
    EXPECT_EQ(pane->selectedFileName(), QStringLiteral("ROOM_20100315_1430.logu"));
    pane->fileMenu()->hide();
}

TEST_F(FileListPaneTest, KeyboardOpensTheSelectedLogAndItsMenu)
{
    Create({"ROOM_20100315_1430.logu", "_20100315_1430.logu"});
    auto pane = MakePane();
    pane->show();
    // The pane hands the keyboard focus to its tree.
    EXPECT_EQ(pane->focusProxy(), pane->tree());
    QSignalSpy opened(pane.get(), &CFileListPane::openLogRequested);
    const struct {
        const char* item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
        bool menu;
    } cases[] = {
        {"ROOM_20100315_1430.logu", Qt::Key_Return, Qt::NoModifier, true, false},
        {"ROOM_20100315_1430.logu", Qt::Key_Enter, Qt::KeypadModifier, true, false},
        {"ROOM", Qt::Key_Return, Qt::NoModifier, false, false},
        {"_20100315_1430.logu", Qt::Key_Return, Qt::NoModifier, false, false},
        {"ROOM_20100315_1430.logu", Qt::Key_F10, Qt::ShiftModifier, false, true},
        {"ROOM_20100315_1430.logu", Qt::Key_Menu, Qt::NoModifier, false, true},
        {"_20100315_1430.logu", Qt::Key_Menu, Qt::NoModifier, false, true},
        {"ROOM", Qt::Key_F10, Qt::ShiftModifier, false, false},
        {"ROOM_20100315_1430.logu", Qt::Key_F10, Qt::NoModifier, false, false},
    };
    for (const auto& k : cases) {
        opened.clear();
        pane->tree()->setCurrentItem(Find(*pane, k.item));
        QTest::keyClick(pane->tree(), k.key, k.modifiers);
        ASSERT_EQ(opened.size(), k.opens ? 1 : 0) << k.item << " key " << k.key;
        if (k.opens) {
            EXPECT_EQ(opened.first().first().toString(), QString::fromUtf8(k.item));
        }
        EXPECT_EQ(pane->fileMenu()->isVisible(), k.menu) << k.item << " key " << k.key;
        if (k.menu) {
            EXPECT_EQ(pane->selectedFileName(), QString::fromUtf8(k.item));
        }
        pane->fileMenu()->hide();
    }

    // Open in the menu opens the item the menu was opened on.
    pane->tree()->setCurrentItem(Find(*pane, "ROOM_20100315_1430.logu"));
    // The current item becomes the menu's target, so triggering Open afterwards opens that name.
    pane->ShowMenuForSelected();
    opened.clear();
    pane->openAction()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), QStringLiteral("ROOM_20100315_1430.logu"));
    pane->fileMenu()->hide();
}

struct RenameCase {
    const char* newName;
    const char* message;  // empty: renamed
};

TEST_F(FileListPaneTest, RenameChecksTheNameAndRefreshesOnlyOnSuccess)
{
    // Refused: no text before the underscore, no underscore, the template itself and a name with a
    // path. The name of an existing log gets its own message. x_y.logu.txt is accepted.
    const RenameCase cases[] = {
        {"_x.logu", "Invalid new file name."},
        {"xy.logu", "Invalid new file name."},
        {"*_*.logu", "Invalid new file name."},
        {"../x_y.logu", "Invalid new file name."},
        {"LAB_20100301_1200.logu", "a file named LAB_20100301_1200.logu already exists."},
        {"x_y.logu.txt", ""},
    };
    for (const RenameCase& k : cases) {
        Create({"ROOM_20100315_1430.logu"}, "room");
        Create({"LAB_20100301_1200.logu"}, "lab");
        auto pane = MakePane();
        // Stores the name the rename acts on without showing the menu.
        ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("ROOM_20100315_1430.logu")));
        // Added behind the pane's back: shows only after a refresh.
        Create({"NEW_20100401_0000.logu"});
        sink.messages.clear();

        const bool renamed = pane->ApplyRename(QString::fromUtf8(k.newName));
        // An empty expected message marks a case that must succeed.
        const bool expectRenamed = *k.message == '\0';
        EXPECT_EQ(renamed, expectRenamed) << k.newName;
        EXPECT_EQ(Exists("ROOM_20100315_1430.logu"), !expectRenamed) << k.newName;
        // NEW is listed only after a refresh, so a success refreshes and a failure leaves the list
        // as it was built.
        EXPECT_EQ(Find(*pane, "NEW") != nullptr, expectRenamed) << k.newName;
        if (expectRenamed) {
            EXPECT_TRUE(sink.messages.isEmpty());
            EXPECT_TRUE(Exists(k.newName));
            // The renamed file was the only file under ROOM, so after the refresh the group is
            // gone too.
            EXPECT_EQ(Find(*pane, "ROOM"), nullptr) << "no longer matches the pattern";
        } else {
            ASSERT_EQ(sink.messages.size(), 1) << k.newName;
            // Only the ending is compared, since the shown message may start with more text.
            EXPECT_TRUE(sink.messages.first().endsWith(QString::fromUtf8(k.message))) << sink.messages.first().toStdString();
            QFile lab(data->logFilePath(QStringLiteral("LAB_20100301_1200.logu")));
            ASSERT_TRUE(lab.open(QIODevice::ReadOnly));
            EXPECT_EQ(lab.readAll(), "lab") << "the other log is untouched";
        }
        // Cleanup so that the next case starts with just its two logs again. Removing a name that
        // was never created does nothing.
        QFile::remove(data->logFilePath(QString::fromUtf8(k.newName)));
        QFile::remove(data->logFilePath(QStringLiteral("NEW_20100401_0000.logu")));
    }
}

TEST_F(FileListPaneTest, FailedMoveNamesTheOldPathAndKeepsTheList)
{
    Create({"xlogu_1.logu"});
    auto pane = MakePane();
    // PrepareFileMenu accepts the group's name, and the rename then aims at a path with that bare
    // name.
    ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("xlogu")));  // the group item: no such file
    EXPECT_FALSE(pane->ApplyRename(QStringLiteral("x_y.logu")));
    ASSERT_EQ(sink.messages.size(), 1);
    // The message holds the full old path followed by ": " and a reason.
    EXPECT_TRUE(sink.messages.first().startsWith(QStringLiteral("Cannot rename ") + data->logFilePath(QStringLiteral("xlogu"))
                                                 + QStringLiteral(": ")))
        << sink.messages.first().toStdString();
}

TEST_F(FileListPaneTest, RenameDialogDrivesTheRename)
{
    Create({"ROOM_20100315_1430.logu"});
    auto pane = MakePane();
    ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("ROOM_20100315_1430.logu")));

    bool checked = false;
    // The handler is registered before RenameLog opens the modal dialog. Once the dialog is up,
    // the handler checks its texts, types a valid name and presses Return.
    guitest::WhenOpen<CRenameDlg>([&](CRenameDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Rename a data file"));
        // The box opens on the template text, not on the current name.
        EXPECT_EQ(dlg->nameEdit()->text(), QStringLiteral("*_*.logu"));
        QStringList labels;
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Notes: The format of a valid log file name is *_*.logu.")));
        EXPECT_TRUE(labels.contains(QStringLiteral("New Name:")));
        EXPECT_EQ(dlg->renameButton()->text(), QStringLiteral("Rename"));
        EXPECT_EQ(dlg->cancelButton()->text(), QStringLiteral("Cancel"));
        dlg->nameEdit()->setText(QStringLiteral("LAB_20100315_1430.logu"));
        checked = true;
        QTest::keyClick(dlg->nameEdit(), Qt::Key_Return);  // Rename is the default button
    });
    pane->RenameLog();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Exists("LAB_20100315_1430.logu"));
    EXPECT_NE(Find(*pane, "LAB_20100315_1430.logu"), nullptr);

    // Cancel leaves everything as it is, whatever the box holds.
    ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("LAB_20100315_1430.logu")));
    guitest::WhenOpen<CRenameDlg>([](CRenameDlg* dlg) {
        dlg->nameEdit()->setText(QStringLiteral("ROOM_1.logu"));
        dlg->cancelButton()->click();
    });
    pane->RenameLog();
    // Cancel renames nothing, even with a valid name typed, and shows no message.
    EXPECT_TRUE(Exists("LAB_20100315_1430.logu"));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(FileListPaneTest, DeleteAsksFirstAndMovesTheLogToTheTrash)
{
    Create({"ROOM_20100315_1430.logu", "ROOM_20100316_0900.logu"});
    auto pane = MakePane();
    QSignalSpy deleted(pane.get(), &CFileListPane::logDeleted);
    ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("ROOM_20100315_1430.logu")));

    sink.answerOk = false;
    pane->DeleteLog();
    // The question names the file, with \r\n between its two sentences.
    EXPECT_EQ(sink.questions, (QStringList{"Are you sure to delete the log file ROOM_20100315_1430.logu?\r\n"
                                           "It will be moved to the trash, from where it can be restored."}));
    EXPECT_TRUE(Exists("ROOM_20100315_1430.logu"));

    sink.answerOk = true;
    // The stored name still points at the first log after the declined question. This time the
    // answer is OK, so the log goes to the trash, the group is refreshed and logDeleted is emitted
    // once.
    pane->DeleteLog();
    EXPECT_FALSE(Exists("ROOM_20100315_1430.logu"));
    EXPECT_EQ(trash.taken, QStringList{"ROOM_20100315_1430.logu"});
    EXPECT_EQ(Outline(Find(*pane, "ROOM")).toStdString(), "ROOM[+]{ROOM_20100316_0900.logu}");
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(deleted.size(), 1);

    // A delete that fails is said so; the refreshed list still shows what is there.
    pane->DeleteLog();
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages.first().startsWith(QStringLiteral("Cannot delete ")));
    EXPECT_TRUE(Exists("ROOM_20100316_0900.logu"));
    EXPECT_EQ(deleted.size(), 1);
}

TEST_F(FileListPaneTest, WithoutATrashDeletingForGoodIsAskedSeparately)
{
    Create({"ROOM_20100315_1430.logu"});
    auto pane = MakePane();
    // An unavailable trash fails with an empty reason, which is when the pane asks the second
    // question before deleting for good.
    trash.available = false;
    ASSERT_TRUE(pane->PrepareFileMenu(QStringLiteral("ROOM_20100315_1430.logu")));
    int answers = 0;
    pane->setDeleteConfirmation([&](const QString& text) {
        sink.questions << text;
        return ++answers == 1;  // OK to the first question only
    });
    pane->DeleteLog();
    ASSERT_EQ(sink.questions.size(), 2);
    EXPECT_TRUE(sink.questions[1].contains(QStringLiteral("cannot be moved to the trash")));
    EXPECT_TRUE(sink.questions[1].contains(QStringLiteral("Delete it permanently?")));
    EXPECT_TRUE(Exists("ROOM_20100315_1430.logu"));

    // The sink now answers OK to both questions, so the file is deleted for good with no message.
    sink.answerOk = true;
    pane->setDeleteConfirmation([this](const QString& text) { return sink.Confirm(text); });
    pane->DeleteLog();
    EXPECT_FALSE(Exists("ROOM_20100315_1430.logu"));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(FileListPaneTest, DeleteKeyDeletesTheSelectedLogAfterTheQuestion)
{
    Create({"ROOM_20100315_1430.logu", "ROOM_20100316_0900.logu"});
    auto pane = MakePane();
    pane->show();
    const struct {
        const char* item;
        Qt::KeyboardModifiers modifiers;
        bool answer;
        int questions;  // asked by this key press
        bool gone;
    } cases[] = {
        {"ROOM_20100315_1430.logu", Qt::NoModifier, false, 1, false},
        {"ROOM", Qt::NoModifier, true, 0, false},
        {"Logger Files", Qt::NoModifier, true, 0, false},
        {"ROOM_20100315_1430.logu", Qt::ShiftModifier, true, 0, false},
        {"ROOM_20100315_1430.logu", Qt::NoModifier, true, 1, true},
    };
    // Delete acts only on a file item with no modifier. The group, the root and Shift+Delete ask
    // nothing, a declined question keeps the file, and the last case removes it.
    for (const auto& k : cases) {
        sink.questions.clear();
        sink.answerOk = k.answer;
        pane->tree()->setCurrentItem(Find(*pane, k.item));
        QTest::keyClick(pane->tree(), Qt::Key_Delete, k.modifiers);
        EXPECT_EQ(sink.questions.size(), k.questions) << k.item;
        EXPECT_EQ(!Exists("ROOM_20100315_1430.logu"), k.gone) << k.item;
    }
    // None of the key presses touches the other log.
    EXPECT_TRUE(Exists("ROOM_20100316_0900.logu"));
}

TEST(FileListPaneQuestionTest, WithoutAHostCancelIsTheDefault)
{
    OpenLogData data;
    CFileListPane pane(data.programFolder);
    FakeTrash trash;
    // No message sink and no confirmation callback are set here, so the question comes as a
    // QMessageBox.
    pane.setTrash(&trash);
    QTemporaryDir home;
    data.programFolder = home.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Logfiles")));
    QFile f(data.logFilePath(QStringLiteral("ROOM_1.logu")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(pane.PrepareFileMenu(QStringLiteral("ROOM_1.logu")));
    bool seen = false;
    guitest::WhenOpen<QMessageBox>([&seen](QMessageBox* box) {
        seen = true;
        // Cancel is the default button, so the Return that follows declines and the file stays.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        QTest::keyClick(box, Qt::Key_Return);
    });
    pane.DeleteLog();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QFile::exists(data.logFilePath(QStringLiteral("ROOM_1.logu"))));
}

}  // namespace
