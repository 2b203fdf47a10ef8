/*
 * Reports the display size from the metrics put in if there are some, else from Qt's primary
 * screen, else as 1024 by 768, and works out missing millimetres at 96 dots per inch.
 */
#include "Display.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
std::optional<TDisplayMetrics> injected;
}

void SetDisplayMetrics(std::optional<TDisplayMetrics> metrics) { injected = metrics; }

TDisplayMetrics DisplayMetrics()
{
    if (injected)
        return *injected;
    TDisplayMetrics m{1024, 768, 0, 0};
    if (QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        m.HorzRes = pixels.width();
        m.VertRes = pixels.height();
        m.HorzSize = int(std::lround(screen->physicalSize().width()));
        m.VertSize = int(std::lround(screen->physicalSize().height()));
    }
    constexpr double mmPerPixelAt96Dpi = 25.4 / 96;
    // 1024 pixels with no physical width give 1024 * 25.4 / 96 = 270.9, so 271 mm.
    if (m.HorzSize <= 0)
        m.HorzSize = int(std::lround(m.HorzRes * mmPerPixelAt96Dpi));
    if (m.VertSize <= 0)
        m.VertSize = int(std::lround(m.VertRes * mmPerPixelAt96Dpi));
    return m;
}

int PixelsPerMm(int pixels, int millimetres)
{
    if (millimetres <= 0 || pixels <= 0)
        return 1;
    // The division drops the fraction: 1024 pixels over 271 mm give 3.
    return std::max(1, pixels / millimetres);
}
