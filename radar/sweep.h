// The tick of a scenario's display: the rotating beam (or the pulse ring),
// the world moving on in simulated time, the afterglow and the overlay. Plain
// drawing on the two pages; showing the frame is the window's business.
#pragma once

#include "clutter.h"
#include "controls.h"
#include "scene.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class RowTable;

// A full turn of the beam is 2^32 units of angle, clockwise from north.
constexpr double kAngleUnitsPerTurn = 4294967296.0;
// One tick of the display's own clock.
constexpr int32_t kTickMs = 10;

class ScenarioSweep {
public:
    explicit ScenarioSweep(std::unique_ptr<Scene> scene);

    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }

    // Draws the world at simulated time 0 into the empty echo page.
    void start(const RowTable& echo);
    // Projects the world again for another centre or range, at the current
    // simulated time; the clutter of the current turn is drawn again. The
    // display is to be cleared with it: no echo counts as painted any more.
    void setView(const RowTable& echo, GeoPoint centre, double rangeNm);
    // One tick. Returns true when this tick's frame is to be shown; the
    // overlay is then already drawn over the display page.
    bool tick(const RowTable& echo, const RowTable& display);

    // An order to own ship's helm now (Scene::orderOwnShip): a course
    // (0..360), a speed, or both. Carried out from the next tick on.
    void orderOwnShip(std::optional<double> course, std::optional<double> speedKn);

    // Ticks run so far.
    int64_t ticks() const { return ticks_; }
    // The world's clock: ticks x 10 ms x the time factor.
    double simulatedSeconds() const { return simulatedSeconds(ticks_); }
    double simulatedSeconds(int64_t ticks) const;
    // The beam's angle after n ticks: floor(n x 2^32 x 10 / rotation in ms),
    // taken modulo a turn; its bearing is angle x 360 / 2^32 degrees.
    uint32_t beamAngle(int64_t ticks) const;
    // Whole turns of the beam after n ticks.
    uint64_t beamTurns(int64_t ticks) const;
    // The display fades one brightness step every this many ticks.
    int32_t fadeInterval() const { return fadeInterval_; }
    // Times the world was projected again to follow own ship.
    int64_t reprojections() const { return reprojections_; }

    // The target whose echo the display shows at page pixel (x, y): the one
    // whose echo the reveal painted there when it last passed the pixel (the
    // one drawn last where echoes overlap), or -1 for none. The echo page
    // follows the ships and own ship at once, the display only as the beam
    // (or the ring) passes, so the two differ in between.
    int paintedTarget(int32_t x, int32_t y) const;

    // The operator's gain, sea and rain. They act on the beam's reveal from
    // the next tick on (the ring's reveal is left as designed, but gain above
    // the default brings up faint noise there too); a change of gain renews
    // this turn's clutter, with or without the faint noise, at once.
    const OperatorControls& controls() const { return controls_; }
    void setControls(const RowTable& echo, const OperatorControls& controls);

private:
    bool beamTick(const RowTable& echo, const RowTable& display);
    bool ringTick(const RowTable& echo, const RowTable& display);
    void followOwnShip(const RowTable& echo, double seconds);
    void reproject(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds);
    // After a tick's reveal: the pixels it painted over now show what the
    // echo page held, each target's echo where the display shows it.
    // wiped(x, y) is 1 for a pixel the reveal painted, 2 for one the tick
    // otherwise drew over (the ring's pulse), 0 for the rest; mayTouch(echo)
    // is false for an echo with no pixel wiped.
    template <class MayTouch, class Wiped>
    void notePainted(const RowTable& display, MayTouch mayTouch, Wiped wiped);

    std::unique_ptr<Scene> scene_;
    Clutter clutter_;
    int64_t rotationMs_;
    int32_t fadeInterval_;
    int64_t ticks_ = 0;
    int32_t ringCounter_ = 10;
    uint64_t turn_ = 0;  // the beam's turn or the ring's sweep the clutter is drawn for
    double nextFollow_ = 0;  // simulated seconds: own ship cannot be a pixel off centre before
    int64_t reprojections_ = 0;
    OperatorControls controls_;
    // The thresholds of the beam's reveal, for the controls and the range
    // they were worked out for.
    std::vector<uint8_t> thresholds_;
    OperatorControls thresholdsControls_;
    double thresholdsRangeNm_ = 0;
    // Which target's echo each display pixel shows, row by row (-1 none),
    // and the pixels that name one.
    std::vector<int16_t> paintedBy_;
    std::vector<uint32_t> painted_;
    // The ring sweep's bands of this tick, as wiped() reports them.
    std::vector<uint8_t> bands_;
};
