// The questionnaire with the camera library itself, libbelmox.so loaded from the program's
// folder, over the simulated camera SDK: a photograph from the library's photo dialog lands
// in the portrait, is saved with the questionnaire to the web-service emulator and read back;
// a window closed while the dialog is open leaves nothing behind; a camera lost or its
// battery empty closes the camera from inside the library's own callback and the next
// photograph connects again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <filesystem>

#include "../../data/tests/ServerFixture.h"
#include "Belmox_lib.h"
#include "CHILDWIN.h"
#include "FormSettings.h"
#include "FormWaitCameraAction.h"
#include "Jpeg.h"
#include "QuestionnaireFixture.h"
#include "SimulatedCameraSdk.h"
#include "Streams.h"
#include "WorkstationEnvironment.h"
#include "main.h"

namespace {

TWorkstationEnvironment* const workstation = AddWorkstationEnvironment();

const char* const Saved = "Ответ базы данных: Данные успешно сохранены.";

// The library's dialog, found as the operator sees it.
QWidget* PhotoDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Фотографирование")
            return w;
    return nullptr;
}

bool Press(QWidget* dialog, const QString& caption)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == caption && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

std::string Photo(int seed)
{
    QImage image(640, 480, QImage::Format_RGB888);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y, qRgb((x + seed * 30) % 256, (y * 2 + seed) % 256, (x ^ y) % 256));
    return EncodeJpeg(image, 90);
}

std::string Bytes(TImage* image)
{
    TMemoryStream s;
    image->Picture()->SaveToStream(s);
    return s.Bytes();
}

class CameraLibraryRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The library's start-up puts its settings and log into this folder.
        config = new TTestFolder;
        setenv("XDG_CONFIG_HOME", config->Path().c_str(), 1);
        // The library holds one camera per machine through a lock file there; tests run side by side.
        setenv("XDG_RUNTIME_DIR", config->Path().c_str(), 1);
        sdk = new TSimulatedCameraSdk;
        sdk->AddDevice("PowerShot A620");
        SetCameraSdk(sdk);
        programFolder = new TTestFolder;
        std::filesystem::create_symlink(BELMOX_LIBRARY, *programFolder / "libbelmox.so");
        SetExecutablePath(*programFolder / "pelorin");
        CameraLibrary = new TWrapperBelmox;
        SetExecutablePath("");
    }
    static void TearDownTestSuite()
    {
        delete CameraLibrary;
        CameraLibrary = nullptr;
        SetCameraSdk(nullptr);
        delete sdk;
        delete programFolder;
        delete config;
    }
    void SetUp() override
    {
        ASSERT_TRUE(CameraLibrary->Loaded()) << CameraLibrary->HeldMessage;
        UseDemoProgram(root, program, xdg);
        UseDemoAccount();
        fmSettings->cbImageFormat->SetItemIndex(fmSettings->cbImageFormat->IndexOf("jpeg"));
        fmSettings->cbImageDevice->SetItemIndex(1);
        SetSleepHandler([](unsigned) {});
    }
    void TearDown() override
    {
        while (MainForm->MDIChildCount() > 0)
            delete MainForm->MDIChildren(0);
        // As the program ends, while this test's settings folder is there: the dialog and the
        // camera object go (the library writes its settings), the library stays loaded.
        CameraLibrary->CloseLibrary();
        Settle();
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        SetSleepHandler(nullptr);
        SetExecutablePath("");
        fmSettings->cbImageDevice->SetItemIndex(0);
        EXPECT_EQ(PhotoDialog(), nullptr) << "no photo dialog is left open";
    }

    static TMDIChild* Child(int index = 0) { return dynamic_cast<TMDIChild*>(MainForm->MDIChildren(index)); }
    template <class T> static T* ControlOf(TMDIChild* child, const std::string& name)
    {
        return dynamic_cast<T*>(child->Anketa->FindControl(name));
    }
    // The library's own note when it makes its settings file on a first connect is left out.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.Boxes)
            if (b.caption != "Камера" || b.text.rfind("Конфигурационный файл создан заново", 0) != 0)
                texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    TMDIChild* NewQuestionnaire(const std::string& surname)
    {
        MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
        TMDIChild* child = Child();
        if (!child)
            return nullptr;
        ControlOf<TEdit>(child, "LASTNAME")->SetText(surname);
        ControlOf<TEdit>(child, "FIRSTNAME")->SetText("Мария");
        ControlOf<TEdit>(child, "MIDNAME")->SetText("Олеговна");
        ControlOf<TMaskEdit>(child, "BIRTHDAY")->SetText("07.05.2004");
        for (const char* box : {"SEX", "A_TYPE_CODE", "A_DOC_CODE"})
            ControlOf<TComboBox>(child, box)->SetItemIndex(1);
        ControlOf<TEdit>(child, "DOC_NUM")->SetText("123456");
        ControlOf<TMaskEdit>(child, "DOC_WHEN")->SetText("02.04.2018");
        boxes.Boxes.clear();
        return child;
    }
    // The operator takes the photograph in the library's dialog and keeps it.
    static bool TakePhoto(const std::string& jpeg)
    {
        QWidget* dialog = PhotoDialog();
        if (!dialog)
            return false;
        sdk->SetNextPhoto(jpeg);
        if (!Press(dialog, "Фотографировать"))
            return false;
        if (!RunUntil([dialog] {
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == "Записать" && b->isEnabled())
                        return true;
                return false;
            }, 10000))
            return false;
        return Press(dialog, "Записать");
    }

    static TTestFolder* config;
    static TTestFolder* programFolder;
    static TSimulatedCameraSdk* sdk;
    TTestFolder root;
    std::unique_ptr<TEnvironmentGuard> xdg;
    std::string program;
    TRecordingMessageBoxes boxes;
};
TTestFolder* CameraLibraryRoad::config = nullptr;
TTestFolder* CameraLibraryRoad::programFolder = nullptr;
TSimulatedCameraSdk* CameraLibraryRoad::sdk = nullptr;

} // namespace

TEST_F(CameraLibraryRoad, APhotographFromThePhotoDialogIsSavedWithTheQuestionnaireAndReadBack)
{
    TEmulator server;
    fmSettings->lePort->SetText(std::to_string(server.Port()));
    TMDIChild* child = NewQuestionnaire("Орлова");
    ASSERT_NE(child, nullptr);
    auto* portrait = ControlOf<TImage>(child, "PORTRAIT");
    auto* signature = ControlOf<TImage>(child, "SIGNATURE");
    portrait->DblClick();
    ASSERT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_NE(PhotoDialog(), nullptr) << "the library's dialog is open";
    // Meanwhile the operator opens the signature's menu.
    child->Anketa->pmPhotoFile->PopupFor(signature, 0, 0);
    ASSERT_TRUE(TakePhoto(Photo(1)));
    Settle();
    EXPECT_EQ(PhotoDialog(), nullptr) << "the dialog closes once the photograph is kept";
    ASSERT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_TRUE(portrait->HasPicture()) << "the portrait asked for it";
    EXPECT_FALSE(signature->HasPicture());
    const std::string photo = Bytes(portrait);
    EXPECT_EQ(PictureKindOf(photo), pkJpeg);
    EXPECT_EQ(child->Anketa->PendingPictures.count("PORTRAIT"), 1u);

    child->bnOkClick(child->bnOk);
    ASSERT_EQ(Boxes(), std::vector<std::string>{Saved});
    const std::string key = child->Anketa->GetFieldText("ANKETA_ID");
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(RunUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return MainForm->MDIChildCount() == 0;
    }, 5000));
    boxes.Boxes.clear();
    MainForm->OpenQuestionnaire("Орлова Мария Олеговна (ID:" + key + ")");
    ASSERT_TRUE(RunUntil([] { return MainForm->OpenThread == nullptr; }));
    ASSERT_EQ(MainForm->MDIChildCount(), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Bytes(ControlOf<TImage>(Child(), "PORTRAIT")), photo);

    // The next photograph opens the dialog at once: the camera object is there. This time
    // through the window's own "Сфотографировать".
    const int creates = sdk->CallCount(TSdkCall::CreateCameraObject);
    Child()->Anketa->CurrentImage = ControlOf<TImage>(Child(), "PORTRAIT");
    Child()->Anketa->N3->Click();
    EXPECT_NE(PhotoDialog(), nullptr);
    EXPECT_EQ(sdk->CallCount(TSdkCall::CreateCameraObject), creates);
    ASSERT_TRUE(TakePhoto(Photo(2)));
    Settle();
    EXPECT_NE(Bytes(ControlOf<TImage>(Child(), "PORTRAIT")), photo);
}

TEST_F(CameraLibraryRoad, AWindowClosedWhileThePhotoDialogIsOpenLeavesNothingBehind)
{
    // The window goes with the viewfinder running, or with a photograph shown and not yet kept.
    for (bool photographed : {false, true}) {
        SCOPED_TRACE(photographed ? "photographed" : "viewfinder");
        TMDIChild* child = NewQuestionnaire("Зайцева");
        ASSERT_NE(child, nullptr);
        ControlOf<TImage>(child, "PORTRAIT")->DblClick();
        QWidget* dialog = PhotoDialog();
        ASSERT_NE(dialog, nullptr);
        if (photographed) {
            sdk->SetNextPhoto(Photo(5));
            ASSERT_TRUE(Press(dialog, "Фотографировать"));
            ASSERT_TRUE(RunUntil([dialog] {
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == "Записать" && b->isEnabled())
                        return true;
                return false;
            }, 10000));
        }
        delete child;
        Settle();
        EXPECT_EQ(PhotoDialog(), nullptr) << "the window's dialog went with it";
        // Were it still open, its photograph would go into the freed image.
        EXPECT_FALSE(TakePhoto(Photo(6)));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_FALSE(sdk->ViewFinderOn());
    }

    // A window whose dialog another window took over closes nothing when it goes, and the
    // photograph goes to the window that asked last.
    TMDIChild* first = NewQuestionnaire("Зайцева");
    ASSERT_NE(first, nullptr);
    ControlOf<TImage>(first, "PORTRAIT")->DblClick();
    ASSERT_NE(PhotoDialog(), nullptr);
    first->SetCaption("Зайцева"); // one new questionnaire window at a time
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    ASSERT_EQ(MainForm->MDIChildCount(), 2);
    TMDIChild* second = Child(0) == first ? Child(1) : Child(0);
    ControlOf<TImage>(second, "PORTRAIT")->DblClick();
    ASSERT_NE(PhotoDialog(), nullptr);
    delete first;
    Settle();
    ASSERT_NE(PhotoDialog(), nullptr) << "the second window's dialog stays";
    ASSERT_TRUE(TakePhoto(Photo(3)));
    Settle();
    EXPECT_TRUE(ControlOf<TImage>(second, "PORTRAIT")->HasPicture());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(CameraLibraryRoad, ALostCameraOrAnEmptyBatteryClosesTheCameraAndTheNextPhotographConnectsAgain)
{
    struct Case {
        const char* what;
        void (*happen)(TSimulatedCameraSdk&);
        const char* message;
    } cases[] = {
        {"lost", [](TSimulatedCameraSdk& s) { s.LoseCamera(); },
         "Фотографирование: Соединение с камерой потеряно \nПроверьте кабель и батареи"},
        {"battery", [](TSimulatedCameraSdk& s) { s.ReportBattery(3); },
         "Фотографирование: Заряд батарей критический.\nЗамените батареи."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMDIChild* child = NewQuestionnaire("Лебедева");
        ASSERT_NE(child, nullptr);
        auto* portrait = ControlOf<TImage>(child, "PORTRAIT");
        portrait->DblClick();
        ASSERT_NE(PhotoDialog(), nullptr);
        ASSERT_TRUE(sdk->ViewFinderOn());
        boxes.Boxes.clear();
        const int finishes = sdk->CallCount(TSdkCall::FinishSDK);
        c.happen(*sdk);
        ASSERT_TRUE(RunUntil([this] { return !Boxes().empty(); }, 10000));
        Settle();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(PhotoDialog(), nullptr);
        EXPECT_EQ(sdk->CallCount(TSdkCall::FinishSDK), finishes + 1) << "the camera object was closed";
        EXPECT_EQ(fmWaitCameraAction, nullptr);
        EXPECT_FALSE(portrait->HasPicture());

        boxes.Boxes.clear();
        const int creates = sdk->CallCount(TSdkCall::CreateCameraObject);
        portrait->DblClick();
        ASSERT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(sdk->CallCount(TSdkCall::CreateCameraObject), creates + 1) << "connected again";
        ASSERT_TRUE(TakePhoto(Photo(4)));
        Settle();
        EXPECT_TRUE(portrait->HasPicture());
        delete child;
    }
}
