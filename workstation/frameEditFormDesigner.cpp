/*
 * Holds the questionnaire frame that creates controls from the XML element in CurrentNode, binds
 * them to the record and passes their events to the designer's rules. LoadForm makes the designer,
 * which builds and lays out the form while Busy is set; the data change handler is hooked up when
 * that ends. Controls are then found by name through an index kept by NameComponent and
 * Notification, so a new control has to be named there to be reachable by rules, jumps and
 * buttons. AppendRecord and EditRecord open the record and take the field snapshot that the
 * comparing and restoring methods read. Separately, RememberLoadedValues keeps what the controls
 * showed after loading, as the measure for unsaved changes.
 */
#include "frameEditFormDesigner.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QStyle>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "Belmox_lib.h"
#include "Canvas.h"
#include "DataSet.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "Fields.h"
#include "FormSettings.h"
#include "Forms.h"
#include "Jpeg.h"
#include "KeyboardLayout.h"
#include "SQLiteQuery.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "XMLDoc.h"
#include "classDelimitedString.h"
#include "classLogger.h"
#include "classXmlFormDesigner.h"

namespace {

// The Cyrillic letters with Ё and ё, the hyphen and the blank.
bool IsRussianCharacter(const std::string& key)
{
    if (key == "-" || key == " ")
        return true;
    // The key is UTF-8, where a Cyrillic letter takes two bytes; as UTF-16 it is one unit, so the
    // size test below admits a single letter and refuses an empty key or several characters.
    const QString k = QString::fromStdString(key);
    if (k.size() != 1)
        return false;
    const char16_t c = k[0].unicode();
    // А to я is one unbroken run of codes; Ё and ё lie outside it and need tests of their own.
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

bool IsDigitCharacter(const std::string& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }

// The two names are compared exactly; everything else, an empty text included, gives upper case.
TEditCharCase CharCaseOf(const std::string& value)
{
    if (value == "LowerCase")
        return ecLowerCase;
    if (value == "Normal")
        return ecNormal;
    return ecUpperCase;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    TDelimitedString list = TDelimitedString::FromText(text, ',');
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.GetItem(i));
    return items;
}

// The record's local-database connection, or that of the dictionaries.
TSQLiteConnection* ConnectionOf(TDataSource* source)
{
    // A source without a data set, or with one of another kind, gives null. The list builders then
    // try elsewhere or go without a list.
    auto* q = source ? dynamic_cast<TSQLiteQuery*>(source->DataSet()) : nullptr;
    return q ? q->Connection() : nullptr;
}

// The text an owner-drawn check list item shows: after its first ")", at most 255 characters.
QString ShownItemText(const std::string& item)
{
    // "(3)Да" shows as "Да"; an item without a ")" shows whole. The cut is made after the
    // conversion to UTF-16, so it cannot split the bytes of a Cyrillic letter.
    const size_t close = item.find(')');
    QString text = QString::fromStdString(close == std::string::npos ? item : item.substr(close + 1));
    return text.left(255);
}

} // namespace

// "(12)Текст" has the key "12"; an item without both brackets is its own key.
std::string CheckListItemKey(const std::string& item) { return TextBetweenParens('(', ')', item); }

bool AnyChecked(const TCheckListBox* list)
{
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->Checked(i))
            return true;
    return false;
}

// The ticked items' keys in list order: "(1)А", "(2)Б", "(3)В" with the first and last ticked give
// "1,3". Nothing ticked gives an empty text.
std::string CheckedKeys(const TCheckListBox* list)
{
    std::string keys;
    bool any = false;
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->Checked(i)) {
            // The comma depends on the flag, not on whether the text is still empty: a first item
            // with the empty key "()" followed by key 2 gives ",2", so no place is lost.
            keys += (any ? "," : "") + CheckListItemKey(list->Item(i));
            any = true;
        }
    return keys;
}

namespace {
// Declared ahead of its definition further down, because the constructor and destructor already
// need the list.
std::vector<TfrEditFormDesigner*>& ReportingFrames();
}

// --- making and freeing -------------------------------------------------------------

TfrEditFormDesigner::TfrEditFormDesigner(TComponent* owner) : TFrame(owner)
{
    pcPages = new TPageControl(this);
    NameComponent(pcPages, "pcPages");
    pcPages->SetParent(this);
    // Placed by the frame itself: as wide as the frame and as tall as the form needs.
    pcPages->MultiLine = true;
    pcPages->SetTabStop(false);
    // Hidden until AddPage shows it. While it is hidden, PlaceControl puts controls straight on
    // the frame and FormHeight answers 0.
    pcPages->Hide();
    // The sources get their names through NameComponent, so those names are taken: a form element
    // called "dsFrame" would find the source in Create and get no control.
    auto source = [this](const char* name) {
        auto* s = new TDataSource(this);
        NameComponent(s, name);
        return s;
    };
    dsFrame = source("dsFrame");
    dsInsert = source("dsInsert");
    dsUpdate = source("dsUpdate");
    dsUpdateBlob = source("dsUpdateBlob");
    dsLookup = source("dsLookup");
    dsTreeLookup = source("dsTreeLookup");
    appEvents = new TApplicationEvents(this);
    NameComponent(appEvents, "appEvents");
    appEvents->OnException = [this](TObject* sender, Exception& e) { appEventsException(sender, e); };
    // The last frame in this list is the one that reports exceptions, so from here on this frame
    // speaks for the older ones until a newer one is made or it is destroyed.
    ReportingFrames().push_back(this);

    // The picture menus of image controls; what their items do comes with the pictures.
    auto menu = [this](const char* name) {
        auto* m = new TPopupMenu(this);
        NameComponent(m, name);
        return m;
    };
    auto item = [this](TPopupMenu* into, const char* name, const char* caption, const char* hint) {
        auto* i = new TMenuItem(this);
        NameComponent(i, name);
        i->SetCaption(caption);
        i->SetHint(hint);
        into->Add(i);
        return i;
    };
    const char* const photoHint = "Получить изображение с фотоаппарата";
    const char* const scanHint = "Получить изображение со сканера";
    const char* const setupHint = "Настроить параметры сканирования";
    pmPhoto = menu("pmPhoto");
    N3 = item(pmPhoto, "N3", "Сфотографировать", photoHint);
    pmPhotoFile = menu("pmPhotoFile");
    MenuItem1 = item(pmPhotoFile, "MenuItem1", "Сфотографировать", photoHint);
    NSaveToFile = item(pmPhotoFile, "NSaveToFile", "Сохранить в файл", "");
    NLoadFromFile = item(pmPhotoFile, "NLoadFromFile", "Загрузить из файла", "");
    pmScan = menu("pmScan");
    miScan = item(pmScan, "miScan", "Сканировать", scanHint);
    MenuItem6 = item(pmScan, "MenuItem6", "Настроить", setupHint);
    pmScanFile = menu("pmScanFile");
    MenuItem3 = item(pmScanFile, "MenuItem3", "Сканировать", scanHint);
    MenuItem5 = item(pmScanFile, "MenuItem5", "Настроить", setupHint);
    N4 = item(pmScanFile, "N4", "Сохранить в файл", "");
    N5 = item(pmScanFile, "N5", "Загрузить из файла", "");
    pmScanEdit = menu("pmScanEdit");
    miScanRedo = item(pmScanEdit, "miScanRedo", "Сканировать", scanHint);
    MenuItem2 = item(pmScanEdit, "MenuItem2", "Настроить", setupHint);
    MenuItem4 = item(pmScanEdit, "MenuItem4", "Исправить", "");
    SetUpPictureMenus();
    CameraImage = std::make_unique<TJPEGImage>();

    // A keyboard the program cannot switch is said in the log, once.
    SetKeyboardLayoutNotice([](const std::string& text) {
        // A log that cannot be written loses the notice; its exception must not travel out through
        // whoever was switching the keyboard layout.
        try {
            if (Logger)
                Logger->Write(llWARN, laCOMMON, lsSOFT, text);
        } catch (const TLoggerException&) {
        }
    });
    // English first, then Russian: the Russian layout stays active for the process.
    LoadKeyboardLayout(EnglishLayout, true);
    LoadKeyboardLayout(RussianLayout, true);
}

TfrEditFormDesigner::~TfrEditFormDesigner()
{
    // The camera library's dialog may outlive this window: it must not write into the image
    // that goes now, nor call handlers of a frame that is gone.
    if (CameraLibrary)
        CameraLibrary->Withdraw(this, CameraImage.get());
    CameraImage.reset();
    // When this was the newest frame, the one made before it becomes the last in the list and
    // takes over reporting exceptions.
    std::erase(ReportingFrames(), this);
    // Unhooked before the data sets are closed, so that a data change reported from here on cannot
    // reach a frame that is being taken apart.
    dsFrame->OnDataChange = nullptr;
    // This window's record and picture query are closed; the dictionaries are the login
    // dialog's, shared by every window, and stay open.
    for (TDataSource* own : {dsFrame, dsUpdateBlob})
        if (TDataSet* d = own->DataSet())
            d->Close();
    PendingPictures.clear();
    FreeFieldSnapshot();
    Designer.reset();
    // It pointed to an element of the form description, which may go together with the designer
    // freed above.
    CurrentNode = nullptr;
    // The controls go now, while the frame still is one; the pages no longer need placing,
    // and none is found by name meanwhile.
    pcPages = nullptr;
    // With both containers empty, Notification stops after its image checks for the components
    // destroyed below and looks up no names.
    names_.clear();
    named_.clear();
    DestroyComponents();
}

// The index key of a name. Latin letters are lowered in place, "Edit1" giving "edit1"; at the
// first byte outside ASCII the whole untouched name goes to AnsiLowerCase instead, which also
// handles Cyrillic.
std::string TfrEditFormDesigner::NameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return AnsiLowerCase(name);
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return key;
}

void TfrEditFormDesigner::NameComponent(TComponent* component, const std::string& name)
{
    component->SetName(name);
    // The first component with a name keeps it in the index. A later one with the same key still
    // gets its name, but FindControl goes on returning the first, and named_ does not list the
    // later one. An empty name is not indexed.
    if (!name.empty() && names_.emplace(NameKey(name), component).second)
        named_.insert(component);
}

TComponent* TfrEditFormDesigner::FindControl(const std::string& name) const
{
    // A form names a control at every size, rule and jump: the frame keeps its names at hand.
    auto at = names_.find(NameKey(name));
    // The key dates from the moment the component was named. If it was renamed since without
    // NameComponent, the entry no longer fits its present name and the answer is null.
    return at != names_.end() && SameText(at->second->Name(), name) ? at->second : nullptr;
}

// Drops the frame's pointers to a component that is going: the current image, the camera's target,
// the image lists and the name index. A new member that points to a control needs the same
// treatment here, or it dangles once the control is freed.
void TfrEditFormDesigner::Notification(TComponent* component, TOperation operation)
{
    TFrame::Notification(component, operation);
    if (operation != opRemove)
        return;
    // Compared as components: a control that is going is no image any more.
    const TComponent* gone = component;
    if (CurrentImage && static_cast<const TComponent*>(CurrentImage) == gone)
        CurrentImage = nullptr;
    if (CameraTarget && static_cast<const TComponent*>(CameraTarget) == gone)
        CameraTarget = nullptr;
    std::erase_if(hexImages_, [gone](const TImage* image) { return static_cast<const TComponent*>(image) == gone; });
    // A pending picture goes with its image control and from then on no longer counts as an
    // unsaved change.
    std::erase_if(PendingPictures,
                  [gone](const auto& entry) { return static_cast<const TComponent*>(entry.second) == gone; });
    if (!named_.erase(component))
        return;
    auto at = names_.find(NameKey(component->Name()));
    // The entry is erased only if it belongs to this component; under its present name the index
    // may hold another one that came first.
    if (at != names_.end() && at->second == component)
        names_.erase(at);
}

// --- loading --------------------------------------------------------------------------

void TfrEditFormDesigner::LoadForm(const std::string& formFileName)
{
    // A frame loads one form in its life; a second call leaves the existing one as it is.
    if (Designer)
        return;
    Designer = std::make_unique<TXmlFormDesigner>(formFileName, this);
    // Kept for the guard below, which installs the handler when the build ends, also when it ends
    // by an exception. Until then, binding controls to the record sets off no rules.
    auto hook = [this] { dsFrame->OnDataChange = [this](TObject* s, TField* f) { dsFrameDataChange(s, f); }; };
    {
        // Busy has two kinds of readers during the build: dsFrameDataChange stays quiet, and the
        // creators of labels, edits and masked edits take it as the sign to copy the record's text
        // into the new control.
        Busy = true;
        TScopeGuard built([this, hook] {
            Busy = false;
            hook();
        });
        Designer->Build();
        Designer->Layout(true);
    }
    laidOutWidth_ = pcPages->Width();
    Relayout();
    // Done last, when default texts and build-time rules have already set their values, so that
    // these do not count as the operator's changes.
    RememberLoadedValues();
}

namespace {
// What the operator can change in a control, as one text; false for a control that holds no value.
bool TypedValue(const TComponent* control, std::string& value)
{
    // The exact class name decides, so a control of a derived class with a name of its own counts
    // as holding no value. A combo box gives its index and text, such as "2:Да", which tells apart
    // two items with equal captions.
    const std::string kind = control->ClassName();
    if (kind == "TEdit" || kind == "TMaskEdit" || kind == "TDBEdit")
        value = static_cast<const TCustomEdit*>(control)->Text();
    else if (kind == "TDBMemo")
        value = static_cast<const TDBMemo*>(control)->Text();
    else if (kind == "TComboBox")
        value = IntToStr(static_cast<const TComboBox*>(control)->ItemIndex()) + ":" +
                static_cast<const TComboBox*>(control)->Text();
    else if (kind == "TDBLookupComboBox")
        value = static_cast<const TDBLookupComboBox*>(control)->Text();
    else if (kind == "TRadioGroup")
        value = IntToStr(static_cast<const TRadioGroup*>(control)->ItemIndex());
    else if (kind == "TCheckBox")
        value = static_cast<const TCheckBox*>(control)->Checked() ? "1" : "0";
    else if (kind == "TCheckListBox") {
        // One character for each item, so both the ticks and the number of items count: four items
        // with the second and fourth ticked give "0101".
        auto* list = static_cast<const TCheckListBox*>(control);
        value.clear();
        for (int i = 0; i < list->ItemCount(); ++i)
            value += list->Checked(i) ? '1' : '0';
    } else
        return false;
    return true;
}
} // namespace

void TfrEditFormDesigner::RememberLoadedValues()
{
    loadedValues_.clear();
    std::string value;
    for (int i = 0; i < ComponentCount(); ++i)
        if (TypedValue(Components(i), value))
            loadedValues_[Components(i)] = value;
}

// Compares the present values with those kept by RememberLoadedValues. A value changed and then
// put back is no change.
bool TfrEditFormDesigner::HasUnsavedChanges() const
{
    if (!Designer)
        return false;
    // TypedValue does not cover image controls, so pictures waiting to be stored are asked for
    // separately.
    if (!PendingPictures.empty())
        return true;
    std::string value;
    for (int i = 0; i < ComponentCount(); ++i) {
        const TComponent* c = Components(i);
        if (!TypedValue(c, value))
            continue;
        auto at = loadedValues_.find(c);
        // A value-holding control without a remembered value was added after loading and counts as
        // a change too.
        if (at == loadedValues_.end() || at->second != value)
            return true;
    }
    return false;
}

void TfrEditFormDesigner::Relayout()
{
    if (!Designer)
        return;
    // A scroll bar that comes or goes changes the pages' width, not the frame's: the form
    // is laid out again for it, twice at most.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass is forced only if the pages' width differs from the last one laid out.
        // The second is reached only when AlignControls has just changed that width. Example: laid
        // out at 800, the form proves too tall, a bar of 16 leaves 784, and the second pass
        // arranges the rows for 784.
        Designer->Layout(pass > 0 || pcPages->Width() != laidOutWidth_);
        laidOutWidth_ = pcPages->Width();
        AlignControls();
        if (pcPages->Width() == laidOutWidth_)
            break;
    }
}

// The height the pages need to show the form without cutting it. The lowest control of all pages
// counts, not just of the page shown, so a long page behind another tab is allowed for.
int TfrEditFormDesigner::FormHeight() const
{
    TTabSheet* shown = pcPages->ActivePage();
    if (!pcPages->Visible() || !shown)
        return 0;
    int bottom = 0;
    for (int i = 0; i < pcPages->PageCount(); ++i) {
        TTabSheet* page = pcPages->Pages(i);
        // Controls with an alignment take their size from the page; counting them would feed the
        // page's own height back into the height it needs.
        for (int c = 0; c < page->ControlCount(); ++c)
            if (TControl* control = page->Controls(c); control->Visible() && control->Align() == alNone)
                bottom = std::max(bottom, control->Top() + control->Height());
    }
    // The tabs above the page, and the form's own gap below its last row.
    const int tabs = pcPages->Height() - shown->Height();
    // With pages 600 high, a sheet 570 high, the lowest edge at 900 and a TopField of 5, this
    // gives 30 + 900 + 5 + 4 = 939. A form without visible controls needs 0.
    return bottom == 0 ? 0 : tabs + bottom + (Designer ? Designer->TopField : 0) + 4;
}

void TfrEditFormDesigner::AlignControls()
{
    // The destructor sets pcPages to null before the controls go, and an alignment asked for
    // during that time must not touch it.
    if (pcPages) {
        const int needed = FormHeight();
        const int bar = Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Room for the scroll bar is taken only when the form is taller than the frame. An 800 by
        // 600 frame with a bar of 16 and a form needing 939 gives pages of 784 by 939; a form
        // needing 500 gets the full 800 by 600.
        const int width = std::max(0, Width() - (needed > Height() ? bar : 0));
        const int height = std::max(Height(), needed);
        if (pcPages->Width() != width || pcPages->Height() != height)
            pcPages->SetBounds(0, 0, width, height);
    }
    TFrame::AlignControls();
}

void TfrEditFormDesigner::dsFrameDataChange(TObject*, TField* field)
{
    // Rules write to the record themselves, which reports a data change again; Busy stops that
    // from running the rules inside themselves. A change without a particular field is ignored as
    // well.
    if (Busy || !field || !Designer)
        return;
    Busy = true;
    TScopeGuard done([this] { Busy = false; });
    TComponent* c = FindControl(field->FieldName());
    // Lookup boxes depend on this path, since their creator installs no change handler. Combo
    // boxes, check lists and the clickable controls run their rules from their own events.
    if (c && std::string(c->ClassName()) == "TDBLookupComboBox")
        Designer->RunEvents(c, ",sql,");
}

// Opens the record's data set and starts a new row. A set that cannot be modified is only opened,
// and the former snapshot stays in place.
void TfrEditFormDesigner::AppendRecord()
{
    TDataSet* d = dsFrame->DataSet();
    if (!d)
        return;
    NewRecord = true;
    d->Open();
    if (d->CanModify()) {
        d->Append();
        // Taken after Append, so the snapshot holds the new row's starting values and not those of
        // the row shown before.
        TakeFieldSnapshot();
    }
}

void TfrEditFormDesigner::EditRecord()
{
    TDataSet* d = dsFrame->DataSet();
    if (!d)
        return;
    NewRecord = false;
    d->Open();
    if (d->CanModify()) {
        d->Edit();
        // Taken once the row is being edited but before anything is written to it; these are the
        // values RestoreFieldValue can bring back.
        TakeFieldSnapshot();
    }
}

// --- the record as it was opened --------------------------------------------------------

void TfrEditFormDesigner::TakeFieldSnapshot()
{
    FreeFieldSnapshot();
    TDataSet* d = dsFrame->DataSet();
    if (!d)
        return;
    // Entries follow the data set's field order. IsFieldChanged and RestoreFieldValue use the
    // place found in the snapshot as the field's index, so the fields must not be rearranged while
    // a snapshot is in use.
    for (int i = 0; i < d->FieldCount(); ++i) {
        TField* f = d->Fields()[i];
        FieldSnapshot.emplace_back(f->FieldName(), std::make_unique<TVariantObject>(f->Value()));
    }
}

void TfrEditFormDesigner::FreeFieldSnapshot() { FieldSnapshot.clear(); }

namespace {
template <class Snapshot> int SnapshotIndex(const Snapshot& snapshot, const std::string& name)
{
    // Names are compared without regard to case; of two equal names the first one counts.
    for (size_t i = 0; i < snapshot.size(); ++i)
        if (SameText(snapshot[i].first, name))
            return int(i);
    return -1;
}
}

// A field missing from the snapshot gives false, the same answer as for a field that held a value.
bool TfrEditFormDesigner::WasFieldEmpty(const std::string& fieldName) const
{
    const int i = SnapshotIndex(FieldSnapshot, fieldName);
    return i >= 0 && FieldSnapshot[size_t(i)].second->Value.IsNullOrEmpty();
}

// The result is also false for an unknown field or without a data set, and then snapshotValue is
// left as the caller set it. For a known field it receives the old value whether or not the field
// changed.
bool TfrEditFormDesigner::IsFieldChanged(const std::string& fieldName, Variant& snapshotValue) const
{
    const int i = SnapshotIndex(FieldSnapshot, fieldName);
    TDataSet* d = dsFrame->DataSet();
    if (i < 0 || !d || i >= d->FieldCount())
        return false;
    snapshotValue = FieldSnapshot[size_t(i)].second->Value;
    return !(d->Fields()[i]->Value() == snapshotValue);
}

void TfrEditFormDesigner::RestoreFieldValue(const std::string& fieldName, const std::string& controlName)
{
    // An empty field name means that the field is called like the control.
    const int i = SnapshotIndex(FieldSnapshot, fieldName.empty() ? controlName : fieldName);
    TDataSet* d = dsFrame->DataSet();
    if (i < 0 || !d || i >= d->FieldCount())
        return;
    // Only a record that is merely being browsed has to be switched to editing; one already in
    // edit or insert keeps its state and its other changes.
    if (d->State() == dsBrowse && d->CanModify())
        d->Edit();
    d->Fields()[i]->SetValue(FieldSnapshot[size_t(i)].second->Value);
}

// --- values of fields and controls ---------------------------------------------------------

namespace {
TField* RecordField(TDataSource* source, const std::string& name)
{
    TDataSet* d = source->DataSet();
    // A closed data set counts as having no such field, so callers go on to the controls.
    return d && d->Active() ? d->FindField(name) : nullptr;
}
}

// The record comes before the controls: a control's text is used only when the open record has no
// field of that name. For a field of an empty data set the answer is the empty text, without a
// look at the controls.
std::string TfrEditFormDesigner::GetFieldText(const std::string& name)
{
    if (TField* f = RecordField(dsFrame, name))
        return f->DataSet()->IsEmpty() ? std::string() : f->AsString();
    if (TComponent* c = FindControl(name))
        return GetControlText(c);
    return {};
}

// As GetFieldText, but it tells an empty value from an unknown name through found, and it passes
// over controls whose name begins with "Unnamed", the names GetControlName makes up. A record
// field with such a name is still read.
std::string TfrEditFormDesigner::LookupFieldText(const std::string& name, bool& found)
{
    found = true;
    if (TField* f = RecordField(dsFrame, name))
        return f->DataSet()->IsEmpty() ? std::string() : f->AsString();
    if (name.compare(0, 7, "Unnamed") != 0)
        if (TComponent* c = FindControl(name))
            return GetControlText(c);
    found = false;
    return {};
}

// Does nothing when the field is missing or the data set is closed or cannot be modified; the
// caller is not told.
void TfrEditFormDesigner::SetFieldText(const std::string& name, const std::string& text)
{
    TField* f = RecordField(dsFrame, name);
    if (!f || !f->DataSet()->CanModify())
        return;
    f->DataSet()->Edit();
    f->SetAsString(text);
}

std::string TfrEditFormDesigner::GetControlText(TComponent* control)
{
    std::string text;
    // The result is not looked at: a control that this reading leaves out, such as a masked edit,
    // gives the empty text.
    TXmlFormDesigner::ReadControlValue(control, text, vaRead, vrFrame);
    return text;
}

// Setting is refused with false. Writing goes through SetControlValue, where the designer notes
// the control as changed for its rules.
bool TfrEditFormDesigner::AccessControlValue(TComponent* control, std::string& text, TValueAccess mode)
{
    // The frame's reading: one accessor with the designer, the reading named.
    return mode != vaSet && TXmlFormDesigner::ReadControlValue(control, text, mode, vrFrame);
}

void TfrEditFormDesigner::SetControlValue(TComponent* control, const std::string& text)
{
    if (control && Designer)
        Designer->SetControlValue(control, text);
}

// --- attributes ----------------------------------------------------------------------------

std::string TfrEditFormDesigner::GetNodeAttribute(IXMLNode* element, const std::string& name)
{
    // Without an element the operator gets a message and the caller an empty text.
    // HasNodeAttribute answers false for the same case in silence, so optional attributes are
    // asked for through it first.
    if (!element) {
        MessageBox("Некорректный формат xml - шаблона формы!", Application ? Application->Title : "", MB_OK);
        return {};
    }
    return element->Attributes(name);
}

bool TfrEditFormDesigner::HasNodeAttribute(IXMLNode* element, const std::string& name) const
{
    return element && element->HasAttribute(name);
}

TColor TfrEditFormDesigner::GetColorAttribute(TColor fallback, const std::string& name)
{
    if (!HasNodeAttribute(CurrentNode, name))
        return fallback;
    return StringToColor(CurrentNode->Attributes(name));
}

// The fallback stands only for a missing attribute; a present one that does not begin with a digit
// gives 0. "12px" gives 12, "-5" and "abc" give 0.
int TfrEditFormDesigner::GetIntAttribute(int fallback, const std::string& name)
{
    if (!HasNodeAttribute(CurrentNode, name))
        return fallback;
    const std::string text = CurrentNode->Attributes(name);
    size_t n = 0;
    // Nine digits at most, since 999999999 still fits an int and ten digits might not, which would
    // make stoi throw. "12345678901" is read as 123456789.
    while (n < text.size() && n < 9 && std::isdigit(static_cast<unsigned char>(text[n])))
        ++n;
    return n == 0 ? 0 : std::stoi(text.substr(0, n));
}

// The first of Name and DBField that is not blank is returned as written, outer blanks included.
// The counter behind the made-up name is not advanced here, so repeated calls for one element give
// the same name, as BuildButton needs.
std::string TfrEditFormDesigner::GetControlName()
{
    for (const char* attribute : {"Name", "DBField"}) {
        std::string name = GetNodeAttribute(CurrentNode, attribute);
        if (!Trim(name).empty())
            return name;
    }
    return "Unnamed" + IntToStr(UnnamedCount);
}

// --- creators --------------------------------------------------------------------------------

namespace {
template <class T> T* MakeControl(TComponent* owner) { return new T(owner); }
// A box of the form only offers its items.
template <> TComboBox* MakeControl<TComboBox>(TComponent* owner) { return new TComboBox(owner, csDropDownList); }
}

// Finds the control of the current element, or makes it: placed, named, given the kind's
// attributes and its hint. A name taken by another kind of component gives no control.
template <class T, class Apply> T* TfrEditFormDesigner::Create(int width, int height, Apply apply)
{
    const std::string name = GetControlName();
    // A control that exists already is returned as it is: apply does not run again, so its value,
    // handlers and attributes are not reset.
    if (TComponent* existing = FindControl(name))
        return dynamic_cast<T*>(existing);
    auto* control = MakeControl<T>(this);
    // The size has to be set before PlaceControl, which makes the box around an image from the
    // image's bounds.
    control->SetBounds(0, 0, width, height);
    PlaceControl(control);
    // Named before apply runs, because the creators compare the control's text with its name to
    // find out whether it is still unset.
    NameComponent(control, name);
    apply(control);
    const std::string hint = GetNodeAttribute(CurrentNode, "Hint");
    // Without a Hint the control takes the last caption seen: an edit that follows the label
    // "Фамилия" gets "Фамилия" as its hint.
    control->SetHint(hint.empty() ? LastCaption : hint);
    return control;
}

namespace {
bool RecordHasDataSet(TDataSource* source) { return source->DataSet() != nullptr; }
}

TLabel* TfrEditFormDesigner::BuildLabel()
{
    return Create<TLabel>(0, 14, [this](TLabel* label) {
        const std::string caption = GetNodeAttribute(CurrentNode, "Caption");
        label->SetCaption(caption);
        // A "*" does not replace LastCaption, so the control after it still gets its hint from the
        // label before the star.
        if (caption != "*")
            LastCaption = caption;
        const int alignment = GetIntAttribute(int(label->Alignment()), "Alignment");
        // A number outside the enumeration is ignored and the label keeps its alignment.
        if (alignment >= taLeftJustify && alignment <= taCenter)
            label->SetAlignment(TAlignment(alignment));
        label->SetShowHint(false);
        const TFont before = label->Font();
        TFont font = before;
        // One of the two attributes is enough to make the label opaque and give it the frame's
        // font height. The one that is missing leaves its colour as it was.
        if (HasNodeAttribute(CurrentNode, "Color") || HasNodeAttribute(CurrentNode, "FontColor")) {
            label->SetTransparent(false);
            SetControlColor(label, GetColorAttribute(ControlColor(label), "Color"));
            font.Color = GetColorAttribute(font.Color, "FontColor");
            font.Height = Font().Height;
        }
        // Styles add up, so "Bold,Italic" sets both; names that are not known are passed over.
        for (const std::string& style : SplitList(GetNodeAttribute(CurrentNode, "FontStyle"))) {
            if (style == "Bold")
                font.Style |= fsBold;
            else if (style == "Italic")
                font.Style |= fsItalic;
            else if (style == "Underline")
                font.Style |= fsUnderline;
            else if (style == "StrikeOut")
                font.Style |= fsStrikeOut;
        }
        // The font is set only when something in it differs. A label left in the frame's font can
        // then be measured through the designer, which remembers widths, instead of on its own.
        const bool ownFont = font.Style != before.Style || font.Color != before.Color || font.Height != before.Height;
        if (ownFont)
            label->SetFont(font);
        // During the build the field's text replaces the caption of a bound label, while
        // LastCaption keeps the caption from the description for the hints that follow. The width
        // is measured after this, on the text really shown.
        if (Busy && RecordHasDataSet(dsFrame) && HasNodeAttribute(CurrentNode, "DBField"))
            label->SetCaption(GetFieldText(GetNodeAttribute(CurrentNode, "DBField")));
        // The label is as wide as its text, as the original sizes it; in the frame's font the
        // designer measures it (and remembers the width).
        const int width = ownFont || !Designer ? TXmlFormDesigner::TextWidth(label->Font(), label->Caption())
                                               : Designer->TextWidth(label->Caption());
        label->SetWidth(std::max(1, width + 2));
    });
}

TEdit* TfrEditFormDesigner::BuildEdit()
{
    return Create<TEdit>(121, 22, [this](TEdit* edit) {
        if (Busy && RecordHasDataSet(dsFrame) && HasNodeAttribute(CurrentNode, "DBField"))
            edit->SetText(GetFieldText(GetNodeAttribute(CurrentNode, "DBField")));
        // The sources of the text go by rank: the record's field, then Text if the edit is still
        // empty or shows merely its own name, then ForceText, which replaces whatever is there.
        if ((edit->Text().empty() || edit->Text() == edit->Name()) && HasNodeAttribute(CurrentNode, "Text"))
            edit->SetText(GetNodeAttribute(CurrentNode, "Text"));
        if (HasNodeAttribute(CurrentNode, "TabOrder"))
            edit->SetTabOrder(StrToInt(GetNodeAttribute(CurrentNode, "TabOrder")));
        if (HasNodeAttribute(CurrentNode, "ForceText"))
            edit->SetText(GetNodeAttribute(CurrentNode, "ForceText"));
        const std::string chars = GetNodeAttribute(CurrentNode, "CharCollection");
        // Clearing the key swallows the press, so a character outside the collection never reaches
        // the edit.
        if (chars == "RU")
            edit->OnKeyPress = [](TObject*, std::string& key) { if (!IsRussianCharacter(key)) key.clear(); };
        else if (chars == "NUMBER")
            edit->OnKeyPress = [](TObject*, std::string& key) { if (!IsDigitCharacter(key)) key.clear(); };
        if (GetNodeAttribute(CurrentNode, "Focus") == "Y" && edit->Widget()->isVisible() && edit->Enabled())
            edit->SetFocus();
        edit->SetCharCase(CharCaseOf(GetNodeAttribute(CurrentNode, "CharCase")));
        edit->OnEnter = [this](TObject* s) { OnControlEnter(s); };
    });
}

TDBEdit* TfrEditFormDesigner::BuildDbEdit()
{
    return Create<TDBEdit>(121, 22, [this](TDBEdit* edit) {
        // Bound before the default text is considered, so the record's value wins and Text fills
        // only an empty field.
        if (!edit->DataSource() && HasNodeAttribute(CurrentNode, "DBField")) {
            edit->SetDataSource(dsFrame);
            edit->SetDataField(GetNodeAttribute(CurrentNode, "DBField"));
        }
        const std::string text = GetNodeAttribute(CurrentNode, "Text");
        // Goes through the designer, which notes the control as changed when the value differs, so
        // rules depending on it can follow.
        if (edit->Text().empty() && !text.empty())
            SetControlValue(edit, text);
        if (GetNodeAttribute(CurrentNode, "ReadOnly") == "true")
            edit->SetReadOnly(true);
        edit->SetCharCase(CharCaseOf(GetNodeAttribute(CurrentNode, "CharCase")));
        if (GetNodeAttribute(CurrentNode, "CharCollection") == "RU")
            edit->OnKeyPress = [](TObject*, std::string& key) { if (!IsRussianCharacter(key)) key.clear(); };
        edit->OnEnter = [this](TObject* s) { OnControlEnter(s); };
    });
}

TDBMemo* TfrEditFormDesigner::BuildDbMemo()
{
    return Create<TDBMemo>(185, 89, [this](TDBMemo* memo) {
        if (!memo->DataSource() && HasNodeAttribute(CurrentNode, "DBField")) {
            memo->SetDataSource(dsFrame);
            memo->SetDataField(GetNodeAttribute(CurrentNode, "DBField"));
        }
        const std::string text = GetNodeAttribute(CurrentNode, "Text");
        // The record's value wins here too. The default is written straight to the memo and not
        // through the designer.
        if (memo->Text().empty() && !text.empty())
            memo->SetText(text);
        if (GetNodeAttribute(CurrentNode, "ReadOnly") == "true")
            memo->SetReadOnly(true);
        if (GetNodeAttribute(CurrentNode, "CharCollection") == "RU")
            memo->OnKeyPress = [](TObject*, std::string& key) { if (!IsRussianCharacter(key)) key.clear(); };
        memo->OnEnter = [this](TObject* s) { OnControlEnter(s); };
    });
}

TDBText* TfrEditFormDesigner::BuildDbText()
{
    return Create<TDBText>(65, 17, [this](TDBText* text) {
        text->SetAutoSize(true);
        text->SetDataSource(dsFrame);
        // The field's name stands in DBText here, not in DBField as with the other bound controls.
        text->SetDataField(GetNodeAttribute(CurrentNode, "DBText"));
        SetControlColor(text, GetColorAttribute(ControlColor(text), "Color"));
        TFont font = text->Font();
        font.Color = GetColorAttribute(font.Color, "FontColor");
        font.Height = Font().Height;
        text->SetFont(font);
    });
}

TMaskEdit* TfrEditFormDesigner::BuildMaskEdit()
{
    return Create<TMaskEdit>(121, 22, [this](TMaskEdit* edit) {
        // The mask comes first because it decides what an untouched edit shows; that text is read
        // next as the mark for "empty".
        edit->SetEditMask(GetNodeAttribute(CurrentNode, "Mask"));
        // What the mask shows while nothing is typed counts as empty.
        const std::string unfilled = edit->Text();
        if (Busy && RecordHasDataSet(dsFrame) && HasNodeAttribute(CurrentNode, "DBField"))
            edit->SetText(GetFieldText(GetNodeAttribute(CurrentNode, "DBField")));
        const std::string now = edit->Text();
        // A field without a value leaves the mask's own text in place, which counts as nothing
        // typed, so the default from Text applies then as well. ForceText below replaces even a
        // value from the record.
        if ((now.empty() || now == unfilled || now == edit->Name()) && HasNodeAttribute(CurrentNode, "Text"))
            edit->SetText(GetNodeAttribute(CurrentNode, "Text"));
        if (HasNodeAttribute(CurrentNode, "ForceText"))
            edit->SetText(GetNodeAttribute(CurrentNode, "ForceText"));
        const std::string onExit = GetNodeAttribute(CurrentNode, "OnExit");
        if (onExit == "CheckDateTime")
            edit->OnExit = [this](TObject* s) { DateTimeExit(s); };
        else if (onExit == "CheckSnils")
            edit->OnExit = [this](TObject* s) { SnilsExit(s); };
    });
}

// Items already there are kept; otherwise the fixed list is used, and the statement runs only if
// that leaves nothing. Each row's first column becomes an item.
void TfrEditFormDesigner::FillItems(const std::string& list, const std::string& sql, std::vector<std::string>& items)
{
    if (items.empty() && !list.empty())
        items = SplitList(list);
    if (!items.empty() || sql.empty())
        return;
    // The statement runs on the dictionaries' database, in a query of the frame's own, so
    // the login dialog's dictionary stays as it was loaded.
    TSQLiteConnection* connection = ConnectionOf(dsLookup);
    if (!connection)
        return;
    TSQLiteQuery query(nullptr);
    query.SetConnection(connection);
    query.SetCommandText(sql);
    try {
        query.Open();
        for (; !query.Eof(); query.Next())
            items.push_back(query.FieldCount() > 0 ? query.Fields()[0]->AsString() : std::string());
    } catch (const Exception& e) {
        // The operator sees the statement with its error and the build goes on; rows read before
        // the failure stay in the list.
        MessageBox(sql + "\n" + e.Message, Application ? Application->Title : "", MB_OK);
    }
}

void TfrEditFormDesigner::RunBoxEvents(TWinControl* control)
{
    // The rules run first, since they may hide or disable this very control; the tests below then
    // keep the focus from going to it.
    if (Designer)
        Designer->RunEvents(control, ",decode,sql,");
    if (control->Visible() && control->Enabled() && control->Widget()->isVisible())
        control->SetFocus();
}

TComboBox* TfrEditFormDesigner::BuildBox()
{
    return Create<TComboBox>(145, 22, [this](TComboBox* box) {
        box->SetStyle(csDropDownList);
        std::vector<std::string> items = box->Items();
        FillItems(GetNodeAttribute(CurrentNode, "List"), GetNodeAttribute(CurrentNode, "SqlList"), items);
        // Items are set only into an empty box, so a list that it already has is not replaced and
        // its choice is not lost.
        if (box->ItemCount() == 0)
            box->SetItems(items);
        if (RecordHasDataSet(dsFrame) && HasNodeAttribute(CurrentNode, "DBField"))
            SetControlValue(box, GetFieldText(GetNodeAttribute(CurrentNode, "DBField")));
        // Index counts only when the record gave no choice.
        if (box->ItemIndex() < 0 && HasNodeAttribute(CurrentNode, "Index"))
            SetControlValue(box, GetNodeAttribute(CurrentNode, "Index"));
        if (HasNodeAttribute(CurrentNode, "TabOrder"))
            box->SetTabOrder(StrToInt(GetNodeAttribute(CurrentNode, "TabOrder")));
        // Installed after the items and the first value, so filling the box does not run the rules
        // through this handler.
        box->OnChange = [this, box](TObject*) { RunBoxEvents(box); };
        box->OnKeyDown = [this](TObject* s, int& key, unsigned shift) { BoxKeyDown(s, key, shift); };
    });
}

TCheckListBox* TfrEditFormDesigner::BuildCheckListBox()
{
    return Create<TCheckListBox>(97, 97, [this](TCheckListBox* list) {
        std::vector<std::string> items = list->Items();
        FillItems(GetNodeAttribute(CurrentNode, "List"), GetNodeAttribute(CurrentNode, "SqlList"), items);
        if (list->ItemCount() == 0)
            for (const std::string& item : items)
                list->AddItem(item);
        if (RecordHasDataSet(dsFrame) && HasNodeAttribute(CurrentNode, "DBField"))
            SetControlValue(list, GetFieldText(GetNodeAttribute(CurrentNode, "DBField")));
        // The starting value follows the same order as in a combo box: the record first, Index
        // only while no item is selected.
        if (list->ItemIndex() < 0 && HasNodeAttribute(CurrentNode, "Index"))
            SetControlValue(list, GetNodeAttribute(CurrentNode, "Index"));
        if (HasNodeAttribute(CurrentNode, "TabOrder"))
            list->SetTabOrder(StrToInt(GetNodeAttribute(CurrentNode, "TabOrder")));
        list->SetStyle(lbOwnerDrawFixed);
        list->SetItemHeight(18);
        list->OnClickCheck = [this, list](TObject*) { RunBoxEvents(list); };
        // A press on an item's text ticks it as a press on its tick does.
        list->OnMouseDown = [this, list](TObject*, TMouseButton button, unsigned, int x, int) {
            // Left of CheckWidth the list handles the tick itself and reports it through
            // OnClickCheck; toggling there too would undo the press. ItemIndex below 0 means that
            // there is no item to tick.
            if (button == mbLeft && x >= TCheckListBox::CheckWidth && list->ItemIndex() >= 0) {
                list->SetChecked(list->ItemIndex(), !list->Checked(list->ItemIndex()));
                RunBoxEvents(list);
            }
        };
        list->OnDrawItem = [](TCheckListBox* l, int index, QPainter& canvas, const QRect& rect) {
            canvas.fillRect(rect, canvas.brush());
            canvas.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                            ShownItemText(l->Item(index)));
        };
    });
}

TRadioGroup* TfrEditFormDesigner::BuildRadio()
{
    return Create<TRadioGroup>(185, 105, [this](TRadioGroup* group) {
        // Both attributes are required, and their absence ends the build with an error naming the
        // missing one. List and Index may be left out.
        if (!HasNodeAttribute(CurrentNode, "Caption"))
            throw EConvertError("У элемента radio нет атрибута Caption");
        if (!HasNodeAttribute(CurrentNode, "Columns"))
            throw EConvertError("У элемента radio нет атрибута Columns");
        group->SetCaption(GetNodeAttribute(CurrentNode, "Caption"));
        LastCaption = group->Caption();
        group->SetColumns(StrToInt(GetNodeAttribute(CurrentNode, "Columns")));
        if (group->ItemCount() == 0)
            group->SetItems(SplitList(GetNodeAttribute(CurrentNode, "List")));
        // Without a readable Index the first item is chosen, so a group normally starts with a
        // choice; an Index of -1 leaves it without one.
        if (group->ItemIndex() < 0)
            group->SetItemIndex(StrToIntDef(GetNodeAttribute(CurrentNode, "Index"), 0));
        // Set after the starting choice, so making that choice runs no rules through this handler.
        group->OnClick = [this](TObject* s) { RadioGroupClick(s); };
    });
}

TImage* TfrEditFormDesigner::BuildImage()
{
    return Create<TImage>(105, 105, [this](TImage* image) { SetUpImage(image); });
}

TButton* TfrEditFormDesigner::BuildButton()
{
    bool created = false;
    TButton* button = FindOrCreateButton(GetControlName(), created);
    // Either the button was made before and keeps its settings, or another kind of control has the
    // name and the result is null.
    if (!created)
        return button;
    button->SetBounds(button->Left(), button->Top(), 75, 25);
    // FindOrCreateButton leaves a new button without a name; until it has one, a second search
    // would make another button.
    NameComponent(button, GetControlName());
    button->SetCaption(GetNodeAttribute(CurrentNode, "Caption"));
    if (GetNodeAttribute(CurrentNode, "TabStop") == "false")
        button->SetTabStop(false);
    button->OnClick = [this](TObject* s) { ButtonClick(s); };
    const std::string hint = GetNodeAttribute(CurrentNode, "Hint");
    button->SetHint(hint.empty() ? LastCaption : hint);
    return button;
}

TCheckBox* TfrEditFormDesigner::BuildCheckBox()
{
    return Create<TCheckBox>(97, 20, [this](TCheckBox* box) {
        box->SetCaption(GetNodeAttribute(CurrentNode, "Caption"));
        if (GetNodeAttribute(CurrentNode, "TabStop") == "false")
            box->SetTabStop(false);
        // A check box shares the buttons' handler, so a click runs its rules and then moves the
        // focus to the next control.
        box->OnClick = [this](TObject* s) { ButtonClick(s); };
    });
}

TDataSource* TfrEditFormDesigner::LookupListSource(const std::string& sql)
{
    if (sql.empty())
        return nullptr;
    // The list comes from the local database that holds the record (and the dictionaries).
    TSQLiteConnection* connection = ConnectionOf(dsFrame);
    if (!connection)
        connection = ConnectionOf(dsLookup);
    if (!connection)
        return nullptr;
    // Query and source belong to the frame and are freed with its components, since the lookup box
    // goes on reading from them as long as it exists.
    auto* query = new TSQLiteQuery(this);
    query->SetConnection(connection);
    query->SetCachedResultSet(true);
    query->SetCommandText(sql);
    auto* source = new TDataSource(this);
    source->SetDataSet(query);
    // A statement that fails is shown to the operator, and the source is returned all the same,
    // with its query not opened: the box has no list, but the form is still built.
    try {
        query->Open();
    } catch (const Exception& e) {
        MessageBox(sql + "\n" + e.Message, Application ? Application->Title : "", MB_OK);
    }
    return source;
}

TDBLookupComboBox* TfrEditFormDesigner::BuildLookup()
{
    return Create<TDBLookupComboBox>(145, 22, [this](TDBLookupComboBox* lookup) {
        // A box that already has its source is bound and needs no second list query.
        if (lookup->DataSource())
            return;
        if (!HasNodeAttribute(CurrentNode, "DBField"))
            throw EConvertError("У элемента lookup нет атрибута DBField");
        lookup->SetDataSource(dsFrame);
        lookup->SetDataField(GetNodeAttribute(CurrentNode, "DBField"));
        // F1 is the column shown and F2 the one stored in the record, so LookupSql has to name its
        // columns that way, as in "select title as F1, id as F2 from ...".
        lookup->SetListField("F1");
        lookup->SetKeyField("F2");
        lookup->SetListSource(LookupListSource(GetNodeAttribute(CurrentNode, "LookupSql")));
    });
}

// --- pages and placing -------------------------------------------------------------------

TTabSheet* TfrEditFormDesigner::AddPage(const std::string& caption)
{
    // The caption identifies a page: a second page with the same caption is not made, and the
    // caller gets null.
    if (FindPageIndex(caption) >= 0)
        return nullptr;
    auto* sheet = new TTabSheet(this);
    sheet->SetPageControl(pcPages);
    sheet->SetCaption(caption);
    // The sheet has joined the pages by now, so the count includes it and the first one is called
    // "TabSheet1".
    NameComponent(sheet, "TabSheet" + IntToStr(pcPages->PageCount()));
    sheet->SetTabStop(false);
    // Once the pages are visible, PlaceControl puts new controls on the last page instead of on
    // the frame.
    pcPages->Show();
    pcPages->SetTabStop(false);
    return sheet;
}

int TfrEditFormDesigner::FindPageIndex(const std::string& caption) const
{
    for (int i = 0; i < pcPages->PageCount(); ++i)
        if (pcPages->Pages(i)->Caption() == caption)
            return i;
    return -1;
}

void TfrEditFormDesigner::PlaceControl(TControl* control)
{
    // Controls that come before the first page stand directly on the frame.
    if (!pcPages->Visible() || pcPages->PageCount() == 0) {
        control->SetParent(this);
        return;
    }
    // New controls go to the last page, so a page must be added before its controls are created
    // and the next page only after them.
    TTabSheet* last = pcPages->Pages(pcPages->PageCount() - 1);
    if (dynamic_cast<TImage*>(control)) {
        // An image gets a box of its own size around it and moves inside with a margin of 3: an
        // image of 105 by 105 becomes a box of 105 by 105 holding 99 by 99. After this the image's
        // position counts from the box, not from the page.
        auto* box = new TGroupBox(this);
        box->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
        box->SetParent(last);
        SetControlColor(box, clCream);
        control->SetParent(box);
        control->SetBounds(3, 3, std::max(0, box->Width() - 6), std::max(0, box->Height() - 6));
        return;
    }
    control->SetParent(last);
}

// A new button is returned placed but without a name, and the caller must give it one, or the next
// search makes a second. Null with created false means that another kind of component has the
// name.
TButton* TfrEditFormDesigner::FindOrCreateButton(const std::string& name, bool& created)
{
    created = false;
    if (TComponent* existing = FindControl(name))
        return dynamic_cast<TButton*>(existing);
    auto* button = new TButton(this);
    PlaceControl(button);
    created = true;
    return button;
}

TButton* TfrEditFormDesigner::EllipsisButton(TEdit* edit)
{
    bool created = false;
    // The prefix ties the button to its edit: the button of "Address" is "EB_Address". It is made
    // the first time one of the methods below asks for it.
    TButton* button = FindOrCreateButton("EB_" + edit->Name(), created);
    if (created) {
        NameComponent(button, "EB_" + edit->Name());
        button->SetCaption("...");
        button->OnClick = [this](TObject* s) { EllipsisButtonClick(s); };
    }
    return button;
}

void TfrEditFormDesigner::PlaceEllipsisButton(TEdit* edit)
{
    TButton* button = EllipsisButton(edit);
    if (!button)
        return;
    button->SetHeight(edit->Height());
    button->SetWidth(button->Height());
    button->SetTop(edit->Top());
    // The button covers the right end of the edit, which is then narrowed by the same amount; the
    // other order would shift the button. An edit at 100, 121 wide and 22 high, gives a button at
    // 199 and an edit 99 wide. Each call narrows the edit again, so its full width must be set
    // before.
    button->SetLeft(edit->Left() + edit->Width() - button->Width());
    edit->SetWidth(edit->Width() - button->Width());
}

void TfrEditFormDesigner::ShowEllipsisButton(TEdit* edit)
{
    if (TButton* button = EllipsisButton(edit))
        button->SetVisible(edit->Visible());
}

int TfrEditFormDesigner::EllipsisButtonWidth(TEdit* edit)
{
    TButton* button = EllipsisButton(edit);
    return button ? button->Width() : 0;
}

// The button takes over the edit's enabled state and the edit itself is disabled, leaving its
// value to be changed through the button. On a second call the state read would be that disabled
// one, so the caller has to set the edit's own state anew first. No button is made here.
void TfrEditFormDesigner::SyncEllipsisButton(TControl* control)
{
    if (auto* button = dynamic_cast<TButton*>(FindControl("EB_" + control->Name()))) {
        button->SetEnabled(control->Enabled());
        control->SetEnabled(false);
    }
}

// --- control events ----------------------------------------------------------------------

void TfrEditFormDesigner::OnControlEnter(TObject* sender)
{
    auto* control = dynamic_cast<TComponent*>(sender);
    if (!control || !Designer)
        return;
    // Only "EN" asks for the English layout; for the other controls, Lang or not, the Russian one
    // is loaded.
    const bool english = Designer->GetAttribute(Designer->FindControlNode(control), "Lang") == "EN";
    LoadKeyboardLayout(english ? EnglishLayout : RussianLayout, true);
}

namespace {

bool IsBlankOrSeparator(char c) { return c == ' ' || c == '.' || c == '/' || c == '-'; }

// A bound of a date element: today for "now", else a date as the operator types one.
QDateTime DateBound(const std::string& bound)
{
    // The start of today, so a Max of "now" admits today's date typed without a time.
    if (bound == "now")
        return QDateTime(QDate::currentDate(), QTime(0, 0));
    QDateTime value;
    if (!TryReadTypedDate(bound, value))
        throw EConvertError("'" + bound + "' is not a valid date");
    return value;
}

} // namespace

bool IsUnfilledMaskText(const std::string& text)
{
    // The blank date "  .  .    " is unfilled, and so is an empty text; a single typed digit, as
    // in "1 .  .    ", makes it filled.
    return std::all_of(text.begin(), text.end(), IsBlankOrSeparator);
}

bool TryReadTypedDate(const std::string& text, QDateTime& value)
{
    // Day, month and a four-digit year, parted by dots or slashes, then optional hours and minutes
    // with optional seconds: "5/3/2024 7:05" is 5 March 2024, 07:05:00. A two-digit year is
    // refused.
    static const QRegularExpression form(
        R"(^\s*(\d{1,2})[./](\d{1,2})[./](\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)");
    const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time = m.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the shape; this refuses texts such as "31.02.2024" or "25:00". The
    // value is left untouched whenever the result is false.
    if (!date.isValid() || !time.isValid())
        return false;
    value = QDateTime(date, time);
    return true;
}

bool IsSnilsRight(const std::string& text)
{
    // Positions of the nine digits of the number, then of the two check digits (from 0).
    static const int places[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13};
    int digits[11] = {};
    int blanks = 0, typed = 0;
    for (int i = 0; i < 11; ++i) {
        const size_t at = size_t(places[i]);
        // Places past the end of a short text count as blanks.
        const char c = at < text.size() ? text[at] : ' ';
        if (c >= '0' && c <= '9') {
            digits[i] = c - '0';
            ++typed;
        } else if (c == ' ')
            ++blanks;
    }
    // Nothing typed is accepted, so the operator can leave an empty field.
    if (blanks == 11)
        return true;
    // A number typed in part is no number, however its blanks would add up.
    if (typed != 11)
        return false;
    int sum = 0;
    // The first digit weighs 9, the ninth 1. For 112-233-445 95 the sum is 9+8+14+12+15+12+12+8+5
    // = 95, which equals the last two digits, so the number is right.
    for (int i = 0; i < 9; ++i)
        sum += (9 - i) * digits[i];
    int check = sum;
    // Below 100 the sum itself is the check number; 100 and 101 give 0. Above that the remainder
    // by 101 counts, with 100 again giving 0: 250 gives 48, 201 gives 0.
    if (sum == 100 || sum == 101)
        check = 0;
    else if (sum > 101)
        check = sum % 101 == 100 ? 0 : sum % 101;
    return digits[9] * 10 + digits[10] == check;
}

void TfrEditFormDesigner::DateTimeExit(TObject* sender)
{
    auto* edit = dynamic_cast<TMaskEdit*>(sender);
    if (!edit || !Designer)
        return;
    auto fail = [edit](const std::string& message) {
        edit->SetFocus();
        MessageBox(message, "Ошибка", MB_OK | MB_ICONERROR);
    };
    try {
        const std::string text = edit->Text();
        // An unfilled edit skips the date checks but still runs its rules below, so that clearing
        // a date takes effect too.
        if (!IsUnfilledMaskText(text) && std::string(edit->ClassName()) == "TMaskEdit") {
            QDateTime date;
            if (!TryReadTypedDate(text, date))
                throw EConvertError("'" + text + "' is not a valid date");
            SetFieldText(edit->Name(), text);
            IXMLNode* element = Designer->FindControlNode(edit);
            const std::string min = Designer->GetAttribute(element, "Min");
            const std::string max = Designer->GetAttribute(element, "Max");
            // The bounds themselves are allowed: only a date before Min or after Max is refused.
            // An empty bound sets no limit.
            if (!min.empty() && date < DateBound(min))
                throw Exception("Занижена минимальная граница интервала дат");
            if (!max.empty() && date > DateBound(max))
                throw Exception("Превышена максимальная граница интервала дат");
        }
        // Reached only when the date passed its checks, so the rules do not see a date that was
        // refused.
        Designer->RunEvents(edit, ",sql,");
        if (Designer->CheckFailedNoFocus)
            edit->SetFocus();
    } catch (const EConvertError&) {
        // Caught before the general Exception, so an unreadable date gets this text while a broken
        // bound shows its own message.
        fail("Неверно введена дата.");
    } catch (const Exception& e) {
        fail(e.Message);
    }
}

void TfrEditFormDesigner::SnilsExit(TObject* sender)
{
    auto* edit = dynamic_cast<TMaskEdit*>(sender);
    if (!edit || IsSnilsRight(edit->Text()))
        return;
    edit->SetFocus();
    MessageBox("Неверно введен СНИЛС.", "Ошибка", MB_OK | MB_ICONERROR);
}

void TfrEditFormDesigner::FocusNextControl()
{
    TForm* form = GetParentForm(this);
    // The form's active control is the start; without one, the widget that has the application's
    // focus.
    QWidget* from = form && form->ActiveControl() ? form->ActiveControl()->Widget() : QApplication::focusWidget();
    QWidget* inside = Widget();
    if (!from || !inside)
        return;
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        // Qt's focus chain is a ring, so coming back to the start means that nothing suitable was
        // found and the focus stays. The counter ends the walk even if the ring does not lead
        // back.
        w = w->nextInFocusChain();
        if (!w || w == from)
            return;
        // Widgets outside the frame, hidden or disabled ones and those Tab does not stop at are
        // passed over.
        if (inside->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TfrEditFormDesigner::RadioGroupClick(TObject* sender)
{
    // A radio group runs only its "decode" rules, not the "sql" ones that a button's click also
    // starts.
    if (Designer)
        Designer->RunEvents(dynamic_cast<TComponent*>(sender), ",decode,");
}

void TfrEditFormDesigner::ButtonClick(TObject* sender)
{
    if (Designer)
        Designer->RunEvents(dynamic_cast<TComponent*>(sender), ",decode,sql,");
    // Comes after the rules, so the focus goes to a control as they left it, visible and enabled.
    FocusNextControl();
}

void TfrEditFormDesigner::EllipsisButtonClick(TObject* sender)
{
    auto* button = dynamic_cast<TComponent*>(sender);
    if (!button || !Designer)
        return;
    // Cuts the "EB_" off to get the edit's name: "EB_Address" gives "Address". The limit keeps
    // substr from throwing when a name is shorter than three characters.
    const std::string target = button->Name().substr(std::min<size_t>(3, button->Name().size()), 255);
    // The rules run for the edit, not for the button, which has no element of its own in the form.
    if (TComponent* edit = FindControl(target))
        Designer->RunEvents(edit, ",click,sql,");
    FocusNextControl();
}

void TfrEditFormDesigner::BoxKeyDown(TObject* sender, int& key, unsigned)
{
    auto* box = dynamic_cast<TComponent*>(sender);
    if (key != VK_DELETE || !box)
        return;
    // Delete in a box works as a click on the button called "B_" and the box's name. If the form
    // has no such button, the key does nothing here.
    auto* button = dynamic_cast<TButton*>(FindControl("B_" + box->Name()));
    if (button && button->OnClick)
        button->OnClick(button);
}

namespace {
// The frames in the order they were made: the newest one reports for all of them.
std::vector<TfrEditFormDesigner*>& ReportingFrames()
{
    // Made at the first call, so it exists before the first frame enters itself.
    static std::vector<TfrEditFormDesigner*> frames;
    return frames;
}
} // namespace

void TfrEditFormDesigner::appEventsException(TObject* sender, Exception& e)
{
    // Every frame's hook is called for the same exception; one of them speaks.
    if (ReportingFrames().empty() || ReportingFrames().back() != this)
        return;
    const std::string kind = e.ClassName();
    if (kind == "EDOMParseError") {
        // The cast relies on the class name compared just above.
        auto& parse = static_cast<EDOMParseError&>(e);
        std::string text = parse.Message;
        if (parse.ErrorCode == EDOMParseError::FileNotFound) {
            // The file named by the exception comes first, then the settings' form file; if both
            // are empty, the message speaks of the form description in general.
            const std::string missing = parse.FileName.empty() ? GetFormFileName() : parse.FileName;
            text = "Не найден файл " + (missing.empty() ? std::string("описания формы") : missing);
        }
        MessageBox(text, "Расшифровка ошибки", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The print templates' failures through the logger, and every other one the same way.
    if (Logger)
        Logger->HandleException(sender, &e, "", "");
    else
        MessageBox(e.Message, Application ? Application->Title : "", MB_OK | MB_ICONERROR);
}

std::string TfrEditFormDesigner::GetFormFileName() const
{
    return fmSettings ? fmSettings->GetFormFileName() : std::string();
}

// --- the page skip test and rule messages ---------------------------------------------------

bool TfrEditFormDesigner::IsPageActive(const std::string& caption)
{
    // A caption that belongs to no page counts as not active.
    const int index = FindPageIndex(caption);
    // A page whose tab a skip rule hid cannot be filled in, so none of its fields is demanded.
    if (index < 0 || !pcPages->Pages(index)->TabVisible())
        return false;
    // The skip rules are read from CurrentNode, so it must stand on this page's element when the
    // method is called. Without an element there are no rules to check and a visible page is
    // active.
    if (!CurrentNode)
        return true;
    for (IXMLNode* skip : CurrentNode->ChildNodes()) {
        if (!skip->Is("skip"))
            continue;
        TComponent* master = FindControl(skip->Attributes("Name"));
        if (!master)
            continue;
        // One matching case of one skip element is enough to make the page inactive. A skip whose
        // control does not exist was passed over above and cannot switch the page off.
        for (IXMLNode* dep : skip->ChildNodes())
            if (dep->Is("dep") && DepMatches(master, dep->Attributes("Val"), dep->Attributes("Sub")))
                return false;
    }
    return true;
}

bool TfrEditFormDesigner::DepMatches(TComponent* master, const std::string& value, const std::string& sub)
{
    // The designer's skip rule and this test must agree on what matches.
    return TXmlFormDesigner::DepMatches(master, value, sub);
}

std::string TfrEditFormDesigner::ExpandLineBreak(const std::string& text)
{
    std::string expanded = text;
    // The description holds the break as two characters, a backslash and an n; the first such pair
    // becomes one line feed and later pairs stay as written.
    if (const size_t at = expanded.find("\\n"); at != std::string::npos)
        expanded.replace(at, 2, "\n");
    return expanded;
}
