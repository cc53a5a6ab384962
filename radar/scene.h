// The world of a scenario as the radar sees it: where the ships are on the
// page (the video, video.h, makes their echoes, and the land it sees comes
// from land.h), and the range rings and bearing scale drawn over the display
// page. Draws only through the raster kernels.
#pragma once

#include "projection.h"
#include "scenario.h"
#include "screen_frame.h"
#include "shorelines.h"
#include "world.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RowTable;

// Pixel codes: class in the high 3 bits, brightness in the low 5. Every
// return of a scenario's video is in class 7 (codes 225..255, video.h).
constexpr int32_t kScenePulseCode = 112;
constexpr int32_t kSceneOverlayCode = 76;

// The lines of the scenario's coast: GSHHG for "world", the GeoJSON file, or
// none, for the scenario's own view; read once at the start, where a missing
// package or an unreadable map is best told. Throws ScenarioError.
std::vector<GeoLine> LoadCoast(const Scenario& scenario);
// The world's shorelines for a view of this centre and range: every bin that
// reaches within kCoastReach ranges of the centre, at the range's resolution.
std::vector<GeoLine> LoadWorldCoast(GeoPoint centre, double rangeNm);
// How far around a view the world's shorelines are loaded, in display ranges:
// the page's corners lie 1.42 ranges out.
constexpr double kCoastReach = 2.0;

// The range rings a marine radar pairs with each of its range scales: 0.25,
// 0.5 and 0.75 nm get 0.05, 0.1 and 0.25; from 1.5 nm on, a sixth of the
// range (1.5: 0.25, 3: 0.5, 6: 1, 12: 2, 24: 4, 48: 8, 96: 16). A range off
// that list gets a quarter of itself.
double StandardRingsNm(double rangeNm);

// Whether a pixel's centre lies on the display (within its radius of the centre).
inline bool InsideDisplay(double x, double y)
{
    const double dx = x - kDisplayCentre, dy = y - kDisplayCentre;
    return dx * dx + dy * dy <= double(kDisplayRadius) * kDisplayRadius;
}

class Scene {
public:
    explicit Scene(const Scenario& scenario);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const Scenario& scenario() const { return world_.scenario(); }
    const Projection& projection() const { return projection_; }

    // Places every target where it is at simulated time 0.
    void place();
    // Projects the world again for a display centred elsewhere or at another
    // range, the targets where they are at simulated time seconds. The
    // shorelines are not read here: the land of a view is the sweep's.
    void setView(GeoPoint centre, double rangeNm, double seconds);
    // The spacing of the range rings drawn: the scenario's own (its rings_nm,
    // or what its reader chose without one) at the scenario's own range,
    // StandardRingsNm at any other; 0 when no ring is drawn (rings_nm = 0
    // given, at every range, or rings wider than the range).
    double ringsNm() const { return ringsNm_; }
    // Moves the targets to where they are at simulated time seconds (each
    // looked at again once it may have moved a quarter of a pixel). Returns
    // true when any of them moved.
    bool moveTargets(double seconds);
    // Range rings every ringsNm() around the frame's origin, cut at the rim,
    // each labelled with its range; the rim at the range itself (at every
    // scale, rings or none) and a bearing scale on it, ticks every 10
    // degrees (longer every 90) and three-digit labels every 30, true, or
    // relative to the heading when the frame says so; the heading line from
    // the origin to the rim when own ship has a course or way on or is
    // steered. Text in the overlay's class (DrawText).
    void drawOverlay(const RowTable& display) const;
    // Everything drawOverlay draws from: two views of equal keys have the
    // same overlay, pixel for pixel (the heading line by its end pixels, so
    // a heading turning with a head-up picture changes nothing drawn).
    struct OverlayKey {
        ScreenFrame frame;
        double rangeNm = 0, ringsNm = 0;
        std::optional<double> labelDirection;
        std::optional<std::array<int32_t, 4>> headingLine;
        bool operator==(const OverlayKey&) const = default;
    };
    OverlayKey overlayKey() const;
    // How the radar page is laid onto the screen (screen_frame.h): the echo
    // blocks and the overlay follow it. The radar page (targetPage) does not.
    void setFrame(const ScreenFrame& frame);
    const ScreenFrame& frame() const { return frame_; }
    // The scenario's ships and own ship, where they are and how own ship is
    // steered.
    World& world() { return world_; }
    const World& world() const { return world_; }

    // A target's block of pixels on the screen page (the frame's): where it
    // truly is, which the readout names a ship by; none while it lies off
    // the display. Not drawn:
    // the video paints the echo.
    struct Echo {
        bool shown = false;
        int32_t x0 = 0, y0 = 0;  // lower-left pixel
        int32_t size = 0;        // size x size pixels
    };
    const Echo& echo(size_t target) const { return targets_[target].echo; }
    // The echo block for a target at this position.
    Echo echoAt(size_t target, GeoPoint position) const;
    // Where target i's middle lies on the page, and the course it steers,
    // as last placed.
    PagePoint targetPage(size_t target) const { return targets_[target].page; }
    double targetCourse(size_t target) const { return targets_[target].course; }

private:
    struct Target {
        int32_t size = 2;
        Echo echo;
        PagePoint page{0, 0};
        double course = 0;
        double nextUpdate = 0;          // simulated seconds
    };
    // The ring spacing drawn at this range.
    double ringsFor(double rangeNm) const;
    // The overlay's parts: the heading's screen bearing; how many rings are
    // drawn; their labels along a direction (screen degrees), drawn or only
    // counted (display null), how many fit; the direction they are drawn
    // along, none when they are not; the heading line's ends, none without
    // one.
    double headingOnScreen() const;
    int ringCount() const;
    int ringLabels(const RowTable* display, double degrees) const;
    std::optional<double> ringLabelDirection() const;
    std::optional<std::array<int32_t, 4>> headingLine() const;
    void sizeEchoes();
    void placeAt(size_t target, double seconds);
    Echo echoAtPage(size_t target, PagePoint centre) const;

    Projection projection_;
    ScreenFrame frame_;
    double ringsNm_;
    std::vector<Target> targets_;
    World world_;
};
