#include <gtest/gtest.h>

#include <filesystem>

#include "FormFolders.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "classFormFiles.h"
#include "classLogger.h"

namespace fs = std::filesystem;

namespace {

const char* const Questionnaire = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<form Name=\"Анкета студента\" TopField=\"4\"/>";
const char* const Search = "<form Find=\"\"/>";
const char* const About = "<form About=\"Издание для университета\"/>";

} // namespace

TEST_F(FormFolders, ThePerUserFolderComesFirstAndHidesTheProgramFolder)
{
    EXPECT_EQ(PerUserFolder(), user);
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(FindFormFile("About"), "");
    Put(program, "about.xml", About);
    EXPECT_EQ(FindFormFile("About"), program + "about.xml");
    Put(user, "mine.xml", "<f About=\"Своё издание\"/>");
    EXPECT_EQ(FindFormFile("About"), user + "mine.xml");
    std::string path, value;
    SearchFormFiles(path, value, "About", nullptr);
    EXPECT_EQ(value, "Своё издание");
    EXPECT_EQ(FindFormFile("Find"), "");
}

TEST_F(FormFolders, FilesAreTakenInNameOrderWhateverTheCaseOfTheirExtension)
{
    Put(program, "b.xml", "<f About=\"b\"/>");
    Put(program, "A.XML", "<f About=\"A\"/>");
    Put(program, "c.Xml", "<f About=\"c\"/>");
    Put(program, "notes.txt", "<f About=\"txt\"/>");
    std::string value;
    EXPECT_EQ(ScanFormFolder(program, "About", value, nullptr), program + "A.XML");
    std::vector<std::string> all;
    ScanFormFolder(program, "About", value, &all);
    EXPECT_EQ(all, (std::vector<std::string>{program + "A.XML;A", program + "b.xml;b", program + "c.Xml;c"}));
}

TEST_F(FormFolders, TheFormListHoldsBothFoldersAndSkipsBadFilesWithALogLine)
{
    Put(user, "anketa.xml", Questionnaire);
    Put(program, "anketa.xml", Questionnaire);
    Put(program, "find.xml", Search);
    Put(program, "broken.xml", "<form Name=\"сломанная\"><page></form>");
    fs::create_directory(program + "folder.xml");

    ApplicationStore = new TApplicationStore(root / "test.ini", "");
    Logger = new TLogger(ApplicationStore);
    std::vector<std::string> list;
    ListFormFiles(list);
    delete Logger;
    delete ApplicationStore;
    Logger = nullptr;
    ApplicationStore = nullptr;

    EXPECT_EQ(list, (std::vector<std::string>{user + "anketa.xml;Анкета студента", program + "anketa.xml;Анкета студента"}));
    std::string log = ReadWholeFile(root / "test.log");
    EXPECT_NE(log.find("|WARN|OPEN|XML|"), std::string::npos) << log;
    EXPECT_NE(log.find(program + "broken.xml"), std::string::npos) << log;
}

TEST_F(FormFolders, AFormNameResolvesInTheSearchFoldersBeforeTheCurrentFolder)
{
    Put(program, "about.xml", About);
    Put(program, "program-only.xml", Questionnaire);
    Put(user, "both.xml", Questionnaire);
    Put(program, "both.xml", Questionnaire);
    std::string cwd = root / "cwd/";
    fs::create_directories(cwd);
    Put(cwd, "both.xml", "<f Name=\"чужая\"/>");
    Put(cwd, "cwd-only.xml", Questionnaire);
    Put(program, "UPPER.XML", Questionnaire);
    Put(user, "Mixed.Xml", Questionnaire);
    auto here = fs::current_path();
    fs::current_path(cwd);

    struct Case {
        std::string name, fallback, resolved;
    } cases[] = {
        {"", "About", program + "about.xml"},
        {"", "Find", ""},
        {"anketa", "About", program + "anketa.xml"},
        {"both.xml", "About", user + "both.xml"},
        {"program-only.xml", "About", program + "program-only.xml"},
        {"cwd-only.xml", "About", "cwd-only.xml"},
        {"/elsewhere/x.xml", "About", "/elsewhere/x.xml"},
        {"UPPER.XML", "About", program + "UPPER.XML"},
        {"Mixed.Xml", "About", user + "Mixed.Xml"},
        {"UPPER", "About", program + "UPPER.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveFormFileName(c.name, c.fallback), c.resolved);
    }
    fs::current_path(here);
}

TEST_F(FormFolders, EveryListedFormOpensByTheNameTheSettingsKeep)
{
    Put(program, "lower.xml", Questionnaire);
    Put(program, "UPPER.XML", Questionnaire);
    Put(user, "Mixed.Xml", Questionnaire);
    std::vector<std::string> list;
    ListFormFiles(list);
    ASSERT_EQ(list.size(), 3u);
    for (const std::string& item : list) {
        SCOPED_TRACE(item);
        // The settings keep the file name of the listed path; the designer resolves it.
        const std::string path = item.substr(0, item.find(';'));
        const std::string resolved = ResolveFormFileName(ExtractFileName(path), "About");
        EXPECT_EQ(resolved, path);
        EXPECT_TRUE(FileExists(resolved));
    }
}
