/*
 * Maps a file name and class to an engine asset through a sorted table. The static registration
 * makes the manager with an empty table; InitializeResources later copies the rows in, asks the
 * persistent manager for an instance ID per row and sorts. Lookups then binary-search with the
 * comparison used for sorting, and GetResource turns the ID found into an object, loading it if
 * needed. A separate flag tells the rest of the engine when the global manager has its engine
 * rows.
 */
#include "Runtime/Assets/BuiltinResourceManager.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>
#include <cstring>

class Shader;
class Texture2D;
class Material;
class Font;
class Mesh;
class Sprite;
class GameBehaviour;
class GameScript;

const char* const kBuiltinResourceFilePath = "Library/tarvo default resources";

namespace
{
// Set when the global manager is filled with the engine rows, not by a filling from other rows,
// and cleared again by the static clean-up.
bool s_BuiltinResourcesInitialized = false;

// Local identifiers are file format: never renumber a row.
const BuiltinResourceRow* BuildEngineRows(size_t* count)
{
    // The position in this list decides the local identifier, 11001 plus the index:
    // "GameSkin/box.png" is 11001 and the last of the 26, "GameSkin/textfield hover.png", is
    // 11026. New names therefore go at the end; inserting one earlier would shift the identifiers
    // after it.
    static const char* const kSkinTextures[] = {
        "GameSkin/box.png",
        "GameSkin/button active.png",
        "GameSkin/button hover.png",
        "GameSkin/button on hover.png",
        "GameSkin/button on.png",
        "GameSkin/button.png",
        "GameSkin/horizontal scrollbar thumb.png",
        "GameSkin/horizontal scrollbar.png",
        "GameSkin/horizontalslider.png",
        "GameSkin/slider thumb active.png",
        "GameSkin/slider thumb.png",
        "GameSkin/slidert humb hover.png", // spelled so in the resource file
        "GameSkin/toggle active.png",
        "GameSkin/toggle hover.png",
        "GameSkin/toggle on hover.png",
        "GameSkin/toggle on.png",
        "GameSkin/toggle on active.png",
        "GameSkin/toggle.png",
        "GameSkin/vertical scrollbar thumb.png",
        "GameSkin/vertical scrollbar.png",
        "GameSkin/verticalslider.png",
        "GameSkin/window on.png",
        "GameSkin/window.png",
        "GameSkin/textfield.png",
        "GameSkin/textfield on.png",
        "GameSkin/textfield hover.png",
    };
    constexpr size_t kSkinTextureCount = sizeof(kSkinTextures) / sizeof(kSkinTextures[0]);
    // 31 - 1 = 30 rows are added singly and 26 by the loop, 56 in total, which fills the array
    // exactly. Raise the 31 with each single row added, because add does not check the bound.
    static BuiltinResourceRow rows[31 + kSkinTextureCount - 1];
    static size_t rowCount = 0;
    // The rows are built on the first call; later calls find a non-zero rowCount and return the
    // same array.
    if (rowCount == 0)
    {
        auto add = [](int64_t id, const char* name, const TypeRecord* type) { rows[rowCount++] = {id, name, type}; };
        add(17, "Internal-ErrorShader.shader", TypeOf<Shader>());
        add(68, "Internal-Clear.shader", TypeOf<Shader>());
        add(69, "Internal-Colored.shader", TypeOf<Shader>());
        add(10001, "Soft.psd", TypeOf<Texture2D>());
        // A name alone is not unique: "Arial.ttf" stands for a material, a font and a texture, so
        // the class is part of the lookup key.
        add(10100, "Arial.ttf", TypeOf<Material>());
        add(10101, "Font.shader", TypeOf<Shader>());
        add(10102, "Arial.ttf", TypeOf<Font>());
        add(10103, "Arial.ttf", TypeOf<Texture2D>());
        add(10202, "Cube.fbx", TypeOf<Mesh>());
        add(10206, "New-Cylinder.fbx", TypeOf<Mesh>());
        add(10207, "New-Sphere.fbx", TypeOf<Mesh>());
        add(10208, "New-Capsule.fbx", TypeOf<Mesh>());
        add(10209, "New-Plane.fbx", TypeOf<Mesh>());
        add(10210, "Quad.fbx", TypeOf<Mesh>());
        add(10211, "icosphere.fbx", TypeOf<Mesh>());
        add(10212, "icosahedron.fbx", TypeOf<Mesh>());
        add(10213, "pyramid.fbx", TypeOf<Mesh>());
        add(10200, "Sphere.fbx", TypeOf<Mesh>());
        add(10203, "Cylinder.fbx", TypeOf<Mesh>());
        add(10204, "Plane.fbx", TypeOf<Mesh>());
        add(10205, "Capsule.fbx", TypeOf<Mesh>());
        add(10401, "EscToExit_back.png", TypeOf<Texture2D>());
        add(10402, "EscToExit_text.png", TypeOf<Texture2D>());
        add(10411, "WarningSign.psd", TypeOf<Texture2D>());
        add(10403, "TarvoSplash-cube.png", TypeOf<Texture2D>());
        add(10404, "TarvoSplash-cube.png", TypeOf<Sprite>());
        add(11000, "GameSkin/GameSkin.guiskin", TypeOf<GameBehaviour>());
        for (size_t i = 0; i < kSkinTextureCount; ++i)
            add(11001 + static_cast<int64_t>(i), kSkinTextures[i], TypeOf<Texture2D>());
        add(11998, "DeveloperConsole", TypeOf<GameScript>());
        add(12001, "GUISkin", TypeOf<GameScript>());
        add(15000, "VR/TarvoSplash-HolographicTrackingLoss.png", TypeOf<Texture2D>());
    }
    *count = rowCount;
    return rows;
}

StaticObjectHolder<BuiltinResourceManager> s_BuiltinResourceManager(kMemResource, 16);

void CleanupBuiltinResourceFlag(void*)
{
    s_BuiltinResourcesInitialized = false;
}

struct BuiltinResourceManagerRegistration
{
    BuiltinResourceManagerRegistration()
    {
        s_BuiltinResourceManager.Register("BuiltinResourceManager", "Assets", kCreateObjectOnInitialize, 0);
        // There is nothing to do at initialisation, hence the null first argument; the clean-up
        // resets the flag along with the end of the manager.
        RegisterStaticInitCleanup(nullptr, &CleanupBuiltinResourceFlag, 0, nullptr);
    }
} s_BuiltinResourceManagerRegistration;
} // namespace

const BuiltinResourceRow* BuiltinResourceManager::GetEngineRows(size_t* count)
{
    return BuildEngineRows(count);
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Before the static initialisation (a few tools) the holder makes it on first use.
    if (!s_BuiltinResourceManager.HasObject())
        StaticObjectHolder<BuiltinResourceManager>::Create(&s_BuiltinResourceManager);
    return *s_BuiltinResourceManager.Get();
}

bool AreBuiltinResourcesInitialized()
{
    return s_BuiltinResourcesInitialized;
}

BuiltinResourceManager::BuiltinResourceManager()
    : m_Entries(kMemResource), m_ResourcePath(kMemResource), m_Initialized(false)
{
}

BuiltinResourceManager::~BuiltinResourceManager() = default;

void BuiltinResourceManager::InitializeResources()
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetEngineRows(&count);
    InitializeResources(kBuiltinResourceFilePath, rows, count);
    // Another instance filled by a tool or test must not make the engine believe its own table is
    // ready.
    if (this == s_BuiltinResourceManager.Get())
        s_BuiltinResourcesInitialized = true;
}

// The path is copied into a string, but the entries keep the rows' name and type pointers, so
// those must outlive the table. The row array itself may go after the call. Calling again replaces
// the table and raises the fill count.
void BuiltinResourceManager::InitializeResources(const char* path, const BuiltinResourceRow* rows, size_t count)
{
    m_ResourcePath = path;
    m_Initialized = true;
    ++m_FillCount;
    PersistentManager* pm = GetPersistentManagerPtr();
    m_Entries.clear();
    m_Entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Registers the file and reserves the ID without loading anything.
        const int32_t id = pm != nullptr ? pm->GetInstanceIDFromPath(path, rows[i].localIdentifier) : 0;
        m_Entries.push_back({rows[i].name, rows[i].type, rows[i].localIdentifier, id});
    }
    // Find's binary search relies on this order; an entry appended without sorting again could be
    // missed.
    std::sort(m_Entries.begin(), m_Entries.end(), &EntryLess);
}

bool BuiltinResourceManager::EntryLess(const Entry& a, const Entry& b)
{
    // Orders by name, then by persistent type ID, with a null type before the others. Two null
    // types compare as equal, since neither is less, which keeps the ordering valid for sort and
    // lower_bound.
    const int byName = strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    if (a.type == nullptr || b.type == nullptr)
        return a.type == nullptr && b.type != nullptr;
    return a.type->persistentTypeID < b.type->persistentTypeID;
}

const BuiltinResourceManager::Entry* BuiltinResourceManager::Find(const TypeRecord* type, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The two identifiers can stay 0 because EntryLess does not look at them.
    const Entry key = {name, type, 0, 0};
    const Entry* it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, &EntryLess);
    // lower_bound gives the first entry not less than the key, which need not be a match. In the
    // engine table "Cone.fbx" lands on "Cube.fbx"; the key is less than that entry, so the result
    // is null. The class has to match exactly too: asking for a base class finds nothing.
    if (it == m_Entries.end() || EntryLess(key, *it))
        return nullptr;
    return it;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    const Entry* entry = Find(type, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    // Before the first filling a request gives null without logging. "Soft.psd" goes on, misses in
    // the empty table and logs the error below.
    if (!m_Initialized && (name == nullptr || strcmp(name, "Soft.psd") != 0))
        return nullptr;
    Object* object = nullptr;
    if (const Entry* entry = Find(type, name); entry != nullptr && entry->instanceID != 0)
    {
        // An object already in memory is reused, so repeated requests do not load it again.
        object = InstanceIDToObjectNoLoad(entry->instanceID);
        if (object == nullptr)
            object = LoadObjectByInstanceID(entry->instanceID);
    }
    // The templated GetResource casts the result without a check of its own and depends on this
    // test. A null type fails it even when the object exists.
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    core::string message("The resource ");
    message += name != nullptr ? name : "";
    message += " could not be loaded from the resource file!";
    ErrorString(message.c_str());
    return nullptr;
}

void BuiltinResourceManager::UnloadAllResources()
{
    // Looks objects up without loading, so that shutting down does not load assets just to destroy
    // them.
    for (const Entry& entry : m_Entries)
        if (Object* object = InstanceIDToObjectNoLoad(entry.instanceID))
            DestroySingleObject(object);
    // m_Initialized stays true, so a request after this point logs an error instead of returning
    // null quietly.
    m_Entries.clear();
}
