#pragma once
// The track bar of the photo dialog's zoom: a horizontal slider with its ticks above.
// OnChange runs whenever the position changes, also when code sets it, as the original's does.

#include "Controls.h"

class TTrackBar : public TWinControl {
    PLATFORM_CLASS(TTrackBar)
public:
    explicit TTrackBar(TComponent* owner);

    int Max() const;
    void SetMax(int max);
    // The distance between two ticks.
    int Frequency() const;
    void SetFrequency(int frequency);
    // The step of the arrow keys and of a page.
    void SetLineSize(int size);
    void SetPageSize(int size);
    int LineSize() const;
    int PageSize() const;
    int Position() const;
    void SetPosition(int position);

    TNotifyEvent OnChange;
};
