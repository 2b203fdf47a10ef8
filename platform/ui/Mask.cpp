/*
 * Turns an edit mask into Qt's input-mask notation and reads the masked text back from the line
 * edit. SetEditMask stores the mask and hands the converted form to the widget. EditText later
 * takes what the widget displays, and Text builds on it by turning the blank characters into
 * spaces.
 */
#include "Mask.h"

#include <QLineEdit>

#include "SysUtils.h"
#include "Widgets.h"

std::string ToQtInputMask(const std::string& editMask)
{
    // The original's mask is "characters;keep literals;blank character".
    std::string body = editMask;
    std::string blank = "_";
    size_t semi = body.find(';');
    if (semi != std::string::npos) {
        // "99/99/9999;1;#" leaves "1;#" here, of which only "#" is used, and the result is
        // "00.00.0000;#". The middle field is skipped, and without a third one the blank stays
        // "_".
        std::string rest = body.substr(semi + 1);
        body = body.substr(0, semi);
        size_t second = rest.find(';');
        if (second != std::string::npos && second + 1 < rest.size())
            blank = rest.substr(second + 1, 1);
    }
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        switch (c) {
        case '0': out += '9'; break; // a digit that must be typed
        case '9': out += '0'; break; // a digit that may be left out
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '#': out += '#'; break;
        case '>': case '<': out += c; break;
        case '/': out += '.'; break; // the Russian date separator
        case '\\':
            // The escaped character is copied with its backslash and stepped over, so it is not
            // read as a code; a lone backslash at the end is dropped.
            if (i + 1 < body.size())
                out += std::string("\\") + body[++i];
            break;
        default:
            // Characters Qt reads as mask codes stand here for themselves.
            if (std::string("AaNnXx90Dd#HhBb><!\\").find(c) != std::string::npos)
                out += '\\';
            out += c;
        }
    }
    return out + ";" + blank;
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner, new EditWidget) {}

namespace {
char BlankOf(const std::string& editMask)
{
    const std::string qt = ToQtInputMask(editMask);
    return qt.size() >= 2 && qt[qt.size() - 2] == ';' ? qt.back() : '_';
}
}

std::string TMaskEdit::EditText() const
{
    // displayText keeps the unfilled places, which QLineEdit::text() would leave out under a mask.
    return static_cast<QLineEdit*>(Widget())->displayText().toStdString();
}

std::string TMaskEdit::Text() const
{
    if (editMask_.empty())
        return TCustomEdit::Text();
    std::string text = EditText();
    const char blank = BlankOf(editMask_);
    for (char& c : text)
        if (c == blank)
            c = ' ';
    return text;
}

void TMaskEdit::SetEditMask(const std::string& mask)
{
    editMask_ = mask;
    // No mask has to be passed as an empty string, since ToQtInputMask would return ";_" for it.
    static_cast<QLineEdit*>(Widget())->setInputMask(mask.empty() ? QString() : QString::fromStdString(ToQtInputMask(mask)));
}
