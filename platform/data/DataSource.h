#pragma once
// A data source joins one dataset to the links of the controls and detail datasets that
// show it; a data link is told when the dataset opens or closes, moves, or changes a value.

#include <cstdint>
#include <functional>
#include <vector>

#include "Classes.h"
#include "DBTypes.h"

class TDataSet;
class TDataLink;
class TField;

class TDataSource : public TComponent {
    PLATFORM_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet); // refuses a dataset that leads back to this source
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TDataSetState State() const;        // the dataset's, dsInactive without one

    // A value or the records changed; field is set only for a change of one field.
    std::function<void(TObject* sender, TField* field)> OnDataChange;
    std::function<void(TObject* sender)> OnStateChange;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, intptr_t info);
    void DataSetGone();
    void UpdateLinks(bool dataSetChanged);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // A source that is enabled and has an open dataset.
    bool Active() const { return active_; }

protected:
    // Active changed, or the source's dataset was replaced while active.
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    // A field's value changed; none: the whole current record.
    virtual void RecordChanged(TField* field) {}

private:
    friend class TDataSource;
    void UpdateState(bool dataSetChanged);
    void DataEvent(TDataEvent event, intptr_t info);

    TDataSource* source_ = nullptr;
    bool active_ = false;
};
