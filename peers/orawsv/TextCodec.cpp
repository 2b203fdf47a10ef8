/*
 * Converts text between character sets and turns strings or bytes into the forms that XML,
 * hexadecimal and Base64 need. UTF-8 work rests on one pair: NextCodePoint checks and decodes a
 * character, AppendUtf8 writes one back, and the case mapping and sanitizing loops run text
 * through both. Column names use the decoder alone and copy or escape what it read. Conversion
 * between other character sets goes through iconv, Base64 through OpenSSL. The functions share no
 * changing state, so each call depends only on its arguments.
 */
#include "TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include <iconv.h>
#include <openssl/evp.h>

namespace orawsv {
namespace {

// Compares plain characters instead of asking the locale, so bytes of 0x80 and above, as in
// multibyte UTF-8 characters, never count as space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the UTF-8 sequence that starts with this byte, 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead)
{
  // F5 to FF would encode values beyond U+10FFFF, so they start no sequence.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes; both
  // fall through to 1.
  if (lead >= 0xC2) return 2;
  return 1;
}

// Decodes one code point at i and moves i past it; false (i moved by one byte) for a broken sequence.
bool NextCodePoint(std::string_view s, std::size_t& i, char32_t& cp)
{
  // The caller must keep i below s.size(), since the lead byte is read without a check.
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    cp = lead;
    ++i;
    return true;
  }
  const std::size_t length = SequenceLength(lead);
  // For a byte of 0x80 or more, length 1 means that it cannot start a sequence. The second test
  // catches a sequence cut off by the end of the text.
  if (length == 1 || i + length > s.size()) {
    ++i;
    return false;
  }
  // Keeps only the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three, 0x07
  // for four. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the
  // third.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Smallest value that needs each length, indexed by length. E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong; surrogates and values above U+10FFFF are refused with it.
  static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return false;
  }
  cp = value;
  i += length;
  return true;
}

// The inverse of NextCodePoint. It does not check cp, so callers pass decoded or mapped
// characters, or U+FFFD.
void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsXmlChar(char32_t cp)
{
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// A narrower set than XML itself permits: the colon, the signs U+00D7 and U+00F7 and everything
// from U+D800 up are left out, so XmlNameOfColumn writes those as escapes.
bool IsNameLetter(char32_t cp)
{
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_') return true;
  return cp >= 0xC0 && cp != 0xD7 && cp != 0xF7 && cp < 0xD800;
}

bool IsNameChar(char32_t cp) { return IsNameLetter(cp) || (cp >= '0' && cp <= '9') || cp == '-' || cp == '.'; }

bool InPairRange(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

char32_t UpperOf(char32_t cp)
{
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
  // The upper form of U+00FF lies outside Latin-1, so the fixed distance of 32 does not apply.
  if (cp == 0xFF) return 0x178;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 32;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 80;
  // In these ranges upper and lower forms are neighbours, the even one upper: U+0491 gives U+0490.
  // U+0139 to U+0148 are left out because there the odd one is upper.
  if ((InPairRange(cp, 0x100, 0x137) || InPairRange(cp, 0x14A, 0x177) || InPairRange(cp, 0x460, 0x481) ||
       InPairRange(cp, 0x48A, 0x4BF)) && (cp & 1) != 0)
    return cp - 1;
  return cp;
}

char32_t LowerOf(char32_t cp)
{
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  if ((InPairRange(cp, 0x100, 0x137) || InPairRange(cp, 0x14A, 0x177) || InPairRange(cp, 0x460, 0x481) ||
       InPairRange(cp, 0x48A, 0x4BF)) && (cp & 1) == 0)
    return cp + 1;
  return cp;
}

// Maps each valid character and copies broken bytes unchanged, so malformed input loses nothing.
template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    char32_t cp = 0;
    if (NextCodePoint(text, i, cp))
      AppendUtf8(out, map(cp));
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

struct IconvCloser {
  void operator()(std::remove_pointer_t<iconv_t>* cd) const { iconv_close(cd); }
};

}  // namespace

std::string Trim(std::string_view text)
{
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string UpperAscii(std::string_view text)
{
  std::string out(text);
  for (char& c : out) c = ToUpperAscii(c);
  return out;
}

// Folds only ASCII letters; Cyrillic letters that differ in case compare as different.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string ConvertEncoding(std::string_view text, const char* from, const char* to)
{
  // iconv_open takes the target first, the reverse of this function's own parameter order.
  iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("cannot convert from ") + from + " to " + to);
  std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(raw);
  const bool fromUtf8 = EqualsNoCase(from, "UTF-8");

  // Only a first guess at the size; the loops below double the buffer whenever iconv reports
  // E2BIG.
  std::string out(text.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  std::size_t used = 0;
  auto grow = [&] { out.resize(out.size() * 2); };
  while (inLeft > 0) {
    // Output pointers are worked out anew on each pass, because grow may move the buffer; only the
    // offset in used stays valid.
    char* o = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(cd.get(), &in, &inLeft, &o, &outLeft);
    used = static_cast<std::size_t>(o - out.data());
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) break;
    // iconv stops at the character it cannot convert. From UTF-8 the whole sequence is skipped, so
    // a three-byte character missing in the target gives one question mark, not three.
    std::size_t skip = fromUtf8 ? SequenceLength(static_cast<unsigned char>(*in)) : 1;
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    if (used == out.size()) grow();
    out[used++] = '?';
  }
  // A call without input makes iconv write what it still holds, such as the closing shift sequence
  // of a stateful character set.
  for (;;) {
    char* o = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(cd.get(), nullptr, nullptr, &o, &outLeft);
    used = static_cast<std::size_t>(o - out.data());
    if (result == static_cast<std::size_t>(-1) && errno == E2BIG) {
      grow();
      continue;
    }
    break;
  }
  out.resize(used);
  return out;
}

// Every broken byte gives its own U+FFFD, as the decoder moves on by one byte: a trailing E2 82
// becomes two of them.
std::string SanitizeUtf8(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    if (NextCodePoint(text, i, cp) && IsXmlChar(cp))
      AppendUtf8(out, cp);
    else
      AppendUtf8(out, 0xFFFD);
  }
  return out;
}

// Working byte by byte is enough for UTF-8, since no byte of a multibyte character equals an ASCII
// one. The double quote is escaped too.
std::string XmlEscape(std::string_view text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmlNameOfColumn(std::string_view column)
{
  const std::string upper = UpperAscii(column);
  if (upper.empty()) return "_";
  std::string out;
  std::size_t i = 0;
  bool first = true;
  while (i < upper.size()) {
    const std::size_t start = i;
    char32_t cp = 0;
    const bool valid = NextCodePoint(upper, i, cp);
    // An underscore before X would look like the start of an escape, so it is escaped itself: A_X
    // becomes A_x005F_X. Testing the capital letter is enough because the name is already in upper
    // case.
    const bool escapeUnderscore = cp == '_' && i < upper.size() && upper[i] == 'X';
    // Digits, hyphen and dot may not come first: 1ST becomes _x0031_ST, while T1 stays as it is.
    if (valid && !escapeUnderscore && (first ? IsNameLetter(cp) : IsNameChar(cp))) {
      out.append(upper, start, i - start);
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "_x%04X_", valid ? static_cast<unsigned>(cp) : 0xFFFDu);
      out += buffer;
    }
    first = false;
  }
  return out;
}

std::string HexUpper(const unsigned char* data, std::size_t size)
{
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[data[i] >> 4];
    out[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  return out;
}

// An empty input succeeds with no bytes. After a false return, bytes may hold the part decoded so
// far.
bool DecodeHex(std::string_view hex, std::string& bytes)
{
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bytes.clear();
  bytes.reserve(hex.size() / 2 + 1);
  std::size_t i = 0;
  // The first digit of an odd count becomes a byte of its own: ABC gives 0A BC.
  if (hex.size() % 2 != 0) {
    const int low = digit(hex[0]);
    if (low < 0) return false;
    bytes += static_cast<char>(low);
    i = 1;
  }
  for (; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>((high << 4) | low);
  }
  return true;
}

std::string Base64Encode(std::string_view bytes)
{
  // Four characters for every three bytes begun, plus one for the terminating zero that
  // EVP_EncodeBlock writes. The returned length excludes that zero, so resize drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes)
{
  const std::string compact = Trim(text);
  // Whole groups of four are required, which also makes the look at the last two characters below
  // valid. Text above 1048576 characters is refused.
  if (compact.empty() || compact.size() % 4 != 0 || compact.size() > (1u << 20)) return false;
  bytes.assign(compact.size() / 4 * 3 + 1, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(compact.data()), static_cast<int>(compact.size()));
  if (length < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: QQ== yields length 3, and taking off two leaves
  // the single byte A.
  std::size_t padding = 0;
  if (compact.back() == '=') ++padding;
  if (compact[compact.size() - 2] == '=') ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return true;
}

std::string UpperUtf8(std::string_view text) { return MapCase(text, UpperOf); }

std::string LowerUtf8(std::string_view text) { return MapCase(text, LowerOf); }

}  // namespace orawsv
