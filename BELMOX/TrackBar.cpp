/*
 * Wraps a QSlider and keeps no copy of its values: getters and setters go straight to the widget,
 * and its valueChanged signal drives OnChange.
 */
#include "TrackBar.h"

#include <QSlider>

namespace {
QSlider* Slider(const TTrackBar* bar) { return static_cast<QSlider*>(bar->Widget()); }
} // namespace

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner, new QSlider(Qt::Horizontal))
{
    QSlider* slider = Slider(this);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setMinimum(0);
    slider->setMaximum(10);
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int) {
        CallSafely(this, [this] { if (OnChange) OnChange(this); });
    });
}

int TTrackBar::Max() const { return Slider(this)->maximum(); }
// Lowering the maximum below the position moves the position too and so runs OnChange: at 8,
// SetMax(5) leaves 5.
void TTrackBar::SetMax(int max) { Slider(this)->setMaximum(max); }
int TTrackBar::Frequency() const { return Slider(this)->tickInterval(); }
void TTrackBar::SetFrequency(int frequency) { Slider(this)->setTickInterval(frequency); }
void TTrackBar::SetLineSize(int size) { Slider(this)->setSingleStep(size); }
void TTrackBar::SetPageSize(int size) { Slider(this)->setPageStep(size); }
int TTrackBar::LineSize() const { return Slider(this)->singleStep(); }
int TTrackBar::PageSize() const { return Slider(this)->pageStep(); }
int TTrackBar::Position() const { return Slider(this)->value(); }
// QSlider clamps the value to the range and signals nothing when it stays the same.
void TTrackBar::SetPosition(int position) { Slider(this)->setValue(position); }
