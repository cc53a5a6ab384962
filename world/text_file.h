// Small text files read whole, and the one-line form of what an error
// message quotes: shared by the scenario file and the GeoJSON map.
#pragma once

#include <cstddef>
#include <string>

// Whatever a message quotes (a key, a file name, a parser's description) is
// folded onto one line: the user sees the message as a single line.
std::string OneLine(std::string text);

// The whole of the regular file at path. Only a regular file is read (a FIFO
// or a device would block or never end), and never more than maxBytes + 1
// bytes of it. Throws ScenarioError "PATH: cannot be read: REASON",
// "PATH: not a regular file", or "PATH: " + tooLarge for a file of more than
// maxBytes.
std::string ReadRegularFile(const std::string& path, size_t maxBytes, const std::string& tooLarge);
