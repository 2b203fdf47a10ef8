// The camera library binding over a table of entry points that a test scripts: the connect
// sequence and its texts, the answers of the remote-control start, a camera that stops
// answering, the library's events with their wait windows and messages, withdrawing a
// window's handlers and image, the end of the program; and loading stand-in libraries from
// the program's folder only.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "../../Common/tests/StoreTestSupport.h"
#include "Belmox_lib.h"
#include "FakeCameraLibrary.h"
#include "Dialogs.h"
#include "FormWaitCameraAction.h"
#include "Forms.h"
#include "Jpeg.h"
#include "getAppDataPath.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace {

// The first entry is the attempt to open the dialog that fails for want of a camera object; the
// other five are the connect. Tests cut prefixes from this list, so its order and length matter.
const Calls ConnectSequence = {"_ShowDialog()", "_Create", "_CollectCameras", "_CamerasCount", "_Connect(0)",
                               "_StartRC"};
// Stands before the text of StartRCText in the expected messages; the line break puts the cause on
// a line of its own.
const char* const StartFailed = "Не могу стартовать удаленное управление\n";

// Each test scripts the library through s and reads back what the binding called, waited for and
// showed. Sleeps are recorded instead of waited out.
struct CameraBinding : ::testing::Test {
    void SetUp() override
    {
        // The pointer goes to the member itself, so assigning a new TScript to s inside a loop
        // resets the scenario without setting script again.
        script = &s;
        // The wait window is gone by the time OpenDialog returns, so its text is taken here, while
        // the binding believes it is sleeping.
        SetSleepHandler([this](unsigned ms) {
            sleeps.push_back(ms);
            waitDuringSleep = WaitText();
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture and must not outlive it.
        SetSleepHandler(nullptr);
        script = nullptr;
        EXPECT_EQ(fmWaitCameraAction, nullptr) << "no wait window is left behind";
    }
    // The library calls the binding back through the handler it was given.
    int Event(int event, int start = -5)
    {
        // The default start of -5 is an answer that no event gives, so a result the binding left
        // unwritten shows up in the comparison.
        int result = start;
        s.handler.Code(s.handler.Object, event, &result);
        return result;
    }
    // The prefix tells the two exception classes apart, so one string comparison checks both the
    // class and the message. Empty text means that the dialog opened; an exception of another
    // class escapes and fails the test.
    std::string OpenFailure(TWrapperBelmox& binding)
    {
        try {
            binding.OpenDialog("");
        } catch (const ECameraLibraryText& e) {
            return "text: " + e.Message;
        } catch (const ECameraException& e) {
            return "camera: " + e.Message;
        }
        return "";
    }

    TScript s;
    TRecordingMessageBoxes boxes;
    std::vector<unsigned> sleeps;
    std::string waitDuringSleep;
    // Declared before xdg, which is built from its path. Members are destroyed in reverse order,
    // so the guard of the variable also goes before the folder does.
    TTestFolder config;
    TEnvironmentGuard xdg{"XDG_CONFIG_HOME", config.Path().c_str()};
};

} // namespace

TEST_F(CameraBinding, TheFirstPhotographConnectsBehindTheWaitWindowAndTheNextOpensAtOnce)
{
    TWrapperBelmox binding(FakeTable());
    // The answers to successive _ShowDialog calls: the first refusal makes the binding connect,
    // the second call opens the dialog.
    s.show = {false, true};
    binding.OpenDialog("");
    Calls expected = ConnectSequence;
    expected.push_back("_ShowDialog()");
    EXPECT_EQ(s.calls, expected);
    // Comparing the whole vector proves that there was exactly one wait, of 2000 ms, in the
    // connect.
    EXPECT_EQ(sleeps, std::vector<unsigned>{2000});
    const char* const connecting = "Открываем соединение с камерой. Это займет не более 5 секунд.";
    EXPECT_EQ(waitDuringSleep, connecting) << "the wait window is up before the wait";
    EXPECT_EQ(s.waitDuringCreate, connecting);
    EXPECT_EQ(fmWaitCameraAction, nullptr);
    // The settings beside the program's own ini, not in the current folder.
    EXPECT_EQ(s.settingsFile, ExtractFilePath(GetIniFileName("")) + "camera.ini");
    // A position of 0 means that the path begins with the test's folder, so the settings went
    // where XDG_CONFIG_HOME points.
    EXPECT_EQ(s.settingsFile.rfind(config.Path(), 0), 0u);
    ASSERT_NE(s.handler.Code, nullptr);
    // The library holds the binding's address as the handler's object, so the binding has to stay
    // in place while events can come.
    EXPECT_EQ(s.handler.Object, &binding);
    EXPECT_TRUE(boxes.Boxes.empty());

    // Both scripted answers are used up by now, and a further _ShowDialog succeeds.
    s.calls.clear();
    sleeps.clear();
    binding.OpenDialog("");
    EXPECT_EQ(s.calls, Calls{"_ShowDialog()"}) << "the camera object exists: no connect, no wait";
    EXPECT_TRUE(sleeps.empty());
}

// Breaks one step of the connect at a time and checks the message, the calls made up to that step
// and the cleanup after it. A count of zero and a negative count give the same text.
TEST_F(CameraBinding, EachFailedStepOfTheConnectGivesItsTextAndEndsTheCameraObject)
{
    struct Case {
        const char* what;
        void (*fail)(TScript&);
        // The failing step is counted in, and so is the leading _ShowDialog(): 3 ends with
        // _CollectCameras.
        size_t stepsRun; // of ConnectSequence
        const char* text;
    } cases[] = {
        {"create", [](TScript& s) { s.create = false; }, 2, "Не могу создать обьект.\nСообщите администратору."},
        {"collect", [](TScript& s) { s.collect = false; }, 3,
         "Не могу получить информацию о камерах.\nСообщите администратору."},
        {"no camera", [](TScript& s) { s.count = 0; }, 4,
         "Фотокамера не включена или не присоединена к компьютеру.\nПодсоедините фотокамеру к компьютеру и включите ее."},
        {"no camera object", [](TScript& s) { s.count = -1; }, 4,
         "Фотокамера не включена или не присоединена к компьютеру.\nПодсоедините фотокамеру к компьютеру и включите ее."},
        {"connect", [](TScript& s) { s.connect = false; }, 5,
         "Не удалось подключиться к камере.\nВыключите и включите камеру. Повторите попытку фотографирования."},
        {"remote control", [](TScript& s) { s.startRC = 0xA005; }, 6,
         "Не могу стартовать удаленное управление\nКамера занята другой программой\nЗакройте один из экземпляров."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s = TScript{};
        s.show = {false};
        c.fail(s);
        // A new binding for each case, so that no camera object or flag of the case before changes
        // the path taken.
        TWrapperBelmox binding(FakeTable());
        EXPECT_EQ(OpenFailure(binding), std::string("text: ") + c.text);
        Calls expected(ConnectSequence.begin(), ConnectSequence.begin() + long(c.stepsRun));
        expected.push_back("_Close");
        EXPECT_EQ(s.calls, expected) << "the failed step ends it; the next attempt starts from _Create";
        // The flag stays clear, so a failure of this kind does not block the next attempt as a
        // camera that does not answer would.
        EXPECT_FALSE(binding.NotResponding);
    }
}

// Known codes have their own text and the others show the number in decimal. The code is cut to 16
// bits first: 0x0030A009 counts as 0xA009, 0x1234 shows as 4660, and -1 becomes 0xFFFF, shown as
// 65535.
TEST_F(CameraBinding, EveryAnswerOfTheRemoteControlStartHasItsText)
{
    struct Case {
        int answer;
        const char* text;
    } cases[] = {
        {0xA001, "Неизвестная команда\nСообщите администратору."},
        {0xA002, "Недостаточно памяти\nПерезапустите программу."},
        {0xA003, "Внутренняя ошибка\nПерезапустите программу."},
        {0xA004, "Ошибка объмена с камерой\nПерезапустите программу."},
        {0xA005, "Камера занята другой программой\nЗакройте один из экземпляров."},
        {0xA006, "Объектив закрыт чехлом\nСнимите чехол."},
        {0xA007, "Камера не свободна\nВыключите и включите камеру. Повторите попытку фотографирования."},
        {0xA008, "Камера перегрелась\nВыключите камеру на 20 минут."},
        {0xA009, "Низкий заряд батарей. Замените их."},
        {0xA00A, "Интерфейс уже загружен.\nВозможно запущен другой экземпляр программы, закройте его."},
        {0x0030A009, "Низкий заряд батарей. Замените их."}, // only the low 16 bits count
        {34, "Код ошибки: 34"},
        {0x1234, "Код ошибки: 4660"},
        {-1, "Код ошибки: 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The text is checked by itself here and once more below as the second part of the message
        // that a failed OpenDialog raises.
        EXPECT_EQ(StartRCText(c.answer), c.text);
        s = TScript{};
        s.show = {false};
        s.startRC = c.answer;
        TWrapperBelmox binding(FakeTable());
        EXPECT_EQ(OpenFailure(binding), std::string("text: ") + StartFailed + c.text);
        EXPECT_EQ(s.calls.back(), "_Close");
    }
}

// This failure raises ECameraException, while the later attempts raise ECameraLibraryText with a
// fixed text. It also sets NotResponding, which stays set for the life of the binding.
TEST_F(CameraBinding, ACameraThatDoesNotAnswerBlocksEveryLaterAttemptWithoutAskingTheLibrary)
{
    // Both values mean the same answer, as 0x00010062 cut to its low 16 bits is 0x62, which is 98.
    for (int answer : {98, 0x00010062}) {
        SCOPED_TRACE(answer);
        s = TScript{};
        s.show = {false};
        s.startRC = answer;
        TWrapperBelmox binding(FakeTable());
        EXPECT_EQ(OpenFailure(binding),
                  std::string("camera: ") + StartFailed +
                      "Камера не отвечает, возожно низкий заряд батарей. Замените их.\nДля восстановления корректной "
                      "работы устройства нужно перезапустить программу!");
        EXPECT_EQ(s.calls, ConnectSequence) << "the camera object is kept: no _Close";
        EXPECT_TRUE(binding.NotResponding);
        // Cleared so that the check after the loop sees just the later attempts, which must not
        // make a single library call.
        s.calls.clear();
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(OpenFailure(binding), std::string("text: ") + CameraNotRespondingText);
        EXPECT_TRUE(s.calls.empty());
    }
}

TEST_F(CameraBinding, ADialogThatStillDoesNotOpenAfterTheConnectIsReportedAndClosed)
{
    // The connect itself succeeds, but the dialog refuses both before and after it.
    s.show = {false, false};
    TWrapperBelmox binding(FakeTable());
    EXPECT_EQ(OpenFailure(binding), "text: Не удалось открыть окно фотографирования.\nВыключите и включите камеру. "
                                    "Повторите попытку фотографирования.");
    // The cleanup has its order too: the dialog is closed first and the camera object after it.
    Calls expected = ConnectSequence;
    for (const char* call : {"_ShowDialog()", "_CloseDialog", "_Close"})
        expected.push_back(call);
    EXPECT_EQ(s.calls, expected) << "no hidden dialog keeps its viewfinder running";
}

TEST_F(CameraBinding, WithoutTheLibraryEveryCameraActionFailsAndLendingDoesNothing)
{
    // A binding whose library did not load: the one the program folder lacks.
    TTestFolder program;
    // The library is looked for beside the executable while the binding is constructed, so the
    // path has to point at the empty folder for that one line only.
    SetExecutablePath(program / "pelorin");
    TWrapperBelmox missing;
    SetExecutablePath("");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(OpenFailure(missing), std::string("text: ") + LibraryNotLoadedText);
    TJPEGImage image;
    // Lending, withdrawing and closing must pass quietly without entry points, because windows
    // call them whether or not a library was loaded.
    missing.SetImageContainer(&image);
    missing.Withdraw(nullptr, &image);
    missing.CloseLibrary();
    EXPECT_TRUE(s.calls.empty());
}

TEST_F(CameraBinding, LendingAnImageRestartsTheViewfinderAndMissingEntryPointsAreSkipped)
{
    TJPEGImage image;
    {
        // The block destroys the first binding before the calls are cleared, so nothing done at
        // its end can be counted for the second one.
        TWrapperBelmox binding(FakeTable());
        binding.SetImageContainer(&image);
        // The image is lent before the viewfinder is restarted; the order is part of the check.
        EXPECT_EQ(s.calls, (Calls{"_SetImageConteiner", "_RestartVideo"}));
        EXPECT_EQ(s.lent, &image);
    }
    s.calls.clear();
    // The argument false leaves out the optional entry points: _CloseDialog, _SetImageConteiner
    // and _RestartVideo.
    TWrapperBelmox bare(FakeTable(false));
    bare.SetImageContainer(&image);
    bare.Withdraw(nullptr, &image);
    bare.CloseLibrary();
    // Only the closing of the camera object is left, since the calls with null entry points are
    // skipped rather than made.
    EXPECT_EQ(s.calls, Calls{"_Close"});
}

// Events 0, 1 and 2 call the cancelled, saved and closed handlers. Only event 1 answers 1, and it
// does so with or without a handler. Other numbers in the table are answered with 0 and call
// nothing; 4 and 6 close the camera and have a test of their own.
TEST_F(CameraBinding, TheLibrarysEventsReachTheHandlersWithTheirResults)
{
    TWrapperBelmox binding(FakeTable());
    binding.OpenDialog("");
    std::vector<std::string> called;
    // The name is captured by value because the lambda outlives this call; the list is shared by
    // reference. The null is the owner, which matters only to Withdraw.
    auto handler = [&](const char* name) { return TCameraNotify{nullptr, [&called, name] { called.push_back(name); }}; };
    struct Case {
        int event;
        bool handlers;
        const char* called; // "" none
        int result;
    } cases[] = {
        {0, true, "cancelled", 0}, {1, true, "saved", 1},   {2, true, "closed", 0},
        {0, false, "", 0},         {1, false, "", 1},       {2, false, "", 0},
        {3, true, "", 0},          {5, true, "", 0},        {7, true, "", 0},
        {-1, true, "", 0},         {100, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        if (c.handlers)
            binding.SetEventHandlers(handler("saved"), handler("closed"), handler("cancelled"));
        else
            binding.SetEventHandlers({}, {}, {});
        called.clear();
        s.calls.clear();
        EXPECT_EQ(Event(c.event), c.result);
        // An empty name in the table stands for an empty list, so a handler called by mistake
        // fails the comparison.
        EXPECT_EQ(called, c.called[0] ? std::vector<std::string>{c.called} : std::vector<std::string>{});
        EXPECT_TRUE(s.calls.empty()) << "these events leave the camera object alone";
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    EXPECT_EQ(binding.CameraEvent(nullptr, 1, nullptr), 0) << "no result to write is no failure";
}

TEST_F(CameraBinding, LossAndBatteryEventsCloseTheCameraBehindAWaitWindowAndSayWhy)
{
    struct Case {
        int event;
        const char* wait;
        const char* message;
    } cases[] = {
        {4, "Закрывается соединения с камерой. Это займет не более 10 секунд.",
         "Соединение с камерой потеряно \nПроверьте кабель и батареи"},
        {6, "Заряд батарей критический. Замените батареи.", "Заряд батарей критический.\nЗамените батареи."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        s = TScript{};
        boxes.Boxes.clear();
        // Made after the script is reset, so both the binding and the script start each case
        // without a camera object.
        TWrapperBelmox binding(FakeTable());
        int saved = 0;
        binding.SetEventHandlers({nullptr, [&] { ++saved; }}, {}, {});
        // The dialog is opened before Event, which calls through the handler that the script was
        // given.
        binding.OpenDialog("");
        s.calls.clear();
        EXPECT_EQ(Event(c.event), 0);
        // The camera object is closed directly, without a _CloseDialog before it.
        EXPECT_EQ(s.calls, Calls{"_Close"});
        // Taken by the script while _Close runs, which proves that the wait window was up during
        // the closing and not just before or after it.
        EXPECT_EQ(s.waitDuringClose, c.wait);
        EXPECT_EQ(fmWaitCameraAction, nullptr) << "the wait window goes before the message";
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.message);
        EXPECT_EQ(boxes.Boxes[0].caption, "Фотографирование");
        // Only the icon bits are compared, so the box may carry other flags as well.
        EXPECT_EQ(boxes.Boxes[0].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_EQ(saved, 0);
        // The next photograph connects again.
        s.calls.clear();
        s.show = {false, true};
        binding.OpenDialog("");
        // Six calls of the connect and the second _ShowDialog make 7. Had the binding kept its
        // camera object, a single _ShowDialog would have been enough.
        EXPECT_EQ(s.calls.size(), ConnectSequence.size() + 1);
    }
}

TEST_F(CameraBinding, WhatAHandlerRaisesIsReportedAndNeverReachesTheLibrary)
{
    TWrapperBelmox binding(FakeTable());
    binding.OpenDialog("");
    std::vector<std::string> reported;
    // OnException belongs to the whole application and the replacement refers to a local list, so
    // the old handler is kept and put back before the test ends.
    auto old = std::move(Application->OnException);
    Application->OnException = [&](TObject*, Exception& e) { reported.push_back(e.ClassName() + (": " + e.Message)); };
    // One handler raises the program's own exception class and the other a standard one. The
    // second is reported as a plain Exception that carries the text of what().
    binding.SetEventHandlers({nullptr, [] { throw EConvertError("плохой снимок"); }}, {},
                             {nullptr, [] { throw std::runtime_error("broken"); }});
    // The answer to a saved photograph is still 1 although its handler threw.
    EXPECT_EQ(Event(1), 1) << "the dialog closes all the same";
    EXPECT_EQ(Event(0), 0);
    Application->OnException = std::move(old);
    EXPECT_EQ(reported, (std::vector<std::string>{"EConvertError: плохой снимок", "Exception: broken"}));
}

// Withdraw takes an owner and an image. It removes the handlers of that owner, and it closes the
// dialog only when that very image is the one lent to the library.
TEST_F(CameraBinding, AnObjectThatGoesTakesBackItsHandlersAndClosesTheDialogThatHoldsItsImage)
{
    TWrapperBelmox binding(FakeTable());
    TObject first, second;
    TJPEGImage firstImage, secondImage;
    std::vector<std::string> called;
    // Ties a handler to its owner, the key by which Withdraw finds what to remove.
    auto of = [&](TObject* object, const char* name) {
        return TCameraNotify{object, [&called, name] { called.push_back(name); }};
    };
    binding.SetEventHandlers(of(&first, "first saved"), of(&first, "first closed"), of(&first, "first cancelled"));
    binding.OpenDialog("");
    binding.SetImageContainer(&firstImage);
    s.calls.clear();

    // Neither the owner nor the image matches, so the first object's handlers and dialog have to
    // stay as they are.
    binding.Withdraw(&second, &secondImage);
    EXPECT_TRUE(s.calls.empty()) << "not the other's dialog";
    binding.Withdraw(&first, &firstImage);
    // The dialog must be closed here, because the library would otherwise keep a pointer to an
    // image that is about to go.
    EXPECT_EQ(s.calls, Calls{"_CloseDialog"});
    // The events are still answered with their usual results, only without a handler to call.
    EXPECT_EQ(Event(1), 1);
    EXPECT_EQ(Event(2), 0);
    EXPECT_TRUE(called.empty()) << "no handler of the object that went";

    // Another window's photo dialog replaced the first one's: the first going closes nothing.
    binding.SetEventHandlers(of(&first, "first saved"), {}, {});
    binding.OpenDialog("");
    binding.SetImageContainer(&firstImage);
    binding.SetEventHandlers(of(&second, "second saved"), {}, {});
    binding.OpenDialog("");
    binding.SetImageContainer(&secondImage);
    s.calls.clear();
    // The second object has replaced both handlers and image by now, so a late withdrawal of the
    // first must leave them working, as the event below shows.
    binding.Withdraw(&first, &firstImage);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(Event(1), 1);
    EXPECT_EQ(called, std::vector<std::string>{"second saved"});
    // After the photograph the library forgets the image: nothing to close for it.
    binding.Withdraw(&second, &secondImage);
    EXPECT_TRUE(s.calls.empty());

    // A library without _CloseDialog takes the image back instead.
    TBelmoxEntryPoints t = FakeTable();
    // Tests the fallback: without a way to close the dialog, the binding lends null so that the
    // library lets go of the image.
    t.CloseDialog = nullptr;
    TWrapperBelmox withoutClose(t);
    withoutClose.SetImageContainer(&firstImage);
    s.calls.clear();
    withoutClose.Withdraw(&first, &firstImage);
    EXPECT_EQ(s.calls, Calls{"_SetImageConteiner(null)"});
    EXPECT_EQ(s.lent, nullptr);
}

// CloseLibrary closes the dialog before the camera object and drops the handlers. Windows
// destroyed after it may still call Withdraw, which then finds nothing to do.
TEST_F(CameraBinding, AtTheEndTheDialogAndTheCameraObjectAreClosedOnce)
{
    TWrapperBelmox binding(FakeTable());
    int closed = 0;
    binding.SetEventHandlers({}, {nullptr, [&] { ++closed; }}, {});
    binding.OpenDialog("");
    TJPEGImage image;
    binding.SetImageContainer(&image);
    s.calls.clear();
    binding.CloseLibrary();
    EXPECT_EQ(s.calls, (Calls{"_CloseDialog", "_Close"}));
    // An event that comes after the closing is still answered, but no handler is left to hear of
    // it.
    EXPECT_EQ(Event(2), 0);
    EXPECT_EQ(closed, 0) << "no window hears of it any more";
    s.calls.clear();
    binding.Withdraw(nullptr, &image);
    EXPECT_TRUE(s.calls.empty());
}

// --- loading ----------------------------------------------------------------------------------

namespace {
// One arrangement of files and what the binding must make of it. Not loaded together with an empty
// message means that the library was found but lacks _ShowDialog.
struct LoadCase {
    const char* what;
    const char* inProgramFolder; // a stand-in library copied there as libbelmox.so; null none
    const char* inCurrentFolder;
    bool garbage; // the program folder holds a file that is no library
    bool loaded;
    const char* message; // the held message up to the path; "" none
    bool optional;       // the optional entry points are there
    // What follows the path in the held message; only a file that cannot be loaded has such a
    // part.
    const char* tail = "";
};
} // namespace

TEST_F(CameraBinding, TheLibraryIsLoadedFromTheProgramsFolderOnly)
{
    const LoadCase cases[] = {
        {"whole", FAKE_BELMOX_WHOLE, nullptr, false, true, "", true},
        {"without the optional entry points", FAKE_BELMOX_NOOPTIONAL, nullptr, false, true, "", false},
        {"without _ShowDialog", FAKE_BELMOX_NOSHOWDIALOG, nullptr, false, false, "", false},
        {"only in the current folder", nullptr, FAKE_BELMOX_WHOLE, false, false, "Не найдена библиотека ", false},
        {"nowhere", nullptr, nullptr, false, false, "Не найдена библиотека ", false},
        {"no library", nullptr, nullptr, true, false, "Не удалось загрузить библиотеку ", false, ":\n"},
    };
    // Kept because each case moves the process into a temporary folder, which it must leave before
    // that folder goes.
    const std::string startFolder = std::filesystem::current_path().string();
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Boxes.clear();
        TTestFolder program, current;
        if (c.inProgramFolder)
            std::filesystem::copy_file(c.inProgramFolder, program / "libbelmox.so");
        if (c.inCurrentFolder)
            std::filesystem::copy_file(c.inCurrentFolder, current / "libbelmox.so");
        if (c.garbage)
            SaveFileBytes(program / "libbelmox.so", "no library");
        // The current folder and the program's folder differ, so a library found through the wrong
        // one shows up as loaded.
        std::filesystem::current_path(current.Path());
        SetExecutablePath(program / "pelorin");
        TWrapperBelmox binding;
        // Both paths are needed only while the constructor looks for the library, so they are put
        // back before any check can end the test early.
        SetExecutablePath("");
        std::filesystem::current_path(startFolder);
        EXPECT_EQ(binding.Loaded(), c.loaded);
        const std::string path = program / "libbelmox.so";
        // A library without _ShowDialog holds no message back; the name of the function it lacks
        // comes with the failure of OpenDialog instead.
        if (!c.loaded && !c.message[0]) {
            EXPECT_TRUE(binding.HeldMessage.empty()) << "a library that loaded is no missing one";
            EXPECT_EQ(OpenFailure(binding), std::string("text: ") + LibraryNotLoadedText + "\nВ библиотеке " + path +
                                                " нет функции _ShowDialog.");
        } else if (c.message[0]) {
            // Compares just the beginning, up to the tail, because the system's own reason for the
            // failure follows and may differ between machines.
            EXPECT_EQ(binding.HeldMessage.substr(0, std::string(c.message).size() + path.size() + std::string(c.tail).size()),
                      c.message + path + c.tail);
            EXPECT_TRUE(boxes.Boxes.empty()) << "held back until a box can show";
            // Called twice on purpose: the second call has nothing left to show, so the count
            // below stays at 1.
            binding.ShowHeldMessage();
            binding.ShowHeldMessage();
            ASSERT_EQ(boxes.Boxes.size(), 1u) << "shown once";
            EXPECT_EQ(boxes.Boxes[0].caption, "Canon Camera Wrapper");
            EXPECT_EQ(boxes.Boxes[0].flags, unsigned(MB_OK));
            EXPECT_EQ(OpenFailure(binding), std::string("text: ") + LibraryNotLoadedText);
        } else {
            EXPECT_TRUE(binding.HeldMessage.empty()) << binding.HeldMessage;
            const TBelmoxEntryPoints& e = binding.EntryPoints();
            // These seven entry points must be present in a library that counts as loaded.
            for (bool found : {e.Create != nullptr, e.Close != nullptr, e.StartRC != nullptr,
                               e.CollectCameras != nullptr, e.CamerasCount != nullptr, e.Connect != nullptr,
                               e.ShowDialog != nullptr})
                EXPECT_TRUE(found);
            for (bool found : {e.CloseDialog != nullptr, e.SetImageConteiner != nullptr, e.RestartVideo != nullptr})
                EXPECT_EQ(found, c.optional);
            // The stand-in answers as a library without camera object: the connect fails at once.
            EXPECT_EQ(OpenFailure(binding), "text: Не могу создать обьект.\nСообщите администратору.");
        }
    }
}
