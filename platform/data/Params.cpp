/*
 * Stores statement parameters, each a name, a data type, a direction and a Variant value. The
 * typed setters fix type and value together, while SetValue infers a type just when none is known
 * yet. The list owns its parameters on the heap, so pointers from CreateParam and the lookups
 * survive further additions but not Clear or Assign.
 */
#include "Params.h"

#include "Fields.h"
#include "SysUtils.h"

void TParam::SetValue(const Variant& value)
{
    // A known type is kept: after an integer has made the parameter ftLargeint, assigning a text
    // changes the value alone.
    if (dataType_ == ftUnknown) {
        switch (value.Kind()) {
        // A Variant holds integers in 64 bits whatever they were built from, so the wide type is
        // chosen even for 5.
        case Variant::vkInteger: dataType_ = ftLargeint; break;
        case Variant::vkDouble: dataType_ = ftFloat; break;
        case Variant::vkString: dataType_ = ftString; break;
        case Variant::vkBytes: dataType_ = ftBlob; break;
        case Variant::vkDateTime: dataType_ = ftDateTime; break;
        // Null and Unassigned tell nothing about a type, so it stays unknown and a later value can
        // still set it.
        default: break;
        }
    }
    value_ = value;
}

void TParam::SetAsString(const std::string& v)
{
    dataType_ = ftString;
    value_ = Variant(v);
}

void TParam::SetAsInteger(int v)
{
    dataType_ = ftInteger;
    value_ = Variant(v);
}

void TParam::SetAsLargeInt(int64_t v)
{
    dataType_ = ftLargeint;
    value_ = Variant(v);
}

void TParam::SetAsFloat(double v)
{
    dataType_ = ftFloat;
    value_ = Variant(v);
}

void TParam::SetAsDateTime(TDateTime v)
{
    dataType_ = ftDateTime;
    value_ = Variant::FromDateTime(v);
}

void TParam::SetAsBlob(const std::string& bytes)
{
    dataType_ = ftBlob;
    value_ = Variant::FromBytes(bytes);
}

void TParam::AssignField(const TField* field)
{
    // The type is taken even when the field is null, so a null value still carries one. field must
    // not be null.
    dataType_ = field->DataType();
    value_ = field->AsVariant();
}

void TParam::Assign(const TParam& source)
{
    name_ = source.name_;
    dataType_ = source.dataType_;
    paramType_ = source.paramType_;
    value_ = source.value_;
}

TParam* TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType)
{
    items_.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return items_.back().get();
}

TParam* TParams::FindParam(const std::string& name) const
{
    for (const auto& p : items_)
        if (SameText(p->Name(), name))
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& name) const
{
    if (TParam* p = FindParam(name))
        return p;
    // DatabaseError raises, so no return follows.
    DatabaseError("Parameter '" + name + "' not found", owner_);
}

void TParams::Assign(const TParams& source)
{
    // Without this test, clearing the list would destroy the parameters about to be copied.
    if (&source == this)
        return;
    items_.clear();
    // The placeholder arguments are all overwritten by TParam::Assign. The owner of this list is
    // kept.
    for (const auto& p : source.items_)
        CreateParam(ftUnknown, {}, ptUnknown)->Assign(*p);
}
