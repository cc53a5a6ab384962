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
}

void ScenarioSweep::reproject(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds)
{
    // The page is cleared whole, so no old speck needs taking away.
    clutter_.forget(echo);
    scene_->setView(echo, centre, rangeNm, seconds);
    clutter_.renew(echo, turn_, seconds);
}

void ScenarioSweep::followOwnShip(const RowTable& echo, double seconds)
{
    // The world is projected again once own ship is a pixel from the
    // display's centre, when the coast and every still echo would have moved
    // a pixel: sooner would draw the same page, later would leave them a
    // pixel or more from where they lie. Between those moments own ship
    // cannot have gone a pixel, so its position is not even looked at.
    if (!scene_->ownShipUnderWay() || seconds < nextFollow_)
        return;
    const Projection& view = scene_->projection();
    const GeoPoint ship = scene_->ownShipPosition(seconds);
    const double off = view.rangeBearing(ship).rangeNm * kMetresPerNm;
    const double pixel = view.metresPerPixel();
    double left = pixel - off;
    if (left <= 0) {
        reproject(echo, ship, view.rangeNm(), seconds);
        ++reprojections_;
        left = pixel;
    }
    nextFollow_ = seconds + left / scene_->ownShipSpeedMs();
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
    followOwnShip(echo, simulatedSeconds(n));
    scene_->moveTargets(echo, simulatedSeconds(n));
    DrawThickCircle(display, kDisplayCentre, kDisplayCentre, counter + kRingLead, kScenePulseCode,
                    kScenePulseCode);
    CopyThickCircle(echo, display, kDisplayCentre, kDisplayCentre, counter);
    if (n % fadeInterval_ == 0)
        FadePage32(display, kPageRows);
    ticks_ = n;
    if (++ringCounter_ > kLastRadius) {
        ringCounter_ = kFirstRadius;
        clutter_.renew(echo, ++turn_, simulatedSeconds(n));
    }
    return counter % 4 != 0;
}
