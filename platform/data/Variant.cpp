/*
 * Converts a tagged value between text, numbers, bytes and dates, and compares values across
 * kinds. The kind is the index of the alternative held in v_, and each conversion switches on it,
 * so the order of the alternatives must match TKind. AsInteger builds on AsInt64 and AsDateTime on
 * AsDouble, which gives them the same rules for null and for text. Conversions raise EConvertError
 * on text that holds no number, whereas comparison treats such text as unequal to a number.
 */
#include "Variant.h"

#include <climits>
#include <cmath>

#include "SysUtils.h"

namespace {
bool TryStrToInt64(const std::string& text, int64_t& value)
{
    // Turns the exception into a result so that AsInt64 can go on to try the text as a floating
    // point number. Other exceptions pass through.
    try {
        value = StrToInt64(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string DateTimeText(TDateTime value)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    std::string text = Format("%02d.%02d.%04d", d, m, y);
    // Midnight is left out: 2.0 gives "01.01.1900", and 1.5 gives "31.12.1899 12:00:00".
    if (h || n || s || ms)
        text += Format(" %d:%02d:%02d", h, n, s);
    return text;
}

double TextNumber(const std::string& text)
{
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}
}

Variant Variant::Null()
{
    Variant v;
    // A default Variant is Unassigned, so Null has to be set explicitly.
    v.v_ = TNull{};
    return v;
}

Variant Variant::FromBytes(std::string bytes)
{
    Variant v;
    v.v_ = TBytes{std::move(bytes)};
    return v;
}

Variant Variant::FromDateTime(TDateTime value)
{
    Variant v;
    v.v_ = TDate{value};
    return v;
}

void Variant::AssignText(const char* text, size_t length)
{
    // Reuses the string already held, which spares an allocation when the same Variant is filled
    // again and again with short enough texts. The length is explicit, so zero bytes are kept.
    if (auto* s = std::get_if<std::string>(&v_))
        s->assign(text, length);
    else
        v_.emplace<std::string>(text, length);
}

void Variant::AssignBytes(const char* bytes, size_t length)
{
    if (auto* b = std::get_if<TBytes>(&v_))
        b->bytes.assign(bytes, length);
    else
        v_ = TBytes{std::string(bytes, length)};
}

std::string Variant::AsString() const
{
    switch (Kind()) {
    case vkInteger: return IntToStr(std::get<int64_t>(v_));
    case vkDouble: return FloatToStr(std::get<double>(v_));
    case vkString: return std::get<std::string>(v_);
    case vkBytes: return std::get<TBytes>(v_).bytes;
    case vkDateTime: return DateTimeText(std::get<TDate>(v_).value);
    default: return {};
    }
}

int64_t Variant::AsInt64() const
{
    switch (Kind()) {
    case vkInteger: return std::get<int64_t>(v_);
    case vkString:
    case vkBytes: {
        const std::string text = AsString();
        int64_t v;
        double d;
        // The integer reading comes first because a double holds whole numbers exactly just up to
        // 2^53; longer digit strings would lose their last digits.
        if (TryStrToInt64(Trim(text), v))
            return v;
        if (!TryStrToFloat(text, d))
            throw EConvertError("'" + text + "' is not a valid integer value");
        // The bound lies a little below 2^63, about 9.223e18, so llround cannot overflow. Writing
        // the test as a negation also rejects NaN, which fails every comparison.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            throw EConvertError("'" + text + "' is out of the integer range");
        return std::llround(d);
    }
    case vkDouble:
    case vkDateTime: {
        const double d = AsDouble();
        if (!(d >= -9.2e18 && d <= 9.2e18))
            throw EConvertError(FloatToStr(d) + " is out of the integer range");
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. A date-time is rounded the
        // same way, so 1.75 gives day 2.
        return std::llround(d);
    }
    default: return 0;
    }
}

int Variant::AsInteger() const
{
    const int64_t v = AsInt64();
    // The range is checked before narrowing: 2147483648 raises instead of wrapping to a negative
    // number.
    if (v < INT_MIN || v > INT_MAX)
        throw EConvertError(IntToStr(v) + " is out of the 32-bit integer range");
    return int(v);
}

double Variant::AsDouble() const
{
    switch (Kind()) {
    case vkInteger: return double(std::get<int64_t>(v_));
    case vkDouble: return std::get<double>(v_);
    case vkDateTime: return std::get<TDate>(v_).value;
    case vkString:
    case vkBytes: return TextNumber(AsString());
    default: return 0;
    }
}

TDateTime Variant::AsDateTime() const { return AsDouble(); }

bool Variant::operator==(const Variant& other) const
{
    // Equal kinds compare directly, so two integers are compared in full 64 bits and the texts "1"
    // and "1.0" differ.
    if (Kind() == other.Kind())
        return v_ == other.v_;
    auto numeric = [](TKind k) { return k == vkInteger || k == vkDouble || k == vkDateTime; };
    auto textual = [](TKind k) { return k == vkString || k == vkBytes; };
    // Different numeric kinds meet as doubles, so integer 2 equals both 2.0 and the date-time 2.
    if (numeric(Kind()) && numeric(other.Kind()))
        return AsDouble() == other.AsDouble();
    if (textual(Kind()) && textual(other.Kind()))
        return AsString() == other.AsString();
    if ((numeric(Kind()) && textual(other.Kind())) || (textual(Kind()) && numeric(other.Kind()))) {
        double a, b;
        const Variant& text = textual(Kind()) ? *this : other;
        const Variant& number = textual(Kind()) ? other : *this;
        // Tried without raising: the integer 5 equals the text "5" and is simply unequal to "abc".
        if (!TryStrToFloat(text.AsString(), a))
            return false;
        b = number.AsDouble();
        return a == b;
    }
    // Reached when one side is Null or Unassigned and the other is of a different kind; Null does
    // not equal Unassigned, nor 0, nor the empty text.
    return false;
}
