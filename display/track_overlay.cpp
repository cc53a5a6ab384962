#include "track_overlay.h"

#include "raster.h"
#include "track_symbols.h"

#include <cstring>

TrackSymbolKind SymbolKindOf(TrackStatus status)
{
    switch (status) {
    case TrackStatus::Acquiring: return TrackSymbolKind::Acquiring;
    case TrackStatus::Lost: return TrackSymbolKind::Lost;
    case TrackStatus::Tracking: break;
    }
    return TrackSymbolKind::Tracking;
}

void TrackOverlay::draw(const RowTable& page, const ToScreen& toScreen,
                        const std::vector<ScenarioTracking::TrackPicture>& pictures, int selectedId)
{
    restore(page);
    if (pictures.empty())
        return;
    const size_t width = static_cast<size_t>(page.width());
    under_.resize(width * static_cast<size_t>(page.height()));
    for (int32_t y = 0; y < page.height(); ++y)
        std::memcpy(under_.data() + width * static_cast<size_t>(y), page[y], width);
    drawn_ = true;
    std::vector<PagePoint> past;
    for (const ScenarioTracking::TrackPicture& picture : pictures) {
        past.clear();
        for (const GeoPoint& p : picture.past)
            past.push_back(toScreen(p));
        TrackSymbol symbol;
        symbol.kind = SymbolKindOf(picture.report.status);
        symbol.at = toScreen(picture.at);
        symbol.vectorEnd = toScreen(picture.vectorEnd);
        symbol.selected = picture.report.id == selectedId;
        symbol.past = past;
        DrawTrackSymbol(page, symbol);
    }
}

void TrackOverlay::restore(const RowTable& page)
{
    if (!drawn_)
        return;
    const size_t width = static_cast<size_t>(page.width());
    for (int32_t y = 0; y < page.height(); ++y)
        std::memcpy(page[y], under_.data() + width * static_cast<size_t>(y), width);
    drawn_ = false;
}
