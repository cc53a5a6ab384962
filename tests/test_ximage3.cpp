/*
 * Tests a control that holds several 8-bit bitmap pages, together with its palette file reader,
 * its palette dialog, its font rotation and its registration. Pixels are written through a page's
 * row table and checked on the canvas. Palette bytes go from a file into the control's raw
 * palette, and only AssignPalette carries them on into a page. Tests that touch files first create
 * a ScratchDir, and dialog tests hand whenModal a callback before they call LoadPalette, because
 * that callback is what closes the dialog.
 */
#include "ximage3.h"

#include "gui_support.h"
#include "registry.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Binary mode matters: text mode may change line-end bytes on some platforms, and one palette
    // case consists of such bytes.
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Entry i: red i, green 255 - i, blue 0, and a fourth byte the program ignores.
std::vector<uint8_t> rampPalette(size_t size, uint8_t fourth = 77)
{
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) {
        // Four bytes make one entry, and entries repeat after 256. Byte 41 belongs to entry 10,
        // part 1, so it is 245; byte 1024 starts entry 0 again. The size need not be a multiple of
        // four.
        const size_t i = (k / 4) % 256;
        const uint8_t parts[4] = {uint8_t(i), uint8_t(255 - i), 0, fourth};
        bytes[k] = parts[k % 4];
    }
    return bytes;
}

}  // namespace

TEST(TXImage3, ThreePageConstructorGivesEmptyIndexedPages)
{
    TXImage3 image(nullptr);
    ASSERT_EQ(image.FPageCount, 3);
    EXPECT_TRUE(image.FPalFileName.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.FPages[i]->Width(), 0);
        EXPECT_EQ(image.FPages[i]->Height(), 0);
        EXPECT_EQ(image.FPages[i]->PixelFormat(), pf8bit);
        EXPECT_NE(image.FPages[i]->Palette(), nullptr);
        EXPECT_EQ(image.FRowTables[i].height(), 0);
        EXPECT_EQ(image.FPalBlocks[i]->palVersion, 0x300);
        EXPECT_EQ(image.FPalBlocks[i]->palNumEntries, 256);
    }
    for (uint8_t b : image.FRawPalette)
        ASSERT_EQ(b, 0);
    // The control's own size does not follow its pages, which are still 0 by 0 here.
    EXPECT_EQ(image.Width(), 105);
    EXPECT_EQ(image.Height(), 105);
}

TEST(TXImage3, PageCountZeroHasNoPages)
{
    auto image = std::make_unique<TXImage3>(nullptr, 0);
    EXPECT_EQ(image->FPageCount, 0);
    image.reset();  // frees the three empty arrays
    // Zero is the lowest page count accepted; a negative one must throw.
    EXPECT_THROW(TXImage3(nullptr, -1), Exception);
}

TEST(TXImage3, ResizeBmpRoundsUpAndBuildsBottomUpRowTable)
{
    struct Case {
        int width, height, W, H;
    };
    // Widths go up to a multiple of 8 and heights to a multiple of 2, so 401 x 399 becomes 408 x
    // 400, while sizes that already fit stay as they are.
    const Case cases[] = {{400, 400, 400, 400}, {401, 399, 408, 400}, {1, 1, 8, 2}, {8, 2, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        TXImage3 image(nullptr);
        image.ResizeBmp(1, c.width, c.height);
        TBitmap* page = image.FPages[1];
        const RowTable& rows = image.FRowTables[1];
        ASSERT_EQ(page->Width(), c.W);
        ASSERT_EQ(page->Height(), c.H);
        ASSERT_EQ(rows.height(), c.H);
        EXPECT_EQ(rows.width(), c.W);
        // One byte per pixel and no padding: neighbouring rows lie exactly one page width apart,
        // with addresses rising from row 0.
        EXPECT_EQ(rows[1] - rows[0], c.W);
        // Table row 0 is the bottom scan line. With 400 rows, rows[0] must equal ScanLine(399).
        for (int y = 0; y < c.H; ++y)
            ASSERT_EQ(rows[y], page->ScanLine(c.H - 1 - y));
        EXPECT_EQ(rows[c.H - 1] - rows[0], (c.H - 1) * c.W);
        // The other pages stay unsized.
        EXPECT_EQ(image.FRowTables[0].height(), 0);
    }
}

TEST(TXImage3, ResizeBmpKeepsPixelsAndRenewsTableAtSameSize)
{
    TXImage3 image(nullptr);
    image.ResizeBmp(0, 16, 4);
    image.FRowTables[0][3][5] = 99;
    image.AssignPalette(0);
    // The table holds raw row addresses, so after AssignPalette the test resizes again, to the
    // same size, before reading through it. The pixel written earlier must survive.
    image.ResizeBmp(0, 16, 4);
    EXPECT_EQ(image.FRowTables[0].height(), 4);
    EXPECT_EQ(image.FRowTables[0][3][5], 99);
}

TEST(TXImage3, PageIndexOutsideThePagesIsReported)
{
    TXImage3 image(nullptr);
    // Three pages have indices 0 to 2, so 3 and -1 are the nearest invalid values on either side.
    EXPECT_THROW(image.ResizeBmp(3, 8, 8), Exception);
    EXPECT_THROW(image.AssignPalette(-1), Exception);
}

// An asymmetric page of odd requested size: a flipped row order or swapped
// colour channels cannot pass.
TEST(TXImage3, PageShowsBottomRowAtTheBottomInPaletteColours)
{
    TXImage3 image(nullptr);
    // The channels differ so that a swap shows up: entry 10 is red 10, green 245, blue 70. The
    // fourth byte must not reach the drawn colour.
    for (int i = 0; i < 256; ++i) {
        image.FRawPalette[4 * i] = uint8_t(i);
        image.FRawPalette[4 * i + 1] = uint8_t(255 - i);
        image.FRawPalette[4 * i + 2] = uint8_t(i * 7);
        image.FRawPalette[4 * i + 3] = 0xEE;
    }
    image.AssignPalette(0);
    image.ResizeBmp(0, 13, 5);  // 16 x 6
    const RowTable& rows = image.FRowTables[0];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            rows[y][x] = uint8_t(3 * x + 50 * y + 1);
    image.SetBounds(0, 0, 16, 6);
    image.Canvas()->Draw(0, 0, image.FPages[0]);
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 16; ++x) {
            // Screen rows count from the top and table rows from the bottom, hence 5 - row. At the
            // top left the code is 50 * 5 + 1 = 251, giving red 251, green 4 and blue 1757 mod 256
            // = 221, or 0xFB04DD.
            const uint8_t code = uint8_t(3 * x + 50 * (5 - row) + 1);
            const uint32_t expected = (uint32_t(code) << 16) | (uint32_t(uint8_t(255 - code)) << 8) |
                                      uint8_t(code * 7);
            ASSERT_EQ(image.Canvas()->PixelRGB(x, row), expected) << x << "," << row;
        }
}

TEST(PaletteFile, ReadsRawBytesAndLeavesUnsuppliedBytes)
{
    ScratchDir dir;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // empty: no file at all
        bool exists;
        size_t replaced;  // bytes taken from the file
    };
    // Text-mode reading may translate 10 and 13, and on Windows may stop at 26, so this content
    // passes only if the reader takes bytes unchanged.
    std::vector<uint8_t> awkward(1024, 0);
    for (size_t i = 0; i < awkward.size(); ++i)
        awkward[i] = uint8_t(i % 3 == 0 ? 10 : i % 3 == 1 ? 13 : 26);
    const Case cases[] = {
        {"missing", {}, false, 0},
        {"exact", rampPalette(1024), true, 1024},
        {"short", rampPalette(1000), true, 1000},
        {"long", rampPalette(2048, 5), true, 1024},
        {"line ends and end-of-file bytes", awkward, true, 1024},
        {"empty", {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t raw[1024];
        // The filler shows which bytes the reader left alone. After the 1000-byte file, bytes 1000
        // to 1023 must still hold it.
        std::fill(std::begin(raw), std::end(raw), 0xC3);
        if (c.exists)
            writeFile("p.pal", c.file);
        // A missing file is no error: the call must return without throwing and leave the buffer
        // as it was.
        ReadPaletteFile("p.pal", raw);
        for (size_t i = 0; i < 1024; ++i)
            ASSERT_EQ(raw[i], i < c.replaced ? c.file[i] : 0xC3) << i;
        std::remove("p.pal");
    }
}

TEST(PaletteFile, AssignPaletteTakesRedGreenBlueAndIgnoresFourthByte)
{
    ScratchDir dir;
    writeFile("a.pal", rampPalette(1024));
    writeFile("b.pal", std::vector<uint8_t>(1000, 0x40));
    TXImage3 image(nullptr);
    ReadPaletteFile("a.pal", image.FRawPalette);
    // The order matters, since a.pal read last would overwrite all 1024 bytes. The 1000 bytes of
    // b.pal cover 250 entries of four.
    ReadPaletteFile("b.pal", image.FRawPalette);  // short: codes 250..255 keep a.pal
    image.AssignPalette(2);
    const PALETTEENTRY* entries = image.FPalBlocks[2]->palPalEntry;
    for (int i = 0; i < 256; ++i) {
        const bool fromA = i >= 250;
        EXPECT_EQ(entries[i].peRed, fromA ? i : 0x40);
        EXPECT_EQ(entries[i].peGreen, fromA ? 255 - i : 0x40);
        EXPECT_EQ(entries[i].peBlue, fromA ? 0 : 0x40);
        // The flags stay zero although the fourth bytes in the files were 77 and 0x40.
        EXPECT_EQ(entries[i].peFlags, 0);
    }
    // The page's palette is the one built from the block.
    const HPALETTE palette = image.FPages[2]->Palette();
    EXPECT_EQ(palette->entryCount, 256);
    // Entry 255 is red 255, green 0, blue 0 below a top byte of 0xFF.
    EXPECT_EQ(palette->rgb[255], 0xFFFF0000u);
    EXPECT_EQ(palette->rgb[0], 0xFF404040u);
}

TEST(LoadPalette, ProposesNameAndShowsPaletteFilter)
{
    ScratchDir dir;
    TXImage3 image(nullptr);
    for (const char* current : {"", "fade2.pal"}) {
        image.FPalFileName = current;
        std::string title, proposed;
        QStringList filters;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle().toStdString();
            filters = dialog->nameFilters();
            // Only the file name is compared, without its folder. With no selection, value(0)
            // yields an empty string instead of failing.
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName().toStdString();
            dialog->reject();
        });
        image.LoadPalette();
        EXPECT_EQ(title, "Open Palette File");
        // With no current name the dialog proposes color1.pal; otherwise it proposes the current
        // one.
        EXPECT_EQ(proposed, *current ? current : "color1.pal");
        ASSERT_EQ(filters.size(), 1);
        EXPECT_TRUE(filters[0].startsWith("Palette files (*.pal)"));
        EXPECT_EQ(image.FPalFileName, current);  // cancel changes nothing
    }
    for (uint8_t b : image.FRawPalette)
        ASSERT_EQ(b, 0);
}

// The filter lists palette files whatever the case of their ending.
TEST(LoadPalette, ListsPaletteFilesInAnyLetterCase)
{
    ScratchDir dir;
    for (const char* name : {"a.pal", "b.PAL", "c.Pal", "d.txt", "e.pal.bak"})
        writeFile(name, rampPalette(16));
    TFileDialog::StartInWorkingDirectory = true;  // as the program sets it
    TXImage3 image(nullptr);
    QStringList listed;
    whenModal([&](QWidget* w) {
        // The listing is read from the model inside Qt's own dialog, so this needs the widget
        // dialog, not a native one.
        auto* model = w->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QModelIndex folder = model->index(QString::fromStdString(dir.path()));
        QElapsedTimer clock;
        clock.start();
        // The folder is read in the background: wait for the first names,
        // then a little longer for any that would come after them.
        while (model->rowCount(folder) < 3 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        clock.restart();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int row = 0; row < model->rowCount(folder); ++row)
            listed << model->index(row, 0, folder).data().toString();
        static_cast<QDialog*>(w)->reject();
    });
    image.LoadPalette();
    // Sorting makes the comparison independent of the order in which the model lists its rows.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"a.pal", "b.PAL", "c.Pal"}));
}

TEST(LoadPalette, ConfirmedFileReplacesNameAndRawPalette)
{
    ScratchDir dir;
    writeFile(dir.file("green.PAL"), rampPalette(1024));
    TXImage3 image(nullptr);
    whenModal([&](QWidget* w) { chooseFile(w, dir.file("green.PAL")); });
    image.LoadPalette();
    EXPECT_EQ(QFileInfo(QString::fromStdString(image.FPalFileName)).fileName(), "green.PAL");
    // Entry 10 starts at byte 40, where the ramp holds red 10 and then green 245.
    EXPECT_EQ(image.FRawPalette[4 * 10], 10);
    EXPECT_EQ(image.FRawPalette[4 * 10 + 1], 245);
    // LoadPalette changes no page.
    EXPECT_EQ(image.FPalBlocks[0]->palPalEntry[10].peRed, 0);
}

TEST(SetFontAngle, TurnsTextToRunUpward)
{
    TXImage3 image(nullptr);
    image.SetBounds(0, 0, 200, 200);
    TCanvas* canvas = image.Canvas();
    // A negative height asks for a character height of 20 rather than a cell height.
    canvas->Font()->SetHeight(-20);
    // Angles are in tenths of a degree, so 900 is a quarter turn.
    image.SetFontAngle(canvas, 900);

    LOGFONTA lf;
    // GetObjectA returns the number of bytes stored, and a full LOGFONTA takes 60.
    ASSERT_EQ(GetObjectA(canvas->Font()->Handle(), sizeof lf, &lf), 60);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);

    canvas->TextOut(100, 150, "WWWW");
    // The box starts inside out, so the first coloured pixel sets all four edges. If nothing is
    // drawn, right stays -1.
    int left = 200, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (canvas->PixelRGB(x, y) != 0xFFFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no text drawn";
    // Turned counter-clockwise about its starting corner: the run goes up
    // from (100, 150), the glyphs' tops facing left, their cells right of x = 100.
    EXPECT_GT(bottom - top, 2 * (right - left));
    EXPECT_LE(bottom, 151);
    EXPECT_LT(top, 110);
    EXPECT_GE(left, 99);
    EXPECT_LE(right, 125);
}

TEST(Register, EntersTheComponentOnTheSamplesPage)
{
    Register();
    const auto classes = RegisteredComponents("Samples");
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].name, "TXImage3");
    // Created without an owner, the component has to be freed here, which the unique_ptr does.
    std::unique_ptr<TComponent> made(classes[0].create(nullptr));
    auto* image = dynamic_cast<TXImage3*>(made.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->FPageCount, 3);
}
