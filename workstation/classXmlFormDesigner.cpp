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
#include "Forms.h"
#include "Mask.h"
#include "Pages.h"
#include "SysUtils.h"
#include "XMLDoc.h"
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
                             EDOMParseError::FileNotFound);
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
    Building = true;
    ChangedControls.clear();
    SkippedNodes.clear();
    DuplicateNames.clear();
    try {
        Layout(false);
    } catch (...) {
        Building = false;
        throw;
    }
    Building = false;
    ReportDuplicateNames();
    BuiltControls = ChangedControls;
    SqlPass = true;
    try {
        if (Frame && Frame->NewRecord)
            for (TControl* c : BuiltControls)
                RunEvents(c, ",sql,");
    } catch (...) {
        SqlPass = false;
        throw;
    }
    SqlPass = false;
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
    const std::string tag = AnsiLowerCase(CurrentNode->NodeName());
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
                   QApplication::font().toString().toStdString() + "\n";
    }
    if (widths.size() > 100000)
        widths.clear();
    auto [at, added] = widths.try_emplace(fontKey_ + text, 0);
    if (added)
        at->second = ::TextWidth(Frame->Font(), text);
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

bool TXmlFormDesigner::AccessControlValue(TComponent* control, std::string& text, TValueAccess mode)
{
    if (!control)
        return false;
    const std::string kind = control->ClassName();
    // A text: compare, read, or set and tell whether it changed.
    auto byText = [&](std::string value, const std::function<void(const std::string&)>& set) {
        switch (mode) {
        case vaCompare: return value == text;
        case vaRead: text = value; return true;
        case vaSet:
            if (value == text)
                return false;
            set(text);
            WriteRecordField(control->Name(), text);
            return true;
        }
        return false;
    };
    // A list with a chosen item: a whole number is an item's number, any other text an item's text.
    auto compareChoice = [&](int index, const std::string& chosen) {
        int n = 0;
        return IsWholeNumber(text, n) ? index == n : chosen == text;
    };
    if (kind == "TEdit" || kind == "TDBEdit") {
        auto* e = static_cast<TCustomEdit*>(control);
        return byText(e->Text(), [e](const std::string& t) { e->SetText(t); });
    }
    if (kind == "TMaskEdit") {
        auto* m = static_cast<TMaskEdit*>(control);
        // A date with places still unfilled is no value yet.
        const std::string value = m->EditText().find('#') != std::string::npos ? "" : m->Text();
        return byText(value, [m](const std::string& t) { m->SetText(t); });
    }
    if (kind == "TDBText") {
        auto* t = static_cast<TDBText*>(control);
        return byText(t->Caption(), [t](const std::string& v) { t->SetCaption(v); });
    }
    if (kind == "TComboBox") {
        auto* box = static_cast<TComboBox*>(control);
        switch (mode) {
        case vaCompare: return compareChoice(box->ItemIndex(), box->ItemIndex() >= 0 ? box->Item(box->ItemIndex()) : "");
        case vaRead: text = box->Text(); return true;
        case vaSet: {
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
        }
        return false;
    }
    if (kind == "TDBLookupComboBox") {
        auto* lookup = static_cast<TDBLookupComboBox*>(control);
        int n = 0;
        switch (mode) {
        case vaCompare: return !IsWholeNumber(text, n) && lookup->Text() == text;
        case vaRead: text = lookup->Text(); return true;
        case vaSet: return false;
        }
        return false;
    }
    if (kind == "TRadioGroup") {
        auto* group = static_cast<TRadioGroup*>(control);
        switch (mode) {
        case vaCompare: return compareChoice(group->ItemIndex(), group->ItemText());
        case vaRead: text = group->ItemText(); return true;
        case vaSet: {
            const int before = group->ItemIndex();
            group->SetItemIndex(StrToIntDef(text, 0));
            return group->ItemIndex() != before;
        }
        }
        return false;
    }
    if (kind == "TCheckListBox") {
        auto* list = static_cast<TCheckListBox*>(control);
        const std::string keys = CheckedKeys(list);
        switch (mode) {
        case vaCompare: return keys == text;
        case vaRead: text = AnyChecked(list) ? keys : EmptyMarker; return true;
        case vaSet: {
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
        }
        return false;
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

// --- the form's rules ---------------------------------------------------------------------

void TXmlFormDesigner::ApplyDependencies(TComponent* control, const std::string& ruleSet)
{
    auto has = [&](const char* rule) { return ruleSet.find(rule) != std::string::npos; };
    auto* c = dynamic_cast<TControl*>(control);
    if (has(",visible,") && c) {
        bool visible = !HasAttribute("Visible") || GetAttribute("Visible") != "false";
        ApplyRuleElements("visible", c, visible);
        if (c->Visible() != visible && c->Parent())
            RelayoutParents.insert(c->Parent()->Name());
        c->SetVisible(visible);
    }
    if (has(",enable,") && c) {
        bool enabled = !HasAttribute("Enabled") || GetAttribute("Enabled") != "false";
        ApplyRuleElements("enable", c, enabled);
        c->SetEnabled(enabled);
        if (Frame)
            Frame->SyncEllipsisButton(c);
    }
    // The decode, list, get and skip rules come with the form's rules.
}

void TXmlFormDesigner::ApplyRuleElements(const std::string&, TControl*, bool&) {}

void TXmlFormDesigner::RunEvents(TComponent*, const std::string&) {}
