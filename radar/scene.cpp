#include "scene.h"

#include "raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// No echo is drawn larger than this, however long the ship at whatever scale.
constexpr int32_t kMaxEchoSize = 24;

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

Scene::Scene(const Scenario& scenario)
    : projection_({scenario.radar.latitude, scenario.radar.longitude}, scenario.radar.rangeNm),
      ringsNm_(0),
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
            NearestPixel(scenario().targets[i].lengthM / projection_.metresPerPixel()), 2, kMaxEchoSize);
}

void Scene::setView(GeoPoint centre, double rangeNm, double seconds)
{
    projection_ = Projection(centre, rangeNm);
    ringsNm_ = ringsFor(rangeNm);
    sizeEchoes();
    for (size_t i = 0; i < targets_.size(); ++i)
        placeAt(i, seconds);
}

Scene::~Scene() = default;

void Scene::place()
{
    for (size_t i = 0; i < targets_.size(); ++i)
        placeAt(i, 0);
}

void Scene::placeAt(size_t i, double seconds)
{
    Target& target = targets_[i];
    const GeoPoint at = world_.targetPosition(i, seconds);
    target.page = projection_.toPage(at);
    target.course = world_.targetCourse(i, seconds);
    target.echo = echoAtPage(i, target.page);
    target.nextUpdate = seconds;
}

Scene::Echo Scene::echoAt(size_t target, GeoPoint position) const
{
    return echoAtPage(target, projection_.toPage(position));
}

Scene::Echo Scene::echoAtPage(size_t target, PagePoint centre) const
{
    Echo echo;
    if (!frame_.identity())
        centre = frame_.toScreen(centre);
    if (!InsideDisplay(centre.x, centre.y))
        return echo;
    const int32_t size = targets_[target].size;
    echo.shown = true;
    echo.size = size;
    // Centred on the point: an odd block on its pixel, an even one on the
    // pixel corner nearest to it.
    echo.x0 = NearestPixel(centre.x - (size - 1) / 2.0);
    echo.y0 = NearestPixel(centre.y - (size - 1) / 2.0);
    return echo;
}

bool Scene::moveTargets(double seconds)
{
    // A target's position is worked out again only when it may have moved a
    // quarter of a pixel since, so a slow or far target costs nothing.
    bool moved = false;
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& target = targets_[i];
        if (world_.targetSpeedMs(i) == 0 || seconds < target.nextUpdate)
            continue;
        placeAt(i, seconds);
        target.nextUpdate = seconds + 0.25 * projection_.metresPerPixel() / world_.targetSpeedMs(i);
        moved = true;
    }
    return moved;
}

void Scene::setFrame(const ScreenFrame& frame)
{
    frame_ = frame;
    for (Target& target : targets_)
        target.echo = echoAtPage(static_cast<size_t>(&target - targets_.data()), target.page);
}

namespace {

// How far from (ox, oy) along the unit direction (sx, sy) the rim lies.
double toRim(double ox, double oy, double sx, double sy)
{
    const double px = ox - kDisplayCentre, py = oy - kDisplayCentre;
    const double along = px * sx + py * sy;
    const double r = kDisplayRadius;
    return -along + std::sqrt(std::max(0.0, along * along - (px * px + py * py) + r * r));
}

// A circle of radius r around (ox, oy), only where it lies on the display's
// disc: pixels a step apart along it (a step under a pixel), each once.
void ringOnDisc(const RowTable& display, int32_t ox, int32_t oy, double r)
{
    const int steps = std::max(8, static_cast<int>(std::ceil(2 * M_PI * r * 1.5)));
    int32_t lastX = INT32_MIN, lastY = INT32_MIN;
    for (int k = 0; k < steps; ++k) {
        const double a = 2 * M_PI * k / steps;
        const int32_t x = NearestPixel(ox + r * std::sin(a)), y = NearestPixel(oy + r * std::cos(a));
        if ((x == lastX && y == lastY) || !InsideDisplay(x, y))
            continue;
        PutPixel(display, x, y, kSceneOverlayCode);
        lastX = x;
        lastY = y;
    }
}

// "2", "0.25", "1.5": a ring's range as its label reads, at most two decimals.
std::string ringLabel(double nm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", nm);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// A label centred on page point (x, y), drawn only when the whole of it
// lies within within pixels of the display's centre; whether it was.
bool labelAt(const RowTable* display, double x, double y, const std::string& text, double within = kDisplayRadius)
{
    const int32_t width = TextWidth(text.data(), static_cast<int32_t>(text.size()));
    const int32_t x0 = NearestPixel(x - width / 2.0), y0 = NearestPixel(y - kTextHeight / 2.0);
    for (int32_t cx : {x0, x0 + width - 1})
        for (int32_t cy : {y0, y0 + kTextHeight - 1})
            if (std::hypot(cx - kDisplayCentre, cy - kDisplayCentre) > within)
                return false;
    if (!display)
        return true;
    DrawText(*display, x0, y0, text.data(), static_cast<int32_t>(text.size()), kSceneOverlayCode);
    return true;
}

}  // namespace

double Scene::headingOnScreen() const
{
    // At the scenario's course until the helm is steered.
    return (world_.ownShipSteered() ? world_.ownShipHelm().heading : scenario().radar.course) - frame_.rotationDeg;
}

int Scene::ringCount() const
{
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();
    const bool centred = frame_.originX == kDisplayCentre && frame_.originY == kDisplayCentre;
    // The ring at the range itself counts too, despite rounding.
    return static_cast<int>(std::floor((centred ? projection_.rangeNm() : frame_.farRim() / pixelsPerNm) / ringsNm_ + 1e-9));
}

int Scene::ringLabels(const RowTable* display, double degrees) const
{
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();
    const double a = degrees * M_PI / 180.0;
    int fit = 0;
    for (int k = 1; k <= ringCount(); ++k) {
        const double r = k * ringsNm_ * pixelsPerNm + kTextHeight;
        fit += labelAt(display, frame_.originX + r * std::sin(a), frame_.originY + r * std::cos(a),
                       ringLabel(k * ringsNm_), kDisplayRadius - 32);
    }
    return fit;
}

std::optional<double> Scene::ringLabelDirection() const
{
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();
    const double rings = ringsNm_;
    if (!(rings > 0) || rings * pixelsPerNm < 2 * kTextHeight + 2)
        return std::nullopt;
    const int32_t ox = frame_.originX, oy = frame_.originY;
    const bool centred = ox == kDisplayCentre && oy == kDisplayCentre;
    // Just outside each ring where it crosses a diagonal from own ship:
    // towards the display's centre off it (where the rings have room), and a
    // quarter turn on where the heading line runs, so neither hides the
    // other.
    double along = centred ? 45 : std::atan2(double(kDisplayCentre - ox), double(kDisplayCentre - oy)) * 180 / M_PI;
    if (world_.ownShipHeaded() && std::abs(std::remainder(headingOnScreen() - along, 360.0)) < 25)
        along += 90;
    if (centred)
        return along;
    // Off the centre, the direction near the centre's that holds the most.
    double best = along;
    int most = -1;
    for (double turn : {0.0, 30.0, -30.0, 60.0, -60.0, 90.0, -90.0, 180.0}) {
        const int fit = ringLabels(nullptr, along + turn);
        if (fit > most &&
            !(world_.ownShipHeaded() && std::abs(std::remainder(headingOnScreen() - along - turn, 360.0)) < 25)) {
            most = fit;
            best = along + turn;
        }
    }
    return best;
}

std::optional<std::array<int32_t, 4>> Scene::headingLine() const
{
    if (!world_.ownShipHeaded())
        return std::nullopt;
    const int32_t ox = frame_.originX, oy = frame_.originY;
    const bool centred = ox == kDisplayCentre && oy == kDisplayCentre;
    const double a = headingOnScreen() * M_PI / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    const double length = centred ? kDisplayRadius : toRim(ox, oy, s, c);
    return std::array<int32_t, 4>{ox, oy, NearestPixel(ox + length * s), NearestPixel(oy + length * c)};
}

Scene::OverlayKey Scene::overlayKey() const
{
    return {frame_, projection_.rangeNm(), ringsNm_, ringLabelDirection(), headingLine()};
}

void Scene::drawOverlay(const RowTable& display) const
{
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();
    const double rings = ringsNm_;
    const int32_t ox = frame_.originX, oy = frame_.originY;
    const bool centred = ox == kDisplayCentre && oy == kDisplayCentre;
    if (rings > 0 && rings * pixelsPerNm < 1) {
        // Rings closer than a pixel cover every radius: each is drawn once,
        // however many rings a tiny rings_nm asks for.
        for (int32_t r = 1; r <= NearestPixel(frame_.farRim()); ++r)
            if (centred)
                DrawCircle(display, ox, oy, r, kSceneOverlayCode);
            else
                ringOnDisc(display, ox, oy, r);
    } else if (rings > 0) {
        // Off the centre the rings reach as far as the far rim.
        for (int k = 1; k <= ringCount(); ++k) {
            const int32_t r = NearestPixel(k * rings * pixelsPerNm);
            if (centred)
                DrawCircle(display, ox, oy, r, kSceneOverlayCode);
            else
                ringOnDisc(display, ox, oy, r);
        }
        // Each ring's range beside it, inside the bearing scale's labels.
        if (const std::optional<double> along = ringLabelDirection())
            ringLabels(&display, *along);
    }
    // The rim, whether or not a ring falls on it.
    DrawCircle(display, kDisplayCentre, kDisplayCentre, kDisplayRadius, kSceneOverlayCode);
    // The bearing scale on the rim: every 10 degrees, the cardinal points
    // longer, a label every 30. Its 000 is north, or the heading when the
    // scale is relative; either lies where the frame turns it.
    const double scaleRotation = frame_.relativeScale ? 0 : frame_.rotationDeg;
    for (int degrees = 0; degrees < 360; degrees += 10) {
        const double a = (degrees - scaleRotation) * M_PI / 180.0;
        const double inner = degrees % 90 == 0 ? kDisplayRadius - 12 : kDisplayRadius - 6;
        const double s = std::sin(a), c = std::cos(a);
        DrawLine(display, NearestPixel(kDisplayCentre + inner * s), NearestPixel(kDisplayCentre + inner * c),
                 NearestPixel(kDisplayCentre + kDisplayRadius * s),
                 NearestPixel(kDisplayCentre + kDisplayRadius * c), kSceneOverlayCode);
        if (degrees % 30 == 0) {
            char text[4];
            std::snprintf(text, sizeof text, "%03d", degrees);
            const double at = kDisplayRadius - 20;
            labelAt(&display, kDisplayCentre + at * s, kDisplayCentre + at * c, text);
        }
    }
    // The heading line, from own ship to the rim where the bow points on
    // the screen.
    if (const auto line = headingLine())
        DrawLine(display, (*line)[0], (*line)[1], (*line)[2], (*line)[3], kSceneOverlayCode);
}
