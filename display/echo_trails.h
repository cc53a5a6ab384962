// Echo trails: the afterglow of past echoes. Where the beam painted an echo
// (kTrailEchoLevel or brighter) on an earlier turn and paints none now, the
// display shows a trail code of class 1 (codes 32 .. 63) that dims from
// kTopLevel to nothing over the trail time, so that each moving echo draws a
// fading line behind it and none ahead. The trails lie under the echoes: a
// pixel that holds a return shows the return. Continuous trails stay until
// they are cleared. Between the beam's passes a trail holds its level: the
// afterglow that dims the echoes does not dim it (each of its steps is undone
// on the trail's pixels).
//
// The store is one byte a pixel of the screen page: the life left of the
// trail there (low 7 bits), kFullLife where the beam last painted an echo, 0
// for none, and whether the display shows it (the high bit). The beam keeps
// it: each tick's reveal (ScenarioSweep's reveal sink) visits exactly the
// pixels it painted, and each visit takes off the life a turn of the beam is
// worth, so a pixel's trail ends trail time after the echo left it. No pass
// over the whole page is made but to move the store with the picture:
//   - relative trails stay where they were drawn on the screen, with own
//     ship's origin: a still target seen from a moving ship trails too;
//   - true trails stay on the ground: the store moves with the ground's
//     pixel on the screen (each time own ship's motion projects the world
//     again in relative motion, when true motion puts own ship back), so the
//     land and anchored ships leave none while own ship moves.
// Another range scale clears the store, as it clears the display; so does a
// new presentation (the window calls clear()). A picture turned with the bow
// in head up keeps its trails where they were drawn. The beam sweep only:
// the designed pulse ring leaves none.
#pragma once

#include "projection.h"
#include "raster.h"
#include "scenario.h"
#include "sweep.h"

#include <cstdint>
#include <string>
#include <vector>

class EchoTrails {
public:
    // The class the trails are drawn in, and their brightest level in it: a
    // trail is dimmer than the echo it follows.
    static constexpr int32_t kClass = 1;
    static constexpr int32_t kTopLevel = 15;
    static constexpr uint8_t kFullLife = 127;
    // The returns that leave a trail: 3 dB over the display's threshold and
    // more. The receiver's noise that crosses the threshold at the default
    // gain (a cell in 10,000) almost never reaches it, so it leaves no dots.
    static constexpr int32_t kTrailEchoLevel = 3;

    // Off, or trails of trailMin minutes (0: continuous), in the beam's
    // turns of turnSeconds simulated seconds each.
    EchoTrails(EchoTrailMode mode, double trailMin, double turnSeconds);

    EchoTrailMode mode() const { return mode_; }
    // Another mode; every trail goes (the ones on the display fade out with
    // the afterglow and are not drawn again).
    void setMode(EchoTrailMode mode);
    // Off, relative, true, and round again.
    void cycleMode();
    void clear();

    // Makes the sweep's reveal draw the trails (replacing its reveal sink).
    // The sweep must outlive the attachment or be attached again.
    void attach(ScenarioSweep& sweep);
    // One tick's reveal, as the sink: the store follows the picture, then
    // the revealed pixels are brought up to date and the trails drawn.
    void reveal(const ScenarioSweep& sweep, const RowTable& echo, const RowTable& display,
                const RevealedSector& sector);

    // The life left at page pixel (x, y), 0 off the page.
    uint8_t life(int32_t x, int32_t y) const;
    // The code a life of the store shows: 0 for none.
    static int32_t code(uint8_t life);

private:
    // Moves every trail by (dx, dy) pixels on the page.
    void shift(int32_t dx, int32_t dy);
    void moveBy(int32_t dx, int32_t dy);
    // Where the store stands against the picture, from the sweep as it is.
    void follow(const ScenarioSweep& sweep);
    void anchor(const ScenarioSweep& sweep);

    EchoTrailMode mode_;
    double trailTurns_;  // 0: continuous
    std::vector<uint8_t> life_;
    // The pixels the display shows a trail on (their high bit set), for the
    // afterglow's steps to be undone on them.
    std::vector<uint32_t> drawn_;
    void restore(const RowTable& display);
    // What the store was laid against: the range scale, own ship's origin
    // (relative), and a point on the ground with the exact screen point the
    // store's pixel grid has for it (true).
    bool anchored_ = false;
    double rangeNm_ = 0;
    int32_t originX_ = 0, originY_ = 0;
    GeoPoint ground_{};
    double groundX_ = 0, groundY_ = 0;
    int64_t reprojections_ = -1, frameChanges_ = -1;
};

// The trail's name on the status line: "" when off, otherwise "ET R 3 min",
// "ET T 0.5 min", "ET R cont".
std::string EchoTrailsText(const EchoTrails& trails, double trailMin);
