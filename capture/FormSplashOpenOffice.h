#pragma once
// The progress window of printing through OpenOffice.org.

#include "FormSplash.h"

class TfmSplashOO : public TfmSplash {
    PLATFORM_CLASS(TfmSplashOO)
public:
    explicit TfmSplashOO(TComponent* owner);
    ~TfmSplashOO() override;
};

extern TfmSplashOO* fmSplashOO;
