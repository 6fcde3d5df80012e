// Mutated stored assets of every kind the loaders read, through the player's own loader: the data
// generator writes its variants (scene, shared assets with their resource files, global managers
// and their assets, built-in resources), the test adds a file holding a default object of every
// registered class the data lacks, and each run damages one object's bytes (now and then the
// file's header and metadata, or a resource file) and loads it into the started player. A run
// must end in a failed load or a valid object, never a crash or a hang, and no allocation may
// exceed what the file's size bounds (sanitizer builds watch every allocation).
// TARVO_MUTATION_RUNS sets the runs per class (default 12), TARVO_MUTATION_VARIANT limits the run
// to one data variant, TARVO_MUTATION_TRACE prints each run before it loads; CTest runs this under
// a 64 MB cap on any one allocation.
#include "Classes/EngineEntry.h"
#include "Classes/ShellWiring.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header does not ship with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
// The largest single allocation since the last reset, from any thread.
std::atomic<size_t> g_LargestAllocation{0};
#if defined(__SANITIZE_ADDRESS__)
void OnAllocation(const volatile void*, size_t size)
{
    size_t seen = g_LargestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_LargestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed))
    {
    }
}
void OnFree(const volatile void*) {}
#endif

int RunsPerClass()
{
    const char* text = std::getenv("TARVO_MUTATION_RUNS");
    return text != nullptr ? std::max(1, std::atoi(text)) : 12;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<std::string> PlainFilesOf(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (const dirent* e = readdir(d))
            if (e->d_type == DT_REG)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One object of a serialized file: where its bytes are and what it is.
struct StoredObject
{
    std::string file; // name inside Data
    int64_t pathID;
    int32_t classID;
    uint32_t start, size;
};

std::vector<StoredObject> ObjectsOf(const std::string& folder, const std::string& name)
{
    std::vector<StoredObject> objects;
    // From memory: a file reader would start the read thread, which a forked child lacks.
    const std::vector<uint8_t> bytes = ReadBytes(folder + "/" + name);
    SerializedFile* file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ConsoleCapture quiet; // resource files are not serialized files
    auto* source = TARVO_NEW(MemoryRangeCacher, kMemFile)(bytes.data(), bytes.size(), name.c_str());
    if (file->OpenForReading(source, 0) == kSerializedFileOK)
        for (const SerializedObjectEntry& e : file->GetObjects())
            objects.push_back({name, e.pathID, file->GetTypes()[e.typeIndex].classID, e.byteStart, e.byteSize});
    file->Release();
    return objects;
}

constexpr int32_t kBuildSettingsClassID = 141;

// Files the player's start-up holds: their objects are mutated in a copy under another name.
bool HeldByStartUp(const std::string& name)
{
    return name == "globalgamemanagers" || name == "globalgamemanagers.assets" || name == "tarvo default resources";
}

void Mutate(std::vector<uint8_t>& bytes, size_t from, size_t to, std::mt19937& random)
{
    if (to <= from)
        return;
    for (int n = std::uniform_int_distribution<int>(1, 4)(random); n > 0; --n)
    {
        const size_t at = std::uniform_int_distribution<size_t>(from, to - 1)(random);
        switch (random() % 6)
        {
        case 0:
            bytes[at] = 0;
            break;
        case 1:
            bytes[at] = 0xFF;
            break;
        case 2:
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 3:
        {
            // Counts, lengths and offsets: a 32-bit word at a boundary value.
            static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFF, 65536, 1u << 24};
            const uint32_t v = kValues[random() % 8];
            if (at + 4 <= bytes.size())
                std::memcpy(&bytes[at], &v, 4);
            break;
        }
        case 4:
            if (random() % 8 == 0)
            {
                bytes.resize(at); // a cut file
                return;
            }
            bytes[at] = static_cast<uint8_t>(random());
            break;
        default:
            bytes[at] = static_cast<uint8_t>(random());
            break;
        }
    }
}

// Destroys what the loads made of the file's objects (game objects with their hierarchies first)
// and lets the file go.
void UnloadEverything(PersistentManager& pm, const std::string& path, const std::vector<int64_t>& pathIDs)
{
    std::vector<int32_t> ids;
    for (int64_t pathID : pathIDs)
        ids.push_back(pm.GetInstanceIDFromPath(path.c_str(), pathID));
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t id : ids)
        {
            Object* o = InstanceIDToObjectNoLoad(id);
            if (o == nullptr)
                continue;
            const bool isGameObject = o->IsDerivedFrom<GameObject>();
            if (pass == 0 && isGameObject)
                DestroyObjectChecked(o, true);
            else if (pass == 1)
                DestroyObjectChecked(o, true);
        }
    pm.UnloadStream(path.c_str(), true);
}

// A file of one default object of every registered class the data's files lack.
bool WriteEveryOtherClass(PersistentManager& pm, const std::string& path, const std::set<int32_t>& present,
                          bool bigEndian)
{
    SerializedFileWriter writer(bigEndian, true);
    const int stream = pm.InsertPathName(path.c_str(), true);
    pm.SetFileIDMapping(stream, stream, 0);
    pm.SetActiveStream(stream);
    std::vector<Object*> made;
    int64_t pathID = 1;
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (size_t i = 0; i < types.count; ++i)
    {
        const TypeRecord* t = types.types[i];
        if (t == nullptr || t->factory == nullptr || t->isAbstract || t->persistentTypeID <= 0 ||
            present.count(t->persistentTypeID) != 0)
            continue;
        Object* o = Object::Produce(t, 0, kMemBaseObject, kCreateObjectDefault);
        if (o == nullptr)
            continue;
        o->ResetDefaults();
        made.push_back(o);
        WriteObject(writer, pathID++, *o);
    }
    pm.SetActiveStream(-1);
    const bool ok = writer.WriteToFile(path.c_str());
    for (Object* o : made)
        DestroySingleObject(o);
    return ok;
}

// An asset bundle as a build writes it: one LZ4-chunked archive whose node is a serialized file
// of the bundle object and a small texture it names.
bool WriteBundleArchive(PersistentManager& pm, const std::string& path)
{
    const std::string node = "CAB-mutated";
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* bundle =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetDefaults();
    bundle->ResetDefaults();
    bool ok = texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0);
    texture->SetName("tile");
    bundle->SetName("mutated");
    bundle->SetAssetBundleName("mutated");
    bundle->GetPreloadTable().push_back(PPtr<Object>(texture));
    AssetInfo info;
    info.preloadIndex = 0;
    info.preloadSize = 1;
    info.asset = PPtr<Object>(texture);
    bundle->GetContainer().insert({core::string("assets/tile.png"), info});
    bundle->GetMainAsset() = info;
    // Written under a name of its own: the mount's stream must be new when the bundle loads.
    const int stream = pm.InsertPathName((path + ".writing").c_str(), true);
    ok = ok && pm.BindForWrite(bundle->GetInstanceID(), stream, 1) &&
         pm.BindForWrite(texture->GetInstanceID(), stream, 2);
    pm.SetFileIDMapping(stream, stream, 0);
    pm.SetActiveStream(stream);
    SerializedFileWriter writer;
    ok = ok && WriteObject(writer, 1, *bundle) && WriteObject(writer, 2, *texture);
    pm.SetActiveStream(-1);
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemTempAlloc)};
    ok = ok && writer.WriteToBuffer(bytes);
    DestroySingleObject(bundle);
    DestroySingleObject(texture);
    ArchiveStorageWriter archive;
    ok = ok && archive.Open(path.c_str(), false) && archive.BeginBlock(false, kCompressionLz4, 1, 0x10000) &&
         archive.AddData(bytes.data(), bytes.size()) &&
         archive.AddNode(node.c_str(), kNodeFlagSerializedFile, 0, bytes.size()) && archive.Finalize(nullptr);
    return ok;
}

// Loads the bundle as a script's load does and unloads whatever it made.
bool LoadAndUnloadBundle(const std::string& path)
{
    auto* op = new AssetBundleLoadFromAsyncOperation(path.c_str());
    if (op->OpenArchive(path.c_str(), 0) == 0 || op->GetResultCode() != 0)
        GetPreloadManager().AddToQueue(op);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    AssetBundle* bundle = op->GetAssetBundle();
    op->Release();
    if (bundle != nullptr)
        bundle->Unload(true);
    return bundle != nullptr;
}

struct VariantPlan
{
    const char* variant;
    std::set<int32_t> classes; // the classes this variant's files are mutated for
};

// In the child: the player started on the variant's data, then the runs.
int RunVariant(const std::string& root, const VariantPlan& plan, bool everyOtherClass, const std::set<int32_t>& present,
               uint32_t seed)
{
    const char* const argv[] = {"tarvo-player"};
    TarvoInitRuntime(1, argv);
    InstallLinuxShellServices();
    TarvoInitApplicationNoGraphics(root.c_str());
    TarvoSetSelectedRenderingAPI(0);
    TarvoInitApplicationGraphics(false);
    PersistentManager& pm = GetPersistentManager();
    const std::string data = root + "/Data";
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(&OnAllocation, &OnFree);
#endif

    // What is mutated: copies of the held files, the others in place, and the class file.
    std::vector<std::string> files;
    for (const std::string& name : PlainFilesOf(data))
    {
        if (HeldByStartUp(name))
        {
            const std::string copy = "mutated-" + name;
            CHILD_CHECK(WriteBytes(data + "/" + copy, ReadBytes(data + "/" + name)));
            files.push_back(copy);
        }
        else
            files.push_back(name);
    }
    if (everyOtherClass)
    {
        CHILD_CHECK(WriteEveryOtherClass(pm, data + "/every-class.assets", present, false));
        CHILD_CHECK(WriteEveryOtherClass(pm, data + "/every-class-big-endian.assets", present, true));
        files.push_back("every-class.assets");
        files.push_back("every-class-big-endian.assets");
    }
    std::map<int32_t, std::vector<StoredObject>> byClass;
    std::map<std::string, std::vector<int64_t>> pathIDsOf;
    std::vector<std::string> resourceFiles;
    for (const std::string& name : files)
    {
        const std::vector<StoredObject> objects = ObjectsOf(data, name);
        if (objects.empty() && name.find(".res") != std::string::npos)
            resourceFiles.push_back(name);
        for (const StoredObject& o : objects)
        {
            pathIDsOf[name].push_back(o.pathID);
            // Build settings of another version end the process by design (start-up reads them).
            if (o.classID == kBuildSettingsClassID)
                continue;
            if (plan.classes.count(o.classID) != 0 || name.rfind("every-class", 0) == 0)
                byClass[o.classID].push_back(o);
        }
    }

    std::mt19937 random(seed);
    const int runs = RunsPerClass();
    const bool trace = std::getenv("TARVO_MUTATION_TRACE") != nullptr;
    bool allBounded = true;
    int loaded = 0;
    auto loadMutated = [&](const std::string& name, const std::vector<uint8_t>& bytes, const int64_t* only)
    {
        const std::string path = data + "/" + name;
        CHILD_CHECK(WriteBytes(path, bytes));
        g_LargestAllocation.store(0, std::memory_order_relaxed);
        {
            ConsoleCapture quiet; // damaged data is logged
            if (only != nullptr)
                loaded += pm.LoadObject(pm.GetInstanceIDFromPath(path.c_str(), *only)) != nullptr ? 1 : 0;
            else
                (void)pm.LoadFileCompletely(path.c_str());
            UnloadEverything(pm, path, pathIDsOf[name]);
        }
        const size_t largest = g_LargestAllocation.load(std::memory_order_relaxed);
        const size_t bound = (size_t(16) << 20) + 64 * bytes.size();
        if (largest > bound)
        {
            std::fprintf(stderr, "%s: an allocation of %zu bytes, over the %zu the file's size allows\n", name.c_str(),
                         largest, bound);
            allBounded = false;
        }
    };

    for (const auto& [classID, objects] : byClass)
    {
        if (trace)
        {
            const TypeRecord* t = FindTypeByPersistentClassID(classID);
            std::fprintf(stderr, "class %d (%s): %zu objects, %d loaded before\n", classID,
                         t != nullptr ? t->className : "?", objects.size(), loaded);
        }
        for (int run = 0; run < runs; ++run)
        {
            const StoredObject& target = objects[static_cast<size_t>(run) % objects.size()];
            std::vector<uint8_t> bytes = ReadBytes(data + "/" + target.file);
            const std::vector<uint8_t> good = bytes;
            // Mostly the object's own bytes; one run in eight the header and metadata in front.
            if (run % 8 == 7)
                Mutate(bytes, 0, std::min<size_t>(target.start, bytes.size()), random);
            else
                Mutate(bytes, target.start, std::min<size_t>(size_t(target.start) + target.size, bytes.size()), random);
            if (trace)
                std::fprintf(stderr, "class %d, %s, path ID %lld, run %d\n", classID, target.file.c_str(),
                             static_cast<long long>(target.pathID), run);
            loadMutated(target.file, bytes, &target.pathID);
            CHILD_CHECK(WriteBytes(data + "/" + target.file, good));
        }
    }
    // Asset bundles: the archive's header, block list, compressed block and the file in it.
    if (everyOtherClass)
    {
        const std::string bundlePath = data + "/mutated.bundle";
        CHILD_CHECK(WriteBundleArchive(pm, bundlePath));
        const std::vector<uint8_t> good = ReadBytes(bundlePath);
        {
            CHILD_CHECK(LoadAndUnloadBundle(bundlePath));
        }
        for (int run = 0; run < runs * 4; ++run)
        {
            std::vector<uint8_t> bytes = good;
            Mutate(bytes, 0, bytes.size(), random);
            CHILD_CHECK(WriteBytes(bundlePath, bytes));
            if (trace)
                std::fprintf(stderr, "bundle, run %d\n", run);
            g_LargestAllocation.store(0, std::memory_order_relaxed);
            {
                ConsoleCapture quiet;
                LoadAndUnloadBundle(bundlePath);
            }
            const size_t largest = g_LargestAllocation.load(std::memory_order_relaxed);
            if (largest > (size_t(16) << 20) + 64 * bytes.size())
            {
                std::fprintf(stderr, "bundle: an allocation of %zu bytes\n", largest);
                allBounded = false;
            }
        }
    }
    // The first scene through the scene loader, as a script's single load replaces it, and a
    // frame of the player on what loaded.
    if (pathIDsOf.count("level0") != 0)
    {
        const std::string level = data + "/level0";
        const std::vector<uint8_t> good = ReadBytes(level);
        const std::vector<StoredObject> objects = ObjectsOf(data, "level0");
        for (int run = 0; run < runs * 2; ++run)
        {
            std::vector<uint8_t> bytes = good;
            const StoredObject& target = objects[static_cast<size_t>(random() % objects.size())];
            if (run % 8 == 7)
                Mutate(bytes, 0, target.start, random);
            else
                Mutate(bytes, target.start, size_t(target.start) + target.size, random);
            CHILD_CHECK(WriteBytes(level, bytes));
            if (trace)
                std::fprintf(stderr, "scene, class %d, path ID %lld, run %d\n", target.classID,
                             static_cast<long long>(target.pathID), run);
            g_LargestAllocation.store(0, std::memory_order_relaxed);
            {
                ConsoleCapture quiet;
                if (LoadSceneOperation* op = GetSceneManager().LoadScene(core::string(), 0, kSceneLoadSingle, false))
                {
                    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
                    op->Release();
                }
                TarvoPlayerLoopImpl(true);
            }
            const size_t largest = g_LargestAllocation.load(std::memory_order_relaxed);
            if (largest > (size_t(16) << 20) + 64 * bytes.size())
            {
                std::fprintf(stderr, "scene: an allocation of %zu bytes\n", largest);
                allBounded = false;
            }
        }
        CHILD_CHECK(WriteBytes(level, good));
    }
    // Resource files: the objects of the file they belong to load whole.
    for (const std::string& resource : resourceFiles)
    {
        const std::string owner = resource.substr(0, resource.find(".res"));
        const std::string ownerFile = pathIDsOf.count(owner) != 0 ? owner : owner + ".assets";
        if (pathIDsOf.count(ownerFile) == 0)
            continue;
        const std::vector<uint8_t> good = ReadBytes(data + "/" + resource);
        for (int run = 0; run < runs; ++run)
        {
            std::vector<uint8_t> bytes = good;
            Mutate(bytes, 0, bytes.size(), random);
            CHILD_CHECK(WriteBytes(data + "/" + resource, bytes));
            if (trace)
                std::fprintf(stderr, "resource %s, run %d\n", resource.c_str(), run);
            loadMutated(ownerFile, ReadBytes(data + "/" + ownerFile), nullptr);
        }
        CHILD_CHECK(WriteBytes(data + "/" + resource, good));
    }
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
    return allBounded ? 0 : 1;
}

const char* const kVariants[] = {"smoke-room",        "audio",           "animation",         "skinned-strip",
                                 "physics2d",         "canvas",          "streamed-textures", "multisampled-target",
                                 "builtin-resources", "device-profiles", "procedural"};

TEST(AssetMutationDeathTest, MutatedAssetsOfEveryKindFailCleanlyOrLoadWithinTheirFilesBounds)
{
    // Each variant's files, and which classes it brings first.
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::vector<VariantPlan> plans;
    std::set<int32_t> present;
    for (const char* variant : kVariants)
    {
        const std::string root = folder.Path(variant);
        const std::string command =
            std::string("'") + kTarvoDatagenPath + "' --out '" + root + "' --variant " + variant + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        VariantPlan plan{variant, {}};
        for (const std::string& name : PlainFilesOf(root + "/Data"))
            for (const StoredObject& o : ObjectsOf(root + "/Data", name))
                if (present.insert(o.classID).second)
                    plan.classes.insert(o.classID);
        plans.push_back(plan);
    }
    const char* only = std::getenv("TARVO_MUTATION_VARIANT");
    for (size_t i = 0; i < plans.size(); ++i)
    {
        if (only != nullptr && std::strcmp(only, plans[i].variant) != 0)
            continue;
        // One variant asked for by name runs in this process, its output as it comes.
        if (only != nullptr)
            _exit(RunVariant(folder.Path(plans[i].variant), plans[i], i == 0, present, 84u + static_cast<uint32_t>(i)));
        SCOPED_TRACE(plans[i].variant);
        const std::string root = folder.Path(plans[i].variant);
        EXPECT_EXIT(_exit(RunVariant(root, plans[i], i == 0, present, 84u + static_cast<uint32_t>(i))),
                    ::testing::ExitedWithCode(0), "");
    }
}
// A transform naming its parent's game object (one changed path ID in a stored prefab) loads
// through the persistent path with its cycle broken and logged, and its hierarchy is destroyed; a
// hang fails by the alarm.
int LoadTransformsNamingTheirParentsGameObject(const std::string& root)
{
    const char* const argv[] = {"tarvo-player"};
    TarvoInitRuntime(1, argv);
    InstallLinuxShellServices();
    TarvoInitApplicationNoGraphics(root.c_str());
    TarvoSetSelectedRenderingAPI(0);
    TarvoInitApplicationGraphics(false);
    PersistentManager& pm = GetPersistentManager();
    const std::string data = root + "/Data";
    const std::vector<uint8_t> good = ReadBytes(data + "/level0");
    const std::vector<StoredObject> objects = ObjectsOf(data, "level0");
    auto pathIDAt = [](const std::vector<uint8_t>& b, size_t at)
    {
        int64_t v;
        std::memcpy(&v, &b[at], sizeof v);
        return v;
    };
    std::vector<int64_t> pathIDs;
    for (const StoredObject& o : objects)
        pathIDs.push_back(o.pathID);
    int changed = 0, cyclesLogged = 0;
    for (const StoredObject& child : objects)
    {
        if (child.classID != 4)
            continue;
        // A component's record starts with its game object's reference; a transform's ends with
        // its father's (file ID, then path ID).
        const int64_t father = pathIDAt(good, child.start + child.size - 8);
        const auto parent =
            std::find_if(objects.begin(), objects.end(), [&](const StoredObject& o) { return o.pathID == father; });
        if (father == 0 || parent == objects.end())
            continue;
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[child.start + 4], &good[parent->start + 4], 8);
        const std::string path = data + "/prefab-" + std::to_string(changed++);
        CHILD_CHECK(WriteBytes(path, bytes));
        alarm(60);
        std::string text;
        {
            ConsoleCapture log;
            pm.LoadFileCompletely(path.c_str());
            UnloadEverything(pm, path, pathIDs);
            text = log.Text();
        }
        alarm(0);
        cyclesLogged += text.find("parent/child cycle") != std::string::npos ? 1 : 0;
    }
    CHILD_CHECK(changed > 0);
    CHILD_CHECK(cyclesLogged == changed);
    return 0;
}
} // namespace

TEST(AssetMutationDeathTest, ATransformNamingItsParentsGameObjectLoadsAndIsDestroyed)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string root = folder.Path("smoke-room");
    const std::string command =
        std::string("'") + kTarvoDatagenPath + "' --out '" + root + "' --variant smoke-room > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EXIT(_exit(LoadTransformsNamingTheirParentsGameObject(root)), ::testing::ExitedWithCode(0), "");
}
