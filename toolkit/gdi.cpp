/*
 * Turns caller records into heap-allocated palette and font objects that keep their own copies,
 * and reads or frees them through the shared base type.
 */
#include "gdi.h"

#include <algorithm>
#include <cstring>

HPALETTE CreatePalette(const LOGPALETTE* logPalette)
{
    auto* palette = new PaletteObject;
    palette->entryCount = std::min<int>(logPalette->palNumEntries, 256);
    // The record is allocated with room for its entries beyond the declared one.
    const PALETTEENTRY* entries = logPalette->palPalEntry;
    for (int i = 0; i < palette->entryCount; ++i) {
        palette->entries[static_cast<size_t>(i)] = entries[i];
        // Red 255, green 128, blue 0 becomes 0xFFFF8000; peFlags is left out.
        palette->rgb[static_cast<size_t>(i)] = 0xFF000000u | (uint32_t(entries[i].peRed) << 16) |
                                               (uint32_t(entries[i].peGreen) << 8) |
                                               entries[i].peBlue;
    }
    // Zeroed slots would lack the 0xFF top byte; filling them lets any 8-bit code index the table
    // unchecked.
    for (int i = palette->entryCount; i < 256; ++i)
        palette->rgb[static_cast<size_t>(i)] = 0xFF000000u;
    return palette;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont)
{
    auto* font = new FontObject;
    font->logFont = *logFont;
    return font;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer)
{
    // The cast gives null for a null handle as well as for a palette.
    const auto* font = dynamic_cast<const FontObject*>(object);
    if (!font || size <= 0 || !buffer)
        return 0;
    // Size 28 copies just the fields before lfFaceName; size 100 copies 60 bytes.
    const int n = std::min<int>(size, sizeof(LOGFONTA));
    std::memcpy(buffer, &font->logFont, static_cast<size_t>(n));
    return n;
}

bool DeleteObject(HGDIOBJ object)
{
    // Null is accepted and returns false, which a TBitmap without a palette relies on.
    delete object;
    return object != nullptr;
}
