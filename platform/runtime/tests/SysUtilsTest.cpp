/*
 * Checks the text helpers: number conversion, trimming, replacing, letter case, formatting and
 * path parts. Most inputs are chosen at the edge between what a helper accepts or changes and what
 * it refuses or leaves alone.
 */
#include <gtest/gtest.h>

#include "SysUtils.h"

TEST(StrToInt, ReadsIntegersAndRefusesTheRest)
{
    // A leading blank is accepted but a trailing one is not. 2147483648 is one above the largest
    // 32-bit integer and is refused, while -2147483648 is the smallest and still fits.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"00", true, 0},       {"-5", true, -5},          {" 42", true, 42},
        {"+7", true, 7},       {"$1F", true, 31},         {"0x10", true, 16},
        {"abc", false, 0},     {"", false, 0},            {"12 ", false, 0},
        {"1.5", false, 0},     {"2147483648", false, 0},  {"-2147483648", true, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.ok) {
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            // Catching by hand gives access to the message and the class name; ADD_FAILURE is
            // reached only when StrToInt returns.
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, std::string("'") + c.text + "' is not a valid integer value");
                EXPECT_STREQ(e.ClassName(), "EConvertError");
            }
        }
    }
}

TEST(FloatText, ReadsBackWhatItWrites)
{
    // The comparison is exact, so the text must carry enough digits to give back the same double.
    for (double v : {0.0, -1.5, 3.141592653589793, 1e-300, 123456789.125})
        EXPECT_EQ(StrToFloat(FloatToStr(v)), v);
    double out;
    EXPECT_FALSE(TryStrToFloat("abc", out));
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
}

TEST(Texts, TrimReplaceAndCase)
{
    EXPECT_EQ(Trim(" \t\x01 a b \r\n"), "a b");
    EXPECT_EQ(StringReplace("a - b - c", " - ", "\n"), "a\nb - c");
    EXPECT_EQ(StringReplace("a - b - c", " - ", "\n", rfReplaceAll), "a\nb\nc");
    // Matching respects case: "Table" stays and only "table" is replaced.
    EXPECT_EQ(StringReplace("Table table", "table", "x"), "Table x");
    // The sharp s becomes two letters, so the result can have more letters than the input.
    EXPECT_EQ(AnsiUpperCase("привет ёж Straße"), "ПРИВЕТ ЁЖ STRASSE");
    EXPECT_EQ(AnsiLowerCase("ЁЖИК ABC 12"), "ёжик abc 12");
    EXPECT_TRUE(SameText("ЁЖ", "ёж"));
    EXPECT_FALSE(SameText("ab", "abc"));
    EXPECT_EQ(Format("%s=%d", std::string("x"), 5), "x=5");
}

TEST(Paths, PartsOfAPath)
{
    // Only a dot in the last part counts as an extension. For "/p.d/tool" the one in the folder is
    // ignored and ".ini" is appended instead of replacing from ".d".
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
        const char* ext;
        const char* ini;
    } cases[] = {
        {"/p/App", "App", "/p/", "", "/p/App.ini"},
        {"/p/settings.txt", "settings.txt", "/p/", ".txt", "/p/settings.ini"},
        {"/p.d/tool", "tool", "/p.d/", "", "/p.d/tool.ini"},
        {"Tool.cfg", "Tool.cfg", "", ".cfg", "Tool.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.dir);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(ChangeFileExt(c.path, ".ini"), c.ini);
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}
