// Writes the phosphor palette: 256 entries of red, green, blue and a zero
// byte. A code is class * 32 + brightness; brightness 0 is the dark screen in
// every class, and each class rises from it to its own hue in 31 steps that
// are even in perceived lightness (CIELAB L*), the way an afterglow looks
// when it dies away, rather than even in raw channel values.
//
//   make_palette <output file>

#include "colour.h"

#include <cstdio>

namespace {

struct ClassColour {
    int r, g, b;  // the colour at full brightness (31)
};

// The screen itself: a very dark green-grey, as an unlit phosphor looks.
constexpr ClassColour kBackground{6, 12, 10};

// What each class is drawn with; classes 2, 3, 6 and 7 are the ones the
// display uses and get hues far apart.
constexpr ClassColour kClasses[8] = {
    {200, 200, 200},  // 0: plain grey
    {170, 120, 255},  // 1: violet
    {80, 150, 255},   // 2: range rings, axes, ticks: cool blue
    {110, 235, 255},  // 3: pulse ring: bright cyan
    {255, 240, 90},   // 4: yellow
    {255, 90, 150},   // 5: rose
    {255, 150, 30},   // 6: target: amber
    {90, 255, 80},    // 7: coastline: phosphor green
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    unsigned char bytes[1024];
    const colour::Lab bg = colour::fromRgb(kBackground.r, kBackground.g, kBackground.b);
    for (int c = 0; c < 8; ++c) {
        const colour::Lab peak = colour::fromRgb(kClasses[c].r, kClasses[c].g, kClasses[c].b);
        for (int level = 0; level < 32; ++level) {
            const double t = level / 31.0;
            const colour::Lab lab{bg.L + (peak.L - bg.L) * t, bg.a + (peak.a - bg.a) * t,
                                  bg.b + (peak.b - bg.b) * t};
            const auto rgb = colour::toRgb(lab);
            unsigned char* entry = bytes + 4 * (c * 32 + level);
            entry[0] = static_cast<unsigned char>(rgb[0]);
            entry[1] = static_cast<unsigned char>(rgb[1]);
            entry[2] = static_cast<unsigned char>(rgb[2]);
            entry[3] = 0;
        }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
