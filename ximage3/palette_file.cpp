#include "palette_file.h"

#include <cstdio>

void ReadPaletteFile(const std::string& fileName, uint8_t (&raw)[1024])
{
    // Binary mode: every byte value, 10, 13 and 26 included, is just a byte.
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return;
    for (int i = 0; i < 1024; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF)
            break;
        raw[i] = static_cast<uint8_t>(c);
    }
    std::fclose(file);
}
