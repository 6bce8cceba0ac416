// The logger type table, the kind table and the unit texts of a log.
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the lookups that turn a logger type byte into a channel count, per-channel kinds and a
// name, and a kind byte plus the celsius flag into unit texts and a kind name. It also checks
// SetUnitTexts, which fills a LogStore's three unitText entries from channelKind and celsius. Same
// lies outside every kind these tables use, and it marks a channel whose setsKind flag must be
// false.
constexpr int Same = -99;  // the row leaves this channel's kind unchanged

// Types 0, 11, 200 and 255 are not among the listed ones, and all four expect the same
// three-channel row with kinds 0, 1 and 8 and the plain Logger name.
TEST(UnitsTest, TypeTableRows)
{
    const struct {
        int type;
        int channels;
        int kinds[3];
        const char* name;
    } rows[] = {
        {1, 2, {0, 1, Same}, "Temperature and Humidity Logger"},
        {2, 1, {0, Same, Same}, "Temperature Logger"},
        {3, 2, {0, 0, Same}, "Dual-Temperature Logger"},
        {4, 1, {2, Same, Same}, "Logger"},
        {5, 2, {2, 0, Same}, "Logger"},
        {6, 3, {0, 0, 6}, "Logger"},
        {7, 2, {0, 6, Same}, "Logger"},
        {8, 3, {0, 1, 7}, "Logger"},
        {9, 2, {3, 0, 1}, "Logger"},  // two channels, yet the row sets the third kind too
        {10, 1, {7, Same, Same}, "Logger"},
        {0, 3, {0, 1, 8}, "Logger"},
        {11, 3, {0, 1, 8}, "Logger"},
        {200, 3, {0, 1, 8}, "Logger"},
        {255, 3, {0, 1, 8}, "Logger"},
    };
    for (const auto& k : rows) {
        const LoggerTypeRow row = LookupLoggerType(uint8_t(k.type));
        EXPECT_EQ(row.channelCount, k.channels) << "type " << k.type;
        for (int c = 0; c < 3; ++c) {
            // setsKind is checked on all three slots, including those past channelCount, so the
            // unused slots of a row are pinned down as well.
            EXPECT_EQ(row.setsKind[c], k.kinds[c] != Same) << "type " << k.type << " channel " << c + 1;
            if (k.kinds[c] != Same) {
                EXPECT_EQ(row.kind[c], k.kinds[c]) << "type " << k.type << " channel " << c + 1;
            }
        }
        EXPECT_STREQ(TypeName(uint8_t(k.type)), k.name) << "type " << k.type;
    }
}

// In these cases 0x80 counts as Celsius just as 1 does. Kinds outside 0 to 8, here -1, -128 and
// 127, get the same UN and Value texts that kinds 5, 7 and 9 give.
TEST(UnitsTest, KindTable)
{
    const struct {
        int kind;
        uint8_t celsius;
        const char* text;
        const char* name;
        const char* reportUnit;
    } cases[] = {
        {0, 1, "C", "Temperature", "\u00b0C"},
        {0, 0, "F", "Temperature", "\u00b0F"},
        {0, 0x80, "C", "Temperature", "\u00b0C"},
        {1, 0, "%RH", "Humidity", "%RH"},
        {2, 1, "PPM", "CO2", "PPM"},
        {3, 1, "mBar", "Pressure", "mBar"},
        {4, 1, "Lux", "Light", "Lux"},
        {5, 1, "UN", "Value", "UN"},
        {6, 0, "I/O", "Input", "I/O"},
        {7, 1, "UN", "Value", "UN"},
        {8, 1, "Dew Point(C)", "Dew Point", "\u00b0C"},
        {8, 0, "Dew Point(F)", "Dew Point", "\u00b0F"},
        {9, 1, "UN", "Value", "UN"},
        {-1, 1, "UN", "Value", "UN"},
        {-128, 0, "UN", "Value", "UN"},
        {127, 1, "UN", "Value", "UN"},
    };
    for (const auto& k : cases) {
        // UnitText gives the plain text, such as Dew Point(C). ReportUnitText returns a QString
        // with a degree sign before C or F for kinds 0 and 8, so the expected text is converted
        // from UTF-8.
        EXPECT_EQ(UnitText(int8_t(k.kind), k.celsius), k.text) << "kind " << k.kind << " celsius " << int(k.celsius);
        EXPECT_STREQ(KindName(int8_t(k.kind)), k.name) << "kind " << k.kind;
        EXPECT_EQ(ReportUnitText(int8_t(k.kind), k.celsius), QString::fromUtf8(k.reportUnit)) << "kind " << k.kind;
    }
}

// channelCount 1 still leaves all three texts set from the three kinds: 0 with celsius 0 gives F,
// 8 gives Dew Point(F), and -5 gives UN.
TEST(UnitsTest, SetUnitTextsSetsAllThreeWhateverTheChannelCount)
{
    LogStore store;
    store.channelCount = 1;
    store.celsius = 0;
    store.channelKind[0] = 0;
    store.channelKind[1] = 8;
    store.channelKind[2] = -5;
    SetUnitTexts(store);
    EXPECT_EQ(store.unitText[0], "F");
    EXPECT_EQ(store.unitText[1], "Dew Point(F)");
    EXPECT_EQ(store.unitText[2], "UN");
}

}  // namespace
