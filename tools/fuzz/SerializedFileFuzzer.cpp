// libFuzzer target: mutated serialized files, type-tree blocks and object bytes go through the
// readers. Any crash, hang or huge allocation is a failure.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Feeds one fuzz input at a time to the serialized-file, type-tree and object readers, with the
// remainder of the first byte divided by five choosing the path. The Fuzz types are a sample
// object whose Transfer methods serve for writing seeds, building a type tree and reading alike,
// so its layout is defined once. A single Environment, built on the first call, registers the
// engine's classes, optionally writes seeds and holds the persistent manager and reference tree
// that later calls share. Whole files are read either into the sample object or, through a
// temporary persistent manager, into real engine objects that are destroyed before the call ends.
struct FuzzRef
{
    using IsPPtrTag = void;
    // Kept as a bare number that this type never resolves to an object.
    int32_t id = 0;
    int32_t GetInstanceID() const { return id; }
    void SetInstanceID(int32_t v) { id = v; }
    static const char* GetTypeString() { return "PPtr<Object>"; }
};

struct FuzzInner
{
    int32_t a = 0;
    std::string s;
    static const char* GetTypeString() { return "FuzzInner"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(s, "s");
    }
};

// Its fields cover the kinds a reader must handle: scalars, strings, nested and plain arrays, a
// map, a reference and raw bytes.
struct FuzzObject
{
    uint8_t flag = 0;
    int32_t i = 0;
    float f = 0;
    double d = 0;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    std::vector<FuzzInner> inners;
    std::map<std::string, int32_t> table;
    FuzzRef ref;
    std::vector<uint8_t> blob;
    static const char* GetTypeString() { return "FuzzObject"; }
    // The order here is the stored layout, since the plain and swapped readers are given no type
    // tree. The names matter too: they go into the generated tree, and the type-tree modes look up
    // m_Name by path.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(flag, "m_Flag");
        // The flag takes one byte, so the stream is realigned before the wider fields; readers and
        // writers must do this at the same place.
        t.Align();
        t.Transfer(i, "m_Int");
        t.Transfer(f, "m_Float");
        t.Transfer(d, "m_Double");
        t.Transfer(name, "m_Name");
        t.Transfer(ints, "m_Ints");
        t.Transfer(strings, "m_Strings");
        t.Transfer(inners, "m_Inners");
        t.Transfer(table, "m_Table");
        t.Transfer(ref, "m_Ref");
        // When writing, this is the blob's length. When reading, the stored count replaces it, and
        // the blob must be resized before data() is taken, or the pointer would refer to the old,
        // shorter buffer.
        uint32_t size = static_cast<uint32_t>(blob.size());
        t.TransferTypeless(&size, "m_Blob");
        if (TF::IsReading())
            blob.resize(size);
        t.TransferTypelessData(size, blob.data());
    }
};

// Lets SerializedFile::ReadObject fill a FuzzObject: there is one Read overload per reader type,
// and all end in the same Transfer.
class FuzzTarget : public SerializedObjectTarget
{
  public:
    FuzzObject object;
    const char* GetClassName() const override { return "FuzzObject"; }
    // The leading :: is needed because this member hides the free function of the same name.
    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override
    {
        ::GenerateTypeTree(object, "FuzzObject", tree, flags);
    }
    void Read(BinaryStreamReader& r) override { r.TransferRoot(object, "FuzzObject"); }
    void Read(SwappedBinaryStreamReader& r) override { r.TransferRoot(object, "FuzzObject"); }
    void Read(VersionTolerantReader& r) override { r.TransferRoot(object, "FuzzObject"); }
};

struct Environment
{
    // The current persistent manager for every mode but 4, which installs its own and then puts
    // this one back.
    PathNamePersistentManager manager;
    // FuzzObject's own layout: compared with parsed trees in modes 1 and 2, and used as the stored
    // layout in mode 3.
    TypeTree tree;
    std::string objectFilePath;
    Environment()
    {
        // The engine's classes, so that files can produce game objects, transforms and managers.
        ObjectModelStaticInit();
        // The registry must be filled before indices are assigned from it and the message handler
        // is set up on it.
        RegisterAllNativeClasses();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        // The process ID keeps fuzzers running side by side from overwriting each other's file.
        objectFilePath = "/tmp/tarvo-fuzz-" + std::to_string(getpid()) + ".assets";
        // A handler for atexit cannot capture, so the path goes through a static. It is a copy
        // because the environment is destroyed before the handler runs, while this string,
        // constructed before the handler was registered, outlives it.
        static std::string removeAtExit;
        removeAtExit = objectFilePath;
        atexit([] { unlink(removeAtExit.c_str()); });
        FuzzObject o;
        ::GenerateTypeTree(o, "FuzzObject", tree, 0);
        // Must come before the manager is installed below, as writing seeds leaves the current
        // persistent manager null.
        if (const char* dir = getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        SetPersistentManager(&manager);
    }
    // Seed inputs made by the writer: whole files in both byte orders, with and without trees.
    static void WriteSeeds(const char* dir)
    {
        int k = 0;
        {
            // Engine objects: an active hierarchy of game objects with their transforms (a root
            // with two children, one of them with a child of its own), stored parents first and
            // children first.
            PathNamePersistentManager pm;
            SetPersistentManager(&pm);
            // Holds game object and transform in turn, so object i sits at 2i and its transform at
            // 2i + 1.
            std::vector<Object*> objects;
            GameObject* made[] = {nullptr, nullptr, nullptr, nullptr};
            // Every parent has a lower index than its child, so made[] already holds it when the
            // child is attached.
            const int parentOf[] = {-1, 0, 0, 1};
            for (int i = 0; i < 4; ++i)
            {
                GameObject* go = static_cast<GameObject*>(
                    Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
                go->SetName(("seed" + std::to_string(i)).c_str());
                Component* t = AddComponent(*go, TypeOf<Transform>());
                if (parentOf[i] >= 0)
                    static_cast<Transform*>(t)->SetParent(made[parentOf[i]]->QueryTransform());
                go->Activate();
                made[i] = go;
                objects.push_back(go);
                objects.push_back(t);
            }
            // The same eight live objects are written twice. In order 0, path ID 1 is the root
            // game object; in order 1, it is the last child's transform and the root game object
            // gets ID 8.
            for (int order = 0; order < 2; ++order)
            {
                const int stream = pm.InsertPathName(order == 0 ? "seed.assets" : "seed-reversed.assets", true);
                // All objects are bound to their path IDs before the first is written, because
                // parents and children refer to each other whichever is stored first.
                for (size_t i = 0; i < objects.size(); ++i)
                    pm.BindForWrite(objects[order == 0 ? i : objects.size() - 1 - i]->GetInstanceID(), stream,
                                    int64_t(i + 1));
                SerializedFileWriter writer;
                AddExternalStream(writer, pm, stream, stream);
                pm.SetActiveStream(stream);
                for (size_t i = 0; i < objects.size(); ++i)
                    WriteObject(writer, int64_t(i + 1), *objects[order == 0 ? i : objects.size() - 1 - i]);
                pm.SetActiveStream(-1);
                LabelVector<uint8_t> bytes;
                writer.WriteToBuffer(bytes);
                // The mode byte, which the target strips off again: 4 sends this file through the
                // persistent manager.
                bytes.insert(bytes.begin(), 4);
                const std::string path = std::string(dir) + "/seed-objects" + std::to_string(order);
                if (FILE* f = fopen(path.c_str(), "wb"))
                {
                    fwrite(bytes.data(), 1, bytes.size(), f);
                    fclose(f);
                }
            }
            // Destroying the root takes the whole hierarchy with it, so the pointers in made and
            // objects are dead from here on. The manager is then unset because it is local to this
            // block.
            DestroyGameObjectHierarchy(*made[0]);
            SetPersistentManager(nullptr);
        }
        for (int variant = 0; variant < 4; ++variant)
        {
            // The two bits give the four combinations: variant 0 passes (0, true), 1 passes (1,
            // true), 2 passes (0, false) and 3 passes (1, false).
            SerializedFileWriter writer(variant & 1, (variant & 2) == 0);
            for (int i = 0; i < 3; ++i)
            {
                FuzzObject o;
                o.i = i;
                o.name = "object";
                o.ints = {1, 2, 3};
                o.strings = {"a", "bc"};
                o.inners = {FuzzInner{1, "x"}};
                o.table = {{"k", 1}};
                o.blob = {1, 2, 3};
                writer.AddObject(i + 1, 1001, o, "FuzzObject", 0);
            }
            LabelVector<uint8_t> bytes;
            writer.WriteToBuffer(bytes);
            // Variant 0 is replayed in mode 4, the other three in mode 0.
            bytes.insert(bytes.begin(), static_cast<uint8_t>(variant == 0 ? 4 : 0));
            std::string path = std::string(dir) + "/seed" + std::to_string(k++);
            if (FILE* f = fopen(path.c_str(), "wb"))
            {
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built before the size check, so even an empty input sets up the engine and writes the seeds.
    static Environment env;
    if (size < 1)
        return 0;
    // Any byte is a valid mode; 9, for example, gives 4.
    const uint8_t mode = data[0] % 5;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    switch (mode)
    {
    case 0:
    {
        // A whole serialized file: open, then read every object through the chosen reader.
        const int stream = env.manager.InsertPathName("fuzz.assets", true);
        SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        if (file->OpenForReading(TARVO_NEW(MemoryRangeCacher, kMemFile)(body, n, "fuzz"), 0) == 0)
        {
            env.manager.SetActiveStream(stream);
            LabelVector<int64_t> ids;
            file->ListPathIDs(ids);
            // Bounds the work when a small input lists a great many objects.
            for (size_t k = 0; k < ids.size() && k < 64; ++k)
            {
                // A fresh target for each object, so no values carry over from the one before.
                FuzzTarget target;
                file->ReadObject(ids[k], target, 0);
            }
            env.manager.SetActiveStream(-1);
        }
        file->Release();
        break;
    }
    case 1:
    case 2:
    {
        // A type-tree block alone (flat or recursive encoding), both byte orders.
        TypeTree tree;
        // The options come from the input's length, so they use up no input bytes. With n = 23,
        // the byte-order flag is true and the recursive reader gets 2 + 3 = 5; that argument
        // ranges from 2 to 11.
        ByteCursor c(body, body + n, (n & 1) != 0);
        const bool ok =
            mode == 1 ? ReadTypeTreeFlat(tree, c) : ReadTypeTreeRecursive(tree, c, 2 + static_cast<int>(n % 10));
        if (ok)
        {
            // Reached only when parsing succeeded, as the iterator starts at node 0. The results
            // are dropped; running the lookups is the point.
            TypeTreeIterator root(&tree, 0);
            (void)root.FindByPath("m_Name.Array.data");
            (void)TypeTreeEqual(tree, env.tree);
            // Stored layout drives the version-tolerant reader over the same bytes.
            FuzzObject o;
            // Reads from offset 0, so the bytes that described the tree now also serve as object
            // data.
            MemoryRangeCacher readerSource(body, n, "fuzz");
            VersionTolerantReader reader(n & 2 ? kSwapEndianess : 0u, root, readerSource, 0, n);
            reader.TransferRoot(o, "FuzzObject");
        }
        break;
    }
    case 4:
    {
        // A whole file loaded through the persistent manager into engine objects (game objects,
        // transforms, components, managers), as a bundle's file would be.
        FILE* f = fopen(env.objectFilePath.c_str(), "wb");
        if (f == nullptr)
            break;
        fwrite(body, 1, n, f);
        fclose(f);
        // A new manager for each input keeps stream names and object IDs of earlier files out of
        // this one.
        PathNamePersistentManager manager;
        SetPersistentManager(&manager);
        if (manager.LoadExternalStream("archive:/fuzz/fuzz.assets", env.objectFilePath.c_str(), 0))
        {
            LabelVector<int32_t> ids;
            manager.LoadFileCompletely("archive:/fuzz/fuzz.assets", (n & 1) != 0, &ids);
            // Finishes bringing the loaded objects in before they are looked up by ID.
            manager.IntegrateAll();
            for (int32_t id : ids)
                if (Object* o = InstanceIDToObjectNoLoad(id))
                {
                    if (GameObject* go = dynamic_cast<GameObject*>(o))
                        go->CheckConsistency();
                }
            // Game objects go with their hierarchies, each from its root (a transform freed before
            // its children, or a game object before its components, would leave them pointing at
            // freed memory); then whatever else the file held, one by one.
            for (int32_t id : ids)
                if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLoad(id)))
                {
                    Transform* t = go->QueryTransform();
                    // A damaged file can hold a game object without a transform, or a root
                    // transform without a game object; then only this object's own hierarchy is
                    // destroyed.
                    GameObject* root = t != nullptr ? t->GetRoot().GetGameObjectPtr() : nullptr;
                    DestroyGameObjectHierarchy(root != nullptr ? *root : *go);
                }
            for (int32_t id : ids)
                if (Object* o = InstanceIDToObjectNoLoad(id))
                    DestroySingleObject(o);
        }
        // Restored before the local manager goes out of scope at the end of this case.
        SetPersistentManager(&env.manager);
        break;
    }
    case 3:
    {
        // Object bytes under the plain, swapped and tolerant readers.
        FuzzObject a, b, c;
        // Each reader gets its own source and object and starts at offset 0, so all three see the
        // same bytes. On a little-endian machine, an integer stored as 2, 0, 0, 0 is 2 to the
        // plain reader and 33554432 to the swapped one.
        BinaryStreamReader plain(0);
        MemoryRangeCacher plainSource(body, n, "fuzz");
        plain.GetCursor().Begin(plainSource, 0, n);
        plain.TransferRoot(a, "FuzzObject");
        SwappedBinaryStreamReader swapped(0);
        MemoryRangeCacher swappedSource(body, n, "fuzz");
        swapped.GetCursor().Begin(swappedSource, 0, n);
        swapped.TransferRoot(b, "FuzzObject");
        MemoryRangeCacher tolerantSource(body, n, "fuzz");
        // Here the stored layout is the current one, unlike modes 1 and 2, where the input
        // supplies it.
        VersionTolerantReader tolerant(0, TypeTreeIterator(&env.tree, 0), tolerantSource, 0, n);
        tolerant.TransferRoot(c, "FuzzObject");
        break;
    }
    }
    return 0;
}
