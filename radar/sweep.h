// The tick of a scenario's display: the rotating beam (or the pulse ring),
// the world moving on in simulated time, the radar video of what the beam
// sweeps written into the echo page just ahead of its reveal (video.h), the
// afterglow and the overlay. Plain drawing on the two pages; showing the
// frame is the window's business.
#pragma once

#include "controls.h"
#include "land.h"
#include "receiver.h"
#include "scene.h"
#include "video.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class RowTable;

// One spoke of the radar's video as the sweep computed it: spoke index of
// spokesPerTurn (bearing index * 360 / spokesPerTurn, true), its range cells
// of brightness 0 .. 31, each cellMetres deep, the simulated time the
// world was placed at for it, and where the radar stood (the view's centre).
struct SpokeVideo {
    int index = 0;
    int spokesPerTurn = 0;
    std::span<const uint8_t> cells;
    double cellMetres = 0;
    double seconds = 0;
    GeoPoint radar{};
};
using SpokeSink = std::function<void(const SpokeVideo&)>;

// The pixels a tick of the beam revealed: those (x, y) of the page whose
// offset (x - originX, y - originY) lies in the sector [u, v) and within
// reach of the origin, by the rule CopySector copies by (raster.h).
struct RevealedSector {
    int32_t originX = 0, originY = 0, reach = 0;
    int32_t ux = 0, uy = 0, vx = 0, vy = 0;
};
// Whether pixel offset (dx, dy) from the sector's origin lies in [u, v) and
// within its reach: the rule CopySector copies by (raster.h).
bool InRevealedSector(const RevealedSector& sector, int64_t dx, int64_t dy);
using RevealSink = std::function<void(const RowTable& echo, const RowTable& display, const RevealedSector&)>;

// A full turn of the beam is 2^32 units of angle, clockwise from north.
constexpr double kAngleUnitsPerTurn = 4294967296.0;
// One tick of the display's own clock.
constexpr int32_t kTickMs = 10;

class ScenarioSweep {
public:
    explicit ScenarioSweep(std::unique_ptr<Scene> scene);

    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }

    // Places the world at simulated time 0; the echo page is taken as empty
    // and receives the video from the first tick on.
    void start(const RowTable& echo);
    // Projects the world again for another centre or range, at the current
    // simulated time, with the land of the new view; the echo page is
    // cleared, the beam writes the new video ahead of itself. The display is
    // to be cleared with it: no echo counts as painted any more.
    void setView(const RowTable& echo, GeoPoint centre, double rangeNm);

    // Where the land of a view comes from: BuildLandGrid unless set (as far
    // out as the frame's reach, screen_frame.h).
    using LandSource = std::function<LandGrid(const Scenario&, const Projection&)>;
    void setLandSource(LandSource source);
    const LandGrid& land() const { return land_; }
    // The video model and the receiver as they stand.
    radar::VideoModel& video() { return video_; }
    const radar::Receiver& receiver() const { return receiver_; }
    // Where each spoke of video goes once computed, beside the echo page
    // (the target tracker's plot extractor); none unless set.
    void setSpokeSink(SpokeSink sink) { spokeSink_ = std::move(sink); }
    // What else a tick of the beam puts on the display page (the echo
    // trails): called with the sector the tick revealed at the end of the
    // tick, after the trace and the afterglow's step, with ticks() already
    // counting it; none unless set. The ring's sweep calls none.
    void setRevealSink(RevealSink sink) { revealSink_ = std::move(sink); }
    // Spokes of video computed so far, counted over every turn.
    int64_t spokesComputed() const { return nextSpoke_; }
    // Land grid cells per page pixel.
    static constexpr int32_t kLandCellsPerPixel = 2;
    // One tick. Returns true when this tick's frame is to be shown; the
    // overlay is then already drawn over the display page.
    bool tick(const RowTable& echo, const RowTable& display);

    // An order to own ship's helm now (Scene::orderOwnShip): a course
    // (0..360), a speed, or both. Carried out from the next tick on.
    void orderOwnShip(std::optional<double> course, std::optional<double> speedKn);
    // A fix of own ship from a live feed (World::fixOwnShip), now; the
    // display follows it from the next tick on.
    void fixOwnShip(GeoPoint position, double course, double speedKn);

    // Ticks run so far.
    int64_t ticks() const { return ticks_; }
    // The world's clock: ticks x 10 ms x the time factor.
    double simulatedSeconds() const { return simulatedSeconds(ticks_); }
    double simulatedSeconds(int64_t ticks) const;
    // The beam's angle after n ticks: floor(n x 2^32 x 10 / rotation in ms),
    // taken modulo a turn; its bearing is angle x 360 / 2^32 degrees.
    uint32_t beamAngle(int64_t ticks) const;
    // Whole turns of the beam after n ticks.
    uint64_t beamTurns(int64_t ticks) const;
    // The display fades one brightness step every this many ticks; 0 when
    // the afterglow holds (the reveal replaces the pixels it sweeps and
    // nothing else fades).
    int32_t fadeInterval() const { return fadeInterval_; }
    // Whether tick n (counted from 1) fades the display a step.
    bool fadesOnTick(int64_t n) const { return fadeInterval_ > 0 && n % fadeInterval_ == 0; }
    // Times the world was projected again to follow own ship.
    int64_t reprojections() const { return reprojections_; }

    // How the picture lies on the screen (screen_frame.h), from the world
    // and the view as they stand at simulated time seconds: asked every tick
    // of the beam, and as each sweep of the ring begins
    // (the presentation, display/presentation.h, answers). A new frame is
    // taken when its origin or reach differs, or when its turn would move
    // the picture a pixel or more at the rim; the beam then writes the new
    // frame's video ahead of itself. None: the radar page itself.
    using FrameSource = std::function<ScreenFrame(const World& world, const Projection& view, double seconds)>;
    void setFrameSource(FrameSource source);
    // Whether a laid overlay may stay on the page through a tick that fades
    // nothing (the default), or is lifted before every tick: both give the
    // same pages, the first with less work.
    void setOverlayKeptLaid(bool kept) { overlayKeptLaid_ = kept; }
    // Asks the frame source now and takes its frame whatever it changed; for
    // a new presentation, after which the display is to be cleared.
    void refreshFrame(const RowTable& echo);
    const ScreenFrame& frame() const { return scene_->frame(); }
    // Frames taken so far (a new origin or reach also means new scan
    // conversion tables; a turn only turns which spoke goes where).
    int64_t frameChanges() const { return frameChanges_; }

    // The target whose echo the display shows at page pixel (x, y): the one
    // whose block (Scene::Echo, where the ship was when its video was
    // computed) held the pixel when the reveal painted a return there (the
    // later one where blocks overlap), or -1 for none. The ships move on at
    // once, the display only as the beam (or the ring) passes, so the two
    // differ in between.
    int paintedTarget(int32_t x, int32_t y) const;

    // The operator's gain, sea and rain: the receiver's (receiver.h). They
    // act on the video computed from the next tick on (for the ring, from its
    // next sweep).
    const OperatorControls& controls() const { return receiver_.controls(); }
    void setControls(const RowTable& echo, const OperatorControls& controls);

private:
    bool beamTick(const RowTable& echo, const RowTable& display);
    bool ringTick(const RowTable& echo, const RowTable& display);
    // The ring's last radius: the designed one with own ship at the centre,
    // else the distance from own ship to the farthest pixel of the disc.
    int32_t ringLastRadius() const;
    // The view's land, settings and receiver, after a change of view.
    void viewChanged();
    // The video's targets and rain where they are at simulated time seconds.
    void feedVideo(double seconds);
    // Computes spoke number `spoke` (counted over every turn) into the echo page.
    void writeSpoke(const RowTable& echo, int64_t spoke);
    void followOwnShip(const RowTable& echo, double seconds);
    // Takes the frame source's frame when it differs enough (or always).
    void followFrame(const RowTable& echo, double seconds, bool always);
    void reproject(const RowTable& echo, GeoPoint centre, double rangeNm, double seconds, bool newScale);
    // After a tick's reveal: the pixels it painted over now show what the
    // echo page held, each target's echo where the display shows it.
    // wiped(x, y) is 1 for a pixel the reveal painted, 2 for one the tick
    // otherwise drew over (the ring's pulse), 0 for the rest; mayTouch(echo)
    // is false for an echo with no pixel wiped.
    template <class MayTouch, class Wiped>
    void notePainted(const RowTable& display, MayTouch mayTouch, Wiped wiped);
    // The afterglow's step: the display fades, and the pixels whose return
    // has faded out of sight no longer name a target.
    void fade(const RowTable& display);

    std::unique_ptr<Scene> scene_;
    int64_t rotationMs_;
    int32_t fadeInterval_;
    int64_t ticks_ = 0;
    int32_t ringCounter_ = 10;
    uint64_t turn_ = 0;  // the ring's sweep
    double nextFollow_ = 0;  // simulated seconds: own ship cannot be a pixel off centre before
    int64_t reprojections_ = 0;
    LandSource landSource_;
    bool ownLand_ = true;  // BuildLandGrid, no land source set
    FrameSource frameSource_;
    std::shared_ptr<const radar::ScanConverter> converter_;
    int64_t frameChanges_ = 0;
    // The beam's centre, reach and trace of the last tick, for the trace to
    // be painted over when own ship's origin has moved since.
    int32_t beamX_ = kDisplayCentre, beamY_ = kDisplayCentre, beamReach_ = kDisplayRadius;
    // visit(pixel, i) for each pixel of the stamp on the page, i its index
    // in stampAt_ (and stampCode_, overlayUnder_).
    template <class Visit>
    void visitStamp(const RowTable& display, Visit visit) const;
    // Off the centre the overlay moves with own ship: it is lifted off the
    // display before each tick (what it covered put back) and drawn again
    // after, so that no old ring stays behind.
    void liftOverlay(const RowTable& display);
    void layOverlay(const RowTable& display);
    // After a tick the laid overlay stayed on the page through: what lies
    // under each pixel of it that the tick wrote over, and the overlay put
    // back there when it is to be laid again as it was.
    void settleOverlay(const RowTable& display, bool again);
    // Centred, north up and unsteered, the overlay is put back over the
    // display where the reveal wrote over it.
    void stampOverlay(const RowTable& display);
    // A stamp left on the page as its own pixels (stamped_) goes before
    // another stamp or a laid overlay takes its place.
    void unstamp(const RowTable& echo, const RowTable& display);
    bool stamped_ = false;
    // The overlay's pixels for the scene's view, drawn again only when the
    // view has changed; false for a display not of the page's size.
    bool refreshOverlay(const RowTable& display);
    std::optional<Scene::OverlayKey> stampKey_;
    std::vector<uint32_t> stampAt_;  // y * width + x
    std::vector<uint8_t> stampCode_;
    std::vector<uint8_t> overlayUnder_;  // under each pixel of the stamp, while laid
    bool overlayLaid_ = false, overlayKeptLaid_ = true;
    bool stampKeepable_ = false;  // every pixel of the stamp in the overlay's own code
    SpokeSink spokeSink_;
    RevealSink revealSink_;
    LandGrid land_;
    radar::VideoModel video_;
    radar::Receiver receiver_;
    int64_t nextSpoke_ = 0;  // the next spoke of the beam's video to compute
    double videoSeconds_ = -1;  // the simulated time the video's world was fed for
    // Where the ships were when the video was last computed: what the
    // display's echoes show.
    std::vector<Scene::Echo> videoEchoes_;
    // Which target's echo each display pixel shows, row by row (-1 none),
    // and the pixels that name one.
    std::vector<int16_t> paintedBy_;
    std::vector<uint32_t> painted_;
    // The ring sweep's bands of this tick, as wiped() reports them.
    std::vector<uint8_t> bands_;
};
