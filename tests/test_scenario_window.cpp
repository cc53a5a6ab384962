// A scenario in the window and on the command line: it takes over the
// designed pages and timer, names itself in the title, renders the same bytes
// every time, and bad scenario input is refused with nothing written.
#include "mainform.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"

#include "gui_support.h"
#include "program_run.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// A small scenario: no coast, one large ship east of the radar at 7 nm, sea
// clutter.
const char* const kScenario = R"(title = "Test Bay"
[radar]
latitude = 50.95
longitude = 1.45
range_nm = 12
rotation_s = 2.56
[coast]
map = "none"
[clutter]
sea = 0.7
[[target]]
name = "ship"
latitude = 50.95
longitude = 1.635
length_m = 200
)";

class ScenarioWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"fade2.pal", "e0.mp1"})
            fs::copy_file(fs::path(TARNSCOPE_DATA_DIR) / name, fs::path(dir.path()) / name);
        writeFile(dir.file("bay.toml"), kScenario);
    }
    ScratchDir dir;
};

std::unique_ptr<Scene> loadScene(const std::string& file)
{
    Scenario s = ReadScenarioFile(file);
    return std::make_unique<Scene>(s);
}

}  // namespace

TEST_F(ScenarioWindow, TakesOverThePagesTheTimerAndTheTitle)
{
    MapFileName = "e0.mp1";
    Application->CreateForm(Form1);
    // The designed window starts stopped; a scenario sweeps at once.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    StartScenario(loadScene(dir.file("bay.toml")));
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Caption(), "Tarnscope - Test Bay");

    // The designed map and target are gone from the echo page, which the
    // beam fills with the scenario's video as it turns. The display holds the
    // rings and the bearing scale alone.
    const RowTable& echo = Form1->xmg->FRowTables[kEchoPage];
    const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
    const Scene::Echo ship = ActiveScenario()->scene().echo(0);
    ASSERT_TRUE(ship.shown);
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            ASSERT_EQ(GetPixel(echo, x, y), 0u) << x << "," << y;
            const uint32_t shown = GetPixel(display, x, y);
            ASSERT_TRUE(shown == 0 || shown == uint32_t(kSceneOverlayCode)) << x << "," << y;
        }
    EXPECT_EQ(GetPixel(display, 205, 0), uint32_t(kSceneOverlayCode));  // the rim

    // The timer's events that come due inside a tick make no ticks of their
    // own: each call is one tick.
    // The timer's handler now runs the beam: a quarter turn reveals the ship
    // at bearing 090 on the display page and on the picture shown.
    for (int n = 0; n < 70; ++n)
        Form1->Timer1->OnTimer(Form1->Timer1);
    EXPECT_EQ(ActiveScenario()->ticks(), 70);
    // The ship's echo, in the video's class, on its block.
    int32_t sx = -1, sy = -1;
    for (int32_t y = ship.y0; y < ship.y0 + ship.size; ++y)
        for (int32_t x = ship.x0; x < ship.x0 + ship.size; ++x)
            if ((GetPixel(display, x, y) >> 5) == 7 && (GetPixel(display, x, y) & 31) != 0)
                sx = x, sy = y;
    ASSERT_GE(sx, 0) << "no echo on the ship";
    const uint32_t* row = Form1->xmg->PictureLine(399 - sy);
    const PALETTEENTRY& colour = Form1->xmg->FPalBlocks[kDisplayPage]->palPalEntry[GetPixel(display, sx, sy)];
    EXPECT_EQ(row[sx] & 0xffffff,
              (uint32_t(colour.peRed) << 16) | (uint32_t(colour.peGreen) << 8) | colour.peBlue);
    delete Form1;
    Form1 = nullptr;
}

TEST_F(ScenarioWindow, RenderIsDeterministicAndTheRingSweepWorksToo)
{
    for (const char* sweep : {"beam", "ring"}) {
        SCOPED_TRACE(sweep);
        std::string text = kScenario;
        text.replace(text.find("rotation_s"), 0, std::string("sweep = \"") + sweep + "\"\n");
        writeFile(dir.file("s.toml"), text);
        const QStringList args{"--scenario", "s.toml", "--render", "300", "--output", "a.png"};
        const ProgramRun run = runProgram(dir.path(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string first = readFile(dir.file("a.png"));
        ASSERT_EQ(runProgram(dir.path(), args).exitCode, 0);
        EXPECT_EQ(readFile(dir.file("a.png")), first);
        const QImage png(QString::fromStdString(dir.file("a.png")));
        ASSERT_EQ(png.size(), QSize(400, 400));
        // Not the designed picture: no pixel of the designed map's green.
        const ProgramRun designed =
            runProgram(dir.path(), {"--render", "300", "--output", "d.png"});
        ASSERT_EQ(designed.exitCode, 0);
        EXPECT_NE(readFile(dir.file("d.png")), first);
    }
}

TEST_F(ScenarioWindow, ARenderOfNoTicksShowsTheRings)
{
    // The start-up picture of a scenario: its rings (every 2 nm of its 12,
    // paired with the range as the file gives none), the rim and the bearing
    // scale, before the beam's first pass.
    const ProgramRun run =
        runProgram(dir.path(), {"--scenario", "bay.toml", "--render", "0", "--output", "start.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage png(QString::fromStdString(dir.file("start.png")));
    ASSERT_EQ(png.size(), QSize(400, 400));
    for (int radius : {33, 67, 100, 133, 167, 200})
        EXPECT_EQ(png.pixelIndex(200, 399 - (200 - radius)), kSceneOverlayCode) << radius;
    EXPECT_EQ(png.pixelIndex(200, 399 - (200 - 50)), 0) << "no ring at a quarter of the range";
}

TEST_F(ScenarioWindow, BadScenarioInputIsRefusedWithNothingWritten)
{
    writeFile(dir.file("empty.geojson"), R"({"type":"FeatureCollection","features":[]})");
    const struct {
        const char* name;
        std::string text;
        const char* fragment;
    } cases[] = {
        {"not TOML", "this is [ not toml", "bad.toml:1:"},
        {"unknown key", "[radar]\nlatitude = 1\nlongitude = 2\nrnage_nm = 3\n", "bad.toml:4:"},
        {"unknown table", "[radar]\nlatitude = 1\nlongitude = 2\n[sonar]\n", "bad.toml:"},
        {"wrong type", "[radar]\nlatitude = \"north\"\nlongitude = 2\n", "bad.toml:2:"},
        {"out of range", "[radar]\nlatitude = 1\nlongitude = 2\nrange_nm = 200\n", "bad.toml:4:"},
        {"latitude beyond the pole", "[radar]\nlatitude = 91\nlongitude = 2\n", "bad.toml:2:"},
        {"missing required key", "[radar]\nlongitude = 2\n", "latitude"},
        {"NaN", "[radar]\nlatitude = nan\nlongitude = 2\n", "bad.toml:2:"},
        {"map that is not there", "[radar]\nlatitude = 1\nlongitude = 2\n[coast]\nmap = \"gone.geojson\"\n",
         "gone.geojson"},
        {"map without lines", "[radar]\nlatitude = 1\nlongitude = 2\n[coast]\nmap = \"empty.geojson\"\n",
         "empty.geojson"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("bad.toml"), c.text);
        const ProgramRun run = runProgram(
            dir.path(), {"--scenario", "bad.toml", "--render", "10", "--output", "out.png"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("tarnscope: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("out.png")));
    }

    // The options that do not fit a scenario, and a scenario that is not there.
    const QStringList refused[] = {
        {"--scenario", "bay.toml", "--map", "e0.mp1", "--render", "1", "--output", "out.png"},
        {"--scenario", "missing.toml", "--render", "1", "--output", "out.png"},
        {"--scenario"},
    };
    for (const QStringList& args : refused) {
        const ProgramRun run = runProgram(dir.path(), args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(fs::exists(dir.file("out.png")));
    }
}

TEST_F(ScenarioWindow, RangeAndZoomOnTheCommandLine)
{
    // --range starts at another scale: the ship 7 nm east is 58 pixels out
    // at 24 nm, not 117 as at the scenario's 12.
    const auto render = [&](QStringList extra, const char* name) {
        const ProgramRun run =
            runProgram(dir.path(), QStringList{"--scenario", "bay.toml", "--render", "70", "--output", name} + extra);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QImage(QString::fromStdString(dir.file(name)));
    };
    const auto shipNear = [](const QImage& png, int x, int zoom = 1) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (png.pixelIndex((x + dx) * zoom, (199 + dy) * zoom) >> 5 == 7)
                    return true;
        return false;
    };
    const QImage normal = render({}, "n.png"), far = render({"--range", "24"}, "f.png");
    EXPECT_TRUE(shipNear(normal, 317));
    EXPECT_FALSE(shipNear(far, 317));
    EXPECT_TRUE(shipNear(far, 258));

    // --zoom gives the picture pixel for pixel at twice its size.
    const QImage big = render({"--zoom", "2"}, "z.png");
    ASSERT_EQ(big.size(), QSize(800, 800));
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(big.pixelIndex(x, y), normal.pixelIndex(x / 2, y / 2)) << x << "," << y;
    const ProgramRun jpeg = runProgram(
        dir.path(), {"--scenario", "bay.toml", "--zoom", "3", "--render", "70", "--output", "z.jpg"});
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err;
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("z.jpg"))).size(), QSize(1200, 1200));

    // The ends of the range scales are scales like any other.
    for (const char* nm : {"0.25", "96"}) {
        const ProgramRun run =
            runProgram(dir.path(), {"--scenario", "bay.toml", "--range", nm, "--render", "1", "--output", "end.png"});
        EXPECT_EQ(run.exitCode, 0) << nm << ": " << run.err;
    }

    const QStringList refused[] = {
        {"--scenario", "bay.toml", "--range", "0.1", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--range", "0.24", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--range", "96.5", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--range", "twelve", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--range", "-3", "--render", "1", "--output", "out.png"},
        {"--range", "12", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--zoom", "4", "--render", "1", "--output", "out.png"},
        {"--scenario", "bay.toml", "--zoom", "2", "--record", "4", "--output", "out.gif"},
        {"--zoom", "2"},
    };
    for (const QStringList& args : refused) {
        const ProgramRun run = runProgram(dir.path(), args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("out.png")));
        EXPECT_FALSE(fs::exists(dir.file("out.gif")));
    }
}

// A map of the user's own of which no point lies where the display reaches
// (here written latitude first) is drawn as asked, with one warning line.
TEST_F(ScenarioWindow, AMapOutOfTheDisplaysReachIsWarnedAbout)
{
    const struct {
        const char* coordinates;
        bool warned;
    } cases[] = {{"[[1.40, 50.90], [1.50, 51.00]]", false}, {"[[50.90, 1.40], [51.00, 1.50]]", true}};
    for (const auto& c : cases) {
        writeFile(dir.file("shore.geojson"),
                  std::string(R"({"type": "LineString", "coordinates": )") + c.coordinates + "}");
        std::string scenario = kScenario;
        scenario.replace(scenario.find("map = \"none\""), 12, "map = \"shore.geojson\"");
        writeFile(dir.file("mapped.toml"), scenario);
        const ProgramRun run =
            runProgram(dir.path(), {"--scenario", "mapped.toml", "--render", "1", "--output", "m.png"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.rfind("tarnscope: warning: no point of the map ", 0) == 0, c.warned) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.warned ? 1 : 0) << run.err;
    }
}
