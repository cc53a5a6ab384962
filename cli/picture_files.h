// The picture shown, as palette indices, and the files made from it: the
// 8-bit indexed PNG and the animated GIF. Both are made in memory and then
// written by the toolkit's one safe writer (safe_file.h), which puts a file in
// place only when it is complete.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TImage;

// 256 colours as 0xRRGGBB, entry i the colour of pixel code i.
using PaletteColours = std::array<uint32_t, 256>;

// A picture of palette indices, top row first.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;

    const uint8_t* row(int y) const { return indices.data() + static_cast<size_t>(y) * width; }
    bool operator==(const IndexedPicture&) const = default;
};

// Maps picture colours back to palette indices.
class ColourIndex {
public:
    explicit ColourIndex(const PaletteColours& palette);
    // The control's picture as indices. Throws Exception when the control has
    // no picture yet or shows a colour the palette does not have.
    IndexedPicture capture(const TImage& image) const;
    // An index no picture will use (its colour has a lower index too), or -1
    // when all 256 colours differ.
    int spareIndex() const { return spare_; }

private:
    int lookup(uint32_t colour) const;

    // Open addressing over the 256 colours; a slot holds index + 1, 0 is empty.
    std::array<uint32_t, 1024> keys_{};
    std::array<uint16_t, 1024> slots_{};
    int spare_ = -1;
};

// Writes picture as an 8-bit indexed PNG whose colour table is palette.
// Throws Exception when the file can't be written; an existing file of that
// name is then left as it was.
void writeIndexedPng(const std::string& fileName, const IndexedPicture& picture,
                     const PaletteColours& palette);

// An animated GIF that loops forever, with palette as its colour table. Each
// frame stores only the rectangle that changed since the frame before.
class GifRecording {
public:
    // Starts the file in memory; nothing is written before finish.
    GifRecording(const std::string& fileName, const PaletteColours& palette, int width,
                 int height);
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    // Adds a picture shown for delay hundredths of a second.
    void addFrame(const IndexedPicture& picture, int delay);
    // Adds the last frame and the trailer, then writes the file (replaceFile).
    // Without finish nothing is written.
    void finish();

private:
    struct State;

    std::unique_ptr<State> state_;
};
