// The questionnaire's pictures from devices: the web camera over the simulated camera, scans
// from SANE's test scanner with and without the crop dialog, "Исправить", the scanner
// settings per control, and the camera library's photograph through a scripted library:
// it lands in the control that asked for it, within the size limit, and a window that goes
// while the library's dialog is open leaves nothing behind.
#include <gtest/gtest.h>

#include <QTimer>



#include "../../capture/tests/FakeCameraLibrary.h"
#include "../../capture/tests/SaneTestBackend.h"
#include "Belmox_lib.h"
#include "CaptureWindow.h"
#include "FormJpegCut.h"
#include "FormScanner.h"
#include "FormSettings.h"
#include "FormWebCam.h"
#include "Jpeg.h"
#include "PaintBox.h"
#include "QuestionnaireFixture.h"
#include "RightScan.h"
#include "Streams.h"
#include "Timer.h"
#include "WorkstationEnvironment.h"
#include "classApplicationStore.h"

namespace {

// Drives the questionnaire's picture controls through real double clicks and menu items, then
// checks the stored picture, the recorded message boxes and PendingPictures. The web camera, crop
// and scanner dialogs run modally, so a click does not return until they end; their answers are
// queued beforehand on zero timers, which fire inside the dialog's own event loop. The camera
// library's dialog is not modal, and a photograph reaches the frame later through the event
// handler held in the script. Settings, stored scanner options, the simulated camera and
// CameraLibrary are shared globals, so the fixtures set them anew for each test.
TWorkstationEnvironment* const workstation = AddWorkstationEnvironment();

// One control for each picture type, so a test picks a road by the control's name. The names of
// the scanning controls are also the sections their scanner settings are stored under.
const char* const Form = "<form Name=\"Фото\"><page Caption=\"Первая\">"
                         "<image Name=\"PORTRAIT\" Type=\"photo\"/>"
                         "<image Name=\"SIGNATURE\" Type=\"photofile\"/>"
                         "<image Name=\"DOC\" Type=\"scan\"/>"
                         "<image Name=\"DOC2\" Type=\"scanfile\"/>"
                         "<image Name=\"SIGN\" Type=\"scanedit\"/>"
                         "</page></form>";
// Stops just before the number, so it can be matched as a beginning or completed with the limit,
// as in "20000 байт.".
const char* const Oversize = "Превышен максимальный размер изображения.\nТекущий максимально допустимый размер ";

// A repeatable picture whose colours depend on the seed: with seed 1 the pixel at 0,0 is (40, 1,
// 1). The x * y term varies quickly far from the origin, which keeps the JPEG from becoming tiny.
QImage Pattern(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed * 40) % 256, (y * 5 + seed) % 256, (x * y + seed) % 256));
    return img;
}

// Finds the first running dialog of type T among the components Application owns. It answers null
// unless that dialog's modal loop is on, so it is called from a queued timer, not straight after a
// click.
template <class T> T* ModalOf()
{
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(Application->Components(i)); c && c->IsModal())
            return c;
    return nullptr;
}

// Answers the crop dialog that runs next: a cut of that size at the top left, or a close.
void AnswerCrop(bool cut, int width = 0, int height = 0, bool* shown = nullptr)
{
    // The lambda copies its arguments because AnswerCrop has returned by the time it runs. What
    // shown points at is not copied: the caller has to keep it alive until the event loop has
    // turned once.
    QTimer::singleShot(0, [=] {
        TfmJpegCut* crop = ModalOf<TfmJpegCut>();
        // Written in both cases, so false says that the timer ran and met no crop dialog.
        if (shown)
            *shown = crop != nullptr;
        if (!crop)
            return;
        if (cut) {
            // The frame is set directly instead of being dragged with the mouse, then the export
            // runs as from the save button.
            crop->Frame = TRect{0, 0, width, height};
            crop->UpdateSize();
            crop->aExportExecute(crop->bnSave);
        }
        // Covers a cancel as well as an export that left the dialog open. Without the close the
        // modal loop would go on and the test would hang.
        if (crop->ModalResult() == mrNone)
            crop->bnCloseClick(crop->bnClose);
    });
}

// The picture as its stream writes it, so two calls can be compared byte for byte to show that a
// control was left alone.
std::string Bytes(TImage* image)
{
    TMemoryStream s;
    image->Picture()->SaveToStream(s);
    return s.Bytes();
}

// Each test starts with a fresh form, the web camera chosen, a limit of 100000 bytes and small
// scans. Tests that need something else change it after this set-up.
class CaptureActions : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        MakeRecord({{"ANKETA_ID", "7"}});
        Build(Form);
        SetCaptureDriverFactory(MakeSimulatedCaptureDriver);
        // Undoes what an earlier test did to the simulated camera, such as taking it away through
        // Present.
        SimulatedCamera() = TSimulatedCamera{};
        UseDevice(0);
        UseLimit("100000");
        SmallScans();
        boxes.Boxes.clear();
    }
    // Small scans: 4 x 2 cm at 100 dpi, for every scanning control.
    static void SmallScans()
    {
        // The frame is stored by its edges in centimetres: 5 - 1 gives a width of 4 and 3 - 1 a
        // height of 2.
        for (const char* section : {"DOC", "DOC2", "SIGN"}) {
            ApplicationStore->WriteFloat(TIniIdent(section, "ScanFrameLeft"), 1);
            ApplicationStore->WriteFloat(TIniIdent(section, "ScanFrameTop"), 1);
            ApplicationStore->WriteFloat(TIniIdent(section, "ScanFrameRight"), 5);
            ApplicationStore->WriteFloat(TIniIdent(section, "ScanFrameBottom"), 3);
            ApplicationStore->WriteFloat(TIniIdent(section, "Resolution"), 100);
            ApplicationStore->WriteInteger(TIniIdent(section, "Rotate"), 0);
        }
    }
    void TearDown() override
    {
        SetCaptureDriverFactory(nullptr);
        UseDevice(0);
        UseLimit("100000");
        FrameTest::TearDown();
        // Checked after the base class has taken the window down, so a waiting window left over by
        // any test here is noticed.
        EXPECT_EQ(fmWaitCameraAction, nullptr);
    }
    // Item 0 is the web camera and item 1 the camera library.
    static void UseDevice(int item) { fmSettings->cbImageDevice->SetItemIndex(item); }
    static void UseLimit(const char* limit) { fmSettings->cbImageSize->SetItemIndex(fmSettings->cbImageSize->IndexOf(limit)); }
    TImage* Image(const char* name) { return Control<TImage>(name); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            texts.push_back(b.text);
        return texts;
    }
};

} // namespace

// --- the web camera ----------------------------------------------------------------------------

TEST_F(CaptureActions, WithTheWebCameraADoubleClickOnThePortraitTakesTheCroppedPhotograph)
{
    TImage* portrait = Image("PORTRAIT");
    // Queued before the double click, because DblClick returns only when the camera dialog has
    // closed.
    QTimer::singleShot(0, [] {
        TfmWebCam* camera = ModalOf<TfmWebCam>();
        ASSERT_NE(camera, nullptr);
        // The timer's handler is called by hand so that a frame has arrived before the button is
        // pressed; without one the button only reports that there is nothing to photograph.
        camera->Timer1Timer(camera->Timer1);
        // Queued before the button is pressed, since that press opens the crop dialog inside the
        // camera's own modal loop.
        AnswerCrop(true, 119, 159);
        camera->bnFotoClick(camera->pbButton);
    });
    portrait->DblClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_TRUE(portrait->HasPicture());
    EXPECT_TRUE(portrait->Stretch());
    EXPECT_EQ(portrait->Picture()->Width(), 119);
    EXPECT_EQ(frame->PendingPictures.count("PORTRAIT"), 1u);
    EXPECT_EQ(CaptureWindowCount(), 0) << "the dialog went with its capture window";
    EXPECT_EQ(ModalOf<TfmWebCam>(), nullptr);
}

TEST_F(CaptureActions, ACancelledOrVanishedWebCameraLeavesThePictureAsItWas)
{
    TImage* signature = Image("SIGNATURE");
    TMemoryStream old;
    old.WriteString(EncodeJpeg(Pattern(40, 50, 1)));
    ASSERT_TRUE(frame->StorePicture(signature, &old));
    // StorePicture has just marked the picture as pending. The mark is dropped so that an empty
    // list at the end proves that nothing new was stored.
    frame->PendingPictures.clear();
    const std::string before = Bytes(signature);
    struct Case {
        const char* what;
        bool present;
        std::vector<std::string> texts;
    } cases[] = {
        {"cancelled", true, {}},
        {"no camera", false, {"Камера ещё не передала ни одного кадра: фотографировать нечего."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Boxes.clear();
        SimulatedCamera().Present = c.present;
        QTimer::singleShot(0, [present = c.present] {
            TfmWebCam* camera = ModalOf<TfmWebCam>();
            ASSERT_NE(camera, nullptr);
            // With no camera the button is pressed to bring up the message; in the cancelled case
            // the dialog is just closed.
            if (!present)
                camera->bnFotoClick(camera->pbButton);
            camera->Close();
        });
        // PopupFor tells the frame which control the menu belongs to; the item clicked next acts
        // on that control.
        frame->pmPhotoFile->PopupFor(signature, 0, 0);
        frame->MenuItem1->Click();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(Bytes(signature), before);
        EXPECT_TRUE(frame->PendingPictures.empty());
    }
}

// --- the scanner -------------------------------------------------------------------------------

TEST_F(CaptureActions, ScansAreCroppedOnlyFromTheScanEditControlsAndItsMenu)
{
    struct Case {
        const char* how;
        const char* control;
        // A plain function pointer is enough, as the lambdas capture nothing and get the frame and
        // the control as arguments.
        void (*act)(TfrEditFormDesigner*, TImage*);
        bool crop;
    } cases[] = {
        {"double click on a scan", "DOC", [](TfrEditFormDesigner*, TImage* i) { i->DblClick(); }, false},
        {"Сканировать of pmScan", "DOC",
         [](TfrEditFormDesigner* f, TImage* i) { f->pmScan->PopupFor(i, 0, 0); f->miScan->Click(); }, false},
        {"Сканировать of pmScanFile", "DOC2",
         [](TfrEditFormDesigner* f, TImage* i) { f->pmScanFile->PopupFor(i, 0, 0); f->MenuItem3->Click(); }, false},
        {"double click on a scanedit", "SIGN", [](TfrEditFormDesigner*, TImage* i) { i->DblClick(); }, true},
        {"Сканировать of pmScanEdit", "SIGN",
         [](TfrEditFormDesigner* f, TImage* i) { f->pmScanEdit->PopupFor(i, 0, 0); f->miScanRedo->Click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new form for each row, so HasPicture and PendingPictures cannot be true from the row
        // before.
        Build(Form);
        boxes.Boxes.clear();
        TImage* image = Image(c.control);
        bool cropShown = false;
        // An answer is queued even where no crop dialog is expected; cropShown then tells the two
        // kinds of control apart.
        AnswerCrop(true, 100, 40, &cropShown);
        c.act(frame, image);
        QCoreApplication::processEvents(); // the answer that found no crop dialog
        EXPECT_EQ(cropShown, c.crop);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        ASSERT_TRUE(image->HasPicture());
        EXPECT_EQ(frame->PendingPictures.count(c.control), 1u);
        // 4 x 2 cm at 100 dpi, or the cut-out.
        EXPECT_NEAR(image->Picture()->Width(), c.crop ? 100 : 157, 1);
        // 4 cm is 4 / 2.54 * 100 = 157.5 pixels and 2 cm is 78.7, hence the tolerance of one pixel
        // for rounding.
        EXPECT_NEAR(image->Picture()->Height(), c.crop ? 40 : 79, 1);
    }
}

TEST_F(CaptureActions, ScansThatFailOrAreTooBigOrAreCroppedAwayStoreNothing)
{
    struct Case {
        const char* what;
        const char* control;
        void (*arrange)(CaptureActions&);
        bool cropAnswer;
        std::vector<std::string> texts; // each by its beginning
    } cases[] = {
        {"too big", "DOC",
         [](CaptureActions&) {
             UseLimit("20000");
             // A dialog made just to reach the scanner's options; it is destroyed at the end of
             // the lambda, before the scan itself.
             TfmScanner d(Application, "DOC");
             d.Scanner->SetOption("test-picture", "Color pattern");
             // The frame now runs from 1 to 9 cm on both axes: 8 cm at 300 dpi is about 945 by 945
             // pixels, whose colour pattern takes more than 20000 bytes.
             ApplicationStore->WriteFloat(TIniIdent("DOC", "Resolution"), 300);
             ApplicationStore->WriteFloat(TIniIdent("DOC", "ScanFrameRight"), 9);
             ApplicationStore->WriteFloat(TIniIdent("DOC", "ScanFrameBottom"), 9);
         },
         false, {Oversize}},
        {"crop cancelled", "SIGN", [](CaptureActions&) {}, false, {}},
        {"a jammed scanner", "DOC",
         [](CaptureActions&) {
             // The test backend keeps its options from one opening to the next.
             TfmScanner d(Application, "DOC");
             d.Scanner->SetOption("read-return-value", "SANE_STATUS_JAMMED");
         },
         false, {"Критическая ошибка сканирования!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(Form);
        // Puts back the resolution and frame an earlier row enlarged. It has to come before
        // arrange, which overrides these values.
        SmallScans();
        c.arrange(*this);
        boxes.Boxes.clear();
        TImage* image = Image(c.control);
        AnswerCrop(c.cropAnswer);
        image->DblClick();
        // Lets the queued answer run now in rows that open no crop dialog; otherwise it could fire
        // in the next row and answer that one's dialog.
        QCoreApplication::processEvents();
        const std::vector<std::string> texts = Texts();
        // Stops here when the counts differ, because the loop below indexes both lists together.
        ASSERT_EQ(texts.size(), c.texts.size()) << ::testing::PrintToString(texts);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].rfind(c.texts[i], 0), 0u) << texts[i];
        EXPECT_FALSE(image->HasPicture());
        EXPECT_TRUE(frame->PendingPictures.empty());
        UseLimit("100000");
    }
    // The jammed status and the colour pattern would otherwise stay on in the test scanner for the
    // tests that follow.
    TfmScanner d(Application, "DOC");
    d.Scanner->SetOption("read-return-value", "Default");
    d.Scanner->SetOption("test-picture", "Solid black");
}

// The same 8 by 8 cm page at 300 dpi that is refused for DOC passes here, so on the crop road the
// limit is applied to the cut of 100 by 40 pixels and not to the whole scan.
TEST_F(CaptureActions, APageTooBigAsAWholeIsStoredWithoutAWordOnceCroppedToFit)
{
    UseLimit("20000");
    {
        TfmScanner d(Application, "SIGN");
        d.Scanner->SetOption("test-picture", "Color pattern");
    }
    ApplicationStore->WriteFloat(TIniIdent("SIGN", "Resolution"), 300);
    ApplicationStore->WriteFloat(TIniIdent("SIGN", "ScanFrameRight"), 9);
    ApplicationStore->WriteFloat(TIniIdent("SIGN", "ScanFrameBottom"), 9);
    TImage* sign = Image("SIGN");
    AnswerCrop(true, 100, 40);
    sign->DblClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_TRUE(sign->HasPicture());
    EXPECT_EQ(sign->Picture()->Width(), 100);
    EXPECT_EQ(frame->PendingPictures.count("SIGN"), 1u);
    TfmScanner d(Application, "SIGN");
    d.Scanner->SetOption("test-picture", "Solid black");
}

TEST_F(CaptureActions, AScannerThatCannotBeSetUpAsksForASetUpAndThenStops)
{
    // A resolution the test scanner does not take, so setting up the scan fails and the settings
    // dialog opens.
    ApplicationStore->WriteFloat(TIniIdent("DOC", "Resolution"), 5000);
    std::string section;
    QTimer::singleShot(0, [&] {
        TfmScanner* d = ModalOf<TfmScanner>();
        ASSERT_NE(d, nullptr) << "the set-up runs modally";
        // Section stays empty when no dialog is found, so the comparison after the click also
        // proves that the dialog appeared.
        section = d->Section;
        d->bnCloseClick(d->bnClose);
    });
    Image("DOC")->DblClick();
    EXPECT_EQ(section, "DOC");
    EXPECT_FALSE(Image("DOC")->HasPicture());
    EXPECT_TRUE(frame->PendingPictures.empty());
}

TEST_F(CaptureActions, TheSettingsItemsOpenTheScannerDialogOfTheControlsOwnSection)
{
    struct Case {
        // Pointers to members let the table name a menu and its item; they are applied to the
        // current frame in the loop.
        TPopupMenu* TfrEditFormDesigner::*menu;
        TMenuItem* TfrEditFormDesigner::*item;
        const char* control;
    } cases[] = {{&TfrEditFormDesigner::pmScan, &TfrEditFormDesigner::MenuItem6, "DOC"},
                 {&TfrEditFormDesigner::pmScanFile, &TfrEditFormDesigner::MenuItem5, "DOC2"},
                 {&TfrEditFormDesigner::pmScanEdit, &TfrEditFormDesigner::MenuItem2, "SIGN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        std::string section;
        QTimer::singleShot(0, [&] {
            TfmScanner* d = ModalOf<TfmScanner>();
            ASSERT_NE(d, nullptr);
            section = d->Section;
            d->bnCloseClick(d->bnClose);
        });
        (frame->*c.menu)->PopupFor(Image(c.control), 0, 0);
        (frame->*c.item)->Click();
        EXPECT_EQ(section, c.control);
        // The settings item must not start a scan.
        EXPECT_FALSE(Image(c.control)->HasPicture());
    }
}

TEST_F(CaptureActions, CorrectingCropsTheShownPictureAgainAsANewPendingPicture)
{
    TImage* sign = Image("SIGN");
    TMemoryStream scan;
    scan.WriteString(EncodeJpeg(Pattern(300, 120, 2)));
    ASSERT_TRUE(frame->StorePicture(sign, &scan));
    frame->PendingPictures.clear();
    const std::string before = Bytes(sign);

    bool shown = false;
    // The first answer closes the dialog without cutting; shown proves that it was opened at all,
    // as an unchanged picture alone would not.
    AnswerCrop(false, 0, 0, &shown);
    frame->pmScanEdit->PopupFor(sign, 0, 0);
    frame->MenuItem4->Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Bytes(sign), before) << "cancelled: the control stays as it was";
    EXPECT_TRUE(frame->PendingPictures.empty());

    AnswerCrop(true, 115, 50);
    // No new PopupFor is needed: the menu was last opened for SIGN, and the frame still holds that
    // control.
    frame->MenuItem4->Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(sign->Picture()->Width(), 115);
    EXPECT_EQ(sign->Picture()->Height(), 50);
    EXPECT_EQ(frame->PendingPictures.count("SIGN"), 1u);

    // Nothing shown, nothing to correct; an empty scan stores nothing.
    TImage* doc = Image("DOC2");
    // The handler is called directly with the control set by hand, since DOC2 has another menu
    // without this item.
    frame->CurrentImage = doc;
    frame->MenuItem4Click(frame->MenuItem4);
    TMemoryStream empty;
    frame->CropAndStorePicture(doc, &empty, false);
    frame->CropAndStorePicture(doc, &empty, true);
    EXPECT_FALSE(doc->HasPicture());
    // The one entry is still SIGN from the cut above; the calls for DOC2 added none.
    EXPECT_EQ(frame->PendingPictures.size(), 1u);
}

// --- the camera library ------------------------------------------------------------------------

namespace {
// Adds a camera library whose functions are scripted and recorded in s. Its dialog returns at
// once, so these tests need no timers and send the photograph themselves.
class CameraActions : public CaptureActions {
protected:
    void SetUp() override
    {
        CaptureActions::SetUp();
        script = &s;
        // The binding's waits pass at once, which keeps the tests quick.
        SetSleepHandler([](unsigned) {});
        CameraLibrary = new TWrapperBelmox(FakeTable());
        UseDevice(1);
    }
    void TearDown() override
    {
        // The window goes first: while its camera dialog is open, its destruction calls the
        // library to close it, so the binding and the script must still exist.
        window.reset();
        delete CameraLibrary;
        CameraLibrary = nullptr;
        SetSleepHandler(nullptr);
        script = nullptr;
        CaptureActions::TearDown();
    }
    // The library saves a photograph into the lent image and says so.
    int Photograph(const std::string& jpeg)
    {
        // Nothing is loaded when no image was lent, but the event is sent all the same.
        if (s.lent) {
            TMemoryStream in;
            in.WriteString(jpeg);
            in.SetPosition(0);
            s.lent->LoadFromStream(in);
        }
        int result = 0;
        // Event 1 says that a photograph was saved. The handler writes its answer into result; 1
        // lets the library's dialog close.
        s.handler.Code(s.handler.Object, 1, &result);
        return result;
    }
    TScript s;
};
} // namespace

TEST_F(CameraActions, TheLibrarysPhotographLandsInTheControlThatAskedForIt)
{
    TImage* portrait = Image("PORTRAIT");
    TImage* signature = Image("SIGNATURE");
    portrait->DblClick();
    EXPECT_EQ(s.calls, (Calls{"_ShowDialog()", "_SetImageConteiner", "_RestartVideo"}));
    // The library is lent an image of the frame, not the control's own; the frame moves the
    // photograph to CameraTarget when the event arrives.
    EXPECT_EQ(s.lent, frame->CameraImage.get());
    EXPECT_EQ(frame->CameraTarget, portrait);
    // The operator opens another control's menu before the photograph arrives.
    frame->pmPhotoFile->PopupFor(signature, 0, 0);
    const std::string jpeg = EncodeJpeg(Pattern(120, 160, 3));
    EXPECT_EQ(Photograph(jpeg), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_TRUE(portrait->HasPicture());
    // Equal bytes show that the JPEG was stored as it came, without being encoded again.
    EXPECT_EQ(Bytes(portrait), jpeg);
    EXPECT_FALSE(signature->HasPicture());
    EXPECT_EQ(frame->PendingPictures.count("PORTRAIT"), 1u);
    // "Сфотографировать" of the other control's menu takes the next one there.
    frame->MenuItem1->Click();
    EXPECT_EQ(frame->CameraTarget, signature);
    EXPECT_EQ(Photograph(jpeg), 1);
    EXPECT_TRUE(signature->HasPicture());
    EXPECT_EQ(frame->PendingPictures.size(), 2u);
}

// The control that asked goes before the photograph arrives: it is stored nowhere.
TEST_F(CameraActions, APhotographForAControlThatWentIsStoredNowhere)
{
    TImage* portrait = Image("PORTRAIT");
    TImage* signature = Image("SIGNATURE");
    portrait->DblClick();
    ASSERT_EQ(frame->CameraTarget, portrait);
    // Deleting the control must clear CameraTarget, or the late event would write through a
    // dangling pointer.
    delete portrait;
    EXPECT_EQ(frame->CameraTarget, nullptr);
    EXPECT_EQ(Photograph(EncodeJpeg(Pattern(120, 160, 3))), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_FALSE(signature->HasPicture());
    EXPECT_TRUE(frame->PendingPictures.empty());
}

TEST_F(CameraActions, APhotographAboveTheLimitIsRefusedAtOnce)
{
    UseLimit("20000");
    TImage* portrait = Image("PORTRAIT");
    portrait->DblClick();
    const std::string big = EncodeJpeg(Pattern(400, 300, 4), 100);
    // Checks the test's own premise that the picture really is above the limit.
    ASSERT_GT(big.size(), 20000u);
    EXPECT_EQ(Photograph(big), 1) << "the dialog closes all the same";
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, std::string(Oversize) + "20000 байт.");
    EXPECT_EQ(boxes.Boxes[0].caption, "Проверка ограничений");
    EXPECT_FALSE(portrait->HasPicture());
    EXPECT_TRUE(frame->PendingPictures.empty());
}

TEST_F(CameraActions, TheBindingsFailuresReachTheOperatorAndChangeNoPicture)
{
    struct Case {
        const char* what;
        void (*arrange)(TScript&, TWrapperBelmox&);
        std::string text, caption;
    } cases[] = {
        {"no camera",
         [](TScript& s, TWrapperBelmox&) {
             s.show = {false};
             s.count = 0;
         },
         "Фотокамера не включена или не присоединена к компьютеру.\nПодсоедините фотокамеру к компьютеру и включите ее.",
         "Ошибка фотокамеры"},
        {"not answering",
         [](TScript& s, TWrapperBelmox&) {
             s.show = {false};
             s.startRC = 98;
         },
         "Не могу стартовать удаленное управление\nКамера не отвечает, возожно низкий заряд батарей. Замените их.\n"
         "Для восстановления корректной работы устройства нужно перезапустить программу!",
         "Ошибка выполнения"},
        {"not answering before", [](TScript&, TWrapperBelmox& b) { b.NotResponding = true; }, CameraNotRespondingText,
         "Ошибка фотокамеры"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning keeps the address of s, so script still points at it while calls and settings
        // start afresh.
        s = TScript{};
        delete CameraLibrary;
        // NotResponding is kept in the binding object, so each row gets a new one.
        CameraLibrary = new TWrapperBelmox(FakeTable());
        c.arrange(s, *CameraLibrary);
        boxes.Boxes.clear();
        Image("PORTRAIT")->DblClick();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.text);
        EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
        EXPECT_FALSE(Image("PORTRAIT")->HasPicture());
    }
    // Without a binding at all.
    delete CameraLibrary;
    CameraLibrary = nullptr;
    boxes.Boxes.clear();
    Image("PORTRAIT")->DblClick();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, LibraryNotLoadedText);
}

TEST_F(CameraActions, AWindowClosedWhileTheDialogIsOpenClosesItAndHearsNoMore)
{
    Image("PORTRAIT")->DblClick();
    // Copied before the window goes, to send events afterwards as a library that still holds the
    // old registration would.
    const TCameraEventHandler handler = s.handler;
    s.calls.clear();
    window.reset();
    frame = nullptr;
    EXPECT_EQ(s.calls, Calls{"_CloseDialog"});
    // Late events must neither reach the destroyed window nor show a message.
    int result = 0;
    handler.Code(handler.Object, 1, &result);
    handler.Code(handler.Object, 2, &result);
    handler.Code(handler.Object, 0, &result);
    EXPECT_TRUE(boxes.Boxes.empty());

    // A window whose dialog another window's photograph replaced closes nothing.
    Build(Form);
    TfrEditFormDesigner* first = frame;
    first->CurrentImage = Control<TImage>("PORTRAIT");
    first->ShowCameraWindow(nullptr);
    std::unique_ptr<TForm> other = std::make_unique<TForm>(Application);
    auto* second = new TfrEditFormDesigner(other.get());
    second->SetParent(other.get());
    second->LoadForm(WriteForm("form.xml", Form));
    second->CurrentImage = dynamic_cast<TImage*>(second->FindControl("SIGNATURE"));
    // The second window now has the library's dialog, so closing the first must not close it.
    second->ShowCameraWindow(nullptr);
    s.calls.clear();
    window.reset();
    frame = nullptr;
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(Photograph(EncodeJpeg(Pattern(60, 80, 5))), 1);
    EXPECT_TRUE(dynamic_cast<TImage*>(second->FindControl("SIGNATURE"))->HasPicture());
    other.reset();
    EXPECT_EQ(s.calls, Calls{}) << "the photograph was taken: the library holds its image no more";
}

TEST_F(CameraActions, ThePhotoItemAndTheDeviceSettingChooseTheCameraLibraryOrTheWebCamera)
{
    // With the web camera chosen, the camera library is not asked.
    UseDevice(0);
    QTimer::singleShot(0, [] {
        TfmWebCam* camera = ModalOf<TfmWebCam>();
        ASSERT_NE(camera, nullptr);
        camera->Close();
    });
    Image("PORTRAIT")->DblClick();
    EXPECT_TRUE(s.calls.empty());
    UseDevice(1);
    frame->pmPhoto->PopupFor(Image("PORTRAIT"), 0, 0);
    frame->N3->Click();
    // The last step goes through the menu item, with the library chosen again.
    EXPECT_EQ(s.calls.front(), "_ShowDialog()");
}
