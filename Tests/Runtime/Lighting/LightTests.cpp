// The light component and its shared record: the precalculated values, copy on write under a held
// record, the repairs of stored values (table indices and shifts among them), the cookie rules,
// the stored form under every transfer kind with the conversions of older versions, and the light
// list's membership.
#include "LightingTestSupport.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Modules/AnimationBinding.h"
#include "Runtime/Modules/AnimationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Textures/Cubemap.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>

namespace
{
// Offers two sorts of light: one on a game object, which can enter the light list, and a loose one
// without an object for tests of the record alone.
class LightTest : public LightingTest
{
  protected:
    // The object is made inactive and activated only after ResetDefaults, so the light joins the
    // list with its default values in place. With `active` false it never joins.
    Light* NewLight(bool active = true)
    {
        GameObject* go = MakeGameObject("Light", false);
        Light* light = AddComponent<Light>(go);
        light->ResetDefaults();
        if (active)
            go->Activate();
        m_GameObjects.push_back(go);
        return light;
    }
    // A light with no game object. It has no transform and is not put in the light list, and it is
    // kept in m_Objects instead of m_GameObjects.
    Light* NewLooseLight()
    {
        auto* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
        light->ResetDefaults();
        m_Objects.push_back(light);
        return light;
    }
    // Destroys the objects together with their lights. As a derived destructor it runs before the
    // base fixture's own teardown.
    ~LightTest() override
    {
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectTree(go);
    }
    // Objects made by NewLight, owned by the fixture until its destructor runs.
    std::vector<GameObject*> m_GameObjects;
};

// Older stored forms, built field by field.
struct OldLight
{
    int version = 2;
    int32_t type = kLightSpot;
    float intensity = 0.5f;
    float spotAngle = 40.0f;
    bool lightmapped = false;
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Must carry the version under test, since the reader picks its conversions by it.
        transfer.SetVersion(version);
        PPtr<GameObject> go;
        uint8_t enabled = 1;
        transfer.Transfer(go, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The one-byte flag is padded to four bytes so the next field starts aligned. The other
        // flags below are padded in the same way.
        transfer.Align();
        ColorRGBAf color(1.0f, 0.5f, 0.25f, 1.0f);
        float range = 5.0f;
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        // Version 2 has no cookie size, so the reader must derive it from the spot angle: 2 * 40 =
        // 80.
        if (version > 2)
        {
            float cookieSize = 3.0f;
            transfer.Transfer(cookieSize, "m_CookieSize");
        }
        // The lightmapped flag exists up to version 6, and the reader turns it into the baking
        // mask.
        if (version <= 6)
        {
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            transfer.Align();
        }
        // The values 3000 and true are written for version 7 as well, where the reader is expected
        // to throw them away. Had they been the defaults, the test could not tell a reset from a
        // kept value.
        if (version >= 7)
        {
            float temperature = 3000.0f;
            bool use = true;
            transfer.Transfer(temperature, "m_ColorTemperature");
            transfer.Transfer(use, "m_UseColorTemperature");
            transfer.Align();
        }
    }
};
} // namespace

// Precalc fills the derived fields from the stored ones. Its first argument selects linear
// intensity, the second the colour space (1 linear, 0 gamma).
TEST_F(LightTest, PrecalcGivesTheFinalColourSpotTermsAttenuationAndAreaRange)
{
    SharedLightData d;
    d.m_Intensity = 2.0f;
    d.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    d.m_Range = 10.0f;
    d.m_SpotAngle = 30.0f;
    d.m_Type = kLightSpot;
    d.Precalc(false, 1);
    // Plain product of colour and intensity: 0.5 * 2 = 1, and for alpha 1 * 2 = 2.
    EXPECT_FLOAT_EQ(d.finalColor.r, 1.0f);
    EXPECT_FLOAT_EQ(d.finalColor.b, 1.0f);
    EXPECT_FLOAT_EQ(d.finalColor.a, 2.0f);
    // Both terms use half the spot angle: cot 15° = 3.732 and 1 / cos 15° = 1.0353.
    EXPECT_NEAR(d.spotCotangent, 3.7320507f, 1e-5f);
    EXPECT_NEAR(d.spotInverseCosine, 1.0352762f, 1e-6f);
    EXPECT_FLOAT_EQ(d.shaderRecord.attenuation, 0.25f);
    EXPECT_FLOAT_EQ(d.shaderRecord.spotTerm, 30.0f);
    d.Precalc(true, 1);
    // With linear intensity the colour is converted before the product: 0.5 in gamma is about
    // 0.2140 in linear, times 2 gives 0.4280. Alpha is no colour and stays 2.
    EXPECT_NEAR(d.finalColor.r, 0.4280f, 1e-4f);
    EXPECT_NEAR(d.finalColor.g, 0.4280f, 1e-4f);
    EXPECT_FLOAT_EQ(d.finalColor.a, 2.0f);
    EXPECT_NEAR(d.shaderRecord.color.x, 0.4280f, 1e-4f) << "linear space keeps the linear colour";
    d.Precalc(true, 0);
    // The linear product 0.4280 is converted back to gamma, about 0.685. The tolerance is wider
    // here, which leaves room for an approximate conversion curve.
    EXPECT_NEAR(d.shaderRecord.color.x, 0.6850f, 2e-3f) << "gamma space stores the colour as gamma";

    SharedLightData area;
    area.m_Type = kLightArea;
    area.m_Intensity = 1.0f;
    area.Precalc(false, 1);
    // An area light has a computed range, and the shader record must carry that one rather than
    // m_Range.
    EXPECT_NEAR(area.areaRange, 7.0533681f, 1e-5f);
    EXPECT_NEAR(area.shaderRecord.range, 7.0533681f, 1e-5f);

    SharedLightData directional;
    directional.m_Type = kLightDirectional;
    // The identity matrix makes the forward axis (0, 0, 1), so the expected vector can be read off
    // directly.
    directional.lightToWorld.SetIdentity();
    directional.Precalc(false, 1);
    // A w of 0 marks a direction and a w of 1 a point, as in the position of the point light
    // tested below.
    EXPECT_EQ(directional.shaderRecord.position, Vector4f(0.0f, 0.0f, 1.0f, 0.0f)) << "the forward axis, w 0";
    EXPECT_FLOAT_EQ(directional.shaderRecord.attenuation, 0.0f);
    EXPECT_FLOAT_EQ(directional.shaderRecord.spotTerm, -1.0f);
}

// Precalc runs once with a valid type to put known values in the record, then again with type 5
// and another position. The old position must remain, so the record still holds a position
// computed for a valid type.
TEST_F(LightTest, AnUnsupportedTypeLogsAndKeepsItsPositionValues)
{
    SharedLightData d;
    d.m_Type = kLightPoint;
    d.lightToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    d.Precalc(false, 1);
    d.m_Type = 5;
    d.lightToWorld.SetTranslate(Vector3f(9.0f, 9.0f, 9.0f));
    ConsoleCapture console;
    d.Precalc(false, 1);
    EXPECT_NE(console.Text().find("Unsupported light type"), std::string::npos);
    EXPECT_EQ(d.shaderRecord.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
}

// Setters write in place only when the light is the record's sole holder. Otherwise they make a
// copy first, and the other holder keeps reading the old values.
TEST_F(LightTest, WritingALightWhoseRecordAJobHoldsLeavesTheJobsCopyUnchanged)
{
    Light* light = NewLooseLight();
    light->SetIntensity(0.5f);
    // Takes a reference that must be given back with Release. From here on the record has two
    // holders.
    SharedLightData* held = light->AcquireLightData();
    light->SetIntensity(3.0f);
    EXPECT_FLOAT_EQ(held->m_Intensity, 0.5f);
    EXPECT_NE(&light->GetLightData(), held);
    // The light's new record has the light as its one holder, so the next setter can write without
    // copying.
    EXPECT_EQ(light->GetLightData().GetRefCount(), 1);
    EXPECT_FLOAT_EQ(light->GetLightData().m_Intensity, 3.0f);
    // The light has already moved on to its own copy, so `held` must not be used after this.
    held->Release();
    light->SetIntensity(-2.0f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_Intensity, 0.0f) << "negative intensities store 0";
}

// Stored files may hold any bit pattern. CheckConsistency brings each field back into range, and
// rows with a legal value at the limit make sure that good data is not changed.
TEST_F(LightTest, StoredValuesAreRepairedSoNoneIndexesATable)
{
    struct Case
    {
        const char* name;
        // Plain function pointers are enough, as none of the lambdas captures anything.
        void (*set)(SharedLightData&);
        bool (*check)(const SharedLightData&);
    } cases[] = {
        {"type 7 becomes area, bake mode 2", [](SharedLightData& d) { d.m_Type = 7; },
         [](const SharedLightData& d) { return d.m_Type == kLightArea && d.m_Lightmapping == 2; }},
        {"negative type becomes spot", [](SharedLightData& d) { d.m_Type = -4; },
         [](const SharedLightData& d) { return d.m_Type == kLightSpot; }},
        {"bake mode 3 becomes 4", [](SharedLightData& d) { d.m_Lightmapping = 3; },
         [](const SharedLightData& d) { return d.m_Lightmapping == 4; }},
        {"occlusion channel 9 becomes none", [](SharedLightData& d) { d.m_BakingOutput.occlusionMaskChannel = 9; },
         [](const SharedLightData& d) { return d.m_BakingOutput.occlusionMaskChannel == -1; }},
        {"occlusion channel 3 is kept", [](SharedLightData& d) { d.m_BakingOutput.occlusionMaskChannel = 3; },
         [](const SharedLightData& d) { return d.m_BakingOutput.occlusionMaskChannel == 3; }},
        {"shadow resolution 7 becomes -1", [](SharedLightData& d) { d.m_Shadows.m_Resolution = 7; },
         [](const SharedLightData& d) { return d.m_Shadows.m_Resolution == -1; }},
        {"shadow resolution -2 becomes -1", [](SharedLightData& d) { d.m_Shadows.m_Resolution = -2; },
         [](const SharedLightData& d) { return d.m_Shadows.m_Resolution == -1; }},
        {"shadow resolution 3 is kept", [](SharedLightData& d) { d.m_Shadows.m_Resolution = 3; },
         [](const SharedLightData& d) { return d.m_Shadows.m_Resolution == 3; }},
        {"render mode 5 becomes 0", [](SharedLightData& d) { d.m_RenderMode = 5; },
         [](const SharedLightData& d) { return d.m_RenderMode == 0; }},
        {"shadow type -1 becomes 0", [](SharedLightData& d) { d.m_Shadows.m_Type = -1; },
         [](const SharedLightData& d) { return d.m_Shadows.m_Type == 0; }},
        {"shadow type 2 is kept", [](SharedLightData& d) { d.m_Shadows.m_Type = 2; },
         [](const SharedLightData& d) { return d.m_Shadows.m_Type == 2; }},
        {"spot angle 200 becomes 179", [](SharedLightData& d) { d.m_SpotAngle = 200.0f; },
         [](const SharedLightData& d) { return d.m_SpotAngle == 179.0f; }},
        {"spot angle 0 becomes 1", [](SharedLightData& d) { d.m_SpotAngle = 0.0f; },
         [](const SharedLightData& d) { return d.m_SpotAngle == 1.0f; }},
        {"negative range, intensity, area and bounce become 0",
         [](SharedLightData& d)
         {
             d.m_Range = -1.0f;
             d.m_Intensity = -1.0f;
             // Only x is negative. y must keep its 2, so the two components are clamped
             // separately.
             d.m_AreaSize = Vector2f(-1.0f, 2.0f);
             d.m_BounceIntensity = -3.0f;
         },
         [](const SharedLightData& d)
         {
             return d.m_Range == 0.0f && d.m_Intensity == 0.0f && d.m_AreaSize.x == 0.0f && d.m_AreaSize.y == 2.0f &&
                    d.m_BounceIntensity == 0.0f;
         }},
        {"shadow biases and strength are clamped",
         [](SharedLightData& d)
         {
             // Bias is limited to 10 at the top, normal bias to 0 at the bottom and strength to 1
             // at the top. All three are set in one row, since they do not influence each other.
             d.m_Shadows.m_Bias = 20.0f;
             d.m_Shadows.m_NormalBias = -1.0f;
             d.m_Shadows.m_Strength = 2.0f;
         },
         [](const SharedLightData& d)
         { return d.m_Shadows.m_Bias == 10.0f && d.m_Shadows.m_NormalBias == 0.0f && d.m_Shadows.m_Strength == 1.0f; }},
        {"near plane: max(min(0.01 range, 0.1), min(near, 10))",
         [](SharedLightData& d)
         {
             // With range 5 the lower bound is min(0.05, 0.1) = 0.05 and the stored value gives
             // min(0, 10) = 0, so the result is 0.05. The comparison allows a small error because
             // 0.01 has no exact float form.
             d.m_Range = 5.0f;
             d.m_Shadows.m_NearPlane = 0.0f;
         },
         [](const SharedLightData& d) { return std::fabs(d.m_Shadows.m_NearPlane - 0.05f) < 1e-7f; }},
    };
    for (const Case& c : cases)
    {
        // A new record per row keeps every other field at its default, so only the broken one can
        // cause a repair.
        SharedLightData d;
        c.set(d);
        d.CheckConsistency();
        EXPECT_TRUE(c.check(d)) << c.name;
    }
}

// A cookie has to suit the light's type: a square texture for a spot light, a cube map for a point
// light. One that does not fit is dropped, leaving the reference at 0.
TEST_F(LightTest, CookieRulesDropCookiesOfTheWrongKind)
{
    Texture2D* wide = NewTexture();
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatRGBA32, 0, 1, -1, 0));
    Texture2D* square = NewTexture();
    ASSERT_TRUE(square->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, -1, 0));

    Light* spot = NewLooseLight();
    // Set before the cookie, because the rule applied depends on the type at that moment. A light
    // with default values is a point light.
    spot->SetType(kLightSpot);
    {
        ConsoleCapture console;
        spot->SetCookie(wide->GetInstanceID());
        const std::string text = console.Text();
        const std::string message = "Spotlight cookies must be square (width and height must be equal)";
        // ASSERT, because the next line searches from one past the match. Without a match that
        // position would wrap round to 0.
        ASSERT_NE(text.find(message), std::string::npos);
        EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << "logged once";
    }
    EXPECT_EQ(spot->GetLightData().m_Cookie, 0);
    spot->SetCookie(square->GetInstanceID());
    EXPECT_EQ(spot->GetLightData().m_Cookie, square->GetInstanceID());
    // The derived flag must follow the accepted reference, so a cookie change has to refresh the
    // precalculated values too.
    EXPECT_TRUE(spot->GetLightData().cookiePresent);

    Light* point = NewLooseLight();
    ConsoleCapture console;
    point->SetCookie(square->GetInstanceID());
    EXPECT_EQ(point->GetLightData().m_Cookie, 0) << "a point light takes cube maps only";
    // Dropping a flat texture from a point light logs nothing, unlike the spot light's case.
    EXPECT_EQ(console.Text(), "") << "silently";
}

// Gives each group of stored settings values of its own, so a field that is skipped or read out of
// order is noticed. The values also lie within the limits that the repairs enforce; otherwise a
// repair on reading could change them and break the comparison.
TEST_F(LightTest, TheStoredFormRoundTripsUnderEveryKind)
{
    Light* light = NewLooseLight();
    // Direct access to a record the light holds alone. Fields written here do not pass through the
    // setters, so nothing is clamped on the way.
    SharedLightData& d = light->GetWritableLightData();
    d.m_Type = kLightSpot;
    d.m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    d.m_Intensity = 1.5f;
    d.m_Range = 7.0f;
    d.m_SpotAngle = 45.0f;
    d.m_CookieSize = 3.5f;
    d.m_Shadows = LightShadowSettings{2, 1, 512, 0.5f, 0.1f, 0.2f, 0.3f};
    d.m_DrawHalo = true;
    d.m_BakingOutput = LightBakingOutput{2, 1, 0x8};
    d.m_RenderMode = 1;
    d.m_CullingMask = 0x12345678u;
    d.m_Lightmapping = 1;
    d.m_AreaSize = Vector2f(2.0f, 3.0f);
    d.m_BounceIntensity = 0.75f;
    d.m_ColorTemperature = 4000.0f;
    d.m_UseColorTemperature = true;
    const std::vector<uint8_t> bytes = WriteStoredForm(*light);
    // Behaviour 16 bytes, type, colour 16, four floats, shadows 28, cookie 12, halo 4, bake output 12, flare 12, render
    // mode, mask, bake mode, area 8, bounce, temperature, use flag 4.
    EXPECT_EQ(bytes.size(), 16u + 36 + 28 + 12 + 4 + 12 + 12 + 4 + 4 + 4 + 8 + 4 + 4 + 4);
    TypeTree tree;
    GenerateTypeTree(*light, tree, 0);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, Light::kVersion);
    // Shared by the two lambdas below: the first takes a reference on each new light's record and
    // the second gives it back. Each light that is produced must therefore be checked once, or a
    // reference is left over.
    SharedLightData* held = nullptr;
    ExpectStoredRoundTrip(
        bytes, tree,
        [&]
        {
            Light* read = NewLooseLight();
            // With a second holder in place before reading, the reader has to make its own copy.
            // If it wrote straight into the record, `held` would turn into a spot light.
            held = read->AcquireLightData();
            return read;
        },
        [&](Light& read)
        {
            EXPECT_EQ(read.GetLightData().m_CullingMask, 0x12345678u);
            EXPECT_EQ(held->m_Type, kLightPoint) << "the reader wrote a private copy";
            held->Release();
        });
}

// The stored intensity is 0.5 throughout, so an expected 1.0 means the conversion doubled it,
// which happens for versions 2 and 5 but not from version 6 on.
TEST_F(LightTest, OlderVersionsAreConverted)
{
    struct Case
    {
        const char* name;
        // The version to write, followed by the stored flag and the colour space active while
        // reading. The other members are the values expected afterwards.
        int version;
        bool lightmapped;
        int colorSpace;
        float cookieSize, intensity, temperature;
        int32_t mask, probeIndex;
    } cases[] = {
        {"v2: cookie size twice the spot angle", 2, false, 0, 80.0f, 1.0f, 6570.0f, 0, -1},
        {"v6 lightmapped", 6, true, 0, 3.0f, 0.5f, 6570.0f, 0x20002, -1},
        {"v5 in gamma space doubles the intensity", 5, false, 0, 3.0f, 1.0f, 6570.0f, 0, -1},
        {"v5 in linear space: doubled 1 stays 1", 5, false, 1, 3.0f, 1.0f, 6570.0f, 0, -1},
        {"v7 resets the temperature", 7, false, 0, 3.0f, 0.5f, 6570.0f, 0, -1},
        {"v8 keeps it", 8, false, 0, 3.0f, 0.5f, 3000.0f, 0, -1},
    };
    for (const Case& c : cases)
    {
        OldLight old;
        old.version = c.version;
        old.lightmapped = c.lightmapped;
        TypeTree tree;
        GenerateTypeTree(old, "Light", tree, 0);
        LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
        BinaryStreamWriter writer(0, out);
        writer.TransferRoot(old, "Light");
        // Static so that the lambda below can read it without a capture. A lambda that captures
        // does not convert to the plain function pointer that the setter takes.
        static int s_ColorSpace;
        s_ColorSpace = c.colorSpace;
        Light* read = NewLooseLight();
        {
            // Replaces the source of the active colour space just for the read, since the
            // intensity conversion asks for it. It is set back to null at the end of the block.
            ScopedGlobal<int (*)()> space(
                &SetActiveColorSpaceSource, []() { return s_ColorSpace; }, nullptr);
            // The tolerant kind reads with the help of the stored tree. That is needed here
            // because the old layouts lack fields and have others the current light no longer
            // stores.
            ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
        }
        const SharedLightData& d = read->GetLightData();
        EXPECT_FLOAT_EQ(d.m_CookieSize, c.cookieSize) << c.name;
        EXPECT_FLOAT_EQ(d.m_Intensity, c.intensity) << c.name;
        EXPECT_FLOAT_EQ(d.m_ColorTemperature, c.temperature) << c.name;
        // Version 7 stored the flag as true and still has to come out false; only from version 8
        // on is it believed.
        EXPECT_EQ(d.m_UseColorTemperature, c.version >= 8) << c.name;
        EXPECT_EQ(d.m_BakingOutput.lightmappingMask, c.mask) << c.name;
        EXPECT_EQ(d.m_BakingOutput.probeOcclusionLightIndex, c.probeIndex) << c.name;
    }
}

// Being in the list takes both an enabled light and an active object. The order is that of
// joining, so switching a light off and on moves it behind the others.
TEST_F(LightTest, EnabledLightsOnActiveObjectsAreInTheLightListInOrder)
{
    Light* a = NewLight();
    Light* b = NewLight();
    Light* inactive = NewLight(false);
    std::vector<Light*> listed;
    GetLightList().ForEach([&](Light& l) { listed.push_back(&l); });
    // The exact count also needs the list to be free of lights left over from other tests.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], a);
    EXPECT_EQ(listed[1], b);
    EXPECT_FALSE(inactive->IsInLightList());
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInLightList());
    a->SetEnabled(true);
    listed.clear();
    GetLightList().ForEach([&](Light& l) { listed.push_back(&l); });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1], a) << "rejoins at the tail";
}

// Setting the transform has to reach the light without any call on the light itself: both matrices
// and the shader record are updated.
TEST_F(LightTest, ATransformChangeMovesAListedLightsMatrices)
{
    Light* light = NewLight();
    light->GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Fetched after the move, because a change may give the light a different record and leave an
    // earlier reference pointing at the old one.
    const SharedLightData& d = light->GetLightData();
    EXPECT_EQ(d.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(d.shaderRecord.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    // The inverse matrix takes the light's own position to the origin, which fails if only
    // lightToWorld was updated.
    EXPECT_EQ(d.worldToLight.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(0.0f, 0.0f, 0.0f));
}

// Particle lights and render snapshots keep a record they took as it was: moving the light, or
// listing it again, gives the light a copy of its own.
TEST_F(LightTest, MovingOrListingALightLeavesARecordAHolderTookWhereItWas)
{
    const struct
    {
        const char* name;
        void (*change)(Light&);
    } cases[] = {
        {"moved", [](Light& l) { l.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f)); }},
        {"listed again",
         [](Light& l)
         {
             l.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
             // Leaving and rejoining the list is a path of its own to a refreshed record, so it
             // must respect the holder as well.
             l.SetEnabled(false);
             l.SetEnabled(true);
         }},
    };
    for (const auto& c : cases)
    {
        Light* light = NewLight();
        light->GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        // Taken after the first move, so the held record carries (1, 2, 3) in the position, the
        // inverse matrix and the shader record. All three are compared after the change.
        SharedLightData* held = light->AcquireLightData();
        c.change(*light);
        EXPECT_EQ(held->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)) << c.name;
        EXPECT_EQ(held->worldToLight.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(0.0f, 0.0f, 0.0f)) << c.name;
        EXPECT_EQ(held->shaderRecord.position, Vector4f(1.0f, 2.0f, 3.0f, 1.0f)) << c.name;
        EXPECT_EQ(light->GetLightData().GetPosition(), Vector3f(4.0f, 5.0f, 6.0f)) << c.name;
        held->Release();
    }
}

// Three decisions made from a record alone: how it is baked, whether it is drawn for a given layer
// mask, and which of several lights counts most.
TEST_F(LightTest, RenderabilityBakeUsageAndTheMostImportantLight)
{
    SharedLightData d;
    EXPECT_EQ(GetLightmappingMask(d), 0x10001);
    EXPECT_EQ(GetLightBakeUsage(d), kLightBakeRealtime);
    d.m_BakingOutput.lightmappingMask = 4;
    EXPECT_EQ(GetLightBakeUsage(d), kLightBakeMixed);
    // A light that is only baked is not drawn at run time, even when every layer is asked for.
    d.m_BakingOutput.lightmappingMask = 2;
    EXPECT_EQ(GetLightBakeUsage(d), kLightBakeBakedOnly);
    EXPECT_FALSE(IsLightRenderable(d, ~0u));
    // Back to a mask that allows drawing, so the refusals further down can come only from the
    // intensity or the layers.
    d.m_BakingOutput.lightmappingMask = 0;
    EXPECT_TRUE(IsLightRenderable(d, ~0u));
    // Not zero, but so faint that the light counts as invisible. The limit lies somewhere between
    // this and 1.
    d.m_Intensity = 0.0005f;
    EXPECT_FALSE(IsLightRenderable(d, ~0u));
    d.m_Intensity = 1.0f;
    // The light's mask and the caller's mask need a bit in common: bit 3 against bit 4 fails, bit
    // 3 against bit 3 passes.
    d.m_CullingMask = 1u << 3;
    EXPECT_FALSE(IsLightRenderable(d, 1u << 4));
    EXPECT_TRUE(IsLightRenderable(d, 1u << 3));

    SharedLightData a, b, c;
    // The brightest of the three by far, so it would win if its render mode did not exclude it.
    c.m_Intensity = 5.0f;
    c.m_RenderMode = kLightRenderNotImportant;
    const SharedLightData* lights[] = {&a, &b, &c};
    EXPECT_EQ(FindMostImportantLight(lights, 3), 0) << "the first of equals; render mode 2 skipped";
    b.m_Shadows.m_Type = 1;
    EXPECT_EQ(FindMostImportantLight(lights, 3), 1) << "shadows count 16 times";
    // Only the excluded light is passed, so there is no candidate and the answer is -1, not 0.
    EXPECT_EQ(FindMostImportantLight(lights + 2, 1), -1);
}

// The limit is applied first because rounding a huge request up would leave the 32-bit range: (1
// << 30) + 1 would go to 1 << 31. Clamped first, it becomes 8192.
TEST_F(LightTest, CustomShadowMapSizesAreClampedBeforeRounding)
{
    const struct
    {
        int32_t custom, limit, size;
    } cases[] = {{-1, 8192, 0},
                 {0, 8192, 0},
                 {1000, 8192, 1024},
                 {1024, 8192, 1024},
                 {(1 << 30) + 1, 8192, 8192},
                 {0x7FFFFFFF, 0x7FFFFFFF, 1 << 30},
                 {5000, 6000, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(GetCustomShadowMapSize(c.custom, c.limit), c.size) << c.custom << " " << c.limit;
}

namespace
{
// Fills the animation module's place while the light's binding is registered. Its methods do
// nothing and answer with false or null.
class StubAnimationModule : public IAnimation
{
  public:
    bool MapBonesToSkeleton(Object&, const int32_t*, int, int16_t*) override { return false; }
    void RegisterGenericPropertyBinding(const TypeRecord*, int, GenericPropertyBinding*) override {}
    JobFence* GetJobFence(Object&) override { return nullptr; }
    const AnimatorSkeletonPose* GetSkeletonPose(Object&) override { return nullptr; }
};
} // namespace

// Animation writes by attribute and index, not by name, but must end in the same copying and
// repairs as a direct call to a setter.
TEST_F(LightTest, AnimatedSettingsGoThroughTheCopyOnWriteSetters)
{
    StubAnimationModule stub;
    // The third argument is evaluated before the stub is installed, so it holds the previous
    // module, which comes back at the end. The stub is declared first and so outlives this guard.
    ScopedGlobal<IAnimation*> module(&SetAnimationModule, &stub, GetAnimationModule());
    RegisterLightAnimationBinding();
    IAnimationBinding* binding = GetAnimationBinding(kLightAnimationBindingKind);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingType(kLightAnimationBindingKind), TypeOf<Light>());
    // Follows the two steps of binding a property: the name gives an attribute, and the attribute
    // gives the value type and the index that SetFloatValue and GetFloatValue take.
    auto property = [&](const char* name, const void* type)
    {
        uint32_t attribute = 0;
        EXPECT_TRUE(binding->GenerateBinding(name, false, attribute)) << name;
        int index = -1;
        EXPECT_EQ(binding->GetValueType(attribute, false, index), type) << name;
        return index;
    };
    Light* light = NewLooseLight();
    // A second holder, so that the animated write has to copy the record as any other write does.
    SharedLightData* held = light->AcquireLightData();
    binding->SetFloatValue(light, property("m_Intensity", TypeOf<float>()), -3.0f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_Intensity, 0.0f) << "negative animated intensities store 0";
    EXPECT_FLOAT_EQ(held->m_Intensity, 1.0f) << "the held record keeps its value";
    held->Release();
    binding->SetFloatValue(light, property("m_Color.g", TypeOf<float>()), 0.25f);
    // Only green changes; the other three channels keep their default of 1.
    EXPECT_EQ(light->GetLightData().m_Color, ColorRGBAf(1.0f, 0.25f, 1.0f, 1.0f));
    binding->SetFloatValue(light, property("m_SpotAngle", TypeOf<float>()), 500.0f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_SpotAngle, 179.0f) << "repaired";
    light->SetType(kLightArea);
    // For an area light the range read back is the computed one, not the stored m_Range.
    EXPECT_NEAR(binding->GetFloatValue(light, property("m_Range", TypeOf<float>())), light->GetLightData().areaRange,
                1e-6f);
    const int temperature = property("m_ColorTemperature", TypeOf<bool>());
    binding->SetFloatValue(light, temperature, 0.5f);
    EXPECT_FLOAT_EQ(light->GetLightData().m_ColorTemperature, 1.0f);
    uint32_t attribute = 0;
    // The light's type cannot be animated, so no attribute is produced for it.
    EXPECT_FALSE(binding->GenerateBinding("m_Type", false, attribute));
    CleanupLightAnimationBinding();
    EXPECT_EQ(GetAnimationBinding(kLightAnimationBindingKind), nullptr);
}

// The switch is global and changes how finalColor is derived, so each existing light needs a new
// Precalc, including the loose one that is not in the light list.
TEST_F(LightTest, TheLinearIntensitySwitchRecomputesEveryLight)
{
    Light* enabled = NewLight();
    Light* loose = NewLooseLight();
    for (Light* light : {enabled, loose})
    {
        light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        light->SetIntensity(2.0f);
        EXPECT_FLOAT_EQ(light->GetLightData().finalColor.r, 1.0f);
    }
    {
        // Turns linear intensity on for the block and off again at its end. Each direction must
        // recompute: the colour goes from 0.5 * 2 = 1 to 0.2140 * 2 = 0.4280 and back to 1.
        ScopedGlobal<bool> linear(&SetLightsUseLinearIntensity, true, false);
        for (Light* light : {enabled, loose})
            EXPECT_NEAR(light->GetLightData().finalColor.r, 0.4280f, 1e-4f);
    }
    EXPECT_FLOAT_EQ(loose->GetLightData().finalColor.r, 1.0f);
}
