// Time stamps of compared logs as seconds on one scale.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Loggers stamp their records with the wall-clock time of the computer that
// set them up, with no time zone. Every stamp is taken as such a civil time
// and counted in seconds from 1970-01-01 00:00:00 of the same clock, so that
// stamps of different logs compare and subtract without any zone rules.

// The seconds of a 14-digit stamp YYYYMMDDhhmmss; nothing when a character is
// no digit or a field is out of its range (month 13, 31 February, hour 24).
std::optional<int64_t> StampSeconds(const char* stamp);
// The 14 digits of a time.
QByteArray SecondsStamp(int64_t seconds);
// "YYYY-MM-DD hh:mm:ss".
QString SecondsText(int64_t seconds);
// The first and last second of a day given as YYYYMMDD (as the query pane's
// dates are); nothing for a date that does not exist.
std::optional<int64_t> DayStartSeconds(int32_t yyyymmdd);
std::optional<int64_t> DayEndSeconds(int32_t yyyymmdd);
// A span of seconds in words for the reports: "30 s", "1 min", "15 min",
// "1 h 30 min", "2 d".
QString SpanText(int64_t seconds);
