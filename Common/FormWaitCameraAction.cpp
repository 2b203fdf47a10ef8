/*
 * Turns the splash window into a slightly smaller one with the camera picture and a higher main
 * text, and clears its own global pointer when destroyed.
 */
#include "FormWaitCameraAction.h"

#include <QImage>

TfmWaitCameraAction* fmWaitCameraAction = nullptr;

TfmWaitCameraAction::TfmWaitCameraAction(TComponent* owner) : TfmSplash(owner)
{
    SetName("fmWaitCameraAction");
    SetCaption("Ожидание ответа фотокамеры");
    SetClientWidth(432);
    SetClientHeight(268);
    Image1->SetPicture(DrawSplashPicture(432, 268, TSplashSign::Camera));
    lbText->SetBounds(lbText->Left(), 80, 393, 161);
}

TfmWaitCameraAction::~TfmWaitCameraAction()
{
    if (fmWaitCameraAction == this)
        fmWaitCameraAction = nullptr;
}
