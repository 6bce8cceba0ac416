// The texts of the chart: title, header rows, axis titles and labels.
#include "chart/ChartTexts.h"

#include "logdata/LogStore.h"
#include "logdata/Units.h"
#include "support/StoreFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ChartTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::FillStore(store, 3, 3, [](int c, uint32_t i) { return float(c * 10 + i); }, "ROOM", "0123456789",
                            "20110308140530", 3600);
        store.ComputeStatistics();
    }
    LogStore store;
};

TEST_F(ChartTextsTest, TitleAndSummary)
{
    EXPECT_EQ(charttext::Title(store), "ROOM Analysis Report (0123456789)");
    EXPECT_EQ(charttext::Summary(store),
              "TOTAL LOGS:3, CHANNELS:3, BEGIN:2011-03-08 14:05:30, END:2011-03-08 16:05:30.");
}

TEST_F(ChartTextsTest, ChannelRowsPrintTheStatistics)
{
    store.maxValue[0] = 25.35f;
    store.minValue[0] = -0.04f;
    store.aveValue[0] = 123.456f;
    EXPECT_EQ(charttext::ChannelRow(store, 1),
              "CHANNEL 01,    Temperature(C),    MAX:25.4,    MIN:-0.0,    AVE:123.5");
    EXPECT_EQ(charttext::ChannelRow(store, 2), "CHANNEL 02,    Humidity(%RH),    MAX:22.0,    MIN:20.0,    AVE:21.0");
    EXPECT_EQ(charttext::ChannelRow(store, 3), "CHANNEL 03,    Dew Point(C),    MAX:32.0,    MIN:30.0,    AVE:31.0");
    EXPECT_EQ(charttext::ChannelRow(store, 4), "");
}

// Each channel is named by what it measures, from the logger's type; channel
// 3 by its unit text alone. The temperature and humidity logger's texts are
// the ones the chart has always shown.
TEST_F(ChartTextsTest, ChannelsAreNamedByTheirKinds)
{
    struct Case {
        uint8_t type;
        uint8_t celsius;
        const char* labels[3];  // channels 1 … shown
        const char* left;
        const char* right;      // "" with one channel
    };
    const Case cases[] = {
        {1, 1, {"Temperature(C)", "Humidity(%RH)"}, "Temperature (C)", "Humidity (%RH)"},
        {3, 0, {"Temperature(F)", "Temperature(F)"}, "Temperature (F)", "Temperature (F)"},
        {4, 1, {"CO2(PPM)"}, "CO2 (PPM)", ""},
        {5, 1, {"CO2(PPM)", "Temperature(C)"}, "CO2 (PPM)", "Temperature (C)"},
        {6, 1, {"Temperature(C)", "Temperature(C)", "I/O"}, "I/O,    Temperature (C)", "Temperature (C)"},
        {7, 1, {"Temperature(C)", "Input(I/O)"}, "Temperature (C)", "Input (I/O)"},
        {9, 1, {"Pressure(mBar)", "Temperature(C)"}, "Pressure (mBar)", "Temperature (C)"},
        {10, 1, {"Value(UN)"}, "Value (UN)", ""},
        {0, 0, {"Temperature(F)", "Humidity(%RH)", "Dew Point(F)"}, "Dew Point(F),    Temperature (F)",
         "Humidity (%RH)"},
    };
    for (const Case& k : cases) {
        const LoggerTypeRow row = LookupLoggerType(k.type);
        store.channelCount = uint32_t(row.channelCount);
        for (int c = 0; c < 3; ++c)
            store.channelKind[c] = row.kind[c];
        store.celsius = k.celsius;
        SetUnitTexts(store);
        for (int c = 1; c <= row.channelCount; ++c) {
            EXPECT_EQ(charttext::ChannelLabel(store, c), k.labels[c - 1]) << "type " << int(k.type) << " ch" << c;
            EXPECT_TRUE(charttext::ChannelRow(store, c).startsWith(QStringLiteral("CHANNEL 0%1,    %2,    MAX:")
                                                                      .arg(c)
                                                                      .arg(QLatin1String(k.labels[c - 1]))))
                << charttext::ChannelRow(store, c).toStdString();
        }
        EXPECT_EQ(charttext::LeftAxisTitle(store), k.left) << "type " << int(k.type);
        if (row.channelCount > 1) {
            EXPECT_EQ(charttext::RightAxisTitle(store), k.right) << "type " << int(k.type);
        }
    }
}

// A file may give any channel any kind: a dew point on channel 1 is named by
// its unit text, as on channel 3, and an unknown code is a plain value.
TEST_F(ChartTextsTest, KindsOutsideTheTypeTableStillGetNames)
{
    store.channelKind[0] = 8;
    store.channelKind[1] = -1;
    store.channelCount = 2;
    SetUnitTexts(store);
    EXPECT_EQ(charttext::ChannelLabel(store, 1), "Dew Point(C)");
    EXPECT_EQ(charttext::LeftAxisTitle(store), "Dew Point(C)");
    EXPECT_EQ(charttext::ChannelLabel(store, 2), "Value(UN)");
    EXPECT_EQ(charttext::RightAxisTitle(store), "Value (UN)");
}

TEST_F(ChartTextsTest, TimeDateAndValueLabels)
{
    const char stamp[] = "20110308140530";
    EXPECT_EQ(charttext::TimeLabel(stamp), "14:05");
    EXPECT_EQ(charttext::DateLabel(stamp), "2011/03/08");
    EXPECT_EQ(charttext::ValueLabel(-20), "-20");
    EXPECT_EQ(charttext::ValueLabel(0), "0");
}

// Texts are made from raw bytes: a zero byte in the identity ends the title
// there, and a name of 24 characters is taken whole.
TEST_F(ChartTextsTest, RawBytesEndAtAZeroByte)
{
    std::memset(store.loggerId, 0, sizeof store.loggerId);
    EXPECT_EQ(charttext::Title(store), "ROOM Analysis Report (");
    std::memcpy(store.loggerName, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
    std::memcpy(store.loggerId, "12345\0" "7890", 10);
    EXPECT_EQ(charttext::Title(store), "ABCDEFGHIJKLMNOPQRSTUVWX Analysis Report (12345");
}

TEST_F(ChartTextsTest, CountsPrintAsTheyAreStored)
{
    store.channelCount = 5;
    store.recordCount = 140000;
    EXPECT_TRUE(charttext::Summary(store).startsWith("TOTAL LOGS:140000, CHANNELS:5, BEGIN:2011-03-08 14:05:30, END:"));
    store.recordCount = 0;  // nothing to read a last stamp from
    EXPECT_EQ(charttext::Summary(store), "TOTAL LOGS:0, CHANNELS:5.");
}

}  // namespace
