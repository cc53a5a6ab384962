#include "echo_trails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kSide = 2 * kDisplayCentre;
// The echo page's returns: class 7, brightness 1 .. 31 (video.h), 1.5 dB a
// step over the display's threshold.
constexpr int32_t kEchoClass = 7;
constexpr uint8_t kLifeBits = 0x7F, kShown = 0x80;

// Narrows [lo, hi] to the dx of row dy on the inner side of the line
// through the origin along (ax, ay) where sign * (ax * dy - ay * dx) > 0,
// loosely (the exact test follows).
void halfPlane(double ax, double ay, double sign, double dy, double& lo, double& hi)
{
    // sign * (ax * dy - ay * dx) > 0  <=>  sign * ay * dx < sign * ax * dy
    const double a = sign * ay, b = sign * ax * dy;
    if (a > 0)
        hi = std::min(hi, b / a);
    else if (a < 0)
        lo = std::max(lo, b / a);
    else if (b < 0)
        hi = -1e18;  // the whole row lies outside
}

}  // namespace

EchoTrails::EchoTrails(EchoTrailMode mode, double trailMin, double turnSeconds)
    : mode_(mode), trailTurns_(trailMin > 0 ? trailMin * 60 / std::max(turnSeconds, 1e-9) : 0),
      life_(size_t(kSide) * kSide, 0)
{
}

void EchoTrails::setMode(EchoTrailMode mode)
{
    mode_ = mode;
    clear();
}

void EchoTrails::cycleMode()
{
    setMode(mode_ == EchoTrailMode::Off        ? EchoTrailMode::Relative
            : mode_ == EchoTrailMode::Relative ? EchoTrailMode::True
                                               : EchoTrailMode::Off);
}

void EchoTrails::clear()
{
    std::fill(life_.begin(), life_.end(), 0);
    drawn_.clear();
    anchored_ = false;
}

void EchoTrails::attach(ScenarioSweep& sweep)
{
    const ScenarioSweep* from = &sweep;
    sweep.setRevealSink([this, from](const RowTable& echo, const RowTable& display, const RevealedSector& sector) {
        reveal(*from, echo, display, sector);
    });
}

uint8_t EchoTrails::life(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= kSide || y >= kSide)
        return 0;
    return life_[size_t(y) * kSide + x] & kLifeBits;
}

int32_t EchoTrails::code(uint8_t life)
{
    life &= kLifeBits;
    if (life == 0)
        return 0;
    return kClass * 32 + (life * kTopLevel + kFullLife - 1) / kFullLife;
}

void EchoTrails::shift(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The trails drawn on the display stay on their pixels (the display
    // moves only as the beam paints it): their marks stay with those pixels,
    // which take the moved store's life there when next restored.
    for (uint32_t i : drawn_)
        life_[i] &= kLifeBits;
    if (std::abs(dx) >= kSide || std::abs(dy) >= kSide)
        std::fill(life_.begin(), life_.end(), 0);
    else
        moveBy(dx, dy);
    for (uint32_t i : drawn_)
        life_[i] |= kShown;
}

void EchoTrails::moveBy(int32_t dx, int32_t dy)
{
    // Row by row in the order that never reads a row already written.
    const int32_t width = kSide - std::abs(dx);
    const int32_t from = std::max(-dx, 0), to = std::max(dx, 0);
    auto moveRow = [&](int32_t y) {
        uint8_t* row = life_.data() + size_t(y) * kSide;
        const int32_t source = y - dy;
        if (source < 0 || source >= kSide) {
            std::memset(row, 0, kSide);
            return;
        }
        const uint8_t* src = life_.data() + size_t(source) * kSide;
        std::memmove(row + to, src + from, size_t(width));
        // What comes in at the edge was off the page: no trail.
        if (dx > 0)
            std::memset(row, 0, size_t(dx));
        else if (dx < 0)
            std::memset(row + width, 0, size_t(-dx));
    };
    if (dy > 0)
        for (int32_t y = kSide - 1; y >= 0; --y)
            moveRow(y);
    else
        for (int32_t y = 0; y < kSide; ++y)
            moveRow(y);
}

void EchoTrails::anchor(const ScenarioSweep& sweep)
{
    const Projection& view = sweep.scene().projection();
    const ScreenFrame& frame = sweep.frame();
    rangeNm_ = view.rangeNm();
    originX_ = frame.originX;
    originY_ = frame.originY;
    ground_ = view.centre();
    const PagePoint at = frame.toScreen(view.toPage(ground_));
    groundX_ = at.x;
    groundY_ = at.y;
    reprojections_ = sweep.reprojections();
    frameChanges_ = sweep.frameChanges();
    anchored_ = true;
}

void EchoTrails::follow(const ScenarioSweep& sweep)
{
    const Projection& view = sweep.scene().projection();
    if (!anchored_ || view.rangeNm() != rangeNm_) {
        // Another scale: what the store held belongs to the old one.
        if (anchored_) {
            std::fill(life_.begin(), life_.end(), 0);
            drawn_.clear();
        }
        anchor(sweep);
        return;
    }
    const ScreenFrame& frame = sweep.frame();
    if (mode_ == EchoTrailMode::Relative) {
        // On the screen, with own ship.
        shift(frame.originX - originX_, frame.originY - originY_);
        originX_ = frame.originX;
        originY_ = frame.originY;
        return;
    }
    // On the ground: the picture moves only when the world is projected
    // again or the frame changes.
    if (sweep.reprojections() == reprojections_ && sweep.frameChanges() == frameChanges_)
        return;
    reprojections_ = sweep.reprojections();
    frameChanges_ = sweep.frameChanges();
    const PagePoint now = frame.toScreen(view.toPage(ground_));
    const int32_t dx = static_cast<int32_t>(std::lround(now.x - groundX_));
    const int32_t dy = static_cast<int32_t>(std::lround(now.y - groundY_));
    shift(dx, dy);
    // The store's grid for the ground point, what rounding left over kept;
    // the ground point is taken again at own ship, where the projection is
    // exact, carrying that remainder.
    const double restX = groundX_ + dx - now.x, restY = groundY_ + dy - now.y;
    ground_ = view.centre();
    const PagePoint at = frame.toScreen(view.toPage(ground_));
    groundX_ = at.x + restX;
    groundY_ = at.y + restY;
}

void EchoTrails::reveal(const ScenarioSweep& sweep, const RowTable& echo, const RowTable& display,
                        const RevealedSector& sector)
{
    if (mode_ == EchoTrailMode::Off || display.width() != kSide || display.height() != kSide ||
        echo.width() != kSide || echo.height() != kSide)
        return;
    follow(sweep);
    // The life a turn of the beam takes, spread evenly over the turns: the
    // turn this tick's reveal belongs to takes what brings the total to
    // kFullLife x turns / trail turns.
    int32_t fade = 0;
    if (trailTurns_ > 0) {
        const double t = static_cast<double>(sweep.beamTurns(sweep.ticks()));
        const double taken = std::floor(kFullLife * (t + 1) / trailTurns_) - std::floor(kFullLife * t / trailTurns_);
        fade = static_cast<int32_t>(std::min<double>(taken, kFullLife));
    }
    const int32_t ox = sector.originX, oy = sector.originY;
    const double ux = sector.ux, uy = sector.uy, vx = sector.vx, vy = sector.vy;
    const int32_t rowLo = std::max(oy - sector.reach, 0), rowHi = std::min(oy + sector.reach, kSide - 1);
    for (int32_t y = rowLo; y <= rowHi; ++y) {
        const int64_t dy = y - oy;
        const double across = std::sqrt(std::max(0.0, double(sector.reach) * sector.reach - double(dy) * dy));
        double lo = -across, hi = across;
        // At or after u: u x d <= 0; before v: v x d > 0.
        halfPlane(ux, uy, -1, double(dy), lo, hi);
        halfPlane(vx, vy, +1, double(dy), lo, hi);
        if (lo > hi + 2)
            continue;
        const int32_t x0 = std::max<int32_t>(ox + static_cast<int32_t>(std::floor(lo)) - 1, 0);
        const int32_t x1 = std::min<int32_t>(ox + static_cast<int32_t>(std::ceil(hi)) + 1, kSide - 1);
        uint8_t* lives = life_.data() + size_t(y) * kSide;
        for (int32_t x = x0; x <= x1; ++x) {
            if (!InRevealedSector(sector, x - ox, dy))
                continue;
            const int32_t e = GetPixel(echo, x, y);
            uint8_t& cell = lives[x];
            const uint8_t shown = cell & kShown;
            if (e >> 5 == kEchoClass && (e & 31) >= kTrailEchoLevel) {
                cell = kFullLife | shown;
                continue;
            }
            const int32_t life = std::max<int32_t>((cell & kLifeBits) - fade, 0);
            cell = static_cast<uint8_t>(life) | shown;
            // Under whatever the reveal left showing there.
            if (life == 0 || (GetPixel(display, x, y) & 31) != 0)
                continue;
            PutPixel(display, x, y, code(cell));
            if (!shown) {
                cell |= kShown;
                drawn_.push_back(uint32_t(y) * kSide + uint32_t(x));
            }
        }
    }
    if (sweep.fadesOnTick(sweep.ticks()))
        restore(display);
}

void EchoTrails::restore(const RowTable& display)
{
    for (size_t k = 0; k < drawn_.size();) {
        const uint32_t i = drawn_[k];
        const int32_t x = int32_t(i % kSide), y = int32_t(i / kSide);
        const int32_t was = GetPixel(display, x, y);
        const int32_t now = code(life_[i]);
        // Gone from the store, or drawn over since (a return, the trace):
        // no longer the trail's to keep.
        if (now == 0 || was >> 5 != kClass) {
            life_[i] &= kLifeBits;
            drawn_[k] = drawn_.back();
            drawn_.pop_back();
            continue;
        }
        if (was != now)
            PutPixel(display, x, y, now);
        ++k;
    }
}

std::string EchoTrailsText(const EchoTrails& trails, double trailMin)
{
    if (trails.mode() == EchoTrailMode::Off)
        return {};
    std::string text = trails.mode() == EchoTrailMode::True ? "ET T " : "ET R ";
    if (trailMin <= 0)
        return text + "cont";
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%g min", trailMin);
    return text + minutes;
}
