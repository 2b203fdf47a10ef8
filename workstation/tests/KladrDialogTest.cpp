/*
 * Drives the address dialog by keys, focus moves and timers, and checks its texts, codes, current
 * list and message boxes. Entering a field chooses the list, typing completes from it and leaving
 * takes the entry, so the order of Type, Press and Focus is part of what is tested. Tests that
 * need other tables change the files before the dialog is shown. Modal tests queue their steps
 * first, because ShowModal does not return until the dialog closes. Loops over cases share one
 * fixture, so they empty the recorded boxes or make a new dialog where a case must start afresh.
 */
#include "KladrFixture.h"

#include <QTimer>

#include "IniFiles.h"
#include "classDelimitedString.h"

namespace {
using KladrDialog = KladrFixture;

// What an edit shows: its text and the selected part, which is the completion not typed by the
// user. Positions count letters, not UTF-8 bytes: "Москва" after one typed letter is 1+5.
struct Selection {
    std::string text;
    int start, length;
    bool operator==(const Selection&) const = default;
};
// Lets googletest print both sides of a failed comparison. It has to stand in the namespace of
// Selection to be found.
std::ostream& operator<<(std::ostream& o, const Selection& s)
{
    return o << '"' << s.text << "\" " << s.start << "+" << s.length;
}
Selection Shown(const TCustomEdit* e) { return {e->Text(), e->SelStart(), e->SelLength()}; }
}

TEST_F(KladrDialog, TypingCompletesFromTheListAndTakesTheEntry)
{
    Show();
    ASSERT_TRUE(d->leRegion->Focused());
    EXPECT_EQ(d->Level, 1);
    struct Step {
        const char* what;
        std::function<void()> act;
        Selection shown;
        const char *regionCode, *socr;
        bool red;
    } steps[] = {
        {"a small letter finds the first name in capitals", [&] { Type(d->leRegion, "м"); }, {"Москва", 1, 5}, "77", "г", false},
        {"typing replaces the completion", [&] { Type(d->leRegion, "осковс"); }, {"Московская", 7, 3}, "50", "обл", false},
        {"down takes the next row", [&] { Press(d->leRegion, Qt::Key_Down); }, {"Озёрная", 7, 0}, "96", "обл", false},
        {"up takes the row before", [&] { Press(d->leRegion, Qt::Key_Up); }, {"Московская", 7, 3}, "50", "обл", false},
        {"backspace drops the completion and a letter", [&] { Press(d->leRegion, Qt::Key_Backspace); },
         {"Московская", 6, 4}, "50", "обл", false},
        {"a text that matches nothing", [&] { Type(d->leRegion, "я"); }, {"Московя", 7, 0}, "??", "", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Shown(d->leRegion), s.shown);
        EXPECT_EQ(d->RegionCode, s.regionCode);
        EXPECT_EQ(d->SocrRegion->Caption(), s.socr);
        EXPECT_EQ(Red(d->leRegion), s.red);
    }
    // A region matching nothing has no areas.
    Press(d->leRegion, Qt::Key_Escape);
    EXPECT_EQ(d->leRegion->Text(), "");
    EXPECT_FALSE(Red(d->leRegion));
    Type(d->leRegion, "Я");
    Press(d->leRegion, Qt::Key_Return);
    EXPECT_TRUE(d->leArea->Focused());
    EXPECT_EQ(ListName(), "qrKladrCode");
    EXPECT_TRUE(d->qrKladrCode->IsEmpty());
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Москва is a region and a town at once, so Return passes over the area and fills the town with
// the region's own name.
TEST_F(KladrDialog, ACityRegionIsItsOwnTown)
{
    Show();
    Type(d->leRegion, "Москва");
    Press(d->leRegion, Qt::Key_Return);
    EXPECT_TRUE(d->leTown->Focused());
    EXPECT_EQ(d->Level, 3);
    EXPECT_EQ(d->leTown->Text(), "Москва");
    EXPECT_EQ(d->SocrTown->Caption(), "г");
    EXPECT_EQ(d->TownCode, "000000");
    // The code is the region 77, three zeros for the area, six for the town and two more at the
    // end, 13 digits in all.
    EXPECT_EQ(Current("CODE"), "7700000000000");
    Type(d->leStreet, "Тв");
    EXPECT_EQ(d->leStreet->Text(), "Тверская");
    EXPECT_EQ(d->StreetCode, "0001");
    EXPECT_EQ(d->leIndex->Text(), "125000");
    // The house's own index replaces the street's.
    Type(d->leDoma, "7");
    // Leaving the house edit is what brings its index, so the check has to come after Tab.
    Press(d->leDoma, Qt::Key_Tab);
    EXPECT_EQ(d->leIndex->Text(), "125001");
    // The record has nineteen places parted by commas, and an empty part keeps its place. The city
    // region stands both as region and as town.
    EXPECT_EQ(d->BuildAddressRecord(), "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,7,дом,,,,");
}

// Here the filling goes upwards: just the town is typed, and leaving it supplies the area and the
// region above.
TEST_F(KladrDialog, LeavingAFoundTownFillsItsAreaAndRegion)
{
    Show();
    Type(d->leTown, "сосн");
    EXPECT_EQ(Shown(d->leTown), (Selection{"Сосновка", 4, 4}));
    Press(d->leTown, Qt::Key_Return);
    EXPECT_EQ(d->leArea->Text(), "Лесной");
    EXPECT_EQ(d->SocrArea->Caption(), "р-н");
    EXPECT_EQ(d->leRegion->Text(), "Озёрная");
    EXPECT_EQ(d->SocrRegion->Caption(), "обл");
    EXPECT_TRUE(d->leRegion->Focused());
    // Two digits of region, three of area and six of town: 96, 001 and 000001.
    EXPECT_EQ(d->RegionCode + d->AreaCode + d->TownCode, "96001000001");
    // The streets are the town's.
    Focus(d->leStreet);
    // The four underscores stand where a street code such as "0001" would be, so the pattern
    // covers any street of this town.
    EXPECT_EQ(d->qrStreetCode->ParamByName("WCODE")->AsString(), "96001000001____00");
}

// The row left in the list must not be taken for the typed text: filling from it would give the
// area and region of another town.
TEST_F(KladrDialog, LeavingATownNotFoundFillsNothing)
{
    Show();
    Type(d->leTown, "Сосн");
    Type(d->leTown, "ы"); // "Сосны" is no town; the list's row is still Сосновка's
    EXPECT_TRUE(Red(d->leTown));
    Press(d->leTown, Qt::Key_Return);
    EXPECT_EQ(d->leArea->Text(), "");
    EXPECT_EQ(d->leRegion->Text(), "");
    // One question mark for each of the six digits of a town code.
    EXPECT_EQ(d->TownCode, "??????");
    bool notFound = false, missing = false;
    // The call answers true even here; the part not found is told through the first flag.
    EXPECT_TRUE(d->CheckAddress(notFound, missing));
    EXPECT_TRUE(notFound);
}

TEST_F(KladrDialog, AnIndexFillsTheAddressOrIsToldUnknown)
{
    // Starts from a full address, so that empty fields later show they were cleared and not merely
    // never filled.
    Show("643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,5,кв");
    // The cases part three outcomes. A known index fills the address and moves on to the street.
    // The short "123" is dropped without a word. The six digits of "999999" are kept, with a
    // warning and the focus still on the index.
    struct Case {
        const char* index;
        const char *region, *area, *town, *kept;
        std::vector<std::string> boxes;
        bool focusStays;
    } cases[] = {
        {"962011", "Озёрная", "", "Заречье", "962011", {}, false},
        {"961101", "Озёрная", "Лесной", "Лесной", "961101", {}, false},
        {"125001", "", "", "Москва", "125001", {}, false},
        {"123", "", "", "", "", {}, false},
        {"999999", "", "", "", "999999", {"Почтовый индекс не найден в базе KLADR"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        boxes.Boxes.clear();
        Type(d->leIndex, c.index);
        // Entering the index began the address anew.
        EXPECT_EQ(d->leFlat->Text(), "");
        EXPECT_EQ(d->Level, 0);
        Press(d->leIndex, Qt::Key_Return);
        EXPECT_EQ(d->leRegion->Text(), c.region);
        EXPECT_EQ(d->leArea->Text(), c.area);
        EXPECT_EQ(d->leTown->Text(), c.town);
        EXPECT_EQ(d->leIndex->Text(), c.kept);
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes) {
            texts.push_back(b.text);
            EXPECT_EQ(b.flags, unsigned(MB_OK | MB_ICONWARNING));
        }
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(d->leIndex->Focused(), c.focusStays);
        // An empty town means that nothing was found, and then there are no streets to go to.
        if (!c.focusStays && *c.town) {
            EXPECT_TRUE(d->leStreet->Focused());
            EXPECT_EQ(ListName(), "qrStreetCode");
        }
        // Takes the focus off the index even where the case left it there. Type on an edit that
        // already has the focus would not enter it, and so would not clear the address.
        Focus(d->leFlat);
    }
}

TEST_F(KladrDialog, TheQuestionsOfClosingComeInOrderAndNoKeepsItOpen)
{
    // The answers are given to the questions in turn. The order is parts not found, then fields
    // missing, then no index, and the first no ends the asking: with IDYES, IDNO the second
    // question is the last.
    struct Case {
        const char* what;
        std::string record;
        // Run inside the modal loop just before OK. Cases that want a part not found redden the
        // label themselves, since SetQuietly keeps the edits' handlers from doing it.
        std::function<void()> change;
        std::vector<int> answers;
        std::vector<std::string> questions;
        int result;
    } cases[] = {
        {"a whole address", "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв", [] {}, {}, {}, mrOk},
        {"a part not found, answered no", "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв",
         [&] { SetQuietly(d->leStreet, "Нет такой"); d->leStreet->EditLabel()->SetFont({"Tahoma", 0, 0, clRed}); },
         {IDNO}, {"Не все части адреса найдены в КЛАДР. Продолжить?"}, mrCancel},
        {"everything asked, answered yes", "", [&] { SetQuietly(d->leStreet, "Нет"); d->leStreet->EditLabel()->SetFont({"Tahoma", 0, 0, clRed}); },
         {IDYES, IDYES, IDYES},
         {"Не все части адреса найдены в КЛАДР. Продолжить?", "Не все необходимые поля заполнены. Продолжить?",
          "Почтовый индекс не заполнен, возможно адрес введен некорректно. Продолжить?"},
         mrOk},
        {"no house, then no index", "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,,,,,,", [&] { d->leIndex->SetText(""); },
         {IDYES, IDNO},
         {"Не все необходимые поля заполнены. Продолжить?",
          "Почтовый индекс не заполнен, возможно адрес введен некорректно. Продолжить?"},
         mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The new dialog is made before the old one is destroyed, so both exist for a moment.
        d.reset(new TfmKladr(Application));
        boxes.Boxes.clear();
        boxes.Answers = c.answers;
        d->AddressRecord = c.record;
        bool cancelled = false;
        QObject thisCase; // takes its timers along when the case ends
        // Queued before ShowModal, whose event loop then runs it with the dialog open.
        QTimer::singleShot(0, &thisCase, [&] {
            c.change();
            d->aOk->Execute();
            // A question answered no keeps the dialog open: close it then.
            QTimer::singleShot(0, &thisCase, [&] {
                cancelled = true;
                d->Button2->Click();
            });
        });
        // A dialog that hangs open is closed after ten seconds with mrAbort, which no case
        // expects, so the test fails instead of waiting for ever.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] { d->SetModalResult(mrAbort); });
        watchdog.start(10000);
        EXPECT_EQ(d->ShowModal(), c.result);
        // The button is reached just when OK left the dialog open, so a cancel for another reason
        // does not pass.
        EXPECT_EQ(cancelled, c.result == mrCancel);
        std::vector<std::string> questions;
        for (const auto& b : boxes.Boxes) {
            questions.push_back(b.text);
            EXPECT_EQ(b.caption, "Выбор адреса из классификатора");
            EXPECT_EQ(b.flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        }
        EXPECT_EQ(questions, c.questions);
        std::string text;
        // Composing gives an address after OK and refuses after a cancel.
        EXPECT_EQ(d->ComposeAddress("STREET", text), c.result == mrOk);
        // An address accepted unchanged must come back letter for letter.
        if (!c.record.empty() && c.result == mrOk)
            EXPECT_EQ(d->BuildAddressRecord(), c.record);
        // The list is closed and the placement stored at every close.
        EXPECT_FALSE(d->dsKladr->DataSet()->Active());
        // Read through a new object from the file itself, so the width must have been written to
        // disk.
        EXPECT_NE(TMemIniFile(ini).ReadString("fmKladr", "Width", ""), "");
    }
}

// The index shows that the town was taken again: 962011 goes in and the town's own 962010 comes
// out, with the rest unchanged.
TEST_F(KladrDialog, ClosingWithTheFocusInTheTownLeavesNoLevel)
{
    d->AddressRecord = "643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,5,кв";
    QObject thisTest;
    QTimer::singleShot(0, &thisTest, [&] {
        QApplication::setActiveWindow(d->Widget());
        Focus(d->leTown); // entering the town takes it again, with its own index
        d->aOk->Execute();
    });
    QTimer::singleShot(10000, &thisTest, [&] { d->SetModalResult(mrAbort); });
    EXPECT_EQ(d->ShowModal(), mrOk);
    // Handles the focus events that hiding left in the queue, so a late leaving of the town would
    // show in the record.
    Settle();
    // Hiding took the focus from the town: the street and house below it stay.
    EXPECT_EQ(d->BuildAddressRecord(), "643,,962010,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,5,кв");
}

// The folder goes after the dialog is made but before it is shown. The address comes from the
// record alone, so it must survive without any table.
TEST_F(KladrDialog, AMissingClassifierIsToldOnceAndTheAddressIsKept)
{
    std::filesystem::remove_all(kladr);
    const std::string record = "643,,125001,Москва,г,,,Москва,г,,,Тверская,ул,5,дом,,,12,кв";
    Show(record);
    // Stops the test here, as the next check reads the first box.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].text.find("The database folder does not exist: " + kladr), std::string::npos)
        << boxes.Boxes[0].text;
    EXPECT_EQ(d->leStreet->Text(), "Тверская");
    EXPECT_EQ(d->BuildAddressRecord(), record);
    // Typing finds nothing, with no error for every key.
    Type(d->leRegion, "Мос");
    EXPECT_TRUE(Red(d->leRegion));
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(KladrDialog, DamagedTablesAreToldClearly)
{
    // Each case spoils one file in its own way, and the message must name both the fault and the
    // path. The word "layout" is a mark, not content: it asks for a well-formed table without the
    // CODE field. The 41 bytes of the second case are enough to get past "too short" and fail on
    // the header.
    struct Case {
        const char* file;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"KLADR.DBF", "", "too short"},
        {"KLADR.DBF", std::string("\x03", 1) + std::string(40, '\0'), "header is damaged"},
        {"STREET.DBF", "NAME;SOCR;CODE\n" + std::string(60, 'x'), "not a dBASE table"},
        {"KLADR.DBF", "layout", "Field 'CODE' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Writes every table anew, so a case meets just its own damage.
        WriteKladrTables(kladr);
        const std::string path = kladr + "/" + c.file;
        const std::string good = ReadWholeFile(path);
        if (c.bytes == "layout")
            WriteDbfTable(path, {{"NAME", 40}, {"SOCR", 10}}, {{"Москва", "г"}}); // a table of another layout
        else
            WriteWholeFile(path, c.bytes);
        d.reset(new TfmKladr(Application));
        boxes.Boxes.clear();
        Show();
        // The street table's error shows when the streets are wanted, not on opening. A region is
        // typed first, because the street asks for one before anything else.
        if (std::string(c.file) == "STREET.DBF") {
            Type(d->leRegion, "Оз");
            Focus(d->leStreet);
        }
        ASSERT_FALSE(boxes.Boxes.empty());
        EXPECT_NE(boxes.Boxes[0].text.find(c.error), std::string::npos) << boxes.Boxes[0].text;
        EXPECT_NE(boxes.Boxes[0].text.find(path), std::string::npos) << boxes.Boxes[0].text;
        d->Hide();
        WriteWholeFile(path, good);
    }
}

TEST_F(KladrDialog, AnotherWindowTakingTheFocusLeavesAndEntersNothing)
{
    Show("643,,962011,Озёрная,обл,,,Приозёрск,г,Заречье,п,Речная,ул,3,дом,,,5,кв");
    // An empty text sends no key, so this merely enters the town. The next line then enters the
    // index and types four of its six digits.
    Type(d->leTown, "");
    Type(d->leIndex, "9620");
    TForm other(Application);
    other.Show();
    QApplication::setActiveWindow(other.Widget());
    // Activation and focus events need the event loop, so each change of window is settled before
    // the next.
    Settle();
    other.Hide();
    QApplication::setActiveWindow(d->Widget());
    Settle();
    EXPECT_TRUE(d->leIndex->Focused());
    EXPECT_EQ(d->leIndex->Text(), "9620"); // not entered anew, so not cleared
    EXPECT_TRUE(boxes.Boxes.empty());
    // The same switch with a town completed but not yet left; taking it as a leaving would fill
    // the region.
    Focus(d->leTown);
    Type(d->leTown, "При");
    EXPECT_EQ(d->leTown->Text(), "Приозёрск");
    other.Show();
    QApplication::setActiveWindow(other.Widget());
    Settle();
    QApplication::setActiveWindow(d->Widget());
    Settle();
    EXPECT_EQ(d->leRegion->Text(), ""); // the town was not left: nothing filled from it
}

// The codes here have two and four digits instead of 13. Such rows must be passed over, not cut
// into parts that are not there: "Мос" stays uncompleted although a row is named Москва.
TEST_F(KladrDialog, CodesShorterThanTheirLayoutAreFoundNowhere)
{
    WriteKladrTable(kladr + "/KLADR.DBF", {{"Москва", "г", "77", "101000"}, {"Озёрная", "обл", "9600", "960000"}}, true, 4);
    Show();
    Type(d->leRegion, "Мос");
    EXPECT_EQ(d->leRegion->Text(), "Мос");
    EXPECT_TRUE(Red(d->leRegion));
    // An index whose entry has a short code fills nothing from it.
    Type(d->leIndex, "101000");
    Press(d->leIndex, Qt::Key_Return);
    EXPECT_EQ(d->leRegion->Text(), "");
    EXPECT_EQ(d->leTown->Text(), "");
    EXPECT_EQ(d->leIndex->Text(), "101000");
    // The focus went on to the street, which wants a region first.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Сначала надо указать регион!");
    EXPECT_TRUE(d->leRegion->Focused());
    // Typed texts still make a record.
    Type(d->leTown, "Лесной");
    Type(d->leDoma, "1");
    // Only the typed town and house take their places, with "дом" added to the house; the town has
    // no type because no entry was found for it.
    EXPECT_EQ(d->BuildAddressRecord(), "643,,,,,,,Лесной,,,,,,1,дом,,,,");
}
