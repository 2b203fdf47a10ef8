#pragma once
// The named parameters of a statement and their values.

#include <memory>
#include <string>
#include <vector>

#include "DBTypes.h"
#include "Variant.h"

class TField;
class TParams;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
    TParam(std::string name, TFieldType dataType, TParamType paramType)
        : name_(std::move(name)), dataType_(dataType), paramType_(paramType) {}

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType type) { paramType_ = type; }

    const Variant& Value() const { return value_; }
    // A parameter of unknown type takes the type of the value.
    void SetValue(const Variant& value);
    bool IsNull() const { return value_.IsNullOrEmpty(); }
    void Clear() { value_ = Variant::Null(); }

    // Each setter also sets the data type.
    std::string AsString() const { return value_.AsString(); }
    void SetAsString(const std::string& v);
    int AsInteger() const { return value_.AsInteger(); }
    void SetAsInteger(int v);
    int64_t AsLargeInt() const { return value_.AsInt64(); }
    void SetAsLargeInt(int64_t v);
    double AsFloat() const { return value_.AsDouble(); }
    void SetAsFloat(double v);
    TDateTime AsDateTime() const { return value_.AsDateTime(); }
    void SetAsDateTime(TDateTime v);
    std::string AsBlob() const { return value_.AsString(); }
    void SetAsBlob(const std::string& bytes); // the bytes, whole

    // The field's value and data type.
    void AssignField(const TField* field);
    void Assign(const TParam& source);

private:
    std::string name_;
    TFieldType dataType_;
    TParamType paramType_;
    Variant value_;
};

class TParams {
public:
    // owner: the dataset whose name goes in front of the errors.
    explicit TParams(const TComponent* owner = nullptr) : owner_(owner) {}
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    int Count() const { return int(items_.size()); }
    TParam* Items(int index) const { return items_.at(size_t(index)).get(); }
    TParam* operator[](int index) const { return Items(index); }
    // Names may repeat.
    TParam* CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
    void Clear() { items_.clear(); }
    // The first of that name, without regard to case; null when none.
    TParam* FindParam(const std::string& name) const;
    // As FindParam; raises "Parameter '%s' not found" when there is none.
    TParam* ParamByName(const std::string& name) const;
    // Copies every parameter of source.
    void Assign(const TParams& source);

private:
    const TComponent* owner_;
    std::vector<std::unique_ptr<TParam>> items_;
};
