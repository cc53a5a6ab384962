// Echo trails on the real sweep: a moving ship trails behind and not ahead,
// the trail dims towards its end and ends trail_min behind the ship (or
// reaches back to the start when continuous), true trails keep a still
// target free of trails while own ship moves where relative ones trail it,
// and off draws not one pixel more than the sweep alone.
#include "echo_trails.h"
#include "presentation.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include "scenario_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr GeoPoint kRadar{51.0, 1.5};
constexpr double kRangeNm = 3;
constexpr double kMetresPerPixel = kRangeNm * 1852 / 200;

// A ship of 5000 gt 1.2 nm east of the radar (40 pixels north of it when
// moving), strong enough to stand out at a low gain that keeps the
// receiver's noise off the display; the beam turns every 2.56 s, the world
// 5 times faster (12.8 simulated seconds a turn); an afterglow of 2.5 s,
// which dims the echoes between the beam's passes but not the trails, unless
// told otherwise.
Scenario base(double targetSpeedKn, double ownSpeedKn, EchoTrailMode mode, double trailMin,
              std::optional<double> afterglowS = 2.5)
{
    Scenario s;
    s.radar.afterglowS = afterglowS;
    s.radar.latitude = kRadar.latitude;
    s.radar.longitude = kRadar.longitude;
    s.radar.rangeNm = kRangeNm;
    s.radar.ringsGiven = true;
    s.radar.ringsNm = 0;
    s.radar.speedKn = ownSpeedKn;
    s.radar.timeFactor = 5;
    s.radar.gain = 10;
    s.coast.kind = CoastKind::None;
    TargetSettings ship;
    const GeoPoint at = direct(kRadar, 90, 1.2 * 1852);
    ship.latitude = at.latitude;
    ship.longitude = at.longitude;
    ship.course = 0;  // north, up the screen
    ship.speedKn = targetSpeedKn;
    ship.type = "ship_5000gt";
    ship.lengthM = 60;
    s.targets.push_back(ship);
    s.tracking.echoTrails = mode;
    s.tracking.trailMin = trailMin;
    return s;
}

struct TrailRun {
    std::unique_ptr<ScenarioSweep> sweep;
    std::optional<EchoTrails> trails;
    Presentation presentation;
    Page echo, display;

    explicit TrailRun(const Scenario& s, bool attach = true)
        : sweep(std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s)))
    {
        if (attach) {
            trails.emplace(s.tracking.echoTrails, s.tracking.trailMin, s.radar.rotationS * s.radar.timeFactor);
            trails->attach(*sweep);
        }
        sweep->start(echo.rows);
    }
    // With the scenario's [display] presentation, as the window has it.
    void present()
    {
        presentation = Presentation(sweep->scene().scenario().display, sweep->scene().world().ownShipHelm());
        sweep->setFrameSource([this](const World& w, const Projection& v, double) { return presentation.update(w, v); });
        sweep->refreshFrame(echo.rows);
    }
    void until(double seconds)
    {
        while (sweep->simulatedSeconds() < seconds)
            sweep->tick(echo.rows, display.rows);
    }
    // The target's pixel on the screen now.
    PagePoint target() const
    {
        const Scene& scene = sweep->scene();
        return scene.frame().toScreen(scene.projection().toPage(scene.world().targetPosition(0, sweep->simulatedSeconds())));
    }
    static bool trail(int32_t code) { return code >> 5 == EchoTrails::kClass && (code & 31) != 0; }
    // The trail pixels on the display within a corridor of half-width
    // `half` about column x.
    std::vector<std::pair<int, int>> trailPixels(double x, int half) const
    {
        std::vector<std::pair<int, int>> at;
        for (int y = 0; y < 400; ++y)
            for (int px = int(x) - half; px <= int(x) + half; ++px)
                if (trail(display.at(px, y)))
                    at.push_back({px, y});
        return at;
    }
};

}  // namespace

TEST(EchoTrails, AMovingShipTrailsBehindItsEchoAndNotAheadDimmingToTheEnd)
{
    // 20 kn north: 10.3 m/s, 132 m (4.8 pixels) a turn. After 240 s the ship
    // has gone 2470 m (89 pixels); a trail of 1 minute is 22 pixels long.
    // Held, the trail dims by its life alone, turn by turn, as it does
    // under a fading afterglow.
    for (const std::optional<double> afterglow : {std::optional<double>(2.5), std::optional<double>()}) {
        SCOPED_TRACE(afterglow ? "afterglow 2.5 s" : "hold");
        TrailRun run(base(20, 0, EchoTrailMode::Relative, 1, afterglow));
        run.until(240);
        const PagePoint now = run.target();
        const double perSecond = 20 * kMetresPerSecondPerKnot / kMetresPerPixel;
        const auto pixels = run.trailPixels(now.x, 20);
        ASSERT_GE(pixels.size(), 20u);
        int nearSum = 0, nearCount = 0, farSum = 0, farCount = 0;
        for (auto [x, y] : pixels) {
            // Behind the ship's bow and no further back than a minute and a turn.
            EXPECT_LT(y, now.y + 3) << x << "," << y;
            EXPECT_GT(y, now.y - perSecond * (60 + 2 * 12.8) - 3) << x << "," << y;
            // At the level its life gives, whenever the beam last passed: the
            // afterglow has not dimmed it.
            EXPECT_EQ(run.display.at(x, y), EchoTrails::code(run.trails->life(x, y))) << x << "," << y;
            const int level = run.display.at(x, y) & 31;
            if (y > now.y - perSecond * 30) {
                nearSum += level;
                ++nearCount;
            } else {
                farSum += level;
                ++farCount;
            }
        }
        // It reaches back most of the minute, and dims on the way.
        ASSERT_GT(farCount, 0);
        ASSERT_GT(nearCount, 0);
        EXPECT_GT(double(nearSum) / nearCount, double(farSum) / farCount + 2);
        const int lowest = std::min_element(pixels.begin(), pixels.end(), [](auto a, auto b) { return a.second < b.second; })->second;
        EXPECT_LT(lowest, now.y - perSecond * (60 - 2 * 12.8));
        // The store agrees: the life where the ship started is spent.
        const PagePoint start = run.sweep->scene().projection().toPage(direct(kRadar, 90, 1.2 * 1852));
        EXPECT_EQ(run.trails->life(int(std::lround(start.x)), int(std::lround(start.y))), 0);
    }
}

TEST(EchoTrails, ContinuousTrailsReachBackToTheStart)
{
    TrailRun run(base(20, 0, EchoTrailMode::Relative, 0));
    run.until(240);
    const PagePoint now = run.target();
    const PagePoint start = run.sweep->scene().projection().toPage(direct(kRadar, 90, 1.2 * 1852));
    const auto pixels = run.trailPixels(now.x, 20);
    ASSERT_FALSE(pixels.empty());
    const int lowest = std::min_element(pixels.begin(), pixels.end(), [](auto a, auto b) { return a.second < b.second; })->second;
    EXPECT_LT(lowest, start.y + 3);
    // Cycling the mode clears them: the store is empty at once.
    run.trails->cycleMode();
    EXPECT_EQ(run.trails->mode(), EchoTrailMode::True);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(run.trails->life(x, y), 0);
}

TEST(EchoTrails, AStillTargetTrailsOnlyRelativeWhileOwnShipMoves)
{
    // Own ship 20 kn north, the target anchored. In relative motion the
    // target moves south on the screen, 4.8 pixels a turn, 67 pixels in
    // 180 s; in true motion it stays and own ship moves north as far.
    // Either way a relative trail lies north of the echo, a true one nowhere.
    const struct {
        EchoTrailMode mode;
        MotionReference motion;
        bool trails;
    } cases[] = {{EchoTrailMode::Relative, MotionReference::Relative, true},
                 {EchoTrailMode::True, MotionReference::Relative, false},
                 {EchoTrailMode::Relative, MotionReference::True, true},
                 {EchoTrailMode::True, MotionReference::True, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "trails " << int(c.mode) << ", motion " << int(c.motion));
        Scenario s = base(0, 20, c.mode, 1);
        s.display.motion = c.motion;
        TrailRun run(s);
        run.present();
        run.until(180);
        const PagePoint now = run.target();
        const ScreenFrame& frame = run.sweep->frame();
        ASSERT_GT(frame.originY - now.y, 60) << "own ship has moved north of the target";
        int above = 0;
        // Above the echo (north of it on the screen), where a relative trail
        // lies; the echo's own fluctuation may leave a pixel or two beside it.
        for (auto [x, y] : run.trailPixels(now.x, 20))
            above += y > now.y + 6;
        if (c.trails)
            EXPECT_GE(above, 10);
        else
            EXPECT_EQ(above, 0);
    }
}

TEST(EchoTrails, OffDrawsExactlyWhatTheSweepDrawsWithout)
{
    TrailRun off(base(20, 20, EchoTrailMode::Off, 1));
    TrailRun plain(base(20, 20, EchoTrailMode::Off, 1), false);
    off.until(120);
    plain.until(120);
    EXPECT_EQ(off.display.bytes, plain.display.bytes);
    for (uint8_t code : off.display.bytes)
        ASSERT_FALSE(TrailRun::trail(code));
}

TEST(EchoTrails, TheScenarioKeyNamesTheMode)
{
    const std::string head = "[radar]\nlatitude = 51\nlongitude = 1.5\n[coast]\nmap = \"none\"\n";
    EXPECT_EQ(ParseScenario(head, "e.toml").tracking.echoTrails, EchoTrailMode::Off);
    const struct {
        const char* value;
        EchoTrailMode mode;
    } cases[] = {{"off", EchoTrailMode::Off}, {"relative", EchoTrailMode::Relative}, {"true", EchoTrailMode::True}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseScenario(head + "[tracking]\necho_trails = \"" + c.value + "\"\n", "e.toml").tracking.echoTrails,
                  c.mode);
    for (const char* bad : {"\"on\"", "true", "1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseScenario(head + "[tracking]\necho_trails = " + bad + "\n", "e.toml"), ScenarioError);
    }
    try {
        ParseScenario(head + "[tracking]\necho_trails = \"on\"\n", "e.toml");
    } catch (const ScenarioError& e) {
        EXPECT_STREQ(e.what(), "e.toml:7:15: echo_trails must be \"off\", \"relative\" or \"true\" (got \"on\")");
    }
}
