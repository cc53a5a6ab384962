// The radar's tracked targets and own ship data on the network, as NMEA 0183
// sentences from a radar ("RA" talker): $RATTM for each track and $RAOSD for
// own ship, each a complete line with its checksum and CR LF.
//
// $RATTM,nn,d.dd,b.b,T,s.s,c.c,T,c.cc,t.t,N,name,S,,hhmmss.ss,A
//   target number (two digits at least, 0 .. 999), distance nm (0.01), bearing
//   true from own ship (0.1 degree), true speed kn (0.1), true course (0.1
//   degree), CPA nm (0.01), TCPA min (0.1; negative when the CPA is past),
//   units N (nautical miles and knots), name (the track's id), status
//   Q acquiring, T tracking, L lost, reference target empty, UTC time of the
//   track's estimate (0.01 s), acquisition A automatic or M manual.
// $RATLL,nn,ddmm.mmmm,N,dddmm.mmmm,E,name,hhmmss.ss,S,
//   target number, the track's latitude and longitude (1/10000 minute),
//   name, UTC time of the estimate, status as in TTM, reference target empty.
// $RAOSD,h.h,A,c.c,P,s.s,P,,,N
//   heading true, status A valid (V when not), course true, course reference,
//   speed kn, speed reference, set and drift empty, units N.
//
// Values are rounded to the nearest step; angles wrap to 0.0 .. 359.9.
// Non-finite values, a negative distance or speed, or a track id outside
// 0 .. 999 throw std::invalid_argument.
#pragma once

#include "radar_tracking.h"
#include "tracker.h"

#include <cstdint>
#include <string>
#include <vector>

// The track at unixTime seconds UTC (since 1970-01-01, leap seconds not counted).
std::string TtmSentence(const TrackReport& track, double unixTime);

// The track's place at unixTime seconds UTC.
std::string TllSentence(const TrackReport& track, GeoPoint place, double unixTime);

struct OwnShipData {
    double headingDeg = 0;    // true
    bool valid = true;
    double courseDeg = 0;     // true
    char courseReference = 'P';  // B bottom, M manual, W water, R radar, P positioning system
    double speedKn = 0;
    char speedReference = 'P';
};

std::string OsdSentence(const OwnShipData& own);

// One scan of the running scenario's tracker as the radar sends it: a $RATTM
// and a $RATLL for each track, by id, at the UTC time of its estimate
// (startTime + its simulated seconds), then a $RAOSD of own ship's course and
// speed (heading taken as the course). A track whose id is past 999 has no TTM number and
// is left out.
std::vector<std::string> ScanSentences(const ScenarioTracking::Scan& scan, int64_t startTime);
