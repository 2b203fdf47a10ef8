#include "classOpenOfficeTemplate.h"

#include <QRegularExpression>
#include <QString>

#include "FormSplashOpenOffice.h"
#include "SysUtils.h"

#ifdef PELORIN_HAVE_LIBREOFFICE
#include "LibreOffice.h"
std::function<std::shared_ptr<office::IOffice>()> OpenOfficeConnect = [] { return office::SharedOffice(); };
std::function<void()> OpenOfficeDisconnect = [] { office::ShutdownSharedOffice(); };
#else
std::function<std::shared_ptr<office::IOffice>()> OpenOfficeConnect;
std::function<void()> OpenOfficeDisconnect;
#endif

namespace {

const char* const PrintFailure = "Ошибка печати.\nПроверьте настройки принтера.";

bool EndsWithNameCharacter(const QString& s, bool atStart)
{
    if (s.isEmpty())
        return false;
    const char32_t c = atStart ? s.toUcs4().front() : s.toUcs4().back();
    return IsNameCharacter(c);
}

// The replacement of a regular-expression search is taken literally.
QString EscapeReplacement(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == '\\' || c == '&' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

TOpenOfficeTemplate::TOpenOfficeTemplate()
{
    Splash = new TfmSplashOO(Application);
}

TOpenOfficeTemplate::~TOpenOfficeTemplate()
{
    delete Splash;
    Splash = nullptr;
    Close();
}

std::string TOpenOfficeTemplate::FileUrl(const std::string& path) { return office::FileUrl(path); }

office::PropertyValue TOpenOfficeTemplate::MakePropertyValue(const std::string& name,
                                                             office::PropertyVariant value)
{
    return office::PropertyValue{name, std::move(value)};
}

office::PropertyValues TOpenOfficeTemplate::SearchArguments(const std::string& find, const std::string& replacement)
{
    return {
        MakePropertyValue("SearchItem.StyleFamily", 2),
        MakePropertyValue("SearchItem.CellType", 0),
        MakePropertyValue("SearchItem.RowDirection", true),
        MakePropertyValue("SearchItem.AllTables", false),
        MakePropertyValue("SearchItem.Backward", false),
        MakePropertyValue("SearchItem.Pattern", false),
        MakePropertyValue("SearchItem.Content", false),
        MakePropertyValue("SearchItem.AsianOptions", false),
        MakePropertyValue("SearchItem.AlgorithmType", 0),
        MakePropertyValue("SearchItem.SearchFlags", 65536),
        MakePropertyValue("SearchItem.SearchString", find),
        MakePropertyValue("SearchItem.ReplaceString", replacement),
        MakePropertyValue("SearchItem.Locale", 255),
        MakePropertyValue("SearchItem.ChangedChars", 2),
        MakePropertyValue("SearchItem.DeletedChars", 2),
        MakePropertyValue("SearchItem.InsertedChars", 2),
        MakePropertyValue("SearchItem.TransliterateFlags", 1280),
        MakePropertyValue("SearchItem.Command", 3),
        MakePropertyValue("Quiet", true),
    };
}

bool TOpenOfficeTemplate::Open(const std::string& fileName, bool visible)
{
    if (IsOpen)
        throw EWordTemplateError("OLE сервер OpenOffice уже активен.\nПерезапустите программу.");
    try {
        ServiceManager = OpenOfficeConnect ? OpenOfficeConnect() : nullptr;
    } catch (const office::OfficeError&) {
        ServiceManager = nullptr;
    }
    if (!ServiceManager)
        throw EWordTemplateError("Ошибка подключения к OLE серверу OpenOffice.org\nВозможно пакет OpenOffice не "
                                 "установлен на ваш компьютер.тВоспользуйтесь настройками для выбора офисного "
                                 "пакета.");
    const std::string folder = ExtractFilePath(ExecutablePath());
    FilePath = folder + ChangeFileExt(fileName, ".odt");
    if (!FileExists(FilePath))
        FilePath = folder + ChangeFileExt(fileName, ".doc");
    const std::string url = FileUrl(FilePath);
    try {
        if (!FileExists(FilePath))
            throw office::OfficeError("Ошибка создания документа");
        Document = ServiceManager->LoadComponentFromURL(url, {MakePropertyValue("Hidden", !visible)});
        if (!Document)
            throw office::OfficeError("Ошибка создания документа");
    } catch (const office::OfficeError&) {
        ServiceManager.reset();
        if (OpenOfficeDisconnect)
            OpenOfficeDisconnect();
        throw EWordTemplateError("Ошибка открытия файла:\n" + url + "\nВозможно он уже открыт в программе WinWord.");
    }
    IsOpen = true;
    return true;
}

bool TOpenOfficeTemplate::FindReplace(const std::string& find, const std::string& replacement)
{
    std::unique_ptr<office::ITextRange> found = Document->FindFirst(find);
    if (!found)
        return false;
    if (replacement.empty()) {
        FoundRange = std::move(found);
        return true;
    }
    // A name is replaced only where it stands whole: "#=DOC" never inside "#=DOC_NUM".
    const QString f = QString::fromStdString(find);
    const bool before = EndsWithNameCharacter(f, true), after = EndsWithNameCharacter(f, false);
    office::PropertyValues arguments = SearchArguments(find, replacement);
    if (before || after) {
        const QString name = "[\\p{L}\\p{N}_]";
        const QString pattern = (before ? "(?<!" + name + ")" : QString()) + QRegularExpression::escape(f) +
                                (after ? "(?!" + name + ")" : QString());
        for (auto& a : arguments) {
            if (a.Name == "SearchItem.AlgorithmType")
                a.Value = 1;
            else if (a.Name == "SearchItem.SearchString")
                a.Value = pattern.toStdString();
            else if (a.Name == "SearchItem.ReplaceString")
                a.Value = EscapeReplacement(QString::fromStdString(replacement)).toStdString();
        }
    }
    Document->ExecuteSearch(arguments);
    return true;
}

std::string TOpenOfficeTemplate::ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool)
{
    // One character at a time, at most 100 of them, up to the first delimiter: read as one
    // stretch and cut where that delimiter stands, since every call goes to the office.
    const QString stops = QString::fromStdString(delimiters + extra);
    const QString start = QString::fromStdString(FoundRange->String());
    if (!start.isEmpty() && stops.contains(start.back()))
        return start.toStdString();
    if (FoundRange->GoRight(100, true)) {
        const QString stretch = QString::fromStdString(FoundRange->String());
        for (qsizetype i = start.size(); i < stretch.size(); ++i)
            if (stops.contains(stretch[i])) {
                FoundRange->CollapseToStart();
                FoundRange->GoRight(int(i + 1), true);
                return stretch.left(i + 1).toStdString();
            }
        return stretch.toStdString();
    }
    // Near the end of a table cell or of the text the office's cursor goes no further as
    // one stretch: there it goes a character at a time.
    FoundRange->CollapseToStart();
    FoundRange->GoRight(int(start.size()), true);
    std::string text = start.toStdString();
    for (int step = 0; step < 100; ++step) {
        text = FoundRange->String();
        const QString t = QString::fromStdString(text);
        if (!t.isEmpty() && stops.contains(t.back()))
            break;
        if (!FoundRange->GoRight(1, true))
            break;
    }
    return text;
}

void TOpenOfficeTemplate::ReplaceFound(int count, const std::string& replacement)
{
    FoundRange->CollapseToStart();
    FoundRange->GoRight(count, true);
    FoundRange->SetString(replacement);
}

void TOpenOfficeTemplate::ProcessNotes(int kind)
{
    const QString marker = kind == 0 ? "#?" : "#=";
    try {
        for (const office::TextField& field : Document->TextFields()) {
            // Page numbers and other fields are no notes; the notes after them still count.
            if (!field.IsAnnotation || !QString::fromStdString(field.Content).contains(marker))
                continue;
            std::string name;
            const std::string value =
                kind == 0 ? BlankNoteValue(field.Content, name) : FieldNoteValue(field.Content, name);
            if (name.empty())
                continue;
            FindReplace("V" + name, Protect(value));
            ++Counter;
            if (Splash)
                Splash->SetProgressText("Обрабатываются примечания ...\n" + IntToStr(Counter));
        }
    } catch (const office::OfficeError&) {
        // The pass ends silently, as the notes never fail the print.
    }
}

void TOpenOfficeTemplate::ProcessBookmarks()
{
    try {
        const int n = Document->BookmarkCount();
        for (int i = 0; i < n; ++i) {
            ++Counter;
            if (Splash)
                Splash->SetProgressText("Обрабатываются закладки ...\n" + IntToStr(Counter));
            const std::string name = Document->BookmarkName(i);
            // Word's own hidden bookmarks ("_GoBack", "_Toc...") are no fields.
            if (name.empty() || name[0] == '_')
                continue;
            Document->SetBookmarkText(i, Protect(TemplateFieldValue(name)));
        }
    } catch (const office::OfficeError&) {
    }
}

void TOpenOfficeTemplate::PrintDocument()
{
    try {
        if (!PdfFile.empty()) {
            Document->StorePdf(FileUrl(PdfFile));
            return;
        }
        // LibreOffice prints nothing and says nothing when there is no printer; without a
        // queue of the system it names its own stand-in.
        const std::string printer = Document->PrinterName();
        if (printer.empty() || printer == "Generic Printer")
            throw office::OfficeError("no printer");
        Document->Print({MakePropertyValue("CopyCount", 1), MakePropertyValue("Wait", true)});
    } catch (const office::OfficeError&) {
        throw EWordTemplateError(PrintFailure);
    }
}

void TOpenOfficeTemplate::Close()
{
    if (IsOpen || Document) {
        FoundRange.reset();
        try {
            if (Document)
                Document->Close();
        } catch (...) {
        }
        Document.reset();
        ServiceManager.reset();
    }
    IsOpen = false;
}

void TOpenOfficeTemplate::AfterFailure()
{
    if (OpenOfficeDisconnect)
        OpenOfficeDisconnect();
}
