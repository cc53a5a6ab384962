// Bitmaps, canvases and the image control. No Qt header is included and no
// Qt type offered here; the toolkit reaches a picture through qt_support.h.
#pragma once

#include "core.h"
#include "font.h"
#include "forms.h"
#include "gdi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;

enum class TPixelFormat { Device, Bit8 };
constexpr TPixelFormat pfDevice = TPixelFormat::Device;
constexpr TPixelFormat pf8bit = TPixelFormat::Bit8;

// An 8-bit indexed bitmap. Its rows are stored bottom-up in one block (the
// bottom row at the lowest address, each row exactly Width bytes), so that a
// page can be addressed upward from its bottom row and faded as one run of
// bytes. New pixel storage starts all zero.
class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetPixelFormat(TPixelFormat format) { format_ = format; }
    TPixelFormat PixelFormat() const { return format_; }
    // Changing the size gives the bitmap new, all-zero pixel storage.
    void SetWidth(int width);
    void SetHeight(int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Takes over the palette handle and frees the one it had.
    void SetPalette(HPALETTE palette);
    HPALETTE Palette() const { return palette_; }
    // Address of scan line row, counted from the top.
    uint8_t* ScanLine(int row) const;

private:
    void Reallocate(int width, int height);

    TPixelFormat format_ = pfDevice;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<uint8_t[]> pixels_;
    HPALETTE palette_ = nullptr;
};

class TImage;

// The drawing surface of an image control's picture.
class TCanvas : public TObject {
public:
    explicit TCanvas(TImage* image);
    ~TCanvas() override;

    // Copies bitmap onto the picture with its top-left corner at (x, y), each
    // pixel in the colour its code has in the bitmap's palette.
    void Draw(int x, int y, const TBitmap* bitmap);
    // Draws text with its top-left corner at (x, y) in the canvas font; a font
    // with an escapement draws it turned counter-clockwise by that angle.
    void TextOut(int x, int y, const std::string& text);
    TFont* Font() const { return font_.get(); }
    // The colour of a picture pixel as 0xRRGGBB (0 outside the picture).
    uint32_t PixelRGB(int x, int y) const;

private:
    TImage* image_;
    std::unique_ptr<TFont> font_;
    // What the last Draw put on the picture: its codes, colours and place,
    // and the picture's state right after it. While the picture is untouched
    // since, a Draw of the same place and colours converts only the codes
    // that changed.
    struct DrawMemo {
        std::vector<uint8_t> codes;
        std::array<uint32_t, 256> colours{};
        int left = 0, top = 0, width = 0, height = 0;
        int64_t pictureKey = -1;
    } memo_;
};

// An image control: shows its picture unscaled from its top-left corner, or
// stretched to the control's size.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    // Stretched, the picture fills the control, each of its pixels repeated
    // (nearest neighbour, never blurred); the picture itself keeps its size.
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }

    // The canvas of the picture. The first use creates the picture: a
    // bitmap of the control's size at that moment, top row first, 32 bits per
    // pixel.
    TCanvas* Canvas();
    // The picture without Qt: its size, and row `row` (top row first) as
    // 0xAARRGGBB pixels; 0 and null before the picture exists, null for a row
    // outside it.
    int PictureWidth() const;
    int PictureHeight() const;
    const uint32_t* PictureLine(int row) const;
    // Shows the changed picture: a control on the screen paints it at once,
    // a hidden one when it is next shown.
    void Changed();
    // The same for the parts of the picture that changed, each the columns
    // left .. right - 1 of the rows top .. bottom - 1: the rest of the control
    // is not painted again.
    struct Area {
        int left, top, right, bottom;
    };
    void Changed(const std::vector<Area>& areas);

private:
    friend struct QtAccess;
    std::unique_ptr<QImage> picture_;
    std::unique_ptr<TCanvas> canvas_;
    bool stretch_ = false;
};
