#pragma once
// The crop dialog: the operator cuts a part of fixed aspect out of a picture with a frame;
// the cut-out goes back into the caller's stream as JPEG, or as an 8-bit palette BMP with
// the image format "bmp". Also the 8-bit colour reduction through FreeImage.

#include <memory>

#include "ActnList.h"
#include "Bitmap.h"
#include "Forms.h"
#include "StdCtrls.h"

class TFormCanvas;
class TJPEGImage;
class TMemoryStream;
class TTimer;

class TfmJpegCut : public TForm {
    PLATFORM_CLASS(TfmJpegCut)
public:
    // The smallest frame side in pixels of the picture control: no drag makes it smaller,
    // and a picture that cannot hold it is refused.
    static constexpr int MinFrameSide = 10;

    // stretch: photo mode (the picture stretched into 640 x 480); else signature mode
    // (the picture pixel for pixel).
    TfmJpegCut(TComponent* owner, bool stretch, TMemoryStream* stream);
    ~TfmJpegCut() override;

    // Loads and lays out the picture; false, after a message, when the stream holds no
    // readable JPEG or one too small for the least frame.
    bool OpenImage(bool keepPosition);

    TImage* imgSign;
    TPanel* pnBottom;
    TLabel* Label1;
    TLabel* lbWidth;
    TLabel* Label2;
    TLabel* lbHeight;
    TLabel* Label3;
    TLabel* lbSize;
    TButton* bnSave;
    TButton* bnClose;
    TActionList* ActionList1;
    TAction* aExport;
    TTimer* Timer1;

    TMemoryStream* ImageStream;
    std::unique_ptr<TJPEGImage> Picture;
    TRect Frame;
    int AspectWidth, AspectHeight;
    float AspectRatio;
    float PixelsPerMmX = 1, PixelsPerMmY = 1;
    int DragZone = 0;
    int LastMouseX = 0, LastMouseY = 0;

    void imgSignMouseDown(TObject* sender, TMouseButton button, unsigned shift, int x, int y);
    void imgSignMouseMove(TObject* sender, unsigned shift, int x, int y);
    void imgSignMouseUp(TObject* sender, TMouseButton button, unsigned shift, int x, int y);
    void aExportExecute(TObject* sender);
    void bnCloseClick(TObject* sender);
    void Timer1Timer(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);

    void LayoutFrame();
    // The frame's width and height in pixels of the picture.
    void FramePixelSize(double& width, double& height) const;
    // The frame in pixels of the picture, as the cut-out takes it.
    TRect SourceRect() const;
    void Redraw();
    void AdjustFrame(int x, int y);
    void CropTo(TMemoryStream* stream);
    // What the red frame drawn by the timer is.
    TFormCanvas* Canvas() const { return canvas_.get(); }
    // A size shown while the frame moves waits for the timer; this brings it up to date.
    void UpdateSize();

private:
    bool FrameFits(const TRect& frame) const;
    TRect SourceRectOf(const TRect& frame) const;
    bool stretch_;
    std::unique_ptr<TFormCanvas> canvas_;
    // The exact size of a JPEG cut-out is encoded once the frame rests.
    bool sizePending_ = false;
    bool movedSinceTick_ = false;
};

// Reduces the control's picture in place to an 8-bit palette bitmap; a picture that cannot
// be reduced stays as it was.
void QuantizeImage(TImage* image);
// Replaces the picture in the stream by an 8-bit palette BMP of it (Wu's quantiser; other
// depths go to 24 bits first). A picture of 8 bits or fewer is kept at its depth, as a BMP;
// what FreeImage cannot read or reduce leaves the stream as it was.
void QuantizeStream(TMemoryStream* stream);

// FreeImage's input and output over a memory stream (the handle).
unsigned StreamIORead(void* buffer, unsigned size, unsigned count, void* handle);
unsigned StreamIOWrite(void* buffer, unsigned size, unsigned count, void* handle);
// origin 1: from the position, 2: from the end, else from the start; -1 for a place before
// the start, which keeps the position; else 0.
int StreamIOSeek(void* handle, long offset, int origin);
long StreamIOTell(void* handle);
