#pragma once
// Forms, the application object and the screen.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "Controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
             mrYes = 6, mrNo = 7 };
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// Title bar buttons; a dialog's border never has minimize or maximize, so only the
// system menu (the close button) counts there.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter,
                 poOwnerFormCenter };

class QEventLoop;
class QMdiArea;
class QMdiSubWindow;

class TForm : public TWinControl {
    PLATFORM_CLASS(TForm)
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    // A dialog's or a single border is not sizeable: its window keeps the size set in code
    // and has no minimize or maximize button.
    void SetBorderStyle(TFormBorderStyle style);
    bool FixedSize() const;
    unsigned BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(unsigned icons);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    // Applied when the form is shown the first time.
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    void SetVisible(bool visible) override;
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);
    bool IsModal() const { return modalLoop_ != nullptr; }
    void Close();
    // Frees the form later, from the event loop, never inside its own handler.
    void Release();
    // Paints the window at once, also when the caller processes no messages afterwards.
    void Repaint();

    // An MDI frame's child windows; a child lives in the frame of the application's main form.
    int MDIChildCount() const;
    TForm* MDIChildren(int index) const;
    TForm* ActiveMDIChild() const;
    QMdiArea* MDIClient() const { return mdiArea_; }

    // Moves the focus to the control after (or before) current in tab order.
    void SelectNext(TWinControl* current, bool forward);
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    int HelpContext = 0;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnDestroy;
    std::function<void(TObject* sender, TCloseAction& action)> OnClose;
    std::function<void(TObject* sender, bool& canClose)> OnCloseQuery;

    // Called by the form's window: Enter presses the default button, Escape the cancel one.
    bool PressDialogKey(int qtKey);
    // Called by the form's window when the user closes it; answers whether it may close.
    bool CloseFromWindow();

protected:
    // OnDestroy runs here, once, while the derived form's members still live: every delete
    // of a form (by its owner, by Release, or explicit) comes through it first.
    void BeforeDestruction() override;
    void CaptionChanged() override;
    virtual void DoShow();
    virtual void DoClose(TCloseAction& action);
    bool CloseQuery();

private:
    void PlaceOnFirstShow();
    void KeepButtonsVisible();
    TFormBorderStyle borderStyle_ = bsSizeable;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    bool placed_ = false;
    bool released_ = false;
    bool destroyed_ = false;
    QMdiArea* mdiArea_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;
};

class TApplication : public TComponent {
    PLATFORM_CLASS(TApplication)
public:
    // Makes the application object; the windowing system is started by Initialize.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Starts the windowing system (once), with the Russian texts of its standard buttons.
    void Initialize();
    bool Initialized() const;

    // Makes a form owned by the application; the first one made is the main form.
    // Data modules are made the same way.
    template <class T> void CreateForm(T*& reference)
    {
        reference = new T(this);
        if constexpr (std::is_base_of_v<TForm, T>)
            if (!mainForm_)
                mainForm_ = reference;
    }
    TForm* MainForm() const { return mainForm_; }
    bool ShowMainForm = true;
    std::string HelpFile;
    std::string Title = "Pelorin";
    std::string ExeName() const;

    // Runs the message loop until Terminate, or until the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // Hands the exception being handled (call inside a catch block) to OnException,
    // or shows its message when no hook is set.
    void HandleException(TObject* sender);
    void ShowException(const Exception& e);
    std::function<void(TObject* sender, Exception& e)> OnException;

    // The long part of the hint of the control or menu item under the mouse (empty over
    // none). Setting it runs OnHint; with no OnHint the main form's status bars that
    // show hints by themselves (AutoHint) show it.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    TNotifyEvent OnHint;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // Opens the help file at a topic; false when there is no help file to open.
    bool HelpContext(int context);

    // Called when a form that may be the main form closes.
    void FormClosed(TForm* form);
    // Forgets a form that goes away.
    void FormDestroyed(TForm* form);

private:
    int& argc_;
    char** argv_;
    struct Qt;
    std::unique_ptr<Qt> qt_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string hint_;
};

extern TApplication* Application;

class TScreen {
public:
    int Width() const;
    int Height() const;
    // The form whose window is active; null when none of ours is.
    TForm* ActiveForm() const;
};

extern TScreen* Screen;
