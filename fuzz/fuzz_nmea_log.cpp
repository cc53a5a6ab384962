// Replays arbitrary bytes as a recorded NMEA log: the log reader (its clock
// from tag blocks and RMC, its bounded lines), the AIS traffic model and the
// AIS symbols drawn on a small page. The log is a memory file, read by its
// /proc/self/fd name as any log is. Every line is accounted for once, the
// reader's state stays bounded, every target shown has a position in range,
// and nothing is drawn outside the page. Anything else, a crash, a hang or a
// sanitizer report is a fault.
#include "ais_symbols.h"
#include "ais_traffic.h"
#include "fuzz_count.h"
#include "nmea_log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

constexpr int32_t kPage = 64;
constexpr size_t kGuard = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("fuzz-log", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    for (size_t at = 0; at < size;) {
        const ssize_t wrote = ::write(fd, data + at, size - at);
        if (wrote <= 0) {
            ::close(fd);
            return 0;
        }
        at += static_cast<size_t>(wrote);
    }
    ++fuzzCalls.calls;
    std::string path = "/proc/self/fd/";
    path += std::to_string(fd);
    {
        NmeaLogReader reader(path);
        AisTraffic traffic;
        uint64_t events = 0;
        const auto apply = [&](const NavEvent& e) {
            ++events;
            if (const auto* ais = std::get_if<AisReceived>(&e.what)) {
                const uint32_t mmsi = std::visit([](const auto& m) { return m.mmsi; }, ais->message);
                if (mmsi == 0 || mmsi > 999999999)
                    fault("an AIS message from MMSI 0 or past nine digits");
            }
            traffic.apply(e);
        };
        // A replay's steps, then the rest at once.
        const double start = reader.firstTime();
        for (int step = 0; step <= 8 && !reader.atEnd(); ++step) {
            reader.advanceTo(start + step * 30.0, apply);
            traffic.expire(start + step * 30.0);
            if (reader.stateBytes() > 1024 * 1024)
                fault("the reader holds more than its bound");
        }
        reader.advanceTo(INFINITY, apply);
        if (!reader.atEnd())
            fault("lines left after a replay to the end of time");
        const NmeaInputCounts& n = reader.counts();
        if (events > n.lines || n.refused() > n.lines || n.aisMessages + n.refused() > n.lines)
            fault("more outcomes than lines");

        std::vector<uint8_t> page(kGuard + kPage * kPage + kGuard, 0xA5);
        const RowTable rows(page.data() + kGuard, kPage, kPage);
        std::vector<AisSymbol> symbols;
        const double now = start + 240;
        for (const auto& [mmsi, t] : traffic.targets()) {
            if (!t.position)
                continue;
            if (!(std::fabs(t.position->latitude) <= 90) || !(std::fabs(t.position->longitude) <= 180))
                fault("a target outside the earth");
            // A degree of either a page's width, centred on 0 N 0 E.
            const PagePoint at{kPage / 2 + t.position->longitude * kPage, kPage / 2 + t.position->latitude * kPage};
            AisSymbol s{t.lost(now) ? AisSymbolState::Lost : AisSymbolState::Activated, at, t.heading, t.course,
                        t.speedKn};
            symbols.push_back(s);
            if (traffic.ownShipFromFeed())
                (void)TargetCpa(t, *traffic.ownShipFromFeed(), now);
        }
        AisOverlay overlay;
        overlay.draw(rows, symbols, 3.0);
        overlay.restore(rows);
        for (size_t i = 0; i < kGuard; ++i)
            if (page[i] != 0xA5 || page[page.size() - 1 - i] != 0xA5)
                fault("a symbol drawn outside the page");
        for (size_t i = kGuard; i < page.size() - kGuard; ++i)
            if (page[i] != 0xA5)
                fault("the overlay did not put the page back");
    }
    ::close(fd);
    return 0;
}
