// The scanner dialog on a machine whose SANE offers no scanner at all.


#include "ComCtrls.h"
#include "FormScanner.h"
#include "PictureFiles.h"
#include "RightScan.h"
#include "SaneConfig.h"

namespace {

// A SANE that loads no backend.
const TSaneConfig NoScannerConfig("# none\n");

struct NoScanner : PictureSettings {};

TEST_F(NoScanner, TheDialogAsksForASetUpAndItsButtonsSayThereIsNoScannerWithoutHanging)
{
    // The first box is expected straight after construction, so the dialog must raise it without a
    // click.
    TfmScanner d(Application, "imgDoc");
    ASSERT_NE(d.Scanner, nullptr);
    EXPECT_FALSE(d.Configured);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text, "Необходимо выбрать сканер и настроить параметры сканирования!");
    EXPECT_EQ(d.Scanner->Source(), "");

    // The failure is read from the last Informer line. The scan button must stay enabled though
    // Configured is still false.
    d.bnPropertesClick(d.bnPropertes);
    EXPECT_FALSE(d.Configured);
    EXPECT_EQ(d.Informer->Lines().back(), "Сканер не найден");
    EXPECT_TRUE(d.bnScan->Enabled());

    // Empties the record, so that the count of one below covers the box of this click alone.
    boxes->Boxes.clear();
    d.bnScanClick(nullptr);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text, "Критическая ошибка сканирования!\nПроверьте в другой программе "
                                    "работоспособность сканера.\nСканер не найден");
    // With no scanner the image request must leave the caller's stream at zero bytes.
    TMemoryStream stream;
    d.GetImage(&stream);
    EXPECT_EQ(stream.Size(), 0);
}

} // namespace
