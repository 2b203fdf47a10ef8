#pragma once
// The status bar: panels of text, or drawn by the owner.

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

class QPainter;
class QRect;

enum TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanel {
    std::string Text;
    int Width = 50;
    TStatusPanelStyle Style = psText;
};

class TStatusBar : public TWinControl {
    PLATFORM_CLASS(TStatusBar)
public:
    explicit TStatusBar(TComponent* owner);

    int PanelCount() const { return int(panels_.size()); }
    TStatusPanel& Panel(int index) { return panels_.at(size_t(index)); }
    void AddPanel(const TStatusPanel& panel);
    // Sets a panel's text and paints it when the window is idle; Repaint paints at once.
    void SetPanelText(int index, const std::string& text);
    std::string PanelText(int index) const;
    // Shows the hints of menus and actions by itself.
    bool AutoHint = false;

    std::function<void(TStatusBar* bar, int panel, QPainter& canvas, const QRect& rect)> OnDrawPanel;

    // Internal: draws the panels (the widget's paint event).
    void PaintPanels(QPainter& canvas);

private:
    std::vector<TStatusPanel> panels_;
};
