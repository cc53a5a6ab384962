// Palette files of any content and length, read over a raw palette that
// already holds an earlier file. The first min(size, 1024) bytes must arrive
// in order, every byte value alike, and the rest must keep the earlier bytes.
// The file lives in a private folder made for the run and removed at exit.
#include "fuzz_count.h"
#include "fuzz_scratch.h"
#include "palette_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes the bytes as the palette file; returns its name.
std::string writePalette(const uint8_t* data, size_t size)
{
    static const FuzzScratchFolder folder("palette");
    const std::string name = folder.in("fade2.pal");
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t earlier[1024];
    for (int i = 0; i < 1024; ++i)
        earlier[i] = static_cast<uint8_t>(i * 13 + 5);
    uint8_t raw[1024];
    std::memcpy(raw, earlier, sizeof raw);

    ReadPaletteFile(writePalette(data, size), raw);
    ++fuzzCalls.calls;

    const size_t supplied = size < 1024 ? size : 1024;
    if (std::memcmp(raw, data, supplied) != 0 ||
        std::memcmp(raw + supplied, earlier + supplied, 1024 - supplied) != 0) {
        std::fprintf(stderr, "the raw palette does not hold the file's first %zu bytes\n", supplied);
        std::abort();
    }
    return 0;
}
