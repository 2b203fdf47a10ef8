// Writes pictures of the crop dialog in both modes for a person to look at:
//   pelorin-crop-shot DIR   (DIR/crop-photo.png, DIR/crop-signature.png)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FormJpegCut.h"
#include "FormSettings.h"
#include "Jpeg.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "classLogger.h"

namespace {

// Draws the test picture from fractions of w and h, so one set of strokes serves both sizes main
// asks for: a pen curve on paper for the signature, an oval head over shoulders for the photo.
QImage Scene(int w, int h, bool signature)
{
    // A new QImage has undefined pixels, so each branch has to cover the whole area before drawing
    // on it.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    if (signature) {
        img.fill(QColor(250, 248, 240));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(20, 30, 120), 4));
        QPainterPath path(QPointF(w * 0.15, h * 0.6));
        path.cubicTo(w * 0.25, h * 0.1, w * 0.35, h * 0.9, w * 0.45, h * 0.5);
        path.cubicTo(w * 0.55, h * 0.2, w * 0.65, h * 0.8, w * 0.85, h * 0.4);
        p.drawPath(path);
    } else {
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(120, 160, 210));
        sky.setColorAt(1, QColor(230, 230, 220));
        p.fillRect(img.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(60, 60, 90));
        p.setPen(Qt::NoPen);
        // The shoulders run past the bottom edge and are clipped there: with h = 960 they span 595
        // to 1171. The head ends at 624, so the two overlap without a gap.
        p.drawEllipse(QRectF(w * 0.25, h * 0.62, w * 0.5, h * 0.6));
        p.setBrush(QColor(225, 190, 160));
        p.drawEllipse(QRectF(w * 0.38, h * 0.2, w * 0.24, h * 0.45));
    }
    return img;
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
    TApplication app(argc, argv);
    app.Initialize();
    QDir().mkpath(QString::fromStdString(dir));
    // The settings live in a directory removed when main returns, so a frame stored by an earlier
    // run can't change the pictures, and DIR receives only the PNG files.
    QTemporaryDir settings;
    ApplicationStore = new TApplicationStore(settings.filePath("crop-shot.ini").toStdString(), "");
    Logger = new TLogger(ApplicationStore);
    fmSettings = new TfmSettings(Application);
    for (bool photo : {true, false}) {
        TMemoryStream stream;
        stream.WriteString(EncodeJpeg(photo ? Scene(1280, 960, false) : Scene(620, 260, true)));
        // The dialog keeps working on this stream, which is declared first and so is destroyed
        // after it.
        auto owned = std::make_unique<TfmJpegCut>(Application, photo, &stream);
        TfmJpegCut& dialog = *owned;
        if (photo)
            dialog.SetCaption("Выделите фотоснимок");
        if (!dialog.OpenImage(true))
            return 1;
        // A frame moved in from the first one, as an operator leaves it.
        dialog.Frame = photo ? TRect{140, 40, 500, 461} : TRect{40, 30, 540, 247};
        // Frame is assigned directly, past the mouse handlers, so the labels have to be brought up
        // to date by hand.
        dialog.Redraw();
        dialog.UpdateSize();
        dialog.Show();
        dialog.imgSignMouseMove(dialog.imgSign, 0, (dialog.Frame.Left + dialog.Frame.Right) / 2,
                                (dialog.Frame.Top + dialog.Frame.Bottom) / 2);
        QElapsedTimer clock;
        clock.start();
        // The dialog's timer ticks every 40 ms and paints the red frame, so 300 ms leaves room for
        // several ticks before the grab.
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const std::string file = dir + (photo ? "/crop-photo.png" : "/crop-signature.png");
        dialog.Widget()->grab().save(QString::fromStdString(file));
        std::printf("%s\n", file.c_str());
        dialog.Hide();
    }
    return 0;
}
