// Time stamps of compared logs as seconds on one scale.
#include "compare/CompareTime.h"

#include <QStringList>

#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is counted from March, so the leap day falls at the end of a year; January and
    // February count as months of the previous year.
    y -= m <= 2;
    // This is a floor division, so that years -399 to -1 fall in era -1 rather than era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The day of the March-based year: 1 March gives (0 + 2) / 5 + 1 - 1 = 0, and 1 January (m + 9
    // = 10) gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A check with 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 134685 + 92 - 3 + 306
    // = 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month, day, hour, minute, second;
};

Civil CivilFromSeconds(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Integer division truncates toward zero: -1 s first gives day 0 and rest -1, and this turns
    // it into day -1 and rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so mp 10 and 11 are January and February, and they belong
    // to the following calendar year.
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {y, m, d, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12 to index the table; ValidDate tests the month before it calls this
    // function.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int64_t y, int m, int d) { return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

}  // namespace

std::optional<int64_t> StampSeconds(const char* t)
{
    int digit[14];
    // Exactly 14 characters are read, and the loop stops at the first one that is not a digit, so
    // a shorter string fails at its terminating zero.
    for (int k = 0; k < 14; ++k) {
        if (t[k] < '0' || t[k] > '9')
            return std::nullopt;
        digit[k] = t[k] - '0';
    }
    const int64_t year = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
    const int month = digit[4] * 10 + digit[5];
    const int day = digit[6] * 10 + digit[7];
    const int hour = digit[8] * 10 + digit[9];
    const int minute = digit[10] * 10 + digit[11];
    const int second = digit[12] * 10 + digit[13];
    if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For example, 19700102000001 is 1 × 86400 + 1 = 86401.
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

QByteArray SecondsStamp(int64_t seconds)
{
    const Civil c = CivilFromSeconds(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld%02d%02d%02d%02d%02d", static_cast<long long>(c.year), c.month, c.day,
                  c.hour, c.minute, c.second);
    return QByteArray(text);
}

QString SecondsText(int64_t seconds)
{
    const Civil c = CivilFromSeconds(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute, c.second);
    return QString::fromLatin1(text);
}

std::optional<int64_t> DayStartSeconds(int32_t yyyymmdd)
{
    const int64_t y = yyyymmdd / 10000;
    const int m = yyyymmdd / 100 % 100;
    const int d = yyyymmdd % 100;
    // Zero and negative input are refused here: their remainders would give negative month and day
    // fields.
    if (yyyymmdd <= 0 || !ValidDate(y, m, d))
        return std::nullopt;
    return DaysFromCivil(y, m, d) * 86400;
}

std::optional<int64_t> DayEndSeconds(int32_t yyyymmdd)
{
    const std::optional<int64_t> start = DayStartSeconds(yyyymmdd);
    if (!start)
        return std::nullopt;
    // The day runs from its start to 86399 seconds after it, both seconds included, which is how
    // CompareOptions reads from and to.
    return *start + 86399;
}

QString SpanText(int64_t seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0 s");
    // For example, 5400 gives d 0, h 1, m 30 and s 0, which reads "1 h 30 min"; fields that are
    // zero are left out.
    const int64_t d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60, s = seconds % 60;
    QStringList parts;
    if (d)
        parts << QStringLiteral("%1 d").arg(d);
    if (h)
        parts << QStringLiteral("%1 h").arg(h);
    if (m)
        parts << QStringLiteral("%1 min").arg(m);
    if (s)
        parts << QStringLiteral("%1 s").arg(s);
    return parts.join(QLatin1Char(' '));
}
