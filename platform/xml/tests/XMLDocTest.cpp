/*
 * Checks the XML reader on encodings, name matching, error codes and memory. Files are written to
 * a temporary folder where the path matters, and text in memory is used elsewhere. The memory test
 * relies on a counting allocator put in place before main starts, and compares the library's byte
 * count before and after a parse.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <libxml/xmlmemory.h>

#include "SysUtils.h"
#include "XMLDoc.h"

namespace {
std::string Write(const std::string& name, const std::string& bytes)
{
    // The process id in the folder name keeps test programs running at the same time from
    // overwriting one another's files.
    auto dir = std::filesystem::temp_directory_path() / ("xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    SaveFileBytes(path, bytes);
    return path;
}
}

TEST(XMLDocument, ReadsAnyDeclaredEncoding)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Form Name=\"Анкета\"/>"},
        // "Анкета" in windows-1251
        {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Form Name=\"\xC0\xED\xEA\xE5\xF2\xE0\"/>"},
        {"no declaration", "<Form Name=\"Анкета\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXMLDocument doc(Write("enc.xml", c.bytes));
        EXPECT_EQ(doc.DocumentElement()->Attributes("Name"), "Анкета");
    }
}

TEST(XMLDocument, AttributesByExactNameAndChildrenInOrder)
{
    auto doc = TXMLDocument::FromText(
        "<root About=\"\" TopField=\"5\"><Edit Name=\"a\"/><!-- c --><cr/>text<PAGE Caption=\"p\"><label/></PAGE></root>");
    IXMLNode* root = doc->DocumentElement();
    EXPECT_TRUE(root->HasAttribute("About"));
    EXPECT_EQ(root->Attributes("About"), "");
    EXPECT_FALSE(root->HasAttribute("about"));
    // Attribute names are matched exactly, unlike tags, so "topfield" does not find TopField.
    EXPECT_EQ(root->Attributes("topfield"), "");
    // Edit, cr and PAGE count; the comment and the loose text between them do not, which puts PAGE
    // at index 2.
    ASSERT_EQ(root->ChildNodes().size(), 3u);
    EXPECT_TRUE(root->ChildNodes()[0]->Is("edit"));
    EXPECT_EQ(root->ChildNodes()[0]->NodeName(), "Edit");
    EXPECT_TRUE(root->ChildNodes()[2]->Is("page"));
    EXPECT_EQ(root->FindNode("page")->ChildNodes().size(), 1u);
    EXPECT_EQ(root->FindNode("goto"), nullptr);
}

TEST(XMLDocument, MissingAndMalformedFilesRaiseWithTheirCodes)
{
    // The files are written while this table is built. The empty file exists, so it must report a
    // bad document and not a missing file.
    struct Case {
        std::string path;
        unsigned code;
    } cases[] = {
        {"/nonexistent-folder/form.xml", EDOMParseError::FileNotFound},
        {Write("bad.xml", "<root><unclosed></root>"), EDOMParseError::BadDocument},
        {Write("empty.xml", ""), EDOMParseError::BadDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            TXMLDocument doc(c.path);
            // Reached when the constructor did not raise; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EDOMParseError& e) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_FALSE(e.Message.empty());
        }
    }
}

namespace {
// The library counts what it holds when its own counting allocator is in place, which
// must happen before its first use in the process.
const bool countingAllocator = [] {
    // Runs as a static initializer, ahead of any test. Zero means the library accepted the
    // functions; the result is kept so that the test can assert it.
    return xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup) == 0;
}();
}

TEST(XMLDocument, NothingTheLibraryGaveIsKeptAfterTheDocumentOrAFailure)
{
    ASSERT_TRUE(countingAllocator);
    // State the library sets up once and keeps would otherwise be counted against the first case.
    TXMLDocument::FromText("<warm a=\"1\"/>"); // the library's one-time state
    std::string many = "<Form";
    // Gives 200 attributes whose values contain an entity: A7 is written as "&amp;7" and must read
    // back as "&7".
    for (int i = 0; i < 200; ++i)
        many += " A" + std::to_string(i) + "=\"&amp;" + std::to_string(i) + "\"";
    many += "><edit Name=\"x\"><visible/></edit><![CDATA[text]]></Form>";
    struct Case {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"attributes and children", many, true},
        {"not well formed", "<Form><edit></Form>", false},
        {"no root element", "<?xml version=\"1.0\"?>", false},
        {"undeclared entity", "<Form Name=\"&nothing;\"/>", false},
        {"truncated attribute", "<Form Name=\"abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = xmlMemUsed();
        if (c.parses) {
            auto doc = TXMLDocument::FromText(c.text);
            EXPECT_EQ(doc->DocumentElement()->Attributes("A7"), "&7");
        } else {
            EXPECT_THROW(TXMLDocument::FromText(c.text), EDOMParseError);
        }
        // The document has gone out of scope by now, so the count must be back to its start. After
        // a failure this also covers the library's stored error message.
        EXPECT_EQ(xmlMemUsed(), before);
    }
}
