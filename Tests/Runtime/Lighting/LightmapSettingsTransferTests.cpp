// The stored lightmap settings: the exact bytes of a reset manager, the writer's one adjustment,
// round trips under every transfer kind, the conversions of older versions, the remapper's order,
// and damaged lists and mappings that fail or empty without touching memory they do not own.
#include "LightingTestSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cstring>

namespace
{
// Reads four bytes in the host's byte order. Copying avoids any alignment demand on the offset,
// but the caller must keep offset + 4 within the vector.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t word = 0;
    memcpy(&word, bytes.data() + offset, 4);
    return word;
}

// The same read as WordAt for a stored float, with the same bound on the offset.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value = 0;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Older stored forms, built field by field as the versions stored them.
struct OldLightmapData
{
    int32_t lightmap = 0, indirect = 0;
    static const char* GetTypeString() { return "LightmapData"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The references are temporaries built from the plain IDs, so this form serves to write
        // data and to describe its type tree; reading into it would lose the values.
        PPtr<Texture2D> a(lightmap), b(indirect);
        transfer.Transfer(a, "m_Lightmap");
        transfer.Transfer(b, "m_IndirectLightmap");
    }
};

// The GI block carries its own version, 1, whatever version the enclosing settings claim.
struct OldGISettings
{
    bool storeDynamicEnvironment = true;
    bool dynamicEnvironment = false;
    static const char* GetTypeString() { return "GISettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        float scale = 2.0f;
        transfer.Transfer(scale, "m_BounceScale");
        // Leaving the field out removes it from both the bytes and the type tree, which gives the
        // case where the reader finds no such field.
        if (storeDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        // Stored as baked off and realtime on, the opposite of what the version 1 cases expect
        // after the conversion, so a missing conversion can't go unnoticed.
        bool baked = false, realtime = true;
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        transfer.Align();
    }
};

// The version is a plain member, so one layout can be written under any version number to trigger
// each conversion in turn.
struct OldLightmapSettings
{
    int version = 1;
    int32_t mode = 0;
    std::vector<OldLightmapData> lightmaps;
    OldGISettings gi;
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Transfer(mode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
    }
};

// Notes each ID in the order it is visited and answers with the ID plus one, so a value that was
// written back can be told from one that was only visited.
class RecordingRemap : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID + 1;
    }
    std::vector<int32_t> seen;
};

class LightmapSettingsTransferTest : public LightingTest
{
  protected:
    // Every stored list filled, values off their defaults.
    LightmapSettings* Sample()
    {
        LightmapSettings* settings = NewSettings();
        dynamic_array<LightmapData> lightmaps = Lightmaps(2);
        // The directional map reuses the first texture and the shadow mask is a bare ID, 777, so
        // the remapper test can recognise both in its sequence.
        lightmaps[1].m_DirLightmap = lightmaps[0].m_Lightmap;
        lightmaps[1].m_ShadowMask = PPtr<Texture2D>(777);
        settings->SetLightmaps(lightmaps);
        settings->SetLightmapsMode(kNonDirectionalLightmapsMode);
        settings->SetLightProbesInstanceID(31);
        settings->SetShadowMaskMode(1);
        GISettings& gi = settings->GetGISettings();
        gi.m_AlbedoBoost = 2.5f;
        // Baked lightmaps stay enabled here, so the writer stores this mode unchanged.
        gi.m_EnvironmentLightingMode = 1;
        gi.m_EnableRealtimeLightmaps = false;
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        for (int r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(900 + r);
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f * r, 0.0f);
            renderer.instanceHash.bytes[3] = static_cast<uint8_t>(r + 1);
            mapping.m_Renderers.push_back(renderer);
        }
        EnlightenSystemInformation system;
        // The one system spans both renderers, which keep system ID 0. That makes the mapping
        // consistent, so the damage test can break it one word at a time.
        system.rendererSize = 2;
        system.atlasOffsetY = 16;
        system.inputSystemHash.bytes[0] = 0x11;
        system.radiositySystemHash.bytes[15] = 0x22;
        mapping.m_Systems.push_back(system);
        mapping.m_Probesets.push_back(system.inputSystemHash);
        mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{128, system.radiositySystemHash, 0});
        mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 1, 1});
        // Needed because the renderers were pushed straight into the list.
        mapping.RebuildRendererIndexMap();
        return settings;
    }
};
} // namespace

// Pins the layout of empty settings. The first 36 bytes are zero: five list counts (20), a 12-byte
// null reference and the lightmap count (4). The mode follows at 36, four floats at 40, the
// environment mode at 56, two flags at 60 and 61, and the shadow mask mode at 64.
TEST_F(LightmapSettingsTransferTest, AResetManagerWritesSixtyEightBytes)
{
    const std::vector<uint8_t> bytes = WriteStoredForm(*NewSettings());
    ASSERT_EQ(bytes.size(), 68u);
    for (size_t offset = 0; offset < 36; offset += 4)
        EXPECT_EQ(WordAt(bytes, offset), 0u) << "five counts, a null reference, no lightmaps: " << offset;
    EXPECT_EQ(WordAt(bytes, 36), 1u) << "directional";
    for (size_t offset = 40; offset < 56; offset += 4)
        EXPECT_FLOAT_EQ(FloatAt(bytes, offset), 1.0f);
    EXPECT_EQ(WordAt(bytes, 56), 0u);
    // The two flags take a byte each, and two bytes of padding bring the next word to offset 64.
    EXPECT_EQ(bytes[60], 1);
    EXPECT_EQ(bytes[61], 1);
    EXPECT_EQ(WordAt(bytes, 64), 2u);

    const TypeTree tree = StoredTypeTree(*NewSettings(), "LightmapSettings");
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "LightmapSettings");
    EXPECT_EQ(root->m_Version, 9);
    EXPECT_STREQ(root.FindByPath("m_GISettings").Type(), "GISettings");
}

// The writer changes only the stored value, at offset 56; the object being written must not change
// as a side effect of saving.
TEST_F(LightmapSettingsTransferTest, BakedEnvironmentWithoutBakedLightmapsIsStoredAsRealtime)
{
    LightmapSettings* settings = NewSettings();
    settings->GetGISettings().m_EnvironmentLightingMode = 1;
    settings->GetGISettings().m_EnableBakedLightmaps = false;
    const std::vector<uint8_t> bytes = WriteStoredForm(*settings);
    EXPECT_EQ(WordAt(bytes, 56), 0u);
    EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, 1u) << "memory keeps its value";
    LightmapSettings* read = NewSettings();
    // The stream kind reads the bytes in the current layout and is given no type tree.
    ReadStoredForm(bytes, *read, StoredReadKind::Stream, nullptr);
    EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, 0u);
}

TEST_F(LightmapSettingsTransferTest, RoundTripsUnderEveryKind)
{
    LightmapSettings* sample = Sample();
    const std::vector<uint8_t> bytes = WriteStoredForm(*sample);
    // On top of the 68 bytes of empty settings come two renderers of 48, one system of 52, a
    // 16-byte hash, one atlas of 24, one terrain record of 12 and two lightmaps of three 12-byte
    // references: 340 in all.
    EXPECT_EQ(bytes.size(), 68u + 2 * 48 + 52 + 16 + 24 + 12 + 2 * 36);
    const TypeTree tree = StoredTypeTree(*sample, "LightmapSettings");
    ExpectStoredRoundTrip(
        bytes, tree, [&] { return NewSettings(); },
        [](LightmapSettings& read)
        {
            EXPECT_EQ(read.GetLightmapsMode(), kNonDirectionalLightmapsMode);
            EXPECT_FLOAT_EQ(read.GetGISettings().m_AlbedoBoost, 2.5f);
            EXPECT_NE(read.GetEnlightenSceneMapping().GetRendererInformation(901), nullptr) << "index map rebuilt";
            // The render snapshot is not part of the stored form; it is filled from the loaded
            // lightmaps in this call, so the count can be checked only afterwards.
            read.OnAfterLoad(0);
            EXPECT_EQ(read.GetSharedData().GetLightmapCount(), 2);
        });
}

// Each case writes the old structs and reads them through the tolerant reader. Stored mode 0
// becomes 1 before the mode was reliable (versions 1 and 3), version 8 turns 2 into 1 but keeps 0,
// and version 9 changes nothing. The environment is converted in every case that stores the field,
// as the GI block's own version is 1.
TEST_F(LightmapSettingsTransferTest, OlderVersionsAreConverted)
{
    struct Case
    {
        const char* name;
        int version;
        int32_t storedMode;
        bool storeDynamicEnvironment;
        int32_t mode;
        uint32_t environment;
        bool baked, realtime;
    } cases[] = {
        {"v1, dynamic environment false", 1, 0, true, 1, 1, true, false},
        {"v1, no dynamic environment", 1, 0, false, 1, 0, true, false},
        {"v3 stores its mode as directional", 3, 0, true, 1, 1, false, true},
        {"v8 mode 2", 8, 2, true, 1, 1, false, true},
        {"v8 mode 0", 8, 0, true, 0, 1, false, true},
        {"v9 keeps what is stored", 9, 2, true, 2, 1, false, true},
    };
    for (const Case& c : cases)
    {
        OldLightmapSettings old;
        old.version = c.version;
        old.mode = c.storedMode;
        old.gi.storeDynamicEnvironment = c.storeDynamicEnvironment;
        old.lightmaps.push_back(OldLightmapData{0, 0});
        old.lightmaps[0].lightmap = 55;
        old.lightmaps[0].indirect = 66;
        TypeTree tree;
        // The tree comes from the same struct as the bytes, so the reader sees exactly the fields
        // that this case stored.
        GenerateTypeTree(old, "LightmapSettings", tree, 0);
        LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
        BinaryStreamWriter writer(0, out);
        writer.TransferRoot(old, "LightmapSettings");

        LightmapSettings* read = NewSettings();
        ConsoleCapture console;
        ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(console.Text(), "") << c.name;
        EXPECT_EQ(read->GetLightmapsMode(), c.mode) << c.name;
        EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, c.environment) << c.name;
        EXPECT_EQ(read->GetGISettings().m_EnableBakedLightmaps, c.baked) << c.name;
        EXPECT_EQ(read->GetGISettings().m_EnableRealtimeLightmaps, c.realtime) << c.name;
        EXPECT_FLOAT_EQ(read->GetGISettings().m_BounceScale, 2.0f) << c.name;
        ASSERT_EQ(read->GetLightmaps().size(), 1u) << c.name;
        EXPECT_EQ(read->GetLightmaps()[0].m_Lightmap.GetInstanceID(), 55) << c.name;
        EXPECT_EQ(read->GetLightmaps()[0].m_DirLightmap.GetInstanceID(), 66) << "the indirect map, " << c.name;
    }
}

// The order is part of the contract: mapping renderers, the light probes, then three references
// for each lightmap. Unset references are visited as 0 and repeated IDs are not merged, so the
// shared texture appears three times.
TEST_F(LightmapSettingsTransferTest, TheRemapperVisitsRenderersProbesThenLightmaps)
{
    LightmapSettings* sample = Sample();
    const int32_t texture = sample->GetLightmaps()[0].m_Lightmap.GetInstanceID();
    RecordingRemap remap;
    PPtrRemapper remapper(remap, 0, false);
    sample->TransferPPtrRemapper(remapper);
    const std::vector<int32_t> expected = {900, 901, 31, texture, 0, 0, texture, texture, 777};
    EXPECT_EQ(remap.seen, expected);
    EXPECT_EQ(sample->GetLightProbesInstanceID(), 31) << "nothing written back";

    // With the last argument true the returned IDs are stored: 31 becomes 32 and 777 becomes 778.
    PPtrRemapper writing(remap, 0, true);
    sample->TransferPPtrRemapper(writing);
    EXPECT_EQ(sample->GetLightProbesInstanceID(), 32);
    EXPECT_EQ(sample->GetLightmaps()[1].m_ShadowMask.GetInstanceID(), 778);
}

// Overwrites one word of a good file per case. An impossible list count fails the whole load,
// while lists that read well but contradict each other only empty the mapping.
TEST_F(LightmapSettingsTransferTest, DamagedListsFailTheLoadAndBrokenMappingsAreEmptied)
{
    const std::vector<uint8_t> good = WriteStoredForm(*Sample());
    // Offsets of the stored counts: renderers 0, systems 100, lightmaps past the mapping.
    const size_t lightmapCount = 4 + 2 * 48 + 4 + 52 + 4 + 16 + 4 + 24 + 4 + 12 + 12;
    struct Case
    {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"renderer count 0x7fffffff", 0, 0x7fffffff, "lightmap settings are corrupt"},
        {"negative system count", 4 + 2 * 48, 0xFFFFFFFFu, "lightmap settings are corrupt"},
        {"lightmap count past the data", lightmapCount, 1000, "lightmap settings are corrupt"},
        {"system ID past the list", 4 + 12 + 16, 5, "realtime GI is off"},
        {"renderer range past the end", 4 + 2 * 48 + 4 + 4, 3, "realtime GI is off"},
        {"terrain nx 0", 4 + 2 * 48 + 4 + 52 + 4 + 16 + 4 + 24 + 4 + 4, 0, "realtime GI is off"},
        {"terrain count 0x7fffffff", 4 + 2 * 48 + 4 + 52 + 4 + 16 + 4 + 24 + 4 + 4, 0x7fffffff, "realtime GI is off"},
    };
    // Guards the offset sum: if the layout changes, the test stops here instead of damaging some
    // unrelated word.
    ASSERT_EQ(WordAt(good, lightmapCount), 2u);
    for (const Case& c : cases)
    {
        // Starts from the intact bytes again, so the damage of one case does not carry over into
        // the next.
        std::vector<uint8_t> bytes = good;
        memcpy(bytes.data() + c.offset, &c.value, 4);
        for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
        {
            LightmapSettings* read = NewSettings();
            // Empty settings are enough for the tree, as it describes the types and not the number
            // of entries.
            const TypeTree tree = StoredTypeTree(*read, "LightmapSettings");
            ConsoleCapture console;
            ReadStoredForm(bytes, *read, kind, &tree);
            EXPECT_TRUE(console.Contains(c.message)) << c.name << " " << console.Text();
            // Both kinds of damage end with no systems and no renderer lookup, so nothing can
            // follow an index into a broken mapping.
            EXPECT_EQ(read->GetEnlightenSceneMapping().GetSystemCount(), 0u) << c.name;
            EXPECT_EQ(read->GetEnlightenSceneMapping().GetRendererInformation(900), nullptr) << c.name;
            // Has to cope with settings whose load failed as well.
            read->OnAfterLoad(0);
            if (std::string(c.message) == "realtime GI is off")
            {
                EXPECT_EQ(read->GetLightmaps().size(), 2u) << "the rest loads, " << c.name;
            }
        }
    }
}
