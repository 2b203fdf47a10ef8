#pragma once
// The wait window shown while the camera connects, closes or saves.

#include "FormSplash.h"

class TfmWaitCameraAction : public TfmSplash {
    PLATFORM_CLASS(TfmWaitCameraAction)
public:
    explicit TfmWaitCameraAction(TComponent* owner);
    ~TfmWaitCameraAction() override;
};

// The wait window the camera binding shows now; cleared when that window goes.
extern TfmWaitCameraAction* fmWaitCameraAction;
