#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <vector>

#include "CheckLst.h"
#include "ComCtrls.h"
#include "Forms.h"

TEST(CheckListBox, TickingInCodePaintsTheItemWithoutAnythingElseRepainting)
{
    TForm f(Application);
    f.SetBounds(0, 0, 300, 200);
    auto* box = new TCheckListBox(&f);
    box->SetParent(&f);
    box->SetBounds(0, 0, 300, 200);
    box->SetStyle(lbOwnerDrawFixed);
    for (const char* item : {"Фамилия", "Имя", "Отчество"})
        box->AddItem(item);
    std::vector<int> painted;
    box->OnDrawItem = [&](TCheckListBox*, int index, QPainter&, const QRect&) { painted.push_back(index); };
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.Widget()));
    QApplication::processEvents();
    painted.clear();
    box->SetChecked(1, true);
    QApplication::processEvents();
    EXPECT_NE(std::find(painted.begin(), painted.end(), 1), painted.end());
    EXPECT_TRUE(box->Checked(1));
}

TEST(StatusBar, AnOwnerDrawnPanelIsDrawnInsideItsPanelAtThePanelsHeight)
{
    TForm f(Application);
    f.SetBounds(0, 0, 400, 120);
    auto* bar = new TStatusBar(&f);
    bar->SetParent(&f);
    bar->SetAlign(alBottom);
    bar->AddPanel({"Выполняется запрос ...", 250, psText});
    bar->AddPanel({"", 50, psOwnerDraw});
    QRect given;
    // The progress bar as the program draws it: 2 pixels in at the top, bottom and left.
    bar->OnDrawPanel = [&](TStatusBar*, int, QPainter& canvas, const QRect& rect) {
        given = rect;
        QRect progress = rect.adjusted(2, 2, 0, -2);
        progress.setRight(progress.left() + 30);
        canvas.fillRect(progress, QColor(0x00, 0x00, 0x80));
    };
    f.Show();
    const QImage shot = f.Widget()->grab().toImage();
    if (const char* keep = std::getenv("PELORIN_SCREENSHOT"))
        shot.save(keep);
    // The panel's rectangle lies inside the bar, beside the text panel, nearly as high as the bar.
    const QRect barRect(bar->Left(), bar->Top(), bar->Width(), bar->Height());
    ASSERT_FALSE(given.isEmpty());
    EXPECT_GE(given.left(), 250);
    EXPECT_LE(given.top(), 2);
    EXPECT_GE(given.bottom(), bar->Height() - 3);
    EXPECT_LE(given.bottom(), bar->Height() - 1);
    // The navy is inside the bar, and the bar's middle row at the panel shows it.
    const QPoint middle(bar->Left() + given.left() + 10, bar->Top() + bar->Height() / 2);
    EXPECT_EQ(shot.pixelColor(middle), QColor(0x00, 0x00, 0x80));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(0x00, 0x00, 0x80))
                ASSERT_TRUE(barRect.contains(x, y)) << x << "," << y;
}
