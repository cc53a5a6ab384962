#include "presentation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegToRad = M_PI / 180.0;
// True motion's reset: at this share of the radius, back to half of it.
constexpr double kResetAt = 0.75;
constexpr double kResetTo = 0.5;
// The course made good is taken over at least this much of own ship's track
// (metres): far more than the rounding of a position, short enough to follow
// a turn within a few seconds.
constexpr double kTrackMadeGoodM = 10;

double normalised(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360;
    return d >= 360 ? 0 : d;
}

// A radar-page offset (north up) turned onto the screen of rotation degrees.
PagePoint turned(double dx, double dy, double rotationDeg)
{
    const double a = rotationDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
    return {dx * c - dy * s, dy * c + dx * s};
}

}  // namespace

Presentation::Presentation(const DisplaySettings& settings, const World::Helm& helm)
{
    setOffset(settings.offsetEast, settings.offsetNorth);
    setOrientation(settings.orientation, helm);
    setMotion(settings.motion);
    headingDeg_ = helm.heading;
    origin_ = {kDisplayCentre + offsetEast_ * kDisplayRadius, kDisplayCentre + offsetNorth_ * kDisplayRadius};
}

void Presentation::setOrientation(Orientation orientation, const World::Helm& helm)
{
    orientation_ = orientation;
    if (orientation == Orientation::CourseUp)
        courseUpDeg_ = normalised(helm.orderedCourse);
    rotationDeg_ = orientation == Orientation::NorthUp    ? 0
                   : orientation == Orientation::CourseUp ? courseUpDeg_
                                                          : normalised(helm.heading);
}

void Presentation::cycleOrientation(const World::Helm& helm)
{
    setOrientation(orientation_ == Orientation::NorthUp    ? Orientation::CourseUp
                   : orientation_ == Orientation::CourseUp ? Orientation::HeadUp
                                                           : Orientation::NorthUp,
                   helm);
}

void Presentation::setMotion(MotionReference motion)
{
    motion_ = motion;
    anchorAt_.reset();
    resetDue_ = false;
    if (motion == MotionReference::Relative)
        origin_ = {kDisplayCentre + offsetEast_ * kDisplayRadius, kDisplayCentre + offsetNorth_ * kDisplayRadius};
}

void Presentation::setOffset(double east, double north)
{
    if (!std::isfinite(east) || !std::isfinite(north))
        east = north = 0;
    const double length = std::hypot(east, north);
    if (length > kMaxDisplayOffset) {
        east *= kMaxDisplayOffset / length;
        north *= kMaxDisplayOffset / length;
    }
    offsetEast_ = east;
    offsetNorth_ = north;
    origin_ = {kDisplayCentre + offsetEast_ * kDisplayRadius, kDisplayCentre + offsetNorth_ * kDisplayRadius};
    // True motion goes on from the new place.
    anchorAt_.reset();
}

void Presentation::toggleOffCentre(PagePoint pointer)
{
    if (offCentre())
        setOffset(0, 0);
    else
        setOffset((pointer.x - kDisplayCentre) / kDisplayRadius, (pointer.y - kDisplayCentre) / kDisplayRadius);
}

void Presentation::resetTrueMotion()
{
    if (motion_ == MotionReference::True)
        resetDue_ = true;
}

void Presentation::anchor(GeoPoint at, double rangeNm)
{
    anchorAt_ = at;
    anchorOrigin_ = origin_;
    anchorRotationDeg_ = rotationDeg_;
    anchorRangeNm_ = rangeNm;
}

void Presentation::followTrack(GeoPoint at)
{
    if (!trackFrom_) {
        trackFrom_ = at;
        return;
    }
    const Projection from(*trackFrom_, 1);
    const PagePoint moved = from.toPage(at);
    const double dx = moved.x - kDisplayCentre, dy = moved.y - kDisplayCentre;
    if (!(std::hypot(dx, dy) * from.metresPerPixel() >= kTrackMadeGoodM))
        return;
    courseMadeGoodDeg_ = normalised(std::atan2(dx, dy) / kDegToRad);
    trackFrom_ = at;
}

ScreenFrame Presentation::update(const World& world, const Projection& view)
{
    const World::Helm helm = world.ownShipHelm();
    headingDeg_ = normalised(helm.heading);
    followTrack(view.centre());
    if (orientation_ == Orientation::HeadUp)
        rotationDeg_ = headingDeg_;
    if (motion_ == MotionReference::Relative) {
        origin_ = {kDisplayCentre + offsetEast_ * kDisplayRadius, kDisplayCentre + offsetNorth_ * kDisplayRadius};
        return frame();
    }
    // True motion: the picture is pinned to the earth where own ship was
    // when it last turned the screen, changed scale or was reset; own ship's
    // origin goes where its track since then takes it.
    if (!anchorAt_ || anchorRangeNm_ != view.rangeNm()) {
        anchor(view.centre(), view.rangeNm());
    } else {
        // The way made since the anchor, shown as the screen stood then; a
        // screen turned since (head up turns it with every change of
        // heading) is pinned again from here on.
        const PagePoint moved = Projection(*anchorAt_, anchorRangeNm_).toPage(view.centre());
        const PagePoint step = turned(moved.x - kDisplayCentre, moved.y - kDisplayCentre, anchorRotationDeg_);
        origin_ = {anchorOrigin_.x + step.x, anchorOrigin_.y + step.y};
        if (anchorRotationDeg_ != rotationDeg_)
            anchor(view.centre(), view.rangeNm());
    }
    const double ex = origin_.x - kDisplayCentre, ey = origin_.y - kDisplayCentre;
    const double off = std::hypot(ex, ey);
    if (resetDue_ || off >= kResetAt * kDisplayRadius) {
        // Astern of the course made good (the heading until own ship has
        // made way), so the ship sails across the display again whatever
        // side it stood on.
        const double a = (courseMadeGoodDeg_.value_or(headingDeg_) - rotationDeg_) * kDegToRad;
        const double ux = -std::sin(a), uy = -std::cos(a);
        origin_ = {kDisplayCentre + kResetTo * kDisplayRadius * ux, kDisplayCentre + kResetTo * kDisplayRadius * uy};
        anchor(view.centre(), view.rangeNm());
        resetDue_ = false;
        ++resets_;
    }
    return frame();
}

ScreenFrame Presentation::frame() const
{
    ScreenFrame f;
    f.rotationDeg = rotationDeg_;
    f.originX = NearestPixel(origin_.x);
    f.originY = NearestPixel(origin_.y);
    // Off the centre, or free to move off it, the video reaches the far rim.
    f.reachRadii = motion_ == MotionReference::True || offCentre() ? 1 + kMaxDisplayOffset : 1;
    f.relativeScale = orientation_ == Orientation::HeadUp;
    return f;
}

std::string Presentation::modeText() const
{
    std::string text = orientation_ == Orientation::NorthUp    ? "N Up"
                       : orientation_ == Orientation::CourseUp ? "C Up"
                                                               : "H Up";
    text += motion_ == MotionReference::True ? " TM" : " RM";
    if (motion_ == MotionReference::Relative && offCentre())
        text += " Off-centre";
    return text;
}

PagePoint ScreenPoint(const ScreenFrame& frame, double rangeNm, RangeBearing from)
{
    const double d = from.rangeNm * kDisplayRadius / rangeNm;
    const double a = (from.bearing - frame.rotationDeg) * kDegToRad;
    return {frame.originX + d * std::sin(a), frame.originY + d * std::cos(a)};
}

RangeBearing ScreenRangeBearing(const ScreenFrame& frame, double rangeNm, PagePoint screen)
{
    const double dx = screen.x - frame.originX, dy = screen.y - frame.originY;
    const double d = std::hypot(dx, dy);
    const double b = d > 0 ? std::atan2(dx, dy) / kDegToRad + frame.rotationDeg : 0;
    return {d * rangeNm / kDisplayRadius, normalised(b)};
}

PagePoint ScreenPoint(const ScreenFrame& frame, const Projection& view, GeoPoint point)
{
    return frame.toScreen(view.toPage(point));
}
