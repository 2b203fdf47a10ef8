/*
 * Passes a dataset's events on to the links attached to a source, and works out for each link
 * whether it is active. Source and link point at each other: the link holds the source, the source
 * lists the link, and both sides change together. An event goes from the source to its links first
 * and then to the source's own handlers. Changes of dataset, source or enabled state go through
 * UpdateState, which decides whether a link hears of them.
 */
#include "DataSource.h"

#include <algorithm>

#include "DataSet.h"

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    // Detaching the dataset first lets the links go inactive while the source is still whole. Each
    // SetDataSource(nullptr) below then removes that link from links_, which is what ends the
    // loop.
    SetDataSet(nullptr);
    while (!links_.empty())
        links_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    // The new dataset's masters must not lead back through this source.
    int guard = 0;
    // Walks from the dataset to its master and on up, before anything is changed, so a refusal
    // leaves the old connection in place. A dataset whose own DataSource is this source fails on
    // the first step. The counter ends the walk if the chain loops without passing through this
    // source.
    for (const TDataSet* d = dataSet; d; d = d->DataSource() ? d->DataSource()->DataSet() : nullptr)
        if (d->DataSource() == this || ++guard > 10000)
            DatabaseError("Circular datalinks are not allowed", this);
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddDataSource(this);
    // Runs after dataSet_ is replaced, because the links read it back to find their new state.
    UpdateLinks(true);
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateLinks(false);
}

TDataSetState TDataSource::State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }

void TDataSource::DataSetGone()
{
    // Called by the dataset's destructor while it still is one.
    dataSet_->RemoveDataSource(this);
    // Cleared before the links are updated, so that they see no dataset and become inactive.
    dataSet_ = nullptr;
    UpdateLinks(true);
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::UpdateLinks(bool dataSetChanged)
{
    // A link's reaction may attach, detach or destroy links, so the loop runs over a copy and
    // looks each link up in the live list before using it. Links added meanwhile are not visited.
    const auto links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->UpdateState(dataSetChanged);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    // A disabled source drops state events too; SetEnabled makes the links work out their state
    // again later.
    if (!enabled_)
        return;
    const auto links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->DataEvent(event, info);
    if (event == deUpdateState) {
        if (OnStateChange)
            OnStateChange(this);
    } else if (OnDataChange) {
        // info holds a field pointer for deFieldChange alone, so it is not cast for other events.
        OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
    }
}

TDataLink::~TDataLink()
{
    if (source_)
        source_->links_.erase(std::remove(source_->links_.begin(), source_->links_.end(), this),
                              source_->links_.end());
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        source_->links_.erase(std::remove(source_->links_.begin(), source_->links_.end(), this),
                              source_->links_.end());
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    // Passing true makes a link that moves between two active sources hear of it, although its
    // active flag stays true.
    UpdateState(true);
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

void TDataLink::UpdateState(bool dataSetChanged)
{
    const bool was = active_;
    active_ = source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
    // Replacing one open dataset by another notifies (true to true with the flag set); replacing
    // one closed dataset by another does not.
    if (active_ != was || (dataSetChanged && active_))
        ActiveChanged();
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    // Handled before the active test, since this event is what can turn an inactive link active.
    if (event == deUpdateState)
        return UpdateState(false);
    if (!active_)
        return;
    switch (event) {
    case deFieldChange: RecordChanged(reinterpret_cast<TField*>(info)); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(int(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    default: break;
    }
}
