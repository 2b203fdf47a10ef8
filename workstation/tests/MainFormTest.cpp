/*
 * Tests the main window: its frame and bars, the actions and their keys, the placement kept
 * between runs, and the two panels of the status bar. Make writes the given settings to a file,
 * opens a store on it and creates the window, in that order, so the window finds them when it
 * starts. The placement is tested twice: as plain arithmetic on rectangles in PlaceOnScreens, and
 * through a real window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <map>

#include "../../Common/tests/StoreTestSupport.h"
#include "DataOraSoap.h"
#include "Desktop.h"
#include "IniFiles.h"
#include "classApplicationStore.h"
#include "main.h"

namespace {
struct MainWindow : ::testing::Test {
    TTestFolder root;
    std::string ini;
    void SetUp() override
    {
        ini = root / "settings.ini";
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so a test that never calls Make may end here too.
        // The window is local to the test body and is gone before its store.
        delete ApplicationStore;
        ApplicationStore = nullptr;
    }
    std::unique_ptr<TMainForm> Make(const std::string& stored)
    {
        WriteWholeFile(ini, stored);
        // Replaces the store of an earlier call, so the window made with that store should be gone
        // by then. The loop over the placements keeps to this: its window ends with each pass.
        delete ApplicationStore;
        ApplicationStore = new TApplicationStore(ini, "");
        return std::make_unique<TMainForm>(Application);
    }
};
}

TEST_F(MainWindow, IsAnMdiFrameWithItsMenusToolsAndStatusBar)
{
    auto m = Make("");
    EXPECT_EQ(m->Caption(), Application->Title);
    ASSERT_NE(m->MDIClient(), nullptr);
    EXPECT_EQ(m->StatusBar->PanelCount(), 2);
    EXPECT_EQ(m->StatusBar->Panel(0).Width, 250);
    EXPECT_EQ(m->StatusBar->Panel(1).Style, psOwnerDraw);
    EXPECT_EQ(m->File1->Count(), 4);
    EXPECT_EQ(m->FileExitItem->Caption(), "В&ыход");
    EXPECT_EQ(m->HelpAboutItem->Caption(), "&О программе...");
    EXPECT_FALSE(m->Window1->Visible());
    EXPECT_EQ(ActiveKeyboardLayout(), "00000419");
    // The client area lies between the bars.
    m->Show();
    // The parent of the client widget is measured, as that is the area the window lays out between
    // its tool bar and its status bar.
    QWidget* client = m->MDIClient()->parentWidget();
    EXPECT_GE(client->y(), m->ToolBar2->Top() + m->ToolBar2->Height());
    EXPECT_LE(client->y() + client->height(), m->StatusBar->Top());
    m->Hide();
}

TEST_F(MainWindow, SettingsAreEnabledOnlyWhileNoOpenRuns)
{
    auto m = Make("");
    UpdateAllActions();
    EXPECT_TRUE(m->aSetting->Enabled());
    int dummy;
    // Only a pointer that is not null is needed to stand for a running open; no thread is started.
    // It is set back to null below, before the window is destroyed.
    m->OpenThread = reinterpret_cast<TThread*>(&dummy);
    UpdateAllActions();
    EXPECT_FALSE(m->aSetting->Enabled());
    m->OpenThread = nullptr;
    UpdateAllActions();
    EXPECT_TRUE(m->aSetting->Enabled());
}

TEST_F(MainWindow, PlacementIsRestoredOnlyWithBothSizesAndStoredOnlyWhileVisible)
{
    struct Case {
        std::string stored;
        // A width of zero or a missing height makes the whole placement invalid, and the window
        // keeps its default width of 1024. A negative left edge, such as -4, is a valid position.
        bool restored;
    } cases[] = {
        {"MainForm_Left=-4\nMainForm_Top=0\nMainForm_Width=900\nMainForm_Height=650\n", true},
        {"MainForm_Left=10\nMainForm_Top=10\nMainForm_Width=0\nMainForm_Height=650\n", false},
        {"MainForm_Left=10\nMainForm_Top=10\nMainForm_Width=900\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto m = Make(c.stored);
        m->Show();
        if (c.restored) {
            // The stored placement is the window's area without its frame.
            EXPECT_EQ(m->Widget()->geometry().x(), -4);
            EXPECT_EQ(m->Width(), 900);
            EXPECT_EQ(m->Height(), 650);
        } else {
            EXPECT_EQ(m->Width(), 1024);
        }
        m->Hide();
    }
    // This window is never shown, and closing it must write nothing, or its unused size would
    // replace a good stored one.
    auto hidden = Make("");
    TCloseAction action = caHide;
    hidden->FormClose(hidden.get(), action);
    EXPECT_EQ(TMemIniFile(ini).ReadString("", "MainForm_Width", "<none>"), "<none>");
}

TEST_F(MainWindow, TheProgressBarIsDrawnAsWideAsTheRequestsProgress)
{
    auto m = Make("");
    m->SetBounds(0, 0, 800, 600);
    // The window draws its bar from this global object, so the test creates one, and frees and
    // clears it afterwards to leave nothing behind for other tests.
    dmOraSoap = new TdmOraSoap(nullptr);
    dmOraSoap->Progress = 30;
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m->StatusBarDrawPanel(m->StatusBar, 1, p, QRect(0, 0, 50, 20));
    // The painter has to be finished before the pixels of the image are read.
    p.end();
    delete dmOraSoap;
    dmOraSoap = nullptr;
    EXPECT_EQ(image.pixelColor(2, 10), QColor(0, 0, 0x80));
    // The bar starts at 2 and is 30 pixels wide: 31 is still filled and 33 is not. A share of the
    // panel, 30 percent of 50, would have ended near 17.
    EXPECT_EQ(image.pixelColor(31, 10), QColor(0, 0, 0x80));
    EXPECT_EQ(image.pixelColor(33, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 1), QColor(Qt::white));
}

TEST_F(MainWindow, AStoredPlacementOffTheScreensIsMovedOntoThePrimaryScreen)
{
    const QRect primary(0, 0, 1280, 1000);
    const std::vector<QRect> screens = {primary, QRect(1280, 0, 1024, 768)};
    struct Case {
        const char* what;
        QRect stored, placed;
    } cases[] = {
        {"on the primary screen", {100, 120, 800, 600}, {100, 120, 800, 600}},
        {"on the second screen", {1400, 50, 600, 400}, {1400, 50, 600, 400}},
        {"partly left of the screens, the title still on one", {-40, 0, 800, 600}, {-40, 0, 800, 600}},
        {"right of every screen", {2400, 100, 800, 600}, {240, 200, 800, 600}},
        {"below the second screen", {1400, 900, 600, 400}, {340, 300, 600, 400}},
        {"above the screens", {100, -300, 800, 600}, {240, 200, 800, 600}},
        {"off the screens and larger than the primary one", {-5000, -5000, 2000, 1500}, {0, 0, 1280, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A placement off the screens is centred on the primary one: for a width of 800 the left
        // edge is (1280 - 800) / 2 = 240, and for a height of 600 the top is (1000 - 600) / 2 =
        // 200. A window larger than that screen is also cut down to its size.
        EXPECT_EQ(PlaceOnScreens(c.stored, screens, primary), c.placed);
    }
}

TEST_F(MainWindow, AStoredPlacementOffTheScreensIsNotRestoredThere)
{
    auto m = Make("MainForm_Left=9000\nMainForm_Top=9000\nMainForm_Width=700\nMainForm_Height=500\n");
    m->Show();
    const QRect area = PrimaryScreenArea();
    EXPECT_TRUE(area.contains(m->Widget()->geometry().center())) << m->Left() << "," << m->Top();
    // Only the position is corrected; the stored size fits and is kept.
    EXPECT_EQ(m->Width(), 700);
    m->Hide();
}

TEST_F(MainWindow, TheSettingsHaveAKeyOfTheirOwnNamedInTheToolTip)
{
    auto m = Make("");
    // No two actions of the window share a key.
    std::map<TShortCut, std::string> keys;
    // Actions without a key are passed over, as several may have none. For the others emplace
    // reports false when the key is already in the map.
    for (TAction* a : {m->FileNew1, m->FileOpen1, m->FileExit1, m->HelpAbout1, m->aSetting})
        if (a->ShortCut())
            EXPECT_TRUE(keys.emplace(a->ShortCut(), a->Name()).second) << a->Name() << " and " << keys[a->ShortCut()];
    ASSERT_NE(m->aSetting->ShortCut(), 0);

    int runs = 0;
    // Replaces the real handler, so that the key press is only counted and no settings window
    // opens.
    m->aSetting->OnExecute = [&runs](TObject*) { ++runs; };
    m->Show();
    QApplication::setActiveWindow(m->Widget());
    QTest::keyClick(m->Widget(), Qt::Key_F11);
    EXPECT_EQ(runs, 1);

    struct Case {
        TAction* action;
        const char* tip;
    } cases[] = {{m->FileNew1, "Создать (Ctrl+N)"}, {m->FileOpen1, "Открыть... (Ctrl+O)"}, {m->aSetting, "Настройки (F11)"}};
    // The loop below takes the buttons and the cases by the same index, so the count has to agree
    // first.
    ASSERT_EQ(m->ToolBar2->ControlCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->ToolBar2->Controls(i)->Widget()->toolTip().toStdString(), cases[i].tip) << cases[i].action->Name();
    m->Hide();
}

TEST_F(MainWindow, TheStatusBarShowsTheHintExceptWhileAQuestionnaireOpens)
{
    auto m = Make("");
    struct Case {
        bool showsHints;
        std::string before, hint, shown;
    } cases[] = {
        {true, "", "Создать новую анкету", "Создать новую анкету"},
        {true, "Создать новую анкету", "", ""},
        {false, "Выполняется запрос ...", "Создать новую анкету", "Выполняется запрос ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        // AutoHint decides the outcome: when it is on, an empty hint clears the panel as well;
        // when it is off, the message of the running request stays.
        m->StatusBar->AutoHint = c.showsHints;
        m->StatusBar->SetPanelText(0, c.before);
        m->ShowHint(c.hint);
        EXPECT_EQ(m->StatusBar->PanelText(0), c.shown);
    }
}
