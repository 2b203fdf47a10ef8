#include "classXmlFormDesigner.h"

#include <algorithm>
#include <cctype>

#include <QString>

#include "Canvas.h"
#include "CheckLst.h"
#include "DBCtrls.h"
#include "DataSet.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Mask.h"
#include "Pages.h"
#include "SysUtils.h"
#include "XMLDoc.h"
#include "classFormFiles.h"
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
    Document = std::make_unique<TXMLDocument>(fileName_);
}

IXMLNode* TXmlFormDesigner::Root() const { return Document ? Document->DocumentElement() : nullptr; }

// --- building and layout --------------------------------------------------------------

void TXmlFormDesigner::Build()
{
    TopField = StrToIntDef(GetAttribute(Root(), "TopField"), 0);
    LeftField = StrToIntDef(GetAttribute(Root(), "LeftField"), 0);
    Building = true;
    ChangedControls.clear();
    try {
        Layout(false);
    } catch (...) {
        Building = false;
        throw;
    }
    Building = false;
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
                    x += control->Width() + LeftField + (edit ? Frame->EllipsisButtonWidth(edit) : 0);
                    if (GetAttribute(child, "SkipHeight") == "Y")
                        tall.push_back(control);
                    else
                        rowHeight = std::max(rowHeight, Placed(control)->Height());
                }
                ++Frame->UnnamedCount;
                break;
            }
            case kRow:
                y += TopField + rowHeight;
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
    if (Building) {
        // In the first build every control element makes a control of its own: a name met
        // before is a fault of the description, not a control to share.
        const std::string name = Frame->GetControlName();
        if (Frame->FindControl(name))
            throw Exception("Ошибка в описании формы " + fileName_ + ":\nимя элемента \"" + name +
                            "\" (" + CurrentNode->NodeName() + ") уже занято другим элементом формы.");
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
        const int right = x + w - 5;
        if (box->Left() < right && right < box->Left() + box->Width() && box->Top() < y &&
            y < box->Top() + box->Height()) {
            w = w - box->Width() - LeftField;
            break;
        }
    }
    if (HasAttribute(element, "HeightRatio") && HasAttribute(element, "WidthRatio")) {
        const int widthRatio = StrToIntDef(GetAttribute(element, "WidthRatio"), 1);
        const int heightRatio = StrToIntDef(GetAttribute(element, "HeightRatio"), 1);
        if (widthRatio != 0)
            h = (w / widthRatio) * heightRatio;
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
        return parentWidth - position - 10;
    }
    if (text.rfind("ToRight%", 0) == 0) {
        auto* label = dynamic_cast<TLabel*>(control);
        if (!label || !label->Parent())
            return fallback;
        const int percent = StrToIntDef(text.substr(8, 3), 100);
        return (label->Parent()->ClientWidth() - position - 10) * percent / 100 + TextWidth(label->Caption()) / 2;
    }
    if (auto* other = dynamic_cast<TControl*>(Frame->FindControl(text)))
        return Placed(other)->Width();
    if (size_t percent = text.find('%'); percent != std::string::npos) {
        int share = 0;
        if (!TryStrToInt(text.substr(0, percent), share))
            return fallback;
        return share * Frame->Width() / 100 - LeftField;
    }
    if (size_t s = text.find('S'); s != std::string::npos) {
        const int count = StrToIntDef(text.substr(0, s), 10);
        std::string sample;
        for (int i = 0; i < count + 3; ++i)
            sample += "\xD0\xA8"; // Ш, the widest letter of the alphabet
        return TextWidth(sample);
    }
    return StrToIntDef(text, fallback);
}

int TXmlFormDesigner::TextWidth(const std::string& text)
{
    if (TextWidthForTests)
        return TextWidthForTests(text);
    if (!Frame)
        return 0;
    auto [at, added] = widths_.try_emplace(text, 0);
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
        throw Exception("Ошибка в описании формы " + fileName_ + ":\nимя элемента \"" + control->Name() +
                        "\" встречается в описании дважды.");
    at->second = std::make_unique<TXmlObject>(CurrentNode, Frame ? Frame->UnnamedCount : 0);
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
