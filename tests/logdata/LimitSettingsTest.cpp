// Alarm limits kept per logger in the per-user settings.
#include "logdata/limits/LimitSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both the native and INI user paths are pointed at dir_, so the limit functions write there
// whichever format they use. QTemporaryDir removes the folder when the fixture is destroyed.
class LimitSettingsTest : public ::testing::Test {
protected:
    // Every settings file of this test lives in a temporary folder, never in
    // the user's own settings.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    QTemporaryDir dir_;
};

TEST_F(LimitSettingsTest, UnknownLoggerHasNoLimits)
{
    // userSet starts as true so the test can see LoadLimits reset it for a logger that has no
    // entry.
    bool userSet = true;
    const LogLimits limits = LoadLimits("0000000000", &userSet);
    EXPECT_FALSE(limits.any());
    EXPECT_FALSE(userSet);
}

// Sides that were never set must load back as empty optionals, not as zero. Values such as 2.1 and
// -0.1 must come back bit for bit, which is why they are compared with EXPECT_EQ.
TEST_F(LimitSettingsTest, RoundTripsEachSideExactlyAndPerLogger)
{
    LogLimits a;
    a.channel[0].low = 2.1;
    a.channel[0].high = 8.3;
    a.channel[1].high = 80;
    a.channel[2].low = -0.1;
    // The third argument is stored with the limits and read back through LoadLimits' userSet
    // pointer.
    SaveLimits("1111111111", a, true);
    LogLimits b;
    b.channel[0].high = 25;
    SaveLimits("2222222222", b, false);

    bool userSet = false;
    const LogLimits ra = LoadLimits("1111111111", &userSet);
    EXPECT_TRUE(userSet);
    EXPECT_EQ(ra.channel[0].low, 2.1);
    EXPECT_EQ(ra.channel[0].high, 8.3);
    EXPECT_FALSE(ra.channel[1].low.has_value());
    EXPECT_EQ(ra.channel[1].high, 80.0);
    EXPECT_EQ(ra.channel[2].low, -0.1);
    EXPECT_FALSE(ra.channel[2].high.has_value());

    const LogLimits rb = LoadLimits("2222222222", &userSet);
    EXPECT_FALSE(userSet);
    EXPECT_EQ(rb.channel[0].high, 25.0);
    EXPECT_FALSE(rb.channel[0].low.has_value());

    // Saving again replaces, it does not merge.
    SaveLimits("1111111111", LogLimits{}, false);
    EXPECT_FALSE(LoadLimits("1111111111", &userSet).any());
    EXPECT_FALSE(userSet);
    // The one-argument form of LoadLimits leaves the user-set flag out.
    EXPECT_EQ(LoadLimits("2222222222").channel[0].high, 25.0);
}

TEST_F(LimitSettingsTest, DamagedIdsStayApartAndStoredGarbageIsUnset)
{
    LogLimits a;
    a.channel[0].high = 5;
    // The length is given explicitly so that the embedded NUL and the bytes after it are part of
    // the id. The slash, backslash and '=' must not merge this id with the one "AB" gives.
    SaveLimits(QByteArray("AB/CD\\E\0F=", 10), a, true);
    EXPECT_FALSE(LoadLimits("AB").any());
    EXPECT_EQ(LoadLimits(QByteArray("AB/CD\\E\0F=", 10)).channel[0].high, 5.0);

    {
        // Writes straight into the same organization and application store under the limit key
        // layout. Text that is not a number, and "nan", must both load as unset.
        QSettings s(QString::fromLatin1(LimitSettingsOrganization), QString::fromLatin1(LimitSettingsApplication));
        s.setValue(QStringLiteral("Alarm Limits/3333333333/CH1High"), QStringLiteral("warm"));
        s.setValue(QStringLiteral("Alarm Limits/3333333333/CH1Low"), QStringLiteral("nan"));
    }
    EXPECT_FALSE(LoadLimits("3333333333").any());
}

TEST_F(LimitSettingsTest, RulesRoundTripBesideTheLimitsAndBadOnesAreLeftOut)
{
    LogLimits a;
    a.channel[0].high = 8;
    // Each stored rule text is parsed, and its rule is kept for the round trip. The saved rules
    // must then compare equal as a list, in order.
    for (const char* text : {"1:above:8:60:cumulative:C", "1:below:-0.5:7.5:consecutive:F", "2:above:80.25:0:consecutive"})
        a.rules.push_back(ParseStoredRule(QString::fromLatin1(text)).rule);
    SaveLimits("4444444444", a, true);
    const LogLimits back = LoadLimits("4444444444");
    EXPECT_EQ(back.rules, a.rules);
    EXPECT_EQ(back.channel[0].high, 8.0);

    // Rules alone keep an entry even when no limit is set and the user did
    // not choose them; saving without rules leaves none behind.
    LogLimits rulesOnly;
    rulesOnly.rules = {a.rules[0]};
    SaveLimits("5555555555", rulesOnly, false);
    EXPECT_EQ(LoadLimits("5555555555").rules, rulesOnly.rules);
    // Saving an empty LogLimits for the same logger must drop its rules as well.
    SaveLimits("4444444444", LogLimits{}, true);
    EXPECT_TRUE(LoadLimits("4444444444").rules.empty());

    {
        QSettings s(QString::fromLatin1(LimitSettingsOrganization), QString::fromLatin1(LimitSettingsApplication));
        s.beginGroup(QStringLiteral("Alarm Limits/6666666666"));
        // Three rules are written directly as a settings array. The first has an unknown side and
        // the second a negative fourth field, so only the third loads.
        s.beginWriteArray(QStringLiteral("Rules"), 3);
        const char* kept[] = {"1:sideways:8:60:cumulative", "1:above:8:-1:cumulative:C", "1:above:8:60:cumulative:C"};
        for (int k = 0; k < 3; ++k) {
            s.setArrayIndex(k);
            s.setValue(QStringLiteral("Rule"), QString::fromLatin1(kept[k]));
        }
        s.endArray();
    }
    const LogLimits damaged = LoadLimits("6666666666");
    ASSERT_EQ(damaged.rules.size(), 1u);
    EXPECT_EQ(RuleKeyText(damaged.rules[0]), QStringLiteral("1:above:8:60:cumulative:C"));
}

}  // namespace
