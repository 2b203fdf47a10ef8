/*
 * Checks how TDelimitedString splits text, reads quoted text, takes the lines of a file and joins
 * its items again. ItemsOf copies a list out by index, so the tests compare whole lists and a
 * wrong count fails like a wrong item.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "SysUtils.h"
#include "classDelimitedString.h"

namespace {
using Items = std::vector<std::string>;

Items ItemsOf(const TDelimitedString& list)
{
    Items out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetItem(i));
    return out;
}
}

TEST(DelimitedString, SplitsAtASeparatorText)
{
    // An empty text has no items, but a trailing separator adds an empty one. Case counts, and
    // quotes are plain characters here.
    struct Case {
        std::string text, separator;
        Items items;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {"", ",", {}},
        {"1, 2", ",", {"1", " 2"}},
        {"x - y - z", " - ", {"x", "y", "z"}},
        {"aXbxc", "X", {"a", "bxc"}},
        {"\"q\",r", ",", {"\"q\"", "r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ItemsOf(TDelimitedString(c.text, c.separator, ',')), c.items);
    }
}

TEST(DelimitedString, ReadsDelimitedText)
{
    // Quotes group here, and a doubled quote inside them stands for one. Two leading backslashes
    // stay together in the first item; further on, the first of two splits and the second begins
    // the next item.
    struct Case {
        std::string text;
        char delimiter;
        Items items;
    } cases[] = {
        {"643,,101000", ',', {"643", "", "101000"}},
        {"a,b,", ',', {"a", "b", ""}},
        {"1, 2", ',', {"1", " 2"}},
        {"", ',', {}},
        {"\"a,b\",\"say \"\"hi\"\"\",c", ',', {"a,b", "say \"hi\"", "c"}},
        {"\\\\host\\share", '\\', {"\\\\host", "share"}},
        {"a\\\\b", '\\', {"a", "\\b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ItemsOf(TDelimitedString(c.text, c.delimiter)), c.items);
        EXPECT_EQ(ItemsOf(TDelimitedString::FromText(c.text, c.delimiter)), c.items);
    }
}

TEST(DelimitedString, FileNameGivesTheFileLinesButDataNeverReadsFiles)
{
    auto path = (std::filesystem::temp_directory_path() / ("dl-" + std::to_string(::getpid()))).string();
    SaveFileBytes(path, "first,line\r\nsecond\n");
    // The constructor opens the path; FromText keeps the same text as its only item.
    EXPECT_EQ(ItemsOf(TDelimitedString(path, ';')), (Items{"first,line", "second"}));
    EXPECT_EQ(ItemsOf(TDelimitedString::FromText(path, ';')), Items{path});
    std::filesystem::remove(path);
}

TEST(DelimitedString, ItemsJoinAndQuote)
{
    TDelimitedString list('+');
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.QuotedValueList(), "");
    list.Add("x");
    list.Add("");
    list.Add("y");
    EXPECT_EQ(list.Join(), "x++y");
    EXPECT_EQ(list.GetItem(-1), "");
    // Index 3 is one past the end: it answers an empty text and does not raise.
    EXPECT_EQ(list.GetItem(3), "");
    EXPECT_EQ(list.QuotedValueList(), "\"x\",\"\",\"y\"");
    list.Clear();
    list.Add("\"");
    EXPECT_EQ(list.QuotedValueList(), "\"\"\"\"");
}
