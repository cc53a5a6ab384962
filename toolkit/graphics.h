// Bitmaps, fonts, canvases and the image control.
#pragma once

#include "forms.h"
#include "gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// A font, kept as a font handle that it owns. "MS Sans Serif" and the other
// classic face names are drawn with the system's sans-serif font.
class TFont : public TObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    HFONT Handle() const { return handle_; }
    // Takes over handle and frees the previous one.
    void SetHandle(HFONT handle);
    std::string Name() const;
    void SetName(const std::string& name);
    // Height in pixels; negative values give the character height as the
    // classic toolkits do.
    int Height() const;
    void SetHeight(int height);
    // Size in points at 96 pixels per inch.
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    // Called after every change, for the owner to re-apply the font.
    std::function<void()> OnChange;

private:
    void Changed();

    HFONT handle_;
    TColor color_ = clBlack;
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
};

// An image control: shows its picture unscaled from its top-left corner.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    // The canvas of the picture. The first use creates the picture: a
    // bitmap of the control's size at that moment.
    TCanvas* Canvas();
    // The picture, top row first, 32 bits per pixel; null before the canvas
    // was first used.
    const QImage* Picture() const { return picture_.get(); }
    QImage* Picture() { return picture_.get(); }
    // The same picture without Qt: its size, and row `row` (top row first) as
    // 0xAARRGGBB pixels; 0 and null before the picture exists, null for a row
    // outside it.
    int PictureWidth() const;
    int PictureHeight() const;
    const uint32_t* PictureLine(int row) const;
    // Schedules a repaint after the picture changed.
    void Changed();

private:
    std::unique_ptr<QImage> picture_;
    std::unique_ptr<TCanvas> canvas_;
};
