#include "Pictures.h"

#include <QImage>
#include <QPainter>

#include "Controls.h"

QImage DrawHelpIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x4E, 0x8C));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, "?");
    return image;
}

void SetLinkColour(TLabel* link, bool hovered)
{
    constexpr TColor clPurple = 0x800080;
    TFont f = link->Font();
    f.Color = hovered ? clPurple : clBlue;
    link->SetFont(f);
}
