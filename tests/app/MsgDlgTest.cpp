// The message dialog: answers, the progress use, late updates, line breaks and wrapping.
#include "app/CMsgDlg.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using guitest::WhenOpen;

// The five ways the tests end an open dialog; each case below maps one of them to a call or key
// press.
enum class Answer { OkButton, CancelButton, Escape, CloseBox, Enter };

// One row of the answer table, pairing a way of answering with the result the asking function must
// return.
struct AnswerCase {
    const char* what;  // also the test's name
    Answer answer;
    // Whether the asking function is expected to return true for this answer.
    bool yes;
};

// The fixture takes its answer from the AnswerCase values listed in the instantiation further
// down.
class MsgDlgAskOkCancelTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MsgDlgAskOkCancelTest, OnlyOkMeansYes)
{
    const AnswerCase& k = GetParam();
    // The handler is set up before the blocking call on the assertion below, so it gets the dialog
    // that call opens and answers it from there.
    WhenOpen<CMsgDlg>([&k](CMsgDlg* dlg) {
        switch (k.answer) {
        case Answer::OkButton: dlg->okButton()->click(); break;
        case Answer::CancelButton: dlg->cancelButton()->click(); break;
        case Answer::Escape: QTest::keyClick(dlg, Qt::Key_Escape); break;
        case Answer::CloseBox: dlg->close(); break;
        // Return goes to the dialog itself; with OK as the default button the expected result is
        // true.
        case Answer::Enter: QTest::keyClick(dlg, Qt::Key_Return); break;
        }
    });
    // The message text is only shown in the box; the result depends on the answer alone.
    EXPECT_EQ(CMsgDlg::AskOkCancel(nullptr, QStringLiteral("Are you sure to delete the log file ROOM_1.logu?")), k.yes)
        << k.what;
}

// Each instance is named after its `what` string, so these strings must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, MsgDlgAskOkCancelTest,
                         ::testing::Values(AnswerCase{"OkButton", Answer::OkButton, true},
                                           AnswerCase{"EnterPressesDefaultOk", Answer::Enter, true},
                                           AnswerCase{"CancelButton", Answer::CancelButton, false},
                                           AnswerCase{"Escape", Answer::Escape, false},
                                           AnswerCase{"CloseBox", Answer::CloseBox, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The question before something is destroyed: Return, Escape and the close
// box all keep it; only OK goes ahead.
TEST(MsgDlgTest, ConfirmationDefaultsToCancel)
{
    // The same five answers as the ordinary question, except that Enter now gives false because
    // Cancel is the default.
    const AnswerCase cases[] = {
        {"OkButton", Answer::OkButton, true},       {"EnterPressesDefaultCancel", Answer::Enter, false},
        {"CancelButton", Answer::CancelButton, false}, {"Escape", Answer::Escape, false},
        {"CloseBox", Answer::CloseBox, false},
    };
    // Each case opens and answers its own dialog in turn, so the checks inside run once per case.
    for (const AnswerCase& k : cases) {
        WhenOpen<CMsgDlg>([&k](CMsgDlg* dlg) {
            EXPECT_TRUE(dlg->cancelButton()->isDefault()) << k.what;
            EXPECT_FALSE(dlg->okButton()->isDefault()) << k.what;
            // The focus within the dialog, whether or not its window is active yet.
            EXPECT_EQ(dlg->focusWidget(), dlg->cancelButton()) << k.what;
            switch (k.answer) {
            case Answer::OkButton: dlg->okButton()->click(); break;
            case Answer::CancelButton: dlg->cancelButton()->click(); break;
            case Answer::Escape: QTest::keyClick(dlg, Qt::Key_Escape); break;
            case Answer::CloseBox: dlg->close(); break;
            // Return goes to whichever widget holds focus, which the checks above require to be
            // Cancel, so the key press acts on the focused default button.
            case Answer::Enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
            }
        });
        EXPECT_EQ(CMsgDlg::ConfirmOkCancel(nullptr, QStringLiteral("Are you sure to delete the log file ROOM_1.logu?")),
                  k.yes)
            << k.what;
    }
    // The ordinary question keeps OK as its default.
    WhenOpen<CMsgDlg>([](CMsgDlg* dlg) {
        EXPECT_TRUE(dlg->okButton()->isDefault());
        EXPECT_FALSE(dlg->cancelButton()->isDefault());
        dlg->cancelButton()->click();
    });
    // The result is not checked; this call only gives the handler above a dialog on which to check
    // the defaults.
    CMsgDlg::AskOkCancel(nullptr, QStringLiteral("Ok?"));
}

TEST(MsgDlgTest, OpensWithCaptionTextAndImageButtons)
{
    bool checked = false;
    WhenOpen<CMsgDlg>([&](CMsgDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tessaview U Messages"));
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("Hello"));
        EXPECT_TRUE(dlg->textBox()->isReadOnly());
        EXPECT_EQ(dlg->okButton()->iconSize(), QSize(24, 24));
        EXPECT_EQ(dlg->cancelButton()->iconSize(), QSize(24, 24));
        EXPECT_TRUE(dlg->okButton()->isEnabled());
        EXPECT_TRUE(dlg->cancelButton()->isEnabled());
        // While the dialog is shown, the shared pointer to the current message window points at
        // it.
        EXPECT_EQ(CMsgDlg::currentMessageWindow.data(), dlg);
        // This flag proves the handler ran; without it, a dialog that never opened would skip
        // every check and the test would still pass.
        checked = true;
        dlg->okButton()->click();
    });
    CMsgDlg::ShowMessage(nullptr, QStringLiteral("Hello"));
    EXPECT_TRUE(checked);
}

// RunProgress called without a cancel callback opens with both buttons disabled.
TEST(MsgDlgTest, ProgressStaysOpenUntilAnUpdateEnablesItsButtons)
{
    bool reachedEnd = false;
    WhenOpen<CMsgDlg>([&](CMsgDlg* dlg) {
        EXPECT_FALSE(dlg->okButton()->isEnabled());
        EXPECT_FALSE(dlg->cancelButton()->isEnabled());
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("Downloading..."));

        // Neither Escape, Enter nor the close box ends it while the operation runs.
        QTest::keyClick(dlg, Qt::Key_Escape);
        QTest::keyClick(dlg, Qt::Key_Return);
        dlg->close();
        // After the three attempts to close it, the dialog must still be showing.
        EXPECT_TRUE(dlg->isVisible());

        // Returns true because an open dialog took the text; false as the second argument keeps
        // the buttons disabled.
        EXPECT_TRUE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("512 bytes received."), false));
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("512 bytes received."));
        // The text is also kept in the shared string, not only in the text box.
        EXPECT_EQ(CMsgDlg::sharedMessageText, QStringLiteral("512 bytes received."));
        EXPECT_FALSE(dlg->okButton()->isEnabled());
        EXPECT_FALSE(dlg->cancelButton()->isEnabled());

        // Passing true marks the operation as finished: both buttons come on and the
        // buttonsEnabled flag is set.
        EXPECT_TRUE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("All the logs have been downloaded."), true));
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("All the logs have been downloaded."));
        EXPECT_TRUE(dlg->okButton()->isEnabled());
        EXPECT_TRUE(dlg->cancelButton()->isEnabled());
        EXPECT_TRUE(dlg->buttonsEnabled);
        reachedEnd = true;
        dlg->okButton()->click();
    });
    // The result is Ok because the handler pressed OK once the buttons were enabled.
    EXPECT_EQ(CMsgDlg::RunProgress(nullptr, QStringLiteral("Downloading...")), CMsgDlg::Ok);
    EXPECT_TRUE(reachedEnd);
}

// Passing a cancel callback is what makes the Cancel button usable while the operation runs.
TEST(MsgDlgTest, CancellableProgressShowsHowFarItIsAndAsksTheOperationToStop)
{
    int cancels = 0;
    bool reachedEnd = false;
    WhenOpen<CMsgDlg>([&](CMsgDlg* dlg) {
        // Only Cancel can be pressed while the download runs; Escape and the
        // close box still do not end it.
        EXPECT_FALSE(dlg->okButton()->isEnabled());
        EXPECT_TRUE(dlg->cancelButton()->isEnabled());
        QTest::keyClick(dlg, Qt::Key_Escape);
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());

        EXPECT_TRUE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("Downloading data from the logger:    512 bytes"),
                                                  false));
        EXPECT_TRUE(CMsgDlg::UpdateCurrentProgressLine(QStringLiteral("40 of 2000 records received")));
        // The line goes under the text box, which keeps the update's text.
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("Downloading data from the logger:    512 bytes"));
        EXPECT_TRUE(dlg->progressLine()->isVisible());
        EXPECT_EQ(dlg->progressLine()->text(), QStringLiteral("40 of 2000 records received"));
        // The progress line must sit above the buttons, so its bottom edge is at or above the OK
        // button's top edge.
        EXPECT_LE(dlg->progressLine()->geometry().bottom(), dlg->okButton()->geometry().top());

        // Cancel asks once and leaves the dialog open for the result.
        dlg->cancelButton()->click();
        dlg->cancelButton()->click();
        // Two clicks but one call: the first click disables Cancel, so the second reaches nothing.
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->cancelButton()->isEnabled());

        EXPECT_TRUE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("Only part of the logs could be downloaded."), true));
        EXPECT_EQ(dlg->textBox()->toPlainText(), QStringLiteral("Only part of the logs could be downloaded."));
        // The final update hides the progress line again, and both buttons come back on.
        EXPECT_FALSE(dlg->progressLine()->isVisible());
        EXPECT_TRUE(dlg->okButton()->isEnabled());
        EXPECT_TRUE(dlg->cancelButton()->isEnabled());
        reachedEnd = true;
        dlg->okButton()->click();
    });
    // Ok is still returned, because the dialog ended with OK after the final update; the earlier
    // Cancel only called the callback.
    EXPECT_EQ(CMsgDlg::RunProgress(nullptr, QStringLiteral("Downloading..."), [&] { ++cancels; }), CMsgDlg::Ok);
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(cancels, 1);
}

TEST(MsgDlgTest, UpdateAfterCloseReachesNothing)
{
    WhenOpen<CMsgDlg>([](CMsgDlg* dlg) { dlg->okButton()->click(); });
    CMsgDlg::ShowMessage(nullptr, QStringLiteral("Done."));
    // Once ShowMessage has returned, the shared pointer is null.
    EXPECT_TRUE(CMsgDlg::currentMessageWindow.isNull());
    EXPECT_FALSE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("late"), true));
    // The late text is still stored in the shared string even though no dialog received it.
    EXPECT_EQ(CMsgDlg::sharedMessageText, QStringLiteral("late"));

    // A dialog that is closed but not yet destroyed is not reached either.
    CMsgDlg kept;
    // Text set before exec is what the text box shows when the dialog opens.
    kept.messageText = QStringLiteral("kept");
    WhenOpen<CMsgDlg>([](CMsgDlg* dlg) { dlg->okButton()->click(); });
    kept.exec();
    EXPECT_FALSE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("later"), false));
    // The closed dialog kept its own text; the update went nowhere.
    EXPECT_EQ(kept.textBox()->toPlainText(), QStringLiteral("kept"));
}

TEST(MsgDlgTest, ProgressUnderANestedMessageStillGetsItsFinalUpdate)
{
    CMsgDlg* progress = nullptr;
    bool finalSeen = false;
    WhenOpen<CMsgDlg>([&](CMsgDlg* dlg) {
        // Kept so that the timer callback inside the nested handler can check and close the
        // progress dialog.
        progress = dlg;
        // A second message opens over the progress dialog and takes the updates…
        WhenOpen<CMsgDlg>(
            [&](CMsgDlg* nested) {
                EXPECT_EQ(CMsgDlg::currentMessageWindow.data(), nested);
                nested->okButton()->click();
                // …and once it is closed, the progress dialog gets them again.
                QTimer::singleShot(0, [&] {
                    EXPECT_EQ(CMsgDlg::currentMessageWindow.data(), progress);
                    // Returns true because the pointer has gone back to the progress dialog.
                    EXPECT_TRUE(CMsgDlg::UpdateCurrentMessage(QStringLiteral("Finished."), true));
                    EXPECT_EQ(progress->textBox()->toPlainText(), QStringLiteral("Finished."));
                    finalSeen = true;
                    progress->okButton()->click();
                });
            },
            dlg);
        // Opened with the progress dialog as its parent, and it blocks inside the progress
        // dialog's handler until OK is clicked.
        CMsgDlg::ShowMessage(dlg, QStringLiteral("A nested message."));
    });
    EXPECT_EQ(CMsgDlg::RunProgress(nullptr, QStringLiteral("Working...")), CMsgDlg::Ok);
    EXPECT_TRUE(finalSeen);
}

TEST(MsgDlgTest, LineBreaksAndWrapping)
{
    WhenOpen<CMsgDlg>([](CMsgDlg* dlg) {
        QPlainTextEdit* box = dlg->textBox();
        // The "\r\n" given below shows as a single "\n", leaving an empty first block before the
        // text, hence two blocks.
        EXPECT_EQ(box->toPlainText(), QStringLiteral("\nFailed to open logu file: invalid format."));
        EXPECT_EQ(box->blockCount(), 2);

        QString longText;
        // 40 copies of a 35-character sentence make one 1400-character line with no breaks.
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("All the logs have been downloaded. ");
        CMsgDlg::UpdateCurrentMessage(longText, true);
        // Lets the pending layout run, so the line count read next reflects the new text.
        QCoreApplication::processEvents();
        // The replacement has no line breaks, so the earlier empty block is gone.
        EXPECT_EQ(box->blockCount(), 1);
        EXPECT_GT(box->document()->firstBlock().layout()->lineCount(), 3) << "a long line wraps";
        // A scroll bar maximum above zero shows the wrapped text is taller than the box.
        EXPECT_GT(box->verticalScrollBar()->maximum(), 0) << "and can be scrolled";
        dlg->okButton()->click();
    });
    // Starts with a Windows line break, so the check on the text box shows how it is converted.
    CMsgDlg::ShowMessage(nullptr, QStringLiteral("\r\nFailed to open logu file: invalid format."));
}

}  // namespace
