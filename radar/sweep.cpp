#include "sweep.h"

#include "raster.h"

#include <algorithm>
#include <cmath>

namespace {

// The designed pulse ring's radii and lead.
constexpr int32_t kFirstRadius = 10;
constexpr int32_t kLastRadius = 190;
constexpr int32_t kRingLead = 3;
constexpr int32_t kPageRows = 2 * kDisplayCentre;
constexpr int32_t kPageWidth = 2 * kDisplayCentre;

// Whether pixel offset (dx, dy) from the centre lies in the beam's sector
// [u, v) and the display's disc, by the rule CopySector copies by (raster.h).
bool inSector(int64_t ux, int64_t uy, int64_t vx, int64_t vy, int64_t dx, int64_t dy)
{
    if (dx * dx + dy * dy > int64_t(kDisplayRadius) * kDisplayRadius || ux * vy - uy * vx >= 0)
        return false;
    if (dx == 0 && dy == 0)
        dy = 1;  // the centre goes with north
    const int64_t crossU = ux * dy - uy * dx;
    return (crossU < 0 || (crossU == 0 && ux * dx + uy * dy > 0)) && vx * dy - vy * dx > 0;
}

// Whether a target's echo may hold a pixel of the sector [u, v): not when
// every corner of its block lies before u, nor when every one lies at or
// past v (the sector lies within both half-planes), the centre aside.
bool mayTouchSector(int64_t ux, int64_t uy, int64_t vx, int64_t vy, const Scene::Echo& e)
{
    const int64_t x0 = e.x0 - kDisplayCentre, y0 = e.y0 - kDisplayCentre;
    const int64_t x1 = x0 + e.size - 1, y1 = y0 + e.size - 1;
    if (x0 <= 0 && x1 >= 0 && y0 <= 0 && y1 >= 0)
        return true;
    bool beforeU = true, pastV = true;
    for (int64_t x : {x0, x1})
        for (int64_t y : {y0, y1}) {
            beforeU = beforeU && ux * y - uy * x > 0;
            pastV = pastV && vx * y - vy * x <= 0;
        }
    return !beforeU && !pastV;
}

// Whether a target's echo may hold a cell of the ring's bands, which lie
// between radii inner and outer (a pixel's slack beyond each).
bool mayTouchBands(int64_t inner, int64_t outer, const Scene::Echo& e)
{
    const int64_t x0 = e.x0 - kDisplayCentre, y0 = e.y0 - kDisplayCentre;
    const int64_t x1 = x0 + e.size - 1, y1 = y0 + e.size - 1;
    const int64_t nx = std::clamp<int64_t>(0, x0, x1), ny = std::clamp<int64_t>(0, y0, y1);
    const int64_t fx = std::max(-x0, x1), fy = std::max(-y0, y1);
    const int64_t near2 = nx * nx + ny * ny, far2 = fx * fx + fy * fy;
    const int64_t least = std::max<int64_t>(inner - 2, 0), most = outer + 2;
    return near2 <= most * most && far2 >= least * least;
}

}  // namespace

ScenarioSweep::ScenarioSweep(std::unique_ptr<Scene> scene)
    : scene_(std::move(scene)),
      clutter_(scene_->scenario(), scene_->projection()),
      rotationMs_(std::max<int64_t>(1, std::llround(scene_->scenario().radar.rotationS * 1000))),
      // A full-brightness echo takes 31 steps to go dark.
      fadeInterval_(std::max<int32_t>(
          1, static_cast<int32_t>(std::lround(scene_->scenario().radar.afterglowS * 1000 / kTickMs / 31))))
{
    const RadarSettings& radar = scene_->scenario().radar;
    controls_ = {radar.gain, radar.seaControl, radar.rainControl};
    clutter_.setFaintNoise(FaintNoiseShare(controls_.gain));
    paintedBy_.assign(size_t(kPageWidth) * kPageRows, -1);
}

int ScenarioSweep::paintedTarget(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageRows)
        return -1;
    return paintedBy_[size_t(y) * kPageWidth + x];
}

template <class MayTouch, class Wiped>
void ScenarioSweep::notePainted(const RowTable& display, MayTouch mayTouch, Wiped wiped)
{
    for (size_t k = 0; k < painted_.size();) {
        const uint32_t i = painted_[k];
        if (wiped(int32_t(i % kPageWidth), int32_t(i / kPageWidth)) != 0) {
            paintedBy_[i] = -1;
            painted_[k] = painted_.back();
            painted_.pop_back();
        } else {
            ++k;
        }
    }
    // In drawing order, so that where echoes overlap the one drawn last,
    // which the echo page shows, names the pixel.
    for (size_t t = 0; t < scene_->scenario().targets.size(); ++t) {
        const Scene::Echo& e = scene_->echo(t);
        if (!e.shown || !mayTouch(e))
            continue;
        for (int32_t y = std::max(e.y0, 0); y < std::min(e.y0 + e.size, kPageRows); ++y)
            for (int32_t x = std::max(e.x0, 0); x < std::min(e.x0 + e.size, kPageWidth); ++x) {
                // Painted where the reveal passed and the controls let it show.
                if (wiped(x, y) != 1 || GetPixel(display, x, y) == 0)
                    continue;
                int16_t& by = paintedBy_[size_t(y) * kPageWidth + x];
                if (by < 0)
                    painted_.push_back(uint32_t(y) * kPageWidth + uint32_t(x));
                by = static_cast<int16_t>(t);
            }
    }
}

void ScenarioSweep::setControls(const RowTable& echo, const OperatorControls& controls)
{
    const bool gainChanged = controls.gain != controls_.gain;
    controls_ = controls;
    clutter_.setFaintNoise(FaintNoiseShare(controls_.gain));
    if (gainChanged)
        clutter_.renew(echo, turn_, simulatedSeconds());
}

double ScenarioSweep::simulatedSeconds(int64_t ticks) const
{
    return ticks * (kTickMs / 1000.0) * scene_->scenario().radar.timeFactor;
}

uint32_t ScenarioSweep::beamAngle(int64_t ticks) const
{
    const unsigned __int128 units = (unsigned __int128)ticks * kTickMs << 32;
    return static_cast<uint32_t>(units / rotationMs_);
}

uint64_t ScenarioSweep::beamTurns(int64_t ticks) const
{
    return static_cast<uint64_t>(ticks * kTickMs / rotationMs_);
}

void ScenarioSweep::start(const RowTable& echo)
{
    scene_->draw(echo);
    clutter_.renew(echo, 0, 0);
}

void ScenarioSweep::setView(const RowTable& echo, GeoPoint centre, double rangeNm)
{
    reproject(echo, centre, rangeNm, simulatedSeconds());
    // Another range means another pixel: own ship is looked at again next tick.
    nextFollow_ = 0;
    for (uint32_t i : painted_)
        paintedBy_[i] = -1;
    painted_.clear();
}

void ScenarioSweep::reproject(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds)
{
    // The page is cleared whole, so no old speck needs taking away.
    clutter_.forget(echo);
    scene_->setView(echo, centre, rangeNm, seconds);
    clutter_.renew(echo, turn_, seconds);
}

void ScenarioSweep::orderOwnShip(std::optional<double> course, std::optional<double> speedKn)
{
    scene_->world().orderOwnShip(course, speedKn);
    // It may go faster from now on than when it was last looked at.
    nextFollow_ = 0;
}

void ScenarioSweep::followOwnShip(const RowTable& echo, double seconds)
{
    // The world is projected again once own ship is a pixel from the
    // display's centre, when the coast and every still echo would have moved
    // a pixel: sooner would draw the same page, later would leave them a
    // pixel or more from where they lie. Between those moments own ship
    // cannot have gone a pixel (at the helm, at the fastest it may go), so
    // its position is not even looked at.
    if (!scene_->world().ownShipUnderWay() || seconds < nextFollow_)
        return;
    const Projection& view = scene_->projection();
    const GeoPoint ship = scene_->world().ownShipPosition(seconds);
    const double off = view.rangeBearing(ship).rangeNm * kMetresPerNm;
    const double pixel = view.metresPerPixel();
    double left = pixel - off;
    if (left <= 0) {
        reproject(echo, ship, view.rangeNm(), seconds);
        ++reprojections_;
        left = pixel;
    }
    nextFollow_ = seconds + left / scene_->world().ownShipTopSpeedMs();
}

bool ScenarioSweep::tick(const RowTable& echo, const RowTable& display)
{
    const bool show = scene_->scenario().radar.sweep == SweepKind::Beam ? beamTick(echo, display)
                                                                          : ringTick(echo, display);
    if (show)
        scene_->drawOverlay(display);
    return show;
}

bool ScenarioSweep::beamTick(const RowTable& echo, const RowTable& display)
{
    const int64_t n = ticks_ + 1;
    scene_->world().steerOwnShip(simulatedSeconds(n));
    followOwnShip(echo, simulatedSeconds(n));
    scene_->moveTargets(echo, simulatedSeconds(n));
    // New returns for a new turn, drawn as the beam crosses north.
    if (beamTurns(n) != beamTurns(ticks_)) {
        turn_ = beamTurns(n);
        clutter_.renew(echo, turn_, simulatedSeconds(n));
    }

    int32_t ux, uy, vx, vy;
    SectorRay(beamAngle(ticks_), &ux, &uy);
    SectorRay(beamAngle(n), &vx, &vy);
    const double rangeNm = scene_->projection().rangeNm();
    if (thresholds_.empty() || !(thresholdsControls_ == controls_) || thresholdsRangeNm_ != rangeNm) {
        const double reach = kSeaReachPerExtent * scene_->scenario().clutter.seaExtentNm *
                             kDisplayRadius / rangeNm;
        FillThresholds(thresholds_, controls_, reach);
        thresholdsControls_ = controls_;
        thresholdsRangeNm_ = rangeNm;
    }
    CopySectorThresholds(echo, display, kDisplayCentre, kDisplayCentre, kDisplayRadius, ux, uy, vx,
                         vy, thresholds_.data(), kThresholdEntries, RainMargin(controls_.rain));
    notePainted(
        display, [&](const Scene::Echo& e) { return mayTouchSector(ux, uy, vx, vy, e); },
        [&](int32_t x, int32_t y) {
            return inSector(ux, uy, vx, vy, x - kDisplayCentre, y - kDisplayCentre) ? 1 : 0;
        });
    DrawTrace(display, kDisplayCentre, kDisplayCentre, kDisplayRadius, vx, vy, kScenePulseCode);
    if (n % fadeInterval_ == 0)
        FadePage32(display, kPageRows);
    ticks_ = n;
    // Three frames in four are shown, as the designed sweep does.
    return n % 4 != 0;
}

bool ScenarioSweep::ringTick(const RowTable& echo, const RowTable& display)
{
    const int64_t n = ticks_ + 1;
    const int32_t counter = ringCounter_;
    scene_->world().steerOwnShip(simulatedSeconds(n));
    followOwnShip(echo, simulatedSeconds(n));
    scene_->moveTargets(echo, simulatedSeconds(n));
    DrawThickCircle(display, kDisplayCentre, kDisplayCentre, counter + kRingLead, kScenePulseCode,
                    kScenePulseCode);
    CopyThickCircle(echo, display, kDisplayCentre, kDisplayCentre, counter);
    // The cells of both bands, as the kernels drew them: the pulse wiped
    // what was there, the reveal painted the echo page's pixels.
    if (bands_.empty())
        bands_.assign(size_t(kPageWidth) * kPageRows, 0);
    const RowTable bands(bands_.data(), kPageWidth, kPageRows);
    DrawThickCircle(bands, kDisplayCentre, kDisplayCentre, counter + kRingLead, 2, 2);
    DrawThickCircle(bands, kDisplayCentre, kDisplayCentre, counter, 1, 1);
    notePainted(
        display, [&](const Scene::Echo& e) { return mayTouchBands(counter, counter + kRingLead, e); },
        [&](int32_t x, int32_t y) { return bands_[size_t(y) * kPageWidth + x]; });
    DrawThickCircle(bands, kDisplayCentre, kDisplayCentre, counter + kRingLead, 0, 0);
    DrawThickCircle(bands, kDisplayCentre, kDisplayCentre, counter, 0, 0);
    if (n % fadeInterval_ == 0)
        FadePage32(display, kPageRows);
    ticks_ = n;
    if (++ringCounter_ > kLastRadius) {
        ringCounter_ = kFirstRadius;
        clutter_.renew(echo, ++turn_, simulatedSeconds(n));
    }
    return counter % 4 != 0;
}
