// Feeds arbitrary map file contents to the map reader. The page lives in an
// allocation of exactly its own size, so the address sanitizer catches any
// write outside it, and the only code the reader may leave is the coastline's.
// Half the inputs are raw bytes; the other half are lines built from number
// forms the C library accepts (infinities, NaNs, hexadecimal floats, huge
// exponents), separators, carriage returns, byte 26 and overlong lines.
#include "coastline_reader.h"
#include "fuzz_count.h"
#include "simulation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kNumbers[] = {
    "50",   "25",   "30",     "0",    "-0",    "+5",    ".5",     "5.",     "23.5",   "79.2",   "62.5",
    "-21",  "-30",  "90",     "1e30", "-1e30", "1e-40", "3e38",   "4e38",   "nan",    "-nan",   "NAN(1)",
    "inf",  "-inf", "INFINITY", "0x1p9", "-0x1P-3", "0x", "1e",  "2147483648", "-2147483649", "99999999999",
};
const char* const kSeparators[] = {" ", "  ", "\t", ",", "", "\n", "\r\n", "\r", "\x1a", "\n\n", "x"};

std::string buildLines(FuzzedDataProvider& in)
{
    std::string text;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
        case 1:
            text += kNumbers[in.ConsumeIntegralInRange<size_t>(0, std::size(kNumbers) - 1)];
            break;
        case 2: {
            char number[48];
            std::snprintf(number, sizeof number, "%.*g", in.ConsumeIntegralInRange(1, 12),
                          static_cast<double>(in.ConsumeFloatingPointInRange(-120.0f, 480.0f)));
            text += number;
            break;
        }
        case 3:
        case 4:
            text += kSeparators[in.ConsumeIntegralInRange<size_t>(0, std::size(kSeparators) - 1)];
            break;
        default:
            text.append(in.ConsumeIntegralInRange(90, 110), ' ');  // about the line buffer's size
            break;
        }
    }
    return text;
}

// True when every byte is 0 or the coastline's 248. Eight bytes at a time: a
// word passes when each byte is its own top bit spread to 0xF8 or 0.
// Left out of the coverage map: its branches say nothing about the reader.
__attribute__((no_sanitize("coverage"))) bool onlyBlankOrCoast(const std::vector<uint8_t>& page)
{
    static_assert(kCoastCode == 0xF8);
    size_t i = 0;
    for (; i + 8 <= page.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, page.data() + i, 8);
        if (w != ((w >> 7) & 0x0101010101010101u) * 0xF8)
            return false;
    }
    for (; i < page.size(); ++i)
        if (page[i] != 0 && page[i] != kCoastCode)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool raw = in.ConsumeBool();
    // Mostly the echo page's extent; now and then a small page, so that the
    // off-page rule meets many more points.
    const bool small = in.ConsumeIntegralInRange(0, 7) == 0;
    const int32_t width = small ? in.ConsumeIntegralInRange(0, 40) : 400;
    const int32_t height = small ? in.ConsumeIntegralInRange(0, 40) : 400;
    // A header of 1995 to 2004 lines, so the data start around line 2000.
    const int headerLines = kMapHeaderLines - 5 + in.ConsumeIntegralInRange(0, 9);
    const std::string eol = in.ConsumeBool() ? "\r\n" : "\n";

    std::string text;
    for (int i = 0; i < headerLines; ++i)
        text += eol;
    text += raw ? in.ConsumeRemainingBytesAsString() : buildLines(in);

    std::vector<uint8_t> page(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    DrawCoastline(text, RowTable(page.data(), width, height));
    ++fuzzCalls.calls;  // one map file
    if (!onlyBlankOrCoast(page)) {
        std::fprintf(stderr, "a code other than the coastline's was written\n");
        std::abort();
    }
    return 0;
}
