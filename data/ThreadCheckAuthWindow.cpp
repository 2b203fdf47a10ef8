#include "ThreadCheckAuthWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

#include <chrono>

namespace {

// At most one look at the windows waits in the user-interface thread's queue at a time.
std::atomic<bool> lookPending{false};

// In the user-interface thread, which owns every window of the program.
void DismissPrompts()
{
    lookPending = false;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && TCheckAuthWindow::IsCredentialsPrompt(window->windowTitle().toStdString()))
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

} // namespace

TCheckAuthWindow::TCheckAuthWindow(bool createSuspended, std::thread::id watchedThread,
                                   std::shared_ptr<std::atomic<bool>> stop)
    : TThread(true), watched_(watchedThread), stop_(std::move(stop))
{
    FreeOnTerminate = true;
    if (!createSuspended)
        Start();
}

bool TCheckAuthWindow::IsCredentialsPrompt(const std::string& title)
{
    return title.rfind("Подключение к", 0) == 0 || title.rfind("Безопасность Windows", 0) == 0;
}

void TCheckAuthWindow::Execute()
{
    // Windows belong to the user-interface thread here, also those the transfer would open,
    // so the look runs there; this thread only paces it.
    while (!Terminated() && !*stop_) {
        if (!lookPending.exchange(true)) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, &DismissPrompts, Qt::QueuedConnection);
            else
                lookPending = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
