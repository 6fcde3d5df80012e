// Render settings: the fog values and keywords the device receives (stored values outside the mode
// table among them), the repairs of stored values, the stored form under every transfer kind with
// the conversions of older versions, the final ambient probe of each ambient mode against reference
// coefficients, the indirect specular colour, the default reflection and the switch of the active
// scene's settings.
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <cmath>

namespace
{
// Resolves the name to a vector slot and returns a copy of the four floats the recording device
// holds there, so a result taken before a later setter call keeps its old value.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int slot = -1;
    EXPECT_TRUE(IsVectorParamName(name, &slot)) << name;
    const float* v = device.GetBuiltinParamValues().vectors[slot];
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// Reads the keyword set of the global pass context, so a context must exist; the fixture's
// constructor makes one when there is none.
bool KeywordOn(const char* name)
{
    return GetGlobalPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex(name));
}

// Runs each test against a recording device and a fresh settings object placed in the
// kRenderSettings manager slot. What the tests change through the settings is then read back from
// `device`, from the global pass context or from the probe manager. Objects made through
// NewSettings and NewObject belong to the fixture, so a test must not destroy them itself.
class RenderSettingsTest : public CameraTest
{
  protected:
    // The current device is read as an argument here, before the recording device takes its place,
    // so that it can be put back at the end. The real device slot goes back to null instead.
    RenderSettingsTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
        // An existing context is reused and left alone. The flag makes the destructor remove the
        // context only when this fixture created it.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        // The settings must exist before the slot can be pointed at them, which is why the slot is
        // filled in the body and not in the initialiser list.
        settings = NewSettings();
        m_Slot = std::make_unique<ScopedGlobal<Object*>>([](Object* o) { SetManagerByIndex(kRenderSettings, o); },
                                                         settings, GetManagerByIndexUnchecked(kRenderSettings));
    }
    ~RenderSettingsTest() override
    {
        // The slot gets its former manager back before the settings are destroyed, so it never
        // points at a deleted object. The device members are restored after this body, when the
        // members themselves are destroyed.
        m_Slot.reset();
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        // Comes after the objects are gone, so the context is still there while they are being
        // destroyed.
        if (m_MadeContext)
            DestroyGlobalPassContext();
    }
    // Makes settings that hold the defaults and registers them for destruction. It does not put
    // them in the manager slot: a test that wants a second object to be the active one has to
    // install it.
    RenderSettings* NewSettings()
    {
        // No built-in resources here: the spot cookie's look-up logs that "Soft.psd" is missing.
        ConsoleCapture quiet;
        auto* s = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Tests set just the fields they care about and count on defaults for the rest, for
        // example a null sky material or a field that a stored form lacks.
        s->ResetDefaults();
        m_Objects.push_back(s);
        return s;
    }
    // Makes a bare object, without a call to ResetDefaults, for tests that need something a
    // reference can resolve to. The fixture destroys it.
    template <typename T> T* NewObject()
    {
        auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(o);
        return o;
    }

    // Declared ahead of the two scoped device members, so it is built before they install its
    // address and destroyed after they have put the earlier values back.
    GfxDeviceRecording device;
    RenderSettings* settings = nullptr;

  private:
    ScopedGlobal<GfxDevice*> m_Device;
    ScopedGlobal<GfxDevice*> m_RealDevice;
    // Held by pointer so that it can be filled after `settings` exists and emptied by hand at the
    // start of the destructor.
    std::unique_ptr<ScopedGlobal<Object*>> m_Slot;
    std::vector<Object*> m_Objects;
    bool m_MadeContext = false;
};

// Version-tolerant stored forms of older versions, built field by field.
struct OldRenderSettings
{
    // Chooses which fields Transfer writes: up to 1 a single ambient colour, from 2 on three
    // colours and a mode, and up to 7 the mixed shadow colour as well.
    int version = 1;
    ColorRGBAf ambient = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    float intensity = 1.0f;
    // Reaches the data from version 2 on; a version 1 form has no mode field, so the reader has to
    // supply one.
    int32_t mode = 1;
    // Switches the name under which the intensity is written, to show that a reader finds the
    // value under either name.
    bool renamedIntensity = false;
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Records the version with the data. The reader bases its conversions on it, so it has to
        // be set before the fields are described.
        transfer.SetVersion(version);
        bool fog = true;
        transfer.Transfer(fog, "m_Fog");
        // The bool takes one byte; the padding brings the next field back to a four-byte boundary,
        // as the layout of the type tree expects.
        transfer.Align();
        int32_t fogMode = 1;
        transfer.Transfer(fogMode, "m_FogMode");
        if (version <= 1)
            transfer.Transfer(ambient, "m_AmbientLight");
        else
        {
            transfer.Transfer(ambient, "m_AmbientSkyColor");
            ColorRGBAf equator(0.4f, 0.4f, 0.4f, 1.0f), ground(0.1f, 0.1f, 0.1f, 1.0f);
            transfer.Transfer(equator, "m_AmbientEquatorColor");
            transfer.Transfer(ground, "m_AmbientGroundColor");
            transfer.Transfer(mode, "m_AmbientMode");
        }
        transfer.Transfer(intensity, renamedIntensity ? "m_AmbientSkyboxAmount" : "m_AmbientIntensity");
        float reflection = 0.5f;
        transfer.Transfer(reflection, "m_ReflectionIntensity");
        // From version 8 on this colour is absent, so the reader keeps the shadow colour it
        // already had.
        if (version <= 7)
        {
            ColorRGBAf mixed(0.3f, 0.2f, 0.1f, 1.0f);
            transfer.Transfer(mixed, "m_MixedShadowColor");
        }
    }
};
} // namespace

// Calls the setters and then reads the device with no apply step in between, so it also proves
// that the setters themselves push the fog state.
TEST_F(RenderSettingsTest, FogModesSetTheirValuesAndExactlyOneKeyword)
{
    const struct
    {
        const char* name;
        bool fog;
        int32_t mode;
        float start, end, density;
        // For linear fog, z is -1 / (end - start) and w is end / (end - start): with start 2 and
        // end 12 that gives -0.1 and 1.2. With start equal to end both are 0, as they are for the
        // other modes. x and y are the density times two constants, so they are 0 when fog is off.
        Vector4f start4, end4, density4, params;
        const char* keyword; // null: none
    } cases[] = {
        {"off", false, 1, 2.0f, 12.0f, 0.5f, Vector4f(10000, 10000, 10000, 10000), Vector4f(20000, 20000, 20000, 20000),
         Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), nullptr},
        {"on with mode 0 is off", true, 0, 2.0f, 12.0f, 0.5f, Vector4f(10000, 10000, 10000, 10000),
         Vector4f(20000, 20000, 20000, 20000), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), nullptr},
        {"linear", true, 1, 2.0f, 12.0f, 0.5f, Vector4f(2, 2, 2, 2), Vector4f(12, 12, 12, 12),
         Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, -0.1f, 1.2f), "FOG_LINEAR"},
        {"linear with start = end divides by nothing", true, 1, 7.0f, 7.0f, 0.5f, Vector4f(7, 7, 7, 7),
         Vector4f(7, 7, 7, 7), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0),
         "FOG_LINEAR"},
        {"exponential", true, 2, 2.0f, 12.0f, 0.25f, Vector4f(2, 2, 2, 2), Vector4f(12, 12, 12, 12),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), "FOG_EXP"},
        {"exponential squared", true, 3, 2.0f, 12.0f, 0.25f, Vector4f(2, 2, 2, 2), Vector4f(12, 12, 12, 12),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), "FOG_EXP2"},
        {"a stored mode outside the table sets no keyword", true, 7, 2.0f, 12.0f, 0.25f, Vector4f(2, 2, 2, 2),
         Vector4f(12, 12, 12, 12), Vector4f(0.25f, 0.25f, 0.25f, 0.25f),
         Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), nullptr},
        {"a negative stored mode too", true, -3, 2.0f, 12.0f, 0.25f, Vector4f(2, 2, 2, 2), Vector4f(12, 12, 12, 12),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), nullptr},
    };
    // All cases share one settings object, so each one starts from the state the last one left and
    // must overwrite it completely.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case's keyword must go.
        settings->SetFogMode(kFogExp2);
        // Together with the mode set just before, this puts fog on as exponential squared, so the
        // case begins with a keyword it may have to clear.
        settings->SetUseFog(true);
        settings->SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        settings->SetFogDensity(c.density);
        settings->SetFogMode(c.mode);
        // The switch comes last, so a case with fog off has to replace the values that the setters
        // above pushed while fog was still on.
        settings->SetUseFog(c.fog);
        const Vector4f start = BuiltinVector(device, "tarvo_FogStart"), end = BuiltinVector(device, "tarvo_FogEnd"),
                       density = BuiltinVector(device, "tarvo_FogDensity"),
                       params = BuiltinVector(device, "tarvo_FogParams");
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(start[i], c.start4[i]);
            EXPECT_FLOAT_EQ(end[i], c.end4[i]);
            EXPECT_FLOAT_EQ(density[i], c.density4[i]);
            // An absolute tolerance, because these components come from products and quotients
            // that may round differently from the literals in the table.
            EXPECT_NEAR(params[i], c.params[i], 1e-6f) << i;
        }
        int on = 0;
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
        {
            // The null test has to come first: building a std::string from a null pointer is
            // undefined.
            const bool expected = c.keyword != nullptr && std::string(c.keyword) == keyword;
            EXPECT_EQ(KeywordOn(keyword), expected) << keyword;
            on += KeywordOn(keyword) ? 1 : 0;
        }
        // Counts the keywords that are on, so two fog variants enabled together would fail here as
        // well.
        EXPECT_EQ(on, c.keyword != nullptr ? 1 : 0);
        // The colour goes up whether fog is on or not (gamma space: as stored).
        const Vector4f color = BuiltinVector(device, "tarvo_FogColor");
        // Green was stored as 0.5 and must arrive as 0.5; a conversion to linear would give about
        // 0.214.
        EXPECT_FLOAT_EQ(color.y, 0.5f);
    }
    // A zero density gives no fog at any distance. In the next check 0.5 times 2 is 1, so the
    // expected factor is 1 - 1/e, about 0.632.
    EXPECT_FLOAT_EQ(RenderSettings::ExpSquaredFogFactor(0.0f, 5.0f), 0.0f);
    EXPECT_NEAR(RenderSettings::ExpSquaredFogFactor(0.5f, 2.0f), 1.0f - std::exp(-1.0f), 1e-6f);
}

TEST_F(RenderSettingsTest, CheckConsistencyRepairsEveryRangedValue)
{
    // The result is the nearest power of two, kept within 16 to 2048, and a tie goes up: 96 lies
    // midway between 64 and 128 and becomes 128, 95 becomes 64, and 48 becomes 64. Zero and
    // negative values end at 16, and INT32_MAX must end at 2048 without overflowing on the way.
    const struct
    {
        int32_t resolution, expectedResolution;
    } resolutions[] = {{96, 128}, {95, 64}, {3000, 2048}, {8, 16},  {0, 16},
                       {-40, 16}, {16, 16}, {2048, 2048}, {48, 64}, {INT32_MAX, 2048}};
    for (const auto& c : resolutions)
    {
        // Written straight to the field, as loaded data would be, so that no setter can correct
        // the value before CheckConsistency sees it.
        settings->m_DefaultReflectionResolution = c.resolution;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_DefaultReflectionResolution, c.expectedResolution) << c.resolution;
    }
    const struct
    {
        // An end below the start is moved to start + 0.01, so 10 and 5 give 10.01, while an equal
        // pair such as 3 and 3 is left alone. Density and halo strength are kept within 0 to 1,
        // and bounces within 1 to 5. The third row is already valid and must come through
        // unchanged.
        float start, end, density, halo;
        int32_t bounces;
        float expectedEnd, expectedDensity, expectedHalo;
        int32_t expectedBounces;
    } cases[] = {
        {10.0f, 5.0f, 2.0f, 1.5f, 0, 10.01f, 1.0f, 1.0f, 1},
        {0.0f, 300.0f, -1.0f, -0.5f, 9, 300.0f, 0.0f, 0.0f, 5},
        {3.0f, 3.0f, 0.5f, 0.5f, 3, 3.0f, 0.5f, 0.5f, 3},
    };
    for (const auto& c : cases)
    {
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        settings->m_FogDensity = c.density;
        settings->m_HaloStrength = c.halo;
        settings->m_ReflectionBounces = c.bounces;
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(settings->m_LinearFogEnd, c.expectedEnd);
        EXPECT_FLOAT_EQ(settings->m_FogDensity, c.expectedDensity);
        EXPECT_FLOAT_EQ(settings->m_HaloStrength, c.expectedHalo);
        EXPECT_EQ(settings->m_ReflectionBounces, c.expectedBounces);
    }
}

// Writes the settings once, then reads the bytes back through the helper into fresh objects, so a
// field lost on either side shows up as a default value.
TEST_F(RenderSettingsTest, TheStoredFormRoundTripsExactlyUnderEveryKind)
{
    settings->m_Fog = true;
    settings->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    settings->m_FogMode = 2;
    settings->m_FogDensity = 0.125f;
    settings->m_LinearFogStart = 3.0f;
    settings->m_LinearFogEnd = 33.0f;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 1.0f);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.05f, 0.04f, 0.03f, 1.0f);
    settings->m_AmbientIntensity = 1.25f;
    settings->m_AmbientMode = kAmbientTrilight;
    settings->m_SubtractiveShadowColor = ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f);
    settings->m_HaloStrength = 0.75f;
    settings->m_FlareStrength = 0.5f;
    settings->m_FlareFadeSpeed = 4.0f;
    settings->m_DefaultReflectionMode = 1;
    settings->m_DefaultReflectionResolution = 256;
    settings->m_ReflectionBounces = 3;
    settings->m_ReflectionIntensity = 0.8f;
    // Gives every coefficient its own non-zero value, 0.01 up to 0.27, so a shifted or shortened
    // probe cannot pass as equal.
    for (int i = 0; i < 27; ++i)
        settings->m_AmbientProbe.sh[i] = 0.01f * static_cast<float>(i + 1);
    settings->m_IndirectSpecularColor = ColorRGBAf(0.3f, 0.3f, 0.3f, 0.8f);
    // Real objects, so that the references can be resolved again after reading and not merely
    // compared as numbers.
    Material* sky = NewObject<Material>();
    Cubemap* custom = NewObject<Cubemap>();
    settings->m_SkyboxMaterial = PPtr<Material>(sky);
    settings->m_CustomReflection = PPtr<Cubemap>(custom);

    // The parts listed below add up to 332 bytes. A field added, dropped or padded differently
    // changes the sum, and data already stored would then need a new version.
    const std::vector<uint8_t> bytes = WriteStoredForm(*settings);
    // Fog switch 4 (aligned), colour 16, mode, density, start, end 16; three colours 48, intensity and mode 8;
    // shadow colour 16; material 12; halo, flare, fade 12; two textures 24; reflection mode, resolution, bounces,
    // intensity 16; custom cubemap 12; probe 108; generated cubemap and sun 24; indirect colour 16.
    EXPECT_EQ(bytes.size(), 4u + 16 + 16 + 48 + 8 + 16 + 12 + 12 + 24 + 16 + 12 + 108 + 24 + 16);
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    // The root node carries the version, which is what later tells a tolerant reader whether the
    // data needs converting.
    EXPECT_EQ(tree.m_Nodes[0].m_Version, RenderSettings::kVersion);
    // The factory lambda supplies a new settings object to read into, owned by the fixture. The
    // last lambda then checks that the sky reference resolves to the same material and that the
    // final coefficient, 0.01 * 27, arrived.
    ExpectStoredRoundTrip(
        bytes, tree, [&] { return NewSettings(); },
        [&](RenderSettings& read)
        {
            EXPECT_EQ(read.GetSkyboxMaterial(), sky);
            EXPECT_FLOAT_EQ(read.m_AmbientProbe.sh[26], 0.27f);
        });
}

// Writes each old form with its own type tree and reads it tolerantly, so that the fields are
// matched through that tree and the version's conversions run.
TEST_F(RenderSettingsTest, OlderVersionsAreConverted)
{
    const ColorRGBAf kTwoTenths(0.2f, 0.2f, 0.2f, 1.0f);
    const struct
    {
        const char* name;
        int version;
        float intensity;
        int32_t mode;
        // When true, the old form stores the intensity as m_AmbientSkyboxAmount.
        bool renamed;
        int32_t expectedMode;
        ColorRGBAf sky, equator, ground, shadow;
        // The stored reflection intensity is 0.5 in each case. The version 1 and 4 rows expect it
        // taken through the linear-to-gamma curve, and the rows from version 6 on expect it
        // untouched.
        float expectedIntensity, reflection;
    } cases[] = {
        {"v1: one ambient colour becomes the flat mode", 1, 1.0f, 1, false, kAmbientFlat, kTwoTenths, kTwoTenths,
         kTwoTenths, ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f), 1.0f, ShaderLinearToGamma(0.5f)},
        {"v4 flat mode takes the equator colour", 4, 1.0f, kAmbientFlat, false, kAmbientFlat,
         ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f), ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f), ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f),
         ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f), 1.0f, ShaderLinearToGamma(0.5f)},
        {"v6 scales the colours by the intensity (renamed field)", 6, 0.5f, 1, true, 1,
         ColorRGBAf(0.1f, 0.1f, 0.1f, 0.5f), ColorRGBAf(0.2f, 0.2f, 0.2f, 0.5f), ColorRGBAf(0.05f, 0.05f, 0.05f, 0.5f),
         ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f), 0.5f, 0.5f},
        {"v7 reads the old shadow colour", 7, 1.0f, 1, false, 1, kTwoTenths, ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f),
         ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f), 1.0f, 0.5f},
        {"v8 keeps everything", 8, 1.0f, 1, false, 1, kTwoTenths, ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f),
         ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f), 1.0f, 0.5f},
    };
    // In the version 6 row the intensity of 0.5 multiplies all four components, alpha included:
    // sky 0.2 becomes 0.1, equator 0.4 becomes 0.2 and alpha 1 becomes 0.5. The intensity itself
    // stays 0.5. The version 8 data holds no mixed shadow colour, so the expected one is what the
    // new object already had.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldRenderSettings old;
        old.version = c.version;
        old.intensity = c.intensity;
        old.mode = c.mode;
        old.renamedIntensity = c.renamed;
        TypeTree tree;
        // The tree is generated from the same struct that writes the bytes, after its version and
        // field name are set, so both describe the same layout.
        GenerateTypeTree(old, "RenderSettings", tree, 0);
        LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
        BinaryStreamWriter writer(0, out);
        writer.TransferRoot(old, "RenderSettings");
        // A new object per case; reusing one would let values from the previous version stand in
        // for fields this version does not store.
        RenderSettings* read = NewSettings();
        ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(read->m_AmbientMode, c.expectedMode);
        for (const auto& [got, want] :
             {std::pair{read->m_AmbientSkyColor, c.sky}, std::pair{read->m_AmbientEquatorColor, c.equator},
              std::pair{read->m_AmbientGroundColor, c.ground}, std::pair{read->m_SubtractiveShadowColor, c.shadow}})
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(got[i], want[i]) << i;
        EXPECT_FLOAT_EQ(read->m_AmbientIntensity, c.expectedIntensity);
        EXPECT_FLOAT_EQ(read->m_ReflectionIntensity, c.reflection);
        // The fog fields did not change between these versions, so they must arrive as written
        // whatever conversion ran on the rest.
        EXPECT_TRUE(read->m_Fog);
        EXPECT_EQ(read->m_FogMode, 1);
    }
}

// Changes the fields directly and calls UpdateFinalAmbientProbe by hand, since writing a field
// does not rebuild the probe.
TEST_F(RenderSettingsTest, AmbientModesBuildTheFinalProbe)
{
    // Pure primaries convert to linear unchanged, so the reference needs no colour curve.
    settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // With one primary per ambient colour, each output channel depends on a single input: red
    // shows the sky's share, green the equator's and blue the ground's.
    settings->m_AmbientEquatorColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    // Values from 0.5 to 0.76, unlike the gradient or flat results, so the custom case cannot pass
    // on a probe left by the case before it.
    for (int i = 0; i < 27; ++i)
        settings->m_AmbientProbe.sh[i] = 0.5f + 0.01f * static_cast<float>(i);
    // The projection of a sky-to-ground gradient: for each channel with sky S, equator E, ground G,
    // coefficient 0 = E + 4/17 (S - E) + 4/17 (G - E), 1 = 8/17 ((S - E) - (G - E)),
    // 6 = -1.25/17 ((S - E) + (G - E)), 8 = -3.75/17 ((S - E) + (G - E)), the others 0.
    auto gradient = [](float s, float e, float g)
    {
        // For red (1, 0, 0) this gives 4/17, 8/17, -1.25/17 and -3.75/17. For green (0, 1, 0) both
        // differences are -1, so coefficient 0 is 1 - 8/17 = 9/17, coefficient 1 cancels to 0, and
        // the last two turn positive.
        std::vector<float> k(9, 0.0f);
        const float up = s - e, down = g - e;
        k[0] = e + 4.0f / 17.0f * (up + down);
        k[1] = 8.0f / 17.0f * (up - down);
        k[6] = -1.25f / 17.0f * (up + down);
        k[8] = -3.75f / 17.0f * (up + down);
        return k;
    };
    const std::vector<float> trilight[3] = {gradient(1, 0, 0), gradient(0, 1, 0), gradient(0, 0, 1)};
    // Flat ambient has no direction, so the colour sits in coefficient 0 alone; with a pure red
    // sky the other two channels are empty.
    const std::vector<float> flatRed = {1, 0, 0, 0, 0, 0, 0, 0, 0}, zero(9, 0.0f);
    const std::vector<float> flat[3] = {flatRed, zero, zero};
    const struct
    {
        const char* name;
        int32_t mode;
        const std::vector<float>* expected; // per channel; null: the stored probe (times a factor)
        float probeFactor;
    } cases[] = {
        {"trilight", kAmbientTrilight, trilight, 0},
        {"mode 2 is the gradient too", 2, trilight, 0},
        {"a stored mode outside the table is the gradient", 9, trilight, 0},
        {"flat", kAmbientFlat, flat, 0},
        {"skybox mode without a sky is flat", kAmbientSkybox, flat, 0},
        {"custom copies the probe", kAmbientCustom, nullptr, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same settings run through every mode without a sky material, which is what sends the
        // skybox case to the flat result.
        settings->m_AmbientMode = c.mode;
        settings->UpdateFinalAmbientProbe();
        const SphericalHarmonicsL2& sh = settings->GetFinalAmbientProbe();
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 0; k < 9; ++k)
            {
                const float want = c.expected != nullptr ? c.expected[channel][k]
                                                         : settings->m_AmbientProbe.GetCoefficient(channel, k);
                EXPECT_NEAR(sh.GetCoefficient(channel, k), want, 1e-5f) << channel << "," << k;
            }
    }
    // With a sky, mode 0 scales the stored probe by the intensity taken to linear.
    settings->m_SkyboxMaterial = PPtr<Material>(NewObject<Material>());
    // An intensity of 0.5 is about 0.214 in linear, so the first coefficient goes from 0.5 to
    // about 0.107. Contrast this with the custom mode above, which copies the probe unscaled.
    settings->m_AmbientMode = kAmbientSkybox;
    settings->m_AmbientIntensity = 0.5f;
    settings->UpdateFinalAmbientProbe();
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(settings->GetFinalAmbientProbe().sh[i], settings->m_AmbientProbe.sh[i] * 0.21404114f, 1e-5f);
}

// The lit shaders add the probe to the light colours as they are: the ambient colours go to linear
// only in linear colour space (gamma data lit with a flat 0.3 once read 0.07 there).
TEST_F(RenderSettingsTest, TheAmbientColoursReachTheProbeInTheActiveColourSpace)
{
    settings->m_AmbientSkyColor = ColorRGBAf(0.3f, 0.5f, 0.04f, 1.0f);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.1f, 0.6f, 0.9f, 1.0f);
    // Of the three values the source can report here, just 1 stands for linear space; with -1 and
    // 0 the colours must pass through unconverted.
    for (int space : {-1, 0, 1})
    {
        SCOPED_TRACE(space);
        // The source is a plain function pointer, so the lambda cannot capture anything; a static
        // is reachable without a capture.
        static int s_Space;
        s_Space = space;
        ScopedGlobal<int (*)()> installed(
            &SetActiveColorSpaceSource, []() { return s_Space; }, nullptr);
        // The expected conversion, applied to single channels so that it can be compared with one
        // coefficient at a time.
        auto c = [&](float v) { return space == 1 ? ShaderGammaToLinear(v) : v; };
        settings->m_AmbientMode = kAmbientFlat;
        settings->UpdateFinalAmbientProbe();
        const SphericalHarmonicsL2& sh = settings->GetFinalAmbientProbe();
        // A flat probe holds the sky colour itself in coefficient 0, so no projection factor comes
        // into this comparison.
        EXPECT_NEAR(sh.GetCoefficient(0, 0), c(0.3f), 1e-6f);
        EXPECT_NEAR(sh.GetCoefficient(1, 0), c(0.5f), 1e-6f);
        EXPECT_NEAR(sh.GetCoefficient(2, 0), c(0.04f), 1e-6f);
        // The gradient's up-down term is 8/17 of sky minus ground, each in the active space.
        settings->m_AmbientMode = kAmbientTrilight;
        settings->UpdateFinalAmbientProbe();
        for (int channel = 0; channel < 3; ++channel)
        {
            // Converting before subtracting matters, because the curve is not linear: the curve of
            // a difference is not the difference of the curves. In gamma space the blue channel
            // gives 8/17 * (0.04 - 0.9), about -0.405.
            const float sky = c(settings->m_AmbientSkyColor[channel]);
            const float ground = c(settings->m_AmbientGroundColor[channel]);
            EXPECT_NEAR(settings->GetFinalAmbientProbe().GetCoefficient(channel, 1), 8.0f / 17.0f * (sky - ground),
                        1e-6f)
                << channel;
        }
    }
}

TEST_F(RenderSettingsTest, TheIndirectSpecularColourNeedsASky)
{
    settings->m_AmbientProbe.GetCoefficient(0, 0) = 0.5f;
    settings->m_AmbientProbe.GetCoefficient(1, 0) = 0.25f;
    settings->m_AmbientProbe.GetCoefficient(2, 0) = 0.0f;
    settings->m_ReflectionIntensity = 0.5f;
    // The probe and the intensity are already non-zero here, so the black result can come only
    // from the missing sky.
    settings->UpdateIndirectSpecularColor();
    EXPECT_EQ(settings->GetIndirectSpecularColor(), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)) << "no sky: black";
    settings->m_SkyboxMaterial = PPtr<Material>(NewObject<Material>());
    // Gamma colour space: each channel through the linear-to-gamma curve.
    ScopedGlobal<int (*)()> space(
        &SetActiveColorSpaceSource, []() { return 0; }, nullptr);
    // The colour is a stored result, so it has to be computed again after the sky and the colour
    // space have changed.
    settings->UpdateIndirectSpecularColor();
    const ColorRGBAf c = settings->GetIndirectSpecularColor();
    // The constant coefficient is multiplied by the reflection intensity before the curve: 0.5 *
    // 0.5 = 0.25 for red and 0.25 * 0.5 = 0.125 for green. Alpha carries the intensity itself,
    // 0.5, and does not go through the curve.
    EXPECT_NEAR(c.r, ShaderLinearToGamma(0.25f), 1e-6f);
    EXPECT_NEAR(c.g, ShaderLinearToGamma(0.125f), 1e-6f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

TEST_F(RenderSettingsTest, ANullSkyDropsTheGeneratedReflectionOnlyInMode0)
{
    ReflectionProbeManager* probes = GetReflectionProbeManagerPtr();
    ASSERT_NE(probes, nullptr) << "the class start-up makes the manager";
    Cubemap* generated = NewObject<Cubemap>();
    Cubemap* custom = NewObject<Cubemap>();
    const struct
    {
        int32_t mode;
        bool keeps;
        // A code and not an instance ID: 0 expects no default reflection, 1 the custom cubemap,
        // and -1 the marker value set before the call.
        int32_t defaultReflection; // after the call (mode 1 leaves the earlier one alone)
    } cases[] = {{0, false, 0}, {1, true, -1}, {2, false, 1}};
    // By this table mode 1 keeps the generated cubemap, while modes 0 and 2 drop it. Mode 2 then
    // hands the custom cubemap to the probe manager, and mode 0 leaves it with none.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        settings->m_DefaultReflectionMode = c.mode;
        // Set again for each case, because the call below may have cleared the reference in the
        // one before.
        settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(generated);
        settings->m_CustomReflection = PPtr<Cubemap>(custom);
        settings->m_ReflectionIntensity = 0.75f;
        // A marker that no cubemap in this test uses, so a call that leaves the manager alone can
        // be told from one that sets 0.
        probes->SetDefaultReflection(-1, 1.0f);
        settings->SetSkyboxMaterial(nullptr);
        EXPECT_EQ(settings->m_GeneratedSkyboxReflection.GetInstanceID(), c.keeps ? generated->GetInstanceID() : 0);
        const int32_t want = c.defaultReflection == -1 ? -1 : c.defaultReflection == 1 ? custom->GetInstanceID() : 0;
        EXPECT_EQ(probes->GetDefaultReflection(), want);
        EXPECT_EQ(settings->GetIndirectSpecularColor(), ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

TEST_F(RenderSettingsTest, ApplyingUploadsTheDefaultReflectionAndTheHaloTexture)
{
    // The built-in textures (the halo among them) exist after graphics start-up.
    const bool madeBuiltins = GetHaloTexture() == nullptr;
    // Created only when nobody has made them yet, and destroyed at the end under the same
    // condition, so textures that belong to someone else survive the test.
    if (madeBuiltins)
        CreateBuiltinTextures();
    // Has to stop the test on failure, because the table below dereferences the halo texture.
    ASSERT_NE(GetHaloTexture(), nullptr);
    Cubemap* generated = NewObject<Cubemap>();
    Texture2D* halo = NewObject<Texture2D>();
    settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(generated);
    settings->m_ReflectionIntensity = 0.6f;
    // Reads the texture ID now bound to _HaloFalloff in the global properties, or -1 when the
    // property was never set, so a missing upload cannot be mistaken for a texture.
    auto haloFalloff = []()
    {
        const ShaderPropertySheet& globals = GetGlobalPassContextPtr()->properties;
        const int at = globals.FindProperty(PropertyIDFromName("_HaloFalloff"), kShaderPropTexture);
        return at < 0 ? -1 : globals.GetTextureValue(at).textureID;
    };
    // Both an ID that resolves to nothing and a zero ID must fall back to the built-in halo, so
    // _HaloFalloff is bound in all three cases.
    const struct
    {
        const char* name;
        int32_t haloTexture;
        int32_t expected;
    } cases[] = {
        {"a halo texture", halo->GetInstanceID(), halo->GetTextureID().m_ID},
        {"one that does not resolve: the built-in halo", 987654, GetHaloTexture()->GetTextureID().m_ID},
        {"none: the built-in halo", 0, GetHaloTexture()->GetTextureID().m_ID},
    };
    for (const auto& c : cases)
    {
        settings->m_HaloTexture = PPtr<Texture2D>(c.haloTexture);
        {
            ConsoleCapture quiet; // "Soft.psd" again
            settings->ApplyRenderSettings();
        }
        EXPECT_EQ(haloFalloff(), c.expected) << c.name;
    }
    ReflectionProbeManager* probes = GetReflectionProbeManagerPtr();
    ASSERT_NE(probes, nullptr);
    // The reflection and its intensity were written straight to the fields, so ApplyRenderSettings
    // is what carried them to the probe manager.
    EXPECT_EQ(probes->GetDefaultReflection(), generated->GetInstanceID());
    EXPECT_FLOAT_EQ(probes->GetDefaultIntensity(), 0.6f);
    if (madeBuiltins)
        DestroyBuiltinTextures();
}

TEST_F(RenderSettingsTest, SwitchingTheActiveSceneSwitchesFogAndAmbient)
{
    RenderSettings* forest = settings;
    RenderSettings* cave = NewSettings();
    // The two scenes differ in fog and in the ambient channel they use, so values left over from
    // the other scene are noticed in both.
    forest->m_Fog = true;
    forest->m_FogMode = kFogLinear;
    forest->m_LinearFogStart = 1.0f;
    forest->m_LinearFogEnd = 11.0f;
    forest->m_AmbientMode = kAmbientFlat;
    forest->m_AmbientSkyColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    cave->m_Fog = false;
    cave->m_AmbientMode = kAmbientFlat;
    cave->m_AmbientSkyColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    ConsoleCapture quiet; // "Soft.psd"
    // Goes into the cave, out and back in, so fog has to be switched off, on and off again by the
    // scene change alone.
    for (RenderSettings* active : {cave, forest, cave})
    {
        // The slot must hold the new settings before the callback fires. The scope puts the forest
        // back after each round.
        ScopedGlobal<Object*> slot([](Object* o) { SetManagerByIndex(kRenderSettings, o); }, active, forest);
        GetGlobalCallbacks().activeSceneChanged.Invoke(2, 1);
        const bool fog = active == forest;
        EXPECT_EQ(KeywordOn("FOG_LINEAR"), fog);
        // Fog that is off uploads an end of 20000, so this also shows that the forest's 11 was
        // replaced and not just its keyword cleared.
        EXPECT_FLOAT_EQ(BuiltinVector(device, "tarvo_FogEnd").x, fog ? 11.0f : 20000.0f);
        // Channel 0 is the forest's red and channel 2 the cave's blue. Both are 1, which the gamma
        // and linear curves leave unchanged. No update is called here, so the callback must have
        // rebuilt the probe.
        EXPECT_FLOAT_EQ(active->GetFinalAmbientProbe().GetCoefficient(fog ? 0 : 2, 0), 1.0f);
    }
}

TEST_F(RenderSettingsTest, TheRemapperVisitsTheSixReferencesInOrderAndWritesThemBack)
{
    // Six consecutive numbers that need not belong to real objects; the remapper works on IDs, and
    // a swapped visit would show in the recorded order.
    settings->m_SkyboxMaterial = PPtr<Material>(11);
    settings->m_HaloTexture = PPtr<Texture2D>(12);
    settings->m_SpotCookie = PPtr<Texture2D>(13);
    settings->m_CustomReflection = PPtr<Cubemap>(14);
    settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(15);
    settings->m_Sun = PPtr<Light>(16);
    // Notes each ID it is given and returns it plus 100, so the one pass proves both the visiting
    // order and the writing back.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id + 100;
        }
    } recorder;
    PPtrRemapper remapper(recorder, 0, true);
    settings->TransferPPtrRemapper(remapper);
    EXPECT_EQ(recorder.seen, (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
    // The first and the last reference, 11 and 16, must now hold the returned IDs 111 and 116.
    EXPECT_EQ(settings->m_SkyboxMaterial.GetInstanceID(), 111);
    EXPECT_EQ(settings->m_Sun.GetInstanceID(), 116);
}

TEST_F(RenderSettingsTest, TheAmbientColoursGoUpForTheForwardLoopInTheActiveColourSpace)
{
    // The channels cover three parts of the curve: 0.5 inside it, 1 where it stays fixed and 2
    // above it. The alpha of 0.8 differs from 1 so that a conversion of it would show.
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 1.0f, 2.0f, 0.8f);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.25f, 0.0f, 1.0f, 1.0f);
    settings->m_AmbientGroundColor = ColorRGBAf(0.04f, 0.1f, 0.2f, 1.0f);
    settings->m_SubtractiveShadowColor = ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    settings->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.7f);
    for (int space : {0, 1})
    {
        SCOPED_TRACE(space);
        static int s_Space;
        s_Space = space;
        ScopedGlobal<int (*)()> installed(
            &SetActiveColorSpaceSource, []() { return s_Space; }, nullptr);
        // Uploads from the stored colours at each call, so the second round overwrites the vectors
        // of the first and no value is converted twice.
        settings->SetupAmbientShaderParams(device);
        // Linear space: r, g, b through the gamma-to-linear curve (1 stays 1, above 1 the 2.2 power).
        auto c = [&](float v) { return space == 1 ? ShaderGammaToLinear(v) : v; };
        const Vector4f sky = BuiltinVector(device, "tarvo_AmbientSky");
        EXPECT_FLOAT_EQ(sky.x, c(0.5f));
        EXPECT_FLOAT_EQ(sky.y, 1.0f);
        // In linear space 2 becomes about 4.59, so values above 1 are not clamped.
        EXPECT_FLOAT_EQ(sky.z, space == 1 ? std::pow(2.0f, 2.2f) : 2.0f);
        EXPECT_FLOAT_EQ(sky.w, 0.8f) << "alpha is never converted";
        const Vector4f legacy = BuiltinVector(device, "glstate_lightmodel_ambient");
        // The older parameter is half the converted sky colour: 0.25 in gamma space and about
        // 0.107 in linear. Its alpha is halved too, from 0.8 to 0.4.
        EXPECT_FLOAT_EQ(legacy.x, 0.5f * c(0.5f));
        EXPECT_FLOAT_EQ(legacy.w, 0.4f);
        EXPECT_FLOAT_EQ(BuiltinVector(device, "tarvo_AmbientGround").x, c(0.04f));
        EXPECT_FLOAT_EQ(BuiltinVector(device, "tarvo_ShadowColor").y, c(0.3f));
        // The indirect specular colour goes up as stored.
        EXPECT_FLOAT_EQ(BuiltinVector(device, "tarvo_IndirectSpecColor").x, 0.5f);
        EXPECT_FLOAT_EQ(BuiltinVector(device, "tarvo_IndirectSpecColor").w, 0.7f);
    }
}

// Lights read the active scene's halo and flare values and spot cookie through the hooks the class
// installs; with no settings in the slot they read nothing.
TEST_F(RenderSettingsTest, LightsReadTheActiveSettingsThroughTheClassHooks)
{
    // Holds functions and not values, so one pointer fetched here stays good while the settings,
    // or the object in the slot, change.
    const LightHaloFlareSettings* values = GetLightHaloFlareSettings();
    ASSERT_NE(values, nullptr) << "the render settings' class installs the halo and flare values";
    ASSERT_NE(GetSpotCookieSource(), nullptr);
    settings->SetHaloStrength(0.25f);
    settings->SetFlareStrength(0.75f);
    // Compared exactly, since the value is passed on without arithmetic.
    EXPECT_EQ(values->haloStrength(), 0.25f);
    EXPECT_EQ(values->flareStrength(), 0.75f);
    EXPECT_EQ(values->flareFadeSpeed(), settings->GetFlareFadeSpeed());
    EXPECT_EQ(GetSpotCookieSource()(), 0) << "no cookie: no texture";

    // Empties the slot for the rest of the test and puts the settings back at its end, before the
    // fixture's own clean-up runs.
    ScopedGlobal<Object*> empty([](Object* o) { SetManagerByIndex(kRenderSettings, o); }, nullptr, settings);
    // The hooks must cope with an empty slot and return 0; the cookie source likewise returns 0,
    // meaning no texture.
    EXPECT_EQ(values->haloStrength(), 0.0f);
    EXPECT_EQ(values->flareFadeSpeed(), 0.0f);
    EXPECT_EQ(GetSpotCookieSource()(), 0);
}
