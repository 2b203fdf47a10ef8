/*
 * Turns font and colour values into their Qt forms; ToQFont gets its face through MapFontName.
 */
#include "Graphics.h"

#include <QColor>
#include <QFont>

#include "SysUtils.h"

std::string MapFontName(const std::string& name)
{
    for (const char* mono : {"Courier New", "Courier", "Lucida Console"})
        if (SameText(name, mono))
            return "DejaVu Sans Mono";
    // Tahoma, MS Sans Serif, Arial and the rest: a sans-serif face with Cyrillic.
    return "DejaVu Sans";
}

QFont ToQFont(const TFont& font, const QFont& base)
{
    QFont f(base);
    f.setFamily(QString::fromStdString(MapFontName(font.Name)));
    // Height 0 keeps the size of base; the sign is dropped, so -13 and 13 both give 13 pixels.
    if (font.Height != 0)
        f.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}

// Red is the low byte: 0x800000 gives (0, 0, 128). The top byte is ignored.
QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
