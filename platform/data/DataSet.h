#pragma once
// The dataset: a cursor over records. Each kind of dataset fills its own record buffers
// (GetRecord) and reads fields out of them (GetFieldData); the platform keeps one buffer
// for the current record, moves through the records and tells its data sources.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "DBTypes.h"
#include "Fields.h"
#include "Variant.h"

class TDataSource;
class TStream;

// A record buffer; AllocRecordBuffer makes the dataset's own kind.
class TRecordBuffer {
public:
    virtual ~TRecordBuffer() = default;
};

class TDataSet : public TComponent {
    PLATFORM_CLASS(TDataSet)
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;

    explicit TDataSet(TComponent* owner);
    // A derived dataset closes itself in its own destructor: closing needs its overrides.
    ~TDataSet() override;

    // --- opening -------------------------------------------------------------
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }
    void Refresh(); // reads the current record again

    // --- moving --------------------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance); // answers the distance moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return !Active() || !hasRecord_; }
    int RecNo() const { return GetRecNo(); }
    int RecordCount() const { return GetRecordCount(); }
    virtual int GetRecNo() const { return -1; }
    virtual void SetRecNo(int value) {}
    virtual int GetRecordCount() const { return -1; }
    // A uni-directional dataset refuses to move backwards.
    bool IsUniDirectional() const { return uniDirectional_; }

    // --- changing: every dataset of the program is read-only for the platform
    bool CanModify() const { return GetCanModify(); }
    void Edit();
    void Insert();
    void Append();
    void Delete();

    // --- fields --------------------------------------------------------------
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    // Fields added while the dataset is closed are its persistent fields.
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField* FindField(const std::string& name) const { return fields_.FindField(name); }
    TField* FieldByName(const std::string& name) const; // raises "Field '%s' not found"

    // --- the master data source of a detail dataset ---------------------------
    virtual TDataSource* GetDataSource() const { return nullptr; }
    TDataSource* DataSource() const { return GetDataSource(); }
    // Whether source, through its dataset and that dataset's masters, leads back here.
    bool IsLinkedTo(const TDataSource* source) const;

    // A viewer of many records (a grid) reads record recNo's value of field without moving
    // the current record; Unassigned when the dataset cannot (uni-directional) or there is
    // no such record. The current record answers with what its buffer holds.
    Variant ValueAt(int recNo, TField* field);

    // --- field values: the buffer's kind follows the field type (see TField) --
    virtual bool GetFieldData(TField* field, void* buffer);
    virtual bool GetFieldData(int fieldNo, void* buffer);
    virtual bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
    virtual void SetFieldData(TField* field, const void* buffer); // refuses: not editing
    virtual void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
    // A new stream owned by the caller.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // Tells the data sources, and through them their links.
    void DataEvent(TDataEvent event, intptr_t info = 0);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh;

protected:
    // --- the record-buffer protocol --------------------------------------------
    virtual TRecordBuffer* AllocRecordBuffer() { return nullptr; }
    virtual void FreeRecordBuffer(TRecordBuffer*& buffer);
    virtual int GetRecordSize() const { return 0; }
    // Fills buffer with the record the mode names, relative to the cursor, and moves the
    // cursor there; a failing read raises.
    virtual TGetResult GetRecord(TRecordBuffer* buffer, TGetMode mode, bool doCheck) = 0;
    // Fills buffer with record recNo without moving the cursor (for ValueAt).
    virtual TGetResult GetRecordAt(int recNo, TRecordBuffer* buffer) { return grError; }
    virtual void InternalFirst() {} // cursor before the first record
    virtual void InternalLast() {}  // cursor after the last record
    virtual void InternalInitRecord(TRecordBuffer* buffer) {}
    virtual void InternalSetToRecord(TRecordBuffer* buffer) {} // cursor onto buffer's record
    virtual void InternalRefresh() {}
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalHandleException() = 0; // after a failed open has closed the dataset
    virtual void InternalInitFieldDefs() = 0;
    virtual bool IsCursorOpen() const = 0; // a dataset without an open cursor has no records
    virtual bool GetCanModify() const { return false; }

    // The buffer that field values come from; none while the dataset is closed.
    TRecordBuffer* ActiveBuffer() const;
    void SetUniDirectional(bool value) { uniDirectional_ = value; }
    bool DefaultFields() const { return defaultFields_; } // the fields were made from the definitions
    void CreateFields();             // one field per definition
    void BindFields(bool binding);   // fields to their definitions' numbers
    void DestroyFields() { fields_.Clear(); }
    void Resync();                   // reads the record under the cursor into the current one
    void DoBeforeScroll() { Fire(BeforeScroll); }
    void DoAfterScroll() { Fire(AfterScroll); }
    void CheckActive() const;
    void CheckBiDirectional() const;

private:
    friend class TDataSource;
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    TGetResult Fetch(TGetMode mode);
    void FetchFirst();
    void CloseCursor();
    void Fire(const TDataSetNotifyEvent& event) { if (event) event(this); }

    TDataSetState state_ = dsInactive;
    TFieldDefs fieldDefs_;
    TFields fields_{this};
    std::vector<TDataSource*> dataSources_;
    TRecordBuffer* current_ = nullptr; // the current record
    TRecordBuffer* spare_ = nullptr;   // a move reads into it, and it becomes current on success
    TRecordBuffer* view_ = nullptr;    // ValueAt reads into it
    TRecordBuffer* override_ = nullptr;
    bool hasRecord_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool moved_ = false; // left the first record since the last open or First
    bool uniDirectional_ = false;
    bool defaultFields_ = false;
};
