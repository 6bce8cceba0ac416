// The query pane: reading and checking the date texts, the calendar popup, Escape.
#include "support/OpenLogData.h"
#include "panes/CDatePickerCombo.h"
#include "panes/CDatePickerDlg.h"
#include "support/GuiTestSupport.h"
#include "support/StoreFixtures.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// In English, then the request as it always read.
const QString DateMessage = QStringLiteral(
    "Please choose correct start and end dates before carrying on: each as YYYY-MM-DD or YYYYMMDD, the start not "
    "after the end.\n请选择正确的起始日期后再进行操作！");

// Exercises CDatePickerDlg, whose two CDatePickerCombo boxes hold the start and end texts. A query
// reads both texts into fromDate and toDate. When both are accepted and the start is not after the
// end, it emits queryRequested with the pair; otherwise it shows a critical message box with
// DateMessage. The fixture opens a fresh dialog on the test's store for each test, and Query runs
// one query by button or by Enter while a timer answers the modal box. Each combo opens a calendar
// popup placed under it instead of a list. The calendar starts on the day in the text, else the
// open log's first or last day, else today.
class DatePickerDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<CDatePickerDlg>(data->store);
        dlg->show();
        // Key clicks and popup geometry need a mapped window, so setup waits until the dialog is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }

    // Runs the query with the two texts and returns the message shown, if any.
    QString Query(const QString& from, const QString& to, bool byEnter = false)
    {
        dlg->fromCombo()->setEditText(from);
        dlg->toCombo()->setEditText(to);
        QString shown;
        // The message box is modal; answer it once it is up. When no box
        // comes, the query returns first and the watcher below is stopped.
        auto* watcher = new QTimer;
        // A 5 ms poll. A modal box runs its own event loop, which keeps firing this timer while
        // the click below is blocked in it.
        watcher->setInterval(5);
        QObject::connect(watcher, &QTimer::timeout, [&shown, watcher] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("VORNA Logger"));
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                shown = box->text();
                watcher->stop();
                // Accepting ends the box's event loop and lets the click return. The timer is
                // stopped first so a later tick does not look again.
                box->accept();
            }
        });
        watcher->start();
        if (byEnter) {
            dlg->toCombo()->setFocus();
            QTest::keyClick(dlg->toCombo(), Qt::Key_Return);
        } else {
            dlg->queryButton()->click();
        }
        // Deleted only after the query returns, so no timer carries over into the next case when
        // no box came.
        delete watcher;
        return shown;
    }

    std::unique_ptr<OpenLogData> data = std::make_unique<OpenLogData>();
    std::unique_ptr<CDatePickerDlg> dlg;
};

struct QueryCase {
    const char* what;
    const char* from;
    const char* to;
    int32_t fromDate, toDate;  // the numbers read
    bool runs;                 // queryRequested, else the date message
};

// Reading and accepting are separate steps. Slashes, seven digits and the no-pick text read as 0,
// while 10000000 is read into fromDate and still refused. fromDate and toDate keep what was read
// even when the query is refused.
TEST_F(DatePickerDlgTest, QueryButtonChecksBothTexts)
{
    const QueryCase cases[] = {
        {"a range", "20110308", "20110310", 20110308, 20110310, true},
        {"typed with dashes", "2011-03-08", "2011-03-10", 20110308, 20110310, true},
        {"one of each form", "2011-03-08", "20110310", 20110308, 20110310, true},
        {"dashes, start after end", "2011-03-11", "2011-03-10", 20110311, 20110310, false},
        {"slashes", "2011/03/08", "20110310", 0, 20110310, false},
        {"one day", "20110308", "20110308", 20110308, 20110308, true},
        {"eight nines keep everything to the end", "20110308", "99999999", 20110308, 99999999, true},
        {"8 characters with dashes read as 2011", "2011-3-8", "20110310", 2011, 20110310, false},
        {"the calendar's no-pick text", "Please pick date.", "20110310", 0, 20110310, false},
        {"start after end", "20110310", "20110308", 20110310, 20110308, false},
        {"nothing typed", "", "", 0, 0, false},
        {"10000000 is too small", "10000000", "20110310", 10000000, 20110310, false},
        {"seven digits", "2011030", "20110310", 0, 20110310, false},
    };
    for (const QueryCase& k : cases) {
        // A fresh spy for each case, so each case counts only its own signal.
        QSignalSpy requested(dlg.get(), &CDatePickerDlg::queryRequested);
        const QString message = Query(QString::fromUtf8(k.from), QString::fromUtf8(k.to));
        EXPECT_EQ(dlg->fromDate, k.fromDate) << k.what;
        EXPECT_EQ(dlg->toDate, k.toDate) << k.what;
        if (k.runs) {
            EXPECT_TRUE(message.isEmpty()) << k.what;
            ASSERT_EQ(requested.size(), 1) << k.what;
            // The signal carries the two numbers read, start first and end second.
            EXPECT_EQ(requested.first().at(0).toInt(), k.fromDate);
            EXPECT_EQ(requested.first().at(1).toInt(), k.toDate);
        } else {
            EXPECT_EQ(message, DateMessage) << k.what;
            EXPECT_EQ(requested.size(), 0) << k.what;
        }
        // The texts stay as they were.
        EXPECT_EQ(dlg->fromCombo()->currentText(), QString::fromUtf8(k.from));
    }
}

TEST_F(DatePickerDlgTest, EnterQueriesAndEscapeKeepsThePaneOpen)
{
    QSignalSpy requested(dlg.get(), &CDatePickerDlg::queryRequested);
    // Enter in the end combo runs the same check as the button. The combo's list stays empty,
    // although an editable QComboBox normally adds the typed text on Enter.
    EXPECT_TRUE(Query(QStringLiteral("20110308"), QStringLiteral("20110309"), true).isEmpty());
    EXPECT_EQ(requested.size(), 1);
    EXPECT_EQ(dlg->toCombo()->count(), 0) << "Enter adds nothing to the combo's list";

    // Escape is sent to the combo and then to the dialog, and close() is called too. The dialog is
    // still visible after all three.
    QTest::keyClick(dlg->fromCombo(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    // Query is the default button, which is why Enter in a combo runs the query.
    EXPECT_TRUE(dlg->queryButton()->isDefault());
    EXPECT_EQ(dlg->queryButton()->text(), QStringLiteral("Query"));
}

TEST(DatePickerComboTest, PickedTextAndPopupPlace)
{
    // The year is padded to four digits, so year 987 gives 09871231. A missing or invalid date
    // gives the no-pick text.
    EXPECT_EQ(CDatePickerCombo::PickedText(QDate(2011, 3, 8)), QStringLiteral("20110308"));
    EXPECT_EQ(CDatePickerCombo::PickedText(QDate(987, 12, 31)), QStringLiteral("09871231"));
    EXPECT_EQ(CDatePickerCombo::PickedText(std::nullopt), QStringLiteral("Please pick date."));
    EXPECT_EQ(CDatePickerCombo::PickedText(QDate()), QStringLiteral("Please pick date."));

    // Right edge on the combo's right edge, top on its bottom, 4 pixels larger.
    const QRect r = CDatePickerCombo::PopupRect(QRect(100, 50, 90, 22), QSize(200, 150));
    EXPECT_EQ(r, QRect(190 - 204, 72, 204, 154));
    EXPECT_EQ(r.right(), QRect(100, 50, 90, 22).right());
}

class DatePickerComboPopupTest : public DatePickerDlgTest {
protected:
    // Opens the calendar of a combo (the start combo unless told) and runs
    // action on its popup.
    void OnCalendar(std::function<void(QDialog*, QCalendarWidget*)> action, CDatePickerCombo* combo = nullptr)
    {
        if (!combo)
            combo = dlg->fromCombo();
        // The handler is set before showPopup and ran is checked after it, so the popup must have
        // opened and been handled by the time showPopup returns.
        bool ran = false;
        guitest::WhenOpen<QDialog>([&](QDialog* popup) {
            auto* calendar = popup->findChild<QCalendarWidget*>();
            ASSERT_NE(calendar, nullptr);
            EXPECT_FALSE(combo->view()->isVisible()) << "the combo's own list never shows";
            const QRect place(combo->mapToGlobal(QPoint(0, 0)), combo->size());
            EXPECT_EQ(popup->geometry().right(), place.right());
            // In global coordinates the top sits one below the combo's bottom row, the same rule
            // PopupRect follows.
            EXPECT_EQ(popup->geometry().top(), place.bottom() + 1);
            ran = true;
            action(popup, calendar);
        });
        combo->showPopup();
        EXPECT_TRUE(ran);
    }
};

TEST_F(DatePickerComboPopupTest, PickedDayGivesEightDigits)
{
    OnCalendar([](QDialog*, QCalendarWidget* calendar) {
        calendar->setSelectedDate(QDate(2011, 3, 8));
        // clicked is emitted by hand, as a mouse click on that day would.
        emit calendar->clicked(QDate(2011, 3, 8));
    });
    EXPECT_EQ(dlg->fromCombo()->currentText(), QStringLiteral("20110308"));
    // The picked text is left selected in the line edit, so the next typing replaces it.
    EXPECT_EQ(dlg->fromCombo()->lineEdit()->selectedText(), QStringLiteral("20110308"));

    // Opening again starts at that day; Enter on the selected day picks it.
    OnCalendar([](QDialog*, QCalendarWidget* calendar) {
        EXPECT_EQ(calendar->selectedDate(), QDate(2011, 3, 8));
        // Right moves the selection one day on and Return picks it, which gives the next day's
        // eight digits.
        QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Right);
        QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg->fromCombo()->currentText(), QStringLiteral("20110309"));
}

TEST_F(DatePickerComboPopupTest, CalendarsOpenOnTheOpenLogsFirstAndLastDay)
{
    // Three days of records, 2011-03-08 14:05:30 onwards, twelve hours apart.
    fixtures::FillStore(data->store, 1, 5, [](int, uint32_t i) { return float(i); }, "ROOM", "0123456789",
                        "20110308140530", 12 * 3600);
    const struct {
        const char* text;  // in the combo before the calendar opens
        bool start;        // the start combo, else the end combo
        QDate opensOn;
    } cases[] = {
        {"", true, QDate(2011, 3, 8)},
        {"", false, QDate(2011, 3, 10)},
        {"Please pick date.", false, QDate(2011, 3, 10)},
        {"20120101", true, QDate(2012, 1, 1)},  // a day in the box wins
        {"2012-02-03", false, QDate(2012, 2, 3)},  // typed with dashes
    };
    for (const auto& k : cases) {
        CDatePickerCombo* combo = k.start ? dlg->fromCombo() : dlg->toCombo();
        combo->setEditText(QString::fromLatin1(k.text));
        OnCalendar(
            [&](QDialog* popup, QCalendarWidget* calendar) {
                EXPECT_EQ(calendar->selectedDate(), k.opensOn) << k.text;
                EXPECT_EQ(calendar->yearShown(), k.opensOn.year()) << k.text;
                EXPECT_EQ(calendar->monthShown(), k.opensOn.month()) << k.text;
                popup->close();
            },
            combo);
    }

    // Without a log the calendar opens on today.
    data->store.recordCount = 0;
    // The box is cleared so that no day in it takes precedence over today.
    dlg->fromCombo()->setEditText(QString());
    OnCalendar([](QDialog* popup, QCalendarWidget* calendar) {
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
        popup->close();
    });
}

TEST_F(DatePickerDlgTest, EmptyFieldsShowTheFormat)
{
    for (CDatePickerCombo* combo : {dlg->fromCombo(), dlg->toCombo()})
        EXPECT_EQ(combo->lineEdit()->placeholderText(), QStringLiteral("YYYY-MM-DD"));
}

TEST_F(DatePickerDlgTest, FocusGoesIntoFrom)
{
    // Focus given to the dialog lands in the start combo.
    dlg->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(dlg->focusWidget(), dlg->fromCombo());
}

TEST_F(DatePickerComboPopupTest, ClosedWithoutPickAsksForADate)
{
    dlg->fromCombo()->setEditText(QStringLiteral("20110308"));
    // Closing without a pick replaces even a valid text with the no-pick text, which a query then
    // refuses, as in the query cases.
    OnCalendar([](QDialog* popup, QCalendarWidget*) { popup->close(); });
    EXPECT_EQ(dlg->fromCombo()->currentText(), QStringLiteral("Please pick date."));

    OnCalendar([](QDialog*, QCalendarWidget* calendar) {
        // Escape in the calendar's day grid also counts as closing without a pick.
        QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg->fromCombo()->currentText(), QStringLiteral("Please pick date."));
}

}  // namespace
