/*
 * Checks how the graphics settings are stored, read back and put into effect after a load. One
 * half turns a settings object into bytes and loads them into a fresh one, either by the plain
 * stream or through a type tree that can claim another version, with the bytes intact or damaged.
 * The other half skips the bytes and calls OnAfterLoad directly to see what it does to lights and
 * preloaded shader variant collections. That warm-up depends on a graphics device: with one it
 * happens at once, without one it waits for the callback that graphics start-up invokes.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <cstring>

namespace
{
using Bytes = LabelVector<uint8_t>;

// Stored size of one built-in entry: mode and reference (file ID, path ID).
constexpr size_t kEntryBytes = 16;
// The eight built-in entries come first, so the count of the first shader list sits at byte 8 x 16
// = 128. The damaged-count test writes there.
constexpr size_t kListsStart = 8 * kEntryBytes;

// Builds on the shader fixture for its shader loading. Objects listed in m_Made are destroyed in
// this destructor, before the base fixture takes its own state down.
class GraphicsSettingsTest : public ShaderRuntimeTest
{
  protected:
    ~GraphicsSettingsTest() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    // The object is left as produced, without ResetDefaults. It belongs to the fixture, so a test
    // must not destroy it.
    GraphicsSettings* Make()
    {
        auto* settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(settings);
        return settings;
    }
    static Bytes Write(GraphicsSettings& settings)
    {
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        settings.TransferBinaryStreamWriter(writer);
        return bytes;
    }
    // Answers whether the read stayed within the bytes.
    static bool Read(GraphicsSettings& settings, const Bytes& bytes, const TypeTree* tree = nullptr)
    {
        // The cacher refers to the caller's bytes and the readers refer to the cacher, so both
        // have to outlive the reading.
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        if (tree != nullptr)
        {
            // A type tree selects the version-tolerant reader, which matches fields against the
            // tree. Without one the bytes are read in the current layout.
            VersionTolerantReader reader(0, TypeTreeIterator(tree, 0), source, 0, bytes.size());
            settings.TransferVersionTolerantReader(reader);
            const bool ok = !reader.GetCursor().IsOutOfBounds();
            reader.End();
            return ok;
        }
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, bytes.size());
        settings.TransferBinaryStreamReader(reader);
        // The answer is taken while the cursor is still open on the source, and the cursor is
        // ended after that.
        const bool ok = !reader.GetCursor().IsOutOfBounds();
        reader.GetCursor().End();
        return ok;
    }

    std::vector<Object*> m_Made;
};

TEST_F(GraphicsSettingsTest, EachBuiltinShaderKeepsItsFeatureThroughTheStoredOrder)
{
    GraphicsSettings* stored = Make();
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
    {
        // Each entry gets a shader ID of its own and an alternating mode, so an entry that lands
        // in the wrong place shows up by its ID.
        stored->GetBuiltinShaderSettings(type).m_Mode = type % 2;
        stored->GetBuiltinShaderSettings(type).m_Shader = PPtr<Shader>(100 + type);
    }
    stored->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(7));
    // Two tiers get different changes, so a mix-up between tiers would show.
    stored->GetTierSettingsForEdit(1).renderingPath = 3;
    stored->GetTierSettingsForEdit(2).useHDR = true;
    stored->m_TransparencySortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    stored->m_LightsUseLinearIntensity = true;
    const Bytes bytes = Write(*stored);
    // Screen-space shadows (3) is stored third, before legacy deferred (2).
    int32_t third;
    // The third entry starts at byte 32 and its mode takes 4 bytes, so the reference begins at 36.
    // The ID expected there is 100 + 3.
    std::memcpy(&third, &bytes[2 * kEntryBytes + 4], 4);
    EXPECT_EQ(third, 103);
    TypeTree tree;
    GenerateTypeTree(*stored, tree, 0);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 12);
    // The same bytes are loaded twice: null takes the plain stream, the tree the tolerant reader.
    // Both must give the same settings.
    for (const TypeTree* kind : std::initializer_list<const TypeTree*>{nullptr, &tree})
    {
        GraphicsSettings* read = Make();
        ASSERT_TRUE(Read(*read, bytes, kind));
        for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        {
            EXPECT_EQ(read->GetBuiltinShaderSettings(type).m_Shader.GetInstanceID(), 100 + type);
            EXPECT_EQ(read->GetBuiltinShaderSettings(type).m_Mode, type % 2);
        }
        ASSERT_EQ(read->m_AlwaysIncludedShaders.size(), 1u);
        EXPECT_EQ(read->GetTierSettings(1).renderingPath, 3);
        EXPECT_TRUE(read->GetTierSettings(2).useHDR);
        EXPECT_EQ(read->m_TransparencySortAxis, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_TRUE(read->m_LightsUseLinearIntensity);
        // This switch was not set, so a mix-up with the linear intensity switch, which was, would
        // turn it on.
        EXPECT_FALSE(read->m_LightsUseColorTemperature);
    }
    // Out of range reads entry 0.
    EXPECT_EQ(&stored->GetBuiltinShaderSettings(99), &stored->GetBuiltinShaderSettings(0));
}

TEST_F(GraphicsSettingsTest, AListCountBeyondTheBytesLeftFailsTheLoad)
{
    GraphicsSettings* stored = Make();
    stored->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(7));
    Bytes bytes = Write(*stored);
    // A positive count of 268,435,456 references, so a check for negative counts alone would let
    // it through. The bytes hold a single one.
    const int32_t huge = 0x10000000;
    std::memcpy(&bytes[kListsStart], &huge, 4);
    GraphicsSettings* read = Make();
    ConsoleCapture console;
    EXPECT_FALSE(Read(*read, bytes));
    EXPECT_TRUE(console.Contains("stored shader lists are corrupt")) << console.Text();
    // The refused list is left empty and not partly filled.
    EXPECT_TRUE(read->m_AlwaysIncludedShaders.empty());
}

TEST_F(GraphicsSettingsTest, VersionTenAndOlderLoadBothLightSwitchesOff)
{
    GraphicsSettings* stored = Make();
    // Both switches are on in the bytes, so an off after loading has to come from the version.
    stored->m_LightsUseLinearIntensity = stored->m_LightsUseColorTemperature = true;
    const Bytes bytes = Write(*stored);
    TypeTree tree;
    GenerateTypeTree(*stored, tree, 0);
    // The version number is the sole change: the fields in the tree and the bytes stay as written.
    tree.m_Nodes[0].m_Version = 10;
    GraphicsSettings* read = Make();
    // Set beforehand, so the false below proves that the load writes the switch and does not
    // merely leave it alone.
    read->m_LightsUseLinearIntensity = true;
    ASSERT_TRUE(Read(*read, bytes, &tree));
    EXPECT_FALSE(read->m_LightsUseLinearIntensity);
    EXPECT_FALSE(read->m_LightsUseColorTemperature);
}

TEST_F(GraphicsSettingsTest, AFeatureShaderWithTooFewPassesIsRefusedWithoutTouchingTheCache)
{
    TestShaderBuilder builder("Test/OnePass");
    SerializedPass pass = MakeTestPass("P", nullptr);
    builder.AddProgramPair(pass, kGood);
    builder.AddSubShader({pass});
    Shader* shader = Load(builder);
    // The refusal below rests on this count: one pass where two are asked for.
    ASSERT_EQ(shader->GetPassCount(), 1);
    GraphicsSettings* settings = Make();
    BuiltinShaderSettings& deferred = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred);
    deferred.m_Shader = PPtr<Shader>(shader);
    Material* cached = nullptr;
    {
        // The capture is scoped to the call that is expected to complain.
        ConsoleCapture console;
        EXPECT_EQ(deferred.GetShaderAndMaterial(cached, 2), nullptr);
        EXPECT_TRUE(console.Contains("This custom render path shader needs to have at least 2 passes."))
            << console.Text();
    }
    EXPECT_EQ(cached, nullptr);
    // Enough passes: the cached material is made once for the shader.
    EXPECT_EQ(deferred.GetShaderAndMaterial(cached, 1), shader);
    // The pointer passed in is filled on the first call that succeeds. The refused call above had
    // left it null.
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetShader(), shader);
    EXPECT_EQ(cached->GetHideFlags(), 61u);
    // The material came from GetShaderAndMaterial and not from Make, so it is not in m_Made and
    // the test has to destroy it.
    DestroySingleObject(cached);
}
} // namespace

TEST_F(GraphicsSettingsTest, LoadingTheLinearIntensitySwitchRecomputesEveryLight)
{
    auto* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(light);
    light->ResetDefaults();
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light->SetIntensity(2.0f);
    // The starting point without the switch: colour 0.5 times intensity 2 is 1.
    EXPECT_FLOAT_EQ(light->GetLightData().finalColor.r, 1.0f);
    GraphicsSettings* settings = Make();
    settings->m_LightsUseLinearIntensity = true;
    // No setter of the light is called from here on, so a changed colour can come from nothing but
    // the load. The colour is converted before the multiplication: 0.5 is about 0.2140 in linear
    // space, and twice that is 0.4280.
    settings->OnAfterLoad(0);
    EXPECT_NEAR(light->GetLightData().finalColor.r, 0.4280f, 1e-4f);
    // The way back restores the old value, so the recomputation starts from the light's own colour
    // and not from the last result.
    settings->m_LightsUseLinearIntensity = false;
    settings->OnAfterLoad(0);
    EXPECT_FLOAT_EQ(light->GetLightData().finalColor.r, 1.0f);
}

TEST_F(GraphicsSettingsTest, LoadingWarmsThePreloadedCollectionsUpAndNamesAMissingOne)
{
    auto* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(collection);
    GraphicsSettings* settings = Make();
    ForeignReference<VariantCollectionTag> present, missing;
    present.instanceID = collection->GetInstanceID();
    // An ID that no object made here carries, so the reference cannot be resolved.
    missing.instanceID = 987654;
    settings->m_PreloadedShaders.push_back(present);
    settings->m_PreloadedShaders.push_back(missing);
    // Without a device the warm-up would be put off and the checks below would fail for the wrong
    // reason.
    ASSERT_TRUE(IsGfxDeviceCreated());
    ConsoleCapture console;
    settings->OnAfterLoad(0);
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_NE(console.Text().find("A preloaded shader variant collection of the graphics settings is missing"),
              std::string::npos)
        << console.Text();
}

TEST_F(GraphicsSettingsTest, SettingsLoadedBeforeTheDeviceWarmUpOnceGraphicsStartUpIsDone)
{
    auto* collection = static_cast<ShaderVariantCollection*>(
        Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(collection);
    GraphicsSettings* settings = Make();
    ForeignReference<VariantCollectionTag> present;
    present.instanceID = collection->GetInstanceID();
    settings->m_PreloadedShaders.push_back(present);
    // Keeps the settings installed as the current graphics settings until the waiting callback has
    // run.
    ScopedManagerSlot slot(kGraphicsSettings, settings);
    CallbackArray<>& started = GetGlobalCallbacks().initializedEngineGraphics;
    // Compared as a difference, since other code may have registered callbacks of its own.
    const uint32_t before = started.GetCount();
    {
        // The current device is read as the value to restore before the guard sets null, so it
        // comes back when the block ends.
        ScopedGlobal<GfxDevice*> noDevice(&SetGfxDevice, nullptr, GetGfxDevicePtr());
        settings->OnAfterLoad(0);
        settings->OnAfterLoad(0); // loaded again before the device: still one warm-up waiting
        EXPECT_FALSE(collection->IsWarmedUp()) << "no device yet";
        EXPECT_EQ(started.GetCount(), before + 1);
    }
    // Invoked after the block, when the device is back in place.
    started.Invoke();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(started.GetCount(), before) << "the waiting warm-up removed itself";
}
