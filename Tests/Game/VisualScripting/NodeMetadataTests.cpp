// The metadata records: MetaDefaultValue's construction from numbers and the records' defaults; the
// designer names, menu paths and socket names the start, delay, condition, flow and setter nodes
// carry.
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Events/NetworkEvents.h"
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"
#include "Game/VisualScripting/Nodes/FlowNodes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace GameTest
{
namespace
{
using TarvoEngine::TypeObjectOf;

// Copies the list into a new managed array of the same length, keeping the order, because
// MetaDefaultValue takes its numbers as such an array.
qv::Ref<qv::Array<float>> Numbers(std::initializer_list<float> values)
{
    qv::Ref<qv::Array<float>> a = qv::Array<float>::New(int32_t(values.size()));
    int32_t i = 0;
    for (float v : values)
        a->Data()[i++] = v;
    return a;
}

// The value's class and components as text ("Color 1 1 1 1"), "none" without one.
template <class V> std::string Components(const V& v, const char* name)
{
    // Reads the value's memory as a row of floats, so V has to consist of floats only, without
    // padding or other members. The count comes from the size: a 16-byte Rect gives four numbers.
    const float* f = reinterpret_cast<const float*>(&v);
    std::string text = name;
    // The cast to int cuts off any fraction, so the cases use whole numbers; 1.5 and 1 would read
    // the same.
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        text += " " + std::to_string(int(f[i]));
    return text;
}
// Turns the boxed value into text so that one string comparison checks both its class and its
// components. Each branch compares the exact class before unboxing, which keeps Unbox from being
// asked for a type the box does not hold.
std::string Describe(qv::Ref<System::Object> value)
{
    // This test has to come first, since the branches below call GetClass on the value. The
    // refused rows of the table rely on the "none" it returns.
    if (value.IsNull())
        return "none";
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Rect>())
        return Components(qv::Unbox<TarvoEngine::Rect>(value), "Rect");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Color>())
        return Components(qv::Unbox<TarvoEngine::Color>(value), "Color");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector2>())
        return Components(qv::Unbox<TarvoEngine::Vector2>(value), "Vector2");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector3>())
        return Components(qv::Unbox<TarvoEngine::Vector3>(value), "Vector3");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector4>())
        return Components(qv::Unbox<TarvoEngine::Vector4>(value), "Vector4");
    // A value of some other class is named by that class alone, so a failed comparison tells which
    // type turned up instead.
    return value->GetClass()->name;
}

using MetadataTest = GameFixture;

// Builds one record per row from a type and a list of numbers, then checks either the boxed value
// with a silent log, or no value with exactly one logged error. The last part covers the two
// constructor calls that do not fit the table.
TEST_F(MetadataTest, ADefaultValueIsBuiltFromATypeAndFittingNumbersOrLogsOneError)
{
    // The accepted rows show how short lists are filled up: a Color of three numbers gets alpha 1,
    // a Vector3 of two gets z 0, and a Vector4 of two or three gets zeros. A count that does not
    // fit is refused whole, not cut or padded: three numbers for a Vector2, three for a Rect, two
    // for a Color, one for a Vector3. A GameObject is refused although two numbers would suit
    // other types.
    struct Case
    {
        // A function rather than a type object, called when the loop reaches the row.
        qv::Ref<System::Type> (*type)();
        // An initializer_list does not own its numbers. They stay alive here because the rows are
        // brace-initialised directly in the local array; a row built elsewhere and returned by a
        // function would be left with a dangling list.
        std::initializer_list<float> numbers;
        // Null marks a refused row, for which the loop expects no value and one error line.
        const char* expected;
    } cases[] = {
        {&TypeObjectOf<TarvoEngine::Rect>, {1, 2, 3, 4}, "Rect 1 2 3 4"},
        {&TypeObjectOf<TarvoEngine::Color>, {1, 1, 1}, "Color 1 1 1 1"},
        {&TypeObjectOf<TarvoEngine::Color>, {0, 1, 0, 0}, "Color 0 1 0 0"},
        {&TypeObjectOf<TarvoEngine::Vector2>, {2, 2}, "Vector2 2 2"},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1, 2}, "Vector3 1 2 0"},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1, 2, 3}, "Vector3 1 2 3"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2}, "Vector4 1 2 0 0"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2, 3}, "Vector4 1 2 3 0"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2, 3, 4}, "Vector4 1 2 3 4"},
        {&TypeObjectOf<TarvoEngine::Vector2>, {1, 2, 3}, nullptr},
        {&TypeObjectOf<TarvoEngine::Rect>, {0, 0, 1}, nullptr},
        {&TypeObjectOf<TarvoEngine::Color>, {1, 1}, nullptr},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1}, nullptr},
        {&TypeObjectOf<TarvoEngine::GameObject>, {1, 2}, nullptr},
    };
    for (const Case& c : cases)
    {
        qv::Ref<System::Type> type = c.type();
        // Several rows share a type and differ only in how many numbers they have, so the trace
        // names both, and a failure points to a single row.
        SCOPED_TRACE(type->ToString()->ToUtf8() + " " + std::to_string(c.numbers.size()));
        // The log is shared by the rows, so it is emptied before each construction. Otherwise the
        // error of one refused row would be counted again in the next.
        LogLines().clear();
        // The constructor does the conversion and the logging. A refusal raises no exception, so
        // the record exists either way and can be asked for its value.
        qv::Ref<Game::MetaDefaultValue> record = qv::New<Game::MetaDefaultValue>(type, Numbers(c.numbers));
        if (c.expected != nullptr)
        {
            EXPECT_EQ(Describe(record->get_Value()), c.expected);
            EXPECT_TRUE(LogLines().empty());
            continue;
        }
        EXPECT_EQ(Describe(record->get_Value()), "none");
        // ASSERT rather than EXPECT, because the next statement reads element 0. A failure here
        // leaves the whole test, so the remaining rows and the checks after the loop do not run.
        ASSERT_EQ(LogLines().size(), 1u);
        const std::string& line = LogLines()[0];
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(line.rfind("0 ", 0), 0u) << line; // an error
        EXPECT_NE(line.find(type->ToString()->ToUtf8()), std::string::npos) << line;
        // The leading space ties the match to the whole number: " 3 numbers" is not found in "13
        // numbers".
        EXPECT_NE(line.find(" " + std::to_string(c.numbers.size()) + " numbers"), std::string::npos) << line;
    }
    // Given as it is; without numbers, NullReferenceException.
    qv::Ref<System::Object> boxed = qv::BoxOf(int32_t{-1});
    // The one-argument form does no conversion, so it accepts an int box even though the table
    // builds no value of that type from numbers.
    EXPECT_EQ(qv::New<Game::MetaDefaultValue>(boxed)->get_Value(), boxed);
    // Unlike a list that does not fit, a null list raises instead of logging. Catch hands the
    // exception back as an object, and a null reference would mean that nothing was raised.
    qv::Ref<System::Exception> failure =
        qv::Catch([] { qv::New<Game::MetaDefaultValue>(TypeObjectOf<TarvoEngine::Rect>(), nullptr); });
    // Ends the test if nothing was raised, since the next statement goes through the reference to
    // read the class.
    ASSERT_FALSE(failure.IsNull());
    EXPECT_STREQ(failure->GetClass()->name, "NullReferenceException");
}

TEST_F(MetadataTest, RecordsKeepWhatTheyWereBuiltWith)
{
    // Built from a name alone, the record still has a description, and it is an empty string, not
    // null: the check below calls ToUtf8 on it.
    qv::Ref<Game::MetaFriendlyName> out = qv::New<Game::MetaFriendlyName>(Text("Out"));
    EXPECT_EQ(out->get_Name()->ToUtf8(), "Out");
    EXPECT_EQ(out->get_Description()->ToUtf8(), "");
    qv::Ref<Game::MetaFriendlyName> full = qv::New<Game::MetaFriendlyName>(Text("Delay"), Text("Waits"));
    EXPECT_EQ(full->get_Description()->ToUtf8(), "Waits");
    // An absent replacement is null, unlike the absent description above, so a reader of this
    // record has to test for null before using the text.
    EXPECT_TRUE(qv::New<Game::MetaDeprecated>()->get_Replacement().IsNull());
    EXPECT_EQ(qv::New<Game::MetaAssetKind>(14)->get_Kind(), 14);
    // The two arguments differ on purpose, so a constructor that swapped them would fail both
    // checks below.
    qv::Ref<Game::MetaSocketState> state = qv::New<Game::MetaSocketState>(false, true);
    EXPECT_FALSE(state->get_Shown());
    EXPECT_TRUE(state->get_Second());
    EXPECT_EQ(qv::New<Game::MetaNodePath>(Text("Actions/Time"))->get_Path()->ToUtf8(), "Actions/Time");
}
// Reads the records through MetaText in three passes: name and menu path per class, longer
// descriptions per event class, then records on single members. The expected texts are compared
// character for character, so a change to a node's wording has to be made here as well.
TEST_F(MetadataTest, TheStartDelayConditionFlowAndSetterNodesCarryTheirDesignerNamesAndPaths)
{
    struct Case
    {
        // Points to the class's static TypeInfo, so no node has to be created. MetaText has the
        // class described before it reads the records.
        const qv::TypeInfo* type;
        // An empty string is what MetaText answers when the class has no record of the kind, which
        // is how the OrderFlagsNode row states that the base carries neither a name nor a path.
        const char* friendly;
        const char* path;
    } const cases[] = {
        {&Game::GraphStartEvent::s_Type, "Nodeloom Events", "Events/Game Events"},
        {&Game::GraphLifecycleEvent::s_Type, "Graph Events", "Events/Game Events"},
        {&Game::GameObjectLifecycleEvent::s_Type, "GameObject Events", "Events/GameObject Events"},
        {&Game::LevelLoadEvent::s_Type, "Level Load", "Events/Game Events"},
        {&Game::NetworkClientConnectionEvent::s_Type, "Network Client Connection", "Events/Network Events"},
        {&Game::NetworkFailedConnectionEvent::s_Type, "Network Failed Connection", "Events/Network Events"},
        {&Game::NetworkInstantiateEvent::s_Type, "Network Instantiate", "Events/Network Events"},
        {&Game::NetworkMasterServerEvent::s_Type, "Network Master Server", "Events/Network Events"},
        {&Game::NetworkSerializationEvent::s_Type, "Network Serialization", "Events/Network Events"},
        {&Game::NetworkServerInitializedEvent::s_Type, "Network Server Initialized", "Events/Network Events"},
        {&Game::NetworkServerPlayerEvent::s_Type, "Network Server Player", "Events/Network Events"},
        {&Game::DelayNode::s_Type, "Delay", "Actions/Time"},
        {&Game::BetweenIntsNode::s_Type, "Between Ints", "Conditions/Comparison"},
        {&Game::CompareDistanceNode::s_Type, "Check Distance", "Conditions/Comparison"},
        {&Game::CompareBoolStateNode::s_Type, "Compare Bool State", "Conditions/Comparison"},
        {&Game::IsPowerOfTwoNode::s_Type, "Is Power of Two", "Conditions/Comparison"},
        {&Game::GameObjectHasTagNode::s_Type, "GameObject Has Tag", "Conditions/Comparison"},
        {&Game::IntCounterDownNode::s_Type, "Int Counter (Down)", "Conditions/Counter"},
        {&Game::TimedGateNode::s_Type, "Timed Gate", "Conditions/Gates"},
        {&Game::ManualSwitchNode::s_Type, "Manual Switch", "Conditions/Switches"},
        {&Game::StringSwitchNode::s_Type, "String Switch", "Conditions/Switches"},
        {&Game::SetBoolNode::s_Type, "Set Bool", "Actions/Variables/Bool"},
        {&Game::SetComponentsRectNode::s_Type, "Set Components (Rect)", "Actions/Variables/Rect"},
        {&Game::SetContactPointNode::s_Type, "Set ContactPoint", "Actions/Variables/ContactPoint"},
        {&Game::SetSpriteNode::s_Type, "Set Sprite", "Actions/Variables/Sprite"},
        {&Game::ToggleBoolNode::s_Type, "Toggle Bool", "Actions/Toggle"},
        {&Game::OrderFlagsNode::s_Type, "", ""}, // a base: not in the designer's menu
    };
    for (const Case& c : cases)
    {
        // The class name is added to the message because many rows share the same path, and the
        // two strings alone would not tell which class failed.
        EXPECT_EQ(MetaText(*c.type, Game::MetaFriendlyName::s_Type), c.friendly) << c.type->name;
        EXPECT_EQ(MetaText(*c.type, Game::MetaNodePath::s_Type), c.path) << c.type->name;
    }
    // The tool tip is a record kind of its own. The table below asks for MetaDescription instead,
    // so the two are not interchangeable when a node is given its text.
    EXPECT_EQ(MetaText(Game::DelayNode::s_Type, Game::MetaToolTip::s_Type), "Delays execution of a script.");
    const std::pair<const qv::TypeInfo*, const char*> descriptions[] = {
        {&Game::LevelLoadEvent::s_Type, "Fires an event signal when a level is finished loading."},
        {&Game::NetworkClientConnectionEvent::s_Type,
         "Fires an event signal when the network client connects or disconnects from the server."},
        {&Game::NetworkFailedConnectionEvent::s_Type,
         "Fires an event signal when the network client fails to connect to the server."},
        {&Game::NetworkInstantiateEvent::s_Type, "Fires an event signal when the network is instantiated."},
        {&Game::NetworkMasterServerEvent::s_Type, "Fires an event signal when a master server event takes place."},
        {&Game::NetworkSerializationEvent::s_Type, "Fires an event signal when network serialization takes place."},
        {&Game::NetworkServerInitializedEvent::s_Type, "Fires an event signal when a network server is initialized."},
        {&Game::NetworkServerPlayerEvent::s_Type,
         "Fires an event signal when a player connects or disconnects from a server."},
    };
    // MetaText returns a std::string, so this compares the characters and not the addresses of the
    // two texts.
    for (const auto& [type, description] : descriptions)
        EXPECT_EQ(MetaText(*type, Game::MetaDescription::s_Type), description) << type->name;

    // Sockets whose designer name is not their member's.
    struct Socket
    {
        const qv::TypeInfo* type;
        // Has to be the name under which the member is registered in the fields or methods of that
        // very class, as MetaText searches only the lists of the TypeInfo it is given. A name
        // found in neither gives "(no member)", so a renamed member fails its row instead of
        // passing as one without a record.
        const char* member;
        // The kind is given per row because a member can carry several: m_ReasonForFailure appears
        // once for its designer name and once for its tool tip.
        const qv::TypeInfo* record;
        // Spacing counts too, as in the three blanks of "(Less Than)   <". For a record without
        // text MetaText answers "(set)", which is how the Update rows check that MetaDrivenUpdate
        // is merely present.
        const char* text;
    } const sockets[] = {
        {&Game::GraphStartEvent::s_Type, "OnGraphLateStart", &Game::MetaFriendlyName::s_Type, "On Graph Late Start"},
        {&Game::GameObjectLifecycleEvent::s_Type, "OnEnableEvent", &Game::MetaFriendlyName::s_Type, "On Enable"},
        {&Game::LevelLoadEventArgs::s_Type, "m_LoadSceneMode", &Game::MetaFriendlyName::s_Type, "Load Scene Mode"},
        {&Game::LevelLoadEventArgs::s_Type, "m_Scene", &Game::MetaToolTip::s_Type, "The Scene which was loaded."},
        {&Game::NetworkClientConnectionEvent::s_Type, "OnConnectedToServerEvent", &Game::MetaFriendlyName::s_Type,
         "On Connected to Server"},
        {&Game::NetworkClientConnectionEvent::s_Type, "OnDisconnectedFromServerEvent", &Game::MetaFriendlyName::s_Type,
         "On Disconnected from Server"},
        {&Game::NetworkClientConnectionEventArgs::s_Type, "m_ReasonForFailure", &Game::MetaFriendlyName::s_Type,
         "Reason for Failure"},
        {&Game::NetworkClientConnectionEventArgs::s_Type, "m_ReasonForFailure", &Game::MetaToolTip::s_Type,
         "What happened if there is a connection failure - can be 'Disconnected', 'Lost Connection', or 'Unknown'."},
        {&Game::NetworkFailedConnectionEvent::s_Type, "OnFailedToConnectEvent", &Game::MetaFriendlyName::s_Type,
         "On Failed to Connect"},
        {&Game::NetworkFailedConnectionEvent::s_Type, "OnFailedToConnectToMasterServerEvent",
         &Game::MetaFriendlyName::s_Type, "On Failed to Connect to Master Server"},
        {&Game::NetworkFailedConnectionEventArgs::s_Type, "m_ConnectionError", &Game::MetaFriendlyName::s_Type,
         "Connection Error"},
        {&Game::NetworkFailedConnectionEventArgs::s_Type, "m_ConnectionError", &Game::MetaToolTip::s_Type,
         "The TarvoEngine.NetworkConnectionError result."},
        {&Game::NetworkInstantiateEvent::s_Type, "OnNetworkInstantiateEvent", &Game::MetaFriendlyName::s_Type,
         "On Server Initialized"},
        {&Game::NetworkInstantiateEventArgs::s_Type, "m_NetworkMessageInfo", &Game::MetaFriendlyName::s_Type,
         "Network Message Info"},
        {&Game::NetworkInstantiateEventArgs::s_Type, "m_NetworkMessageInfo", &Game::MetaToolTip::s_Type,
         "Contains information about the network that has been instantiated."},
        {&Game::NetworkMasterServerEvent::s_Type, "OnMasterServerMessage", &Game::MetaFriendlyName::s_Type,
         "On Server Initialized"},
        {&Game::NetworkMasterServerEventArgs::s_Type, "m_MasterServerEvent", &Game::MetaFriendlyName::s_Type,
         "Master Server Event"},
        {&Game::NetworkMasterServerEventArgs::s_Type, "m_MasterServerEvent", &Game::MetaToolTip::s_Type,
         "Describes status messages from the master server."},
        {&Game::NetworkSerializationEvent::s_Type, "OnSerializeNetworkViewEvent", &Game::MetaFriendlyName::s_Type,
         "On Serialize Network View"},
        {&Game::NetworkSerializationEventArgs::s_Type, "m_BitStream", &Game::MetaFriendlyName::s_Type, "Bit Steam"},
        {&Game::NetworkSerializationEventArgs::s_Type, "m_BitStream", &Game::MetaToolTip::s_Type,
         "The serialized data."},
        {&Game::NetworkSerializationEventArgs::s_Type, "m_NetworkMessageInfo", &Game::MetaFriendlyName::s_Type,
         "Network Message Info"},
        {&Game::NetworkSerializationEventArgs::s_Type, "m_NetworkMessageInfo", &Game::MetaToolTip::s_Type,
         "Contains information about the network serialization."},
        {&Game::NetworkServerInitializedEvent::s_Type, "OnServerInitializedEvent", &Game::MetaFriendlyName::s_Type,
         "On Server Initialized"},
        {&Game::NetworkServerPlayerEvent::s_Type, "OnPlayerConnectedEvent", &Game::MetaFriendlyName::s_Type,
         "On Player Connected"},
        {&Game::NetworkServerPlayerEvent::s_Type, "OnPlayerDisconnectedEvent", &Game::MetaFriendlyName::s_Type,
         "On Player Disconnected"},
        {&Game::NetworkServerPlayerEventArgs::s_Type, "m_NetworkPlayer", &Game::MetaFriendlyName::s_Type,
         "Network Player"},
        {&Game::NetworkServerPlayerEventArgs::s_Type, "m_NetworkPlayer", &Game::MetaToolTip::s_Type,
         "The player who connected or disconnected"},
        {&Game::DelayNode::s_Type, "m_AfterDelay", &Game::MetaFriendlyName::s_Type, "After Delay"},
        {&Game::DelayNode::s_Type, "Update", &Game::MetaDrivenUpdate::s_Type, "(set)"},
        {&Game::TimedGateNode::s_Type, "Update", &Game::MetaDrivenUpdate::s_Type, "(set)"},
        {&Game::OrderFlagsNode::s_Type, "m_GreaterThanOrEqualTo", &Game::MetaFriendlyName::s_Type,
         "(Greater Than or Equal To) >="},
        {&Game::OrderFlagsNode::s_Type, "m_LessThan", &Game::MetaFriendlyName::s_Type, "(Less Than)   <"},
        {&Game::CompareBoolStateNode::s_Type, "m_WasFalse", &Game::MetaFriendlyName::s_Type, "Was False"},
        {&Game::TimedGateNode::s_Type, "GateOpen", &Game::MetaFriendlyName::s_Type, "Gate Open"},
        {&Game::TimedGateNode::s_Type, "m_GateClosed", &Game::MetaFriendlyName::s_Type, "Gate Closed"},
        {&Game::ManualSwitchNode::s_Type, "Output1", &Game::MetaFriendlyName::s_Type, "Output 1"},
        {&Game::ManualSwitchNode::s_Type, "Output6", &Game::MetaFriendlyName::s_Type, "Output 6"},
        {&Game::SixOutputsNode::s_Type, "m_Output4", &Game::MetaFriendlyName::s_Type, "Output 4"},
        {&Game::StringSwitchNode::s_Type, "m_CMatched", &Game::MetaFriendlyName::s_Type, "C Matched"},
        {&Game::SetBoolNode::s_Type, "m_WasSetTrue", &Game::MetaFriendlyName::s_Type, "Set True"},
    };
    // The message joins class and member, since names such as m_NetworkMessageInfo and Update
    // occur in more than one class.
    for (const Socket& c : sockets)
        EXPECT_EQ(MetaText(*c.type, *c.record, c.member), c.text) << c.type->name << "." << c.member;
}
} // namespace
} // namespace GameTest
