#include "Frames.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "Widgets.h"

namespace {

class FrameWidget : public QScrollArea {
public:
    FrameWidget()
    {
        setFrameStyle(QFrame::NoFrame);
        setWidgetResizable(false);
        setWidget(new QWidget);
    }

protected:
    // Keys a field leaves unused (Up and Down in an edit, Alt+Down outside a list) do not
    // scroll the frame, its page tabs with it; the wheel and the bars still do.
    void keyPressEvent(QKeyEvent* e) override { QWidget::keyPressEvent(e); }
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        if (auto* frame = dynamic_cast<TFrame*>(ControlOf(this)))
            frame->AlignControls();
    }
};

} // namespace

TFrame::TFrame(TComponent* owner) : TWinControl(owner, new FrameWidget)
{
    content_ = static_cast<QScrollArea*>(Widget())->widget();
}

TFrame::~TFrame() = default;

QWidget* TFrame::ClientWidget() const { return content_; }

void TFrame::AlignControls()
{
    auto* area = static_cast<QScrollArea*>(Widget());
    // The content is as large as the visible area, or larger where a placed control reaches out.
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->Visible() && c->Align() == alNone) {
            right = std::max(right, c->Left() + c->Width());
            bottom = std::max(bottom, c->Top() + c->Height());
        }
    }
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = Width(), height = Height();
    bool vertical = bottom > height;
    const bool horizontal = right > width - (vertical ? bar : 0);
    vertical = vertical || (horizontal && bottom > height - bar);
    width -= vertical ? bar : 0;
    height -= horizontal ? bar : 0;
    content_->resize(std::max(width, right), std::max(height, bottom));
    TWinControl::AlignControls();
}
