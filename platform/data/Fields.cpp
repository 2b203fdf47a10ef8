/*
 * Moves typed values between callers and the current record of a dataset. A typed field turns a
 * Variant into the buffer kind its type calls for and hands it to SetData, which writes through
 * the dataset and then announces the change; reading goes the other way through GetData. Null
 * travels as a false result when reading and, in the typed fields other than the variant one, as a
 * null buffer when writing. CreateField picks the class, and TFields::Add ties the field to its
 * dataset.
 */
#include "Fields.h"

#include "DataSet.h"
#include "SysUtils.h"

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size)
{
    // The number is taken before the insertion, so the first definition gets 1. The returned
    // reference lasts until a later Add or Clear, as the vector may move its elements.
    defs_.emplace_back(name, type, size, int(defs_.size()) + 1);
    return defs_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < defs_.size(); ++i)
        if (SameText(defs_[i].Name(), name))
            return int(i);
    return -1;
}

TField::TField(std::string fieldName, TFieldType type, int size)
    : fieldName_(std::move(fieldName)), type_(type), size_(size)
{
}

// Also true for a field without a dataset, because GetData then returns false.
bool TField::IsNull() const { return !GetData(nullptr); }

bool TField::GetData(void* buffer) const
{
    return dataSet_ && dataSet_->GetFieldData(const_cast<TField*>(this), buffer, true);
}

void TField::SetData(const void* buffer)
{
    if (!dataSet_)
        DatabaseError("Field '" + fieldName_ + "' has no dataset");
    // The write comes before the event, so links that read the field in response get the new
    // value. If the write raises, nothing is announced.
    dataSet_->SetFieldData(this, buffer, true);
    dataSet_->DataEvent(deFieldChange, intptr_t(this));
}

Variant TStringField::AsVariant() const
{
    std::string v;
    return GetData(&v) ? Variant(std::move(v)) : Variant::Null();
}

std::string TStringField::AsString() const
{
    // Reads straight into a string without a Variant in between; null gives the empty text.
    std::string v;
    return GetData(&v) ? v : std::string();
}

void TStringField::SetAsVariant(const Variant& value)
{
    if (value.IsNullOrEmpty())
        return SetData(nullptr);
    const std::string v = value.AsString();
    SetData(&v);
}

Variant TIntegerField::AsVariant() const
{
    int32_t v;
    // v is uninitialized until GetData fills it, so it may be read only after a true result.
    return GetData(&v) ? Variant(int(v)) : Variant::Null();
}

void TIntegerField::SetAsVariant(const Variant& value)
{
    if (value.IsNullOrEmpty())
        return SetData(nullptr);
    // Conversion happens before SetData, so a text without a number, or a value beyond 32 bits,
    // raises with the record unchanged.
    const int32_t v = value.AsInteger();
    SetData(&v);
}

Variant TLargeintField::AsVariant() const
{
    int64_t v;
    return GetData(&v) ? Variant(v) : Variant::Null();
}

void TLargeintField::SetAsVariant(const Variant& value)
{
    if (value.IsNullOrEmpty())
        return SetData(nullptr);
    const int64_t v = value.AsInt64();
    SetData(&v);
}

Variant TFloatField::AsVariant() const
{
    double v;
    return GetData(&v) ? Variant(v) : Variant::Null();
}

void TFloatField::SetAsVariant(const Variant& value)
{
    if (value.IsNullOrEmpty())
        return SetData(nullptr);
    const double v = value.AsDouble();
    SetData(&v);
}

Variant TDateTimeField::AsVariant() const
{
    TDateTime v;
    return GetData(&v) ? Variant::FromDateTime(v) : Variant::Null();
}

void TDateTimeField::SetAsVariant(const Variant& value)
{
    if (value.IsNullOrEmpty())
        return SetData(nullptr);
    const TDateTime v = value.AsDateTime();
    SetData(&v);
}

Variant TVariantField::AsVariant() const
{
    Variant v;
    return GetData(&v) ? v : Variant::Null();
}

// Unlike the other fields, this one hands over the Variant itself even when it is Null or
// Unassigned, so the dataset receives a value object and not a null buffer.
void TVariantField::SetAsVariant(const Variant& value) { SetData(&value); }

std::unique_ptr<TField> CreateField(const std::string& name, TFieldType type, int size)
{
    switch (type) {
    case ftString: return std::make_unique<TStringField>(name, size);
    case ftInteger: return std::make_unique<TIntegerField>(name);
    case ftLargeint: return std::make_unique<TLargeintField>(name);
    case ftFloat: return std::make_unique<TFloatField>(name);
    case ftDateTime: return std::make_unique<TDateTimeField>(name);
    // Types without a case here, ftBlob among them, get a field whose DataType is ftVariant, not
    // the type asked for.
    default: return std::make_unique<TVariantField>(name);
    }
}

TField* TFields::FindField(const std::string& name) const
{
    for (const auto& f : fields_)
        if (SameText(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TFields::Add(std::unique_ptr<TField> field)
{
    // Must be set for the field to work: without a dataset it reads as null and refuses writes.
    field->dataSet_ = dataSet_;
    fields_.push_back(std::move(field));
    // The pointer stays valid as more fields are added, since the vector moves the owning pointers
    // and not the fields; Clear ends it.
    return fields_.back().get();
}
