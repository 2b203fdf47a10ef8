/*
 * Builds a borderless wait window from a drawn background picture and two transparent labels, and
 * draws that picture for other windows too. The constructor sets up the form and its controls;
 * callers then change the labels, with SetProgressText painting its line without waiting for the
 * message loop. Closing the window frees it, and the destructor then clears the global pointer if
 * it still refers to this window.
 */
#include "FormSplash.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

TfmSplash* fmSplash = nullptr;

TfmSplash::TfmSplash(TComponent* owner) : TForm(owner)
{
    SetName("fmSplash");
    SetCaption("fmSplash");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poDesktopCenter);
    SetClientWidth(450);
    SetClientHeight(274);
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetAlign(alClient);
    Image1->SetCenter(true);
    // The picture has the size of the client area set above, so it covers the window exactly. A
    // change to one size needs the other changed too.
    Image1->SetPicture(DrawSplashPicture(450, 274, TSplashSign::None));

    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -19;
    // The form is both owner and parent of each label, so the labels are destroyed with it and the
    // returned pointers must not outlive it.
    auto makeLabel = [&](const char* name, int left, int top, int width, int height) {
        auto* label = new TLabel(this);
        label->SetName(name);
        label->SetParent(this);
        label->SetBounds(left, top, width, height);
        label->SetAlignment(taCenter);
        label->SetWordWrap(true);
        label->SetTransparent(true);
        label->SetFont(font);
        return label;
    };
    lbText = makeLabel("lbText", 24, 168, 409, 98);
    lbProgress = makeLabel("lbProgress", 48, 66, 361, 79);
}

TfmSplash::~TfmSplash()
{
    // Another splash window, or a derived one, may be going while the global points elsewhere;
    // that pointer must stay.
    if (fmSplash == this)
        fmSplash = nullptr;
}

void TfmSplash::SetProgressText(const std::string& text)
{
    lbProgress->SetCaption(text);
    // Only the progress line changed: it is painted at once, not the whole window twice
    // with the message loop in between, which cost a fill of a template a quarter of its time.
    lbProgress->Repaint();
}

void TfmSplash::FormClose(TObject*, TCloseAction& action) { action = caFree; }

QImage DrawSplashPicture(int width, int height, TSplashSign sign)
{
    // A new QImage holds undefined pixels, so the gradient fill below has to cover the whole area
    // before anything else is drawn.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient field(0, 0, 0, height);
    field.setColorAt(0, QColor(0xF4, 0xF8, 0xFC));
    field.setColorAt(1, QColor(0xDC, 0xE8, 0xF4));
    p.fillRect(image.rect(), field);

    const bool aside = sign == TSplashSign::DocumentAside;
    const int band = aside ? 68 : 52;
    // The gradient runs along the band: from (0,0) to (width,0) for the top band, from (0,0) to
    // (0,height) for the side band.
    QLinearGradient bandFill(0, 0, aside ? 0 : width, aside ? height : 0);
    bandFill.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    bandFill.setColorAt(1, QColor(0x3A, 0x7B, 0xC8));
    if (aside) {
        p.fillRect(0, 0, band, height, bandFill);
    } else {
        p.fillRect(0, 0, width, band, bandFill);
        QFont title("DejaVu Sans");
        title.setPixelSize(24);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRect(18, 0, width - 36, band), Qt::AlignVCenter | Qt::AlignLeft, "Pelorin");
    }

    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the frame inside the
    // image: at width 450 it covers 0 to 2 and 448 to 450.
    p.drawRect(QRectF(1, 1, width - 2, height - 2));

    // The 54 by 36 sign is centred across its band: 7 + 54 + 7 = 68 at the side, 8 + 36 + 8 = 52
    // at the top.
    const QRectF corner = aside ? QRectF(7, 16, 54, 36) : QRectF(width - 70, 8, 54, 36);
    p.setPen(QPen(Qt::white, 2));
    if (sign == TSplashSign::Camera) {
        QPainterPath body;
        // The body starts 6 lower to leave room for the small box above it, which ends at 1 + 5 =
        // 6. The lens moves down by 3 to stay in the middle of the shortened body.
        body.addRoundedRect(corner.adjusted(0, 6, 0, 0), 5, 5);
        p.drawPath(body);
        p.drawRect(QRectF(corner.left() + 8, corner.top() + 1, 12, 5));
        p.drawEllipse(corner.center() + QPointF(0, 3), 10, 10);
        p.drawEllipse(corner.center() + QPointF(0, 3), 4, 4);
    } else if (sign == TSplashSign::Document || aside) {
        QRectF page(corner.center().x() - 13, corner.top(), 26, 36);
        p.drawRect(page);
        for (int i = 1; i <= 4; ++i)
            p.drawLine(QPointF(page.left() + 5, page.top() + 7 * i), QPointF(page.right() - 5, page.top() + 7 * i));
    }
    return image;
}
