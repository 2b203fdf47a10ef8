// The web camera's live picture at 640 x 480: one frame from the device's buffer to the
// shown picture (copy out of the capture window, into the picture control, painted), and
// one whole timer tick with the simulated camera drawing its frame. At 25 frames a second a
// tick of t milliseconds takes t x 25 / 1000 of one core.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

#include "CaptureWindow.h"
#include "FormWebCam.h"
#include "SysUtils.h"
#include "Timer.h"
#include "classApplicationStore.h"
#include "classLogger.h"

namespace {

struct TShownDialog {
    TShownDialog()
    {
        dir = std::filesystem::temp_directory_path() / "pelorin-webcam-bench";
        std::filesystem::create_directories(dir);
        ApplicationStore = new TApplicationStore((dir / "bench.ini").string(), "");
        Logger = new TLogger(ApplicationStore);
        dialog = std::make_unique<TfmWebCam>(Application);
        dialog->Show();
        dialog->Timer1->SetEnabled(false); // the benchmark ticks
    }
    ~TShownDialog()
    {
        dialog->Close();
        dialog.reset();
        delete Logger;
        Logger = nullptr;
        delete ApplicationStore;
        ApplicationStore = nullptr;
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<TfmWebCam> dialog;
};

void BM_FrameFromDeviceBufferToShownPicture(benchmark::State& state)
{
    TShownDialog shown;
    TfmWebCam& d = *shown.dialog;
    d.Timer1Timer(d.Timer1); // a frame in the capture window's buffer
    QImage screen(640, 480, QImage::Format_RGB32);
    for (auto _ : state) {
        d.Timer1Timer(d.Timer1);
        // Painted as the screen would be: the picture control scales its bitmap into it.
        d.Image1->Widget()->render(&screen);
    }
}
BENCHMARK(BM_FrameFromDeviceBufferToShownPicture)->Unit(benchmark::kMillisecond);

// The part of the dialog alone: the frame already grabbed, copied and shown.
void BM_CopyAndShowAGrabbedFrame(benchmark::State& state)
{
    TShownDialog shown;
    TfmWebCam& d = *shown.dialog;
    d.Timer1Timer(d.Timer1);
    d.Timer1Timer(d.Timer1);
    const QImage frames[2] = {CaptureClipboard()->Bitmap().copy(), CaptureClipboard()->Bitmap().copy()};
    QImage screen(640, 480, QImage::Format_RGB32);
    int n = 0;
    for (auto _ : state) {
        CaptureClipboard()->SetBitmap(frames[n++ % 2]);
        d.Image1->SetPicture(CaptureClipboard()->Bitmap());
        d.Image1->Widget()->render(&screen);
    }
}
BENCHMARK(BM_CopyAndShowAGrabbedFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetSleepHandler([](unsigned) {});
    SetCaptureDriverFactory(MakeSimulatedCaptureDriver);
    TApplication application(argc, argv);
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
