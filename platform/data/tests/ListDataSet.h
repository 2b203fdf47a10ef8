/*
 * TDataSet asks for records through GetRecord, which steps cursor_ and copies a row into a buffer
 * that TDataSet manages. Fields then read and write that buffer through GetFieldData and
 * SetFieldData, so a written value never reaches rows. cursor_ runs from -1, before the first row,
 * to the row count, after the last. Set columns and rows before opening, as the fields are built
 * from columns at that moment.
 */
#pragma once
// A dataset over rows held in memory: the smallest dataset that runs the platform's
// record-buffer protocol, bidirectional or uni-directional.

#include <stdexcept>
#include <vector>

#include "DataSet.h"

class TListDataSet : public TDataSet {
    PLATFORM_CLASS(TListDataSet)
public:
    struct TRow : TRecordBuffer {
        int recNo = -1;
        std::vector<Variant> values;
    };

    explicit TListDataSet(TComponent* owner = nullptr) : TDataSet(owner) {}
    // Closes here because InternalClose is overridden in this class, and the base destructor could
    // no longer reach it.
    ~TListDataSet() override { Close(); }

    std::vector<std::string> columns;
    std::vector<std::vector<Variant>> rows;
    int failAtRow = -1; // reading this row raises
    using TDataSet::SetUniDirectional;

    int GetRecNo() const override { return cursor_; }
    int GetRecordCount() const override { return int(rows.size()); }
    // A number outside the rows is ignored without events. Otherwise the cursor is placed first,
    // as Resync reads the buffers again from there.
    void SetRecNo(int value) override
    {
        if (value >= 0 && value < int(rows.size())) {
            DoBeforeScroll();
            cursor_ = value;
            Resync();
            DoAfterScroll();
        }
    }
    // Returns false for a null or missing value. A null buffer only asks whether there is a value.
    bool GetFieldData(TField* field, void* buffer) override
    {
        auto* row = static_cast<TRow*>(ActiveBuffer());
        // Field numbers start at 1. An unbound field with number 0 wraps to a huge index, which
        // the range check below turns away.
        const size_t col = size_t(field->FieldNo() - 1);
        if (!row || col >= row->values.size() || row->values[col].IsNullOrEmpty())
            return false;
        if (buffer)
            *static_cast<Variant*>(buffer) = row->values[col];
        return true;
    }
    void SetFieldData(TField* field, const void* buffer, bool) override
    {
        auto* row = static_cast<TRow*>(ActiveBuffer());
        const size_t col = size_t(field->FieldNo() - 1);
        if (row && buffer && col < row->values.size())
            row->values[col] = *static_cast<const Variant*>(buffer);
    }

protected:
    TRecordBuffer* AllocRecordBuffer() override { return new TRow; }
    // Any mode but gmNext and gmPrior reads the row under the cursor again. Running off an end
    // parks the cursor just outside, so the way back meets the edge row: with 3 rows it stops at
    // 3, and gmPrior then reads row 2.
    TGetResult GetRecord(TRecordBuffer* buffer, TGetMode mode, bool) override
    {
        const int count = int(rows.size());
        int at = cursor_;
        if (mode == gmNext)
            at = cursor_ + 1;
        else if (mode == gmPrior)
            at = cursor_ - 1;
        if (at >= count) {
            cursor_ = count;
            return grEOF;
        }
        if (at < 0) {
            cursor_ = -1;
            return grBOF;
        }
        // Raised before cursor_ changes, so the cursor stays where it was.
        if (at == failAtRow)
            throw EDatabaseError("row " + std::to_string(at) + " cannot be read");
        cursor_ = at;
        Copy(at, buffer);
        return grOK;
    }
    // Reads beside the cursor without moving it, which lets a viewer show other records.
    TGetResult GetRecordAt(int recNo, TRecordBuffer* buffer) override
    {
        if (IsUniDirectional() || recNo < 0 || recNo >= int(rows.size()))
            return grError;
        Copy(recNo, buffer);
        return grOK;
    }
    // Stands before the first row, so that the next gmNext reads row 0; InternalLast mirrors this
    // for gmPrior.
    void InternalFirst() override { cursor_ = -1; }
    void InternalLast() override { cursor_ = int(rows.size()); }
    void InternalSetToRecord(TRecordBuffer* buffer) override { cursor_ = static_cast<TRow*>(buffer)->recNo; }
    void InternalInitRecord(TRecordBuffer* buffer) override { static_cast<TRow*>(buffer)->values.clear(); }
    void InternalOpen() override
    {
        // The order matters: fields are created from the definitions, and binding needs the
        // fields.
        InternalInitFieldDefs();
        if (DefaultFields())
            CreateFields();
        BindFields(true);
    }
    void InternalClose() override
    {
        BindFields(false);
        // Only fields created on opening are destroyed; persistent ones stay, unbound.
        if (DefaultFields())
            DestroyFields();
        cursor_ = -1;
    }
    void InternalHandleException() override {}
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        for (const auto& c : columns)
            FieldDefs().Add(c, ftVariant);
    }
    bool IsCursorOpen() const override { return !columns.empty(); }

private:
    // The caller must have checked that the row exists. The values are copied, which keeps changes
    // to the buffer out of rows.
    void Copy(int at, TRecordBuffer* buffer)
    {
        auto* row = static_cast<TRow*>(buffer);
        row->recNo = at;
        row->values = rows[size_t(at)];
    }
    int cursor_ = -1;
};
