// In this file: objects loaded from files (ObjectLoadingTest); the after-load queue (AwakeFromLoadQueue); copies
// (ObjectCopying); version-tolerant reads.

#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/ObjectCopying.h"
#include "Runtime/Persistence/ObjectTransferTarget.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// One log shared by the test classes' after-load calls. The function-local static is built on
// first use and lives for the whole run, so entries stay until a test clears them: the
// ObjectLoadingTest fixture does so in SetUp, the plain TEST cases that read the log do it
// themselves. The order of the entries is the order of the calls, which is what the tests compare.
std::vector<std::string>& AwakeLog()
{
    static std::vector<std::string> log;
    return log;
}
} // namespace

// An asset with a name, a value and a strong reference.
class LoadTestAsset : public EditorExtension
{
    TARVO_DECLARE_OBJECT_CLASS(LoadTestAsset, EditorExtension)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit LoadTestAsset(MemLabel label) : EditorExtension(label) {}
    // Logs name and mode, so asset "a" awoken with mode 3 gives "asset:a:3". The entry is written
    // before the killer acts, so the killer's own line is in the log even though the victim's will
    // be missing. Clearing the victim afterwards keeps a second call on the killer from destroying
    // it again, and lets the test see that the call took place.
    void OnAfterLoad(uint32_t mode) override
    {
        AwakeLog().push_back("asset:" + name + ":" + std::to_string(mode));
        if (this == killer && victim != nullptr)
        {
            DestroySingleObject(victim);
            victim = nullptr;
        }
    }
    // One template serves writing, type tree generation and reading, so the order of these calls
    // is the stored layout. Just the first reference carries the strong flag;
    // CollectObjectReferences follows it and leaves m_Weak out. The hooks below are guarded by
    // TF::IsReading(), so writing an asset triggers none of them.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        t.Transfer(value, "m_Value");
        t.Transfer(ref, "m_Ref", kStrongPPtrMetaFlag);
        t.Transfer(weak, "m_Weak");
        // The hooks run after the four fields are transferred, so the reference already holds the
        // instance ID the load gave it and can be followed or looked up. The object itself is
        // still in the middle of its load at this point, which is the situation the tests want to
        // provoke.
        if (TF::IsReading() && dereferenceWhileReading)
        {
            Object* target = ref.Dereference();
            if (onDereferenced && target != nullptr)
                onDereferenced(target);
        }
        if (TF::IsReading() && onRead != nullptr)
            onRead();
        // The look-up a loading thread may make of an object read before this one.
        if (TF::IsReading() && lookUpReadWhileReading)
            foundWhileReading = ref.GetInstanceID() != 0
                                    ? InstanceIDToObjectThreadSafe(ref.GetInstanceID(), kInstanceIDResolveThreadSafe)
                                    : nullptr;
    }
    // What the look-up during the read answered: null when the reference is empty or nothing was
    // found. It is not transferred, so a file does not carry it, and it stays null while the
    // look-up switch is off.
    Object* foundWhileReading = nullptr;
    static bool lookUpReadWhileReading;
    std::string name;
    int32_t value = 0;
    PPtr<Object> ref;
    PPtr<Object> weak;
    // The switches are static because the load produces the assets itself and a test has no
    // instance to configure beforehand. They act on every asset read while set, which is why the
    // fixture's TearDown puts this one back.
    static bool dereferenceWhileReading;
    // Called with what the dereference while reading found.
    static void (*onDereferenced)(Object* target);
    // Called as each asset is read.
    static void (*onRead)();
    // The killer's after-load call destroys the victim.
    static LoadTestAsset* killer;
    // Typed as a plain object since it is only destroyed. It becomes null once the killer has run,
    // and the awakening test checks for that.
    static Object* victim;
};
// The defaults leave the hooks off: an asset read or awoken in a test that sets none of them just
// transfers its fields and logs its line.
LoadTestAsset* LoadTestAsset::killer = nullptr;
Object* LoadTestAsset::victim = nullptr;
bool LoadTestAsset::dereferenceWhileReading = false;
bool LoadTestAsset::lookUpReadWhileReading = false;
void (*LoadTestAsset::onDereferenced)(Object*) = nullptr;
void (*LoadTestAsset::onRead)() = nullptr;
TARVO_IMPLEMENT_TRANSFERS(LoadTestAsset)

class LoadTestComponent : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(LoadTestComponent, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit LoadTestComponent(MemLabel label) : Component(label) {}
    // Logs the tag without the mode, so tag 7 gives "component:7". The tag is stored data, so the
    // entry also shows that the component had been read before its after-load call.
    void OnAfterLoad(uint32_t) override { AwakeLog().push_back("component:" + std::to_string(tag)); }
    template <typename TF> void Transfer(TF& t) { t.Transfer(tag, "m_Tag"); }
    int32_t tag = 0;
};
TARVO_IMPLEMENT_TRANSFERS(LoadTestComponent)

// Stands in for a script component: records the script it is bound to before its data is read,
// and words its own layout mismatches.
class LoadTestScripted : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(LoadTestScripted, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit LoadTestScripted(MemLabel label) : Component(label) {}
    bool HasInstanceDefinedLayout() const override { return true; }
    // Keeps the arguments together with the tag as it is at this moment. A new object has tag 0
    // and the test stores 5, so a recorded 0 shows that binding came before the read, while 5
    // would mean it came after.
    void BindScriptBeforeRead(int32_t scriptInstanceID, Object* script) override
    {
        boundScriptID = scriptInstanceID;
        boundScript = script;
        tagWhenBound = tag;
    }
    // Puts both sizes in the log, so expected 4 and read 8 become "mismatch:4:8". The test can
    // tell from this entry that the class itself was asked to word the report.
    bool ReportLayoutMismatch(uint32_t expected, uint64_t read) const override
    {
        AwakeLog().push_back("mismatch:" + std::to_string(expected) + ":" + std::to_string(read));
        return true;
    }
    template <typename TF> void Transfer(TF& t) { t.Transfer(tag, "m_Tag"); }
    int32_t tag = 0;
    // Starts at -1, a value the binding call does not record in these tests. That separates "not
    // bound" (-1) from "bound before the data was read" (0).
    int32_t tagWhenBound = -1;
    // Zero means that no script was bound; the test relies on this for the object whose stored
    // type names no script.
    int32_t boundScriptID = 0;
    Object* boundScript = nullptr;
};
TARVO_IMPLEMENT_TRANSFERS(LoadTestScripted)

// A class with no serialized fields of its own (as several managers are).
class LoadTestFieldless : public EditorExtension
{
    // Declares the object class but no transfer overrides, and accordingly has no implementing
    // macro after the class. Its after-load call can log just a fixed word, as there is no stored
    // field to show.
    TARVO_DECLARE_OBJECT_CLASS(LoadTestFieldless, EditorExtension)
  public:
    explicit LoadTestFieldless(MemLabel label) : EditorExtension(label) {}
    void OnAfterLoad(uint32_t) override { AwakeLog().push_back("fieldless"); }
};

namespace
{
// These IDs identify the classes in the written files, so they must differ from each other and
// from the engine's own class IDs. The unknown-class test writes one object under the asset's ID
// and another under 424242, which is registered nowhere here.
constexpr int32_t kAssetClassID = 990101;
constexpr int32_t kComponentClassID = 990102;
constexpr int32_t kScriptedClassID = 990103;
constexpr int32_t kFieldlessClassID = 990104;

// Sets up the object model once for the whole test program: GoogleTest runs SetUp before the first
// test and TearDown after the last. The tests therefore share one type registry and one
// instance-ID map, and an object left alive by one test is still there for the next.
class SerializationObjectEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        ObjectModelStaticInit();
        // The engine's classes come first: the registrations below name EditorExtension and
        // Component as base classes.
        RegisterAllNativeClasses();
        // The entry passes the type record, the base class's record, the name, the class ID stored
        // in files, the instance size and the function that produces an instance. The fields are
        // positional, so a swapped pair of the same type would still compile.
        RegisterNativeClass({&TypeContainer<LoadTestAsset>::rtti, TypeOf<EditorExtension>(), "LoadTestAsset", "",
                             kAssetClassID, sizeof(LoadTestAsset), &ProduceObjectOfClass<LoadTestAsset>, false, false,
                             nullptr, nullptr, nullptr});
        RegisterNativeClass({&TypeContainer<LoadTestComponent>::rtti, TypeOf<Component>(), "LoadTestComponent", "",
                             kComponentClassID, sizeof(LoadTestComponent), &ProduceObjectOfClass<LoadTestComponent>,
                             false, false, nullptr, nullptr, nullptr});
        RegisterNativeClass({&TypeContainer<LoadTestScripted>::rtti, TypeOf<Component>(), "LoadTestScripted", "",
                             kScriptedClassID, sizeof(LoadTestScripted), &ProduceObjectOfClass<LoadTestScripted>, false,
                             false, nullptr, nullptr, nullptr});
        RegisterNativeClass({&TypeContainer<LoadTestFieldless>::rtti, TypeOf<EditorExtension>(), "LoadTestFieldless",
                             "", kFieldlessClassID, sizeof(LoadTestFieldless), &ProduceObjectOfClass<LoadTestFieldless>,
                             false, false, nullptr, nullptr, nullptr});
        // From here on the steps work on the registry as a whole, so they follow the last
        // registration. A test class added to this file has to be registered above this line. The
        // type callbacks run between Initialize and Build of the message handler, and that order
        // is to be kept.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
    }
    void TearDown() override { ObjectModelStaticCleanup(); }
};
// The initializer of this namespace-scope variable runs before main, so the environment is known
// by the time the tests start. GoogleTest takes ownership of the pointer; it must not be deleted
// here.
const ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new SerializationObjectEnvironment);

// Produces a run-time object: instance ID 0 asks for a new ID, and the IDs handed out this way are
// negative, so they do not meet the positive ones of file objects. The caller owns the result and
// has to destroy it.
template <typename T> T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder and may reuse file names of other tests.
class ObjectLoadingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // to write files without a folder.
        ASSERT_FALSE(m_Folder.Path().empty());
        AwakeLog().clear();
    }
    // Runs even when an ASSERT left the test body early. Without it a failed test would leave its
    // hooks in the static members, and the assets of later tests would dereference or look up
    // objects while being read.
    void TearDown() override
    {
        LoadTestAsset::dereferenceWhileReading = false;
        LoadTestAsset::lookUpReadWhileReading = false;
        LoadTestAsset::onDereferenced = nullptr;
    }
    std::string Path(const char* name) const { return m_Folder.Path(name); }
    // Writes live objects into one file at the given path IDs (references inside the file only).
    // Writes the objects, then destroys the run-time originals so that loads produce new ones.
    void WriteFileAndDestroy(const std::string& path, const std::vector<std::pair<Object*, int64_t>>& objects)
    {
        // The whole list is written before the first object is destroyed: the objects refer to
        // each other, and a reference to one already gone could not be turned into a path ID.
        WriteFile(path, objects);
        for (const auto& o : objects)
            DestroySingleObject(o.first);
    }

    void WriteFile(const std::string& path, const std::vector<std::pair<Object*, int64_t>>& objects)
    {
        // Leaves the originals alive. Tests with game objects use this form, because the
        // components there have to go together with their game object and not one by one from the
        // list.
        WriteObjectsToFile(path, objects);
    }
    TemporaryFolder m_Folder;
};
} // namespace

// Loads one object of a small reference chain (b to a, a to c) by instance ID, then follows the
// reference, then loads the rest of the file. At each step the after-load log shows exactly which
// objects came in, so an object loaded too early or twice would appear as an extra entry.
TEST_F(ObjectLoadingTest, LoadByInstanceIDFollowsReferencesAndAwakensInClassOrder)
{
    const std::string path = Path("level.assets");
    LoadTestAsset* a = Make<LoadTestAsset>();
    LoadTestAsset* b = Make<LoadTestAsset>();
    LoadTestComponent* c = Make<LoadTestComponent>();
    a->name = "a";
    a->value = 11;
    b->name = "b";
    a->ref = PPtr<Object>(c);
    c->tag = 7;
    b->ref = PPtr<Object>(a);
    WriteFileAndDestroy(path, {{a, 1}, {b, 2}, {c, 3}});

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const int32_t idA = pm.GetInstanceIDFromPath(path.c_str(), 1);
    // Pins the numbering of a new manager: the first instance ID it gives to a stored object is 2.
    // Other tests build their expected IDs on this start.
    EXPECT_EQ(idA, 2);
    Object* loaded = LoadObjectByInstanceID(idA);
    ASSERT_NE(loaded, nullptr);
    auto* la = static_cast<LoadTestAsset*>(loaded);
    EXPECT_EQ(la->name, "a");
    EXPECT_EQ(la->value, 11);
    EXPECT_TRUE(la->IsPersistent());
    // The reference was turned into an instance ID; following it loads the component.
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"asset:a:3"}));
    // The look-up without loading answers null, so at this point the component exists as an ID in
    // the reference and not as an object.
    EXPECT_EQ(InstanceIDToObjectNoLoad(la->ref.GetInstanceID()), nullptr);
    auto* lc = dynamic_cast<LoadTestComponent*>(la->ref.Dereference());
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->tag, 7);
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"asset:a:3", "component:7"}));
    // A load by instance ID integrates what it reads at once, so nothing waits in the
    // loaded-object table afterwards.
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);

    // By file: the rest is loaded, already loaded objects are kept.
    AwakeLog().clear();
    // Called with the path alone, the load integrates before it returns: the log is complete
    // without a call to IntegrateAll. The calls that pass false or true and an ID list leave the
    // objects in the table instead, for the caller to integrate.
    pm.LoadFileCompletely(path.c_str());
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"asset:b:3"}));
    const int32_t idB = pm.GetInstanceIDFromPath(path.c_str(), 2);
    EXPECT_EQ(pm.GetStoredClass(idB), TypeOf<LoadTestAsset>());
    EXPECT_EQ(pm.GetStoredClassFromPath(path.c_str(), 3), TypeOf<LoadTestComponent>());
    // The file stores path IDs 1 to 3, so asking for the class of path ID 4 gives null and is not
    // an error.
    EXPECT_EQ(pm.GetStoredClassFromPath(path.c_str(), 4), nullptr);
    LabelVector<int32_t> alive;
    pm.CollectLoadedObjectsOfStream(path.c_str(), alive);
    // Three objects: a and c from the steps before, and b from the load just made.
    EXPECT_EQ(alive.size(), 3u);
    auto* lb = static_cast<LoadTestAsset*>(InstanceIDToObjectNoLoad(idB));
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->ref.GetInstanceID(), idA);
    DestroySingleObject(la);
    DestroySingleObject(lb);
    DestroySingleObject(lc);
}

// A class that transfers nothing still stores a one-node type tree, so its file reads back.
TEST_F(ObjectLoadingTest, ClassWithoutFieldsWritesARootNodeAndLoads)
{
    LoadTestFieldless* empty = Make<LoadTestFieldless>();
    TypeTree tree;
    GenerateTypeTree(*empty, tree, 0);
    // The one node is the root, which carries the class name as its type. Without it the tree
    // would be empty and the file would have nothing to describe the stored object with.
    ASSERT_EQ(tree.m_Nodes.size(), 1u);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "LoadTestFieldless");

    const std::string path = Path("fieldless.assets");
    WriteFileAndDestroy(path, {{empty, 1}});
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    Object* loaded = LoadObjectByInstanceID(pm.GetInstanceIDFromPath(path.c_str(), 1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeRecord(), TypeOf<LoadTestFieldless>());
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"fieldless"}));
    DestroySingleObject(loaded);
}

// Checks the numbering rule of a preallocated load, its progress report and its callbacks on a
// file with gaps between the path IDs (4 and 9). The instance IDs must come from the path IDs
// themselves, not from the position in the file.
TEST_F(ObjectLoadingTest, PreallocatedLoadGivesBasePlusTwicePathIDAndNonPersistentObjects)
{
    const std::string path = Path("scene");
    LoadTestAsset* a = Make<LoadTestAsset>();
    LoadTestComponent* c = Make<LoadTestComponent>();
    a->ref = PPtr<Object>(c);
    WriteFileAndDestroy(path, {{a, 4}, {c, 9}});

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // Uses up instance ID 2 for an unrelated file so that the base is not the value of a new
    // manager. The range then starts from 4: path ID 4 gets 4 + 8 = 12 and path ID 9 gets 4 + 18 =
    // 22.
    pm.GetInstanceIDFromPath("other", 1); // last allocated = 2
    LabelVector<int32_t> ids;
    float value = 0;
    LoadProgress progress;
    progress.value = &value;
    // With two objects in the file the total is 2, and after both are read the value is 2 / 2 x
    // 0.5 = 0.5. The scale is thus the share of the caller's progress bar that this load fills.
    // The callback below gets the counter's address as its user data and runs once per object,
    // ending at 2.
    progress.scale = 0.5f;
    int notified = 0;
    progress.callbacks.push_back({[](Object*, void* n) { ++*static_cast<int*>(n); }, &notified});
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids, &progress));
    EXPECT_EQ(progress.total, 2.0f);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(notified, 2);
    pm.IntegrateAll();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], 4 + 2 * 4);
    EXPECT_EQ(ids[1], 4 + 2 * 9);
    auto* la = static_cast<LoadTestAsset*>(InstanceIDToObjectNoLoad(ids[0]));
    ASSERT_NE(la, nullptr);
    // Unlike an object loaded by ID, a preallocated one keeps no tie to its file. Its references
    // are still resolved: the next check finds the component's instance ID in the asset.
    EXPECT_FALSE(la->IsPersistent());
    EXPECT_EQ(la->ref.GetInstanceID(), ids[1]);
    // After the load the range is gone: the IDs no longer map back to the file.
    int32_t fileID;
    int64_t pathID;
    EXPECT_FALSE(pm.InstanceIDToFileAndPathID(ids[0], &fileID, &pathID));
    DestroySingleObject(la);
    DestroySingleObject(InstanceIDToObjectNoLoad(ids[1]));
}

// Each class's objects of a preallocated load sit side by side in one block; the block goes back
// with the last of its objects, whatever order they go in.
TEST_F(ObjectLoadingTest, PreallocatedLoadCarvesEachClassFromOneBlockGivenBackWithItsLastObject)
{
    const std::string path = Path("blocks");
    std::vector<std::pair<Object*, int64_t>> written;
    for (int i = 0; i < 6; ++i)
    {
        LoadTestAsset* a = Make<LoadTestAsset>();
        a->name = "asset " + std::to_string(i);
        LoadTestComponent* c = Make<LoadTestComponent>();
        c->tag = i;
        // Assets take the odd path IDs and components the even ones, so the two classes alternate
        // in the file and in the ID list. Neighbours in memory later on can then not be explained
        // by neighbours in the file.
        written.push_back({a, 2 * i + 1});
        written.push_back({c, 2 * i + 2});
    }
    WriteFileAndDestroy(path, written);
    // Blocks are counted relative to this value, since the counter covers the whole process.
    const size_t blocksBefore = ObjectBlockScope::LiveBlockCount();
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        LabelVector<int32_t> ids;
        ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
        pm.IntegrateAll();
        ASSERT_EQ(ids.size(), 12u);
        std::vector<Object*> loaded;
        for (int32_t id : ids)
            loaded.push_back(InstanceIDToObjectNoLoad(id));
        ASSERT_EQ(std::count(loaded.begin(), loaded.end(), nullptr), 0);
        // Two more blocks for twelve objects: one per class, not one per object.
        EXPECT_EQ(ObjectBlockScope::LiveBlockCount(), blocksBefore + 2);
        for (size_t first : {0u, 1u})
        {
            // Gives the address of the k-th object of one class: with first = 0 the indices 0, 2,
            // 4 ... are the assets, with first = 1 the components are 1, 3, 5 and so on. Equal
            // distances between successive objects show that they were carved in file order at a
            // fixed stride.
            const auto at = [&](size_t k) { return reinterpret_cast<const char*>(loaded[first + 2 * k]); };
            for (size_t k = 2; k < 6; ++k)
                EXPECT_EQ(at(k) - at(k - 1), at(1) - at(0));
        }
        EXPECT_EQ(static_cast<LoadTestAsset*>(loaded[10])->name, "asset 5");
        EXPECT_EQ(static_cast<LoadTestComponent*>(loaded[11])->tag, 5);
        // Shuffles with a fixed formula, so the order is mixed but the same in each run: i = 0
        // swaps with 3, i = 1 with 10, i = 2 with 17 mod 12 = 5. The two classes are then
        // destroyed in no particular order.
        for (size_t i = 0; i < loaded.size(); ++i)
            std::swap(loaded[i], loaded[(i * 7 + 3) % loaded.size()]);
        for (size_t i = 0; i + 1 < loaded.size(); ++i)
            DestroySingleObject(loaded[i]);
        // Eleven of the twelve objects are gone. The class without the survivor has lost its last
        // object and given its block back; the survivor alone holds the other block, which goes
        // with the next call.
        EXPECT_EQ(ObjectBlockScope::LiveBlockCount(), blocksBefore + 1);
        DestroySingleObject(loaded.back());
        pm.UnloadStream(path.c_str(), true);
    }
    EXPECT_EQ(ObjectBlockScope::LiveBlockCount(), blocksBefore);
}

// A large preallocated load registers its dense ID range as a flat segment of the registry: every
// object is found, counted and removed, and the same range loads again once the first objects are
// gone.
TEST_F(ObjectLoadingTest, LargePreallocatedLoadRegistersEveryObjectOfItsRange)
{
    const std::string path = Path("large");
    // Path IDs 1 to 1100 without gaps. With a new manager's base of 2 the instance IDs run from 4
    // to 2202 in steps of 2, a dense range.
    constexpr int kObjects = 1100;
    std::vector<std::pair<Object*, int64_t>> written;
    for (int i = 0; i < kObjects; ++i)
    {
        LoadTestComponent* c = Make<LoadTestComponent>();
        c->tag = i;
        written.push_back({c, i + 1});
    }
    WriteFileAndDestroy(path, written);
    const size_t sizeBefore = GetInstanceIDMapSize();
    // Each round builds a new manager, which starts numbering from the beginning, so the second
    // round claims the very same instance IDs. It can succeed only if the first round left none of
    // them behind in the registry.
    for (int round = 0; round < 2; ++round)
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        LabelVector<int32_t> ids;
        ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kObjects));
        pm.IntegrateAll();
        // Compared with the size before the load, because the map also holds objects that do not
        // belong to this test.
        EXPECT_EQ(GetInstanceIDMapSize(), sizeBefore + kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            auto* c = static_cast<LoadTestComponent*>(InstanceIDToObjectNoLoad(ids[static_cast<size_t>(i)]));
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->tag, i);
            // Objects are destroyed one at a time while those after them are still registered. The
            // look-up that follows must answer null for this ID, and the next turn of the loop
            // must still find its own object.
            DestroySingleObject(c);
            EXPECT_EQ(InstanceIDToObjectNoLoad(ids[static_cast<size_t>(i)]), nullptr);
        }
        EXPECT_EQ(GetInstanceIDMapSize(), sizeBefore);
        pm.UnloadStream(path.c_str(), true);
    }
}

// A preallocated load marks its reads in the loaded-object table a window at a time; the loading
// thread's own look-ups still find every object read before (a chain of references backwards, the
// first ones past a window, the others inside one).
TEST_F(ObjectLoadingTest, PreallocatedLoadFindsEachObjectReadBeforeOnTheLoadingThread)
{
    constexpr int kCount = 150;
    const std::string path = Path("chain.assets");
    std::vector<LoadTestAsset*> written;
    std::vector<std::pair<Object*, int64_t>> objects;
    for (int i = 0; i < kCount; ++i)
    {
        written.push_back(Make<LoadTestAsset>());
        written.back()->name = "link " + std::to_string(i);
        objects.push_back({written.back(), i + 1});
    }
    // Up to object 69 each link names the one before it; from object 70 on it names the one 66
    // places back, so 70 refers to 4 and 149 to 83. Both kinds point backwards, at an object that
    // was read earlier, so the look-up made while reading must have an answer for each. Object 0
    // has no reference and is left out of the checks.
    for (int i = 1; i < kCount; ++i)
        written[static_cast<size_t>(i)]->ref = PPtr<Object>(written[static_cast<size_t>(i < 70 ? i - 1 : i - 66)]);
    WriteFileAndDestroy(path, objects);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    LoadTestAsset::lookUpReadWhileReading = true;
    LabelVector<int32_t> ids;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCount));
    for (int i = 1; i < kCount; ++i)
    {
        // The objects are not integrated yet, so they can be reached through the loaded-object
        // table and not through the instance-ID map.
        const auto* read = static_cast<LoadTestAsset*>(pm.GetReadObject(ids[static_cast<size_t>(i)]));
        ASSERT_NE(read, nullptr);
        const int32_t target = ids[static_cast<size_t>(i < 70 ? i - 1 : i - 66)];
        // The first check demands the same object as the table holds now, which rules out a second
        // copy. The second is needed because two nulls would also compare equal.
        EXPECT_EQ(read->foundWhileReading, pm.GetReadObject(target)) << "object " << i;
        EXPECT_NE(read->foundWhileReading, nullptr) << "object " << i;
    }
    pm.IntegrateAll();
    for (int32_t id : ids)
        DestroySingleObject(InstanceIDToObjectNoLoad(id));
}

// A preallocated load finds its own objects without the tables, which is sound only while none
// of them can have been freed: an object the main thread integrated and destroyed in the middle
// of the load is not handed to a later reference; that reference gets a new object of the ID.
TEST_F(ObjectLoadingTest, PreallocatedLoadNeverHandsOutAnObjectDestroyedDuringTheLoad)
{
    const std::string path = Path("scene-destroyed");
    GameObject* go = Make<GameObject>();
    go->SetName("victim");
    LoadTestAsset* reader = Make<LoadTestAsset>();
    reader->ref = PPtr<Object>(go);
    // Names the game object (a transform stores its game object) without being listed by it.
    auto* component = Make<Transform>();
    // Sets the link on the transform's side alone; the game object's component list stays empty.
    // Destroying the game object during the load therefore does not reach the transform, whose own
    // reference is resolved afterwards.
    component->SetGameObjectInternal(go);
    // The path IDs fix the course of events: the game object is read first, the asset second and
    // destroys it through its reference, and the transform third, with a reference to an ID whose
    // object is gone.
    WriteFileAndDestroy(path, {{go, 1}, {reader, 2}, {component, 3}});

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // Reading the asset integrates the read game object (main thread) and destroys it.
    LoadTestAsset::dereferenceWhileReading = true;
    // Static because the hook is a plain function pointer: a lambda converts to one only without
    // captures, so it cannot reach a local variable of the test. It is set back to null so that a
    // repeated run of the test does not see the old value.
    static Object* s_Destroyed;
    s_Destroyed = nullptr;
    // The reader is the only asset in this file and its reference names the game object, so the
    // cast without a check holds.
    LoadTestAsset::onDereferenced = [](Object* target)
    {
        s_Destroyed = target;
        DestroyGameObjectHierarchy(*static_cast<GameObject*>(target));
    };
    LabelVector<int32_t> ids;
    ConsoleCapture console;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
    pm.IntegrateAll();
    ASSERT_EQ(ids.size(), 3u);
    // Makes sure that the destruction took place. Without this check the test would pass just as
    // well if the hook had not run.
    ASSERT_NE(s_Destroyed, nullptr) << console.Text();
    auto* loadedComponent = dynamic_cast<Transform*>(InstanceIDToObjectNoLoad(ids[2]));
    ASSERT_NE(loadedComponent, nullptr);
    // Comparing addresses with the destroyed object would prove nothing, since new memory may be
    // given out at the old address. The checks go by the instance ID and by what the map holds for
    // it.
    GameObject* owner = loadedComponent->GetGameObjectPtr();
    ASSERT_NE(owner, nullptr) << console.Text();
    EXPECT_EQ(owner->GetInstanceID(), ids[0]);
    EXPECT_EQ(InstanceIDToObjectNoLoad(ids[0]), owner);
    DestroyGameObjectHierarchy(*owner);
    DestroySingleObject(InstanceIDToObjectNoLoad(ids[1]));
}

// The same after an object left the map: a reference then takes the tables, which produce an
// object stored beyond the objects produced so far; when the load reaches that object, the one
// the tables hold stays (read once, every reference to it sees it) and no second one is made.
TEST_F(ObjectLoadingTest, PreallocatedLoadKeepsTheObjectTheTablesProducedAheadAfterAnObjectLeftTheMap)
{
    const std::string path = Path("scene-ahead");
    GameObject* victim = Make<GameObject>();
    LoadTestAsset* reader = Make<LoadTestAsset>();
    reader->ref = PPtr<Object>(victim);
    // Names a game object stored far ahead, which lists it.
    GameObject* far = Make<GameObject>();
    far->SetName("far");
    auto* component = Make<Transform>();
    // Gives the game object the transform as its component. The pair is thus linked in both
    // directions in the file, and the load has to keep both links on the same two objects.
    far->AppendComponentPair(component);
    std::vector<std::pair<Object*, int64_t>> stored = {{victim, 1}, {reader, 2}, {component, 3}};
    for (int i = 0; i < 100; ++i)
    {
        LoadTestAsset* filler = Make<LoadTestAsset>();
        filler->value = i;
        stored.push_back({filler, 10 + i});
    }
    // Path ID 500 comes after the hundred fillers, so when the transform at path ID 3 asks for it,
    // the load has not yet come near it. The tables have to produce it on demand.
    stored.push_back({far, 500});
    WriteFileAndDestroy(path, stored);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    LoadTestAsset::dereferenceWhileReading = true;
    static bool s_Destroyed;
    s_Destroyed = false;
    LoadTestAsset::onDereferenced = [](Object* target)
    {
        // Destroys a target only if it is a game object, and the reader at path ID 2 is the one
        // asset that names one. That single removal from the map, before path ID 3 is read, is
        // what sends the transform's reference to the tables.
        if (GameObject* go = dynamic_cast<GameObject*>(target))
        {
            DestroyGameObjectHierarchy(*go);
            s_Destroyed = true;
        }
    };
    LabelVector<int32_t> ids;
    ConsoleCapture console;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
    LoadTestAsset::dereferenceWhileReading = false;
    pm.IntegrateAll();
    ASSERT_TRUE(s_Destroyed) << console.Text();
    // One ID per stored object, 104 in total, in path ID order: index 0 is the victim, 1 the
    // reader, 2 the transform, 3 to 102 the fillers and 103 the far game object.
    ASSERT_EQ(ids.size(), stored.size());
    auto* loadedFar = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids.back()));
    auto* loadedComponent = dynamic_cast<Transform*>(InstanceIDToObjectNoLoad(ids[2]));
    ASSERT_NE(loadedFar, nullptr);
    ASSERT_NE(loadedComponent, nullptr);
    EXPECT_STREQ(loadedFar->GetName(), "far");
    // The two links are checked from both ends. If the load had made a second object for path ID
    // 500, the transform would point to one and the map would hold the other. A component count of
    // 1 shows that the list was not read twice into the same object.
    EXPECT_EQ(loadedComponent->GetGameObjectPtr(), loadedFar);
    ASSERT_EQ(loadedFar->GetComponentCount(), 1u) << console.Text();
    EXPECT_EQ(&loadedFar->GetComponentAtIndex(0), loadedComponent);
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    // Walks the fillers, from index 3 to the last but one. Filler i was stored with value i and
    // sits at index i + 3, so a shifted or skipped object would show as a wrong value.
    for (size_t k = 3; k + 1 < ids.size(); ++k)
    {
        auto* filler = dynamic_cast<LoadTestAsset*>(InstanceIDToObjectNoLoad(ids[k]));
        ASSERT_NE(filler, nullptr);
        EXPECT_EQ(filler->value, static_cast<int32_t>(k - 3));
        DestroySingleObject(filler);
    }
    DestroyGameObjectHierarchy(*loadedFar);
    DestroySingleObject(InstanceIDToObjectNoLoad(ids[1]));
}

// A batch lands in the same queues, in the same order, as objects added one by one: thirteen
// classes of several queues, interleaved (more classes than the batch remembers at once).
TEST(AwakeFromLoadQueue, ABatchIsQueuedAsItsObjectsOneByOne)
{
    // Thirteen classes from this file, the engine and the shared test support. The batch's memory
    // of recent classes holds fewer than that, so it has to forget and look up classes again on
    // the way.
    const TypeRecord* types[] = {TypeOf<GameObject>(),
                                 TypeOf<Transform>(),
                                 TypeOf<LoadTestAsset>(),
                                 TypeOf<LoadTestComponent>(),
                                 TypeOf<LoadTestScripted>(),
                                 TypeOf<LoadTestFieldless>(),
                                 TypeOf<RecordingComponent>(),
                                 TypeOf<InheritingComponent>(),
                                 TypeOf<OverridingComponent>(),
                                 TypeOf<WrongParameterComponent>(),
                                 TypeOf<ScriptedComponent>(),
                                 TypeOf<ReferencingBehaviour>(),
                                 TypeOf<TestAsset>()};
    std::vector<Object*> objects;
    for (int i = 0; i < 200; ++i)
    {
        // 5 and 13 have no common factor, so each run of 13 objects contains every class once: 0,
        // 5, 10, 2 and so on. The term i / 13 shifts the start by one per run, so the pattern does
        // not simply repeat.
        const TypeRecord* type = types[(i * 5 + i / 13) % 13];
        // Produced with the non-main-thread option, an object gets the given ID but is not entered
        // in the instance-ID map. The objects can therefore be put in two queues without either
        // one registering them.
        objects.push_back(Object::Produce(type, 6000000 + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread));
        ASSERT_NE(objects.back(), nullptr) << type->className;
    }
    AwakeFromLoadQueue single(kMemTempAlloc);
    for (Object* o : objects)
        single.Add(*o);
    AwakeFromLoadQueue batch(kMemTempAlloc);
    // Two calls of 150 and 50 objects, so the second one has to append to queues that already hold
    // entries.
    batch.AddAll(objects.data(), 150);
    batch.AddAll(objects.data() + 150, objects.size() - 150);
    int usedQueues = 0;
    for (int i = 0; i < AwakeFromLoadQueue::kQueueCount; ++i)
    {
        const auto& a = single.GetQueue(i);
        const auto& b = batch.GetQueue(i);
        usedQueues += a.empty() ? 0 : 1;
        ASSERT_EQ(a.size(), b.size()) << "queue " << i;
        for (size_t k = 0; k < a.size(); ++k)
        {
            EXPECT_EQ(a[k].object, b[k].object);
            EXPECT_EQ(a[k].instanceID, b[k].instanceID);
            EXPECT_EQ(a[k].type, b[k].type);
        }
    }
    // Guards against an empty comparison: if the objects landed in few queues, equal contents
    // would say little. Game object, transform, asset and component alone account for queues 1, 2,
    // 7 and 12.
    EXPECT_GE(usedQueues, 4);
    for (Object* o : objects)
        DestroySingleObject(o);
}

// Adding a batch and registering it in one walk leaves the same queues, answers and registry as
// adding it, then registering: a dense batch (a flat range) and a sparse one (the map), each
// with objects queued before it, one object twice, and an ID another object takes first.
TEST(AwakeFromLoadQueue, ABatchAddedAndRegisteredAtOnceMatchesAddingThenRegistering)
{
    const TypeRecord* types[] = {TypeOf<GameObject>(), TypeOf<Transform>(), TypeOf<LoadTestComponent>(),
                                 TypeOf<TestAsset>(), TypeOf<RecordingComponent>()};
    struct Case
    {
        const char* what;
        int32_t spacing;
    };
    // With spacing 2 the IDs follow each other without gaps, as those of a preallocated load do;
    // with spacing 6 two of three places stay free. The two cases are meant to take the two ways
    // of registering.
    const Case cases[] = {{"dense", 2}, {"sparse", 6}};
    constexpr int kCount = 1200;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // State of one way of doing it: run 0 adds and then registers, run 1 does both in one
        // call. The holder is the object that takes object 30's ID first.
        struct Run
        {
            std::vector<Object*> objects;
            Object* holder = nullptr;
            AwakeFromLoadQueue queue{kMemTempAlloc};
            size_t added = 0;
        };
        Run runs[2];
        for (int r = 0; r < 2; ++r)
        {
            Run& run = runs[r];
            // The runs live side by side, so their IDs must not meet: one starts at 8000000, the
            // other at 9000000, and 1200 objects at spacing 6 span just 7200. Entries at the same
            // place in both queues thus differ by exactly 1000000, which the comparison below
            // uses.
            const int32_t first = 8000000 + 1000000 * r;
            for (int i = 0; i < kCount; ++i)
                run.objects.push_back(Object::Produce(types[(i * 3 + i / 7) % 5], first + c.spacing * i, kMemBaseObject,
                                                      kCreateObjectFromNonMainThread));
            // Another object of object 30's ID, queued before the batch (a registered one would
            // keep the range from being flat): it is registered first, object 30 is refused.
            run.holder = Object::Produce(TypeOf<Transform>(), first + 30 * c.spacing, kMemBaseObject,
                                         kCreateObjectFromNonMainThread);
            const size_t sizeBefore = GetInstanceIDMapSize();
            run.queue.Add(*run.holder);
            // Objects 0 to 19 and the holder are waiting in the queue, unregistered, when the
            // batch arrives. The combined call has to register them too, and the holder before
            // object 30.
            for (int i = 0; i < 20; ++i)
                run.queue.Add(*run.objects[static_cast<size_t>(i)]);
            std::vector<Object*> batch(run.objects.begin() + 20, run.objects.end());
            // Object 40 is now in the batch twice. It must be queued twice and registered once.
            batch.push_back(run.objects[40]);
            if (r == 0)
            {
                run.queue.AddAll(batch.data(), batch.size());
                run.queue.RegisterObjects();
            }
            else
                run.queue.AddAllAndRegister(batch.data(), batch.size());
            run.added = GetInstanceIDMapSize() - sizeBefore;
        }
        // The count works out as 1200 objects plus the holder, minus object 30, which is refused,
        // and with the repeated object 40 counted once: 1200 + 1 - 1 = 1200.
        EXPECT_EQ(static_cast<size_t>(kCount), runs[1].added);
        EXPECT_EQ(runs[0].added, runs[1].added);
        for (int i = 0; i < AwakeFromLoadQueue::kQueueCount; ++i)
        {
            const auto& a = runs[0].queue.GetQueue(i);
            const auto& b = runs[1].queue.GetQueue(i);
            ASSERT_EQ(a.size(), b.size()) << "queue " << i;
            for (size_t k = 0; k < a.size(); ++k)
            {
                EXPECT_EQ(a[k].instanceID + 1000000, b[k].instanceID);
                EXPECT_EQ(a[k].type, b[k].type);
                EXPECT_EQ(a[k].registered, b[k].registered) << b[k].instanceID;
                // Object 30 is the one entry that may be unregistered. Both entries of object 40
                // have to be marked registered, although the second one added nothing to the map.
                EXPECT_EQ(a[k].registered, b[k].object != runs[1].objects[30]);
                // For a registered entry the map answers with the object itself. For object 30 it
                // answers with the holder, the first to be registered under that ID.
                EXPECT_EQ(b[k].registered ? b[k].object : runs[1].holder, InstanceIDToObjectNoLoad(b[k].instanceID));
                if (b[k].object->IsDerivedFrom<Component>())
                {
                    // A component keeps its own note of being registered. It must agree with the
                    // entry's flag, also for a refused one, or later code would trust the note and
                    // skip a look-up it needs.
                    EXPECT_EQ(b[k].registered, static_cast<Component*>(b[k].object)->IsKnownRegistered());
                }
            }
        }
        for (Run& run : runs)
        {
            for (Object* o : run.objects)
                DestroySingleObject(o);
            DestroySingleObject(run.holder);
        }
    }
}

// An object a reference produced far ahead of the window enters the table with the load's next
// lock; a later reference that takes the tables (an object left the map meanwhile) finds that
// object, not a second one, and it is the one read.
TEST_F(ObjectLoadingTest, PreallocatedLoadEntersAnObjectProducedAheadBeforeTheTablesAreAsked)
{
    const std::string path = Path("scene-ahead-pending");
    GameObject* first = Make<GameObject>();
    first->SetName("first");
    auto* component = Make<Transform>();
    first->AppendComponentPair(component);
    LoadTestAsset* reader = Make<LoadTestAsset>();
    // Lists the same component: read after an object left the map.
    GameObject* second = Make<GameObject>();
    second->SetName("second");
    // The same transform is put in the lists of both game objects. The second list is read after
    // the map has lost an object, so the two references to path ID 500 are resolved in two
    // different ways and must still meet in one object.
    second->AppendComponentPair(component);
    std::vector<std::pair<Object*, int64_t>> stored = {{first, 1}, {reader, 2}, {second, 3}};
    for (int i = 0; i < 100; ++i)
        stored.push_back({Make<LoadTestAsset>(), 10 + i});
    // The component comes last in the file, after a hundred fillers. The first game object's list
    // therefore asks for it long before the load gets there, and it has to be produced ahead.
    stored.push_back({component, 500});
    WriteFileAndDestroy(path, stored);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // Reading the asset destroys an object that has nothing to do with the load.
    static Object* s_Unrelated;
    // Made at run time, so it is in the instance-ID map and its destruction takes something out of
    // that map.
    s_Unrelated = Make<LoadTestAsset>();
    // The hook runs for the reader and again for each of the hundred fillers. The null check
    // limits the destruction to the first call, which is the reader's, between the reads of the
    // two game objects.
    LoadTestAsset::onRead = []
    {
        if (s_Unrelated != nullptr)
            DestroySingleObject(s_Unrelated);
        s_Unrelated = nullptr;
    };
    LabelVector<int32_t> ids;
    ConsoleCapture console;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), true, &ids));
    LoadTestAsset::onRead = nullptr;
    // The pointer is null only if the hook ran, so this confirms that an object did leave the map
    // during the load.
    ASSERT_EQ(s_Unrelated, nullptr);
    ASSERT_EQ(ids.size(), stored.size());
    auto* readFirst = dynamic_cast<GameObject*>(pm.GetReadObject(ids[0]));
    auto* readSecond = dynamic_cast<GameObject*>(pm.GetReadObject(ids[2]));
    Object* readComponent = pm.GetReadObject(ids.back());
    ASSERT_NE(readFirst, nullptr);
    ASSERT_NE(readSecond, nullptr);
    ASSERT_NE(readComponent, nullptr) << console.Text();
    ASSERT_EQ(readFirst->GetComponentCount(), 1u);
    ASSERT_EQ(readSecond->GetComponentCount(), 1u);
    // Both lists must name the object that the table holds for path ID 500. Had the second
    // reference produced its own, one of the two comparisons would fail.
    EXPECT_EQ(&readFirst->GetComponentAtIndex(0), readComponent);
    EXPECT_EQ(&readSecond->GetComponentAtIndex(0), readComponent);
    // Every stored object, once.
    EXPECT_EQ(pm.GetLoadedObjectCount(), stored.size());
    pm.IntegrateAll();
    // Two passes, because destroying a game object takes its components along. The second pass
    // asks the map again for each ID and gets null for what is already gone, so no object is
    // destroyed twice.
    for (int32_t id : ids)
        if (auto* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(id)))
            DestroyGameObjectHierarchy(*go);
    for (int32_t id : ids)
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroySingleObject(o);
}

// Awakening goes by ascending instance ID within each queue, whatever order the objects were
// queued in (a long queue, negative and positive IDs); an object destroyed by an earlier after-load
// call is skipped, and one whose ID another object holds leaves the call to that object.
TEST(AwakeFromLoadQueue, AwakensByInstanceIDAndSkipsObjectsDestroyedOnTheWay)
{
    // A plain TEST has no fixture to clear the log, and entries of earlier tests would break the
    // comparison with the expected list.
    AwakeLog().clear();
    std::vector<LoadTestAsset*> assets;
    for (int i = 0; i < 300; ++i)
        assets.push_back(Make<LoadTestAsset>()); // run-time IDs: negative
    // The second half gets the IDs 4000000 to 4000598. Together with the negative ones of the
    // first half, this shows whether IDs are ordered as signed numbers.
    for (int i = 0; i < 300; ++i)
        assets.push_back(static_cast<LoadTestAsset*>(
            Object::Produce(TypeOf<LoadTestAsset>(), 4000000 + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread)));
    // The name is the instance ID, so each log entry tells which object was awoken and the log can
    // be compared with a sorted list.
    for (LoadTestAsset* a : assets)
        a->name = std::to_string(a->GetInstanceID());
    // Holds the first positive asset's ID without being the object the map holds.
    auto* shadow = static_cast<LoadTestAsset*>(
        Object::Produce(TypeOf<LoadTestAsset>(), 4000000, kMemBaseObject, kCreateObjectFromNonMainThread));
    shadow->name = "shadow";

    std::vector<LoadTestAsset*> byID = assets;
    std::sort(byID.begin(), byID.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // The object awoken last but one destroys the last.
    LoadTestAsset::killer = byID[byID.size() - 2];
    // The victim has the highest ID, 4000598, and the killer the one before it, 4000596. When the
    // killer's call runs, the victim's entry is the next one in the queue, so the queue has to
    // notice that its object is gone.
    LoadTestAsset::victim = byID.back();
    std::vector<LoadTestAsset*> shuffled = assets;
    // A fixed formula gives a mixed order that is the same in each run, so a failure can be
    // repeated.
    for (size_t i = 0; i < shuffled.size(); ++i)
        std::swap(shuffled[i], shuffled[(i * 7919 + 13) % shuffled.size()]);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (LoadTestAsset* a : shuffled)
        queue.Add(*a);
    // The first registration gives ID 4000000 to the asset. The shadow is queued after that, and
    // the second registration finds the ID taken. Registering them together would leave the
    // outcome to the queue order.
    queue.RegisterObjects();
    queue.Add(*shadow);
    queue.RegisterObjects();
    EXPECT_EQ(InstanceIDToObjectNoLoad(4000000), assets[300]);
    queue.AwakeAll(7, false);

    // The victim is left out, so 599 assets are expected, plus one repeated entry for ID 4000000:
    // 600 in all. A line with the name "shadow" would mean that the call went to the queued
    // pointer and not to the object in the map.
    std::vector<std::string> expected;
    for (size_t i = 0; i + 1 < byID.size(); ++i)
    {
        expected.push_back("asset:" + byID[i]->name + ":7");
        // The shadow's ID is awoken twice, both times on the object the map holds.
        if (byID[i]->GetInstanceID() == 4000000)
            expected.push_back(expected.back());
    }
    EXPECT_EQ(AwakeLog(), expected);
    EXPECT_EQ(LoadTestAsset::victim, nullptr) << "destroyed by the killer's after-load call";
    LoadTestAsset::killer = nullptr;
    for (size_t i = 0; i + 1 < byID.size(); ++i)
        DestroySingleObject(byID[i]);
    // The shadow did not get into the map, so it is torn down and deleted directly, in these two
    // steps. The asset that holds its ID was destroyed in the loop above.
    Object::TearDown(shadow);
    Object::DeleteAfterTearDown(shadow);
}

TEST_F(ObjectLoadingTest, FollowingAReferenceDuringAReadLogsTheRecursionMessage)
{
    const std::string path = Path("recursive.assets");
    LoadTestAsset* a = Make<LoadTestAsset>();
    LoadTestAsset* b = Make<LoadTestAsset>();
    a->ref = PPtr<Object>(b);
    WriteFileAndDestroy(path, {{a, 1}, {b, 2}});

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    LoadTestAsset::dereferenceWhileReading = true;
    ConsoleCapture console;
    Object* loaded = LoadObjectByInstanceID(pm.GetInstanceIDFromPath(path.c_str(), 1));
    const std::string log = console.Text();
    // Following a reference in the middle of a read is reported, not fatal: the message appears in
    // the console and the object being read is still returned, as the next check shows.
    EXPECT_NE(log.find("Recursive Serialization is not supported. You can't dereference a PPtr while loading."),
              std::string::npos);
    ASSERT_NE(loaded, nullptr);
    DestroySingleObject(loaded);
    // Integrates whatever the load left in the table, so that the second asset can be looked up by
    // its ID and destroyed.
    pm.IntegrateAll();
    DestroySingleObject(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 2)));
}

TEST_F(ObjectLoadingTest, UnknownClassIsLoggedAndTheRestLoads)
{
    const std::string path = Path("unknown.assets");
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        SerializedFileWriter writer;
        LoadTestAsset* a = Make<LoadTestAsset>();
        a->name = "kept";
        TypeTree tree;
        GenerateTypeTree(*a, tree, 0);
        // Both types share one type tree, and both objects share the same bytes; the class ID is
        // the only difference. What the load makes of the two can therefore depend on nothing
        // else.
        const int known = writer.AddType(kAssetClassID, tree);
        const int unknown = writer.AddType(424242, tree);
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter w(0, bytes);
        a->TransferBinaryStreamWriter(w);
        ASSERT_TRUE(writer.AddRawObject(1, unknown, bytes.data(), bytes.size()));
        ASSERT_TRUE(writer.AddRawObject(2, known, bytes.data(), bytes.size()));
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        DestroySingleObject(a);
    }
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // A whole-file load only lists what the engine can produce.
    LabelVector<int32_t> ids;
    EXPECT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
    pm.IntegrateAll();
    // One ID out of two stored objects. The unknown one is left out of the list and the load still
    // counts as successful.
    ASSERT_EQ(ids.size(), 1u);
    auto* kept = static_cast<LoadTestAsset*>(InstanceIDToObjectNoLoad(ids[0]));
    ASSERT_NE(kept, nullptr);
    // Following a reference to the unknown class logs it; nothing else changes.
    ConsoleCapture console;
    EXPECT_EQ(LoadObjectByInstanceID(pm.GetInstanceIDFromPath(path.c_str(), 1)), nullptr);
    const std::string log = console.Text();
    EXPECT_NE(log.find("Could not produce class with ID 424242."), std::string::npos) << log;
    // The failed production must not leave an entry behind in the table, or a later integration
    // would come across an ID without an object.
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    EXPECT_EQ(kept->name, "kept");
    DestroySingleObject(kept);
}

TEST_F(ObjectLoadingTest, DestroyedObjectIsNotProducedAgain)
{
    const std::string path = Path("destroyed.assets");
    LoadTestAsset* a = Make<LoadTestAsset>();
    LoadTestAsset* b = Make<LoadTestAsset>();
    WriteFileAndDestroy(path, {{a, 1}, {b, 2}});
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    Object* first = LoadObjectByInstanceID(pm.GetInstanceIDFromPath(path.c_str(), 1));
    ASSERT_NE(first, nullptr);
    const int32_t id = first->GetInstanceID();
    DestroySingleObject(first); // a persistent object: its path ID is recorded as destroyed
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
    LabelVector<int64_t> stored;
    pm.ListStoredObjects(path.c_str(), stored);
    // One of the two stored objects is left in the listing: the destroyed one is no longer
    // offered.
    EXPECT_EQ(stored.size(), 1u);
    AwakeLog().clear();
    pm.LoadFileCompletely(path.c_str());
    // Just the second asset is awoken. Loading the whole file does not bring back an object that
    // was destroyed on purpose.
    EXPECT_EQ(AwakeLog().size(), 1u);
    ConsoleCapture console;
    // While the second asset is alive the file stays open: the call returns 0 and the message
    // still counts one loaded file.
    EXPECT_EQ(pm.UnloadUnusedStreams(), 0);
    EXPECT_NE(console.Text().find("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)"),
              std::string::npos);
    DestroySingleObject(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 2)));
}

TEST_F(ObjectLoadingTest, BulkLoadSkipsLoadedObjectsAndAwakensInClassOrder)
{
    const std::string path = Path("bulk.assets");
    LoadTestComponent* c = Make<LoadTestComponent>();
    LoadTestAsset* a2 = Make<LoadTestAsset>();
    LoadTestAsset* a3 = Make<LoadTestAsset>();
    c->tag = 1;
    a2->name = "two";
    a3->name = "three";
    WriteFileAndDestroy(path, {{c, 1}, {a2, 2}, {a3, 3}});

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // The IDs are asked for in the order 1, 3, 2, so path ID 3 gets a lower instance ID than path
    // ID 2. That is why "three" is awoken before "two" below: the order follows instance IDs, not
    // path IDs. The last entry, 9999, belongs to no stored object and is passed over, which leaves
    // three loaded objects.
    int32_t ids[4] = {pm.GetInstanceIDFromPath(path.c_str(), 1), pm.GetInstanceIDFromPath(path.c_str(), 3),
                      pm.GetInstanceIDFromPath(path.c_str(), 2), 9999};
    EXPECT_EQ(ids[0], 2);
    pm.LoadObjects(ids, 4, true);
    EXPECT_EQ(pm.GetLoadedObjectCount(), 3u);
    EXPECT_NE(pm.GetReadObject(ids[1]), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(ids[1]), nullptr); // not visible before integration
    pm.IntegrateAll();
    // Assets (queue 7) before components (queue 12); ascending instance IDs within a queue.
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"asset:three:3", "asset:two:3", "component:1"}));
    // Loading again skips what is alive.
    AwakeLog().clear();
    // The three objects are alive, so nothing is read and nothing enters the table.
    pm.LoadObjects(ids, 3, true);
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    for (int i = 0; i < 3; ++i)
        DestroySingleObject(InstanceIDToObjectNoLoad(ids[i]));
}

TEST_F(ObjectLoadingTest, LoadingThreadHandOverThroughListAndTake)
{
    const std::string path = Path("handover.assets");
    LoadTestComponent* c = Make<LoadTestComponent>();
    LoadTestAsset* a = Make<LoadTestAsset>();
    c->tag = 4;
    a->name = "handed";
    WriteFileAndDestroy(path, {{c, 1}, {a, 2}});
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    LabelVector<int32_t> ids;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
    LabelVector<int32_t> listed;
    pm.ListLoadedObjects(listed);
    // Grouped by awake queue: the asset (7) before the component (12).
    ASSERT_EQ(listed.size(), 2u);
    // The component has the lower path ID and comes first in the load's own list, so the listing
    // really is in another order: the asset at index 1 comes before the component at index 0.
    EXPECT_EQ(listed[0], ids[1]);
    EXPECT_EQ(listed[1], ids[0]);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Moves the named objects out of the table and into the queue. From here on the queue is
    // responsible for them; the manager's table no longer knows them, as the count of 0 shows.
    pm.TakeLoadedObjects(listed.data(), static_cast<int>(listed.size()), queue);
    EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);
    // Registering comes before awakening: after-load calls go to the object the map holds for an
    // ID, so the IDs have to be in the map first.
    queue.RegisterObjects();
    queue.AwakeAll(3);
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"asset:handed:3", "component:4"}));
    DestroySingleObject(InstanceIDToObjectNoLoad(ids[0]));
    DestroySingleObject(InstanceIDToObjectNoLoad(ids[1]));
}

TEST_F(ObjectLoadingTest, GameObjectWithComponentsLoadsWithResolvedLinksAndRepairs)
{
    const std::string path = Path("prefab.assets");
    GameObject* go = Make<GameObject>();
    go->SetName("hero");
    // Added first, so the transform takes index 0 of the component list and the test component
    // index 1. The loaded list is checked for the same order.
    Component* t = AddComponent(*go, TypeOf<Transform>());
    auto* c = static_cast<LoadTestComponent*>(AddComponent(*go, TypeOf<LoadTestComponent>()));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(c, nullptr);
    c->tag = 12;
    WriteFile(path, {{go, 1}, {t, 2}, {c, 3}});
    // Destroys the game object together with its components. The file was written with the form
    // that leaves the originals alive, so this is the step that clears them away before the load.
    DestroyGameObjectHierarchy(*go);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    LabelVector<int32_t> ids;
    ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    pm.TakeAllLoadedObjects(queue);
    queue.RegisterObjects();
    ConsoleCapture console;
    queue.AwakeAllOrdered(3, true);
    const std::string log = console.Text();
    auto* loaded = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[0]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "hero");
    ASSERT_EQ(loaded->GetComponentCount(), 2u);
    EXPECT_EQ(&loaded->GetComponentAtIndex(0), InstanceIDToObjectNoLoad(ids[1]));
    auto* lc = dynamic_cast<LoadTestComponent*>(&loaded->GetComponentAtIndex(1));
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->tag, 12);
    EXPECT_EQ(lc->GetGameObjectPtr(), loaded);
    // An intact component list must pass the repair step without a change. Messages about dropped
    // entries contain this word, so its absence shows that nothing was taken out.
    EXPECT_EQ(log.find("Removing"), std::string::npos) << log;
    DestroyGameObjectHierarchy(*loaded);
}

TEST_F(ObjectLoadingTest, DamagedComponentListsAreRepairedAfterLoading)
{
    struct Case
    {
        const char* what;
        bool duplicate; // else: the transform entry is dropped
        const char* message;
        // Expected count after the repair. In the duplicate case the list holds the transform
        // twice and loses one entry: 1. In the other it holds just the test component and gains a
        // transform: 2.
        size_t components;
    } cases[] = {
        {"duplicate", true, "has multiple entries of the same Transform component. Removing it!", 1},
        {"no transform", false, "Transform component could not be found on game object. Adding one!", 2},
    };
    for (const Case& k : cases)
    {
        const std::string path = Path(k.duplicate ? "dup.assets" : "notransform.assets");
        GameObject* go = Make<GameObject>();
        go->SetName("damaged");
        Component* t = AddComponent(*go, TypeOf<Transform>());
        Component* c = AddComponent(*go, TypeOf<LoadTestComponent>());
        {
            PathNamePersistentManager pm;
            const ScopedPersistentManager installed(pm);
            const int stream = pm.InsertPathName(path.c_str(), true);
            // Gives the three objects their path IDs before the game object is serialized. Its
            // component list is stored as path IDs, so the bindings have to exist by the time the
            // bytes are made.
            pm.BindForWrite(go->GetInstanceID(), stream, 1);
            pm.BindForWrite(t->GetInstanceID(), stream, 2);
            pm.BindForWrite(c->GetInstanceID(), stream, 3);
            SerializedFileWriter writer;
            AddExternalStream(writer, pm, stream, stream);
            pm.SetActiveStream(stream);
            TypeTree tree;
            GenerateTypeTree(*go, tree, 0);
            LabelVector<uint8_t> bytes;
            BinaryStreamWriter w(kReadWriteFromSerializedFile, bytes);
            go->TransferBinaryStreamWriter(w);
            // count, then {file ID, path ID} pairs of 12 bytes: transform at 4, component at 16.
            int32_t count;
            memcpy(&count, bytes.data(), 4);
            // The byte offsets used below hold only for a list of two entries at the start of the
            // data. If the layout changed, this check would fail before the wrong bytes are
            // edited.
            ASSERT_EQ(count, 2) << k.what;
            if (k.duplicate)
                memcpy(bytes.data() + 16, bytes.data() + 4, 12);
            else
            {
                // Lowers the count to 1 and cuts out bytes 4 to 15, the transform's pair. The
                // component's pair moves from offset 16 to 4, so the data stays well formed and
                // merely lacks a transform.
                count = 1;
                memcpy(bytes.data(), &count, 4);
                bytes.erase(bytes.begin() + 4, bytes.begin() + 16);
            }
            // The edited bytes go in raw, under class ID 1 and the unedited object's type tree.
            // Writing the object in the normal way would store its intact list again.
            ASSERT_TRUE(writer.AddRawObject(1, writer.AddType(1, tree), bytes.data(), bytes.size()));
            // Without a stored transform at all the game object must get a new one.
            if (k.duplicate)
            {
                ASSERT_TRUE(WriteObject(writer, 2, *t));
            }
            ASSERT_TRUE(WriteObject(writer, 3, *c));
            pm.SetActiveStream(-1);
            ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        }
        DestroyGameObjectHierarchy(*go);

        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        LabelVector<int32_t> ids;
        ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
        AwakeFromLoadQueue queue(kMemTempAlloc);
        pm.TakeAllLoadedObjects(queue);
        queue.RegisterObjects();
        ConsoleCapture console;
        queue.AwakeAllOrdered(3, true);
        const std::string log = console.Text();
        EXPECT_NE(log.find(k.message), std::string::npos) << k.what << ": " << log;
        auto* loaded = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[0]));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetComponentCount(), k.components) << k.what;
        // In both cases the transform ends up at index 0, also when it was added by the repair to
        // a list that already held a component.
        EXPECT_NE(dynamic_cast<Transform*>(&loaded->GetComponentAtIndex(0)), nullptr) << k.what;
        // In the duplicate case the component was overwritten in the list, so it belongs to no
        // game object's list and outlives the hierarchy. It is therefore reached through its own
        // ID.
        const int32_t componentID = pm.GetInstanceIDFromPath(path.c_str(), 3);
        DestroyGameObjectHierarchy(*loaded);
        DestroySingleObject(InstanceIDToObjectNoLoad(componentID));
    }
}

// Pins the queue numbers that decide the after-load order between classes. The other tests depend
// on them: assets in 7 are awoken before components in 12.
TEST(AwakeFromLoadQueue, QueuesByClass)
{
    EXPECT_EQ(AwakeFromLoadQueue::GetQueueIndex(TypeOf<GameObject>()), 1);
    EXPECT_EQ(AwakeFromLoadQueue::GetQueueIndex(TypeOf<Transform>()), 2);
    EXPECT_EQ(AwakeFromLoadQueue::GetQueueIndex(TypeOf<LoadTestComponent>()), 12);
    EXPECT_EQ(AwakeFromLoadQueue::GetQueueIndex(TypeOf<LoadTestAsset>()), 7);
}

TEST(ObjectCopying, CopiesStateBetweenObjectsOfOneClassOnly)
{
    LoadTestAsset* a = Make<LoadTestAsset>();
    LoadTestAsset* b = Make<LoadTestAsset>();
    LoadTestComponent* c = Make<LoadTestComponent>();
    a->name = "source name that is long enough to leave the inline buffer";
    a->value = 31;
    a->ref = PPtr<Object>(c);
    CopySerializedObject(*a, *b);
    EXPECT_EQ(b->name, a->name);
    EXPECT_EQ(b->value, 31);
    // The reference is copied as an instance ID: both assets now name the same component, and no
    // copy of the component is made.
    EXPECT_EQ(b->ref.GetInstanceID(), c->GetInstanceID());
    c->tag = 5;
    ConsoleCapture console;
    // The classes differ, so the copy is refused with a message and the target keeps its state;
    // the tag is still 5.
    CopySerializedObject(*a, *c);
    EXPECT_NE(console.Text().find("Source and Destination Types do not match"), std::string::npos);
    EXPECT_EQ(c->tag, 5);
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(c);
}

TEST(ObjectCopying, CollectsStrongReferencesOnlyAndSurvivesLongChains)
{
    LoadTestAsset* self = Make<LoadTestAsset>();
    LoadTestAsset* weakTarget = Make<LoadTestAsset>();
    // A reference to itself is the shortest cycle. The walk has to end, and the ID must be in the
    // set once. The weak target must not appear.
    self->ref = PPtr<Object>(self);
    self->weak = PPtr<Object>(weakTarget);
    InstanceIDSet ids{LabelAllocator<int32_t>(kMemTempAlloc)};
    CollectObjectReferences(*self, ids);
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.count(self->GetInstanceID()), 1u);

    // A chain far deeper than any call stack would allow for recursion per reference.
    std::vector<LoadTestAsset*> chain;
    for (int i = 0; i < 20000; ++i)
        chain.push_back(Make<LoadTestAsset>());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->ref = PPtr<Object>(chain[i + 1]);
    // Closes the chain to a ring of 20000 objects. The walk must stop when it comes back to the
    // start, and the set then holds each object once, so its size equals the length of the chain.
    chain.back()->ref = PPtr<Object>(chain.front());
    InstanceIDSet all{LabelAllocator<int32_t>(kMemTempAlloc)};
    CollectObjectReferences(*chain.front(), all);
    EXPECT_EQ(all.size(), chain.size());
    for (LoadTestAsset* o : chain)
        DestroySingleObject(o);
    DestroySingleObject(self);
    DestroySingleObject(weakTarget);
}

namespace
{
// The stored side of the conversion test: a 16-bit class ID under the field name m_Type. TypeField
// below reads the same field name in a root of the same type name, but into a class record
// pointer.
struct StoredClassID
{
    uint16_t v = 0;
    static const char* GetTypeString() { return "X"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(v, "m_Type"); }
};
struct TypeField
{
    const TypeRecord* type = nullptr;
    static const char* GetTypeString() { return "X"; }
    // Compiles to nothing for transfers that are not version tolerant, since the pointer has no
    // stored form of its own here. BeginTransfer names the wanted type, and the reader hands back
    // a converter when the stored type is a different one that it can turn into it.
    template <typename TF> void Transfer(TF& t)
    {
        ConversionFunction converter = nullptr;
        if constexpr (TF::IsVersionTolerant())
            if (t.BeginTransfer("m_Type", "Type*", &converter, 0) != 0)
            {
                if (converter)
                    converter(&type, t);
                // Closes the field for each BeginTransfer that did not return 0, also when there
                // was no converter to call. Without it the reader would not step out of the field.
                t.EndTransfer();
            }
    }
};
} // namespace

TEST(VersionTolerantReader, StoredClassIDsBecomeClassRecords)
{
    PathNamePersistentManager pm; // registers the conversions and the class lookup
    struct Case
    {
        uint16_t stored;
        const TypeRecord* expected;
    } cases[] = {{0xFFFF, nullptr}, {4, TypeOf<Transform>()}};
    for (const Case& c : cases)
    {
        StoredClassID s;
        s.v = c.stored;
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter w(0, bytes);
        w.TransferRoot(s, "X");
        TypeTree tree;
        // The tree is generated from the stored struct, so it describes m_Type as the 16-bit
        // number that is in the bytes. The mismatch with the pointer type asked for is what brings
        // the converter in.
        GenerateTypeTree(s, "X", tree, 0);
        TypeField f;
        // Starts from a class that neither case expects. If the conversion did not run, the field
        // would still name the game object, and the case that expects null could not pass by
        // accident.
        f.type = TypeOf<GameObject>();
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), readerSource, 0, bytes.size());
        reader.TransferRoot(f, "X");
        EXPECT_EQ(f.type, c.expected) << c.stored;
    }
}

namespace
{
// Writes a game object whose only component is a LoadTestComponent (no transform) at path IDs 1
// and 2.
void WriteGameObjectWithoutTransform(const std::string& path)
{
    GameObject* go = Make<GameObject>();
    go->ResetDefaults();
    go->SetName("bare");
    Component* c = AddComponent(*go, TypeOf<LoadTestComponent>());
    // An ASSERT returns from the function it stands in, so this helper has to return void, and a
    // failure here ends the helper but not the test that called it.
    ASSERT_NE(c, nullptr);
    // AddComponent brings no transform along for a plain component; make sure none is stored.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        ASSERT_EQ(dynamic_cast<Transform*>(&go->GetComponentAtIndex(i)), nullptr);
    WriteObjectsToFile(path, {{go, 1}, {c, 2}});
    DestroyGameObjectHierarchy(*go);
}
} // namespace

// Every way of integrating loaded objects repairs a game object once: here the stored game object
// has no transform and must get one.
TEST_F(ObjectLoadingTest, EveryIntegrationPathRepairsGameObjects)
{
    // The three ways by which read objects leave the loaded-object table: a look-up by ID on the
    // main thread, a hand-over into a caller's queue, and integration of everything at once.
    enum Way
    {
        kMainThreadLookup,
        kTakenIntoQueue,
        kIntegrateAll
    };
    for (Way way : {kMainThreadLookup, kTakenIntoQueue, kIntegrateAll})
    {
        // A file of its own per way, bare0 to bare2, so no round reads what another has written.
        const std::string path = Path(("bare" + std::to_string(way) + ".assets").c_str());
        WriteGameObjectWithoutTransform(path);
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        LabelVector<int32_t> ids;
        ASSERT_TRUE(pm.LoadFileCompletely(path.c_str(), false, &ids));
        ASSERT_EQ(ids.size(), 2u);
        ConsoleCapture console;
        if (way == kMainThreadLookup)
            EXPECT_NE(LoadObjectByInstanceID(ids[0]), nullptr);
        else if (way == kTakenIntoQueue)
        {
            AwakeFromLoadQueue queue(kMemTempAlloc);
            pm.TakeAllLoadedObjects(queue);
            queue.RegisterObjects();
            queue.AwakeAll(3); // the caller does not ask for the repair: it runs all the same
        }
        else
            pm.IntegrateAll();
        const std::string log = console.Text();
        auto* loaded = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[0]));
        ASSERT_NE(loaded, nullptr) << way;
        // The repair message has to be in the console whichever way was taken. The count of 2
        // below shows that the repair ran with effect once: the stored component plus one
        // transform, not two.
        EXPECT_EQ(log.find("Transform component could not be found on game object. Adding one!") == std::string::npos,
                  false)
            << way << ": " << log;
        ASSERT_EQ(loaded->GetComponentCount(), 2u) << way;
        EXPECT_NE(dynamic_cast<Transform*>(&loaded->GetComponentAtIndex(0)), nullptr) << way;
        // The new transform takes index 0 and moves the stored component to index 1, where it is
        // still the object registered under its own ID.
        EXPECT_EQ(InstanceIDToObjectNoLoad(ids[1]), &loaded->GetComponentAtIndex(1)) << way;
        EXPECT_EQ(pm.GetLoadedObjectCount(), 0u) << way;
        DestroyGameObjectHierarchy(*loaded);
    }
}

// The main thread looks up objects of a file while the loading thread reads it and resolves
// references to the same objects. No object may be produced twice: each is integrated once,
// components stay on their game objects, nothing leaks (checked by the sanitizers).
TEST_F(ObjectLoadingTest, MainThreadLookupsWhileTheLoadingThreadReadsTheSameFile)
{
    constexpr int kCount = 300;
    // The two threads meet at different points each time, so the same file is loaded repeatedly to
    // cover more interleavings.
    constexpr int kRounds = 8;
    // Path IDs: assets A at 1.., game objects at kCount + 1.., their transforms at 2 kCount + 1..,
    // assets B (each referring to its A) at 3 kCount + 1..: the loading thread resolves references
    // to objects read earlier, which the main thread integrates meanwhile.
    const std::string path = Path("stress.assets");
    {
        std::vector<std::pair<Object*, int64_t>> objects;
        std::vector<GameObject*> gameObjects;
        for (int i = 0; i < kCount; ++i)
        {
            LoadTestAsset* a = Make<LoadTestAsset>();
            a->name = "a" + std::to_string(i);
            LoadTestAsset* b = Make<LoadTestAsset>();
            b->name = "b" + std::to_string(i);
            b->ref = PPtr<Object>(a);
            GameObject* go = Make<GameObject>();
            go->ResetDefaults();
            Component* t = AddComponent(*go, TypeOf<Transform>());
            ASSERT_NE(t, nullptr);
            objects.push_back({a, 1 + i});
            objects.push_back({go, kCount + 1 + i});
            objects.push_back({t, 2 * kCount + 1 + i});
            objects.push_back({b, 3 * kCount + 1 + i});
            gameObjects.push_back(go);
        }
        WriteObjectsToFile(path, objects);
        // Destroys the free-standing assets alone. Transforms go with their game objects in the
        // loop below; destroying them here as well would leave that loop with dead components.
        for (const auto& o : objects)
            if (!o.first->IsDerivedFrom<GameObject>() && !o.first->IsDerivedFrom<Component>())
                DestroySingleObject(o.first);
        for (GameObject* go : gameObjects)
            DestroyGameObjectHierarchy(*go);
    }

    for (int round = 0; round < kRounds; ++round)
    {
        AwakeLog().clear();
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        std::vector<int32_t> ids;
        // The ID of path ID p lands at index p - 1. With 300 of each kind, ids[i] is asset A,
        // ids[300 + i] the game object, ids[600 + i] its transform and ids[900 + i] asset B.
        for (int64_t pathID = 1; pathID <= 4 * kCount; ++pathID)
            ids.push_back(pm.GetInstanceIDFromPath(path.c_str(), pathID));

        ConsoleCapture console;
        // Atomic because the main thread polls it while the loader runs. The plain result variable
        // needs no such protection: it is read after join, which orders it after the loader's
        // write.
        std::atomic<bool> done{false};
        bool loaded = false;
        std::thread loader(
            [&]
            {
                loaded = pm.LoadFileCompletely(path.c_str(), false, nullptr);
                done = true;
            });
        // Everything the loading thread has read so far is integrated by main-thread lookups; a game
        // object and its transform once both are read (else the lookup would wait for the file).
        auto read = [&](int32_t id) { return pm.GetReadObject(id) != nullptr; };
        while (!done)
            for (int i = 0; i < kCount; ++i)
            {
                for (int32_t asset : {ids[i], ids[3 * kCount + i]})
                    if (read(asset))
                        LoadObjectByInstanceID(asset);
                const int32_t go = ids[kCount + i], transform = ids[2 * kCount + i];
                // Odd numbers go in through the game object and even ones through the transform,
                // so both directions of the link are resolved by a main-thread look-up while the
                // loading thread works on the same file.
                if (read(go) && read(transform))
                    LoadObjectByInstanceID(i % 2 ? go : transform);
            }
        loader.join();
        // Objects that the polling loop did not get to are still in the table after the join and
        // are brought in here.
        pm.IntegrateAll();
        const std::string log = console.Text();
        EXPECT_TRUE(loaded);
        EXPECT_EQ(log.find("Removing"), std::string::npos) << "round " << round << ": " << log;
        EXPECT_EQ(pm.GetLoadedObjectCount(), 0u);

        // One after-load call per asset: a second object of an ID would be awakened as well.
        std::vector<std::string> awakened = AwakeLog();
        std::sort(awakened.begin(), awakened.end());
        // In a sorted list equal names are neighbours, so one pass finds an asset that was awoken
        // twice.
        EXPECT_EQ(std::adjacent_find(awakened.begin(), awakened.end()), awakened.end()) << "round " << round;
        // The 300 assets A and 300 assets B give 600 entries. Game objects and transforms do not
        // write to this log.
        EXPECT_EQ(awakened.size(), static_cast<size_t>(2 * kCount)) << "round " << round;
        for (int i = 0; i < kCount; ++i)
        {
            auto* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[kCount + i]));
            Object* t = InstanceIDToObjectNoLoad(ids[2 * kCount + i]);
            ASSERT_NE(go, nullptr) << "round " << round << " object " << i;
            ASSERT_NE(t, nullptr);
            // A count of 1 rules out both a lost transform and a second one; the next two checks
            // follow the link in both directions.
            ASSERT_EQ(go->GetComponentCount(), 1u) << "round " << round << " object " << i;
            EXPECT_EQ(&go->GetComponentAtIndex(0), t);
            EXPECT_EQ(static_cast<Component*>(t)->GetGameObjectPtr(), go);
            auto* b = dynamic_cast<LoadTestAsset*>(InstanceIDToObjectNoLoad(ids[3 * kCount + i]));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->ref.GetInstanceID(), ids[i]);
        }
        for (int i = 0; i < kCount; ++i)
        {
            DestroyGameObjectHierarchy(*static_cast<GameObject*>(InstanceIDToObjectNoLoad(ids[kCount + i])));
            DestroySingleObject(InstanceIDToObjectNoLoad(ids[i]));
            DestroySingleObject(InstanceIDToObjectNoLoad(ids[3 * kCount + i]));
        }
    }
}

TEST_F(ObjectLoadingTest, ScriptComponentIsBoundToItsFilesScriptBeforeItsDataIsRead)
{
    const std::string path = Path("scripted.assets");
    LoadTestAsset* script = Make<LoadTestAsset>();
    script->name = "script";
    LoadTestScripted* unbound = Make<LoadTestScripted>();
    LoadTestScripted* scripted = Make<LoadTestScripted>();
    unbound->tag = 3;
    scripted->tag = 5;
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        const int stream = pm.InsertPathName(path.c_str(), true);
        ASSERT_TRUE(pm.BindForWrite(script->GetInstanceID(), stream, 1));
        ASSERT_TRUE(pm.BindForWrite(unbound->GetInstanceID(), stream, 2));
        ASSERT_TRUE(pm.BindForWrite(scripted->GetInstanceID(), stream, 3));
        SerializedFileWriter writer;
        AddExternalStream(writer, pm, stream, stream);
        pm.SetActiveStream(stream);
        ASSERT_TRUE(WriteObject(writer, 1, *script));
        // Written without a script index, so its type names no script. It serves as the
        // counterpart: the load must read it without a binding call.
        ASSERT_TRUE(WriteObject(writer, 2, *unbound));
        // The script component's type names the script at path ID 1 of this file.
        const int scriptIndex = writer.AddScriptReference(0, 1);
        ASSERT_TRUE(WriteObject(writer, 3, *scripted, kReadWriteFromSerializedFile, static_cast<int16_t>(scriptIndex)));
        pm.SetActiveStream(-1);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    }
    DestroySingleObject(script);
    DestroySingleObject(unbound);
    DestroySingleObject(scripted);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    pm.LoadFileCompletely(path.c_str());
    // Both objects are found through the map right after the load, which was called with the path
    // alone and has integrated them.
    auto* ls = static_cast<LoadTestScripted*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 3)));
    auto* lu = static_cast<LoadTestScripted*>(InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 2)));
    Object* loadedScript = InstanceIDToObjectNoLoad(pm.GetInstanceIDFromPath(path.c_str(), 1));
    ASSERT_NE(ls, nullptr);
    ASSERT_NE(lu, nullptr);
    ASSERT_NE(loadedScript, nullptr);
    EXPECT_EQ(ls->boundScriptID, loadedScript->GetInstanceID());
    EXPECT_EQ(ls->boundScript, loadedScript) << "the script was read first, so it is handed over";
    EXPECT_EQ(ls->tagWhenBound, 0) << "bound before the data was read";
    EXPECT_EQ(ls->tag, 5);
    EXPECT_EQ(lu->boundScriptID, 0) << "no script reference: not bound";

    // A size mismatch is worded by the class itself.
    AwakeLog().clear();
    // Wraps the loaded object as the reader does for the object it fills. The report is passed on
    // to the class because LoadTestScripted overrides it, and the log entry proves the way
    // through.
    ObjectTransferTarget target(*ls);
    target.ReportLayoutMismatch(4, 8);
    EXPECT_EQ(AwakeLog(), std::vector<std::string>({"mismatch:4:8"}));
    DestroySingleObject(ls);
    DestroySingleObject(lu);
    DestroySingleObject(loadedScript);
}
