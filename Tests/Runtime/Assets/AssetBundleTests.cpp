/*
 * Exercises asset bundles end to end: archives are written to a temporary folder, loaded through
 * the preload manager from a path or from streamed pieces, queried and unloaded again. The
 * fixture's WriteBundle makes an archive, its Load runs one operation to completion and remembers
 * the bundle's instance ID, and TearDown unloads whatever is still remembered. Preloading,
 * caching, bundle registration and the archive file system are reached through global accessors,
 * so anything a test leaves registered or alive can show up in a later check. Other tests build
 * bundle objects without an archive, to check serialization and registration, and destroy them by
 * hand.
 */
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/AssetBundleTestSupport.h"

#include <gtest/gtest.h>

using namespace bundletest;

namespace
{
// The suite registers bundles as the player's registration unit does.
const bool g_AssetBundleClassListed = AddSuiteClassList(&RegisterClass_AssetBundle);

class AssetBundleTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        // The base class runs first because the application home below is built from its m_Folder.
        TemporaryFolderTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
        // class registration.
        ASSERT_TRUE(g_AssetBundleClassListed);
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
    }
    void TearDown() override
    {
        // The order matters: pending operations finish first, since they may still create bundles,
        // then the bundles are unloaded while the managers still exist, and the application home
        // goes last.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // Bundles are remembered by ID and not by pointer. An ID whose object is already gone
        // looks up as null, the cast of null stays null, and the entry is skipped.
        for (int32_t id : m_Loaded)
            if (auto* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObjectNoLoad(id)))
                bundle->Unload(true);
        ReleasePreloadManager();
        ReleaseCachingManager();
        m_Home.reset();
    }

    // Opens, queues and integrates a load of the archive; answers the operation (caller releases).
    AssetBundleLoadFromAsyncOperation* Load(const std::string& path, uint32_t crc = 0)
    {
        // The expected checksum is set before the archive is opened or queued. The default of 0
        // asks for no comparison: tests that pass nothing load bundles with arbitrary data and
        // expect success.
        auto* op = new AssetBundleLoadFromAsyncOperation(path.c_str());
        op->SetExpectedCRC(crc);
        // A failed open that left a result code is queued too, so that its failure runs through
        // the manager like any other. Just one case stays out of the queue: a non-zero return with
        // a result code of 0.
        if (op->OpenArchive(path.c_str(), 0) == 0 || op->GetResultCode() != 0)
            GetPreloadManager().AddToQueue(op);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // A failed load answers instance ID 0, which names no bundle and must not reach the list
        // that TearDown walks.
        if (op->GetAssetBundleInstanceID() != 0)
            m_Loaded.push_back(op->GetAssetBundleInstanceID());
        return op;
    }

    std::string WriteBundle(const std::string& name, const BundleRecipe& recipe = BundleRecipe())
    {
        // Besides writing the archive, this overwrites m_FileBytes with the bytes of the single
        // serialized file inside it, not those of the archive. Checksums are taken over these
        // bytes, so a test must compute one before it writes the next bundle.
        const std::string path = Path(name).c_str();
        m_FileBytes = MakeBundleFileBytes(recipe);
        WriteArchiveFile(path, {{recipe.nodeName, m_FileBytes}});
        return path;
    }

    AssetBundle* Unloaded(AssetBundle* bundle)
    {
        // Takes the bundle off the list so that TearDown leaves it alone. It has to run before the
        // unload, because it reads the instance ID from the live object; it returns the same
        // pointer so that Unload can be chained.
        m_Loaded.erase(std::remove(m_Loaded.begin(), m_Loaded.end(), bundle->GetInstanceID()), m_Loaded.end());
        return bundle;
    }

    // Must stay declared before m_Installed, which refers to it: members are built in this order
    // and destroyed in reverse, so the manager outlives its installation.
    PathNamePersistentManager m_PM;
    ScopedPersistentManager m_Installed{m_PM};
    // Held by pointer because it can be built only in SetUp, once the folder is known, and has to
    // go at the end of TearDown.
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    std::vector<int32_t> m_Loaded;
    Bytes m_FileBytes;
};

AssetBundle* MakeBundleObject()
{
    // The object has no archive behind it, so the caller gets rid of it with DestroySingleObject
    // and not with Unload.
    return static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A bundle object as versions 1 and 2 stored it.
struct OldBundle
{
    explicit OldBundle(int v) : version(v) {}
    static const char* GetTypeString() { return "AssetBundle"; }
    // The type tree builder and the binary writer both run through this function, so the tree
    // describes the bytes exactly, whichever version is chosen.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        // Version 1 maps names to bare references and stores neither a preload table nor a bundle
        // name. The other branch stores AssetInfo entries under the same field name "m_Container",
        // so a reader has to tell the two layouts apart by version.
        if (version == 1)
        {
            transfer.Transfer(m_Container, "m_Container");
            transfer.Transfer(m_MainAsset, "m_MainAsset");
            return;
        }
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_NewContainer, "m_Container");
        transfer.Transfer(m_Main, "m_MainAsset");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    }
    int version;
    core::string m_Name;
    std::multimap<core::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable{kMemTempAlloc};
    AssetBundle::Container m_NewContainer;
    AssetInfo m_Main;
    core::string m_AssetBundleName{"old"};
};

// Game objects the bundles' files left alive (after an unload that keeps objects).
void DestroyAllLoadedGameObjects()
{
    std::vector<Object*> all;
    FindObjectsOfType(TypeOf<GameObject>(), all, false);
    // IDs are collected before anything is destroyed. Destroying a tree also frees its children,
    // whose pointers in the first list would then dangle, while their IDs simply look up as null.
    std::vector<int32_t> ids;
    for (Object* o : all)
        ids.push_back(o->GetInstanceID());
    // Only roots, and objects without a transform, are destroyed directly; children go with their
    // root.
    for (int32_t id : ids)
        if (auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id)))
            if (go->QueryTransform() == nullptr || go->QueryTransform()->GetParent() == nullptr)
                DestroyGameObjectTree(go);
}

Object* FindContained(AssetBundle& bundle, const char* path)
{
    // Answers null for a path the bundle does not contain. Dereferencing can load the object from
    // the mounted file, so a call may bring an asset to life that was not loaded before.
    auto it = bundle.GetContainer().find(core::string(path));
    return it == bundle.GetContainer().end() ? nullptr : it->second.asset.Dereference();
}
} // namespace

TEST_F(AssetBundleTest, AProjectBuiltBundleLoadsMountsAnswersSpansAndDereferencesItsAssets)
{
    const std::string path = WriteBundle("props.bundle");
    // The checksum is that of the serialized file's bytes, although the path names the whole
    // archive.
    AssetBundleLoadFromAsyncOperation* op = Load(path, Crc32Of({m_FileBytes}));
    EXPECT_EQ(op->GetResultCode(), 0) << op->GetErrorMessage().c_str();
    EXPECT_TRUE(op->IsDone());
    AssetBundle* bundle = op->GetAssetBundle();
    // The operation can be released before the bundle is used; the bundle lives on until it is
    // unloaded.
    op->Release();
    ASSERT_NE(bundle, nullptr);

    EXPECT_STREQ(bundle->GetAssetBundleName().c_str(), "props");
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_TRUE(GetAssetBundleFileSystem().IsRegistered());
    // The first part of the path is the mount folder, derived from the first node's name, and the
    // second is the node itself. With a node called "CAB-props" the two read the same.
    EXPECT_TRUE(FileExists("archive:/CAB-props/CAB-props"));
    EXPECT_EQ(GetFileLength("archive:/CAB-props/CAB-props"), m_FileBytes.size());
    EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("props"), bundle);

    Object* hero = FindContained(*bundle, "assets/hero.asset");
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "hero");
    Object* prop = FindContained(*bundle, "assets/prop.prefab");
    ASSERT_NE(prop, nullptr);
    ASSERT_TRUE(prop->IsDerivedFrom<GameObject>());
    EXPECT_NE(static_cast<GameObject*>(prop)->QueryTransform(), nullptr);

    dynamic_array<int32_t> span(kMemTempAlloc);
    // The hero's span holds the hero itself followed by the sidekick it needs, which gives two IDs
    // with the asked-for asset in front.
    ASSERT_TRUE(bundle->GetPreloadData(hero->GetInstanceID(), span));
    ASSERT_EQ(span.size(), 2u);
    EXPECT_EQ(span[0], hero->GetInstanceID());
    Object* sidekick = PPtr<Object>(span[1]).Dereference();
    ASSERT_NE(sidekick, nullptr);
    EXPECT_STREQ(sidekick->GetName(), "sidekick");
    span.clear();
    // The bundle is not one of its own contained assets, so the look-up answers false and adds
    // nothing to the span.
    EXPECT_FALSE(bundle->GetPreloadData(bundle->GetInstanceID(), span));
    EXPECT_TRUE(span.empty());

    // The manager follows spans from bundle to bundle and orders the result for reading.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(prop->GetInstanceID());
    // The prop was dereferenced above and is therefore alive, so its span is not added and the
    // list keeps its single ID.
    GetAssetBundleManager().CollectPreloadData(bundle, {}, ids, false, false);
    EXPECT_EQ(ids.size(), 1u) << "a live object is not followed into its bundle";
}

TEST_F(AssetBundleTest, ASecondLoadAndACrcMismatchFailWithTheirMessages)
{
    const std::string path = WriteBundle("props.bundle");
    AssetBundleLoadFromAsyncOperation* first = Load(path);
    ASSERT_NE(first->GetAssetBundle(), nullptr);
    first->Release();

    ConsoleCapture console;
    // Releasing the first operation did not unload its bundle, so its files are still mounted and
    // the same path collides with them.
    AssetBundleLoadFromAsyncOperation* second = Load(path);
    EXPECT_EQ(second->GetResultCode(), kAssetBundleLoadAlreadyLoaded);
    EXPECT_EQ(second->GetAssetBundleInstanceID(), 0);
    const std::string already = "The AssetBundle '" + path +
                                "' can't be loaded because another AssetBundle with the same files is already loaded.";
    EXPECT_STREQ(second->GetErrorMessage().c_str(), already.c_str());
    EXPECT_TRUE(console.Contains(already.c_str()));
    second->Release();

    // A different node name and bundle name keep this load clear of the collision above, so that
    // it gets as far as the checksum comparison.
    const std::string other = WriteBundle("other.bundle", BundleRecipe{"CAB-other", "other", {}, nullptr});
    const uint32_t actual = Crc32Of({m_FileBytes});
    AssetBundleLoadFromAsyncOperation* mismatch = Load(other, 0x1234abu);
    EXPECT_EQ(mismatch->GetResultCode(), kAssetBundleLoadInvalidCRC);
    char expected[256];
    // The %x format prints lower-case digits without a prefix or leading zeros, so 0x1234ab
    // appears as "1234ab" and the calculated value has to be formatted the same way.
    snprintf(expected, sizeof expected,
             "CRC Mismatch. Provided 1234ab, calculated %x from data. Will not load "
             "AssetBundle '%s'",
             actual, other.c_str());
    EXPECT_STREQ(mismatch->GetErrorMessage().c_str(), expected);
    EXPECT_TRUE(console.Contains(expected));
    // After the mismatch the operation has let go of its archive, which is why the mount path
    // below no longer exists.
    EXPECT_FALSE(mismatch->HasArchive());
    mismatch->Release();
    EXPECT_FALSE(FileExists("archive:/CAB-other/CAB-other"));
}

TEST_F(AssetBundleTest, UnloadTrueDestroysLoadedObjectsAndRuntimeComponentsUnloadFalseKeepsThem)
{
    // Both rounds use the default recipe and so the same node name, with only the archive's file
    // name differing. The second load can succeed only if the first unload really freed the mount.
    for (bool unloadAll : {true, false})
    {
        SCOPED_TRACE(unloadAll);
        const std::string path = WriteBundle(unloadAll ? "a.bundle" : "b.bundle");
        AssetBundleLoadFromAsyncOperation* op = Load(path);
        AssetBundle* bundle = op->GetAssetBundle();
        op->Release();
        ASSERT_NE(bundle, nullptr);
        auto* prop = static_cast<GameObject*>(FindContained(*bundle, "assets/prop.prefab"));
        ASSERT_NE(prop, nullptr);
        const int32_t propID = prop->GetInstanceID();
        const int32_t heroID = FindContained(*bundle, "assets/hero.asset")->GetInstanceID();
        // This component is added at run time and does not come from the bundle's file. With
        // unloadAll it must still disappear along with its game object; otherwise it stays.
        const int32_t addedID = AddComponent<RecordingComponent>(prop)->GetInstanceID();
        const int32_t bundleID = bundle->GetInstanceID();

        // The pointers are not used after this call. The checks below go through the IDs taken
        // above, which can be looked up whether or not the objects still exist.
        Unloaded(bundle)->Unload(unloadAll);
        EXPECT_EQ(InstanceIDToObjectNoLoad(bundleID), nullptr);
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_FALSE(FileExists("archive:/CAB-props/CAB-props"));
        EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("props"), nullptr);
        EXPECT_FALSE(m_PM.IsStreamOpen("archive:/CAB-props/CAB-props"));
        if (unloadAll)
        {
            EXPECT_EQ(InstanceIDToObjectNoLoad(propID), nullptr);
            EXPECT_EQ(InstanceIDToObjectNoLoad(heroID), nullptr);
            EXPECT_EQ(InstanceIDToObjectNoLoad(addedID), nullptr);
        }
        else
        {
            Object* hero = InstanceIDToObjectNoLoad(heroID);
            ASSERT_NE(hero, nullptr);
            int32_t fileID = 0;
            int64_t pathID = 0;
            EXPECT_FALSE(InstanceIDToFileAndPathID(heroID, &fileID, &pathID)) << "belongs to no file any more";
            ASSERT_NE(InstanceIDToObjectNoLoad(propID), nullptr);
            EXPECT_NE(InstanceIDToObjectNoLoad(addedID), nullptr);
            // Objects that outlive their bundle are no longer reached by any unload, so the test
            // destroys the prop's tree and every remaining TestAsset itself.
            DestroyGameObjectTree(static_cast<GameObject*>(InstanceIDToObjectNoLoad(propID)));
            std::vector<Object*> assets;
            FindObjectsOfType(TypeOf<TestAsset>(), assets, false);
            for (Object* o : assets)
                DestroySingleObject(o);
        }
    }
    // A bundle without an archive only reports.
    auto* orphan =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    ConsoleCapture console;
    // With no archive to give back, Unload reports the message and leaves the object alive, so it
    // is destroyed explicitly afterwards.
    orphan->Unload(true);
    EXPECT_TRUE(console.Contains("Resource file has already been unloaded."));
    DestroySingleObject(orphan);
}

TEST_F(AssetBundleTest, ABundleIsNeverDestroyedDirectlyWhileOtherAssetsAre)
{
    auto* bundle =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    Object* asset = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t bundleID = bundle->GetInstanceID();
    const int32_t assetID = asset->GetInstanceID();
    {
        ConsoleCapture console;
        DestroyObjectChecked(bundle, false);
        DestroyObjectChecked(asset, false);
        // Exactly one message for two calls shows that the bundle was refused and the ordinary
        // asset went without complaint.
        EXPECT_EQ(console.Count("Destroying AssetBundle directly is not permitted."), 1u);
    }
    EXPECT_EQ(InstanceIDToObjectNoLoad(bundleID), bundle);
    EXPECT_EQ(InstanceIDToObjectNoLoad(assetID), nullptr);
    // This lower-level call is not subject to the refusal tested above, so it can clean up the
    // bundle.
    DestroySingleObject(bundle);
}

TEST_F(AssetBundleTest, HostileHeadersAndSpansFailCleanly)
{
    // Preload spans outside the table are refused when the bundle is read.
    struct SpanCase
    {
        const char* name;
        int32_t index;
        int32_t size;
        bool main;
    };
    // Two cases end at entry 5: 3 + 2 in the container and 4 + 1 for the main asset. In the
    // overflowing case 0x7fffffff + 0x7fffffff wraps to -2 in 32 bits, so a check that only
    // compared the sum with the table size would let it through.
    const SpanCase spans[] = {
        {"past the end", 3, 2, false},   {"negative index", -1, 1, false},
        {"negative size", 0, -4, false}, {"overflowing", 0x7fffffff, 0x7fffffff, false},
        {"main asset", 4, 1, true},
    };
    int n = 0;
    for (const SpanCase& c : spans)
    {
        SCOPED_TRACE(c.name);
        BundleRecipe recipe{"CAB-span" + std::to_string(n), "span" + std::to_string(n), {}, nullptr};
        // The edit changes the bundle before it is serialized, so the bad span really sits in the
        // file and is met while reading. Either the main asset or the first container entry is
        // altered.
        recipe.edit = [c](AssetBundle& b)
        {
            AssetInfo& info = c.main ? b.GetMainAsset() : b.GetContainer().begin()->second;
            info.preloadIndex = c.index;
            info.preloadSize = c.size;
        };
        // The counter advances here, after the recipe has used it, so node, bundle and file of one
        // case share a number and no two cases collide.
        const std::string path = WriteBundle("span" + std::to_string(n++), recipe);
        ConsoleCapture console;
        AssetBundleLoadFromAsyncOperation* op = Load(path);
        EXPECT_EQ(op->GetResultCode(), kAssetBundleLoadNotAValidBundle);
        EXPECT_EQ(op->GetAssetBundleInstanceID(), 0);
        EXPECT_TRUE(console.Contains("outside its preload table"));
        EXPECT_TRUE(console.Contains("is not a valid AssetBundle."));
        op->Release();
        // The refusal comes only once the bundle object is read, when the archive is already
        // mounted, so the test checks that the mount was undone as well.
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        std::vector<Object*> leftovers;
        FindObjectsOfType(TypeOf<TestAsset>(), leftovers, false);
        EXPECT_TRUE(leftovers.empty()) << "the refused bundle's objects were unloaded";
    }

    // Headers that are not archives, or are cut short, fail to open without a crash.
    const std::string good = WriteBundle("good.bundle");
    // The good archive is never loaded here; its bytes only serve as raw material for the
    // shortened files below.
    const Bytes whole = ReadWholeFile(good);
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"garbage", Bytes(200, 0x5a)},
        {"empty", Bytes()},
        {"signature only", Bytes(whole.begin(), whole.begin() + 8)},
        {"cut in the header", Bytes(whole.begin(), whole.begin() + 40)},
        {"cut in the data", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.first);
        const std::string path = Path(std::string("hostile-") + f.first).c_str();
        ASSERT_TRUE(WriteBufferToFile(f.second.data(), f.second.size(), path.c_str()));
        ConsoleCapture console;
        AssetBundleLoadFromAsyncOperation* op = Load(path);
        // The result code is left open for these files, as they can fail at different stages. What
        // counts is that there is no bundle and that no archive is held.
        EXPECT_EQ(op->GetAssetBundleInstanceID(), 0);
        EXPECT_FALSE(op->HasArchive());
        op->Release();
    }

    // An archive without serialized files: code 5.
    const std::string plain = Path("plain.bundle").c_str();
    // The archive itself is well formed and holds one 16-byte node, so the load fails only for
    // want of a serialized file.
    WriteArchiveFile(plain, {{"readme", Bytes(16, 'x')}}, 0);
    AssetBundleLoadFromAsyncOperation* op = Load(plain);
    EXPECT_EQ(op->GetResultCode(), kAssetBundleLoadNoSerializedData);
    op->Release();
}

TEST_F(AssetBundleTest, MountNamesFollowTheFirstNode)
{
    // The "CAB-" and "CustomAssetBundle-" names are kept whole, while a "BuildPlayer-" name loses
    // its extension: "BuildPlayer-Level1.sharedAssets" becomes "BuildPlayer-Level1/". Other names
    // give an empty mount name, and the prefix is case-sensitive, as "cab-lower" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"CAB-4f2a", "CAB-4f2a/"},
        {"CustomAssetBundle-1", "CustomAssetBundle-1/"},
        {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/"},
        {"data.assets", ""},
        {"cab-lower", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetAssetBundleMountName(core::string(c.first)).c_str(), c.second) << c.first;
}

TEST_F(AssetBundleTest, TransferRoundTripsAndConvertsOldVersions)
{
    auto* source =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    source->SetAssetBundleName("abcde");
    source->GetDependencies().push_back(core::string("base"));
    source->SetIsStreamedSceneAssetBundle(true);
    AssetInfo a;
    a.preloadIndex = 0;
    a.preloadSize = 0;
    a.asset = PPtr<Object>(source);
    source->GetContainer().insert({core::string("b"), a});
    source->GetContainer().insert({core::string("a"), a});
    // The container was filled by hand and not by reading a file, so the index is rebuilt before
    // GetPreloadData looks an asset up by its instance ID.
    source->RebuildAssetIndex();

    std::vector<core::string> scenes;
    source->GetScenePaths(scenes);
    ASSERT_EQ(scenes.size(), 2u);
    // The container is ordered by key, so "a" comes out first although "b" was inserted before it.
    EXPECT_STREQ(scenes[0].c_str(), "a");
    dynamic_array<int32_t> span(kMemTempAlloc);
    EXPECT_TRUE(source->GetPreloadData(source->GetInstanceID(), span)) << "a span of size 0 answers true";
    EXPECT_TRUE(span.empty());

    // The tree records the field layout and the writer produces the matching bytes. The plain
    // reader below works from the bytes alone, the tolerant one from bytes and tree, and both must
    // arrive at the same bundle.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source->TransferTypeTreeBuilder(builder);
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    source->TransferBinaryStreamWriter(writer);

    AssetBundle* plain = MakeBundleObject();
    BinaryStreamReader reader(0);
    MemoryRangeCacher plainSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(plainSource, 0, bytes.size());
    plain->TransferBinaryStreamReader(reader);
    AssetBundle* tolerant = MakeBundleObject();
    MemoryRangeCacher tolerantSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader tolerantReader(0, TypeTreeIterator(&tree, 0), tolerantSource, 0, bytes.size());
    tolerant->TransferVersionTolerantReader(tolerantReader);
    for (AssetBundle* copy : {plain, tolerant})
    {
        EXPECT_STREQ(copy->GetAssetBundleName().c_str(), "abcde");
        ASSERT_EQ(copy->GetDependencies().size(), 1u);
        EXPECT_TRUE(copy->IsStreamedSceneAssetBundle());
        EXPECT_EQ(copy->GetRuntimeCompatibility(), 1u);
        ASSERT_EQ(copy->GetContainer().size(), 2u);
        EXPECT_EQ(copy->GetContainer().begin()->first, core::string("a"));
        DestroySingleObject(copy);
    }

    // Stored versions 1 (bare references) and 2 (no compatibility stamp) convert.
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        OldBundle old(version);
        // Both sets of fields are filled for either version; Transfer picks the set that the
        // version stores, and the other is never written.
        old.m_Container.insert({core::string("a"), PPtr<Object>(source)});
        old.m_Container.insert({core::string("b"), PPtr<Object>(source)});
        old.m_MainAsset = PPtr<Object>(source);
        AssetInfo info;
        info.asset = PPtr<Object>(source);
        old.m_NewContainer.insert({core::string("a"), info});
        old.m_NewContainer.insert({core::string("b"), info});
        old.m_Main = info;
        TypeTree oldTree;
        TypeTreeBuilder oldBuilder(oldTree, 0);
        oldBuilder.TransferRoot(old, "AssetBundle");
        LabelVector<uint8_t> oldBytes;
        BinaryStreamWriter oldWriter(0, oldBytes);
        oldWriter.TransferRoot(old, "AssetBundle");
        AssetBundle* converted = MakeBundleObject();
        MemoryRangeCacher oldSource(oldBytes.data(), oldBytes.size(), "test");
        VersionTolerantReader oldReader(0, TypeTreeIterator(&oldTree, 0), oldSource, 0, oldBytes.size());
        converted->TransferVersionTolerantReader(oldReader);
        // Neither old layout stores the stamp, so a converted bundle must answer 0, unlike the 1
        // that survives the round trip above. That difference is what tells old bundles from
        // current ones.
        EXPECT_EQ(converted->GetRuntimeCompatibility(), 0u);
        ASSERT_EQ(converted->GetContainer().size(), 2u);
        // A bare reference from version 1 is wrapped in an AssetInfo: the asset is kept, and with
        // no preload table to point into, its span size is 0.
        EXPECT_EQ(converted->GetContainer().begin()->second.asset.GetInstanceID(), source->GetInstanceID());
        EXPECT_EQ(converted->GetMainAsset().asset.GetInstanceID(), source->GetInstanceID());
        EXPECT_EQ(converted->GetMainAsset().preloadSize, 0);
        // Version 1 has no field for the bundle name, so the name stays empty after conversion,
        // while version 2 brings its "old" along.
        EXPECT_STREQ(converted->GetAssetBundleName().c_str(), version == 2 ? "old" : "");
        DestroySingleObject(converted);
    }
    DestroySingleObject(source);
}

TEST_F(AssetBundleTest, ManagerRegistersByNameAndSceneAndFindsScenes)
{
    auto make = [](const char* name, bool scenes)
    {
        auto* b =
            static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        b->SetName(name);
        b->SetAssetBundleName(name);
        b->SetIsStreamedSceneAssetBundle(scenes);
        if (scenes)
            b->GetContainer().insert({core::string("Assets/Levels/Intro.tarvo"), AssetInfo()});
        return b;
    };
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = make("same", false);
    AssetBundle* second = make("same", false);
    manager.RegisterAssetBundle(first);
    manager.RegisterAssetBundle(second);
    // The later registration takes over a name that is already in use.
    EXPECT_EQ(manager.FindAssetBundleByName("same"), second);
    manager.UnregisterAssetBundle(first);
    EXPECT_EQ(manager.FindAssetBundleByName("same"), second) << "only a bundle's own registration goes";
    manager.UnregisterAssetBundle(second);
    EXPECT_EQ(manager.FindAssetBundleByName("same"), nullptr);

    AssetBundle* scenes = make("levels", true);
    AssetBundle* duplicate = make("levels2", true);
    manager.RegisterAssetBundle(scenes);
    ConsoleCapture console;
    manager.RegisterAssetBundle(duplicate);
    // For scenes it is the other way round from names: the first bundle keeps the scene and the
    // later one is only reported, as the look-ups below confirm by finding the first.
    EXPECT_TRUE(console.Contains("Scene 'Assets/Levels/Intro.tarvo' from AssetBundle 'levels2' is already registered "
                                 "with another AssetBundle 'levels'."));
    // FindSceneAssetBundle is called with the read lock held by the caller. The lock is given back
    // before GetScenePathInAssetBundle, which is called without it.
    manager.GetLock().ReadLock();
    // A scene is found by its full path, by its bare name, or by the end of its path without the
    // extension. Case matters in all of these, and each hit answers the full stored path.
    const std::pair<const char*, bool> lookups[] = {
        {"Intro", true},
        {"Assets/Levels/Intro.tarvo", true},
        {"ASSETS/levels/Intro.TARVO", false},
        {"Levels/Intro", true},
        {"intro", false},
    };
    for (const auto& l : lookups)
    {
        AssetBundle* found = nullptr;
        core::string scenePath;
        EXPECT_EQ(manager.FindSceneAssetBundle(core::string(l.first), found, scenePath), l.second) << l.first;
        if (l.second)
        {
            EXPECT_EQ(found, scenes) << l.first;
            EXPECT_STREQ(scenePath.c_str(), "Assets/Levels/Intro.tarvo") << l.first;
        }
    }
    manager.GetLock().ReadUnlock();
    core::string archivePath;
    core::string scenePath;
    EXPECT_FALSE(manager.GetScenePathInAssetBundle(core::string("Intro"), archivePath, scenePath))
        << "a bundle without an archive has no scene file";
    // Both bundles leave the manager before they are destroyed, so it is not left pointing at
    // freed objects.
    manager.UnregisterAssetBundle(duplicate);
    manager.UnregisterAssetBundle(scenes);
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(scenes);
    DestroySingleObject(duplicate);
}

namespace
{
// Feeds the bytes in pieces, finishes and integrates; answers whether FinishData succeeded.
bool Stream(AssetBundleLoadFromStreamAsyncOperation& op, const Bytes& bytes, size_t piece)
{
    // The last piece may be shorter: 2000 bytes in pieces of 777 arrive as 777, 777 and 446. The
    // piece size must not be 0, or the loop would not advance. A refused piece ends the run at
    // once, without FinishData.
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (!op.FeedData(bytes.data() + at, std::min(piece, bytes.size() - at)))
            return false;
    // The answer covers the data only. The bundle object appears while the manager is waited for,
    // so callers ask for it after this function has returned.
    const bool finished = op.FinishData();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    return finished;
}
} // namespace

TEST_F(AssetBundleTest, StreamedLoadingWithCachingWritesTheEntryAndRemovesTheLock)
{
    const Bytes archive = ReadWholeFile(WriteBundle("props.bundle"));
    const char* url = "https://cdn.example/builds/props.bundle?session=1";
    // Both rounds use the same URL and so the same cache entry. The second round therefore streams
    // into a cache that already holds the entry left by the first.
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        auto* op = new AssetBundleLoadFromStreamAsyncOperation(url);
        op->SetThreaded(threaded);
        // The bytes fed are those of the archive, but the checksum is again that of the serialized
        // file inside it.
        op->SetExpectedCRC(Crc32Of({m_FileBytes}));
        op->SetCacheKey(GetCacheEntryFolderName(url, nullptr));
        ASSERT_TRUE(Stream(*op, archive, 777)) << op->GetErrorMessage().c_str();
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        AssetBundle* bundle = op->GetAssetBundle();
        ASSERT_NE(bundle, nullptr) << "the finished download became a bundle";
        // Streamed operations do not go through Load, so the bundle is put on the TearDown list by
        // hand, in case a later assertion ends the test early.
        m_Loaded.push_back(bundle->GetInstanceID());
        op->Release();

        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        const core::string folder = cache.GetFullPath(GetCacheEntryFolderName(url, nullptr).c_str(), false);
        EXPECT_EQ(bundle->GetDataPath(), folder);
        EXPECT_TRUE(bundle->IsDataPathCached());
        // The entry counts as locked for as long as the bundle uses it, although the "__lock" file
        // is already gone from the folder listed below.
        EXPECT_TRUE(cache.IsEntryLocked(folder.c_str()));
        StringSet files;
        ASSERT_TRUE(ListDirectory(folder.c_str(), kListAll, files, 1, folder.c_str()));
        EXPECT_EQ(files, (StringSet{core::string("__data"), core::string("__info")})) << "no __lock left";
        int64_t time = 0;
        std::vector<core::string> names;
        ASSERT_TRUE(ReadEntryInfo(folder.c_str(), time, &names));
        EXPECT_GT(time, 0);
        EXPECT_EQ(names, std::vector<core::string>{core::string("__data")});
        StringSet staging;
        // Nothing may be left in the staging area once the download has become a cache entry.
        ListDirectory(GetCachePath("Temp", false).c_str(), kListAll, staging, 2);
        EXPECT_TRUE(staging.empty());
        EXPECT_TRUE(FileExists("archive:/CAB-props/CAB-props"));

        Unloaded(bundle)->Unload(false);
        EXPECT_FALSE(cache.IsEntryLocked(folder.c_str())) << "unloading hands the entry back";
        EXPECT_TRUE(FileExists(AppendPathName(folder, "__data").c_str())) << "the entry stays cached";
        // Unload(false) kept the loaded objects, so they are destroyed here; otherwise those of
        // the first round would still be alive during the second.
        std::vector<Object*> assets;
        FindObjectsOfType(TypeOf<TestAsset>(), assets, false);
        for (Object* o : assets)
            DestroySingleObject(o);
        DestroyAllLoadedGameObjects();
    }
}

TEST_F(AssetBundleTest, StreamedLoadingWithoutCachingUsesAMemoryFolderUntilUnloaded)
{
    const Bytes archive = ReadWholeFile(WriteBundle("props.bundle"));
    // No cache key is set, and that alone sends the data to a memory folder instead of the cache.
    auto* op = new AssetBundleLoadFromStreamAsyncOperation("https://host/props.bundle");
    ASSERT_TRUE(Stream(*op, archive, archive.size()));
    AssetBundle* bundle = op->GetAssetBundle();
    op->Release();
    ASSERT_NE(bundle, nullptr);
    const core::string dataPath = bundle->GetDataPath();
    // Only the first 14 characters are compared, the length of "mem:/CAB-props", so the folder
    // name may carry a suffix.
    EXPECT_EQ(strncmp(dataPath.c_str(), "mem:/CAB-props", 14), 0) << dataPath.c_str();
    EXPECT_FALSE(bundle->IsDataPathCached());
    EXPECT_TRUE(FileExists(AppendPathName(dataPath, "__data").c_str()));
    Unloaded(bundle)->Unload(true);
    // The path need not name a file; it only asks whether anything is still mounted under "mem:/".
    EXPECT_FALSE(GetFileSystem().IsMountedPath("mem:/x")) << "the memory file system was released";
}

TEST_F(AssetBundleTest, StreamedFailuresSetTheirCodesAndLeaveNothingBehind)
{
    const std::string plain = Path("plain.bundle").c_str();
    WriteArchiveFile(plain, {{"readme", Bytes(64, 'x')}}, 0);
    const Bytes bundleBytes = ReadWholeFile(WriteBundle("props.bundle"));
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t crc;
        int32_t code;
        const char* message;
    };
    // The archive without a serialized file gets a different code here than when loaded from a
    // path: streaming answers kAssetBundleLoadNotAValidBundle, the path load
    // kAssetBundleLoadNoSerializedData.
    const Case cases[] = {
        {"no serialized file", ReadWholeFile(plain), 0, kAssetBundleLoadNotAValidBundle, "is not a valid AssetBundle."},
        {"crc mismatch", bundleBytes, 0xdeadbeef, kAssetBundleLoadInvalidCRC, "CRC Mismatch. Provided deadbeef"},
        {"not an archive", Bytes(4096, 0x11), 0, kAssetBundleLoadDecompressFailed, "Failed to decompress data"},
        {"cut short", Bytes(bundleBytes.begin(), bundleBytes.begin() + bundleBytes.size() / 2), 0,
         kAssetBundleLoadDecompressFailed, "Failed to decompress data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        // The URL is the same for all cases, so a cache entry wrongly left by one of them would
        // still be found by the check at the end of the next.
        const char* url = "https://host/dl/x.bundle";
        auto* op = new AssetBundleLoadFromStreamAsyncOperation(url);
        op->SetExpectedCRC(c.crc);
        op->SetCacheKey(GetCacheEntryFolderName(url, nullptr));
        // False can come from a refused piece or from FinishData, depending on when the fault is
        // noticed; the result code tells the cases apart.
        EXPECT_FALSE(Stream(*op, c.bytes, 1000));
        EXPECT_EQ(op->GetResultCode(), c.code) << op->GetErrorMessage().c_str();
        EXPECT_NE(strstr(op->GetErrorMessage().c_str(), c.message), nullptr) << op->GetErrorMessage().c_str();
        EXPECT_EQ(op->GetAssetBundle(), nullptr);
        EXPECT_FALSE(op->FeedData(c.bytes.data(), 1)) << "later pieces are refused";
        op->Release();
        StringSet staging;
        ListDirectory(GetCachePath("Temp", false).c_str(), kListAll, staging, 2);
        EXPECT_TRUE(staging.empty()) << "no staging folder is left";
        EXPECT_FALSE(PathExists(GetCachingManager()
                                    .GetCurrentCache()
                                    .GetFullPath(GetCacheEntryFolderName(url, nullptr).c_str(), false)
                                    .c_str()));
    }
}

TEST_F(AssetBundleTest, ACacheWithoutRoomFallsBackToAMemoryFolder)
{
    const Bytes archive = ReadWholeFile(WriteBundle("props.bundle"));
    // A budget of 0 leaves no room for any entry. It is set before the operation starts, so the
    // cache is already full when the download asks for space.
    GetCachingManager().GetCurrentCache().SetBudget(0);
    const char* url = "https://host/full/props.bundle";
    auto* op = new AssetBundleLoadFromStreamAsyncOperation(url);
    op->SetCacheKey(GetCacheEntryFolderName(url, nullptr));
    ConsoleCapture console;
    // Running out of cache space is reported but is not a failure: the stream still finishes and
    // yields a usable bundle. The operation drops its cache key, so nothing is committed later.
    ASSERT_TRUE(Stream(*op, archive, 4096));
    EXPECT_TRUE(console.Contains("Not enough space in cache to write file."));
    EXPECT_TRUE(op->GetCacheKey().empty()) << "nothing is committed";
    AssetBundle* bundle = op->GetAssetBundle();
    op->Release();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(strncmp(bundle->GetDataPath().c_str(), "mem:/", 5), 0);
    EXPECT_FALSE(bundle->IsDataPathCached());
    Unloaded(bundle)->Unload(true);
    EXPECT_FALSE(PathExists(GetCachingManager()
                                .GetCurrentCache()
                                .GetFullPath(GetCacheEntryFolderName(url, nullptr).c_str(), false)
                                .c_str()));
}

TEST_F(AssetBundleTest, PreloadDataFollowsDependenciesAndIsOrderedForReading)
{
    AssetBundleLoadFromAsyncOperation* props = Load(WriteBundle("props.bundle"));
    AssetBundle* propsBundle = props->GetAssetBundle();
    props->Release();
    // This bundle names "props" as its dependency, and "props" has been loaded first, so the name
    // can be resolved when preload data is collected.
    AssetBundleLoadFromAsyncOperation* other =
        Load(WriteBundle("other.bundle", BundleRecipe{"CAB-other", "other", {"props"}, nullptr}));
    AssetBundle* otherBundle = other->GetAssetBundle();
    other->Release();
    ASSERT_NE(propsBundle, nullptr);
    ASSERT_NE(otherBundle, nullptr);
    // Nothing dereferenced yet: the IDs name objects that are not loaded.
    const AssetInfo& hero = propsBundle->GetContainer().find(core::string("assets/hero.asset"))->second;
    // Reading an ID from a reference does not load the object, which the assertion below confirms.
    // The collection follows only objects that are not alive, so calling FindContained here would
    // spoil the test.
    const int32_t heroID = hero.asset.GetInstanceID();
    const int32_t sidekickID = propsBundle->GetPreloadTable()[1].GetInstanceID();
    ASSERT_EQ(InstanceIDToObjectNoLoad(heroID), nullptr);

    AssetBundleManager& manager = GetAssetBundleManager();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // The IDs are added in the reverse of the expected order, so the result shows that sorting
    // took place. The hero's span also names the sidekick, yet the list still ends with two IDs,
    // so duplicates are dropped.
    ids.push_back(sidekickID);
    ids.push_back(heroID);
    // "other" does not list the props' hero: the dependency "props" answers for it.
    manager.CollectPreloadData(otherBundle, otherBundle->GetDependencies(), ids, false, false);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], heroID) << "ordered by path ID within the file";
    EXPECT_EQ(ids[1], sidekickID);

    const std::vector<core::string> none;
    ids.clear();
    ids.push_back(heroID);
    manager.CollectPreloadData(otherBundle, none, ids, false, false);
    EXPECT_EQ(ids.size(), 1u) << "without the dependency nothing is found, the ID stays";
    ids.push_back(sidekickID);
    // The first flag limits the result to scripts. Neither the hero nor the sidekick is one, so
    // both IDs are removed, including those the caller passed in.
    manager.CollectPreloadData(propsBundle, none, ids, true, false);
    EXPECT_TRUE(ids.empty()) << "scripts only";
}

TEST_F(AssetBundleTest, AStreamedSceneBundleAnswersTheSceneManagersLookUp)
{
    BundleRecipe recipe{"CAB-levels", "levels", {}, nullptr};
    // The edit replaces the whole container with a single scene path and marks the bundle as a
    // scene bundle before it is serialized.
    recipe.edit = [](AssetBundle& b)
    {
        b.SetIsStreamedSceneAssetBundle(true);
        b.GetContainer().clear();
        b.GetContainer().insert({core::string("Assets/Levels/Intro.tarvo"), AssetInfo()});
    };
    AssetBundleLoadFromAsyncOperation* op = Load(WriteBundle("levels.bundle", recipe));
    ASSERT_NE(op->GetAssetBundle(), nullptr) << op->GetErrorMessage().c_str();
    op->Release();
    for (const char* name : {"Intro", "Assets/Levels/Intro.tarvo", "Levels/Intro"})
    {
        core::string scenePath, filePath;
        ASSERT_TRUE(FindAssetBundleScene(name, &scenePath, &filePath)) << name;
        EXPECT_STREQ(scenePath.c_str(), "Assets/Levels/Intro.tarvo");
        // The file path joins the mount folder with "BuildPlayer-" and the scene's file name
        // without folder or extension, so "Assets/Levels/Intro.tarvo" gives "BuildPlayer-Intro".
        // Only the path is compared; the scene file itself is not opened.
        EXPECT_STREQ(filePath.c_str(), "archive:/CAB-levels/BuildPlayer-Intro");
    }
    core::string scenePath, filePath;
    EXPECT_FALSE(FindAssetBundleScene("intro", &scenePath, &filePath)) << "the name map is exact";
    EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("levels"), nullptr) << "scene bundles are found by scene";
}
