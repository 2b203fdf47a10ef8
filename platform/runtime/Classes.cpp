#include "Classes.h"

#include <algorithm>

#include "SysUtils.h"

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    destroying_ = true;
    // Tell those who asked, and forget them in turn.
    auto notifies = freeNotifies_;
    freeNotifies_.clear();
    for (TComponent* c : notifies) {
        auto& theirs = c->freeNotifies_;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    // As the original: a component that no other asked to hear about leaves without telling
    // the rest one by one (its own free notifications still go out), so freeing n components
    // costs n, not n squared.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        if (last->freeNotifies_.empty()) {
            components_.pop_back();
            last->owner_ = nullptr;
        }
        delete last; // otherwise leaves components_ through RemoveComponent
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->Name(), name))
            return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this)
        return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
        freeNotifies_.push_back(other);
        other->freeNotifies_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    if (!other)
        return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other),
                        freeNotifies_.end());
    other->freeNotifies_.erase(
        std::remove(other->freeNotifies_.begin(), other->freeNotifies_.end(), this),
        other->freeNotifies_.end());
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    for (TComponent* c : components_)
        if (c != component)
            c->Notification(component, operation);
}

void TComponent::InsertComponent(TComponent* component)
{
    // No component listens for insertions; telling every sibling of each new one made
    // adding n components cost n squared.
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    // Components mostly go last first: look from the end.
    auto at = std::find(components_.rbegin(), components_.rend(), component);
    if (at != components_.rend())
        components_.erase(std::next(at).base());
    component->owner_ = nullptr;
    Notification(component, opRemove);
}
