#include "track_overlay.h"

#include "raster.h"
#include "track_symbols.h"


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
                        const std::vector<ScenarioTracking::TrackPicture>& pictures, int selectedId,
                        const std::vector<std::vector<GeoPoint>>& areas)
{
    restore(page);
    stampAt_.clear();
    stampCode_.clear();
    stampWidth_ = page.width();
    stampHeight_ = page.height();
    if (pictures.empty() && areas.empty())
        return;
    // The symbols are drawn once onto a clear page and kept as the pixels
    // they cover, so that laying them again costs no projection.
    const size_t width = static_cast<size_t>(page.width());
    std::vector<uint8_t> scratch(width * static_cast<size_t>(page.height()), 0);
    const RowTable rows(scratch.data(), page.width(), page.height());
    std::vector<PagePoint> past;
    for (const std::vector<GeoPoint>& area : areas) {
        past.clear();
        for (const GeoPoint& p : area)
            past.push_back(toScreen(p));
        DrawDashedRing(rows, past);
    }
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
        DrawTrackSymbol(rows, symbol);
    }
    for (size_t i = 0; i < scratch.size(); ++i)
        if (scratch[i] != 0) {
            stampAt_.push_back(static_cast<uint32_t>(i));
            stampCode_.push_back(scratch[i]);
        }
    lay(page);
}

bool TrackOverlay::redraw(const RowTable& page)
{
    if (page.width() != stampWidth_ || page.height() != stampHeight_)
        return false;
    restore(page);
    lay(page);
    return true;
}

void TrackOverlay::lay(const RowTable& page)
{
    const uint32_t width = static_cast<uint32_t>(page.width());
    under_.resize(stampAt_.size());
    for (size_t i = 0; i < stampAt_.size(); ++i) {
        uint8_t& pixel = page[static_cast<int32_t>(stampAt_[i] / width)][stampAt_[i] % width];
        under_[i] = pixel;
        pixel = stampCode_[i];
    }
    drawn_ = !stampAt_.empty();
}

void TrackOverlay::restore(const RowTable& page)
{
    if (!drawn_)
        return;
    const uint32_t width = static_cast<uint32_t>(page.width());
    for (size_t i = 0; i < stampAt_.size(); ++i)
        page[static_cast<int32_t>(stampAt_[i] / width)][stampAt_[i] % width] = under_[i];
    drawn_ = false;
}
