#include "Belmox_lib.h"

#include <dlfcn.h>

#include "Dialogs.h"
#include "FormWaitCameraAction.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "getAppDataPath.h"

TWrapperBelmox* CameraLibrary = nullptr;

const char* const CameraNotRespondingText =
    "Камера не отвечает.Закройте программу.\nПосле нового запуска проблема будет решена.";
const char* const LibraryNotLoadedText = "Не удалось загрузить библиотеку для работы с камерой.";

namespace {

const char* const ConnectingText = "Открываем соединение с камерой. Это займет не более 5 секунд.";
const char* const DialogNotShownText =
    "Не удалось открыть окно фотографирования.\nВыключите и включите камеру. Повторите попытку фотографирования.";

struct TCodeText {
    int code;
    const char* text;
};
const TCodeText StartRCTexts[] = {
    {98, "Камера не отвечает, возожно низкий заряд батарей. Замените их.\nДля восстановления корректной работы "
         "устройства нужно перезапустить программу!"},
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
};

// The library calls this; nothing may leave it back into the library, so what a handler
// raises is reported here, as the application reports a handler's failure.
void EventCode(void* object, int event, int* result)
{
    try {
        static_cast<TWrapperBelmox*>(object)->CameraEvent(object, event, result);
    } catch (...) {
        if (Application)
            Application->HandleException(nullptr);
    }
}

// The wait window of one step, in the holder while it exists, freed however the step ends.
class TCameraWait {
public:
    explicit TCameraWait(const std::string& text)
    {
        fmWaitCameraAction = new TfmWaitCameraAction(Application);
        fmWaitCameraAction->lbText->SetCaption(text);
        fmWaitCameraAction->Show();
        fmWaitCameraAction->Repaint();
    }
    ~TCameraWait() { delete fmWaitCameraAction; }
    TCameraWait(const TCameraWait&) = delete;
    TCameraWait& operator=(const TCameraWait&) = delete;
};

// A relative name lies in the per-user folder, beside the program's own ini file, not in
// whatever folder the program was started from.
std::string SettingsPath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    try {
        return ExtractFilePath(GetIniFileName("")) + name;
    } catch (const Exception&) {
        return name;
    }
}

template <class T> void Bind(void* module, const char* name, T& entry)
{
    entry = reinterpret_cast<T>(dlsym(module, name));
}

} // namespace

std::string StartRCText(int answer)
{
    const int code = answer & 0xFFFF;
    for (const TCodeText& row : StartRCTexts)
        if (row.code == code)
            return row.text;
    return "Код ошибки: " + IntToStr(code);
}

TWrapperBelmox::TWrapperBelmox() { Load(); }

TWrapperBelmox::TWrapperBelmox(const TBelmoxEntryPoints& entryPoints) : loaded_(true), api_(entryPoints) {}

void CreateCameraLibrary()
{
    if (!CameraLibrary)
        CameraLibrary = new TWrapperBelmox;
}

void TWrapperBelmox::Load()
{
    // Only the program's own folder: a library of that name in whatever folder the program
    // was started from would run with the operator's rights.
    const std::string path = ExtractFilePath(ExecutablePath()) + LibraryName;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        if (FileExists(path)) {
            const char* why = dlerror();
            HeldMessage = "Не удалось загрузить библиотеку " + path + (why ? std::string(":\n") + why : "");
        } else
            HeldMessage = "Не найдена библиотека " + path;
        return;
    }
    Bind(module_, "_Create", api_.Create);
    Bind(module_, "_Close", api_.Close);
    Bind(module_, "_StartRC", api_.StartRC);
    Bind(module_, "_CollectCameras", api_.CollectCameras);
    Bind(module_, "_CamerasCount", api_.CamerasCount);
    Bind(module_, "_Connect", api_.Connect);
    Bind(module_, "_ShowDialog", api_.ShowDialog);
    Bind(module_, "_CloseDialog", api_.CloseDialog);
    Bind(module_, "_SetImageConteiner", api_.SetImageConteiner);
    Bind(module_, "_RestartVideo", api_.RestartVideo);
    // Without these the camera cannot be driven at all; the other three are skipped when missing.
    const std::pair<const char*, bool> required[] = {
        {"_Create", api_.Create != nullptr},         {"_Close", api_.Close != nullptr},
        {"_StartRC", api_.StartRC != nullptr},       {"_CollectCameras", api_.CollectCameras != nullptr},
        {"_CamerasCount", api_.CamerasCount != nullptr}, {"_Connect", api_.Connect != nullptr},
        {"_ShowDialog", api_.ShowDialog != nullptr},
    };
    // Such a library is no camera library to use; the operator hears of it when the camera is asked for.
    for (const auto& [name, found] : required)
        if (!found) {
            unusable_ = "В библиотеке " + path + " нет функции " + name + ".";
            return;
        }
    loaded_ = true;
}

void TWrapperBelmox::ShowHeldMessage()
{
    if (HeldMessage.empty())
        return;
    const std::string text = std::move(HeldMessage);
    HeldMessage.clear();
    MessageBox(text, "Canon Camera Wrapper", MB_OK);
}

void TWrapperBelmox::SetEventHandlers(TCameraNotify saved, TCameraNotify closed, TCameraNotify cancelled)
{
    saved_ = std::move(saved);
    closed_ = std::move(closed);
    cancelled_ = std::move(cancelled);
}

TCameraEventHandler TWrapperBelmox::Handler() { return TCameraEventHandler{EventCode, this}; }

void TWrapperBelmox::OpenDialog(const std::string& photoName)
{
    if (NotResponding)
        throw ECameraLibraryText(CameraNotRespondingText);
    if (!loaded_)
        throw ECameraLibraryText(LibraryNotLoadedText + (unusable_.empty() ? "" : "\n" + unusable_));
    if (api_.ShowDialog(Handler(), photoName.c_str())) {
        lent_ = nullptr; // a new dialog holds no image of anyone
        return;
    }
    TCameraWait wait(ConnectingText);
    Sleep(2000);
    try {
        Connect();
    } catch (const ECameraException&) {
        NotResponding = true;
        throw;
    } catch (const ECameraLibraryText&) {
        api_.Close();
        throw;
    }
    if (!api_.ShowDialog(Handler(), photoName.c_str())) {
        // A dialog that did not open stays hidden with its viewfinder running: it goes, with
        // the camera object, and the next attempt connects again.
        if (api_.CloseDialog)
            api_.CloseDialog();
        api_.Close();
        throw ECameraLibraryText(DialogNotShownText);
    }
    lent_ = nullptr;
}

void TWrapperBelmox::Connect()
{
    if (!api_.Create(SettingsPath(SettingsFileName).c_str()))
        throw ECameraLibraryText("Не могу создать обьект.\nСообщите администратору.");
    if (!api_.CollectCameras())
        throw ECameraLibraryText("Не могу получить информацию о камерах.\nСообщите администратору.");
    if (api_.CamerasCount() < 1)
        throw ECameraLibraryText("Фотокамера не включена или не присоединена к компьютеру.\n"
                                 "Подсоедините фотокамеру к компьютеру и включите ее.");
    if (!api_.Connect(0))
        throw ECameraLibraryText(
            "Не удалось подключиться к камере.\nВыключите и включите камеру. Повторите попытку фотографирования.");
    const int answer = api_.StartRC();
    if (answer == 0)
        return;
    const std::string text = "Не могу стартовать удаленное управление\n" + StartRCText(answer);
    if ((answer & 0xFFFF) == 98)
        throw ECameraException(text);
    throw ECameraLibraryText(text);
}

void TWrapperBelmox::SetImageContainer(TJPEGImage* image)
{
    if (!loaded_)
        return;
    if (api_.SetImageConteiner) {
        api_.SetImageConteiner(image);
        lent_ = image;
    }
    if (api_.RestartVideo)
        api_.RestartVideo();
}

int TWrapperBelmox::CameraEvent(void*, int event, int* result)
{
    int ignored = 0;
    int& answer = result ? *result : ignored;
    answer = 0;
    // Copies: a handler may hand in other handlers or withdraw its own.
    auto call = [](TCameraNotify handler) {
        if (handler)
            handler.Code();
    };
    switch (event) {
    case 0:
        call(cancelled_);
        break;
    case 1:
        // The library closes its dialog whatever the handler does.
        answer = 1;
        lent_ = nullptr; // the library forgets the image once the photograph is in it
        call(saved_);
        break;
    case 2:
        call(closed_);
        break;
    case 4:
        CloseAfterEvent("Закрывается соединения с камерой. Это займет не более 10 секунд.",
                        "Соединение с камерой потеряно \nПроверьте кабель и батареи");
        break;
    case 6:
        CloseAfterEvent("Заряд батарей критический. Замените батареи.", "Заряд батарей критический.\nЗамените батареи.");
        break;
    default:
        break;
    }
    return 0;
}

void TWrapperBelmox::CloseAfterEvent(const std::string& waitText, const std::string& message)
{
    {
        TCameraWait wait(waitText);
        api_.Close();
    }
    MessageBox(message, "Фотографирование", MB_OK | MB_ICONERROR);
}

void TWrapperBelmox::Withdraw(TObject* object, const TJPEGImage* image)
{
    for (TCameraNotify* handler : {&saved_, &closed_, &cancelled_})
        if (handler->Object == object)
            *handler = {};
    if (!loaded_ || !image || image != lent_)
        return;
    lent_ = nullptr;
    if (api_.CloseDialog)
        api_.CloseDialog();
    else if (api_.SetImageConteiner)
        api_.SetImageConteiner(nullptr);
}

void TWrapperBelmox::CloseLibrary()
{
    if (!loaded_)
        return;
    saved_ = closed_ = cancelled_ = {};
    lent_ = nullptr;
    if (api_.CloseDialog)
        api_.CloseDialog();
    api_.Close();
}
