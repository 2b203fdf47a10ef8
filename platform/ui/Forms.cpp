#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QWindow>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTranslator>

#include <algorithm>

#include <xcb/xcb.h>

#include "ComCtrls.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "Thread.h"
#include "Widgets.h"

TApplication* Application = nullptr;
static TScreen theScreen;
TScreen* Screen = &theScreen;

// --- the form's window --------------------------------------------------------

FormWidget::FormWidget() : QWidget(nullptr, Qt::Window) {}

void FormWidget::closeEvent(QCloseEvent* e)
{
    // The form decides: it hides, frees or keeps itself.
    e->ignore();
    if (auto* form = dynamic_cast<TForm*>(ControlOf(this)))
        CallSafely(form, [form] { form->CloseFromWindow(); });
}

void FormWidget::keyPressEvent(QKeyEvent* e)
{
    auto* form = dynamic_cast<TForm*>(ControlOf(this));
    if (form && form->PressDialogKey(e->key()))
        return;
    QWidget::keyPressEvent(e);
}

void FormWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (auto* form = dynamic_cast<TForm*>(ControlOf(this)))
        form->AlignControls();
}

// --- TForm --------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWidget)
{
    // A form starts hidden; its own flag says so.
    TControl::SetVisible(false);
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::BeforeDestruction()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    CallSafely(this, [this] { if (OnDestroy) OnDestroy(this); });
}

TForm::~TForm()
{
    if (modalLoop_)
        modalLoop_->quit();
    if (subWindow_) {
        // The frame's window goes; our own window goes with us.
        subWindow_->setWidget(nullptr);
        delete subWindow_;
    }
    // A form that was not deleted (one on the stack) is told here, as the last resort.
    BeforeDestruction();
    if (Application)
        Application->FormDestroyed(this);
}

void TForm::CaptionChanged()
{
    Widget()->setWindowTitle(QString::fromStdString(Caption()));
    if (subWindow_)
        subWindow_->setWindowTitle(QString::fromStdString(Caption()));
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    borderStyle_ = style;
    QWidget* w = Widget();
    bool shown = w->isVisible();
    Qt::WindowFlags f = Qt::Window;
    if (style == bsNone)
        f |= Qt::FramelessWindowHint;
    else if (style == bsDialog || style == bsSingle || style == bsToolWindow)
        f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
            ((borderIcons_ & biSystemMenu) ? Qt::WindowCloseButtonHint : Qt::WindowType(0));
    if (formStyle_ == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(f);
    if (FixedSize())
        w->setFixedSize(w->size());
    else
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (shown)
        w->show();
}

void TForm::SetBorderIcons(unsigned icons)
{
    borderIcons_ = icons;
    SetBorderStyle(borderStyle_);
}

bool TForm::FixedSize() const
{
    return formStyle_ != fsMDIChild && (borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow);
}

void TForm::KeepButtonsVisible()
{
    // The smallest size of a sizeable window still shows every button whole: a button
    // keeps its distance from the edges its panels are aligned to.
    QWidget* window = Widget();
    // A form that states its own smallest size knows where its buttons go (some place
    // them from the right edge in code, which the walk below cannot see).
    if (!window->minimumSize().isNull())
        return;
    QSize needed(0, 0);
    std::function<void(TWinControl*, bool, bool)> walk = [&](TWinControl* parent, bool right, bool bottom) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (!c->Visible() || !c->Widget())
                continue;
            const bool r = right || c->Align() == alRight;
            const bool b = bottom || c->Align() == alBottom;
            if (dynamic_cast<TButton*>(c)) {
                const QRect at(c->Widget()->mapTo(window, QPoint(0, 0)), c->Widget()->size());
                needed = needed.expandedTo(QSize(r ? window->width() - at.left() : at.right() + 1,
                                                 b ? window->height() - at.top() : at.bottom() + 1));
            } else if (auto* inner = dynamic_cast<TWinControl*>(c)) {
                walk(inner, r, b);
            }
        }
    };
    walk(this, false, false);
    window->setMinimumSize(window->minimumSize().expandedTo(needed.boundedTo(window->size())));
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    if (style == fsMDIForm && !mdiArea_) {
        // The frame's client area: the controls aligned to its edges leave the rest to it.
        auto* client = new TPanel(this);
        client->SetParent(this);
        client->SetAlign(alClient);
        static_cast<QFrame*>(client->Widget())->setFrameStyle(QFrame::NoFrame);
        mdiArea_ = new QMdiArea;
        mdiArea_->setBackground(QColor(0xAB, 0xAB, 0xAB));
        auto* fill = new QVBoxLayout(client->Widget());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(mdiArea_);
    }
    if (style == fsMDIChild && !subWindow_) {
        TForm* frame = Application ? Application->MainForm() : nullptr;
        if (!frame || !frame->mdiArea_)
            throw Exception("Cannot create form. No MDI forms are currently active");
        subWindow_ = frame->mdiArea_->addSubWindow(Widget());
        subWindow_->setWindowTitle(QString::fromStdString(Caption()));
        subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        subWindow_->hide();
        return;
    }
    SetBorderStyle(borderStyle_);
}

int TForm::MDIChildCount() const { return mdiArea_ ? int(mdiArea_->subWindowList().size()) : 0; }

TForm* TForm::MDIChildren(int index) const
{
    if (!mdiArea_ || index < 0 || index >= MDIChildCount())
        return nullptr;
    return dynamic_cast<TForm*>(ControlOf(mdiArea_->subWindowList().at(index)->widget()));
}

TForm* TForm::ActiveMDIChild() const
{
    if (!mdiArea_ || !mdiArea_->activeSubWindow())
        return nullptr;
    return dynamic_cast<TForm*>(ControlOf(mdiArea_->activeSubWindow()->widget()));
}

TWindowState TForm::WindowState() const
{
    Qt::WindowStates s = Widget()->windowState();
    if (Widget()->isVisible())
        return (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
    return windowState_;
}

void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    Qt::WindowStates s = state == wsMinimized ? Qt::WindowMinimized
                       : state == wsMaximized ? Qt::WindowMaximized
                                              : Qt::WindowNoState;
    Widget()->setWindowState(s);
}

void TForm::PlaceOnFirstShow()
{
    if (placed_)
        return;
    placed_ = true;
    TForm* reference = nullptr;
    if (position_ == poMainFormCenter && Application && Application->MainForm() != this)
        reference = Application->MainForm();
    else if (position_ == poOwnerFormCenter)
        reference = dynamic_cast<TForm*>(Owner());
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !reference)) {
        SetLeft(std::max(0, (Screen->Width() - Width()) / 2));
        SetTop(std::max(0, (Screen->Height() - Height()) / 2));
    } else if (reference) {
        SetLeft(reference->Left() + (reference->Width() - Width()) / 2);
        SetTop(reference->Top() + (reference->Height() - Height()) / 2);
    }
}

void TForm::SetVisible(bool visible)
{
    if (visible == Visible() && Widget()->isVisible() == visible)
        return;
    if (subWindow_) {
        TControl::SetVisible(visible);
        Widget()->setVisible(visible);
        subWindow_->setVisible(visible);
        if (visible) {
            subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
            DoShow();
        } else {
            CallSafely(this, [this] { if (OnHide) OnHide(this); });
        }
        return;
    }
    if (visible) {
        const bool first = !placed_;
        PlaceOnFirstShow();
        // A minimum size set in code does not make a fixed window sizeable.
        if (FixedSize())
            Widget()->setFixedSize(Widget()->size());
        else if (first)
            KeepButtonsVisible();
        TControl::SetVisible(true);
        SetWindowState(windowState_);
        if (activeControl_)
            activeControl_->SetFocus();
        DoShow();
    } else {
        windowState_ = WindowState();
        TControl::SetVisible(false);
        CallSafely(this, [this] { if (OnHide) OnHide(this); });
    }
}

void TForm::DoShow()
{
    CallSafely(this, [this] { if (OnShow) OnShow(this); });
}

void TForm::SetActiveControl(TWinControl* control)
{
    activeControl_ = control;
    if (control && Visible())
        control->SetFocus();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->quit();
}

int TForm::ShowModal()
{
    if (IsModal() || Visible())
        throw Exception("Cannot make a visible window modal");
    modalResult_ = mrNone;
    TCloseAction action = caHide;
    {
        QEventLoop loop;
        Widget()->setWindowModality(Qt::ApplicationModal);
        // However the loop ends, a handler's exception too, the window is neither modal
        // nor shown after it and no pointer to the loop outlives it.
        TScopeGuard restore([this] {
            modalLoop_ = nullptr;
            SetVisible(false);
            if (QWidget* w = Widget())
                w->setWindowModality(Qt::NonModal);
        });
        SetVisible(true);
        Widget()->activateWindow();
        modalLoop_ = &loop;
        while (true) {
            if (modalResult_ == mrNone)
                loop.exec();
            if (Application && Application->Terminated()) {
                if (modalResult_ == mrNone)
                    modalResult_ = mrCancel;
                break;
            }
            if (modalResult_ == mrNone)
                continue;
            if (!CloseQuery()) {
                modalResult_ = mrNone;
                continue;
            }
            action = caHide;
            DoClose(action);
            if (action == caNone) {
                modalResult_ = mrNone;
                continue;
            }
            break;
        }
    }
    if (action == caFree)
        Release();
    return modalResult_;
}

bool TForm::CloseFromWindow()
{
    Close();
    return false;
}

void TForm::Close()
{
    if (IsModal()) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    switch (action) {
    case caNone: return;
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Hide(); Release(); break;
    }
    if (Application)
        Application->FormClosed(this);
}

void TForm::Release()
{
    if (released_)
        return;
    released_ = true;
    // A deferred delete runs only when control is back in the event loop, never
    // inside a nested ProcessMessages or Repaint of a handler still running.
    struct Releaser : QObject {
        QPointer<QWidget> window;
        ~Releaser() override
        {
            if (window)
                delete ControlOf(window);
        }
    };
    auto* releaser = new Releaser;
    releaser->window = Widget();
    releaser->deleteLater();
}

void TForm::Repaint()
{
    QWidget* w = Widget();
    // A window just shown is painted only once the windowing system has mapped
    // it, which under a window manager takes some round trips; the long work that
    // follows a wait window processes no messages, so the wait is here, briefly.
    if (w->isVisible()) {
        QElapsedTimer waited;
        waited.start();
        QWindow* handle = w->windowHandle();
        while (handle && !handle->isExposed() && waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    w->repaint();
    // What was painted goes to the display now, not after the long work.
    if (w->isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TForm::PressDialogKey(int qtKey)
{
    const bool enter = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    if (!enter && qtKey != Qt::Key_Escape)
        return false;
    TButton* target = nullptr;
    if (enter)
        if (auto* focused = dynamic_cast<TButton*>(ControlOf(QApplication::focusWidget())))
            if (GetParentForm(focused) == this)
                target = focused;
    // The buttons of the form's whole tree, in the order they were made.
    std::function<TButton*(TWinControl*)> find = [&](TWinControl* parent) -> TButton* {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Enabled() && (enter ? b->Default() : b->Cancel))
                return b;
            if (auto* w = dynamic_cast<TWinControl*>(c))
                if (TButton* b = find(w))
                    return b;
        }
        return nullptr;
    };
    if (!target)
        target = find(this);
    if (!target)
        return false;
    target->Click();
    return true;
}

// --- TApplication -------------------------------------------------------------

namespace {
void ShowHintInStatusBars(TWinControl* parent, const std::string& hint)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* bar = dynamic_cast<TStatusBar*>(c); bar && bar->AutoHint)
            bar->SetPanelText(0, hint);
        else if (auto* inner = dynamic_cast<TWinControl*>(c))
            ShowHintInStatusBars(inner, hint);
    }
}

// The status tips Qt sends when the mouse enters or leaves a widget or a menu item
// become the application's hint.
class HintFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::StatusTip || !Application)
            return false;
        Application->SetHint(static_cast<QStatusTipEvent*>(e)->tip().toStdString());
        return true;
    }
};

// The style's pictures of the extension button of menu and tool bars are image files, and the
// first image file read loads every image format plugin: a program with a menu bar would load
// them all at its start. These two pictures are the ones built into the style instead.
class ExtensionButtonStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(standardPixmap(icon, option, widget));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

// Qt meets a missing display with lines of its own and an abort; the operator is told in one
// line instead, by an exception the program's entry reports. Another platform named by the
// environment, or a Wayland session, is left to Qt.
void CheckDisplay(int argc, char** argv)
{
    std::string platform = GetEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-platform")
            platform = argv[i + 1];
    if (!platform.empty() && platform.compare(0, 3, "xcb") != 0)
        return;
    const std::string display = GetEnvironmentVariable("DISPLAY");
    if (display.empty()) {
        if (platform.empty() && !GetEnvironmentVariable("WAYLAND_DISPLAY").empty())
            return;
        throw Exception("Нет дисплея: переменная DISPLAY не задана");
    }
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(display.c_str(), nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        throw Exception("Нет дисплея: не удаётся подключиться к дисплею " + display);
}
} // namespace

struct TApplication::Qt {
    std::unique_ptr<QApplication> app;
    QTranslator translator;
    std::unique_ptr<QObject> hints; // goes before the application it is installed in
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), argc_(argc), argv_(argv), qt_(std::make_unique<Qt>())
{
    Application = this;
    TThread::SetExceptionHandler([this](TObject* sender) { HandleException(sender); });
}

TApplication::~TApplication()
{
    // Workers stop reporting before the windows they report to go, and forms
    // go before the windowing system they live in.
    TThread::ShutDown();
    TThread::SetExceptionHandler(nullptr);
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (!QCoreApplication::instance()) {
        CheckDisplay(argc_, argv_);
        qt_->app = std::make_unique<QApplication>(argc_, argv_);
    }
    // Over the style Qt chose (the desktop's, or one named by -style).
    if (!dynamic_cast<ExtensionButtonStyle*>(QApplication::style()))
        QApplication::setStyle(new ExtensionButtonStyle(QApplication::style()));
    if (qt_->translator.isEmpty() &&
        qt_->translator.load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_->translator);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setQuitOnLastWindowClosed(false);
    extern void InstallFocusAndKeyHandling();
    InstallFocusAndKeyHandling();
    if (!qt_->hints) {
        qt_->hints = std::make_unique<HintFilter>();
        QCoreApplication::instance()->installEventFilter(qt_->hints.get());
    }
    ShowKeptMessageBoxes();
}

bool TApplication::Initialized() const { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

std::string TApplication::ExeName() const { return ExecutablePath(); }

void TApplication::Run()
{
    if (ShowMainForm && mainForm_)
        mainForm_->Show();
    if (!terminated_)
        QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::HandleException(TObject* sender)
{
    auto dispatch = [&](Exception& e) {
        try {
            if (OnException)
                OnException(sender, e);
            else
                ShowException(e);
        } catch (const Exception& inner) {
            ShowException(inner);
        } catch (const std::exception& inner) {
            ShowException(Exception(inner.what()));
        }
    };
    try {
        throw;
    } catch (Exception& e) {
        dispatch(e);
    } catch (const std::exception& e) {
        Exception wrapped(e.what());
        dispatch(wrapped);
    } catch (...) {
        Exception wrapped("Unknown exception");
        dispatch(wrapped);
    }
}

void TApplication::SetHint(const std::string& hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    if (OnHint)
        CallSafely(this, [this] { OnHint(this); });
    else if (mainForm_)
        ShowHintInStatusBars(mainForm_, hint_);
}

void TApplication::ShowException(const Exception& e)
{
    ::MessageBox(e.Message, Title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ::MessageBox(text, caption, flags);
}

bool TApplication::HelpContext(int)
{
    // The desktop's viewer shows the file; it has no notion of our topics.
    return FileExists(HelpFile) && ShellOpen(HelpFile);
}

void TApplication::FormClosed(TForm* form)
{
    if (form == mainForm_)
        Terminate();
}

void TApplication::FormDestroyed(TForm* form)
{
    if (form == mainForm_)
        mainForm_ = nullptr;
}

// --- TScreen ------------------------------------------------------------------

int TScreen::Width() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

TForm* TScreen::ActiveForm() const
{
    return dynamic_cast<TForm*>(ControlOf(QApplication::activeWindow()));
}
