// Private to the raster kernels: the dash pattern and dash phase words shared
// by the dashed point lists, the dashed line and the dashed spans.
//
// Bit 0 of the pattern decides the next pixel, after which the pattern turns
// right by one bit (bit 0 re-enters at bit 15). The phase counts fractions of
// a pattern bit in units of 1/65536; each time an addition to it wraps past
// 65535 the pattern turns once more, drawing nothing.
#pragma once

#include <cstdint>

namespace dash {

// The extra length of a diagonal step, sqrt(2) - 1 of a pattern bit, in phase
// units: 0.41421356 * 65536 = 27146.2, rounded to 27146 (0x6A0A).
inline constexpr uint16_t kDiagonalExtra = 0x6A0A;

// The pattern turned right by one bit.
inline uint16_t rotateRight(uint16_t word)
{
    return static_cast<uint16_t>((uint32_t{word} >> 1) | (uint32_t{word} << 15));
}

// The pattern turned right by count bits (count taken modulo 16).
inline uint16_t rotateRight(uint16_t word, uint64_t count)
{
    const unsigned s = static_cast<unsigned>(count % 16);
    if (s == 0)
        return word;
    return static_cast<uint16_t>((uint32_t{word} >> s) | (uint32_t{word} << (16 - s)));
}

// Adds amount to the phase modulo 65536; true when the addition wrapped.
inline bool advancePhase(uint16_t& phase, uint16_t amount)
{
    const uint16_t next = static_cast<uint16_t>(phase + amount);
    const bool wrapped = next < phase;
    phase = next;
    return wrapped;
}

// A diagonal step: the phase gains its extra length and, where that wraps,
// the pattern skips one bit.
inline void diagonalStep(uint16_t& pattern, uint16_t& phase)
{
    if (advancePhase(phase, kDiagonalExtra))
        pattern = rotateRight(pattern);
}

}  // namespace dash
