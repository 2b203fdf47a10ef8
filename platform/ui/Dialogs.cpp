#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <mutex>

#include "Widgets.h"

namespace {
// A box asked for while a wait window stays on top must not open under it, where the operator
// could not see what the program waits for.
bool StayOnTopWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return true;
    return false;
}
} // namespace

std::unique_ptr<QMessageBox> MakeQtMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                                              QWidget* parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    }
    auto box = std::make_unique<QMessageBox>(icon, QString::fromStdString(caption), QString::fromStdString(text),
                                             buttons, parent);
    box->setWindowModality(Qt::ApplicationModal);
    // A question whose first answer loses something leaves Enter on the second one.
    if (flags & MB_DEFBUTTON2) {
        for (QMessageBox::StandardButton second : {QMessageBox::No, QMessageBox::Cancel})
            if (auto* b = box->button(second); b && (buttons & second)) {
                box->setDefaultButton(static_cast<QPushButton*>(b));
                break;
            }
    }
    // A box is neither sized, minimized nor maximized; it sizes itself to its text.
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (flags & MB_SYSTEMMODAL || StayOnTopWindowShown())
        f |= Qt::WindowStaysOnTopHint;
    box->setWindowFlags(f);
    return box;
}

namespace {

struct Kept {
    std::string text, caption;
    unsigned flags;
};

std::mutex lock;
IMessageBoxes* current = nullptr;
std::vector<Kept> kept;

int ShowQtBox(const std::string& text, const std::string& caption, unsigned flags)
{
    std::unique_ptr<QMessageBox> box = MakeQtMessageBox(text, caption, flags, QApplication::activeWindow());
    switch (box->exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

} // namespace

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    IMessageBoxes* service;
    {
        std::lock_guard g(lock);
        service = current;
    }
    if (service)
        return service->Show(text, caption, flags);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows yet (or none at all, as in the version mode): say it on the
        // error stream now and show it when the windows exist.
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        std::lock_guard g(lock);
        kept.push_back({text, caption, flags});
        return IDOK;
    }
    return ShowQtBox(text, caption, flags);
}

void SetMessageBoxes(IMessageBoxes* service)
{
    std::lock_guard g(lock);
    current = service;
}

void ShowKeptMessageBoxes()
{
    std::vector<Kept> boxes;
    {
        std::lock_guard g(lock);
        boxes.swap(kept);
    }
    for (const auto& b : boxes)
        MessageBox(b.text, b.caption, b.flags);
}

int TRecordingMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    Boxes.push_back({text, caption, flags});
    if (Answers.empty())
        return IDOK;
    int answer = Answers.front();
    Answers.erase(Answers.begin());
    return answer;
}
