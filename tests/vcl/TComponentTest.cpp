/*
 * Tests component ownership and notification. An owner keeps a list of the components it owns and
 * deletes them when it is deleted, and a component deleted early leaves that list.
 * FreeNotification links two components so that whichever one survives hears of the other's
 * removal. Logged writes its destructor runs and opRemove notices to a shared log that LogScope
 * installs for a single test.
 */
#include "vcl/TComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Null outside a LogScope, so Logged objects destroyed after the scope ends record nothing.
std::vector<std::wstring>* g_log = nullptr;

class Logged : public TComponent {
public:
    Logged(TComponent* owner, const wchar_t* name) : TComponent(owner) { SetName(name); }
    ~Logged() override
    {
        if (g_log)
            g_log->push_back(L"~" + GetName() + (GetComponentState().Contains(csDestroying) ? L"*" : L""));
    }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (g_log && operation == opRemove)
            g_log->push_back(GetName() + L" told of " + component->GetName());
    }
};

struct LogScope {
    std::vector<std::wstring> log;
    LogScope() { g_log = &log; }
    ~LogScope() { g_log = nullptr; }
};

}  // namespace

TEST(TComponentTest, TheOwnerDestroysWhatItOwnsLastFirstAndMarksThemDestroying)
{
    LogScope scope;
    auto* owner = new Logged(nullptr, L"form");
    new Logged(owner, L"a");
    new Logged(owner, L"b");
    ASSERT_EQ(owner->GetComponentCount(), 2);
    EXPECT_EQ(owner->GetComponent(0)->GetName(), L"a");
    EXPECT_EQ(owner->GetComponent(1)->GetOwner(), owner);
    delete owner;
    // The owner's own destructor body logs first. The owned components follow, last inserted
    // first, each already marked destroying, and no opRemove entries appear.
    EXPECT_EQ(scope.log, (std::vector<std::wstring>{L"~form", L"~b*", L"~a*"}));
}

TEST(TComponentTest, AComponentDeletedEarlyLeavesItsOwnersList)
{
    LogScope scope;
    Logged owner(nullptr, L"form");
    auto* a = new Logged(&owner, L"a");
    auto* b = new Logged(&owner, L"b");
    delete a;
    ASSERT_EQ(owner.GetComponentCount(), 1);
    EXPECT_EQ(owner.GetComponent(0), b);
    // Deleting a tells its sibling b before its owner form.
    EXPECT_EQ(scope.log, (std::vector<std::wstring>{L"~a", L"b told of a", L"form told of a"}));
}

TEST(TComponentTest, InsertComponentMovesItFromItsOldOwner)
{
    TComponent first(nullptr), second(nullptr);
    auto* c = new TComponent(&first);
    second.InsertComponent(c);
    EXPECT_EQ(first.GetComponentCount(), 0);
    EXPECT_EQ(second.GetComponentCount(), 1);
    EXPECT_EQ(c->GetOwner(), &second);
    second.RemoveComponent(c);
    EXPECT_EQ(c->GetOwner(), nullptr);
    delete c;   // no owner: nothing else frees it
}

TEST(TComponentTest, AFreeNotificationTellsTheOtherComponentWhenOneGoes)
{
    LogScope scope;
    Logged watcher(nullptr, L"watcher");
    auto* image = new Logged(nullptr, L"image");
    image->FreeNotification(&watcher);
    delete image;
    EXPECT_EQ(scope.log, (std::vector<std::wstring>{L"~image", L"watcher told of image"}));
    // Either side may go first: the one left behind is told and keeps no dangling entry.
    scope.log.clear();
    auto* watcher2 = new Logged(nullptr, L"watcher2");
    auto* image2 = new Logged(nullptr, L"image2");
    image2->FreeNotification(watcher2);
    // Deleting the watcher first tells image2 and drops the link, so deleting image2 afterwards
    // logs only its destructor.
    delete watcher2;
    delete image2;
    EXPECT_EQ(scope.log, (std::vector<std::wstring>{L"~watcher2", L"image2 told of watcher2", L"~image2"}));
}

TEST(TComponentTest, DesigningPassesToComponentsInsertedLater)
{
    TComponent owner(nullptr);
    owner.SetComponentState(TComponentState{csDesigning});
    auto* c = new TComponent(&owner);
    // csDesigning is copied to c when the owner inserts it; csLoading is not.
    EXPECT_TRUE(c->GetComponentState().Contains(csDesigning));
    EXPECT_FALSE(c->GetComponentState().Contains(csLoading));
}
