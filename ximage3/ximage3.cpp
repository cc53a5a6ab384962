/*
 * Keeps a fixed number of 8-bit pages in three parallel arrays, where one index selects a page's
 * bitmap, its palette block and its row table. Colours travel in two steps: a chosen file fills
 * one raw buffer shared by all pages, then a separate call converts that buffer for a single page.
 * Row tables start as placeholders, so a page needs sizing before its rows are used, and again
 * after a palette change.
 */
#include "ximage3.h"

#include "registry.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kPaletteEntries = 256;
// Header plus 256 entries: 1028 bytes.
constexpr size_t kPaletteBlockBytes =
    offsetof(LOGPALETTE, palPalEntry) + kPaletteEntries * sizeof(PALETTEENTRY);

// LOGPALETTE declares just one entry, so the block is allocated by byte count to hold 256; release
// it with deletePaletteBlock, which matches the raw operator new.
LOGPALETTE* newPaletteBlock()
{
    auto* block = static_cast<LOGPALETTE*>(::operator new(kPaletteBlockBytes));
    std::memset(static_cast<void*>(block), 0, kPaletteBlockBytes);
    block->palVersion = 0x300;
    block->palNumEntries = kPaletteEntries;
    return block;
}

void deletePaletteBlock(LOGPALETTE* block) { ::operator delete(block); }

// A bad page index would address memory outside the arrays; it is a caller's
// error, reported like any other.
void checkPage(const TXImage3& image, int page)
{
    if (page < 0 || page >= image.FPageCount)
        throw Exception("Page index " + std::to_string(page) + " out of range");
}

}  // namespace

TXImage3::TXImage3(TComponent* Owner) : TXImage3(Owner, 3) {}

TXImage3::TXImage3(TComponent* Owner, int count)
    : TImage(Owner), FPageCount(0), FPages(nullptr), FPalBlocks(nullptr), FRowTables(nullptr)
{
    // Checked before the cast to size_t, which would turn -1 into a huge array length; zero passes
    // and gives empty arrays.
    if (count < 0)
        throw Exception("A page count cannot be negative");
    std::memset(FRawPalette, 0, sizeof FRawPalette);
    FPalFileName.clear();
    FPageCount = count;
    FPages = new TBitmap*[static_cast<size_t>(count)]();
    FPalBlocks = new LOGPALETTE*[static_cast<size_t>(count)]();
    FRowTables = new RowTable[static_cast<size_t>(count)];  // placeholders until sized
    for (int i = 0; i < count; ++i) {
        FPages[i] = new TBitmap;
        FPages[i]->SetPixelFormat(pf8bit);
        FPalBlocks[i] = newPaletteBlock();
        FPages[i]->SetPalette(CreatePalette(FPalBlocks[i]));
    }
}

TXImage3::~TXImage3()
{
    for (int i = 0; i < FPageCount; ++i) {
        delete FPages[i];
        FPages[i] = nullptr;
        FRowTables[i] = RowTable();
        deletePaletteBlock(FPalBlocks[i]);
        FPalBlocks[i] = nullptr;
    }
    delete[] FPages;
    FPages = nullptr;
    delete[] FPalBlocks;
    FPalBlocks = nullptr;
    delete[] FRowTables;
    FRowTables = nullptr;
    FPalFileName.clear();
}

void TXImage3::ResizeBmp(int page, int width, int height)
{
    checkPage(*this, page);
    TBitmap* bitmap = FPages[page];
    // Width 13 becomes 20 & ~7 = 16, and height 5 becomes 6. At one byte per pixel, a multiple of
    // 8 also meets the 4-byte row alignment of bitmaps, so rows carry no padding and the row table
    // can step by width.
    bitmap->SetWidth((width + 7) & ~7);
    bitmap->SetHeight((height + 1) & ~1);
    const int h = bitmap->Height();
    // Rows are counted upward from the bottom scan line; the bitmap keeps its
    // rows bottom-up in one block, so entry y = entry 0 + y * width.
    FRowTables[page] = h > 0 ? RowTable(bitmap->ScanLine(h - 1), bitmap->Width(), h) : RowTable();
}

void TXImage3::LoadPalette()
{
    std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(this));
    dialog->Title = "Open Palette File";
    dialog->Filter = "Palette files (*.pal)|*.PAL";
    dialog->FileName = FPalFileName.empty() ? "color1.pal" : FPalFileName;
    // Cancelling leaves both the remembered name and the raw bytes unchanged.
    if (dialog->Execute()) {
        FPalFileName = dialog->FileName;
        ReadPaletteFile(FPalFileName, FRawPalette);
    }
}

void TXImage3::AssignPalette(int page)
{
    checkPage(*this, page);
    LOGPALETTE* block = FPalBlocks[page];
    PALETTEENTRY* entries = block->palPalEntry;
    for (int i = 0; i < kPaletteEntries; ++i) {
        // Four file bytes make one entry: entry 2 takes bytes 8, 9 and 10, while byte 11 is
        // ignored.
        entries[i].peRed = FRawPalette[4 * i];
        entries[i].peGreen = FRawPalette[4 * i + 1];
        entries[i].peBlue = FRawPalette[4 * i + 2];
        entries[i].peFlags = 0;
    }
    FPages[page]->SetPalette(CreatePalette(block));
}

void TXImage3::SetFontAngle(TCanvas* canvas, int angle)
{
    LOGFONTA lf;
    // Starts from the current font's description, so face and height survive the turn.
    GetObjectA(canvas->Font()->Handle(), sizeof lf, &lf);
    lf.lfEscapement = angle;
    lf.lfOrientation = angle;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    canvas->Font()->SetHandle(CreateFontIndirectA(&lf));
}

void Register()
{
    RegisterComponents("Samples",
                       {{"TXImage3", [](TComponent* owner) -> TComponent* {
                             return new TXImage3(owner);
                         }}});
}
