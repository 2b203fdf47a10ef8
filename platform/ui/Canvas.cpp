/*
 * Measures text, turns colour texts into values and sets a control's background through its Qt
 * widget. StringToColor adds an exception to IdentToColor's yes-or-no answer. SetControlColor
 * stores the colour in a dynamic property of the widget, and ControlColor reads it from there, so
 * the palette is never asked.
 */
#include "Canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <cctype>
#include <cstdlib>

#include "SysUtils.h"

int TextWidth(const TFont& font, const std::string& text)
{
    return QFontMetrics(ToQFont(font, QApplication::font())).horizontalAdvance(QString::fromStdString(text));
}

namespace {
struct TColorName {
    const char* name;
    TColor color;
};
// Two names may share a value: clLtGray is clSilver and clDkGray is clGray.
const TColorName ColorNames[] = {
    {"clBlack", clBlack},     {"clMaroon", clMaroon},   {"clGreen", clGreen},
    {"clOlive", clOlive},     {"clNavy", clNavy},       {"clPurple", clPurple},
    {"clTeal", clTeal},       {"clGray", clGray},       {"clSilver", clSilver},
    {"clRed", clRed},         {"clLime", clLime},       {"clYellow", clYellow},
    {"clBlue", clBlue},       {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
    {"clWhite", clWhite},     {"clLtGray", clSilver},   {"clDkGray", clGray},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clBtnFace", clBtnFace}, {"clWindow", clWindow},
    {"clWindowText", clWindowText}, {"clDefault", clDefault},
};
const char* const ColorProperty = "pelorin.color";
}

// On false, color is left untouched. Names are compared with the text as given, numbers after
// trimming.
bool IdentToColor(const std::string& text, TColor& color)
{
    for (const TColorName& n : ColorNames)
        if (SameText(text, n.name)) {
            color = n.color;
            return true;
        }
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    const bool hex = t[0] == '$';
    const std::string digits = hex ? t.substr(1) : (t[0] == '-' ? t.substr(1) : t);
    // Rejects a lone "$" or "-", and more than 8 hexadecimal or 10 decimal digits.
    if (digits.empty() || digits.size() > (hex ? 8 : 10))
        return false;
    // strtoll stops at the first bad character and would read "12ab" as 12, so each digit is
    // checked first. The cast keeps bytes above 127 from reaching isdigit as negative values.
    for (char c : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    // Only the "$" is skipped, so a minus sign still counts. "$0000FF" gives 255, which is red in
    // blue-green-red order.
    color = TColor(std::strtoll(t.c_str() + (hex ? 1 : 0), nullptr, hex ? 16 : 10));
    return true;
}

TColor StringToColor(const std::string& text)
{
    TColor color = clDefault;
    if (!IdentToColor(text, color))
        throw EConvertError("'" + text + "' is not a valid color");
    return color;
}

void SetControlColor(TControl* control, TColor color)
{
    QWidget* w = control ? control->Widget() : nullptr;
    if (!w)
        return;
    w->setProperty(ColorProperty, qulonglong(color));
    QPalette p = w->palette();
    if (color == clDefault) {
        // The application's window colour replaces the earlier one, and the widget stops filling
        // its own background.
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        w->setAutoFillBackground(false);
    } else {
        p.setColor(QPalette::Window, ToQColor(color));
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

TColor ControlColor(const TControl* control)
{
    QWidget* w = control ? control->Widget() : nullptr;
    // A control that was never given a colour has no such property and answers clDefault.
    if (!w || !w->property(ColorProperty).isValid())
        return clDefault;
    return TColor(w->property(ColorProperty).toULongLong());
}
