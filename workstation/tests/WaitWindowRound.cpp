// A wait window on a real display, shown and repainted as a long action does before work
// that processes no messages (the camera connect, a print): what the display shows then is
// read back from the X server. Exit code 0 when the window's picture is there, 3 when the
// display still shows what lay under it, 1 when the display cannot be read.
#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "FormWaitCameraAction.h"
#include "Forms.h"

// On a real display the session bus library keeps a buffer to the end of the process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The share of pixels in the square around the point that are not the black of an empty
// Xvfb screen.
double PaintedShare(int x, int y, int side)
{
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get()))
        return -1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c.get(), xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(x - side / 2),
                               int16_t(y - side / 2), uint16_t(side), uint16_t(side), ~0u),
        nullptr);
    if (!reply)
        return -1;
    const uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    int painted = 0;
    for (int i = 0; i + 3 < length; i += 4) // 32 bits a pixel at depth 24
        if (data[i] > 0x40 || data[i + 1] > 0x40 || data[i + 2] > 0x40)
            ++painted;
    std::free(reply);
    return length > 0 ? double(painted) / (length / 4) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.Initialize();
    auto* wait = new TfmWaitCameraAction(Application);
    wait->lbText->SetCaption("Открываем соединение с камерой. Это займет не более 5 секунд.");
    wait->Show();
    wait->Repaint();
    // The long work: no message is processed from here on.
    usleep(300 * 1000);
    const QRect r = wait->Widget()->geometry();
    const double share = PaintedShare(r.center().x(), r.center().y(), 40);
    delete wait;
    if (share < 0)
        return 1;
    return share > 0.5 ? 0 : 3;
}
