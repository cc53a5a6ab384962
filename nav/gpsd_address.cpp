#include "gpsd_address.h"

#include "nmea_udp.h"

#include <algorithm>

namespace {

std::string withPort(std::string text, uint16_t port)
{
    text += ':';
    text += std::to_string(port);
    return text;
}

}  // namespace

std::optional<GpsdAddress> ParseGpsdAddress(std::string_view text, std::string* why)
{
    if (text.empty())
        return GpsdAddress{};
    std::string full(text);
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close != std::string_view::npos && close + 1 == text.size())
            full = withPort(full, kGpsdDefaultPort);
    } else {
        const size_t colons = static_cast<size_t>(std::count(text.begin(), text.end(), ':'));
        if (colons > 1) {
            if (why)
                *why = "an IPv6 address goes in brackets, as in [::1]:2947";
            return std::nullopt;
        }
        if (colons == 0)
            full = withPort(full, kGpsdDefaultPort);
    }
    std::string url = "udp://";
    url += full;
    const std::optional<UdpTarget> target = ParseUdpTarget(url, why);
    if (!target)
        return std::nullopt;
    return GpsdAddress{target->host, target->port};
}

std::string FormatGpsdAddress(const GpsdAddress& address)
{
    if (address.host.find(':') == std::string::npos)
        return withPort(address.host, address.port);
    std::string text = "[";
    text += address.host;
    text += ']';
    return withPort(text, address.port);
}

