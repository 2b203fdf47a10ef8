#pragma once
// The scanner dialog: one set of scan settings per image control of a questionnaire (the
// section is the control's name); choose and set up the scanner, preview, select a region,
// rotate and scan; the image goes out as bytes. It also works hidden and without a modal run.

#include <string>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TMemoryStream;
class TRichEdit;
class TRightScan;

// The region to scan in centimetres.
struct TScanFrame {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TfmScanner : public TForm {
    PLATFORM_CLASS(TfmScanner)
public:
    explicit TfmScanner(TComponent* owner);
    TfmScanner(TComponent* owner, const std::string& section);
    ~TfmScanner() override;

    // The scan action; the questionnaire calls it directly, with no sender.
    void bnScanClick(TObject* sender);
    // The stream's content becomes the control's current image.
    void GetImage(TMemoryStream* stream);

    std::string Section;
    // The stored settings were applied to a working control, or the operator set it up here.
    bool Configured = false;
    // The scan's size is checked here; the questionnaire, which may crop it first, checks it itself.
    bool CheckScanSize = true;
    TRightScan* Scanner = nullptr;
    TScanFrame ScanFrame;
    int ScanResolution = 0;
    int AppliedRotation = 0;

    TRichEdit* Informer;
    TPanel* Panel1;
    TButton* bnPropertes;
    TButton* bnPreview;
    TButton* bnScan;
    TButton* bnSave;
    TButton* bnClose;
    TRadioGroup* cbRotate;

    void FormCreate(TObject* sender);
    void bnPropertesClick(TObject* sender);
    void bnPreviewClick(TObject* sender);
    void bnSaveClick(TObject* sender);
    void bnCloseClick(TObject* sender);
    void cbRotateClick(TObject* sender);
    void RightScanScanFrameChanged(TObject* sender, double left, double top, double right, double bottom);
    void RightScanSelectionChanged(TObject* sender, long left, long top, long right, long bottom);
    void RightScanError(TObject* sender, int number, const std::string& description);

    void LoadSettings();
    void SaveSettings();
    void DisableButtons(bool reset);
    void EnableButtons(bool saveToo);
    void ApplyRotation();

private:
    void MakeControls();
    // A failed preview or scan: the control's error is told and the dialog closes.
    void ScanFailed(const std::string& error);
};

extern TfmScanner* fmScanner;
