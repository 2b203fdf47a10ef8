/*
 * Checks the conversion between calendar parts and TDateTime, a count of days whose fraction is
 * the time of day. Dates are encoded and decoded again, impossible parts must raise EConvertError,
 * and values given directly test the sign and the rounding. DecodeDate and DecodeTime see the same
 * value and must agree on the day it falls in.
 */
#include <gtest/gtest.h>

#include "DateTime.h"
#include "System.h"

TEST(DateTime, EncodesAndDecodesRealDates)
{
    struct Case {
        int y, m, d, h, n, s, ms;
        // Half a day is 0.5, so noon on 31 December 1899 is 1 + 0.5 = 1.5.
        double value; // days since 30 December 1899; -1 where only the round trip counts
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0},
        {1899, 12, 31, 12, 0, 0, 0, 1.5},
        {1900, 1, 1, 0, 0, 0, 0, 2},
        {2024, 1, 2, 3, 4, 5, 6, -1},
        {2000, 2, 29, 23, 59, 59, 999, -1},
        {1, 1, 1, 0, 0, 0, 0, -693593},
        {9999, 12, 31, 0, 0, 0, 0, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        const TDateTime v = EncodeDate(c.y, c.m, c.d) + EncodeTime(c.h, c.n, c.s, c.ms);
        if (c.value != -1) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
        int y, m, d, h, n, s, ms;
        DecodeDate(v, y, m, d);
        DecodeTime(v, h, n, s, ms);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
    }
}

TEST(DateTime, RefusesDatesAndTimesThatDoNotExist)
{
    // A century is a leap year only when 400 divides it, so 29 February exists in 2000 but not in
    // 1900. Years run from 1 to 9999.
    struct Case {
        int y, m, d;
        bool ok;
    } dates[] = {
        {2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 13, 1, false}, {2024, 0, 1, false}, {2024, 4, 31, false}, {2024, 1, 0, false},
        {0, 1, 1, false}, {10000, 1, 1, false},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        if (c.ok)
            EXPECT_NO_THROW(EncodeDate(c.y, c.m, c.d));
        else
            EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
    // Each part is tried at its first value out of range; 24:00 is not taken as the next midnight.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
}

TEST(DateTime, DecodesNegativeValuesAndRoundsToTheMillisecond)
{
    // -1.25 is day -1, 29 December, plus a quarter of a day, 6:00. It is not a day and a quarter
    // counted back from the base date. 0.999999999999 lies far less than a millisecond before
    // midnight, so the date must move on together with the time.
    struct Case {
        double value;
        int y, m, d, h, n, s, ms;
    } cases[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},   // the day keeps its sign, the time is positive
        {-0.75, 1899, 12, 30, 18, 0, 0, 0},
        {0.999999999999, 1899, 12, 31, 0, 0, 0, 0}, // rounds into the next day
        {0.0000115740740741, 1899, 12, 30, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int y, m, d, h, n, s, ms;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}), (std::vector<int>{c.y, c.m, c.d, c.h, c.n, c.s, c.ms}));
    }
}
