// Writes pictures of the web camera dialog over the simulated camera and of the scanner
// dialog after a preview and a scan of SANE's test picture, for a person to look at:
//   pelorin-capture-shot DIR   (DIR/webcam.png, DIR/scanner-preview.png, DIR/scanner-scan.png)
// SANE's configuration must offer its test backend (SANE_CONFIG_DIR).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "CaptureWindow.h"
#include "Dialogs.h"
#include "FormScanner.h"
#include "FormSettings.h"
#include "FormWebCam.h"
#include "RightScan.h"
#include "SysUtils.h"
#include "Timer.h"
#include "classApplicationStore.h"
#include "classLogger.h"

namespace {

void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(TForm& form, const std::string& file)
{
    form.Widget()->grab().save(QString::fromStdString(file));
    std::printf("%s\n", file.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    SetSleepHandler([](unsigned) {});
    // A message would wait for a person; it is printed instead.
    TRecordingMessageBoxes boxes;
    SetCaptureDriverFactory(MakeSimulatedCaptureDriver);
    TApplication app(argc, argv);
    app.Initialize();
    QDir().mkpath(QString::fromStdString(dir));
    ApplicationStore = new TApplicationStore(dir + "/capture-shot.ini", "");
    Logger = new TLogger(ApplicationStore);
    fmSettings = new TfmSettings(Application);

    {
        TfmWebCam webcam(Application);
        webcam.Show();
        Settle(400); // the live picture, at its timer's pace
        Save(webcam, dir + "/webcam.png");
        webcam.Close();
    }
    {
        TfmScanner scanner(Application, "imgDocument");
        if (!scanner.Scanner)
            return 1;
        scanner.Scanner->SetOption("test-picture", "Color pattern");
        scanner.Show();
        scanner.bnPreviewClick(scanner.bnPreview);
        Settle(300);
        Save(scanner, dir + "/scanner-preview.png");
        scanner.Scanner->SetResolution(100);
        scanner.Scanner->SetJPEGQuality(80);
        scanner.ScanFrame = {2, 2, 12, 9};
        scanner.bnScanClick(nullptr);
        Settle(300);
        Save(scanner, dir + "/scanner-scan.png");
        scanner.Hide();
    }
    for (const auto& box : boxes.Boxes)
        std::printf("message: %s\n", box.text.c_str());
    return 0;
}
