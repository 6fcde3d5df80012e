// Subscription lists under threads: adds and removes from several attached threads while another
// raises; no subscription is lost and every raise sees a whole list.
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Runtime.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/RaiseWhileSubscribing.h"
#include "Tests/Game/VisualScripting/Graphs/KitGraph.graph.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <atomic>
#include <thread>
#include <vector>

namespace GameTest
{
namespace
{
using EventStressTest = GameFixture;

TEST_F(EventStressTest, ConcurrentAddsAndRemovesLoseNoSubscription)
{
    constexpr int kThreads = 4;
    constexpr int kAdds = 120;
    constexpr int kRemoves = 40;
    constexpr int kRaises = 100;
    qv::Ref<SignalEvent> source = Add<SignalEvent>(Make("Source"));
    // The source outlives the threads through this test's stack; the workers get its address.
    SignalEvent* shared = source.get();
    // Raises meanwhile: each one runs some whole list.
    Listener::s_Counted = 0;
    RaiseWhileSubscribing(
        kThreads, kRaises,
        [shared]
        {
            qv::Ref<Listener> listener = qv::New<Listener>();
            qv::Ref<SignalEvent::Handler> handler =
                qv::MakeDelegate<SignalEvent::Handler, &Listener::Count>(listener.get());
            for (int i = 0; i < kAdds; ++i)
                shared->add_OnSignal(handler);
            for (int i = 0; i < kRemoves; ++i)
                shared->remove_OnSignal(qv::MakeDelegate<SignalEvent::Handler, &Listener::Count>(listener.get()));
        },
        [&source] { source->Signal(); });
    EXPECT_EQ(source->SignalHandlerCount(), kThreads * (kAdds - kRemoves));
    Listener::s_Counted = 0;
    source->Signal();
    EXPECT_EQ(Listener::s_Counted.load(), kThreads * (kAdds - kRemoves));
}
TEST_F(EventStressTest, AGraphsExposedEventLosesNoSubscriptionUnderThreads)
{
    constexpr int kThreads = 4;
    constexpr int kAdds = 100;
    constexpr int kRemoves = 30;
    using Handler = Game::KitGraph::GraphEventHandler;
    qv::Ref<Game::KitGraph> graph = qv::New<Game::KitGraph>();
    Game::KitGraph* shared = graph.get();
    constexpr int kRaises = 100;
    static std::atomic<int64_t> s_Raised;
    // The exposed input raises the event meanwhile, on this thread.
    RaiseWhileSubscribing(
        kThreads, kRaises,
        [shared]
        {
            qv::Ref<Handler> handler = qv::MakeDelegateFromLambda<Handler>(
                [](qv::Ref<System::Object>, qv::Ref<Game::KitGraph::GraphEventArgs>) { ++s_Raised; });
            for (int i = 0; i < kAdds; ++i)
                shared->add_Opened(handler);
            for (int i = 0; i < kRemoves; ++i)
                shared->remove_Opened(handler);
        },
        [&graph]
        {
            graph->Open();
            Calls().clear();
        });
    s_Raised = 0;
    graph->Open();
    EXPECT_EQ(s_Raised.load(), kThreads * (kAdds - kRemoves));
}
} // namespace
} // namespace GameTest
