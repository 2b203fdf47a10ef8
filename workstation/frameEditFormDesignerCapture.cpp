// The questionnaire's pictures from devices: photographs from the camera library or the web
// camera, scans, and cropping a scanned or shown picture again; each ends in StorePicture.
#include "frameEditFormDesigner.h"

#include <memory>

#include "Belmox_lib.h"
#include "FormJpegCut.h"
#include "FormScanner.h"
#include "FormSettings.h"
#include "FormWaitCameraAction.h"
#include "FormWebCam.h"
#include "Forms.h"
#include "Jpeg.h"
#include "Streams.h"
#include "main.h"

namespace {
// The image device setting's item for the camera library.
constexpr int CameraLibraryDevice = 1;
} // namespace

void TfrEditFormDesigner::ShowCameraWindow(TObject*)
{
    TImage* image = CurrentImage;
    if (!image)
        return;
    if (fmSettings && fmSettings->GetImageDevice() == CameraLibraryDevice) {
        if (!CameraLibrary)
            throw EBelmoxException(LibraryNotLoadedText);
        // The photograph arrives later, when the control current then may be another one.
        CameraTarget = image;
        try {
            CameraLibrary->SetEventHandlers({this, [this] { CameraPhotoSaved(); }},
                                            {this, [this] { CameraDialogClosed(); }},
                                            {this, [this] { CameraCancelled(); }});
            CameraLibrary->OpenDialog("");
            CameraLibrary->SetImageContainer(CameraImage.get());
        } catch (const ECameraLibraryText& e) {
            throw EBelmoxException(e.Message);
        }
        return;
    }
    std::unique_ptr<TfmWebCam> dialog(new TfmWebCam(Application));
    if (dialog->ShowModal() == mrOk)
        StorePicture(image, dialog->PhotoStream.get());
}

void TfrEditFormDesigner::CameraPhotoSaved()
{
    TImage* image = CameraTarget;
    if (!image)
        return;
    TMemoryStream stream;
    CameraImage->SaveToStream(stream);
    // The same limit as every other picture: one the server would refuse is refused now.
    if (!CheckImageStreamSize(&stream))
        return;
    std::unique_ptr<TfmWaitCameraAction> wait(new TfmWaitCameraAction(Application));
    wait->lbText->SetCaption("Сохранение фото ...");
    wait->Show();
    wait->Repaint();
    StorePicture(image, &stream);
}

void TfrEditFormDesigner::CameraDialogClosed() {}

void TfrEditFormDesigner::CameraCancelled() {}

void TfrEditFormDesigner::aScanExecute(TObject* sender)
{
    TImage* image = CurrentImage;
    if (!image)
        return;
    // Each image control keeps its own scanner settings, in the section of its name.
    std::unique_ptr<TfmScanner> dialog(new TfmScanner(Application, image->Name()));
    if (!dialog->Configured) {
        dialog->ShowModal();
        if (!dialog->Configured)
            return;
    }
    dialog->Show();
    dialog->Hide();
    // One size message, after the crop: the cut-out may well fit where the whole page does not.
    dialog->CheckScanSize = false;
    dialog->bnScanClick(nullptr);
    TMemoryStream stream;
    dialog->GetImage(&stream);
    auto* item = dynamic_cast<TComponent*>(sender);
    const bool crop = item && item->Name() == "miScanRedo";
    CropAndStorePicture(image, &stream, crop);
}

void TfrEditFormDesigner::MenuItem2Click(TObject*)
{
    TImage* image = CurrentImage;
    if (!image)
        return;
    std::unique_ptr<TfmScanner> dialog(new TfmScanner(Application, image->Name()));
    dialog->ShowModal();
}

void TfrEditFormDesigner::MenuItem4Click(TObject*)
{
    TImage* image = CurrentImage;
    if (!image || !image->HasPicture())
        return;
    // A converter of its own: CameraImage may be lent to the camera library's open dialog.
    TJPEGImage jpeg;
    jpeg.Assign(image->Picture()->Graphic());
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    CropAndStorePicture(image, &stream, true);
}

void TfrEditFormDesigner::CropAndStorePicture(TImage* image, TMemoryStream* stream, bool crop)
{
    if (!image || !stream || stream->Size() == 0)
        return;
    // Signature mode: the picture pixel for pixel.
    std::unique_ptr<TfmJpegCut> cut(new TfmJpegCut(Application, false, stream));
    bool accepted = !crop;
    if (crop)
        accepted = cut->OpenImage(false) && cut->ShowModal() == mrOk;
    if (accepted && CheckImageStreamSize(stream))
        StorePicture(image, stream);
}
