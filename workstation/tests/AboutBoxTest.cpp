/*
 * Checks the about box through its real widgets: where the edition line comes from, its empty
 * layout, how it closes, how its link opens and how it grows with long text. Each test writes form
 * files with Put into the program or user folder, then builds a new TAboutBox, whose captions are
 * compared with those files. Modal runs are driven by zero-delay timers, and opened links are
 * caught by a recording desktop.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <filesystem>

#include "FormFolders.h"
#include "Desktop.h"
#include "SysUtils.h"
#include "about2.h"
#include "versionResource.h"

namespace {
struct AboutBoxTest : FormFolders {
    void SetUp() override
    {
        FormFolders::SetUp();
        // Set before a test body builds a box, since the version line is compared with
        // PROJECT_VERSION_TEXT.
        SetOwnVersionResource(PelorinVersionResource());
    }
};
}

TEST_F(AboutBoxTest, TheEditionLineIsTheAboutTextOfTheFirstFormFileWithOne)
{
    // A form with no About is passed over, so b.xml supplies the line although a.xml sorts first;
    // c.xml comes too late.
    Put(program, "a.xml", "<form Name=\"Анкета\"/>");
    Put(program, "b.xml", "<form About=\"Издание программы\"/>");
    Put(program, "c.xml", "<form About=\"Другое издание\"/>");
    EXPECT_EQ(TAboutBox(Application).Label4->Caption(), "Издание программы");
    // The user folder goes ahead of the program folder: z.xml wins over b.xml despite its later
    // name.
    Put(user, "z.xml", "<form About=\"Издание пользователя\"/>");
    EXPECT_EQ(TAboutBox(Application).Label4->Caption(), "Издание пользователя");
}

TEST_F(AboutBoxTest, ShowsTheVersionLineAndAnEmptyEditionLine)
{
    TAboutBox box(Application);
    EXPECT_EQ(box.Caption(), "О программе");
    EXPECT_EQ(box.ClientWidth(), 354);
    EXPECT_EQ(box.ClientHeight(), 253);
    EXPECT_EQ(box.Version->Caption(), std::string("Версия ") + PROJECT_VERSION_TEXT);
    EXPECT_EQ(box.Label4->Caption(), "");
    EXPECT_EQ(box.Image1->Width(), 170);
    EXPECT_EQ(box.Image1->Height(), 253);
    // The hidden button stands outside the visible client area.
    EXPECT_GE(box.OKButton->Left(), box.ClientWidth());
}

TEST_F(AboutBoxTest, EnterAndEscapeBothCloseItWithOk)
{
    struct Case {
        const char* what;
        int key;
    } cases[] = {{"Enter", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"keypad Enter", Qt::Key_Enter}};
    TAboutBox box(Application);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Queued before ShowModal because that call blocks; the key arrives once the modal loop
        // runs. With no focused widget it goes to the box itself.
        QTimer::singleShot(0, [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.Widget(), Qt::Key(c.key)); });
        EXPECT_EQ(box.ShowModal(), mrOk);
    }
    QTimer::singleShot(0, [&] { box.Button1->Click(); });
    EXPECT_EQ(box.ShowModal(), mrOk);
}

TEST_F(AboutBoxTest, TheLinkOpensTheAddressOnceOnAClickOrADoubleClick)
{
    TRecordingDesktop desktop;
    TAboutBox box(Application);
    box.Show();
    QTest::mouseClick(box.lbURL->Widget(), Qt::LeftButton);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{box.lbURL->Caption()});
    desktop.Opened.clear();
    // What the windowing system sends for a double click.
    QWidget* link = box.lbURL->Widget();
    // Both the first click and the double click reach the link here, yet one opening is expected.
    QTest::mousePress(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton);
    QTest::mouseDClick(link, Qt::LeftButton);
    QTest::mouseRelease(link, Qt::LeftButton);
    EXPECT_EQ(desktop.Opened.size(), 1u);
    box.Hide();
}

TEST_F(AboutBoxTest, TheWholeEditionLineShowsAndPushesTheLinesBelowIt)
{
    const char* editions[] = {
        "Издание 1",
        "Демонстрационная форма анкеты, издание 1.0",
        "Форма анкеты студента и сотрудника для выдачи кампусной карты, издание третье, исправленное и дополненное",
    };
    for (const char* edition : editions) {
        SCOPED_TRACE(edition);
        // The same file is overwritten in each round, so one edition is present at a time.
        Put(program, "about.xml", (std::string("<form About=\"") + edition + "\"/>").c_str());
        TAboutBox box(Application);
        box.Show();
        QWidget* line = box.Label4->Widget();
        // heightForWidth is the height the wrapped text needs at the label's present width.
        EXPECT_GE(box.Label4->Height(), line->heightForWidth(box.Label4->Width())) << "the line is cut";
        EXPECT_GE(box.Version->Top(), box.Label4->Top() + box.Label4->Height());
        EXPECT_LE(box.lbURL->Top() + box.lbURL->Height(), box.Button1->Top());
        EXPECT_LE(box.Button1->Top() + box.Button1->Height(), box.ClientHeight());
        EXPECT_EQ(box.Image1->Height(), box.ClientHeight());
        box.Hide();
    }
}
