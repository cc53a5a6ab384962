#include "picture_files.h"

#include "forms.h"
#include "graphics.h"
#include "safe_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <gif_lib.h>

#include <algorithm>

namespace {

size_t slotOf(uint32_t colour) { return (colour * 2654435761u) >> 22; }

Exception cannotWrite(const std::string& fileName, const std::string& why)
{
    return Exception("Cannot write file " + fileName + ": " + why);
}

const char* gifError(int code)
{
    const char* why = GifErrorString(code);
    return why ? why : "GIF error";
}

}  // namespace

// ---------------------------------------------------------------------------
// ColourIndex

ColourIndex::ColourIndex(const PaletteColours& palette)
{
    for (int i = 0; i < 256; ++i) {
        const uint32_t colour = palette[i] & 0xFFFFFFu;
        if (lookup(colour) >= 0) {
            // Several codes may share a colour (brightness 0 of every class is
            // the dark screen): the picture cannot tell them apart, and any
            // one of them gives the exact colour. The lowest index stands for
            // all; a higher one is free for other uses.
            spare_ = i;
            continue;
        }
        size_t slot = slotOf(colour);
        while (slots_[slot] != 0)
            slot = (slot + 1) % slots_.size();
        keys_[slot] = colour;
        slots_[slot] = static_cast<uint16_t>(i + 1);
    }
}

int ColourIndex::lookup(uint32_t colour) const
{
    for (size_t slot = slotOf(colour); slots_[slot] != 0; slot = (slot + 1) % slots_.size())
        if (keys_[slot] == colour)
            return slots_[slot] - 1;
    return -1;
}

IndexedPicture ColourIndex::capture(const TImage& image) const
{
    IndexedPicture picture;
    picture.width = image.PictureWidth();
    picture.height = image.PictureHeight();
    if (picture.width == 0 || picture.height == 0)
        throw Exception("the display has no picture yet");
    picture.indices.resize(static_cast<size_t>(picture.width) * picture.height);
    // Screens are mostly runs of one colour: remember the last one looked up.
    uint32_t lastColour = 0xFFFFFFFFu;
    int lastIndex = -1;
    uint8_t* out = picture.indices.data();
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* line = image.PictureLine(y);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t colour = line[x] & 0xFFFFFFu;
            if (colour != lastColour) {
                lastColour = colour;
                lastIndex = lookup(colour);
                if (lastIndex < 0)
                    throw Exception("the display shows a colour that is not in the palette");
            }
            *out++ = static_cast<uint8_t>(lastIndex);
        }
    }
    return picture;
}

// ---------------------------------------------------------------------------
// PNG

void writeIndexedPng(const std::string& fileName, const IndexedPicture& picture,
                     const PaletteColours& palette)
{
    QImage image(picture.width, picture.height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (uint32_t colour : palette)
        table.append(0xFF000000u | colour);
    image.setColorTable(table);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.row(y), picture.width, image.scanLine(y));

    // Encoded whole in memory first: only the one safe writer touches the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw cannotWrite(fileName, writer.errorString().toStdString());
    buffer.close();
    replaceFile(fileName, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// ---------------------------------------------------------------------------
// GIF

struct GifRecording::State {
    std::string fileName;
    std::vector<uint8_t> bytes;  // the whole file, written out by finish
    GifFileType* gif = nullptr;
    int width = 0;
    int height = 0;
    int transparent = -1;    // the spare index, marking pixels that stay
    IndexedPicture shown;  // what the frames written so far add up to

    ~State()
    {
        int error = 0;
        if (gif)
            EGifCloseFile(gif, &error);
    }

    void check(int result)
    {
        if (result == GIF_ERROR)
            throw cannotWrite(fileName, gifError(gif->Error));
    }
};

namespace {

int appendToMemory(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

}  // namespace

GifRecording::GifRecording(const std::string& fileName, const PaletteColours& palette,
                           int width, int height)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.fileName = fileName;
    s.width = width;
    s.height = height;
    s.transparent = ColourIndex(palette).spareIndex();
    int error = 0;
    s.gif = EGifOpen(&s.bytes, appendToMemory, &error);
    if (!s.gif)
        throw cannotWrite(fileName, gifError(error));
    EGifSetGifVersion(s.gif, true);

    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16),
                      static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const int result = EGifPutScreenDesc(s.gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    s.check(result);

    // Loop forever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    static const GifByteType loopForever[] = {1, 0, 0};
    s.check(EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE));
    s.check(EGifPutExtensionBlock(s.gif, 11, netscape));
    s.check(EGifPutExtensionBlock(s.gif, 3, loopForever));
    s.check(EGifPutExtensionTrailer(s.gif));
}

GifRecording::~GifRecording() = default;

void GifRecording::addFrame(const IndexedPicture& picture, int delay)
{
    State& s = *state_;
    if (picture.width != s.width || picture.height != s.height)
        throw Exception("the display changed its size while recording");
    const IndexedPicture& next = picture;
    const bool first = s.shown.indices.empty();

    // The rectangle that changed; the whole picture for the first frame.
    int left = 0, top = 0, right = s.width - 1, bottom = s.height - 1;
    if (!first) {
        left = s.width;
        top = s.height;
        right = bottom = -1;
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* a = next.row(y);
            const uint8_t* b = s.shown.row(y);
            const auto [ia, ib] = std::mismatch(a, a + s.width, b);
            if (ia == a + s.width)
                continue;
            int last = s.width - 1;
            while (a[last] == b[last])
                --last;
            left = std::min(left, static_cast<int>(ia - a));
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        if (bottom < 0)  // nothing changed: a one-pixel frame keeps the timing
            left = right = top = bottom = 0;
    }
    // Inside the rectangle, pixels that stay are left transparent where the
    // palette has an index to spare: long runs of it compress well.
    const bool useTransparency = !first && s.transparent >= 0;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = useTransparency ? s.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    s.check(EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

    const int width = right - left + 1;
    s.check(EGifPutImageDesc(s.gif, left, top, width, bottom - top + 1, false, nullptr));
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* a = next.row(y) + left;
        if (useTransparency) {
            const uint8_t* b = s.shown.row(y) + left;
            for (int x = 0; x < width; ++x)
                line[x] = a[x] == b[x] ? static_cast<GifPixelType>(s.transparent) : a[x];
        } else {
            std::copy_n(a, width, line.data());
        }
        s.check(EGifPutLine(s.gif, line.data(), width));
    }
    s.shown = next;
}

void GifRecording::finish()
{
    State& s = *state_;
    int error = 0;
    const int result = EGifCloseFile(s.gif, &error);
    s.gif = nullptr;
    if (result == GIF_ERROR)
        throw cannotWrite(s.fileName, gifError(error));
    replaceFile(s.fileName, s.bytes.data(), s.bytes.size());
}
