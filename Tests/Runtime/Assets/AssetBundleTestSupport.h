/*
 * Builds the bytes of a small asset bundle in memory and offers helpers to checksum and read back
 * files. MakeBundleFileBytes creates live objects, fills the bundle's tables, lets the recipe edit
 * them and passes everything to WriteSerializedBytes. That function gives each object an id within
 * the file before writing, using a persistent manager installed for the call. The objects are
 * destroyed once the bytes exist, so a caller gets plain data that it can place in an archive.
 */
#pragma once
// Bundles made the way a build makes them: objects written by the engine's serialized-file writer
// into one node of an archive written by the engine's archive writer.
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ArchiveFiles.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bundletest
{
using Bytes = std::vector<uint8_t>;

// The contents of a test bundle: two assets, a prefab (game object and transform) and the bundle
// object listing them. `edit` may change the bundle object before it is written.
struct BundleRecipe
{
    // Used twice in the stream path, as archive and as node: "archive:/CAB-props/CAB-props".
    std::string nodeName = "CAB-props";
    std::string bundleName = "props";
    std::vector<std::string> dependencies;
    std::function<void(AssetBundle&)> edit;
};

// Writes the objects as one serialized file (references within the file, no externals).
inline Bytes WriteSerializedBytes(const std::string& streamPath,
                                  const std::vector<std::pair<Object*, int64_t>>& objects)
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const int stream = pm.InsertPathName(streamPath.c_str(), true);
    // All objects are bound before the first is written, because references point forward: the
    // bundle is written first and refers to objects 2 to 5.
    for (const auto& o : objects)
        EXPECT_TRUE(pm.BindForWrite(o.first->GetInstanceID(), stream, o.second));
    // Maps the stream to file id 0 as seen from itself, so references stay inside the file.
    pm.SetFileIDMapping(stream, stream, 0);
    SerializedFileWriter writer;
    pm.SetActiveStream(stream);
    for (const auto& o : objects)
        EXPECT_TRUE(WriteObject(writer, o.second, *o.first));
    pm.SetActiveStream(-1);
    // The temporary buffer is copied into a plain vector, which can outlive this call.
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemTempAlloc)};
    EXPECT_TRUE(writer.WriteToBuffer(bytes));
    return Bytes(bytes.begin(), bytes.end());
}

inline Bytes MakeBundleFileBytes(const BundleRecipe& recipe)
{
    auto* hero = static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    hero->SetName("hero");
    auto* sidekick =
        static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    sidekick->SetName("sidekick");
    GameObject* prop = MakeGameObject("prop", false);
    auto* bundle =
        static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    bundle->SetName(recipe.bundleName.c_str());
    bundle->SetAssetBundleName(recipe.bundleName.c_str());
    for (const std::string& d : recipe.dependencies)
        bundle->GetDependencies().push_back(core::string(d.c_str()));
    // The order matters, since the asset entries address this table by range: hero covers 0 and 1
    // (hero, sidekick), prop covers 2 and 3 (game object, transform).
    auto& table = bundle->GetPreloadTable();
    table.push_back(PPtr<Object>(hero));
    table.push_back(PPtr<Object>(sidekick));
    table.push_back(PPtr<Object>(prop));
    table.push_back(PPtr<Object>(prop->QueryTransform()));
    AssetInfo heroInfo;
    heroInfo.preloadIndex = 0;
    heroInfo.preloadSize = 2;
    heroInfo.asset = PPtr<Object>(hero);
    AssetInfo propInfo;
    propInfo.preloadIndex = 2;
    propInfo.preloadSize = 2;
    propInfo.asset = PPtr<Object>(prop);
    bundle->GetContainer().insert({core::string("assets/hero.asset"), heroInfo});
    bundle->GetContainer().insert({core::string("assets/prop.prefab"), propInfo});
    bundle->GetMainAsset() = heroInfo;
    // Runs last, so an edit sees the finished tables and can override any of them.
    if (recipe.edit)
        recipe.edit(*bundle);
    const std::string path = "archive:/" + recipe.nodeName + "/" + recipe.nodeName;
    Bytes bytes =
        WriteSerializedBytes(path, {{bundle, 1}, {hero, 2}, {sidekick, 3}, {prop, 4}, {prop->QueryTransform(), 5}});
    // Destroyed only after writing, which reads the live objects. The transform goes with the game
    // object's tree.
    DestroySingleObject(bundle);
    DestroySingleObject(hero);
    DestroySingleObject(sidekick);
    DestroyGameObjectTree(prop);
    return bytes;
}

using ::WriteArchiveFile;

inline uint32_t Crc32Of(const std::vector<Bytes>& parts)
{
    // One running checksum spans the parts, so {1, 2} and {3} give the same result as {1, 2, 3}.
    uint32_t crc = CRC32Begin();
    for (const Bytes& b : parts)
        crc = UpdateCRC32(crc, b.data(), b.size());
    return CRC32End(crc);
}

inline Bytes ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty result, just like an empty file.
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}
} // namespace bundletest
