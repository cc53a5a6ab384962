// The echo and display pages the kernel benchmarks copy between: 400 x 400,
// the echo page filled with a pattern that no kernel path can shortcut.
#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

namespace bench {

struct Pages {
    static constexpr int32_t kSize = 400;
    std::vector<uint8_t> echo, display;
    RowTable echoRows, displayRows;
    Pages() : echo(kSize * kSize), display(kSize * kSize)
    {
        for (size_t i = 0; i < echo.size(); ++i)
            echo[i] = static_cast<uint8_t>(i * 7);
        echoRows = RowTable(echo.data(), kSize, kSize);
        displayRows = RowTable(display.data(), kSize, kSize);
    }
};

// One pair for the whole run.
inline Pages& pages()
{
    static Pages p;
    return p;
}

}  // namespace bench
