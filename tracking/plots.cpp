#include "plots.h"

#include "helm.h"  // NormalisedBearing

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// a - b on the circle, in -180 .. 180.
double angleDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

}  // namespace

PlotExtractor::PlotExtractor(PlotExtractorSettings settings) : settings_(settings) {}

int PlotExtractor::newEcho(double bearingDeg)
{
    int index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<int>(echoes_.size());
        echoes_.emplace_back();
    }
    Echo& e = echoes_[index];
    e = Echo{};
    e.parent = index;
    e.inUse = true;
    e.referenceDeg = bearingDeg;
    e.minRange = INFINITY;
    e.maxRange = -INFINITY;
    e.minOffset = INFINITY;
    e.maxOffset = -INFINITY;
    return index;
}

int PlotExtractor::root(int echo)
{
    while (echoes_[echo].parent != echo) {
        echoes_[echo].parent = echoes_[echoes_[echo].parent].parent;
        echo = echoes_[echo].parent;
    }
    return echo;
}

void PlotExtractor::merge(int into, int from)
{
    Echo& a = echoes_[into];
    Echo& b = echoes_[from];
    const double shift = angleDifference(b.referenceDeg, a.referenceDeg);
    a.weight += b.weight;
    a.weightedRange += b.weightedRange;
    a.weightedOffset += b.weightedOffset + b.weight * shift;
    a.weightedSeconds += b.weightedSeconds;
    a.minRange = std::min(a.minRange, b.minRange);
    a.maxRange = std::max(a.maxRange, b.maxRange);
    a.minOffset = std::min(a.minOffset, b.minOffset + shift);
    a.maxOffset = std::max(a.maxOffset, b.maxOffset + shift);
    a.cells += b.cells;
    b.parent = into;
}

void PlotExtractor::close(int echo)
{
    const Echo& e = echoes_[echo];
    const double depth = e.maxRange - e.minRange + cellMetres_;
    const double width = e.maxOffset - e.minOffset + spokeDeg_;
    if (e.weight > 0 && depth <= settings_.maxDepthMetres && width <= settings_.maxWidthDeg &&
        e.cells <= settings_.maxCells) {
        Plot p;
        p.rangeMetres = e.weightedRange / e.weight;
        p.bearingDeg = NormalisedBearing(e.referenceDeg + e.weightedOffset / e.weight);
        p.seconds = e.weightedSeconds / e.weight;
        p.depthMetres = depth;
        p.widthDeg = width;
        p.cells = e.cells;
        p.strength = e.weight;
        plots_.push_back(p);
    } else if (e.weight > 0) {
        Plot p;
        p.rangeMetres = (e.minRange + e.maxRange) / 2;
        p.bearingDeg = NormalisedBearing(e.referenceDeg + (e.minOffset + e.maxOffset) / 2);
        p.seconds = e.weightedSeconds / e.weight;
        p.depthMetres = depth;
        p.widthDeg = std::min(width, 360.0);
        p.cells = e.cells;
        p.strength = e.weight;
        large_.push_back(p);
    }
}

void PlotExtractor::closeAll()
{
    // Every echo still in use is reachable from the runs of the last spoke;
    // merged ones are released with their root.
    touched_.clear();
    for (const Run& r : previous_)
        touched_.push_back(r.echo);
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (int e : touched_)
        if (echoes_[e].parent == e)
            close(e);
    for (int e = 0; e < static_cast<int>(echoes_.size()); ++e)
        echoes_[e].inUse = false;
    free_.clear();
    for (int e = static_cast<int>(echoes_.size()) - 1; e >= 0; --e)
        free_.push_back(e);
    previous_.clear();
}

void PlotExtractor::flush()
{
    closeAll();
    lastIndex_ = -1;
}

void PlotExtractor::addSpoke(int spokeIndex, int spokesPerTurn, std::span<const uint8_t> cells,
                             double cellMetres, double seconds)
{
    if (spokesPerTurn <= 0 || spokeIndex < 0 || spokeIndex >= spokesPerTurn)
        throw std::invalid_argument("spoke index outside 0 .. spokes per turn - 1");
    if (!(cellMetres > 0) || !std::isfinite(cellMetres))
        throw std::invalid_argument("cell size is not a positive finite number of metres");
    if (!std::isfinite(seconds))
        throw std::invalid_argument("spoke time is not finite");

    const bool follows = lastIndex_ >= 0 && spokesPerTurn == lastSpokesPerTurn_ &&
                         cellMetres == lastCellMetres_ && spokeIndex == (lastIndex_ + 1) % spokesPerTurn;
    if (!follows)
        closeAll();
    lastIndex_ = spokeIndex;
    lastSpokesPerTurn_ = spokesPerTurn;
    lastCellMetres_ = cellMetres;
    spokeDeg_ = 360.0 / spokesPerTurn;
    cellMetres_ = cellMetres;
    const double bearing = spokeIndex * spokeDeg_;

    // Runs of lit cells in this spoke, each joined to the echoes of the runs
    // of the previous spoke it touches (overlap, or diagonal neighbours).
    current_.clear();
    const int n = static_cast<int>(cells.size());
    size_t p = 0;  // first previous run that may still touch
    for (int k = 0; k < n;) {
        if (cells[k] == 0) {
            // Most of a spoke is empty: eight cells at a time.
            for (uint64_t eight = 0; k + 8 <= n; k += 8) {
                std::memcpy(&eight, cells.data() + k, 8);
                if (eight != 0)
                    break;
            }
            while (k < n && cells[k] == 0)
                ++k;
            continue;
        }
        const int begin = k;
        while (k < n && cells[k] != 0)
            ++k;
        const int end = k;
        while (p < previous_.size() && previous_[p].end < begin)  // ends before begin - 1
            ++p;
        int echo = -1;
        for (size_t q = p; q < previous_.size() && previous_[q].begin <= end; ++q) {
            const int r = root(previous_[q].echo);
            if (echo < 0)
                echo = r;
            else if (r != echo)
                merge(echo, r);
        }
        if (echo < 0)
            echo = newEcho(bearing);
        Echo& e = echoes_[echo];
        const double offset = angleDifference(bearing, e.referenceDeg);
        double w = 0, wr = 0;
        for (int c = begin; c < end; ++c) {
            const double b = std::min<int>(cells[c], 31);
            w += b;
            wr += b * (c + 0.5) * cellMetres;
        }
        e.weight += w;
        e.weightedRange += wr;
        e.weightedOffset += w * offset;
        e.weightedSeconds += w * seconds;
        e.minRange = std::min(e.minRange, (begin + 0.5) * cellMetres);
        e.maxRange = std::max(e.maxRange, (end - 0.5) * cellMetres);
        e.minOffset = std::min(e.minOffset, offset);
        e.maxOffset = std::max(e.maxOffset, offset);
        e.cells += end - begin;
        current_.push_back({begin, end, echo});
    }

    // Roots of the new runs (merges may have moved them since).
    ++spokeCount_;
    for (Run& r : current_) {
        r.echo = root(r.echo);
        echoes_[r.echo].liveStamp = spokeCount_;
    }

    // The previous spoke's runs held roots only. Those that no new run
    // reached close; those merged away or closed are released.
    touched_.clear();
    for (const Run& r : previous_)
        touched_.push_back(r.echo);
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (int e : touched_) {
        const bool merged = echoes_[e].parent != e;
        const bool live = !merged && echoes_[e].liveStamp == spokeCount_;
        if (live)
            continue;
        if (!merged)
            close(e);
        echoes_[e].inUse = false;
        free_.push_back(e);
    }
    std::swap(previous_, current_);
}

std::vector<Plot> PlotExtractor::takePlots()
{
    std::vector<Plot> out;
    out.swap(plots_);
    return out;
}

std::vector<Plot> PlotExtractor::takeLargeEchoes()
{
    std::vector<Plot> out;
    out.swap(large_);
    return out;
}
