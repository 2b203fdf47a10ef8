/*
 * Checks component ownership through a Probe that records its own destruction in a shared event
 * list and keeps the names of components whose removal it is told about. Each test points that
 * list at a local vector before it makes a probe, since the destructor writes through the pointer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Classes.h"

namespace {
std::vector<std::string>* log;

class Probe : public TComponent {
public:
    Probe(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
    ~Probe() override { log->push_back("free " + Name()); }
    std::vector<std::string> removed;

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == opRemove)
            removed.push_back(c->Name());
        TComponent::Notification(c, op);
    }
};
}

TEST(Component, OwnerFreesItsComponentsLastFirstAndFindsThemByName)
{
    std::vector<std::string> events;
    log = &events;
    auto* root = new Probe(nullptr, "root");
    new Probe(root, "edSurname");
    auto* b = new Probe(root, "bnOk");
    EXPECT_EQ(root->FindComponent("BNOK"), b);
    EXPECT_EQ(root->FindComponent(""), nullptr);
    EXPECT_EQ(root->ComponentCount(), 2);
    delete b;
    EXPECT_EQ(root->ComponentCount(), 1);
    EXPECT_EQ(root->removed, std::vector<std::string>{"bnOk"});
    new Probe(root, "a");
    new Probe(root, "b");
    delete root;
    // "free root" precedes its children because the Probe destructor body runs before the base
    // destructor, which then frees b, a and edSurname, newest first.
    EXPECT_EQ(events, (std::vector<std::string>{"free bnOk", "free root", "free b", "free a", "free edSurname"}));
}

TEST(Component, FreeNotificationTellsAnotherTree)
{
    std::vector<std::string> events;
    log = &events;
    Probe watcher(nullptr, "watcher");
    auto* other = new Probe(nullptr, "other");
    other->FreeNotification(&watcher);
    delete other;
    EXPECT_EQ(watcher.removed, std::vector<std::string>{"other"});
}
