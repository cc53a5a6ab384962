// The tracker in the scenario's window, driven with real key and mouse
// events on Qt's offscreen platform: a ship acquired from the file is drawn
// with its symbol where the display shows it, 'a' acquires the echo under
// the pointer, a click and 'n' select, the status line carries the selected
// track's data block, the CPA alarm stands in the title until 'k', 'v'
// switches the vectors, 'm' the trial manoeuvre. And the real program's
// $RATTM, $RATLL and $RAOSD under --render --nmea, field for field against the
// scene.
#include "mainform.h"
#include "qt_support.h"
#include "scenario_alarms.h"
#include "scenario_controls.h"
#include "scenario_tracking.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"
#include "track_symbols.h"

#include "gui_support.h"
#include "program_run.h"

#include <GeographicLib/Geodesic.hpp>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

const GeoPoint kRadar{50.0, -20.0};

GeoPoint direct(double bearing, double nm)
{
    GeoPoint p{};
    GeographicLib::Geodesic::WGS84().Direct(kRadar.latitude, kRadar.longitude, bearing, nm * kMetresPerNm,
                                            p.latitude, p.longitude);
    return p;
}

// Own ship at rest; a ship 3 nm north closing at 12 kn (CPA 0 in 15 min:
// inside the 20 min limit the file sets), acquired from the start; a ship
// at rest 4 nm east, not acquired.
std::string scenarioText(const std::string& extra = {})
{
    const GeoPoint closing = direct(0, 3), still = direct(90, 4);
    std::ostringstream s;
    s << std::setprecision(12) << "title = \"Tracks\"\nstart_time = \"2024-05-01T12:00:00Z\"\n"
      << "[radar]\nlatitude = " << kRadar.latitude << "\nlongitude = " << kRadar.longitude << "\nrange_nm = 6\n"
      << "[coast]\nmap = \"none\"\n[tracking]\ntcpa_limit_min = 20\n"
      << "[[target]]\nlatitude = " << closing.latitude << "\nlongitude = " << closing.longitude
      << "\ncourse = 180\nspeed_kn = 12\ntype = \"ship_500gt\"\nais = false\nacquire = true\n"
      << "[[target]]\nlatitude = " << still.latitude << "\nlongitude = " << still.longitude
      << "\ntype = \"ship_500gt\"\n" << extra;
    return s.str();
}

class TrackingWindow : public ::testing::Test {
protected:
    virtual std::string extra() const { return {}; }
    void SetUp() override
    {
        std::ofstream(dir.file("s.toml")) << scenarioText(extra());
        Application->CreateForm(Form1);
        Scenario s = ReadScenarioFile(dir.file("s.toml"));
        StartScenario(std::make_unique<Scene>(s));
        Form1->Timer1->SetEnabled(false);
        Form1->Show();
        QApplication::processEvents();
        image = qtWidget(*Form1->xmg);
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }
    QPoint pointOf(PointerPixel p) const { return {p.x, 399 - p.y}; }
    void moveTo(PointerPixel p)
    {
        const QPoint at = pointOf(p);
        QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(image, &move);
    }
    // A key as typed: to the widget with the focus, or the window.
    void type(char key)
    {
        QWidget* window = qtWindow(*Form1);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, key);
    }
    // A key without a character (an arrow), as pressed.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* window = qtWindow(*Form1);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
    }
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
            Form1->Timer1->OnTimer(Form1->Timer1);
    }
    PointerPixel pixelOf(GeoPoint p) const
    {
        const PagePoint at = ActiveScenario()->scene().projection().toPage(p);
        return {int32_t(std::lround(at.x)), int32_t(std::lround(at.y))};
    }
    std::string statusLine(int n) const
    {
        std::stringstream in(ScenarioStatusBar()->SimpleText());
        std::string line;
        for (int i = 0; i <= n; ++i)
            std::getline(in, line);
        return line;
    }
    // Symbol pixels within r of p on the display page.
    int symbolPixelsNear(PointerPixel p, int r) const
    {
        int count = 0;
        const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
        for (int y = p.y - r; y <= p.y + r; ++y)
            for (int x = p.x - r; x <= p.x + r; ++x)
                count += GetPixel(display, x, y) == uint32_t(kSymbolCode);
        return count;
    }
    double seconds() const { return ActiveScenario()->simulatedSeconds(); }
    GeoPoint target(size_t i) const { return ActiveScenario()->scene().world().targetPosition(i, seconds()); }

    ScratchDir dir;
    QWidget* image = nullptr;
};

TEST_F(TrackingWindow, KeysSymbolsStatusAndAlarms)
{
    // 70 s: the acquired ship is tracked and closing inside the limits
    // (the last tick's frame shown, with the tracks over it).
    tick(7001);
    ScenarioTracking* tracking = ActiveTracking();
    ASSERT_NE(tracking, nullptr);
    ASSERT_EQ(tracking->tracker().tracks().size(), 1u);
    const TrackReport first = tracking->tracker().tracks().front();
    EXPECT_EQ(first.status, TrackStatus::Tracking);
    // Its symbol where the display shows the ship; none at the other one.
    EXPECT_GT(symbolPixelsNear(pixelOf(target(0)), kTrackSymbolRadius + 2), 8);
    EXPECT_EQ(symbolPixelsNear(pixelOf(target(1)), kTrackSymbolRadius + 2), 0);
    // The CPA alarm stands in the title, and flashes on the display at
    // 1 Hz, until acknowledged; the bell rang for it once.
    EXPECT_NE(Form1->Caption().find("ALARM CPA/TCPA 1"), std::string::npos) << Form1->Caption();
    const TLabel* line = ScenarioAlarmLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(ScenarioAlarmStanding());
    EXPECT_EQ(line->Caption(), Form1->Caption().substr(Form1->Caption().find("ALARM")));
    EXPECT_EQ(line->Top(), Form1->xmg->Top());
    const int rings = ScenarioBellRings();
    EXPECT_GE(rings, 1);
    // Two seconds seen every quarter: four changes, give or take one.
    int changes = 0;
    bool was = line->Visible();
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(250);
        changes += line->Visible() != was;
        was = line->Visible();
    }
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 5);
    tick(100);
    EXPECT_EQ(ScenarioBellRings(), rings);
    type('k');
    EXPECT_EQ(Form1->Caption(), "Tarnscope - Tracks");
    EXPECT_FALSE(ScenarioAlarmStanding());
    EXPECT_FALSE(line->Visible());
    QTest::qWait(600);
    EXPECT_FALSE(line->Visible());

    // 'a' over the still ship acquires it and selects it; its data block
    // shows on the status line with the pointer off any echo.
    moveTo(pixelOf(target(1)));
    type('a');
    ASSERT_EQ(tracking->tracker().tracks().size(), 2u);
    const int second = SelectedTrack();
    EXPECT_NE(second, first.id);
    moveTo({30, 30});
    EXPECT_EQ(statusLine(3).rfind("Track " + std::to_string(second) + "  4.0", 0), 0u) << statusLine(3);
    // 'n' goes round the tracks; a click on a symbol selects its track.
    type('n');
    EXPECT_EQ(SelectedTrack(), first.id);
    type('n');
    EXPECT_EQ(SelectedTrack(), second);
    QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, pointOf(pixelOf(target(0))));
    EXPECT_EQ(SelectedTrack(), first.id);
    moveTo({30, 30});
    const std::string block = statusLine(3) + "\n" + statusLine(4);
    ASSERT_NE(statusLine(3).find("course "), std::string::npos) << block;
    EXPECT_NEAR(std::stod(block.substr(block.find("course ") + 7)), 180, 5) << block;
    EXPECT_EQ(statusLine(4).rfind("CPA 0.0", 0), 0u) << block;

    // 'v' switches the vectors, 'm' the trial manoeuvre on and off.
    const MotionReference vectors = TrackVectors();
    type('v');
    EXPECT_NE(TrackVectors(), vectors);
    type('m');
    EXPECT_TRUE(TrialManoeuvreOn());
    EXPECT_EQ(statusLine(4).rfind("TRIAL", 0), 0u) << statusLine(4);
    type('m');
    EXPECT_FALSE(TrialManoeuvreOn());
    EXPECT_EQ(statusLine(4).find("TRIAL"), std::string::npos);
}

TEST_F(TrackingWindow, TheTrialManoeuvreAsksAndNeverSteers)
{
    tick(7001);
    ASSERT_EQ(ActiveTracking()->tracker().tracks().size(), 1u);
    const World& world = ActiveScenario()->scene().world();
    type('n');
    moveTo({30, 30});
    const std::string before = statusLine(4);
    EXPECT_NE(before.find("CPA 0.0"), std::string::npos) << before;

    // With the trial on, the arrows and '[' ']' set the trial alone.
    type('m');
    EXPECT_EQ(TrialText(), "TRIAL 000.0\u00b0 0.0 kn in 0.0 min");
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    for (int i = 0; i < 12; ++i)
        press(Qt::Key_Up);
    for (int i = 0; i < 3; ++i)
        type(']');
    EXPECT_EQ(statusLine(4).rfind("TRIAL   CPA ", 0), 0u) << statusLine(4);
    EXPECT_EQ(statusLine(6).rfind("TRIAL 060.0\u00b0 12.0 kn in 1.5 min", 0), 0u) << statusLine(6);
    // The ship closing from ahead would pass clear of the turn to 060.
    const std::string trial = statusLine(4);
    ASSERT_NE(trial.find("CPA "), std::string::npos) << trial;
    EXPECT_GT(std::stod(trial.substr(trial.find("CPA ") + 4)), 0.3) << trial;
    tick(500);
    World::Helm helm = world.ownShipHelm();
    EXPECT_FALSE(world.ownShipSteered());
    EXPECT_EQ(helm.orderedCourse, 0);
    EXPECT_EQ(helm.orderedSpeedKn, 0);
    EXPECT_EQ(helm.heading, 0);
    // The delay runs 0 to 10 minutes in half minutes, the speed 0 to 40 kn,
    // the course round through north.
    for (int i = 0; i < 5; ++i)
        type('[');
    EXPECT_EQ(TrialText(), "TRIAL 060.0\u00b0 12.0 kn in 0.0 min");
    for (int i = 0; i < 25; ++i)
        type(']');
    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Up);
    for (int i = 0; i < 7; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(TrialText(), "TRIAL 350.0\u00b0 40.0 kn in 10.0 min");
    for (int i = 0; i < 45; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(TrialText(), "TRIAL 350.0\u00b0 0.0 kn in 10.0 min");

    // Off: nothing of it stays, and the helm is as it was.
    type('m');
    EXPECT_FALSE(TrialManoeuvreOn());
    EXPECT_EQ(TrialText(), "");
    EXPECT_EQ(statusLine(4).find("TRIAL"), std::string::npos) << statusLine(4);
    EXPECT_EQ(statusLine(6).find("TRIAL"), std::string::npos) << statusLine(6);
    EXPECT_EQ(statusLine(4).find("CPA 0.0") != std::string::npos, true) << statusLine(4);
    type(']');
    EXPECT_EQ(TrialText(), "");
    helm = world.ownShipHelm();
    EXPECT_FALSE(world.ownShipSteered());
    EXPECT_EQ(helm.orderedCourse, 0);
    // The arrows steer again, and a new trial starts from the new orders.
    press(Qt::Key_Right);
    press(Qt::Key_Up);
    EXPECT_EQ(world.ownShipHelm().orderedCourse, 1);
    EXPECT_EQ(world.ownShipHelm().orderedSpeedKn, 1);
    type('m');
    EXPECT_EQ(TrialText(), "TRIAL 001.0\u00b0 1.0 kn in 0.0 min");
    type('m');
}

// [display] bell = false: the alarm line flashes, the bell stays silent.
class QuietTrackingWindow : public TrackingWindow {
protected:
    std::string extra() const override { return "[display]\nbell = false\n"; }
};

TEST_F(QuietTrackingWindow, TheBellIsSilenced)
{
    tick(7001);
    EXPECT_TRUE(ScenarioAlarmStanding());
    EXPECT_EQ(ScenarioBellRings(), 0);
}

// [display] truth = "off": the readout names no echo's ship and gives no
// true course; over a track it gives the tracker's figures.
class TruthOffTrackingWindow : public TrackingWindow {
protected:
    std::string extra() const override { return "[display]\ntruth = \"off\"\n"; }
};

TEST_F(TruthOffTrackingWindow, TheReadoutSaysOnlyWhatTheRadarKnows)
{
    tick(7001);
    ScenarioTracking* tracking = ActiveTracking();
    ASSERT_EQ(tracking->tracker().tracks().size(), 1u);
    const TrackReport track = tracking->tracker().tracks().front();
    // The untracked ship's echo: range, bearing and position only.
    moveTo(pixelOf(target(1)));
    EXPECT_FALSE(statusLine(2).empty());
    EXPECT_EQ(statusLine(3), "");
    // The tracked one: the tracker's figures, not the scenario's.
    moveTo(pixelOf(target(0)));
    const std::string line = statusLine(3);
    EXPECT_EQ(line.rfind("Track " + std::to_string(track.id) + ":  " + FormatRange(track.rangeNm), 0), 0u) << line;
    EXPECT_NE(line.find("course " + FormatBearing(track.trueCourseDeg)), std::string::npos) << line;
    EXPECT_EQ(line.find("target"), std::string::npos) << line;
}

// 'a' takes the echo whose painted pixels lie within 3 px of the pointer,
// says "No echo" where none is, and on a tracked echo selects its track.
TEST_F(TrackingWindow, AcquireTakesTheEchoUnderThePointer)
{
    tick(1501);
    ScenarioTracking* tracking = ActiveTracking();
    ASSERT_NE(tracking, nullptr);
    ASSERT_EQ(tracking->tracker().tracks().size(), 1u);
    const int first = tracking->tracker().tracks().front().id;
    const auto text = [] { return ScenarioStatusBar()->SimpleText(); };

    // Open sea, 6 px off the still ship's echo: nothing taken, said so.
    const PointerPixel still = pixelOf(target(1));
    for (const PointerPixel off : {pixelOf(direct(225, 3)), PointerPixel{still.x, still.y + 9}}) {
        moveTo(off);
        type('a');
        EXPECT_EQ(tracking->tracker().tracks().size(), 1u);
        EXPECT_NE(text().find("No echo"), std::string::npos) << text();
    }
    // Beside the still ship's echo: it is acquired and selected, the note gone.
    moveTo({still.x + 2, still.y + 1});
    type('a');
    ASSERT_EQ(tracking->tracker().tracks().size(), 2u);
    const int second = SelectedTrack();
    EXPECT_NE(second, first);
    EXPECT_EQ(text().find("No echo"), std::string::npos) << text();
    // After a scan, 'a' on either tracked echo selects its track.
    tick(300);
    moveTo(pixelOf(target(0)));
    type('a');
    EXPECT_EQ(SelectedTrack(), first);
    moveTo(still);
    type('a');
    EXPECT_EQ(SelectedTrack(), second);
    EXPECT_EQ(tracking->tracker().tracks().size(), 2u);
}

struct Fields {
    std::vector<std::string> f;
    bool checksumOk = false;
};

Fields split(const std::string& line)
{
    Fields out;
    const size_t star = line.find('*');
    if (star == std::string::npos || line.size() < star + 3)
        return out;
    uint8_t sum = 0;
    for (size_t i = 1; i < star; ++i)
        sum ^= uint8_t(line[i]);
    out.checksumOk = std::stoi(line.substr(star + 1, 2), nullptr, 16) == sum;
    std::stringstream in(line.substr(1, star - 1));
    for (std::string field; std::getline(in, field, ',');)
        out.f.push_back(field);
    if (line[star - 1] == ',')
        out.f.emplace_back();  // an empty last field
    return out;
}

double secondsOfDay(const std::string& hhmmss)
{
    return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(2, 2)) * 60 + std::stod(hhmmss.substr(4));
}

// --render --nmea: a $RATTM and a $RATLL for each track and a $RAOSD every scan, merged in
// time order with the feed's own ship sentences, each field as the scene
// has it at the sentence's UTC time.
TEST(TrackingNmea, RenderedRunSendsTtmTllAndOsdFieldForField)
{
    ScratchDir dir;
    std::ofstream(dir.file("s.toml")) << scenarioText();
    const ProgramRun run = runProgram(dir.path(), {"--scenario", "s.toml", "--render", "6000", "--output",
                                                   "t.png", "--nmea", "out.nmea"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(dir.file("out.nmea"));
    const Scenario scenario = ReadScenarioFile(dir.file("s.toml"));
    const World world(scenario);
    const double startOfDay = 12 * 3600;
    int ttm = 0, tll = 0, osd = 0, ttmSinceOsd = 0, tllSinceOsd = 0;
    double last = -1;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const Fields s = split(line);
        ASSERT_TRUE(s.checksumOk) << line;
        if (s.f[0] == "GPRMC") {
            const double t = secondsOfDay(s.f[1]) - startOfDay;
            EXPECT_GE(t, last - 1e-9) << line;
            last = t;
        } else if (s.f[0] == "RATTM") {
            ++ttm;
            ++ttmSinceOsd;
            ASSERT_EQ(s.f.size(), 16u) << line;
            const double t = secondsOfDay(s.f[14]) - startOfDay;
            EXPECT_GE(t, last - 1e-9) << line;
            last = t;
            EXPECT_EQ(s.f[1], "01");
            EXPECT_EQ(s.f[10], "N");
            EXPECT_EQ(s.f[11], "1");
            EXPECT_TRUE(s.f[12] == "Q" || s.f[12] == "T") << line;
            EXPECT_EQ(s.f[15], "M");
            const Projection own(world.ownShipPosition(t), 6);
            const RangeBearing truth = own.rangeBearing(world.targetPosition(0, t));
            EXPECT_NEAR(std::stod(s.f[2]), truth.rangeNm, 0.03) << line;
            EXPECT_LT(std::abs(std::remainder(std::stod(s.f[3]) - truth.bearing, 360)), 0.8) << line;
            EXPECT_EQ(s.f[4], "T");
            EXPECT_EQ(s.f[7], "T");
            if (s.f[12] == "T") {
                EXPECT_NEAR(std::stod(s.f[5]), 12, 1.5) << line;
                EXPECT_LT(std::abs(std::remainder(std::stod(s.f[6]) - 180, 360)), 8) << line;
                // Head-on: CPA 0 when the range closes at 12 kn.
                EXPECT_NEAR(std::stod(s.f[8]), 0, 0.2) << line;
                EXPECT_NEAR(std::stod(s.f[9]), truth.rangeNm / 12 * 60, 1.5) << line;
            }
        } else if (s.f[0] == "RATLL") {
            ++tll;
            ++tllSinceOsd;
            ASSERT_EQ(s.f.size(), 10u) << line;
            EXPECT_EQ(s.f[1], "01");
            EXPECT_EQ(s.f[6], "1");
            const double t = secondsOfDay(s.f[7]) - startOfDay;
            EXPECT_GE(t, last - 1e-9) << line;
            const GeoPoint truth = world.targetPosition(0, t);
            ASSERT_EQ(s.f[2].size(), 9u) << line;
            ASSERT_EQ(s.f[4].size(), 10u) << line;
            const double lat = (std::stod(s.f[2].substr(0, 2)) + std::stod(s.f[2].substr(2)) / 60) *
                               (s.f[3] == "S" ? -1 : 1);
            const double lon = (std::stod(s.f[4].substr(0, 3)) + std::stod(s.f[4].substr(3)) / 60) *
                               (s.f[5] == "W" ? -1 : 1);
            // Where the plots put the track: within the radar's own errors.
            EXPECT_LT(Projection(truth, 6).rangeBearing({lat, lon}).rangeNm, 0.05) << line;
            EXPECT_TRUE(s.f[8] == "Q" || s.f[8] == "T") << line;
            EXPECT_EQ(s.f[9], "");
        } else if (s.f[0] == "RAOSD") {
            ++osd;
            EXPECT_EQ(line.rfind("$RAOSD,0.0,A,0.0,P,0.0,P,,,N*", 0), 0u) << line;
            EXPECT_EQ(ttmSinceOsd, 1) << "one TTM for the one track, each scan";
            EXPECT_EQ(tllSinceOsd, 1) << "one TLL for the one track, each scan";
            ttmSinceOsd = tllSinceOsd = 0;
        }
    }
    // 60 s of 2.56 s scans.
    EXPECT_EQ(osd, 23);
    EXPECT_EQ(ttm, osd);
    EXPECT_EQ(tll, osd);
}

}  // namespace
