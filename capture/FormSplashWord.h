#pragma once
// The progress window of printing through Word.

#include "FormSplash.h"

class TfmSplashWord : public TfmSplash {
    PLATFORM_CLASS(TfmSplashWord)
public:
    explicit TfmSplashWord(TComponent* owner);
    ~TfmSplashWord() override;

    TStaticText* stFormHeader;
};

extern TfmSplashWord* fmSplashWord;
