// The operator's controls against their aims, each figure from this run:
//   a change of range scale with the world's coastline (the Dover Strait
//   scenario projected again and its echo page redrawn, the shorelines read
//   again where the scale needs another resolution), against the 20 ms a key
//   press may take to feel instant, and against redrawing the same view
//   (projection and drawing alone) as the baseline;
//   the status line's update on a mouse move in the real window on the
//   offscreen platform (the event, the readout, the label set and painted),
//   against the 1 ms aim, and against the readout's arithmetic alone.
#include "mainform.h"
#include "qt_support.h"
#include "readout.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "sweep.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDover = TARNSCOPE_DATA_DIR "/scenarios/dover-strait.toml";

std::unique_ptr<Scene> dover()
{
    Scenario s = ReadScenarioFile(kDover);
    return std::make_unique<Scene>(s);
}

struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable rows{bytes.data(), 400, 400};
};

// Up and down the scales a key press at a time, 3 to 48 nm and back.
void BM_RangeChange(benchmark::State& state)
{
    Page echo;
    ScenarioSweep sweep(dover());
    sweep.start(echo.rows);
    const double steps[] = {6, 12, 24, 48, 24, 12, 6, 3};
    size_t i = 0;
    for (auto _ : state) {
        sweep.setView(echo.rows, sweep.scene().projection().centre(), steps[i]);
        i = (i + 1) % std::size(steps);
    }
}

void BM_RedrawSameView(benchmark::State& state)
{
    Page echo;
    ScenarioSweep sweep(dover());
    sweep.start(echo.rows);
    for (auto _ : state)
        sweep.setView(echo.rows, sweep.scene().projection().centre(), 12);
}

struct Window {
    Window()
    {
        static int argc = 1;
        static char name[] = "bench_readout";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
        StartScenario(dover());
        Form1->Show();
        QApplication::processEvents();
        image = qtWidget(*Form1->xmg);
    }
    QWidget* image;
};

// Between two pixels over open sea and a ship, so that every move changes
// the text and the label is painted again.
void BM_StatusOnMouseMove(benchmark::State& state)
{
    static Window window;
    const QPoint points[] = {{150, 120}, {263, 247}};
    int i = 0;
    for (auto _ : state) {
        const QPoint at = points[i ^= 1];
        QMouseEvent move(QEvent::MouseMove, at, window.image->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.image, &move);
        QApplication::processEvents();
    }
}

void BM_ReadoutArithmetic(benchmark::State& state)
{
    ScenarioSweep sweep(dover());
    Page echo;
    sweep.start(echo.rows);
    const PointerPixel points[] = {{150, 279}, {263, 152}};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusText(sweep, points[i ^= 1], Markers{}));
}

BENCHMARK(BM_RangeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawSameView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusOnMouseMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadoutArithmetic)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::MillisecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto figure = [&](const char* what, const char* name, const char* baseline, double aimMs) {
        const auto t = reporter.ms.find(name), b = reporter.ms.find(baseline);
        if (t == reporter.ms.end() || b == reporter.ms.end())
            return;
        std::printf("%-40s %9.3f ms: %.3f of the %g ms aim, %.2fx the time of %s\n", what, t->second,
                    t->second / aimMs, aimMs, t->second / b->second, baseline);
    };
    std::printf("\n");
    figure("range change, world coastline", "BM_RangeChange", "BM_RedrawSameView", 20);
    figure("status update on a mouse move", "BM_StatusOnMouseMove", "BM_ReadoutArithmetic", 1);
    std::fflush(stdout);
    delete Form1;
    Form1 = nullptr;
    benchmark::Shutdown();
    return 0;
}
