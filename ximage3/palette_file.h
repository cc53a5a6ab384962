// Reading a palette file: plain C++ on bytes, without the toolkit, so that the
// fuzz target can drive it alone.
#pragma once

#include <cstdint>
#include <string>

// Reads up to 1024 bytes of a palette file, raw, into raw from index 0 on;
// bytes the file does not supply stay as they were. Reports nothing.
void ReadPaletteFile(const std::string& fileName, uint8_t (&raw)[1024]);
