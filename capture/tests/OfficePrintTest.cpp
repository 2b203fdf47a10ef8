// The demo templates filled and printed by LibreOffice into PDF files whose text is read
// back (pdftotext); skipped where LibreOffice cannot start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <csignal>
#include <map>

#include "LibreOffice.h"
#include "SysUtils.h"
#include "classMsOfficeTemplate.h"
#include "classOpenOfficeTemplate.h"

namespace {
// The values that names in a template resolve to. It is a global because TableValue is a plain
// function without access to the fixture. SetUp refills the whole map for each test that is not
// skipped, so a test may change entries freely, but must do so before it prints.
std::map<std::string, std::string> Controls;
} // namespace

std::string TableValue(const std::string& name)
{
    // A name that is not in the map comes back as itself, while a known name with an empty value,
    // such as MIDNAME, gives one space.
    auto it = Controls.find(name);
    if (it == Controls.end())
        return name;
    return it->second.empty() ? " " : it->second;
}
// The comma expression registers TableValue during static initialization, before a test can run.
// The bool exists only to give that call a place at namespace scope.
const bool tableInPlace = (SetTemplateFieldSource(TableValue), true);

namespace {

std::string PdfText(const QString& pdf)
{
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps the arrangement of the
    // page, so words printed side by side stay on one line.
    p.start("pdftotext", {"-layout", pdf, "-"});
    // This is also the way out when pdftotext cannot be started. The returned words match no
    // expected text, so the caller's check fails and shows them.
    if (!p.waitForFinished(30000))
        return "(pdftotext did not end)";
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

class OfficePrint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One office is started for the whole suite. A failure is kept as text rather than thrown,
        // and SetUp then turns it into a skip of each test.
        try {
            office::SharedOffice();
        } catch (const office::OfficeError& e) {
            startFailure = e.what();
        }
    }
    static void TearDownTestSuite() { office::ShutdownSharedOffice(); }

    void SetUp() override
    {
        // The skip leaves SetUp at once, so savedExe stays empty. TearDown still runs after a skip
        // and relies on that to know there is no path to put back.
        if (!startFailure.empty())
            GTEST_SKIP() << "LibreOffice cannot start here: " << startFailure;
        // A program folder whose name needs every kind of encoding in a URL.
        folder = dir.path() + "/Программа #1 100%/";
        ASSERT_TRUE(QDir().mkpath(folder));
        savedExe = ExecutablePath();
        // Templates are named without a folder in these tests and are found beside the program, so
        // moving the program's path moves the search into the temporary folder. No file called
        // pelorin has to exist there.
        SetExecutablePath((folder + "pelorin").toStdString());
        // DOC_WHO holds text that looks like a marker, as an operator might type it. It has to be
        // printed as typed and not be filled in with the surname.
        Controls = {{"LASTNAME", "Иванова"}, {"FIRSTNAME", "Мария"}, {"MIDNAME", ""},
                    {"LATINNAME", "IVANOVA MARIIA"}, {"BIRTHDAY", "01.02.2003"}, {"SEX", "Женский"},
                    {"BIRTHPLACE", "г. Томск"}, {"DOC_SERIYA", "6904"}, {"DOC_NUM", "123456"},
                    {"DOC_WHO", "ОВД \"Кировский\" #=LASTNAME"}, {"DOC_WHEN", "15.03.2017"},
                    {"ADDR_IND_REG", "634050"}, {"ADDR_TOWN_REG", "Томск"}, {"ADDR_STREET_REG", "пр. Ленина"},
                    {"ADDR_HOUSE_REG", "30"}, {"ADDR_FLAT_REG", "12"}, {"ANKETA_ID", "4711"}};
        // Fixes the clock, so that the date on the printed page is known: 31.12.2026.
        SetLocalTimeSource([] { return TSystemTime{2026, 12, 31, 10, 0, 0, 0}; });
    }
    void TearDown() override
    {
        // The time source and the program path are global to the process, so they are put back for
        // the tests that follow.
        SetLocalTimeSource(nullptr);
        if (!savedExe.empty())
            SetExecutablePath(savedExe);
    }
    void CopyTemplate(const char* name)
    {
        // QFile::copy does not overwrite, so the name must not yet exist in the folder. A failed
        // assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QFile::copy(QString(PELORIN_BIN_DIR) + "/" + name, folder + name)) << name;
    }
    std::string PrintToPdf(const char* chosen, bool word = false)
    {
        const std::string pdf = (dir.path() + "/out.pdf").toStdString();
        // Both printers and all cases write to the same out.pdf. Without the removal, a print that
        // produced nothing would be judged by the text of the previous one.
        QFile::remove(QString::fromStdString(pdf));
        if (word) {
            TMsOfficeTemplate printer;
            printer.PdfFile = pdf;
            printer.PrintTemplate(chosen);
            // The template must be closed by PrintTemplate itself, while the printer object still
            // exists, and not only by its destructor.
            EXPECT_FALSE(printer.IsOpen);
        } else {
            TOpenOfficeTemplate printer;
            printer.PdfFile = pdf;
            printer.PrintTemplate(chosen);
            EXPECT_FALSE(printer.IsOpen);
        }
        return PdfText(QString::fromStdString(pdf));
    }

    // Static because SetUpTestSuite runs before there is a fixture object. Empty means that the
    // office started.
    static inline std::string startFailure;
    QTemporaryDir dir;
    QString folder;
    std::string savedExe;
};

TEST_F(OfficePrint, EachDemoTemplatePrintsTheQuestionnaire)
{
    struct Case {
        const char* what;
        const char* file;
        bool word;
    } cases[] = {{"the .odt", "Заявление.odt", false}, {"the .doc", "Заявление.doc", false},
                 {"the .doc through the Word printer", "Заявление.doc", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases use the same .doc, and CopyTemplate cannot copy over an existing file, so each
        // case starts with an empty folder.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        CopyTemplate(c.file);
        const std::string text = PrintToPdf(c.file, c.word);
        // The Word printer leaves bookmarks as they are.
        const char* bookmark = c.word ? "Место рождения: место рождения." : "Место рождения: г. Томск.";
        EXPECT_NE(text.find(bookmark), std::string::npos) << text;
        for (const char* expected : {"Иванова Мария", "IVANOVA MARIIA", "01.02.2003", "Женский",
                                     "6904", "123456", "ОВД \"Кировский\" #=LASTNAME", "15.03.2017", "634050",
                                     "пр. Ленина", "дом 30", "кв. 12", "Заявление № 4711", "первичное заявление",
                                     "31.12.2026", "/Иванова/", "Страница 1", "(сообщается устно)"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // No marker is left, but the one the operator typed.
        std::string rest = text;
        const std::string typed = "#=LASTNAME";
        // Takes out one occurrence only. A second one, say from a value that was filled in twice,
        // would still be found by the search for "#=" below.
        rest.erase(rest.find(typed), typed.size());
        for (const char* marker : {"#=", "#$", "#@", "#?", "VLAT", "VCW", "_GoBack", "\xEE\x80"})
            EXPECT_EQ(rest.find(marker), std::string::npos) << marker << "\n" << text;
    }
}

TEST_F(OfficePrint, LongValuesLineBreaksAndAReadOnlyTemplate)
{
    CopyTemplate("Заявление.odt");
    // The template can no longer be written, so printing has to succeed without saving into it.
    QFile::setPermissions(folder + "Заявление.odt", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // 500 + 1 + 499 makes 1000 characters, with a single space as the only place between words to
    // break the line.
    const std::string long1000 = std::string(500, 'x') + " " + std::string(499, 'y');
    Controls["DOC_WHO"] = long1000;
    // "&", "$1" and "\" have a meaning in the replacement text of a regular expression search.
    // They must come out as plain characters, and the line break must divide the value into two
    // printed lines.
    Controls["ADDR_STREET_REG"] = "первая строка\nвторая & $1 \\ строка";
    // The surname stands twice: its second place is filled by the search that replaces.
    Controls["LASTNAME"] = "Иванова & $1 \\";
    const std::string text = PrintToPdf("Заявление.odt");
    // The long value is wrapped on the page at places that are not known here. Spaces and line
    // ends are dropped from the text, so the 500 x are sought directly before the 499 y, without
    // the space that stood between them.
    std::string flat;
    for (char ch : text)
        if (ch != ' ' && ch != '\n')
            flat += ch;
    EXPECT_NE(flat.find(std::string(500, 'x') + std::string(499, 'y')), std::string::npos) << text;
    EXPECT_NE(text.find("первая строка"), std::string::npos) << text;
    EXPECT_NE(text.find("вторая & $1 \\ строка"), std::string::npos) << text;
    EXPECT_NE(text.find("/Иванова & $1 \\/"), std::string::npos) << text;
    EXPECT_EQ(text.find("#="), std::string::npos) << text;
}

// A flat OpenDocument text, which the office reads whatever its file is called.
std::string FlatTemplate(const std::string& header, const std::string& body)
{
    // Both arguments go into the XML as they are, so the caller has to escape them, as the note
    // below does with &lt; and &gt;. The header lands in the master page, outside the body text.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\""
           " office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:master-styles><style:master-page style:name=\"Standard\"><style:header><text:p>" + header +
           "</text:p></style:header></style:master-page></office:master-styles>"
           "<office:body><office:text>" + body + "</office:text></office:body></office:document>";
}

std::string Blanks(const std::string& text)
{
    // Trims the ends and turns each run of white space into one space, so the padding that -layout
    // puts between words does not matter to the comparison.
    return QString::fromStdString(text).simplified().toStdString();
}

// The office's own searches keep names whole as the template language has them, beside a
// note's anchor, in a table and in the header, for both printers.
TEST_F(OfficePrint, NamesAreReplacedOnlyWhereTheyStandWhole)
{
    // DOC is the beginning of DOC_NUM. A search that did not respect whole names would turn
    // "#=DOC_NUM" into "A_NUM" instead of 123.
    Controls["DOC"] = "A";
    Controls["DOC_NUM"] = "123";
    // The note ties the number 1 to FIRSTNAME, so a V1 that stands whole is printed as "Мария".
    // V12, xV1 and V1_ are longer names and stay, while brackets, a comma or the note's own anchor
    // end a name. The lower-case v1 and #=doc_num are filled as well.
    const std::string note = "<office:annotation><dc:creator>t</dc:creator><text:p>#=&lt;1&gt;FIRSTNAME</text:p>"
                             "</office:annotation>";
    const std::string body =
        "<text:p>В: V1 V12 xV1 V1_ (V1) V1" + note + ", v1.</text:p>"
        "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>"
        "<text:p>#=DOC #=DOC_NUM #=DOC</text:p></table:table-cell></table:table-row></table:table>"
        "<text:p>#=doc_num, #=DOC.</text:p>";
    struct Case {
        const char* what;
        const char* file;
        bool word;
    } cases[] = {{"OpenOffice.org", "Имена.odt", false}, {"Word", "Имена.doc", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFileBytes((folder + c.file).toStdString(), FlatTemplate("№ #=DOC_NUM", body));
        const std::string text = Blanks(PrintToPdf(c.file, c.word));
        for (const char* expected : {"№ 123", "В: Мария V12 xV1 V1_ (Мария) Мария, Мария.", "A 123 A", "123, A."})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        QFile::remove(folder + c.file);
    }
}

TEST_F(OfficePrint, AMissingTemplateSaysWhichFile)
{
    TOpenOfficeTemplate printer;
    try {
        printer.PrintTemplate("Нет такого.odt");
        ADD_FAILURE() << "printed";
    } catch (const EWordTemplateError& e) {
        // rfind with position 0 tests that the message begins with this text.
        EXPECT_EQ(e.Message.rfind("Ошибка открытия файла:\nfile://", 0), 0u) << e.Message;
        // The percent codes are "Нет", the first word of the file name, in UTF-8 as a URL writes
        // it.
        EXPECT_NE(e.Message.find("%D0%9D%D0%B5%D1%82"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(printer.IsOpen);
}

TEST_F(OfficePrint, AFileThatIsNoDocumentFailsToOpen)
{
    // The length is given because the literal begins with a zero byte, where a string built from
    // the bare literal would end. The 15 bytes are the 14 written ones and the closing zero.
    SaveFileBytes((folder + "Битый.odt").toStdString(), std::string("\x00\x01 no document", 15));
    TOpenOfficeTemplate printer;
    EXPECT_THROW(printer.PrintTemplate("Битый.odt"), EWordTemplateError);
    EXPECT_FALSE(printer.IsOpen);
}

TEST_F(OfficePrint, AnOfficeThatWasKilledIsStartedAnew)
{
    CopyTemplate("Заявление.odt");
    // The cast gives access to ProcessId and Alive, which the test needs to end the process behind
    // the program's back.
    auto first = std::dynamic_pointer_cast<office::LibreOffice>(office::SharedOffice());
    ASSERT_TRUE(first);
    const int pid = first->ProcessId();
    // A negative number signals the whole process group, so processes the office started in that
    // group end with it.
    kill(-pid, SIGKILL);
    // The end of the process is not seen at once; the wait is at most 100 times 50 ms, five
    // seconds.
    for (int i = 0; i < 100 && first->Alive(); ++i)
        QThread::msleep(50);
    // The test gives up its share in the dead office before the next print asks for one.
    first.reset();
    const std::string text = PrintToPdf("Заявление.odt");
    EXPECT_NE(text.find("Иванова Мария"), std::string::npos) << text;
    auto second = std::dynamic_pointer_cast<office::LibreOffice>(office::SharedOffice());
    EXPECT_NE(second->ProcessId(), pid);
}

TEST_F(OfficePrint, NoPrinterIsThePrintFailureAndEndsTheOffice)
{
    CopyTemplate("Заявление.odt");
    auto before = std::dynamic_pointer_cast<office::LibreOffice>(office::SharedOffice());
    // The number is kept because the object will be gone at the end, when signal 0 asks only
    // whether a group with this number still exists.
    const int pid = before->ProcessId();
    // Held any longer, this reference would give the test a share in the office that the failed
    // print has to end.
    before.reset();
    // This machine's office has no printer unless a queue was set up.
    {
        // The block closes this document before the real attempt. An empty name or "Generic
        // Printer" counts as no printer; with another name the test is skipped, since printing
        // could then succeed on paper.
        TOpenOfficeTemplate look;
        look.Open("Заявление.odt", false);
        const std::string name = look.Document->PrinterName();
        if (!name.empty() && name != "Generic Printer")
            GTEST_SKIP() << "a printer is set up here: " << name;
    }
    // PdfFile is left unset here, unlike in PrintToPdf, so the job goes to the printer.
    TOpenOfficeTemplate printer;
    try {
        printer.PrintTemplate("Заявление.odt");
        ADD_FAILURE() << "printed without a printer";
    } catch (const EWordTemplateError& e) {
        EXPECT_EQ(e.Message, "Ошибка печати.\nПроверьте настройки принтера.");
    }
    EXPECT_FALSE(printer.IsOpen);
    // The office the program started ended with the failure.
    EXPECT_NE(kill(-pid, 0), 0);
}

} // namespace

namespace {

TEST(OfficeStart, AnOfficeThatIsMissingEndsOrDoesNotAnswerIsAFailureAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString silent = dir.filePath("silent-office");
    SaveFileBytes(silent.toStdString(), "#!/bin/sh\nexec sleep 30\n");
    // The scripts are started as programs, so the owner needs the right to execute them.
    QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString ending = dir.filePath("ending-office");
    SaveFileBytes(ending.toStdString(), "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(ending, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        const char* what;
        std::string program;
        const char* message;
    } cases[] = {
        {"missing", dir.filePath("no-office").toStdString(), "LibreOffice could not be started"},
        {"ends at once", ending.toStdString(), "LibreOffice ended before it answered"},
        {"never answers", silent.toStdString(), "LibreOffice did not answer in time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The constructor starts the program and waits for its answer, so the failure comes
            // from there. Reaching the next line means that a connection was made.
            office::LibreOffice office({c.program, 1500});
            ADD_FAILURE() << "connected";
        } catch (const office::OfficeError& e) {
            // Only the beginning of the message is fixed, which leaves room for details after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // The office that never answered was ended with its group.
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", silent});
    pgrep.waitForFinished();
    EXPECT_TRUE(pgrep.readAll().isEmpty());
}

} // namespace
