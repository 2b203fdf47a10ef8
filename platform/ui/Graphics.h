#pragma once
// Colours and fonts in the original framework's terms.

#include <cstdint>
#include <string>

class QFont;
class QColor;

// 0x00BBGGRR, as the original framework keeps colours.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clNavy = 0x800000,
                 clRed = 0x0000FF, clBlue = 0xFF0000, clWhite = 0xFFFFFF, clGray = 0x808080,
                 clDefault = 0x20000000;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name = "Tahoma";
    // Character height in pixels; 0 keeps the application's size.
    int Height = 0;
    unsigned Style = 0;
    TColor Color = clDefault;
};

// The Debian font that stands in for a font name of the original desktop.
std::string MapFontName(const std::string& name);
QFont ToQFont(const TFont& font, const QFont& base);
QColor ToQColor(TColor color);
