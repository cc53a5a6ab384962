// The slow reference of the kernel tests: a plain copy of a page, on which a
// test applies what a kernel call should do, written the simplest way, with
// no bounds to keep: a pixel off the page is a scratch byte that reads 0 and
// is thrown away. Afterwards only the page's own pixels are compared.
#pragma once

#include "guarded_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class ReferenceCanvas {
public:
    explicit ReferenceCanvas(const GuardedPage& page)
        : width_(page.width()), height_(page.height()), pixels_(page.pixels())
    {
    }

    bool inPage(int64_t x, int64_t y) const
    {
        return x >= 0 && x < width_ && y >= 0 && y < height_;
    }
    // Pixel (x, y) of the plane: the page's own, or the scratch byte.
    uint8_t& at(int64_t x, int64_t y)
    {
        if (!inPage(x, y)) {
            scratch_ = 0;
            return scratch_;
        }
        return pixels_[static_cast<size_t>(y * width_ + x)];
    }
    void put(int64_t x, int64_t y, int32_t code) { at(x, y) = static_cast<uint8_t>(code); }
    // Saturating, with the low 8 bits of v.
    void add(int64_t x, int64_t y, int32_t v)
    {
        uint8_t& p = at(x, y);
        p = static_cast<uint8_t>(std::min(p + (v & 0xFF), 255));
    }
    void sub(int64_t x, int64_t y, int32_t v)
    {
        uint8_t& p = at(x, y);
        p = static_cast<uint8_t>(std::max(p - (v & 0xFF), 0));
    }

    // The page part, row 0 first, as GuardedPage::pixels() gives it.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Empty when the page matches; otherwise the first differing pixels.
    std::string mismatches(const GuardedPage& page) const
    {
        const std::vector<uint8_t> got = page.pixels();
        std::string out;
        int shown = 0;
        for (size_t i = 0; i < got.size() && shown < 12; ++i) {
            if (got[i] == pixels_[i])
                continue;
            out += std::to_string(i % static_cast<size_t>(width_)) + "," +
                   std::to_string(i / static_cast<size_t>(width_)) + " got " +
                   std::to_string(got[i]) + " want " + std::to_string(pixels_[i]) + "; ";
            ++shown;
        }
        return out;
    }

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
    uint8_t scratch_ = 0;
};
