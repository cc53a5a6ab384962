// Start-up with hostile data files in the working directory: the program
// starts without a word, as it does when the files are missing, reads what it
// can, and draws only inside its pages.
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"
#include "ordinary_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

struct PaletteCase {
    const char* name;
    size_t bytes;  // how many bytes the file holds; SIZE_MAX: a folder
    bool readable = true;
};

std::string bytePattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

// Creates the window in the working directory; true when no message came up.
bool startsSilently()
{
    bool modal = false;
    whenModal([&modal](QWidget* w) {
        modal = true;
        w->close();
    }, 20);
    Application->CreateForm(Form1);
    QCoreApplication::processEvents();
    return !modal;
}

}  // namespace

TEST(HostileFiles, PaletteFilesOfAnySizeOrKindStartSilently)
{
    for (const PaletteCase c : {PaletteCase{"empty", 0}, {"one byte", 1}, {"1023 bytes", 1023},
                                {"1025 bytes", 1025}, {"1 MiB", 1 << 20}, {"a folder", SIZE_MAX},
                                {"no read permission", 1024, false}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.bytes == SIZE_MAX)
            std::filesystem::create_directory(dir.file("fade2.pal"));
        else
            std::ofstream(dir.file("fade2.pal"), std::ios::binary) << bytePattern(c.bytes);
        if (!c.readable) {
            namespace fs = std::filesystem;
            fs::permissions(dir.file("fade2.pal"), fs::perms::owner_write);
            // The folder open to all, so that only the file's own mode refuses.
            fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        }
        {
            std::optional<OrdinaryUser> asNobody;  // root would read it all the same
            if (!c.readable)
                asNobody.emplace();
            EXPECT_TRUE(startsSilently());
        }

        // The bytes the file supplies, up to 1024, then the component's zeros.
        const size_t supplied = c.bytes == SIZE_MAX || !c.readable ? 0 : std::min<size_t>(c.bytes, 1024);
        const std::string expected = bytePattern(supplied);
        for (size_t i = 0; i < 1024; ++i)
            ASSERT_EQ(Form1->xmg->FRawPalette[i], i < supplied ? uint8_t(expected[i]) : 0) << "byte " << i;
        // And the sweep runs on it.
        for (int i = 0; i < 200; ++i)
            Form1->Timer1Timer(Form1->Timer1);
        EXPECT_EQ(Form1->xmg->Canvas()->PixelRGB(0, 0),
                  (uint32_t(Form1->xmg->FRawPalette[0]) << 16) | (uint32_t(Form1->xmg->FRawPalette[1]) << 8) |
                      Form1->xmg->FRawPalette[2]);
        delete Form1;
        Form1 = nullptr;
    }
}

namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// A map file: 2000 header lines, then the data lines.
std::string mapFile(const std::vector<std::string>& data)
{
    std::string text(2000, '\n');
    for (const std::string& line : data)
        text += line + "\n";
    return text;
}

// Lines cycling through bytes that are neither digits, signs, points nor line
// ends: what a picture or a program file looks like to the reader.
std::vector<std::string> binaryLines()
{
    std::vector<std::string> lines(5000);
    unsigned v = 1;
    for (std::string& line : lines)
        for (int i = 0; i < 60; ++i) {
            v = v * 1103515245u + 12345u;
            const auto b = static_cast<unsigned char>(v >> 16);
            line += static_cast<char>(b >= 128 || (b < 32 && b != '\n' && b != '\r' && b != 26) ? b : 200);
        }
    return lines;
}

std::vector<std::string> penUpLines()
{
    const char* const kinds[] = {"", "coast", "50", "50,25", "-", "e5", ".", " ", "+ 5"};
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(kinds[i % std::size(kinds)]);
    return lines;
}

struct MapCase {
    const char* name;
    std::string text;  // empty with folder set: a folder of that name
    Pixels coast;      // where the coastline code lands
    bool folder = false;
};

const Pixels kDots2530 = {{219, 190}, {243, 190}};  // "50 25" and "50 30", not joined

std::vector<MapCase> hostileMaps()
{
    std::vector<std::string> hundredThousand(5000, "50 25");
    hundredThousand.resize(98000, "60 40");  // lines 7000 on: never read
    Pixels line2530;
    for (int32_t x = 219; x <= 242; ++x)
        line2530.insert({x, 190});
    Pixels hugeExponents = kDots2530;
    hugeExponents.insert({100, 190});  // 1e-99999 reads as 0
    return {
        {"empty", "", {}},
        {"binary", mapFile(binaryLines()), {}},
        {"NUL bytes", mapFile({"50 25\0 junk"s, "50\0 30"s, "\0"s "50 28", "50 30\0 12"s}), kDots2530},
        {"byte 26 in the header", "\n\n\x1a" + mapFile({"50 25", "50 30"}), {}},
        {"lines of 10,000 characters", mapFile({"50 25" + std::string(9995, ' '), "50 30"}), {{219, 190}}},
        {"10,000 characters in the header", std::string(10000, 'x') + mapFile({"50 25"}), {}},
        {"1e30", mapFile({"50 25", "1e30 25", "50 30"}), kDots2530},
        {"-1e30", mapFile({"50 25", "-1e30 -1e30", "50 30"}), kDots2530},
        {"nan", mapFile({"50 25", "nan 25", "50 30"}), kDots2530},
        {"inf", mapFile({"50 25", "25 inf", "50 30"}), kDots2530},
        {"0x10", mapFile({"0x32 0x19", "0x10 0x10", "50 30"}), kDots2530},  // 0x32 0x19 is 50 25
        {"hexadecimal joined", mapFile({"0x32 0x19", "50 30"}), line2530},
        {"huge exponents", mapFile({"50 25", "1e99999 25", "50 30", "", "50 1e-99999"}), hugeExponents},
        {"only pen-up lines", mapFile(penUpLines()), {}},
        {"100,000 lines", mapFile(hundredThousand), {{219, 190}, {220, 190}}},
        {"a folder", "", {}, true},
    };
}

}  // namespace

// The map file, hostile in every way: the window still comes up without a
// word, the echo page holds the coastline the reading rules give and the
// target, and no other page is touched (a stray write outside the pages is
// the sanitizer build's to catch).
TEST(HostileFiles, MapFilesStartSilentlyAndDrawWhatTheRulesGive)
{
    for (const MapCase& c : hostileMaps()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::filesystem::copy_file(TARNSCOPE_DATA_DIR "/fade2.pal", dir.file("fade2.pal"));
        if (c.folder)
            std::filesystem::create_directory(dir.file("e0.mp1"));
        else
            std::ofstream(dir.file("e0.mp1"), std::ios::binary) << c.text;
        EXPECT_TRUE(startsSilently());

        Pixels coast;
        int target = 0, other = 0;
        for (int page = 0; page < 2; ++page)
            for (int32_t y = 0; y < 400; ++y)
                for (int32_t x = 0; x < 400; ++x) {
                    const uint32_t code = GetPixel(Form1->xmg->FRowTables[page], x, y);
                    if (page == kEchoPage && code == uint32_t(kCoastCode))
                        coast.insert({x, y});
                    else if (page == kEchoPage && code == uint32_t(kTargetCode))
                        ++target;
                    else
                        other += code != 0;
                }
        EXPECT_EQ(coast, c.coast);
        EXPECT_EQ(target, 9);
        EXPECT_EQ(other, 0);
        for (int i = 0; i < 200; ++i)
            Form1->Timer1Timer(Form1->Timer1);
        delete Form1;
        Form1 = nullptr;
    }
}
