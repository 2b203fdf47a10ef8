#pragma once
// The web camera dialog: the live picture of the camera, three capture resolutions and
// "Сфотографировать", which takes the current frame to the crop dialog; the cropped
// photograph is left in PhotoStream.

#include <memory>

#include "Bitmap.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "classPaintButton.h"

class TMemoryStream;
class TPaintBox;
class TTimer;

class TfmWebCam : public TForm {
    PLATFORM_CLASS(TfmWebCam)
public:
    explicit TfmWebCam(TComponent* owner);
    ~TfmWebCam() override;

    // After OK: the cropped photograph (JPEG, or an 8-bit BMP with the image format "bmp").
    std::unique_ptr<TMemoryStream> PhotoStream;
    int CaptureWindowId = 11011;
    unsigned char VideoFormat[44] = {};
    TPaintButton PhotoButton;

    TImage* Image1;
    TPaintBox* pbHPanel;
    TPaintBox* pbButton;
    TLabel* lbResolution;
    TComboBox* cbResolution;
    TBitmap bmNormal, bmDown, bmResolution, bmHPanel;
    TTimer* Timer1;

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void Timer1Timer(TObject* sender);
    void SyncResolution();
    void cbResolutionSelect(TObject* sender);
    void bnFotoClick(TObject* sender);
    void pbHPanelPaint(TObject* sender);

private:
    // The crop dialog over PhotoStream; true when the operator kept a cut-out.
    bool CropPhoto();
    void MakeCaptureWindow(int id);
    void CloseCaptureWindow();
    bool formatRead_ = false;
    int windowId_ = 0;
};

extern TfmWebCam* fmWebCam;
