// A comparison being looked at: series, options and zoom.
#include "compare/CompareSession.h"

#include <algorithm>

CompareSession::CompareSession(SeriesInput input, CompareOptions options)
    : input_(std::move(input)), options_(std::move(options))
{
    // The comparison is built here, so comparison() is ready as soon as the session exists; the
    // mapping analysis is only worked out when analysis() is first called.
    Rebuild();
}

const MappingAnalysis& CompareSession::analysis() const
{
    // analysis_ is mutable so this const getter can fill it on first use; Rebuild resets it, so it
    // never describes an earlier comparison.
    if (!analysis_)
        analysis_ = AnalyseMapping(comparison_);
    return *analysis_;
}

void CompareSession::Rebuild()
{
    CompareOptions options = options_;
    if (zoom_) {
        // A zoom is intersected with the chosen range, and options_ itself is left as it was so
        // OriginalView can go back: with from 100 and a zoom of 50 to 200, records from 100 to 200
        // are compared.
        options.from = options.from ? std::max(*options.from, zoom_->first) : zoom_->first;
        options.to = options.to ? std::min(*options.to, zoom_->second) : zoom_->second;
    }
    comparison_ = BuildComparison(input_, options);
    analysis_.reset();
}

bool CompareSession::ZoomTo(int64_t from, int64_t to)
{
    if (from > to)
        return false;
    const bool anyRecord = std::any_of(comparison_.loggers.begin(), comparison_.loggers.end(), [&](const ComparedLogger& l) {
        // This searches the comparison currently shown, so a zoom inside a zoom only finds records
        // already in view; lower_bound relies on times being in order, as BuildComparison keeps
        // them.
        const auto at = std::lower_bound(l.times.begin(), l.times.end(), from);
        return at != l.times.end() && *at <= to;
    });
    if (!anyRecord)
        return false;
    zoom_ = std::make_pair(from, to);
    Rebuild();
    return true;
}

void CompareSession::OriginalView()
{
    if (!zoom_)
        return;
    zoom_.reset();
    Rebuild();
}
