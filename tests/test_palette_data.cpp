// The shipped phosphor palette: how it looks is our own choice, but these
// properties are what makes the display fade the way it should.
#include "colour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Entry {
    int r, g, b;
};

class ShippedPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = readAll(TARNSCOPE_DATA_DIR "/fade2.pal");
        ASSERT_EQ(bytes.size(), 1024u);
    }
    Entry entry(int code) const { return {bytes[4 * code], bytes[4 * code + 1], bytes[4 * code + 2]}; }
    colour::Lab lab(int code) const
    {
        const Entry e = entry(code);
        return colour::fromRgb(e.r, e.g, e.b);
    }
    std::vector<uint8_t> bytes;
};

}  // namespace

TEST_F(ShippedPalette, BrightnessZeroIsTheBackgroundInEveryClass)
{
    const Entry bg = entry(0);
    for (int c = 0; c < 8; ++c) {
        const Entry e = entry(c * 32);
        EXPECT_EQ(e.r, bg.r);
        EXPECT_EQ(e.g, bg.g);
        EXPECT_EQ(e.b, bg.b);
    }
    EXPECT_LT(lab(0).L, 6.0) << "the background is dark";
}

TEST_F(ShippedPalette, EachClassDarkensInEvenPerceptualSteps)
{
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        std::vector<double> steps;
        for (int level = 1; level < 32; ++level)
            steps.push_back(lab(c * 32 + level).L - lab(c * 32 + level - 1).L);
        double mean = 0;
        for (double s : steps) {
            EXPECT_GT(s, 0.0) << "a brighter level must be lighter";
            mean += s / steps.size();
        }
        for (double s : steps) {
            EXPECT_GT(s, 0.5 * mean);
            EXPECT_LT(s, 1.5 * mean);
        }
        // Even in lightness means far from even in light: half the levels
        // give much less than half the luminance of full brightness.
        const Entry full = entry(c * 32 + 31), half = entry(c * 32 + 16);
        EXPECT_LT(colour::luminance(half.r, half.g, half.b),
                  0.4 * colour::luminance(full.r, full.g, full.b));
        EXPECT_GT(lab(c * 32 + 31).L, 60.0) << "full brightness stands out";
    }
}

TEST_F(ShippedPalette, DrawnClassesHaveHuesEasyToTellApart)
{
    // coastline, target, pulse ring, range rings
    const int classes[] = {7, 6, 3, 2};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const double a = colour::hue(lab(classes[i] * 32 + 24));
            const double b = colour::hue(lab(classes[j] * 32 + 24));
            double d = std::fabs(a - b);
            d = std::min(d, 360.0 - d);
            EXPECT_GT(d, 30.0) << "classes " << classes[i] << " and " << classes[j];
        }
    for (int c : classes) {
        const colour::Lab full = lab(c * 32 + 31);
        EXPECT_GT(std::hypot(full.a, full.b), 20.0) << "class " << c << " has a colour";
    }
}

TEST_F(ShippedPalette, IsWhatTheToolMakes)
{
    const std::string out = ::testing::TempDir() + "fade2-regenerated.pal";
    ASSERT_EQ(std::system((std::string(MAKE_PALETTE_PATH) + " " + out).c_str()), 0);
    EXPECT_EQ(readAll(out), bytes);
    std::remove(out.c_str());
}
