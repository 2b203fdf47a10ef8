/*
 * Shows a decoded picture under a movable frame of fixed proportions and replaces the caller's
 * stream with the part inside the frame. OpenImage decodes ImageStream into Picture and
 * LayoutFrame chooses the first Frame. From then on the mouse handlers change Frame through
 * AdjustFrame, which ends in Redraw, while a timer paints the red outline and works out the JPEG
 * size once the frame rests. Saving goes through CropTo, which cuts from Picture and not from the
 * screen. The last part reduces colours: QuantizeImage passes a control's picture through a memory
 * stream to QuantizeStream, which hands that stream to FreeImage by way of the StreamIO callbacks.
 */
#include "FormJpegCut.h"

#include <QWidget>

#include <cmath>
#include <cstdlib>

#include <FreeImage.h>

#include "Dialogs.h"
#include "Display.h"
#include "FormCanvas.h"
#include "FormSettings.h"
#include "Jpeg.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Timer.h"
#include "classApplicationStore.h"
#include "classLogger.h"
#include "main.h"

namespace {

// Without the settings form the format falls back to JPEG. The callers below compare with "jpeg"
// alone, so any other value takes the BMP branch.
std::string ImageFormat() { return fmSettings ? fmSettings->GetImageFormat() : "jpeg"; }

// The maroon flag also selects the column: captions start at 8 and are 90 wide, ending at 98, just
// before the values that start at 100.
TLabel* MakeLabel(TfmJpegCut* form, TPanel* panel, const char* name, const char* caption, int left, int top,
                  bool maroon)
{
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(panel);
    label->SetBounds(left, top, maroon ? 90 : 130, 16);
    label->SetCaption(caption);
    if (maroon) {
        TFont font = label->Font();
        font.Color = clMaroon;
        label->SetFont(font);
    }
    return label;
}

// An 8-bit BMP of that many pixels: the file and info headers, 256 palette entries and
// rows padded to four bytes, with room to spare.
int64_t BitmapSizeEstimate(int width, int height)
{
    // The division comes before the multiplication, which rounds up to a multiple of four: width
    // 101 gives 104 / 4 * 4 = 104. For 100 x 50 pixels the estimate is 5000 + 2048 = 7048. The
    // headers (54 bytes) and the palette (1024) need 1078 of the 2048. The 64-bit stride keeps the
    // product from overflowing an int.
    const int64_t stride = (int64_t(std::max(0, width)) + 3) / 4 * 4;
    return stride * std::max(0, height) + 2048;
}

} // namespace

TfmJpegCut::TfmJpegCut(TComponent* owner, bool stretch, TMemoryStream* stream)
    : TForm(owner), ImageStream(stream), stretch_(stretch)
{
    SetName("fmJpegCut");
    SetCaption("Выделите подпись рамкой");
    SetPosition(poScreenCenter);
    // The window's limits: height 257 to 800, width at least 460.
    Widget()->setMinimumSize(460, 257);
    Widget()->setMaximumHeight(800);
    SetClientWidth(452);
    SetClientHeight(235);

    imgSign = new TImage(this);
    imgSign->SetName("imgSign");
    imgSign->SetParent(this);
    imgSign->SetBounds(0, 0, 105, 105);
    // Stretching and auto-sizing exclude each other. In photo mode the control fills the area
    // above the panel, so frame coordinates must be scaled to reach picture pixels; in signature
    // mode the control takes the picture's size and both coordinate systems are the same.
    imgSign->SetStretch(stretch);
    imgSign->SetAutoSize(!stretch);
    if (stretch)
        imgSign->SetAlign(alClient);
    imgSign->OnMouseDown = [this](TObject* s, TMouseButton b, unsigned sh, int x, int y) { imgSignMouseDown(s, b, sh, x, y); };
    imgSign->OnMouseMove = [this](TObject* s, unsigned sh, int x, int y) { imgSignMouseMove(s, sh, x, y); };
    imgSign->OnMouseUp = [this](TObject* s, TMouseButton b, unsigned sh, int x, int y) { imgSignMouseUp(s, b, sh, x, y); };

    pnBottom = new TPanel(this);
    pnBottom->SetName("pnBottom");
    pnBottom->SetParent(this);
    pnBottom->SetHeight(62);
    pnBottom->SetAlign(alBottom);
    // A picture taller than the window lies under the panel, which must hide it.
    pnBottom->Widget()->setAutoFillBackground(true);
    Label1 = MakeLabel(this, pnBottom, "Label1", "Ширина, мм", 8, 6, true);
    lbWidth = MakeLabel(this, pnBottom, "lbWidth", "", 100, 6, false);
    Label2 = MakeLabel(this, pnBottom, "Label2", "Высота, мм", 8, 23, true);
    lbHeight = MakeLabel(this, pnBottom, "lbHeight", "", 100, 23, false);
    Label3 = MakeLabel(this, pnBottom, "Label3", "Размер, байт", 8, 40, true);
    lbSize = MakeLabel(this, pnBottom, "lbSize", "", 100, 40, false);

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    aExport = new TAction(this);
    aExport->SetName("aExport");
    aExport->SetActionList(ActionList1);
    aExport->SetCaption("Сохранить");
    aExport->SetHint("Сохранить выделенную область в файл ");
    aExport->OnExecute = [this](TObject* s) { aExportExecute(s); };

    bnSave = new TButton(this);
    bnSave->SetName("bnSave");
    bnSave->SetParent(pnBottom);
    bnSave->SetBounds(270, 18, 81, 25);
    bnSave->SetAction(aExport);
    bnClose = new TButton(this);
    bnClose->SetName("bnClose");
    bnClose->SetParent(pnBottom);
    bnClose->SetBounds(360, 18, 81, 25);
    bnClose->SetCaption("Закрыть");
    bnClose->Cancel = true;
    bnClose->OnClick = [this](TObject* s) { bnCloseClick(s); };

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    // The interval is also the unit of waiting for the JPEG size, see Timer1Timer.
    Timer1->SetInterval(40);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    SetActiveControl(bnSave);
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    // These numbers serve twice: as the frame's proportions and, in LayoutFrame, as its wished
    // size in millimetres. The ratio is height over width, so a width is multiplied by it and a
    // height divided: about 1.34 in photo mode and 0.43 in signature mode.
    AspectWidth = stretch ? 119 : 230;
    AspectHeight = stretch ? 159 : 100;
    AspectRatio = float(AspectHeight) / float(AspectWidth);
    canvas_ = std::make_unique<TFormCanvas>(this);
}

TfmJpegCut::~TfmJpegCut()
{
    // A dialog on the stack reaches the form's last-resort OnDestroy after its members went.
    OnDestroy = nullptr;
    // Timer1Timer draws through canvas_ and may cut from Picture, and both members are released
    // once this body ends, so no tick may come after it.
    Timer1->SetEnabled(false);
}

// The order counts: the picture is decoded first, then laid out, and only then is the frame
// tested, because FrameFits measures against the control's final size. Only EJPEG is turned into a
// message and false; other exceptions pass to the caller.
bool TfmJpegCut::OpenImage(bool keepPosition)
{
    Picture = std::make_unique<TJPEGImage>();
    try {
        ImageStream->SetPosition(0);
        Picture->LoadFromStream(*ImageStream);
        if (!keepPosition) {
            const int left = ApplicationStore->ReadInteger((Name() + "_Left").c_str());
            const int top = ApplicationStore->ReadInteger((Name() + "_Top").c_str());
            // Each coordinate is taken on its own and only when above 0: a stored left of 0 with a
            // top of 50 moves just the top.
            if (left > 0)
                SetLeft(left);
            if (top > 0)
                SetTop(top);
        }
        LayoutFrame();
    } catch (EJPEG& e) {
        Logger->HandleException(this, &e, "JPEG изображение повреждено", "");
        return false;
    }
    // The frame is tested as well as the picture, since a picture of sufficient size can still end
    // up with too small a frame. With a height of 15, the steps of 10 in LayoutFrame may stop at a
    // frame only 5 high.
    if (Picture->Width() < MinFrameSide || Picture->Height() < MinFrameSide || !FrameFits(Frame)) {
        MessageBox("Изображение слишком мало для выделения рамкой: " + IntToStr(Picture->Width()) + " x " +
                       IntToStr(Picture->Height()) + " точек.",
                   Caption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // LayoutFrame leaves a JPEG size pending; working it out here fills the label before the first
    // tick.
    UpdateSize();
    return true;
}

// The picture is assigned and the window sized before anything is measured, because the limits
// below and FrameFits read the control's resulting width and height.
void TfmJpegCut::LayoutFrame()
{
    imgSign->Picture()->Bitmap()->Assign(Picture.get());
    if (stretch_) {
        SetClientWidth(640);
        SetClientHeight(480 + pnBottom->Height());
    } else {
        SetClientWidth(Picture->Width());
        SetClientHeight(Picture->Height() + pnBottom->Height());
    }
    const TDisplayMetrics display = DisplayMetrics();
    PixelsPerMmX = float(PixelsPerMm(display.HorzRes, display.HorzSize));
    PixelsPerMmY = float(PixelsPerMm(display.VertRes, display.VertSize));

    // Example for photo mode at 4 pixels per millimetre: the wish is 476 x 636. The width fits
    // into 640, the height is lowered in tens from 636 to 476 to get below 480, and the width
    // becomes 476 / 1.336, about 356. The frame is then {1, 1, 357, 477}.
    double w = AspectWidth * PixelsPerMmX;
    double h = AspectHeight * PixelsPerMmY;
    AspectRatio = float(AspectHeight) / float(AspectWidth);
    // The frame's first size is strictly smaller than what it lies on: the picture's pixels
    // in signature mode, the 640 x 480 view in photo mode.
    const int limitWidth = stretch_ ? imgSign->Width() : Picture->Width();
    const int limitHeight = stretch_ ? imgSign->Height() : Picture->Height();
    while (limitWidth <= w) {
        w -= 10;
        h = w * AspectRatio;
    }
    // This loop only shrinks the frame further, so the width limit reached above still holds
    // afterwards.
    while (limitHeight <= h) {
        h -= 10;
        w = h / AspectRatio;
    }

    // The zeros stay in signature mode, where no frame is stored, and lead to the computed frame
    // below.
    Frame = {};
    if (stretch_)
        Frame = {ApplicationStore->ReadInteger((Name() + "_FrL").c_str()),
                 ApplicationStore->ReadInteger((Name() + "_FrT").c_str()),
                 ApplicationStore->ReadInteger((Name() + "_FrR").c_str()),
                 ApplicationStore->ReadInteger((Name() + "_FrB").c_str())};
    // A stored frame that no longer fits the view is not taken either.
    if (Frame.Right == 0 || Frame.Bottom == 0 || !FrameFits(Frame))
        Frame = {1, 1, int(std::trunc(w + 1)), int(std::trunc(h + 1))};
    Redraw();
}

// The bounds are strict: in a view 640 wide, Left is at least 1 and Right at most 639. A frame
// turned inside out has a negative side and fails the test of the least side.
bool TfmJpegCut::FrameFits(const TRect& f) const
{
    if (!(f.Left > 0 && f.Top > 0 && f.Right < imgSign->Width() && f.Bottom < imgSign->Height() &&
          f.Width() >= MinFrameSide && f.Height() >= MinFrameSide))
        return false;
    // A small picture stretched into the view: the cut-out must still hold a pixel.
    const TRect source = SourceRectOf(f);
    return source.Width() > 0 && source.Height() > 0;
}

// The results are fractional and meant for the labels; the cut itself uses the whole pixels of
// SourceRect. In signature mode the control has the bitmap's size and both factors are 1.
void TfmJpegCut::FramePixelSize(double& width, double& height) const
{
    const TBitmap* bitmap = imgSign->Picture()->Bitmap();
    const double kx = imgSign->Width() > 0 ? double(bitmap->Width()) / imgSign->Width() : 1;
    const double ky = imgSign->Height() > 0 ? double(bitmap->Height()) / imgSign->Height() : 1;
    width = Frame.Width() * kx;
    height = Frame.Height() * ky;
}

TRect TfmJpegCut::SourceRect() const { return SourceRectOf(Frame); }

// Photo mode scales from the view to the picture: with a picture of 1280 x 960 in a view of 640 x
// 480 the factors are 2, and {10, 20, 110, 154} becomes {20, 40, 220, 308}. Right and Bottom are
// truncated from the unrounded sums, so the width can differ by a pixel from the scaled width
// truncated alone. A picture much smaller than the view can give an empty rectangle, which
// FrameFits refuses.
TRect TfmJpegCut::SourceRectOf(const TRect& f) const
{
    if (!stretch_ || !Picture)
        return f;
    const double kx = imgSign->Width() > 0 ? double(Picture->Width()) / imgSign->Width() : 1;
    const double ky = imgSign->Height() > 0 ? double(Picture->Height()) / imgSign->Height() : 1;
    return {int(std::trunc(f.Left * kx)), int(std::trunc(f.Top * ky)),
            int(std::trunc(f.Left * kx + f.Width() * kx)), int(std::trunc(f.Top * ky + f.Height() * ky))};
}

// Assigning the picture anew comes before the outline is drawn, so the outline of the former
// position does not remain. The labels are refreshed here too, which makes this the one call
// needed after Frame changes.
void TfmJpegCut::Redraw()
{
    imgSign->Picture()->Bitmap()->Assign(Picture.get());
    double widthPx = 0, heightPx = 0;
    FramePixelSize(widthPx, heightPx);
    // Millimetres are those of the screen, truncated: a frame 476 pixels wide at 4 pixels per
    // millimetre shows 119.
    lbWidth->SetCaption(IntToStr(int64_t(std::trunc(Frame.Width() / PixelsPerMmX))) + " ( " +
                        IntToStr(int64_t(std::trunc(widthPx))) + " px)");
    lbHeight->SetCaption(IntToStr(int64_t(std::trunc(Frame.Height() / PixelsPerMmY))) + " ( " +
                         IntToStr(int64_t(std::trunc(heightPx))) + " px)");
    if (ImageFormat() == "jpeg") {
        // Encoding the cut-out on every step would hold the drag up: the timer does it
        // once the frame rests.
        sizePending_ = true;
        movedSinceTick_ = true;
    } else {
        // The BMP size is mere arithmetic, so it can follow each step of a drag without the timer.
        const TRect source = SourceRect();
        lbSize->SetCaption(IntToStr(BitmapSizeEstimate(source.Width(), source.Height())));
        sizePending_ = false;
    }
    if (!stretch_)
        imgSign->DrawFocusRect(Frame);
}

// The size of a JPEG is known only after encoding, so a trial cut goes into a local stream and
// ImageStream stays untouched.
void TfmJpegCut::UpdateSize()
{
    if (!Picture || Picture->Empty())
        return;
    // Once, also when the cut fails: the timer must not report the same failure every tick.
    sizePending_ = false;
    if (ImageFormat() == "jpeg") {
        TMemoryStream cut;
        CropTo(&cut);
        lbSize->SetCaption(IntToStr(cut.Size()));
    } else {
        const TRect source = SourceRect();
        lbSize->SetCaption(IntToStr(BitmapSizeEstimate(source.Width(), source.Height())));
    }
}

// The cursor is part of the state: while the button is up, this method sets it together with
// DragZone, and the pressing and dragging code reads it. While the left button is held neither is
// worked out again, so a drag keeps the edge it began with. A default cursor means that the press
// began outside the frame, and nothing moves.
void TfmJpegCut::imgSignMouseMove(TObject* sender, unsigned shift, int x, int y)
{
    if (shift & ssLeft) {
        if (Cursor() != crDefault)
            AdjustFrame(x, y);
        return;
    }
    const TRect& f = Frame;
    if (f.Left < x && x < f.Right && f.Top < y && y < f.Bottom) {
        // Zones are 1 left, 2 right, 3 top, 4 bottom and 0 for moving the whole frame. The first
        // match wins, so corners belong to the vertical sides: in the frame {1, 1, 357, 477} the
        // point (350, 5) is 7 from the right and 4 from the top, and gives zone 2.
        if (std::abs(f.Right - x) < 10)
            DragZone = 2;
        else if (std::abs(f.Left - x) < 10)
            DragZone = 1;
        else if (std::abs(f.Top - y) < 10)
            DragZone = 3;
        else if (std::abs(f.Bottom - y) < 10)
            DragZone = 4;
        else
            DragZone = 0;
        SetCursor(DragZone == 1 || DragZone == 2 ? crSizeWE : DragZone == 3 || DragZone == 4 ? crSizeNS : crSizeAll);
        if (!stretch_ && Picture) {
            imgSign->Picture()->Bitmap()->Assign(Picture.get());
            imgSign->DrawFocusRect(Frame);
        }
    } else {
        SetCursor(crDefault);
        DragZone = 0;
    }
}

void TfmJpegCut::imgSignMouseDown(TObject*, TMouseButton button, unsigned, int x, int y)
{
    // This is the starting point of the first difference in AdjustFrame, which moves it along with
    // each later step.
    if (button == mbLeft && Cursor() != crDefault) {
        LastMouseX = x;
        LastMouseY = y;
    }
}

void TfmJpegCut::imgSignMouseUp(TObject* sender, TMouseButton, unsigned shift, int x, int y)
{
    SetCursor(crDefault);
    DragZone = 0;
    // With the left flag removed the call takes the hovering branch, so the cursor and the zone
    // suit the pointer's place at once, without waiting for the next movement.
    imgSignMouseMove(sender, shift & ~unsigned(ssLeft), x, y);
}

// The change is made on a copy and taken whole or not at all, so Frame stays valid for CropTo at
// any moment.
void TfmJpegCut::AdjustFrame(int x, int y)
{
    const int dx = x - LastMouseX, dy = y - LastMouseY;
    TRect f = Frame;
    switch (Cursor()) {
    case crSizeWE:
        if (DragZone == 1)
            f.Left += dx;
        else if (DragZone == 2)
            f.Right += dx;
        // The width leads and the height follows from it, with Top fixed. At the signature ratio
        // 100 / 230 a frame with Top 1 widened to 240 gets Bottom = trunc(1 + 104.3) = 105.
        f.Bottom = int(std::trunc(f.Top + f.Width() * AspectRatio));
        break;
    case crSizeNS:
        if (DragZone == 3)
            f.Top += dy;
        else if (DragZone == 4)
            f.Bottom += dy;
        // Here the height leads: Left stays and the right side follows, also when the upper edge
        // is dragged.
        f.Right = int(std::trunc(f.Left + f.Height() / AspectRatio));
        break;
    case crSizeAll:
        f = {f.Left + dx, f.Top + dy, f.Right + dx, f.Bottom + dy};
        break;
    default:
        return;
    }
    // The reference point advances even when the new frame is refused below, so each difference
    // covers one mouse step and refused steps do not add up.
    LastMouseX = x;
    LastMouseY = y;
    // Never over an edge of the view, never inside out or smaller than the least frame.
    if (FrameFits(f))
        Frame = f;
    Redraw();
}

void TfmJpegCut::Timer1Timer(TObject*)
{
    canvas_->Pen.Width = 6;
    canvas_->Pen.Color = clRed;
    canvas_->BrushStyle = bsClear;
    // Frame can be used on the form's canvas without shifting because imgSign starts at the form's
    // corner.
    canvas_->Rectangle(Frame);
    // A size is computed on the first tick with no movement since the tick before. After the last
    // Redraw one tick clears movedSinceTick_ and the next one encodes, roughly 40 to 80 ms later.
    if (sizePending_ && !movedSinceTick_)
        UpdateSize();
    movedSinceTick_ = false;
}

void TfmJpegCut::aExportExecute(TObject*)
{
    // The check below reads the size from the label's text, so a pending size has to be settled
    // first. If the check refuses, the dialog stays open with ImageStream unchanged.
    if (sizePending_)
        UpdateSize();
    if (!CheckImageSize(StrToIntDef(lbSize->Caption(), 0)))
        return;
    CropTo(ImageStream);
    SetModalResult(mrOk);
}

void TfmJpegCut::bnCloseClick(TObject*) { SetModalResult(mrCancel); }

// The target may be ImageStream itself, as it is on saving, because the pixels come from the
// already decoded Picture.
void TfmJpegCut::CropTo(TMemoryStream* stream)
{
    std::unique_ptr<TImage> image(new TImage(this));
    const TRect source = SourceRect();
    // Drawn from the decoded picture onto a bitmap of the cut-out's size: copying it into
    // the corner of a whole copy of the picture and cutting that would move all of it twice.
    TBitmap whole;
    whole.Assign(Picture.get());
    TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetWidth(source.Width());
    bitmap->SetHeight(source.Height());
    bitmap->CopyRect({0, 0, source.Width(), source.Height()}, whole, source);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->Assign(bitmap);
    // Made aside first: a failure leaves the caller's stream as it was.
    TMemoryStream cut;
    if (ImageFormat() == "jpeg") {
        jpeg->SaveToStream(cut);
    } else {
        QuantizeImage(image.get());
        // QuantizeImage may have put a new bitmap into the picture, so it is fetched again here;
        // the pointer taken above must not be used after that call.
        image->Picture()->Bitmap()->SaveToStream(cut);
    }
    stream->Clear();
    stream->CopyFrom(cut, 0);
}

// The position is stored in both modes under the same keys, as the form's name does not depend on
// the mode. The frame is stored in view pixels and for photo mode only, where the view is laid out
// the same for each picture; LayoutFrame still tests it when reading it back.
void TfmJpegCut::FormClose(TObject*, TCloseAction&)
{
    ApplicationStore->WriteInteger((Name() + "_Left").c_str(), Left());
    ApplicationStore->WriteInteger((Name() + "_Top").c_str(), Top());
    if (stretch_) {
        ApplicationStore->WriteInteger((Name() + "_FrL").c_str(), Frame.Left);
        ApplicationStore->WriteInteger((Name() + "_FrT").c_str(), Frame.Top);
        ApplicationStore->WriteInteger((Name() + "_FrR").c_str(), Frame.Right);
        ApplicationStore->WriteInteger((Name() + "_FrB").c_str(), Frame.Bottom);
    }
}

void TfmJpegCut::FormDestroy(TObject*) { Picture.reset(); }

// --- colour reduction ---------------------------------------------------------

unsigned StreamIORead(void* buffer, unsigned size, unsigned count, void* handle)
{
    // A size of zero would otherwise be the divisor below.
    if (size == 0 || count == 0 || !handle)
        return 0;
    auto* stream = static_cast<TMemoryStream*>(handle);
    // The answer counts whole items, as fread does, not bytes: with items of 4 bytes and 22 bytes
    // read it is 5. The product is formed in 64 bits so that large requests do not wrap.
    return unsigned(stream->Read(buffer, int64_t(size) * count) / size);
}

unsigned StreamIOWrite(void* buffer, unsigned size, unsigned count, void* handle)
{
    if (size == 0 || count == 0 || !handle)
        return 0;
    auto* stream = static_cast<TMemoryStream*>(handle);
    return unsigned(stream->Write(buffer, int64_t(size) * count) / size);
}

int StreamIOSeek(void* handle, long offset, int origin)
{
    auto* stream = static_cast<TMemoryStream*>(handle);
    // With a size of 100, origin 2 and offset -30 the target is 70. A target beyond the end is not
    // refused here but handed on to SetPosition.
    const int64_t target = origin == 1   ? stream->Position() + offset
                           : origin == 2 ? stream->Size() + offset
                                         : int64_t(offset);
    if (target < 0)
        return -1;
    stream->SetPosition(target);
    return 0;
}

long StreamIOTell(void* handle) { return long(static_cast<TMemoryStream*>(handle)->Position()); }

namespace {

// Lets QuantizeStream return early at any step without leaking a FreeImage bitmap.
struct DibDeleter {
    void operator()(FIBITMAP* dib) const { FreeImage_Unload(dib); }
};
using Dib = std::unique_ptr<FIBITMAP, DibDeleter>;

FreeImageIO StreamIO()
{
    // A static initialiser runs once per process, on the first call, so FreeImage is set up before
    // its first use here and not again for later pictures.
    static const bool initialised = [] {
        FreeImage_Initialise(FALSE);
        return true;
    }();
    (void)initialised;
    FreeImageIO io;
    io.read_proc = StreamIORead;
    io.write_proc = StreamIOWrite;
    io.seek_proc = StreamIOSeek;
    io.tell_proc = StreamIOTell;
    return io;
}

} // namespace

void QuantizeStream(TMemoryStream* stream)
{
    FreeImageIO io = StreamIO();
    stream->SetPosition(0);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, stream, 0);
    if (format == FIF_UNKNOWN)
        return;
    // Loading must start at the beginning, wherever the format test left the position.
    stream->SetPosition(0);
    Dib picture(FreeImage_LoadFromHandle(format, &io, stream, 0));
    if (!picture)
        return;
    // The pointer result owns nothing: it refers to picture or to reduced, so both must live until
    // the save below. The 24-bit copy may go earlier, because the quantiser makes a bitmap of its
    // own.
    Dib reduced;
    FIBITMAP* result = picture.get();
    const unsigned bits = FreeImage_GetBPP(picture.get());
    // The depth alone does not decide, as FreeImage also has image types that are not standard
    // bitmaps; those go through the conversion to 24 bits. A 1-bit PNG is just saved as BMP, while
    // a 32-bit picture is converted and then quantised.
    if (bits <= 8 && FreeImage_GetImageType(picture.get()) == FIT_BITMAP) {
        // Already a palette picture: it is kept at its depth, only a BMP of it is made.
        if (format == FIF_BMP)
            return;
    } else {
        // Wu's quantiser takes only 24-bit pictures.
        Dib converted;
        FIBITMAP* source = picture.get();
        if (bits != 24 || FreeImage_GetImageType(picture.get()) != FIT_BITMAP) {
            converted.reset(FreeImage_ConvertTo24Bits(picture.get()));
            if (!converted)
                return;
            source = converted.get();
        }
        reduced.reset(FreeImage_ColorQuantize(source, FIQ_WUQUANT));
        if (!reduced)
            return;
        result = reduced.get();
    }
    TMemoryStream bmp;
    // The result is built in a separate stream and an empty one counts as failure, so the caller's
    // data is cleared only when a replacement exists.
    if (!FreeImage_SaveToHandle(FIF_BMP, result, &io, &bmp, 0) || bmp.Size() == 0)
        return;
    stream->Clear();
    stream->CopyFrom(bmp, 0);
}

void QuantizeImage(TImage* image)
{
    TMemoryStream stream;
    image->Picture()->SaveToStream(stream);
    // When the picture itself writes nothing although it holds a graphic, its bitmap form is tried
    // instead.
    if (stream.Size() == 0 && image->Picture()->Graphic())
        image->Picture()->Bitmap()->SaveToStream(stream);
    if (stream.Size() == 0)
        return;
    QuantizeStream(&stream);
    stream.SetPosition(0);
    // What could not be reduced is no BMP and stays as it was.
    char signature[2] = {};
    if (stream.Read(signature, 2) != 2 || signature[0] != 'B' || signature[1] != 'M')
        return;
    stream.SetPosition(0);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    // The picture takes over the new bitmap, so callers must not keep a pointer to the former
    // graphic across this call.
    image->Picture()->SetGraphic(std::move(bitmap));
}
