// The sweep tick and the moving target, driven in-process on the real window.
#include "mainform.h"
#include "simulation.h"

#include "gui_support.h"
#include "qt_support.h"

#include <QEventLoop>
#include <QMenu>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr int kSweepTicks = 181;  // counters 10 to 190

class Sweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(TARNSCOPE_DATA_DIR "/fade2.pal", dir.file("fade2.pal"));
        Application->CreateForm(Form1);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }

    const RowTable& echo() const { return Form1->xmg->FRowTables[kEchoPage]; }
    const RowTable& display() const { return Form1->xmg->FRowTables[kDisplayPage]; }
    uint32_t at(const RowTable& page, int x, int y) const { return GetPixel(page, x, y); }
    // The colour the palette gives a code, as the picture stores it.
    uint32_t colourOf(uint32_t code) const
    {
        const uint8_t* e = Form1->xmg->FRawPalette + 4 * code;
        return (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
    }
    uint32_t shown(int x, int y) const { return Form1->xmg->Canvas()->PixelRGB(x, 399 - y); }
    void tick() { Form1->Timer1Timer(Form1->Timer1); }

    // Fills the echo page with a map-like pattern of coastline codes, none of
    // them the target's, and puts the target back on it.
    void plantMap()
    {
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                PutPixel(echo(), x, y, (x * 7 + y * 3) % 5 == 0 ? kCoastCode : 0);
        PutPixel(echo(), 102, 250, kCoastCode - 3);  // shared by the first two blocks
        before = pageBytes(echo());
        PlaceTarget();
    }
    std::vector<uint8_t> pageBytes(const RowTable& page) const
    {
        return std::vector<uint8_t>(page[0], page[0] + 400 * 400);
    }

    ScratchDir dir;
    std::vector<uint8_t> before;  // the echo page before the target was placed
};

void expectTargetAt(const RowTable& echo, int tx, int ty)
{
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            EXPECT_EQ(GetPixel(echo, tx + dx, ty + dy), uint32_t(kTargetCode)) << tx + dx << "," << ty + dy;
}

}  // namespace

// ---------------------------------------------------------------------------
// The target

TEST_F(Sweep, TargetStandsOnTheEchoPageFromStartUp)
{
    expectTargetAt(echo(), 100, 250);
    for (uint8_t b : SavedPatch)
        EXPECT_EQ(b, 0) << "the empty map's pixels are saved";
    int targetPixels = 0;
    for (uint8_t b : pageBytes(echo()))
        targetPixels += b == kTargetCode;
    EXPECT_EQ(targetPixels, 9);
}

TEST_F(Sweep, PlacingSavesThePatchInRowOrder)
{
    for (int i = 0; i < 9; ++i)
        PutPixel(echo(), 100 + i % 3, 250 + i / 3, 10 + i);
    PlaceTarget();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(SavedPatch[i], 10 + i) << "byte " << i;
    expectTargetAt(echo(), 100, 250);
}

TEST_F(Sweep, FirstSweepMovesTheTargetOnceAtItsEnd)
{
    plantMap();
    for (int i = 0; i < kSweepTicks - 1; ++i)
        tick();
    EXPECT_EQ(SweepCounter, 190);
    EXPECT_EQ(TargetX, 100);
    tick();
    EXPECT_EQ(SweepCounter, 10);
    EXPECT_EQ(TargetX, 102);
    EXPECT_EQ(TargetY, 248);
    EXPECT_EQ(PrevTargetX, 100);
    EXPECT_EQ(PrevTargetY, 250);
    expectTargetAt(echo(), 102, 248);
    // The old block shows the map again, except where the new block lies.
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
            if (!(dx == 2 && dy == 0)) {
                EXPECT_EQ(at(echo(), 100 + dx, 250 + dy), before[(250 + dy) * 400 + 100 + dx]);
            }
    // The shared pixel's map value went back before the new patch was read.
    EXPECT_EQ(SavedPatch[6], kCoastCode - 3);
}

TEST_F(Sweep, TargetWalksItsPathOfSeventySixAndLeavesThePageAsItWas)
{
    struct Case {
        const char* page;
        bool map;
    };
    for (const Case c : {Case{"empty", false}, Case{"map", true}}) {
        SCOPED_TRACE(c.page);
        TargetX = PrevTargetX = 100;
        TargetY = PrevTargetY = 250;
        if (c.map) {
            plantMap();
        } else {
            std::fill_n(echo()[0], 400 * 400, 0);
            before = pageBytes(echo());
            PlaceTarget();
        }
        for (int n = 1; n <= 76; ++n) {
            StepTarget();
            MoveTarget();
            const int expectX = n < 76 ? 100 + 2 * n : 100, expectY = n < 76 ? 250 - 2 * n : 250;
            ASSERT_EQ(TargetX, expectX) << "step " << n;
            ASSERT_EQ(TargetY, expectY) << "step " << n;
        }
        EXPECT_EQ(PrevTargetX, 250);
        EXPECT_EQ(PrevTargetY, 100);
        // Every pixel the path crossed holds its map value again; only the
        // target's own block differs, and its patch holds what lies under it.
        const std::vector<uint8_t> after = pageBytes(echo());
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                const bool underTarget = x >= 100 && x <= 102 && y >= 250 && y <= 252;
                const size_t i = size_t(y) * 400 + size_t(x);
                if (underTarget) {
                    ASSERT_EQ(SavedPatch[(x - 100) + 3 * (y - 250)], before[i]);
                } else {
                    ASSERT_EQ(after[i], before[i]) << x << "," << y;
                }
            }
    }
}

// ---------------------------------------------------------------------------
// The tick

TEST_F(Sweep, OneSweepHasTheDesignedRhythm)
{
    plantMap();
    // What each tick did, read off its effects: a sentinel pixel far outside
    // the rings tells a fade, a marker pixel of alternating class tells a
    // screen update, a posted call tells event processing.
    struct Tick {
        int counter;
        bool faded, shown, events, moved;
    };
    std::vector<Tick> ticks;
    for (int i = 0; i < kSweepTicks; ++i) {
        const int counter = SweepCounter;
        const int tx = TargetX;
        // The marker's colour, faded or not, differs from the one on the screen.
        const uint32_t shownBefore = shown(1, 0);
        const int marker = colourOf(0x3F) != shownBefore && colourOf(0x3E) != shownBefore ? 0x3F : 0xFF;
        PutPixel(display(), 0, 0, 0x1F);
        PutPixel(display(), 1, 0, marker);
        bool events = false;
        QTimer::singleShot(0, [&events] { events = true; });
        tick();
        const bool faded = at(display(), 0, 0) == 0x1E;
        const bool drawn = shown(1, 0) != shownBefore;
        if (drawn) {
            EXPECT_EQ(shown(1, 0), colourOf(at(display(), 1, 0)));
        }
        ticks.push_back({counter, faded, drawn, events, TargetX != tx});
        QCoreApplication::processEvents();
    }
    int fades = 0, updates = 0, moves = 0;
    for (const Tick& t : ticks) {
        fades += t.faded;
        updates += t.shown;
        moves += t.moved;
        EXPECT_EQ(t.shown, t.events) << "events are processed exactly when a frame is shown, counter " << t.counter;
    }
    EXPECT_EQ(fades, 22);
    EXPECT_EQ(updates, 136);
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(ticks.back().moved);
    EXPECT_EQ(ticks.back().counter, 190);

    struct Expect {
        int counter;
        bool faded, shown;
    };
    for (const Expect e : {Expect{10, false, true}, {11, false, true}, {12, false, false},
                           {16, true, false}, {17, false, true}, {184, true, false}, {190, false, true}}) {
        const Tick& t = ticks[size_t(e.counter - 10)];
        EXPECT_EQ(t.counter, e.counter);
        EXPECT_EQ(t.faded, e.faded) << "counter " << e.counter;
        EXPECT_EQ(t.shown, e.shown) << "counter " << e.counter;
    }
}

TEST_F(Sweep, FirstTickDrawsRingRevealAndOverlay)
{
    plantMap();
    tick();
    EXPECT_EQ(SweepCounter, 11);
    // Row 200 and column 200, each read outward from both ends: the overlay's
    // axis pieces 5..185 and 215..395, the pulse ring's band at radius 13
    // (12..14 from the centre), the reveal's band at radius 10 copied from the
    // echo page, nothing else.
    const RowTable& d = display();
    for (int i = 0; i < 400; ++i) {
        const int off = i < 200 ? 200 - i : i - 200;
        uint32_t expectRow, expectCol;
        if ((i >= 5 && i <= 185) || (i >= 215 && i <= 395)) {
            expectRow = expectCol = kOverlayCode;
        } else if (off >= 12 && off <= 14) {
            expectRow = expectCol = kPulseCode;
        } else if (off >= 9 && off <= 11) {
            expectRow = before[200 * 400 + i];
            expectCol = before[i * 400 + 200];
        } else {
            expectRow = expectCol = 0;
        }
        EXPECT_EQ(at(d, i, 200), expectRow) << "row 200, x " << i;
        EXPECT_EQ(at(d, 200, i), expectCol) << "column 200, y " << i;
    }
    // The screen shows exactly the display page through its palette.
    for (auto [x, y] : {std::pair{0, 0}, {5, 200}, {187, 200}, {200, 395}, {213, 200}, {399, 399}})
        EXPECT_EQ(shown(x, y), colourOf(at(d, x, y))) << x << "," << y;
}

// The fade comes last in its tick: what the tick itself drew (the band it
// revealed and the pulse ring ahead of it) is already one step down when the
// frame is done. Row 200 east of the centre, where no overlay is drawn on a
// fade tick.
TEST_F(Sweep, AFadeTickFadesTheBandsItDrewItself)
{
    plantMap();
    const auto fadedOnce = [](uint32_t code) { return (code & 31) != 0 ? code - 1 : code; };
    int fadeTicks = 0, coast = 0;
    for (int i = 0; i < kSweepTicks - 1; ++i) {
        const int counter = SweepCounter;
        tick();
        if (counter % 8 != 0)
            continue;
        ++fadeTicks;
        SCOPED_TRACE(counter);
        for (int off = counter - 1; off <= counter + 1; ++off) {
            const uint32_t echoed = at(echo(), 200 + off, 200);
            coast += echoed != 0;
            EXPECT_EQ(at(display(), 200 + off, 200), fadedOnce(echoed)) << "revealed band, offset " << off;
        }
        // The pulse ring, three pixels ahead, trailing band included.
        for (int off = counter + 2; off <= counter + 4; ++off)
            EXPECT_EQ(at(display(), 200 + off, 200), uint32_t(kPulseCode - 1)) << "pulse ring, offset " << off;
    }
    EXPECT_EQ(fadeTicks, 22);
    EXPECT_GT(coast, 5) << "the bands held echoes that show a fade";
}

TEST_F(Sweep, TickMarksStandOnAllFourHalfAxes)
{
    tick();
    const RowTable& d = display();
    for (int dist : {35, 55, 95, 115, 155, 175}) {
        for (int across = 196; across <= 204; ++across) {
            EXPECT_EQ(at(d, 200 + dist, across), uint32_t(kOverlayCode)) << "east " << dist;
            EXPECT_EQ(at(d, 200 - dist, across), uint32_t(kOverlayCode)) << "west " << dist;
            EXPECT_EQ(at(d, across, 200 + dist), uint32_t(kOverlayCode)) << "north " << dist;
            EXPECT_EQ(at(d, across, 200 - dist), uint32_t(kOverlayCode)) << "south " << dist;
        }
        // A mark is 9 pixels across and no wider.
        for (int outside : {195, 205}) {
            EXPECT_EQ(at(d, 200 + dist, outside), 0u);
            EXPECT_EQ(at(d, outside, 200 - dist), 0u);
        }
    }
    // Halfway between marks the axes carry nothing across.
    for (int dist : {45, 85, 125, 165})
        EXPECT_EQ(at(d, 200 + dist, 203), 0u);
}

TEST_F(Sweep, RevealedEchoesFadeWithinTheirClass)
{
    // A coastline pixel off the axes and rings, and a pixel of the target:
    // after the ring's last copy of each, every fade takes one step off its
    // brightness and none touches its class.
    PutPixel(echo(), 230, 230, kCoastCode);
    struct Watch {
        int x, y;
        uint32_t code;
        int fadesSinceReveal = -1;
    };
    std::array<Watch, 2> watched{Watch{230, 230, uint32_t(kCoastCode)}, Watch{101, 251, uint32_t(kTargetCode)}};
    for (int i = 0; i < kSweepTicks - 1; ++i) {
        PutPixel(display(), 0, 0, 0x1F);  // fade sentinel, out of the rings' reach
        tick();
        const bool faded = at(display(), 0, 0) == 0x1E;
        for (Watch& w : watched) {
            if (at(display(), w.x, w.y) == w.code)
                w.fadesSinceReveal = 0;
            else if (faded && w.fadesSinceReveal >= 0)
                ++w.fadesSinceReveal;
        }
    }
    for (const Watch& w : watched) {
        SCOPED_TRACE(w.code);
        ASSERT_GT(w.fadesSinceReveal, 5) << "revealed early enough to fade several times";
        const uint32_t now = at(display(), w.x, w.y);
        EXPECT_EQ(now >> 5, w.code >> 5);
        EXPECT_EQ(now & 31, (w.code & 31) - uint32_t(w.fadesSinceReveal));
    }
}

TEST_F(Sweep, StopAndStartContinueFromTheSameRadius)
{
    for (int i = 0; i < 40; ++i)
        tick();
    const int counter = SweepCounter;
    const int tx = TargetX, ty = TargetY;
    const std::vector<uint8_t> displayBefore = pageBytes(display());
    const std::vector<uint8_t> echoBefore = pageBytes(echo());

    Form1->Button2Click(Form1->Button2);  // start
    ASSERT_TRUE(Form1->Timer1->Enabled());
    whenModal([](QWidget* w) { w->close(); });  // decline the snapshot offer
    Form1->Button2Click(Form1->Button2);        // stop
    Form1->Button2Click(Form1->Button2);        // start again
    EXPECT_TRUE(Form1->Timer1->Enabled());
    Form1->Timer1->SetEnabled(false);  // the next tick is driven here
    EXPECT_EQ(SweepCounter, counter);
    EXPECT_EQ(TargetX, tx);
    EXPECT_EQ(TargetY, ty);
    EXPECT_EQ(pageBytes(display()), displayBefore);
    EXPECT_EQ(pageBytes(echo()), echoBefore);

    // The next tick's ring lies 3 pixels ahead of the radius where the sweep
    // stopped: its outer edge is new on the page.
    std::vector<uint8_t> scratch(400 * 400), previous(400 * 400);
    DrawThickCircle(RowTable(scratch.data(), 400, 400), 200, 200, counter + 3, 1, 1);
    DrawThickCircle(RowTable(previous.data(), 400, 400), 200, 200, counter + 2, 1, 1);
    tick();
    int newCells = 0;
    for (size_t i = 0; i < scratch.size(); ++i) {
        if (!scratch[i] || previous[i] || displayBefore[i] == kOverlayCode)
            continue;
        ++newCells;
        EXPECT_NE(displayBefore[i], kPulseCode);
        EXPECT_EQ(display()[0][i], kPulseCode);
    }
    EXPECT_GT(newCells, 100);
    // Where the ring crosses the axes, the overlay is drawn over it.
    for (auto [x, y] : {std::pair{200 + counter + 3, 200}, {200, 200 - counter - 3}})
        EXPECT_EQ(at(display(), x, y), uint32_t(kOverlayCode));
    EXPECT_EQ(SweepCounter, counter + 1);
}

TEST_F(Sweep, AClickInsideTheTickStopsTheTimerAndTheTickStillCompletes)
{
    for (int i = 0; i < kSweepTicks - 1; ++i)
        tick();
    ASSERT_EQ(SweepCounter, 190);
    Form1->Timer1->SetEnabled(true);
    // Start/Stop is pressed while the tick lets events run; the snapshot
    // offer that follows is declined.
    QTimer::singleShot(0, [] { Form1->Button2->Click(); });
    whenModal([](QWidget* w) { w->close(); });
    tick();
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(SweepCounter, 10);
    EXPECT_EQ(TargetX, 102);
    expectTargetAt(echo(), 102, 248);
}

TEST_F(Sweep, OpeningTheFileMenuStopsTheSweepWithoutAnOffer)
{
    bool offered = false;
    Form1->Show();
    Form1->Button2Click(Form1->Button2);
    ASSERT_TRUE(Form1->Timer1->Enabled());
    whenModal([&offered](QWidget* w) {
        offered = true;
        w->close();
    }, 30);
    qtMenu(*Form1->File1)->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form1->Timer1->Enabled());
    qtMenu(*Form1->File1)->close();
    waitMs(400);
    EXPECT_FALSE(offered);
}

// ---------------------------------------------------------------------------
// A long run

namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

TEST_F(Sweep, AHundredThousandTicksNeitherGrowNorDamageTheMap)
{
    plantMap();
    constexpr int kTicks = 100'000;
    long afterFirstSweep = 0;
    for (int i = 0; i < kTicks; ++i) {
        tick();
        if (i == kSweepTicks)
            afterFirstSweep = residentKiB();
    }
    // 552 whole sweeps and 88 ticks: the target has stepped 552 times.
    EXPECT_EQ(SweepCounter, 10 + (kTicks % kSweepTicks));
    const int steps = kTicks / kSweepTicks % 76;
    EXPECT_EQ(TargetX, 100 + 2 * steps);
    const std::vector<uint8_t> after = pageBytes(echo());
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool underTarget = x >= TargetX && x < TargetX + 3 && y >= TargetY && y < TargetY + 3;
            const size_t i = size_t(y) * 400 + size_t(x);
            ASSERT_EQ(after[i], underTarget ? uint8_t(kTargetCode) : before[i]) << x << "," << y;
        }
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer's quarantine holds freed memory a while, so only a plain
    // build judges growth; the sanitizer build checks for leaks instead.
    EXPECT_LE(residentKiB() - afterFirstSweep, 512) << "resident memory grew after the first sweep";
#else
    (void)afterFirstSweep;
#endif
}
