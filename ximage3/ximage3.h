// TXImage3: an image control that owns a fixed set of 8-bit indexed pages,
// each with its own palette block and row table, and reads palette files.
#pragma once

#include "graphics.h"
#include "palette_file.h"
#include "raster.h"

#include <cstdint>
#include <string>

class TXImage3 : public TImage {
public:
    // Three pages; the constructor the form builder uses.
    explicit TXImage3(TComponent* Owner);
    // count pages (0 or more).
    TXImage3(TComponent* Owner, int count);
    ~TXImage3() override;

    int32_t FPageCount;
    std::string FPalFileName;
    TBitmap** FPages;
    LOGPALETTE** FPalBlocks;
    RowTable* FRowTables;
    uint8_t FRawPalette[1024];

    // Sizes a page to width rounded up to a multiple of 8 and height rounded
    // up to a multiple of 2, and rebuilds its row table (also when the size
    // stays). Pixels are not touched.
    void ResizeBmp(int page, int width, int height);
    // Lets the user choose a palette file and reads it into FRawPalette.
    void LoadPalette();
    // Gives a page the palette in FRawPalette; renew its row table after this
    // with ResizeBmp.
    void AssignPalette(int page);
    // Turns the font of canvas by angle tenths of a degree, counter-clockwise.
    void SetFontAngle(TCanvas* canvas, int angle);
};

// Enters TXImage3 on the "Samples" page of the component registry.
void Register();
