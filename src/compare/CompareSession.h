// A comparison being looked at: the loaded series, the options chosen, and
// the time span the chart is zoomed to. The window and the command line
// both work through it.
#pragma once

#include "compare/Comparison.h"
#include "compare/LoggerSeries.h"
#include "compare/MappingAnalysis.h"

#include <optional>

class CompareSession {
public:
    CompareSession(SeriesInput input, CompareOptions options);

    const SeriesInput& input() const { return input_; }
    const CompareOptions& options() const { return options_; }
    // The comparison over the chosen range, narrowed by a zoom.
    const Comparison& comparison() const { return comparison_; }
    // The mapping figures of what comparison() holds, worked out on first use.
    const MappingAnalysis& analysis() const;

    // Narrows to the records from `from` to `to` (seconds, both included,
    // within the chosen range). False, changing nothing, when no logger has
    // a record there or from > to.
    bool ZoomTo(int64_t from, int64_t to);
    // Back to the whole chosen range.
    void OriginalView();
    bool zoomed() const { return zoom_.has_value(); }

private:
    void Rebuild();

    SeriesInput input_;
    CompareOptions options_;
    std::optional<std::pair<int64_t, int64_t>> zoom_;
    Comparison comparison_;
    mutable std::optional<MappingAnalysis> analysis_;
};
