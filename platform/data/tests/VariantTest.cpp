/*
 * Checks how a Variant converts to text and numbers and how two of them compare. Conversions that
 * make no sense must raise EConvertError, while a comparison of kinds that do not fit just says
 * unequal.
 */
#include <gtest/gtest.h>

#include "System.h"
#include "Variant.h"

TEST(Variant, ConvertsBetweenKinds)
{
    const TDateTime jan2 = EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 0);
    struct Case {
        const char* what;
        Variant v;
        std::string text;
        // -1 marks values that neither number conversion accepts, so no case may really convert to
        // -1.
        int64_t integer;
        double real;
    } cases[] = {
        {"unassigned", Variant(), "", 0, 0},
        {"null", Variant::Null(), "", 0, 0},
        {"integer", Variant(int64_t(-12)), "-12", -12, -12},
        {"double", Variant(2.5), "2.5", 3, 2.5},
        {"numeric text", Variant(" 42 "), " 42 ", 42, 42},
        {"real text", Variant("1.25"), "1.25", 1, 1.25},
        {"empty text", Variant(""), "", -1, -1},
        {"bytes", Variant::FromBytes(std::string("a\0b", 3)), std::string("a\0b", 3), -1, -1},
        {"date", Variant::FromDateTime(jan2), "02.01.2024 3:04:05", 45293, jan2},
        {"date only", Variant::FromDateTime(EncodeDate(2024, 1, 2)), "02.01.2024", 45293, 45293},
    };
    // Unassigned and null read as 0, but empty text is an error. 2.5 becomes 3 and a date drops
    // its time, so 2 January 2024, 3:04:05 gives 45293.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.v.AsString(), c.text);
        if (c.integer == -1) {
            EXPECT_THROW(c.v.AsInt64(), EConvertError);
            EXPECT_THROW(c.v.AsDouble(), EConvertError);
        } else {
            EXPECT_EQ(c.v.AsInt64(), c.integer);
            EXPECT_DOUBLE_EQ(c.v.AsDouble(), c.real);
        }
    }
    // 2 to the power of 40 fits 64 bits but not an int; 1e300 does not fit 64 bits either. Both
    // raise instead of being cut off.
    EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), EConvertError);
    EXPECT_THROW(Variant(1e300).AsInt64(), EConvertError);
}

TEST(Variant, ComparesValuesNotRepresentations)
{
    // Against a number, text counts by its numeric value, so "5.0" equals 5, while "abc" has none
    // and is unequal. Null equals only null, not unassigned, "" or 0.
    struct Case {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(), Variant(), true},
        {Variant::Null(), Variant::Null(), true},
        {Variant(), Variant::Null(), false},
        {Variant::Null(), Variant(""), false},
        {Variant(""), Variant(""), true},
        {Variant(int64_t(5)), Variant(5.0), true},
        {Variant(int64_t(5)), Variant("5"), true},
        {Variant("5.0"), Variant(int64_t(5)), true},
        {Variant("abc"), Variant(int64_t(5)), false},
        {Variant("a"), Variant("A"), false},
        {Variant("ab"), Variant::FromBytes("ab"), true},
        {Variant(int64_t(0)), Variant::Null(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.AsString() + " / " + c.b.AsString());
        EXPECT_EQ(c.a == c.b, c.equal);
        // Tried both ways round, as the result must not depend on which side is converted.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}
