#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Scripting/GenericPropertyBinding.h"
#include "Runtime/Scripting/InputEvent.h"
#include "Runtime/Scripting/PlatformIdentity.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/UserList.h"
#include "Runtime/Scripting/VertexWelding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// ---- platform identity and module registry -------------------------------------------------------
TEST(PlatformIdentity, AnswersAndLanguageCodes)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(SupportsAccelerometer());
    EXPECT_TRUE(SupportsLocationService());
    EXPECT_FALSE(IsRuntimePlatformInRange3To5(GetRuntimePlatform()));
    EXPECT_TRUE(IsRuntimePlatformInRange3To5(4));
    struct Case
    {
        int32_t index;
        const char* code;
    } cases[] = {{0, "af"}, {10, "en"}, {22, "ja"}, {31, "hr"}, {39, "vi"}, {40, ""}, {-1, ""}, {1000, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetSystemLanguageCode(c.index), c.code) << c.index;
}

int s_Registered = 0;
void OnModulesRegistered(ModuleRegistry&)
{
    s_Registered++;
}

TEST(PlatformIdentity, StaticModulesRegisterOnce)
{
    ModuleRegistry& r = GetModuleRegistry();
    EXPECT_EQ(&r, &GetModuleRegistry());
    r.modulesRegistered.Register(&OnModulesRegistered);
    RegisterStaticModules(r);
    EXPECT_TRUE(r.staticModulesRegistered);
    EXPECT_EQ(s_Registered, 1);
    RegisterStaticModules(r);
    EXPECT_EQ(s_Registered, 1) << "a second call does nothing";
}

// ---- registration lists ------------------------------------------------------------------------------
void NativeA() {}
void NativeB() {}

TEST(RegistrationLists, InternalCallListHasDistinctNamesThatResolve)
{
    size_t count = 0;
    const InternalCallEntry* entries = GetGeneratedInternalCalls(&count);
    EXPECT_EQ(ValidateInternalCallList(entries, count), 0u);
    RegisterAllInternalCalls();
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(qv::ResolveInternalCall(entries[i].name), entries[i].function) << entries[i].name;

    const InternalCallEntry bad[] = {
        {"TarvoEngine.Transform::get_position", reinterpret_cast<const void*>(&NativeA)},
        {"TarvoEngine.Transform::get_position", reinterpret_cast<const void*>(&NativeB)},
        {"Transform.get_position", reinterpret_cast<const void*>(&NativeA)},
        {"TarvoEngine.ParticleSystem/EmissionModule::get_enabled", nullptr},
    };
    EXPECT_EQ(ValidateInternalCallList(bad, 4), 3u);
    EXPECT_EQ(ValidateInternalCallList(bad, 1), 0u);
    EXPECT_EQ(qv::ResolveInternalCall("TarvoEngine.Nothing::Here"), nullptr) << "a name not in the list is unknown";
}

// ---- plugin interface registry -----------------------------------------------------------------------
std::vector<int> s_Events;
void OnDeviceEvent(int type)
{
    s_Events.push_back(type);
}

TEST(PluginInterfaceRegistry, LookupsFirstRegistrationWinsAndRenderer)
{
    PluginInterfaceRegistry* r = GetPluginInterfaceRegistry();
    // The graphics interface is registered by the static initialisers (order 0).
    void* graphics = r->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow);
    ASSERT_NE(graphics, nullptr);
    PluginInterfaceGUID guid{kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow};
    EXPECT_EQ(r->GetInterface(&guid), graphics);
    int other = 0;
    r->RegisterInterface(&guid, &other);
    EXPECT_EQ(r->GetInterface(&guid), graphics) << "the first registration is kept";
    EXPECT_EQ(r->GetInterfaceSplit(1, 2), nullptr);
    r->RegisterInterfaceSplit(1, 2, &other);
    EXPECT_EQ(r->GetInterfaceSplit(1, 2), &other);
    EXPECT_EQ(r->GetInterfaceSplit(2, 1), nullptr);

    auto* gfx = static_cast<PluginGraphicsInterface*>(graphics);
    EXPECT_EQ(gfx->GetRenderer(), kPluginRendererNone);
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent);
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent);
    DispatchGraphicsDeviceEvent(nullptr, 16, 0);
    EXPECT_EQ(gfx->GetRenderer(), 16);
    EXPECT_EQ(s_Events, (std::vector<int>{0, 0})) << "a callback registered twice is called twice";
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent);
    DispatchGraphicsDeviceEvent(nullptr, 8, 1);
    EXPECT_EQ(gfx->GetRenderer(), 16) << "shut-down leaves the renderer code";
    EXPECT_EQ(s_Events, (std::vector<int>{0, 0, 1}));
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent);
    gfx->UnregisterDeviceEventCallback(&OnDeviceEvent); // not registered: nothing changes
}

void Noop(int) {}

TEST(PluginInterfaceRegistry, SixtyFifthDeviceCallbackIsRefused)
{
    auto* gfx = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry()->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
    ASSERT_NE(gfx, nullptr);
    for (int i = 0; i < 64; ++i)
        gfx->RegisterDeviceEventCallback(&Noop);
    s_Events.clear();
    gfx->RegisterDeviceEventCallback(&OnDeviceEvent); // logs "Callback registration failed. ..."
    DispatchGraphicsDeviceEvent(nullptr, 16, 1);
    EXPECT_TRUE(s_Events.empty());
    for (int i = 0; i < 64; ++i)
        gfx->UnregisterDeviceEventCallback(&Noop);
}

// ---- vertex welding -------------------------------------------------------------------------------
TEST(VertexWelding, CubeOf24WeldsTo8)
{
    dynamic_array<Vector3f> v;
    dynamic_array<uint16_t> idx;
    // Six faces of four corners each.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
    };
    for (int f = 0; f < 6; ++f)
    {
        for (int c = 0; c < 4; ++c)
            v.push_back(Vector3f(float(faces[f][c][0]), float(faces[f][c][1]), float(faces[f][c][2])));
        for (int k : {0, 1, 2, 0, 2, 3})
            idx.push_back(uint16_t(f * 4 + k));
    }
    std::vector<Vector3f> before(v.begin(), v.end());
    std::vector<uint16_t> beforeIdx(idx.begin(), idx.end());
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(v, idx, remap));
    EXPECT_EQ(v.size(), 8u);
    ASSERT_EQ(remap.size(), 24u);
    for (size_t i = 0; i < idx.size(); ++i)
    {
        ASSERT_LT(idx[i], 8);
        const Vector3f& p = v[idx[i]];
        const Vector3f& q = before[beforeIdx[i]];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "index " << i << " keeps its position";
    }
}

TEST(VertexWelding, ZerosNaNsEmptyAndOversizedMeshes)
{
    dynamic_array<Vector3f> v;
    dynamic_array<uint16_t> idx, remap;
    EXPECT_FALSE(WeldVertices(v, idx, remap)) << "empty";

    v.push_back(Vector3f(0.0f, 1.0f, 2.0f));
    v.push_back(Vector3f(-0.0f, 1.0f, 2.0f));
    idx.push_back(1);
    EXPECT_TRUE(WeldVertices(v, idx, remap)) << "+0 and -0 merge";
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(idx[0], 0);

    dynamic_array<Vector3f> nan;
    nan.push_back(Vector3f(std::nanf(""), 0, 0));
    nan.push_back(Vector3f(std::nanf(""), 0, 0));
    dynamic_array<uint16_t> nanIdx;
    EXPECT_FALSE(WeldVertices(nan, nanIdx, remap)) << "NaN never merges";
    EXPECT_EQ(nan.size(), 2u);
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[1], 1);

    dynamic_array<Vector3f> big;
    big.resize_initialized(kMaxWeldVertices + 1, Vector3f(1, 1, 1));
    dynamic_array<uint16_t> bigIdx;
    bigIdx.push_back(0);
    bigIdx.push_back(65535);
    EXPECT_FALSE(WeldVertices(big, bigIdx, remap)) << "over 65,536 vertices is refused";
    EXPECT_EQ(big.size(), kMaxWeldVertices + 1) << "and left unchanged";
    EXPECT_EQ(bigIdx[1], 65535);
}

// ---- input event, user lists, property bindings ---------------------------------------------------
TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent a(3);
    EXPECT_EQ(a.type, 11);
    EXPECT_EQ(a.displayIndex, 3);
    EXPECT_STREQ(a.GetCommandName(), "");
    a.SetCommandName("Copy");
    a.keyCode = 99;
    InputEvent b(a);
    EXPECT_NE(a.commandName, b.commandName);
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    EXPECT_EQ(b.keyCode, 99);
    InputEvent c(0);
    c.SetCommandName("Paste");
    c = a;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
    c = c;
    EXPECT_STREQ(c.GetCommandName(), "Copy");
}

TEST(UserList, IndicesStayConsistentBothWays)
{
    UserList list;
    UserListNode n0, n1, n2;
    list.AddUser(n0);
    list.AddUser(n1);
    list.AddUser(n2);
    list.RemoveAt(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(n0.GetIndex() == n2.GetIndex());
    for (UserListNode* n : {&n0, &n2})
        EXPECT_EQ(list[size_t(n->GetIndex())].peer, n);

    UserList other;
    list.AddMutualUser(other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].peer, &list);
    EXPECT_EQ(list[size_t(other[0].index)].peer, &other);
    n0.Clear();
    EXPECT_FALSE(n0.IsLinked());
    EXPECT_EQ(list[size_t(other[0].index)].peer, &other) << "the moved peer entry was fixed up";
    list.Clear();
    EXPECT_EQ(other.size(), 0u) << "clearing removes the matching entries from the peer";
    EXPECT_FALSE(n2.IsLinked());
    EXPECT_EQ(n2.GetIndex(), -1);
}

float s_Value = 0;
float GetValue(Object*)
{
    return s_Value;
}
void SetValue(Object*, float v)
{
    s_Value = v;
}

TEST(GenericPropertyBinding, CrcKeyedPropertiesAndTheSeventeenthRefusal)
{
    GenericPropertyBinding b;
    int valueType = 0;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(b.RegisterProperty(("p" + std::to_string(i)).c_str(), &valueType, &GetValue, &SetValue));
    EXPECT_FALSE(b.RegisterProperty("p16", &valueType, &GetValue, &SetValue));
    EXPECT_EQ(b.GetPropertyCount(), 16);

    uint32_t attribute = 0;
    ASSERT_TRUE(b.GenerateBinding("p3", false, attribute));
    EXPECT_EQ(attribute, ComputeCRC32("p3", 2));
    EXPECT_FALSE(b.GenerateBinding("P3", false, attribute)) << "case matters: the CRC differs";
    EXPECT_FALSE(b.GenerateBinding("p3", true, attribute));
    int index = -1;
    EXPECT_EQ(b.GetValueType(attribute, false, index), &valueType);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(b.GetValueType(attribute, true, index), nullptr);
    b.SetFloatValue(nullptr, 3, 2.5f);
    EXPECT_EQ(b.GetFloatValue(nullptr, 3), 2.5f);
}
} // namespace
