#pragma once
// The borderless stay-on-top wait window with a picture, a main text and a
// progress line; the base of the camera wait window and the printers' progress windows.

#include "Forms.h"

class TfmSplash : public TForm {
    PLATFORM_CLASS(TfmSplash)
public:
    explicit TfmSplash(TComponent* owner);
    ~TfmSplash() override;

    // Sets the progress line and repaints at once.
    void SetProgressText(const std::string& text);

    TImage* Image1;
    TLabel* lbText;
    TLabel* lbProgress;

protected:
    void FormClose(TObject* sender, TCloseAction& action);
};

extern TfmSplash* fmSplash;

// The picture of a wait window: a light field under a band with the program's
// name and, when given, a sign drawn in the band's corner; DocumentAside puts
// the band down the left side instead, for windows whose texts start further right.
enum class TSplashSign { None, Camera, Document, DocumentAside };
QImage DrawSplashPicture(int width, int height, TSplashSign sign);
