#pragma once
// The frame: a container of controls made as one piece and set into a window;
// it shows scroll bars when its controls reach beyond its edges.

#include "Controls.h"

class TFrame : public TWinControl {
    PLATFORM_CLASS(TFrame)
public:
    explicit TFrame(TComponent* owner);
    ~TFrame() override;

    QWidget* ClientWidget() const override;
    void AlignControls() override;

private:
    QWidget* content_;
};
