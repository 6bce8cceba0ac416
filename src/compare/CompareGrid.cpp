// The common time grid of a comparison.
#include "compare/CompareGrid.h"

#include "compare/Comparison.h"

#include <cmath>
#include <limits>

// The +step in the numerator rounds half-steps up. For origin 0 and step 60, t = 29 gives 118 /
// 120 = 0, while t = 30 gives 120 / 120 = 1. Truncation equals floor here only because t >=
// origin.
int64_t CompareGrid::CellOf(int64_t t, int64_t origin, int64_t step)
{
    // floor((t − origin + step/2) / step) in whole numbers; t >= origin.
    return (2 * (t - origin) + step) / (2 * step);
}

CompareGrid::CompareGrid(const Comparison& c)
{
    origin_ = c.first;
    // A grid interval of zero or less falls back to one second, so CellOf never divides by zero.
    step_ = c.gridSeconds > 0 ? c.gridSeconds : 1;
    cells_.resize(c.loggers.size());
    row_.assign(c.loggers.size(), std::numeric_limits<float>::quiet_NaN());
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const ComparedLogger& l = c.loggers[k];
        LoggerCells& out = cells_[k];
        out.cell.reserve(l.times.size());
        out.value.reserve(l.times.size());
        // Distance from its grid time of the record currently kept for the last cell.
        int64_t bestDistance = 0;
        for (size_t i = 0; i < l.times.size(); ++i) {
            const float v = l.values[i];
            if (!std::isfinite(v))
                continue;
            const int64_t cell = CellOf(l.times[i], origin_, step_);
            const int64_t distance = std::llabs(l.times[i] - (origin_ + cell * step_));
            // Same-cell records are only merged when adjacent, which relies on each logger's times
            // being ascending.
            if (!out.cell.empty() && out.cell.back() == cell) {
                // The strict comparison keeps the earlier record when two are equally near.
                if (distance < bestDistance) {
                    out.value.back() = v;
                    bestDistance = distance;
                }
                continue;
            }
            out.cell.push_back(cell);
            out.value.push_back(v);
            bestDistance = distance;
        }
    }
}

void CompareGrid::Restart()
{
    for (LoggerCells& l : cells_)
        l.next = 0;
}

bool CompareGrid::Next()
{
    // The smallest pending cell over all loggers is the next row; the maximum value is a sentinel
    // meaning every logger is used up.
    int64_t cell = std::numeric_limits<int64_t>::max();
    for (const LoggerCells& l : cells_)
        if (l.next < l.cell.size() && l.cell[l.next] < cell)
            cell = l.cell[l.next];
    if (cell == std::numeric_limits<int64_t>::max())
        return false;
    filled_ = 0;
    for (size_t k = 0; k < cells_.size(); ++k) {
        LoggerCells& l = cells_[k];
        // A logger advances only when its next cell is this row's cell, so each record is handed
        // out once.
        if (l.next < l.cell.size() && l.cell[l.next] == cell) {
            row_[k] = l.value[l.next++];
            ++filled_;
        } else {
            row_[k] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    time_ = origin_ + cell * step_;
    return true;
}
