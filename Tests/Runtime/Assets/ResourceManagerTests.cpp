/*
 * Exercises the resource manager from class registration through path lookup, loading and
 * dependency preloading to serialization, ID remapping and malformed input. The fixture registers
 * the class before each test and afterwards destroys the objects recorded in its list. Tests fill
 * a manager through small static helpers and then mostly compare instance IDs, which shows both
 * which entries were found and in what order. The two tests that call the load first install a
 * path-based persistent manager, because the IDs of file objects come from it. The round-trip test
 * checks one written record byte by byte and then feeds the same bytes to fresh managers.
 */
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"
#include "Tests/Runtime/Settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Completes the class as start-up does and puts the stub record back afterwards.
class ResourceManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Copied before registration runs. Taken afterwards, the copy would already hold the
        // completed record and TearDown would have no stub to put back.
        m_Saved = TypeContainer<ResourceManager>::rtti;
        RegisterClass_ResourceManager();
    }
    // Walks the list backwards, so the newest objects go first. A component must not be listed
    // next to its game object, because the tree destruction would already have freed it when its
    // own turn came.
    void TearDown() override
    {
        // A game object goes with its components (destroying it alone would leave them pointing
        // at freed memory for later suites).
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if ((*it)->IsDerivedFrom<GameObject>())
                DestroyGameObjectTree(static_cast<GameObject*>(*it));
            else
                DestroySingleObject(*it);
        // Put back only after the loop, which still asks objects for their type and may be
        // destroying resource managers.
        TypeContainer<ResourceManager>::rtti = m_Saved;
    }
    // The fixture owns the result through m_Made, so a test must not destroy it itself. The cast
    // is unchecked and relies on T being the very type that was produced.
    template <typename T> T* Make()
    {
        Object* o = Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(o);
        return static_cast<T*>(o);
    }
    // Inserts straight into the container, so the key is stored exactly as written, with no
    // lower-casing or separator conversion, and a repeated path adds another entry.
    static void Add(ResourceManager& m, const char* path, int32_t id)
    {
        m.GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(id)));
    }
    // Keeps the dependencies in the order given and filters nothing, so a record may name itself
    // or an ID that has no object.
    static ResourceManagerDependency Record(int32_t id, std::initializer_list<int32_t> deps)
    {
        ResourceManagerDependency r;
        r.object = PPtr<Object>(id);
        for (int32_t d : deps)
            r.dependencies.push_back(PPtr<Object>(d));
        return r;
    }
    // Copies the entries in container order, so comparing two results also checks the order among
    // equal keys.
    static std::vector<std::pair<std::string, int32_t>> Entries(ResourceManager& m)
    {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& kv : m.GetContainer())
            out.emplace_back(kv.first.c_str(), kv.second.GetInstanceID());
        return out;
    }

    // Full copy by value, which also lets a test compare the completed type with the record as it
    // was before registration.
    TypeRecord m_Saved;
    std::vector<Object*> m_Made;
};

// Records the order in which references are visited and hands back a shifted ID, so 9 becomes 1009
// and a rewritten reference is easy to tell from an untouched one.
class CollectingRemapper : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(ResourceManagerTest, ClassIsCompletedInItsPlace)
{
    const TypeRecord* type = TypeOf<ResourceManager>();
    EXPECT_EQ(147, type->persistentTypeID);
    EXPECT_TRUE(type->IsDerivedFrom<GlobalGameManager>());
    // Registration has to fill in the existing slot: the runtime index must equal the one the
    // record had before SetUp.
    EXPECT_EQ(type->runtimeTypeIndex, m_Saved.runtimeTypeIndex);
    ResourceManager* m = Make<ResourceManager>();
    ASSERT_NE(nullptr, m);
    // Declared after m and released when the body ends, so the manager is uninstalled before
    // TearDown destroys it.
    const ScopedManager installed(kResourceManager, m);
    EXPECT_EQ(m, GetResourceManagerPtr());
    EXPECT_EQ(m, &GetResourceManager());
}

TEST_F(ResourceManagerTest, FindLowerCasesOnlyTheQueryAndKeepsEqualKeysInInsertionOrder)
{
    ResourceManager* m = Make<ResourceManager>();
    Add(*m, "textures/wall", 11);
    Add(*m, "textures/wall", 12);
    Add(*m, "Textures/Upper", 13);
    Add(*m, "textures/wall2", 14);
    // Added last with the smallest ID: ordering by ID would give 10, 11, 12 instead of the
    // expected 11, 12, 10.
    Add(*m, "textures/wall", 10);
    Add(*m, "caf\xc3\x89", 15);

    struct Case
    {
        const char* query;
        std::vector<int32_t> ids;
    };
    // "TEXTURES/Wall" is lowered to "textures/wall" and finds three entries. "Textures/Upper" is
    // lowered too, and so misses the key stored with capitals; such a key cannot be reached by any
    // query.
    const Case cases[] = {
        {"textures/wall", {11, 12, 10}},
        {"TEXTURES/Wall", {11, 12, 10}},
        {"textures/wal", {}},
        {"textures/wall ", {}},
        {"textures\\wall", {}}, // the manager's own lookup does not convert separators
        {"Textures/Upper", {}}, // only the query is lower-cased
        {"textures/upper", {}},
        {"CAF\xc3\x89", {15}}, // bytes outside A-Z unchanged
        {"caf\xc3\xa9", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        std::vector<int32_t> found;
        // A path without a match yields an empty range, which leaves found empty and equal to the
        // {} in the table.
        const ResourceManager::Range range = m->FindResources(core::string(c.query));
        for (auto it = range.first; it != range.second; ++it)
            found.push_back(it->second.GetInstanceID());
        EXPECT_EQ(c.ids, found);
    }
}

TEST_F(ResourceManagerTest, LoadChoosesTheFirstEntryOfTheRequestedClass)
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ResourceManager* m = Make<ResourceManager>();
    TestAsset* asset = Make<TestAsset>();
    GameObject* go = MakeGameObject("prefab", false);
    // This object did not come from Make, so it is added by hand. Its component is left out
    // because it is destroyed with the game object.
    m_Made.push_back(go);
    RecordingComponent* component = AddComponent<RecordingComponent>(go);
    // Same class as asset but entered last, so a lookup that kept the last match would return the
    // wrong object.
    TestAsset* later = Make<TestAsset>();

    // An entry whose object cannot be obtained is skipped.
    Add(*m, "level/thing", pm.GetInstanceIDFromPath("/nonexistent/file", 5));
    Add(*m, "level/thing", asset->GetInstanceID());
    Add(*m, "level/thing", go->GetInstanceID());
    Add(*m, "level/thing", later->GetInstanceID());

    struct Case
    {
        const char* path;
        const TypeRecord* type;
        Object* expected;
    };
    // Entries are tried in insertion order. For RecordingComponent, the asset does not fit and
    // neither does the game object itself, so the answer comes from the game object's components.
    // For Component, the expected value is whichever one the game object's own query returns.
    const Case cases[] = {
        {"level/thing", TypeOf<TestAsset>(), asset},
        {"Level\\Thing", TypeOf<TestAsset>(), asset}, // the load converts separators
        {"LEVEL/THING", TypeOf<Object>(), asset},
        {"level/thing", TypeOf<NamedObject>(), asset},
        {"level/thing", TypeOf<GameObject>(), go},
        {"level/thing", TypeOf<RecordingComponent>(), component},
        {"level/thing", TypeOf<Component>(), go->QueryComponentByType(TypeOf<Component>())},
        {"level/thing", TypeOf<ScriptedComponent>(), nullptr}, // the game object lacks it
        {"level/other", TypeOf<Object>(), nullptr},
        {"level/thing/", TypeOf<Object>(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " as " + c.type->className);
        EXPECT_EQ(c.expected, m->LoadResource(core::string(c.path), c.type));
    }
}

TEST_F(ResourceManagerTest, LoadPreloadsDependenciesOnceAndEndsOnCycles)
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const ConsoleCapture quiet; // the test file lies outside the data folders
    TemporaryFolder folder;
    const std::string path = folder.Path("resources.assets");
    {
        // Written under path IDs 1 to 6 and then destroyed, so that from here on an object exists
        // only if something loaded it from the file.
        std::vector<std::pair<Object*, int64_t>> objects;
        for (int64_t i = 1; i <= 6; ++i)
            objects.emplace_back(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault), i);
        WriteObjectsToFile(path, objects);
        for (auto& o : objects)
            DestroySingleObject(o.first);
    }
    auto id = [&](int64_t pathID) { return pm.GetInstanceIDFromPath(path.c_str(), pathID); };
    // Uses the lookup that does not load, otherwise the check itself would bring the object in.
    auto loaded = [&](int64_t pathID) { return InstanceIDToObjectNoLoad(id(pathID)) != nullptr; };
    const int32_t missing = id(99); // not in the file

    ResourceManager* m = Make<ResourceManager>();
    Add(*m, "a", id(1));
    Add(*m, "e", id(5));
    // 1 -> missing, 2 -> 3 -> 1 (cycle), 3 -> 3 (self); 4 only reached through a record of an
    // asset nobody loads; 5 has no record. Stored out of ID order.
    dynamic_array<ResourceManagerDependency> records(kMemResource);
    records.push_back(Record(id(3), {id(3), id(1)}));
    records.push_back(Record(id(6), {id(4)}));
    records.push_back(Record(id(1), {missing, id(2)}));
    records.push_back(Record(id(2), {id(3), id(2)}));
    m->SetDependentAssets(records);

    // "A" is lowered to "a", which is object 1. Its record leads to 2, and 2 leads to 3; what
    // remains points back to 1, 2 or 3, so the walk ends. Nothing reached names 6, so 4 stays
    // unloaded.
    Object* a = m->LoadResource(core::string("A"), TypeOf<TestAsset>());
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(id(1), a->GetInstanceID());
    EXPECT_TRUE(loaded(2));
    EXPECT_TRUE(loaded(3));
    EXPECT_FALSE(loaded(4));
    EXPECT_FALSE(loaded(5));
    EXPECT_FALSE(loaded(6));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(missing));

    Object* e = m->LoadResource(core::string("e"), TypeOf<TestAsset>());
    ASSERT_NE(nullptr, e);
    EXPECT_FALSE(loaded(4)) << "an asset without a record is handed out without preloading";

    // Called directly with an ID that has a record but was never loaded: the record alone is
    // enough to find 4.
    m->PreloadDependencies(id(6));
    EXPECT_TRUE(loaded(4));
    EXPECT_FALSE(loaded(6)) << "the asset itself is not loaded by its preload";

    // Loaded objects are not in m_Made, so they are destroyed here while the persistent manager is
    // still installed. Number 6 was never loaded and is skipped.
    for (int64_t i = 1; i <= 6; ++i)
        if (Object* o = InstanceIDToObjectNoLoad(id(i)))
            DestroySingleObject(o);
}

TEST_F(ResourceManagerTest, RecordRoundTripsThroughEveryTransferKind)
{
    ResourceManager* source = Make<ResourceManager>();
    Add(*source, "b/x", 5);
    Add(*source, "a", 7);
    Add(*source, "b/x", 3);
    Add(*source, "B", 9);
    dynamic_array<ResourceManagerDependency> records(kMemResource);
    records.push_back(Record(9, {7, 3}));
    records.push_back(Record(5, {}));
    source->SetDependentAssets(records);

    // Keys in byte order ("B" before "a"), equal keys in insertion order; records sorted by ID.
    RecordBytes expected;
    expected.Int(4).Str("B").Ref(9).Str("a").Ref(7).Str("b/x").Ref(5).Str("b/x").Ref(3);
    // Two records: 5 with no dependencies, then 9 with 7 and 3. The records are sorted although 9
    // was supplied first, while the dependency list keeps its given order.
    expected.Int(2).Ref(5).Int(0).Ref(9).Int(2).Ref(7).Ref(3);
    const std::vector<uint8_t> bytes = WriteRecord(*source);
    // Stops the test on a mismatch, since the reads below use these bytes as their input.
    ASSERT_EQ(expected.bytes, bytes);

    const TypeTree tree = TreeOfObject(*source);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("ResourceManager", root.Type());
    EXPECT_EQ(1, root->m_Version);
    EXPECT_STREQ("map", root.FindByPath("m_Container").Type());
    EXPECT_STREQ("pair", root.FindByPath("m_Container.Array.data").Type());
    EXPECT_STREQ("string", root.FindByPath("m_Container.Array.data.first").Type());
    EXPECT_STREQ("PPtr<Object>", root.FindByPath("m_Container.Array.data.second").Type());
    EXPECT_STREQ("ResourceManager_Dependency", root.FindByPath("m_DependentAssets.Array.data").Type());
    EXPECT_STREQ("PPtr<Object>", root.FindByPath("m_DependentAssets.Array.data.m_Object").Type());
    EXPECT_STREQ("PPtr<Object>", root.FindByPath("m_DependentAssets.Array.data.m_Dependencies.Array.data").Type());

    // Taken before the remapper at the end rewrites the IDs in source.
    const std::vector<std::pair<std::string, int32_t>> entries = Entries(*source);
    // Kinds 0 and 1 use the plain reader with its flag off and on; kind 2 reads through the type
    // tree built above.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ResourceManager* read = Make<ResourceManager>();
        Add(*read, "stale", 1); // readers start from an empty map
        if (kind == 2)
            ReadRecordTolerant(bytes, tree, *read);
        else
            ReadRecord(bytes, *read, kind == 1);
        EXPECT_EQ(entries, Entries(*read));
        ASSERT_EQ(2u, read->GetDependentAssets().size());
        EXPECT_EQ(5, read->GetDependentAssets()[0].object.GetInstanceID());
        // Writing again also covers the dependency lists, which are not compared one by one here.
        EXPECT_EQ(bytes, WriteRecord(*read)) << "nothing lost or added";
    }

    // Records stored out of order are sorted after reading.
    RecordBytes unsorted;
    // No container entries, then three records: 9 with none, 2 with the single dependency 4, and 5
    // with none.
    unsorted.Int(0).Int(3).Ref(9).Int(0).Ref(2).Int(1).Ref(4).Ref(5).Int(0);
    ResourceManager* read = Make<ResourceManager>();
    ReadRecord(unsorted.bytes, *read);
    ASSERT_EQ(3u, read->GetDependentAssets().size());
    EXPECT_EQ(2, read->GetDependentAssets()[0].object.GetInstanceID());
    EXPECT_EQ(5, read->GetDependentAssets()[1].object.GetInstanceID());
    EXPECT_EQ(9, read->GetDependentAssets()[2].object.GetInstanceID());
    // Sorting has to move each list along with its object, so the 4 must still belong to 2.
    ASSERT_EQ(1u, read->GetDependentAssets()[0].dependencies.size());
    EXPECT_EQ(4, read->GetDependentAssets()[0].dependencies[0].GetInstanceID());

    // The remapper sees every reference: container entries, then each record's object and list.
    CollectingRemapper ids;
    PPtrRemapper remapper(ids, 0, true);
    source->TransferPPtrRemapper(remapper);
    EXPECT_EQ((std::vector<int32_t>{9, 7, 5, 3, 5, 9, 7, 3}), ids.seen);
    EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"B", 1009}, {"a", 1007}, {"b/x", 1005}, {"b/x", 1003}}),
              Entries(*source));
    // Adding the same amount to each ID keeps the sorted order, so index 1 is still the record
    // that began as 9.
    EXPECT_EQ(1009, source->GetDependentAssets()[1].object.GetInstanceID());
    EXPECT_EQ(1003, source->GetDependentAssets()[1].dependencies[1].GetInstanceID());
}

TEST_F(ResourceManagerTest, HostileCountsFailTheReadWithoutLargeAllocations)
{
    struct Case
    {
        const char* name;
        RecordBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"huge container count", RecordBytes().Int(0x7fffffff)});
    cases.push_back({"negative container count", RecordBytes().Int(-1)});
    // An empty container, then one record for object 3 that claims 0x40000000 dependencies with no
    // bytes behind them.
    cases.push_back({"huge dependency count", RecordBytes().Int(0).Int(1).Ref(3).Int(0x40000000)});
    // One entry whose key claims 100 bytes when only two follow.
    cases.push_back({"truncated key", RecordBytes().Int(1).Int(100).Raw("ab", 2)});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so a message from an earlier case cannot satisfy the check
        // below.
        ConsoleCapture capture;
        ResourceManager* read = Make<ResourceManager>();
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(c.bytes.bytes.data(), c.bytes.bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, c.bytes.bytes.size());
        // Called on a local reader so that the cursor can be inspected afterwards; a failed read
        // shows up there and in the console text, not as a return value.
        read->TransferBinaryStreamReader(reader);
        EXPECT_TRUE(reader.GetCursor().IsOutOfBounds());
        EXPECT_NE(std::string::npos, capture.Text().find("corrupted"));
    }
}

TEST_F(ResourceManagerTest, BuiltinWorkerRefusesAnEmptyPath)
{
    // Starts false, so the first check shows that the call itself set it.
    bool invalid = false;
    EXPECT_EQ(nullptr, GetBuiltinResourceForScripting(TypeOf<TestAsset>(), "", &invalid));
    EXPECT_TRUE(invalid);
    EXPECT_EQ(nullptr, GetBuiltinResourceForScripting(TypeOf<TestAsset>(), nullptr, &invalid));
    EXPECT_TRUE(invalid);
}

TEST_F(ResourceManagerTest, PreloadWalksLongStoredChainsWithoutDeepRecursion)
{
    // A chain of 60,000 records closing into a cycle; the referenced objects do not exist.
    constexpr int32_t kLength = 60000;
    dynamic_array<ResourceManagerDependency> records(kMemResource);
    // Record i belongs to -1 - i and names the next one; the last, -60000, wraps round to -1. The
    // extra -7 gives each record a second edge to a shared target that is itself part of the
    // chain.
    for (int32_t i = 0; i < kLength; ++i)
        records.push_back(Record(-1 - i, {-1 - (i + 1) % kLength, -7}));
    ResourceManager* m = Make<ResourceManager>();
    m->SetDependentAssets(records);
    // Starts once at the head and once at the record that closes the cycle, so both walks have the
    // whole chain before them.
    m->PreloadDependencies(-1);
    m->PreloadDependencies(-kLength);
    // There is no result to compare: returning at all is the check. One nested call per record
    // could go 60,000 levels deep.
    SUCCEED() << "terminated";
}
