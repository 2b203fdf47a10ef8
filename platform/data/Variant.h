#pragma once
// A value of any kind a dataset holds: Unassigned, Null, a 64-bit integer, a double,
// a text (UTF-8), a byte string (a BLOB's bytes) or a date-time.

#include <cstdint>
#include <string>
#include <variant>

#include "DateTime.h"

class Variant {
public:
    enum TKind { vkEmpty, vkNull, vkInteger, vkDouble, vkString, vkBytes, vkDateTime };

    Variant() = default; // Unassigned
    Variant(int value) : v_(int64_t(value)) {}
    Variant(int64_t value) : v_(value) {}
    Variant(double value) : v_(value) {}
    Variant(std::string text) : v_(std::move(text)) {}
    Variant(const char* text) : v_(std::string(text)) {}
    static Variant Null();
    static Variant FromBytes(std::string bytes);
    static Variant FromDateTime(TDateTime value);

    // In place: a text or byte string already held keeps its storage.
    void AssignText(const char* text, size_t length);
    void AssignBytes(const char* bytes, size_t length);

    TKind Kind() const { return TKind(v_.index()); }
    bool IsEmpty() const { return Kind() == vkEmpty; }
    bool IsNull() const { return Kind() == vkNull; }
    bool IsNullOrEmpty() const { return Kind() <= vkNull; }

    // Conversions; Unassigned and Null give 0 or the empty text, and a text that
    // holds no number raises EConvertError.
    std::string AsString() const;    // a byte string gives its bytes
    int64_t AsInt64() const;
    int AsInteger() const;           // raises EConvertError outside 32 bits
    double AsDouble() const;
    TDateTime AsDateTime() const;

    // Equal kinds compare their values; numbers compare as numbers, also with a text that
    // holds one; Unassigned and Null equal only themselves.
    bool operator==(const Variant& other) const;

private:
    struct TNull {
        bool operator==(const TNull&) const = default;
    };
    struct TBytes {
        std::string bytes;
        bool operator==(const TBytes&) const = default;
    };
    struct TDate {
        TDateTime value;
        bool operator==(const TDate&) const = default;
    };
    std::variant<std::monostate, TNull, int64_t, double, std::string, TBytes, TDate> v_;
};

inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
