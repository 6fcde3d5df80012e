// A light's halo and flare in their registries: registered while the light is enabled on an active
// game object (and asks for them), updated with the colour in gamma space, the strengths of the
// render settings, the size and the layer masks; dropped when the light goes, and never left behind
// by a destroyed light. A registry that refuses a handle gets asked again on the next set-up.
#include "LightingTestSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <map>
#include <vector>

class Flare;

namespace
{
class LightingTestFlare : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(LightingTestFlare, NamedObject)
  public:
    explicit LightingTestFlare(MemLabel label) : NamedObject(label) {}
};

void RegisterTestFlareClass()
{
    // The C++ class derives from NamedObject, as Flare is only declared here, but it is registered
    // with Flare's type, so that SetFlare takes its objects for flares.
    RegisterNativeClass({&TypeContainer<LightingTestFlare>::rtti, TypeOf<Flare>(), "LightingTestFlare", "", 990553,
                         sizeof(LightingTestFlare), &ProduceObjectOfClass<LightingTestFlare>, false, false, nullptr,
                         nullptr, nullptr});
}
// The constant is there for its initialiser, which runs at start-up and puts the class in the
// suite's list before any test makes a flare.
const bool s_TestFlareClass = AddSuiteClassList(&RegisterTestFlareClass);

// The registry's update fills this by position, so the order of the members has to match its
// braces: position, colour, mask, light, size. FlareRecord has the same tie.
struct HaloRecord
{
    Vector3f position;
    uint32_t color = 0, layerMask = 0;
    Light* light = nullptr;
    float size = 0.0f;
};
struct FlareRecord
{
    int32_t flare = 0;
    Vector3f where;
    bool directional = false;
    ColorRGBAf color;
    uint32_t layerMask = 0, ignoreLayers = 0;
    float strength = 0.0f, fadeSpeed = 0.0f;
};

// A registry that keeps what it was told; `refuse` makes adds fail.
struct FakeRegistry
{
    std::map<int32_t, HaloRecord> halos;
    std::map<int32_t, FlareRecord> flares;
    // One counter serves both kinds and starts at 1, so a handle given out is never 0 or -1, the
    // values that mean no halo and no flare.
    int32_t nextHandle = 1;
    int adds = 0, updates = 0;
    bool refuse = false;
};
// The registry is a table of plain function pointers, so its lambdas can't capture anything and
// reach the current test's registry through this pointer.
FakeRegistry* s_Registry = nullptr;

const LightHaloFlareRegistry kFakeRegistry = {
    []() -> int32_t
    {
        ++s_Registry->adds;
        if (s_Registry->refuse)
            return 0;
        const int32_t h = s_Registry->nextHandle++;
        s_Registry->halos[h] = HaloRecord();
        return h;
    },
    [](int32_t h, const Vector3f& p, uint32_t color, uint32_t mask, Light* light, float size)
    {
        ++s_Registry->updates;
        // An update on a handle that was never given out or is already deleted fails here and
        // isn't stored. ASSERT_EQ may return early because the lambda returns void.
        ASSERT_EQ(s_Registry->halos.count(h), 1u);
        s_Registry->halos[h] = HaloRecord{p, color, mask, light, size};
    },
    [](int32_t h) { EXPECT_EQ(s_Registry->halos.erase(h), 1u) << "a halo deleted twice"; },
    []() -> int32_t
    {
        ++s_Registry->adds;
        // Flares report a refusal as -1 where halos use 0.
        if (s_Registry->refuse)
            return -1;
        const int32_t h = s_Registry->nextHandle++;
        s_Registry->flares[h] = FlareRecord();
        return h;
    },
    [](int32_t h, int32_t flare, const Vector3f& where, bool directional, const ColorRGBAf& color, uint32_t mask,
       uint32_t ignore, float strength, float fade)
    {
        ++s_Registry->updates;
        ASSERT_EQ(s_Registry->flares.count(h), 1u);
        s_Registry->flares[h] = FlareRecord{flare, where, directional, color, mask, ignore, strength, fade};
    },
    [](int32_t h) { EXPECT_EQ(s_Registry->flares.erase(h), 1u) << "a flare deleted twice"; },
};

float s_HaloStrength = 0.5f;
int s_ColorSpace = 0;
// In order: halo strength, flare strength and flare fade speed. The first reads a variable, so a
// test can change it and then refresh.
const LightHaloFlareSettings kSettings = {[] { return s_HaloStrength; }, [] { return 0.75f; }, [] { return 3.0f; }};

class LightHaloFlareTest : public LightingTest
{
  protected:
    LightHaloFlareTest()
    {
        s_Registry = &m_Registry;
        s_HaloStrength = 0.5f;
        s_ColorSpace = 0;
    }
    ~LightHaloFlareTest() override
    {
        // The game objects must go here, in the destructor's body: the members that install the
        // fake registry are still alive, so the lights can delete their handles in it before the
        // checks. The pointer is cleared last, as those deletions go through it.
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectTree(go);
        EXPECT_TRUE(m_Registry.halos.empty()) << "a destroyed light left its halo behind";
        EXPECT_TRUE(m_Registry.flares.empty()) << "a destroyed light left its flare behind";
        s_Registry = nullptr;
    }
    Light* NewLight(int32_t type, uint32_t layer = 0)
    {
        // Made inactive and activated last, so the layer, position, defaults and type are in place
        // before the light is first set up as active.
        GameObject* go = MakeGameObject("Lamp", false);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        Light* light = AddComponent<Light>(go);
        light->ResetDefaults();
        light->SetType(type);
        go->Activate();
        m_GameObjects.push_back(go);
        return light;
    }
    LightingTestFlare* NewFlare()
    {
        auto* f = static_cast<LightingTestFlare*>(
            Object::Produce(TypeOf<LightingTestFlare>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(f);
        return f;
    }
    const HaloRecord& Halo(const Light& light) { return m_Registry.halos.at(light.GetHaloHandle()); }

    FakeRegistry m_Registry;
    ScopedGlobal<const LightHaloFlareRegistry*> m_RegistryScope{&SetLightHaloFlareRegistry, &kFakeRegistry,
                                                                GetLightHaloFlareRegistry()};
    ScopedGlobal<const LightHaloFlareSettings*> m_SettingsScope{&SetLightHaloFlareSettings, &kSettings,
                                                                GetLightHaloFlareSettings()};
    ScopedGlobal<bool> m_Linear{&SetLightsUseLinearIntensity, false, GetLightsUseLinearIntensity()};
    ScopedGlobal<int (*)()> m_Space{&SetActiveColorSpaceSource, []() { return s_ColorSpace; }, nullptr};
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(LightHaloFlareTest, AHaloCarriesTheGammaColourTimesTheStrengthAndTheReach)
{
    // Halo strength 0.5 scales by its gamma form, 0.7353569; the size takes the plain strength. The
    // colour is the gamma one in both colour spaces: red 1 and green 0.5 give bytes 188 and 94.
    struct Case
    {
        int32_t type;
        float range;
        Vector2f area;
        // The expected size is range times strength for point and spot lights: 10 * 0.5 = 5 and 4
        // * 0.5 = 2. The area light ignores its range of 10 and takes its longer side, 7 * 0.5 =
        // 3.5.
        float size;
    };
    for (const int space : {0, 1})
        for (const Case c :
             {Case{kLightPoint, 10.0f, Vector2f(1, 1), 5.0f}, Case{kLightSpot, 4.0f, Vector2f(1, 1), 2.0f},
              Case{kLightArea, 10.0f, Vector2f(3.0f, 7.0f), 3.5f}})
        {
            s_ColorSpace = space;
            Light* light = NewLight(c.type, 9);
            light->SetRange(c.range);
            light->GetWritableLightData().m_AreaSize = c.area;
            light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
            EXPECT_EQ(light->GetHaloHandle(), 0) << "no halo until the light asks for one";
            light->SetDrawHalo(true);
            ASSERT_NE(light->GetHaloHandle(), 0) << c.type;
            const HaloRecord& h = Halo(*light);
            EXPECT_FLOAT_EQ(h.size, c.size) << c.type;
            EXPECT_EQ(h.layerMask, 1u << 9);
            EXPECT_EQ(h.light, light);
            EXPECT_EQ(h.position.x, 1.0f);
            EXPECT_EQ(h.position.z, 3.0f);
            // The strength scales all four channels: 0.7353569 * 255 = 187.5 rounds to 188 for red
            // and alpha, half of it is 93.8 and rounds to 94, and blue stays 0.
            EXPECT_EQ(h.color, ColorRGBA32(188, 94, 0, 188).AsUInt32()) << "space " << space << ", type " << c.type;
        }
    s_ColorSpace = 0;
}

TEST_F(LightHaloFlareTest, TheHaloFollowsTheLightsStateAndTheSettings)
{
    Light* light = NewLight(kLightPoint);
    light->SetDrawHalo(true);
    const int32_t first = light->GetHaloHandle();
    ASSERT_NE(first, 0);

    // A change re-runs the set-up on the same handle.
    light->SetRange(20.0f);
    EXPECT_EQ(light->GetHaloHandle(), first);
    EXPECT_FLOAT_EQ(Halo(*light).size, 10.0f);
    s_HaloStrength = 0.25f;
    // A changed setting doesn't reach the registry by itself; the refresh runs the set-up of the
    // listed lights again, here giving 20 * 0.25 = 5.
    RefreshLightHalosAndFlares(true, false);
    EXPECT_FLOAT_EQ(Halo(*light).size, 5.0f);
    s_HaloStrength = 0.5f;

    // Disabled: gone; enabled again: a new one.
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_TRUE(m_Registry.halos.empty());
    RefreshLightHalosAndFlares(true, true);
    EXPECT_TRUE(m_Registry.halos.empty()) << "an unlisted light is not refreshed";
    light->SetEnabled(true);
    EXPECT_NE(light->GetHaloHandle(), 0);

    // An inactive game object drops it; no halo asked: dropped too.
    light->GetGameObject().Deactivate(0);
    EXPECT_TRUE(m_Registry.halos.empty());
    light->GetGameObject().Activate();
    EXPECT_EQ(m_Registry.halos.size(), 1u);
    light->SetDrawHalo(false);
    EXPECT_TRUE(m_Registry.halos.empty());
    EXPECT_EQ(light->GetHaloHandle(), 0);
}

TEST_F(LightHaloFlareTest, ARefusedHandleIsAskedForAgain)
{
    Light* light = NewLight(kLightPoint);
    // Both requests below are turned down. The light keeps no handle and goes on, and a later
    // change that runs the set-up, here the intensity, asks for both again.
    m_Registry.refuse = true;
    light->SetDrawHalo(true);
    light->SetFlare(NewFlare()->GetInstanceID());
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_EQ(m_Registry.updates, 0) << "nothing is updated without a handle";
    m_Registry.refuse = false;
    light->SetIntensity(2.0f);
    EXPECT_NE(light->GetHaloHandle(), 0);
    EXPECT_NE(light->GetFlareHandle(), -1);
}

TEST_F(LightHaloFlareTest, AFlareTakesTheDirectionOrThePosition)
{
    const int32_t flareID = NewFlare()->GetInstanceID();
    s_ColorSpace = 1;
    for (const int32_t type : {kLightDirectional, kLightPoint, kLightSpot})
    {
        Light* light = NewLight(type, 4);
        // A quarter turn about y, pi / 2 radians, takes the forward axis (0, 0, 1) to (1, 0, 0). A
        // directional light passes that direction as `where`; the others pass their position,
        // whose y is 2 from NewLight.
        light->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(
            EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
        light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        light->SetFlare(flareID);
        ASSERT_NE(light->GetFlareHandle(), -1) << type;
        const FlareRecord& f = m_Registry.flares.at(light->GetFlareHandle());
        EXPECT_EQ(f.flare, flareID);
        EXPECT_EQ(f.directional, type == kLightDirectional);
        if (type == kLightDirectional)
        {
            EXPECT_NEAR(f.where.x, 1.0f, 1e-5f) << "the forward axis, turned to +x";
            EXPECT_NEAR(f.where.z, 0.0f, 1e-5f);
        }
        else
            EXPECT_EQ(f.where.y, 2.0f);
        EXPECT_EQ(f.layerMask, 1u << 4);
        EXPECT_EQ(f.ignoreLayers, 6u);
        EXPECT_EQ(f.strength, 0.75f);
        EXPECT_EQ(f.fadeSpeed, 3.0f);
        // Grey 0.5 comes through unscaled, although the colour space is 1: the flare's strength
        // travels as its own value, unlike a halo's, which is multiplied into the colour.
        EXPECT_NEAR(f.color.r, 0.5f, 1e-5f) << "the colour in gamma space";
    }
    s_ColorSpace = 0;
}

TEST_F(LightHaloFlareTest, AFlareNeedsAFlareAsset)
{
    Light* light = NewLight(kLightPoint);
    // Not a flare: a texture's ID.
    light->SetFlare(NewTexture()->GetInstanceID());
    EXPECT_EQ(light->GetFlareHandle(), -1);
    // The texture exists, so it was its type that was refused, not a missing ID. Setting a real
    // flare then registers at once, and ID 0 deletes the registration again.
    light->SetFlare(NewFlare()->GetInstanceID());
    EXPECT_NE(light->GetFlareHandle(), -1);
    light->SetFlare(0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_TRUE(m_Registry.flares.empty());
}

TEST_F(LightHaloFlareTest, DestroyedLightsLeaveNothingBehind)
{
    const int32_t flareID = NewFlare()->GetInstanceID();
    for (int i = 0; i < 3; ++i)
    {
        Light* light = NewLight(kLightPoint);
        light->SetDrawHalo(true);
        // All three lights share one flare asset, yet each gets a registration of its own, so the
        // counts below are 3 and not 1.
        light->SetFlare(flareID);
    }
    EXPECT_EQ(m_Registry.halos.size(), 3u);
    EXPECT_EQ(m_Registry.flares.size(), 3u);
    // The fixture's end destroys the game objects and checks both registries are empty.
}

TEST_F(LightHaloFlareTest, WithoutRegistriesNothingRegisters)
{
    // Overrides the fixture's registry for this test body only, as it goes out of scope before the
    // fixture's destructor runs. That `adds` stays 0 shows the fake registry wasn't asked.
    ScopedGlobal<const LightHaloFlareRegistry*> none{&SetLightHaloFlareRegistry, nullptr, GetLightHaloFlareRegistry()};
    Light* light = NewLight(kLightPoint);
    light->SetDrawHalo(true);
    light->SetFlare(NewFlare()->GetInstanceID());
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_EQ(m_Registry.adds, 0);
}
