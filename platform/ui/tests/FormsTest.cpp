/*
 * Drives forms, controls and message boxes with synthetic keys, clicks and events on real Qt
 * widgets, then checks what is visible, alive or returned. ShowModal blocks its caller, so the
 * modal tests first queue an action with WhenModal and then enter the loop, which runs that action
 * and ends with a result or an exception. A form freed by Release or by the free action lives
 * until Qt delivers its DeferredDelete event, so those tests send that event by hand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace {

// The form owns both buttons, so the struct needs no destructor for them.
struct Dialog : TForm {
    explicit Dialog(TComponent* owner) : TForm(owner)
    {
        SetBounds(0, 0, 300, 200);
        ok = new TButton(this);
        ok->SetParent(this);
        ok->SetCaption("ОК");
        ok->ModalResult = mrOk;
        // Enter reaches this button through the default flag and Escape the other one through
        // Cancel, so a key sent to the form itself is enough to end the dialog.
        ok->SetDefault(true);
        cancel = new TButton(this);
        cancel->SetParent(this);
        cancel->SetCaption("Отмена");
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
    }
    TButton* ok;
    TButton* cancel;
};

// Runs fn once the modal loop of form runs.
void WhenModal(TForm* form, std::function<void()> fn)
{
    // A zero timer fires once an event loop runs, and here that is the loop ShowModal starts. The
    // pointer is kept until then, so form must outlive the wait.
    QTimer::singleShot(0, [form, fn] {
        // A failed assertion returns from this lambda alone: fn is skipped, but the test function
        // goes on.
        ASSERT_TRUE(form->IsModal());
        fn();
    });
}

} // namespace

// Closing the window counts as a cancel, and a result set in code comes back as it is: mrYes is
// returned although neither button carries it.
TEST(Form, ShowModalEndsWithTheResultOfTheKeyOrButton)
{
    struct Case {
        const char* what;
        std::function<void(Dialog*)> act;
        int result;
    } cases[] = {
        {"Enter", [](Dialog* d) { QTest::keyClick(d->Widget(), Qt::Key_Return); }, mrOk},
        {"Escape", [](Dialog* d) { QTest::keyClick(d->Widget(), Qt::Key_Escape); }, mrCancel},
        {"button", [](Dialog* d) { d->ok->Click(); }, mrOk},
        {"window closed", [](Dialog* d) { d->Widget()->close(); }, mrCancel},
        {"code", [](Dialog* d) { d->SetModalResult(mrYes); }, mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d(Application);
        // The references stay valid because the action runs inside the ShowModal call below, while
        // c and d are in scope.
        WhenModal(&d, [&] { c.act(&d); });
        EXPECT_EQ(d.ShowModal(), c.result);
        EXPECT_FALSE(d.Visible());
    }
}

TEST(Form, CloseActionsHideKeepOrFreeTheForm)
{
    auto* f = new TForm(Application);
    f->Show();
    // The handler receives the action by reference and may replace it; caNone refuses the close,
    // so the form stays visible.
    f->OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
    f->Close();
    EXPECT_TRUE(f->Visible());
    // With no handler the default action applies: the form is hidden but not freed, so it can be
    // shown again below.
    f->OnClose = nullptr;
    f->Close();
    EXPECT_FALSE(f->Visible());

    f->Show();
    f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    // QPointer turns null when the widget is destroyed, so the checks after Close need not touch
    // f, which may be gone by then.
    QPointer<QWidget> window = f->Widget();
    f->Close();
    EXPECT_TRUE(window); // freed later, not inside its own handler
    QCoreApplication::processEvents();
    EXPECT_TRUE(window); // not even inside a nested processing of messages
    // processEvents leaves the deferred deletion in the queue. Naming the event type delivers it,
    // and the null receiver means for whichever objects have one waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(Form, ExceptionOfAHandlerGoesToTheApplicationHook)
{
    std::string seen;
    // The exception ends here and does not leave Click, otherwise the test would fail at that
    // call.
    Application->OnException = [&](TObject*, Exception& e) { seen = e.Message; };
    TForm f(Application);
    auto* b = new TButton(&f);
    b->SetParent(&f);
    b->OnClick = [](TObject*) { throw EConvertError("bad"); };
    b->Click();
    // The lambda refers to the local seen, so it has to be off the shared Application before the
    // test returns.
    Application->OnException = nullptr;
    EXPECT_EQ(seen, "bad");
}

TEST(Controls, AlignedControlsFillTheirParent)
{
    TForm f(Application);
    f.SetBounds(0, 0, 400, 300);
    auto* left = new TPanel(&f);
    left->SetWidth(100);
    left->SetParent(&f);
    left->SetAlign(alLeft);
    auto* rest = new TPanel(&f);
    rest->SetParent(&f);
    rest->SetAlign(alClient);
    EXPECT_EQ(left->Height(), 300);
    // The client panel gets what the left one leaves: it starts at 100 and is 400 - 100 = 300
    // wide. Widening the form to 500 gives 500 - 100 = 400 with no further call on the panels.
    EXPECT_EQ(rest->Left(), 100);
    EXPECT_EQ(rest->Width(), 300);
    f.SetWidth(500);
    EXPECT_EQ(rest->Width(), 400);
}

TEST(Controls, VisibleIsTheControlsOwnFlag)
{
    TForm f(Application);
    auto* l = new TLabel(&f);
    l->SetParent(&f);
    // The flag says what was asked of the control, not what is on screen: it is true on a hidden
    // form and stays false after Hide, even when the form is shown.
    EXPECT_TRUE(l->Visible());
    EXPECT_FALSE(l->Widget()->isVisible()); // the form is hidden
    l->Hide();
    f.Show();
    EXPECT_FALSE(l->Visible());
    EXPECT_EQ(f.FindComponent(""), nullptr);
}

TEST(Controls, LabelDoubleClickGivesOneClickAndOneDoubleClick)
{
    TForm f(Application);
    f.SetBounds(0, 0, 200, 100);
    auto* l = new TLabel(&f);
    l->SetParent(&f);
    l->SetBounds(10, 10, 100, 20);
    l->SetCaption("www");
    int clicks = 0, doubles = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    l->OnDblClick = [&](TObject*) { ++doubles; };
    f.Show();
    // What the windowing system sends for a double click.
    QTest::mousePress(l->Widget(), Qt::LeftButton);
    // This first release makes the click. The second press arrives as a double click, and the
    // release after it must not count as another click, so both counters end at 1.
    QTest::mouseRelease(l->Widget(), Qt::LeftButton);
    QTest::mouseDClick(l->Widget(), Qt::LeftButton);
    QTest::mouseRelease(l->Widget(), Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(MessageBoxes, TheRecorderAnswersAsTold)
{
    // While this object exists it answers message boxes in place of a user and records their texts
    // and flags.
    TRecordingMessageBoxes boxes;
    // The one answer serves the first box. The second has none waiting and still gets IDOK for its
    // single button.
    boxes.Answers = {IDNO};
    EXPECT_EQ(Application->MessageBox("Сохранить?", "Вопрос", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox("x", "", MB_OK), IDOK);
    // Stops the test on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Вопрос");
    EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
}

TEST(Form, TheCaptionIsTheWindowTitle)
{
    TForm f(Application);
    f.SetCaption("Авторизация доступа");
    EXPECT_EQ(f.Widget()->windowTitle().toStdString(), "Авторизация доступа");
}

TEST(Form, AHandlerThatRaisesInsideTheModalLoopLeavesTheFormNeitherModalNorShown)
{
    struct Case {
        const char* what;
        // Only installs a throwing handler; the throw comes later, when the click on OK makes the
        // form close from within the modal loop.
        std::function<void(Dialog*)> raise;
    } cases[] = {
        {"close query", [](Dialog* d) { d->OnCloseQuery = [](TObject*, bool&) { throw EConvertError("query"); }; }},
        {"close", [](Dialog* d) { d->OnClose = [](TObject*, TCloseAction&) { throw EConvertError("close"); }; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d(Application);
        c.raise(&d);
        WhenModal(&d, [&] { d.ok->Click(); });
        EXPECT_THROW(d.ShowModal(), EConvertError); // the caller gets it
        EXPECT_FALSE(d.IsModal());
        EXPECT_FALSE(d.Visible());
        EXPECT_FALSE(d.Widget()->isVisible());
        EXPECT_EQ(d.Widget()->windowModality(), Qt::NonModal);
        // The form can be shown modally again, and ends as usual.
        d.OnCloseQuery = nullptr;
        // Both handlers are cleared, whichever the case had set, or the second ShowModal would
        // raise again.
        d.OnClose = nullptr;
        WhenModal(&d, [&] { d.ok->Click(); });
        EXPECT_EQ(d.ShowModal(), mrOk);
    }
}

namespace {

// A form whose own member is gone once its class's destructor has run.
struct FormWithEdit : TForm {
    // The edit gets a parent but no owner, so the form's list of owned components does not free it
    // and the destructor has to.
    explicit FormWithEdit(TComponent* owner) : TForm(owner), edit(new TEdit(nullptr))
    {
        edit->SetParent(this);
        edit->SetText("Иванов");
    }
    // This runs before the destructor of TForm, so an OnDestroy raised from there would read an
    // edit already deleted.
    ~FormWithEdit() override { delete edit; }
    TEdit* edit;
};

} // namespace

TEST(Form, OnDestroyRunsOnceWhileTheWholeFormLivesOnEveryWayAFormIsFreed)
{
    struct Case {
        const char* what;
        // Frees the form in one way and returns once it is gone; the deferred ways send the
        // DeferredDelete event themselves.
        std::function<void(FormWithEdit*, TComponent* owner)> free;
    } cases[] = {
        {"delete", [](FormWithEdit* f, TComponent*) { delete f; }},
        {"delete through the base", [](FormWithEdit* f, TComponent*) { delete static_cast<TComponent*>(f); }},
        {"owner freed", [](FormWithEdit*, TComponent* owner) { delete owner; }},
        {"release", [](FormWithEdit* f, TComponent*) {
             f->Release();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"closed with the free action", [](FormWithEdit* f, TComponent*) {
             f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
             f->Show();
             f->Close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"modal ended with the free action", [](FormWithEdit* f, TComponent*) {
             f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
             WhenModal(f, [f] { f->SetModalResult(mrOk); });
             f->ShowModal();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* owner = new TComponent(nullptr);
        auto* f = new FormWithEdit(owner);
        std::vector<std::string> seen;
        // Reading the edit's text shows that the derived part still exists when the event comes,
        // and one entry in seen shows that it came once.
        f->OnDestroy = [&seen, f](TObject*) { seen.push_back(f->edit->Text()); };
        c.free(f, owner);
        EXPECT_EQ(seen, std::vector<std::string>{"Иванов"});
        // In that case the owner was deleted by the action itself, so a second delete must not
        // follow.
        if (std::string(c.what) != "owner freed")
            delete owner;
    }
}

TEST(ApplicationStyle, TheExtensionButtonsOfTheBarsShowTheStylesOwnArrows)
{
    for (QStyle::StandardPixmap arrow : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                         QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(arrow));
        const QIcon icon = QApplication::style()->standardIcon(arrow);
        // Two null images would compare equal, so an absent icon or pixmap has to stop the test
        // before the comparison.
        ASSERT_FALSE(icon.isNull());
        const QPixmap picture = QApplication::style()->standardPixmap(arrow);
        ASSERT_FALSE(picture.isNull());
        // The icon is asked for at the pixmap's own size, so scaling plays no part in the
        // comparison.
        EXPECT_EQ(icon.pixmap(picture.size()).toImage(), picture.toImage());
    }
}
