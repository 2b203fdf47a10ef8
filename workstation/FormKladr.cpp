#include "FormKladr.h"

#include <QFrame>
#include <QLabel>
#include <QGuiApplication>

#include <climits>
#include <functional>
#include <exception>

#include "DataSource.h"
#include "Dialogs.h"
#include "Query.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "classDelimitedString.h"
#include "classFormFiles.h"

namespace {

const char* const KladrCaption = "Выбор адреса из классификатора";
const char* const EmptyAddress = "__EMPTY__";

// The characters of a UTF-8 text.
int Utf8Length(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The byte where character number count begins (the length when the text is shorter).
size_t Utf8Offset(const std::string& s, int count)
{
    size_t i = 0;
    for (int n = 0; i < s.size() && n < count; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

std::string Utf8Left(const std::string& s, int count) { return s.substr(0, Utf8Offset(s, count)); }

// Characters from..from+count-1, counted from 1 as the classifier codes are described;
// a text too short gives what there is.
std::string Copy(const std::string& s, int from, int count)
{
    const size_t begin = Utf8Offset(s, from - 1);
    return s.substr(begin, Utf8Offset(s, from - 1 + count) - begin);
}

std::string UpperFirst(const std::string& s)
{
    const size_t first = Utf8Offset(s, 1);
    return AnsiUpperCase(s.substr(0, first)) + s.substr(first);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The number a text begins with; false when it begins with no digit.
bool LeadingNumber(const std::string& s, int& number)
{
    int64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT_MAX);
    number = int(v);
    return i > 0;
}

int NumberOf(const std::string& s)
{
    int n = 0;
    LeadingNumber(s, n);
    return n;
}

// Sets a flag for one scope, also when an exception leaves it.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = old_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// The hourglass while the classifier is searched.
class TWaitCursor {
public:
    TWaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
};

// Runs the steps of a handler that must all run; the first failure is raised at the end.
class TSteps {
public:
    template <class F> void Run(F step)
    {
        try {
            step();
        } catch (...) {
            if (!first_)
                first_ = std::current_exception();
        }
    }
    void Finish()
    {
        if (first_)
            std::rethrow_exception(std::exchange(first_, nullptr));
    }

private:
    std::exception_ptr first_;
};

// A comma separates the fields of the address record: no text of the dialog may hold one.
std::string RecordField(const std::string& text) { return StringReplace(text, ",", ";", rfReplaceAll); }

TLabeledEdit* MakeEdit(TfmKladr* form, TWinControl* parent, const char* name, const char* caption, int level,
                       int left, int top, int width)
{
    auto* e = new TLabeledEdit(form);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, width, 22);
    e->EditLabel()->SetCaption(caption);
    e->Tag = level;
    // The comma separates the fields of the address record.
    e->OnKeyPress = [](TObject*, std::string& key) {
        if (key == ",")
            key.clear();
    };
    return e;
}

TStaticText* MakeSocr(TfmKladr* form, TWinControl* parent, const char* name, int top)
{
    auto* s = new TStaticText(form);
    s->SetName(name);
    s->SetParent(parent);
    s->SetBounds(316, top, 70, 22);
    s->SetAlignment(taCenter);
    TFont f = s->Font();
    f.Style = fsBold;
    s->SetFont(f);
    if (auto* label = qobject_cast<QLabel*>(s->Widget())) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
    }
    return s;
}

TQuery* MakeQuery(TfmKladr* form, const char* name, const char* sql)
{
    auto* q = new TQuery(form);
    q->SetName(name);
    q->SetSQL(sql);
    return q;
}

TPanel* MakePanel(TfmKladr* form, const char* name, TAlign align, int height)
{
    auto* p = new TPanel(form);
    p->SetName(name);
    p->SetHeight(height);
    p->SetParent(form);
    p->SetAlign(align);
    if (auto* frame = qobject_cast<QFrame*>(p->Widget()))
        frame->setFrameStyle(QFrame::NoFrame);
    return p;
}

} // namespace

TfmKladr::TfmKladr(TComponent* owner) : TForm(owner)
{
    SetName("fmKladr");
    SetCaption("Адрес");
    SetBorderStyle(bsDialog);
    SetClientWidth(404);
    SetClientHeight(560);
    Widget()->setMinimumSize(372, 423);

    TPanel* edits = MakePanel(this, "pnEdits", alTop, 270);
    leIndex = MakeEdit(this, edits, "leIndex", "Индекс", 0, 8, 22, 80);
    leIndex->SetMaxLength(6);
    leRegion = MakeEdit(this, edits, "leRegion", "Регион", 1, 8, 66, 300);
    SocrRegion = MakeSocr(this, edits, "SocrRegion", 66);
    leArea = MakeEdit(this, edits, "leArea", "Район", 2, 8, 110, 300);
    SocrArea = MakeSocr(this, edits, "SocrArea", 110);
    leTown = MakeEdit(this, edits, "leTown", "Город/Населенный пункт", 3, 8, 154, 300);
    SocrTown = MakeSocr(this, edits, "SocrTown", 154);
    leStreet = MakeEdit(this, edits, "leStreet", "Улица/мр-н", 4, 8, 198, 300);
    SocrStreet = MakeSocr(this, edits, "SocrStreet", 198);
    leDoma = MakeEdit(this, edits, "leDoma", "Дом", 5, 8, 242, 90);
    leKorpus = MakeEdit(this, edits, "leKorpus", "Корпус", 5, 112, 242, 90);
    leFlat = MakeEdit(this, edits, "leFlat", "Квартира", 5, 216, 242, 90);

    TPanel* buttons = MakePanel(this, "pnButtons", alBottom, 41);
    grKladr = new TDBGrid(this);
    grKladr->SetName("grKladr");
    grKladr->SetParent(this);
    grKladr->SetAlign(alClient);
    grKladr->SetTabStop(false);
    grKladr->AddColumn({"NAME", "Наименование", 272});
    grKladr->AddColumn({"SOCR", "Сокр.", 46});
    grKladr->AddColumn({"INDEX", "Индекс", 64});

    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    aOk = new TAction(ActionList1);
    aOk->SetName("aOk");
    aOk->SetCaption("Принять");
    aOk->SetShortCut(TextToShortCut("Ctrl+Enter"));
    aOk->OnExecute = [this](TObject* s) { aOkExecute(s); };

    auto* right = new TPanel(this);
    right->SetName("pnRight");
    right->SetWidth(180);
    right->SetParent(buttons);
    right->SetAlign(alRight);
    if (auto* frame = qobject_cast<QFrame*>(right->Widget()))
        frame->setFrameStyle(QFrame::NoFrame);
    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(right);
    Button1->SetBounds(8, 8, 80, 25);
    Button1->SetAction(aOk);
    Button2 = new TButton(this);
    Button2->SetName("Button2");
    Button2->SetParent(right);
    Button2->SetBounds(94, 8, 80, 25);
    Button2->SetCaption("Отменить");
    Button2->ModalResult = mrCancel;

    qrKladrCode = MakeQuery(this, "qrKladrCode",
                            "SELECT * FROM \"KLADR.DBF\" WHERE NAME LIKE :WNAME AND CODE LIKE :WCODE "
                            "AND CODE NOT LIKE :WNCODE ORDER BY NAME");
    qrStreetCode = MakeQuery(this, "qrStreetCode", "SELECT * FROM \"STREET.DBF\" WHERE CODE LIKE :WCODE ORDER BY NAME");
    qrDomaCode = MakeQuery(this, "qrDomaCode", "SELECT * FROM \"Doma.DBF\" WHERE CODE LIKE :WCODE ORDER BY NAME");
    qrKladrLocate = MakeQuery(this, "qrKladrLocate", "SELECT NAME, SOCR FROM \"KLADR.DBF\" WHERE CODE = :WCODE");
    qrKladrIndex = MakeQuery(this, "qrKladrIndex", "SELECT * FROM \"KLADR.DBF\" WHERE INDEX = :WINDEX ORDER BY INDEX");
    qrStreetIndex = MakeQuery(this, "qrStreetIndex", "SELECT * FROM \"STREET.DBF\" WHERE INDEX = :WINDEX ORDER BY NAME");
    qrDomaIndex = MakeQuery(this, "qrDomaIndex", "SELECT * FROM \"Doma.DBF\" WHERE INDEX = :WINDEX ORDER BY NAME");
    // The list shows the regions until a level is chosen.
    qrKladrCode->ParamByName("WNAME")->SetAsString("%");
    qrKladrCode->ParamByName("WCODE")->SetAsString("__00000000000");
    qrKladrCode->ParamByName("WNCODE")->SetAsString("");
    dsKladr = new TDataSource(this);
    dsKladr->SetName("dsKladr");
    dsKladr->SetDataSet(qrKladrCode);
    grKladr->SetDataSource(dsKladr);

    for (TLabeledEdit* e : {leRegion, leArea, leTown, leStreet, leDoma, leKorpus})
        e->OnEnter = [this](TObject* s) { leRegionEnter(s); };
    for (TLabeledEdit* e : {leRegion, leArea, leTown, leStreet}) {
        e->OnChange = [this](TObject* s) { leRegionChange(s); };
        e->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { leRegionKeyDown(s, key, shift); };
    }
    leRegion->OnExit = [this](TObject* s) { leRegionExit(s); };
    leTown->OnExit = [this](TObject* s) { leTownExit(s); };
    for (TLabeledEdit* e : {leDoma, leKorpus})
        e->OnExit = [this](TObject* s) { leDomaExit(s); };
    for (TLabeledEdit* e : {leDoma, leKorpus, leFlat})
        e->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { leDomaKeyDown(s, key, shift); };
    for (TLabeledEdit* e : {leArea, leStreet})
        e->OnExit = [this](TObject* s) { Leaving(s); };
    leIndex->OnEnter = [this](TObject* s) { leIndexEnter(s); };
    leIndex->OnExit = [this](TObject* s) { leIndexExit(s); };
    leIndex->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { leIndexKeyDown(s, key, shift); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
    FormCreate(this);
}

TfmKladr::~TfmKladr()
{
    // The handlers must not run while the controls are taken apart.
    OnShow = nullptr;
    OnClose = nullptr;
}

// --- the lists ------------------------------------------------------------------

TQuery* TfmKladr::List() const { return dynamic_cast<TQuery*>(dsKladr->DataSet()); }

void TfmKladr::ShowLevelList()
{
    TWaitCursor wait;
    const std::string region = leRegion->Text().empty() ? "__" : RegionCode;
    const std::string area = !leArea->Text().empty() ? AreaCode : !leRegion->Text().empty() ? "000" : "___";
    const std::string town = leTown->Text().empty() ? "______" : TownCode;
    const std::string street = leStreet->Text().empty() ? "0000" : StreetCode;
    TQuery* query = nullptr;
    std::string code, notCode;
    switch (Level) {
    case 1:
        query = qrKladrCode;
        code = "__00000000000";
        break;
    case 2:
        query = qrKladrCode;
        code = region + "___" + "000000" + "00";
        notCode = region + "000" + "000000" + "00";
        break;
    case 3:
        query = qrKladrCode;
        code = region + area + "______" + "00";
        // A region that is itself a city is also listed as its own town.
        if (SocrRegion->Caption() != "г")
            notCode = region + area + "000000" + "00";
        break;
    case 4:
        query = qrStreetCode;
        code = region + area + town + "____" + "00";
        if (code == "_______________00") {
            MessageBox("Сначала надо указать регион!", KladrCaption, MB_OK | MB_ICONWARNING);
            leRegion->SetFocus();
            return;
        }
        break;
    case 5:
        query = qrDomaCode;
        code = region + area + town + street + "____";
        break;
    default:
        return;
    }
    if (TDataSet* current = dsKladr->DataSet())
        current->Close();
    dsKladr->SetDataSet(query);
    query->Close();
    query->ParamByName("WCODE")->SetAsString(code);
    if (query == qrKladrCode) {
        query->ParamByName("WNAME")->SetAsString("%");
        query->ParamByName("WNCODE")->SetAsString(notCode);
    }
    query->Open();
}

void TfmKladr::MatchTypedText(TCustomEdit* edit)
{
    if (Matching)
        return;
    TFlagScope matching(Matching);
    if (Level == 5) {
        HouseFound();
        return;
    }
    const std::string text = edit->Text();
    if (text.empty())
        return;
    const std::string key = UpperFirst(text);
    bool found = false;
    // A list that could not be opened holds nothing to match.
    if (TQuery* list = List(); list && list->Active())
        for (list->First(); !list->Eof(); list->Next())
            if (StartsWith(list->FieldByName("NAME")->AsString(), key)) {
                found = true;
                break;
            }
    if (found) {
        CompleteFromRow(edit, Utf8Length(text));
        SetRed(edit, false);
        TakeRow(Level);
        return;
    }
    SetRed(edit, true);
    // "?" stands in no classifier code: the levels below list nothing.
    switch (Level) {
    case 1: RegionCode = "??"; SocrRegion->SetCaption(""); break;
    case 2: AreaCode = "???"; SocrArea->SetCaption(""); break;
    case 3: TownCode = "??????"; SocrTown->SetCaption(""); break;
    case 4: StreetCode = "????"; SocrStreet->SetCaption(""); break;
    }
}

void TfmKladr::CompleteFromRow(TCustomEdit* edit, int typedLength)
{
    const std::string name = List()->FieldByName("NAME")->AsString();
    edit->SetText(name);
    edit->SetSelStart(typedLength);
    edit->SetSelLength(std::max(0, Utf8Length(name) - typedLength));
}

void TfmKladr::TakeRow(int level)
{
    TQuery* list = level == 5 ? qrDomaCode : List();
    if (!list || list->IsEmpty())
        return;
    const std::string code = list->FieldByName("CODE")->AsString();
    const std::string socr = list->FieldByName("SOCR")->AsString();
    const std::string index = list->FieldByName("INDEX")->AsString();
    // The row's code parts, from its own level up to the region.
    switch (level) {
    case 4: StreetCode = Copy(code, 12, 4); [[fallthrough]];
    case 3: TownCode = Copy(code, 6, 6); [[fallthrough]];
    case 2: AreaCode = Copy(code, 3, 3); [[fallthrough]];
    case 1: RegionCode = Copy(code, 1, 2); break;
    case 5: leIndex->SetText(index); break;
    }
    switch (level) {
    case 1: SocrRegion->SetCaption(socr); break;
    case 2: SocrArea->SetCaption(socr); break;
    case 3:
        leIndex->SetText(index);
        SocrTown->SetCaption(socr);
        break;
    case 4:
        leIndex->SetText(index);
        SocrStreet->SetCaption(socr);
        break;
    }
}

void TfmKladr::ClearLevel(int level)
{
    if (Loading)
        return;
    switch (level) {
    case 1:
        RegionCode.clear();
        SocrRegion->SetCaption("");
        leRegion->SetText("");
        SetRed(leRegion, false);
        break;
    case 2:
        AreaCode.clear();
        SocrArea->SetCaption("");
        leArea->SetText("");
        SetRed(leArea, false);
        break;
    case 3:
        TownCode.clear();
        SocrTown->SetCaption("");
        leTown->SetText("");
        SetRed(leTown, false);
        break;
    case 4:
        StreetCode.clear();
        SocrStreet->SetCaption("");
        leStreet->SetText("");
        leIndex->SetText("");
        SetRed(leStreet, false);
        SetRed(leIndex, false);
        break;
    case 5:
        for (TLabeledEdit* e : {leDoma, leKorpus, leFlat}) {
            e->SetText("");
            SetRed(e, false);
        }
        break;
    }
}

void TfmKladr::ClearLowerLevels()
{
    if (Loading)
        return;
    for (int level = std::max(1, Level + 1); level <= 5; ++level)
        ClearLevel(level);
}

bool TfmKladr::LocateCode(TQuery* query, const std::string& code)
{
    for (query->First(); !query->Eof(); query->Next())
        if (query->FieldByName("CODE")->AsString() == code)
            return true;
    return false;
}

void TfmKladr::FillFromEntry(const std::string& code, TLabeledEdit* edit, TStaticText* socr)
{
    if (!LocateCode(qrKladrCode, code))
        return;
    edit->SetText(qrKladrCode->FieldByName("NAME")->AsString());
    socr->SetCaption(qrKladrCode->FieldByName("SOCR")->AsString());
    SetRed(edit, false);
}

bool TfmKladr::TownFound() const
{
    return !IsRed(leTown) && TownCode.size() == 6 && TownCode.find('?') == std::string::npos;
}

void TfmKladr::FillHigherLevels()
{
    TFlagScope filling(Filling), loading(Loading);
    TWaitCursor wait;
    // The town that was taken: its own code parts, which TakeRow copied up to the region.
    const std::string code = RegionCode + AreaCode + TownCode + "00";
    qrKladrCode->Close();
    qrKladrCode->ParamByName("WNAME")->SetAsString("%");
    qrKladrCode->ParamByName("WCODE")->SetAsString("%");
    qrKladrCode->ParamByName("WNCODE")->SetAsString("");
    qrKladrCode->Open();
    if (leArea->Text().empty() && Copy(code, 3, 3) != "000") {
        leArea->SetFocus();
        FillFromEntry(Copy(code, 1, 5) + "000000" + "00", leArea, SocrArea);
    }
    if (leRegion->Text().empty() && Copy(code, 6, 6) != "000000") {
        leRegion->SetFocus();
        FillFromEntry(Copy(code, 1, 2) + "000" + "000000" + "00", leRegion, SocrRegion);
    }
}

std::string TfmKladr::FindCodeByIndex(const std::string& index)
{
    TWaitCursor wait;
    struct TCloseAll {
        std::initializer_list<TQuery*> queries;
        ~TCloseAll()
        {
            for (TQuery* q : queries)
                q->Close();
        }
    } closeAll{{qrDomaIndex, qrStreetIndex, qrKladrIndex}};
    // The most precise table first: houses, then streets, then the classifier itself.
    for (TQuery* q : closeAll.queries) {
        q->Close();
        q->ParamByName("WINDEX")->SetAsString(index);
        q->Open();
        if (!q->IsEmpty())
            return q->FieldByName("CODE")->AsString();
    }
    return {};
}

void TfmKladr::FillFromCode(const std::string& code)
{
    TFlagScope filling(Filling), loading(Loading);
    TWaitCursor wait;
    qrKladrCode->Close();
    qrKladrCode->ParamByName("WNAME")->SetAsString("%");
    qrKladrCode->ParamByName("WCODE")->SetAsString("%");
    qrKladrCode->ParamByName("WNCODE")->SetAsString("");
    qrKladrCode->Open();
    leTown->SetText("");
    SocrTown->SetCaption("");
    FillFromEntry(Copy(code, 1, 11) + "00", leTown, SocrTown);
    if (Copy(code, 3, 3) == "000")
        leArea->SetText("");
    else
        FillFromEntry(Copy(code, 1, 5) + "000000" + "00", leArea, SocrArea);
    if (Copy(code, 6, 6) == "000000")
        leRegion->SetText("");
    else
        FillFromEntry(Copy(code, 1, 2) + "000" + "000000" + "00", leRegion, SocrRegion);
    TownCode = Copy(code, 6, 6);
    AreaCode = Copy(code, 3, 3);
    RegionCode = Copy(code, 1, 2);
}

// --- houses ---------------------------------------------------------------------

bool TfmKladr::HouseFound() { return !leDoma->Text().empty() && (HouseListed() || HouseInRanges()); }

bool TfmKladr::HouseListed()
{
    if (!qrDomaCode->Active())
        return false;
    const std::string house = leDoma->Text() + (leKorpus->Text().empty() ? "" : "стр" + leKorpus->Text());
    for (qrDomaCode->First(); !qrDomaCode->Eof(); qrDomaCode->Next()) {
        TDelimitedString items(qrDomaCode->FieldByName("NAME")->AsString(), ",", ',');
        for (int i = 0; i < items.Count(); ++i)
            if (items.GetItem(i) == house)
                return true;
    }
    return false;
}

bool TfmKladr::HouseInRanges()
{
    int n = 0;
    // A house without a number lies in no range of numbers.
    if (!qrDomaCode->Active() || !LeadingNumber(leDoma->Text(), n))
        return false;
    auto matches = [n](const std::string& item) {
        if (item.empty())
            return false;
        std::string range = item;
        for (const char* parity : {"Ч", "Н"}) {
            if (!StartsWith(item, parity))
                continue;
            if ((n % 2 == 0) != (std::string(parity) == "Ч"))
                return false;
            if (item == parity)
                return true;
            range = item.substr(Utf8Offset(item, 2)); // "Н(1-15)" gives "1-15)"
        }
        return NumberInRange(n, range);
    };
    for (qrDomaCode->First(); !qrDomaCode->Eof(); qrDomaCode->Next()) {
        TDelimitedString items(qrDomaCode->FieldByName("NAME")->AsString(), ",", ',');
        for (int i = 0; i < items.Count(); ++i)
            if (matches(items.GetItem(i)))
                return true; // the list stays on the row: its index is the house's
    }
    return false;
}

bool TfmKladr::NumberInRange(int number, const std::string& range)
{
    const size_t dash = range.find('-');
    if (dash == std::string::npos)
        return number == NumberOf(range);
    return NumberOf(range.substr(0, dash)) <= number && number <= NumberOf(range.substr(dash + 1));
}

// --- the record -----------------------------------------------------------------

bool TfmKladr::IsRed(const TLabeledEdit* edit) const { return edit->EditLabel()->Font().Color == clRed; }

void TfmKladr::SetRed(TCustomEdit* edit, bool red)
{
    auto* e = dynamic_cast<TLabeledEdit*>(edit);
    if (!e || IsRed(e) == red)
        return;
    TFont f = e->EditLabel()->Font();
    f.Color = red ? clRed : clBlack;
    e->EditLabel()->SetFont(f);
}

bool TfmKladr::CheckAddress(bool& notFound, bool& missing)
{
    notFound = false;
    for (TLabeledEdit* e : {leIndex, leRegion, leArea, leTown, leStreet, leDoma, leKorpus, leFlat})
        notFound = notFound || IsRed(e);
    const bool place = !leRegion->Text().empty() || !leArea->Text().empty() || !leTown->Text().empty();
    missing = !(place && !leDoma->Text().empty());
    return notFound || missing;
}

std::string TfmKladr::LocateName(const std::string& code, std::string& socr)
{
    socr.clear();
    try {
        qrKladrLocate->Close();
        qrKladrLocate->ParamByName("WCODE")->SetAsString(code);
        qrKladrLocate->Open();
    } catch (const EDatabaseError&) {
        // The classifier could not be read (that was told when the dialog was shown):
        // the record is made of the texts alone.
        return {};
    }
    std::string name;
    if (!qrKladrLocate->IsEmpty()) {
        name = qrKladrLocate->FieldByName("NAME")->AsString();
        socr = qrKladrLocate->FieldByName("SOCR")->AsString();
    }
    qrKladrLocate->Close();
    return name;
}

std::string TfmKladr::BuildAddressRecord()
{
    bool notFound = false, missing = false;
    CheckAddress(notFound, missing);
    if (missing)
        return EmptyAddress;
    std::string f[19];
    f[0] = "643";
    f[2] = leIndex->Text();
    f[3] = leRegion->Text();
    f[4] = SocrRegion->Caption();
    if (leArea->Text() != leTown->Text()) {
        f[5] = leArea->Text();
        f[6] = SocrArea->Caption();
    }
    if (Copy(TownCode, 1, 3) != "000")
        f[7] = LocateName(RegionCode + AreaCode + Copy(TownCode, 1, 3) + "000" + "00", f[8]);
    if (Copy(TownCode, 4, 3) != "000")
        f[9] = LocateName(RegionCode + AreaCode + TownCode + "00", f[10]);
    if (f[7].empty() && f[9].empty()) {
        f[7] = leTown->Text();
        f[8] = SocrTown->Caption();
    }
    f[11] = leStreet->Text();
    f[12] = SocrStreet->Caption();
    f[13] = leDoma->Text();
    f[14] = f[13].empty() ? "" : "дом";
    f[15] = leKorpus->Text();
    f[16] = f[15].empty() ? "" : "корп";
    f[17] = leFlat->Text();
    f[18] = f[17].empty() ? "" : "кв";
    std::string record;
    for (int i = 0; i < 19; ++i)
        record += (i ? "," : "") + RecordField(f[i]);
    return record;
}

bool TfmKladr::ComposeAddress(const std::string& addressTemplate, std::string& text)
{
    text.clear();
    if (ModalResult() != mrOk)
        return false;
    bool notFound = false, missing = false;
    CheckAddress(notFound, missing);
    if (missing)
        return true;
    const struct {
        const char* word;
        std::function<std::string()> text;
    } words[] = {
        {"REGION", [this] { return leRegion->Text(); }},   {"REGIONSOCR", [this] { return SocrRegion->Caption(); }},
        {"AREA", [this] { return leArea->Text(); }},       {"AREASOCR", [this] { return SocrArea->Caption(); }},
        {"TOWN", [this] { return leTown->Text(); }},       {"TOWNSOCR", [this] { return SocrTown->Caption(); }},
        {"STREET", [this] { return leStreet->Text(); }},   {"STREETSOCR", [this] { return SocrStreet->Caption(); }},
        {"INDEX", [this] { return leIndex->Text(); }},     {"HOUSE", [this] { return leDoma->Text(); }},
        {"BUILDING", [this] { return leKorpus->Text(); }}, {"FLAT", [this] { return leFlat->Text(); }},
    };
    TDelimitedString items(addressTemplate, "+", '+');
    for (int i = 0; i < items.Count(); ++i) {
        const std::string item = items.GetItem(i);
        bool word = false;
        for (const auto& w : words)
            if (item == w.word) {
                text += w.text();
                word = true;
                break;
            }
        // Any other item is a literal between two delimiters, as "', '".
        if (!word && Utf8Length(item) >= 2)
            text += Copy(item, 2, Utf8Length(item) - 2);
    }
    if (text.empty())
        text = EmptyAddress;
    return true;
}

void TfmKladr::FindAreaNamedAsTown(const std::string& town)
{
    // A record leaves out an area named as its town: the town may be the area's own entry,
    // or a town of an area of that name.
    const std::string socr = SocrTown->Caption();
    Level = 2;
    ShowLevelList();
    bool found = false;
    for (qrKladrCode->First(); !qrKladrCode->Eof(); qrKladrCode->Next())
        if (qrKladrCode->FieldByName("NAME")->AsString() == town) {
            found = true;
            break;
        }
    Level = 3;
    if (!found) {
        ShowLevelList();
        return;
    }
    {
        TFlagScope filling(Filling);
        leArea->SetText(town);
        SocrArea->SetCaption(qrKladrCode->FieldByName("SOCR")->AsString());
        SetRed(leArea, false);
        TakeRow(2);
    }
    ShowLevelList();
    MatchTypedText(leTown);
    if (IsRed(leTown)) {
        TownCode = "000000";
        SocrTown->SetCaption(socr);
        SetRed(leTown, false);
    }
}

void TfmKladr::LoadRecord(const std::string& record)
{
    // Split as plain text: a record is never the name of a file.
    TDelimitedString f(record, ",", ',');
    if (f.Count() != 19 || f.GetItem(0) != "643")
        return;
    TFlagScope loading(Loading);
    TSteps steps;
    // Each level's list stands before its text is set, so that the text is matched in it.
    auto level = [&](int n, TLabeledEdit* edit, TStaticText* socr, const std::string& text, const std::string& abbr) {
        Level = n;
        steps.Run([&] { ShowLevelList(); });
        edit->SetText(text);
        socr->SetCaption(abbr);
    };
    level(1, leRegion, SocrRegion, f.GetItem(3), f.GetItem(4));
    level(2, leArea, SocrArea, f.GetItem(5), f.GetItem(6));
    const bool settlement = !f.GetItem(9).empty();
    const std::string town = settlement ? f.GetItem(9) : f.GetItem(7);
    level(3, leTown, SocrTown, town, settlement ? f.GetItem(10) : f.GetItem(8));
    if (IsRed(leTown) && f.GetItem(5).empty())
        steps.Run([&] { FindAreaNamedAsTown(town); });
    level(4, leStreet, SocrStreet, f.GetItem(11), f.GetItem(12));
    leDoma->SetText(f.GetItem(13));
    leKorpus->SetText(f.GetItem(15));
    leFlat->SetText(f.GetItem(17));
    leIndex->SetText(f.GetItem(2));
    steps.Finish();
}

// --- handlers -------------------------------------------------------------------

void TfmKladr::FormCreate(TObject*)
{
    if (ApplicationStore)
        ApplicationStore->RestoreFormPlacement(this);
}

void TfmKladr::FormShow(TObject*)
{
    TWaitCursor wait;
    const std::string folder = ProgramFolder() + "kladr";
    for (TQuery* q : {qrKladrCode, qrStreetCode, qrDomaCode, qrKladrLocate, qrKladrIndex, qrStreetIndex, qrDomaIndex})
        q->SetDatabaseName(folder);
    // A classifier that cannot be read is told once; the address is loaded all the same.
    TSteps steps;
    steps.Run([&] {
        if (TDataSet* list = dsKladr->DataSet())
            list->Open();
    });
    Level = 0;
    ClearLowerLevels();
    if (!AddressRecord.empty())
        steps.Run([&] { LoadRecord(AddressRecord); });
    leRegion->SetFocus();
    // The region's list stands at once, whenever the windowing system tells the enter.
    entered_ = nullptr;
    steps.Run([&] { leRegionEnter(leRegion); });
    steps.Finish();
}

void TfmKladr::FormClose(TObject*, TCloseAction& action)
{
    if (ModalResult() == mrOk) {
        bool notFound = false, missing = false;
        CheckAddress(notFound, missing);
        auto yes = [](const char* question) {
            return MessageBox(question, KladrCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
        };
        bool go = !notFound || yes("Не все части адреса найдены в КЛАДР. Продолжить?");
        go = go && (!missing || yes("Не все необходимые поля заполнены. Продолжить?"));
        go = go && (!leIndex->Text().empty() ||
                    yes("Почтовый индекс не заполнен, возможно адрес введен некорректно. Продолжить?"));
        if (!go) {
            action = caNone;
            return;
        }
    }
    if (TDataSet* list = dsKladr->DataSet())
        list->Close();
    if (ApplicationStore)
        ApplicationStore->SaveFormPlacement(this);
}

bool TfmKladr::Entering(TObject* sender)
{
    if (sender == entered_)
        return false;
    entered_ = dynamic_cast<TWinControl*>(sender);
    return true;
}

bool TfmKladr::Leaving(TObject* sender)
{
    // Only a move of the focus to another control of the dialog leaves an edit.
    bool elsewhere = false;
    for (int i = 0; i < ComponentCount() && !elsewhere; ++i)
        if (auto* c = dynamic_cast<TWinControl*>(Components(i)); c && c != sender && c->Focused())
            elsewhere = true;
    if (elsewhere && sender == entered_)
        entered_ = nullptr;
    return elsewhere;
}

void TfmKladr::leRegionEnter(TObject* sender)
{
    auto* edit = dynamic_cast<TLabeledEdit*>(sender);
    if (Filling || !edit || !Entering(sender) || edit->Tag == Level)
        return;
    Level = edit->Tag;
    ShowLevelList();
    // A list that could not stand (no region yet) leaves the text alone.
    if (Level == edit->Tag)
        MatchTypedText(edit);
}

void TfmKladr::leRegionChange(TObject* sender)
{
    if (Filling)
        return;
    if (auto* edit = dynamic_cast<TCustomEdit*>(sender))
        MatchTypedText(edit);
    ClearLowerLevels();
}

void TfmKladr::leRegionKeyDown(TObject* sender, int& key, unsigned)
{
    auto* edit = dynamic_cast<TCustomEdit*>(sender);
    if (!edit)
        return;
    switch (key) {
    case VK_BACK: {
        // The completion goes first; the edit then deletes the character before the caret.
        TFlagScope matching(Matching);
        const std::string typed = Utf8Left(edit->Text(), edit->SelStart());
        edit->SetText(typed);
        edit->SetSelStart(Utf8Length(typed));
        break;
    }
    case VK_RETURN:
        SelectNext(edit, true);
        key = 0;
        break;
    case VK_ESCAPE:
        ClearLevel(Level);
        ClearLowerLevels();
        break;
    case VK_UP:
    case VK_DOWN: {
        const bool up = key == VK_UP;
        key = 0;
        TQuery* list = List();
        if (!list || list->IsEmpty())
            break;
        TFlagScope matching(Matching);
        const std::string typed = Utf8Left(edit->Text(), edit->SelStart());
        edit->SetText(typed);
        if (up)
            list->Prior();
        else
            list->Next();
        CompleteFromRow(edit, Utf8Length(typed));
        TakeRow(Level);
        break;
    }
    }
}

void TfmKladr::leRegionExit(TObject* sender)
{
    if (!Leaving(sender) || SocrRegion->Caption() != "г")
        return;
    // A region that is a city is its own town.
    leTown->SetFocus();
    leRegionEnter(leTown); // the town's list before its text, whenever the enter is told
    leTown->SetText(leRegion->Text());
}

void TfmKladr::leTownExit(TObject* sender)
{
    if (!Leaving(sender) || leTown->Text().empty())
        return;
    ClearLowerLevels();
    // Only a town that was found tells its area and region.
    if (TownFound())
        FillHigherLevels();
}

void TfmKladr::leDomaExit(TObject* sender)
{
    if (Leaving(sender) && HouseFound())
        TakeRow(5);
}

void TfmKladr::leDomaKeyDown(TObject* sender, int& key, unsigned)
{
    if (key == VK_ESCAPE)
        if (auto* edit = dynamic_cast<TCustomEdit*>(sender))
            edit->SetText("");
}

void TfmKladr::leIndexEnter(TObject* sender)
{
    if (!Entering(sender))
        return;
    Level = 0;
    ClearLowerLevels();
}

void TfmKladr::leIndexExit(TObject* sender)
{
    if (!Leaving(sender))
        return;
    const std::string index = leIndex->Text();
    if (Utf8Length(index) < 6) {
        leIndex->SetText("");
        return;
    }
    const std::string code = FindCodeByIndex(index);
    if (code.empty()) {
        MessageBox("Почтовый индекс не найден в базе KLADR", KladrCaption, MB_OK | MB_ICONWARNING);
        leIndex->SetFocus();
        entered_ = leIndex; // the focus went back: it never left
        return;
    }
    Level = 0;
    ClearLowerLevels();
    FillFromCode(code);
    // The index that found the address stays; a street or house chosen later gives its own.
    leIndex->SetText(index);
    leStreet->SetFocus();
}

void TfmKladr::leIndexKeyDown(TObject* sender, int& key, unsigned)
{
    if (key == VK_RETURN) {
        SelectNext(dynamic_cast<TWinControl*>(sender), true);
        key = 0;
    }
}

void TfmKladr::aOkExecute(TObject*) { SetModalResult(mrOk); }
