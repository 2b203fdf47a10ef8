// The crop dialog on a 12-megapixel photograph: the cut-out reduced to an 8-bit BMP through
// the dialog's own road (decode, crop, the stream hand-overs of the reduction, the BMP
// written), beside libjpeg and FreeImage doing the same steps directly; and one drag step
// of the frame over such a picture with the image format "jpeg".
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <FreeImage.h>
#include <jpeglib.h>

#include "Display.h"
#include "FormJpegCut.h"
#include "FormSettings.h"
#include "Jpeg.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Timer.h"
#include "classApplicationStore.h"
#include "classLogger.h"

namespace {

constexpr int PhotoWidth = 4000, PhotoHeight = 3000;
// The frame in the 640 x 480 view, and the same in the photograph's pixels (x 6.25).
constexpr TRect ViewFrame{120, 40, 480, 471};

// A photograph-like picture: smooth shapes with sensor noise, so that the JPEG is of a
// camera's size and the quantiser has colours to choose from.
const std::string& Photo()
{
    static const std::string bytes = [] {
        QImage img(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient sky(0, 0, 0, PhotoHeight);
        sky.setColorAt(0, QColor(110, 150, 205));
        sky.setColorAt(1, QColor(225, 220, 205));
        p.fillRect(img.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(55, 60, 90));
        p.drawEllipse(QRectF(1000, 1900, 2000, 1800));
        p.setBrush(QColor(225, 188, 160));
        p.drawEllipse(QRectF(1500, 600, 1000, 1400));
        p.end();
        QRandomGenerator random(11);
        for (int y = 0; y < PhotoHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < PhotoWidth; ++x) {
                const int n = int(random.bounded(13u)) - 6;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                               std::clamp(qBlue(c) + n, 0, 255));
            }
        }
        return EncodeJpeg(img);
    }();
    return bytes;
}

struct Settings {
    Settings(const char* format)
    {
        dir = std::filesystem::temp_directory_path() / "pelorin-crop-bench";
        std::filesystem::create_directories(dir);
        SaveFileBytes((dir / "bench.ini").string(), "");
        ApplicationStore = new TApplicationStore((dir / "bench.ini").string(), "");
        Logger = new TLogger(ApplicationStore);
        fmSettings = new TfmSettings(Application);
        fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf(format));
        SetDisplayMetrics(TDisplayMetrics{1920, 1080, 640, 360});
    }
    ~Settings()
    {
        delete fmSettings;
        fmSettings = nullptr;
        delete Logger;
        Logger = nullptr;
        delete ApplicationStore;
        ApplicationStore = nullptr;
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// The caller's stream with the photograph, as the dialog is given it.
void Fill(TMemoryStream& stream)
{
    stream.Clear();
    stream.WriteString(Photo());
}

// The dialog's road: the photograph decoded, the frame's cut-out reduced and written.
int64_t CropThroughTheDialog(TMemoryStream& stream)
{
    auto dialog = std::make_unique<TfmJpegCut>(Application, true, &stream);
    if (!dialog->OpenImage(true))
        return -1;
    dialog->Frame = ViewFrame;
    dialog->CropTo(&stream);
    return stream.Size();
}

struct DibDeleter {
    void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using Dib = std::unique_ptr<FIBITMAP, DibDeleter>;
struct MemoryDeleter {
    void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};

// libjpeg straight into a 24-bit FreeImage bitmap, FreeImage's crop, Wu's quantiser and
// the BMP written to memory.
int64_t CropDirectly()
{
    const std::string& bytes = Photo();
    const int left = int(ViewFrame.Left * 6.25), top = int(ViewFrame.Top * 6.25);
    const int right = int(ViewFrame.Left * 6.25 + ViewFrame.Width() * 6.25);
    const int bottom = int(ViewFrame.Top * 6.25 + ViewFrame.Height() * 6.25);
    jpeg_decompress_struct info{};
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    Dib picture(FreeImage_Allocate(int(info.output_width), int(info.output_height), 24));
    while (info.output_scanline < info.output_height) {
        // FreeImage keeps its rows bottom up.
        JSAMPROW row = FreeImage_GetScanLine(picture.get(), int(info.output_height - 1 - info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    Dib cut(FreeImage_Copy(picture.get(), left, top, right, bottom));
    Dib reduced(FreeImage_ColorQuantize(cut.get(), FIQ_WUQUANT));
    std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_BMP, reduced.get(), memory.get(), 0);
    return FreeImage_TellMemory(memory.get());
}

void BM_CropAndReduceThroughTheDialog(benchmark::State& state)
{
    Settings settings("bmp");
    TMemoryStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(stream);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CropThroughTheDialog(stream));
    }
    state.counters["bytes"] = double(stream.Size());
}
BENCHMARK(BM_CropAndReduceThroughTheDialog)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_CropAndReduceDirectly(benchmark::State& state)
{
    int64_t size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = CropDirectly());
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_CropAndReduceDirectly)->Unit(benchmark::kMillisecond)->MinTime(3);

// Both roads in turns, so that the load of a shared machine falls on both alike; the
// counter "ratio" is the dialog's time over the direct one.
void BM_DialogOverDirect(benchmark::State& state)
{
    Settings settings("bmp");
    TMemoryStream stream;
    double dialog = 0, direct = 0;
    for (auto _ : state) {
        Fill(stream);
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CropThroughTheDialog(stream));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CropDirectly());
        auto t2 = std::chrono::steady_clock::now();
        dialog += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = direct > 0 ? dialog / direct : 0;
}
BENCHMARK(BM_DialogOverDirect)->Unit(benchmark::kMillisecond)->MinTime(6);

// One step of a drag of the whole frame, with the picture control painted again, and the
// timer's tick that draws the red frame.
void DragSteps(benchmark::State& state, bool sizeEveryStep)
{
    Settings settings("jpeg");
    TMemoryStream stream;
    stream.WriteString(Photo());
    auto dialog = std::make_unique<TfmJpegCut>(Application, true, &stream);
    dialog->Timer1->SetEnabled(false);
    if (!dialog->OpenImage(true)) {
        state.SkipWithError("the photograph did not open");
        return;
    }
    dialog->Show();
    dialog->Frame = ViewFrame;
    const int x = (ViewFrame.Left + ViewFrame.Right) / 2, y = (ViewFrame.Top + ViewFrame.Bottom) / 2;
    dialog->imgSignMouseMove(dialog->imgSign, 0, x, y);
    dialog->imgSignMouseDown(dialog->imgSign, mbLeft, ssLeft, x, y);
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ % 2) ? -1 : 1;
        dialog->imgSignMouseMove(dialog->imgSign, ssLeft, dialog->LastMouseX + dx, dialog->LastMouseY);
        if (sizeEveryStep)
            dialog->UpdateSize();
        benchmark::DoNotOptimize(dialog->imgSign->Widget()->grab());
        dialog->Timer1Timer(nullptr);
    }
    dialog->Hide();
}

void BM_DragStepSizeAtRest(benchmark::State& state) { DragSteps(state, false); }
BENCHMARK(BM_DragStepSizeAtRest)->Unit(benchmark::kMillisecond);

// The literal road: the cut-out encoded on every step to show its size.
void BM_DragStepEncodingEveryStep(benchmark::State& state) { DragSteps(state, true); }
BENCHMARK(BM_DragStepEncodingEveryStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetSleepHandler([](unsigned) {});
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
