#include "about2.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "Desktop.h"
#include "classFileVersionInfo.h"
#include "classFormFiles.h"

TAboutBox* AboutBox = nullptr;

namespace {

QImage DrawAboutPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    g.setColorAt(1, QColor(0x5B, 0x9B, 0xE0));
    p.fillRect(image.rect(), g);

    // A campus card with a portrait and a chip.
    QRectF card(22, 70, width - 44, (width - 44) * 0.63);
    QPainterPath shape;
    shape.addRoundedRect(card, 8, 8);
    p.fillPath(shape, QColor(0xF7, 0xFA, 0xFD));
    p.setPen(QPen(QColor(0x12, 0x33, 0x5E), 1.5));
    p.drawPath(shape);
    QRectF photo(card.left() + 10, card.top() + 12, card.height() * 0.45, card.height() * 0.6);
    p.fillRect(photo, QColor(0xC9, 0xD8, 0xEA));
    p.setBrush(QColor(0x7D, 0x9C, 0xC2));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(photo.center().x(), photo.top() + photo.height() * 0.38), photo.width() * 0.22,
                  photo.width() * 0.22);
    p.drawChord(QRectF(photo.left() + 4, photo.top() + photo.height() * 0.62, photo.width() - 8,
                       photo.height() * 0.7),
                0, 180 * 16);
    p.setBrush(QColor(0xD8, 0xB2, 0x4C));
    p.drawRoundedRect(QRectF(card.right() - 34, card.top() + 14, 22, 17), 3, 3);
    p.setBrush(QColor(0x9F, 0xB4, 0xCF));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(photo.right() + 10, card.top() + 44 + i * 11, card.right() - photo.right() - 22 - i * 14, 5));

    QFont f("DejaVu Sans");
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, card.bottom() + 20, width, 30), Qt::AlignHCenter, "Pelorin");
    return image;
}

TLabel* MakeLabel(TAboutBox* owner, const char* name, int top, const std::string& caption)
{
    auto* label = new TLabel(owner);
    label->SetName(name);
    label->SetParent(owner);
    label->SetBounds(182, top, 164, 18);
    label->SetCaption(caption);
    return label;
}

} // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    SetName("AboutBox");
    SetCaption("О программе");
    SetBorderStyle(bsDialog);
    SetClientWidth(354);
    SetClientHeight(253);
    SetPosition(poMainFormCenter);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetWidth(170);
    Image1->SetParent(this);
    Image1->SetAlign(alLeft);
    Image1->SetStretch(true);
    Image1->SetPicture(DrawAboutPicture(170, 253));

    Label1 = MakeLabel(this, "Label1", 10, "Pelorin");
    TFont title = Label1->Font();
    title.Height = -18;
    title.Style = fsBold;
    Label1->SetFont(title);
    Label1->SetHeight(24);
    Label4 = MakeLabel(this, "Label4", 38, "");
    Label4->SetWordWrap(true);
    Label4->SetHeight(34);
    Version = MakeLabel(this, "Version", 76, "");
    Label5 = MakeLabel(this, "Label5", 110, "Команда Pelorin");
    Label3 = MakeLabel(this, "Label3", 128, "Служба поддержки");
    Label2 = MakeLabel(this, "Label2", 146, "Тел.: +7 000 000-00-00");
    lbURL = MakeLabel(this, "lbURL", 170, "https://pelorin.example/");
    lbURL->SetCursor(crHandPoint);
    TFont link = lbURL->Font();
    link.Color = clBlue;
    link.Style = fsUnderline;
    lbURL->SetFont(link);
    // A double click begins with a click, so the click alone opens the address:
    // a double click opens it once.
    lbURL->OnClick = [this](TObject* sender) { lbURLDblClick(sender); };

    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(268, 218, 75, 25);
    Button1->SetCaption("ОК");
    Button1->ModalResult = mrOk;

    // Outside the visible client area: it only makes Enter and Escape close the box.
    OKButton = new TButton(this);
    OKButton->SetName("OKButton");
    OKButton->SetParent(this);
    OKButton->SetBounds(400, 300, 75, 25);
    OKButton->SetCaption("OK");
    OKButton->ModalResult = mrOk;
    OKButton->SetDefault(true);
    OKButton->Cancel = true;

    Version->SetCaption("Версия " + TFileVersionInfo(Application).GetValue("FileVersion"));
    std::string path, edition;
    SearchFormFiles(path, edition, "About", nullptr);
    Label4->SetCaption(edition);
    FitEditionLine();
    SetActiveControl(Button1);
}

void TAboutBox::FitEditionLine()
{
    const int needed = Label4->Widget()->heightForWidth(Label4->Width());
    const int shift = needed - Label4->Height();
    if (shift <= 0)
        return;
    Label4->SetHeight(needed);
    for (TControl* below : std::initializer_list<TControl*>{Version, Label5, Label3, Label2, lbURL})
        below->SetTop(below->Top() + shift);
    // A long edition makes the box taller rather than the lines overlap the button.
    const int overflow = lbURL->Top() + lbURL->Height() + 8 - Button1->Top();
    if (overflow > 0) {
        SetClientHeight(ClientHeight() + overflow);
        Button1->SetTop(Button1->Top() + overflow);
    }
}

void TAboutBox::lbURLDblClick(TObject*) { ShellOpen(lbURL->Caption()); }
