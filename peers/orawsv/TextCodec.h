#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small text helpers of the emulator: code pages, XML text, hexadecimal and Base64.
namespace orawsv {

std::string Trim(std::string_view text);
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Converts text between two character sets known to iconv; a character the target cannot hold becomes "?".
// Throws std::runtime_error when the conversion cannot be opened.
std::string ConvertEncoding(std::string_view text, const char* from, const char* to);

// Valid UTF-8 that XML 1.0 can carry: broken sequences and forbidden characters become U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Character data for an element: &, <, > as entities, CR as a reference so that it survives parsing.
std::string XmlEscape(std::string_view text);

// The element name of a result column: upper case, characters that no XML name may hold as _xHHHH_.
std::string XmlNameOfColumn(std::string_view column);

std::string HexUpper(const unsigned char* data, std::size_t size);
// Decodes hexadecimal digits of either case; an odd count takes a leading zero. False on any other character.
bool DecodeHex(std::string_view hex, std::string& bytes);

std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& bytes);

// Unicode case mapping for the letters a Russian database holds: Latin, Latin-1 and Cyrillic.
std::string UpperUtf8(std::string_view text);
std::string LowerUtf8(std::string_view text);

}  // namespace orawsv
