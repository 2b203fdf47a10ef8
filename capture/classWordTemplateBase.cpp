#include "classWordTemplateBase.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include "DataLorSQLite.h"
#include "SysUtils.h"
#include "classMsOfficeTemplate.h"
#include "classOpenOfficeTemplate.h"

namespace {

// The stand-ins of values: private-use characters that no template or operator holds.
const QChar StandInOpen(0xE000), StandInClose(0xE001);

// A pass ends when its marker is gone; each round takes one marker away, and this
// many rounds are more than any template holds.
constexpr int MaxRounds = 20000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

bool IsNameCharacter(char32_t c)
{
    // The test goes by Unicode category, so Cyrillic letters count as well as Latin ones.
    return c == U'_' || QChar::isLetterOrNumber(c);
}

TWordTemplateBase::TWordTemplateBase() = default;

TWordTemplateBase::~TWordTemplateBase() = default;

std::string TWordTemplateBase::NormalizeQuotes(const std::string& text)
{
    QString t = Q(text);
    // Curly single quotes become the plain apostrophe, so names that differ only in the quote
    // style come out equal.
    t.replace(QChar(0x2018), QChar('\'')).replace(QChar(0x2019), QChar('\''));
    return t.toStdString();
}

std::string TWordTemplateBase::TakeUntilDelimiter(const std::string& text, const std::string& extra) const
{
    const QString t = Q(text), stops = Q(Delimiters + extra);
    qsizetype n = 0;
    // Stops before the delimiter: "AB]C" gives "AB". Text without a delimiter comes back whole.
    while (n < t.size() && !stops.contains(t[n]))
        ++n;
    return NormalizeQuotes(t.left(n).toStdString());
}

std::string TWordTemplateBase::TrimTrailingDelimiters(const std::string& text, const std::string& extra) const
{
    const QString t = Q(text), stops = Q(Delimiters + extra);
    // Only the end is trimmed: with extra " .,", "A.B., " becomes "A.B" and the inner dot stays.
    qsizetype n = t.size();
    while (n > 0 && stops.contains(t[n - 1]))
        --n;
    return NormalizeQuotes(t.left(n).toStdString());
}

std::string TWordTemplateBase::After(const std::string& text, char mark)
{
    const QString t = Q(text);
    const qsizetype at = t.indexOf(QChar(mark));
    // A missing mark gives empty text, from which the marker methods get an empty name. Otherwise
    // at most 255 characters after the first mark are kept.
    return at < 0 ? std::string() : t.mid(at + 1, 255).toStdString();
}

namespace {
// Made on first use: a test may put its table in place before this unit's statics are made.
std::function<std::string(const std::string&)>& FieldSource()
{
    static std::function<std::string(const std::string&)> source;
    return source;
}
} // namespace

std::string TemplateFieldValue(const std::string& name)
{
    const auto& source = FieldSource();
    return source ? source(name) : QuestionnaireFieldValue(name);
}

// Setting an empty function makes TemplateFieldValue fall back to the questionnaire.
void SetTemplateFieldSource(std::function<std::string(const std::string&)> source) { FieldSource() = std::move(source); }

std::string TWordTemplateBase::FieldMarkerValue(const std::string& text, std::string& name) const
{
    name = TakeUntilDelimiter(After(text, '='), "");
    return TemplateFieldValue(name);
}

std::string TWordTemplateBase::ConstantValue(const std::string& text, std::string& name) const
{
    name = TakeUntilDelimiter(After(text, '$'), "");
    // "Date" is the only constant with a value. Another name becomes a blank, so its marker still
    // leaves the document.
    return name == "Date" ? DateText() : " ";
}

std::string TWordTemplateBase::IndirectMarkerValue(const std::string& text, std::string& name) const
{
    name = TakeUntilDelimiter(After(text, '@'), "");
    return IndirectFieldValue(name);
}

namespace {
// Takes what stands between the first "<" and the first ">". A missing or misplaced bracket gives
// empty text, and a note without a name is then passed over.
std::string Placeholder(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    const qsizetype open = t.indexOf('<'), close = t.indexOf('>');
    if (open < 0 || close < 0 || close < open)
        return {};
    return t.mid(open + 1, close - open - 1).toStdString();
}
} // namespace

std::string TWordTemplateBase::BlankNoteValue(const std::string& text, std::string& name) const
{
    name = NormalizeQuotes(Placeholder(text));
    const std::string value = EmptyFieldValue(TakeUntilDelimiter(After(text, '>'), ""));
    return value.empty() ? " " : value;
}

// A note "#=<A1>F" gives the name A1 and the value of field F; ProcessNotes then replaces "VA1" in
// the document.
std::string TWordTemplateBase::FieldNoteValue(const std::string& text, std::string& name) const
{
    name = NormalizeQuotes(Placeholder(text));
    const std::string value = TemplateFieldValue(TakeUntilDelimiter(After(text, '>'), ""));
    return value.empty() ? " " : value;
}

std::string TWordTemplateBase::DateText()
{
    const TSystemTime now = GetLocalTime();
    QLocale locale = QLocale::system();
    // A machine without a locale of its own prints dates as the operators read them.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    return locale.toString(QDate(now.Year, now.Month, now.Day), QLocale::ShortFormat).toStdString();
}

// An empty value becomes a blank, because FindReplace with an empty replacement searches instead
// of replacing. Leading "=", "$", "@" and "?" matter as much as "#": put behind a "#" already in
// the document, they would complete a marker.
std::string TWordTemplateBase::Protect(const std::string& value)
{
    QString v = Q(value);
    // Removed so that a value cannot form a token that PutValues would search for.
    v.remove(StandInOpen).remove(StandInClose);
    if (v.isEmpty())
        v = " ";
    // A value that can make no marker goes in as it is.
    if (!v.contains('#') && !v.startsWith('=') && !v.startsWith('$') && !v.startsWith('@') && !v.startsWith('?'))
        return v.toStdString();
    // The number is the map's current size. Entries stay until PutValues or the next fill clears
    // them, so tokens do not repeat within one fill.
    const std::string token =
        (QString(StandInOpen) + QString::number(values_.size()) + QString(StandInClose)).toStdString();
    values_[token] = v.toStdString();
    return token;
}

void TWordTemplateBase::PutValues()
{
    // Each stand-in is put right where it stands: one search for each, no replace-all.
    for (const auto& [token, value] : values_) {
        // A token has its two frame characters and the digits: 3 for number 0, 4 for number 10.
        const int length = int(Q(token).size());
        for (int round = 0; round < MaxRounds && FindReplace(token, ""); ++round)
            ReplaceFound(length, value);
    }
    values_.clear();
}

void TWordTemplateBase::PrintTemplate(const std::string& fileName)
{
    // Ends a document left open earlier, since Open refuses to start while IsOpen is set.
    Close();
    if (!Open(fileName, false))
        return;
    try {
        FillTemplate();
        PrintDocument();
    } catch (const Exception&) {
        // The document is closed before AfterFailure, which may end the office process that holds
        // it.
        Close();
        AfterFailure();
        throw;
    } catch (const std::exception& e) {
        // The office suite failed in the middle of the passes (it stopped, say).
        Close();
        AfterFailure();
        throw EWordTemplateError(std::string("Ошибка обращения к офисному пакету:\n") + e.what());
    }
    Close();
}

// With "#=A1, x" the search selects "#=", the extension answers "#=A1,", trimming leaves "#=A1",
// and ReplaceFound covers 2 + 2 = 4 characters, so the comma stays in the document.
void TWordTemplateBase::RunPass(const std::string& marker, const std::string& progress, const std::string& extra,
                                int kind)
{
    Counter = 0;
    for (int round = 0; round < MaxRounds && FindReplace(marker, ""); ++round) {
        ++Counter;
        if (Splash)
            Splash->SetProgressText(progress + "\n" + IntToStr(Counter));
        const std::string text = ExtendToDelimiter(Delimiters, extra, false);
        std::string name, value;
        if (kind == 0)
            value = FieldMarkerValue(TrimTrailingDelimiters(text, " .,"), name);
        else if (kind == 1)
            value = ConstantValue(text, name);
        else
            value = IndirectMarkerValue(text, name);
        // An empty name stands for nothing: its marker alone becomes a blank.
        if (name.empty())
            value = " ";
        const std::string standIn = Protect(value);
        // This marker goes first, so that the round always takes one away.
        ReplaceFound(int(Q(marker + name).size()), standIn);
        if (!name.empty())
            FindReplace(marker + name, standIn);
    }
}

void TWordTemplateBase::FillTemplate()
{
    values_.clear();
    if (Splash) {
        Splash->lbText->SetCaption("Формируется документ. Ждите...");
        Splash->Show();
        Splash->Repaint();
    }
    Counter = 0;
    ProcessNotes(0);
    ProcessNotes(1);
    Counter = 0;
    ProcessBookmarks();
    RunPass("#=", "Обрабатываются ссылки на поля ...", " .,", 0);
    RunPass("#$", "Обрабатываются константы ...", "", 1);
    RunPass("#@", "Обрабатываются косвенные ссылки на поля ...", "", 2);
    PutValues();
}

// The object comes from new and belongs to the caller, who must also expect null for an unknown
// kind.
TWordTemplateBase* CreateWordTemplate(int kind)
{
    switch (kind) {
    case 0:
        return new TOpenOfficeTemplate();
    case 1:
        return new TMsOfficeTemplate();
    default:
        return nullptr;
    }
}
