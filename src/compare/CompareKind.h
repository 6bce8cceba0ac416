// The channel kind that a comparison puts side by side, named for people.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace comparekind {

inline constexpr int8_t Temperature = 0;
inline constexpr int8_t Humidity = 1;
inline constexpr int8_t DewPoint = 8;

// "temperature", "humidity", "dew-point" (or "dewpoint"), a kind's unit text
// where it names one kind ("PPM", "mBar", "Lux", "I/O"), or the kind's code
// as a number from -128 to 127; case does not matter. Nothing otherwise.
std::optional<int8_t> Parse(const QString& text);

// "Temperature", "Humidity", "Dew point", "PPM", "mBar", "Lux", "I/O", or
// "Kind 5" for a kind that has no name of its own.
QString Name(int8_t kind);

// Kinds whose values follow the log's temperature unit (°C or °F).
inline bool FollowsTemperatureUnit(int8_t kind) { return kind == Temperature || kind == DewPoint; }

}  // namespace comparekind
