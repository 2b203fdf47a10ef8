#pragma once
// The component tree: every component is owned by its Owner, which frees it.

#include <string>
#include <vector>

#include "System.h"

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
    PLATFORM_CLASS(TComponent)
public:
    explicit TComponent(TComponent* owner);
    // Frees the owned components, the last made first, then leaves the owner.
    ~TComponent() override;
    // Frees the owned components, the last made first (also done by the destructor).
    void DestroyComponents();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name) { name_ = name; }

    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_.at(size_t(index)); }
    // The owned component of that name, compared without regard to case; null when none.
    TComponent* FindComponent(const std::string& name) const;

    // Asks to be told (Notification with opRemove) when other goes away.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);
    bool Destroying() const { return destroying_; }

protected:
    // Told of components inserted into or removed from the owner's tree;
    // the default passes it on to the owned components.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    bool destroying_ = false;
};
