// Screenshot normalisation against a plain decode of the same bytes. PNG and JPEG are decoded
// once and passed on unchanged, so normalising one costs about one decode; re-encoding would
// show here as a ratio well above 1. Other formats are decoded and written as PNG once: the
// baseline for them is that same decode and encode done directly.
#include "ui/jd_analysis/services/jd_image_intake.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

// A screenshot-like picture: flat background, coloured bars and lines of "text".
QImage screenshot()
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(248, 248, 250));
    QPainter painter(&image);
    for (int row = 0; row < 40; ++row) {
        painter.fillRect(40, 20 + row * 19, 300 + (row * 37) % 800, 9, QColor(40 + row, 40, 60));
        if (row % 7 == 0)
            painter.fillRect(0, row * 19, 1280, 3, QColor(30, 120, 220));
    }
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

const QByteArray &sample(const char *format)
{
    static const QImage image = screenshot();
    static const QByteArray png = encode(image, "png");
    static const QByteArray jpeg = encode(image, "jpeg");
    static const QByteArray bmp = encode(image, "bmp");
    const QByteArray f(format);
    return f == "png" ? png : f == "jpeg" ? jpeg : bmp;
}

void BM_Normalize(benchmark::State &state, const char *format)
{
    const QByteArray &bytes = sample(format);
    for (auto _ : state)
        benchmark::DoNotOptimize(_normalizeJdImage(bytes, QStringLiteral("shot")));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Baseline: a plain decode of the same bytes.
void BM_DecodeOnly(benchmark::State &state, const char *format)
{
    const QByteArray &bytes = sample(format);
    for (auto _ : state) {
        QImage image;
        benchmark::DoNotOptimize(image.loadFromData(bytes));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Baseline for formats that must become PNG: decode, then encode as PNG, directly.
void BM_DecodeAndEncodePng(benchmark::State &state, const char *format)
{
    const QByteArray &bytes = sample(format);
    for (auto _ : state) {
        QImage image;
        image.loadFromData(bytes);
        benchmark::DoNotOptimize(encode(image, "png"));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK_CAPTURE(BM_Normalize, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOnly, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndEncodePng, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normalize, jpeg, "jpeg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOnly, jpeg, "jpeg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Normalize, bmp, "bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndEncodePng, bmp, "bmp")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Image plugins and QPainter want a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
