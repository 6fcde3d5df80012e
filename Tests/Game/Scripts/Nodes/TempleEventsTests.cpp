// The Temple relays: the crossbow's shot reaches the graphs with the crossbow's own arguments (its
// target, null when none was in line) and the relay as the sender, every subscriber in turn, even
// with the relay disabled; a slider's move reaches them with
// fresh empty arguments; without listeners nothing is raised; without the puzzle item each relay
// reports once and never fires.
#include "Game/Scripts/Nodes/TempleCrossbowFiredEvent.h"
#include "Game/Scripts/Nodes/TempleSliderMovedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace GameTest::TempleEventsSuite
{
// Fires the puzzle items by hand and records what listeners on the two relay components receive. A
// test puts the item and its relay on one object, calls the relay's Start, adds listeners that
// append to `heard`, then triggers ReportShot on the crossbow or OnSlidOverPoint on the slider.
// The item has to be there before Start, since a relay that starts without one reports it and
// stays silent even if an item is added later. Entries stand in the order of the calls, and
// senders and arguments are compared by identity.
class TempleEventsTest : public PuzzleFixture
{
  protected:
    // Sender and arguments are held as plain object pointers, so crossbow and slider events fit
    // the same record. The target is null both for a shot with nothing in line and for a slider
    // move, which carries none.
    struct Heard
    {
        System::Object* sender;
        System::Object* args;
        TarvoEngine::GameObject* target;
    };
    std::vector<Heard> heard;
};

TEST_F(TempleEventsTest, AShotReachesTheGraphsWithTheCrossbowsArgumentsAndTheRelayAsSender)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Crossbow");
    qv::Ref<Game::PuzzleItemCrossbow> crossbow = Add<Game::PuzzleItemCrossbow>(go);
    qv::Ref<Game::TempleCrossbowFiredEvent> relay = Add<Game::TempleCrossbowFiredEvent>(go);
    // Created before Start so that an assertion failing there is collected; an empty list
    // afterwards shows that the relay found its crossbow.
    FailedAsserts asserts;
    relay->Start();
    EXPECT_TRUE(asserts.empty());
    // Must neither fail for want of listeners nor be kept for later ones: the size check below
    // expects two entries, not three.
    crossbow->ReportShot(nullptr); // nobody listens yet
    System::Object* fromCrossbow = nullptr;
    // A second listener directly on the crossbow gives the reference for the identity check. Each
    // shot overwrites the pointer, so at the end it holds the arguments of the second shot and is
    // compared with heard[1].
    crossbow->add_Fired(qv::MakeDelegateFromLambda<Game::TempleCrossbowFiredEventHandler>(
        [&](qv::Ref<System::Object>, qv::Ref<Game::TempleCrossbowFiredEventArgs> a) { fromCrossbow = a.get(); }));
    relay->add_Fired(qv::MakeDelegateFromLambda<Game::TempleCrossbowFiredEventHandler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<Game::TempleCrossbowFiredEventArgs> a) {
            heard.push_back({sender.get(), a.get(), a->get_target().get()});
        }));
    qv::Ref<TarvoEngine::GameObject> bell = Make("Bell");
    crossbow->ReportShot(nullptr);
    crossbow->ReportShot(bell);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].target, nullptr) << "no target in line";
    EXPECT_EQ(heard[1].target, bell.get());
    for (const Heard& h : heard)
        EXPECT_EQ(h.sender, relay.get()) << "the relay, not the crossbow";
    EXPECT_EQ(heard[1].args, fromCrossbow) << "the crossbow's own arguments, passed through";
}

// The crossbow relay's subscribers, by case: every one hears each shot once, in subscription order,
// with the one arguments object the crossbow passed and the relay as sender; a disabled relay (it has
// no disable of its own) relays all the same.
TEST_F(TempleEventsTest, EveryCrossbowRelaySubscriberHearsTheCrossbowsArgumentsInOrder)
{
    const struct
    {
        const char* what;
        int subscribers;
        bool disabled;
    } cases[] = {{"one", 1, false}, {"two", 2, false}, {"disabled", 2, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // `heard` belongs to the fixture and outlives the loop pass, unlike `order`, so it has to
        // be emptied for the size check of each case.
        heard.clear();
        // New objects for each case: the listeners refer to this pass's `order`, which is gone in
        // the next one, so an earlier crossbow must not be fired again.
        qv::Ref<TarvoEngine::GameObject> go = Make("Crossbow");
        qv::Ref<Game::PuzzleItemCrossbow> crossbow = Add<Game::PuzzleItemCrossbow>(go);
        qv::Ref<Game::TempleCrossbowFiredEvent> relay = Add<Game::TempleCrossbowFiredEvent>(go);
        relay->Start();
        std::vector<int> order;
        // n is captured by copy and the rest by reference, so each listener records its own
        // number. With two subscribers one shot gives order {0, 1}; captured by reference, n would
        // no longer be valid once the loop had ended.
        for (int n = 0; n < c.subscribers; ++n)
            relay->add_Fired(qv::MakeDelegateFromLambda<Game::TempleCrossbowFiredEventHandler>(
                [&, n](qv::Ref<System::Object> sender, qv::Ref<Game::TempleCrossbowFiredEventArgs> a)
                {
                    order.push_back(n);
                    heard.push_back({sender.get(), a.get(), a->get_target().get()});
                }));
        // Disabled after Start, when the relay is already subscribed to the crossbow, so this
        // shows that disabling does not undo the subscription.
        if (c.disabled)
            relay->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> eye = Make("Eye");
        crossbow->ReportShot(eye);
        // Stops the test before the loop indexes past the end. The listeners add to `order` and
        // `heard` together, so one size check covers both.
        ASSERT_EQ(heard.size(), size_t(c.subscribers));
        for (int n = 0; n < c.subscribers; ++n)
        {
            EXPECT_EQ(order[n], n);
            EXPECT_EQ(heard[n].sender, relay.get());
            EXPECT_EQ(heard[n].args, heard[0].args) << "one arguments object";
            EXPECT_EQ(heard[n].target, eye.get());
        }
    }
}

TEST_F(TempleEventsTest, ASlidersMoveReachesTheGraphsWithFreshEmptyArguments)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Temple Slider");
    qv::Ref<Game::PuzzleItemPathSlider> slider = Add<Game::PuzzleItemPathSlider>(go);
    qv::Ref<Game::TempleSliderMovedEvent> relay = Add<Game::TempleSliderMovedEvent>(go);
    FailedAsserts asserts;
    relay->Start();
    EXPECT_TRUE(asserts.empty());
    qv::Ref<Game::PathPoint> point = Add<Game::PathPoint>(Make("Notch"));
    slider->OnSlidOverPoint(point); // nobody listens yet
    relay->add_Moved(qv::MakeDelegateFromLambda<Game::TempleSliderMovedEvent::Handler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> a) {
            heard.push_back({sender.get(), a.get(), nullptr});
        }));
    // The same point twice still counts as two moves; the relay does not filter out a repeat.
    slider->OnSlidOverPoint(point);
    slider->OnSlidOverPoint(point);
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard)
    {
        EXPECT_EQ(h.sender, relay.get());
        // An assertion rather than an expectation, because the next line reads the class through
        // this pointer.
        ASSERT_NE(h.args, nullptr);
        // The exact class name is compared, so a class derived from EventArgs would fail here.
        EXPECT_STREQ(h.args->GetClass()->name, "EventArgs") << "empty arguments, not the slider's";
    }
    // One shared empty instance passed on every move would make these two pointers equal.
    EXPECT_NE(heard[0].args, heard[1].args) << "new arguments each move";
}

TEST_F(TempleEventsTest, WithoutItsPuzzleItemARelayReportsOnceAndNeverFires)
{
    // The relays have different types and handlers, so each case wraps its own set-up in a
    // function. The listeners append a blank record, since whether they were called at all is what
    // counts.
    const struct
    {
        const char* what;
        std::function<void(qv::Ref<TarvoEngine::GameObject>)> start;
    } cases[] = {
        {"crossbow",
         [&](qv::Ref<TarvoEngine::GameObject> go)
         {
             qv::Ref<Game::TempleCrossbowFiredEvent> relay = Add<Game::TempleCrossbowFiredEvent>(go);
             relay->Start();
             relay->add_Fired(qv::MakeDelegateFromLambda<Game::TempleCrossbowFiredEventHandler>(
                 [&](qv::Ref<System::Object>, qv::Ref<Game::TempleCrossbowFiredEventArgs>) { heard.push_back({}); }));
         }},
        {"slider",
         [&](qv::Ref<TarvoEngine::GameObject> go)
         {
             qv::Ref<Game::TempleSliderMovedEvent> relay = Add<Game::TempleSliderMovedEvent>(go);
             relay->Start();
             relay->add_Moved(qv::MakeDelegateFromLambda<Game::TempleSliderMovedEvent::Handler>(
                 [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { heard.push_back({}); }));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared so that the last line read below was logged in this case and not by the relay of
        // the case before.
        LogLines().clear();
        // Declared inside the loop, so the count of exactly one is for this relay's Start alone.
        FailedAsserts asserts;
        qv::Ref<TarvoEngine::GameObject> go = Make("Bare Relay");
        c.start(go);
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Bare Relay"), std::string::npos) << asserts[0];
        ASSERT_FALSE(LogLines().empty());
        EXPECT_EQ(LogLines().back()[0], '2') << "a warning on the player's log too";
        // An item added afterwards is never heard.
        Add<Game::PuzzleItemCrossbow>(go)->ReportShot(nullptr);
        // Both kinds of item are added and fired in each case, so either relay meets the kind it
        // was missing.
        Add<Game::PuzzleItemPathSlider>(go)->OnSlidOverPoint(Add<Game::PathPoint>(Make("Late Notch")));
        // `heard` is not cleared between the cases: it has to stay empty through both.
        EXPECT_TRUE(heard.empty());
    }
}
} // namespace GameTest::TempleEventsSuite
