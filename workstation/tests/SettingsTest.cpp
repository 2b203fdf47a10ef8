/*
 * Opens the settings dialog over an ini file written for each test and checks it from both sides:
 * what its controls show and what ends up in the file. Make writes the file, puts a new store in
 * the global ApplicationStore and builds the dialog on it; StateOf reads the controls, and Stored
 * reads the file again from disk. Modal tests go through Run, which queues the button presses
 * before ShowModal blocks. The store is shared global state, so file, store and dialog have to be
 * made in that order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include "FormFolders.h"
#include "FormSettings.h"
#include "IniFiles.h"
#include "SysUtils.h"
#include "classApplicationStore.h"

namespace fs = std::filesystem;

namespace {

// A settings file and form folders of their own; the dialog is made over them.
struct Settings : FormFolders {
    // Make overwrites this file and Stored reads it, so a test sees what reached the disk and not
    // what a store holds in memory.
    std::string ini;

    void SetUp() override
    {
        FormFolders::SetUp();
        // The Name attribute becomes the second half of a list item, as in "<path>;Сотрудники".
        // The file names settle the order: "staff.xml" sorts before "students.xml", so staff is
        // the item expected when nothing valid is stored.
        Put(program, "staff.xml", "<form Name=\"Сотрудники\"/>");
        Put(program, "students.xml", "<form Name=\"Анкета студента\"/>");
        ini = root / "settings.ini";
    }
    void TearDown() override
    {
        delete ApplicationStore;
        // A null pointer lets the delete in the next Make run harmlessly.
        ApplicationStore = nullptr;
        FormFolders::TearDown();
    }
    // The dialog loads its values while it is built, so the file and the store must be there
    // first. The caller owns the dialog; as a local of the test body it is gone before TearDown
    // deletes the store. A second call replaces the store and the file contents for the whole
    // test.
    std::unique_ptr<TfmSettings> Make(const std::string& stored)
    {
        WriteWholeFile(ini, stored);
        delete ApplicationStore;
        ApplicationStore = new TApplicationStore(ini, "");
        return std::make_unique<TfmSettings>(Application);
    }
    std::string Stored(const std::string& key) { return TMemIniFile(ini).ReadString("", key, "<none>"); }
    // Runs the dialog and presses a button once it is up.
    int Run(TfmSettings& d, std::function<void()> act)
    {
        // A zero timer fires only once an event loop runs, which here is the one inside ShowModal.
        // The action has to close the dialog, or ShowModal does not return.
        QTimer::singleShot(0, [act] { act(); });
        return d.ShowModal();
    }
};

// Filled by position, both in StateOf and in the case table, so the order of the fields is part of
// the contract: two swapped fields of one type would still compile.
struct Loaded {
    std::string ip, port, schema;
    bool direct, defaultProxy, owner, proxyEditsEnabled;
    std::string imageSize, imageFormat, imageDevice;
    int printAppl;
    std::string form;
};

// Reads the controls and not the store, so repaired values show up here although the file still
// holds the bad ones.
Loaded StateOf(const TfmSettings& d)
{
    return {d.leIp->Text(),          d.lePort->Text(),          d.leSchema->Text(),
            d.rbDirect->Checked(),   d.rbDefault->Checked(),    d.rbOwner->Checked(),
            d.edProxyAdress->Enabled(), d.cbImageSize->Text(),  d.cbImageFormat->Text(),
            d.cbImageDevice->Text(), d.rgPrintAppl->ItemIndex(), d.cbAnketaForm->Text()};
}

} // namespace

TEST_F(Settings, WhatIsStoredIsLoadedAndRepaired)
{
    const std::string students = program + "students.xml;Анкета студента";
    const std::string staff = program + "staff.xml;Сотрудники";
    // Each row pairs a file with the controls it must give. With both Direct=YES and Owner=YES the
    // radio buttons exclude each other and Owner, loaded later, wins, which also enables the proxy
    // edits. ImageSize=12345 matches no item and falls back to "100000"; PrintAppl=abc falls back
    // to item 0.
    struct Case {
        const char* what;
        std::string stored;
        Loaded expected;
    } cases[] = {
        // The first item of the sorted list: the whole texts, paths included, are sorted.
        {"first start", "",
         {"127.0.0.1", "4000", "kvadu", true, false, false, false, "100000", "jpeg", "web - камера", 0, staff}},
        {"everything stored",
         "Ip=10.1.2.3\nPort=443\nSchema=card\nDirect=NO\nDefault=YES\nOwner=NO\nImageSize=60000\n"
         "ImageFormat=bmp\nImageDevice=фотокамера CANON\nPrintAppl=1\nAnketaForm=" + staff + "\n",
         {"10.1.2.3", "443", "card", false, true, false, false, "60000", "bmp", "фотокамера CANON", 1, staff}},
        {"owner loaded after direct", "Direct=YES\nOwner=YES\n",
         {"127.0.0.1", "4000", "kvadu", false, false, true, true, "100000", "jpeg", "web - камера", 0, staff}},
        {"empty texts keep the design values", "Ip=\nSchema=\nPort=\n",
         {"127.0.0.1", "4000", "kvadu", true, false, false, false, "100000", "jpeg", "web - камера", 0, staff}},
        {"values that match no item", "ImageSize=12345\nImageFormat=gif\nImageDevice=x\nPrintAppl=abc\n"
         "AnketaForm=/gone/old.xml;Старая\n",
         {"127.0.0.1", "4000", "kvadu", true, false, false, false, "100000", "jpeg", "web - камера", 0, staff}},
        {"a form chosen before", "AnketaForm=" + students + "\n",
         {"127.0.0.1", "4000", "kvadu", true, false, false, false, "100000", "jpeg", "web - камера", 0, students}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog lives for one pass of the loop, so no case inherits controls from the one
        // before.
        auto d = Make(c.stored);
        Loaded s = StateOf(*d);
        const Loaded& e = c.expected;
        EXPECT_EQ(s.ip, e.ip);
        EXPECT_EQ(s.port, e.port);
        EXPECT_EQ(s.schema, e.schema);
        EXPECT_EQ(s.direct, e.direct);
        EXPECT_EQ(s.defaultProxy, e.defaultProxy);
        EXPECT_EQ(s.owner, e.owner);
        EXPECT_EQ(s.proxyEditsEnabled, e.proxyEditsEnabled);
        EXPECT_EQ(s.imageSize, e.imageSize);
        EXPECT_EQ(s.imageFormat, e.imageFormat);
        EXPECT_EQ(s.imageDevice, e.imageDevice);
        EXPECT_EQ(s.printAppl, e.printAppl);
        EXPECT_EQ(s.form, e.form);
        // Loading and repairing write nothing.
        EXPECT_EQ(ReadWholeFile(ini), c.stored);
    }
}

// Starts from an empty file, so every key found afterwards was written by OK. Controls that were
// not touched are stored too: Port arrives as "4000" and ImageFormat as "jpeg".
TEST_F(Settings, OkStoresEveryControlAndThePlacement)
{
    auto d = Make("");
    d->leIp->SetText("192.0.2.7");
    d->rbOwner->SetChecked(true);
    d->edProxyAdress->SetText("proxy.example");
    d->edProxyPort->SetText("3128");
    d->cbImageSize->SetText("80000");
    d->rgPrintAppl->SetItemIndex(1);
    EXPECT_EQ(Run(*d, [&] { d->OKBtn->Click(); }), mrOk);

    struct Key {
        const char* key;
        std::string value;
    } keys[] = {
        {"Ip", "192.0.2.7"},       {"Port", "4000"},       {"Schema", "kvadu"},
        {"ProxyAdress", "proxy.example"}, {"ProxyPort", "3128"}, {"ImageSize", "80000"},
        {"AnketaForm", program + "staff.xml;Сотрудники"},
        {"ImageFormat", "jpeg"},   {"ImageDevice", "web - камера"},
        {"Direct", "NO"},          {"Default", "NO"},      {"Owner", "YES"},
        {"PrintAppl", "1"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Stored(k.key), k.value) << k.key;
    // The width is stored under the key spelled "Wight". The spelling is part of the file format;
    // the check after this one makes sure that no "Width" key appears beside it.
    for (const char* key : {"fmSettings_Wight", "fmSettings_Height", "fmSettings_Left", "fmSettings_Top"})
        EXPECT_NE(Stored(key), "<none>") << key;
    EXPECT_EQ(Stored("fmSettings_Width"), "<none>");
    EXPECT_EQ(StrToInt(Stored("fmSettings_Wight")), d->Width());
}

// The defaults button has values of its own, which differ from those of a first start: it sets
// ImageSize to 40000, while an empty file loads 100000. It leaves the proxy address and port
// alone, so both are stored again even though Direct has disabled their edits.
TEST_F(Settings, DefaultsThenOkStoreTheDefaultColumn)
{
    auto d = Make("Owner=YES\nProxyAdress=proxy.example\nProxyPort=3128\nImageSize=100000\nPrintAppl=1\n");
    // Both clicks happen in one modal run: the first changes the controls, the second stores them
    // and gives the mrOk.
    EXPECT_EQ(Run(*d, [&] {
        d->Button1->Click();
        d->OKBtn->Click();
    }), mrOk);
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ImageSize", "40000"}, {"Direct", "YES"}, {"Default", "NO"}, {"Owner", "NO"}, {"PrintAppl", "0"},
             {"ProxyAdress", "proxy.example"}, {"ProxyPort", "3128"}, {"Ip", "127.0.0.1"}, {"Port", "4000"}})
        EXPECT_EQ(Stored(key), value) << key;
    EXPECT_FALSE(d->edProxyAdress->Enabled());
}

// One dialog is cancelled twice, first by its button and then by Close, which must act alike. The
// second pass also shows that the first one left the controls in a state that can be opened again.
TEST_F(Settings, CancelGoesBackToWhatWasShownAndStoresNoSetting)
{
    auto d = Make("");
    for (auto cancel : std::initializer_list<std::function<void()>>{
             [&] { d->CancelBtn->Click(); }, [&] { d->Close(); }}) {
        EXPECT_EQ(Run(*d, [&] {
            d->cbImageSize->SetText("20000");
            d->cbImageFormat->SetText("bmp");
            d->rbOwner->SetChecked(true);
            d->leSchema->SetText("other");
            cancel();
        }), mrCancel);
        // The values expected here are the ones the empty file loaded before the edits, for
        // example "100000" and not the "20000" just set.
        EXPECT_EQ(d->cbImageSize->Text(), "100000");
        EXPECT_EQ(d->GetImageFormat(), "jpeg");
        EXPECT_TRUE(d->rbDirect->Checked());
        EXPECT_FALSE(d->rbOwner->Checked());
        EXPECT_FALSE(d->edProxyAdress->Enabled());
        EXPECT_EQ(d->leSchema->Text(), "kvadu");
        EXPECT_EQ(d->GetFormFileName(), "staff.xml");
    }
    EXPECT_EQ(Stored("ImageSize"), "<none>");
    // The placement is the exception: it is written on cancel as well.
    EXPECT_NE(Stored("fmSettings_Top"), "<none>");
}

// Left=40 and Wight=700 are above zero and are used. Top=0 is not, so the dialog keeps its centred
// position, and the 999 under "Width" is ignored because that key is not read.
TEST_F(Settings, ThePlacementIsAppliedOnlyWhereAboveZero)
{
    auto d = Make("fmSettings_Left=40\nfmSettings_Top=0\nfmSettings_Wight=700\nfmSettings_Width=999\n");
    EXPECT_EQ(Run(*d, [&] {
        EXPECT_EQ(d->Left(), 40);
        // On a screen 600 high a dialog 400 high would stand at (600 - 400) / 2 = 100; one taller
        // than the screen stands at 0.
        EXPECT_EQ(d->Top(), std::max(0, (Screen->Height() - d->Height()) / 2)); // centred, as designed
        EXPECT_EQ(d->Width(), 700);
        d->CancelBtn->Click();
    }), mrCancel);
}

TEST_F(Settings, TheAnsweringOperations)
{
    auto d = Make("ImageFormat=bmp\nImageDevice=фотокамера CANON\nAnketaForm=" + program + "staff.xml;Сотрудники\n");
    // The answer is the bare file name: the folder before it and the ";Сотрудники" after it are
    // cut off.
    EXPECT_EQ(d->GetFormFileName(), "staff.xml");
    EXPECT_EQ(d->GetImageFormat(), "bmp");
    EXPECT_EQ(d->GetImageDevice(), 1);
    EXPECT_EQ(d->UserName, "");
    EXPECT_EQ(d->Password, "");

    // With both forms gone the next dialog finds nothing to list. The index is then -1, and the
    // file name must come back empty instead of being read from a missing item.
    fs::remove(program + "staff.xml");
    fs::remove(program + "students.xml");
    auto empty = Make("");
    EXPECT_EQ(empty->cbAnketaForm->ItemIndex(), -1);
    EXPECT_EQ(empty->GetFormFileName(), "");
}

TEST_F(Settings, TabGoesThroughTheControlsInTheOrderOfTheScreen)
{
    auto d = Make("Owner=YES\n"); // the proxy edits take the focus too
    // The control that holds a widget: itself or the nearest one around it.
    auto controlOf = [&d](QWidget* w) -> std::string {
        // The focus may sit on an inner widget, such as a radio button inside the group, so the
        // search climbs the parents until a component owns the widget. A null widget skips the
        // loop and gives "?".
        for (; w; w = w->parentWidget())
            for (int i = 0; i < d->ComponentCount(); ++i)
                if (auto* c = dynamic_cast<TControl*>(d->Components(i)); c && c->Widget() == w)
                    return c->Name();
        return "?";
    };
    // The closing "leIp" checks that Tab wraps round from the last button to the first edit.
    const std::vector<std::string> expected = {
        "leIp", "lePort", "leSchema",                        // the server
        "rbDirect", "rbDefault", "rbOwner", "edProxyAdress", "edProxyPort", // the proxy
        "cbImageSize", "cbAnketaForm", "cbImageFormat", "cbImageDevice", // the lists
        "rgPrintAppl",                                        // printing
        "OKBtn", "CancelBtn", "Button1",                     // the buttons on the right
        "leIp"};
    d->Show();
    // Focus is only reported for an active window, so the dialog is shown and activated before the
    // first edit takes the focus.
    QApplication::setActiveWindow(d->Widget());
    d->leIp->SetFocus();
    std::vector<std::string> seen = {controlOf(QApplication::focusWidget())};
    // Starts at 1 because the first stop was recorded before any Tab was pressed.
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        std::string now = controlOf(QApplication::focusWidget());
        // The radio items of the printing group are one stop or two; both belong to it.
        while (now == seen.back() && now == "rgPrintAppl") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            now = controlOf(QApplication::focusWidget());
        }
        // Any other control that holds the focus for two Tabs is recorded twice, which makes the
        // lists differ.
        seen.push_back(now);
    }
    EXPECT_EQ(seen, expected);
    d->Hide();
}

TEST_F(Settings, APortTakesDigitsOnly)
{
    // Each character is judged alone, so a refused one does not end the input: "12 34" loses its
    // blank and becomes "1234", and "1234567" stops growing after "12345".
    struct Case {
        const char* typed;
        std::string port;
    } cases[] = {
        {"abcЖ-1", "1"},
        {"8080", "8080"},
        {"12 34", "1234"},
        {"1234567", "12345"}, // five digits at most
        {"٣٤", ""},           // digits of another script are no port digits
    };
    auto d = Make("");
    d->Show();
    QApplication::setActiveWindow(d->Widget());
    for (TLabeledEdit* edit : {d->lePort, d->edProxyPort})
        for (const auto& c : cases) {
            SCOPED_TRACE(edit->Name() + " " + c.typed);
            // An empty file selects Direct, which leaves the proxy edits disabled, so the edit is
            // enabled by hand before typing.
            edit->SetEnabled(true);
            edit->SetText("");
            edit->SetFocus();
            for (QChar ch : QString::fromUtf8(c.typed)) {
                // The key code is 0 and the character travels as the event's text, so no keyboard
                // layout has to offer it.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch)); // any script, as typed
                QApplication::sendEvent(edit->Widget(), &press);
            }
            EXPECT_EQ(edit->Text(), c.port);
        }
    d->Hide();
}

// A stored port counts only from 1 to 65535, both ends included. Anything else gives way to the
// design value, "4000" for the server and an empty text for the proxy, as does a key that is
// missing.
TEST_F(Settings, AStoredPortThatIsNoPortIsNotUsed)
{
    struct Case {
        std::string stored;
        std::string port, proxyPort;
    } cases[] = {
        {"Port=abcЖ-1\nProxyPort=abcЖ-1\n", "4000", ""},
        {"Port=70000\nProxyPort=0\n", "4000", ""},
        {"Port=-1\n", "4000", ""},
        {"Port=8080\nProxyPort=3128\n", "8080", "3128"},
        {"Port=65535\nProxyPort=1\n", "65535", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto d = Make(c.stored);
        EXPECT_EQ(d->lePort->Text(), c.port);
        EXPECT_EQ(d->edProxyPort->Text(), c.proxyPort);
    }
}
