// Reading the display: what lies under a pixel (range, bearing and position
// by the inverse of the scenario's projection, and which ship's echo), the
// range scale's steps, the variable range marker and electronic bearing line,
// and the status text the window shows. Plain C++ without Qt; the markers
// are drawn only through the raster kernels.
//
// Conventions as in projection.h: page pixels with x east and y north (row 0
// the bottom row), the radar at (200, 200) and the display's range 200
// pixels out; ranges in nautical miles, bearings in degrees true clockwise
// from north, 0 <= bearing < 360. Range and bearing come from GeographicLib's
// geodesic inverse problem between the radar and the pixel's position,
// accurate to a few nanometres; the position is the projection's inverse at
// the pixel's centre.
#pragma once

#include "controls.h"
#include "projection.h"
#include "raster.h"
#include "scene.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Scene;
class ScenarioSweep;

// The next scale up (direction > 0) or down (< 0) from rangeNm: from a range
// between two steps, the step above or below it. At either end of the list
// the range stays.
double NextRangeStep(double rangeNm, int direction);

// What lies under page pixel (x, y).
struct PixelReadout {
    bool onDisplay = false;  // within the display's disc; the rest is blank
    double rangeNm = 0;
    double bearing = 0;
    GeoPoint position{};
};
PixelReadout ReadPixel(const Projection& projection, int32_t x, int32_t y);
// The same for a screen pixel of a turned or shifted picture (screen_frame.h).
PixelReadout ReadPixel(const Projection& projection, const ScreenFrame& frame, int32_t x, int32_t y);

// "2.35 nm": two decimals.
std::string FormatRange(double rangeNm);
// "045.0°": three digits and a tenth, 359.96 becoming "000.0°".
std::string FormatBearing(double degrees);
// "51°06.123'N 001°27.000'E": degrees and minutes to a thousandth.
std::string FormatPosition(GeoPoint position);
// "hh:mm:ss" of whole seconds; hours go past 99 as needed.
std::string FormatClock(double seconds);
// A scale or ring spacing as the operator reads it: "0.25 nm", "12 nm".
std::string FormatScale(double nm);

// Own ship at the helm as the status line gives it: "Hdg 045.0°→090.0°
// 12.0→15.0 kn", the heading and the course ordered, the speed and the speed
// ordered.
std::string OwnShipText(const World::Helm& helm);

// How the status text names target i: its name, or "target N" counting from 1.
std::string TargetName(const Scene& scene, size_t target);

// The variable range marker and the electronic bearing line, kept as true
// range and bearing so that they stay put when the scale changes.
struct Markers {
    bool set = false;
    double rangeNm = 0;
    double bearing = 0;
};
// The markers through the centre of page pixel (x, y); none off the display.
Markers MarkersAt(const Projection& projection, int32_t x, int32_t y);
// The same for a screen pixel of a turned or shifted picture.
Markers MarkersAt(const Projection& projection, const ScreenFrame& frame, int32_t x, int32_t y);

// Pixel code of the markers: a class no echo, ring or overlay uses (4), at
// full brightness.
constexpr int32_t kMarkerCode = 4 * 32 + 31;

// The markers drawn dashed over the display page: a circle of the marker's
// range and a line from the centre along its bearing to the rim, both cut to
// the display's disc. What they cover is kept, so that restore puts the page
// back exactly as it was before draw.
class MarkerOverlay {
public:
    // In a turned or shifted picture (frame) the circle is centred on own
    // ship and the line runs from it, along the bearing as the frame shows it.
    void draw(const RowTable& display, const Markers& markers, double displayRangeNm,
              const ScreenFrame& frame = {});
    // Puts back what the last draw covered; nothing when it has been done.
    void restore(const RowTable& display);
    bool drawn() const { return !points_.empty(); }
    // The pixels of the last draw's circle and line, dashes and gaps both.
    const std::vector<PointRec>& circle() const { return circle_; }
    const std::vector<PointRec>& line() const { return line_; }

private:
    std::vector<PointRec> circle_, line_;
    std::vector<PointRec> points_;  // every pixel covered, in drawing order
    std::vector<uint8_t> under_;    // what each held before
};

// The status text, seven lines, each of which fits the status line of the
// window at zoom 1 whatever its fields hold:
//   0 the scale, ring spacing drawn and the presentation's mode when given
//     ("H Up RM");
//   1 simulated clock, the controls, and the echo trails when given;
//   2 the pixel under the pointer: range, bearing and position (blank off
//     the display), the bearing always true, with the bearing relative to
//     the heading in brackets where the picture is turned ("045.0° (R 315.0°)");
//   3 the target whose echo the display shows under the pointer: name,
//     range, bearing, course and speed (or blank; always blank when the
//     scenario's [display] truth is off);
//   4 blank, for the tracker's second line (its CPA and TCPA, its alarms);
//   5 own ship's heading, the course ordered, its speed and the speed
//     ordered (OwnShipText), then the markers' range and bearing when set;
//   6 note, when not empty.
// fitName, when given, shortens a target's name to fit the line before the
// figures that follow it (": " and the rest); the figures are never cut.
struct PointerPixel {
    int32_t x, y;
};
// The fields as shown, and the lines they make.
struct StatusFields {
    std::string range, rings, mode, clock;
    int gain = 0, sea = 0, rain = 0;
    std::string trails, pointer, target, tracking, ownShip;
    std::optional<Markers> markers;
    std::string note;
};
std::string ComposeStatus(const StatusFields& fields);
using FitName = std::function<std::string(const std::string& name, const std::string& figures)>;
std::string StatusText(const ScenarioSweep& sweep, std::optional<PointerPixel> pointer,
                       const Markers& markers, const FitName& fitName = {},
                       const std::string& note = {}, const std::string& mode = {},
                       const std::string& trails = {});
