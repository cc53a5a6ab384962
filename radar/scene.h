// The world of a scenario as the radar sees it: the coast and the ships drawn
// into the echo page, and the range rings and bearing scale drawn over the
// display page. Draws only through the raster kernels.
#pragma once

#include "projection.h"
#include "scenario.h"
#include "shorelines.h"
#include "world.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RowTable;

// Pixel codes: class in the high 3 bits, brightness in the low 5.
constexpr int32_t kSceneCoastCode = 248;
constexpr int32_t kSceneTargetCode = 223;
constexpr int32_t kScenePulseCode = 112;
constexpr int32_t kSceneOverlayCode = 76;
// Clutter, rain and noise: class 0, the weakest-looking grey, never drawn by
// anything else (code 0 itself is the empty screen).
constexpr int32_t kClutterClass = 0;

// The lines of the scenario's coast: GSHHG for "world", the GeoJSON file, or
// none, for the scenario's own view. Throws ScenarioError (a missing
// package, an unreadable map).
std::vector<GeoLine> LoadCoast(const Scenario& scenario);
// The world's shorelines for a view of this centre and range: every bin that
// reaches within kCoastReach ranges of the centre, at the range's resolution.
std::vector<GeoLine> LoadWorldCoast(GeoPoint centre, double rangeNm);
// How far around a view the world's shorelines are loaded, in display ranges:
// the page's corners lie 1.42 ranges out, the rest lets the view move a
// little before the shorelines must be read again.
constexpr double kCoastReach = 2.0;

// The range rings a marine radar pairs with each of its range scales: 0.25,
// 0.5 and 0.75 nm get 0.05, 0.1 and 0.25; from 1.5 nm on, a sixth of the
// range (1.5: 0.25, 3: 0.5, 6: 1, 12: 2, 24: 4, 48: 8, 96: 16). A range off
// that list gets a quarter of itself.
double StandardRingsNm(double rangeNm);

// Where a pixel's centre lies from the display's centre, in pixels.
inline bool InsideDisplay(double x, double y)
{
    const double dx = x - kDisplayCentre, dy = y - kDisplayCentre;
    return dx * dx + dy * dy <= double(kDisplayRadius) * kDisplayRadius;
}

class Scene {
public:
    Scene(const Scenario& scenario, std::vector<GeoLine> coast);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const Scenario& scenario() const { return world_.scenario(); }
    const Projection& projection() const { return projection_; }

    // Draws the coast and places every target where it is at simulated time
    // 0. The page is taken as empty.
    void draw(const RowTable& echo);
    // Projects the world again for a display centred elsewhere or at another
    // range: clears the echo page and draws the coast and the targets where
    // they are at simulated time seconds. The world's shorelines are read
    // again when the new view needs others.
    void setView(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds);
    // The spacing of the range rings drawn: the scenario's own (its rings_nm,
    // or what its reader chose without one) at the scenario's own range,
    // StandardRingsNm at any other; 0 when no ring is drawn (rings_nm = 0
    // given, at every range, or rings wider than the range).
    double ringsNm() const { return ringsNm_; }
    // Moves the targets to where they are at simulated time seconds. The echo
    // page under an echo that moves is restored exactly as it was.
    void moveTargets(const RowTable& echo, double seconds);
    // Range rings every ringsNm(), the rim at the range itself (at every
    // scale, rings or none) and a bearing scale of ticks every 10 degrees at
    // the rim; the heading line when own ship has a course or way on or is
    // steered.
    void drawOverlay(const RowTable& display) const;
    // The scenario's ships and own ship, where they are and how own ship is
    // steered.
    World& world() { return world_; }
    const World& world() const { return world_; }

    // A target's echo: its block of pixels, or none while it lies off the display.
    struct Echo {
        bool shown = false;
        int32_t x0 = 0, y0 = 0;  // lower-left pixel
        int32_t size = 0;        // size x size pixels
    };
    const Echo& echo(size_t target) const { return targets_[target].echo; }
    // The echo block for a target at this position.
    Echo echoAt(size_t target, GeoPoint position) const;

private:
    struct Target {
        int32_t size = 2;
        Echo echo;
        double nextUpdate = 0;          // simulated seconds
        std::vector<uint8_t> patch;     // the echo page under the echo, row by row
    };
    // The ring spacing drawn at this range.
    double ringsFor(double rangeNm) const;
    void drawCoast(const RowTable& echo) const;
    void sizeEchoes();
    void restore(const RowTable& echo, Target& target) const;
    void place(const RowTable& echo, Target& target) const;

    Projection projection_;
    double ringsNm_;
    std::vector<GeoLine> coast_;
    // The view the world's shorelines were read for.
    GeoPoint coastCentre_;
    double coastRangeNm_;
    std::vector<Target> targets_;
    World world_;
};
