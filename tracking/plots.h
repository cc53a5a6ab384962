// Plot extraction: echoes in the radar video, joined across cells and spokes,
// each reduced to one plot (its centre, time and size) when it closes.
//
// Video: spokes of a turn, spoke i of n pointing at i * 360 / n degrees
// (bearing clockwise from north, 0 .. 360; the video is taken as stabilised
// to true north by the gyro, so these are true bearings). Cell k of a spoke
// covers ranges k * cellMetres .. (k + 1) * cellMetres and stands at its
// centre, (k + 0.5) * cellMetres. A cell is 0 (nothing) or 1 .. 31, the
// strength above the detection threshold; larger values count as 31.
//
// Echoes: lit cells touching in range or bearing, diagonals included
// (8-connected), over consecutive spokes of a turn; spoke n - 1 is followed
// by spoke 0, so an echo may span north. A spoke that does not follow the
// previous one (a skipped spoke, a jump, another spokes-per-turn or another
// cell size) closes every open echo first. An echo closes when a spoke
// arrives that touches none of its cells.
//
// Plot: range and bearing are the brightness-weighted centre of the echo's
// cells (bearing averaged on the unwrapped circle, so an echo across north
// comes out near 000, not near 180); time is the brightness-weighted time of
// its spokes. The centre is exact for the cells given; its error against the
// real target is the video's own (half a cell in range, half a spoke in
// bearing at worst for a one-cell, one-spoke echo, much less for a target
// painted over several spokes and cells).
//
// Land and other large echoes are not plots: an echo deeper than
// maxDepthMetres in range, wider than maxWidthDeg in bearing, or of more than
// maxCells cells is dropped when it closes. Memory is bounded by the runs of
// two spokes; an echo that never closes (a ring of clutter all round) costs
// one record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct Plot {
    double rangeMetres = 0;      // from the radar, metres
    double bearingDeg = 0;       // true, degrees 0 .. 360 clockwise from north
    double seconds = 0;          // time of the echo's centre, same clock as the spokes
    double depthMetres = 0;      // extent in range, outer edge of the farthest cell to inner edge of the nearest
    double widthDeg = 0;         // extent in bearing, from first to last spoke plus one spoke
    int cells = 0;               // lit cells
    double strength = 0;         // sum of brightness
};

struct PlotExtractorSettings {
    double maxDepthMetres = 1000;  // deeper echoes are land
    double maxWidthDeg = 20;       // wider echoes are land (a ship at 0.5 nm spans about 10 degrees)
    int maxCells = 20000;          // echoes of more cells are land
};

class PlotExtractor {
public:
    explicit PlotExtractor(PlotExtractorSettings settings = {});

    // Adds one spoke. spokesPerTurn must be positive, 0 <= spokeIndex <
    // spokesPerTurn, cellMetres positive and finite, seconds finite; else
    // std::invalid_argument and nothing changes.
    void addSpoke(int spokeIndex, int spokesPerTurn, std::span<const uint8_t> cells, double cellMetres,
                  double seconds);

    // Closes every open echo (end of the video, a change of range).
    void flush();

    // The plots of echoes closed since the last call, in the order they closed.
    std::vector<Plot> takePlots();
    // The echoes dropped as too large since the last call (land, rain), each
    // as a Plot whose range and bearing are the middle of its extent.
    std::vector<Plot> takeLargeEchoes();

private:
    struct Run {
        int begin = 0;  // first cell
        int end = 0;    // one past the last cell
        int echo = 0;   // index into echoes_
    };
    struct Echo {
        int parent = 0;            // union-find: itself when a root
        bool inUse = false;
        double referenceDeg = 0;   // bearings are kept as offsets from this
        double weight = 0;
        double weightedRange = 0;
        double weightedOffset = 0;
        double weightedSeconds = 0;
        double minRange = 0, maxRange = 0;
        double minOffset = 0, maxOffset = 0;
        int cells = 0;
        long long liveStamp = -1;  // the spoke count at which a run last reached it
    };

    int newEcho(double bearingDeg);
    int root(int echo);
    void merge(int into, int from);
    void close(int echo);
    void closeAll();

    PlotExtractorSettings settings_;
    std::vector<Echo> echoes_;
    std::vector<int> free_;
    std::vector<Run> previous_;
    std::vector<Run> current_;
    std::vector<int> touched_;
    std::vector<Plot> plots_;
    std::vector<Plot> large_;
    long long spokeCount_ = 0;
    int lastIndex_ = -1;
    int lastSpokesPerTurn_ = 0;
    double lastCellMetres_ = 0;
    double spokeDeg_ = 0;
    double cellMetres_ = 0;
};
