#pragma once
// Data-aware controls: each shows one field of the current record of a data source,
// read again whenever the record, the field or the dataset changes. They write the
// field only while the dataset can be modified; otherwise they display.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataSource.h"
#include "StdCtrls.h"

class TField;

// The link of a control to one field of a data source.
class TFieldDataLink : public TDataLink {
public:
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    // The field of the open dataset; none while the link is not active or there is no such field.
    TField* Field() const;
    // The field exists and its dataset can be modified.
    bool CanModify() const;
    // The field's text, the empty text without a field.
    std::string FieldText() const;

    // The shown value must be read again.
    std::function<void()> OnDataChange;

protected:
    void ActiveChanged() override { Changed(); }
    void RecordChanged(TField* field) override;
    void LayoutChanged() override { Changed(); }

private:
    void Changed();
    std::string fieldName_;
};

class TDBEdit : public TCustomEdit {
    PLATFORM_CLASS(TDBEdit)
public:
    explicit TDBEdit(TComponent* owner);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name);
    TField* Field() const { return link_.Field(); }
    // The operator types only when this is off and the field can be modified.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

private:
    void DataChanged();
    TFieldDataLink link_;
    bool readOnly_ = false;
};

class TDBMemo : public TWinControl {
    PLATFORM_CLASS(TDBMemo)
public:
    explicit TDBMemo(TComponent* owner);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    std::string Text() const;
    void SetText(const std::string& text);

private:
    void DataChanged();
    TFieldDataLink link_;
    bool readOnly_ = false;
};

// The text of a field as a label shows it.
class TDBText : public TControl {
    PLATFORM_CLASS(TDBText)
public:
    explicit TDBText(TComponent* owner);
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name);
    // The size follows the text.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void DataChanged();
    void Fit();
    TFieldDataLink link_;
    bool autoSize_ = false;
};

// Shows, for the field's value, the text of the list row whose key field holds it.
class TDBLookupComboBox : public TWinControl {
    PLATFORM_CLASS(TDBLookupComboBox)
public:
    explicit TDBLookupComboBox(TComponent* owner);
    ~TDBLookupComboBox() override;
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name);
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* source);
    const std::string& ListField() const { return listField_; }
    void SetListField(const std::string& name);
    const std::string& KeyField() const { return keyField_; }
    void SetKeyField(const std::string& name);

    // The shown text; empty when no list row has the field's value.
    std::string Text() const;
    int ItemCount() const { return int(items_.size()); }
    std::string Item(int index) const;

private:
    class TListLink;
    void ReadList();
    void DataChanged();
    void Chosen(int index);
    TFieldDataLink link_;
    std::unique_ptr<TListLink> list_;
    std::string listField_, keyField_;
    std::vector<std::pair<std::string, std::string>> items_; // key, text
    bool filling_ = false;
    bool reading_ = false;
};
