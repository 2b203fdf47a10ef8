/*
 * Shows live camera frames and turns the current one into a cropped photograph. FormShow creates a
 * capture window, connects the driver and starts Timer1, whose ticks copy frames into Image1.
 * bnFotoClick stops the timer, encodes that picture into PhotoStream, lets CropPhoto cut it and
 * starts the timer again. The capture window is one for the process, so an enabled Timer1 also
 * marks the dialog that is using it. VideoFormat holds the format last read from the driver, which
 * SyncResolution matches with the list.
 */
#include "FormWebCam.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <cstring>

#include "CaptureWindow.h"
#include "Dialogs.h"
#include "FormJpegCut.h"
#include "Jpeg.h"
#include "PaintBox.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Timer.h"
#include "classApplicationStore.h"

TfmWebCam* fmWebCam = nullptr;

namespace {

// One capture window for the process, shared by every web camera dialog.
HWND CaptureWindow = nullptr;
// Where the capture window copies its frames.
TCaptureClipboard* const Clipboard = CaptureClipboard();

const char* const DialogCaption = "Получение цифрового фотоснимка";

struct TResolution {
    int width, height;
};
// The order matches the first three items of cbResolution, because a list index is used here
// directly.
const TResolution Resolutions[] = {{640, 480}, {1280, 960}, {1600, 1200}};

// Copies the integer out of the raw bytes, since a byte array need not be aligned for int32_t.
// Offset 4 holds the width and offset 8 the height; offset + 4 must not pass the end of the
// buffer.
int32_t FormatInt(const unsigned char* format, int offset)
{
    int32_t v;
    std::memcpy(&v, format + offset, 4);
    return v;
}

void SetFormatInt(unsigned char* format, int offset, int32_t v) { std::memcpy(format + offset, &v, 4); }

// draw must cover the whole rectangle, because a new QImage holds uninitialised pixels. The
// painter is ended before the image is handed to the bitmap.
void Paint(TBitmap& bitmap, int width, int height, const std::function<void(QPainter&, QRect)>& draw)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, image.rect());
    p.end();
    bitmap.SetPixels(image);
}

QLinearGradient Vertical(QRect r, QColor top, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The form's pictures: the button normal and pressed, the strip and the list's face.
void MakePictures(TfmWebCam& f)
{
    const QColor dark(24, 44, 78), light(62, 96, 150);
    auto button = [&](QColor top, QColor bottom, int shift) {
        // Captured by value: top, bottom and shift are gone by the time Paint calls the returned
        // function.
        return [=](QPainter& p, QRect r) {
            p.fillRect(r, Vertical(r, dark, dark));
            p.setBrush(Vertical(r, top, bottom));
            p.setPen(QPen(QColor(200, 210, 230), 1));
            p.drawRoundedRect(r.adjusted(1, 1, -2, -2), 8, 8);
            // A camera: its body, its lens and its shutter button.
            const QPointF c = QRectF(r).center() + QPointF(shift, shift);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(c.x() - 16, c.y() - 9, 32, 19), 3, 3);
            p.drawEllipse(c + QPointF(0, 1), 6, 6);
            p.drawLine(QPointF(c.x() + 8, c.y() - 12), QPointF(c.x() + 13, c.y() - 12));
        };
    };
    Paint(f.bmNormal, 105, 33, button(light, dark, 0));
    // The reversed gradient and the camera moved one pixel right and down give the pressed look.
    Paint(f.bmDown, 105, 33, button(dark, light, 1));
    Paint(f.bmHPanel, 641, 65, [&](QPainter& p, QRect r) { p.fillRect(r, Vertical(r, light, dark)); });
    Paint(f.bmResolution, 150, 21, [&](QPainter& p, QRect r) { p.fillRect(r, Vertical(r, dark, light)); });
}

} // namespace

TfmWebCam::TfmWebCam(TComponent* owner) : TForm(owner), PhotoStream(std::make_unique<TMemoryStream>())
{
    SetName("fmWebCam");
    SetCaption(DialogCaption);
    SetBorderStyle(bsDialog);
    SetShowHint(true);
    SetClientWidth(641);
    SetClientHeight(546);
    // The pictures are drawn first, because the list takes its size from bmResolution below, 150 x
    // 21.
    MakePictures(*this);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(0, 0, 640, 480);
    Image1->SetStretch(true);

    pbHPanel = new TPaintBox(this);
    pbHPanel->SetName("pbHPanel");
    pbHPanel->SetParent(this);
    pbHPanel->SetBounds(0, 481, 641, 65);
    pbHPanel->OnPaint = [this](TObject* s) { pbHPanelPaint(s); };

    lbResolution = new TLabel(this);
    lbResolution->SetName("lbResolution");
    lbResolution->SetParent(this);
    lbResolution->SetBounds(420, 486, 200, 16);
    lbResolution->SetCaption("Разрешение фотоснимка");
    lbResolution->SetTransparent(true);

    cbResolution = new TComboBox(this, csOwnerDrawFixed);
    cbResolution->SetName("cbResolution");
    cbResolution->SetParent(this);
    cbResolution->SetBounds(420, 504, 150, 21);
    cbResolution->SetTabStop(false);
    cbResolution->SetItems({"Малое: 640 x 480", "Среднее: 1280 x 960", "Большое: 1600 x 1200"});
    cbResolution->SetItemIndex(0);
    cbResolution->OnChange = [this](TObject* s) { cbResolutionSelect(s); };

    pbButton = new TPaintBox(this);
    pbButton->SetName("pbButton");
    pbButton->SetParent(this);
    pbButton->SetBounds(264, 486, 105, 33);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    // FormShow turns it on once it has set up the capture window; an earlier tick would have no
    // window to ask.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(15);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    PhotoButton = TPaintButton(pbButton, &bmNormal, &bmDown, [this](TObject* s) { bnFotoClick(s); }, "Сфотографировать");
    CaptureWindowId = 11011;
    PhotoButton.CenterIn(pbHPanel);

    cbResolution->SetWidth(bmResolution.Width());
    cbResolution->SetHeight(bmResolution.Height());
    // The list's rounded face and its colours stand in for the drawn pictures.
    QWidget* box = cbResolution->Widget();
    box->setStyleSheet("QComboBox { color: white; background: rgb(40, 66, 110); border: 1px solid rgb(200, 210, 230);"
                       " border-radius: 4px; padding-left: 4px; }"
                       " QComboBox QAbstractItemView { color: white; background: rgb(40, 66, 110);"
                       " selection-background-color: palette(highlight); }");
    TFont font = lbResolution->Font();
    font.Color = clWhite;
    lbResolution->SetFont(font);

    const int left = ApplicationStore->ReadInteger("fmWebCam_Left");
    const int top = ApplicationStore->ReadInteger("fmWebCam_Top");
    // A zero or negative coordinate is not applied, and each axis is judged by itself: Left -8
    // with Top 120 sets the top and keeps the default left.
    if (left > 0)
        SetLeft(left);
    if (top > 0)
        SetTop(top);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// An enabled timer shows that this dialog is capturing. One that is not must leave CaptureWindow
// alone, as another dialog may be using it.
TfmWebCam::~TfmWebCam()
{
    // Freed while capturing, without a close: its capture window goes with it.
    if (Timer1->Enabled())
        CloseCaptureWindow();
    Timer1->SetEnabled(false);
    if (fmWebCam == this)
        fmWebCam = nullptr;
}

// The id is remembered so that cbResolutionSelect can make the window again under the same one.
// Without WS_VISIBLE the window stays hidden; its frames reach Image1 through Clipboard.
void TfmWebCam::MakeCaptureWindow(int id)
{
    windowId_ = id;
    CaptureWindow = capCreateCaptureWindowA("", WS_CHILD, Left(), Top(), Width(), Height(), this, id);
}

void TfmWebCam::CloseCaptureWindow()
{
    // The driver is disconnected while its window still exists. A null or already destroyed handle
    // is skipped, so a repeated call does nothing more.
    if (IsWindow(CaptureWindow)) {
        SendMessage(CaptureWindow, WM_CAP_DRIVER_DISCONNECT, 0, 0);
        DestroyWindow(CaptureWindow);
    }
    CaptureWindow = nullptr;
}

void TfmWebCam::FormShow(TObject*)
{
    // Shown again after a photograph: capture is running.
    if (Timer1->Enabled())
        return;
    // A window left by a dialog that never closed goes first: one capture window at a time.
    CloseCaptureWindow();
    // A dialog closed and shown again gets the next id: 11011, then 11012.
    MakeCaptureWindow(CaptureWindowId++);
    if (IsWindow(CaptureWindow))
        SendMessage(CaptureWindow, WM_CAP_DRIVER_CONNECT, 0, 0);
    SyncResolution();
    // Started last, so that the first tick comes after the connection and the format reading have
    // been tried.
    Timer1->SetEnabled(true);
}

void TfmWebCam::Timer1Timer(TObject*)
{
    // The first step that fails ends the tick, so Image1 keeps the last frame it got.
    if (SendMessage(CaptureWindow, WM_CAP_GRAB_FRAME, 0, 0) && SendMessage(CaptureWindow, WM_CAP_EDIT_COPY, 0, 0)
        && Clipboard->HasFormat(CF_BITMAP))
        Image1->SetPicture(Clipboard->Bitmap());
}

void TfmWebCam::SyncResolution()
{
    // When the driver gives no format, the list stays as it was and formatRead_ tells
    // cbResolutionSelect not to send the bytes back.
    formatRead_ = SendMessage(CaptureWindow, WM_CAP_GET_VIDEOFORMAT, sizeof VideoFormat,
                              reinterpret_cast<intptr_t>(VideoFormat)) != 0;
    if (!formatRead_)
        return;
    const int width = FormatInt(VideoFormat, 4), height = FormatInt(VideoFormat, 8);
    for (int i = 2; i >= 0; --i)
        if (width == Resolutions[i].width && height == Resolutions[i].height) {
            cbResolution->SetItemIndex(i);
            return;
        }
    // Rebuilt from the three fixed items, so an earlier extra item is replaced, not joined by
    // another: 800 x 600 gives the fourth item "Другое: 800 x 600".
    std::vector<std::string> items(cbResolution->Items().begin(), cbResolution->Items().begin() + 3);
    items.push_back(Format("Другое: %d x %d", width, height));
    cbResolution->SetItems(items);
    cbResolution->SetItemIndex(3);
}

void TfmWebCam::cbResolutionSelect(TObject*)
{
    Timer1->SetEnabled(false);
    Sleep(100);
    // Read now, because SyncResolution may select another item.
    const int item = cbResolution->ItemIndex();
    // A format never read would be sent back as zeros: the device keeps its own.
    if (!formatRead_) {
        MessageBox("Камера не сообщила своё разрешение: оно не изменено.", DialogCaption, MB_OK | MB_ICONWARNING);
        SyncResolution();
        if (!formatRead_)
            cbResolution->SetItemIndex(0);
        // Even if the second reading succeeded, the choice is not applied in this call; frames
        // resume if there is a window to give them.
        Timer1->SetEnabled(IsWindow(CaptureWindow));
        return;
    }
    // Two numbers change: item 1 writes 1280 and 960, and the other bytes stay as the driver gave
    // them. The fourth item sends back the size last read.
    if (item >= 0 && item < 3) {
        SetFormatInt(VideoFormat, 4, Resolutions[item].width);
        SetFormatInt(VideoFormat, 8, Resolutions[item].height);
    }
    const int width = FormatInt(VideoFormat, 4), height = FormatInt(VideoFormat, 8);
    // The answer is held until the window has been rebuilt: capture restarts whether or not the
    // format was taken, and a failed connection is reported in preference to a refused format.
    const bool taken = SendMessage(CaptureWindow, WM_CAP_SET_VIDEOFORMAT, sizeof VideoFormat,
                                   reinterpret_cast<intptr_t>(VideoFormat)) != 0;
    SendMessage(CaptureWindow, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    DestroyWindow(CaptureWindow);
    MakeCaptureWindow(windowId_);
    const bool connected = IsWindow(CaptureWindow) && SendMessage(CaptureWindow, WM_CAP_DRIVER_CONNECT, 0, 0);
    if (!connected)
        MessageBox("Can't connect driver", DialogCaption, MB_OK);
    else if (!taken)
        MessageBox(Format("Камера не принимает разрешение %d x %d: оставлено прежнее.", width, height), DialogCaption,
                   MB_OK | MB_ICONWARNING);
    // Reads the format back, so that a refused choice does not stay selected when the driver
    // reports its real size.
    SyncResolution();
    Timer1->SetEnabled(true);
}

void TfmWebCam::bnFotoClick(TObject*)
{
    // Stopping the timer freezes Image1 on the frame that will be encoded.
    Timer1->SetEnabled(false);
    Sleep(80);
    // No frame yet: nothing to photograph, never an empty picture.
    if (!Image1->HasPicture()) {
        MessageBox("Камера ещё не передала ни одного кадра: фотографировать нечего.", DialogCaption, MB_OK | MB_ICONWARNING);
        Timer1->SetEnabled(true);
        return;
    }
    {
        TJPEGImage jpeg;
        jpeg.Assign(Image1->Picture()->Graphic());
        // Cleared so that nothing of an earlier photograph remains after a shorter one.
        PhotoStream->Clear();
        jpeg.SaveToStream(*PhotoStream);
    }
    bool kept = false;
    try {
        kept = CropPhoto();
    } catch (...) {
        // CropPhoto hides the dialog, so it must be shown and capturing again before the exception
        // goes on.
        Timer1->SetEnabled(true);
        Show();
        throw;
    }
    if (kept)
        SetModalResult(mrOk);
    // Enabled before Show: FormShow returns early for a running timer, and would otherwise replace
    // the capture window.
    Timer1->SetEnabled(true);
    Show();
}

// The crop dialog works on PhotoStream itself, which must outlive it. An image that cannot be
// opened counts as not kept, with no modal run. This dialog is still hidden on return; bnFotoClick
// shows it again.
bool TfmWebCam::CropPhoto()
{
    std::unique_ptr<TfmJpegCut> cut = std::make_unique<TfmJpegCut>(Application, true, PhotoStream.get());
    cut->SetCaption("Выделите фотоснимок");
    cut->SetLeft(Left());
    cut->SetTop(Top());
    // Stepping aside keeps this dialog's modal run going.
    Hide();
    return cut->OpenImage(true) && cut->ShowModal() == mrOk;
}

void TfmWebCam::FormClose(TObject*, TCloseAction&)
{
    // The constructor of the next dialog reads this position.
    ApplicationStore->WriteInteger("fmWebCam_Left", Left());
    ApplicationStore->WriteInteger("fmWebCam_Top", Top());
    CloseCaptureWindow();
    // A dialog shown again starts its capture again.
    Timer1->SetEnabled(false);
}

void TfmWebCam::pbHPanelPaint(TObject*)
{
    pbHPanel->StretchDraw(pbHPanel->ClientRect(), bmHPanel);
    // Centred again at each painting, so the button follows the strip when its size changes.
    PhotoButton.CenterIn(pbHPanel);
}
