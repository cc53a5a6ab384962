// The presentation of own ship's display: its orientation (north up, course
// up, head up), its motion (relative, true) and where own ship sits on it,
// as IMO's performance standards for radar equipment ask.
//
// Frames and units: the screen page is the display page, x to the right and
// y up (row 0 the bottom row), the display's disc centred at (200, 200) with
// its range 200 pixels out (projection.h). The rotation is the true bearing
// shown straight up: 0 north up, own ship's heading head up, the course
// ordered when course up was chosen (until it is chosen again). A point at
// true bearing b, r nautical miles from own ship, lies r x 200 / range
// pixels from the origin at screen bearing b - rotation. The origin sits at
// the offset (east and north fractions of the radius, screen axes, length
// at most 0.75) in relative motion; in true motion the picture stays put on
// the earth and the origin moves with own ship's track across it, and is put
// back half the radius out astern of the course made good (the heading
// before own ship has made way) once it is 0.75 of the radius from the
// centre, or on the operator's reset. Ranges in nautical
// miles, bearings in degrees true clockwise from north (0 <= b < 360).
// Exact to the double arithmetic of GeographicLib's azimuthal equidistant
// projection; the screen frame the radar draws with rounds the origin to the
// nearest pixel and takes a turn once it moves the rim a pixel.
#pragma once

#include "projection.h"
#include "scenario.h"
#include "screen_frame.h"
#include "world.h"

#include <optional>
#include <string>

class Presentation {
public:
    Presentation() = default;
    // The scenario's [display], with own ship's helm as it starts.
    Presentation(const DisplaySettings& settings, const World::Helm& helm);

    Orientation orientation() const { return orientation_; }
    MotionReference motion() const { return motion_; }
    // Where own ship sits in relative motion, fractions of the radius.
    double offsetEast() const { return offsetEast_; }
    double offsetNorth() const { return offsetNorth_; }
    bool offCentre() const { return offsetEast_ != 0 || offsetNorth_ != 0; }

    // Chooses an orientation; course up takes the course ordered now.
    void setOrientation(Orientation orientation, const World::Helm& helm);
    // North up, course up, head up, and round again.
    void cycleOrientation(const World::Helm& helm);
    // True motion starts with own ship where it is on the screen.
    void setMotion(MotionReference motion);
    // Own ship to screen page point (x, y) (clamped to 0.75 of the radius),
    // or back to the centre when it is off it already.
    void toggleOffCentre(PagePoint pointer);
    // Sets the offset, its length clamped to 0.75.
    void setOffset(double east, double north);
    // True motion: own ship to the reset place, half the radius out on the
    // reciprocal of its course made good, at the next update.
    void resetTrueMotion();
    // Own ship's course made good over its last stretch of track seen by
    // update (degrees true), none before it has made way.
    std::optional<double> courseMadeGood() const { return courseMadeGoodDeg_; }
    // How many times true motion was reset, by itself or the operator.
    int resets() const { return resets_; }

    // Brings the presentation up to own ship as the world stands, the view
    // (the radar page: projection.h, centred on own ship's position as last
    // projected) given: the heading for head up, the origin in true motion
    // with its reset at 0.75. Returns the frame the radar is to draw with.
    ScreenFrame update(const World& world, const Projection& view);
    // The frame for the state as it is.
    ScreenFrame frame() const;

    // The exact state: the rotation (degrees) and the origin (screen page).
    double rotationDeg() const { return rotationDeg_; }
    PagePoint origin() const { return origin_; }

    // "N Up RM", "H Up TM Off-centre": the status line's name of the mode.
    std::string modeText() const;

private:
    void anchor(GeoPoint at, double rangeNm);
    // Own ship's track: the course made good from where it was last taken.
    void followTrack(GeoPoint at);

    Orientation orientation_ = Orientation::NorthUp;
    MotionReference motion_ = MotionReference::Relative;
    double offsetEast_ = 0, offsetNorth_ = 0;
    double courseUpDeg_ = 0;   // the course chosen with course up
    double rotationDeg_ = 0;
    PagePoint origin_{kDisplayCentre, kDisplayCentre};
    // True motion: own ship's position, its pixel and the rotation and range
    // when the picture was last pinned to the earth.
    std::optional<GeoPoint> anchorAt_;
    PagePoint anchorOrigin_{kDisplayCentre, kDisplayCentre};
    double anchorRotationDeg_ = 0;
    double anchorRangeNm_ = 0;
    double headingDeg_ = 0;  // the last heading seen
    std::optional<GeoPoint> trackFrom_;
    std::optional<double> courseMadeGoodDeg_;
    bool resetDue_ = false;
    int resets_ = 0;
};

// A true range and bearing from own ship to the screen page, and back, in a
// frame (screen_frame.h) at a range scale.
PagePoint ScreenPoint(const ScreenFrame& frame, double rangeNm, RangeBearing from);
RangeBearing ScreenRangeBearing(const ScreenFrame& frame, double rangeNm, PagePoint screen);
// A position on the earth to the screen page, through the view's projection.
PagePoint ScreenPoint(const ScreenFrame& frame, const Projection& view, GeoPoint point);
