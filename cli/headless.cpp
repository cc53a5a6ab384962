#include "headless.h"

#include "ais_feed.h"
#include "nmea_output.h"

#include "jpeg.h"
#include "mainform.h"
#include "picture_files.h"
#include "safe_file.h"
#include "scenario_tracking.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Qt's notes about its environment (no runtime folder, an offscreen window
// that cannot do this or that) are no business of a command-line run, whose
// standard error carries only its own messages; real failures still show.
void quietQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

void startOffscreen(std::unique_ptr<Scene> scene)
{
    qInstallMessageHandler(quietQtNotes);
    // No display is needed or used; the platform must be chosen before the
    // application object exists.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "tarnscope";
    static char* argv[] = {name, nullptr};
    Application->SetTitle("Tarnscope");
    Application->Initialize(argc, argv);
    // Creating the window runs its creation handler, as at start-up; only
    // Run would show it.
    Application->CreateForm(Form1);
    if (scene)
        StartScenario(std::move(scene));
}

// One tick, through the very handler the window's timer calls, and the
// sentences due by then.
void tick(NmeaOutput& nmea)
{
    Form1->Timer1->OnTimer(Form1->Timer1);
    nmea.sendDue();
}

// The colours the display page is drawn with.
PaletteColours displayPalette()
{
    PaletteColours colours;
    const PALETTEENTRY* entries = Form1->xmg->FPalBlocks[kDisplayPage]->palPalEntry;
    for (int i = 0; i < 256; ++i)
        colours[i] = (uint32_t(entries[i].peRed) << 16) | (uint32_t(entries[i].peGreen) << 8) |
                     entries[i].peBlue;
    return colours;
}

// A progress line on a terminal, rewritten in place.
class Progress {
public:
    Progress(const char* doing, int total)
        : doing_(doing), total_(total), shown_(total > 0 && isatty(STDERR_FILENO) == 1)
    {
    }
    ~Progress()
    {
        if (shown_ && percent_ >= 0)
            std::fputc('\n', stderr);
    }
    void update(int done)
    {
        if (!shown_)
            return;
        const int percent = static_cast<int>(100LL * done / total_);
        if (percent == percent_)
            return;
        percent_ = percent;
        std::fprintf(stderr, "\r%s: tick %d of %d (%d%%)", doing_, done, total_, percent);
        std::fflush(stderr);
    }

private:
    const char* doing_;
    int total_;
    bool shown_;
    int percent_ = -1;
};

// The picture at zoom times its size, each pixel repeated.
IndexedPicture zoomed(const IndexedPicture& picture, int zoom)
{
    if (zoom <= 1)
        return picture;
    IndexedPicture big;
    big.width = picture.width * zoom;
    big.height = picture.height * zoom;
    big.indices.resize(static_cast<size_t>(big.width) * big.height);
    for (int y = 0; y < big.height; ++y) {
        const uint8_t* from = picture.row(y / zoom);
        uint8_t* to = big.indices.data() + static_cast<size_t>(y) * big.width;
        for (int x = 0; x < big.width; ++x)
            to[x] = from[x / zoom];
    }
    return big;
}

void render(const Options& options, NmeaOutput& nmea)
{
    {
        Progress progress("Rendering", options.ticks);
        for (int i = 1; i <= options.ticks; ++i) {
            tick(nmea);
            progress.update(i);
        }
    }
    // The picture of the control is the frame the window shows: the last one
    // drawn, or the start-up picture.
    if (options.format == OutputFormat::Png) {
        const PaletteColours palette = displayPalette();
        writeIndexedPng(options.output, zoomed(ColourIndex(palette).capture(*Form1->xmg), options.zoom),
                        palette);
    } else if (options.zoom > 1) {
        // The snapshot's JPEG, of the picture at the size asked for.
        const PaletteColours palette = displayPalette();
        const IndexedPicture big = zoomed(ColourIndex(palette).capture(*Form1->xmg), options.zoom);
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf8bit);
        bitmap.SetWidth(big.width);
        bitmap.SetHeight(big.height);
        bitmap.SetPalette(CreatePalette(Form1->xmg->FPalBlocks[kDisplayPage]));
        for (int y = 0; y < big.height; ++y)
            std::memcpy(bitmap.ScanLine(y), big.row(y), static_cast<size_t>(big.width));
        TImage image(Form1);
        image.SetBounds(0, 0, big.width, big.height);
        image.Canvas()->Draw(0, 0, &bitmap);
        TJPEGImage jpeg;
        jpeg.Assign(&image);
        jpeg.SaveToFile(options.output);
    } else {
        // The very snapshot the window saves.
        TJPEGImage jpeg;
        jpeg.Assign(Form1->xmg);
        jpeg.SaveToFile(options.output);
    }
}

void record(const Options& options, NmeaOutput& nmea)
{
    // The ticks skipped count too: a long skip takes its time as well.
    Progress progress("Recording", options.skip + options.ticks);
    for (int i = 1; i <= options.skip; ++i) {
        tick(nmea);
        progress.update(i);
    }
    const PaletteColours palette = displayPalette();
    const ColourIndex index(palette);
    GifRecording gif(options.output, palette, Form1->xmg->PictureWidth(),
                     Form1->xmg->PictureHeight());
    // Tick k shows its frame for the 10 ms up to tick k + 1, but no GIF frame
    // may be shorter than 20 ms (players stretch shorter ones). So each GIF
    // frame spans two ticks, the last one three when the count is odd, and
    // shows what the window showed during its last tick; the last frame is
    // thus the picture after the final tick.
    const int ticks = options.ticks;
    int lastEnd = 0;
    for (int k = 1; k <= ticks; ++k) {
        tick(nmea);
        progress.update(options.skip + k);
        const bool slotEnd = k == ticks || (k % 2 == 0 && k != ticks - 1);
        if (!slotEnd)
            continue;
        gif.addFrame(index.capture(*Form1->xmg), k - lastEnd);
        lastEnd = k;
    }
    gif.finish();
}

}  // namespace

void runHeadless(const Options& options, std::unique_ptr<Scene> scene)
{
    // The window goes on every path, a failed write included, while Qt is
    // still there: left to the application object's end at exit, it would
    // be destroyed by a half-destroyed application.
    struct WindowClosed {
        ~WindowClosed()
        {
            Application->DestroyComponents();
            Form1 = nullptr;
        }
    } closed;
    startOffscreen(std::move(scene));
    NmeaOutput nmea(options);
    AisFeed ais(options);
    if (options.mode == RunMode::Render)
        render(options, nmea);
    else
        record(options, nmea);
    nmea.finish();
    const std::string summary = ais.summary();
    if (!summary.empty())
        std::fprintf(stderr, "tarnscope: %s\n", summary.c_str());
    const std::string refused = TrackingRefusedSummary();
    if (!refused.empty())
        std::fprintf(stderr, "tarnscope: %s\n", refused.c_str());
}
