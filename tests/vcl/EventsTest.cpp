/*
 * Exercises TNotifyEvent and TClosure: empty events, binding an object to a member function,
 * firing, copying, comparing, clearing by assigning nullptr, binding a base-class member to a
 * derived object, and closures that return results or take reference arguments.
 */
#include "vcl/Events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/TObject.h"

namespace {

// Records each call, so a test can see which object's member ran and with which sender.
class Listener : public TObject {
public:
    void Clicked(TObject* sender) { calls.push_back(sender); }
    void Other(TObject*) { ++others; }
    int Twice(int value) const { return 2 * value; }
    void Fill(std::string& out, int count) { out.assign(size_t(count), 'x'); }
    std::vector<TObject*> calls;
    int others = 0;
};

class DerivedListener : public Listener {};

}  // namespace

TEST(EventsTest, AnEmptyEventIsFalseAndFiringItDoesNothing)
{
    TNotifyEvent event;
    EXPECT_FALSE(event);
    EXPECT_TRUE(event.IsEmpty());
    event(nullptr);   // must not crash
    TClosure<int(int)> withResult;
    // An empty closure that has a result still answers when fired; for int it returns 0 here.
    EXPECT_EQ(withResult(21), 0);
}

TEST(EventsTest, FiringCallsTheBoundMemberOfTheBoundObject)
{
    Listener a, b;
    TNotifyEvent event(&a, &Listener::Clicked);
    ASSERT_TRUE(event);
    // The sender is b, but the member runs on a, the bound object, so b records nothing.
    event(&b);
    EXPECT_EQ(a.calls, std::vector<TObject*>{&b});
    EXPECT_TRUE(b.calls.empty());
}

TEST(EventsTest, CopiesCallTheSameTargetAndCompareEqual)
{
    Listener a;
    TNotifyEvent event(&a, &Listener::Clicked);
    TNotifyEvent copy = event;
    copy(nullptr);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_TRUE(copy == event);
    // Two events are equal only when both the object and the member match: a different member or a
    // different object makes them unequal.
    EXPECT_FALSE(TNotifyEvent(&a, &Listener::Other) == event);
    Listener b;
    EXPECT_FALSE(TNotifyEvent(&b, &Listener::Clicked) == event);
    event = nullptr;
    EXPECT_FALSE(event);
    EXPECT_TRUE(event == TNotifyEvent());
}

TEST(EventsTest, BindsABaseClassMethodToADerivedObject)
{
    DerivedListener d;
    TNotifyEvent event(&d, &Listener::Clicked);
    event(&d);
    EXPECT_EQ(d.calls, std::vector<TObject*>{&d});
    // GetInstance returns the object as the base-class pointer it was bound through.
    EXPECT_EQ(event.GetInstance(), static_cast<Listener*>(&d));
}

TEST(EventsTest, CarriesResultsReferencesAndConstMembers)
{
    Listener a;
    TClosure<int(int)> twice(&a, &Listener::Twice);
    EXPECT_EQ(twice(21), 42);
    TClosure<void(std::string&, int)> fill(&a, &Listener::Fill);
    std::string out;
    fill(out, 3);
    EXPECT_EQ(out, "xxx");
}

TEST(EventsTest, ANullObjectLeavesTheEventEmpty)
{
    Listener* none = nullptr;
    // A null object pointer paired with a member still gives an empty event, and firing that event
    // does nothing.
    TNotifyEvent event(none, &Listener::Clicked);
    EXPECT_FALSE(event);
    event(nullptr);
}
