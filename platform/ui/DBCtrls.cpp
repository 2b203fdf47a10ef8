/*
 * Binds an edit, a memo, a label and a lookup combo box to one field of a data source's current
 * record. Each control holds a field link whose OnDataChange is set to the control's own
 * DataChanged, so a change in the dataset leads to the field being read again and put into the Qt
 * widget. In the other direction, the edit and the combo box write the operator's input to the
 * field inside CallSafely. The combo box has a second link to a list dataset, which it copies into
 * key and text pairs, and it matches the field against those keys.
 */
#include "DBCtrls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DataSet.h"
#include "Fields.h"
#include "ScopeGuard.h"
#include "Widgets.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}

// --- the field link -----------------------------------------------------------

void TFieldDataLink::SetFieldName(const std::string& name)
{
    // The same name again causes no reread.
    if (name == fieldName_)
        return;
    // Stored before the notice, because the handler looks the field up by the new name.
    fieldName_ = name;
    Changed();
}

TField* TFieldDataLink::Field() const
{
    // The field is looked up anew on each call and not kept, so no pointer outlives a closed
    // dataset here.
    if (!Active() || fieldName_.empty() || !DataSet())
        return nullptr;
    return DataSet()->FindField(fieldName_);
}

// A field that was found implies a dataset, so the second call needs no null test.
bool TFieldDataLink::CanModify() const { return Field() && DataSet()->CanModify(); }

std::string TFieldDataLink::FieldText() const
{
    TField* f = Field();
    // An open dataset without records still has its fields, hence the separate test for emptiness.
    return f && !DataSet()->IsEmpty() ? f->AsString() : std::string();
}

void TFieldDataLink::RecordChanged(TField* field)
{
    // A null field stands for a change of the whole record; a change of some other field is
    // ignored.
    if (!field || field == Field())
        Changed();
}

void TFieldDataLink::Changed()
{
    if (OnDataChange)
        OnDataChange();
}

// --- edit ---------------------------------------------------------------------

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner, new EditWidget)
{
    link_.OnDataChange = [this] { DataChanged(); };
    auto* e = static_cast<QLineEdit*>(Widget());
    // Qt sends this on Return and when the focus leaves, not for each typed character.
    QObject::connect(e, &QLineEdit::editingFinished, e, [this] {
        // Only a real difference is written: tabbing through a field that holds "12" leaves the
        // record untouched.
        if (TField* f = link_.Field(); f && link_.CanModify() && !readOnly_ && f->AsString() != Text())
            CallSafely(this, [this, f] { f->SetAsString(Text()); });
    });
    // No field is linked yet, so the edit starts empty and read-only.
    DataChanged();
}

void TDBEdit::SetDataSource(TDataSource* source) { link_.SetDataSource(source); DataChanged(); }
void TDBEdit::SetDataField(const std::string& name) { link_.SetFieldName(name); DataChanged(); }

void TDBEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    DataChanged();
}

// Takes both the text and the right to type from the link; the control's own read-only flag can
// only restrict further.
void TDBEdit::DataChanged()
{
    // The qualified call reaches the base class. This class's SetReadOnly would overwrite
    // readOnly_ and call DataChanged again without end.
    TCustomEdit::SetReadOnly(readOnly_ || !link_.CanModify());
    SetText(link_.FieldText());
}

// --- memo ---------------------------------------------------------------------

TDBMemo::TDBMemo(TComponent* owner) : TWinControl(owner, new MemoWidget)
{
    link_.OnDataChange = [this] { DataChanged(); };
    DataChanged();
}

void TDBMemo::SetDataSource(TDataSource* source) { link_.SetDataSource(source); DataChanged(); }
void TDBMemo::SetDataField(const std::string& name) { link_.SetFieldName(name); DataChanged(); }

void TDBMemo::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    DataChanged();
}

std::string TDBMemo::Text() const { return static_cast<QPlainTextEdit*>(Widget())->toPlainText().toStdString(); }

void TDBMemo::SetText(const std::string& text)
{
    // setPlainText resets the cursor and the undo history, so an equal text is left alone.
    if (Text() != text)
        static_cast<QPlainTextEdit*>(Widget())->setPlainText(Q(text));
}

void TDBMemo::DataChanged()
{
    static_cast<QPlainTextEdit*>(Widget())->setReadOnly(readOnly_ || !link_.CanModify());
    SetText(link_.FieldText());
}

// --- text ---------------------------------------------------------------------

TDBText::TDBText(TComponent* owner) : TControl(owner, new LabelWidget)
{
    auto* l = static_cast<QLabel*>(Widget());
    // Field text such as "<b>" shows as typed instead of being taken for markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    link_.OnDataChange = [this] { DataChanged(); };
}

void TDBText::SetDataSource(TDataSource* source) { link_.SetDataSource(source); DataChanged(); }
void TDBText::SetDataField(const std::string& name) { link_.SetFieldName(name); DataChanged(); }

void TDBText::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Fit();
}

void TDBText::DataChanged()
{
    if (link_.Field())
        SetCaption(link_.FieldText());
}

void TDBText::CaptionChanged()
{
    static_cast<QLabel*>(Widget())->setText(Q(Caption()));
    // Measured after the label has its new text, since the size hint depends on it.
    Fit();
}

void TDBText::FontChanged()
{
    TControl::FontChanged();
    Fit();
}

// Sizes the label to its text while AutoSize is on, keeping the top left corner in place.
void TDBText::Fit()
{
    if (!autoSize_)
        return;
    QSize hint = Widget()->sizeHint();
    // Neither side goes below one pixel: a hint of 0 by 17 gives 1 by 17.
    SetBounds(Left(), Top(), std::max(1, hint.width()), std::max(1, hint.height()));
}

// --- lookup combo box ---------------------------------------------------------

class TDBLookupComboBox::TListLink : public TDataLink {
public:
    explicit TListLink(TDBLookupComboBox* box) : box_(box) {}

protected:
    void ActiveChanged() override { box_->ReadList(); }
    void DataSetChanged() override { box_->ReadList(); }
    // Reading the list moves through it; that is no change of the list.
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { box_->ReadList(); }

private:
    TDBLookupComboBox* box_;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner)
    : TWinControl(owner, new QComboBox), list_(std::make_unique<TListLink>(this))
{
    auto* c = static_cast<QComboBox*>(Widget());
    c->setEditable(false);
    link_.OnDataChange = [this] { DataChanged(); };
    // Qt sends activated for the operator's choice, not for setCurrentIndex.
    QObject::connect(c, &QComboBox::activated, c, [this](int index) { Chosen(index); });
}

// Defined here because TListLink must be a complete type where the unique_ptr deletes it.
TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetDataSource(TDataSource* source) { link_.SetDataSource(source); DataChanged(); }
void TDBLookupComboBox::SetDataField(const std::string& name) { link_.SetFieldName(name); DataChanged(); }
TDataSource* TDBLookupComboBox::ListSource() const { return list_->DataSource(); }
void TDBLookupComboBox::SetListSource(TDataSource* source) { list_->SetDataSource(source); ReadList(); }

void TDBLookupComboBox::SetListField(const std::string& name)
{
    listField_ = name;
    ReadList();
}

void TDBLookupComboBox::SetKeyField(const std::string& name)
{
    keyField_ = name;
    ReadList();
}

// An index outside the list gives the empty text; this covers the combo box's -1 for no selection.
std::string TDBLookupComboBox::Item(int index) const
{
    return index >= 0 && index < ItemCount() ? items_[size_t(index)].second : std::string();
}

std::string TDBLookupComboBox::Text() const
{
    return Item(static_cast<QComboBox*>(Widget())->currentIndex());
}

// Copies the list dataset into items_ and refills the combo box in the same order, so a combo
// index is also an index into items_. Without both the key and the list field the list is empty.
void TDBLookupComboBox::ReadList()
{
    // Walking the dataset below can notify the list link, which would start this method again in
    // the middle of the loop.
    if (reading_)
        return;
    {
        TValueRestorer reading(reading_, true);
        items_.clear();
        TDataSet* d = list_->Active() ? list_->DataSet() : nullptr;
        TField* key = d ? d->FindField(keyField_) : nullptr;
        TField* text = d ? d->FindField(listField_) : nullptr;
        if (key && text) {
            d->First();
            for (; !d->Eof(); d->Next())
                items_.emplace_back(key->AsString(), text->AsString());
            // The list dataset is left on its first record, wherever it stood before.
            d->First();
        }
    }
    {
        TValueRestorer filling(filling_, true);
        auto* c = static_cast<QComboBox*>(Widget());
        c->clear();
        for (const auto& item : items_)
            c->addItem(Q(item.second));
    }
    // Adding to an empty combo box makes Qt select the first row; this puts the selection back to
    // the field's value.
    DataChanged();
}

// Selects the first row whose key equals the field's text. With items ("1", "Red") and ("2",
// "Blue"), a field holding "2" gives index 1 and shows Blue. A null field or an unknown key gives
// -1, which shows nothing.
void TDBLookupComboBox::DataChanged()
{
    int shown = -1;
    if (TField* f = link_.Field(); f && !f->IsNull())
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].first == f->AsString()) {
                shown = int(i);
                break;
            }
    filling_ = true;
    static_cast<QComboBox*>(Widget())->setCurrentIndex(shown);
    filling_ = false;
}

void TDBLookupComboBox::Chosen(int index)
{
    // Selections the program makes while filling must not be written to the field.
    if (filling_)
        return;
    TField* f = link_.Field();
    if (f && link_.CanModify() && index >= 0 && index < ItemCount()) {
        CallSafely(this, [&] { f->SetAsString(items_[size_t(index)].first); });
        return;
    }
    // A record that cannot be changed keeps what it holds.
    DataChanged();
}
