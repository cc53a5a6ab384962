#include "graphics.h"

#include "qt_support.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() { DeleteObject(palette_); }

void TBitmap::SetWidth(int width) { Reallocate(std::max(width, 0), height_); }

void TBitmap::SetHeight(int height) { Reallocate(width_, std::max(height, 0)); }

void TBitmap::Reallocate(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels_.reset(bytes ? new uint8_t[bytes]() : nullptr);
    width_ = width;
    height_ = height;
}

void TBitmap::SetPalette(HPALETTE palette)
{
    if (palette == palette_)
        return;
    DeleteObject(palette_);
    palette_ = palette;
}

uint8_t* TBitmap::ScanLine(int row) const
{
    if (row < 0 || row >= height_)
        throw Exception("Scan line index out of range");
    return pixels_.get() + static_cast<size_t>(height_ - 1 - row) * static_cast<size_t>(width_);
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(TImage* image) : image_(image), font_(new TFont) {}

TCanvas::~TCanvas() = default;

void TCanvas::Draw(int x, int y, const TBitmap* bitmap)
{
    QImage* picture = qtPicture(*image_);
    if (!picture || !bitmap || bitmap->Width() == 0 || bitmap->Height() == 0)
        return;
    static const std::array<uint32_t, 256> black = [] {
        std::array<uint32_t, 256> table;
        table.fill(0xFF000000u);
        return table;
    }();
    const auto& colours = bitmap->Palette() ? bitmap->Palette()->rgb : black;
    const int x0 = std::max(0, x), x1 = std::min(picture->width(), x + bitmap->Width());
    const int y0 = std::max(0, y), y1 = std::min(picture->height(), y + bitmap->Height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint32_t* lut = colours.data();
    const int n = x1 - x0;
    DrawMemo& m = memo_;
    const bool incremental = m.pictureKey == picture->cacheKey() && m.left == x0 && m.top == y0 &&
                             m.width == n && m.height == y1 - y0 && m.colours == colours;
    if (!incremental) {
        m.codes.assign(static_cast<size_t>(n) * static_cast<size_t>(y1 - y0), 0);
        m.colours = colours;
        m.left = x0;
        m.top = y0;
        m.width = n;
        m.height = y1 - y0;
    }
    bool changed = !incremental;
    for (int py = y0; py < y1; ++py) {
        const uint8_t* src = bitmap->ScanLine(py - y) + (x0 - x);
        uint8_t* seen = m.codes.data() + static_cast<size_t>(py - y0) * static_cast<size_t>(n);
        uint32_t* dst = nullptr;  // the row is detached for writing only when it changes
        auto convert = [&](int from, int to) {
            if (!dst)
                dst = reinterpret_cast<uint32_t*>(picture->scanLine(py)) + x0;
            for (int i = from; i < to; ++i)
                dst[i] = lut[src[i]];
            std::memcpy(seen + from, src + from, static_cast<size_t>(to - from));
        };
        if (!incremental) {
            convert(0, n);
            continue;
        }
        // Most of a frame is what the last one showed: compare eight codes
        // a turn and convert only the runs that differ.
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t now, before;
            std::memcpy(&now, src + i, 8);
            std::memcpy(&before, seen + i, 8);
            if (now != before)
                convert(i, i + 8);
        }
        if (i < n && std::memcmp(src + i, seen + i, static_cast<size_t>(n - i)) != 0)
            convert(i, n);
        changed |= dst != nullptr;
    }
    m.pictureKey = picture->cacheKey();
    if (!changed)
        return;
    image_->Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    QImage* picture = qtPicture(*image_);
    if (!picture)
        return;
    const LOGFONTA& lf = logFontOf(font_->Handle());
    const QFont qfont = toQFont(*font_);
    QPainter painter(picture);
    painter.setFont(qfont);
    painter.setPen(toQColor(font_->Color()));
    painter.translate(x, y);
    // Escapement counts tenths of a degree counter-clockwise; Qt turns
    // clockwise on a screen whose y grows downward.
    painter.rotate(-lf.lfEscapement / 10.0);
    painter.drawText(0, QFontMetrics(qfont).ascent(), toQString(text));
    painter.end();
    image_->Changed();
}

uint32_t TCanvas::PixelRGB(int x, int y) const
{
    const QImage* picture = qtPicture(*image_);
    if (!picture || !picture->valid(x, y))
        return 0;
    return picture->pixel(x, y) & 0xFFFFFFu;
}

// ---------------------------------------------------------------------------
// TImage

namespace {

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(TImage* image) : image_(image)
    {
        // The widget paints every pixel of itself, so Qt need not paint the
        // form behind it first: a frame costs one copy of the picture.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        QRegion rest(event->rect());
        if (const QImage* picture = qtPicture(*image_); picture && image_->Stretch()) {
            // Without smooth transformation Qt scales by nearest neighbour.
            painter.setClipRect(event->rect());
            painter.drawImage(rect(), *picture);
            return;
        }
        if (const QImage* picture = qtPicture(*image_)) {
            const QRect shown = event->rect() & picture->rect();
            painter.drawImage(shown.topLeft(), *picture, shown);
            rest -= shown;
        }
        // Where there is no picture the control is see-through, as before.
        for (const QRect& r : rest)
            painter.fillRect(r, palette().window());
    }

private:
    TImage* image_;
};

}  // namespace

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget(this))
{
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    qtWidget(*this)->update();
}

QImage* QtAccess::picture(const TImage& image) { return image.picture_.get(); }

TCanvas* TImage::Canvas()
{
    if (!picture_) {
        picture_ = std::make_unique<QImage>(std::max(Width(), 1), std::max(Height(), 1),
                                            QImage::Format_RGB32);
        picture_->fill(Qt::white);
    }
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(this);
    return canvas_.get();
}

int TImage::PictureWidth() const { return picture_ ? picture_->width() : 0; }

int TImage::PictureHeight() const { return picture_ ? picture_->height() : 0; }

const uint32_t* TImage::PictureLine(int row) const
{
    if (!picture_ || row < 0 || row >= picture_->height())
        return nullptr;
    // The picture is 32-bit RGB, which Qt stores as 0xFFRRGGBB per pixel.
    return reinterpret_cast<const uint32_t*>(picture_->constScanLine(row));
}

void TImage::Changed()
{
    // A shown control paints the new picture now, so the frame on the screen
    // is the one just drawn, not whichever frame is current when the window
    // system next asks for a paint.
    QWidget* widget = qtWidget(*this);
    if (widget->isVisible())
        widget->repaint();
    else
        widget->update();
}
