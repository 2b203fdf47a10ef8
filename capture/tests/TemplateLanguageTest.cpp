// The template language over an in-memory document: markers, notes, bookmarks, the
// name rules, the order of the passes and the progress texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>

#include "FakeOffice.h"
#include "SysUtils.h"
#include "classOpenOfficeTemplate.h"

namespace {

// Shared by TableValue and the tests. The fixture refills it before each of its tests; a test
// outside the fixture must set it itself.
std::map<std::string, std::string> Controls;

} // namespace

// The questionnaire of these tests: a table of control texts.
std::string TableValue(const std::string& name)
{
    // Three outcomes: an unknown name is returned as its own text (NOBODY gives NOBODY), an empty
    // control gives one blank, and anything else gives the control's text.
    auto it = Controls.find(name);
    if (it == Controls.end())
        return name;
    return it->second.empty() ? " " : it->second;
}
// The comma expression registers TableValue while the program's globals are initialised, so the
// source is in place before the first test runs.
const bool tableInPlace = (SetTemplateFieldSource(TableValue), true);

namespace {

// Runs the printers against a fake office, a temporary program folder and a fixed clock. These are
// process-wide hooks, so SetUp installs them and TearDown takes them out again.
class TemplateLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedExe = ExecutablePath();
        // Templates are looked for beside the executable, so moving its path into the temporary
        // folder makes AddTemplate's files the ones found.
        SetExecutablePath(dir.filePath("pelorin").toStdString());
        // Fixes today as 7 March 2026, which the Date constant prints as 07.03.2026.
        SetLocalTimeSource([] { return TSystemTime{2026, 3, 7, 10, 0, 0, 0}; });
        fake = std::make_shared<office::FakeOffice>();
        // Captures this, not the pointer, so a test that assigns a new office to fake gets that
        // one at the next connection.
        OpenOfficeConnect = [this] { return fake; };
        Controls = {{"FIO", "Иванов"}, {"LASTNAME", "Петров"}, {"EMPTY", ""}, {"O'K", "да"},
                    {"DOC", "A"}, {"DOC_NUM", "123"}, {"MARKUP", "#=FIO V1 #$Date"},
                    {"SIGNS", "a & $1 \\ b"}};
    }
    void TearDown() override
    {
        // The connect hook refers to this fixture object and must not outlive it.
        OpenOfficeConnect = nullptr;
        SetLocalTimeSource(nullptr);
        SetExecutablePath(savedExe);
    }
    // Puts a template file into the program folder and its content into the office.
    void AddTemplate(const std::string& name, office::FakeDocumentContent content)
    {
        // The file on disk holds just the word template; the text that gets printed comes from
        // Files, keyed by the URL of the same path.
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        SaveFileBytes(path, "template");
        fake->Files[office::FileUrl(path)] = std::move(content);
    }
    // Prints with the OpenOffice.org printer (kind 0) or the Word printer (kind 1).
    std::string Print(office::FakeDocumentContent content)
    {
        const char* file = kind == 0 ? "t.odt" : "t.doc";
        AddTemplate(file, std::move(content));
        std::unique_ptr<TWordTemplateBase> printer(CreateWordTemplate(kind));
        printer->PrintTemplate(file);
        // Expects exactly one printout, so a test that calls Print repeatedly has to give the
        // office a new Log before each call.
        EXPECT_EQ(fake->Log->Printed.size(), 1u);
        EXPECT_TRUE(fake->Log->Closed);
        return fake->Log->Printed.empty() ? std::string() : fake->Log->Printed.back();
    }

    QTemporaryDir dir;
    std::string savedExe;
    std::shared_ptr<office::FakeOffice> fake;
    int kind = 0;
};

TEST_F(TemplateLanguage, MarkersInTheText)
{
    const std::string date = "07.03.2026";
    const std::string long1000(1000, 'x');
    // Set before the table below is built, because its last rows copy this text into their
    // expected result.
    Controls["LONG"] = "\"кавычки\" и 'апострофы'\rвторая строка " + long1000;
    // Expected texts follow from where a name ends and what TableValue gives. In "(#=FIO)" the
    // round bracket does not end the name, so the name is "FIO)", has no control and prints as
    // itself. In "#$Date и ещё" the name runs to the paragraph end, is not Date, and becomes a
    // blank.
    struct Case {
        const char* what;
        std::string body, printed;
    } cases[] = {
        {"a field ends at a full stop", "ФИО: #=FIO.\r", "ФИО: Иванов.\r"},
        {"a field ends at a bracket", "[#=FIO]", "[Иванов]"},
        {"a field ends at a comma and a blank", "#=FIO, #=LASTNAME ", "Иванов, Петров "},
        {"a field ends at a tab and at the end of a cell", "#=FIO\t#=LASTNAME\a", "Иванов\tПетров\a"},
        {"a field at the very end of the text", "подпись #=FIO", "подпись Иванов"},
        {"a name with no control prints as itself", "#=NOBODY.", "NOBODY."},
        {"an empty control prints as a blank", "[#=EMPTY]\r", "[ ]\r"},
        {"a bracket that is no delimiter belongs to the name", "(#=FIO)", "(FIO)"},
        {"a typographic apostrophe reads as a straight one", "#=O\u2019K ", "да "},
        {"every marker of that name", "#=FIO и #=FIO.", "Иванов и Иванов."},
        {"the signs of a replacement stay as typed", "#=SIGNS и #=SIGNS.", "a & $1 \\ b и a & $1 \\ b."},
        {"a name never inside a longer one", "#=DOC #=DOC_NUM #=DOC", "A 123 A"},
        {"the longer name first", "#=DOC_NUM #=DOC", "123 A"},
        {"an empty name becomes a blank", "#= x #=\r", "  x  \r"},
        {"Date before a tab", "#$Date\tдата", date + "\tдата"},
        {"a constant name takes blanks up to the paragraph end", "#$Date и ещё\rдальше", " \rдальше"},
        {"another constant is a blank", "[#$Other]", "[ ]"},
        {"a bare constant replaces itself alone", "#$\t#$Date\t", " \t" + date + "\t"},
        {"an indirect field is its name", "#@XYZ\r", "XYZ\r"},
        {"typed markup stays as typed", "#=MARKUP\r", "#=FIO V1 #$Date\r"},
        {"quotes, line breaks and 1000 characters", "#=LONG\r", Controls["LONG"] + "\r"},
        {"a template without markers prints unchanged", "Заявление\rна карту\r", "Заявление\rна карту\r"},
    };
    for (int printer : {0, 1})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (printer == 0 ? " (OpenOffice.org)" : " (Word)"));
            kind = printer;
            fake->Log = std::make_shared<office::FakeDocumentLog>();
            office::FakeDocumentContent content;
            content.Body = c.body;
            EXPECT_EQ(Print(content), c.printed);
        }
}

TEST_F(TemplateLanguage, ANameLongerThanTheExtensionEnds)
{
    office::FakeDocumentContent content;
    content.Body = "#=" + std::string(150, 'N') + ".";
    const std::string printed = Print(content);
    // Checks just that printing finishes and leaves no field marker behind; how the 150 letters
    // come out is left open.
    EXPECT_EQ(printed.find("#="), std::string::npos);
}

TEST_F(TemplateLanguage, Notes)
{
    // A field entry starting with true is a note, one with false is not. A note names a place in
    // the body as V plus the text in its brackets: "#?<1>" blanks V1 but not V12, and
    // "#=<FIO>LASTNAME" puts the control LASTNAME where VFIO stands.
    struct Case {
        const char* what;
        std::vector<office::TextField> fields;
        std::string body, printed;
    } cases[] = {
        {"a blank note", {{true, "#?<1>"}}, "V1 V12.", "  V12."},
        {"a field note", {{true, "#=<FIO>LASTNAME"}}, "VFIO, VFIOX", "Петров, VFIOX"},
        {"a field note whose field is empty", {{true, "#=<E>EMPTY\r"}}, "[VE]", "[ ]"},
        {"both kinds", {{true, "#=<A>FIO"}, {true, "#?<B>"}}, "VA VB", "Иванов  "},
        {"a page number before a note", {{false, ""}, {true, "#=<A>FIO"}}, "VA", "Иванов"},
        {"a note without brackets is left alone", {{true, "#?abc"}, {true, "#=FIO"}}, "V x", "V x"},
        {"a note of no kind", {{true, "просто примечание"}}, "VA", "VA"},
        {"a note's value holding markup", {{true, "#=<A>MARKUP"}}, "VA.", "#=FIO V1 #$Date."},
    };
    for (int printer : {0, 1})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (printer == 0 ? " (OpenOffice.org)" : " (Word)"));
            kind = printer;
            fake->Log = std::make_shared<office::FakeDocumentLog>();
            office::FakeDocumentContent content;
            content.Body = c.body;
            content.Fields = c.fields;
            EXPECT_EQ(Print(content), c.printed);
        }
}

TEST_F(TemplateLanguage, TheWordPrinterLeavesBookmarksAndOpensTheDocFile)
{
    kind = 1;
    office::FakeDocumentContent content;
    content.Body = "Ф: x.";
    content.Bookmarks = {{"FIO", 3, 4}};
    AddTemplate("w.odt", content);
    content.Body = "doc: x.";
    content.Bookmarks = {{"FIO", 5, 6}};
    AddTemplate("w.doc", content);
    std::unique_ptr<TWordTemplateBase> printer(CreateWordTemplate(1));
    // Asked for w.odt, the Word printer must open w.doc. Its bookmark FIO covers the x, which
    // stays as it is instead of becoming Иванов.
    printer->PrintTemplate("w.odt");
    ASSERT_EQ(fake->Log->Printed.size(), 1u);
    EXPECT_EQ(fake->Log->Printed[0], "doc: x.");
    EXPECT_EQ(printer->ClassName(), std::string("TMsOfficeTemplate"));
    // A kind with no printer gives a null pointer, so callers must check the result.
    EXPECT_EQ(CreateWordTemplate(2), nullptr);
}

TEST_F(TemplateLanguage, Bookmarks)
{
    office::FakeDocumentContent content;
    content.Body = "Ф: x. Н: y. Скрытая: z.";
    // Positions count characters of the original text, not bytes: x is at 3 although Ф takes two
    // bytes in UTF-8. Replacing x with six letters moves y, yet NOBODY must still land on it. The
    // _GoBack range is left untouched.
    content.Bookmarks = {{"FIO", 3, 4}, {"NOBODY", 9, 10}, {"_GoBack", 20, 21}};
    EXPECT_EQ(Print(content), "Ф: Иванов. Н: NOBODY. Скрытая: z.");
}

TEST_F(TemplateLanguage, PassesInOrderWithTheirProgressTexts)
{
    office::FakeDocumentContent content;
    // A name that stands twice is one round.
    content.Body = "VA VB #=FIO #=LASTNAME #=FIO. #$Date\t#@X\r";
    content.Fields = {{true, "#?<B>"}, {true, "#=<A>FIO"}};
    content.Bookmarks = {{"B1", 0, 0}, {"B2", 0, 0}};
    std::vector<std::string> calls, progress;
    TOpenOfficeTemplate* printer = nullptr;
    // Called by the fake office during printing. It records the calls that mark a pass, and
    // samples the progress label at those moments, since the label keeps no history.
    fake->OnCall = [&](const std::string& call) {
        if (call.rfind("FindFirst #", 0) == 0 || call == "GetTextFields" || call == "GetBookmarks" || call == "Print")
            calls.push_back(call);
        // AddTemplate and the printer's construction come before printer is set, and the splash
        // window may not exist yet, so both pointers are tested.
        if (printer && printer->Splash) {
            const std::string p = printer->Splash->lbProgress->Caption();
            if (!p.empty() && (progress.empty() || progress.back() != p))
                progress.push_back(p);
        }
    };
    AddTemplate("t.odt", content);
    TOpenOfficeTemplate p;
    printer = &p;
    p.PrintTemplate("t.odt");
    EXPECT_EQ(p.Splash->lbText->Caption(), "Формируется документ. Ждите...");
    // The passes in their order: the calls of each, one after another.
    const std::vector<std::string> expectedCalls = {"GetTextFields", "GetBookmarks", "FindFirst #=",
                                                    "FindFirst #$", "FindFirst #@", "Print"};
    std::vector<std::string> passCalls;
    // Keeps a search only if it is for the bare marker, such as "FindFirst #=", and drops longer
    // ones such as "FindFirst #=FIO". Neighbouring repeats are merged, which leaves one entry for
    // each pass.
    for (const auto& c : calls)
        if ((c.rfind("FindFirst #", 0) != 0 || c.size() == std::string("FindFirst #=").size()) &&
            (passCalls.empty() || passCalls.back() != c))
            passCalls.push_back(c);
    EXPECT_EQ(passCalls, expectedCalls);
    // B1 and B2 are empty ranges at position 0 with no controls, so their names are inserted at
    // the front. VB becomes a blank between two existing blanks, giving three in a row.
    EXPECT_EQ(fake->Log->Printed.at(0), "B1B2Иванов   Иванов Петров Иванов. 07.03.2026\tX\r");
    // The counter restarts at 1 in each pass and counts names, not places: FIO and LASTNAME make
    // two rounds although FIO stands twice.
    const std::vector<std::string> expectedProgress = {
        "Обрабатываются примечания ...\n1", "Обрабатываются примечания ...\n2",
        "Обрабатываются закладки ...\n1", "Обрабатываются закладки ...\n2",
        "Обрабатываются ссылки на поля ...\n1", "Обрабатываются ссылки на поля ...\n2",
        "Обрабатываются константы ...\n1", "Обрабатываются косвенные ссылки на поля ...\n1"};
    EXPECT_EQ(progress, expectedProgress);
}

TEST(TemplateNameRules, Helpers)
{
    Controls = {{"LASTNAME", "Петров"}};
    TOpenOfficeTemplate t;
    EXPECT_EQ(TWordTemplateBase::NormalizeQuotes("\u2018a\u2019b'"), "'a'b'");
    // taken is the text up to the first delimiter, trimmed loses delimiters at the end alone:
    // "FIO.x" gives FIO and FIO.x. Blank, full stop and comma count when passed as extra; a tab
    // ends "A B\tC" even with no extras.
    struct Case {
        const char* text;
        const char* extra;
        const char* taken;
        const char* trimmed;
    } cases[] = {
        {"FIO.x", " .,", "FIO", "FIO.x"},
        {"FIO]. ", " .,", "FIO", "FIO"},
        {"A B\tC", "", "A B", "A B\tC"},
        {"\r\t", "", "", ""},
        {"plain", "", "plain", "plain"},
        {"O\u2019K\a", "", "O'K", "O'K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t.TakeUntilDelimiter(c.text, c.extra), c.taken);
        EXPECT_EQ(t.TrimTrailingDelimiters(c.text, c.extra), c.trimmed);
    }
    // An output argument: each call overwrites it with the text in the brackets, and a note
    // without brackets clears it.
    std::string name;
    EXPECT_EQ(t.FieldNoteValue("#=<FIO>LASTNAME\r", name), "Петров");
    EXPECT_EQ(name, "FIO");
    EXPECT_EQ(t.BlankNoteValue("#?<1>", name), " ");
    EXPECT_EQ(name, "1");
    EXPECT_EQ(t.BlankNoteValue("#?abc", name), " ");
    EXPECT_EQ(name, "");
    // Bytes outside the plain set are percent-encoded from UTF-8, so М becomes %D0%9C, # becomes
    // %23 and % itself %25, while the slashes stay.
    EXPECT_EQ(TOpenOfficeTemplate::FileUrl("/opt/Мой #1 50%/t.odt"),
              "file:///opt/%D0%9C%D0%BE%D0%B9%20%231%2050%25/t.odt");
}

TEST_F(TemplateLanguage, TheTemplateFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* chosen;
        const char* opened;
    } cases[] = {
        {".odt beside .doc wins", {"a.odt", "a.doc"}, "a.doc", "a.odt"},
        {".doc alone", {"b.doc"}, "b.doc", "b.doc"},
        {"any extension", {"c.odt"}, "c.txt", "c.odt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : c.files) {
            office::FakeDocumentContent content;
            // Each document's text is its own file name, so the printout tells which file was
            // opened.
            content.Body = f;
            AddTemplate(f, content);
        }
        fake->Log = std::make_shared<office::FakeDocumentLog>();
        TOpenOfficeTemplate printer;
        printer.PrintTemplate(c.chosen);
        ASSERT_EQ(fake->Log->Printed.size(), 1u);
        EXPECT_EQ(fake->Log->Printed[0], c.opened);
        EXPECT_EQ(ExtractFileName(printer.FilePath), c.opened);
    }
}

TEST_F(TemplateLanguage, Failures)
{
    // The row asks for none.odt, but with neither file present the message names the .doc, the
    // last one tried.
    const std::string missingUrl = office::FileUrl(dir.filePath("none.doc").toStdString());
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* file;
        std::string message;
        bool closed;
    } cases[] = {
        {"no office", [&] { OpenOfficeConnect = [] { return std::shared_ptr<office::IOffice>(); }; }, "t.odt",
         "Ошибка подключения к OLE серверу OpenOffice.org\nВозможно пакет OpenOffice не установлен на ваш "
         "компьютер.тВоспользуйтесь настройками для выбора офисного пакета.", false},
        {"a missing template", [] {}, "none.odt",
         "Ошибка открытия файла:\n" + missingUrl + "\nВозможно он уже открыт в программе WinWord.", false},
        {"no printer", [&] { fake->Files.begin()->second.Printer = ""; }, "t.odt",
         "Ошибка печати.\nПроверьте настройки принтера.", true},
        {"the office stops in the middle", [&] {
             fake->OnCall = [](const std::string& c) { if (c == "SetString") throw office::OfficeError("disposed"); };
         }, "t.odt", "Ошибка обращения к офисному пакету:\ndisposed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake = std::make_shared<office::FakeOffice>();
        OpenOfficeConnect = [this] { return fake; };
        office::FakeDocumentContent content;
        content.Body = "#=FIO";
        AddTemplate("t.odt", content);
        int disconnects = 0;
        OpenOfficeDisconnect = [&] { ++disconnects; };
        // Must follow AddTemplate and the connect hook: one row clears the printer of the first
        // entry in Files, another replaces the hook.
        c.arrange();
        TOpenOfficeTemplate printer;
        // Whatever goes wrong, including an OfficeError from the office itself, has to reach the
        // caller as EWordTemplateError.
        try {
            printer.PrintTemplate(c.file);
            ADD_FAILURE() << "no failure";
        } catch (const EWordTemplateError& e) {
            EXPECT_EQ(e.Message, c.message);
        }
        EXPECT_FALSE(printer.IsOpen);
        EXPECT_EQ(fake->Log->Closed, c.closed);
        EXPECT_TRUE(fake->Log->Printed.empty());
        // The handler refers to a counter local to this pass, so it is removed before the counter
        // goes away.
        OpenOfficeDisconnect = nullptr;
        OpenOfficeConnect = [this] { return fake; };
    }
}

TEST_F(TemplateLanguage, OpenRefusesWhileADocumentIsOpen)
{
    office::FakeDocumentContent content;
    AddTemplate("t.odt", content);
    TOpenOfficeTemplate printer;
    ASSERT_TRUE(printer.Open("t.odt", false));
    // The refused second Open must leave the first document open, to be ended by Close.
    EXPECT_THROW(printer.Open("t.odt", false), EWordTemplateError);
    printer.Close();
    EXPECT_FALSE(printer.IsOpen);
    EXPECT_TRUE(fake->Log->Closed);
}

} // namespace
