// Start-up with hostile data files in the working directory: the program
// starts without a word, as it does when the files are missing, reads what it
// can, and draws only inside its pages.
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct PaletteCase {
    const char* name;
    size_t bytes;  // how many bytes the file holds; SIZE_MAX: a folder
};

std::string bytePattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

}  // namespace

TEST(HostileFiles, PaletteFilesOfAnySizeOrKindStartSilently)
{
    for (const PaletteCase c : {PaletteCase{"empty", 0}, {"one byte", 1}, {"1023 bytes", 1023},
                                {"1025 bytes", 1025}, {"1 MiB", 1 << 20}, {"a folder", SIZE_MAX}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.bytes == SIZE_MAX)
            std::filesystem::create_directory(dir.file("fade2.pal"));
        else
            std::ofstream(dir.file("fade2.pal"), std::ios::binary) << bytePattern(c.bytes);
        bool modal = false;
        whenModal([&modal](QWidget* w) {
            modal = true;
            w->close();
        }, 20);
        Application->CreateForm(Form1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(modal) << "no message at start-up";

        // The bytes the file supplies, up to 1024, then the component's zeros.
        const size_t supplied = c.bytes == SIZE_MAX ? 0 : std::min<size_t>(c.bytes, 1024);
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
