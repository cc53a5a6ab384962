// The sweep tick, measured against the time it has.
//
//   bench_sweep                   one whole sweep (181 ticks) on the offscreen
//                                 platform, as a share of the 1.81 s it lasts:
//                                 the kernels alone, the tick with the window
//                                 hidden (no paint), the tick with it shown
//   bench_sweep --tick-period S   the real timer for S seconds on the current
//                                 display: mean period, 99th percentile, ticks/s
//   bench_sweep --qt-floor S      a bare Qt window painting a 400 x 400 picture
//                                 as often as the sweep does, for S seconds:
//                                 the floor for the CPU share of any Qt program
//                                 doing this (bench/sweep_on_xvfb.sh compares)
//   bench_sweep --first-frame     start-up to the first frame shown: from the
//                                 time in TARNSCOPE_BENCH_T0 (ns, set by the
//                                 launcher just before it starts this process)
//                                 to the end of the window's first paint
//   bench_sweep --first-frame-floor  the same for the bare Qt window
#include "mainform.h"
#include "simulation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kSweepTicks = 181;
constexpr double kSweepSeconds = 1.81;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double secondsPerSweep(F&& sweep, int repeats = 40)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        sweep();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return median(times);
}

// The tick's drawing on its own: ring, reveal, fade, overlay, no screen.
void kernelsOnlySweep(const RowTable& echo, const RowTable& display)
{
    for (int32_t c = 10; c <= 190; ++c) {
        DrawThickCircle(display, 200, 200, c + 3, kPulseCode, kPulseCode);
        CopyThickCircle(echo, display, 200, 200, c);
        if (c % 8 == 0)
            FadePage32(display, 400);
        if (c % 4 != 0) {
            for (int32_t r = 15; r < 200; r += 60)
                DrawCircle(display, 200, 200, r, kOverlayCode);
            HLine(display, 5, 200, 185, kOverlayCode);
            HLine(display, 215, 200, 395, kOverlayCode);
            VLine(display, 200, 5, 185, kOverlayCode);
            VLine(display, 200, 215, 395, kOverlayCode);
            for (int32_t d = 35; d < 195; d += 20)
                if (d % 15) {
                    VLine(display, 200 + d, 196, 204, kOverlayCode);
                    VLine(display, 200 - d, 196, 204, kOverlayCode);
                    HLine(display, 196, 200 + d, 204, kOverlayCode);
                    HLine(display, 196, 200 - d, 204, kOverlayCode);
                }
        }
    }
}

int sweepShares()
{
    Application->CreateForm(Form1);
    const RowTable& echo = Form1->xmg->FRowTables[kEchoPage];
    const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
    auto realSweep = [] {
        for (int i = 0; i < kSweepTicks; ++i)
            Form1->Timer1Timer(Form1->Timer1);
    };
    const double kernels = secondsPerSweep([&] { kernelsOnlySweep(echo, display); });
    const double hidden = secondsPerSweep(realSweep);
    Form1->Show();
    QCoreApplication::processEvents();
    const double shown = secondsPerSweep(realSweep);
    std::printf("%-44s %10s %14s\n", "one sweep (181 ticks)", "time", "share of 1.81 s");
    for (auto [name, t] : {std::pair{"kernels alone (no screen update)", kernels},
                           {"tick handler, window hidden (no paint)", hidden},
                           {"tick handler, window shown (offscreen paint)", shown}})
        std::printf("%-44s %8.2f ms %13.3f%%\n", name, t * 1e3, 100.0 * t / kSweepSeconds);
    std::printf("screen updates cost %.2fx the kernels\n", (shown - kernels) / kernels);
    delete Form1;
    return 0;
}

int tickPeriod(double seconds)
{
    Application->CreateForm(Form1);
    Form1->Show();
    std::vector<int64_t> stamps;
    stamps.reserve(static_cast<size_t>(seconds * 200) + 16);
    QElapsedTimer clock;
    clock.start();
    const TNotifyEvent tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](TObject* sender) {
        stamps.push_back(clock.nsecsElapsed());
        tick(sender);
    };
    QTimer::singleShot(500, [] { Form1->Button2Click(Form1->Button2); });
    QTimer::singleShot(static_cast<int>(500 + seconds * 1000), [] {
        Form1->Timer1->SetEnabled(false);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    std::vector<double> periods;
    for (size_t i = 1; i < stamps.size(); ++i)
        periods.push_back((stamps[i] - stamps[i - 1]) / 1e6);
    if (periods.empty())
        return 1;
    double sum = 0;
    for (double p : periods)
        sum += p;
    const double mean = sum / periods.size();
    std::sort(periods.begin(), periods.end());
    const double p99 = periods[periods.size() * 99 / 100];
    const double span = (stamps.back() - stamps.front()) / 1e9;
    std::printf("tick period over %.1f s: mean %.3f ms (%+.2f%% of 10 ms), 99th percentile %.3f ms, "
                "%.1f ticks/s\n",
                span, mean, 100.0 * (mean - 10.0) / 10.0, p99, (periods.size()) / span);
    Form1->Close();
    delete Form1;
    return 0;
}

// Paints a 400 x 400 picture on three ticks of four at 10 ms, as the sweep
// does, and nothing else.
class FloorWindow : public QWidget {
public:
    FloorWindow() : picture_(400, 400, QImage::Format_RGB32)
    {
        setFixedSize(420, 471);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (++ticks_ % 4 == 0)
                return;
            picture_.fill(QColor::fromRgb(ticks_ * 3 % 256, 40, 40));
            repaint(8, 8, 400, 400);
            QCoreApplication::processEvents();
        });
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(8, 8, picture_);
    }

private:
    QImage picture_;
    QTimer timer_;
    int ticks_ = 0;
};

int qtFloor(double seconds)
{
    FloorWindow window;
    window.show();
    QTimer::singleShot(static_cast<int>(seconds * 1000), [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

// Milliseconds from TARNSCOPE_BENCH_T0 (the launcher's clock when it started
// this process) to the end of the first paint of any widget, then quits.
class FirstFrame : public QObject {
public:
    FirstFrame() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // After this event's paint and its flush to the screen.
            QTimer::singleShot(0, [] {
                timespec now;
                clock_gettime(CLOCK_REALTIME, &now);
                const char* t0 = std::getenv("TARNSCOPE_BENCH_T0");
                const double ms = ((now.tv_sec * 1e9 + now.tv_nsec) - (t0 ? std::atof(t0) : 0)) / 1e6;
                std::printf("first frame after %.1f ms\n", ms);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int firstFrame(bool bare)
{
    FirstFrame watch;
    if (bare) {
        FloorWindow window;
        window.show();
        return QCoreApplication::exec();
    }
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    if (mode.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    Application->Initialize(argc, argv);
    if (mode == "--tick-period")
        return tickPeriod(seconds);
    if (mode == "--qt-floor")
        return qtFloor(seconds);
    if (mode == "--first-frame" || mode == "--first-frame-floor")
        return firstFrame(mode == "--first-frame-floor");
    return sweepShares();
}
