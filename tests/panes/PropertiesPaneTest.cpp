// The setup pane: its items, the refill from the setup block, the user's edits, buttons and layout.
#include "panes/CPropertiesPane.h"

#include "link/LoggerConfig.h"
#include "panes/PropertyGrid.h"
#include "support/GridEditing.h"
#include "support/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using guitest::WaitUntil;
using guitest::WhenOpen;

using Kind = PropertyGrid::Kind;
using P = CPropertiesPane;

// Fixture that builds one pane over its own setup block, sized and shown so that layout and
// painting take place before each test body runs.
class PropertiesPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pane is built over the fixture's setupBlock, and tests change that block through
        // config() and then read it back. That is why setupBlock is declared before pane: it is
        // constructed first and destroyed after the pane.
        pane = std::make_unique<CPropertiesPane>(setupBlock);
        // A 240 by 620 pane is tall enough for every category to be laid out.
        // ResizingMovesTheChildren later resizes it and checks the layout rules.
        pane->resize(240, 620);
        pane->show();
    }

    PropertyGrid& grid() { return *pane->grid(); }
    LoggerConfig& config() { return setupBlock; }

    // Edits go through the grid's commit path, so the pane's own handler turns the text into
    // setup-block fields.
    void Commit(int id, const QString& text) { guitest::CommitGridItem(grid(), id, text); }

    // This is the block the pane fills its items from and writes the user's edits into. Each test
    // starts with a default-constructed block.
    LoggerConfig setupBlock;
    std::unique_ptr<CPropertiesPane> pane;
};

// Checks the categories in display order and, for every item, its id, caption, description, kind
// and list entries. It also checks each item's starting value and that the flat id list follows
// the category order.
TEST_F(PropertiesPaneTest, BuildsTheItemTableInOrder)
{
    // One expected item. The entries field is empty except for List items, which offer fixed
    // choices.
    struct Row {
        int id;
        const char* caption;
        const char* description;
        Kind kind;
        QStringList entries;
    };
    // The threshold ids run 101, 103, 102, 104 within their category, so display order is not id
    // order. The per-index id check below catches a swap.
    const std::vector<std::pair<const char*, std::vector<Row>>> expected = {
        {"Configuration",
         {{P::NameItem, "1. Name", "Logger Name", Kind::Text, {}},
          {P::TypeItem, "2. Type.", "", Kind::ReadOnly, {}},
          {P::ModelItem, "3. Model", "", Kind::ReadOnly, {}},
          {P::SerialItem, "4. Serial No.", "", Kind::Text, {}},
          {P::IntervalItem, "5. LOG Interval(s)", "2-43200", Kind::Integer, {}},
          {P::LogCountItem, "6. Log Count", "", Kind::ReadOnly, {}},
          {P::CapacityItem, "7. Memory Capacity", "", Kind::ReadOnly, {}},
          {P::UnitItem, "8. Temperature Unit", "", Kind::List, {"F", "C"}}}},
        {"Start Mode",
         {{P::StartModeItem, "1. Start Mode", "", Kind::List, {"No delay", "Delay", "Timer"}},
          {P::DelayItem, "2. Delay/Timer", "", Kind::Text, {}}}},
        {"Threshold",
         {{101, "1. Ch1 High", "", Kind::Text, {}},
          {103, "2. Ch1 Low", "", Kind::Text, {}},
          {102, "3. Ch2 High", "", Kind::Text, {}},
          {104, "4. Ch2 Low", "", Kind::Text, {}}}},
        {"Offset",
         {{2, "1. CH1 Offset", "", Kind::Text, {}},
          {3, "2. CH2 Offset", "", Kind::Text, {}},
          {4, "3. CH3 Offset", "", Kind::Text, {}}}},
    };
    ASSERT_EQ(grid().categoryCount(), int(expected.size()));
    QList<int> allIds;
    for (int c = 0; c < grid().categoryCount(); ++c) {
        const auto& [caption, rows] = expected[size_t(c)];
        EXPECT_EQ(grid().categoryCaption(c), caption);
        // Every category starts expanded.
        EXPECT_TRUE(grid().isCategoryExpanded(c)) << caption;
        const QList<int> ids = grid().categoryItems(c);
        ASSERT_EQ(ids.size(), qsizetype(rows.size())) << caption;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            EXPECT_EQ(ids[qsizetype(i)], row.id) << row.caption;
            EXPECT_EQ(grid().caption(row.id), row.caption);
            EXPECT_EQ(grid().description(row.id), row.description) << row.caption;
            EXPECT_EQ(grid().kind(row.id), row.kind) << row.caption;
            EXPECT_EQ(grid().entries(row.id), row.entries) << row.caption;
            // Empty at first; the number item shows its starting 0.
            EXPECT_EQ(grid().value(row.id), row.id == P::IntervalItem ? "0" : "") << row.caption;
            allIds.append(row.id);
        }
    }
    // itemIds() must equal the concatenation of every category's items, so no item sits outside a
    // category and none appears twice.
    EXPECT_EQ(grid().itemIds(), allIds);
}

// Fills every field of the setup block, refills the pane and checks how each value is shown. The
// refill must not emit itemValueChanged.
TEST_F(PropertiesPaneTest, ShowSetupValuesFormatsEveryField)
{
    LoggerConfig& c = config();
    // The serial is copied as exactly 10 bytes with no terminator, and so is the 6-byte model, so
    // the display must stop at the field width rather than at a zero.
    std::memcpy(c.loggerId, "0123456789", 10);
    std::strcpy(c.loggerName, "COLD ROOM 1");
    c.loggerType = 1;
    std::memcpy(c.model, "TH2006", 6);
    c.logInterval = 300;
    c.logCount = 1234;
    c.memoryCapacity = 43690;
    // Offsets are shown with one decimal: -1.0f becomes "-1.0", 2.37f rounds to "2.4" and 0.0f
    // becomes "0.0".
    c.channelOffset[0] = -1.0f;
    c.channelOffset[1] = 2.37f;
    c.channelOffset[2] = 0.0f;
    c.celsius = 1;
    c.alarmHigh1 = 30;
    c.alarmLow1 = -5;
    // int8_t(200) stores -56, so the pane reads the threshold as signed and shows "-56".
    c.alarmHigh2 = int8_t(200);
    c.alarmLow2 = -128;
    c.startMode = 1;
    c.startDelay = 3600;

    // The spy is attached before the refill so that any change signal emitted by ShowSetupValues
    // would be counted.
    QSignalSpy changes(&grid(), &PropertyGrid::itemValueChanged);
    pane->ShowSetupValues();
    const std::pair<int, const char*> shown[] = {
        {P::NameItem, "COLD ROOM 1"},
        {P::TypeItem, "Temperature and Humidity Logger"},
        {P::ModelItem, "TH2006"},
        {P::SerialItem, "0123456789"},
        {P::IntervalItem, "300"},
        {P::LogCountItem, "1234"},
        {P::CapacityItem, "43690"},
        {P::UnitItem, "C"},
        {P::Offset1Item, "-1.0"},
        {P::Offset2Item, "2.4"},
        {P::Offset3Item, "0.0"},
        {P::Ch1HighItem, "30"},
        {P::Ch1LowItem, "-5"},
        {P::Ch2HighItem, "-56"},
        {P::Ch2LowItem, "-128"},
        {P::StartModeItem, "Delay"},
        {P::DelayItem, "3600"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(grid().value(id), text) << grid().caption(id).toStdString();
    // Delivers any queued signal emissions before the count is checked, so a deferred emission
    // cannot slip past the check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changes.count(), 0) << "a refill is not an edit";
}

// Runs several type, unit and start-mode codes through one refill each, reusing the same pane and
// block.
TEST_F(PropertiesPaneTest, ShowSetupValuesNamesTypesUnitsAndStartModes)
{
    struct Case {
        uint8_t type, celsius, startMode;
        const char *typeName, *unit, *mode;
    };
    // In these cases any nonzero celsius (5, 1) shows "C" and 0 shows "F". Type 9 falls back to
    // the plain "Logger" name.
    const Case cases[] = {
        {2, 0, 0, "Temperature Logger", "F", "No delay"},
        {3, 5, 2, "Dual-Temperature Logger", "C", "Timer"},
        {9, 1, 1, "Logger", "C", "Delay"},
        // A start mode without a name shows its number, not a neighbour's text.
        {1, 0, 3, "Temperature and Humidity Logger", "F", "3"},
        {1, 0, 255, "Temperature and Humidity Logger", "F", "255"},
    };
    for (const Case& k : cases) {
        config().loggerType = k.type;
        config().celsius = k.celsius;
        config().startMode = k.startMode;
        config().alarmLow2 = 7;
        pane->ShowSetupValues();
        EXPECT_EQ(grid().value(P::TypeItem), k.typeName) << int(k.type);
        EXPECT_EQ(grid().value(P::UnitItem), k.unit) << int(k.celsius);
        EXPECT_EQ(grid().value(P::StartModeItem), k.mode) << int(k.startMode);
    }
}

TEST_F(PropertiesPaneTest, FullNameAndSerialAreShownWhole)
{
    // The refill shows all 24 characters here, although an edit stores only 16 (see the first
    // conversion case).
    std::memcpy(config().loggerName, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);  // 24 characters, then the zero
    std::memcpy(config().loggerId, "AB12CD34EF", 10);
    pane->ShowSetupValues();
    EXPECT_EQ(grid().value(P::NameItem), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(grid().value(P::SerialItem), "AB12CD34EF");
}

// One edit case. It says what is typed into which item, an optional setup before the commit, a
// check on the setup block afterwards and, optionally, what a fresh refill from the block must
// show.
struct EditCase {
    const char* what;
    int id;
    const char* typed;
    std::function<void(LoggerConfig&)> before;  // may be empty
    std::function<void(const LoggerConfig&)> check;
    const char* shownAfterRefill;  // nullptr: the item is not refilled from what was stored
};

class PaneEditTest : public PropertiesPaneTest, public ::testing::WithParamInterface<EditCase> {};

// Each case is checked in three steps: commit the text, check the block, then check that the grid
// still shows the raw text. When a refill value is given, a refill must show that stored form.
TEST_P(PaneEditTest, CommitGoesIntoTheSetupBlock)
{
    const EditCase& k = GetParam();
    if (k.before)
        k.before(config());
    Commit(k.id, k.typed);
    k.check(config());
    EXPECT_EQ(grid().value(k.id), k.typed) << "the grid keeps what the user typed";
    // The refill shows the stored value rather than the typed one, for example "2.37" is stored as
    // 2.37f but shown as "2.4", and "  3600s" comes back as "3600".
    if (k.shownAfterRefill) {
        pane->ShowSetupValues();
        EXPECT_EQ(grid().value(k.id), k.shownAfterRefill);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, PaneEditTest,
    ::testing::Values(
        EditCase{"name keeps 16 of 20", P::NameItem, "ABCDEFGHIJKLMNOPQRST", nullptr,
                 [](const LoggerConfig& c) {
                     // Twenty typed characters keep only the first 16. Bytes 16 through 24 must
                     // then all be zero, so nothing from the typed text is left after the kept
                     // prefix.
                     EXPECT_STREQ(c.loggerName, "ABCDEFGHIJKLMNOP");
                     for (int i = 16; i < 25; ++i)
                         EXPECT_EQ(c.loggerName[i], 0) << i;
                 },
                 "ABCDEFGHIJKLMNOP"},
        EditCase{"serial of 12 keeps 10", P::SerialItem, "SN1234567890", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(std::memcmp(c.loggerId, "SN12345678", 10), 0); },
                 "SN12345678"},
        EditCase{"interval", P::IntervalItem, "600", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.logInterval, 600u); }, "600"},
        EditCase{"interval below 2 is kept", P::IntervalItem, "1", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.logInterval, 1u); }, "1"},
        EditCase{"unit F", P::UnitItem, "F", [](LoggerConfig& c) { c.celsius = 1; },
                 [](const LoggerConfig& c) { EXPECT_EQ(c.celsius, 0); }, "F"},
        EditCase{"unit C", P::UnitItem, "C", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.celsius, 1); }, "C"},
        EditCase{"start Timer", P::StartModeItem, "Timer", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.startMode, 2); }, "Timer"},
        EditCase{"start Delay", P::StartModeItem, "Delay", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.startMode, 1); }, "Delay"},
        EditCase{"start No delay", P::StartModeItem, "No delay", [](LoggerConfig& c) { c.startMode = 2; },
                 [](const LoggerConfig& c) { EXPECT_EQ(c.startMode, 0); }, "No delay"},
        EditCase{"delay", P::DelayItem, "  3600s", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.startDelay, 3600); }, "3600"},
        EditCase{"ch1 low", P::Ch1LowItem, "-20", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.alarmLow1, -20); }, "-20"},
        EditCase{"ch2 high", P::Ch2HighItem, "85", nullptr,
                 [](const LoggerConfig& c) { EXPECT_EQ(c.alarmHigh2, 85); }, "85"},
        EditCase{"offset 1", P::Offset1Item, "-1.25", nullptr,
                 [](const LoggerConfig& c) { EXPECT_FLOAT_EQ(c.channelOffset[0], -1.25f); }, nullptr},
        EditCase{"offset 2", P::Offset2Item, "0.7", nullptr,
                 [](const LoggerConfig& c) { EXPECT_FLOAT_EQ(c.channelOffset[1], 0.7f); }, "0.7"},
        EditCase{"offset 3", P::Offset3Item, "2.37", nullptr,
                 [](const LoggerConfig& c) { EXPECT_FLOAT_EQ(c.channelOffset[2], 2.37f); }, "2.4"}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        // Test parameter names may only hold letters, digits and underscores, so every other
        // character of the description, such as spaces, becomes '_'. For example "unit F" becomes
        // "unit_F".
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Commits to one threshold and one offset and checks that the neighbouring thresholds, offsets and
// the serial keep their values.
TEST_F(PropertiesPaneTest, EditsTouchOnlyTheirOwnField)
{
    std::memcpy(config().loggerId, "0123456789", 10);
    config().alarmHigh1 = 11;
    config().alarmLow1 = 12;
    config().alarmHigh2 = 13;
    config().alarmLow2 = 14;
    // The four thresholds start at distinct values 11 to 14, so a write landing in the wrong field
    // would show up.
    Commit(P::Ch2HighItem, "50");
    EXPECT_EQ(config().alarmHigh1, 11);
    EXPECT_EQ(config().alarmLow1, 12);
    EXPECT_EQ(config().alarmHigh2, 50);
    EXPECT_EQ(config().alarmLow2, 14);
    Commit(P::Offset2Item, "1.5");
    EXPECT_FLOAT_EQ(config().channelOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(config().channelOffset[1], 1.5f);
    EXPECT_FLOAT_EQ(config().channelOffset[2], 0.0f);
    // The offset commit must not touch the serial bytes, which were set before either commit.
    EXPECT_EQ(std::memcmp(config().loggerId, "0123456789", 10), 0);
}

// Edits that do not fit: the message names the field and its range, the
// setup block keeps its value and the item shows that value again.
struct RefusedCase {
    // The test name suffix, built the same way as for the edit cases.
    const char* what;
    int id;
    const char* typed;
    // What the item must show after the refusal: the value already in the block, not the typed
    // text.
    const char* shownAfter;
    // The exact text the message box must show.
    const char* message;
};

class PaneRefusalTest : public PropertiesPaneTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each case commits a value the pane refuses. The test checks the message, that the item reverts,
// and that the watched fields of the block are unchanged.
TEST_P(PaneRefusalTest, RefusesWithTheRangeAndKeepsTheValue)
{
    const RefusedCase& k = GetParam();
    LoggerConfig& c = config();
    std::memcpy(c.loggerId, "0123456789", 10);
    c.alarmHigh1 = 30;
    c.alarmLow1 = -5;
    c.alarmLow2 = 12;
    c.channelOffset[0] = -1.0f;
    c.startDelay = 9;
    c.logInterval = 300;
    // The block is refilled first so that the reverted item has a known value to show again.
    pane->ShowSetupValues();
    // A copy of the block taken before the commit, compared field by field afterwards.
    const LoggerConfig before = c;

    QString shown;
    // The handler is registered before Commit because the message box is modal and would otherwise
    // block the test. It records the text, checks the title and presses OK to close the box.
    WhenOpen<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        EXPECT_EQ(box->windowTitle(), "VORNA Logger");
        box->button(QMessageBox::Ok)->click();
    });
    Commit(k.id, k.typed);
    // The message may arrive after Commit returns, so the test waits until the handler has
    // recorded some text.
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); })) << k.what;
    EXPECT_EQ(shown.toStdString(), k.message);
    EXPECT_EQ(grid().value(k.id), k.shownAfter) << k.what;
    EXPECT_EQ(std::memcmp(c.loggerId, before.loggerId, 10), 0);
    EXPECT_EQ(c.alarmHigh1, before.alarmHigh1);
    EXPECT_EQ(c.alarmLow2, before.alarmLow2);
    EXPECT_EQ(c.channelOffset[0], before.channelOffset[0]);
    EXPECT_EQ(c.startDelay, before.startDelay);
    EXPECT_EQ(c.logInterval, before.logInterval);
}

// Thresholds must fit a signed byte (-128 to 127). Offsets must fit -3276.8 to 3276.7, and 1e39 is
// refused along with 5000. The delay takes any int, and the interval refuses negatives. A
// nine-character serial gets the synchronize message instead of a range message.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, PaneRefusalTest,
    ::testing::Values(
        RefusedCase{"threshold 300", P::Ch1HighItem, "300", "30",
                    "Ch1 High must be a whole number from -128 to 127; \"300\" was not taken."},
        RefusedCase{"threshold 200", P::Ch1HighItem, "200", "30",
                    "Ch1 High must be a whole number from -128 to 127; \"200\" was not taken."},
        RefusedCase{"threshold without digits", P::Ch2LowItem, "low", "12",
                    "Ch2 Low must be a whole number from -128 to 127; \"low\" was not taken."},
        RefusedCase{"offset beyond the int16 of tenths", P::Offset1Item, "5000", "-1.0",
                    "CH1 Offset must be a number from -3276.8 to 3276.7; \"5000\" was not taken."},
        RefusedCase{"offset not finite", P::Offset1Item, "1e39", "-1.0",
                    "CH1 Offset must be a number from -3276.8 to 3276.7; \"1e39\" was not taken."},
        RefusedCase{"delay without digits", P::DelayItem, "soon", "9",
                    "Delay/Timer must be a whole number from -2147483648 to 2147483647; \"soon\" was not taken."},
        RefusedCase{"negative interval", P::IntervalItem, "-5", "300",
                    "LOG Interval(s) must be a whole number from 0 to 2147483647; \"-5\" was not taken."},
        RefusedCase{"short serial number", P::SerialItem, "123456789", "0123456789",
                    "Failed to synchronize configuration to the logger: The SN must includes 10 characters."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// After a fill, ClearSetupValues leaves every item empty except the interval, which goes back to
// "0", the same starting state that BuildsTheItemTableInOrder checks.
TEST_F(PropertiesPaneTest, ClearSetupValuesEmptiesEveryItem)
{
    std::strcpy(config().loggerName, "COLD ROOM 1");
    config().logInterval = 300;
    config().channelOffset[0] = 1.5f;
    pane->ShowSetupValues();
    pane->ClearSetupValues();
    for (int id : grid().itemIds())
        EXPECT_EQ(grid().value(id), id == P::IntervalItem ? "0" : "") << grid().caption(id).toStdString();
}

// editItem returns false for each ReadOnly item from the item table.
TEST_F(PropertiesPaneTest, ReadOnlyItemsCannotBeEdited)
{
    for (int id : {P::TypeItem, P::ModelItem, P::LogCountItem, P::CapacityItem})
        EXPECT_FALSE(grid().editItem(id)) << id;
}

// A serial shorter than 10 characters is refused with a plain message box that has no icon and
// only an OK button. The stored serial is kept, and a later full serial is taken without any
// message.
TEST_F(PropertiesPaneTest, ShortSerialNumberShowsTheMessageAndKeepsTheIdentity)
{
    std::memcpy(config().loggerId, "0123456789", 10);
    bool seen = false;
    WhenOpen<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "VORNA Logger");
        EXPECT_EQ(box->text(),
                  "Failed to synchronize configuration to the logger: The SN must includes 10 characters.");
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    Commit(P::SerialItem, "123456789");
    ASSERT_TRUE(WaitUntil([&] { return seen; }));
    // The identity stays, and the item shows it again: a write never sends
    // ten zero bytes.
    EXPECT_EQ(std::memcmp(config().loggerId, "0123456789", 10), 0);
    EXPECT_EQ(grid().value(P::SerialItem), "0123456789");

    // A full serial number afterwards is taken again, without a message.
    Commit(P::SerialItem, "9876543210");
    // A 10-character serial is stored as given.
    EXPECT_EQ(std::memcmp(config().loggerId, "9876543210", 10), 0);
    // No modal widget may be open, which shows that the valid serial raised no message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// All three logger buttons start disabled and are enabled or disabled together by
// EnableLoggerButtons. Commits still reach the setup block while the buttons are off.
TEST_F(PropertiesPaneTest, ButtonsStartDisabledAndEnableTogether)
{
    QToolButton* buttons[] = {pane->readButton(), pane->writeButton(), pane->clockButton()};
    for (QToolButton* b : buttons)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    pane->EnableLoggerButtons(true);
    for (QToolButton* b : buttons)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    pane->EnableLoggerButtons(false);
    for (QToolButton* b : buttons)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Edits still go into the setup block with the buttons disabled.
    Commit(P::IntervalItem, "60");
    EXPECT_EQ(config().logInterval, 60u);
}

// Checks each button's tooltip and the signal it emits. The spies count across the whole loop, so
// each row holds running totals: read, then read plus write, then all three at one.
TEST_F(PropertiesPaneTest, EachButtonHasItsTipAndSignal)
{
    QSignalSpy read(pane.get(), &CPropertiesPane::readSetupRequested);
    QSignalSpy write(pane.get(), &CPropertiesPane::writeSetupRequested);
    QSignalSpy clock(pane.get(), &CPropertiesPane::setClockRequested);
    struct Case {
        QToolButton* button;
        const char* tip;
        int read, write, clock;
    };
    const Case cases[] = {
        {pane->readButton(), "Get setup information from logger.", 1, 0, 0},
        {pane->writeButton(), "Synchronize setup information to logger.", 1, 1, 0},
        {pane->clockButton(), "Synchronize computer time to logger.", 1, 1, 1},
    };
    // Disabled buttons emit nothing.
    for (const Case& k : cases)
        QTest::mouseClick(k.button, Qt::LeftButton);
    // Clicking while disabled must leave all three spies at zero.
    EXPECT_EQ(read.count() + write.count() + clock.count(), 0);

    pane->EnableLoggerButtons(true);
    for (const Case& k : cases) {
        EXPECT_EQ(k.button->toolTip(), k.tip);
        QTest::mouseClick(k.button, Qt::LeftButton);
        EXPECT_EQ(read.count(), k.read) << k.tip;
        EXPECT_EQ(write.count(), k.write) << k.tip;
        EXPECT_EQ(clock.count(), k.clock) << k.tip;
    }
}

// Shows the write button's tooltip and finds the visible tip widget by class name. It checks a
// pixel near the left edge at half height against the pale green colour and checks that the text
// colour is black. The grabbed image is saved to the temp directory.
TEST_F(PropertiesPaneTest, TipsAreBlackOnPaleGreen)
{
    pane->EnableLoggerButtons(true);
    QToolButton* button = pane->writeButton();
    QToolTip::showText(button->mapToGlobal(button->rect().center()), button->toolTip(), button);
    QWidget* tip = nullptr;
    // The tooltip appears asynchronously, so the test polls the top-level widgets until a visible
    // tip label shows up.
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        return tip != nullptr;
    }));
    const QImage image = tip->grab().toImage();
    image.save(QDir::temp().filePath("tessaview-setup-tip.png"));
    EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(225, 245, 225));
    EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(Qt::black));
    QToolTip::hideText();
}

// LayoutFor is tested without a widget. The cases fit read at w/9, write at 3*(w/9) and clock at
// 7*(w/9) with integer division. For w=250 that gives 27, 81 and 189, and for w=8 all three are at
// 0.
TEST(PropertiesPaneLayout, FollowsThePaneSize)
{
    struct Case {
        int w, h;
        int readX, writeX, clockX, description;
    };
    // The description heights fit h/5 with a floor of 10: 300 gives 60, 55 gives 11, and 54 or
    // lower gives 10.
    const Case cases[] = {
        {90, 300, 10, 30, 70, 60},
        {90, 40, 10, 30, 70, 10},
        {200, 600, 22, 66, 154, 120},
        {8, 49, 0, 0, 0, 10},   // narrower than 9: every button at 0
        {250, 51, 27, 81, 189, 10},
        {250, 54, 27, 81, 189, 10},
        {250, 55, 27, 81, 189, 11},
    };
    for (const Case& k : cases) {
        // Buttons are always 29 by 29 at y=5. The grid starts at (2, 39), and its height does not
        // go below zero when the pane is shorter than 39.
        const CPropertiesPane::Layout layout = CPropertiesPane::LayoutFor(k.w, k.h);
        EXPECT_EQ(layout.readButton, QRect(k.readX, 5, 29, 29)) << k.w;
        EXPECT_EQ(layout.writeButton, QRect(k.writeX, 5, 29, 29)) << k.w;
        EXPECT_EQ(layout.clockButton, QRect(k.clockX, 5, 29, 29)) << k.w;
        EXPECT_EQ(layout.descriptionHeight, k.description) << k.h;
        // The grid sits below the buttons and ends at the pane's edges.
        EXPECT_EQ(layout.grid, QRect(2, 39, k.w - 2, std::max(0, k.h - 39))) << k.w << "x" << k.h;
    }
}

// Resizing the shown pane must apply the same geometry as LayoutFor. At 90 by 300 the grid is 88
// wide (90-2) and 261 high (300-39).
TEST_F(PropertiesPaneTest, ResizingMovesTheChildren)
{
    pane->resize(90, 300);
    // Delivers the resize event so the children are moved before their geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->readButton()->geometry(), QRect(10, 5, 29, 29));
    EXPECT_EQ(pane->writeButton()->geometry(), QRect(30, 5, 29, 29));
    EXPECT_EQ(pane->clockButton()->geometry(), QRect(70, 5, 29, 29));
    EXPECT_EQ(grid().geometry(), QRect(2, 39, 88, 261));
    EXPECT_EQ(grid().descriptionHeight(), 60);

    pane->resize(90, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().descriptionHeight(), 10);
}

// Focus given to the pane must end up on the grid or one of its children, through the focus proxy.
TEST_F(PropertiesPaneTest, FocusPassesToTheGrid)
{
    EXPECT_EQ(pane->focusProxy(), pane->grid());
    pane->activateWindow();
    // Focus only moves inside an active window, so the test waits for activation before calling
    // setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    pane->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(pane->grid()->isAncestorOf(focus));
}

// Renders a filled, selected grid to an image, saved to the temp directory. It then counts pixels
// darker than gray level 96 from y=45 down, which is below the buttons and the grid's top edge at
// 39.
TEST_F(PropertiesPaneTest, RendersTheFilledGrid)
{
    std::strcpy(config().loggerName, "COLD ROOM 1");
    std::memcpy(config().loggerId, "0123456789", 10);
    std::memcpy(config().model, "TH2006", 6);
    config().loggerType = 1;
    config().logInterval = 300;
    config().celsius = 1;
    pane->resize(240, 560);
    pane->EnableLoggerButtons(true);
    // Selecting the interval item before the refill checks that a selected row is also drawn with
    // its text.
    grid().selectItem(P::IntervalItem);
    pane->ShowSetupValues();
    QCoreApplication::processEvents();
    const QImage image = pane->grab().toImage();
    image.save(QDir::temp().filePath("tessaview-setup-pane.png"));
    // Text was drawn: the grid area holds dark pixels.
    int dark = 0;
    for (int y = 45; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    // More than 500 dark pixels is taken to mean that captions and values were drawn.
    EXPECT_GT(dark, 500);
}

}  // namespace
