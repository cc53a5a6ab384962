// Saving one snapshot (copy of the picture, compression, the temporary file
// flushed and renamed into place) beside libjpeg alone compressing the same
// 400 x 400 picture at quality 90 into memory. The save is timed twice: into
// a RAM-backed folder, which shows what the layer costs in CPU, and into a
// folder on the disk the build lives on, where the flush waits for the disk.
#include "bench_ratio.h"
#include "graphics.h"
#include "jpeg.h"
#include "qt_support.h"

#include "jpeg_reference.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A frame like the display's: dark screen, range rings, axes, the pulse ring
// and a few echoes.
TImage& displayImage()
{
    static TImage* image = [] {
        auto* img = new TImage(nullptr);
        img->SetBounds(0, 0, 400, 400);
        img->Canvas();
        QImage& pic = *qtPicture(*img);
        pic.fill(QColor(4, 16, 14));
        QPainter p(&pic);
        p.setPen(QColor(40, 70, 110));
        for (int r = 15; r < 200; r += 60)
            p.drawEllipse(QPoint(200, 200), r, r);
        p.drawLine(5, 200, 395, 200);
        p.drawLine(200, 5, 200, 395);
        p.setPen(QPen(QColor(70, 140, 140), 3));
        p.drawEllipse(QPoint(200, 200), 143, 143);
        p.setPen(QColor(60, 200, 80));
        for (int i = 0; i < 300; ++i)
            p.drawPoint(60 + (i * 37) % 280, 90 + (i * 53) % 120);
        p.fillRect(100, 147, 3, 3, QColor(230, 140, 40));
        return img;
    }();
    return *image;
}

void BM_SaveSnapshot(benchmark::State& state)
{
    // Arg 0: /dev/shm (RAM), arg 1: the working folder's disk.
    QTemporaryDir dir(state.range(0) == 0 ? QStringLiteral("/dev/shm/bench-XXXXXX")
                                          : QStringLiteral("bench-XXXXXX"));
    const std::string name = (dir.path() + "/snapshot.jpg").toStdString();
    for (auto _ : state) {
        const auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->Assign(&displayImage());
        jpeg->SaveToFile(name);
    }
}

void BM_LibjpegAlone(benchmark::State& state)
{
    const jpegref::Rgb rgb = jpegref::fromQImage(*qtPicture(displayImage()));
    for (auto _ : state)
        benchmark::DoNotOptimize(jpegref::compress(rgb, 90));
}

BENCH_PAIR_EACH(BM_SaveSnapshot, BM_LibjpegAlone, benchmark::kMicrosecond, 0, 1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    return bench::runWithRatios(argc, argv);
}
