// The loggers' series as the archive holds them, for comparing beside (or
// instead of) .logu files.
#pragma once

#include "compare/LoggerSeries.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class Archive;

// Adds to input each logger's records from `from` to `to` (seconds as
// CompareTime counts them, both included; either may be left open) as the
// archive holds them, merged from every download, in the unit and channels
// of its latest download (records downloaded in the other temperature unit
// are converted to it, and a note says so). The series' first source is the
// SHA-256 of its records as a .logu file lays them out, followed by the
// downloads they came from. A logger the archive does not hold, or whose
// records cannot be read, is refused with the reason; a logger with no
// records in the range is added empty, for the comparison to name.
void AddArchiveSeries(Archive& archive, const std::vector<QByteArray>& loggerIds, std::optional<int64_t> from,
                      std::optional<int64_t> to, SeriesInput& input);
