/*
 * Drives a cursor that derived classes implement, keeping one current record and the flags for
 * both ends. Moves go through Fetch, which reads into a spare buffer and swaps it in on success,
 * so a move that finds no record leaves the current one intact. SetActive builds up and tears down
 * this state, with CloseCursor shared by closing and by a failed open. Changes are then announced
 * through DataEvent to the attached data sources. Writing is refused throughout.
 */
#include "DataSet.h"

#include <algorithm>

#include "DataSource.h"
#include "Streams.h"

namespace {
const char* const SDataSetClosed = "Cannot perform this operation on a closed dataset";
const char* const SDataSetUniDirectional = "Operation not allowed on a unidirectional dataset";
const char* const SDataSetReadOnly = "Cannot modify a read-only dataset";
const char* const SNotEditing = "Dataset not in edit or insert mode";

// Runs fn when the scope ends, also when an exception passes.
template <class F> struct TFinally {
    F fn;
    ~TFinally() { fn(); }
};
// Lets the compiler deduce F from a lambda in braces, as in TFinally restore{[this] { ... }}.
template <class F> TFinally(F) -> TFinally<F>;
}

void DatabaseError(const std::string& message, const TComponent* component)
{
    if (component && !component->Name().empty())
        throw EDatabaseError(component->Name() + ": " + message);
    throw EDatabaseError(message);
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet()
{
    // The sources must forget this dataset while it is still one.
    while (!dataSources_.empty())
        dataSources_.back()->DataSetGone();
    // The derived part is already destroyed here, so the base version is named outright. Buffers
    // freed by an earlier close are null, and deleting null does nothing.
    for (TRecordBuffer** b : {&current_, &spare_, &view_})
        TDataSet::FreeRecordBuffer(*b);
}

// --- opening -----------------------------------------------------------------

void TDataSet::SetActive(bool value)
{
    // Calls made while the dataset is still opening are ignored, including a request to close.
    if (value == Active() || state_ == dsOpening)
        return;
    if (value) {
        Fire(BeforeOpen);
        // Must be noted before InternalOpen, which may create fields; CloseCursor destroys them
        // only when there were none beforehand.
        defaultFields_ = fields_.Count() == 0;
        state_ = dsOpening;
        try {
            InternalOpen();
            current_ = AllocRecordBuffer();
            spare_ = AllocRecordBuffer();
            if (current_)
                InternalInitRecord(current_);
            InternalFirst();
            FetchFirst();
        } catch (...) {
            try {
                CloseCursor();
            } catch (...) {
                // the failure of the open is the one to report
            }
            state_ = dsInactive;
            InternalHandleException();
            throw;
        }
        // Active() is false until this line, so the state must change before the sources and
        // AfterOpen look at the dataset.
        state_ = dsBrowse;
        DataEvent(deUpdateState);
        Fire(AfterOpen);
        if (hasRecord_)
            Fire(AfterScroll);
    } else {
        Fire(BeforeClose);
        // The links see the dataset closed before its fields go.
        state_ = dsInactive;
        {
            // Closes the cursor even if a link throws during the notification; AfterClose is then
            // skipped.
            TFinally closeCursor{[this] { CloseCursor(); }};
            DataEvent(deUpdateState);
        }
        Fire(AfterClose);
    }
}

void TDataSet::CloseCursor()
{
    // Runs after InternalClose, so the override still finds the buffers and fields in place.
    TFinally release{[this] {
        for (TRecordBuffer** b : {&current_, &spare_, &view_})
            FreeRecordBuffer(*b);
        if (defaultFields_)
            DestroyFields();
        hasRecord_ = false;
        bof_ = eof_ = true;
        moved_ = false;
    }};
    InternalClose();
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBiDirectional();
    Fire(BeforeRefresh);
    // Puts the cursor back on the current record, so that Resync can read that same record again
    // after InternalRefresh.
    if (hasRecord_)
        InternalSetToRecord(current_);
    InternalRefresh();
    Resync();
    Fire(AfterRefresh);
}

// --- moving ------------------------------------------------------------------

TGetResult TDataSet::Fetch(TGetMode mode)
{
    TGetResult result;
    // A failure during opening is left to SetActive's handler, since the state is then dsOpening
    // and not dsBrowse.
    try {
        result = GetRecord(spare_, mode, true);
    } catch (...) {
        // A record that cannot be read leaves the cursor unknown: the dataset closes.
        if (state_ == dsBrowse)
            Close();
        throw;
    }
    if (result == grOK)
        std::swap(current_, spare_);
    return result;
}

void TDataSet::FetchFirst()
{
    // Expects the cursor before the first record, so that gmNext reads it. With records this gives
    // bof_ true and eof_ false; without any, both are true and the current buffer is reset.
    moved_ = false;
    hasRecord_ = IsCursorOpen() && Fetch(gmNext) == grOK;
    bof_ = true;
    eof_ = !hasRecord_;
    if (!hasRecord_ && current_)
        InternalInitRecord(current_);
}

void TDataSet::First()
{
    CheckActive();
    if (IsUniDirectional()) {
        // Still on the first record: nothing to move.
        if (moved_)
            DatabaseError(SDataSetUniDirectional, this);
        return;
    }
    Fire(BeforeScroll);
    InternalFirst();
    FetchFirst();
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBiDirectional();
    Fire(BeforeScroll);
    InternalLast();
    // InternalLast left the cursor after the last record, so one step back reads it. eof_ is set
    // although that record is current.
    hasRecord_ = IsCursorOpen() && Fetch(gmPrior) == grOK;
    eof_ = true;
    bof_ = !hasRecord_;
    if (!hasRecord_ && current_)
        InternalInitRecord(current_);
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

// Stops early at either end and returns the signed distance covered. On record 3 of 5, MoveBy(4)
// fetches records 4 and 5, fails on the next, sets eof_ and returns 2. Landing on record 5 alone
// does not set eof_; only the failed fetch does. The scroll events fire even when nothing moved,
// but the sources are told only of a real move.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    if (distance < 0)
        CheckBiDirectional();
    Fire(BeforeScroll);
    int moved = 0;
    while (distance > 0 && moved < distance && !eof_) {
        if (Fetch(gmNext) == grOK) {
            ++moved;
            bof_ = false;
        } else {
            eof_ = true;
            InternalSetToRecord(current_); // the cursor back onto the current record
        }
    }
    while (distance < 0 && moved > distance && !bof_) {
        if (Fetch(gmPrior) == grOK) {
            --moved;
            eof_ = false;
        } else {
            bof_ = true;
            InternalSetToRecord(current_);
        }
    }
    if (moved) {
        moved_ = true;
        DataEvent(deDataSetScroll, moved);
    }
    Fire(AfterScroll);
    return moved;
}

void TDataSet::Resync()
{
    // If the record under the cursor cannot be had any more, the dataset falls back to the first
    // one.
    if (IsCursorOpen() && Fetch(gmCurrent) == grOK) {
        hasRecord_ = true;
        bof_ = eof_ = false;
    } else {
        InternalFirst();
        FetchFirst();
    }
    moved_ = true;
    DataEvent(deDataSetChange);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckBiDirectional() const
{
    if (IsUniDirectional())
        DatabaseError(SDataSetUniDirectional, this);
}

// --- changing ----------------------------------------------------------------

void TDataSet::Edit()
{
    // A closed dataset is reported as closed and an open one as read-only, so this call never
    // returns normally. Insert, Append and Delete rely on that.
    CheckActive();
    DatabaseError(SDataSetReadOnly, this);
}

void TDataSet::Insert() { Edit(); }
void TDataSet::Append() { Edit(); }
void TDataSet::Delete() { Edit(); }

// --- fields ------------------------------------------------------------------

TField* TDataSet::FieldByName(const std::string& name) const
{
    if (TField* f = FindField(name))
        return f;
    DatabaseError("Field '" + name + "' not found", this);
}

void TDataSet::CreateFields()
{
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& def = fieldDefs_.Items(i);
        fields_.Add(CreateField(def.Name(), def.DataType(), def.Size()))->fieldNo_ = def.FieldNo();
    }
}

void TDataSet::BindFields(bool binding)
{
    // Unbinding sets the numbers to 0. Persistent fields are matched to definitions by name, and
    // one without a definition also gets 0; fields made by CreateFields already have their
    // numbers.
    for (const auto& f : fields_) {
        if (!binding) {
            f->fieldNo_ = 0;
        } else if (!defaultFields_) {
            const int i = fieldDefs_.IndexOf(f->FieldName());
            // The value buffer's kind follows the field type: they must agree.
            if (i >= 0 && fieldDefs_.Items(i).DataType() != f->DataType())
                DatabaseError("Type mismatch for field '" + f->FieldName() + "'", this);
            f->fieldNo_ = i < 0 ? 0 : fieldDefs_.Items(i).FieldNo();
        }
    }
}

bool TDataSet::GetFieldData(TField* field, void* buffer) { return false; }

bool TDataSet::GetFieldData(int fieldNo, void* buffer)
{
    for (const auto& f : fields_)
        if (f->FieldNo() == fieldNo)
            return GetFieldData(f.get(), buffer);
    return false;
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat)
{
    return GetFieldData(field, buffer);
}

void TDataSet::SetFieldData(TField* field, const void* buffer)
{
    // Nothing in this class enters either state, so the base version refuses the write.
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseError(SNotEditing, this);
}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat)
{
    SetFieldData(field, buffer);
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    return std::make_unique<TMemoryStream>();
}

// --- buffers -----------------------------------------------------------------

void TDataSet::FreeRecordBuffer(TRecordBuffer*& buffer)
{
    delete buffer;
    buffer = nullptr;
}

TRecordBuffer* TDataSet::ActiveBuffer() const
{
    if (state_ == dsInactive)
        return nullptr;
    return override_ ? override_ : current_;
}

Variant TDataSet::ValueAt(int recNo, TField* field)
{
    if (!Active() || !field || field->DataSet() != this)
        return {};
    // The current record is answered from its own buffer, without another read.
    if (hasRecord_ && recNo == RecNo())
        return field->AsVariant();
    if (!view_)
        view_ = AllocRecordBuffer();
    if (!view_ || GetRecordAt(recNo, view_) != grOK)
        return {};
    // ActiveBuffer returns view_ while this is set, so the field reads the other record and the
    // cursor stays put. The reset also runs when the read throws; otherwise later reads would keep
    // coming from view_.
    override_ = view_;
    TFinally restore{[this] { override_ = nullptr; }};
    return field->AsVariant();
}

// --- sources and links -------------------------------------------------------

bool TDataSet::IsLinkedTo(const TDataSource* source) const
{
    // Bounded by the number of datasets in the chain; a chain cannot loop, as every
    // link that would close one is refused.
    for (int guard = 0; source && guard < 10000; ++guard) {
        // Each round goes from a source to its dataset and on to that dataset's master source; a
        // missing link ends the walk with false.
        const TDataSet* d = source->DataSet();
        if (!d)
            return false;
        if (d == this)
            return true;
        source = d->GetDataSource();
    }
    // Null here means the chain ended without meeting this dataset. A source left over after 10000
    // rounds counts as linked.
    return source != nullptr;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info)
{
    // A source's reaction may attach or detach sources, so a copy is walked and each entry is
    // looked up in the live list first. Sources added meanwhile do not get this event.
    const auto sources = dataSources_;
    for (TDataSource* s : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), s) != dataSources_.end())
            s->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) { dataSources_.push_back(source); }

void TDataSet::RemoveDataSource(TDataSource* source)
{
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
}
