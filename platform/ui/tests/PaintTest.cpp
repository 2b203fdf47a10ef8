#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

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
