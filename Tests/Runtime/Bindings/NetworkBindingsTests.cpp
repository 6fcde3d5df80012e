// A script behaviour's own state through its network view: the managed stream in both directions,
// the cases that pack nothing, an exception inside the call and a stream kept past it; remote calls
// arriving for a script, their arguments decoded by the method's parameters; the local peer, the
// players' addresses and the view IDs' text and equality as scripts see them.
#include "Managed/TarvoEngine/BitStream.h"
#include "Managed/TarvoEngine/Network.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Bindings/NetworkBindings.h"
#include "Runtime/Network/ArrivingRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ManagedNetworkTest
{
// Packs (or unpacks into) one value of every kind; `throwAfterInt` raises after the int.
class StateScript : public TarvoEngine::GameBehaviour
{
    // Pairs with the QV_DEFINE_TYPE block below, which lists the members known by name.
    QV_CLASS(StateScript, TarvoEngine::GameBehaviour)
  public:
    // The same body serves both directions: when packing, the stream reads the fields, and when
    // unpacking, it overwrites them. The order of the calls is the layout of the state, so sender
    // and receiver must run them alike.
    void OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream)
    {
        // Kept before anything can throw, so the test can use the stream after the call has ended.
        kept = stream;
        stream->Serialize(flag);
        stream->Serialize(count);
        if (throwAfterInt)
            qv::ThrowInvalidOperation("state trouble");
        stream->Serialize(speed);
        stream->Serialize(at);
        stream->Serialize(turn);
    }
    bool flag = false;
    int32_t count = 0;
    float speed = 0.0f;
    TarvoEngine::Vector3 at{0, 0, 0};
    // Starts as the identity rotation, so w is 1 and counts as changed when packed against 0.
    TarvoEngine::Quaternion turn{0, 0, 0, 1};
    bool throwAfterInt = false;
    qv::Ref<TarvoEngine::BitStream> kept;
};

// The two-parameter serializer: the value kinds the first script leaves out, and the info it is given.
class InfoStateScript : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InfoStateScript, TarvoEngine::GameBehaviour)
  public:
    void OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream, TarvoEngine::NetworkMessageInfo info)
    {
        // Copied before the values are handled, so the tests can check the info for the packing
        // and the unpacking call alike.
        heard = info;
        stream->Serialize(letter);
        stream->Serialize(small);
        stream->Serialize(player);
        stream->Serialize(view);
    }
    char16_t letter = 0;
    int16_t small = 0;
    TarvoEngine::NetworkPlayer player{0};
    TarvoEngine::NetworkViewID view{0, 0, 0};
    TarvoEngine::NetworkMessageInfo heard{};
};

// What the remote calls below heard, one line per call.
std::vector<std::string>& Heard()
{
    // One list for the whole process, so ArrivingCall clears it in SetUp and before each table
    // case.
    static std::vector<std::string> heard;
    return heard;
}

std::string Text(const qv::Ref<System::String>& s)
{
    // Spells out a null reference, which lets the tests tell it from an empty text.
    return s.IsNull() ? "null" : s->ToUtf8();
}

// Targets of arriving calls, one per parameter shape.
class CallScript : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CallScript, TarvoEngine::GameBehaviour)
  public:
    void NoArguments() { Heard().push_back("none"); }
    void IntText(int32_t n, qv::Ref<System::String> text) { Heard().push_back(std::to_string(n) + " " + Text(text)); }
    // Prints time, sender and view ID on one line: the expected "info 1.500 -1 0/9/1" is 1500 ms,
    // no known sender, and prefix 0, ID 9, type 1.
    void Info(TarvoEngine::NetworkMessageInfo info)
    {
        char line[96];
        std::snprintf(line, sizeof line, "info %.3f %d %d/%d/%d", info.get_timestamp(), info.get_sender().index,
                      info.m_ViewID.m_LevelPrefix, info.m_ViewID.m_ID, info.m_ViewID.m_Type);
        Heard().push_back(line);
    }
    // Takes every fixed-size kind at once, so a value read with the wrong width would shift all
    // that follow. Of the rotation only w is printed, and of the view ID only number and type.
    void Values(bool flag, float speed, TarvoEngine::Vector3 at, TarvoEngine::Quaternion turn,
                TarvoEngine::NetworkPlayer player, TarvoEngine::NetworkViewID view)
    {
        char line[128];
        std::snprintf(line, sizeof line, "%s %.2f %.0f,%.0f,%.0f %.1f %d %d/%d", flag ? "true" : "false", speed, at.x,
                      at.y, at.z, turn.w, player.index, view.m_ID, view.m_Type);
        Heard().push_back(line);
    }
    // Prints the bare word "ints" for an empty array, so a count of 0 is seen to arrive as an
    // array without elements, not as null.
    void Ints(qv::Ref<qv::Array<int32_t>> values)
    {
        std::string line = "ints";
        for (int32_t i = 0; i < values->get_Length(); ++i)
            line += " " + std::to_string((*values)[i]);
        Heard().push_back(line);
    }
    void Flags(qv::Ref<qv::Array<bool>> values) { Heard().push_back("flags " + std::to_string(values->get_Length())); }
    // This and Wide have parameter types the decoder refuses. Their lines would show up in Heard()
    // if a call got through.
    void Texts(qv::Ref<qv::Array<System::String>>) { Heard().push_back("texts"); }
    void Wide(double) { Heard().push_back("wide"); }
    // Returns a value nobody collects; the call still counts as invoked.
    int32_t Number()
    {
        Heard().push_back("number");
        return 7;
    }
    void Throws() { qv::ThrowInvalidOperation("call trouble"); }
    // A coroutine: the first step runs up to the yield, and the second needs a later resume.
    qv::Ref<System::Collections::IEnumerator> Routine()
    {
        Heard().push_back("routine step 1");
        co_yield nullptr;
        Heard().push_back("routine step 2");
    }
};
} // namespace ManagedNetworkTest

QV_DEFINE_TYPE(ManagedNetworkTest::StateScript, "ManagedNetworkTest", "StateScript")
{
    using S = ManagedNetworkTest::StateScript;
    // Only the managed reference is listed as a field; the tests read and write the plain values
    // directly on the instance.
    t.Field("kept", &S::kept);
    // Registered under the same name as the two-parameter form in InfoStateScript; the parameter
    // list tells the two apart.
    t.Method<&S::OnSerializeNetworkView>("OnSerializeNetworkView");
}

QV_DEFINE_TYPE(ManagedNetworkTest::InfoStateScript, "ManagedNetworkTest", "InfoStateScript")
{
    t.Method<&ManagedNetworkTest::InfoStateScript::OnSerializeNetworkView>("OnSerializeNetworkView");
}

QV_DEFINE_TYPE(ManagedNetworkTest::CallScript, "ManagedNetworkTest", "CallScript")
{
    using C = ManagedNetworkTest::CallScript;
    // FindScriptingMethod looks these up by text and parameter count, so each name here must match
    // the one used in the case table.
    t.Method<&C::NoArguments>("NoArguments").Method<&C::IntText>("IntText").Method<&C::Info>("Info");
    t.Method<&C::Values>("Values").Method<&C::Ints>("Ints").Method<&C::Flags>("Flags");
    t.Method<&C::Texts>("Texts").Method<&C::Wide>("Wide").Method<&C::Number>("Number");
    t.Method<&C::Throws>("Throws").Method<&C::Routine>("Routine");
}

namespace ManagedNetworkTest
{
namespace
{
const bool s_NetworkClasses = AddSuiteClassList(&RegisterNetworkClasses);

// Fixture for state packed and unpacked straight between two views: a test packs one view into a
// packet and hands that packet to the other, with no connection between them.
class ManagedNetworkState : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // Installed after the base fixture is up; these hooks tie the network code to script
        // behaviours.
        InstallNetworkScriptingHooks();
    }
    // A game object with the script and a view observing it.
    StateScript* Scripted(const char* name, NetworkView** view)
    {
        // Every view made here gets the same ID 1. That does no harm because the tests pass the
        // packet to the receiving view themselves and nothing is looked up by ID. The managed
        // instance is returned so that its fields can be set and read.
        GameObject* go = Make(name);
        GameBehaviour* behaviour = AddScript(go, StateScript::s_Type);
        *view = static_cast<NetworkView*>(AddComponent(*go, ::TypeOf<NetworkView>()));
        (*view)->SetObserved(behaviour);
        (*view)->SetViewID({0, 1, NetworkViewID::kScene});
        return static_cast<StateScript*>(behaviour->GetInstance());
    }
    // The state part of a packet the view packs (after 27, the time, the ID and the 16-bit view ID).
    static uint32_t StateBits(NetworkView& view, RakNet::BitStream& packet)
    {
        // A fresh, empty base on each call, so every value is compared with 0 and not with an
        // earlier pack.
        std::vector<uint8_t> state;
        view.Pack(packet, &state, nullptr, 0, 128);
        // Counts the whole packet less the 96-bit header. It relies on Pack starting the packet
        // anew: the inactive-object test passes one packet twice and expects 34 bits the second
        // time. Fewer than 96 bits would wrap the unsigned result.
        return packet.GetNumberOfBitsUsed() - 12 * 8;
    }
};

TEST_F(ManagedNetworkState, AScriptsValuesCrossAndTheStreamIsClearedAfterTheCall)
{
    NetworkView* sending = nullptr;
    NetworkView* receiving = nullptr;
    StateScript* sender = Scripted("Sender", &sending);
    StateScript* receiver = Scripted("Receiver", &receiving);
    sender->flag = true;
    sender->count = -7;
    sender->speed = 2.5f;
    sender->at = {1, 2, 3};
    // x and z stay 0 and cost one bit each, while y and w cost 33 each. The full sum is 1 + 33 +
    // 33 + 99 + 68 = 234 bits.
    sender->turn = {0, 0.6f, 0, 0.8f};
    RakNet::BitStream packet;
    // Delta against no base (every value against 0): one bit for the bool and each unchanged
    // component (the quaternion's x and z), a change bit and 32 for each other value.
    EXPECT_EQ(StateBits(*sending, packet), 1u + 33 + 33 + 3 * 33 + (2 * 33 + 2));
    // Unpack expects to begin at the state, so the 12 header bytes are skipped first.
    ASSERT_TRUE(packet.IgnoreBytes(12));
    receiving->Unpack(packet, NetworkMessageInfo{}, 128);
    EXPECT_TRUE(receiver->flag);
    EXPECT_EQ(receiver->count, -7);
    // Floats cross as 32 whole bits, so exact comparison is right here and for the components
    // below.
    EXPECT_EQ(receiver->speed, 2.5f);
    EXPECT_EQ(receiver->at.z, 3.0f);
    EXPECT_EQ(receiver->turn.y, 0.6f);
    ASSERT_FALSE(sender->kept.IsNull());
    // rfind with position 0 tests whether the text starts with the exception's name. The stream
    // object outlives the call, but it is detached from the packet, so using it throws.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { sender->kept->get_isWriting(); }).get())
                  .rfind("NullReferenceException", 0),
              0u)
        << "a kept stream reaches no packer";
}

TEST_F(ManagedNetworkState, InactiveObjectsPackNothingAndAnExceptionKeepsWhatWasPacked)
{
    NetworkView* view = nullptr;
    StateScript* script = Scripted("Script", &view);
    // A non-zero count costs 33 bits and the false flag 1, which gives the 34 expected when the
    // exception cuts the call short.
    script->count = 5;
    RakNet::BitStream packet;
    view->GetGameObject().SetActive(false);
    EXPECT_EQ(StateBits(*view, packet), 0u) << "an inactive object's script is not called";
    view->GetGameObject().SetActive(true);
    script->throwAfterInt = true;
    ConsoleCapture console;
    EXPECT_EQ(StateBits(*view, packet), 1u + 33) << "the bool and the int before the exception stay";
    EXPECT_TRUE(console.Contains("state trouble")) << console.Text();
}
TEST_F(ManagedNetworkState, TheTwoParameterSerializerGetsTheInfoAndTheOtherValueKindsCross)
{
    // Unlike Scripted, this takes the view ID as a parameter: with 4 for the sender and 5 for the
    // receiver, the info each script hears shows whose view it came from.
    auto scripted = [&](const char* name, uint32_t id, NetworkView** view)
    {
        GameObject* go = Make(name);
        GameBehaviour* behaviour = AddScript(go, InfoStateScript::s_Type);
        *view = static_cast<NetworkView*>(AddComponent(*go, ::TypeOf<NetworkView>()));
        (*view)->SetObserved(behaviour);
        (*view)->SetViewID({0, id, NetworkViewID::kScene});
        return static_cast<InfoStateScript*>(behaviour->GetInstance());
    };
    NetworkView* sending = nullptr;
    NetworkView* receiving = nullptr;
    InfoStateScript* sender = scripted("Sender", 4, &sending);
    InfoStateScript* receiver = scripted("Receiver", 5, &receiving);
    // A char crosses as its low byte: 0x141 arrives as 0x41.
    sender->letter = u'\u0141';
    // Negative on purpose: the short crosses in 32 bits and must come back with its sign.
    sender->small = -300;
    sender->player = {3};
    // Level prefix 2, ID 70, type 1 (a scene ID). All three parts have to survive the 16-bit form.
    sender->view = {2, 70, 1};
    RakNet::BitStream packet;
    // A change bit before each value: 8 for the char, 32 for the short and the player, 16 for the view.
    EXPECT_EQ(StateBits(*sending, packet), 9u + 33 + 33 + 17);
    // No message has arrived while packing, so time and sender hold -1 and only the view ID is
    // real.
    EXPECT_EQ(sender->heard.m_TimeStamp, -1.0) << "packing: no time";
    EXPECT_EQ(sender->heard.m_Sender.index, -1);
    EXPECT_EQ(sender->heard.m_ViewID.m_ID, 4) << "packing: the view's own ID";
    ASSERT_TRUE(packet.IgnoreBytes(12));
    // Values unlike any default, so the checks at the end show that the script received this info
    // and not a blank one.
    NetworkMessageInfo info;
    info.timestamp = 2.25;
    info.sender = 6;
    info.viewID = {0, 5, NetworkViewID::kScene};
    receiving->Unpack(packet, info, 128);
    EXPECT_EQ(receiver->letter, u'\u0041');
    EXPECT_EQ(receiver->small, -300);
    EXPECT_EQ(receiver->player.index, 3);
    EXPECT_EQ(receiver->view.m_LevelPrefix, 2);
    EXPECT_EQ(receiver->view.m_ID, 70);
    EXPECT_EQ(receiver->view.m_Type, 1);
    EXPECT_EQ(receiver->heard.m_TimeStamp, 2.25);
    EXPECT_EQ(receiver->heard.m_Sender.index, 6);
    EXPECT_EQ(receiver->heard.m_ViewID.m_ID, 5);
}

// Remote calls arriving for a script behaviour.
class ArrivingCall : public ManagedNetworkState
{
  protected:
    void SetUp() override
    {
        ManagedNetworkState::SetUp();
        // The list outlives a test, so lines from an earlier one are dropped here.
        Heard().clear();
        behaviour = AddScript(Make("Called"), CallScript::s_Type);
    }
    // Finds the method by name and parameter count, then runs it as though a packet had arrived
    // for view 9. The check inside is EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    bool Invoke(const char* method, int parameters, RakNet::BitStream& stream, uint64_t timestampMs = 0)
    {
        ScriptingMethodPtr m = FindScriptingMethod(&CallScript::s_Type, method, parameters);
        EXPECT_FALSE(m.IsNull()) << method;
        // A default address that belongs to no player, which is why the message info reports
        // sender -1.
        RakNet::SystemAddress nobody;
        return InvokeArrivingRPC(*behaviour, m, stream, nobody, NetworkViewID{0, 9, NetworkViewID::kScene}, timestampMs,
                                 behaviour);
    }
    GameBehaviour* behaviour = nullptr;
};

void WriteText(RakNet::BitStream& s, const char* text)
{
    // Uses RakNet's string compressor, the coding in which a string parameter is read back, with
    // the limit of 4096 that the overlong case below exceeds.
    RakNet::StringCompressor::Instance()->EncodeString(text, 4096, &s);
}

TEST_F(ArrivingCall, ArgumentsAreDecodedByTheParametersOrTheCallIsRefused)
{
    // Logged for a refused call and for no other; the loop checks both directions.
    constexpr const char* kMismatch = "Failed to invoke arriving RPC method because the parameters didn't match";
    struct Case
    {
        const char* method;
        int parameters;
        // Fills the stream with the arguments, good or bad, before the call is made.
        std::function<void(RakNet::BitStream&)> write;
        bool invoked;
        const char* heard; // null: nothing called
        // Bits left in the stream after the call; compared only when the call was invoked.
        uint32_t unreadAfter;
    };
    // Covers each parameter kind with good input, then input that is missing, too short, negative,
    // overlong or of a type that is not supported. An entirely empty stream refuses IntText
    // because the int itself cannot be read.
    const Case cases[] = {
        {"NoArguments", 0, [](RakNet::BitStream&) {}, true, "none", 0},
        {"IntText", 2,
         [](RakNet::BitStream& s)
         {
             s.WriteNetworkOrder(int32_t(42));
             WriteText(s, "hello");
         },
         true, "42 hello", 0},
        {"IntText", 2, [](RakNet::BitStream&) {}, false, nullptr, 0},
        // Text that does not decode (longer than 4096 bytes, and short) is passed as null, not refused;
        // the short text is left unread.
        {"IntText", 2,
         [](RakNet::BitStream& s)
         {
             s.WriteNetworkOrder(int32_t(1));
             // Only a length of 5000 and no characters. The int before it was read, so these 32
             // bits are what remains.
             s.WriteNetworkOrder(uint32_t(5000));
         },
         true, "1 null", 32},
        // The message info takes no bits: what follows stays unread.
        {"Info", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(int32_t(5)); }, true, "info 1.500 -1 0/9/1", 32},
        {"Values", 6,
         [](RakNet::BitStream& s)
         {
             // A lone bool is one bit, so everything written after it sits off the byte
             // boundaries.
             s.Write1();
             s.WriteNetworkOrder(0.25f);
             // Three floats for the position, then four for the rotation, ending in w = 1.
             for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                 s.WriteNetworkOrder(f);
             s.WriteNetworkOrder(int32_t(2));
             WritePackedViewID(s, NetworkViewID{0, 300, NetworkViewID::kAllocated});
         },
         true, "true 0.25 1,2,3 1.0 2 300/0", 0},
        // An array: the count, then count × 4 raw bytes.
        {"Ints", 1,
         [](RakNet::BitStream& s)
         {
             // The count is written in network order, the elements with plain Write.
             s.WriteNetworkOrder(int32_t(3));
             for (int32_t v : {10, -20, 30})
                 s.Write(v);
         },
         true, "ints 10 -20 30", 0},
        {"Ints", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(int32_t(0)); }, true, "ints", 0},
        // Counts the stream cannot hold, or negative: refused before any allocation.
        {"Ints", 1,
         [](RakNet::BitStream& s)
         {
             // Three ints need 12 bytes and only 4 follow. The largest count, 0x7fffffff, would
             // need 8,589,934,588 bytes, more than 32 bits can express, so the size test must not
             // overflow.
             s.WriteNetworkOrder(int32_t(3));
             s.Write(int32_t(1));
         },
         false, nullptr, 0},
        {"Ints", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(int32_t(-1)); }, false, nullptr, 0},
        {"Ints", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(int32_t(0x7fffffff)); }, false, nullptr, 0},
        {"Flags", 1,
         [](RakNet::BitStream& s)
         {
             // In an array each bool takes a whole byte, unlike the single bit of a lone bool
             // parameter. The count of 0 given to Texts below would fit any stream, so that
             // refusal comes from the element type.
             s.WriteNetworkOrder(int32_t(2));
             s.Write(uint8_t(1));
             s.Write(uint8_t(0));
         },
         true, "flags 2", 0},
        {"Texts", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(int32_t(0)); }, false, nullptr, 0},
        {"Wide", 1, [](RakNet::BitStream& s) { s.WriteNetworkOrder(0.5); }, false, nullptr, 0},
        // A result that is no enumerator is dropped.
        {"Number", 0, [](RakNet::BitStream&) {}, true, "number", 0},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        RakNet::BitStream stream;
        c.write(stream);
        ConsoleCapture console;
        const uint64_t timestamp = 1500;
        EXPECT_EQ(Invoke(c.method, c.parameters, stream, timestamp), c.invoked) << c.method;
        // Compares the whole list, so a refused call must leave nothing and an accepted one
        // exactly one line.
        EXPECT_EQ(Heard(), c.heard != nullptr ? std::vector<std::string>{c.heard} : std::vector<std::string>{})
            << c.method;
        EXPECT_EQ(console.Contains(kMismatch), !c.invoked) << c.method << ": " << console.Text();
        // The error also names the method and the script class, so a mismatch can be traced to its
        // target.
        if (!c.invoked)
            EXPECT_TRUE(console.Contains(std::string("'") + c.method + "' of 'CallScript'.")) << console.Text();
        else
            EXPECT_EQ(stream.GetNumberOfUnreadBits(), c.unreadAfter) << c.method;
    }
}

TEST_F(ArrivingCall, AnEnumeratorRunsAsACoroutineAndAnExceptionIsLoggedOnce)
{
    RakNet::BitStream empty;
    EXPECT_TRUE(Invoke("Routine", 0, empty));
    // The first step runs within the call itself, before Invoke returns.
    EXPECT_EQ(Heard(), std::vector<std::string>{"routine step 1"});
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u) << "the call's enumerator runs on as the behaviour's coroutine";
    // Ends the routine at its yield, so the second step is not run and no coroutine is left
    // behind.
    behaviour->StopAllCoroutines();

    ConsoleCapture console;
    // The method was found and its arguments matched, yet the result is false: the exception is
    // caught, logged and reported as a failed call, not passed on to the caller.
    EXPECT_FALSE(Invoke("Throws", 0, empty));
    EXPECT_TRUE(console.Contains("call trouble")) << console.Text();
}

TEST(RPCArgumentScratch, ValuesTakeAlignedPlacesAndANewBlockWhenTheyDoNotFit)
{
    // Follows the fill level of one block: 1 byte takes 0 to 4, the int 4 to 8, and 24 bytes at
    // alignment 8 take 8 to 32.
    RPCArgumentScratch scratch;
    const uintptr_t flag = reinterpret_cast<uintptr_t>(scratch.Allocate(1));
    const uintptr_t number = reinterpret_cast<uintptr_t>(scratch.Allocate(4));
    EXPECT_EQ(flag % 16, 0u) << "a block starts on a 16-byte boundary";
    EXPECT_EQ(number, flag + 4) << "a bool takes a 4-byte place too";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch.Allocate(24, 8)) % 8, 0u);
    EXPECT_EQ(scratch.GetBlockCount(), 1u);
    // 32 bytes are in use, so this fills the block to its last byte; even 4 more bytes then need a
    // new one.
    scratch.Allocate(RPCArgumentScratch::kBlockSize - 32);
    EXPECT_EQ(scratch.GetBlockCount(), 1u) << "exactly full";
    scratch.Allocate(4);
    EXPECT_EQ(scratch.GetBlockCount(), 2u);
    uint8_t* large = static_cast<uint8_t*>(scratch.Allocate(3000));
    EXPECT_EQ(scratch.GetBlockCount(), 3u) << "a value larger than a block gets a block of its size";
    // The last byte reads 0: the memory is cleared over the full requested size, beyond the normal
    // block size too.
    EXPECT_EQ(large[2999], 0u);
}
} // namespace
} // namespace ManagedNetworkTest

namespace
{
using ScriptPlayer = TarvoEngine::NetworkPlayer;
using ScriptViewID = TarvoEngine::NetworkViewID;
using ManagedNetworkTest::Text;

// The three things a script can ask about a player, gathered so that one call can compare them
// all.
struct PlayerAnswers
{
    std::string ipAddress;
    int32_t port;
    std::string guid;
};

PlayerAnswers AnswersOf(ScriptPlayer player)
{
    return {Text(player.get_ipAddress()), player.get_port(), Text(player.get_guid())};
}

void ExpectAnswers(const PlayerAnswers& expected, ScriptPlayer player)
{
    // Each comparison adds the player's index to its message, because one test checks several
    // players through this helper.
    const PlayerAnswers got = AnswersOf(player);
    EXPECT_EQ(got.ipAddress, expected.ipAddress) << player.index;
    EXPECT_EQ(got.port, expected.port) << player.index;
    EXPECT_EQ(got.guid, expected.guid) << player.index;
}
} // namespace

TEST(ManagedNetworkPeer, WithoutAManagerThePeerIsDisconnectedAndEveryPlayerUnknown)
{
    // The answers below hold only while no manager exists, so a manager left by another test stops
    // this one at once.
    ASSERT_EQ(GetNetworkManagerPtr(), nullptr);
    EXPECT_EQ(TarvoEngine::Network::get_peerType(), kNetworkDisconnected);
    EXPECT_EQ(TarvoEngine::Network::get_player().index, -1);
    // -1 is the local index then: the machine's address, no port, no GUID.
    ExpectAnswers({GetLocalIP().c_str(), 0, "0"}, ScriptPlayer{-1});
    // Index 3 is not the local index, so even the address stays empty.
    ExpectAnswers({"", 0, "0"}, ScriptPlayer{3});
    EXPECT_EQ(Text(ScriptPlayer{3}.get_externalIP()), "");
    EXPECT_EQ(ScriptPlayer{3}.get_externalPort(), 0);
}

// Takes the server and its two clients, m_A and m_B, from NetworkServerTest; they are players 1
// and 2, and the server itself is 0.
class ManagedNetworkPlayers : public NetworkServerTest
{
};

TEST_F(ManagedNetworkPlayers, TheLocalPlayerIsThePeersOwnAndOthersComeFromThePlayerList)
{
    EXPECT_EQ(TarvoEngine::Network::get_peerType(), kNetworkServer);
    const ScriptPlayer local = TarvoEngine::Network::get_player();
    EXPECT_EQ(local.index, 0);
    // The player list holds no address for index 0: the local answers are the peer's own.
    ASSERT_EQ(m_Manager->GetPlayerIPAddress(0), "");
    // Ports and GUIDs are read from the running peers, not written as constants, since they belong
    // to this run.
    const uint16_t serverPort = m_Manager->GetPeer().GetInternalID().port;
    const std::string serverGUID = m_Manager->GetPeer().GetMyGUID().ToString().c_str();
    const std::string aGUID = m_A.peer->GetMyGUID().ToString().c_str();
    ExpectAnswers({GetLocalIP().c_str(), serverPort, serverGUID}, local);
    // Both clients connect over the loopback address, so only port and GUID tell them apart.
    ExpectAnswers({"127.0.0.1", m_A.Address().port, aGUID}, ScriptPlayer{1});
    ExpectAnswers({"127.0.0.1", m_B.Address().port, m_B.peer->GetMyGUID().ToString().c_str()}, ScriptPlayer{2});
    // An index no player has: an empty text (not null), port 0, GUID "0"; -2 without the relay too.
    for (int32_t unknown : {7, -2})
        ExpectAnswers({"", 0, "0"}, ScriptPlayer{unknown});
    // For the local player the external address and port are the manager's own values, whatever
    // they are at the moment.
    EXPECT_EQ(Text(local.get_externalIP()), m_Manager->GetExternalIP().c_str());
    EXPECT_EQ(local.get_externalPort(), m_Manager->GetExternalPort());
}

TEST(ManagedNetworkPlayer, EqualsOnlyABoxedPlayerAndPrintsItsIndexAlsoBoxed)
{
    const ScriptPlayer player{-2};
    EXPECT_EQ(Text(player.ToString()), "-2");
    EXPECT_EQ(Text(qv::BoxOf(player)->ToString()), "-2");
    // The hash is the index itself, negative values included, and boxing must not change it.
    EXPECT_EQ(player.GetHashCode(), -2);
    EXPECT_EQ(qv::BoxOf(player)->GetHashCode(), -2);
    EXPECT_TRUE(player.Equals(qv::BoxOf(ScriptPlayer{-2})));
    EXPECT_TRUE(qv::BoxOf(player)->Equals(qv::BoxOf(ScriptPlayer{-2})));
    EXPECT_FALSE(player.Equals(qv::BoxOf(ScriptPlayer{3})));
    // A boxed int with the same value is still unequal: the type of the box counts before its
    // content.
    EXPECT_FALSE(player.Equals(qv::BoxOf(int32_t{-2})));
    EXPECT_FALSE(player.Equals(qv::Ref<System::Object>()));
}

TEST(ManagedNetworkViewID, TextEqualityAndHashAlsoBoxed)
{
    struct Case
    {
        ScriptViewID id;
        const char* text;
    };
    // The type selects the wording: type 1 prints the scene form with its level prefix, while 0
    // and 2 print the allocated form and drop the prefix, so the 9 in the second row does not
    // appear.
    const Case cases[] = {
        {{2, 5, 1}, "SceneID: 5 Level Prefix: 2"},
        {{9, 5, 0}, "AllocatedID: 5"},
        {{0, 7, 2}, "AllocatedID: 7"},
        // Printed unsigned, as the engine does.
        {{0, -1, 0}, "AllocatedID: 4294967295"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.id.ToString()), c.text);
        EXPECT_EQ(Text(qv::BoxOf(c.id)->ToString()), c.text);
        EXPECT_TRUE(c.id.Equals(qv::BoxOf(c.id))) << c.text;
    }
    // Differing only in m_Type: unequal, plain or boxed, though the hash may match.
    const ScriptViewID a{1, 2, 0}, b{0, 2, 1};
    // The same prefix and ID with a different type, to show that equality looks at the type as
    // well.
    const ScriptViewID sceneFive{2, 5, 1}, allocatedFive{2, 5, 0};
    EXPECT_FALSE(sceneFive.Equals(qv::BoxOf(allocatedFive)));
    EXPECT_FALSE(qv::BoxOf(sceneFive)->Equals(qv::BoxOf(allocatedFive)));
    // {1, 2, 0} and {0, 2, 1} both hash to 3, so a matching hash must not be taken for equality.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(qv::BoxOf(a)->GetHashCode(), 3);
    EXPECT_FALSE(a.Equals(qv::BoxOf(b)));
    // A player with index 3 also hashes to 3, yet a different boxed type is never equal to a view
    // ID.
    EXPECT_FALSE(a.Equals(qv::BoxOf(ScriptPlayer{3})));
    EXPECT_FALSE(a.Equals(qv::Ref<System::Object>()));
}
