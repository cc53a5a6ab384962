// The operator's controls in the window, driven with real mouse and key
// events on Qt's offscreen platform (two screens, tests/offscreen_screens.json):
// the status line for a named ship where the display shows its echo, open sea
// and off the display, a long name cut before its figures; markers set with a
// click where the page shows them; the range scale stepped with + and -, the
// coast projected again and the rings that go with each scale drawn at once;
// Escape, right click, Space, p, the gain, sea and rain keys and the zooms
// that fit the screen. The scenario sweeps from the start. The designed
// window without a scenario gets none of it.
#include "mainform.h"
#include "presentation.h"
#include "qt_support.h"
#include "scenario_controls.h"
#include "scenario_keys.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"

#include "gui_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const GeoPoint kRadar{50.95, 1.45};
// Own ship on the status line: the scenario's radar stands still, no course given.
const std::string kAtRest = "Hdg 000.0\u00b0\u2192000.0\u00b0  0.0\u21920.0 kn";

GeoPoint direct(double bearing, double nm)
{
    GeoPoint p{};
    GeographicLib::Geodesic::WGS84().Direct(kRadar.latitude, kRadar.longitude, bearing,
                                            nm * kMetresPerNm, p.latitude, p.longitude);
    return p;
}

// The page pixel at this range and bearing on a display of displayNm.
PointerPixel pixelAt(double bearing, double nm, double displayNm)
{
    const double r = nm / displayNm * 200, a = bearing * M_PI / 180;
    return {int32_t(std::floor(200 + r * std::sin(a) + 0.5)), int32_t(std::floor(200 + r * std::cos(a) + 0.5))};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    while (out.size() < 7)
        out.emplace_back();
    return out;
}

// The radii of the circles on a display page, read where they cross the
// column twelve pixels east of the centre below it, clear of the bearing
// scale's ticks and labels and the rings' labels: each circle once, rounded
// to the pixel.
std::vector<int> circleRadii(const RowTable& display)
{
    std::vector<int> radii;
    int previousY = 1000;
    for (int y = 199; y >= 0; --y) {
        if (GetPixel(display, 212, y) != uint32_t(kSceneOverlayCode))
            continue;
        if (y != previousY - 1)
            radii.push_back(int(std::lround(std::hypot(12.0, 200.0 - y))));
        previousY = y;
    }
    return radii;
}

// The circles of rings every ringsNm on a display of rangeNm, the rim last.
std::vector<int> ringRadii(double ringsNm, double rangeNm)
{
    std::vector<int> radii;
    for (int k = 1; k * ringsNm <= rangeNm * (1 + 1e-9); ++k)
        radii.push_back(int(std::lround(k * ringsNm * 200 / rangeNm)));
    if (radii.empty() || radii.back() != 200)
        radii.push_back(200);
    return radii;
}

class OperatorWindow : public ::testing::Test {
protected:
    // What a test may change of the scenario before it opens.
    std::string ferryName = "ferry";
    std::string radarExtra;

    void SetUp() override
    {
        // A short coast line: a stretch of shore at 4 nm, bearing 45 to 50.
        const GeoPoint a = direct(45, 4), b = direct(50, 4);
        std::ofstream(dir.file("shore.geojson"))
            << R"({"type":"LineString","coordinates":[[)" << std::setprecision(12) << a.longitude
            << "," << a.latitude << "],[" << b.longitude << "," << b.latitude << "]]}";
        const GeoPoint ferry = direct(90, 6), other = direct(200, 8);
        std::ofstream(dir.file("s.toml")) << std::setprecision(12) << "title = \"Test\"\n"
            << "[radar]\nlatitude = " << kRadar.latitude << "\nlongitude = " << kRadar.longitude
            << "\nrange_nm = 12\n" << radarExtra << "[coast]\nmap = \"shore.geojson\"\n"
            << "[[target]]\nname = \"" << ferryName << "\"\nlatitude = " << ferry.latitude << "\nlongitude = "
            << ferry.longitude << "\ncourse = 45\nspeed_kn = 0\nlength_m = 150\n"
            << "[[target]]\nlatitude = " << other.latitude << "\nlongitude = " << other.longitude
            << "\n";
        Application->CreateForm(Form1);
        Scenario s = ReadScenarioFile(dir.file("s.toml"));
        StartScenario(std::make_unique<Scene>(s));
        // It sweeps at once; the tests tick it by hand.
        runningAtStart = Form1->Timer1->Enabled();
        Form1->Timer1->SetEnabled(false);
        Form1->Show();
        QApplication::processEvents();
        image = qtWidget(*Form1->xmg);
        // On the screen that holds every zoom, unless a test moves it.
        placeOn("large");
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }

    // The widget point over page pixel p at the current zoom.
    QPoint pointOf(PointerPixel p) const
    {
        const int z = ScenarioZoom();
        return {p.x * z + z / 2, (399 - p.y) * z + z / 2};
    }
    void moveTo(PointerPixel p)
    {
        const QPoint at = pointOf(p);
        QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(image, &move);
    }
    void click(PointerPixel p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(image, button, Qt::NoModifier, pointOf(p));
    }
    // A key as typed: to the widget with the focus, or the window.
    void type(int key)
    {
        QWidget* window = qtWindow(*Form1);
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus && focus->window() == window ? focus : window;
        if (key == Qt::Key_Escape)
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClick(target, char(key));
    }
    // An arrow key, as above.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* window = qtWindow(*Form1);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
    }
    std::vector<std::string> status() const { return lines(ScenarioStatusBar()->SimpleText()); }
    // Moves the window onto the tests' screen of that name; false without it.
    bool placeOn(const QString& name)
    {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == name) {
                qtWindow(*Form1)->move(screen->geometry().topLeft() + QPoint(10, 10));
                QApplication::processEvents();
                return qtWindow(*Form1)->screen() == screen;
            }
        return false;
    }
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
            Form1->Timer1->OnTimer(Form1->Timer1);
    }
    const RowTable& display() const { return Form1->xmg->FRowTables[kDisplayPage]; }
    const RowTable& echo() const { return Form1->xmg->FRowTables[kEchoPage]; }
    std::vector<PointerPixel> markerPixels() const
    {
        std::vector<PointerPixel> found;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x)
                if (GetPixel(display(), x, y) == uint32_t(kMarkerCode))
                    found.push_back({x, y});
        return found;
    }

    ScratchDir dir;
    QWidget* image = nullptr;
    bool runningAtStart = false;
};

}  // namespace

TEST_F(OperatorWindow, StatusLineOverAShipOpenSeaAndOffTheDisplay)
{
    // The window grew by the status line alone.
    EXPECT_EQ(Form1->ClientWidth(), 420);
    EXPECT_EQ(Form1->ClientHeight(), 471 + kStatusHeight);
    EXPECT_EQ(Form1->Button2->Top(), 440);
    EXPECT_EQ(Form1->xmg->Left(), 8);
    EXPECT_EQ(status()[0], "Range 12 nm   Rings 3 nm   N Up RM");
    EXPECT_EQ(status()[1], "00:00:00   Gain 50  Sea 0  Rain 0");
    EXPECT_EQ(status()[2], "");

    // Before the beam has passed it the display shows no echo, and the
    // status line names none; after a turn it does, over its echo.
    const Scene::Echo ferry = ActiveScenario()->scene().echo(0);
    ASSERT_TRUE(ferry.shown);
    moveTo({ferry.x0, ferry.y0});
    EXPECT_EQ(status()[3], "");
    tick(260);
    // The echo starts at the ship's range and lasts the pulse: a pixel of its
    // block where the display shows it.
    const auto shownOn = [](const Scene::Echo& e, int target) {
        for (int32_t y = e.y0; y < e.y0 + e.size; ++y)
            for (int32_t x = e.x0; x < e.x0 + e.size; ++x)
                if (ActiveScenario()->paintedTarget(x, y) == target)
                    return PointerPixel{x, y};
        ADD_FAILURE() << "no pixel of target " << target << " shown";
        return PointerPixel{e.x0, e.y0};
    };
    moveTo(shownOn(ferry, 0));
    EXPECT_EQ(status()[3], "ferry:  6.00 nm   090.0\u00b0   course 045.0\u00b0   0.0 kn");
    // Target 2, a weaker echo at 200 degrees, while its afterglow lasts: just
    // after the beam's next pass (a return faded out names nothing).
    tick(150);
    const Scene::Echo other = ActiveScenario()->scene().echo(1);
    moveTo(shownOn(other, 1));
    EXPECT_EQ(status()[3].rfind("target 2:  8.00 nm   200.0\u00b0", 0), 0u) << status()[3];

    // Open sea due north at 6 nm: 100 pixels up. The position is where the
    // geodesic from the radar ends.
    moveTo({200, 300});
    EXPECT_EQ(status()[2], "6.00 nm   000.0\u00b0   " + FormatPosition(direct(0, 6)));
    EXPECT_EQ(status()[3], "");

    // Off the display, and off the control: blank.
    moveTo({3, 3});
    EXPECT_EQ(status()[2], "");
    moveTo({200, 300});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    EXPECT_EQ(status()[2], "");

    // The clock runs with the sweep: 260 ticks, 150 and 100 more.
    tick(100);
    EXPECT_NE(status()[1].find("00:00:05"), std::string::npos) << status()[1];
}

TEST_F(OperatorWindow, SweepsFromTheStartWithItsRingsAndPPausesWithoutTheOffer)
{
    // Not a black window waiting for Start: the sweep runs, and the rings,
    // the rim and the bearing scale are on the display and on the picture.
    EXPECT_TRUE(runningAtStart);
    EXPECT_EQ(circleRadii(display()), ringRadii(3, 12));
    const PALETTEENTRY& overlay = Form1->xmg->FPalBlocks[kDisplayPage]->palPalEntry[kSceneOverlayCode];
    EXPECT_EQ(Form1->xmg->PictureLine(399 - 0)[205] & 0xffffff,
              (uint32_t(overlay.peRed) << 16) | (uint32_t(overlay.peGreen) << 8) | overlay.peBlue);

    bool offered = false;
    whenModal([&offered](QWidget* w) {
        offered = true;
        w->close();
    });
    Form1->Timer1->SetEnabled(true);
    type('p');
    EXPECT_FALSE(Form1->Timer1->Enabled());
    type('p');
    EXPECT_TRUE(Form1->Timer1->Enabled());
    type('p');
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_FALSE(offered);
}

class LongName : public OperatorWindow {
protected:
    LongName()
    {
        ferryName = "container ship, north-east bound, under a name longer than any status line, "
                    "longer even than the line of a window at twice the size";
    }
};

TEST_F(LongName, TheNameIsCutAndTheFiguresKept)
{
    tick(260);
    const Scene::Echo ferry = ActiveScenario()->scene().echo(0);
    const std::string figures = ":  6.00 nm   090.0\u00b0   course 045.0\u00b0   0.0 kn";
    const auto* label = qobject_cast<QLabel*>(qtWidget(*ScenarioStatusBar()));
    ASSERT_NE(label, nullptr);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        SetScenarioZoom(zoom);
        moveTo({ferry.x0, ferry.y0});
        const std::string line = status()[3];
        ASSERT_GT(line.size(), figures.size());
        EXPECT_EQ(line.substr(line.size() - figures.size()), figures);
        EXPECT_EQ(line.rfind("container ship", 0), 0u) << line;
        EXPECT_NE(line.find("\u2026:  "), std::string::npos) << line;
        // It fits the status line as shown.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(QString::fromStdString(line)),
                  label->contentsRect().width() - 2 * label->margin());
    }
}

TEST_F(OperatorWindow, AClickSetsMarkersThatStayAndEscapeOrARightClickClears)
{
    const PointerPixel at{263, 281};
    click(at);
    const double radius = std::hypot(at.x - 200.0, at.y - 200.0);
    const double a = std::atan2(at.x - 200.0, at.y - 200.0);
    int onCircle = 0, onLine = 0;
    const std::vector<PointerPixel> drawn = markerPixels();
    for (const PointerPixel& p : drawn) {
        const double dx = p.x - 200.0, dy = p.y - 200.0;
        const bool circle = std::abs(std::hypot(dx, dy) - radius) <= 0.71;
        const bool line = dx * std::sin(a) + dy * std::cos(a) >= -0.71 &&
                          std::abs(dx * std::cos(a) - dy * std::sin(a)) <= 0.71;
        EXPECT_TRUE(circle || line) << p.x << "," << p.y;
        onCircle += circle;
        onLine += line;
    }
    EXPECT_GT(onCircle, 150);  // half of a circle of radius 103, dashed
    EXPECT_GT(onLine, 80);     // half of 200 pixels to the rim
    const Markers m = ScenarioMarkers();
    EXPECT_EQ(status()[5], kAtRest + "   VRM " + FormatRange(m.rangeNm) + "   EBL " + FormatBearing(m.bearing));
    EXPECT_NEAR(m.rangeNm, radius * 12 / 200, 1e-9);

    // The picture moves on; the markers stay where they were set.
    for (int i = 0; i < 301; ++i)
        Form1->Timer1->OnTimer(Form1->Timer1);
    const std::vector<PointerPixel> later = markerPixels();
    ASSERT_EQ(later.size(), drawn.size());
    for (size_t i = 0; i < later.size(); ++i)
        EXPECT_TRUE(later[i].x == drawn[i].x && later[i].y == drawn[i].y);

    type(Qt::Key_Escape);
    EXPECT_TRUE(markerPixels().empty());
    EXPECT_FALSE(ScenarioMarkers().set);
    EXPECT_EQ(status()[5], kAtRest);

    click(at);
    EXPECT_FALSE(markerPixels().empty());
    click({3, 3});  // off the display: the markers stay
    EXPECT_FALSE(markerPixels().empty());
    click(at, Qt::RightButton);
    EXPECT_TRUE(markerPixels().empty());
}

TEST_F(OperatorWindow, PlusAndMinusStepTheScaleAndProjectTheWorldAgain)
{
    const PointerPixel markAt{320, 200};
    click(markAt);
    const Markers before = ScenarioMarkers();
    const struct {
        char key;
        double range;
        const char* scale;
        double rings;
    } steps[] = {{'+', 24, "Range 24 nm   Rings 4 nm", 4},
                 {'-', 12, "Range 12 nm   Rings 3 nm", 3},  // the scenario's own, at its own range
                 {'-', 6, "Range 6 nm   Rings 1 nm", 1},
                 {'-', 3, "Range 3 nm   Rings 0.5 nm", 0.5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.range);
        type(s.key);
        EXPECT_EQ(ActiveScenario()->scene().projection().rangeNm(), s.range);
        EXPECT_EQ(status()[0].rfind(s.scale, 0), 0u) << status()[0];
        // The new rings are on the display at once, the sweep stopped.
        EXPECT_EQ(circleRadii(display()), ringRadii(s.rings, s.range));
        // The shore's far end, 4 nm out on 050, lies where the new scale puts
        // it in the land the video reads (off the display at 3 nm).
        const PointerPixel end = pixelAt(50, 4, s.range);
        if (s.range > 4) {
            bool land = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    land = land || ActiveScenario()->land().heightAtPage(end.x + dx, end.y + dy) > 0;
            EXPECT_TRUE(land);
        } else {
            EXPECT_FALSE(InsideDisplay(end.x, end.y));
        }
        // The markers keep their range and bearing; the circle follows the scale.
        EXPECT_EQ(ScenarioMarkers().rangeNm, before.rangeNm);
        const double r = before.rangeNm * 200 / s.range;
        for (const PointRec& p : ScenarioMarkerOverlay().circle())
            EXPECT_NEAR(std::hypot(p.x - 200.0, p.y - 200.0), r, 0.71);
        // What the display showed at the old scale is gone: only the rings
        // and scale, and the markers, are on it.
        for (int32_t y = 0; y < 400; y += 3)
            for (int32_t x = 0; x < 400; x += 3) {
                const uint32_t code = GetPixel(display(), x, y);
                ASSERT_TRUE(code == 0 || code == uint32_t(kSceneOverlayCode) || code == uint32_t(kMarkerCode))
                    << x << "," << y << ": " << code;
            }
    }
    // The old spot of the shore's end at 12 nm holds no coast at 3 nm.
    const PointerPixel old = pixelAt(50, 4, 12);
    EXPECT_EQ(GetPixel(echo(), old.x, old.y), 0u);
    // At the ends of the list the scale stays.
    for (int i = 0; i < 6; ++i)
        type('-');
    EXPECT_EQ(ActiveScenario()->scene().projection().rangeNm(), 0.25);
}

TEST_F(OperatorWindow, TheArrowKeysOrderCourseAndSpeedAndTheShipFollows)
{
    // Each press and what the helm is then ordered: a degree (ten with
    // Shift) round the compass, a knot from 0 to 40.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        double course, speedKn;
    } presses[] = {{Qt::Key_Right, Qt::NoModifier, 3, 3, 0},   {Qt::Key_Right, Qt::ShiftModifier, 1, 13, 0},
                   {Qt::Key_Left, Qt::NoModifier, 1, 12, 0},   {Qt::Key_Left, Qt::ShiftModifier, 2, 352, 0},
                   {Qt::Key_Up, Qt::NoModifier, 2, 352, 2},    {Qt::Key_Down, Qt::NoModifier, 3, 352, 0},
                   {Qt::Key_Up, Qt::ShiftModifier, 45, 352, 40}, {Qt::Key_Down, Qt::NoModifier, 1, 352, 39}};
    for (const auto& p : presses) {
        SCOPED_TRACE(testing::Message() << p.key << " x " << p.presses);
        for (int i = 0; i < p.presses; ++i)
            press(p.key, p.modifiers);
        const World::Helm helm = ActiveScenario()->scene().world().ownShipHelm();
        EXPECT_EQ(helm.orderedCourse, p.course);
        EXPECT_EQ(helm.orderedSpeedKn, p.speedKn);
        EXPECT_EQ(helm.heading, 0);  // stopped: nothing carried out yet
        char text[80];
        std::snprintf(text, sizeof text, "Hdg 000.0\u00b0\u2192%05.1f\u00b0  0.0\u2192%.1f kn", p.course, p.speedKn);
        EXPECT_EQ(status()[5], text);
    }
    // 2.02 s on: 0.17 kn faster, and to port, the short way to 352, by as
    // much as way on allows: below steerage way (4 kn) the rate of turn is
    // 30 degrees a minute x v / 4 kn, with v = a t, so the turn so far is
    // rate / 4 kn x a t^2 / 2. On course after 39.2 s (8 degrees), the
    // heading line turned with the bow.
    for (int i = 0; i < 202; ++i)
        Form1->Timer1->OnTimer(Form1->Timer1);
    const double a = 5.0 / 60, t = 2.02;
    EXPECT_NEAR(ActiveScenario()->scene().world().ownShipHelm().heading, 360 - 0.5 / 4 * a * t * t / 2, 1e-6);
    EXPECT_EQ(status()[5], "Hdg 000.0\u00b0\u2192352.0\u00b0  0.2\u219239.0 kn");
    for (int i = 0; i < 4000; ++i)
        Form1->Timer1->OnTimer(Form1->Timer1);
    EXPECT_EQ(status()[5].rfind("Hdg 352.0\u00b0\u2192352.0\u00b0  ", 0), 0u) << status()[5];
    const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
    const double slope = std::tan(352 * M_PI / 180);
    for (int y = 230; y < 380; y += 20) {
        const double x = 200 + (y - 200) * slope;
        bool found = false;
        for (int k = int(std::floor(x)) - 1; k <= int(std::ceil(x)) + 1; ++k)
            found = found || GetPixel(display, k, y) == uint32_t(kSceneOverlayCode);
        EXPECT_TRUE(found) << "row " << y;
    }
}

class Presenting : public OperatorWindow {
protected:
    Presenting() { radarExtra = "course = 60\n"; }
};

TEST_F(Presenting, OCyclesTheOrientationTTheMotionCMovesOwnShipAndXResets)
{
    // The ferry lies at 6 nm, 090 true; own ship heads 060.
    const struct {
        int key;
        const char* mode;
        double rotation;
        int32_t originX, originY;
    } steps[] = {{'o', "C Up RM", 60, 200, 200}, {'o', "H Up RM", 60, 200, 200}, {'o', "N Up RM", 0, 200, 200},
                 {'t', "N Up TM", 0, 200, 200},  {'t', "N Up RM", 0, 200, 200}};
    for (const auto& s : steps) {
        type(s.key);
        SCOPED_TRACE(s.mode);
        EXPECT_TRUE(status()[0].ends_with(std::string("   ") + s.mode)) << status()[0];
        const ScreenFrame& f = ActiveScenario()->frame();
        EXPECT_NEAR(f.rotationDeg, s.rotation, 1e-9);
        EXPECT_EQ(f.originX, s.originX);
        EXPECT_EQ(f.originY, s.originY);
        // The heading line, drawn at once, at 060 less the rotation.
        const double a = (60 - s.rotation) * M_PI / 180;
        for (int r = 30; r <= 150; r += 40) {
            bool found = false;
            const double x = 200 + r * std::sin(a), y = 200 + r * std::cos(a);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    found = found || GetPixel(display(), int(std::lround(x)) + dx, int(std::lround(y)) + dy) ==
                                         uint32_t(kSceneOverlayCode);
            EXPECT_TRUE(found) << "r " << r;
        }
    }
    // Head up: the pointer over the ferry's echo reads 090 true and 030
    // relative; where the picture shows it, 30 degrees right of the bow.
    type('o');
    type('o');
    tick(300);
    const PointerPixel ferry = pixelAt(30, 6, 12);
    moveTo(ferry);
    // Within the pixel's own half a degree at 6 nm.
    double range = 0, trueBearing = 0, relative = 0;
    ASSERT_EQ(std::sscanf(status()[2].c_str(), "%lf nm %lf\u00b0 (R %lf\u00b0)", &range, &trueBearing, &relative), 3)
        << status()[2];
    EXPECT_NEAR(trueBearing, 90, 0.5);
    EXPECT_NEAR(relative, 30, 0.5);
    EXPECT_NEAR(range, 6, 0.06);
    EXPECT_NE(status()[3].find("ferry"), std::string::npos) << status()[3];

    // c: own ship to the pointer (cut back to 0.75 of the radius), c again:
    // back to the centre.
    type('o');  // north up again
    moveTo({100, 200});
    type('c');
    EXPECT_EQ(ActiveScenario()->frame().originX, 100);
    EXPECT_EQ(ActiveScenario()->frame().originY, 200);
    EXPECT_NE(status()[0].find("Off-centre"), std::string::npos) << status()[0];
    moveTo({0, 200});
    type('c');
    EXPECT_EQ(ActiveScenario()->frame().originX, 200);
    moveTo({0, 200});
    type('c');
    EXPECT_EQ(ActiveScenario()->frame().originX, 50);

    // x in true motion puts own ship half the radius out astern: stopped,
    // it has made no way, so astern of its heading, 240 on the screen. Put
    // off to the south-west first, x puts it there again, not ahead.
    const double astern = 240 * M_PI / 180;
    type('c');
    type('t');
    type('x');
    tick(1);
    EXPECT_EQ(ScenarioPresentation().resets(), 1);
    const ScreenFrame& f = ActiveScenario()->frame();
    EXPECT_NEAR(f.originX, 200 + 100 * std::sin(astern), 1);
    EXPECT_NEAR(f.originY, 200 + 100 * std::cos(astern), 1);
    for (const PointerPixel at : {PointerPixel{120, 120}, PointerPixel{300, 310}}) {
        if (ScenarioPresentation().offCentre())
            type('c');  // back to the centre first
        moveTo(at);
        type('c');
        EXPECT_EQ(ActiveScenario()->frame().originX, at.x);
        type('x');
        tick(1);
        EXPECT_NEAR(ActiveScenario()->frame().originX, 200 + 100 * std::sin(astern), 1) << at.x;
        EXPECT_NEAR(ActiveScenario()->frame().originY, 200 + 100 * std::cos(astern), 1) << at.x;
    }
}

// Own ship under way, fast, past the anchored ferry and the coast.
class Trailing : public OperatorWindow {
protected:
    Trailing() { radarExtra = "speed_kn = 20\ntime_factor = 20\n"; }
    int trailPixels() const
    {
        int n = 0;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                const uint32_t code = GetPixel(display(), x, y);
                n += code >> 5 == 1 && (code & 31) != 0;
            }
        return n;
    }
};

TEST_F(Trailing, ECyclesTheEchoTrailsOffRelativeTrueAndTheStatusLineNamesThem)
{
    tick(600);
    EXPECT_EQ(trailPixels(), 0) << "off unless asked";
    EXPECT_EQ(status()[1].find("ET "), std::string::npos) << status()[1];
    type('e');
    EXPECT_NE(status()[1].find("Rain 0   ET R 3 min"), std::string::npos) << status()[1];
    // Still echoes seen from a moving ship trail in relative trails.
    tick(600);
    EXPECT_GE(trailPixels(), 20);
    type('e');
    EXPECT_NE(status()[1].find("Rain 0   ET T 3 min"), std::string::npos) << status()[1];
    type('e');
    EXPECT_EQ(status()[1].find("ET "), std::string::npos) << status()[1];
    // Off: the beam paints the trails over within a turn and draws no more.
    tick(300);
    EXPECT_EQ(trailPixels(), 0);
}

TEST_F(OperatorWindow, SpaceStartsAndStopsLikeTheButtonAndTheControlsStep)
{
    EXPECT_FALSE(Form1->Timer1->Enabled());
    type(' ');
    EXPECT_TRUE(Form1->Timer1->Enabled());
    bool offered = false;
    whenModal([&offered](QWidget* w) {
        offered = true;
        w->close();  // declines the snapshot
    });
    type(' ');
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_TRUE(offered);

    // Each key once, each a step of its own control alone.
    const struct {
        char key;
        OperatorControls then;
        const char* text;
    } keys[] = {{'G', {55, 0, 0}, "Gain 55  Sea 0  Rain 0"}, {'S', {55, 5, 0}, "Gain 55  Sea 5  Rain 0"},
                {'R', {55, 5, 5}, "Gain 55  Sea 5  Rain 5"}, {'g', {50, 5, 5}, "Gain 50  Sea 5  Rain 5"},
                {'s', {50, 0, 5}, "Gain 50  Sea 0  Rain 5"}, {'r', {50, 0, 0}, "Gain 50  Sea 0  Rain 0"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        type(k.key);
        EXPECT_EQ(ActiveScenario()->controls(), k.then);
        EXPECT_EQ(status()[1].substr(status()[1].find("Gain")), k.text);
    }
    for (int i = 0; i < 30; ++i)
        type('g');
    EXPECT_EQ(ActiveScenario()->controls().gain, 0);
}

class HeldRings : public OperatorWindow {
protected:
    HeldRings() { radarExtra = "rings_nm = 3\n"; }
};

TEST_F(HeldRings, EveryScaleDrawsTheRingsItsStatusLineNames)
{
    // The scenario's 3 nm hold at its 12 nm; every other scale has the
    // rings a marine radar pairs with it, the rim always.
    const auto check = [&](double range, double rings) {
        SCOPED_TRACE(range);
        EXPECT_EQ(ActiveScenario()->scene().projection().rangeNm(), range);
        EXPECT_EQ(status()[0].rfind("Range " + FormatScale(range) + "   Rings " + FormatScale(rings) + "   ", 0), 0u)
            << status()[0];
        EXPECT_EQ(circleRadii(display()), ringRadii(rings, range));
        // And so they stay on the next frames shown as the beam goes round.
        tick(3);
        while (ActiveScenario()->ticks() % 4 == 0)
            tick(1);
        EXPECT_EQ(circleRadii(display()), ringRadii(rings, range));
    };
    check(12, 3);
    const double up[][2] = {{24, 4}, {48, 8}, {96, 16}};
    for (const auto& step : up) {
        type('+');
        check(step[0], step[1]);
    }
    const double down[][2] = {{48, 8}, {24, 4}, {12, 3},     {6, 1},      {3, 0.5},
                              {1.5, 0.25}, {0.75, 0.25}, {0.5, 0.1}, {0.25, 0.05}};
    for (const auto& step : down) {
        type('-');
        check(step[0], step[1]);
    }
}

TEST_F(OperatorWindow, ZoomShowsThePagePixelForPixelAndTheReadoutFollows)
{
    const PointerPixel p{250, 120};
    moveTo(p);
    const std::string atOne = status()[2];
    ASSERT_NE(atOne, "");
    ASSERT_TRUE(placeOn("large")) << "the tests' screens are not there (QT_QPA_PLATFORM)";
    for (int zoom : {2, 3}) {
        SCOPED_TRACE(zoom);
        type('z');
        ASSERT_EQ(ScenarioZoom(), zoom);
        EXPECT_EQ(Form1->xmg->Width(), 400 * zoom);
        EXPECT_EQ(Form1->ClientHeight(), 471 + 400 * (zoom - 1) + kStatusHeight);
        EXPECT_GE(Form1->Button2->Top(), 8 + 400 * zoom);
        // The picture (and so the snapshot) stays 400 x 400.
        EXPECT_EQ(Form1->xmg->PictureWidth(), 400);
        // Every corner of the zoomed page pixel reads as that pixel.
        for (int dx : {0, zoom - 1})
            for (int dy : {0, zoom - 1}) {
                const QPoint at(p.x * zoom + dx, (399 - p.y) * zoom + dy);
                QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(image, &move);
                EXPECT_EQ(status()[2], atOne);
            }
        // The control shows the picture stretched, each pixel repeated.
        const QImage shown = image->grab().toImage();
        const uint32_t* row = Form1->xmg->PictureLine(399 - 200);
        EXPECT_EQ(shown.pixel(200 * zoom + zoom - 1, (399 - 200) * zoom) & 0xffffff, row[200] & 0xffffff);
        click(p);
        EXPECT_NEAR(ScenarioMarkers().rangeNm, ReadPixel(ActiveScenario()->scene().projection(), p.x, p.y).rangeNm, 1e-12);
    }
    type('z');
    EXPECT_EQ(ScenarioZoom(), 1);
    EXPECT_EQ(Form1->ClientHeight(), 471 + kStatusHeight);
    EXPECT_EQ(Form1->Button2->Top(), 440);
}

TEST_F(OperatorWindow, OnlyTheZoomsThatFitTheScreenAreOffered)
{
    // On a screen of 1920 x 1080, zoom 3 (1220 x 1333 and the menu bar) is
    // skipped, and the status line says so.
    ASSERT_TRUE(placeOn("hd")) << "the tests' screens are not there (QT_QPA_PLATFORM)";

    type('z');
    EXPECT_EQ(ScenarioZoom(), 2);
    EXPECT_EQ(status()[5], kAtRest);
    type('z');
    EXPECT_EQ(ScenarioZoom(), 1);
    EXPECT_EQ(Form1->ClientHeight(), 471 + kStatusHeight);
    EXPECT_EQ(status()[6], "Zoom 3 skipped: it does not fit the screen");
    // Asked for by number (--zoom 3): the largest that fits.
    SetScenarioZoom(3);
    EXPECT_EQ(ScenarioZoom(), 2);
    EXPECT_EQ(status()[6], "Zoom 3 skipped: it does not fit the screen");
    // With markers set, the note follows them.
    click({300, 200});
    EXPECT_EQ(status()[5].rfind(kAtRest + "   VRM ", 0), 0u);
    EXPECT_EQ(status()[6], "Zoom 3 skipped: it does not fit the screen");
    SetScenarioZoom(1);
    EXPECT_EQ(status()[6].find("Zoom"), std::string::npos);

    // The sizes against an available area, the window's frame and menu bar
    // counted: just enough fits, a pixel less does not.
    const int menu = 18;
    const struct {
        int zoom, width, height;
        bool fits;
    } areas[] = {{3, 1920, 1040, false}, {2, 1920, 1040, true},         {1, 800, 600, true},
                 {2, 800, 600, false},   {3, 1220, 1375 + menu, true},  {3, 1219, 1375 + menu, false},
                 {3, 1220, 1374 + menu, false}, {2, 820, 975 + menu, true}, {2, 820, 974 + menu, false}};
    for (const auto& a : areas)
        EXPECT_EQ(ZoomFits(a.zoom, a.width, a.height, 0, menu), a.fits)
            << a.zoom << " in " << a.width << " x " << a.height;
}

TEST(DesignedWindow, HasNoStatusLineAndNoNewKeys)
{
    ScratchDir dir;
    Application->CreateForm(Form1);
    Form1->Show();
    QApplication::processEvents();
    EXPECT_EQ(Form1->ClientHeight(), 471);
    EXPECT_FALSE(Form1->KeyPreview());
    for (TComponent* c : Form1->Components())
        EXPECT_EQ(dynamic_cast<TStatusBar*>(c), nullptr);
    QTest::keyClick(qtWindow(*Form1), '+');
    QTest::keyClick(qtWindow(*Form1), 'z');
    EXPECT_EQ(Form1->ClientHeight(), 471);
    EXPECT_EQ(Form1->xmg->Width(), 400);
    delete Form1;
    Form1 = nullptr;
}

// `?` and F1 show the key table over the display, whole, at every zoom;
// again, or Escape, take it away, and that Escape leaves the markers set.
// docs/keys.md carries the same rows.
TEST_F(OperatorWindow, TheKeyTableShowsOverTheDisplay)
{
    const TLabel* help = ScenarioKeyHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->Visible());
    type('?');
    ASSERT_TRUE(help->Visible());
    EXPECT_EQ(help->Caption(), KeyHelpText());
    // The whole table fits the display, which it covers from its corner.
    EXPECT_EQ(help->Left(), Form1->xmg->Left());
    EXPECT_EQ(help->Top(), Form1->xmg->Top());
    EXPECT_LE(help->TextWidth(), 400);
    EXPECT_LE(help->TextHeight(), 400);
    EXPECT_EQ(help->Width(), help->TextWidth());
    // Every row is a line of it.
    for (const KeyHelp& k : ScenarioKeys()) {
        std::string keys = k.keys;
        std::erase(keys, '`');
        EXPECT_NE(help->Caption().find(keys), std::string::npos) << keys;
    }
    type('?');
    EXPECT_FALSE(help->Visible());
    press(Qt::Key_F1);
    EXPECT_TRUE(help->Visible());
    type('z');
    ASSERT_EQ(ScenarioZoom(), 2);
    EXPECT_LE(help->TextWidth(), 800);
    EXPECT_GT(help->TextWidth(), 400);
    click({300, 300});
    ASSERT_TRUE(ScenarioMarkers().set);
    type(Qt::Key_Escape);
    EXPECT_FALSE(help->Visible());
    EXPECT_TRUE(ScenarioMarkers().set);
    type(Qt::Key_Escape);
    EXPECT_FALSE(ScenarioMarkers().set);

    std::ifstream file(fs::path(TARNSCOPE_DATA_DIR) / ".." / "docs" / "keys.md");
    std::stringstream markdown;
    markdown << file.rdbuf();
    EXPECT_EQ(markdown.str(), KeyHelpMarkdown());
}

// Every line of the status line fits it at zoom 1, measured in the label's
// own font, with the longest value each of its fields takes; the status
// texts the tracker adds too. The seven lines fit its height.
TEST_F(OperatorWindow, EveryStatusLineFitsAtZoomOne)
{
    ASSERT_EQ(ScenarioZoom(), 1);
    const TStatusBar& status = *ScenarioStatusBar();
    const int room = status.LineRoom();
    ASSERT_GT(room, 300);
    const auto widest = [&status](const std::vector<std::string>& values) {
        std::string best;
        for (const std::string& v : values)
            if (status.TextWidth(v) > status.TextWidth(best))
                best = v;
        return best;
    };
    StatusFields f;
    // Six significant digits, any range the file may give.
    f.range = widest({FormatScale(0.333333), FormatScale(3.33333), FormatScale(88.8888)});
    f.rings = f.range;
    std::vector<std::string> modes;
    for (const char* o : {"N Up", "C Up", "H Up"})
        for (const char* m : {" RM", " TM", " RM Off-centre"})
            modes.push_back(std::string(o) + m);
    f.mode = widest(modes);
    f.clock = FormatClock(999 * 3600 + 59 * 60 + 59);
    f.gain = f.sea = f.rain = 100;
    f.trails = widest({"ET T 0.5 min", "ET R 12 min", "ET T cont"});
    // A corner of the display at 96 nm, turned, far south-west.
    f.pointer = FormatRange(135.77) + "   " + FormatBearing(358.8) + " (R " + FormatBearing(358.8) + ")   " +
                FormatPosition({-88.8888, -178.8888});
    f.target = std::string(200, 'W');
    const std::string figures = ":  " + FormatRange(135.77) + "   " + FormatBearing(358.8) + "   course " +
                                FormatBearing(358.8) + "   88.8 kn";
    f.target = status.Elide(f.target, room - status.TextWidth(figures)) + figures;
    World::Helm helm{};
    helm.heading = helm.orderedCourse = 358.8;
    helm.speedKn = 88.8;
    helm.orderedSpeedKn = 38.8;
    f.ownShip = OwnShipText(helm);
    f.markers = Markers{true, 135.77, 358.8};
    f.note = widest({"Zooms 2 and 3 skipped: they do not fit the screen",
                     "gpsd at localhost:2947: cannot connect (Connection refused)",
                     "TRIAL 060.0\u00b0 12.0 kn in 1.5 min   TRACK FULL   No echo"});
    // The tracker's two lines, as its data block gives them.
    f.tracking = "TRIAL   CPA 88.88 nm  TCPA -888.8 min  CPA/TCPA  NEW TARGET  LOST";
    const std::vector<std::string> shown = lines(ComposeStatus(f));
    ASSERT_EQ(shown.size(), 7u);
    for (const std::string& line : shown)
        EXPECT_LE(status.TextWidth(line), room) << line;
    for (const std::string line : {"Track 88  135.77 nm  358.8\u00b0  course 358.8\u00b0  88.8 kn",
                                   "AIS 888888888:  135.77 nm   358.8\u00b0   COG 358.8\u00b0   SOG 88.8 kn",
                                   "TRIAL 060.0\u00b0 12.0 kn in 1.5 min", "TRACK FULL", "No echo"})
        EXPECT_LE(status.TextWidth(line), room) << line;
    const auto* label = qobject_cast<const QLabel*>(qtWidget(status));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->fontMetrics().lineSpacing() * 7 + 2 * (label->margin() + label->frameWidth()), kStatusHeight);
}
