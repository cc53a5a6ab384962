// The tracker's tracks over the display page: each track's symbol
// (track_symbols.h) where the display shows its place, its vector and its
// past positions, and the outlines of the guard zones and exclusion areas.
// Drawn over a shown frame and taken off again, exactly, before the sweep
// works on the page.
#pragma once

#include "projection.h"
#include "radar_tracking.h"
#include "track_symbols.h"

#include <cstdint>
#include <functional>
#include <vector>

class RowTable;

class TrackOverlay {
public:
    // selectedId: the track drawn with the selection's square (0: none).
    // toScreen: where the display shows a place (the presentation's frame).
    // areas: the guard zones' and exclusion areas' outlines
    // (ScenarioTracking::areaOutlines), drawn dashed under the symbols.
    using ToScreen = std::function<PagePoint(GeoPoint)>;
    void draw(const RowTable& page, const ToScreen& toScreen,
              const std::vector<ScenarioTracking::TrackPicture>& pictures, int selectedId,
              const std::vector<std::vector<GeoPoint>>& areas = {});
    // What the last draw drew, laid again as it was, for a caller that knows
    // nothing it drew from has changed; false (nothing done) for a page of
    // another size.
    bool redraw(const RowTable& page);
    void restore(const RowTable& page);
    bool drawn() const { return drawn_; }

private:
    void lay(const RowTable& page);

    // The pixels the symbols cover (y * width + x) and their codes.
    std::vector<uint32_t> stampAt_;
    std::vector<uint8_t> stampCode_;
    int32_t stampWidth_ = -1, stampHeight_ = -1;
    std::vector<uint8_t> under_;  // what each covers
    bool drawn_ = false;
};

// A track's symbol kind by its status.
TrackSymbolKind SymbolKindOf(TrackStatus status);
