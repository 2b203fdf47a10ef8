#pragma once
// What a canvas tells of texts and colours: the width of a text in a font, colours
// by their names, and the background colour of a control.

#include <string>

#include "Controls.h"

constexpr TColor clOlive = 0x008080, clPurple = 0x800080, clTeal = 0x808000, clSilver = 0xC0C0C0,
                 clLime = 0x00FF00, clYellow = 0x00FFFF, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0,
                 clBtnFace = 0xF0F0F0, clWindow = 0xFFFFFF, clWindowText = 0x000000;

// The width in pixels of a text in a font, as a canvas of that font measures it.
int TextWidth(const TFont& font, const std::string& text);

// A colour's name ("clRed"), "$" and hexadecimal digits in blue-green-red order, or a
// decimal number; false when the text is none of them.
bool IdentToColor(const std::string& text, TColor& color);
// The same, raising EConvertError for a text that is no colour.
TColor StringToColor(const std::string& text);

// The colour the control fills its background with; clDefault gives back the style's.
void SetControlColor(TControl* control, TColor color);
TColor ControlColor(const TControl* control);
