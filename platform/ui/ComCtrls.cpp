#include "ComCtrls.h"

#include <QPainter>
#include <QWidget>

#include "Widgets.h"

namespace {
class StatusBarWidget : public QWidget {
public:
    StatusBarWidget() { setMinimumHeight(20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (auto* bar = dynamic_cast<TStatusBar*>(ControlOf(this)))
            bar->PaintPanels(p);
    }
};
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, new StatusBarWidget)
{
    SetHeight(20);
}

void TStatusBar::AddPanel(const TStatusPanel& panel)
{
    panels_.push_back(panel);
    Widget()->update();
}

void TStatusBar::SetPanelText(int index, const std::string& text)
{
    if (index < 0 || index >= PanelCount())
        return;
    panels_[size_t(index)].Text = text;
    Widget()->update();
}

std::string TStatusBar::PanelText(int index) const
{
    return (index >= 0 && index < PanelCount()) ? panels_[size_t(index)].Text : std::string();
}

void TStatusBar::PaintPanels(QPainter& canvas)
{
    QWidget* w = Widget();
    canvas.fillRect(w->rect(), w->palette().window());
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const TStatusPanel& panel = panels_[size_t(i)];
        // The last panel takes the rest of the bar, as the original draws it.
        int width = i + 1 == PanelCount() ? std::max(panel.Width, w->width() - x) : panel.Width;
        QRect r(x + 1, 2, width - 2, w->height() - 4);
        canvas.setPen(w->palette().mid().color());
        canvas.drawRect(r.adjusted(0, 0, -1, -1));
        QRect inner = r.adjusted(2, 1, -2, -1);
        if (panel.Style == psOwnerDraw && OnDrawPanel) {
            canvas.save();
            OnDrawPanel(this, i, canvas, inner);
            canvas.restore();
        } else {
            canvas.setPen(w->palette().windowText().color());
            canvas.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(panel.Text));
        }
        x += width;
    }
}
