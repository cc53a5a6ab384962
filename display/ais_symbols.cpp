#include "ais_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y;
};

Vec along(double degrees) { return {std::sin(degrees * kPi / 180), std::cos(degrees * kPi / 180)}; }

int32_t pixel(double v) { return static_cast<int32_t>(std::lround(v)); }

// Cuts the segment a-b to the rectangle [x0, x1] x [y0, y1] (Liang-Barsky);
// false when nothing of it lies inside.
bool clip(Vec& a, Vec& b, double x0, double y0, double x1, double y1)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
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
    b = {a.x + t1 * dx, a.y + t1 * dy};
    a = {a.x + t0 * dx, a.y + t0 * dy};
    return true;
}

// A line between page coordinates of any size: cut to just beyond the page
// first, so that the kernel gets small integers and clips the last pixel.
void line(const RowTable& page, Vec a, Vec b, int32_t code, bool dashed)
{
    if (!clip(a, b, -2, -2, page.width() + 1, page.height() + 1))
        return;
    if (dashed) {
        uint16_t pattern = 0xF0F0, phase = 0;
        DrawLinePattern(page, pixel(a.x), pixel(a.y), pixel(b.x), pixel(b.y), code, &pattern, &phase);
    } else {
        DrawLine(page, pixel(a.x), pixel(a.y), pixel(b.x), pixel(b.y), code);
    }
    // The kernels leave the end point out.
    PutPixel(page, pixel(b.x), pixel(b.y), code);
}

}  // namespace

void DrawAisSymbol(const RowTable& page, const AisSymbol& s, double pixelsPerKnot, int32_t code)
{
    if (!std::isfinite(s.at.x) || !std::isfinite(s.at.y))
        return;
    const double reach = kAisTriangleLength;
    if (s.at.x < -reach || s.at.y < -reach || s.at.x > page.width() + reach || s.at.y > page.height() + reach)
        return;
    const std::optional<double> pointing = s.heading ? s.heading : s.course;
    const Vec d = along(pointing && std::isfinite(*pointing) ? *pointing : 0);
    const Vec side{d.y, -d.x};  // to starboard
    const double half = kAisTriangleLength / 2, halfBase = kAisTriangleBase / 2;
    const Vec apex{s.at.x + d.x * half, s.at.y + d.y * half};
    const Vec port{s.at.x - d.x * half - side.x * halfBase, s.at.y - d.y * half - side.y * halfBase};
    const Vec starboard{s.at.x - d.x * half + side.x * halfBase, s.at.y - d.y * half + side.y * halfBase};
    line(page, apex, port, code, false);
    line(page, port, starboard, code, false);
    line(page, starboard, apex, code, false);

    if (s.state == AisSymbolState::Lost) {
        const double r = half + 1;
        line(page, {s.at.x - r, s.at.y - r}, {s.at.x + r, s.at.y + r}, code, false);
        line(page, {s.at.x - r, s.at.y + r}, {s.at.x + r, s.at.y - r}, code, false);
        return;
    }
    if (s.state != AisSymbolState::Activated)
        return;
    if (s.heading && std::isfinite(*s.heading))
        line(page, apex, {apex.x + d.x * kAisTriangleLength, apex.y + d.y * kAisTriangleLength}, code, false);
    if (s.course && s.speedKn && std::isfinite(*s.course) && std::isfinite(*s.speedKn) && *s.speedKn > 0 &&
        std::isfinite(pixelsPerKnot) && pixelsPerKnot > 0) {
        const Vec v = along(*s.course);
        const double length = *s.speedKn * pixelsPerKnot;
        line(page, {s.at.x, s.at.y}, {s.at.x + v.x * length, s.at.y + v.y * length}, code, true);
    }
}

void AisOverlay::draw(const RowTable& page, const std::vector<AisSymbol>& symbols, double pixelsPerKnot)
{
    restore(page);
    if (symbols.empty() || page.height() <= 0 || page.width() <= 0)
        return;
    const size_t width = static_cast<size_t>(page.width());
    under_.resize(width * static_cast<size_t>(page.height()));
    for (int32_t y = 0; y < page.height(); ++y)
        std::memcpy(under_.data() + static_cast<size_t>(y) * width, page[y], width);
    drawn_ = true;
    for (const AisSymbol& s : symbols)
        DrawAisSymbol(page, s, pixelsPerKnot);
}

void AisOverlay::restore(const RowTable& page)
{
    if (!drawn_)
        return;
    drawn_ = false;
    const size_t width = static_cast<size_t>(page.width());
    if (page.height() <= 0 || under_.size() != width * static_cast<size_t>(page.height()))
        return;
    for (int32_t y = 0; y < page.height(); ++y)
        std::memcpy(page[y], under_.data() + static_cast<size_t>(y) * width, width);
}
