#pragma once
// Field definitions (what a dataset's columns are) and fields (how their values are read).

#include <memory>
#include <string>
#include <vector>

#include "DBTypes.h"
#include "Variant.h"

class TDataSet;

class TFieldDef {
public:
    TFieldDef(std::string name, TFieldType type, int size, int fieldNo)
        : name_(std::move(name)), type_(type), size_(size), fieldNo_(fieldNo) {}
    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int FieldNo() const { return fieldNo_; } // counted from 1

private:
    std::string name_;
    TFieldType type_;
    int size_;
    int fieldNo_;
};

class TFieldDefs {
public:
    void Clear() { defs_.clear(); }
    TFieldDef& Add(const std::string& name, TFieldType type, int size = 0);
    int Count() const { return int(defs_.size()); }
    const TFieldDef& Items(int index) const { return defs_.at(size_t(index)); }
    // Without regard to case; -1 when there is none.
    int IndexOf(const std::string& name) const;

private:
    std::vector<TFieldDef> defs_;
};

// A column of the current record. The value lives in the dataset's record buffer and is
// read and written through the dataset's GetFieldData and SetFieldData, with a buffer
// whose kind the field type gives: ftString std::string, ftInteger int32_t, ftLargeint
// int64_t, ftFloat double, ftDateTime TDateTime, ftVariant Variant.
class TField : public TObject {
    PLATFORM_CLASS(TField)
public:
    TField(std::string fieldName, TFieldType type, int size);

    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int FieldNo() const { return fieldNo_; } // the definition's number once bound; 0 before
    TDataSet* DataSet() const { return dataSet_; }

    bool IsNull() const;
    virtual Variant AsVariant() const = 0;
    virtual std::string AsString() const { return AsVariant().AsString(); }
    virtual int AsInteger() const { return AsVariant().AsInteger(); }
    virtual int64_t AsLargeInt() const { return AsVariant().AsInt64(); }
    virtual double AsFloat() const { return AsVariant().AsDouble(); }
    virtual TDateTime AsDateTime() const { return AsVariant().AsDateTime(); }
    Variant Value() const { return AsVariant(); }

    // Write into the current record and tell the dataset's links.
    virtual void SetAsVariant(const Variant& value) = 0;
    void SetAsString(const std::string& v) { SetAsVariant(Variant(v)); }
    void SetAsInteger(int v) { SetAsVariant(Variant(v)); }
    void SetAsLargeInt(int64_t v) { SetAsVariant(Variant(v)); }
    void SetAsFloat(double v) { SetAsVariant(Variant(v)); }
    void SetAsDateTime(TDateTime v) { SetAsVariant(Variant::FromDateTime(v)); }
    void SetValue(const Variant& v) { SetAsVariant(v); }
    void Clear() { SetAsVariant(Variant::Null()); }

    // The raw protocol: false when the value is null; a null buffer only asks that.
    bool GetData(void* buffer) const;
    void SetData(const void* buffer);

private:
    friend class TDataSet;
    friend class TFields;
    std::string fieldName_;
    TFieldType type_;
    int size_;
    int fieldNo_ = 0;
    TDataSet* dataSet_ = nullptr;
};

class TStringField : public TField {
    PLATFORM_CLASS(TStringField)
public:
    TStringField(std::string name, int size) : TField(std::move(name), ftString, size) {}
    Variant AsVariant() const override;
    std::string AsString() const override;
    void SetAsVariant(const Variant& value) override;
};

class TIntegerField : public TField {
    PLATFORM_CLASS(TIntegerField)
public:
    explicit TIntegerField(std::string name) : TField(std::move(name), ftInteger, 4) {}
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
};

class TLargeintField : public TField {
    PLATFORM_CLASS(TLargeintField)
public:
    explicit TLargeintField(std::string name) : TField(std::move(name), ftLargeint, 8) {}
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
};

class TFloatField : public TField {
    PLATFORM_CLASS(TFloatField)
public:
    explicit TFloatField(std::string name) : TField(std::move(name), ftFloat, 8) {}
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
};

class TDateTimeField : public TField {
    PLATFORM_CLASS(TDateTimeField)
public:
    explicit TDateTimeField(std::string name) : TField(std::move(name), ftDateTime, 8) {}
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
};

class TVariantField : public TField {
    PLATFORM_CLASS(TVariantField)
public:
    explicit TVariantField(std::string name) : TField(std::move(name), ftVariant, 0) {}
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;
};

// The field class of a field type (a variant field for a type without its own class);
// size is used by ftString only.
std::unique_ptr<TField> CreateField(const std::string& name, TFieldType type, int size);

// The fields of a dataset, in column order; owns them.
class TFields {
public:
    explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
    int Count() const { return int(fields_.size()); }
    TField* Fields(int index) const { return fields_.at(size_t(index)).get(); }
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(const std::string& name) const; // without regard to case; null when none
    TField* Add(std::unique_ptr<TField> field);
    void Clear() { fields_.clear(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    TDataSet* dataSet_;
    std::vector<std::unique_ptr<TField>> fields_;
};
