// Whole-page fades: every byte loses one level of brightness, stopping at 0,
// and keeps its class bits, so a code never leaves its class.
//
// The run of bytes is rows * pitch bytes from the bottom row up, worked in
// 16-byte chunks from the last to the first. Whole chunks are faded, so when
// the run is not a multiple of 16 the bytes after it up to the next multiple
// of 16 are faded too (for an odd row count on a page whose width is an odd
// multiple of 8, the first 8 bytes of the next row). Those bytes are part of
// the page whenever a row follows; where the page block ends first, the fade
// stops at the end of the block.
#include "fade_impl.h"
#include "raster.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TARNSCOPE_WIDE_FADE 1
#endif

namespace {

// One fade step on one byte: the brightness field less one, saturating at 0,
// under the unchanged class bits. Subtracting min(brightness, 1) from the
// whole byte does exactly that in one step fewer than masking the two fields
// apart and joining them again: a brightness of 1 or more absorbs the borrow,
// so the class bits never see it. The SIMD loop uses the same formula.
template <uint8_t BrightMask>
inline uint8_t fadeByte(uint8_t b)
{
    return static_cast<uint8_t>(b - std::min<uint8_t>(b & BrightMask, 1));
}

// Fades bytes [0, count) of p, last byte first.
template <uint8_t BrightMask>
void fadeBytes(uint8_t* p, size_t count)
{
    while (count > 0) {
        --count;
        p[count] = fadeByte<BrightMask>(p[count]);
    }
}

// Fades chunks [0, chunks) of 16 bytes at base, the last chunk first.
// Per chunk: AND for the brightness, unsigned minimum with 1, subtract;
// unaligned loads and stores, so the page needs no alignment. Four chunks per
// turn, still last to first, cut the loop overhead.
template <uint8_t BrightMask>
void fadeChunks16(uint8_t* base, size_t chunks)
{
#ifdef __SSE2__
    const __m128i bright = _mm_set1_epi8(static_cast<char>(BrightMask));
    const __m128i one = _mm_set1_epi8(1);
    auto fade16 = [&](uint8_t* q) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i dec = _mm_min_epu8(_mm_and_si128(b, bright), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_sub_epi8(b, dec));
    };
    while (chunks >= 4) {
        chunks -= 4;
        uint8_t* q = base + chunks * 16;
        fade16(q + 48);
        fade16(q + 32);
        fade16(q + 16);
        fade16(q);
    }
    while (chunks > 0) {
        --chunks;
        fade16(base + chunks * 16);
    }
#else
    fadeBytes<BrightMask>(base, chunks * 16);
#endif
}

#ifdef TARNSCOPE_WIDE_FADE
// The same fade on processors with wider vectors: the copy it is held against
// (memcpy) uses them too, and with 16 bytes a turn the fade cannot keep up.
// As with 64-byte vectors below, the run is cut at cache-line boundaries (a
// page block rarely starts on one, and a store that straddles two lines costs
// nearly double): the whole lines are faded with aligned 32-byte vectors, two
// lines a turn from the top down, and the partial lines at either end, fewer
// than 64 bytes each, byte by byte, the top one first. Every byte is still
// faded exactly once, last to first.
template <uint8_t BrightMask>
__attribute__((target("avx2"))) void fadeChunksAvx2(uint8_t* base, size_t chunks)
{
    const __m256i bright = _mm256_set1_epi8(static_cast<char>(BrightMask));
    const __m256i one = _mm256_set1_epi8(1);
    auto fade32 = [&](uint8_t* q) __attribute__((target("avx2"))) {
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i dec = _mm256_min_epu8(_mm256_and_si256(b, bright), one);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q), _mm256_sub_epi8(b, dec));
    };

    const uintptr_t lo = reinterpret_cast<uintptr_t>(base);
    const uintptr_t hi = lo + chunks * 16;
    uintptr_t top = hi & ~uintptr_t{63};                  // first byte of the line holding the end
    const uintptr_t bottom = (lo + 63) & ~uintptr_t{63};  // first whole line
    if (top <= bottom) {  // no whole line, or one: not worth the set-up
        fadeChunks16<BrightMask>(base, chunks);
        return;
    }
    fadeBytes<BrightMask>(reinterpret_cast<uint8_t*>(top), hi - top);
    while (top - bottom >= 128) {
        top -= 128;
        fade32(reinterpret_cast<uint8_t*>(top + 96));
        fade32(reinterpret_cast<uint8_t*>(top + 64));
        fade32(reinterpret_cast<uint8_t*>(top + 32));
        fade32(reinterpret_cast<uint8_t*>(top));
    }
    if (top > bottom) {
        top -= 64;
        fade32(reinterpret_cast<uint8_t*>(top + 32));
        fade32(reinterpret_cast<uint8_t*>(top));
    }
    fadeBytes<BrightMask>(base, bottom - lo);
}

// With 64-byte vectors the run is cut at cache-line boundaries rather than at
// chunk boundaries (a page block rarely starts on one, and a vector that
// straddles two lines costs nearly double): the partial lines at either end
// are faded through byte masks, the whole lines between them from the top
// down. Every byte is still faded exactly once.
template <uint8_t BrightMask>
__attribute__((target("avx512bw"))) void fadeChunksAvx512(uint8_t* base, size_t chunks)
{
    const __m512i bright = _mm512_set1_epi8(static_cast<char>(BrightMask));
    const __m512i one = _mm512_set1_epi8(1);
    auto fade64 = [&](uint8_t* q) __attribute__((target("avx512bw"))) {
        const __m512i b = _mm512_load_si512(q);
        const __m512i dec = _mm512_min_epu8(_mm512_and_si512(b, bright), one);
        _mm512_store_si512(q, _mm512_sub_epi8(b, dec));
    };
    auto fadeMasked = [&](uint8_t* q, __mmask64 keep) __attribute__((target("avx512bw"))) {
        const __m512i b = _mm512_maskz_loadu_epi8(keep, q);
        const __m512i dec = _mm512_min_epu8(_mm512_and_si512(b, bright), one);
        _mm512_mask_storeu_epi8(q, keep, _mm512_sub_epi8(b, dec));
    };
    auto bytesBelow = [](size_t n) -> __mmask64 { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; };

    const uintptr_t lo = reinterpret_cast<uintptr_t>(base);
    const uintptr_t hi = lo + chunks * 16;
    uintptr_t top = hi & ~uintptr_t{63};        // first byte of the line holding the end
    const uintptr_t bottom = (lo + 63) & ~uintptr_t{63};  // first whole line
    if (top < bottom) {  // the whole run lies within one or two partial lines
        for (uintptr_t line = lo & ~uintptr_t{63}; line < hi; line += 64) {
            const size_t from = line < lo ? lo - line : 0;
            const size_t to = std::min<uintptr_t>(hi - line, 64);
            fadeMasked(reinterpret_cast<uint8_t*>(line), bytesBelow(to) & ~bytesBelow(from));
        }
        return;
    }
    if (hi > top)
        fadeMasked(reinterpret_cast<uint8_t*>(top), bytesBelow(hi - top));
    while (top - bottom >= 128) {
        top -= 128;
        fade64(reinterpret_cast<uint8_t*>(top + 64));
        fade64(reinterpret_cast<uint8_t*>(top));
    }
    if (top > bottom) {
        top -= 64;
        fade64(reinterpret_cast<uint8_t*>(top));
    }
    if (bottom > lo)
        fadeMasked(reinterpret_cast<uint8_t*>(bottom - 64), ~bytesBelow(64 - (bottom - lo)));
}
#endif

// The widest loop the processor offers, and its name.
template <uint8_t BrightMask>
std::pair<const char*, fade_detail::ChunkFade> widestChunkFade()
{
#ifdef TARNSCOPE_WIDE_FADE
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return {"64-byte", &fadeChunksAvx512<BrightMask>};
    if (__builtin_cpu_supports("avx2"))
        return {"32-byte", &fadeChunksAvx2<BrightMask>};
#endif
    return {"16-byte", &fadeChunks16<BrightMask>};
}

// Chosen once, by what the processor offers.
template <uint8_t BrightMask>
void fadeChunks(uint8_t* base, size_t chunks)
{
    static const fade_detail::ChunkFade fade = widestChunkFade<BrightMask>().second;
    fade(base, chunks);
}

template <uint8_t BrightMask>
void fadePage(const RowTable& rows, int32_t rowCount)
{
    if (rowCount <= 0 || rows.height() <= 0 || rows.width() <= 0)
        return;
    // Clamp before multiplying: a count beyond the page fades the whole page,
    // and the product then cannot exceed the page block.
    const size_t pitch = static_cast<size_t>(rows.width());
    const size_t pageBytes = pitch * static_cast<size_t>(rows.height());
    const size_t n = pitch * static_cast<size_t>(std::min(rowCount, rows.height()));
    uint8_t* const base = rows[0];

    size_t chunks = (n + 15) / 16;
    // A last chunk that would reach past the page block is faded byte by
    // byte up to the end of the block; it is still the first one done.
    if (chunks * 16 > pageBytes) {
        --chunks;
        fadeBytes<BrightMask>(base + chunks * 16, pageBytes - chunks * 16);
    }

    fadeChunks<BrightMask>(base, chunks);
}

}  // namespace

namespace {

template <uint8_t BrightMask>
std::vector<std::pair<const char*, fade_detail::ChunkFade>> chunkFadesFor()
{
    std::vector<std::pair<const char*, fade_detail::ChunkFade>> fades{
        {"16-byte", &fadeChunks16<BrightMask>}};
#ifdef TARNSCOPE_WIDE_FADE
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        fades.emplace_back("32-byte", &fadeChunksAvx2<BrightMask>);
    if (__builtin_cpu_supports("avx512bw"))
        fades.emplace_back("64-byte", &fadeChunksAvx512<BrightMask>);
#endif
    return fades;
}

}  // namespace

std::vector<std::pair<const char*, fade_detail::ChunkFade>> fade_detail::chunkFades(
    uint8_t brightMask)
{
    return brightMask == 0x0F ? chunkFadesFor<0x0F>() : chunkFadesFor<0x1F>();
}

const char* fade_detail::chunkFadeInUse()
{
    return widestChunkFade<0x1F>().first;
}

void FadePage32(const RowTable& rows, int32_t rowCount)
{
    fadePage<0x1F>(rows, rowCount);
}

void FadePage16(const RowTable& rows, int32_t rowCount)
{
    fadePage<0x0F>(rows, rowCount);
}
