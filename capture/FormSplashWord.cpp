/*
 * Lays out the base progress window around a Word picture and adds a bold navy heading above the
 * text, in the text's own font.
 */
#include "FormSplashWord.h"

#include <QImage>

TfmSplashWord* fmSplashWord = nullptr;

TfmSplashWord::TfmSplashWord(TComponent* owner) : TfmSplash(owner)
{
    SetName("fmSplashWord");
    SetClientWidth(461);
    SetClientHeight(251);
    Image1->SetAlign(alNone);
    // The alignment is dropped first, since an aligned control does not keep bounds set by hand.
    // The picture leaves one pixel free at the top and right of the 461 x 251 client area.
    Image1->SetBounds(0, 1, 460, 250);
    Image1->SetPicture(DrawSplashPicture(460, 250, TSplashSign::DocumentAside));
    lbText->SetBounds(80, 34, 361, 79);
    lbProgress->SetBounds(80, 130, lbProgress->Width(), lbProgress->Height());

    stFormHeader = new TStaticText(this);
    stFormHeader->SetName("stFormHeader");
    stFormHeader->SetParent(this);
    stFormHeader->SetBounds(80, 8, 361, 28);
    stFormHeader->SetAlignment(taCenter);
    TFont bold = lbText->Font();
    bold.Style = fsBold;
    bold.Color = clNavy;
    stFormHeader->SetFont(bold);
    stFormHeader->SetCaption("OLE-сервер Word");
}

TfmSplashWord::~TfmSplashWord()
{
    if (fmSplashWord == this)
        fmSplashWord = nullptr;
}
