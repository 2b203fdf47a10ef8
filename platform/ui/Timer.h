#pragma once
// The timer component: runs OnTimer every Interval milliseconds while enabled.

#include <memory>

#include "Controls.h"

class QTimer;

class TTimer : public TComponent {
    PLATFORM_CLASS(TTimer)
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    void Restart();
    std::unique_ptr<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};
