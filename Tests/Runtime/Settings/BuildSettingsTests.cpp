/*
 * Checks how build settings are written, read back, queried and refused by version. The helpers
 * fill an instance with maps in unsorted order, write it to bytes, read those into a second
 * instance and compare fields and lookups there. Reading runs a version gate that ends the process
 * with exit code 1, so a record meant to be read needs a passing m_Version, which a new instance
 * does not have. The refusals therefore run in death tests, whose child process sends the log to
 * stderr to be matched.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Settings/SettingsTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using ScopedBuildSettings = ScopedObject<BuildSettings>;

// Sets the first and the last byte, so two keys can agree at the front and differ only at the end,
// and a lookup has to compare the whole hash.
SerializedHash128 HashOf(uint8_t first, uint8_t last = 0)
{
    SerializedHash128 h;
    h.bytes[0] = first;
    h.bytes[15] = last;
    return h;
}

bool SameHash(const SerializedHash128& a, const SerializedHash128& b)
{
    return memcmp(a.bytes, b.bytes, 16) == 0;
}

void FillBuildSettings(BuildSettings& b)
{
    b.scenes.push_back(core::string("Assets/Scenes/Main.tarvo"));
    b.scenes.push_back(core::string("Assets/Menu.tarvo"));
    b.preloadedPlugins.push_back(core::string("plugin"));
    b.enabledVRDevices.push_back(core::string("None"));
    b.buildTags.push_back(core::string("tag one"));
    b.buildTags.push_back(core::string(""));
    b.buildGUID.data[0] = 1;
    // With its bytes reversed this reads as 0x01000080, so a missed swap shows.
    b.buildGUID.data[3] = 0x80000001u;
    b.isEmbedded = true;
    b.hasSoftShadows = false;
    b.usesOnMouseEvents = false;
    b.hasClusterRendering = true;
    b.m_Version = "10.0.0f1";
    b.m_AuthToken = "token";
    // Stored out of order on purpose: reading must restore the lookup orders.
    b.runtimeClassHashes.insert({RuntimeClassKey{TypeOf<Transform>()}, HashOf(4)});
    b.runtimeClassHashes.insert({RuntimeClassKey{TypeOf<GameObject>()}, HashOf(1)});
    // 777777 goes through a placeholder type and the next key has no type at all; both must
    // survive as separate keys.
    b.runtimeClassHashes.insert({RuntimeClassKey{FindOrCreatePlaceholderType(777777)}, HashOf(7)});
    b.runtimeClassHashes.insert({RuntimeClassKey{nullptr}, HashOf(9)});
    // First bytes run from 220 down to 11, the reverse of ascending order. The largest, 20 * 11,
    // still fits in a byte.
    for (int i = 20; i > 0; --i)
        b.scriptHashes.insert({HashOf(static_cast<uint8_t>(i * 11), static_cast<uint8_t>(i)), HashOf(200, i)});
    b.scriptHashes.insert({HashOf(0, 1), HashOf(1, 1)}); // equal first words, differing second
    b.scriptHashes.insert({HashOf(0, 0), HashOf(2, 2)});
    b.m_GraphicsAPIs.push_back(16);
    b.m_GraphicsAPIs.push_back(11);
    b.m_GraphicsAPIs.push_back(8);
}

void ExpectLookups(const BuildSettings& b)
{
    EXPECT_TRUE(SameHash(b.GetRuntimeClassHash(TypeOf<Transform>()), HashOf(4)));
    EXPECT_TRUE(SameHash(b.GetRuntimeClassHash(TypeOf<GameObject>()), HashOf(1)));
    EXPECT_TRUE(SameHash(b.GetRuntimeClassHash(FindOrCreatePlaceholderType(777777)), HashOf(7)));
    EXPECT_TRUE(SameHash(b.GetRuntimeClassHash(nullptr), HashOf(9)));
    EXPECT_TRUE(SameHash(b.GetRuntimeClassHash(TypeOf<Behaviour>()), SerializedHash128{}));
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(
            SameHash(b.GetScriptHash(HashOf(static_cast<uint8_t>(i * 11), static_cast<uint8_t>(i))), HashOf(200, i)))
            << i;
    EXPECT_TRUE(SameHash(b.GetScriptHash(HashOf(0, 1)), HashOf(1, 1)));
    EXPECT_TRUE(SameHash(b.GetScriptHash(HashOf(0, 0)), HashOf(2, 2)));
    // First byte 11 is stored only with last byte 1, so this key must miss and give the default
    // hash, not the near match.
    EXPECT_TRUE(SameHash(b.GetScriptHash(HashOf(11, 2)), SerializedHash128{}));
}

void ExpectFilled(const BuildSettings& b)
{
    // The ASSERT checks stop this helper before an index runs past a short list. They leave only
    // the helper, not the test that called it.
    ASSERT_EQ(b.scenes.size(), 2u);
    EXPECT_EQ(b.scenes[1], "Assets/Menu.tarvo");
    ASSERT_EQ(b.preloadedPlugins.size(), 1u);
    ASSERT_EQ(b.enabledVRDevices.size(), 1u);
    ASSERT_EQ(b.buildTags.size(), 2u);
    EXPECT_EQ(b.buildTags[0], "tag one");
    EXPECT_EQ(b.buildGUID.data[3], 0x80000001u);
    EXPECT_TRUE(b.isEmbedded);
    // FillBuildSettings does not touch hasShadows, so this is the default carried through the
    // record.
    EXPECT_TRUE(b.hasShadows);
    EXPECT_FALSE(b.hasSoftShadows);
    EXPECT_FALSE(b.usesOnMouseEvents);
    EXPECT_TRUE(b.hasClusterRendering);
    EXPECT_EQ(b.m_Version, "10.0.0f1");
    EXPECT_EQ(b.m_AuthToken, "token");
    EXPECT_EQ(b.runtimeClassHashes.size(), 4u);
    EXPECT_EQ(b.scriptHashes.size(), 22u);
    ASSERT_EQ(b.m_GraphicsAPIs.size(), 3u);
    EXPECT_EQ(b.m_GraphicsAPIs[0], 16);
    EXPECT_EQ(b.m_GraphicsAPIs[2], 8);
    ExpectLookups(b);
}
} // namespace

TEST(BuildSettings, NewInstanceWritesTheDefaultRecord)
{
    // An untouched instance pins the stored order, the default flags and the default version byte
    // for byte, so a new field or a changed default fails here.
    ScopedBuildSettings b;
    RecordBytes r;
    r.Int(0).Int(0).Int(0).Int(0);     // four string lists
    r.UInt(0).UInt(0).UInt(0).UInt(0); // GUID
    r.Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    r.Str("1.6.0").Str("").Int(0).Int(0).Int(0); // versions, the two maps, the API list
    EXPECT_EQ(WriteRecord(*b), r.bytes);
    EXPECT_EQ(b->GetTypeRecord()->persistentTypeID, 141);
}

TEST(BuildSettings, StoredLayoutOfTheHashTables)
{
    ScopedBuildSettings b;
    b->m_Version = "5.0.0a1";
    b->runtimeClassHashes.insert({RuntimeClassKey{TypeOf<Transform>()}, HashOf(0xAB, 0xCD)});
    b->scriptHashes.insert({HashOf(1, 2), HashOf(3, 4)});
    b->m_GraphicsAPIs.push_back(11);
    RecordBytes r;
    r.Int(0).Int(0).Int(0).Int(0).UInt(0).UInt(0).UInt(0).UInt(0);
    r.Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    r.Str("5.0.0a1").Str("");
    // Transform is stored as its integer ID 4, not as a pointer, which is why the tree below gives
    // Type* a size of 4.
    r.Int(1).Int(4).Raw(HashOf(0xAB, 0xCD).bytes, 16);                // class ID and hash
    r.Int(1).Raw(HashOf(1, 2).bytes, 16).Raw(HashOf(3, 4).bytes, 16); // script and hash
    r.Int(1).Int(11);
    EXPECT_EQ(WriteRecord(*b), r.bytes);

    const TypeTree tree = TreeOfObject(*b);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root->m_Version, 2);
    const TypeTreeIterator first = root.FindByPath("runtimeClassHashes.Array.data.first");
    ASSERT_FALSE(first.IsNull());
    EXPECT_STREQ(first.Type(), "Type*");
    EXPECT_EQ(first->m_ByteSize, 4);
    EXPECT_STREQ(root.FindByPath("runtimeClassHashes").Type(), "map");
    EXPECT_STREQ(root.FindByPath("scriptHashes.Array.data.second.bytes[15]").Type(), "UInt8");
    EXPECT_STREQ(root.FindByPath("buildGUID.data[2]").Type(), "unsigned int");
    // Align follows the last flag in the record, so the mark lands on this field.
    EXPECT_NE(root.FindByPath("hasClusterRendering")->m_MetaFlag & kAlignBytesFlag, 0u);
    EXPECT_STREQ(root.FindByPath("m_GraphicsAPIs.Array.data").Type(), "int");
}

TEST(BuildSettings, RoundTripsAndSortsUnderEveryReadingKind)
{
    ScopedBuildSettings source;
    FillBuildSettings(*source);
    const std::vector<uint8_t> bytes = WriteRecord(*source);
    const TypeTree tree = TreeOfObject(*source);
    // Kinds 0 and 1 use the plain reader, with its swap argument false and then true. Kind 2 reads
    // with the help of the stored type tree. The result must be the same each time.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ScopedBuildSettings target;
        if (kind == 2)
            ReadRecordTolerant(bytes, tree, *target);
        else
            ReadRecord(bytes, *target, kind == 1);
        ExpectFilled(*target);
    }
    // An empty API list round-trips too.
    ScopedBuildSettings empty;
    // A new instance carries 1.6.0, which the gate refuses, so the record needs a passing version
    // before it can be read.
    empty->m_Version = "5.0.0";
    ScopedBuildSettings back;
    // The entry added beforehand shows that an empty stored list replaces the old contents instead
    // of leaving them.
    back->m_GraphicsAPIs.push_back(3);
    ReadRecord(WriteRecord(*empty), *back);
    EXPECT_TRUE(back->m_GraphicsAPIs.empty());
}

TEST(BuildSettings, ScenesByIndexNameAndPath)
{
    ScopedBuildSettings b;
    b->scenes.push_back(core::string("Assets/Scenes/Main.tarvo"));
    b->scenes.push_back(core::string("Assets/Menu.tarvo"));
    struct Case
    {
        const char* query;
        int index;
    };
    // A query matches as a bare scene name, as a full path with its ending, or as a path lacking
    // both the Assets folder and the ending. Case is ignored for the first two. A name with the
    // ending, a full path without it, and a partial name give -1.
    const Case cases[] = {{"main", 0},
                          {"MENU", 1},
                          {"Assets/Scenes/Main.tarvo", 0},
                          {"assets/scenes/main.TARVO", 0},
                          {"Scenes/Main", 0},
                          {"Main.tarvo", -1},
                          {"Mai", -1},
                          {"Mainx", -1},
                          {"Assets/Scenes/Main", -1},
                          {"", -1},
                          {"/", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(b->GetSceneIndex(core::string(c.query)), c.index) << c.query;
    EXPECT_EQ(b->GetScenePathAt(1), "Assets/Menu.tarvo");
    EXPECT_EQ(b->GetScenePathAt(-1), "");
    EXPECT_EQ(b->GetScenePathAt(2), "");

    // Adds the folder and the ending where they are missing and leaves a complete path as it is,
    // whatever its case. "Assetsfoo/x" shows that the prefix counts only with its slash.
    EXPECT_EQ(ToSceneAssetPath(core::string("Level1")), "Assets/Level1.tarvo");
    EXPECT_EQ(ToSceneAssetPath(core::string("assets/x.TARVO")), "assets/x.TARVO");
    EXPECT_EQ(ToSceneAssetPath(core::string("Assetsfoo/x")), "Assets/Assetsfoo/x.tarvo");

    b->scenes.push_back(core::string("Assets/Third.tarvo"));
    // Names are checked after OnAfterLoad: three scenes give level0 to level2, and the second call
    // must drop them once the scenes are gone.
    b->OnAfterLoad(1);
    ASSERT_EQ(b->GetLevelNames().size(), 3u);
    EXPECT_EQ(b->GetLevelNames()[0], "level0");
    EXPECT_EQ(b->GetLevelNames()[2], "level2");
    b->scenes.clear();
    b->OnAfterLoad(1);
    EXPECT_TRUE(b->GetLevelNames().empty());
}

TEST(BuildSettings, UnknownClassIDsKeepKeysOfTheirOwn)
{
    ScopedBuildSettings source;
    source->m_Version = "5.0.0";
    source->runtimeClassHashes.insert({RuntimeClassKey{FindOrCreatePlaceholderType(888881)}, HashOf(1)});
    source->runtimeClassHashes.insert({RuntimeClassKey{FindOrCreatePlaceholderType(888882)}, HashOf(2)});
    ScopedBuildSettings target;
    ReadRecord(WriteRecord(*source), *target);
    // If unknown IDs shared one key, the two entries would collapse and a hash would be lost. With
    // a placeholder type for each ID, 888882 still finds its own hash.
    ASSERT_EQ(target->runtimeClassHashes.size(), 2u);
    EXPECT_NE(target->runtimeClassHashes[0].first.type, target->runtimeClassHashes[1].first.type);
    EXPECT_TRUE(SameHash(target->GetRuntimeClassHash(FindOrCreatePlaceholderType(888882)), HashOf(2)));
    EXPECT_EQ(RuntimeClassKeyFromID(-1).type, nullptr);
    EXPECT_EQ(RuntimeClassKeyFromID(4).type, TypeOf<Transform>());
}

TEST(BuildSettings, VersionGateLetsCurrentDataThrough)
{
    // 5.0.0a1 must pass while 5.0.0a0 is refused in the death test below, which fixes the
    // boundary. 10.0.0f1 needs a numeric comparison, since as text "10" sorts before "5".
    for (const char* version : {"5.0.0a1", "5.0.0b1", "5.0.0f1", "5.0.0", "5.1.0a1", "10.0.0f1", "6.0"})
    {
        ScopedBuildSettings source;
        source->m_Version = version;
        source->m_GraphicsAPIs.push_back(11);
        ScopedBuildSettings target;
        ReadRecord(WriteRecord(*source), *target);
        EXPECT_EQ(target->m_Version, version);
        EXPECT_EQ(target->m_GraphicsAPIs.size(), 1u) << version;
    }
}

using BuildSettingsDeathTest = ::testing::Test;

namespace
{
// In the forked child: what the log prints goes to stderr, where the death test looks.
int BuildSettingsLogToStderr(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    // Flushes at once, because the process may end right after the message.
    fflush(stderr);
    return 0;
}
} // namespace

TEST_F(BuildSettingsDeathTest, DataOlderThanFiveStopsThePlayer)
{
    // This style starts the test program again for the child and runs the test body up to the
    // death statement, so the steps before it must come out the same on a second run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1.6.0 is what a new instance carries, and text that is no version at all must be refused
    // too.
    for (const char* version : {"4.7.2f1", "4.99.99x9", "1.6.0", "5.0.0a0", "garbage"})
    {
        ScopedBuildSettings source;
        source->m_Version = version;
        const std::vector<uint8_t> bytes = WriteRecord(*source);
        for (bool swapped : {false, true})
        {
            // The hook is set inside the statement, so it affects only the child. If the read
            // returns, _exit(0) ends the child with code 0 and the check fails, because code 1 is
            // required together with the message.
            EXPECT_EXIT(
                {
                    SetConsoleHook(&BuildSettingsLogToStderr);
                    ScopedBuildSettings target;
                    ReadRecord(bytes, *target, swapped);
                    _exit(0);
                },
                ::testing::ExitedWithCode(1), "Incompatible build settings.")
                << version;
        }
    }
}

namespace
{
// A stored record without m_Version.
struct BuildSettingsWithoutVersion
{
    dynamic_array<core::string> scenes = dynamic_array<core::string>(kMemTempAlloc);
    // Uses the real type's name, so the stored root matches BuildSettings and only the fields
    // differ.
    static const char* GetTypeString() { return "BuildSettings"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(scenes, "scenes"); }
};
} // namespace

TEST_F(BuildSettingsDeathTest, RecordWithoutVersionStopsThePlayer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BuildSettingsWithoutVersion old;
    old.scenes.push_back(core::string("Assets/A.tarvo"));
    const std::vector<uint8_t> bytes = WriteOldLayout(old, "BuildSettings");
    const TypeTree stored = TreeOfOldLayout(old, "BuildSettings");
    // The record cannot supply m_Version, so the target keeps its default 1.6.0 and the gate must
    // refuse that.
    EXPECT_EXIT(
        {
            SetConsoleHook(&BuildSettingsLogToStderr);
            ScopedBuildSettings target;
            ReadRecordTolerant(bytes, stored, *target);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "Incompatible build settings.");
    // With a version field that passes, the same tolerant read goes through.
    ScopedBuildSettings target;
    // The absent field leaves this value in place, so the gate passes and the scene arrives. The
    // refusal above thus comes from the version, not from the reduced layout.
    target->m_Version = "5.0.0";
    ReadRecordTolerant(bytes, stored, *target);
    ASSERT_EQ(target->scenes.size(), 1u);
}
