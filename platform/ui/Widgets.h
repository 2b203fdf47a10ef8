#pragma once
// The Qt side of the controls: each widget knows its control and hands user
// actions back to it. Internal to the stand-in layer.

#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

class QMessageBox;
class TControl;

// The Qt box that MessageBox shows (flags as MessageBox takes them).
std::unique_ptr<QMessageBox> MakeQtMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                                              QWidget* parent);

// The control a widget belongs to; null for other widgets.
TControl* ControlOf(const QWidget* widget);
void BindWidget(QWidget* widget, TControl* control);

// The original's key code (VK_...) of a Qt key; 0 for a key it has none for.
int VirtualKeyOf(int qtKey);

// While controls are being taken apart, focus moves run no enter or exit handler.
struct TFocusEventsOff {
    TFocusEventsOff();
    ~TFocusEventsOff();
    static bool Active();
};

// Press and release give a click; a double click gives one double click, no second click.
template <class Base> class ClickableWidget : public Base {
public:
    using Base::Base;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool pressed_ = false;
    bool doublePress_ = false;
};

using LabelWidget = ClickableWidget<QLabel>;
using PanelWidget = ClickableWidget<QFrame>;

class FormWidget : public QWidget {
public:
    FormWidget();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// What arrives other than by typing (pasted, dropped) goes through the control's
// OnKeyPress one character at a time, as typed text does: a field that refuses a
// typed character refuses it pasted.
QString FilterAsTyped(QWidget* widget, const QString& text);

class EditWidget : public QLineEdit {
public:
    EditWidget() = default;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void PasteAsTyped(QClipboard::Mode mode);
};

class MemoWidget : public QPlainTextEdit {
public:
    MemoWidget() = default;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
