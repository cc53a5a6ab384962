#include "scene.h"

#include "grid_projection.h"
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace {

// No echo is drawn larger than this, however long the ship at whatever scale.
constexpr int32_t kMaxEchoSize = 24;

int32_t nearest(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Cuts the segment a-b to the box lo..hi on both axes (Liang-Barsky). False
// when nothing of it lies inside.
bool clipSegment(PagePoint& a, PagePoint& b, double lo, double hi)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - lo, hi - a.x, a.y - lo, hi - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const PagePoint start{a.x + t0 * dx, a.y + t0 * dy};
    const PagePoint end{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

}  // namespace

double StandardRingsNm(double rangeNm)
{
    static constexpr struct {
        double rangeNm, ringsNm;
    } kPairs[] = {{0.25, 0.05}, {0.5, 0.1}, {0.75, 0.25}, {1.5, 0.25}, {3, 0.5},
                  {6, 1},       {12, 2},    {24, 4},      {48, 8},     {96, 16}};
    for (const auto& pair : kPairs)
        if (std::abs(rangeNm - pair.rangeNm) <= 1e-9 * pair.rangeNm)
            return pair.ringsNm;
    return rangeNm / 4;
}

std::vector<GeoLine> LoadCoast(const Scenario& scenario)
{
    switch (scenario.coast.kind) {
    case CoastKind::None:
        return {};
    case CoastKind::GeoJson:
        try {
            return ReadGeoJsonLines(scenario.coast.file);
        } catch (const ScenarioError& error) {
            // The map's own place first, then which scenario named it.
            if (scenario.coast.namedAt.empty())
                throw;
            throw ScenarioError(std::string(error.what()) + " (the map named at " + scenario.coast.namedAt + ")");
        }
    case CoastKind::World:
        break;
    }
    return LoadWorldCoast({scenario.radar.latitude, scenario.radar.longitude},
                          scenario.radar.rangeNm);
}

std::vector<GeoLine> LoadWorldCoast(GeoPoint centre, double rangeNm)
{
    return ReadGshhgShorelines(kGshhgFolder, ResolutionForRange(rangeNm), centre,
                               rangeNm * kMetresPerNm * kCoastReach);
}

Scene::Scene(const Scenario& scenario, std::vector<GeoLine> coast)
    : projection_({scenario.radar.latitude, scenario.radar.longitude}, scenario.radar.rangeNm),
      ringsNm_(0),
      coast_(std::move(coast)),
      coastCentre_(projection_.centre()),
      coastRangeNm_(scenario.radar.rangeNm),
      targets_(scenario.targets.size()),
      world_(scenario)
{
    ringsNm_ = ringsFor(scenario.radar.rangeNm);
    sizeEchoes();
}

double Scene::ringsFor(double rangeNm) const
{
    const RadarSettings& radar = scenario().radar;
    const bool ownRange = std::abs(rangeNm - radar.rangeNm) <= 1e-9 * radar.rangeNm;
    // rings_nm = 0 switches the rings off at every scale.
    const bool off = radar.ringsGiven && radar.ringsNm == 0;
    const double rings = off ? 0 : ownRange ? radar.ringsNm : StandardRingsNm(rangeNm);
    // Rings wider than the range would draw none: say so rather than name them.
    return rings > rangeNm * (1 + 1e-9) ? 0 : rings;
}

void Scene::sizeEchoes()
{
    for (size_t i = 0; i < targets_.size(); ++i)
        targets_[i].size = std::clamp<int32_t>(
            nearest(scenario().targets[i].lengthM / projection_.metresPerPixel()), 2, kMaxEchoSize);
}

void Scene::setView(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds)
{
    projection_ = Projection(centre, rangeNm);
    ringsNm_ = ringsFor(rangeNm);
    if (scenario().coast.kind == CoastKind::World) {
        // Read again when the page would reach past what was read, or wants
        // another resolution.
        const double moved = Projection(coastCentre_, coastRangeNm_).rangeBearing(centre).rangeNm;
        if (ResolutionForRange(rangeNm) != ResolutionForRange(coastRangeNm_) ||
            moved + 1.42 * rangeNm > kCoastReach * coastRangeNm_) {
            coast_ = LoadWorldCoast(centre, rangeNm);
            coastCentre_ = centre;
            coastRangeNm_ = rangeNm;
        }
    }
    sizeEchoes();
    for (int32_t y = 0; y < echo.height(); ++y)
        HLine(echo, 0, y, echo.width() - 1, 0);
    drawCoast(echo);
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& target = targets_[i];
        target.echo = echoAt(i, world_.targetPosition(i, seconds));
        target.nextUpdate = seconds;
        place(echo, target);
    }
}

Scene::~Scene() = default;

void Scene::draw(const RowTable& echo)
{
    drawCoast(echo);
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& target = targets_[i];
        target.echo = echoAt(i, world_.targetPosition(i, 0));
        target.nextUpdate = 0;
        place(echo, target);
    }
}

namespace {

// How far from the centre a point on the page may lie: the page's corners lie
// sqrt(2) radii out; a tenth more for the ellipsoid's and the geodesics'
// departures from the box's shape.
double pageReachM(const Projection& projection)
{
    return projection.metresPerPixel() * kDisplayRadius * 1.42 * 1.1 + 1000;
}

// A latitude and longitude box around the page, wide enough that the page
// lies wholly inside it: a segment with both ends beyond the same side of it
// cannot reach the page, and its ends need not be projected at all. Near a
// pole the box takes every longitude.
class PageBox {
public:
    explicit PageBox(const Projection& projection)
    {
        const double reachM = pageReachM(projection);
        const GeoPoint c = projection.centre();
        const double reachDeg = reachM / 110500.0;  // a degree of latitude is never shorter
        latMin_ = c.latitude - reachDeg;
        latMax_ = c.latitude + reachDeg;
        lon0_ = c.longitude;
        const double widest = std::max(std::abs(latMin_), std::abs(latMax_));
        allLongitudes_ = widest >= 80;
        if (!allLongitudes_)
            lonHalf_ = std::min(180.0, reachM / (111000.0 * std::cos(widest * M_PI / 180)));
    }
    // Which sides of the box the point lies beyond, one bit each.
    unsigned outside(GeoPoint p) const
    {
        unsigned code = (p.latitude < latMin_ ? 1u : 0u) | (p.latitude > latMax_ ? 2u : 0u);
        if (!allLongitudes_) {
            const double d = std::remainder(p.longitude - lon0_, 360.0);
            code |= (d < -lonHalf_ ? 4u : 0u) | (d > lonHalf_ ? 8u : 0u);
        }
        return code;
    }

private:
    double latMin_, latMax_, lon0_, lonHalf_ = 180;
    bool allLongitudes_;
};

}  // namespace

void Scene::drawCoast(const RowTable& echo) const
{
    // Lines are cut to a box a little larger than the page, so that no
    // coordinate handed to a kernel is far off the page.
    const double lo = -2, hi = 2.0 * kDisplayCentre + 2;
    const PageBox box(projection_);
    // Thousands of points for one page: the grid's interpolation places them
    // within a hundredth of a pixel for a fraction of the exact cost.
    GridProjection grid(projection_, pageReachM(projection_));
    for (const GeoLine& line : coast_) {
        if (line.empty())
            continue;
        unsigned previousSides = box.outside(line.front());
        bool previousProjected = false;
        PagePoint previous{};
        if (line.size() == 1 && previousSides == 0) {
            previous = grid.toPage(line.front());
            if (InsideDisplay(previous.x, previous.y))
                PutPixel(echo, nearest(previous.x), nearest(previous.y), kSceneCoastCode);
        }
        for (size_t i = 1; i < line.size(); ++i) {
            const unsigned sides = box.outside(line[i]);
            // Most of a region's shoreline lies off the page: only segments
            // that may reach it are projected.
            if ((sides & previousSides) != 0) {
                previousSides = sides;
                previousProjected = false;
                continue;
            }
            if (!previousProjected)
                previous = grid.toPage(line[i - 1]);
            const PagePoint next = grid.toPage(line[i]);
            PagePoint a = previous, b = next;
            previous = next;
            previousProjected = true;
            previousSides = sides;
            if (!clipSegment(a, b, lo, hi))
                continue;
            const int32_t x0 = nearest(a.x), y0 = nearest(a.y);
            const int32_t x1 = nearest(b.x), y1 = nearest(b.y);
            // The line kernel leaves the end point out; it is drawn here so
            // that a line's last point and a cut segment's end show too.
            DrawLine(echo, x0, y0, x1, y1, kSceneCoastCode);
            PutPixel(echo, x1, y1, kSceneCoastCode);
        }
    }
}

Scene::Echo Scene::echoAt(size_t target, GeoPoint position) const
{
    Echo echo;
    const PagePoint centre = projection_.toPage(position);
    if (!InsideDisplay(centre.x, centre.y))
        return echo;
    const int32_t size = targets_[target].size;
    echo.shown = true;
    echo.size = size;
    // Centred on the point: an odd block on its pixel, an even one on the
    // pixel corner nearest to it.
    echo.x0 = nearest(centre.x - (size - 1) / 2.0);
    echo.y0 = nearest(centre.y - (size - 1) / 2.0);
    return echo;
}

void Scene::place(const RowTable& echo, Target& target) const
{
    if (!target.echo.shown)
        return;
    const Echo& e = target.echo;
    target.patch.resize(static_cast<size_t>(e.size) * e.size);
    size_t i = 0;
    for (int32_t y = e.y0; y < e.y0 + e.size; ++y)
        for (int32_t x = e.x0; x < e.x0 + e.size; ++x) {
            // Clutter under a ship is not kept: it is renewed with every turn
            // anyway, and bringing back an old speck would leave it behind.
            const uint32_t code = GetPixel(echo, x, y);
            target.patch[i++] = static_cast<uint8_t>((code >> 5) == kClutterClass ? 0 : code);
        }
    for (int32_t y = e.y0; y < e.y0 + e.size; ++y)
        HLine(echo, e.x0, y, e.x0 + e.size - 1, kSceneTargetCode);
}

void Scene::restore(const RowTable& echo, Target& target) const
{
    if (!target.echo.shown)
        return;
    const Echo& e = target.echo;
    size_t i = 0;
    for (int32_t y = e.y0; y < e.y0 + e.size; ++y)
        for (int32_t x = e.x0; x < e.x0 + e.size; ++x)
            PutPixel(echo, x, y, target.patch[i++]);
}

void Scene::moveTargets(const RowTable& echo, double seconds)
{
    // A target's position is worked out again only when it may have moved a
    // quarter of a pixel since, so a slow or far target costs nothing.
    bool moved = false;
    std::vector<Echo> next(targets_.size());
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& target = targets_[i];
        next[i] = target.echo;
        if (world_.targetSpeedMs(i) == 0 || seconds < target.nextUpdate)
            continue;
        target.nextUpdate = seconds + 0.25 * projection_.metresPerPixel() / world_.targetSpeedMs(i);
        next[i] = echoAt(i, world_.targetPosition(i, seconds));
        const Echo& now = target.echo;
        if (next[i].shown != now.shown || next[i].x0 != now.x0 || next[i].y0 != now.y0)
            moved = true;
    }
    if (!moved)
        return;
    // Overlapping echoes: undo them all, last drawn first, then draw them all
    // again, so every patch holds the page as it is without the ships.
    for (size_t i = targets_.size(); i-- > 0;)
        restore(echo, targets_[i]);
    for (size_t i = 0; i < targets_.size(); ++i) {
        targets_[i].echo = next[i];
        place(echo, targets_[i]);
    }
}

void Scene::drawOverlay(const RowTable& display) const
{
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();
    const double rings = ringsNm_;
    if (rings > 0 && rings * pixelsPerNm < 1) {
        // Rings closer than a pixel cover every radius: each is drawn once,
        // however many rings a tiny rings_nm asks for.
        for (int32_t r = 1; r <= kDisplayRadius; ++r)
            DrawCircle(display, kDisplayCentre, kDisplayCentre, r, kSceneOverlayCode);
    } else if (rings > 0) {
        // The ring at the range itself counts too, despite rounding.
        const int count = static_cast<int>(std::floor(projection_.rangeNm() / rings + 1e-9));
        for (int k = 1; k <= count; ++k)
            DrawCircle(display, kDisplayCentre, kDisplayCentre, nearest(k * rings * pixelsPerNm),
                       kSceneOverlayCode);
    }
    // The rim, whether or not a ring falls on it.
    DrawCircle(display, kDisplayCentre, kDisplayCentre, kDisplayRadius, kSceneOverlayCode);
    // The bearing scale: every 10 degrees, the cardinal points longer.
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const double a = degrees * M_PI / 180.0;
        const double inner = degrees % 90 == 0 ? kDisplayRadius - 12 : kDisplayRadius - 6;
        const double s = std::sin(a), c = std::cos(a);
        DrawLine(display, nearest(kDisplayCentre + inner * s), nearest(kDisplayCentre + inner * c),
                 nearest(kDisplayCentre + kDisplayRadius * s),
                 nearest(kDisplayCentre + kDisplayRadius * c), kSceneOverlayCode);
    }
    // The heading line: north up, so it points where the bow does (at the
    // scenario's course until the helm is steered).
    if (world_.ownShipHeaded()) {
        const double heading = world_.ownShipSteered() ? world_.ownShipHelm().heading : scenario().radar.course;
        const double a = heading * M_PI / 180.0;
        DrawLine(display, kDisplayCentre, kDisplayCentre,
                 nearest(kDisplayCentre + kDisplayRadius * std::sin(a)),
                 nearest(kDisplayCentre + kDisplayRadius * std::cos(a)), kSceneOverlayCode);
    }
}
