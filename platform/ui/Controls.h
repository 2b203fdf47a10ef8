#pragma once
// Controls of the original framework over Qt widgets. A control owns its widget;
// the widget's Qt parent only places it on screen.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

class QWidget;
class QImage;
class QRect;
class TWinControl;
class TForm;
class TAction;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TCursor { crDefault = 0, crSizeNS = -7, crSizeWE = -9, crHourGlass = -11, crHandPoint = -21,
               crSizeAll = -22 };

using TNotifyEvent = std::function<void(TObject* sender)>;

// Keys by the original's key codes; a handler that sets the key to 0 swallows it.
enum : int {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_ESCAPE = 27,
    VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
    VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112
};
enum TShiftState : unsigned { ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                               ssMiddle = 32 };
using TKeyEvent = std::function<void(TObject* sender, int& key, unsigned shift)>;
// One typed character (UTF-8); a handler that empties it swallows it.
using TKeyPressEvent = std::function<void(TObject* sender, std::string& key)>;

// Runs one of our handlers for Qt; what it raises goes to the application's
// exception handling instead of through Qt's event loop.
void CallSafely(TObject* sender, const std::function<void()>& handler);

class TControl : public TComponent {
    PLATFORM_CLASS(TControl)
public:
    ~TControl() override;

    QWidget* Widget() const;
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    virtual void SetWidth(int v);
    virtual void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);

    // The control's own flag; Qt's isVisible() also depends on the parents.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int Tag = 0;
    // The tool tip: what stands before "|" in the hint, while hints are shown.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);

    void Repaint();
    void BringToFront();

    // A control with an action shows its caption and state and runs it when clicked.
    TAction* Action() const { return action_; }
    void SetAction(TAction* action);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Runs the control's click as a user's click would.
    virtual void Click();
    void DblClick();

protected:
    TControl(TComponent* owner, QWidget* widget);
    virtual void CaptionChanged() {}
    virtual void FontChanged();
    // After the control moved or was sized through SetBounds.
    virtual void BoundsChanged() {}

private:
    struct Holder;
    std::unique_ptr<Holder> widget_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    TAlign align_ = alNone;
    TFont font_;
    TCursor cursor_ = crDefault;
    std::string caption_;
    std::string hint_;
    bool showHint_ = true;
    TAction* action_ = nullptr;
    friend class TWinControl;
    friend class TAction;
};

class TWinControl : public TControl {
    PLATFORM_CLASS(TWinControl)
public:
    ~TWinControl() override;
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int v) { SetWidth(v); }
    void SetClientHeight(int v) { SetHeight(v); }
    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(size_t(index)); }
    bool Focused() const;
    virtual void SetFocus();
    bool TabStop() const;
    void SetTabStop(bool tabStop);
    // The place among the windowed controls of the same parent that Tab goes through;
    // setting it moves the control there and the others after it one place on.
    int TabOrder() const;
    void SetTabOrder(int order);

    // The focus came here from another control, or left for another one:
    // the old control's exit always comes before the new one's enter, and an
    // exit handler that moves the focus back keeps it, with no enter at all.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    // Lays out the aligned child controls, in the order they were placed.
    virtual void AlignControls();
    // The widget the child controls stand on; a scrolling control keeps them in its content.
    virtual QWidget* ClientWidget() const { return Widget(); }

protected:
    TWinControl(TComponent* owner, QWidget* widget);

private:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ChainTabOrder();
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    friend class TControl;
};

// Finds the form that a control stands on; null when none.
TForm* GetParentForm(const TControl* control);

class TLabel : public TControl {
    PLATFORM_CLASS(TLabel)
public:
    explicit TLabel(TComponent* owner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);

protected:
    void CaptionChanged() override;

private:
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    bool transparent_ = false;
};

class TStaticText : public TWinControl {
    PLATFORM_CLASS(TStaticText)
public:
    explicit TStaticText(TComponent* owner);
    void SetAlignment(TAlignment a);

protected:
    void CaptionChanged() override;
};

class TButton : public TWinControl {
    PLATFORM_CLASS(TButton)
public:
    explicit TButton(TComponent* owner);
    int ModalResult = 0;
    bool Default() const { return default_; }
    void SetDefault(bool d);
    // The button that Escape presses.
    bool Cancel = false;
    void Click() override;

protected:
    void CaptionChanged() override;

private:
    bool default_ = false;
};

class TPicture;
struct TRect;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, unsigned shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, unsigned shift, int x, int y)>;

// The picture control: shows its picture as it is, stretched, or scaled within its
// bounds keeping the proportions; with AutoSize it takes the picture's size.
class TImage : public TControl {
    PLATFORM_CLASS(TImage)
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    // The picture becomes a bitmap of these pixels.
    void SetPicture(const QImage& picture);
    bool HasPicture() const;
    TPicture* Picture() const { return picture_.get(); }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool p);
    bool Center() const { return center_; }
    void SetCenter(bool c);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    // Where the picture stands in the control.
    QRect PictureRect() const;
    // The dotted inverting rectangle, drawn into the picture's bitmap.
    void DrawFocusRect(const TRect& rect);

    // Shift holds ssLeft, ssRight and ssMiddle for the buttons held.
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    void MouseDown(TMouseButton button, unsigned shift, int x, int y);
    void MouseMove(unsigned shift, int x, int y);
    void MouseUp(TMouseButton button, unsigned shift, int x, int y);

private:
    void PictureChanged();
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool proportional_ = false;
    bool center_ = false;
    bool autoSize_ = false;
};

class TPanel : public TWinControl {
    PLATFORM_CLASS(TPanel)
public:
    explicit TPanel(TComponent* owner);
};

class TSplitter : public TControl {
    PLATFORM_CLASS(TSplitter)
public:
    explicit TSplitter(TComponent* owner);
};
