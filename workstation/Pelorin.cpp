#include "Pelorin.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "Belmox_lib.h"
#include "DataLorSQLite.h"
#include "DataOraSoap.h"
#include "Dialogs.h"
#include "FormOpenDialog.h"
#include "FormSettings.h"
#include "FormUserLogin.h"
#include "ServerSettings.h"
#include "ThreadHttp.h"
#include "classFormFiles.h"
#include "FormSplashOpenOffice.h"
#include "Controls.h"
#include "Forms.h"
#include "Streams.h"
#include "SysUtils.h"
#include "about2.h"
#include "classFileVersionInfo.h"
#include "classLogger.h"
#include "main.h"
#include "versionResource.h"

#include "icons/pelorin.xpm"

void CreateProcessGlobals()
{
    SetOwnVersionResource(PelorinVersionResource());
    // In this order: the login dialog's column lists (constants), the transfer lock,
    CreateHttpThreadLock();
    // the clipboard reference, the camera library, then
    CreateCameraLibrary();
    CreateApplicationStoreAndLogger();
    // and last the questionnaire column lists.
    ResetAnketaColumns();
}

std::string CommandLineOf(int argc, char** argv)
{
    // "-v" as a word of its own runs into the file name that follows it, with no blank.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1 && !(i == 2 && std::string(argv[1]) == "-v"))
            line += ' ';
        line += argv[i];
    }
    return line;
}

namespace {

// Runs its step once from the message loop, after the window's first paint; then it goes.
class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWidget* window, std::function<void()> step) : QObject(window), step_(std::move(step))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent() && step_) {
            QTimer::singleShot(0, std::move(step_));
            step_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> step_;
};

// A start-up form that the program cannot go without could not be made.
bool startFailed = false;

// The start-up forms after the login dialog, in their order, once. From the message loop, a
// failure is reported as the application reports one of a handler.
void CreateLaterForms()
{
    static bool made = false;
    if (std::exchange(made, true))
        return;
    // The login dialog reads the settings dialog only once the operator acts; a program without
    // it cannot go on, and ends as a failed start does.
    try {
        Application->CreateForm(fmSettings);
    } catch (const Exception& e) {
        std::fprintf(stderr, "pelorin: %s\n", e.Message.c_str());
        Application->ShowException(e);
        startFailed = true;
        Application->Terminate();
        return;
    }
    CallSafely(Application, [] {
        Application->CreateForm(fmOpenDialog);
        Application->CreateForm(fmSplashOO);
        Application->CreateForm(AboutBox);
    });
}

void WriteVersionFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    file.WriteString("SET VERSION=" + TFileVersionInfo(Application).GetValue("FileVersion"));
}

} // namespace

int WinMain(const std::string& commandLine)
{
    if (commandLine.compare(0, 2, "-v") == 0) {
        WriteVersionFile(commandLine.substr(2));
        return 0;
    }
    Application->HelpFile = ChangeFileExt(Application->ExeName(), ".chm");
    Application->Initialize();
    SetProgramIcon();
    // The camera library was looked for before a box could show.
    if (CameraLibrary)
        CameraLibrary->ShowHeldMessage();
    SetServerSettingsSource(ServerSettingsOfTheDialog);
    SetRequestCopyFolderSource(PerUserFolder);
    Application->CreateForm(MainForm);
    Application->CreateForm(dmOraSoap);
    Application->CreateForm(dmLorSQLite);
    Application->CreateForm(fmUserLogin);
    // The operator sees the login dialog sooner when the forms it does not need come after it
    // is painted (or a moment later, should it never be painted).
    new TAfterFirstPaint(fmUserLogin->Widget(), CreateLaterForms);
    QTimer::singleShot(1000, CreateLaterForms);
    // The login dialog shows the main window once the operator is in.
    Application->ShowMainForm = false;
    // For timing the start (bench/): the process ends at once when the login dialog has been painted.
    if (GetEnvironmentVariable("PELORIN_QUIT_WHEN_SHOWN") == "1")
        new TAfterFirstPaint(fmUserLogin->Widget(), [] { std::_Exit(0); });
    Application->Run();
    // The camera library writes its settings only when its camera object is closed.
    if (CameraLibrary)
        CameraLibrary->CloseLibrary();
    return startFailed ? 1 : 0;
}

void ShowHelp(int context)
{
    if (!FileExists(Application->HelpFile)) {
        MessageBox("Файл справки не найден: " + Application->HelpFile, "Справка", MB_OK | MB_ICONINFORMATION);
        return;
    }
    Application->HelpContext(context);
}

void SetProgramIcon()
{
    // Made from the picture built in, not read through the image reader, which would load the
    // list of image plugins first.
    QApplication::setWindowIcon(QIcon(QPixmap(pelorin_xpm)));
}

bool ReplaceFirst(std::string& text, const std::string& search, const std::string& replacement)
{
    size_t at = text.find(search);
    if (search.empty() || at == std::string::npos)
        return false;
    text.replace(at, search.size(), replacement);
    return true;
}
