/*
 * Checks the real Qt windows behind forms and message boxes: their flags, whether they can be
 * resized, their place above other windows and which button Enter presses. Forms are shown first,
 * because the flags and limits are read from the live widget, while MakeQtMessageBox returns a box
 * that can be examined without running it. Two helpers carry the geometry checks, one comparing a
 * window's size limits and one walking the tree of controls for buttons that fall outside.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "Dialogs.h"
#include "Forms.h"
#include "Widgets.h"

namespace {

// Equal limits alone are not enough: the present size must match them too, or the window would be
// held at a size it does not have.
bool Fixed(QWidget* w) { return w->minimumSize() == w->maximumSize() && w->minimumSize() == w->size(); }

// The buttons of a form's tree that lie wholly inside its window.
void ExpectButtonsInside(TWinControl* parent, QWidget* window)
{
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (dynamic_cast<TButton*>(c)) {
            // The position is mapped to the window's coordinates, so a button on a nested panel is
            // measured against the same rectangle as one placed on the form.
            const QRect at(c->Widget()->mapTo(window, QPoint(0, 0)), c->Widget()->size());
            EXPECT_TRUE(window->rect().contains(at)) << c->Caption() << " at " << at.x() << "," << at.y()
                                                     << " in " << window->width() << "x" << window->height();
        } else if (auto* inner = dynamic_cast<TWinControl*>(c)) {
            ExpectButtonsInside(inner, window);
        }
    }
}

// The form is the owner whatever the parent is; parent decides what left and top are measured
// from.
TButton* MakeButton(TForm* form, TWinControl* parent, const char* caption, int left, int top)
{
    auto* b = new TButton(form);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, top, 80, 24);
    return b;
}

} // namespace

TEST(Windows, AFixedBorderHasNoSizingNorMinimizeNorMaximize)
{
    struct Case {
        TFormBorderStyle style;
        bool fixed;
    } cases[] = {{bsDialog, true}, {bsSingle, true}, {bsToolWindow, true}, {bsSizeable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        TForm f(Application);
        f.SetBorderStyle(c.style);
        f.SetClientWidth(384);
        f.SetClientHeight(163);
        f.Widget()->setMinimumSize(200, 100); // as a form's own constraints may
        f.Show();
        QWidget* w = f.Widget();
        const Qt::WindowFlags flags = w->windowFlags();
        // The minimum of 200 by 100 set earlier must have given way to 384 by 163 for the fixed
        // styles, or the two limits would differ. The sizeable form has the same size but stays
        // free to change.
        EXPECT_EQ(Fixed(w), c.fixed);
        EXPECT_EQ(w->size(), QSize(384, 163));
        if (!c.fixed)
            continue;
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        // The window type is a value spread over several bits, and Qt::Dialog shares a bit with
        // Qt::Window, so it is masked and compared whole.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        // Code may still size it; it stays fixed at the new size.
        f.SetBounds(f.Left(), f.Top(), 400, 180);
        EXPECT_EQ(w->size(), QSize(400, 180));
        EXPECT_TRUE(Fixed(w));
    }
}

TEST(Windows, ADialogWithoutBorderIconsHasNoCloseButton)
{
    TForm f(Application);
    f.SetBorderIcons(0);
    f.SetBorderStyle(bsDialog);
    f.Show();
    const Qt::WindowFlags flags = f.Widget()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(Fixed(f.Widget()));
    // The form is already shown, so the new icons must reach the existing window's flags without
    // another Show.
    f.SetBorderIcons(biSystemMenu);
    EXPECT_TRUE(f.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(Windows, AMessageBoxHasNoSizingNorMinimizeNorMaximize)
{
    for (unsigned flags : {unsigned(MB_OK | MB_ICONERROR), unsigned(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL)}) {
        SCOPED_TRACE(flags);
        std::unique_ptr<QMessageBox> box = MakeQtMessageBox("Отсутствует связь с базой данных.", "Ошибка", flags, nullptr);
        box->show();
        const Qt::WindowFlags f = box->windowFlags();
        EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
        // The second set of flags has MB_SYSTEMMODAL and must stay on top; the first has not, and
        // with no such window open it must not.
        EXPECT_EQ(bool(f & Qt::WindowStaysOnTopHint), bool(flags & MB_SYSTEMMODAL));
        EXPECT_TRUE(Fixed(box.get()));
        box->hide();
    }
}

// A box opens above a window that stays on top, such as a wait window, and only then.
TEST(Windows, AMessageBoxOpensAboveAWindowThatStaysOnTop)
{
    TForm wait(Application);
    wait.SetFormStyle(fsStayOnTop);
    wait.SetBounds(100, 100, 300, 80);
    wait.Show();
    std::unique_ptr<QMessageBox> box = MakeQtMessageBox("Камера не отвечает.", "Ошибка", MB_OK | MB_ICONERROR, nullptr);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    wait.Hide();
    // A new box is made because the flag is settled when the box is built. The wait form still
    // exists here; being hidden is enough for it not to count.
    box = MakeQtMessageBox("Камера не отвечает.", "Ошибка", MB_OK | MB_ICONERROR, nullptr);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Windows, AtItsSmallestSizeADialogStillShowsEveryButton)
{
    struct Case {
        const char* what;
        TFormBorderStyle style;
        std::function<void(TForm*)> build;
    } cases[] = {
        {"buttons placed on a sizeable form", bsSizeable, [](TForm* f) {
             // The buttons are 80 by 24, so this pair reaches 380 to the right and 154 down; a
             // window that shrinks below that cuts one off.
             MakeButton(f, f, "ОК", 210, 130);
             MakeButton(f, f, "Отмена", 300, 130);
         }},
        {"buttons on a panel at the bottom right", bsSizeable, [](TForm* f) {
             auto* bottom = new TPanel(f);
             bottom->SetParent(f);
             bottom->SetHeight(40);
             bottom->SetAlign(alBottom);
             auto* right = new TPanel(f);
             right->SetParent(bottom);
             right->SetWidth(180);
             right->SetAlign(alRight);
             MakeButton(f, right, "ОК", 8, 8);
             // This one ends at 94 + 80 = 174, inside the panel's width of 180. The panel keeps to
             // the right edge, so its buttons move with the window instead of setting a fixed
             // limit.
             MakeButton(f, right, "Отмена", 94, 8);
             auto* client = new TPanel(f);
             client->SetParent(f);
             client->SetAlign(alClient);
             MakeButton(f, client, "Настройки", 10, 10);
         }},
        {"a dialog", bsDialog, [](TForm* f) {
             MakeButton(f, f, "ОК", 210, 130);
             MakeButton(f, f, "Отмена", 300, 130);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TForm f(Application);
        f.SetBorderStyle(c.style);
        f.SetBounds(0, 0, 400, 170);
        c.build(&f);
        f.Show();
        f.Widget()->resize(10, 10); // as far as the user can drag it
        // Resizing can leave layout work in the event queue; it is done here, before positions are
        // measured.
        QApplication::processEvents();
        ExpectButtonsInside(&f, f.Widget());
    }
}

// Builds boxes with and without MB_DEFBUTTON2 and reads which button Enter would press.
TEST(Windows, AQuestionThatLosesSomethingLeavesEnterOnTheSecondAnswer)
{
    struct Case {
        unsigned flags;
        QMessageBox::StandardButton enter;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::No},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::unique_ptr<QMessageBox> box = MakeQtMessageBox("Анкета изменена.", "Анкета", c.flags, nullptr);
        box->show();
        // Without a choice of ours the toolkit picks the first answer when the box runs.
        QPushButton* enter = box->defaultButton();
        // No default button counts as Yes, the first answer. That suits the first row alone; the
        // MB_DEFBUTTON2 rows expect No or Cancel and fail if none was set.
        EXPECT_EQ(enter ? box->standardButton(enter) : QMessageBox::Yes, c.enter);
        box->hide();
    }
}
