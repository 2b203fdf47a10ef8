#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "../../data/tests/ListDataSet.h"
#include "DBGrids.h"
#include "DataSource.h"
#include "Forms.h"

namespace {
struct Grid : ::testing::Test {
    TForm form{Application};
    TListDataSet data;
    TDataSource source{nullptr};
    TDBGrid* grid = nullptr;

    void SetUp() override
    {
        data.columns = {"NAME", "SOCR", "CODE"};
        data.rows = {{"Москва", "г", "77"}, {"Озёрная", "обл", "96"}, {"Степная", "Респ", "95"}};
        source.SetDataSet(&data);
        form.SetBounds(0, 0, 400, 300);
        grid = new TDBGrid(&form);
        grid->SetParent(&form);
        grid->SetAlign(alClient);
        grid->AddColumn({"NAME", "Наименование", 200});
        grid->AddColumn({"SOCR", "", 50});
        grid->SetDataSource(&source);
        form.Show();
        QApplication::setActiveWindow(form.Widget());
    }
    static void Idle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QTableView* View() { return static_cast<QTableView*>(grid->Widget()); }
};
}

TEST_F(Grid, ShowsTheRecordsOfItsColumnsAndTheCurrentOne)
{
    Idle();
    EXPECT_EQ(grid->CurrentRow(), -1); // closed
    data.Open();
    Idle();
    EXPECT_EQ(View()->model()->rowCount(), 3);
    EXPECT_EQ(View()->model()->columnCount(), 2);
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Наименование");
    EXPECT_EQ(View()->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "SOCR");
    EXPECT_EQ(View()->columnWidth(0), 200);
    EXPECT_EQ(grid->CellText(2, 0), "Степная");
    EXPECT_EQ(grid->CellText(1, 1), "обл");
    EXPECT_EQ(grid->CurrentRow(), 0);
    // Moves of the dataset show once the program is idle.
    data.Next();
    data.Next();
    EXPECT_EQ(grid->CurrentRow(), 0);
    Idle();
    EXPECT_EQ(grid->CurrentRow(), 2);
    // A dataset opened anew with other rows.
    data.Close();
    data.rows.pop_back();
    data.Open();
    Idle();
    EXPECT_EQ(View()->model()->rowCount(), 2);
    EXPECT_EQ(grid->CurrentRow(), 0);
    data.Close();
    Idle();
    EXPECT_EQ(View()->model()->rowCount(), 0);
}

TEST_F(Grid, ChoosingARowMovesTheDataset)
{
    data.Open();
    Idle();
    const QRect row = View()->visualRect(View()->model()->index(1, 0));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    Idle();
    EXPECT_EQ(data.RecNo(), 1);
    EXPECT_EQ(data.FieldByName("NAME")->AsString(), "Озёрная");
    EXPECT_EQ(grid->CurrentRow(), 1);
    // Without columns, every field is shown.
    auto* all = new TDBGrid(&form);
    all->SetParent(&form);
    all->SetDataSource(&source);
    Idle();
    EXPECT_EQ(static_cast<QTableView*>(all->Widget())->model()->columnCount(), 3);
    EXPECT_EQ(all->CellText(0, 2), "77");
    EXPECT_EQ(all->CurrentRow(), 1);
}

TEST_F(Grid, AGridOutlivesItsDatasetAndTheOtherWayRound)
{
    auto* other = new TListDataSet;
    other->columns = {"NAME"};
    other->rows = {{"x"}};
    source.SetDataSet(other);
    other->Open();
    delete other; // the source forgets it
    Idle();
    EXPECT_EQ(View()->model()->rowCount(), 0);
    source.SetDataSet(&data);
    data.Open();
    delete grid;
    data.Next(); // no grid left to tell
    Idle();
    SUCCEED();
}

TEST_F(Grid, DoubleClicksAndEnterReachTheGridAlsoWithoutRows)
{
    int doubleClicks = 0;
    std::vector<int> keys;
    grid->OnDblClick = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++doubleClicks;
    };
    grid->OnKeyDown = [&](TObject*, int& key, unsigned) { keys.push_back(key); };
    Idle();
    // Closed: no row to click on, the click still counts.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(doubleClicks, 1);
    data.Open();
    Idle();
    const QRect row = View()->visualRect(View()->model()->index(2, 0));
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(doubleClicks, 2);
    EXPECT_EQ(data.RecNo(), 2);
    grid->SetFocus();
    QTest::keyClick(View(), Qt::Key_Return);
    EXPECT_EQ(keys, std::vector<int>{VK_RETURN});
}

TEST_F(Grid, ColumnsAreFoundByFieldNameAndKeepTheirPickList)
{
    TColumn picked{"STATUS", "Статус", 120};
    picked.PickList = {"SELECT 1"};
    grid->AddColumn(picked);
    struct Case {
        const char* field;
        int index;
    } cases[] = {{"NAME", 0}, {"SOCR", 1}, {"STATUS", 2}, {"status", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(grid->FindColumn(c.field), c.index) << c.field;
    EXPECT_EQ(grid->Column(2).PickList, std::vector<std::string>{"SELECT 1"});
    EXPECT_TRUE(grid->Column(0).PickList.empty());
}
