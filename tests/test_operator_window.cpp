// The operator's controls in the window, driven with real mouse and key
// events on Qt's offscreen platform: the status line for a named ship, open
// sea and off the display; markers set with a click where the page shows
// them; the range scale stepped with + and -, the coast projected again;
// Escape, right click, Space, the gain, sea and rain keys and the zoom. The
// designed window without a scenario gets none of it.
#include "mainform.h"
#include "qt_support.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"

#include "gui_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const GeoPoint kRadar{50.95, 1.45};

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
    while (out.size() < 4)
        out.emplace_back();
    return out;
}

class OperatorWindow : public ::testing::Test {
protected:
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
            << "\nrange_nm = 12\n[coast]\nmap = \"shore.geojson\"\n"
            << "[[target]]\nname = \"ferry\"\nlatitude = " << ferry.latitude << "\nlongitude = "
            << ferry.longitude << "\ncourse = 45\nspeed_kn = 0\nlength_m = 150\n"
            << "[[target]]\nlatitude = " << other.latitude << "\nlongitude = " << other.longitude
            << "\n";
        Application->CreateForm(Form1);
        Scenario s = ReadScenarioFile(dir.file("s.toml"));
        StartScenario(std::make_unique<Scene>(s, LoadCoast(s)));
        Form1->Show();
        QApplication::processEvents();
        image = qtWidget(*Form1->xmg);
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
    std::vector<std::string> status() const { return lines(ScenarioStatusBar()->SimpleText()); }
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
};

}  // namespace

TEST_F(OperatorWindow, StatusLineOverAShipOpenSeaAndOffTheDisplay)
{
    // The window grew by the status line alone.
    EXPECT_EQ(Form1->ClientWidth(), 420);
    EXPECT_EQ(Form1->ClientHeight(), 471 + kStatusHeight);
    EXPECT_EQ(Form1->Button2->Top(), 440);
    EXPECT_EQ(Form1->xmg->Left(), 8);
    EXPECT_EQ(status()[0], "Range 12 nm   Rings 3 nm   00:00:00   Gain 50  Sea 0  Rain 0");
    EXPECT_EQ(status()[1], "");

    const Scene::Echo ferry = ActiveScenario()->scene().echo(0);
    ASSERT_TRUE(ferry.shown);
    moveTo({ferry.x0, ferry.y0});
    EXPECT_EQ(status()[2], "ferry:  6.00 nm   090.0\u00b0   course 045.0\u00b0   0.0 kn");
    const Scene::Echo other = ActiveScenario()->scene().echo(1);
    moveTo({other.x0 + other.size - 1, other.y0 + other.size - 1});
    EXPECT_EQ(status()[2].rfind("target 2:  8.00 nm   200.0\u00b0", 0), 0u) << status()[2];

    // Open sea due north at 6 nm: 100 pixels up. The position is where the
    // geodesic from the radar ends.
    moveTo({200, 300});
    EXPECT_EQ(status()[1], "6.00 nm   000.0\u00b0   " + FormatPosition(direct(0, 6)));
    EXPECT_EQ(status()[2], "");

    // Off the display, and off the control: blank.
    moveTo({3, 3});
    EXPECT_EQ(status()[1], "");
    moveTo({200, 300});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(image, &leave);
    EXPECT_EQ(status()[1], "");

    // The clock runs with the sweep.
    for (int i = 0; i < 250; ++i)
        Form1->Timer1->OnTimer(Form1->Timer1);
    EXPECT_NE(status()[0].find("00:00:02"), std::string::npos) << status()[0];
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
    EXPECT_EQ(status()[3], "VRM " + FormatRange(m.rangeNm) + "   EBL " + FormatBearing(m.bearing));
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
    EXPECT_EQ(status()[3], "");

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
    } steps[] = {{'+', 24, "Range 24 nm   Rings 6 nm"},
                 {'-', 12, "Range 12 nm   Rings 3 nm"},
                 {'-', 6, "Range 6 nm   Rings 1.5 nm"},
                 {'-', 3, "Range 3 nm   Rings 0.75 nm"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.range);
        type(s.key);
        EXPECT_EQ(ActiveScenario()->scene().projection().rangeNm(), s.range);
        EXPECT_EQ(status()[0].rfind(s.scale, 0), 0u) << status()[0];
        // The shore's far end, 4 nm out on 050, lies where the new scale puts
        // it (off the display at 3 nm).
        const PointerPixel end = pixelAt(50, 4, s.range);
        if (s.range > 4)
            EXPECT_EQ(GetPixel(echo(), end.x, end.y), uint32_t(kSceneCoastCode));
        else
            EXPECT_FALSE(InsideDisplay(end.x, end.y));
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

    for (char key : {'G', 'G', 'g', 'S', 'R', 'R', 'R', 'r'})
        type(key);
    EXPECT_EQ(status()[0].substr(status()[0].find("Gain")), "Gain 55  Sea 5  Rain 10");
    EXPECT_EQ(ActiveScenario()->controls(), (OperatorControls{55, 5, 10}));
    for (int i = 0; i < 30; ++i)
        type('g');
    EXPECT_EQ(ActiveScenario()->controls().gain, 0);
}

TEST_F(OperatorWindow, ZoomShowsThePagePixelForPixelAndTheReadoutFollows)
{
    const PointerPixel p{250, 120};
    moveTo(p);
    const std::string atOne = status()[1];
    ASSERT_NE(atOne, "");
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
                EXPECT_EQ(status()[1], atOne);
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
