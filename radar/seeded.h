// The radar's seeded numbers: fluctuation, noise, clutter and land texture
// are pure functions of a key (seed, turn, spoke, cell, ...) mixed into 64
// bits, so the same file gives the same picture every run.
#pragma once

#include <cstdint>

namespace radar {

// SplitMix64's finaliser (Steele, Lea and Flood, 2014): a bijective 64-bit
// mixer.
inline uint64_t mix64(uint64_t x)
{
    x += 0x9E37'79B9'7F4A'7C15;
    x = (x ^ (x >> 30)) * 0xBF58'476D'1CE4'E5B9;
    x = (x ^ (x >> 27)) * 0x94D0'49BB'1331'11EB;
    return x ^ (x >> 31);
}

// A uniform number in (0, 1] from mixed bits: their top 53, plus one.
inline double unitOf(uint64_t mixed) { return static_cast<double>((mixed >> 11) + 1) * 0x1.0p-53; }

}  // namespace radar
