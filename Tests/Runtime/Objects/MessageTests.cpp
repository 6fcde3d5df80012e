/*
 * Checks how messages are numbered and how they reach components. The registry tests pin the order
 * and IDs of the message table, and one of them rebuilds that table in a forked child. The
 * delivery tests build one game object per test, add components to it and send messages through
 * it. The receivers append text to the shared TestEventLog, so a test clears the log just before
 * it sends and compares the whole list afterwards. Other tests ask the message handler directly
 * whether a class, given by its runtime type index, takes a message.
 */
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

// IDs run in two groups, each sorted by name: the mask messages take 0 to 11 and the remaining
// ones 12 to 65.
TEST(MessageRegistry, MaskMessagesComeFirstInNameOrder)
{
    ASSERT_EQ(66u, GetMessageCount());
    EXPECT_EQ(12, GetMaskMessageCount());
    const char* const maskOrder[] = {"OnAnimatorIK",       "OnAnimatorMove",    "OnCollisionEnter",
                                     "OnCollisionEnter2D", "OnCollisionExit",   "OnCollisionExit2D",
                                     "OnCollisionStay",    "OnCollisionStay2D", "OnDidVelocityChange",
                                     "OnTransformChanged", "OnTriggerStay",     "OnWillRenderObject"};
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(maskOrder[i], GetMessageDescriptor(i)->name) << i;
    EXPECT_STREQ("ForceRecreateCollider", GetMessageDescriptor(12)->name);
    EXPECT_EQ(12, kForceRecreateCollider.messageID);
    // Starts at 13 because each name is compared with the one before it. At 12 the order restarts:
    // ForceRecreateCollider sorts before OnWillRenderObject, the last mask message, so the
    // comparison would fail there.
    for (int i = 13; i < 66; ++i)
    {
        EXPECT_EQ(0u, GetMessageDescriptor(i)->options & kUseComponentMessageMask);
        EXPECT_LT(strcmp(GetMessageDescriptor(i - 1)->name, GetMessageDescriptor(i)->name), 0) << i;
        EXPECT_EQ(i, GetMessageDescriptor(i)->messageID);
    }
    EXPECT_EQ(nullptr, GetMessageDescriptor(66));
}

namespace
{
// Three extra declarations of one name: one identical, one with other options, one with another
// parameter; numbering them again reports exactly the two conflicts. Names sort last.
void RegisterDuplicatesAndCheckTheReports()
{
    // Static storage keeps the descriptors alive after this function returns. Initialize writes
    // their IDs into them, so they must not be temporaries.
    static MessageDescriptor same, otherOptions, otherParameter;
    RegisterMessage(same, "ZzTestMessage", kSendToScripts, TypeOf<int>(), nullptr);
    static MessageDescriptor original;
    RegisterMessage(original, "ZzTestMessage", kSendToScripts, TypeOf<int>(), nullptr);
    {
        // Two identical declarations are no conflict, so this numbering must log nothing about the
        // name, yet each descriptor gets an ID of its own. The capture ends with this block and
        // cannot mix with the one below.
        ConsoleCapture quiet;
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        CHILD_CHECK(quiet.Count("ZzTestMessage") == 0);
        CHILD_CHECK(same.messageID != original.messageID);
    }

    // Added only after the quiet run, so that the reports counted below come from these two: one
    // differs from the first pair in its options, the other in its parameter, float instead of
    // int.
    RegisterMessage(otherOptions, "ZzTestMessage", kMessageOptionNone, TypeOf<int>(), nullptr);
    RegisterMessage(otherParameter, "ZzTestMessage", kSendToScripts, TypeOf<float>(), nullptr);
    ConsoleCapture log;
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    CHILD_CHECK(log.Count("There are conflicting options of the message: ZzTestMessage") == 1);
    CHILD_CHECK(log.Count("There are conflicting definitions of the message: ZzTestMessage. The parameter of one "
                          "message has to be the same across all definitions of that message.") == 1);
    // The built-in messages keep their IDs: the extra ones sort after all of them.
    CHILD_CHECK(kForceRecreateCollider.messageID == 12);
    // The built-in messages hold 0 to 65, so an extra one can start at 66 at the earliest.
    CHILD_CHECK(otherParameter.messageID >= 66);
    CHILD_CHECK(strcmp("ZzTestMessage", GetMessageDescriptor(static_cast<int>(GetMessageCount()) - 1)->name) == 0);
}
} // namespace

// A registration cannot be undone: the extra declarations live in a forked child only, and this
// process keeps the message list the engine built.
TEST(MessageRegistry, DuplicateDeclarationsKeepTheirOwnIDsAndReportConflicts)
{
    // The child reports through its exit code, because a failed gtest expectation in a forked
    // process would not reach the parent. Code 0 is given only after the function has returned.
    EXPECT_EXIT(
        {
            RegisterDuplicatesAndCheckTheReports();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(66u, GetMessageCount());
}

// Gives each test a fresh game object. The components a test adds are destroyed with it in
// TearDown, so a test must clean up only what it has taken off the object's list.
class MessageDelivery : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TestEventLog().clear();
        go = MakeGameObject("receiver", true);
    }
    void TearDown() override { DestroyGameObjectTree(go); }

    void Send(const MessageDescriptor& m, MessageData data = MessageData()) { go->SendMessage(m, data); }
    GameObject* go = nullptr;
};

// One message reaches three classes in the order in which their components were added. The
// inherited handler logs under its own component's name with the value 7, while the overriding
// class logs its own text and the base handler stays silent.
TEST_F(MessageDelivery, InheritedHandlersReachSubclassesAndOwnHandlersWin)
{
    AddComponent<RecordingComponent>(go, "base");
    AddComponent<InheritingComponent>(go, "inherits");
    AddComponent<OverridingComponent>(go, "overrides");
    // Drops whatever was logged while the components were added, so that only the message itself
    // is compared.
    TestEventLog().clear();
    Send(kOnTransformChanged, MessageData::FromInt(7));
    const std::vector<std::string> expected = {"base:tc:7", "inherits:tc:7", "overrides:override-tc"};
    EXPECT_EQ(expected, TestEventLog());
}

TEST_F(MessageDelivery, HandlerWithAWrongParameterTypeIsRefused)
{
    const MessageHandler& h = GetMessageHandler();
    const uint32_t wrong = TypeOf<WrongParameterComponent>()->runtimeTypeIndex;
    char expected[512];
    // The report names the class by its runtime type index, which is known only at run time, so
    // the expected line is formatted here. The handler takes float while the message carries int,
    // hence "float != int".
    snprintf(expected, sizeof expected,
             "The message: OnTransformChanged in the class with type index: %u uses a parameter type that is different "
             "from the message's "
             "parameter type: float != int.",
             wrong);
    EXPECT_NE(std::string::npos, BuildLogText().find(expected)) << BuildLogText();
    EXPECT_FALSE(h.HasMessageCallback(wrong, kOnTransformChanged.messageID));

    AddComponent<WrongParameterComponent>(go);
    TestEventLog().clear();
    Send(kOnTransformChanged, MessageData::FromInt(1));
    EXPECT_TRUE(TestEventLog().empty());
}

TEST_F(MessageDelivery, AClassCanBeSwitchedOffForOneMessageAndBackOnOnlyWhereItHandlesIt)
{
    MessageHandler& h = GetMessageHandler();
    AddComponent<RecordingComponent>(go, "base");
    const uint32_t recording = TypeOf<RecordingComponent>()->runtimeTypeIndex;
    const uint32_t wrong = TypeOf<WrongParameterComponent>()->runtimeTypeIndex;
    const uint32_t transform = TypeOf<Transform>()->runtimeTypeIndex;
    // The switch belongs to the class, not to one component, and sits in the shared handler.
    // Switching it on again below therefore also restores the state for the tests that follow.
    h.SetMessageEnabled(recording, kOnTransformChanged, false);
    EXPECT_FALSE(h.IsMessageEnabled(recording, kOnTransformChanged));
    TestEventLog().clear();
    Send(kOnTransformChanged, MessageData::FromInt(3));
    EXPECT_TRUE(TestEventLog().empty());
    // Other messages and classes are untouched.
    EXPECT_TRUE(h.HasMessageCallback(TypeOf<InheritingComponent>()->runtimeTypeIndex, kOnTransformChanged.messageID));
    EXPECT_TRUE(h.HasMessageCallback(recording, kOnLayersChanged.messageID));

    h.SetMessageEnabled(recording, kOnTransformChanged, true);
    Send(kOnTransformChanged, MessageData::FromInt(3));
    EXPECT_EQ(std::vector<std::string>{"base:tc:3"}, TestEventLog());
    // Switching on never enables a class without a (fitting) handler, nor anything out of range.
    h.SetMessageEnabled(wrong, kOnTransformChanged, true);
    h.SetMessageEnabled(transform, kOnTransformChanged, true);
    h.SetMessageEnabled(5000, kOnTransformChanged, true);
    EXPECT_FALSE(h.IsMessageEnabled(wrong, kOnTransformChanged));
    EXPECT_FALSE(h.IsMessageEnabled(transform, kOnTransformChanged));
    EXPECT_FALSE(h.IsMessageEnabled(5000, kOnTransformChanged));
}

// The game object remembers its answer for a message without scripts: every change of its list
// (added, appended raw, removed, edited raw) or of the handler's tables gives the new answer, asked
// twice each time.
TEST_F(MessageDelivery, WillHandleMessageFollowsListAndHandlerChanges)
{
    MessageHandler& h = GetMessageHandler();
    const uint32_t recording = TypeOf<RecordingComponent>()->runtimeTypeIndex;
    // The steps capture this variable by reference: the second one fills it, and the later ones
    // use it when they run.
    RecordingComponent* receiver = nullptr;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool handles;
    };
    // The steps build on each other and must run in this order. Each one changes the answer the
    // step before it left, so an answer remembered too long would show up at once.
    const Step steps[] = {
        {"transform only", [] {}, false},
        {"receiver added", [&] { receiver = AddComponent<RecordingComponent>(go, "r"); }, true},
        {"class switched off", [&] { h.SetMessageEnabled(recording, kOnTransformChanged, false); }, false},
        {"class switched on", [&] { h.SetMessageEnabled(recording, kOnTransformChanged, true); }, true},
        {"receiver removed", [&] { go->RemoveComponentAtIndex(static_cast<size_t>(go->GetComponentIndex(receiver))); },
         false},
        {"receiver appended raw", [&] { go->AppendComponentPair(receiver); }, true},
        {"receiver edited out raw", [&] { go->GetComponentContainerInternal().pop_back(); }, false},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(step.handles, go->WillHandleMessage(kOnTransformChanged)) << step.what;
        EXPECT_EQ(step.handles, go->WillHandleMessage(kOnTransformChanged)) << step.what << ", asked again";
    }
    // The last step took the receiver off the list without destroying it, so TearDown can no
    // longer reach it. Its pointer to the game object is cleared first, then it is destroyed by
    // hand.
    receiver->SetGameObjectInternal(nullptr);
    DestroySingleObject(receiver);
}

// A class without a handler, a negative message ID and a type index as high as 5000 are all
// answered with false.
TEST_F(MessageDelivery, ClassesWithoutHandlersReceiveNothing)
{
    const MessageHandler& h = GetMessageHandler();
    EXPECT_FALSE(h.HasMessageCallback(TypeOf<Transform>()->runtimeTypeIndex, kOnTransformChanged.messageID));
    EXPECT_FALSE(h.HasMessageCallback(TypeOf<Transform>()->runtimeTypeIndex, -1));
    EXPECT_FALSE(h.HasMessageCallback(5000, kOnTransformChanged.messageID));
    EXPECT_FALSE(go->WillHandleMessage(kOnTransformChanged));
}

// Two questions are asked in turn: the class table says whether the message is meant for scripts
// at all, then the component says whether its script has the method.
TEST_F(MessageDelivery, ScriptCallbacksTakeEveryScriptMessageAndAskTheScript)
{
    const MessageHandler& h = GetMessageHandler();
    const uint32_t scripted = TypeOf<ScriptedComponent>()->runtimeTypeIndex;
    EXPECT_TRUE(h.HasMessageCallback(scripted, kOnApplicationPause.messageID)); // option 1
    EXPECT_FALSE(h.HasMessageCallback(scripted, kOnDidAddComponent.messageID)); // option 0
    auto* s = AddComponent<ScriptedComponent>(go);
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationPause)); // the script lacks the method
    // Neither the component list nor the handler changes here, yet the answer must turn to true.
    // For scripted components it therefore has to be asked anew and cannot be remembered.
    s->scriptHasMethod = true;
    EXPECT_TRUE(go->WillHandleMessage(kOnApplicationPause));
    TestEventLog().clear();
    Send(kOnApplicationPause, MessageData::FromBool(true));
    const std::vector<std::string> expected = {"script:OnApplicationPause"};
    EXPECT_EQ(expected, TestEventLog());
}

// InvokeMessage goes straight to one component and passes by the game object's list, so the second
// component of the same class logs nothing.
TEST_F(MessageDelivery, InvokeMessageReachesOnlyTheOneComponent)
{
    auto* a = AddComponent<RecordingComponent>(go, "a");
    AddComponent<RecordingComponent>(go, "b");
    TestEventLog().clear();
    MessageData d = MessageData::FromInt(3);
    a->InvokeMessage(kOnTransformChanged, d);
    const std::vector<std::string> expected = {"a:tc:3"};
    EXPECT_EQ(expected, TestEventLog());
}
