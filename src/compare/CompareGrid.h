// The common time grid of a comparison: one row per grid time, one cell per
// logger, filled only from a record of that logger near the grid time.
#pragma once

#include <cstdint>
#include <vector>

struct Comparison;

// Grid times run from the earliest record compared in steps of the grid
// interval. A record belongs to the grid time g when it lies within half a
// step of it, g − step/2 ≤ t < g + step/2, so no record counts for two grid
// times; of several records near one grid time the nearest counts (the
// earlier on a tie). A logger with no record near a grid time leaves that
// cell empty: nothing is ever interpolated. Records that hold no number are
// not used. Rows where no logger has a record are skipped.
class CompareGrid {
public:
    explicit CompareGrid(const Comparison& comparison);

    int64_t origin() const { return origin_; }
    int64_t step() const { return step_; }
    size_t loggerCount() const { return cells_.size(); }

    // Steps to the next row; false after the last. Call it once before the
    // first row; Restart goes back to before the first row.
    bool Next();
    void Restart();
    // The current row: its time and each logger's value, NaN for an empty cell.
    int64_t time() const { return time_; }
    const std::vector<float>& values() const { return row_; }
    // How many cells of the current row hold a value.
    size_t filled() const { return filled_; }

    // The index of the grid time that time t belongs to (t >= origin).
    static int64_t CellOf(int64_t t, int64_t origin, int64_t step);

private:
    struct LoggerCells {
        std::vector<int64_t> cell;  // ascending grid indices
        std::vector<float> value;
        size_t next = 0;
    };
    std::vector<LoggerCells> cells_;
    int64_t origin_ = 0;
    int64_t step_ = 1;
    int64_t time_ = 0;
    std::vector<float> row_;
    size_t filled_ = 0;
};
