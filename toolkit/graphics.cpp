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

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // What changed, as the span of columns converted in each band of rows:
    // only those are painted again.
    constexpr int kBandRows = 16;
    std::vector<TImage::Area> areas;
    TImage::Area band{n, 0, 0, 0};
    auto closeBand = [&] {
        if (band.left < band.right)
            areas.push_back(band);
        band = {n, 0, 0, 0};
    };
    for (int py = y0; py < y1; ++py) {
        if ((py - y0) % kBandRows == 0)
            closeBand();
        const uint8_t* src = bitmap->ScanLine(py - y) + (x0 - x);
        uint8_t* seen = m.codes.data() + static_cast<size_t>(py - y0) * static_cast<size_t>(n);
        uint32_t* dst = nullptr;  // the row is detached for writing only when it changes
        int first = n, last = 0;
        auto convert = [&](int from, int to) {
            if (!dst)
                dst = reinterpret_cast<uint32_t*>(picture->scanLine(py)) + x0;
            for (int i = from; i < to; ++i)
                dst[i] = lut[src[i]];
            std::memcpy(seen + from, src + from, static_cast<size_t>(to - from));
            first = std::min(first, from);
            last = std::max(last, to);
        };
        if (!incremental) {
            convert(0, n);
            continue;
        }
        // Most of a frame is what the last one showed: compare 64 codes a
        // turn, then eight at a time where they differ, and convert only the
        // runs that do.
        auto differ8 = [&](int at) {
            uint64_t now, before;
            std::memcpy(&now, src + at, 8);
            std::memcpy(&before, seen + at, 8);
            return now != before;
        };
        auto differ64 = [&](int at) {
#ifdef __SSE2__
            __m128i same = _mm_set1_epi8(-1);
            for (int k = 0; k < 64; k += 16)
                same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + k)),
                                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(seen + at + k))));
            return _mm_movemask_epi8(same) != 0xFFFF;
#else
            return std::memcmp(src + at, seen + at, 64) != 0;
#endif
        };
        int i = 0;
        for (; i + 64 <= n; i += 64)
            if (differ64(i))
                for (int j = i; j < i + 64; j += 8)
                    if (differ8(j))
                        convert(j, j + 8);
        for (; i + 8 <= n; i += 8)
            if (differ8(i))
                convert(i, i + 8);
        if (i < n && std::memcmp(src + i, seen + i, static_cast<size_t>(n - i)) != 0)
            convert(i, n);
        if (dst) {
            band.left = std::min(band.left, x0 + first);
            band.right = std::max(band.right, x0 + last);
            if (band.top >= band.bottom)
                band.top = py;
            band.bottom = py + 1;
        }
    }
    closeBand();
    m.pictureKey = picture->cacheKey();
    if (!incremental)
        image_->Changed();
    else if (!areas.empty())
        image_->Changed(areas);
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
        QRegion rest = event->region();
        if (const QImage* picture = qtPicture(*image_); picture && image_->Stretch()) {
            // Without smooth transformation Qt scales by nearest neighbour.
            painter.setClipRegion(event->region());
            painter.drawImage(rect(), *picture);
            return;
        }
        if (const QImage* picture = qtPicture(*image_)) {
            // Each part asked for, so that a frame costs a copy of what
            // changed rather than of the box around it.
            for (const QRect& part : event->region()) {
                const QRect shown = part & picture->rect();
                if (!shown.isEmpty())
                    painter.drawImage(shown.topLeft(), *picture, shown);
            }
            rest -= picture->rect();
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

void TImage::Changed(const std::vector<Area>& areas)
{
    QWidget* widget = qtWidget(*this);
    const QImage* picture = qtPicture(*this);
    if (!picture || picture->width() <= 0 || picture->height() <= 0)
        return Changed();
    // Stretched, a picture pixel covers a block of the control: each area
    // grows to whole control pixels.
    const int w = stretch_ ? widget->width() : picture->width();
    const int h = stretch_ ? widget->height() : picture->height();
    QRegion region;
    for (const Area& a : areas) {
        const int left = int(int64_t(a.left) * w / picture->width());
        const int top = int(int64_t(a.top) * h / picture->height());
        const int right = int((int64_t(a.right) * w + picture->width() - 1) / picture->width());
        const int bottom = int((int64_t(a.bottom) * h + picture->height() - 1) / picture->height());
        region += QRect(left, top, right - left, bottom - top);
    }
    if (region.isEmpty())
        return;
    if (widget->isVisible())
        widget->repaint(region);
    else
        widget->update(region);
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
