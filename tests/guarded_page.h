// A width x height page block between runs of guard bytes, with its row table:
// the raster kernel tests draw on it and check that nothing outside was touched.
#pragma once

#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class GuardedPage {
public:
    static constexpr size_t kGuard = 64;  // at least this many guard bytes each side
    static constexpr uint8_t kGuardByte = 0xA5;

    // The block is filled with `fill` and starts `misalign` bytes (0..63) past
    // a 64-byte boundary.
    GuardedPage(int32_t width, int32_t height, uint8_t fill = 0, size_t misalign = 0)
        : width_(width), height_(height), buf_(kGuard + 63 + size() + kGuard, kGuardByte)
    {
        const uintptr_t start = reinterpret_cast<uintptr_t>(buf_.data()) + kGuard;
        front_ = kGuard + (misalign - start) % 64;
        std::fill_n(block(), size(), fill);
        rows_ = RowTable(block(), width, height);
    }
    GuardedPage(const GuardedPage&) = delete;  // rows() points into this page
    GuardedPage& operator=(const GuardedPage&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    size_t size() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
    uint8_t* block() { return buf_.data() + front_; }
    const uint8_t* block() const { return buf_.data() + front_; }
    const RowTable& rows() const { return rows_; }
    uint8_t& at(int32_t x, int32_t y) { return block()[static_cast<size_t>(y) * width_ + x]; }

    // A copy of the block, row 0 first.
    std::vector<uint8_t> pixels() const { return {block(), block() + size()}; }
    ptrdiff_t count(uint8_t code) const { return std::count(block(), block() + size(), code); }
    template <class Rng>
    void fillRandom(Rng& rng)
    {
        for (size_t i = 0; i < size(); ++i)
            block()[i] = static_cast<uint8_t>(rng());
    }

    // True when every byte before and after the block still holds kGuardByte.
    bool guardsIntact() const
    {
        const auto isGuard = [](uint8_t b) { return b == kGuardByte; };
        return std::all_of(buf_.data(), block(), isGuard) &&
               std::all_of(block() + size(), buf_.data() + buf_.size(), isGuard);
    }

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> buf_;
    size_t front_ = kGuard;  // offset of the block in buf_
    RowTable rows_;
};
