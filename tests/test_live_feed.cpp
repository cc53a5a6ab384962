// gpsd in the window: with nobody listening at gpsd's address the status
// line says so while the radar runs on, and the
// line goes when the feed does; and the live display of --gpsd alone,
// through a real gpsd that gpsfake runs, goes where own ship's fixes put it
// and shows the ships where their reports put them; with the truth off the
// readout gives an AIS target's reports.
#include "ais_feed.h"
#include "mainform.h"
#include "options.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"

#include "gui_support.h"
#include "qt_support.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "ais.h"
#include "gpsfake_support.h"
#include "own_ship_sentences.h"
#include "projection.h"
#include "sweep.h"

#include <GeographicLib/Geodesic.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kSymbolCode = 191;

}  // namespace

TEST(LiveFeed, GpsdNotThereIsSaidOnTheStatusLine)
{
    ScratchDir dir;
    std::ofstream(dir.file("s.toml")) << "[radar]\nlatitude = 50\nlongitude = -20\nrange_nm = 6\n"
                                         "[coast]\nmap = \"none\"\n";
    Application->CreateForm(Form1);
    StartScenario(std::make_unique<Scene>(ReadScenarioFile(dir.file("s.toml"))));
    Form1->Timer1->SetEnabled(false);
    const uint16_t port = freePort();
    Options options;
    options.gpsd = Options::GpsdSource{"", "127.0.0.1", port};
    const std::string where = "gpsd at 127.0.0.1:" + std::to_string(port) + ": ";
    {
        AisFeed feed(options);
        std::string text;
        for (int i = 0; i < 500 && text.find(where + "cannot connect") == std::string::npos; ++i) {
            HideMarkers();
            ShowScenarioFrame();
            QApplication::processEvents();
            text = ScenarioStatusBar()->SimpleText();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The reason on the status line's last line, whole; when it tries
        // again is said on standard error, where the line has no width.
        EXPECT_NE(text.find("\n" + where + "cannot connect ("), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(")")) << text;
    }
    // The line goes with the feed.
    EXPECT_EQ(std::string(ScenarioStatusBar()->SimpleText()).find("gpsd at"), std::string::npos);
    delete Form1;
    Form1 = nullptr;
}

TEST(LiveFeed, TheLiveDisplayFollowsOwnShipAndShowsTheShipsOfARealGpsd)
{
    ScratchDir dir;
    // Own ship off Dover at 51.08 N 1.40 E; a ship 2 nm north-east of it.
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(51.08, 1.40, 45, 2 * kMetresPerNm, lat, lon);
    const GeoPoint ship{lat, lon};
    std::string log;
    for (int second = 0; second < 300; ++second) {
        log += RmcSentence({1717243200.0 + second, 51.08, 1.40, 315, 0});
        AisPositionA m;
        m.mmsi = 235000001;
        m.status = ais_status::UnderWayUsingEngine;
        m.motion.latitude = ship.latitude;
        m.motion.longitude = ship.longitude;
        m.motion.second = second % 60;
        log += AivdmSentences(EncodeAis(m), 'A', 0).at(0);
    }
    std::ofstream(dir.file("live.nmea")) << log;
    const uint16_t port = freePort();
    Gpsfake fake(dir.file("live.nmea"), port, "0.05");
    if (!fake.started())
        GTEST_SKIP() << "gpsfake (package gpsd-clients) could not be started";

    Scenario scenario = LiveGpsdScenario();
    scenario.coast.kind = CoastKind::None;  // the sea alone: the symbol's pixels are all there is to count
    Application->CreateForm(Form1);
    StartScenario(std::make_unique<Scene>(scenario));
    Form1->Timer1->SetEnabled(false);
    Options options;
    options.gpsd = Options::GpsdSource{"", "127.0.0.1", port};
    {
        AisFeed feed(options);
        const auto near = [](GeoPoint a, GeoPoint b) {
            double metres = 0;
            GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, metres);
            return metres;
        };
        const auto symbolPixels = [&] {
            const PagePoint at = ActiveScenario()->scene().projection().toPage(ship);
            const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
            int n = 0;
            for (int y = int(at.y) - 8; y <= int(at.y) + 8; ++y)
                for (int x = int(at.x) - 8; x <= int(at.x) + 8; ++x)
                    n += GetPixel(display, x, y) == uint32_t(kSymbolCode);
            return n;
        };
        const auto start = std::chrono::steady_clock::now();
        bool done = false;
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            if (!fake.running())
                GTEST_SKIP() << "gpsfake ended at once: it cannot run here (it needs gpsd and a pseudo-terminal)";
            for (int i = 0; i < 10; ++i)
                Form1->Timer1->OnTimer(Form1->Timer1);
            QApplication::processEvents();
            done = near(ActiveScenario()->scene().projection().centre(), {51.08, 1.40}) < 50 && symbolPixels() >= 8;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(done) << ScenarioStatusBar()->SimpleText();
        EXPECT_LT(near(ActiveScenario()->scene().world().ownShipPosition(ActiveScenario()->simulatedSeconds()),
                       {51.08, 1.40}),
                  1);
        EXPECT_NEAR(ActiveScenario()->scene().world().ownShipHelm().heading, 315, 1e-9);
        EXPECT_GE(symbolPixels(), 8);
        EXPECT_NE(std::string(ScenarioStatusBar()->SimpleText()).find(": connected"), std::string::npos);
    }
    delete Form1;
    Form1 = nullptr;
}

// [display] truth = "off": over an AIS target's symbol the readout gives
// what its reports say (and no ship's name from the scenario's truth).
TEST(LiveFeed, WithTheTruthOffTheReadoutGivesTheAisReport)
{
    ScratchDir dir;
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(51.08, 1.40, 45, 2 * kMetresPerNm, lat, lon);
    std::string log;
    for (int second = 0; second < 20; ++second) {
        log += RmcSentence({1717243200.0 + second, 51.08, 1.40, 315, 0});
        AisPositionA m;
        m.mmsi = 235000001;
        m.status = ais_status::UnderWayUsingEngine;
        m.motion.latitude = lat;
        m.motion.longitude = lon;
        m.motion.course = 123.4;
        m.motion.speedKn = 9.5;
        m.motion.second = second % 60;
        log += AivdmSentences(EncodeAis(m), 'A', 0).at(0);
    }
    std::ofstream(dir.file("log.nmea")) << log;
    std::ofstream(dir.file("s.toml")) << "[radar]\nlatitude = 51.08\nlongitude = 1.40\nrange_nm = 6\n"
                                         "[coast]\nmap = \"none\"\n[display]\ntruth = \"off\"\n";
    Application->CreateForm(Form1);
    StartScenario(std::make_unique<Scene>(ReadScenarioFile(dir.file("s.toml"))));
    Form1->Timer1->SetEnabled(false);
    Options options;
    options.replayFile = dir.file("log.nmea");
    {
        AisFeed feed(options);
        for (int i = 0; i < 500; ++i)
            Form1->Timer1->OnTimer(Form1->Timer1);
        const PagePoint at = ActiveScenario()->scene().projection().toPage({lat, lon});
        QWidget* image = qtWidget(*Form1->xmg);
        const QPoint point(int(std::lround(at.x)), 399 - int(std::lround(at.y)));
        QMouseEvent move(QEvent::MouseMove, point, image->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(image, &move);
        std::stringstream text(ScenarioStatusBar()->SimpleText());
        std::string line;
        for (int i = 0; i < 4; ++i)
            std::getline(text, line);
        EXPECT_EQ(line, "AIS 235000001:  2.00 nm   045.0\u00b0   COG 123.4\u00b0   SOG 9.5 kn");
    }
    delete Form1;
    Form1 = nullptr;
}
