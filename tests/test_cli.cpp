// The command line: --render and --record against the window driven
// in-process, and bad input refused with nothing written.
#include "jpeg.h"
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"
#include "program_run.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A name that cannot be opened gives an empty string, not an error, so a missing output shows up
// as a failed comparison with known bytes.
std::string readFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// An existing file is emptied first. The unnamed stream is destroyed at the end of the statement,
// so the bytes are flushed and the file closed before a program run can read it.
void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// The shipped data files, copied into folder under their own names.
void copyData(const std::string& folder)
{
    // copy_file without options throws if the target exists, so folder must not hold these two
    // files yet.
    for (const char* name : {"fade2.pal", "e0.mp1"})
        fs::copy_file(fs::path(TARNSCOPE_DATA_DIR) / name, fs::path(folder) / name);
}

// The picture of the display control, as the window shows it.
QImage shownPicture()
{
    // Form1 is the global window, so an InProcess must be alive when this is called.
    const TXImage3* xmg = Form1->xmg;
    QImage image(xmg->PictureWidth(), xmg->PictureHeight(), QImage::Format_RGB32);
    // Copied line by line, because neither picture has to keep its lines next to each other in
    // memory.
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(xmg->PictureLine(y), image.width(), reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

// The window created in-process in the scratch folder, its timer handler
// called as the timer calls it.
class InProcess {
public:
    // CreateForm fills the global Form1, so only one InProcess may live at a time. The events left
    // over from creating the window are worked off before the first tick.
    InProcess()
    {
        Application->CreateForm(Form1);
        QCoreApplication::processEvents();
    }
    // Resetting the pointer lets a later InProcess in the same test start again from a new window
    // at tick 0.
    ~InProcess()
    {
        delete Form1;
        Form1 = nullptr;
    }
    // The handler is called directly, without the event loop, so the number of ticks is exact and
    // no real time passes. Ticks add up over the window's life: ticks(3) and then ticks(1) leave
    // it at tick 4.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            Form1->Timer1->OnTimer(Form1->Timer1);
    }
};

// An indexed PNG becomes plain RGB here, the form shownPicture() returns, so the two can be
// compared. A file that does not load gives a null image, which equals no picture.
QImage loadRgb(const std::string& name)
{
    return QImage(QString::fromStdString(name)).convertToFormat(QImage::Format_RGB32);
}

// Each entry takes four bytes, of which the first three are red, green and blue and the fourth is
// skipped: colour 5 comes from bytes 20, 21 and 22. The file must hold all 256 entries, since the
// length is not checked here. qRgb makes the colours opaque, as the colour tables and pixels they
// are compared with are.
std::vector<QRgb> paletteColours(const std::string& paletteFile)
{
    const std::string raw = readFile(paletteFile);
    std::vector<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(qRgb(uint8_t(raw[4 * i]), uint8_t(raw[4 * i + 1]), uint8_t(raw[4 * i + 2])));
    return colours;
}

// GoogleTest builds a new fixture for each test, so every test has its own folder with fresh data
// files and may remove or replace them.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { copyData(dir.path()); }
    ScratchDir dir;
};

}  // namespace

// Each count starts a new program that runs from tick 0, while a single window is carried on from
// one count to the next. Agreement therefore also shows that the state after n ticks does not
// depend on how they were reached.
TEST_F(CommandLine, RenderIsTheFrameShownAfterThoseTicks)
{
    // 0: the start-up picture; 3: ends on a tick that draws; 4 and 7: end on
    // ticks that do not draw (counters 12 and 16, a fade), which leave the
    // frame before; 181 + 5: a whole sweep later, the target moved.
    const std::vector<int> counts = {0, 3, 4, 7, 186, 400};
    const std::vector<QRgb> palette = paletteColours(dir.file("fade2.pal"));
    InProcess window;
    int done = 0;
    for (int n : counts) {
        SCOPED_TRACE("--render " + std::to_string(n));
        const QStringList args{"--render", QString::number(n), "--output", "out.png"};
        const ProgramRun run = runProgram(dir.path(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");

        const QImage png(QString::fromStdString(dir.file("out.png")));
        // The picture must be stored as palette indices with all 256 colours in file order, also
        // those the frame does not use.
        ASSERT_EQ(png.format(), QImage::Format_Indexed8);
        EXPECT_EQ(png.colorTable(), QList<QRgb>(palette.begin(), palette.end()));

        // Only the difference is run, here 0, 3, 1, 3, 179 and 214 ticks, so the counts must be in
        // ascending order.
        window.ticks(n - done);
        done = n;
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), shownPicture());

        // The bytes are compared, not the pixels, so anything that varies from run to run, such as
        // a time stored in the file, would fail here.
        const std::string first = readFile(dir.file("out.png"));
        ASSERT_EQ(runProgram(dir.path(), args).exitCode, 0);
        EXPECT_EQ(readFile(dir.file("out.png")), first) << "a second render differs";
    }
}

TEST_F(CommandLine, PaletteAndMapOptionsReplaceTheDefaultFiles)
{
    // A palette of odd colours in another folder, and no default files here.
    std::string odd(1024, '\0');
    // Each byte is i * 37 + 11 modulo 256. Colour 5, checked at the end, is made of bytes 20, 21
    // and 22: 751, 788 and 825 become 239, 20 and 57.
    for (int i = 0; i < 1024; ++i)
        odd[i] = static_cast<char>(i * 37 + 11);
    ScratchDir elsewhere;
    writeFile(elsewhere.file("odd.pal"), odd);
    // The map gets another ending as well, so the option has to accept a file whatever it is
    // called.
    fs::copy_file(dir.file("e0.mp1"), elsewhere.file("coast.txt"));
    // With the default names gone from the working folder, the first run cannot pick them up there
    // in place of the files named by the options.
    fs::remove(dir.file("fade2.pal"));
    fs::remove(dir.file("e0.mp1"));

    const ProgramRun run = runProgram(
        dir.path(), {"--palette", QString::fromStdString(elsewhere.file("odd.pal")), "--map",
                     QString::fromStdString(elsewhere.file("coast.txt")), "--render", "300",
                     "--output", "named.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The same files under the default names give the same picture.
    writeFile(dir.file("fade2.pal"), odd);
    fs::copy_file(elsewhere.file("coast.txt"), dir.file("e0.mp1"));
    ASSERT_EQ(runProgram(dir.path(), {"--render", "300", "--output", "default.png"}).exitCode, 0);
    EXPECT_EQ(readFile(dir.file("named.png")), readFile(dir.file("default.png")));
    // Two equal pictures do not yet show whose colours they have, so one entry is held against the
    // odd palette itself.
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("named.png"))).colorTable()[5],
              paletteColours(dir.file("fade2.pal"))[5]);
}

TEST_F(CommandLine, RenderToJpegIsTheSnapshotOfThatFrame)
{
    // The ending selects the format: both spellings must give a JPEG, and capitals must not
    // matter.
    for (const char* name : {"still.jpg", "STILL.JPEG"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = runProgram(dir.path(), {"--render", "95", "--output", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // A new window for each name, because ticks add up and both pictures belong to tick 95.
        InProcess window;
        window.ticks(95);
        TJPEGImage snapshot;
        snapshot.Assign(Form1->xmg);
        snapshot.SaveToFile(dir.file("snapshot.jpg"));
        // Equal bytes mean that the program and the window's snapshot use the same encoder with
        // the same settings; a comparison of decoded pixels would not show that.
        EXPECT_EQ(readFile(dir.file(name)), readFile(dir.file("snapshot.jpg")));
    }
}

namespace {

// DGifCloseFile wants a place for an error code as its second argument, so it cannot be the
// deleter itself. unique_ptr does not call the deleter for a null pointer.
struct GifDeleter {
    void operator()(GifFileType* gif) const
    {
        int error;
        DGifCloseFile(gif, &error);
    }
};
using Gif = std::unique_ptr<GifFileType, GifDeleter>;

// DGifSlurp reads all frames into SavedImages, which the checks below index directly. If opening
// or reading fails the result is null, and the caller has to test for that.
Gif loadGif(const std::string& name)
{
    int error = 0;
    Gif gif(DGifOpenFileName(name.c_str(), &error));
    if (gif && DGifSlurp(gif.get()) != GIF_OK)
        gif.reset();
    return gif;
}

// Looks for the NETSCAPE2.0 application block followed by its data: the byte 1 and a 16-bit repeat
// count, low byte first. A count of 0 means without end, so 1 0 0 is accepted and 1 5 0 is not.
// The GIF must have at least one frame, as the block is looked for in front of the first.
bool loopsForever(const GifFileType* gif)
{
    const SavedImage& first = gif->SavedImages[0];
    // Blocks are looked at in pairs, so the loop ends one before the last, and a frame with fewer
    // than two blocks gives false.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
            data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(CommandLine, RecordPlaysTheFramesTheWindowShowed)
{
    struct Case {
        int ticks;
        int skip;  // -1: the default, one sweep
    };
    const std::vector<QRgb> palette = paletteColours(dir.file("fade2.pal"));
    // The last case is the shortest recording: 1 tick is refused, as the table of bad input shows.
    // With every delay at least 2, its two ticks can only be a single frame.
    for (const Case c : {Case{40, -1}, Case{37, 100}, Case{2, 0}}) {
        // The window needs the number in any case, but the option is left out below when c.skip is
        // -1, so that the program's own default is held against 181.
        const int skip = c.skip < 0 ? 181 : c.skip;
        SCOPED_TRACE("--record " + std::to_string(c.ticks) + " --skip " + std::to_string(skip));
        QStringList args{"--record", QString::number(c.ticks), "--output", "sweep.gif"};
        if (c.skip >= 0)
            args << "--skip" << QString::number(c.skip);
        const ProgramRun run = runProgram(dir.path(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "") << "no progress line when stderr is not a terminal";

        const Gif gif = loadGif(dir.file("sweep.gif"));
        ASSERT_TRUE(gif);
        ASSERT_GT(gif->ImageCount, 0);
        EXPECT_TRUE(loopsForever(gif.get()));
        EXPECT_EQ(gif->SWidth, 400);
        EXPECT_EQ(gif->SHeight, 400);
        ASSERT_NE(gif->SColorMap, nullptr);
        ASSERT_EQ(gif->SColorMap->ColorCount, 256);
        for (int i = 0; i < 256; ++i) {
            const GifColorType& entry = gif->SColorMap->Colors[i];
            EXPECT_EQ(qRgb(entry.Red, entry.Green, entry.Blue), palette[i]) << "colour " << i;
        }

        // Play the GIF and hold every frame against the window at the end
        // of that frame's time.
        InProcess window;
        window.ticks(skip);
        // -1 marks a pixel that no frame has painted. A first frame that leaves a gap is thus
        // counted as wrong instead of passing by chance as colour 0.
        std::vector<int> canvas(400 * 400, -1);
        int elapsed = 0;
        for (int f = 0; f < gif->ImageCount; ++f) {
            const SavedImage& frame = gif->SavedImages[f];
            EXPECT_EQ(frame.ImageDesc.ColorMap, nullptr) << "only the palette's colours";
            GraphicsControlBlock control;
            // This fails for a frame without a graphics control block, which would have no delay
            // to play.
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), f, &control), GIF_OK);
            EXPECT_GE(control.DelayTime, 2) << "frame " << f;
            // Each frame stays on the canvas and the next is painted over it, which is why canvas
            // is never cleared between frames.
            EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
            const GifImageDesc& d = frame.ImageDesc;
            // The first frame has to fill the canvas; each later one must store a smaller
            // rectangle than the whole picture.
            if (f > 0) {
                EXPECT_LT(d.Width * d.Height, 400 * 400) << "frame " << f << " stores it all";
            }
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int index = frame.RasterBits[y * d.Width + x];
                    // A transparent pixel keeps what earlier frames painted. Without a transparent
                    // colour giflib reports -1, which no index equals. Pixel (4, 3) of a frame at
                    // Left 20, Top 10 lands at 13 * 400 + 24 = 5224.
                    if (index != control.TransparentColor)
                        canvas[(d.Top + y) * 400 + d.Left + x] = index;
                }
            // One tick counts as one unit of delay, a hundredth of a second. The ticks come before
            // the comparison: a frame with delay 4 that starts at tick 100 must equal the window
            // at tick 104.
            window.ticks(control.DelayTime);
            elapsed += control.DelayTime;
            const QImage shown = shownPicture();
            int wrong = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) {
                    const int index = canvas[y * 400 + x];
                    // The test for a negative index comes first, so palette is never read at -1.
                    wrong += index < 0 || palette[index] != shown.pixel(x, y);
                }
            EXPECT_EQ(wrong, 0) << "frame " << f << " after " << elapsed << " ticks";
        }
        EXPECT_EQ(elapsed, c.ticks) << "the delays add up to the time recorded";

        // The last frame is what --render shows at the same moment.
        ASSERT_EQ(runProgram(dir.path(), {"--render", QString::number(skip + c.ticks), "--output",
                                          "end.png"})
                      .exitCode,
                  0);
        // The window now stands at skip + c.ticks, for the first case 181 + 40 = 221, the same
        // count given to --render.
        EXPECT_EQ(loadRgb(dir.file("end.png")), shownPicture());
    }
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput)
{
    for (const char* option : {"--help", "-h", "--version"}) {
        const ProgramRun run = runProgram(dir.path(), {option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_NE(run.out.find(std::string(option) == "--version" ? "tarnscope 1." : "--record"),
                  std::string::npos)
            << run.out;
    }
}

TEST_F(CommandLine, BadInputIsRefusedAndNothingIsWritten)
{
    // Many rows below name these two files as their output, so a program that opened the output
    // before it had checked everything else would damage them.
    const std::string kept = "an earlier file, left alone";
    writeFile(dir.file("keep.png"), kept);
    writeFile(dir.file("keep.gif"), kept);
    // A folder and a pipe that bear the endings of pictures, so the name alone looks right and
    // only the kind of file is wrong.
    fs::create_directory(dir.file("folder.png"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.gif").c_str(), 0600), 0);
    // Files that cannot be what their option names them as.
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("ten.pal"), "0123456789");
    writeFile(dir.file("text.pal"), "red green blue\n");
    // The length is given because the bytes contain zeros: a plain literal would end after the
    // first 8 of these 16.
    writeFile(dir.file("binary.mp1"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    writeFile(dir.file("words.mp1"), std::string(2100, '\n') + "no numbers here\n");
    // A complete small scenario, so that the rows with --nmea get as far as their target and are
    // refused because of it.
    writeFile(dir.file("s.toml"), "[radar]\nlatitude = 51\nlongitude = 1\n[coast]\nmap = \"none\"\n");
    // --nmea with a scenario and a picture, sending to target.
    const auto nmea = [](const QString& target) {
        return QStringList{"--scenario", "s.toml", "--render", "5", "--output", "new.png", "--nmea", target};
    };

    // Limits are tried just outside their range: -1 and 1000001 ticks to render, 1 and 6001 to
    // record, ports 0 and 65536. An option followed by another option must not take that as its
    // value, and --map X and --map=X count as the same option given twice. Rows without --render
    // or --record would otherwise open the window, so their files must be checked before that.
    std::vector<QStringList> table = {
        {"--frobnicate"},
        {"stray"},
        {"--render"},
        {"--render", "--output", "keep.png"},
        {"--render", "ten", "--output", "keep.png"},
        {"--render", "1.5", "--output", "keep.png"},
        {"--render", "-1", "--output", "keep.png"},
        {"--render", "1000001", "--output", "keep.png"},
        {"--render", "99999999999999999999999", "--output", "keep.png"},
        {"--record", "6001", "--output", "keep.gif"},
        {"--record", "1", "--output", "keep.gif"},
        {"--record", "10", "--skip", "-5", "--output", "keep.gif"},
        {"--record", "10", "--skip", "x", "--output", "keep.gif"},
        {"--skip", "10", "--render", "5", "--output", "keep.png"},
        {"--output", "keep.png"},
        {"--render", "5"},
        {"--render", "5", "--record", "5", "--output", "keep.gif"},
        {"--render", "5", "--output", "keep.gif"},
        {"--render", "5", "--output", "new.bmp"},
        {"--record", "5", "--output", "new.png"},
        {"--render", "5", "--output", ""},
        {"--render", "5", "--output", "missing/new.png"},
        {"--render", "5", "--output", "/proc/new.png"},
        {"--render", "5", "--output", "folder.png"},
        {"--map", "absent.mp1"},
        {"--palette", "absent.pal", "--render", "5", "--output", "keep.png"},
        {"--palette", "folder.png", "--render", "5", "--output", "keep.png"},
        {"--map", "absent.mp1", "--record", "5", "--output", "keep.gif"},
        {"--record", "5", "--output", "pipe.gif"},
        // A pipe would block its reader forever.
        {"--map", "pipe.gif", "--render", "5", "--output", "keep.png"},
        {"--palette", "pipe.gif"},
        {"--map", "--render", "10", "--output", "keep.png"},
        {"--palette", "empty", "--render", "5", "--output", "keep.png"},
        {"--palette", "ten.pal", "--render", "5", "--output", "keep.png"},
        {"--palette", "text.pal"},
        {"--map", "empty", "--render", "5", "--output", "keep.png"},
        {"--map", "binary.mp1"},
        {"--map", "words.mp1", "--record", "5", "--output", "keep.gif"},
        // An option given twice: which one was meant?
        {"--render", "5", "--output", "a.png", "--output", "b.png"},
        {"--render", "5", "--render", "6", "--output", "a.png"},
        {"--map", "e0.mp1", "--map=e0.mp1"},
        {"-h", "--help"},
        // --nmea: only a scenario's, and a file or a UDP address of proper
        // form.
        {"--render", "5", "--output", "new.png", "--nmea", "out.nmea"},
        {"--nmea", "out.nmea"},
        nmea(""),
        nmea("--render"),
        nmea("missing/out.nmea"),
        nmea("folder.png"),
        nmea("pipe.gif"),
        nmea("new.png"),
        nmea("./new.png"),
        nmea("tcp://127.0.0.1:10110"),
        nmea("udp://127.0.0.1"),
        nmea("udp://127.0.0.1:"),
        nmea("udp://127.0.0.1:0"),
        nmea("udp://127.0.0.1:65536"),
        nmea("udp://127.0.0.1:+1"),
        nmea("udp://127.0.0.1:10110/path"),
        nmea("udp://:10110"),
        nmea("udp://127.1:10110"),
        nmea("udp://256.0.0.1:10110"),
        nmea("udp://::1:10110"),
        nmea("udp://[::1:10110"),
        nmea("udp://[::g]:10110"),
        nmea("udp://user@host:10110"),
        nmea("udp://host name:10110"),
        {"--scenario", "s.toml", "--render", "5", "--output", "new.png", "--nmea", "a.nmea", "--nmea", "b.nmea"},
    };
    // Taken after all the files above are in place, and with subfolders, so any difference later
    // comes from the program.
    std::set<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        before.insert(entry.path());

    for (const QStringList& args : table) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runProgram(dir.path(), args);
        // 2 stands for input that is refused; failures of a proper command end with 1 in the tests
        // below.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 matches only at the start. Together with the count of line ends
        // this asks for exactly one line that begins with the program's name.
        EXPECT_EQ(run.err.rfind("tarnscope: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(readFile(dir.file("keep.png")), kept);
        EXPECT_EQ(readFile(dir.file("keep.gif")), kept);
        std::set<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            after.insert(entry.path());
        // The set holds names only; a file changed in place would not show here, which is why the
        // contents of the two kept files are compared as well.
        EXPECT_EQ(after, before) << "a file was written or removed";
    }
    // The messages name what is wrong.
    const ProgramRun absent = runProgram(dir.path(), {"--map", "absent.mp1"});
    EXPECT_NE(absent.err.find("absent.mp1"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("No such file"), std::string::npos) << absent.err;
    const struct {
        QStringList args;
        std::string err;
    } messages[] = {
        {{"--map", "--render", "10", "--output", "a.png"}, "tarnscope: --map needs a file name\n"},
        {{"--frobnicate"}, "tarnscope: unknown option --frobnicate (tarnscope --help lists them)\n"},
        {{"--frob=1"}, "tarnscope: unknown option --frob (tarnscope --help lists them)\n"},
        {{"--output"}, "tarnscope: --output needs a value (FILE)\n"},
        {{"--output", "a.png", "--output", "b.png", "--render", "1"}, "tarnscope: --output is given twice\n"},
        {{"--palette", "ten.pal"},
         "tarnscope: palette file 'ten.pal' is not a palette: it holds 10 bytes, a palette 1024\n"},
        {{"--map", "words.mp1"},
         "tarnscope: map file 'words.mp1' holds no map point (from its line 2001 on, two numbers a line)\n"},
        {{"--nmea", "out.nmea"}, "tarnscope: --nmea goes only with --scenario\n"},
        {nmea("udp://127.0.0.1:0"),
         "tarnscope: --nmea 'udp://127.0.0.1:0': the port must be a number from 1 to 65535, not '0'\n"},
        {nmea("folder.png"), "tarnscope: NMEA output 'folder.png' is not a plain file\n"},
        // The kernel's files look plain; what is wrong is the file, not its folder.
        {nmea("/proc/version"), "tarnscope: NMEA output '/proc/version' is not a plain file\n"},
        {nmea("new.png"), "tarnscope: --nmea and --output name the same file 'new.png'\n"},
    };
    // The whole text is compared, so a change of wording in the program has to be made here too.
    // For --frob=1 only the part before the equals sign is named.
    for (const auto& m : messages)
        EXPECT_EQ(runProgram(dir.path(), m.args).err, m.err) << m.args.join(' ').toStdString();
}

// The program run from its build tree finds the shipped data from any folder,
// as an installed one does; a copy of it that finds no palette anywhere says
// so instead of writing a black picture.
TEST_F(CommandLine, DataAreFoundFromAnyFolderAndAMissingPaletteIsAFailure)
{
    ASSERT_EQ(runProgram(dir.path(), {"--render", "300", "--output", "here.png"}).exitCode, 0);
    ScratchDir empty;
    const ProgramRun elsewhere = runProgram(empty.path(), {"--render", "300", "--output", "there.png"});
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
    EXPECT_EQ(elsewhere.err, "");
    EXPECT_EQ(readFile(empty.file("there.png")), readFile(dir.file("here.png")));

    ScratchDir alone;
    const std::string copy = alone.file("tarnscope");
    // Only the program is copied, without any data beside it. The copy keeps its permissions and
    // so can be started.
    fs::copy_file(TARNSCOPE_EXE, copy);
    for (const QStringList& args : {QStringList{"--render", "10", "--output", "a.png"},
                                    QStringList{"--record", "10", "--output", "a.gif"}}) {
        // Started by hand, because runProgram is not told which executable to run and this must be
        // the copy.
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(alone.path()));
        process.start(QString::fromStdString(copy), args);
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        // The command itself is proper, so this is a failure with code 1, not refused input with
        // code 2.
        EXPECT_EQ(process.exitCode(), 1) << err;
        EXPECT_EQ(err, "tarnscope: cannot find the palette fade2.pal (not in the working folder, nor "
                       "installed with the program)\n");
        EXPECT_FALSE(fs::exists(alone.file("a.png")) || fs::exists(alone.file("a.gif")));
    }
}

// A file that nobody may write is refused, for the superuser too, and for an
// ordinary user a file of someone else's.
TEST_F(CommandLine, AWriteProtectedOutputIsRefusedForEveryUser)
{
    const std::string kept = "an earlier file, left alone";
    // Everyone may write in the folder and read the data, so the ordinary user can be stopped only
    // by the output file. In such a folder a locked file could still be replaced by renaming
    // another over it, so its own permissions have to be looked at.
    fs::permissions(dir.path(), fs::perms(0777));
    for (const char* data : {"fade2.pal", "e0.mp1"})
        fs::permissions(dir.file(data), fs::perms(0644));
    // Written first and locked afterwards, as an ordinary user could not fill it once it is
    // read-only.
    writeFile(dir.file("locked.png"), kept);
    fs::permissions(dir.file("locked.png"), fs::perms(0444));
    writeFile(dir.file("locked.gif"), kept);
    fs::permissions(dir.file("locked.gif"), fs::perms(0444));
    for (const bool asOrdinaryUser : {false, true}) {
        for (const QStringList& args : {QStringList{"--render", "5", "--output", "locked.png"},
                                        QStringList{"--record", "4", "--output", "locked.gif"}}) {
            SCOPED_TRACE(args.join(' ').toStdString() + (asOrdinaryUser ? " as an ordinary user" : ""));
            const ProgramRun run = runProgram(dir.path(), args, asOrdinaryUser);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find("is write-protected"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(readFile(dir.file("locked.png")), kept);
    EXPECT_EQ(readFile(dir.file("locked.gif")), kept);
}

namespace {

// The folder's entries, to show that nothing was left behind.
std::set<std::string> entriesOf(const std::string& folder)
{
    // Names only and one level deep. The set sorts them, so the order in which the folder is
    // listed does not matter.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The program run in folder under a file-size limit of limit bytes, as
// `ulimit -f` sets one: what a full disk looks like to the writer, too.
ProgramRun runWithFileSizeLimit(const std::string& folder, const QStringList& arguments, rlim_t limit)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    // The modifier runs in the child between fork and exec, so the limit holds for the program,
    // which inherits it, and not for the test itself.
    process.setChildProcessModifier([limit] {
        // Sets the soft and the hard limit alike. Writing past it raises SIGXFSZ, which ends a
        // process by default; only one that ignores or handles the signal sees the write fail with
        // an error.
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    process.start(TARNSCOPE_EXE, arguments);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(process.waitForFinished(120000));
    ProgramRun run;
    // An end by a signal becomes -1, so it cannot be mistaken for the exit code 1 that the test
    // expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace

// Every output, small or large, under a limit it cannot fit in: the message,
// exit code 1, the old file as it was and no temporary file.
TEST_F(CommandLine, AWriteThatFailsKeepsTheOldFile)
{
    const std::string kept = "an earlier file, left alone";
    for (const char* name : {"keep.png", "keep.jpg", "keep.gif"}) {
        SCOPED_TRACE(name);
        writeFile(dir.file(name), kept);
        // Taken anew for each name, after the old file is written, so a temporary file left behind
        // would show as an extra entry.
        const std::set<std::string> before = entriesOf(dir.path());
        const bool gif = std::string(name).ends_with(".gif");
        // 4 is a valid count for both options. The 256 colours alone take 768 bytes in a PNG or
        // GIF, so neither fits into 1000.
        const ProgramRun run = runWithFileSizeLimit(
            dir.path(), {gif ? "--record" : "--render", "4", "--output", name}, 1000);
        EXPECT_EQ(run.exitCode, 1) << "not ended by a signal, not reported as done";
        EXPECT_EQ(run.err, "tarnscope: Cannot write file " + std::string(name) + ": File too large\n");
        EXPECT_EQ(readFile(dir.file(name)), kept);
        EXPECT_EQ(entriesOf(dir.path()), before);
    }
}

// A symbolic link as the output stays a link, also one that points nowhere yet.
TEST_F(CommandLine, AnOutputLinkStaysALink)
{
    for (const char* name : {"new.png", "new.jpg"}) {
        SCOPED_TRACE(name);
        const std::string link = std::string("link-to-") + name;
        // The target is given relative to the folder and does not exist yet. Renaming a finished
        // file over the link would replace the link, so the output has to go to the place it
        // points to.
        fs::create_symlink(name, dir.file(link));
        const ProgramRun run = runProgram(dir.path(), {"--render", "3", "--output", QString::fromStdString(link)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        EXPECT_FALSE(QImage(QString::fromStdString(dir.file(name))).isNull());
    }
}

// File names are bytes: one that is not valid UTF-8 is read and written as
// given. QProcess would encode the arguments, so the shell passes them here.
TEST_F(CommandLine, FileNamesThatAreNotUtf8PassUnchanged)
{
    // The byte e9 on its own is not valid UTF-8. The shell's printf takes it in octal: 351 is 3 *
    // 64 + 5 * 8 + 1 = 233, which is e9.
    fs::copy_file(dir.file("fade2.pal"), dir.file("caf\xe9.pal"));
    const std::string command = "cd '" + dir.path() + "' && '" TARNSCOPE_EXE "' --palette \"$(printf 'caf\\351.pal')\" "
                                "--render 3 --output \"$(printf 'caf\\351.png')\"";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code can be taken only if the shell
    // ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A QString made from this name would not keep the byte, so the file is read by its raw name
    // and recognised by the eight bytes every PNG starts with.
    EXPECT_EQ(readFile(dir.file("caf\xe9.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(CommandLine, HelpThatCannotBeWrittenIsAFailure)
{
    for (const char* option : {"--help", "--version"}) {
        QProcess process;
        // Every write to /dev/full fails as on a full disk. Buffered text may fail only when it is
        // flushed, so the program has to check after that.
        process.setStandardOutputFile("/dev/full");
        process.start(TARNSCOPE_EXE, {option});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << option;
        EXPECT_EQ(process.readAllStandardError().toStdString(), "tarnscope: cannot write to standard output\n");
    }
}

// On a terminal a long render shows where it is, as a recording does; a
// pseudo-terminal from script(1) stands in for one.
TEST_F(CommandLine, RenderShowsProgressOnATerminal)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    // -c runs the command on the pseudo-terminal, -e passes on its exit code, -q drops script's
    // own messages, and the record of the session goes to /dev/null.
    process.start("script", {"-qec", "'" TARNSCOPE_EXE "' --render 200 --output p.png 2>&1", "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string out = process.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("Rendering: tick 200 of 200 (100%)"), std::string::npos) << out;
    EXPECT_EQ(runProgram(dir.path(), {"--render", "200", "--output", "q.png"}).err, "")
        << "no progress line where standard error is no terminal";
}

// Without a display, or with one named that is not there (a stale DISPLAY),
// the window says so in one line instead of Qt's abort.
TEST_F(CommandLine, TheWindowWithoutADisplaySaysSo)
{
    const struct {
        const char* display;  // nullptr: not set
        const char* start;
    } cases[] = {{nullptr, "tarnscope: no display"},
                 {":4711", "tarnscope: cannot open the window on DISPLAY=:4711: no display server answers there"}};
    for (const auto& c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three are removed: either display variable could lead to a real screen, and
        // QT_QPA_PLATFORM could choose a platform that needs none, so that the window would open
        // after all.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        if (c.display)
            environment.insert("DISPLAY", c.display);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(dir.path()));
        process.start(TARNSCOPE_EXE, {});
        // A window that did open would keep running, and the test would fail here after a minute.
        ASSERT_TRUE(process.waitForFinished(60000));
        // Qt's abort would end the program by a signal, which counts as a crash and not as a
        // normal exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.start;
        EXPECT_EQ(process.exitCode(), 1);
        const std::string err = process.readAllStandardError().toStdString();
        // Only the beginning is compared, so the rest of the line may say more, as long as it
        // stays one line.
        EXPECT_EQ(err.rfind(c.start, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
