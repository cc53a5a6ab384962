// The areas the target tracker watches and those it leaves alone, as a
// scenario's [tracking] table gives them: guard zones, where it acquires
// echoes on its own, and exclusion areas, where it never does.
//
// Units: ranges nautical miles from own ship, bearings true, degrees 0 .. 360
// clockwise from north; a polygon's corners latitude and longitude, degrees
// (north and east positive), joined by straight lines in the tracker's flat
// frame (an area a few miles across is off a geodesic by metres).
#pragma once

#include "projection.h"

#include <cmath>
#include <vector>

// A ring sector round own ship: inner .. outer range, bearings true from
// startDeg clockwise to endDeg (it may pass 000; start == end is the whole
// ring). Moves with own ship.
struct GuardZone {
    double innerNm = 0;
    double outerNm = 0;
    double startDeg = 0;
    double endDeg = 0;
};

// Whether a place at rangeNm and true bearingDeg from own ship lies in the
// sector (its edges included).
inline bool InSector(const GuardZone& zone, double rangeNm, double bearingDeg)
{
    if (rangeNm < zone.innerNm || rangeNm > zone.outerNm)
        return false;
    const auto normalised = [](double d) {
        d = std::fmod(d, 360.0);
        return d < 0 ? d + 360 : d;
    };
    const double span = normalised(zone.endDeg - zone.startDeg);
    return span == 0 || normalised(bearingDeg - zone.startDeg) <= span;
}

// Where the tracker acquires nothing on its own: a sector round own ship
// (polygon empty), or a polygon fixed on the ground (three corners or more,
// the last joined back to the first).
struct ExclusionArea {
    GuardZone sector;
    std::vector<GeoPoint> polygon;
    bool isPolygon() const { return !polygon.empty(); }
};
