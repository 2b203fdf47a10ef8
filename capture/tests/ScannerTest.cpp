// The scanner dialog over SANE's own test scanner: the stored settings and their defaults,
// set-up through the property page, preview, selected regions converted to centimetres and
// back, scans of each pixel type and depth, rotation, settings per section, failing scans.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QTimer>

#include <cmath>
#include <cstdlib>


#include "ComCtrls.h"
#include "FormScanner.h"
#include "PictureFiles.h"
#include "RightScan.h"
#include "SaneTestBackend.h"

namespace {

// Fixture for the dialog tests. Open gives a dialog whose source chooser is answered by code,
// AnswerPropertyPage queues the answer for a page about to be shown, and the other helpers examine
// results in the store and in the finished JPEG.
struct Scanner : PictureSettings {
    std::unique_ptr<TfmScanner> Open(const std::string& section = "imgDoc")
    {
        auto d = std::make_unique<TfmScanner>(Application, section);
        // The test backend keeps its options from one opening to the next.
        if (d->Scanner && d->Configured)
            d->Scanner->SetOption("source", "Flatbed");
        // Picks index 0, the first source, and reports that a choice was made, so no chooser
        // window waits for input. A test that needs another source sets its own handler after
        // Open.
        if (d->Scanner)
            d->Scanner->OnChooseSource = [](const std::vector<std::string>&, int& chosen) {
                chosen = 0;
                return true;
            };
        return d;
    }
    std::string Section(const std::string& section, const std::string& key)
    {
        // Reads the stored text itself, not what a dialog made of it. A key that was not written
        // comes back empty, which the test of separate sections relies on.
        return ApplicationStore->ReadString(TIniIdent(section, key));
    }
    // Answers the scanner's property page once it shows: the options set, then OK or Cancel.
    static void AnswerPropertyPage(std::map<std::string, std::string> values, bool ok = true)
    {
        // The page blocks the code that opens it and runs an event loop of its own. A zero timer
        // queued beforehand fires inside that loop, so call this before the click. The values are
        // captured by copy because the parameters are gone when the timer fires.
        QTimer::singleShot(0, [values, ok] {
            auto* page = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->objectName(), "ScannerProperties");
            for (const auto& [name, value] : values) {
                // An option's name is the object name of its editor. A combo box takes the text as
                // it stands, while a spin box needs it parsed to a number first.
                if (auto* box = page->findChild<QComboBox*>(QString::fromStdString(name)))
                    box->setCurrentText(QString::fromStdString(value));
                else if (auto* spin = page->findChild<QDoubleSpinBox*>(QString::fromStdString(name)))
                    spin->setValue(std::stod(value));
                else
                    ADD_FAILURE() << "no option " << name;
            }
            ok ? page->accept() : page->reject();
        });
    }
    static QImage Decoded(TfmScanner& d)
    {
        TMemoryStream stream;
        d.GetImage(&stream);
        return DecodeJpeg(stream.Bytes());
    }
    static bool IsGrey(const QImage& image)
    {
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) {
                QRgb p = image.pixel(x, y);
                // JPEG is lossy, so a grey picture may come back with slightly unequal channels.
                // Neighbouring channels may differ by up to 12: (100, 110, 105) counts as grey,
                // (100, 113, 105) does not.
                if (std::abs(qRed(p) - qGreen(p)) > 12 || std::abs(qGreen(p) - qBlue(p)) > 12)
                    return false;
            }
        return true;
    }
};

TEST_F(Scanner, WithNothingStoredTheDefaultsApplyAndAStoredContrastOfZeroReplacesTheControls200)
{
    auto d = Open();
    ASSERT_NE(d->Scanner, nullptr);
    EXPECT_TRUE(d->Configured);
    EXPECT_TRUE(boxes->Boxes.empty());
    EXPECT_EQ(d->Scanner->Resolution(), 300);
    EXPECT_EQ(d->Scanner->PixelType(), 2);
    EXPECT_EQ(d->Scanner->Contrast(), 0);
    EXPECT_EQ(d->Scanner->BitDepth(), 8);
    EXPECT_EQ(d->Scanner->JPEGQuality(), 100);
    EXPECT_EQ(d->cbRotate->ItemIndex(), 0);
    EXPECT_EQ(d->ScanFrame.Left + d->ScanFrame.Top + d->ScanFrame.Right + d->ScanFrame.Bottom, 0);
    // No picture has been taken yet, so there is no resolution to convert a selection with, and
    // nothing to save or rotate.
    EXPECT_EQ(d->ScanResolution, 0);
    EXPECT_FALSE(d->bnSave->Enabled());
    EXPECT_FALSE(d->cbRotate->Enabled());
    EXPECT_EQ(d->Informer->Lines(), std::vector<std::string>{""});
}

TEST_F(Scanner, StoredSettingsAreReadAndThoseGarbledOrOutOfRangeAskForASetUp)
{
    // Rows that are not configured leave the other columns at 0, since the loop moves on before
    // comparing them. Configured rows expect 300, 2, 8 and 0 wherever no usable value was stored.
    struct Case {
        const char* stored;
        bool configured;
        double resolution;
        int pixelType;
        int bitDepth;
        int rotate;
    } cases[] = {
        {"Resolution=150\nPixelType=1\nBitDepth=16\nContrast=100\nJPEGQuality=70\nRotate=2\n", true, 150, 1, 16, 2},
        {"PixelType=0\n", true, 300, 2, 8, 0}, // 0 is "not stored": black and white never persists
        {"Resolution=0\nBitDepth=0\n", true, 300, 2, 8, 0},
        {"PixelType=abc\n", false, 0, 0, 0, 0},
        {"Resolution=5000\n", false, 0, 0, 0, 0},
        {"Resolution=-3\n", false, 0, 0, 0, 0},
        {"PixelType=7\n", false, 0, 0, 0, 0},
        {"BitDepth=12\n", false, 0, 0, 0, 0},
        {"JPEGQuality=400\n", false, 0, 0, 0, 0},
        {"Contrast=5000\n", false, 0, 0, 0, 0},
        {"Rotate=3\n", false, 0, 0, 0, 0},
        {"ScanFrameRight=50\nScanFrameBottom=3\n", false, 0, 0, 0, 0},
        {"ScanFrameLeft=-1\n", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The row's lines go under imgDoc, the section Open uses by default, and must be in the
        // store before the dialog is built from it.
        Reopen(std::string("[imgDoc]\n") + c.stored);
        boxes->Boxes.clear();
        auto d = Open();
        EXPECT_EQ(d->Configured, c.configured);
        if (!c.configured) {
            ASSERT_EQ(boxes->Boxes.size(), 1u);
            EXPECT_EQ(boxes->Boxes[0].text, "Необходимо выбрать сканер и настроить параметры сканирования!");
            continue;
        }
        EXPECT_TRUE(boxes->Boxes.empty());
        EXPECT_EQ(d->Scanner->Resolution(), c.resolution);
        EXPECT_EQ(d->Scanner->PixelType(), c.pixelType);
        EXPECT_EQ(d->Scanner->BitDepth(), c.bitDepth);
        EXPECT_EQ(d->cbRotate->ItemIndex(), c.rotate);
    }
}

TEST_F(Scanner, SetUpInTheDialogMakesItConfiguredAndStoresWhatThePageSet)
{
    Reopen("[imgDoc]\nPixelType=abc\n");
    auto d = Open();
    ASSERT_FALSE(d->Configured);
    // Queued first, because bnPropertesClick does not return until the page is closed. The mode
    // Gray must come back as pixel type 1, from the control and from the store.
    AnswerPropertyPage({{"resolution", "200"}, {"mode", "Gray"}, {"test-picture", "Color pattern"}});
    d->bnPropertesClick(d->bnPropertes);
    EXPECT_TRUE(d->Configured);
    EXPECT_EQ(d->Scanner->Resolution(), 200);
    EXPECT_EQ(d->Scanner->PixelType(), 1);
    EXPECT_EQ(Section("imgDoc", "Resolution"), "200");
    EXPECT_EQ(Section("imgDoc", "PixelType"), "1");
    EXPECT_TRUE(d->bnScan->Enabled());
    EXPECT_FALSE(d->bnSave->Enabled());

    // A cancelled page changes nothing.
    AnswerPropertyPage({{"resolution", "75"}}, false);
    d->bnPropertesClick(d->bnPropertes);
    EXPECT_EQ(d->Scanner->Resolution(), 200);

    // The next dialog of that section is configured from what was stored.
    auto again = Open();
    EXPECT_TRUE(again->Configured);
    EXPECT_EQ(again->Scanner->Resolution(), 200);
    EXPECT_EQ(again->Scanner->PixelType(), 1);
}

TEST_F(Scanner, ScansComeAsJpegOfTheFrameInEachPixelTypeAndDepth)
{
    struct Case {
        int pixelType;
        int bitDepth;
        bool grey;
    } cases[] = {{0, 8, true}, {1, 8, true}, {1, 16, true}, {2, 8, false}, {2, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelType << " " << c.bitDepth);
        auto d = Open();
        d->Scanner->SetOption("test-picture", "Color pattern");
        d->Scanner->SetResolution(100);
        d->Scanner->SetPixelType(c.pixelType);
        d->Scanner->SetBitDepth(c.bitDepth);
        d->ScanFrame = {1, 1, 5, 3}; // 4 x 2 cm
        d->bnScanClick(nullptr);
        // The text after << is evaluated only when the assertion fails, so Boxes[0] is not read
        // from an empty list.
        ASSERT_TRUE(boxes->Boxes.empty()) << boxes->Boxes[0].text;
        QImage image = Decoded(*d);
        // 4 cm at 100 dpi is 4 / 2.54 * 100 = 157.5 pixels, and 2 cm is 78.7; the tolerance of 1
        // covers rounding.
        EXPECT_NEAR(image.width(), 157, 1);
        EXPECT_NEAR(image.height(), 79, 1);
        EXPECT_EQ(IsGrey(image), c.grey);
        EXPECT_EQ(d->ScanResolution, 100);
        if (c.pixelType == 0) {
            // One bit a pixel: nothing but black and white.
            QImage g = image.convertToFormat(QImage::Format_Grayscale8);
            // JPEG loss shifts pure black and white a little, so levels up to 39 pass as black and
            // from 216 as white. A mid-tone such as 128 fails.
            for (int y = 0; y < g.height(); y += 5)
                for (int x = 0; x < g.width(); x += 5)
                    ASSERT_TRUE(qGray(g.pixel(x, y)) < 40 || qGray(g.pixel(x, y)) > 215);
        }
        // Decoded has already taken the image once. The size of this second copy must match the
        // byte count reported to the user, so repeated calls have to agree.
        TMemoryStream stream;
        d->GetImage(&stream);
        EXPECT_EQ(d->Informer->Lines().back(), "Размер отсканированной области " + std::to_string(stream.Size()) + " байт");
        EXPECT_TRUE(d->bnSave->Enabled());
        EXPECT_TRUE(d->cbRotate->Enabled());
        EXPECT_TRUE(d->Scanner->Enabled());
    }
}

TEST_F(Scanner, ASelectionOnAScanIsConvertedWithThatScansResolutionAndOrigin)
{
    auto d = Open();
    d->Scanner->SetResolution(300);
    d->ScanFrame = {2.0, 1.0, 3.0, 2.0};
    // Before any image nothing can be converted.
    d->RightScanSelectionChanged(d->Scanner, 300, 600, 900, 1200);
    EXPECT_EQ(d->ScanFrame.Left, 2.0);
    d->bnScanClick(nullptr);
    ASSERT_EQ(d->ScanResolution, 300);

    // The numbers are left, top, right and bottom in pixels. Each becomes pixels / 300 * 2.54 cm
    // plus the scan's origin (2.0, 1.0): left 300 gives 2.54 + 2.0 = 4.54, bottom 1200 gives 10.16
    // + 1.0 = 11.16.
    d->RightScanSelectionChanged(d->Scanner, 300, 600, 900, 1200);
    EXPECT_NEAR(d->ScanFrame.Left, 4.54, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Top, 6.08, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Right, 9.62, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Bottom, 11.16, 1e-9);
    // As sent after each scan: no change.
    d->RightScanSelectionChanged(d->Scanner, 0, 0, 0, 0);
    // An empty selection has to be ignored; if it were converted, left would fall back to the
    // origin, 2.0.
    EXPECT_NEAR(d->ScanFrame.Left, 4.54, 1e-9);
    // A second selection on the same image starts from that image, not from the first selection.
    d->RightScanSelectionChanged(d->Scanner, 0, 0, 300, 300);
    // Had the first selection become the new origin, left would be 4.54 here. Bottom is 300 / 300
    // * 2.54 + 1.0 = 3.54.
    EXPECT_NEAR(d->ScanFrame.Left, 2.0, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Bottom, 3.54, 1e-9);
}

TEST_F(Scanner, ASelectionOnAPreviewIsConvertedWithThePreviewsResolutionAndTheWholeArea)
{
    auto d = Open();
    // This frame lies away from the corner to show that a preview covers the whole area regardless
    // of it.
    d->ScanFrame = {2.0, 1.0, 3.0, 2.0};
    d->bnPreviewClick(d->bnPreview);
    ASSERT_TRUE(boxes->Boxes.empty());
    ASSERT_TRUE(d->Scanner->PictureIsPreview());
    ASSERT_EQ(d->Scanner->PictureResolution(), 50);
    QImage preview = d->Scanner->Picture();
    EXPECT_NEAR(preview.width(), 394, 1); // 200 mm at 50 dpi
    EXPECT_FALSE(d->bnSave->Enabled());

    // The origin is 0 for a preview, so left is 50 / 50 * 2.54 = 2.54. Adding the frame's old 2.0
    // would give 4.54.
    d->RightScanSelectionChanged(d->Scanner, 50, 100, 150, 200);
    EXPECT_NEAR(d->ScanFrame.Left, 2.54, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Top, 5.08, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Right, 7.62, 1e-9);
    EXPECT_NEAR(d->ScanFrame.Bottom, 10.16, 1e-9);

    // The scan takes that region and a selection made on it comes back to the same place.
    d->Scanner->SetResolution(100);
    d->bnScanClick(nullptr);
    QImage image = d->Scanner->Picture();
    EXPECT_NEAR(image.width(), 200, 1);
    EXPECT_NEAR(image.height(), 200, 1);
    // Selecting the whole scan must give its own frame back: 2.54 + 200 / 100 * 2.54 = 7.62. One
    // pixel is 0.0254 cm here, so 0.02 allows less than a pixel of drift.
    d->RightScanSelectionChanged(d->Scanner, 0, 0, image.width(), image.height());
    EXPECT_NEAR(d->ScanFrame.Left, 2.54, 0.02);
    EXPECT_NEAR(d->ScanFrame.Right, 7.62, 0.02);
}

TEST_F(Scanner, SaveStoresTheSelectedRegionInItsOwnSectionAndTheNextDialogScansIt)
{
    auto d = Open("imgPassport");
    d->Scanner->SetResolution(300);
    d->ScanFrame = {2.0, 1.0, 3.0, 2.0};
    d->bnScanClick(nullptr);
    d->RightScanSelectionChanged(d->Scanner, 300, 600, 900, 1200);
    d->bnSaveClick(d->bnSave);
    EXPECT_NEAR(std::stod(Section("imgPassport", "ScanFrameLeft")), 4.54, 1e-6);
    EXPECT_NEAR(std::stod(Section("imgPassport", "ScanFrameTop")), 6.08, 1e-6);
    EXPECT_NEAR(std::stod(Section("imgPassport", "ScanFrameRight")), 9.62, 1e-6);
    EXPECT_NEAR(std::stod(Section("imgPassport", "ScanFrameBottom")), 11.16, 1e-6);
    EXPECT_EQ(Section("imgPassport", "Resolution"), "300");
    // Saving for one section must leave the others without a value.
    EXPECT_EQ(Section("imgSign", "Resolution"), "");

    auto again = Open("imgPassport");
    EXPECT_NEAR(again->ScanFrame.Left, 4.54, 1e-6);
    EXPECT_NEAR(again->Scanner->ScanFrameBottom(), 11.16, 1e-6);
    auto other = Open("imgSign");
    EXPECT_EQ(other->ScanFrame.Left, 0);
}

TEST_F(Scanner, RotationTurnsTheScannedImageByTheDifferenceAndLocksTheSelection)
{
    auto d = Open();
    d->Scanner->SetOption("test-picture", "Color pattern");
    d->Scanner->SetResolution(60);
    d->ScanFrame = {0, 0, 4, 2};
    d->bnScanClick(nullptr);
    // A QImage shares its pixels until one side changes them, so this copy stays upright while the
    // dialog turns its own picture.
    const QImage upright = d->Scanner->Picture();
    ASSERT_GT(upright.width(), upright.height());
    // Item 1 is reached once from 180 degrees and once from upright. From item 2 the picture needs
    // 90 more degrees clockwise, since 270 equals -90; applying item 1's full -90 to the turned
    // picture would end at 90.
    struct Case {
        int item;
        int turn; // degrees clockwise of the upright image
        bool enabled;
    } cases[] = {{2, 180, false}, {1, -90, false}, {0, 0, true}, {1, -90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        d->cbRotate->SetItemIndex(c.item);
        EXPECT_EQ(d->AppliedRotation, c.item);
        EXPECT_EQ(d->Scanner->Picture(), upright.transformed(QTransform().rotate(c.turn)));
        EXPECT_EQ(d->Scanner->Enabled(), c.enabled);
    }
    // The next scan comes upright and is turned by the chosen item at once.
    d->bnScanClick(nullptr);
    EXPECT_EQ(d->Scanner->Picture(), upright.transformed(QTransform().rotate(-90)));
    EXPECT_EQ(d->Scanner->Picture().width(), upright.height());
}

// The test scanner's feeder is empty after ten sheets: the eleventh scan fails.
void EmptyTheFeeder(TfmScanner& d)
{
    d.Scanner->SetOption("source", "Automatic Document Feeder");
    d.Scanner->SetResolution(25);
    // 1 x 1 cm at 25 dpi is about 10 x 10 pixels, which keeps ten scans short. They call Acquire
    // on the control directly, so the dialog's click handlers first run for the scan that fails.
    d.ScanFrame = {0, 0, 1, 1};
    for (int sheet = 0; sheet < 10; ++sheet)
        d.Scanner->Acquire();
}

TEST_F(Scanner, AFailingScanReportsTheControlsErrorAndClosesTheDialogWithoutEndingTheProgram)
{
    auto d = Open();
    EmptyTheFeeder(*d);
    // Driven as the questionnaire drives it: shown and hidden at once, then the scan.
    d->Show();
    d->Hide();
    d->bnScanClick(nullptr);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text, "Критическая ошибка сканирования!\nПроверьте в другой программе "
                                    "работоспособность сканера.\nСканирование не началось: Document feeder out of documents");
    EXPECT_EQ(d->Informer->Lines().back(), "Сканирование не началось: Document feeder out of documents");
    EXPECT_FALSE(Application->Terminated());
    EXPECT_FALSE(d->Visible());
    EXPECT_TRUE(d->bnScan->Enabled());
    EXPECT_TRUE(d->bnSave->Enabled());
}

TEST_F(Scanner, AFailingPreviewInTheModalDialogEndsItsRun)
{
    auto d = Open();
    EmptyTheFeeder(*d);
    // Queued before ShowModal, which blocks, so the click runs inside its loop. The failure must
    // end that loop; otherwise ShowModal would not return.
    QTimer::singleShot(0, [&] { d->bnPreviewClick(d->bnPreview); });
    EXPECT_EQ(d->ShowModal(), mrCancel);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(Scanner, HiddenScanGivesTheImageAndAScanAboveTheLimitSaysSoButStaysAvailable)
{
    // Sets the size limit the scan is measured against. 8 cm at 300 dpi is 945 pixels, and the
    // JPEG of that square exceeds 20000 bytes.
    fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf("20000"));
    auto d = Open();
    d->Scanner->SetOption("test-picture", "Color pattern");
    d->Scanner->SetResolution(300);
    d->ScanFrame = {0, 0, 8, 8};
    d->Show();
    d->Hide();
    d->bnScanClick(nullptr);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].text.rfind("Превышен максимальный размер изображения.", 0), 0u) << boxes->Boxes[0].text;
    TMemoryStream stream;
    // The stream already holds bytes, and the image must still decode to its full width, so
    // GetImage has to replace old content rather than add to it.
    stream.WriteString("old");
    d->GetImage(&stream);
    EXPECT_GT(stream.Size(), 20000);
    EXPECT_NEAR(DecodeJpeg(stream.Bytes()).width(), 945, 1);
}

TEST_F(Scanner, TheSourceChosenIsTheOneScannedWith)
{
    auto d = Open();
    d->Scanner->OnChooseSource = [](const std::vector<std::string>& names, int& chosen) {
        EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
        chosen = 1;
        return true;
    };
    AnswerPropertyPage({});
    d->bnPropertesClick(d->bnPropertes);
    EXPECT_EQ(d->Scanner->Source(), "test:1");
    d->bnScanClick(nullptr);
    EXPECT_TRUE(boxes->Boxes.empty());
    // Chosen for the process, as a TWAIN source stays chosen.
    EXPECT_EQ(Open()->Scanner->Source(), "test:1");
    // The choice outlives the dialog, so the first source is put back for tests that run later in
    // this process.
    d->Scanner->OnChooseSource = [](const std::vector<std::string>&, int& chosen) { chosen = 0; return true; };
    AnswerPropertyPage({});
    d->bnPropertesClick(d->bnPropertes);
}

} // namespace
