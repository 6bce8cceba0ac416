// Alarm limits in the main window: the dialog that edits them, the lines the
// chart, the BMP picture and the printed page draw for them, the Summary pane
// following the shown records, and a connected logger's thresholds becoming
// its limits unless the user chose others.
#include "AppTestEnv.h"
#include "ModalAnswerer.h"

#include "app/CAlarmLimitsDlg.h"
#include "app/CLoggerView.h"
#include "app/Commands.h"
#include "app/DemoLogger.h"
#include "chart/ChartLayout.h"
#include "chart/DrawChart.h"
#include "formats/BmpWriter.h"
#include "link/LinkSession.h"
#include "logdata/limits/LimitSettings.h"
#include "panes/CDataListPane.h"
#include "panes/CDatePickerDlg.h"
#include "panes/CSummaryPane.h"
#include "panes/RecordTableModel.h"
#include "support/TestPaths.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QDockWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using guitest::WaitUntil;

// The sample logs belong to this logger.
const QByteArray SampleId("0123456789");

// ---------------------------------------------------------------- the entries

TEST(AlarmLimitsParseTest, EntriesAreNumbersOrEmptyAndLowBelowHigh)
{
    // Only the third channel starts with a limit, a high of 7.0, so the final check can show that
    // a channel beyond the count shown keeps its old limit whatever its entry holds.
    LogLimits start;
    start.channel[2].high = 7.0;  // channel 3, not shown in the two-channel cases
    // Each case gives the low and high entries of three channels, how many channels the dialog
    // shows and the message expected. The accepted cases are all-empty entries, which mean no
    // limit, and entries with spaces around them. The refused ones are a comma decimal, inf, nan,
    // text, a low equal to its high (low must be strictly below), and an error on the third
    // channel, checked only with three channels shown.
    const struct {
        const char* low[3];
        const char* high[3];
        int channels;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {{"", "", ""}, {"", "", ""}, 2, nullptr},
        {{" 2.5 ", "-10", ""}, {"8", "", ""}, 2, nullptr},
        {{"", "", ""}, {"abc", "", ""}, 2, "CH1 High: \"abc\" is not a number."},
        {{"1", "x1", ""}, {"", "", ""}, 2, "CH2 Low: \"x1\" is not a number."},
        {{"2,5", "", ""}, {"", "", ""}, 2, "CH1 Low: \"2,5\" is not a number."},
        {{"", "", ""}, {"inf", "", ""}, 2, "CH1 High: \"inf\" is not a number."},
        {{"", "", ""}, {"nan", "", ""}, 2, "CH1 High: \"nan\" is not a number."},
        {{"8", "", ""}, {"8", "", ""}, 2, "CH1: the low limit must be below the high limit."},
        {{"", "90", ""}, {"", "20", ""}, 2, "CH2: the low limit must be below the high limit."},
        {{"", "", "bad"}, {"", "", ""}, 3, "CH3 Low: \"bad\" is not a number."},
    };
    // Every case parses from the same start. An accepted case only has to come back ok; a refused
    // one must give exactly the message listed.
    for (const auto& c : cases) {
        QString low[3], high[3];
        for (int i = 0; i < 3; ++i) {
            // fromLatin1 is enough here because every entry in the cases is plain ASCII.
            low[i] = QString::fromLatin1(c.low[i]);
            high[i] = QString::fromLatin1(c.high[i]);
        }
        const CAlarmLimitsDlg::Parsed p = CAlarmLimitsDlg::Parse(low, high, c.channels, start);
        if (!c.message) {
            // An unexpected refusal prints the dialog's own message, so the failure says which
            // entry was refused and why.
            EXPECT_TRUE(p.ok) << p.message.toStdString();
        } else {
            EXPECT_FALSE(p.ok) << c.message;
            EXPECT_EQ(p.message, QString::fromLatin1(c.message));
        }
    }

    // The third low entry, "99", lies outside the two channels shown, so Parse must ignore it.
    QString low[3] = {QStringLiteral(" 2.5 "), QStringLiteral("-10"), QStringLiteral("99")};
    QString high[3] = {QStringLiteral("8"), QString(), QString()};
    const CAlarmLimitsDlg::Parsed p = CAlarmLimitsDlg::Parse(low, high, 2, start);
    ASSERT_TRUE(p.ok);
    // " 2.5 " parsing to 2.5 shows the entry is trimmed before it is read as a number.
    EXPECT_EQ(p.limits.channel[0].low, 2.5);
    EXPECT_EQ(p.limits.channel[0].high, 8.0);
    EXPECT_EQ(p.limits.channel[1].low, -10.0);
    // An empty entry leaves that limit unset, which tests false here.
    EXPECT_FALSE(p.limits.channel[1].high);
    // The channel not shown keeps what it had, whatever its (hidden) entry says.
    EXPECT_FALSE(p.limits.channel[2].low);
    // The hidden channel's high of 7.0 comes through from start untouched.
    EXPECT_EQ(p.limits.channel[2].high, 7.0);
}

// ---------------------------------------------------------------- the rules

// A two-channel log in °F: temperature and humidity.
RuleChannels FahrenheitChannels()
{
    RuleChannels channels;
    channels.count = 2;
    // Kind 0 is the temperature channel and kind 1 the humidity channel. The refused cases below
    // show their ranges: -459.67 to 3276.7 for CH1 in F, and 0 to 100 for CH2 in %RH.
    channels.kind[0] = 0;
    channels.kind[1] = 1;
    channels.celsius = false;
    channels.unitText[0] = QStringLiteral("F");
    channels.unitText[1] = QStringLiteral("%RH");
    return channels;
}

// A refused set of rows gives one message naming the rule (counted from 1) and its field, the row
// counted from 0, the RuleField to put the focus on, and no rules at all.
TEST(AlarmRulesParseTest, RowsAreRulesThatFitTheChannelsOrAreRefusedByRowAndField)
{
    using Row = CAlarmLimitsDlg::RuleRowTexts;
    // Builds the texts of one table row as the dialog holds them; channel counts from 1, as in CH1
    // and CH2.
    const auto row = [](int channel, const char* direction, const char* value, const char* minutes,
                        const char* kind) {
        Row r;
        r.channel = channel;
        r.direction = QString::fromLatin1(direction);
        r.value = QString::fromLatin1(value);
        r.minutes = QString::fromLatin1(minutes);
        r.kind = QString::fromLatin1(kind);
        return r;
    };
    // The first case has a good first row and a bad second one, so the report is "Rule 2" and row
    // 1, and nothing is returned for the good row. The others cover an empty value, a delay that
    // is not a number, a negative delay, a value below CH1's range in F and a value above CH2's 0
    // to 100.
    const struct {
        std::vector<Row> rows;
        const char* message;
        int row;
        RuleField field;
    } refused[] = {
        {{row(1, "above", "46.4", "60", "cumulative"), row(1, "sideways", "40", "60", "consecutive")},
         "Rule 2, Direction: \"sideways\" is neither above nor below.", 1, RuleField::Direction},
        {{row(1, "above", "", "60", "consecutive")}, "Rule 1, Value: \"\" is not a number.", 0, RuleField::Value},
        {{row(1, "above", "40", "an hour", "consecutive")}, "Rule 1, Delay: \"an hour\" is not a number of minutes.", 0,
         RuleField::Minutes},
        {{row(1, "above", "40", "-1", "consecutive")},
         "Rule 1, Delay: -1 minutes is negative; a delay is 0 minutes or more.", 0, RuleField::Minutes},
        {{row(1, "below", "-500", "60", "consecutive")},
         "Rule 1, Value: -500 is outside the range of CH1 (F), -459.67 to 3276.7.", 0, RuleField::Value},
        {{row(2, "above", "101", "60", "consecutive")}, "Rule 1, Value: 101 is outside the range of CH2 (%RH), 0 to 100.",
         0, RuleField::Value},
    };
    // Each refusal must match the message, the row and the field, and must come with an empty rule
    // list, even where earlier rows were valid.
    for (const auto& c : refused) {
        const CAlarmLimitsDlg::RulesParsed p = CAlarmLimitsDlg::ParseRules(c.rows, FahrenheitChannels());
        EXPECT_FALSE(p.ok) << c.message;
        EXPECT_EQ(p.message, QString::fromLatin1(c.message));
        EXPECT_EQ(p.row, c.row) << c.message;
        EXPECT_EQ(p.field, c.field) << c.message;
        EXPECT_TRUE(p.rules.empty()) << c.message;
    }

    // A kept rule in °C shown in °F stays in °C while its value is untouched;
    // a typed value is in the log's unit; a humidity rule has no unit; a rule
    // given twice is kept once.
    AlarmRule kept;
    // A rule stored as 8 °C, 60 minutes, cumulative.
    kept.value = 8;
    kept.minutes = 60;
    kept.cumulative = true;
    kept.unit = 'C';
    // The row shows 46.4, which is 8 × 1.8 + 32 in °F. from and fromValue record what the row was
    // filled from, so while the value text still equals fromValue the parser hands back the stored
    // rule, still in °C.
    Row untouched = row(1, "above", "46.4", "60", "cumulative");
    untouched.from = kept;
    untouched.fromValue = QStringLiteral("46.4");
    // Changing the text to 50 makes a new rule, taken in the log's unit, F.
    Row edited = untouched;
    edited.value = QStringLiteral("50");
    const CAlarmLimitsDlg::RulesParsed p = CAlarmLimitsDlg::ParseRules(
        {untouched, edited, row(2, "Below", " 20 ", "0.5", "consecutive"), untouched}, FahrenheitChannels());
    ASSERT_TRUE(p.ok) << p.message.toStdString();
    QStringList keys;
    for (const AlarmRule& r : p.rules)
        keys << RuleKeyText(r);
    // A key reads channel:direction:value:minutes:kind, with the unit appended only for
    // temperature. The repeated row is dropped, and the rules keep the order of their first
    // appearance.
    EXPECT_EQ(keys, (QStringList{"1:above:8:60:cumulative:C", "1:above:50:60:cumulative:F",
                                 "2:below:20:0.5:consecutive"}));
}

// The kept rules are shown converted to °F, but on OK they come back exactly as stored.
TEST(AlarmRulesDialogTest, ShowsKeptRulesInTheLogsUnitAndOffersPresetsForTemperatureChannels)
{
    LogLimits start;
    // Preset 0 on channel 1 gives the three rules the table shows below: above 45, above 30 and
    // below -0.5, all in °C.
    start.rules = PresetRulesFor(RulePresets()[0], 1);
    // Setting only channel and value leaves the other fields at their defaults. The expected key
    // at the end shows these as above, 0 minutes, consecutive and no unit.
    AlarmRule other;  // on a channel the log does not show: kept as it is
    other.channel = 3;
    other.value = 5;
    start.rules.push_back(other);
    // The messageSink fails the test if the dialog shows any message at all.
    CAlarmLimitsDlg d(QStringLiteral("ROOM (0123456789)"), FahrenheitChannels(), start);
    d.messageSink = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
    QTableWidget* table = d.rulesTable();
    // Three rows, not four: the channel 3 rule is not shown, because the log has two channels, yet
    // it must survive OK.
    ASSERT_EQ(table->rowCount(), 3);
    const auto cell = [&](int r, int c) { return table->item(r, c)->text(); };
    const auto combo = [&](int r, int c) { return qobject_cast<QComboBox*>(table->cellWidget(r, c))->currentText(); };
    EXPECT_EQ(cell(0, CAlarmLimitsDlg::ValueColumn), QStringLiteral("113"));  // 45 °C
    EXPECT_EQ(cell(1, CAlarmLimitsDlg::ValueColumn), QStringLiteral("86"));   // 30 °C
    EXPECT_EQ(cell(2, CAlarmLimitsDlg::ValueColumn), QStringLiteral("31.1")); // −0.5 °C
    // The second preset rule keeps its 600 minutes and cumulative kind as stored.
    EXPECT_EQ(cell(1, CAlarmLimitsDlg::MinutesColumn), QStringLiteral("600"));
    EXPECT_EQ(combo(1, CAlarmLimitsDlg::KindColumn), QStringLiteral("cumulative"));
    EXPECT_EQ(combo(2, CAlarmLimitsDlg::DirectionColumn), QStringLiteral("below"));
    EXPECT_EQ(combo(2, CAlarmLimitsDlg::ChannelColumn), QStringLiteral("CH1 (F)"));

    // One temperature channel: the presets are offered by their names.
    QStringList presets;
    // The preset menu lists one action per preset, named as the presets are.
    for (QAction* a : d.presetsButton()->menu()->actions())
        presets << a->text();
    EXPECT_EQ(presets, (QStringList{QStringLiteral("WHO 30-day indicator"), QString::fromUtf8("Refrigerated 2\u20138 \u00b0C")}));
    // The second preset appends two rows: 8 °C shown as 46.4 and 2 °C as 35.6 (2 × 1.8 + 32).
    d.presetsButton()->menu()->actions()[1]->trigger();
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(cell(3, CAlarmLimitsDlg::ValueColumn), QStringLiteral("46.4"));
    EXPECT_EQ(cell(4, CAlarmLimitsDlg::ValueColumn), QStringLiteral("35.6"));

    // Remove the WHO cold rule; OK keeps every other rule as it was kept,
    // the channel 3 rule included.
    table->selectRow(2);
    d.removeRuleButton()->click();
    ASSERT_EQ(table->rowCount(), 4);
    // After OK, the untouched rows give back their °C values (45 and 30, not 113 and 86), and the
    // hidden channel 3 rule comes last.
    d.accept();
    QStringList keys;
    for (const AlarmRule& r : d.limits().rules)
        keys << RuleKeyText(r);
    EXPECT_EQ(keys, (QStringList{"1:above:45:60:consecutive:C", "1:above:30:600:cumulative:C",
                                 "1:above:8:60:cumulative:C", "1:below:2:60:cumulative:C", "3:above:5:0:consecutive"}));

    // A log with no temperature channel has no presets to offer.
    RuleChannels humidity = FahrenheitChannels();
    // Making the one channel humidity leaves no temperature channel, so the presets button is
    // disabled.
    humidity.kind[0] = 1;
    humidity.count = 1;
    CAlarmLimitsDlg h(QStringLiteral("ROOM"), humidity, LogLimits{});
    EXPECT_FALSE(h.presetsButton()->isEnabled());
}

// ---------------------------------------------------------------- the window

uint32_t BmpPixel(const QByteArray& bmp, int width, int height, int x, int y)
{
    // BMP rows are stored bottom-up, so row y sits at height - 1 - y, with two bytes per pixel,
    // low byte first. For height 500, y = 0 is the last stored row, at the header size plus 499
    // row lengths.
    const qsizetype at = BmpHeaderSize + BmpRowLength(width) * (height - 1 - y) + 2 * x;
    return uint8_t(bmp[at]) | uint32_t(uint8_t(bmp[at + 1])) << 8;
}

uint32_t Rgb555(QRgb c)
{
    // Keeps the top five bits of each colour, with red at bits 10 to 14. Pure red, 255, becomes 31
    // << 10 = 31744.
    return uint32_t(qRed(c) >> 3) << 10 | uint32_t(qGreen(c) >> 3) << 5 | uint32_t(qBlue(c) >> 3);
}

// The x of every dash pixel of a limit line, between the value axes' ticks.
std::vector<int> DashPixels(const ChartLayout& l)
{
    // The scan starts one pixel past an eighth of W12i from PL and stops an eighth short of PR. A
    // pixel is a dash pixel when its distance from PL, modulo dash + gap, is below dash. For
    // example, with a dash of 4 and a gap of 2, distances 0 to 3 are dash pixels and 4 to 5 are
    // gap.
    const LimitDash d = LimitDashFor(l);
    std::vector<int> xs;
    for (int x = l.PL + l.W12i / 8 + 1; x < l.PR - l.W12i / 8; ++x)
        if ((x - l.PL) % (d.dash + d.gap) < d.dash)
            xs.push_back(x);
    return xs;
}

class AlarmLimitsWindowTest : public apptest::StartedApp {
protected:
    void SetUp() override
    {
        apptest::StartedApp::SetUp();
        // Each test starts with no limits stored for the sample logger. false marks them as not
        // set by the user, which LoadLimits reports through its flag.
        SaveLimits(SampleId, LogLimits(), false);
    }

    // Runs "Alarm Limits..." and lets fill act on the open dialog.
    void EditLimits(const std::function<void(CAlarmLimitsDlg*)>& fill)
    {
        // WhenOpen runs fill once the modal dialog opens. opened catches a command that never
        // opened it, such as a disabled one.
        bool opened = false;
        guitest::WhenOpen<CAlarmLimitsDlg>([&](CAlarmLimitsDlg* d) {
            opened = true;
            fill(d);
        });
        frame->OnCommand(cmd::AlarmLimits);
        EXPECT_TRUE(opened);
    }

    // summary() is null while the pane has not been created, and Shown then gives an empty string.
    CSummaryPane* summary() const { return qobject_cast<CSummaryPane*>(frame->paneManager().paneWindow(pane::SummaryId)); }
    QString Shown(const char* group, const char* item) const
    {
        return summary() ? summary()->shownValue(QString::fromLatin1(group), QString::fromLatin1(item)) : QString();
    }
};

TEST_F(AlarmLimitsWindowTest, DialogRefusesBadEntriesThenSavesTheUsersLimits)
{
    Start(QString(), true);
    EXPECT_FALSE(frame->commandBars().action(cmd::AlarmLimits)->isEnabled()) << "no log, no logger to set limits for";
    LoadLog(2, 300);  // channel 1 from 10.0 to 13.0, channel 2 from 20.0 to 23.0
    ASSERT_TRUE(frame->commandBars().action(cmd::AlarmLimits)->isEnabled());

    // The first OK is refused on "12,5", and the second on a low of 22 against a high of 21. Each
    // refusal keeps the dialog open with the focus on the field at fault. Clearing the high entry
    // leaves a low limit only, which is accepted.
    EditLimits([&](CAlarmLimitsDlg* d) {
        EXPECT_TRUE(d->lowEdit(1)->text().isEmpty());
        d->highEdit(1)->setText(QStringLiteral("12,5"));
        d->accept();
        EXPECT_TRUE(d->isVisible()) << "a refused entry keeps the dialog open";
        EXPECT_EQ(d->focusWidget(), d->highEdit(1)) << "on the field to correct";
        d->highEdit(1)->setText(QStringLiteral("12.5"));
        d->lowEdit(2)->setText(QStringLiteral("22"));
        d->highEdit(2)->setText(QStringLiteral("21"));
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->lowEdit(2));
        d->highEdit(2)->clear();
        d->accept();
    });
    // messages holds each refusal shown, in order. The last OK adds none.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("CH1 High: \"12,5\" is not a number."),
                                     QStringLiteral("CH2: the low limit must be below the high limit.")}));

    bool userSet = false;
    // userSet is true because these limits came from the dialog.
    const LogLimits saved = LoadLimits(SampleId, &userSet);
    EXPECT_TRUE(userSet);
    EXPECT_FALSE(saved.channel[0].low);
    EXPECT_EQ(saved.channel[0].high, 12.5);
    EXPECT_EQ(saved.channel[1].low, 22.0);
    EXPECT_FALSE(saved.channel[1].high);

    // The dialog starts from the limits saved, and Cancel changes nothing.
    EditLimits([](CAlarmLimitsDlg* d) {
        // 22.0 is shown as "22", with no trailing decimals.
        EXPECT_EQ(d->highEdit(1)->text(), QStringLiteral("12.5"));
        EXPECT_EQ(d->lowEdit(2)->text(), QStringLiteral("22"));
        d->highEdit(1)->setText(QStringLiteral("99"));
        // Cancel drops the typed 99.
        d->reject();
    });
    EXPECT_EQ(LoadLimits(SampleId).channel[0].high, 12.5);
}

TEST_F(AlarmLimitsWindowTest, WindowBmpAndPageDrawTheSameLimitLines)
{
    Start(QString(), true);
    LoadLog(2, 300);
    CLoggerView* view = frame->view();
    // A fixed size lets ChartLayout::ForStore below work out the same layout as the view.
    // processEvents lets the resize and the repaint happen before the grab.
    view->setFixedSize(801, 500);
    QCoreApplication::processEvents();
    // The picture before any limit is set, used to find curve pixels and to check that nothing
    // else changed.
    const QImage plain = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

    EditLimits([](CAlarmLimitsDlg* d) {
        d->highEdit(1)->setText(QStringLiteral("12.5"));
        d->lowEdit(2)->setText(QStringLiteral("21"));
        d->accept();
    });
    QCoreApplication::processEvents();
    const QImage screen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const LogStore& store = app->data().store;
    // The layout is recomputed for the same rectangle. Both lines must lie inside the plot and on
    // different rows, so the two checks do not overlap.
    const ChartLayout l = ChartLayout::ForStore(QRect(0, 0, 801, 500), store);
    const int red = LimitLineY(l, store, 1, 12.5);
    const int blue = LimitLineY(l, store, 2, 21.0);
    ASSERT_GT(red, l.T);
    ASSERT_LT(blue, l.PB);
    ASSERT_NE(red, blue);
    // Every dash pixel that no curve crosses has the channel's colour.
    const auto underCurve = [&plain](int x, int y) {
        const QColor c(plain.pixel(x, y));
        return c != QColor(Qt::white) && c != QColor(208, 208, 208);
    };
    int dashes = 0;
    for (int x : DashPixels(l)) {
        if (!underCurve(x, red)) {
            // The channel 1 line must be pure red and the channel 2 line pure blue.
            EXPECT_EQ(QColor(screen.pixel(x, red)), QColor(255, 0, 0)) << x;
            ++dashes;
        }
        if (!underCurve(x, blue)) {
            EXPECT_EQ(QColor(screen.pixel(x, blue)), QColor(0, 0, 255)) << x;
            ++dashes;
        }
    }
    // More than 500 checked pixels across both lines, so the test cannot pass by skipping them
    // all.
    EXPECT_GT(dashes, 500);
    // Only those two rows changed.
    for (int y = 0; y < 500; ++y) {
        if (y == red || y == blue)
            continue;
        for (int x = 0; x < 801; ++x) {
            ASSERT_EQ(screen.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
        }
    }

    // The BMP picture has the same lines.
    const QString bmpPath = home.filePath(QStringLiteral("limits.bmp"));
    // The export dialog is answered with this path.
    dialogs.exportChoice = [&](const QString&) { return bmpPath; };
    frame->OnCommand(cmd::SaveBmp);
    const QByteArray bmp = apptest::ReadBytes(bmpPath);
    // The file has exactly the size of an 801 × 500 BMP, so the pixel offsets read below are
    // valid.
    ASSERT_EQ(bmp.size(), BmpFileSize(801, 500));
    // The whole plot width, gaps included, must match the screen after reducing it to five bits a
    // colour.
    for (int x = l.PL; x < l.PR; ++x) {
        EXPECT_EQ(BmpPixel(bmp, 801, 500, x, red), Rgb555(screen.pixel(x, red))) << x;
        EXPECT_EQ(BmpPixel(bmp, 801, 500, x, blue), Rgb555(screen.pixel(x, blue))) << x;
    }

    // So has the printed page, at the page's own rows.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home.filePath(QStringLiteral("page.pdf")));
    ReportPrinter& report = frame->reportPrinter();
    // The page is painted into an image the size of the printer's page, and its layout is worked
    // out for that rectangle.
    report.PreparePage(printer);
    QImage page(report.pageWidth(), report.pageHeight(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The inner scope ends the painter on the image before EndPrinting is called.
        ASSERT_TRUE(report.PrintPage(painter));
    }
    report.EndPrinting();
    const ChartLayout pl = ChartLayout::ForStore(QRect(0, 0, page.width(), page.height()), store);
    const int pageRed = LimitLineY(pl, store, 1, 12.5);
    ASSERT_GT(pageRed, 0);
    int redOnPage = 0;
    for (int x : DashPixels(pl))
        redOnPage += QColor(page.pixel(x, pageRed)) == QColor(255, 0, 0);
    // The curves cross the line here and there; most of its dashes show.
    EXPECT_GT(redOnPage, int(DashPixels(pl).size()) * 9 / 10);
}

TEST_F(AlarmLimitsWindowTest, RecordListColoursFollowTheLimits)
{
    Start(QString(), true);
    LoadLog(1, 14);  // channel 1: 10.0, 10.5, … 13.0, then again
    // Limits saved as the user's: low 10.5 and high 12.5 on channel 1. LimitsChanged then tells
    // the window.
    SaveLimits(SampleId, [] {
        LogLimits l;
        l.channel[0].low = 10.5;
        l.channel[0].high = 12.5;
        return l;
    }(), true);
    frame->LimitsChanged();
    frame->OnCommand(cmd::DataList);
    auto* list = qobject_cast<CDataListPane*>(frame->paneManager().paneWindow(pane::DataListId));
    ASSERT_NE(list, nullptr);
    RecordTableModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 14);
    // Column 3 holds channel 1's values. Blue marks a value below the low limit and red one above
    // the high; a value on a limit counts as within and has no colour.
    const auto colour = [model](int row) { return model->data(model->index(row, 3), Qt::ForegroundRole); };
    EXPECT_EQ(colour(0), QVariant(QColor(0, 0, 255)));  // 10.0 < 10.5
    EXPECT_FALSE(colour(1).isValid());                  // 10.5: on the limit is within
    EXPECT_FALSE(colour(5).isValid());                  // 12.5
    EXPECT_EQ(colour(6), QVariant(QColor(255, 0, 0)));  // 13.0 > 12.5
    EXPECT_FALSE(model->data(model->index(6, 0), Qt::ForegroundRole).isValid()) << "only the values are coloured";

    // New limits recolour the rows shown without filling them again.
    EditLimits([](CAlarmLimitsDlg* d) {
        // After clearing the low limit and setting the high to 11.2, 10.0 is uncoloured, 11.0 is
        // within and 11.5 is red.
        d->lowEdit(1)->clear();
        d->highEdit(1)->setText(QStringLiteral("11.2"));
        d->accept();
    });
    EXPECT_FALSE(colour(0).isValid());
    EXPECT_FALSE(colour(2).isValid());                  // 11.0
    EXPECT_EQ(colour(3), QVariant(QColor(255, 0, 0)));  // 11.5
}

TEST_F(AlarmLimitsWindowTest, SummaryFollowsZoomQueryAndLimits)
{
    Start(QString(), true);
    LoadLog(2, 300);
    frame->OnCommand(cmd::Summary);
    EXPECT_TRUE(OpenPanes().empty());
    EXPECT_TRUE(frame->paneManager().IsPaneOpen(pane::SummaryId));
    EXPECT_EQ(frame->paneManager().currentPane(), pane::Summary);
    ASSERT_NE(summary(), nullptr);
    // With no limit set, the high limit reads "not set" and there is no excursion count.
    EXPECT_EQ(Shown("Log", "Records"), QStringLiteral("300"));
    EXPECT_EQ(Shown("Log", "First record"), QStringLiteral("2011-03-08 14:05:30"));
    EXPECT_EQ(Shown("Log", "Interval"), QStringLiteral("00:01:00"));
    EXPECT_EQ(Shown("CH1 (C)", "MAX"), QStringLiteral("13.0"));
    EXPECT_EQ(Shown("CH1 (C)", "High limit"), QStringLiteral("not set"));
    EXPECT_EQ(Shown("CH1 (C)", "Excursions above"), QString());

    // A zoom: the pane shows the records kept.
    ZoomAcrossPlot(100, 300);
    const LogStore& store = app->data().store;
    ASSERT_LT(store.recordCount, 300u);
    EXPECT_TRUE(frame->paneManager().IsPaneOpen(pane::SummaryId));
    EXPECT_EQ(Shown("Log", "Records"), QString::number(store.recordCount));
    EXPECT_EQ(Shown("Log", "First record"),
              CSummaryPane::StampText(QByteArray(store.timestamp(0), TimestampLength)));

    // Limits: the excursions appear.
    EditLimits([](CAlarmLimitsDlg* d) {
        d->highEdit(1)->setText(QStringLiteral("12.5"));
        d->accept();
    });
    EXPECT_EQ(Shown("CH1 (C)", "High limit"), QStringLiteral("12.5"));
    EXPECT_FALSE(Shown("CH1 (C)", "Excursions above").isEmpty());
    // The excursion count shown is the one the pane worked out for channel 1.
    EXPECT_EQ(Shown("CH1 (C)", "Excursions above"),
              QString::number(summary()->summary().channel[0].excursionsAbove));

    // The whole log again.
    frame->OnCommand(cmd::OriginalView);
    EXPECT_EQ(Shown("Log", "Records"), QStringLiteral("300"));
}

TEST_F(AlarmLimitsWindowTest, RulesAreRefusedByFieldSavedAndShownInTheSummary)
{
    Start(QString(), true);
    LoadLog(2, 300);  // a minute apart; channel 1 runs 10, 10.5 … 13 and again, from 14:05:30
    frame->OnCommand(cmd::Summary);
    ASSERT_NE(summary(), nullptr);
    // With no rules, no "Alarm rules" group appears.
    EXPECT_EQ(summary()->tree()->findItems(QStringLiteral("Alarm rules"), Qt::MatchExactly).size(), 0)
        << "no rules, no rules group";

    EditLimits([&](CAlarmLimitsDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Alarm Rules"));
        // The preset fills rows 0 and 1, so the rule added next is row 2, shown as "Rule 3".
        d->presetsButton()->menu()->actions()[1]->trigger();  // Refrigerated 2–8 °C
        d->addRuleButton()->click();
        // The final false gives a consecutive rule, as the saved key shows. The -5 minute delay is
        // refused, and the focus goes to row 2's Minutes cell.
        d->SetRuleRow(2, 1, RuleDirection::Above, QStringLiteral("11.5"), QStringLiteral("-5"), false);
        d->accept();
        EXPECT_TRUE(d->isVisible()) << "a refused rule keeps the dialog open";
        EXPECT_EQ(d->rulesTable()->currentRow(), 2);
        EXPECT_EQ(d->rulesTable()->currentColumn(), int(CAlarmLimitsDlg::MinutesColumn)) << "on the field to correct";
        // On channel 2 (%RH), 150 lies outside 0 to 100, so the focus moves to the Value cell.
        d->SetRuleRow(2, 2, RuleDirection::Above, QStringLiteral("150"), QStringLiteral("2"), false);
        d->accept();
        EXPECT_EQ(d->rulesTable()->currentColumn(), int(CAlarmLimitsDlg::ValueColumn));
        d->SetRuleRow(2, 1, RuleDirection::Above, QStringLiteral("11.5"), QStringLiteral("2"), false);
        d->addRuleButton()->click();
        // true gives a cumulative rule, as its caption below shows.
        d->SetRuleRow(3, 1, RuleDirection::Above, QStringLiteral("12"), QStringLiteral("5"), true);
        d->accept();
    });
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Rule 3, Delay: -5 minutes is negative; a delay is 0 minutes or more."),
                                     QStringLiteral("Rule 3, Value: 150 is outside the range of CH2 (%RH), 0 to 100.")}));
    bool userSet = false;
    const LogLimits saved = LoadLimits(SampleId, &userSet);
    EXPECT_TRUE(userSet);
    // Four rules in all. The third carries the unit C because this log is in °C.
    ASSERT_EQ(saved.rules.size(), 4u);
    EXPECT_EQ(RuleKeyText(saved.rules[2]), QStringLiteral("1:above:11.5:2:consecutive:C"));

    // Above 11.5: runs of three records (12, 12.5, 13), the first ending at
    // record 6; above 12: two records in every seven, the sixth at record 20;
    // above 8: every record, the 61st at record 60.
    const auto rule = [&](const char* caption) {
        return summary()->shownValue(QStringLiteral("Alarm rules"), QString::fromUtf8(caption));
    };
    const QList<QTreeWidgetItem*> group = summary()->tree()->findItems(QStringLiteral("Alarm rules"), Qt::MatchExactly);
    ASSERT_EQ(group.size(), 1);
    ASSERT_EQ(group[0]->childCount(), 4);
    // Each rule: its caption, whether it was raised, then when, the time
    // beyond and the longest run beyond.
    const struct {
        const char* caption;
        const char* state;
        QStringList rows;
    } shown[] = {
        {"CH1 (C) above 8 for 60 min (cumulative)", "Raised",
         {"Raised at", "2011-03-08 15:05:30", "Time beyond", "05:00:00", "Longest run beyond", "05:00:00"}},
        {"CH1 (C) below 2 for 60 min (cumulative)", "Not raised",
         {"Time beyond", "00:00:00", "Longest run beyond", "00:00:00"}},
        // 300 records are 42 rounds of seven (three above 11.5 each) and six
        // more (two above): 128 records, a minute each.
        {"CH1 (C) above 11.5 for 2 min (consecutive)", "Raised",
         {"Raised at", "2011-03-08 14:11:30", "Time beyond", "02:08:00", "Longest run beyond", "00:03:00"}},
        {"CH1 (C) above 12 for 5 min (cumulative)", "Raised",
         {"Raised at", "2011-03-08 14:25:30", "Time beyond", "01:25:00", "Longest run beyond", "00:02:00"}},
    };
    // Checks each rule's caption, its state in column 1 (directly and through shownValue), and its
    // detail rows as caption-value pairs.
    for (int r = 0; r < 4; ++r) {
        const QTreeWidgetItem* item = group[0]->child(r);
        EXPECT_EQ(item->text(0), QString::fromUtf8(shown[r].caption));
        EXPECT_EQ(item->text(1), QString::fromUtf8(shown[r].state));
        EXPECT_EQ(rule(shown[r].caption), QString::fromUtf8(shown[r].state));
        QStringList rows;
        for (int k = 0; k < item->childCount(); ++k)
            rows << item->child(k)->text(0) << item->child(k)->text(1);
        EXPECT_EQ(rows, shown[r].rows) << shown[r].caption;
    }

    // The dialog starts from the rules saved.
    EditLimits([](CAlarmLimitsDlg* d) {
        // The dialog opens with the four rules saved, the third still showing 11.5 in the log's
        // own unit.
        EXPECT_EQ(d->rulesTable()->rowCount(), 4);
        EXPECT_EQ(d->rulesTable()->item(2, CAlarmLimitsDlg::ValueColumn)->text(), QStringLiteral("11.5"));
        d->reject();
    });
}

TEST_F(AlarmLimitsWindowTest, SummaryFollowsTheDateQuery)
{
    Start(QString(), true);
    // 72 records six hours apart from 2011-03-08 14:05:30: 18 days.
    auto log = std::make_unique<LogStore>();
    fixtures::FillStore(*log, 1, 72, [](int, uint32_t i) { return float(i % 5); }, "ROOM", "0123456789",
                        "20110308140530", 6 * 3600);
    const QString name = QStringLiteral("ROOM_20110326_0805.logu");
    {
        QFile f(logPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && WriteLogFile(f, *log));
    }
    // The log is written into the log folder and made the current one, so Reload reads this file.
    app->data().store.currentLogName = name;
    app->data().store.currentLogPath = logPath(name);
    ASSERT_TRUE(app->logFiles().Reload());
    frame->OnCommand(cmd::Summary);
    EXPECT_EQ(Shown("Log", "Records"), QStringLiteral("72"));
    EXPECT_EQ(Shown("Log", "Duration"), QStringLiteral("17 d 18:00:00"));

    frame->OnCommand(cmd::Query);
    auto* query = qobject_cast<CDatePickerDlg*>(frame->paneManager().paneWindow(pane::QueryId));
    ASSERT_NE(query, nullptr);
    // A one-day query for 2011-03-10 keeps the records at 02:05:30, 08:05:30, 14:05:30 and
    // 20:05:30: four, six hours apart.
    emit query->queryRequested(20110310, 20110310);
    EXPECT_EQ(Shown("Log", "Records"), QStringLiteral("4"));
    EXPECT_EQ(Shown("Log", "First record"), QStringLiteral("2011-03-10 02:05:30"));
    EXPECT_EQ(Shown("Log", "Last record"), QStringLiteral("2011-03-10 20:05:30"));
    EXPECT_EQ(Shown("Log", "Interval"), QStringLiteral("06:00:00"));
}

// ---------------------------------------------------------------- connecting

// The simulated logger of these tests: two channels, thresholds 0 … 30 on
// channel 1 and 20 … 80 on channel 2.
const QByteArray LoggerId("LAB0000042");

class ConnectLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::ClearProfile();
        // Without a pseudo-terminal the simulated logger cannot run, so the test is skipped.
        if (!apptest::PseudoTerminalAvailable())
            GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_TRUE(home.isValid());
        answerer = std::make_unique<apptest::ModalAnswerer>();
        QString why;
        ASSERT_TRUE(logger.Start(QString::fromLatin1(testpaths::simulator()),
                                 {QStringLiteral("--type"), QStringLiteral("1"), QStringLiteral("--id"),
                                  QString::fromLatin1(LoggerId), QStringLiteral("--until-stdin-closes")},
                                 &why))
            << why.toStdString();
        // The simulator's device is given as the port list the app searches.
        qputenv("TESSAVIEW_PORTS", logger.device().toLocal8Bit());
        app = std::make_unique<CLoggerApp>();
        apptest::ArchiveOfferMade(home.path());
        CLoggerApp::Options o;
        o.home = home.path();
        ASSERT_TRUE(app->InitInstance(o, false));
        frame = app->frame();
    }

    void TearDown() override
    {
        // The app goes before the simulator stops, and the variable is removed so later tests do
        // not see this port.
        app.reset();
        logger.Stop();
        answerer.reset();
        qunsetenv("TESSAVIEW_PORTS");
    }

    void Connect()
    {
        frame->commandBars().action(cmd::Connect)->trigger();
        // Waits until the link reports a connection, and fails if it never does.
        ASSERT_TRUE(WaitUntil([this] { return frame->linkController().link().connected(); }));
    }

    QTemporaryDir home;
    DemoLogger logger;
    std::unique_ptr<apptest::ModalAnswerer> answerer;
    std::unique_ptr<CLoggerApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(ConnectLimitsTest, ThresholdsBecomeTheLimitsOfANewLogger)
{
    Connect();
    // userSet starts true, so the check below shows that LoadLimits set it to false.
    bool userSet = true;
    const LogLimits l = LoadLimits(LoggerId, &userSet);
    EXPECT_FALSE(userSet);
    EXPECT_EQ(l.channel[0].low, 0.0);
    EXPECT_EQ(l.channel[0].high, 30.0);
    EXPECT_EQ(l.channel[1].low, 20.0);
    EXPECT_EQ(l.channel[1].high, 80.0);
    // The logger has no third channel, so that channel gets no limits.
    EXPECT_FALSE(l.channel[2].low || l.channel[2].high);
}

TEST_F(ConnectLimitsTest, ThresholdsReplaceEarlierThresholdsButNotTheUsersLimits)
{
    LogLimits earlier;
    earlier.channel[0].high = 5.0;
    earlier.rules = PresetRulesFor(RulePresets()[1], 1);
    // Earlier thresholds stored as not set by the user, along with preset rules.
    SaveLimits(LoggerId, earlier, false);
    Connect();
    // Connecting replaces the old thresholds with the logger's, but leaves the rules alone.
    EXPECT_EQ(LoadLimits(LoggerId).channel[0].high, 30.0);
    EXPECT_EQ(LoadLimits(LoggerId).rules, earlier.rules) << "the thresholds replace the limits, not the rules";
    frame->commandBars().action(cmd::Disconnect)->trigger();
    // Waits for the link to finish disconnecting before the next connect.
    ASSERT_TRUE(WaitUntil([this] { return !frame->linkController().link().pausing(); }));

    LogLimits chosen;
    chosen.channel[0].low = 2.0;
    chosen.channel[0].high = 8.0;
    // Limits chosen by the user survive the connect whole. Channel 2 stays without limits, though
    // the logger has thresholds for it.
    SaveLimits(LoggerId, chosen, true);
    Connect();
    bool userSet = false;
    const LogLimits l = LoadLimits(LoggerId, &userSet);
    EXPECT_TRUE(userSet);
    EXPECT_EQ(l.channel[0].low, 2.0);
    EXPECT_EQ(l.channel[0].high, 8.0);
    EXPECT_FALSE(l.channel[1].low || l.channel[1].high);
}

TEST_F(ConnectLimitsTest, SummaryShownAgainAfterConnectingShowsTheEmptiedLog)
{
    frame->show();
    QCoreApplication::processEvents();
    const QString sample = home.path() + QStringLiteral("/Logfiles/ROOM_20110308_1435.logu");
    ASSERT_TRUE(apptest::WriteSampleLog(sample, 2, 40));
    ASSERT_TRUE(app->logFiles().Open(sample));
    frame->OnCommand(cmd::Summary);
    auto* summary = qobject_cast<CSummaryPane*>(frame->paneManager().paneWindow(pane::SummaryId));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->summary().recordCount, 40u);
    Connect();
    // Connecting closes the Summary pane.
    EXPECT_FALSE(frame->paneManager().IsPaneOpen(pane::SummaryId));
    // Brought back by the window's own pane menu, not by a command.
    frame->paneManager().paneDock(pane::SummaryId)->show();
    QCoreApplication::processEvents();
    // Shown again, the pane shows the log emptied by the connect: no records, and a single notice.
    EXPECT_EQ(summary->summary().recordCount, 0u);
    ASSERT_EQ(summary->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(summary->tree()->topLevelItem(0)->text(0), QStringLiteral("No records are shown."));
}

}  // namespace
