/*
 * Converts short texts between UTF-8 and the OEM code page and compares bytes, first where each
 * character has a place there, then where some have none.
 */
#include <gtest/gtest.h>

#include "OemText.h"

TEST(OemText, RussianTextsGoBothWays)
{
    struct Case {
        std::string utf8, oem;
    } cases[] = {
        {"", ""},
        {"CODE 77", "CODE 77"},
        {"Москва", "\x8C\xAE\xE1\xAA\xA2\xA0"},
        {"Ёлкино ёж", "\xF0\xAB\xAA\xA8\xAD\xAE \xF1\xA6"},
        {"№", "\xFC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string oem;
        EXPECT_TRUE(AnsiToOemText(c.utf8, oem));
        EXPECT_EQ(oem, c.oem);
        EXPECT_EQ(OemToAnsiText(c.oem), c.utf8);
    }
}

// One "?" stands for a whole character: two bytes of "ü", three of "€", or a lone lead byte at the
// end.
TEST(OemText, CharactersWithoutAPlaceBecomeQuestionMarks)
{
    struct Case {
        std::string text, oem;
    } cases[] = {
        {"Zürich €", "Z?rich ?"},
        {"bad \xFF byte", "bad ? byte"},
        {"cut \xD0", "cut ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string oem;
        EXPECT_FALSE(AnsiToOemText(c.text, oem));
        EXPECT_EQ(oem, c.oem);
    }
}
