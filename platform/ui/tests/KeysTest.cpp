/*
 * Checks that pasted text passes the same OnKeyPress filter as typed text, and that an open combo
 * box list keeps Enter to itself. The paste test puts two like fields on a form, fills one through
 * Type and the other from the clipboard, and wants them equal, for every mix of field, text and
 * way of pasting. That comparison alone would also hold if nothing were filtered, so a last check
 * with a known answer follows it. The combo test works on a fixture that counts changes of the
 * selection and clicks of the default button.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <string>

#include "DBCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Mask.h"
#include "StdCtrls.h"

namespace {

// Types text character by character, as the keyboard sends it (Cyrillic included).
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'v' goes as 0x56. Other
        // characters have no such code here and are carried by the event's text alone.
        const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The assertions return from this function, not from the test: a menu that does not open is
// recorded as a failure and the caller carries on to its comparison.
void PasteFromContextMenu(QWidget* w)
{
    // A memo takes the mouse on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        w = area->viewport();
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    // The menu must open without blocking, since it is looked up as the active popup as soon as
    // this call returns.
    QApplication::sendEvent(w, &e);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // The entry is found by the paste key after the tab in its text, so the language of the
    // caption does not matter.
    for (QAction* a : menu->actions())
        if (a->text().endsWith("\t" + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
}

bool Russian(const std::string& key)
{
    const QString k = QString::fromStdString(key);
    // The key is UTF-8, where a Cyrillic letter takes two bytes, so its length is tested after
    // decoding. The range below runs from А to я; Ё and ё lie outside it and are listed apart.
    const char16_t c = k.size() == 1 ? k[0].unicode() : 0;
    return key == "-" || key == " " || (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

struct Field {
    const char* what;
    // Called twice for a form, to get two separate fields with the same filter.
    std::function<TWinControl*(TForm&)> make;
};

TKeyPressEvent Only(bool (*allowed)(const std::string&))
{
    // A handler refuses a character by clearing key; a key left as it is goes into the field.
    return [allowed](TObject*, std::string& key) {
        if (!allowed(key))
            key.clear();
    };
}

// The size is tested first, so key[0] is not read from an empty key, and a letter of two bytes is
// refused.
bool Digit(const std::string& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }
bool NoComma(const std::string& key) { return key != ","; }

QString TextOf(TWinControl* c)
{
    if (auto* memo = dynamic_cast<TDBMemo*>(c))
        return QString::fromStdString(memo->Text());
    // This cast is unchecked: a new kind of field that is neither a TDBMemo nor a TCustomEdit
    // needs its own branch above.
    return QString::fromStdString(static_cast<TCustomEdit*>(c)->Text());
}

} // namespace

TEST(Paste, PastedTextGoesThroughTheSameFilterAsTypedText)
{
    const Field fields[] = {
        {"Russian edit", [](TForm& f) { auto* e = new TEdit(&f); e->OnKeyPress = Only(Russian); return e; }},
        {"digits edit", [](TForm& f) { auto* e = new TEdit(&f); e->OnKeyPress = Only(Digit); return e; }},
        {"digits masked edit", [](TForm& f) { auto* e = new TMaskEdit(&f); e->OnKeyPress = Only(Digit); return e; }},
        {"labelled edit without commas",
         [](TForm& f) { auto* e = new TLabeledEdit(&f); e->OnKeyPress = Only(NoComma); return e; }},
        {"Russian memo", [](TForm& f) {
             auto* m = new TDBMemo(&f);
             m->OnKeyPress = Only(Russian);
             static_cast<QPlainTextEdit*>(m->Widget())->setReadOnly(false); // as over a field it may change
             return m;
         }},
    };
    // Some texts mix accepted and refused characters: "Ив4ан-ов" becomes "Иван-ов" under Russian
    // and "4" under Digit.
    const QString texts[] = {"Иванов", "Ivanov", "Ив4ан-ов", "2024", "Петров, Пётр"};
    const struct Way {
        const char* what;
        std::function<void(QWidget*)> paste;
    } ways[] = {
        {"Ctrl+V", [](QWidget* w) { QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"context menu", [](QWidget* w) { PasteFromContextMenu(w); }},
    };
    for (const auto& field : fields)
        for (const QString& text : texts)
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(field.what) + " / " + text.toStdString() + " / " + way.what);
                // A new form for each combination, so no text or focus is left from the one
                // before.
                TForm f(Application);
                f.SetBounds(0, 0, 300, 200);
                TWinControl* typed = field.make(f);
                TWinControl* pasted = field.make(f);
                for (TWinControl* c : {typed, pasted})
                    c->SetParent(&f);
                pasted->SetTop(100);
                f.Show();
                QApplication::setActiveWindow(f.Widget());
                typed->SetFocus();
                Type(typed->Widget(), text);
                pasted->SetFocus();
                QGuiApplication::clipboard()->setText(text);
                way.paste(pasted->Widget());
                EXPECT_EQ(TextOf(pasted).toStdString(), TextOf(typed).toStdString());
            }
    // The filters do refuse: the table is not one of texts that pass everywhere.
    TForm f(Application);
    auto* e = new TEdit(&f);
    e->SetParent(&f);
    e->OnKeyPress = Only(Russian);
    f.Show();
    QApplication::setActiveWindow(f.Widget());
    e->SetFocus();
    QGuiApplication::clipboard()->setText("Ив4ан");
    QTest::keyClick(e->Widget(), Qt::Key_V, Qt::ControlModifier);
    // Just the refused 4 is lost: the paste is neither dropped as a whole nor cut off at that
    // character.
    EXPECT_EQ(e->Text(), "Иван");
}

namespace {
// The form is a member and owns the controls, so each test gets new ones and the raw pointers stay
// valid for its length.
struct ComboOnAForm : ::testing::Test {
    TForm form{Application};
    TComboBox* combo = nullptr;
    TEdit* next = nullptr;
    int defaults = 0, changes = 0;
    void SetUp() override
    {
        form.SetBounds(0, 0, 300, 200);
        combo = new TComboBox(&form, csDropDownList);
        combo->SetParent(&form);
        combo->SetBounds(10, 10, 200, 22);
        for (const char* item : {"Паспорт", "Свидетельство", "Вид на жительство"})
            combo->AddItem(item);
        // Selected before OnChange is attached, so this cannot add to changes.
        combo->SetItemIndex(0);
        combo->OnChange = [this](TObject*) { ++changes; };
        // Enter moves on, as in the program's forms.
        combo->OnKeyDown = [this](TObject*, int& key, unsigned) {
            if (key == VK_RETURN) {
                form.SelectNext(combo, true);
                // Clearing the key marks it as handled, so the Enter that moves the focus does not
                // also press the default button.
                key = 0;
            }
        };
        next = new TEdit(&form);
        next->SetParent(&form);
        next->SetBounds(10, 40, 200, 22);
        auto* ok = new TButton(&form);
        ok->SetParent(&form);
        ok->SetBounds(10, 100, 80, 24);
        // Makes a stray Enter visible: one that escapes from the open list would click this button
        // and raise defaults.
        ok->SetDefault(true);
        ok->OnClick = [this](TObject*) { ++defaults; };
        form.Show();
        QApplication::setActiveWindow(form.Widget());
        combo->SetFocus();
    }
    QComboBox* Box() { return static_cast<QComboBox*>(combo->Widget()); }
    bool ListOpen() { return Box()->view()->isVisible(); }
};
} // namespace

TEST_F(ComboOnAForm, TheKeyboardOpensTheListAndEnterPicksFromIt)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"F4", Qt::Key_F4, Qt::NoModifier},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        combo->SetItemIndex(0);
        // Reset after SetItemIndex, so only what the keys below do is counted.
        changes = defaults = 0;
        combo->SetFocus();
        QTest::keyClick(Box(), c.key, c.modifiers);
        // The following keys go to the list, so there is no point in going on while it is closed.
        ASSERT_TRUE(ListOpen());
        QWidget* list = Box()->view();
        // Down moves from item 0 to item 1; Enter then takes it, closes the list and reports a
        // single change.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(ListOpen());
        EXPECT_EQ(combo->ItemIndex(), 1);
        EXPECT_EQ(combo->Text(), "Свидетельство");
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(defaults, 0); // the list's Enter is not the form's
        EXPECT_TRUE(combo->Focused());
    }
    // With the list closed, Enter is the form's again: it moves on.
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_TRUE(next->Focused());
}
