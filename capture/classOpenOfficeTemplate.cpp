#include "classOpenOfficeTemplate.h"

#include <QList>
#include <QString>

#include <algorithm>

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

bool StartsWithNameCharacter(const QString& s) { return EndsWithNameCharacter(s, true); }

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
    const QString f = QString::fromStdString(find);
    if (replacement.empty()) {
        if (find != SearchedFor) {
            SearchedFor = find;
            Pending.clear();
        }
        // A place of a name whose round is over already is filled here, in the search that
        // reaches it, rather than by a search of the whole document for each name.
        for (int round = 0; round < 20000; ++round) {
            FoundRange = Document->FindFirst(find);
            FoundLength = int(f.size());
            HasStretch = false;
            if (!FoundRange)
                return false;
            if (Pending.empty() || !ReadStretch())
                return true;
            // Whole, as the replace would take it: "#=DOC" is no place of "#=DOC_NUM".
            const auto pending = std::find_if(Pending.begin(), Pending.end(), [this](const auto& p) {
                return Stretch.startsWith(p.first, Qt::CaseInsensitive) &&
                       !(EndsWithNameCharacter(p.first, false) && StartsWithNameCharacter(Stretch.mid(p.first.size())));
            });
            if (pending == Pending.end())
                return true;
            ReplaceFound(int(pending->first.size()), pending->second);
        }
        return false;
    }
    // The other places of a marker's name: each is filled when the search for the marker
    // comes to it. The same name gets the same value, and the round's count stays one a name.
    if (!SearchedFor.empty() && find.size() > SearchedFor.size() && find.rfind(SearchedFor, 0) == 0 &&
        !EndsWithNameCharacter(f, true)) {
        Pending.emplace_back(f, replacement);
        return true;
    }
    // The document's own search, found place by found place, not the dispatcher's replace
    // through the view, which costs some milliseconds each. A name is replaced only where it
    // stands whole: "V1" never inside "V12".
    return Document->ReplaceAll(find, replacement, true) > 0;
}

bool TOpenOfficeTemplate::ReadStretch()
{
    if (!HasStretch && FoundRange->GoToEndOfParagraph()) {
        Stretch = QString::fromStdString(FoundRange->String());
        HasStretch = true;
    }
    return HasStretch;
}

std::string TOpenOfficeTemplate::ExtendToDelimiter(const std::string& delimiters, const std::string& extra, bool)
{
    // As far as the first delimiter after the found text, at most 100 characters more. A
    // name never goes past its paragraph (its end is a delimiter), so the paragraph's rest is
    // read in one stretch rather than a character at a time, each a call to the office; the
    // range may reach further than the text answered, as the replacement counts from its start.
    const QString stops = QString::fromStdString(delimiters + extra);
    if (ReadStretch()) {
        const qsizetype limit = std::min<qsizetype>(Stretch.size(), FoundLength + 100);
        for (qsizetype i = std::max(FoundLength - 1, 0); i < limit; ++i)
            if (stops.contains(Stretch[i]))
                return Stretch.left(i + 1).toStdString();
        return Stretch.left(limit).toStdString();
    }
    // A range that cannot reach its paragraph's end goes a character at a time.
    std::string text;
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
    HasStretch = false;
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
    SearchedFor.clear();
    Pending.clear();
    HasStretch = false;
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
