#include "classXmlFormDesigner.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>

#include <QApplication>
#include <QFont>
#include <QString>

#include "Canvas.h"
#include "CheckLst.h"
#include "DBCtrls.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "FormKladr.h"
#include "FormTreeSelect.h"
#include "Forms.h"
#include "Mask.h"
#include "Pages.h"
#include "SQLiteQuery.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "XMLDoc.h"
#include "classDelimitedString.h"
#include "classFormFiles.h"
#include "classLogger.h"
#include "frameEditFormDesigner.h"

std::function<int(const std::string&)> TXmlFormDesigner::TextWidthForTests;

namespace {

// Kinds of the elements the layout walks.
enum : int { kNone = 0, kControl = 1, kEditEx = 2, kRow = 3, kPage = 4, kGoto = 5 };

const char* const DateMask = "99/99/9999;1;#";
const char* const EmptyMarker = "__EMPTY__";

bool IsWholeNumber(const std::string& text, int& value)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return TryStrToInt(text, value);
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

// Ranges a real form stays inside; a number outside its range is a fault of the description.
constexpr int MaxPixels = 10000;  // a size or a gap, in pixels
constexpr int MaxPercent = 1000;  // a share of the frame's width
constexpr int MaxLetters = 1000;  // the letters of an "S" width
constexpr int MaxRatio = 1000;    // WidthRatio and HeightRatio
// What a computed position or size may become: the largest a widget can be.
constexpr int64_t MaxExtent = 16777215;

int Clamped(int64_t value) { return int(std::clamp<int64_t>(value, -MaxExtent, MaxExtent)); }

// The text as a whole number; one too long for int is still a number, far out of any range.
bool ReadWholeNumber(const std::string& text, int64_t& value)
{
    int small = 0;
    if (TryStrToInt(text, small)) {
        value = small;
        return true;
    }
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return false;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    if (at == text.size() || text.find_first_not_of("0123456789", at) != std::string::npos)
        return false;
    value = negative ? INT64_MIN : INT64_MAX;
    return true;
}

// The control's box on its page: an image stands in its group box.
TControl* Placed(TControl* c)
{
    if (c && c->Parent() && std::string(c->Parent()->ClassName()) == "TGroupBox")
        return c->Parent();
    return c;
}

} // namespace

bool TNameLess::operator()(const std::string& a, const std::string& b) const
{
    auto fold = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]);
    return a.size() < b.size();
}

std::string TextBetweenParens(char open, char close, const std::string& text)
{
    const size_t o = text.find(open), c = text.find(close);
    if (o == std::string::npos || c == std::string::npos || o == c)
        return text;
    return c > o ? text.substr(o + 1, c - o - 1) : std::string();
}

// --- making and opening ------------------------------------------------------------

TXmlFormDesigner::TXmlFormDesigner(const std::string& fileName, TfrEditFormDesigner* frame) : Frame(frame)
{
    Open(fileName, !frame || frame->QuestionnaireMode);
}

TXmlFormDesigner::TXmlFormDesigner(const std::string& fileName, TForm*) : Frame(nullptr)
{
    // Without a frame the form is a questionnaire, as a frame of a questionnaire window would choose it.
    Open(fileName, true);
}

TXmlFormDesigner::~TXmlFormDesigner() = default;

void TXmlFormDesigner::Open(const std::string& fileName, bool questionnaire)
{
    fileName_ = ResolveFormFileName(fileName, questionnaire ? "About" : "Find");
    if (fileName_.empty())
        throw EDOMParseError("Не найден файл описания формы" + (fileName.empty() ? std::string() : " " + fileName),
                             EDOMParseError::FileNotFound, fileName);
    Document = ReadDescription(fileName_);
}

std::shared_ptr<const TXMLDocument> TXmlFormDesigner::ReadDescription(const std::string& fileName)
{
    // Every questionnaire window of a run reads the same description: it is parsed again only
    // when the file's text is not the one parsed last time.
    struct TParsed {
        std::string text;
        std::shared_ptr<const TXMLDocument> document;
    };
    static std::map<std::string, TParsed> parsed;
    std::string text;
    try {
        if (FileExists(fileName))
            text = LoadFileBytes(fileName);
    } catch (const Exception&) {
        text.clear();
    }
    if (text.empty())
        return std::make_shared<const TXMLDocument>(fileName); // raises the document's own error
    auto at = parsed.find(fileName);
    if (at != parsed.end() && at->second.text == text)
        return at->second.document;
    std::shared_ptr<const TXMLDocument> document = TXMLDocument::FromText(text);
    parsed[fileName] = {std::move(text), document};
    return document;
}

IXMLNode* TXmlFormDesigner::Root() const { return Document ? Document->DocumentElement() : nullptr; }

// --- building and layout --------------------------------------------------------------

int TXmlFormDesigner::ReadNumber(IXMLNode* element, const std::string& attribute, const std::string& text, int min,
                                 int max, int fallback) const
{
    int64_t value = 0;
    if (!ReadWholeNumber(text, value))
        return fallback;
    if (value < min || value > max)
        throw EDOMParseError("Ошибка в описании формы " + fileName_ + ":\nзначение \"" +
                                 GetAttribute(element, attribute) + "\" атрибута " + attribute + " элемента " +
                                 (element ? element->NodeName() : std::string()) + " вне допустимых пределов (от " +
                                 IntToStr(min) + " до " + IntToStr(max) + ").",
                             EDOMParseError::BadDocument);
    return int(value);
}

void TXmlFormDesigner::Build()
{
    TopField = ReadNumber(Root(), "TopField", GetAttribute(Root(), "TopField"), 0, MaxPixels, 0);
    LeftField = ReadNumber(Root(), "LeftField", GetAttribute(Root(), "LeftField"), 0, MaxPixels, 0);
    ChangedControls.clear();
    SkippedNodes.clear();
    DuplicateNames.clear();
    {
        Building = true;
        TScopeGuard built([this] { Building = false; });
        Layout(false);
    }
    ReportDuplicateNames();
    BuiltControls = ChangedControls;
    {
        SqlPass = true;
        TScopeGuard passed([this] { SqlPass = false; });
        if (Frame && Frame->NewRecord)
            for (TControl* c : BuiltControls)
                RunEvents(c, ",sql,");
    }
}

void TXmlFormDesigner::Layout(bool force)
{
    if (!Frame || !Root())
        return;
    if (!Building && !force && Frame->Width() == LastWidth)
        return;
    Frame->UnnamedCount = 0;
    BuildNodes(Root());
    LastWidth = Frame->Width();
    LastHeight = Frame->Height();
}

void TXmlFormDesigner::BuildNodes(IXMLNode* element)
{
    int x = LeftField, y = TopField, rowHeight = 0;
    std::vector<TControl*> tall;
    try {
        for (IXMLNode* child : element->ChildNodes()) {
            CurrentNode = child;
            int kind = kNone;
            TControl* control = CreateControl(kind);
            RegisterControlNode(control);
            switch (kind) {
            case kControl:
            case kEditEx: {
                auto* edit = kind == kEditEx ? dynamic_cast<TEdit*>(control) : nullptr;
                // An editex laid out before gives its button's room back first, so that it
                // narrows by the button once, not once more on every layout.
                if (edit)
                    if (auto* button = dynamic_cast<TControl*>(Frame->FindControl("EB_" + edit->Name())))
                        edit->SetWidth(edit->Width() + button->Width());
                SetControlBounds(control, x, tall, y);
                if (edit) {
                    Frame->PlaceEllipsisButton(edit);
                    Frame->ShowEllipsisButton(edit);
                }
                if (Building && control)
                    ApplyDependencies(control, ",visible,enable,decode,list,get,set,");
                if (control && control->Visible()) {
                    x = Clamped(int64_t(x) + control->Width() + LeftField +
                                (edit ? Frame->EllipsisButtonWidth(edit) : 0));
                    if (GetAttribute(child, "SkipHeight") == "Y")
                        tall.push_back(control);
                    else
                        rowHeight = std::max(rowHeight, Placed(control)->Height());
                }
                ++Frame->UnnamedCount;
                break;
            }
            case kRow:
                y = Clamped(int64_t(y) + TopField + rowHeight);
                x = LeftField;
                rowHeight = 0;
                break;
            case kPage:
                if (control)
                    ApplyDependencies(control, ",skip,");
                BuildNodes(child);
                break;
            case kGoto:
                if (auto* target = dynamic_cast<TControl*>(Frame->FindControl(GetAttribute(child, "Name")))) {
                    TControl* at = Placed(target);
                    x = GetAttribute(child, "Edge") == "Right" ? at->Left() + at->Width() : at->Left();
                }
                break;
            default:
                break;
            }
        }
    } catch (...) {
        if (Frame->Align() == alBottom)
            Frame->SetHeight(y);
        throw;
    }
    if (Frame->Align() == alBottom)
        Frame->SetHeight(y);
}

TControl* TXmlFormDesigner::CreateControl(int& kind)
{
    kind = kNone;
    if (!Frame || !CurrentNode)
        return nullptr;
    const std::string& tag = CurrentNode->LowerName();
    if (tag == "cr") {
        kind = kRow;
        return nullptr;
    }
    if (tag == "goto") {
        kind = kGoto;
        return nullptr;
    }
    Frame->CurrentNode = CurrentNode;
    if (tag == "page") {
        if (GetAttribute("Visible") == "false")
            return nullptr;
        kind = kPage;
        return Frame->AddPage(GetAttribute("Caption"));
    }
    using TCreator = TControl* (*)(TfrEditFormDesigner*);
    static const std::map<std::string, TCreator> creators = {
        {"label", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildLabel(); }},
        {"edit", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildEdit(); }},
        {"editex", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildEdit(); }},
        {"dbedit", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildDbEdit(); }},
        {"dbmemo", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildDbMemo(); }},
        {"dbtext", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildDbText(); }},
        {"maskedit", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildMaskEdit(); }},
        {"box", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildBox(); }},
        {"radio", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildRadio(); }},
        {"image", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildImage(); }},
        {"button", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildButton(); }},
        {"checkbox", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildCheckBox(); }},
        {"lookup", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildLookup(); }},
        {"checklistbox", [](TfrEditFormDesigner* f) -> TControl* { return f->BuildCheckListBox(); }},
    };
    auto creator = creators.find(tag);
    if (creator == creators.end())
        return nullptr;
    kind = tag == "editex" ? kEditEx : kControl;
    // In the first build every control element makes a control of its own: an element whose
    // name another control already has is left out (in every layout), and the build reports it.
    if (SkippedNodes.count(CurrentNode))
        return nullptr;
    if (Building) {
        const std::string name = Frame->GetControlName();
        if (Frame->FindControl(name)) {
            SkippedNodes.insert(CurrentNode);
            if (std::find(DuplicateNames.begin(), DuplicateNames.end(), name) == DuplicateNames.end())
                DuplicateNames.push_back(name);
            return nullptr;
        }
    }
    return creator->second(Frame);
}

void TXmlFormDesigner::SetControlBounds(TControl* control, int x, const std::vector<TControl*>& tall, int y)
{
    if (!control)
        return;
    auto entry = ControlNodes.find(control->Name());
    if (entry == ControlNodes.end())
        return;
    IXMLNode* element = entry->second->Node;
    TControl* placed = Placed(control);
    int w = ParseSize(element, "Width", control, x, placed->Width());
    int h = ParseSize(element, "Height", nullptr, y, placed->Height());
    // A tall control (a photograph) standing into the row narrows the first control that reaches into it.
    for (TControl* t : tall) {
        TControl* box = Placed(t);
        const int64_t right = int64_t(x) + w - 5;
        if (box->Left() < right && right < int64_t(box->Left()) + box->Width() && box->Top() < y &&
            y < int64_t(box->Top()) + box->Height()) {
            w = Clamped(int64_t(w) - box->Width() - LeftField);
            break;
        }
    }
    if (HasAttribute(element, "HeightRatio") && HasAttribute(element, "WidthRatio")) {
        const int widthRatio = ReadNumber(element, "WidthRatio", GetAttribute(element, "WidthRatio"), 1, MaxRatio, 1);
        const int heightRatio = ReadNumber(element, "HeightRatio", GetAttribute(element, "HeightRatio"), 1, MaxRatio, 1);
        h = Clamped(int64_t(w / widthRatio) * heightRatio);
    }
    if (placed != control) {
        placed->SetBounds(x, y, w, h);
        // The picture fills its box, inside a margin.
        control->SetBounds(3, 3, std::max(0, w - 6), std::max(0, h - 6));
    } else {
        control->SetBounds(x, y, w, h);
    }
}

int TXmlFormDesigner::ParseSize(IXMLNode* element, const std::string& attribute, TControl* control, int position,
                                int fallback)
{
    const std::string text = GetAttribute(element, attribute);
    if (text.empty())
        return fallback;
    if (text == "ToRight") {
        if (!control)
            return fallback;
        int parentWidth = 0;
        if (Placed(control) != control)
            parentWidth = Frame->pcPages->ClientWidth();
        else if (control->Parent())
            parentWidth = control->Parent()->ClientWidth();
        return Clamped(int64_t(parentWidth) - position - 10);
    }
    if (text.rfind("ToRight%", 0) == 0) {
        auto* label = dynamic_cast<TLabel*>(control);
        if (!label || !label->Parent())
            return fallback;
        const int percent = ReadNumber(element, attribute, text.substr(8, 3), 0, MaxPercent, 100);
        return Clamped((int64_t(label->Parent()->ClientWidth()) - position - 10) * percent / 100 +
                       TextWidth(label->Caption()) / 2);
    }
    if (auto* other = dynamic_cast<TControl*>(Frame->FindControl(text)))
        return Placed(other)->Width();
    if (size_t percent = text.find('%'); percent != std::string::npos) {
        const int share = ReadNumber(element, attribute, text.substr(0, percent), 0, MaxPercent, -1);
        if (share < 0)
            return fallback;
        return Clamped(int64_t(share) * Frame->Width() / 100 - LeftField);
    }
    if (size_t s = text.find('S'); s != std::string::npos) {
        const int count = ReadNumber(element, attribute, text.substr(0, s), 0, MaxLetters, 10);
        std::string sample;
        for (int i = 0; i < count + 3; ++i)
            sample += "\xD0\xA8"; // Ш, the widest letter of the alphabet
        return TextWidth(sample);
    }
    return ReadNumber(element, attribute, text, -MaxPixels, MaxPixels, fallback);
}

namespace {
// The application's font as text, the base of every key of the width caches; it is written
// out again only when the font changed.
const std::string& ApplicationFontKey()
{
    static QFont font;
    static std::string key;
    const QFont now = QApplication::font();
    if (key.empty() || !(now == font)) {
        font = now;
        key = now.toString().toStdString();
    }
    return key;
}
} // namespace

int TXmlFormDesigner::TextWidth(const std::string& text)
{
    if (TextWidthForTests)
        return TextWidthForTests(text);
    if (!Frame)
        return 0;
    // Every questionnaire measures the same captions in the same font: the widths are kept
    // for the whole run, by font and text.
    static std::unordered_map<std::string, int> widths;
    if (fontKey_.empty()) {
        const TFont font = Frame->Font();
        fontKey_ = font.Name + "|" + IntToStr(font.Height) + "|" + IntToStr(int(font.Style)) + "|" +
                   ApplicationFontKey() + "\n";
    }
    if (widths.size() > 100000)
        widths.clear();
    auto [at, added] = widths.try_emplace(fontKey_ + text, 0);
    if (added)
        at->second = ::TextWidth(Frame->Font(), text);
    return at->second;
}

int TXmlFormDesigner::TextWidth(const TFont& font, const std::string& text)
{
    // The colour changes no width; the application's font is the base of every control's.
    static std::unordered_map<std::string, int> widths;
    const std::string key = font.Name + "|" + IntToStr(font.Height) + "|" + IntToStr(int(font.Style)) + "|" +
                            ApplicationFontKey() + "\n" + text;
    if (widths.size() > 100000)
        widths.clear();
    auto [at, added] = widths.try_emplace(key, 0);
    if (added)
        at->second = ::TextWidth(font, text);
    return at->second;
}

// --- the registry ----------------------------------------------------------------------

void TXmlFormDesigner::RegisterControlNode(TControl* control)
{
    if (!Building || !control)
        return;
    auto [at, added] = ControlNodes.try_emplace(control->Name(), nullptr);
    if (!added)
        throw EDOMParseError("Ошибка в описании формы " + fileName_ + ":\nимя элемента \"" + control->Name() +
                        "\" встречается в описании дважды.", EDOMParseError::BadDocument);
    at->second = std::make_unique<TXmlObject>(CurrentNode, Frame ? Frame->UnnamedCount : 0);
}

void TXmlFormDesigner::ReportDuplicateNames()
{
    if (DuplicateNames.empty())
        return;
    std::string text = "Ошибка в описании формы " + fileName_ + ":";
    for (const std::string& name : DuplicateNames)
        text += "\nимя \"" + name + "\" уже занято другим элементом формы, элемент с этим именем пропущен.";
    if (Logger) {
        try {
            Logger->Report(llWARN, laOPEN, lsXML, text, text);
            return;
        } catch (const TLoggerException&) {
            // The box still tells the operator.
        }
    }
    MessageBox(text, "Ошибка выполнения", MB_OK | MB_ICONEXCLAMATION);
}

bool TXmlFormDesigner::SelectControl(TComponent* control)
{
    if (!control)
        return false;
    auto entry = ControlNodes.find(control->Name());
    if (entry == ControlNodes.end())
        return false;
    CurrentNode = entry->second->Node;
    if (Frame)
        Frame->UnnamedCount = entry->second->PlaceNumber;
    return true;
}

IXMLNode* TXmlFormDesigner::FindControlNode(TComponent* control)
{
    if (!control)
        throw Exception("This is not control.");
    auto entry = ControlNodes.find(control->Name());
    if (entry == ControlNodes.end())
        throw Exception("Xml node for control " + control->Name() + "not found.");
    return entry->second->Node;
}

std::string TXmlFormDesigner::GetControlAttribute(TComponent* control, const std::string& name)
{
    return GetAttribute(FindControlNode(control), name);
}

std::string TXmlFormDesigner::GetAttribute(IXMLNode* element, const std::string& name) const
{
    return element ? element->Attributes(name) : std::string();
}

bool TXmlFormDesigner::HasAttribute(IXMLNode* element, const std::string& name) const
{
    return element && element->HasAttribute(name);
}

int TXmlFormDesigner::GetDbMode() const
{
    const std::string db = GetAttribute(Root(), "Db");
    return db == "ODBC" ? 0 : db == "ORASOAP" ? 1 : 2;
}

bool TXmlFormDesigner::IsRequiredSoft() const { return GetAttribute(Root(), "RequiredMode") == "Soft"; }

// --- the column lists --------------------------------------------------------------------

void TXmlFormDesigner::ExtendColumnLists(std::vector<std::string>& columns, std::vector<std::string>& dateColumns)
{
    if (Root())
        ExtendFrom(Root(), columns, dateColumns);
    for (auto* list : {&columns, &dateColumns}) {
        auto less = [](const std::string& a, const std::string& b) {
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        };
        std::stable_sort(list->begin(), list->end(), less);
        list->erase(std::unique(list->begin(), list->end(),
                                [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); }),
                    list->end());
    }
}

void TXmlFormDesigner::ExtendFrom(IXMLNode* element, std::vector<std::string>& columns,
                                  std::vector<std::string>& dateColumns)
{
    for (IXMLNode* child : element->ChildNodes()) {
        if (child->Is("page")) {
            ExtendFrom(child, columns, dateColumns);
            continue;
        }
        std::string name = child->Attributes("DBField");
        if (name.empty())
            name = child->Attributes("DBText");
        if (name.empty())
            continue;
        columns.push_back(name + " ");
        if (child->Attributes("Mask") == DateMask)
            dateColumns.push_back(name + " ");
    }
}

// --- values of controls --------------------------------------------------------------------

bool TXmlFormDesigner::ReadControlValue(TComponent* control, std::string& text, TValueAccess mode,
                                         TValueReading reading)
{
    if (!control || mode == vaSet)
        return false;
    const std::string kind = control->ClassName();
    auto byText = [&](const std::string& value) {
        if (mode == vaCompare)
            return value == text;
        text = value;
        return true;
    };
    // A list's choice: a whole number is an item's number, any other text an item's text;
    // without a choice the rules see the empty text, the frame nothing.
    auto compareChoice = [&](int index, const std::string& chosen) {
        int n = 0;
        if (IsWholeNumber(text, n))
            return index == n;
        return (index >= 0 || reading == vrRules) && chosen == text;
    };
    if (kind == "TEdit" || kind == "TDBEdit")
        return byText(static_cast<TCustomEdit*>(control)->Text());
    if (kind == "TMaskEdit") {
        if (reading == vrFrame)
            return false;
        auto* m = static_cast<TMaskEdit*>(control);
        // A date with places still unfilled is no value yet.
        return byText(m->EditText().find('#') != std::string::npos ? std::string() : m->Text());
    }
    if (kind == "TDBText")
        return byText(static_cast<TDBText*>(control)->Caption());
    if (kind == "TComboBox") {
        auto* box = static_cast<TComboBox*>(control);
        if (mode == vaRead) {
            text = box->Text();
            return true;
        }
        return compareChoice(box->ItemIndex(), box->ItemIndex() >= 0 ? box->Item(box->ItemIndex()) : std::string());
    }
    if (kind == "TDBLookupComboBox") {
        auto* lookup = static_cast<TDBLookupComboBox*>(control);
        int n = 0;
        if (mode == vaCompare)
            return !IsWholeNumber(text, n) && lookup->Text() == text;
        text = lookup->Text();
        return true;
    }
    if (kind == "TRadioGroup") {
        auto* group = static_cast<TRadioGroup*>(control);
        const std::string chosen = group->ItemIndex() >= 0 ? group->ItemText() : std::string();
        if (mode == vaRead) {
            if (group->ItemIndex() >= 0 || reading == vrRules)
                text = chosen;
            return true;
        }
        return compareChoice(group->ItemIndex(), chosen);
    }
    if (kind == "TCheckListBox") {
        auto* list = static_cast<TCheckListBox*>(control);
        const std::string keys = CheckedKeys(list);
        if (mode == vaCompare)
            return keys == text;
        text = AnyChecked(list) ? keys : EmptyMarker;
        return true;
    }
    return false;
}

bool TXmlFormDesigner::DepMatches(TComponent* control, const std::string& value, const std::string& sub)
{
    if (sub.empty())
    {
        std::string compared = value;
        return ReadControlValue(control, compared, vaCompare, vrRules);
    }
    const std::vector<std::string> parts = SplitAtCommas(sub);
    int start = 0, length = 0;
    if (parts.size() != 2 || !TryStrToInt(Trim(parts[0]), start) || !TryStrToInt(Trim(parts[1]), length))
        throw EConvertError("Sub=\"" + sub + "\" в описании формы: нужны два целых числа через запятую (начало, длина)");
    std::string read;
    if (!ReadControlValue(control, read, vaRead, vrRules))
        return false;
    // Positions count letters, not bytes.
    const QString whole = QString::fromStdString(read);
    const QString part = start < 1 || length < 0 ? QString() : whole.mid(start - 1, length);
    return part.toStdString() == value;
}

bool TXmlFormDesigner::AccessControlValue(TComponent* control, std::string& text, TValueAccess mode)
{
    if (!control)
        return false;
    if (mode != vaSet)
        return ReadControlValue(control, text, mode, vrRules);
    const std::string kind = control->ClassName();
    // A text: set it and tell whether it changed; the record field of the control's name follows.
    auto byText = [&](const std::string& value, const std::function<void(const std::string&)>& set) {
        if (value == text)
            return false;
        set(text);
        WriteRecordField(control->Name(), text);
        return true;
    };
    if (kind == "TEdit" || kind == "TDBEdit") {
        auto* e = static_cast<TCustomEdit*>(control);
        return byText(e->Text(), [e](const std::string& t) { e->SetText(t); });
    }
    if (kind == "TMaskEdit") {
        auto* m = static_cast<TMaskEdit*>(control);
        std::string value;
        ReadControlValue(m, value, vaRead, vrRules);
        return byText(value, [m](const std::string& t) { m->SetText(t); });
    }
    if (kind == "TDBText") {
        auto* t = static_cast<TDBText*>(control);
        return byText(t->Caption(), [t](const std::string& v) { t->SetCaption(v); });
    }
    if (kind == "TComboBox") {
        auto* box = static_cast<TComboBox*>(control);
        const int before = box->ItemIndex();
        int index = -1;
        for (int i = 0; i < box->ItemCount() && index < 0; ++i)
            if (SameText(box->Item(i), text))
                index = i;
        int n = 0;
        if (index < 0 && IsWholeNumber(text, n) && n < box->ItemCount())
            index = n;
        box->SetItemIndex(index);
        return box->ItemIndex() != before;
    }
    if (kind == "TRadioGroup") {
        auto* group = static_cast<TRadioGroup*>(control);
        const int before = group->ItemIndex();
        // A number past the last item chooses none.
        const int n = StrToIntDef(text, 0);
        group->SetItemIndex(n >= 0 && n < group->ItemCount() ? n : -1);
        return group->ItemIndex() != before;
    }
    if (kind == "TCheckListBox") {
        auto* list = static_cast<TCheckListBox*>(control);
        const std::string keys = CheckedKeys(list);
        for (int i = 0; i < list->ItemCount(); ++i)
            list->SetChecked(i, false);
        for (const std::string& part : SplitAtCommas(text))
            for (int i = 0; i < list->ItemCount(); ++i)
                if (CheckListItemKey(list->Item(i)) == part) {
                    list->SetChecked(i, true);
                    break;
                }
        WriteRecordField(control->Name(), text);
        return CheckedKeys(list) != keys;
    }
    return false;
}

void TXmlFormDesigner::SetControlValue(TComponent* control, const std::string& text)
{
    auto* c = dynamic_cast<TControl*>(control);
    if (!c)
        return;
    std::string value = text;
    if (AccessControlValue(c, value, vaSet))
        ChangedControls.push_back(c);
}

void TXmlFormDesigner::WriteRecordField(const std::string& name, const std::string& text)
{
    TDataSet* d = Frame && Frame->dsFrame ? Frame->dsFrame->DataSet() : nullptr;
    if (!d || !d->Active() || !d->CanModify())
        return;
    if (TField* f = d->FindField(name)) {
        d->Edit();
        f->SetAsString(text);
    }
}

// --- the dependency store ------------------------------------------------------------------

void TDepsStore::Add(const std::string& rule, const std::string& dependent, const std::string& master)
{
    const std::string key = "," + rule + "," + dependent + "," + master + ",";
    entries_.try_emplace(key, std::make_unique<TDependenciesObject>(rule, dependent, master));
}

std::vector<std::pair<std::string, std::string>> TDepsStore::CollectDependents(const std::string& master) const
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& [key, entry] : entries_)
        if (entry->Master == master)
            found.emplace_back(entry->Rule, entry->Dependent);
    return found;
}

// --- the form's rules ---------------------------------------------------------------------

namespace {

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Has(const std::string& set, const char* name) { return set.find(name) != std::string::npos; }

// A control that the operator could put the keyboard on now.
bool CanTakeFocus(TControl* control)
{
    if (!dynamic_cast<TWinControl*>(control))
        return false;
    for (TControl* c = control; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (auto* page = dynamic_cast<TTabSheet*>(c); page && !page->TabVisible())
            return false;
    }
    return true;
}

// The text with each single quote doubled, for inside an SQL text literal.
std::string QuotedContent(const std::string& text) { return StringReplace(text, "'", "''", rfReplaceAll); }

// The first "$" + name that is not the start of a longer name.
size_t FindPlaceholder(const std::string& sql, const std::string& name)
{
    const std::string placeholder = "$" + name;
    for (size_t at = sql.find(placeholder); at != std::string::npos; at = sql.find(placeholder, at + 1)) {
        const size_t end = at + placeholder.size();
        const unsigned char next = end < sql.size() ? static_cast<unsigned char>(sql[end]) : 0;
        if (!(std::isalnum(next) || next == '_' || next >= 0x80))
            return at;
    }
    return std::string::npos;
}

// The real tree picker, shown modally.
class TTreeSelectChoice : public ITreeChoice {
public:
    explicit TTreeSelectChoice(TDataSet* rows) : picker_(new TfmTreeSelect(Application, rows)) {}
    ~TTreeSelectChoice() override { delete picker_; }
    void KeepSubtree(const std::string& id) override { picker_->KeepSubtree(id); }
    void SelectValue(const std::string& id) override { picker_->SelectValue(id); }
    bool Choose() override { return picker_->ShowModal() == mrOk; }
    std::string PickedKey() const override { return picker_->PickedKey(); }
    std::string PickedCaption() const override { return picker_->PickedCaption(); }

private:
    TfmTreeSelect* picker_;
};

// The designer's own address dialog, which keeps its last address between choices.
class TKladrChoice : public IAddressChoice {
public:
    explicit TKladrChoice(TfmKladr* dialog) : dialog_(dialog) {}
    bool Choose(const std::string& addressRecord) override
    {
        dialog_->AddressRecord = addressRecord;
        return dialog_->ShowModal() == mrOk;
    }
    std::string AddressRecord() override { return dialog_->BuildAddressRecord(); }
    bool ComposeAddress(const std::string& resultRule, std::string& text) override
    {
        return dialog_->ComposeAddress(resultRule, text);
    }

private:
    TfmKladr* dialog_;
};

} // namespace

std::function<std::unique_ptr<ITreeChoice>(TDataSet*)> TXmlFormDesigner::TreeChoiceForTests;
std::function<IAddressChoice*()> TXmlFormDesigner::AddressChoiceForTests;

void TXmlFormDesigner::ApplyDependencies(TComponent* control, const std::string& ruleSet)
{
    auto* c = dynamic_cast<TControl*>(control);
    if (Has(ruleSet, ",visible,") && c)
        ApplyVisibleRule(c);
    if (Has(ruleSet, ",enable,") && c)
        ApplyEnableRule(c);
    if (Has(ruleSet, ",decode,"))
        ApplyRuleElements("decode", control, rmMaster, [&](IXMLNode*, IXMLNode* dep, TComponent*) {
            if (dep)
                SetControlValue(control, GetAttribute(dep, "Set"));
        });
    if (Has(ruleSet, ",list,"))
        ApplyRuleElements("list", control, rmMaster, [&](IXMLNode* rule, IXMLNode*, TComponent*) {
            if (auto* group = dynamic_cast<TRadioGroup*>(control)) {
                const TDelimitedString list = TDelimitedString::FromText(GetAttribute(rule, "List"), ',');
                std::vector<std::string> items;
                for (int i = 0; i < list.Count(); ++i)
                    items.push_back(list.GetItem(i));
                group->SetItems(items);
            }
        });
    if (Has(ruleSet, ",get,"))
        RunGetRules("get", control);
    if (Has(ruleSet, ",skip,") && control)
        ApplyRuleElements("skip", control, rmMaster, [&](IXMLNode* rule, IXMLNode* dep, TComponent*) {
            auto* page = dynamic_cast<TTabSheet*>(control);
            const std::string visible = GetAttribute(dep ? dep : rule, "Visible");
            if (page && !visible.empty())
                page->SetTabVisible(visible == "true");
        });
}

void TXmlFormDesigner::ApplyVisibleRule(TControl* control)
{
    bool visible = !HasAttribute("Visible") || GetAttribute("Visible") != "false";
    ApplyRuleElements("visible", control, rmMaster, [&](IXMLNode* rule, IXMLNode* dep, TComponent*) {
        visible = GetAttribute(dep ? dep : rule, "Visible") == "true";
    });
    if (control->Visible() != visible && control->Parent())
        RelayoutParents.insert(control->Parent()->Name());
    control->SetVisible(visible);
    // An editex's button goes with its edit.
    if (auto* button = Frame ? dynamic_cast<TControl*>(Frame->FindControl("EB_" + control->Name())) : nullptr)
        button->SetVisible(visible);
}

void TXmlFormDesigner::ApplyEnableRule(TControl* control)
{
    bool enabled = !HasAttribute("Enabled") || GetAttribute("Enabled") != "false";
    ApplyRuleElements("enable", control, rmMaster, [&](IXMLNode* rule, IXMLNode* dep, TComponent*) {
        enabled = GetAttribute(dep ? dep : rule, "Enabled") == "true";
    });
    control->SetEnabled(enabled);
    if (Frame)
        Frame->SyncEllipsisButton(control);
}

void TXmlFormDesigner::ApplyRuleElements(const std::string& rule, TComponent* control, TRuleMatch match,
                                         const TRuleEffect& effect)
{
    if (!CurrentNode)
        return;
    // The walk may set values whose rules select other elements: it keeps its own.
    IXMLNode* const element = CurrentNode;
    for (IXMLNode* e : element->ChildNodes()) {
        if (!e->Is(rule))
            continue;
        TComponent* master = nullptr;
        if (control) {
            master = FindMaster(rule, e, control->Name());
            if (!master)
                continue;
        }
        effect(e, nullptr, master);
        for (IXMLNode* dep : e->ChildNodes()) {
            if (!dep->Is("dep"))
                continue;
            const std::string sub = GetAttribute(dep, "Sub");
            bool matches = false;
            try {
                matches = match == rmMaster ? DepMatches(master, GetAttribute(dep, "Val"), sub)
                                            : DepMatches(control, GetAttribute(dep, "Set"), sub);
            } catch (const EConvertError& e) {
                // A case the form cannot compare matches nothing; its author hears of it once.
                if (badSubs_.insert(sub).second)
                    MessageBox(e.Message, "Создание формы", MB_OK | MB_ICONERROR);
            }
            if (matches) {
                effect(e, dep, master);
                return;
            }
        }
    }
}

TComponent* TXmlFormDesigner::FindMaster(const std::string& rule, IXMLNode* element, const std::string& dependent)
{
    const std::string name = GetAttribute(element, "Name");
    if (name.empty() || !Frame)
        return nullptr;
    if (TComponent* master = Frame->FindControl(name)) {
        if (Building)
            RegisterDependency(rule, dependent, master->Name());
        return master;
    }
    MessageBox("Ошибка! Невозможно выполнить зависимость.\nЭлемент с именем " + name + " от которого зависит элемент " +
                   dependent + " отсутствует, либо еще не создан",
               "Создание формы", MB_OK | MB_ICONINFORMATION);
    return nullptr;
}

void TXmlFormDesigner::RegisterDependency(const std::string& rule, const std::string& dependent,
                                          const std::string& master)
{
    Dependencies.Add(rule, dependent, master);
}

std::vector<std::pair<std::string, std::string>> TXmlFormDesigner::CollectDependents(const std::string& master) const
{
    return Dependencies.CollectDependents(master);
}

void TXmlFormDesigner::RelayoutChildren(TComponent* control)
{
    if (SelectControl(control))
        BuildNodes(CurrentNode);
}

void TXmlFormDesigner::RunEvents(TComponent* control, const std::string& eventSet)
{
    if (Running || Building)
        return;
    Running = true;
    CheckFailedNoFocus = false;
    // Every way out leaves the designer ready for the next event, the lists emptied.
    TScopeGuard done([this] {
        Running = false;
        ChangedControls.clear();
        RelayoutParents.clear();
    });
    auto* c = dynamic_cast<TControl*>(control);
    if (!c || !SelectControl(c))
        return;
    ChangedControls.assign(1, c);
    RelayoutParents.clear();
    if (Has(eventSet, ",decode,"))
        ApplyRuleElements("decode", c, rmDependent, [&](IXMLNode*, IXMLNode* dep, TComponent* master) {
            if (dep)
                SetControlValue(master, GetAttribute(dep, "Val"));
        });
    // A click picks first, so that the set rules compose what it picked.
    if (Has(eventSet, ",click,") && SelectControl(c))
        RunActionRules("click", c);
    if (Has(eventSet, ",sql,") && SelectControl(c))
        RunActionRules("set", c);
    if (SqlPass)
        return;
    for (size_t i = 0; i < ChangedControls.size(); ++i) {
        if (i >= MaxChangesPerEvent) {
            MessageBox("Правила формы меняют значения по кругу: после " + IntToStr(int(MaxChangesPerEvent)) +
                           " изменений (последним менялся элемент " + ChangedControls.back()->Name() +
                           ") их выполнение остановлено. Проверьте зависимости в описании формы.",
                       "Создание формы", MB_OK | MB_ICONWARNING);
            break;
        }
        for (const auto& [rule, dependent] : CollectDependents(ChangedControls[i]->Name())) {
            TComponent* d = Frame ? Frame->FindControl(dependent) : nullptr;
            if (d && SelectControl(d))
                ApplyDependencies(d, "," + rule + ",");
        }
    }
    const std::vector<std::string> parents(RelayoutParents.begin(), RelayoutParents.end());
    for (const std::string& name : parents)
        if (Frame)
            RelayoutChildren(Frame->FindControl(name));
}

// --- the SQL rules ------------------------------------------------------------------------

bool TXmlFormDesigner::RunGetRules(const std::string& rule, TComponent* control)
{
    return RunSqlRules(rule, control, true);
}

bool TXmlFormDesigner::RunActionRules(const std::string& rule, TComponent* control)
{
    return RunSqlRules(rule, control, false);
}

bool TXmlFormDesigner::RunSqlRules(const std::string& startRule, TComponent* control, bool get)
{
    if (RulesRunning || !CurrentNode)
        return false;
    TValueRestorer<bool> running(RulesRunning, true);
    std::string rule = startRule;
    IXMLNode* const element = CurrentNode;
    for (IXMLNode* container : element->ChildNodes()) {
        if (!container->Is("sql"))
            continue;
        for (IXMLNode* x : container->ChildNodes()) {
            const std::string& tag = x->LowerName();
            const std::string sql = GetAttribute(x, "Sql");
            if (!Building && tag == "check") {
                if (sql.empty())
                    continue;
                bool failed = false;
                const std::string result = RunSql(control, x, sdLookup, false, sql, &failed);
                // A check that cannot run has not passed.
                if (failed || result == "0") {
                    ShowRuleError("Проверка данных", GetAttribute(x, "ErrMessage"));
                    rule = "else" + rule;
                    const std::string focus = GetAttribute(x, "Focus");
                    CheckFailedNoFocus = focus.empty();
                    auto* target = Frame && !focus.empty() ? dynamic_cast<TWinControl*>(Frame->FindControl(focus)) : nullptr;
                    if (target && CanTakeFocus(target))
                        target->SetFocus();
                }
                continue;
            }
            if (tag != rule)
                continue;
            if (control)
                FindMaster(rule, container, control->Name());
            if (!RuleMayRun(container, x))
                continue;
            if (get)
                ApplyGetRule(x, control);
            else
                RunAction(x, control);
        }
    }
    return true;
}

bool TXmlFormDesigner::RuleMayRun(IXMLNode* container, IXMLNode* x)
{
    if (!HasAttribute(x, "If"))
        return true;
    const std::string condition = GetAttribute(x, "If");
    if (condition == "New")
        return Frame && Frame->NewRecord;
    if (condition == "Changed") {
        if (Building || !Frame)
            return false;
        const std::string changedField = GetAttribute(x, "DBFieldChanged");
        if (!changedField.empty()) {
            Variant before;
            if (Frame->IsFieldChanged(changedField, before))
                return true;
            Frame->RestoreFieldValue(GetAttribute(x, "DBField"), CurrentNode ? GetAttribute(CurrentNode, "Name") : "");
            return false;
        }
        const std::string master = GetAttribute(container, "Name");
        return std::any_of(ChangedControls.begin(), ChangedControls.end(),
                           [&](TControl* c) { return SameText(c->Name(), master); });
    }
    if (condition == "Empty")
        return Frame && Frame->WasFieldEmpty(GetAttribute(x, "DBField"));
    return false;
}

bool TXmlFormDesigner::ApplyGetRule(IXMLNode* element, TComponent* control)
{
    std::string value = RunSql(control, element, sdLookup, false, GetAttribute(element, "Sql"));
    // No row is no value, except for a check list box, whose empty value has to be written.
    if (value == EmptyMarker && !(control && std::string(control->ClassName()) == "TCheckListBox"))
        value.clear();
    SetControlValue(control, value);
    return true;
}

bool TXmlFormDesigner::RunAction(IXMLNode* element, TComponent* control)
{
    const std::string field = GetAttribute(element, "DBField");
    const std::string target = GetAttribute(element, "Name");
    std::vector<std::string> list;
    std::string value;
    if (const std::string sql = GetAttribute(element, "Sql"); !sql.empty()) {
        value = RunSql(control, element, sdLookup, false, sql);
    } else {
        CollectFieldParams(list, GetAttribute(element, "FuncParams"));
        CollectControlParams(list, GetAttribute(element, "ControlParams"));
        CollectControlParams(list, GetAttribute(element, "TreeParams"));
        if (RunFunction(element, list, control) && !list.empty())
            value = list.back();
    }
    if (value.empty())
        return true;
    if (value == EmptyMarker)
        value.clear();
    if (!field.empty())
        WriteRecordField(field, value);
    if (!target.empty() && Frame)
        if (TComponent* c = Frame->FindControl(target))
            SetControlValue(c, value);
    return true;
}

bool TXmlFormDesigner::RunFunction(IXMLNode* element, std::vector<std::string>& list, TComponent* control)
{
    const std::string func = GetAttribute(element, "Func");
    if (func == "Luhn") {
        std::string t = (list.empty() ? std::string() : list.front()) + "0";
        // A text that is not all digits has no check digit: nothing is written.
        if (!AllDigits(t))
            return false;
        SetLuhnCheckDigit(t);
        list.push_back(t);
        return true;
    }
    if (func == "SelectFromTree")
        return SelectFromTree(element, list, control);
    if (func == "SelectFromKladrShow")
        return SelectFromKladr(element, list, true, control);
    if (func == "SelectFromKladrGet")
        return SelectFromKladr(element, list, false, control);
    return false;
}

std::string TXmlFormDesigner::RunSql(TComponent* control, IXMLNode* element, TSqlDataset kind, bool execute,
                                     const std::string& statement, bool* failed)
{
    if (failed)
        *failed = false;
    std::string sql = statement.empty() ? GetAttribute(element, "Sql") : statement;
    if (control)
        if (const size_t at = FindPlaceholder(sql, control->Name()); at != std::string::npos) {
            std::string text;
            AccessControlValue(control, text, vaRead);
            sql.replace(at, control->Name().size() + 1, QuotedContent(text));
        }
    TSQLiteQuery* query = RuleQuery(kind);
    if (!query) {
        if (failed)
            *failed = true;
        return {};
    }
    try {
        query->Close();
        query->SetCommandText(sql);
        BindSqlParams(query, GetAttribute(element, "SQLParams"));
        BindControlParams(query, GetAttribute(element, "ControlParams"));
        if (execute) {
            query->ExecSQL();
            return {};
        }
        query->Open();
    } catch (const Exception& e) {
        // The statement is shown as it ran; the window goes on with the next rule.
        if (failed)
            *failed = true;
        MessageBox(sql + "\n" + e.Message, Application ? Application->Title : "", MB_OK);
        return {};
    }
    if (!query->IsEmpty() && query->FieldCount() > 0)
        return query->Fields()[0]->AsString();
    if (!query->IsEmpty() || (Frame && Frame->QuestionnaireMode))
        return {};
    return EmptyMarker;
}

TSQLiteQuery* TXmlFormDesigner::RuleQuery(TSqlDataset kind)
{
    TDataSource* source = !Frame ? nullptr : kind == sdTree ? Frame->dsTreeLookup : Frame->dsLookup;
    auto* shared = source ? dynamic_cast<TSQLiteQuery*>(source->DataSet()) : nullptr;
    if (!shared || !shared->Connection())
        return nullptr;
    // A query of the designer's own on the dictionaries' database: the login dialog's
    // dictionaries, which every window shares, stay as they were loaded.
    std::unique_ptr<TSQLiteQuery>& own = kind == sdTree ? treeQuery_ : lookupQuery_;
    if (!own || own->Connection() != shared->Connection()) {
        own = std::make_unique<TSQLiteQuery>(nullptr);
        own->SetConnection(shared->Connection());
        own->SetCachedResultSet(true);
    }
    return own.get();
}

void TXmlFormDesigner::BindSqlParams(TSQLiteQuery* query, const std::string& names)
{
    if (names.empty() || !Frame)
        return;
    for (const std::string& name : SplitAtCommas(names))
        if (!Trim(name).empty())
            query->ParamByName(Trim(name))->SetAsString(Frame->GetFieldText(Trim(name)));
}

void TXmlFormDesigner::BindControlParams(TSQLiteQuery* query, const std::string& names)
{
    if (names.empty() || query->Params().Count() == 0)
        return;
    std::string previous;
    for (const std::string& raw : SplitAtCommas(names)) {
        const std::string item = Trim(raw);
        if (item.empty())
            continue;
        if (item[0] == '$') {
            if (!previous.empty()) {
                TParam* p = query->ParamByName(previous);
                p->SetAsString(PickCharacters(p->AsString(), item.substr(1)));
            }
            continue;
        }
        std::string value;
        if (TComponent* c = Frame ? Frame->FindControl(item) : nullptr)
            AccessControlValue(c, value, vaRead);
        query->ParamByName(item)->SetAsString(value);
        previous = item;
    }
}

void TXmlFormDesigner::CollectFieldParams(std::vector<std::string>& list, const std::string& names)
{
    list.clear();
    if (names.empty() || !Frame)
        return;
    for (const std::string& name : SplitAtCommas(names))
        list.push_back(Frame->GetFieldText(Trim(name)));
}

void TXmlFormDesigner::CollectControlParams(std::vector<std::string>& list, const std::string& names)
{
    for (const std::string& raw : SplitAtCommas(names)) {
        const std::string item = Trim(raw);
        if (item.empty())
            continue;
        if (item[0] == '$') {
            std::string last;
            if (!list.empty()) {
                last = list.back();
                list.pop_back();
            }
            list.push_back(PickCharacters(last, QString::fromStdString(item.substr(1)).left(255).toStdString()));
            continue;
        }
        std::string value;
        if (TComponent* c = Frame ? Frame->FindControl(item) : nullptr)
            AccessControlValue(c, value, vaRead);
        list.push_back(value);
    }
}

bool TXmlFormDesigner::SelectFromTree(IXMLNode* element, std::vector<std::string>& list, TComponent* control)
{
    bool failed = false;
    RunSql(control, element, sdTree, false, GetAttribute(element, "SelectSql"), &failed);
    TDataSet* rows = treeQuery_.get();
    if (failed || !rows || !rows->Active())
        return false;
    if (rows->IsEmpty()) {
        ShowRuleError("Выбор из справочника", "Справочник для выбора пуст: выбрать нечего.");
        return false;
    }
    std::unique_ptr<ITreeChoice> picker =
        TreeChoiceForTests ? TreeChoiceForTests(rows) : std::make_unique<TTreeSelectChoice>(rows);
    for (size_t i = 1; i < list.size(); ++i)
        picker->KeepSubtree(list[i]);
    if (!list.empty())
        picker->SelectValue(list.front());
    if (!picker->Choose())
        return false;
    SetControlValue(control, picker->PickedCaption());
    list.push_back(picker->PickedKey());
    return true;
}

IAddressChoice* TXmlFormDesigner::AddressChoice()
{
    if (AddressChoiceForTests)
        return AddressChoiceForTests();
    if (!KladrDialog)
        KladrDialog = new TfmKladr(Application);
    if (!addressChoice_)
        addressChoice_ = std::make_unique<TKladrChoice>(KladrDialog);
    return addressChoice_.get();
}

bool TXmlFormDesigner::SelectFromKladr(IXMLNode* element, std::vector<std::string>& list, bool show,
                                       TComponent* control)
{
    // Nothing was picked before the dialog was ever made: no need to make it for that.
    if (!show && !AddressChoiceForTests && !KladrDialog)
        return false;
    IAddressChoice* dialog = AddressChoice();
    std::string text;
    if (show) {
        if (!dialog->Choose(list.empty() ? std::string() : list.front()))
            return false;
        text = dialog->AddressRecord();
    } else if (!dialog->ComposeAddress(GetAttribute(element, "ResultRule"), text)) {
        return false;
    }
    // The edit shows an empty address as empty; the marker goes on to the action.
    SetControlValue(control, text == EmptyMarker ? std::string() : text);
    list.push_back(text);
    return true;
}

void TXmlFormDesigner::ShowRuleError(const std::string& caption, const std::string& text)
{
    if (Building)
        return;
    MessageBox(TfrEditFormDesigner::ExpandLineBreak(text), caption, MB_OK | MB_ICONERROR);
}

// --- the functions ----------------------------------------------------------------------------

std::string PickCharacters(const std::string& value, const std::string& pattern)
{
    const QString v = QString::fromStdString(value);
    QString picked;
    for (QChar c : QString::fromStdString(pattern)) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            const int at = c.unicode() - 'a';
            if (at < v.size())
                picked += v.at(at);
        } else {
            picked += c;
        }
    }
    return picked.toStdString();
}

int SetLuhnCheckDigit(std::string& text)
{
    if (!AllDigits(text))
        return -1;
    long long sum = 0;
    bool doubled = true;
    for (size_t i = text.size() - 1; i-- > 0;) {
        int d = text[i] - '0';
        if (doubled) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        doubled = !doubled;
    }
    const char check = char('0' + (10 - sum % 10) % 10);
    const bool already = text.back() == check;
    text.back() = check;
    return already ? 0 : -1;
}
