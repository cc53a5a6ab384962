#include "readout.h"

#include "scene.h"
#include "sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The dashes of both markers: four pixels drawn, four left.
constexpr uint16_t kMarkerDashes = 0x0F0F;

// Appends p unless it repeats the last point.
void append(std::vector<PointRec>& points, int32_t x, int32_t y)
{
    if (points.empty() || points.back().x != x || points.back().y != y)
        points.push_back({x, y});
}

void drawDashed(const RowTable& display, const std::vector<PointRec>& points)
{
    std::vector<const PointRec*> list;
    list.reserve(points.size());
    for (const PointRec& p : points)
        list.push_back(&p);
    uint16_t pattern = kMarkerDashes, phase = 0;
    PutPointsPattern(display, list.data(), static_cast<int32_t>(list.size()), kMarkerCode, &pattern,
                     &phase);
}

}  // namespace

double NextRangeStep(double rangeNm, int direction)
{
    // A hair of slack, so that a range read back from arithmetic still
    // counts as the step it is.
    constexpr double kSlack = 1e-9;
    if (direction > 0) {
        for (double step : kRangeSteps)
            if (step > rangeNm + kSlack)
                return step;
    } else if (direction < 0) {
        for (auto it = kRangeSteps.rbegin(); it != kRangeSteps.rend(); ++it)
            if (*it < rangeNm - kSlack)
                return *it;
    }
    return rangeNm;
}

PixelReadout ReadPixel(const Projection& projection, int32_t x, int32_t y)
{
    return ReadPixel(projection, ScreenFrame{}, x, y);
}

PixelReadout ReadPixel(const Projection& projection, const ScreenFrame& frame, int32_t x, int32_t y)
{
    PixelReadout r;
    if (!InsideDisplay(x, y))
        return r;
    r.onDisplay = true;
    r.position = projection.toGeo(frame.toRadar({double(x), double(y)}));
    const RangeBearing rb = projection.rangeBearing(r.position);
    r.rangeNm = rb.rangeNm;
    r.bearing = rb.bearing;
    return r;
}

std::string FormatRange(double rangeNm)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f nm", rangeNm);
    return text;
}

std::string FormatBearing(double degrees)
{
    // In tenths, rounded, then taken round the circle: 359.96 is 000.0.
    long tenths = std::lround(degrees * 10) % 3600;
    if (tenths < 0)
        tenths += 3600;
    char text[40];
    std::snprintf(text, sizeof text, "%03ld.%ld\u00b0", tenths / 10, tenths % 10);
    return text;
}

namespace {

// Degrees and minutes to a thousandth of a minute, rounded as a whole so
// that 59.9996' becomes the next degree rather than 60.000'.
std::string degreesMinutes(double value, int degreeDigits, char positive, char negative)
{
    const long long thousandths = std::llround(std::abs(value) * 60000);
    const char hemisphere = value < 0 && thousandths != 0 ? negative : positive;
    char text[48];
    std::snprintf(text, sizeof text, "%0*lld\u00b0%02lld.%03lld'%c", degreeDigits,
                  thousandths / 60000, thousandths / 1000 % 60, thousandths % 1000, hemisphere);
    return text;
}

}  // namespace

std::string FormatPosition(GeoPoint position)
{
    double lon = std::remainder(position.longitude, 360.0);
    if (lon == 180)  // remainder gives -180 .. 180: 180 E and 180 W are one
        lon = -180;
    return degreesMinutes(position.latitude, 2, 'N', 'S') + " " + degreesMinutes(lon, 3, 'E', 'W');
}

std::string FormatClock(double seconds)
{
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    // Written out by hand: the status line asks for it every frame.
    const auto twoDigits = [](long long v) { return std::string{char('0' + v / 10), char('0' + v % 10)}; };
    const long long hours = whole / 3600;
    std::string text(hours < 10 ? 1 : 0, '0');
    text += std::to_string(hours);
    text += ':';
    text += twoDigits(whole / 60 % 60);
    text += ':';
    text += twoDigits(whole % 60);
    return text;
}

std::string FormatScale(double nm)
{
    // The range and rings change seldom and are shown every frame: the last
    // few are kept.
    struct Kept {
        double nm = std::numeric_limits<double>::quiet_NaN();
        std::string text;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.nm == nm)
            return k.text;
    char text[40];
    std::snprintf(text, sizeof text, "%g nm", nm);
    Kept& k = kept[next++ % kept.size()];
    k.nm = nm;
    k.text = text;
    return k.text;
}

std::string TargetName(const Scene& scene, size_t target)
{
    const std::string& name = scene.scenario().targets[target].name;
    return name.empty() ? "target " + std::to_string(target + 1) : name;
}

std::string OwnShipText(const World::Helm& helm)
{
    char speeds[64];
    std::snprintf(speeds, sizeof speeds, "%.1f\u2192%.1f kn", helm.speedKn, helm.orderedSpeedKn);
    std::string text = "Hdg ";
    text += FormatBearing(helm.heading);
    text += "\u2192";
    text += FormatBearing(helm.orderedCourse);
    text += "  ";
    text += speeds;
    return text;
}

Markers MarkersAt(const Projection& projection, int32_t x, int32_t y)
{
    return MarkersAt(projection, ScreenFrame{}, x, y);
}

Markers MarkersAt(const Projection& projection, const ScreenFrame& frame, int32_t x, int32_t y)
{
    const PixelReadout r = ReadPixel(projection, frame, x, y);
    Markers m;
    if (!r.onDisplay)
        return m;
    m.set = true;
    m.rangeNm = r.rangeNm;
    m.bearing = r.bearing;
    return m;
}

void MarkerOverlay::draw(const RowTable& display, const Markers& markers, double displayRangeNm,
                         const ScreenFrame& frame)
{
    restore(display);
    circle_.clear();
    line_.clear();
    if (!markers.set || displayRangeNm <= 0)
        return;
    const double cx = frame.originX, cy = frame.originY;
    const double a = (markers.bearing - frame.rotationDeg) * M_PI / 180.0;
    const double radius = markers.rangeNm * kDisplayRadius / displayRangeNm;
    const int reach = static_cast<int>(std::ceil(frame.farRim()));
    // The circle by angle, in steps of under half a pixel, so that its
    // pixels follow one another round it; the part beyond the disc is left
    // out, as a marker set far out at a short scale lies off the display.
    if (radius >= 0.5 && radius < reach + kDisplayRadius) {
        const int steps = std::max(16, static_cast<int>(std::ceil(2 * M_PI * radius * 2.5)));
        for (int i = 0; i < steps; ++i) {
            const double t = a + 2 * M_PI * i / steps;
            const int32_t x = NearestPixel(cx + radius * std::sin(t)), y = NearestPixel(cy + radius * std::cos(t));
            if (InsideDisplay(x, y))
                append(circle_, x, y);
        }
        if (circle_.size() > 1 && circle_.front().x == circle_.back().x &&
            circle_.front().y == circle_.back().y)
            circle_.pop_back();
    }
    // The bearing line: from own ship to the rim, a pixel at a time.
    for (int k = 0; k <= reach; ++k) {
        const int32_t x = NearestPixel(cx + k * std::sin(a)), y = NearestPixel(cy + k * std::cos(a));
        if (InsideDisplay(x, y))
            append(line_, x, y);
    }
    points_.clear();
    points_.insert(points_.end(), circle_.begin(), circle_.end());
    points_.insert(points_.end(), line_.begin(), line_.end());
    under_.resize(points_.size());
    for (size_t i = 0; i < points_.size(); ++i)
        under_[i] = static_cast<uint8_t>(GetPixel(display, points_[i].x, points_[i].y));
    drawDashed(display, circle_);
    drawDashed(display, line_);
}

void MarkerOverlay::restore(const RowTable& display)
{
    // Last first: where the circle and the line share a pixel, the first
    // saving holds what was there before either.
    for (size_t i = points_.size(); i-- > 0;)
        PutPixel(display, points_[i].x, points_[i].y, under_[i]);
    points_.clear();
    under_.clear();
}

std::string ComposeStatus(const StatusFields& f)
{
    std::string text = "Range " + f.range + "   Rings " + f.rings;
    if (!f.mode.empty())
        text += "   " + f.mode;
    text += "\n" + f.clock + "   Gain " + std::to_string(f.gain) + "  Sea " + std::to_string(f.sea) + "  Rain " +
            std::to_string(f.rain);
    if (!f.trails.empty())
        text += "   " + f.trails;
    text += "\n" + f.pointer + "\n" + f.target + "\n" + f.tracking + "\n" + f.ownShip;
    if (f.markers && f.markers->set)
        text += "   VRM " + FormatRange(f.markers->rangeNm) + "   EBL " + FormatBearing(f.markers->bearing);
    text += "\n" + f.note;
    return text;
}

std::string StatusText(const ScenarioSweep& sweep, std::optional<PointerPixel> pointer,
                       const Markers& markers, const FitName& fitName, const std::string& note,
                       const std::string& mode, const std::string& trails)
{
    const Scene& scene = sweep.scene();
    const Projection& projection = scene.projection();
    const OperatorControls& controls = sweep.controls();
    const double seconds = sweep.simulatedSeconds();

    StatusFields f;
    f.range = FormatScale(projection.rangeNm());
    f.rings = scene.ringsNm() > 0 ? FormatScale(scene.ringsNm()) : std::string("off");
    f.mode = mode;
    f.clock = FormatClock(seconds);
    f.gain = controls.gain;
    f.sea = controls.sea;
    f.rain = controls.rain;
    f.trails = trails;
    if (pointer) {
        const ScreenFrame& frame = scene.frame();
        const PixelReadout r = ReadPixel(projection, frame, pointer->x, pointer->y);
        if (r.onDisplay) {
            std::string& under = f.pointer;
            under = FormatRange(r.rangeNm) + "   " + FormatBearing(r.bearing);
            if (frame.rotationDeg != 0 || frame.relativeScale) {
                // Relative to the bow, as the turned picture reads it.
                under += " (R ";
                under += FormatBearing(r.bearing - scene.world().ownShipHelm().heading + 360);
                under += ")";
            }
            under += "   ";
            under += FormatPosition(r.position);
            // Only the simulator knows whose echo it is, and how it truly
            // sails: said when the scenario keeps the truth on.
            const int t = scene.scenario().display.truth ? sweep.paintedTarget(pointer->x, pointer->y) : -1;
            if (t >= 0) {
                const TargetSettings& given = scene.scenario().targets[static_cast<size_t>(t)];
                const RangeBearing rb =
                    projection.rangeBearing(scene.world().targetPosition(static_cast<size_t>(t), seconds));
                char speed[32];
                std::snprintf(speed, sizeof speed, "%.1f kn", given.speedKn);
                const std::string figures =
                    ":  " + FormatRange(rb.rangeNm) + "   " + FormatBearing(rb.bearing) +
                    "   course " + FormatBearing(scene.world().targetCourse(static_cast<size_t>(t), seconds)) +
                    "   " + speed;
                const std::string name = TargetName(scene, static_cast<size_t>(t));
                f.target = (fitName ? fitName(name, figures) : name) + figures;
            }
        }
    }
    f.ownShip = OwnShipText(scene.world().ownShipHelm());
    f.markers = markers;
    f.note = note;
    return ComposeStatus(f);
}
