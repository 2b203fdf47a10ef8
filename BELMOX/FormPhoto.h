#pragma once
// The camera library's own dialog: the live viewfinder, the capture, the crop frame over
// the captured picture, the save into a file or into the host's lent JPEG image, and the
// outcome reported to the host's handler. Reports from the camera's threads are handed to
// the user-interface thread; a handed report for a dialog that is gone is dropped.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "classFramePhoto.h"

class CDCamera;
class QImage;
class TJPEGImage;
class TMemoryStream;
class TPaintBox;
class TTrackBar;

// The host's handler: code(object, event, result).
struct TCameraEventHandler {
    void (*Code)(void* object, int event, int* result) = nullptr;
    void* Object = nullptr;
};

enum TCameraEvent : int { ceCancelled = 0, cePhotoSaved = 1, ceDialogClosed = 2, ceCameraLost = 4,
                          ceBatteryCritical = 6 };

// The capture's two sounds, played to their end. The library plays them through the
// desktop's sound player; tests put in a silent one.
class IPhotoSounds {
public:
    virtual ~IPhotoSounds() = default;
    virtual void Play(const std::string& file) = 0;
};
// Null puts the desktop's player back.
void SetPhotoSounds(IPhotoSounds* sounds);

// The free kilobytes of a folder's file system, -1 when they cannot be read; null puts
// the file system's own answer back.
using TFreeSpaceProbe = int64_t (*)(const std::string& folder);
void SetFreeSpaceProbe(TFreeSpaceProbe probe);

class TPhotoForm : public TForm {
    PLATFORM_CLASS(TPhotoForm)
public:
    explicit TPhotoForm(TComponent* owner, TCameraEventHandler handler = {});
    ~TPhotoForm() override;

    void BindCamera(CDCamera* camera, const std::string& name);
    // The camera object goes away: every callback is detached and nothing of the dialog
    // touches it any more.
    void ForgetCamera();
    void RestartVideo();
    void StopVideo();
    void CloseDialog();
    void SetFileName(const std::string& name);
    void SetImageContainer(TJPEGImage* image) { lentImage_ = image; }

    bool Bound() const { return bound_; }
    // The answer of the last viewfinder start; 0 when it runs.
    uint32_t ViewFinderAnswer() const { return viewFinderAnswer_; }
    bool PhotoMode() const { return photoMode_; }
    bool Capturing() const { return capturing_; }
    bool Closed() const { return closed_; }
    // Inside a capture or a call of the host's handler: the dialog must not be freed now.
    bool Busy() const { return busy_ > 0; }
    // Frees the dialog as soon as it is no longer busy.
    void FreeWhenIdle();

    TPanel* pnCaption;
    TPanel* PhotoPanel;
    TPaintBox* PictureImage;
    TPaintBox* DstPictureImage;
    TPanel* PreviewPanel;
    TPaintBox* PreviewImage; // the viewfinder's surface, all of PreviewPanel
    TTrackBar* TrackBar1;
    TPanel* pnSlider;
    TStaticText* StaticText1;
    TStaticText* StaticText2;
    TPanel* pnControl;
    TButton* CaptureButton;
    TButton* SaveBtn;
    TCheckBox* cbDouble;
    TPanel* pnRightBottom;
    TLabel* Label1;
    TComboBox* cbWBList;
    TLabel* Label2;
    TComboBox* cbCompList;
    TLabel* lbFlash;
    TComboBox* cbFlashMode;
    TButton* CancelButton;

    void CaptureButtonClick(TObject* sender);
    void SaveBtnClick(TObject* sender);
    void CancelButtonClick(TObject* sender);
    void PictureImageDblClick(TObject* sender);
    void DstPictureImageDblClick(TObject* sender);
    void TrackBar1Change(TObject* sender);
    void RefreshFlashList();
    void CropPhoto();
    void ShowPreview();

    const TFramePhoto& Frame() const { return frame_; }
    TFramePhoto& Frame() { return frame_; }
    const TRect& PictureRect() const { return pictureRect_; }
    const TRect& PreviewRect() const { return previewRect_; }
    // The picture shown, turned upright; the crop at pixWidth x pixHeight; the newest
    // viewfinder frame as it is shown.
    const QImage& Picture() const;
    const QImage& Cropped() const;
    QImage ViewFinderFrame() const;

private:
    static void PhotoCallback(const void* data, size_t count, void* self);
    static void FrameCallback(TMemoryStream* frame, void* self);
    static void CameraLostCallback(void* self);
    static void RotationCallback(uint32_t code, void* self);
    static void BatteryCallback(uint8_t state, void* self);
    static void FlashListCallback(void* self);
    // Runs job later in the user-interface thread, unless the dialog is gone by then.
    static void Post(void* self, std::function<void(TPhotoForm&)> job);

    void PhotoReadyMessage();
    void CameraLostMessage();
    void BatteryMessage(uint8_t state);
    void ShowDisplayError();
    void ApplyPreviewLayout(int width, int height);
    void FormClose(TObject* sender, TCloseAction& action);
    void PaintPicture();
    void PaintPreview();
    void PaintCropped();
    void PictureMouseMove(bool leftButton, int x, int y);
    void PictureMouseLeave();
    void SetDialogSize(int pictureWidth, int pictureHeight);
    // Calls the handler; the result it leaves.
    int Notify(int event);
    void SetControlsForCapture(bool capturing);
    bool WriteFile(const std::string& file, const std::string& bytes);

    TLabel* captionText_;
    class TBusy;
    class TMouseFilter;
    struct Data;
    std::unique_ptr<Data> d_;
    std::shared_ptr<TPhotoForm*> self_;
    TCameraEventHandler handler_;
    CDCamera* camera_ = nullptr;
    TJPEGImage* lentImage_ = nullptr;
    TFramePhoto frame_;
    TFrameRect lastFrame_;
    TRect pictureRect_;
    TRect previewRect_;
    std::string photoName_;
    double scale_ = 1;
    uint32_t viewFinderAnswer_ = 0;
    bool capturing_ = false;
    bool lostDuringCapture_ = false;
    bool photoMode_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool bound_ = false;
    bool settingUp_ = false;
    // What came while a capture ran and is done when it ends.
    bool closeAfterCapture_ = false;
    int batteryAfterCapture_ = -1;
    bool flashListAfterCapture_ = false;
    int busy_ = 0;
    bool freeWhenIdle_ = false;
    // Read by the viewfinder's thread.
    std::atomic<int> rotation_{0};
    std::atomic<int> drawnRotation_{0};
    std::atomic<bool> doubleZoom_{false};
    std::atomic<int> previewWidth_{320};
    std::atomic<int> previewHeight_{240};
};
