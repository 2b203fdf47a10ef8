// One start of the main window on a real display: the stored placement is applied when it
// shows, and once the window manager has framed the window it is closed, which stores it again.
// Exit code 0 when done, 2 when no window manager framed the window in time.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "Forms.h"
#include "classApplicationStore.h"
#include "main.h"

// On a real display the session bus library keeps a buffer to the end of the process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    TApplication application(argc, argv);
    application.Initialize();
    ApplicationStore = new TApplicationStore(argv[1], "");
    MainForm = new TMainForm(nullptr);
    MainForm->Show();
    QWidget* window = MainForm->Widget();
    auto framed = [window] { return window->frameGeometry() != window->geometry(); };
    QElapsedTimer waited;
    waited.start();
    while (!framed() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The manager's answers to the placement settle.
    for (waited.restart(); waited.elapsed() < 400;)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool wasFramed = framed();
    MainForm->Close();
    delete MainForm;
    MainForm = nullptr;
    delete ApplicationStore;
    ApplicationStore = nullptr;
    return wasFramed ? 0 : 2;
}
