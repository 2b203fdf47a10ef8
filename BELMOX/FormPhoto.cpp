#include "FormPhoto.h"

#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTransform>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Dialogs.h"
#include "FormWaitCameraAction.h"
#include "Jpeg.h"
#include "PaintBox.h"
#include "Streams.h"
#include "TrackBar.h"
#include "classDCamera.h"

namespace {

const char* const DialogCaption = "Фотографирование";
const QColor SkyBlue(0xA6, 0xCA, 0xF0);
// The viewfinder's own size; larger frames are cut to it.
constexpr int ViewWidth = 320, ViewHeight = 240;
// How often pending messages are processed while the wait window comes up and goes.
constexpr int PendingRounds = 100;

// The desktop's player, run to the end of the sound; no player, no sound.
class TDesktopSounds : public IPhotoSounds {
public:
    void Play(const std::string& file) override
    {
        QProcess player;
        player.start("aplay", {"-q", QString::fromStdString(file)});
        if (player.waitForStarted(2000))
            player.waitForFinished(30000);
    }
};

TDesktopSounds gDesktopSounds;
IPhotoSounds* gSounds = &gDesktopSounds;

void PlayIfPresent(const char* file)
{
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        gSounds->Play(file);
}

// Codes 0 and 2 are upright; 1 is turned clockwise, any other counter-clockwise.
QImage Upright(const QImage& image, int rotation)
{
    if (rotation == 0 || rotation == 2)
        return image;
    return image.transformed(QTransform().rotate(rotation == 1 ? 90 : -90));
}

bool Portrait(int rotation) { return rotation != 0 && rotation != 2; }

void Draw(TPaintBox& box, const QImage& image)
{
    TBitmap bitmap;
    bitmap.SetPixels(image);
    box.StretchDraw(box.ClientRect(), bitmap);
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

int64_t FileSystemFreeKilobytes(const std::string& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        return -1;
    return int64_t(fs.f_bavail) * int64_t(fs.f_frsize) / 1024;
}

TFreeSpaceProbe gFreeKilobytes = &FileSystemFreeKilobytes;

void ProcessPending()
{
    for (int i = 0; i < PendingRounds; ++i)
        QCoreApplication::processEvents();
}

} // namespace

void SetPhotoSounds(IPhotoSounds* sounds) { gSounds = sounds ? sounds : &gDesktopSounds; }
void SetFreeSpaceProbe(TFreeSpaceProbe probe) { gFreeKilobytes = probe ? probe : &FileSystemFreeKilobytes; }

struct TPhotoForm::Data {
    QImage picture;
    QImage cropped;
    std::mutex frameLock; // the newest viewfinder frame, written by the notification thread
    QImage frame;
    bool framePainted = true;
};

// Keeps the dialog from being freed while one of its actions runs; the last one to end
// frees a dialog that the exports have let go meanwhile.
class TPhotoForm::TBusy {
public:
    explicit TBusy(TPhotoForm& form) : form_(form) { ++form_.busy_; }
    ~TBusy()
    {
        if (--form_.busy_ == 0 && form_.freeWhenIdle_) {
            form_.freeWhenIdle_ = false;
            TPhotoForm* form = &form_;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [form] { delete form; },
                                      Qt::QueuedConnection);
        }
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TPhotoForm& form_;
};

// The paint boxes' mouse moves, double clicks and the mouse leaving them.
class TPhotoForm::TMouseFilter : public QObject {
public:
    TMouseFilter(TPhotoForm& form, TPaintBox& box) : QObject(box.Widget()), form_(form), box_(box) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
            if (&box_ == form_.PictureImage) {
                auto* m = static_cast<QMouseEvent*>(e);
                form_.PictureMouseMove(m->buttons() & Qt::LeftButton, int(m->position().x()),
                                       int(m->position().y()));
            }
            return false;
        case QEvent::Leave:
            if (&box_ == form_.PictureImage)
                form_.PictureMouseLeave();
            return false;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                box_.DblClick();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    TPhotoForm& form_;
    TPaintBox& box_;
};

TPhotoForm::TPhotoForm(TComponent* owner, TCameraEventHandler handler)
    : TForm(owner), d_(std::make_unique<Data>()), self_(std::make_shared<TPhotoForm*>(this)),
      handler_(handler)
{
    SetName("PhotoForm");
    SetCaption(DialogCaption);
    SetBorderIcons(0);
    SetBorderStyle(bsDialog);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = 11;
    SetFont(font);
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Window, SkyBlue);
    Widget()->setPalette(palette);
    Widget()->setAutoFillBackground(true);
    SetBounds(50, 50, 482, 365);

    pnCaption = new TPanel(this);
    pnCaption->SetParent(this);
    pnCaption->SetAlign(alTop);
    pnCaption->SetHeight(30);
    // A panel of this platform shows no caption of its own.
    captionText_ = new TLabel(this);
    captionText_->SetParent(pnCaption);
    captionText_->SetAlign(alClient);
    captionText_->SetAlignment(taCenter);
    pnControl = new TPanel(this);
    pnControl->SetParent(this);
    pnControl->SetAlign(alRight);
    pnControl->SetWidth(142);
    PhotoPanel = new TPanel(this);
    PhotoPanel->SetParent(this);
    PhotoPanel->SetAlign(alClient);
    static_cast<QFrame*>(PhotoPanel->Widget())->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    pnSlider = new TPanel(this);
    pnSlider->SetParent(PhotoPanel);
    pnSlider->SetAlign(alBottom);
    pnSlider->SetHeight(15);
    StaticText1 = new TStaticText(this);
    StaticText1->SetParent(pnSlider);
    StaticText1->SetAlign(alLeft);
    StaticText1->SetWidth(60);
    StaticText1->SetCaption("мельче");
    StaticText2 = new TStaticText(this);
    StaticText2->SetParent(pnSlider);
    StaticText2->SetAlign(alRight);
    StaticText2->SetWidth(60);
    StaticText2->SetAlignment(taRightJustify);
    StaticText2->SetCaption("крупнее");
    TrackBar1 = new TTrackBar(this);
    TrackBar1->SetParent(PhotoPanel);
    TrackBar1->SetAlign(alBottom);
    TrackBar1->SetHeight(40);
    TrackBar1->OnChange = [this](TObject* s) { TrackBar1Change(s); };

    PictureImage = new TPaintBox(this);
    PictureImage->SetParent(PhotoPanel);
    PictureImage->SetBounds(5, 5, ViewWidth, ViewHeight);
    PictureImage->OnPaint = [this](TObject*) { PaintPicture(); };
    PictureImage->OnDblClick = [this](TObject* s) { PictureImageDblClick(s); };
    PictureImage->OnMouseDown = [this](TObject*, TMouseButton b, unsigned, int x, int y) {
        frame_.MouseDown(b == mbLeft, x, y);
    };
    PictureImage->Widget()->setMouseTracking(true);
    PictureImage->Widget()->installEventFilter(new TMouseFilter(*this, *PictureImage));
    DstPictureImage = new TPaintBox(this);
    DstPictureImage->SetParent(PhotoPanel);
    DstPictureImage->SetBounds(PictureImage->Left(), PictureImage->Top(), PictureImage->Width(),
                               PictureImage->Height());
    DstPictureImage->Hide();
    DstPictureImage->OnPaint = [this](TObject*) { PaintCropped(); };
    DstPictureImage->OnDblClick = [this](TObject* s) { DstPictureImageDblClick(s); };
    DstPictureImage->Widget()->installEventFilter(new TMouseFilter(*this, *DstPictureImage));
    PreviewPanel = new TPanel(this);
    PreviewPanel->SetParent(PhotoPanel);
    PreviewPanel->SetBounds(PictureImage->Left(), PictureImage->Top(), ViewWidth, ViewHeight);
    PreviewPanel->Hide();
    PreviewImage = new TPaintBox(this);
    PreviewImage->SetParent(PreviewPanel);
    PreviewImage->SetAlign(alClient);
    PreviewImage->OnPaint = [this](TObject*) { PaintPreview(); };

    CaptureButton = new TButton(this);
    CaptureButton->SetParent(pnControl);
    CaptureButton->SetBounds(11, 8, 120, 51);
    CaptureButton->SetCaption("Фотографировать");
    CaptureButton->OnClick = [this](TObject* s) { CaptureButtonClick(s); };
    SaveBtn = new TButton(this);
    SaveBtn->SetParent(pnControl);
    SaveBtn->SetBounds(11, 66, 120, 30);
    SaveBtn->SetCaption("Записать");
    SaveBtn->SetHint("Запись фотографии на компьютер");
    SaveBtn->SetEnabled(false);
    SaveBtn->OnClick = [this](TObject* s) { SaveBtnClick(s); };
    cbDouble = new TCheckBox(this);
    cbDouble->SetParent(pnControl);
    cbDouble->SetBounds(8, 102, 134, 17);
    cbDouble->SetCaption("увеличить в 2 раза");
    cbDouble->OnClick = [this](TObject*) { doubleZoom_ = cbDouble->Checked(); };

    pnRightBottom = new TPanel(this);
    pnRightBottom->SetParent(pnControl);
    pnRightBottom->SetAlign(alBottom);
    pnRightBottom->SetHeight(167);
    int y = 2;
    auto list = [&](TLabel*& label, TComboBox*& box, const char* text) {
        label = new TLabel(this);
        label->SetParent(pnRightBottom);
        label->SetBounds(11, y, 120, 14);
        label->SetCaption(text);
        box = new TComboBox(this, csDropDownList);
        box->SetParent(pnRightBottom);
        box->SetBounds(11, y + 15, 120, 21);
        y += 40;
    };
    list(Label1, cbWBList, "Баланс белого:");
    list(Label2, cbCompList, "Компенсация:");
    list(lbFlash, cbFlashMode, "Фотовспышка:");
    cbWBList->OnChange = [this](TObject*) {
        if (camera_ && !settingUp_)
            camera_->SetWhiteBalance(cbWBList->Text());
    };
    cbCompList->OnChange = [this](TObject*) {
        if (camera_ && !settingUp_)
            camera_->SetExposureComp(cbCompList->Text());
    };
    cbFlashMode->OnChange = [this](TObject*) {
        if (camera_ && !settingUp_)
            camera_->SetFlashMode(cbFlashMode->Text());
    };
    CancelButton = new TButton(this);
    CancelButton->SetParent(pnRightBottom);
    CancelButton->SetBounds(11, y + 6, 120, 30);
    CancelButton->SetCaption("Отказаться");
    CancelButton->Cancel = true;
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
    SetActiveControl(CaptureButton);
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
}

TPhotoForm::~TPhotoForm()
{
    // No callback of the camera reaches the dialog once it is gone.
    ForgetCamera();
    self_.reset();
}

void TPhotoForm::FreeWhenIdle()
{
    if (Busy())
        freeWhenIdle_ = true;
    else
        delete this;
}

const QImage& TPhotoForm::Picture() const { return d_->picture; }
const QImage& TPhotoForm::Cropped() const { return d_->cropped; }

QImage TPhotoForm::ViewFinderFrame() const
{
    std::lock_guard lock(d_->frameLock);
    return d_->frame;
}

void TPhotoForm::Post(void* self, std::function<void(TPhotoForm&)> job)
{
    std::weak_ptr<TPhotoForm*> alive = static_cast<TPhotoForm*>(self)->self_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, job = std::move(job)] {
            if (auto form = alive.lock())
                job(**form);
        },
        Qt::QueuedConnection);
}

int TPhotoForm::Notify(int event)
{
    if (!handler_.Code)
        return 0;
    TBusy busy(*this);
    int result = 0;
    handler_.Code(handler_.Object, event, &result);
    return result;
}

// --- binding -----------------------------------------------------------------------------

void TPhotoForm::BindCamera(CDCamera* camera, const std::string& name)
{
    camera_ = camera;
    {
        CDCamera::TCallbackGuard guard;
        camera->PhotoCallback = &TPhotoForm::PhotoCallback;
        camera->FrameCallback = &TPhotoForm::FrameCallback;
        camera->CameraLostCallback = &TPhotoForm::CameraLostCallback;
        camera->RotationCallback = &TPhotoForm::RotationCallback;
        camera->BatteryCallback = &TPhotoForm::BatteryCallback;
        camera->FlashListCallback = &TPhotoForm::FlashListCallback;
        camera->UserData = this;
    }
    SetFileName(name);
    SetLeft(camera->Settings.DlgLeft);
    SetTop(camera->Settings.DlgTop);
    // Showing the camera's own values sends nothing back to it.
    settingUp_ = true;
    if (camera->ZoomAvailable()) {
        TrackBar1->SetMax(camera->ZoomMax());
        TrackBar1->SetFrequency(camera->ZoomStep());
        TrackBar1->SetLineSize(camera->ZoomStep());
        TrackBar1->SetPageSize(camera->ZoomStep());
        TrackBar1->SetEnabled(true);
        const int position = camera->GetZoomPos();
        if (position >= 0)
            TrackBar1->SetPosition(position);
    } else {
        TrackBar1->SetEnabled(false);
    }
    cbDouble->SetChecked(camera->Settings.DlgDoubleZoom);
    doubleZoom_ = cbDouble->Checked();
    RefreshFlashList();
    int rotation = 0;
    if (camera->GetRotation(rotation) == prOK) {
        rotation_ = rotation;
        drawnRotation_ = rotation;
    }
    auto fill = [](TComboBox* box, auto fillList) {
        std::vector<std::string> items = box->Items();
        int index = -1;
        fillList(items, index);
        box->SetItems(items);
        box->SetItemIndex(index);
    };
    fill(cbCompList, [&](auto& l, int& i) { camera->FillExposureList(l, i); });
    fill(cbWBList, [&](auto& l, int& i) { camera->FillWhiteBalanceList(l, i); });
    settingUp_ = false;
    bound_ = true;
    RestartVideo();
}

void TPhotoForm::ForgetCamera()
{
    if (camera_ && camera_->UserData == this)
        camera_->DetachCallbacks();
    camera_ = nullptr;
}

void TPhotoForm::RefreshFlashList()
{
    if (!camera_)
        return;
    if (capturing_) {
        flashListAfterCapture_ = true;
        return;
    }
    std::vector<std::string> items = cbFlashMode->Items();
    int index = -1;
    camera_->FillFlashList(items, index);
    const bool wasSettingUp = settingUp_;
    settingUp_ = true;
    cbFlashMode->SetItems(items);
    cbFlashMode->SetItemIndex(index);
    settingUp_ = wasSettingUp;
    cbFlashMode->SetEnabled(index >= 0);
    lbFlash->SetEnabled(index >= 0);
}

void TPhotoForm::SetFileName(const std::string& name)
{
    photoName_ = name;
    pnCaption->SetCaption(name);
    captionText_->SetCaption(name);
}

// --- the viewfinder ----------------------------------------------------------------------

void TPhotoForm::RestartVideo()
{
    photoMode_ = false;
    // A closed dialog waits to be freed; it starts nothing.
    if (!camera_ || !bound_ || closed_)
        return;
    viewFinderAnswer_ = uint32_t(camera_->StartViewFinder());
    if (viewFinderAnswer_ != 0)
        return;
    TrackBar1->SetEnabled(camera_->ZoomAvailable());
    CaptureButton->SetCaption("Фотографировать");
    cbDouble->SetEnabled(true);
    SaveBtn->SetEnabled(false);
    PictureImage->Hide();
    DstPictureImage->Hide();
    PreviewPanel->Show();
}

void TPhotoForm::StopVideo()
{
    if (camera_)
        camera_->StopViewFinder();
    PreviewPanel->Hide();
    DstPictureImage->Hide();
    PictureImage->Show();
    PictureImage->Invalidate();
    PictureImage->Repaint();
}

void TPhotoForm::FrameCallback(TMemoryStream* stream, void* self)
{
    auto& form = *static_cast<TPhotoForm*>(self);
    const int rotation = form.rotation_;
    if (rotation == -1)
        return;
    if (rotation != form.drawnRotation_) {
        form.drawnRotation_ = rotation;
        Post(self, [](TPhotoForm& f) { f.PreviewImage->Invalidate(); });
        return;
    }
    QImage image;
    try {
        image = DecodeJpeg(stream->Bytes());
    } catch (...) {
        return; // a frame that cannot be decoded is skipped
    }
    try {
        image = Upright(image, rotation);
        const int w = Portrait(rotation) ? ViewHeight : ViewWidth;
        const int h = Portrait(rotation) ? ViewWidth : ViewHeight;
        if (image.width() > w || image.height() > h)
            image = image.copy(0, 0, std::min(image.width(), w), std::min(image.height(), h));
        const int n = form.doubleZoom_ ? 2 : 1;
        const int panelWidth = n * image.width(), panelHeight = n * image.height();
        // The layout is the user-interface thread's; this frame waits for it.
        if (panelWidth != form.previewWidth_ || panelHeight != form.previewHeight_) {
            Post(self, [panelWidth, panelHeight](TPhotoForm& f) {
                f.ApplyPreviewLayout(panelWidth, panelHeight);
            });
            return;
        }
        bool ask;
        {
            std::lock_guard lock(form.d_->frameLock);
            form.d_->frame = std::move(image);
            ask = form.d_->framePainted;
            form.d_->framePainted = false;
        }
        if (ask)
            Post(self, [](TPhotoForm& f) { f.PreviewImage->Invalidate(); });
    } catch (const std::exception& e) {
        const std::string text = std::string("Ошибка отображения:\n") + e.what();
        Post(self, [text](TPhotoForm&) { MessageBox(text, "", MB_OK | MB_ICONERROR); });
    }
}

void TPhotoForm::ApplyPreviewLayout(int width, int height)
{
    // A frame that came before the capture leaves the photo's layout alone.
    if (closed_ || photoMode_)
        return;
    PreviewPanel->SetBounds(5, 5, width, height);
    SetDialogSize(width, height);
    previewWidth_ = width;
    previewHeight_ = height;
}

void TPhotoForm::SetDialogSize(int pictureWidth, int pictureHeight)
{
    SetWidth(pictureWidth + pnControl->Width() + 20);
    SetHeight(pictureHeight + TrackBar1->Height() + pnCaption->Height() + pnSlider->Height() + 40);
}

void TPhotoForm::PaintPreview()
{
    QImage frame;
    {
        std::lock_guard lock(d_->frameLock);
        frame = d_->frame;
        d_->framePainted = true;
    }
    if (closing_ || frame.isNull())
        return;
    try {
        Draw(*PreviewImage, frame);
    } catch (const std::exception& e) {
        const std::string text = std::string("Ошибка отображения:\n") + e.what();
        Post(this, [text](TPhotoForm&) { MessageBox(text, "", MB_OK | MB_ICONERROR); });
    }
}

// --- the camera's reports ----------------------------------------------------------------

void TPhotoForm::CameraLostCallback(void* self)
{
    Post(self, [](TPhotoForm& f) { f.CameraLostMessage(); });
}

void TPhotoForm::BatteryCallback(uint8_t state, void* self)
{
    Post(self, [state](TPhotoForm& f) { f.BatteryMessage(state); });
}

void TPhotoForm::RotationCallback(uint32_t code, void* self)
{
    static_cast<TPhotoForm*>(self)->rotation_ = int(code);
    // The next photo gets a frame of its own; the frame belongs to the user-interface thread.
    Post(self, [](TPhotoForm& f) { f.lastFrame_ = {}; });
}

void TPhotoForm::FlashListCallback(void* self)
{
    Post(self, [](TPhotoForm& f) { f.RefreshFlashList(); });
}

void TPhotoForm::CameraLostMessage()
{
    if (capturing_) {
        lostDuringCapture_ = true;
        return;
    }
    TBusy busy(*this);
    // A dialog closed already sent its 2; it is not closed twice.
    CloseDialog();
    Notify(ceCameraLost);
}

void TPhotoForm::BatteryMessage(uint8_t state)
{
    if (state != 3)
        return;
    if (capturing_) {
        batteryAfterCapture_ = state;
        return;
    }
    TBusy busy(*this);
    CloseDialog();
    Notify(ceBatteryCritical);
}

void TPhotoForm::ShowDisplayError()
{
    MessageBox("Ошибка во время вывода изображения на экран", DialogCaption, MB_OK | MB_ICONERROR);
}

// --- the photograph ----------------------------------------------------------------------

void TPhotoForm::PhotoCallback(const void* data, size_t count, void* self)
{
    auto& form = *static_cast<TPhotoForm*>(self);
    if (form.closed_)
        return;
    try {
        const std::string bytes(static_cast<const char*>(data), count);
        form.d_->picture = Upright(DecodeJpeg(bytes), form.rotation_).convertToFormat(QImage::Format_RGB888);
    } catch (...) {
        form.d_->picture = QImage();
        Post(self, [](TPhotoForm& f) { f.ShowDisplayError(); });
        return;
    }
    const QImage& picture = form.d_->picture;
    const int n = form.cbDouble->Checked() ? 2 : 1;
    const bool wide = picture.width() > picture.height();
    form.PictureImage->SetBounds(5, 5, n * (wide ? ViewWidth : ViewHeight), n * (wide ? ViewHeight : ViewWidth));
    form.DstPictureImage->SetBounds(5, 5, form.PictureImage->Width(), form.PictureImage->Height());
    form.SetDialogSize(form.PictureImage->Width(), form.PictureImage->Height());
    TRect r = form.PictureImage->ClientRect();
    if (wide)
        r.Bottom = r.Top + r.Width() * picture.height() / picture.width();
    else
        r.Right = r.Left + r.Height() * picture.width() / picture.height();
    form.pictureRect_ = r;
    form.PictureImage->Invalidate();
    Post(self, [](TPhotoForm& f) { f.PhotoReadyMessage(); });
}

void TPhotoForm::PhotoReadyMessage()
{
    if (closed_ || !camera_ || d_->picture.isNull())
        return;
    const CAMERA_PARAM& s = camera_->Settings;
    cbDouble->SetEnabled(false);
    SaveBtn->SetEnabled(true);
    SaveBtn->SetFocus();
    DstPictureImage->Hide();
    PictureImage->Show();
    const QImage& picture = d_->picture;
    scale_ = picture.width() > picture.height() ? double(picture.width()) / PictureImage->Width()
                                                 : double(picture.height()) / PictureImage->Height();
    TFrameRect f = lastFrame_.Width() == 0 ? TFrameRect{s.frameLeft, s.frameTop, s.frameRight, s.frameBottom}
                                           : frame_.GetFrame();
    if (f.Right > pictureRect_.Width() || f.Bottom > pictureRect_.Height())
        f = {};
    if (f.Width() <= 0 || f.Height() <= 0) {
        // The largest frame of the photo's ratio that fits, in the middle.
        const int W = pictureRect_.Width();
        const int H = pictureRect_.Height();
        int w, h;
        if (s.pixHeight < s.pixWidth) {
            const double k = double(s.pixWidth) / s.pixHeight;
            if (H >= W / k)
                w = W, h = int(W / k);
            else
                h = H, w = int(H * k);
        } else {
            const double k = double(s.pixHeight) / s.pixWidth;
            if (W >= H / k)
                h = H, w = int(H / k);
            else
                w = W, h = int(W * k);
        }
        f.Left = w < W ? pictureRect_.Left + (W - w) / 2 : pictureRect_.Left;
        f.Top = h < H ? pictureRect_.Top + (H - h) / 2 : pictureRect_.Top;
        f.Right = f.Left + w;
        f.Bottom = f.Top + h;
    }
    lastFrame_ = f;
    const TRect c = PictureImage->ClientRect();
    frame_.Attach(f, {c.Left, c.Top, c.Right, c.Bottom}, s.pixWidth, s.pixHeight);
    PictureImage->Invalidate();
    PictureImage->Repaint();
}

void TPhotoForm::PaintPicture()
{
    if (closing_ || d_->picture.isNull())
        return;
    try {
        QImage canvas(std::max(1, PictureImage->Width()), std::max(1, PictureImage->Height()),
                      QImage::Format_RGB32);
        canvas.fill(PhotoPanel->Widget()->palette().color(QPalette::Window));
        QPainter painter(&canvas);
        painter.drawImage(ToQRect(pictureRect_), d_->picture);
        frame_.Draw(painter);
        painter.end();
        Draw(*PictureImage, canvas);
    } catch (...) {
    }
}

void TPhotoForm::PictureMouseMove(bool leftButton, int x, int y)
{
    if (!frame_.Active() || !camera_ || !PictureImage->Visible())
        return;
    const TFrameRect before = frame_.GetFrame();
    frame_.MouseMove(leftButton, x, y);
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                             Qt::SizeAllCursor};
    PictureImage->Widget()->setCursor(shapes[frame_.Cursor()]);
    const TFrameRect after = frame_.GetFrame();
    if (after.Left != before.Left || after.Top != before.Top || after.Right != before.Right ||
        after.Bottom != before.Bottom) {
        lastFrame_ = after;
        PictureImage->Invalidate();
    }
}

void TPhotoForm::PictureMouseLeave()
{
    frame_.MouseLeave();
    PictureImage->Widget()->unsetCursor();
}

void TPhotoForm::CropPhoto()
{
    if (!camera_ || d_->picture.isNull())
        return;
    const TFrameRect f = frame_.GetFrame();
    const int left = int((f.Left - pictureRect_.Left) * scale_);
    const int top = int((f.Top - pictureRect_.Top) * scale_);
    const int width = int(f.Width() * scale_), height = int(f.Height() * scale_);
    const QImage part = d_->picture.copy(left, top, width, height);
    d_->cropped = part.scaled(camera_->Settings.pixWidth, camera_->Settings.pixHeight, Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB888);
}

void TPhotoForm::PictureImageDblClick(TObject*) { ShowPreview(); }

void TPhotoForm::ShowPreview()
{
    if (!camera_ || capturing_ || closed_ || d_->picture.isNull() || !frame_.Active())
        return;
    PictureImage->Widget()->unsetCursor();
    PictureImage->Hide();
    CropPhoto();
    const CAMERA_PARAM& s = camera_->Settings;
    const int boxW = DstPictureImage->Width(), boxH = DstPictureImage->Height();
    const int offsetX = DstPictureImage->Left(), offsetY = DstPictureImage->Top();
    const double aspect = frame_.Aspect();
    double k = s.showRatio;
    TRect r;
    if (s.pixHeight > s.pixWidth) {
        if (s.pixHeight * k > boxH)
            k = double(boxH) / s.pixHeight;
        r.Left = std::max(int((boxW - s.pixWidth * k) / 2), offsetX);
        r.Right = r.Left + int(s.pixWidth * k);
        const int h = int((r.Right - r.Left) * aspect);
        r.Top = std::max((boxH - h) / 2, offsetY);
        r.Bottom = r.Top + h;
    } else {
        if (s.pixWidth * k > boxW)
            k = double(boxW) / s.pixWidth;
        r.Top = std::max(int((boxH - s.pixHeight * k) / 2), offsetY);
        r.Bottom = r.Top + int(s.pixHeight * k);
        const int w = int((r.Bottom - r.Top) * aspect);
        r.Left = std::max((boxW - w) / 2, offsetX);
        r.Right = r.Left + w;
    }
    previewRect_ = r;
    DstPictureImage->Invalidate();
    DstPictureImage->Show();
}

void TPhotoForm::PaintCropped()
{
    if (closing_ || !DstPictureImage->Visible() || d_->cropped.isNull())
        return;
    QImage canvas(std::max(1, DstPictureImage->Width()), std::max(1, DstPictureImage->Height()),
                  QImage::Format_RGB32);
    canvas.fill(PhotoPanel->Widget()->palette().color(QPalette::Window));
    QPainter painter(&canvas);
    painter.drawImage(ToQRect(previewRect_), d_->cropped);
    painter.end();
    Draw(*DstPictureImage, canvas);
}

void TPhotoForm::DstPictureImageDblClick(TObject*)
{
    DstPictureImage->Hide();
    PictureImage->Show();
    PictureImage->Invalidate();
    PictureImage->Repaint();
}

// --- the operator's actions --------------------------------------------------------------

void TPhotoForm::TrackBar1Change(TObject*)
{
    if (camera_ && !settingUp_ && !capturing_)
        camera_->SetZoomPos(TrackBar1->Position());
}

// Nothing but the camera works while it takes the photo: every button and list waits.
void TPhotoForm::SetControlsForCapture(bool capturing)
{
    if (capturing) {
        for (TControl* c : std::initializer_list<TControl*>{CaptureButton, SaveBtn, cbDouble, TrackBar1, cbWBList,
                                                           cbCompList, cbFlashMode, CancelButton})
            c->SetEnabled(false);
        return;
    }
    // The save button and the zoom check box are the photo's: 1154 decides on them.
    for (TControl* c : std::initializer_list<TControl*>{CaptureButton, cbWBList, cbCompList, CancelButton})
        c->SetEnabled(true);
    cbFlashMode->SetEnabled(lbFlash->Enabled());
}

void TPhotoForm::CaptureButtonClick(TObject*)
{
    if (!camera_ || capturing_ || closed_)
        return;
    if (photoMode_) {
        RestartVideo();
        return;
    }
    TBusy busy(*this);
    PlayIfPresent("start.wav");
    capturing_ = true;
    lostDuringCapture_ = false;
    closeAfterCapture_ = false;
    batteryAfterCapture_ = -1;
    flashListAfterCapture_ = false;
    frame_.Detach();
    SetControlsForCapture(true);

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto* wait = new TfmWaitCameraAction(Application);
    fmWaitCameraAction = wait;
    wait->lbText->SetCaption("Камера делает фотоснимок. Ждите...");
    wait->Show();
    wait->Repaint();
    photoMode_ = true;
    StopVideo();
    PictureImage->Hide();
    Repaint();
    ProcessPending();

    int answer = -1;
    // The camera object may have gone while messages were processed.
    if (camera_ && !closeAfterCapture_) {
        try {
            answer = camera_->TakePhoto();
        } catch (...) {
            answer = -1;
        }
    }

    delete wait;
    fmWaitCameraAction = nullptr;
    CaptureButton->SetCaption("Видеорежим");
    QGuiApplication::restoreOverrideCursor();
    PictureImage->Show();
    PictureImage->Invalidate();
    PictureImage->Repaint();
    Repaint();
    ProcessPending();
    capturing_ = false;
    SetControlsForCapture(false);
    if (answer != 0 || closeAfterCapture_)
        CloseDialog();
    if (lostDuringCapture_)
        Post(this, [](TPhotoForm& f) { f.CameraLostMessage(); });
    if (batteryAfterCapture_ >= 0) {
        const uint8_t state = uint8_t(batteryAfterCapture_);
        Post(this, [state](TPhotoForm& f) { f.BatteryMessage(state); });
    }
    if (flashListAfterCapture_)
        Post(this, [](TPhotoForm& f) { f.RefreshFlashList(); });
    PlayIfPresent("tada.wav");
}

bool TPhotoForm::WriteFile(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (out)
        return true;
    std::error_code ec;
    std::filesystem::remove(file, ec); // no half-written photograph stays behind
    MessageBox("Не удалось записать фотографию в файл " + file, DialogCaption, MB_OK | MB_ICONERROR);
    return false;
}

void TPhotoForm::SaveBtnClick(TObject*)
{
    if (!camera_ || capturing_ || closed_ || d_->picture.isNull() || !frame_.Active())
        return;
    TBusy busy(*this);
    const CAMERA_PARAM s = camera_->Settings;
    Hide();
    std::string file = photoName_ + "." + s.gtype;
    if (!s.dstpath.empty())
        file = (s.dstpath.back() == '/' ? s.dstpath : s.dstpath + "/") + file;
    const std::string folder = std::filesystem::path(file).parent_path().string();
    bool saved = false;
    const int64_t freeKilobytes = lentImage_ || file[0] != '/' ? -1 : gFreeKilobytes(folder);
    if (!lentImage_ && freeKilobytes < 0) {
        MessageBox("Не удалось обработать указанный в параметрах путь\nНевозможно определить свободное дисковое простанство",
                   DialogCaption, MB_OK | MB_ICONINFORMATION);
    } else if (!lentImage_ && freeKilobytes <= int64_t(s.minfreemb) * 1024) {
        MessageBox("Недостаточно места на диске  для продолжения работы", DialogCaption, MB_OK | MB_ICONINFORMATION);
    } else {
        try {
            CropPhoto();
            if (!lentImage_ && s.gtype == "bmp") {
                TBitmap bitmap;
                bitmap.SetPixels(d_->cropped);
                TMemoryStream bytes;
                bitmap.SaveToStream(bytes);
                saved = WriteFile(file, bytes.Bytes());
            } else {
                const std::string jpeg = EncodeJpeg(d_->cropped, s.JpegCompressionQuality);
                if (lentImage_) {
                    TMemoryStream bytes;
                    bytes.Write(jpeg.data(), int64_t(jpeg.size()));
                    bytes.Seek(0, soBeginning);
                    lentImage_->LoadFromStream(bytes);
                    lentImage_ = nullptr;
                    saved = true;
                } else {
                    saved = WriteFile(file, jpeg);
                }
            }
        } catch (const std::exception& e) {
            MessageBox(e.what(), DialogCaption, MB_OK | MB_ICONERROR);
        }
    }
    // A photograph that did not get where it should is event 0, and the operator gets the
    // dialog back to try again.
    const int result = Notify(saved ? cePhotoSaved : ceCancelled);
    if (saved && result == 1)
        CloseDialog();
    else if (!closed_)
        Show();
}

void TPhotoForm::CancelButtonClick(TObject*)
{
    if (capturing_ || closed_)
        return;
    TBusy busy(*this);
    Hide();
    Notify(ceCancelled);
    CloseDialog();
}

void TPhotoForm::CloseDialog()
{
    if (capturing_) {
        closeAfterCapture_ = true;
        return;
    }
    if (closed_)
        return;
    TBusy busy(*this);
    closing_ = true;
    StopVideo();
    DstPictureImage->Hide();
    PictureImage->Show();
    PreviewPanel->Hide();
    if (camera_) {
        CDCamera::TCallbackGuard guard;
        if (camera_->UserData == this) {
            camera_->PhotoCallback = nullptr;
            camera_->FrameCallback = nullptr;
            camera_->RotationCallback = nullptr;
        }
    }
    Close();
}

void TPhotoForm::FormClose(TObject*, TCloseAction& action)
{
    action = caHide;
    if (capturing_) {
        // The window's own close waits for the photo.
        closeAfterCapture_ = true;
        action = caNone;
        return;
    }
    if (closed_)
        return;
    TBusy busy(*this);
    closed_ = closing_ = true;
    StopVideo();
    if (camera_) {
        // Without a photo in this dialog the stored frame stays as it was.
        const TFrameRect f = frame_.GetFrame().Width() > 0
                                 ? frame_.GetFrame()
                                 : TFrameRect{camera_->Settings.frameLeft, camera_->Settings.frameTop,
                                              camera_->Settings.frameRight, camera_->Settings.frameBottom};
        camera_->StoreDialogState(f, Left(), Top(), cbDouble->Checked());
        CDCamera::TCallbackGuard guard;
        if (camera_->UserData == this) {
            camera_->PhotoCallback = nullptr;
            camera_->FrameCallback = nullptr;
            camera_->RotationCallback = nullptr;
        }
    }
    frame_.Detach();
    d_->picture = QImage();
    d_->cropped = QImage();
    {
        std::lock_guard lock(d_->frameLock);
        d_->frame = QImage();
    }
    Hide();
    Notify(ceDialogClosed);
}
