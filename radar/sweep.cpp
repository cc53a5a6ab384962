#include "sweep.h"

#include "motion.h"
#include "raster.h"
#include "vector_state.h"

#include <algorithm>
#include <cmath>

namespace {

// The designed pulse ring's radii and lead.
constexpr int32_t kFirstRadius = 10;
constexpr int32_t kLastRadius = 190;
constexpr int32_t kRingLead = 3;
constexpr int32_t kPageRows = 2 * kDisplayCentre;
constexpr int32_t kPageWidth = 2 * kDisplayCentre;
// Spokes of video written ahead of the beam: the reveal of a tick covers the
// pixels before the beam's new bearing, whose spokes lie at most one past it.
constexpr int64_t kLeadSpokes = 2;

// The scan conversion's tables of the radar page, built once.
const std::shared_ptr<const radar::ScanConverter>& scanConverter()
{
    static const std::shared_ptr<const radar::ScanConverter> converter = std::make_shared<radar::ScanConverter>();
    return converter;
}

// Where a rain cell's centre is at simulated time seconds: it drifts along
// a geodesic as a ship steams.
GeoPoint rainCentre(const RainSettings& rain, double seconds)
{
    return Track({rain.latitude, rain.longitude}, rain.course, rain.speedKn).at(seconds);
}

// Whether a target's echo may hold a pixel of the sector [u, v): not when
// every corner of its block lies before u, nor when every one lies at or
// past v (the sector lies within both half-planes), the centre aside.
bool mayTouchSector(int64_t ux, int64_t uy, int64_t vx, int64_t vy, const Scene::Echo& e, int64_t ox = kDisplayCentre,
                    int64_t oy = kDisplayCentre)
{
    const int64_t x0 = e.x0 - ox, y0 = e.y0 - oy;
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
// between radii inner and outer from (ox, oy) (a pixel's slack beyond each).
bool mayTouchBands(int64_t inner, int64_t outer, const Scene::Echo& e, int64_t ox, int64_t oy)
{
    const int64_t x0 = e.x0 - ox, y0 = e.y0 - oy;
    const int64_t x1 = x0 + e.size - 1, y1 = y0 + e.size - 1;
    const int64_t nx = std::clamp<int64_t>(0, x0, x1), ny = std::clamp<int64_t>(0, y0, y1);
    const int64_t fx = std::max(-x0, x1), fy = std::max(-y0, y1);
    const int64_t near2 = nx * nx + ny * ny, far2 = fx * fx + fy * fy;
    const int64_t least = std::max<int64_t>(inner - 2, 0), most = outer + 2;
    return near2 <= most * most && far2 >= least * least;
}

}  // namespace

bool InRevealedSector(const RevealedSector& sector, int64_t dx, int64_t dy)
{
    const int64_t ux = sector.ux, uy = sector.uy, vx = sector.vx, vy = sector.vy, r = sector.reach;
    if (dx * dx + dy * dy > r * r || ux * vy - uy * vx >= 0)
        return false;
    if (dx == 0 && dy == 0)
        dy = 1;  // the origin goes with north
    const int64_t crossU = ux * dy - uy * dx;
    return (crossU < 0 || (crossU == 0 && ux * dx + uy * dy > 0)) && vx * dy - vy * dx > 0;
}

ScenarioSweep::ScenarioSweep(std::unique_ptr<Scene> scene)
    : scene_(std::move(scene)),
      rotationMs_(std::max<int64_t>(1, std::llround(scene_->scenario().radar.rotationS * 1000))),
      // A full-brightness echo takes 31 steps to go dark; a held afterglow
      // takes none.
      fadeInterval_(scene_->scenario().radar.afterglowS
                        ? std::max<int32_t>(1, static_cast<int32_t>(std::lround(
                                                   *scene_->scenario().radar.afterglowS * 1000 / kTickMs / 31)))
                        : 0)
{
    const Scenario& scenario = scene_->scenario();
    receiver_.configure({scenario.radar.gain, scenario.radar.seaControl, scenario.radar.rainControl}, 1, 0);
    video_.setSeed(static_cast<uint64_t>(scenario.radar.seed));
    video_.setSea(scenario.clutter.seaState, scenario.clutter.windFromDeg);
    paintedBy_.assign(size_t(kPageWidth) * kPageRows, -1);
    viewChanged();
}

void ScenarioSweep::setLandSource(LandSource source)
{
    landSource_ = std::move(source);
    ownLand_ = false;
    viewChanged();
}

void ScenarioSweep::viewChanged()
{
    const Scenario& scenario = scene_->scenario();
    const Projection& view = scene_->projection();
    // The scenario's own land reaches as far as the video: past the page when
    // own ship is off the display's centre.
    land_ = ownLand_ ? BuildLandGrid(scenario, view, kLandCellsPerPixel, std::clamp(frame().reachRadii, 1.0, 2.0))
            : landSource_ ? landSource_(scenario, view)
                          : LandGrid();
    const radar::RadarSettings settings = radar::videoSettings(scenario, view.rangeNm());
    // The view's centre from the scenario's start, for the land's relief to
    // stay on the ground as own ship moves.
    const PagePoint from = Projection({scenario.radar.latitude, scenario.radar.longitude}, view.rangeNm())
                               .toPage(view.centre());
    video_.setView(settings, view.rangeNm(), &land_, (from.x - kDisplayCentre) * view.metresPerPixel(),
                   (from.y - kDisplayCentre) * view.metresPerPixel(), scene_->frame().reachRadii);
    receiver_.configure(receiver_.controls(), video_.cellM(),
                        radar::stcReachM(settings, scenario.clutter.seaState));
    videoSeconds_ = -1;
}

void ScenarioSweep::feedVideo(double seconds)
{
    const Scenario& scenario = scene_->scenario();
    const radar::Band band = radar::bandOf(scenario.radar.band);
    std::vector<radar::VideoTarget>& targets = video_.targets();
    targets.clear();
    const double pixelsPerMetre = 1.0 / scene_->projection().metresPerPixel();
    for (size_t i = 0; i < scenario.targets.size(); ++i) {
        const TargetSettings& given = scenario.targets[i];
        const PagePoint at = scene_->targetPage(i);
        // A ship whose hull cannot reach the display returns nothing on it.
        const double reach = kDisplayRadius * scene_->frame().reachRadii + given.lengthM * pixelsPerMetre + 2;
        if (std::hypot(at.x - kDisplayCentre, at.y - kDisplayCentre) > reach)
            continue;
        const radar::TargetEchoModel model = radar::targetEchoModel(given, band);
        radar::VideoTarget t;
        t.x = at.x;
        t.y = at.y;
        t.headingDeg = scene_->targetCourse(i);
        t.lengthM = given.lengthM;
        t.rcsM2 = model.rcsM2;
        t.heightM = model.heightM;
        t.scatterer = model.scatterer;
        t.id = i;
        targets.push_back(t);
    }
    video_.targetsMoved();
    videoEchoes_.resize(scenario.targets.size());
    for (size_t i = 0; i < scenario.targets.size(); ++i)
        videoEchoes_[i] = scene_->echo(i);
    if (seconds != videoSeconds_) {
        std::vector<radar::VideoRain>& rain = video_.rain();
        rain.clear();
        const double pixelsPerNm = kDisplayRadius / scene_->projection().rangeNm();
        for (const RainSettings& cell : scenario.rain) {
            const PagePoint c = scene_->projection().toPage(rainCentre(cell, seconds));
            const double radius = cell.radiusNm * pixelsPerNm;
            if (std::hypot(c.x - kDisplayCentre, c.y - kDisplayCentre) - radius >
                kDisplayRadius * scene_->frame().reachRadii)
                continue;
            rain.push_back({c.x, c.y, radius, cell.rateMmH});
        }
    }
    videoSeconds_ = seconds;
}

void ScenarioSweep::writeSpoke(const RowTable& echo, int64_t spoke)
{
    uint8_t cells[radar::kCellsPerSpoke];
    // The beam counts spokes on the screen; the video is of the true bearing
    // the frame shows there.
    const ScreenFrame& frame = scene_->frame();
    int64_t turned = 0;
    if (frame.rotationDeg != 0)
        turned = std::llround(frame.rotationDeg * radar::kSpokesPerTurn / 360.0);
    const int screen = static_cast<int>(spoke % radar::kSpokesPerTurn);
    const int index = static_cast<int>(((screen + turned) % radar::kSpokesPerTurn + radar::kSpokesPerTurn) %
                                       radar::kSpokesPerTurn);
    video_.spoke(index, static_cast<uint64_t>(spoke / radar::kSpokesPerTurn), receiver_, cells);
    // The scan conversion holds the screen's geometry unturned: the turn is
    // which spoke's video goes where, to the nearest spoke (0.18 degrees,
    // finer than a pixel at the rim), so a turn costs no new tables.
    (converter_ ? *converter_ : *scanConverter()).write(echo, screen, cells);
    if (spokeSink_)
        spokeSink_({index, radar::kSpokesPerTurn, cells, video_.cellM(), videoSeconds_,
                    scene_->projection().centre()});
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
    for (size_t t = 0; t < videoEchoes_.size(); ++t) {
        const Scene::Echo& e = videoEchoes_[t];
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

void ScenarioSweep::fade(const RowTable& display)
{
    FadePage32(display, kPageRows);
    // A return faded out of sight names nothing any more: every return is
    // in one class, so the pixel keeps its class and loses its brightness.
    for (size_t k = 0; k < painted_.size();) {
        const uint32_t i = painted_[k];
        if ((GetPixel(display, int32_t(i % kPageWidth), int32_t(i / kPageWidth)) & 31) == 0) {
            paintedBy_[i] = -1;
            painted_[k] = painted_.back();
            painted_.pop_back();
        } else {
            ++k;
        }
    }
}

void ScenarioSweep::setControls(const RowTable&, const OperatorControls& controls)
{
    const Scenario& scenario = scene_->scenario();
    receiver_.configure(controls, video_.cellM(), radar::stcReachM(video_.radar(), scenario.clutter.seaState));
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

void ScenarioSweep::start(const RowTable&)
{
    scene_->place();
    videoSeconds_ = -1;
}

void ScenarioSweep::setView(const RowTable& echo, GeoPoint centre, double rangeNm)
{
    reproject(echo, centre, rangeNm, simulatedSeconds(), true);
    // Another range means another pixel: own ship is looked at again next tick.
    nextFollow_ = 0;
    for (uint32_t i : painted_)
        paintedBy_[i] = -1;
    painted_.clear();
}

void ScenarioSweep::reproject(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds, bool newScale)
{
    scene_->setView(centre, rangeNm, seconds);
    viewChanged();
    // Following own ship, the video written stays: the beam writes the new
    // view's ahead of itself, and the ring's next sweep all of it, a pixel
    // on. Another scale makes the old video wrong: it goes, and the ring
    // computes the new one at once.
    if (!newScale)
        return;
    for (int32_t y = 0; y < echo.height(); ++y)
        HLine(echo, 0, y, echo.width() - 1, 0);
    if (scene_->scenario().radar.sweep == SweepKind::Ring && ticks_ > 0) {
        feedVideo(seconds);
        for (int spoke = 0; spoke < radar::kSpokesPerTurn; ++spoke)
            writeSpoke(echo, static_cast<int64_t>(turn_) * radar::kSpokesPerTurn + spoke);
    }
}

void ScenarioSweep::setFrameSource(FrameSource source)
{
    frameSource_ = std::move(source);
}

void ScenarioSweep::refreshFrame(const RowTable& echo)
{
    followFrame(echo, simulatedSeconds(), true);
    // The video written belongs to the old frame.
    for (int32_t y = 0; y < echo.height(); ++y)
        HLine(echo, 0, y, echo.width() - 1, 0);
    for (uint32_t i : painted_)
        paintedBy_[i] = -1;
    painted_.clear();
}

int32_t ScenarioSweep::ringLastRadius() const
{
    const ScreenFrame& frame = scene_->frame();
    if (frame.originX == kDisplayCentre && frame.originY == kDisplayCentre)
        return kLastRadius;
    // Off the centre the ring grows until it has passed the farthest pixel
    // of the display's disc from own ship: the farthest pixel of each row.
    int64_t farthest2 = 0;
    for (int32_t y = 0; y < kPageRows; ++y) {
        const int64_t dy = y - kDisplayCentre;
        const int64_t half2 = int64_t{kDisplayRadius} * kDisplayRadius - dy * dy;
        if (half2 < 0)
            continue;
        int64_t half = static_cast<int64_t>(std::sqrt(static_cast<double>(half2)));
        while (half * half > half2)
            --half;
        while ((half + 1) * (half + 1) <= half2)
            ++half;
        const int64_t oy = y - frame.originY;
        for (int64_t x :
             {std::max<int64_t>(kDisplayCentre - half, 0), std::min<int64_t>(kDisplayCentre + half, kPageWidth - 1)}) {
            const int64_t ox = x - frame.originX;
            farthest2 = std::max(farthest2, ox * ox + oy * oy);
        }
    }
    return static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(farthest2))));
}

void ScenarioSweep::followFrame(const RowTable&, double seconds, bool always)
{
    const ScreenFrame now = scene_->frame();
    const ScreenFrame next = frameSource_ ? frameSource_(scene_->world(), scene_->projection(), seconds) : ScreenFrame{};
    if (next == now && !always)
        return;
    // A turn is taken once it moves the rim a pixel: sooner would redo the
    // scan conversion for nothing the display could show.
    const double turn = std::abs(std::remainder(next.rotationDeg - now.rotationDeg, 360.0));
    const bool moved = next.originX != now.originX || next.originY != now.originY ||
                       next.reachRadii != now.reachRadii || next.relativeScale != now.relativeScale;
    if (!always && !moved && turn * M_PI / 180.0 * kDisplayRadius < 1)
        return;
    scene_->setFrame(next);
    if (next.reachRadii != now.reachRadii)
        viewChanged();
    ScreenFrame geometry = next;
    geometry.rotationDeg = 0;
    geometry.relativeScale = false;
    if (!converter_ || !(converter_->frame() == geometry))
        converter_ = geometry.identity() ? scanConverter() : std::make_shared<const radar::ScanConverter>(geometry);
    ++frameChanges_;
}

void ScenarioSweep::orderOwnShip(std::optional<double> course, std::optional<double> speedKn)
{
    scene_->world().orderOwnShip(course, speedKn);
    // It may go faster from now on than when it was last looked at.
    nextFollow_ = 0;
}

void ScenarioSweep::fixOwnShip(GeoPoint position, double course, double speedKn)
{
    scene_->world().fixOwnShip(position, course, speedKn);
    // It may have jumped: look where it is on the next tick.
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
        reproject(echo, ship, view.rangeNm(), seconds, false);
        ++reprojections_;
        left = pixel;
    }
    nextFollow_ = seconds + left / scene_->world().ownShipTopSpeedMs();
}

bool ScenarioSweep::tick(const RowTable& echo, const RowTable& display)
{
    ClearUpperVectorState();
    // A laid overlay may stay on the page through a beam tick that fades
    // nothing: what such a tick writes (the echo's codes, the pulse's, the
    // trails') is never the overlay's code, so the overlay's pixels that
    // differ from it afterwards are those written over, and hold what now
    // lies under them. The rest still cover what they covered.
    const bool beam = scene_->scenario().radar.sweep == SweepKind::Beam;
    const bool keepLaid = overlayKeptLaid_ && overlayLaid_ && stampKeepable_ && beam && !fadesOnTick(ticks_ + 1) &&
                          overlayUnder_.size() == stampAt_.size() && display.width() == kPageWidth &&
                          display.height() == kPageRows;
    if (!keepLaid)
        liftOverlay(display);
    const bool show = beam ? beamTick(echo, display) : ringTick(echo, display);
    if (keepLaid) {
        const bool again = show && !(scene_->frame().identity() && !scene_->world().ownShipSteered()) &&
                           stampKey_ && *stampKey_ == scene_->overlayKey();
        settleOverlay(display, again);
        if (again)
            return show;
        liftOverlay(display);
    }
    if (show) {
        // Rings, scale and heading line that cannot move stay drawn on the
        // page; where the heading line turns with a steered ship, or the
        // frame turns or moves, the overlay is laid over the page and lifted
        // again, so that none of it stays behind where it was.
        if (scene_->frame().identity() && !scene_->world().ownShipSteered()) {
            if (stampKey_ && !(*stampKey_ == scene_->overlayKey()))
                unstamp(echo, display);
            stampOverlay(display);
            stamped_ = true;
        } else {
            unstamp(echo, display);
            layOverlay(display);
        }
    }
    return show;
}

void ScenarioSweep::unstamp(const RowTable& echo, const RowTable& display)
{
    if (!stamped_)
        return;
    stamped_ = false;
    // Fading, the old stamp fades out with the rest of the picture. Held,
    // the display shows what the echo page holds wherever the beam has
    // been, so the old stamp's pixels show that instead.
    if (fadeInterval_ != 0 || display.width() != kPageWidth || display.height() != kPageRows ||
        echo.width() != kPageWidth || echo.height() != kPageRows)
        return;
    visitStamp(display, [&](uint8_t& pixel, size_t i) {
        const uint32_t at = stampAt_[i];
        if (pixel == stampCode_[i])
            pixel = echo[static_cast<int32_t>(at / kPageWidth)][at % kPageWidth];
    });
}

template <class Visit>
void ScenarioSweep::visitStamp(const RowTable& display, Visit visit) const
{
    // The page's rows follow each other, so y * width + x is an offset from
    // its first. Plain pointers: a byte written to the page could otherwise
    // be any vector's size, reloaded at every turn.
    uint8_t* page = display[0];
    const uint32_t* at = stampAt_.data();
    for (size_t i = 0, n = stampAt_.size(); i < n; ++i)
        visit(page[at[i]], i);
}

void ScenarioSweep::liftOverlay(const RowTable& display)
{
    // What lies under the overlay goes back where layOverlay found it: the
    // pixels of the stamp, which only a lay or stamp after this refreshes.
    if (overlayUnder_.size() == stampAt_.size() && display.width() == kPageWidth && display.height() == kPageRows)
        visitStamp(display, [under = overlayUnder_.data()](uint8_t& pixel, size_t i) { pixel = under[i]; });
    overlayUnder_.clear();
    overlayLaid_ = false;
}

void ScenarioSweep::settleOverlay(const RowTable& display, bool again)
{
    visitStamp(display, [code = stampCode_.data(), under = overlayUnder_.data(), again](uint8_t& pixel, size_t i) {
        if (pixel != code[i]) {
            under[i] = pixel;
            if (again)
                pixel = code[i];
        }
    });
}

bool ScenarioSweep::refreshOverlay(const RowTable& display)
{
    if (display.width() != kPageWidth || display.height() != kPageRows)
        return false;
    // The overlay is drawn once for each view and kept as its pixels, which
    // each shown frame puts back where the reveal has written over them.
    const Scene::OverlayKey key = scene_->overlayKey();
    if (stampKey_ && *stampKey_ == key)
        return true;
    std::vector<uint8_t> scratch(size_t(kPageWidth) * kPageRows, 0);
    scene_->drawOverlay(RowTable(scratch.data(), kPageWidth, kPageRows));
    stampAt_.clear();
    stampCode_.clear();
    for (uint32_t i = 0; i < scratch.size(); ++i)
        if (scratch[i] != 0) {
            stampAt_.push_back(i);
            stampCode_.push_back(scratch[i]);
        }
    stampKey_ = key;
    stampKeepable_ = std::all_of(stampCode_.begin(), stampCode_.end(), [](uint8_t c) { return c == kSceneOverlayCode; });
    return true;
}

void ScenarioSweep::stampOverlay(const RowTable& display)
{
    if (!refreshOverlay(display)) {
        scene_->drawOverlay(display);
        return;
    }
    visitStamp(display, [code = stampCode_.data()](uint8_t& pixel, size_t i) { pixel = code[i]; });
}

void ScenarioSweep::layOverlay(const RowTable& display)
{
    if (!refreshOverlay(display)) {
        scene_->drawOverlay(display);
        return;
    }
    overlayUnder_.resize(stampAt_.size());
    visitStamp(display, [code = stampCode_.data(), under = overlayUnder_.data()](uint8_t& pixel, size_t i) {
        under[i] = pixel;
        pixel = code[i];
    });
    overlayLaid_ = true;
}

bool ScenarioSweep::beamTick(const RowTable& echo, const RowTable& display)
{
    const int64_t n = ticks_ + 1;
    scene_->world().steerOwnShip(simulatedSeconds(n));
    followOwnShip(echo, simulatedSeconds(n));
    if (frameSource_)
        followFrame(echo, simulatedSeconds(n), false);
    scene_->moveTargets(simulatedSeconds(n));
    // The video of the spokes this tick sweeps, written just ahead of the
    // reveal. The receiver has applied gain, sea and rain already, so the
    // reveal shows every return there is.
    const int64_t beamSpoke = static_cast<int64_t>(
        (unsigned __int128)n * kTickMs * radar::kSpokesPerTurn / static_cast<unsigned __int128>(rotationMs_));
    if (beamSpoke + kLeadSpokes >= nextSpoke_) {
        feedVideo(simulatedSeconds(n));
        for (; nextSpoke_ <= beamSpoke + kLeadSpokes; ++nextSpoke_)
            writeSpoke(echo, nextSpoke_);
    }

    int32_t ux, uy, vx, vy;
    SectorRay(beamAngle(ticks_), &ux, &uy);
    SectorRay(beamAngle(n), &vx, &vy);
    // The beam turns around own ship, wherever the frame puts it; off the
    // centre its sector reaches the far rim (the echo page holds nothing
    // off the display's disc) and its trace stops at the rim.
    const ScreenFrame& frame = scene_->frame();
    const int32_t ox = frame.originX, oy = frame.originY;
    const bool centred = ox == kDisplayCentre && oy == kDisplayCentre;
    const int32_t reach = centred ? kDisplayRadius : static_cast<int32_t>(std::ceil(frame.farRim())) + 1;
    // Own ship's origin moved since the last trace: the sector round the
    // old origin paints that trace over, as the sector would have.
    if ((ox != beamX_ || oy != beamY_) && ticks_ > 0)
        CopySector(echo, display, beamX_, beamY_, beamReach_, ux, uy, vx, vy);
    beamX_ = ox;
    beamY_ = oy;
    beamReach_ = reach;
    CopySector(echo, display, ox, oy, reach, ux, uy, vx, vy);
    const RevealedSector sector{ox, oy, reach, ux, uy, vx, vy};
    notePainted(
        display, [&](const Scene::Echo& e) { return mayTouchSector(ux, uy, vx, vy, e, ox, oy); },
        [&](int32_t x, int32_t y) { return InRevealedSector(sector, x - ox, y - oy) ? 1 : 0; });
    int32_t trace = kDisplayRadius;
    if (!centred) {
        const double len = std::hypot(double(vx), double(vy));
        const double sx = vx / len, sy = vy / len, px = ox - kDisplayCentre, py = oy - kDisplayCentre;
        const double along = px * sx + py * sy;
        const double r = kDisplayRadius;
        trace = static_cast<int32_t>(
            std::floor(-along + std::sqrt(std::max(0.0, along * along - (px * px + py * py) + r * r))));
    }
    if (trace >= 1)
        DrawTrace(display, ox, oy, trace, vx, vy, kScenePulseCode);
    if (fadesOnTick(n))
        fade(display);
    ticks_ = n;
    if (revealSink_)
        revealSink_(echo, display, sector);
    // Three frames in four are shown, as the designed sweep does.
    return n % 4 != 0;
}

bool ScenarioSweep::ringTick(const RowTable& echo, const RowTable& display)
{
    const int64_t n = ticks_ + 1;
    const int32_t counter = ringCounter_;
    scene_->world().steerOwnShip(simulatedSeconds(n));
    followOwnShip(echo, simulatedSeconds(n));
    // The ring takes a new frame only as a sweep begins, so that the video it
    // reveals is always of the frame it grows in.
    if (frameSource_ && counter == kFirstRadius)
        followFrame(echo, simulatedSeconds(n), false);
    scene_->moveTargets(simulatedSeconds(n));
    // Held, nothing fades the pulse's pixels that no reveal painted over
    // (past the last radius, or between the circles): they go dark as the
    // next sweep begins.
    if (counter == kFirstRadius && fadeInterval_ == 0 && ticks_ > 0)
        for (int32_t y = 0; y < display.height(); ++y) {
            uint8_t* row = display[y];
            for (int32_t x = 0; x < display.width(); ++x)
                if (row[x] == kScenePulseCode)
                    row[x] = 0;
        }
    // A new sweep of the ring: the video of the whole disc, for it to reveal.
    if (counter == kFirstRadius) {
        feedVideo(simulatedSeconds(n));
        for (int spoke = 0; spoke < radar::kSpokesPerTurn; ++spoke)
            writeSpoke(echo, static_cast<int64_t>(turn_) * radar::kSpokesPerTurn + spoke);
    }
    // The ring grows from own ship's origin.
    const ScreenFrame& frame = scene_->frame();
    const int32_t ox = frame.originX, oy = frame.originY;
    const bool centred = ox == kDisplayCentre && oy == kDisplayCentre;
    if (bands_.empty())
        bands_.assign(size_t(kPageWidth) * kPageRows, 0);
    const RowTable bands(bands_.data(), kPageWidth, kPageRows);
    // The cells of both bands, as the kernels draw them: the pulse wipes
    // what was there, the reveal paints the echo page's pixels.
    DrawThickCircle(bands, ox, oy, counter + kRingLead, 2, 2);
    DrawThickCircle(bands, ox, oy, counter, 1, 1);
    if (centred) {
        DrawThickCircle(display, kDisplayCentre, kDisplayCentre, counter + kRingLead, kScenePulseCode,
                        kScenePulseCode);
        CopyThickCircle(echo, display, kDisplayCentre, kDisplayCentre, counter);
    } else {
        // Off the centre the bands reach past the display's disc: only the
        // cells inside it are drawn, and the others count as untouched.
        const int32_t y0 = std::max(0, oy - counter - kRingLead - 2);
        const int32_t y1 = std::min(kPageRows - 1, oy + counter + kRingLead + 2);
        const bool sameSize = echo.width() == kPageWidth && echo.height() == kPageRows &&
                              display.width() == kPageWidth && display.height() == kPageRows;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = 0; x < kPageWidth; ++x) {
                uint8_t& band = bands_[size_t(y) * kPageWidth + x];
                if (band == 0)
                    continue;
                if (!InsideDisplay(x, y))
                    band = 0;
                else if (band == 2)
                    PutPixel(display, x, y, kScenePulseCode);
                else if (sameSize)
                    PutPixel(display, x, y, GetPixel(echo, x, y));
            }
    }
    notePainted(
        display, [&](const Scene::Echo& e) { return mayTouchBands(counter, counter + kRingLead, e, ox, oy); },
        [&](int32_t x, int32_t y) { return bands_[size_t(y) * kPageWidth + x]; });
    DrawThickCircle(bands, ox, oy, counter + kRingLead, 0, 0);
    DrawThickCircle(bands, ox, oy, counter, 0, 0);
    if (fadesOnTick(n))
        fade(display);
    ticks_ = n;
    if (++ringCounter_ > ringLastRadius()) {
        ringCounter_ = kFirstRadius;
        ++turn_;
    }
    return counter % 4 != 0;
}
