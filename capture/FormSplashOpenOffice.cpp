/*
 * Fits the base progress window to a 460 x 250 picture drawn at that size and moves the text and
 * progress labels to match; the destructor clears the global pointer if it names this window.
 */
#include "FormSplashOpenOffice.h"

#include <QImage>

TfmSplashOO* fmSplashOO = nullptr;

TfmSplashOO::TfmSplashOO(TComponent* owner) : TfmSplash(owner)
{
    SetName("fmSplashOO");
    SetClientWidth(460);
    SetClientHeight(250);
    Image1->SetPicture(DrawSplashPicture(460, 250, TSplashSign::Document));
    lbText->SetBounds(48, lbText->Top(), 361, 57);
    lbProgress->SetBounds(lbProgress->Left(), 83, lbProgress->Width(), lbProgress->Height());
}

TfmSplashOO::~TfmSplashOO()
{
    if (fmSplashOO == this)
        fmSplashOO = nullptr;
}
