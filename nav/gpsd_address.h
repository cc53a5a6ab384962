// Where gpsd listens, as the command line names it. No libgps here, so
// that the command line's checks need nothing of gpsd.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr const char* kGpsdDefaultHost = "localhost";
constexpr uint16_t kGpsdDefaultPort = 2947;

struct GpsdAddress {
    std::string host = kGpsdDefaultHost;  // a name, a dotted IPv4 address or an IPv6 address without brackets
    uint16_t port = kGpsdDefaultPort;
};

// "HOST", "HOST:PORT", "[IPv6]" or "[IPv6]:PORT" (an empty text is the
// default, localhost:2947), with nmea_udp.h's rules for the host and the
// port. nullopt for anything else, with why in *why.
std::optional<GpsdAddress> ParseGpsdAddress(std::string_view text, std::string* why);
// "localhost:2947", "[::1]:2947".
std::string FormatGpsdAddress(const GpsdAddress& address);

