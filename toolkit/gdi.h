// The small graphics-interface layer the component relies on: palettes and
// fonts as records and handles. A handle is owned by whoever it is handed to
// (a bitmap takes over its palette, a font object its font handle).
#pragma once

#include <array>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using LONG = int32_t;
using CHAR = char;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A palette record: a header followed by palNumEntries entries. The record is
// declared with one entry; callers allocate room for as many as they need.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

constexpr int LF_FACESIZE = 32;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;

// A font description. Escapement and orientation are in tenths of a degree,
// counter-clockwise.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60, "font records are 60 bytes");
static_assert(sizeof(PALETTEENTRY) == 4, "palette entries are 4 bytes");

// Graphics objects behind the handles.
struct GdiObject {
    virtual ~GdiObject() = default;
};

struct PaletteObject final : GdiObject {
    int entryCount = 0;
    std::array<PALETTEENTRY, 256> entries{};
    // Each code's colour as 0xFFRRGGBB, built once when the palette is made so
    // that drawing a page is one lookup per pixel; codes past entryCount are black.
    std::array<uint32_t, 256> rgb{};
};

struct FontObject final : GdiObject {
    LOGFONTA logFont{};
};

using HGDIOBJ = GdiObject*;
using HPALETTE = PaletteObject*;
using HFONT = FontObject*;

// A palette from a palette record (at most 256 entries are taken).
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
// A font from a font record.
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Copies the record of a font handle into buffer (at most size bytes) and
// returns the bytes copied; 0 for anything that is not a font.
int GetObjectA(HGDIOBJ object, int size, void* buffer);
// Frees a handle; meant for the objects that own handles.
bool DeleteObject(HGDIOBJ object);
