// The page fade's inner loops, one per vector width, for tests that check
// each of them against the byte-wise fade whatever the processor picks, and
// for the benchmark that times each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fade_detail {

// Fades chunks 0 .. chunks - 1 of 16 bytes from base, last chunk first.
using ChunkFade = void (*)(uint8_t* base, size_t chunks);

// The loops that this processor can run, by name, for the 32-level fade
// (brightMask 0x1F) or the 16-level fade (0x0F).
std::vector<std::pair<const char*, ChunkFade>> chunkFades(uint8_t brightMask);

// The name of the loop FadePage32 and FadePage16 run on this processor.
const char* chunkFadeInUse();

}  // namespace fade_detail
