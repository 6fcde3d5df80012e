#include "Classes/Shell/PluginMessages.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/String.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Objects by name without a scene: the "game objects" are addresses never dereferenced.
struct FakeReceiver : PluginMessageQueue::Receiver
{
    std::vector<std::string> objects;
    std::vector<std::string> methodsWithReceiver;
    std::vector<std::string> delivered;
    // Strong handles keep the delivered values from the collector (native memory is not scanned).
    std::vector<int64_t> handles;
    ~FakeReceiver() { ClearArguments(); }
    size_t ArgumentCount() const { return handles.size(); }
    ScriptingObjectPtr Argument(size_t i) const
    {
        return handles[i] != 0 ? ScriptingGCHandleGetTarget(handles[i]) : nullptr;
    }
    void ClearArguments()
    {
        for (int64_t h : handles)
            if (h != 0)
                ScriptingGCHandleFree(h);
        handles.clear();
    }
    PluginMessageQueue* queueDuringDelivery = nullptr;
    alignas(16) char slots[8 * 16] = {};

    GameObject* FindGameObject(const char* name) override
    {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == name)
                return reinterpret_cast<GameObject*>(&slots[i * 16]);
        return nullptr;
    }
    bool Deliver(GameObject& target, const char* method, ScriptingObjectPtr argument) override
    {
        const size_t index = size_t(reinterpret_cast<char*>(&target) - slots) / 16;
        bool has = false;
        for (const std::string& m : methodsWithReceiver)
            has = has || m == method;
        if (has)
        {
            delivered.push_back(objects[index] + "." + method);
            handles.push_back(argument != nullptr ? ScriptingGCHandleNew(argument, kScriptingGCHandleStrong) : 0);
        }
        // A script that calls a plug-in which queues again: delivered in the same pass.
        if (queueDuringDelivery != nullptr)
        {
            PluginMessageQueue* q = queueDuringDelivery;
            queueDuringDelivery = nullptr;
            q->Queue("Player", "OnEcho", nullptr);
        }
        return has;
    }
};

std::string ManagedText(ScriptingObjectPtr o)
{
    return std::string(ScriptingStringObjectToCoreString(static_cast<ScriptingStringPtr>(o)).c_str());
}

TEST(PluginMessages, DeliveredInOrderByObjectNameAndReportedWhenMissing)
{
    PluginMessageQueue queue;
    FakeReceiver receiver;
    receiver.objects = {"Player", "Hud"};
    receiver.methodsWithReceiver = {"OnScore", "OnEcho"};
    PluginMessageArgument score;
    score.type = 2;
    score.intValue = 42;
    queue.Queue("Player", "OnScore", &score);
    queue.Queue("Ghost", "OnScore", nullptr);
    queue.Queue("Hud", "NoSuchMethod", nullptr);
    queue.Queue(nullptr, nullptr, nullptr);
    receiver.queueDuringDelivery = &queue;
    ConsoleCapture console;
    queue.Deliver(&receiver);
    ASSERT_EQ(receiver.delivered.size(), 2u);
    EXPECT_EQ(receiver.delivered[0], "Player.OnScore");
    EXPECT_EQ(receiver.delivered[1], "Player.OnEcho"); // queued during the pass, delivered in it
    EXPECT_EQ(qv::Unbox<int32_t>(qv::Ref<System::Object>(receiver.Argument(0))), 42);
    EXPECT_EQ(receiver.Argument(1), nullptr);
    EXPECT_TRUE(console.Contains("SendMessage: object Ghost not found!\n"));
    EXPECT_TRUE(console.Contains("SendMessage: object Hud does not have receiver for function NoSuchMethod!\n"));
    EXPECT_TRUE(console.Contains("SendMessage: object  not found!\n"));
    EXPECT_EQ(queue.GetCount(), 0u);

    console.Clear();
    queue.Deliver(&receiver);
    EXPECT_EQ(receiver.delivered.size(), 2u);
    EXPECT_EQ(console.Text(), "");
}

TEST(PluginMessages, ArgumentsConvertToManagedValues)
{
    PluginMessageArgument elements[3];
    elements[0].type = 2;
    elements[0].intValue = -7;
    elements[1].type = 3;
    elements[1].floatValue = 2.5f;
    char text[] = "h\xC3\xA9llo";
    elements[2].type = 4;
    elements[2].string = text;
    elements[2].stringLength = sizeof(text) - 1;
    PluginMessageArgument array;
    array.type = 5;
    array.elementCount = 3;
    array.elements = elements;

    PluginMessageQueue queue;
    FakeReceiver receiver;
    receiver.objects = {"Target"};
    receiver.methodsWithReceiver = {"Take"};
    queue.Queue("Target", "Take", &array); // the queue keeps its own copy
    elements[0].intValue = 0;
    queue.Deliver(&receiver);
    ASSERT_EQ(receiver.ArgumentCount(), 1u);
    ScriptingArrayPtr managed = reinterpret_cast<ScriptingArrayPtr>(receiver.Argument(0));
    ASSERT_EQ(GetScriptingArrayLength(managed), 3);
    EXPECT_EQ(qv::Unbox<int32_t>(qv::Ref<System::Object>(GetScriptingArrayElementRef(managed, 0))), -7);
    EXPECT_EQ(qv::Unbox<float>(qv::Ref<System::Object>(GetScriptingArrayElementRef(managed, 1))), 2.5f);
    EXPECT_EQ(ManagedText(GetScriptingArrayElementRef(managed, 2)), "h\xC3\xA9llo");

    PluginMessageArgument none;
    none.type = 9;
    EXPECT_EQ(ConvertPluginMessageArgument(none), nullptr);
    PluginMessageArgument nullString;
    nullString.type = 4;
    EXPECT_EQ(ManagedText(ConvertPluginMessageArgument(nullString)), "");
    // A count without elements, or a negative count, is an empty array.
    PluginMessageArgument broken;
    broken.type = 5;
    broken.elementCount = -4;
    EXPECT_EQ(GetScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(ConvertPluginMessageArgument(broken))), 0);
}

TEST(PluginMessages, ArraysNestedElevenDeepArriveWithNullAtTheEleventhLevel)
{
    PluginMessageArgument levels[11];
    for (int i = 0; i < 11; ++i)
    {
        levels[i].type = 5;
        levels[i].elementCount = i < 10 ? 1 : 0;
        levels[i].elements = i < 10 ? &levels[i + 1] : nullptr;
    }
    // A cyclic argument from a broken plug-in ends at the limit as well.
    PluginMessageArgument cycle;
    cycle.type = 5;
    cycle.elementCount = 1;
    cycle.elements = &cycle;

    PluginMessageQueue queue;
    FakeReceiver receiver;
    receiver.objects = {"Deep"};
    receiver.methodsWithReceiver = {"Take"};
    queue.Queue("Deep", "Take", &levels[0]);
    queue.Queue("Deep", "Take", &cycle);
    queue.Deliver(&receiver);
    ASSERT_EQ(receiver.ArgumentCount(), 2u);
    for (size_t i = 0; i < receiver.ArgumentCount(); ++i)
    {
        ScriptingObjectPtr level = receiver.Argument(i);
        for (int depth = 1; depth <= 10; ++depth)
        {
            ASSERT_NE(level, nullptr) << depth;
            ScriptingArrayPtr a = reinterpret_cast<ScriptingArrayPtr>(level);
            ASSERT_EQ(GetScriptingArrayLength(a), 1) << depth;
            level = GetScriptingArrayElementRef(a, 0);
        }
        EXPECT_EQ(level, nullptr);
    }
}

// Producers on other threads while the main thread delivers: nothing lost, nothing twice.
TEST(PluginMessages, StressProducersOnOtherThreads)
{
    PluginMessageQueue queue;
    FakeReceiver receiver;
    receiver.objects = {"Sink"};
    receiver.methodsWithReceiver = {"M"};
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back(
            [&]
            {
                while (!go.load())
                {
                }
                for (int i = 0; i < 2000; ++i)
                    TarvoSendMessage("Sink", "M", "payload");
            });
    // TarvoSendMessage queues on the process-wide queue: deliver that one too.
    PluginMessageQueue& global = GetPluginMessageQueue();
    go.store(true);
    size_t delivered = 0;
    while (delivered < 6000)
    {
        receiver.delivered.clear();
        receiver.ClearArguments();
        global.Deliver(&receiver);
        delivered += receiver.delivered.size();
        queue.Deliver(&receiver);
    }
    for (std::thread& t : producers)
        t.join();
    global.Deliver(&receiver);
    EXPECT_EQ(delivered, 6000u);
    EXPECT_EQ(global.GetCount(), 0u);
}

TEST(PluginMessages, TheSceneReceiverFindsGameObjectsByName)
{
    GameObject* go = MakeGameObject("PluginTarget", true);
    PluginMessageQueue queue;
    queue.Queue("PluginTarget", "OnNothing", nullptr);
    queue.Queue("NoSuchObject", "OnNothing", nullptr);
    ConsoleCapture console;
    queue.Deliver();
    EXPECT_TRUE(console.Contains("SendMessage: object PluginTarget does not have receiver for function OnNothing!"));
    EXPECT_TRUE(console.Contains("SendMessage: object NoSuchObject not found!"));
    DestroyGameObjectTree(go);
}
} // namespace
