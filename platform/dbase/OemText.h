#pragma once
// Texts of the OEM code page (CP866), in which the classifier tables keep their texts.

#include <string>
#include <string_view>

// A copy of an OEM text in the program's code page (UTF-8); every byte has a character.
std::string OemToAnsiText(std::string_view oem);

// A copy of a text in the OEM code page; false when a character has no place there
// (or the text is no valid UTF-8), and then out holds "?" for each such character.
bool AnsiToOemText(std::string_view text, std::string& out);
std::string AnsiToOemText(std::string_view text);
