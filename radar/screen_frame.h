// How the radar's page is laid onto the screen. The scene and the video are
// worked out on the radar page of projection.h: north up, the radar at
// (kDisplayCentre, kDisplayCentre). The screen page (the echo and display
// pages the operator sees) turns that picture and may move own ship away
// from the display's centre: a point at true bearing b and d pixels from the
// radar shows d pixels from the origin at screen bearing b - rotationDeg.
// The display's disc stays where it is, centred on the page, radius
// kDisplayRadius. The presentation (display/presentation.h) fills this;
// the radar needs nothing more of it. Degrees clockwise, page pixels with
// x to the right and y up.
#pragma once

#include "projection.h"

#include <cmath>
#include <cstdint>

struct ScreenFrame {
    // The true bearing shown straight up the screen: 0 north up, the
    // heading head up, the course chosen course up.
    double rotationDeg = 0;
    // Own ship's pixel on the screen page: the origin the beam, the rings and
    // the range cells measure from. Whole pixels, so the kernels that take a
    // centre draw around it exactly.
    int32_t originX = kDisplayCentre;
    int32_t originY = kDisplayCentre;
    // How far the video reaches from own ship, in display radii: 1 when the
    // origin stays at the centre; with the origin off it (up to 0.75 of the
    // radius, or moving in true motion) 1.75, so that video reaches the
    // display's far rim wherever the origin is.
    double reachRadii = 1;
    // Whether the bearing scale reads relative to the heading (head up)
    // rather than true.
    bool relativeScale = false;

    bool operator==(const ScreenFrame&) const = default;

    // North up, own ship at the centre: the radar page itself.
    bool identity() const
    {
        return rotationDeg == 0 && originX == kDisplayCentre && originY == kDisplayCentre && reachRadii == 1 &&
               !relativeScale;
    }
    // The screen's point for a radar-page point, and back.
    PagePoint toScreen(PagePoint radar) const
    {
        const double a = rotationDeg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const double dx = radar.x - kDisplayCentre, dy = radar.y - kDisplayCentre;
        return {originX + dx * c - dy * s, originY + dy * c + dx * s};
    }
    PagePoint toRadar(PagePoint screen) const
    {
        const double a = rotationDeg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const double sx = screen.x - originX, sy = screen.y - originY;
        return {kDisplayCentre + sx * c + sy * s, kDisplayCentre + sy * c - sx * s};
    }
    // The farthest the display's rim lies from the origin, in pixels.
    double farRim() const { return kDisplayRadius + std::hypot(originX - kDisplayCentre, originY - kDisplayCentre); }
};
