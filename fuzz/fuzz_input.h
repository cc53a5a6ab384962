// The one input reader of the fuzz targets: reads the fuzzer's bytes front to
// back as the values a target asks for, and zeros once they run out, so every
// input, however short, is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t half() { return static_cast<uint16_t>(byte() << 8 | byte()); }
    // Any 32-bit value.
    int32_t word()
    {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w = w << 8 | byte();
        return static_cast<int32_t>(w);
    }
    // A value in lo .. hi (lo <= hi).
    int32_t range(int32_t lo, int32_t hi)
    {
        const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
        const uint64_t pick = static_cast<uint32_t>(word()) % span;
        return static_cast<int32_t>(int64_t{lo} + static_cast<int64_t>(pick));
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
