#pragma once
// The engine-provided assets of the player's built-in resource file, found by file name and class.
// Instance IDs are reserved for the whole table at start-up; each object loads on first request.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/TypeRecord.h"

#include <cstddef>
#include <cstdint>

class Object;

extern const char* const kBuiltinResourceFilePath; // "Library/tarvo default resources"

struct BuiltinResourceRow
{
    int64_t localIdentifier;
    const char* name;
    const TypeRecord* type;
};

class BuiltinResourceManager
{
  public:
    BuiltinResourceManager();
    ~BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Fills the table with the engine's rows for the built-in resource file, reserving an
    // instance ID for each through the persistent manager, and sorts it. Once; graphics start-up.
    void InitializeResources();
    // The same over other rows and another file (tests, tools).
    void InitializeResources(const char* path, const BuiltinResourceRow* rows, size_t count);
    bool IsInitialized() const { return m_Initialized; }
    // Counts the fillings of the table: a caller that remembers a miss asks again once it changes.
    uint32_t GetFillCount() const { return m_FillCount; }

    // The object, loaded on first request; null with a logged error when the pair is not in the
    // table or the object cannot be loaded as that class.
    Object* GetResource(const TypeRecord* type, const char* name);
    template <typename T> T* GetResource(const char* name);
    // The reserved instance ID, 0 when the pair is not in the table. Never loads.
    int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const;

    // Destroys every loaded table object and empties the table (player shut-down).
    void UnloadAllResources();

    size_t GetEntryCount() const { return m_Entries.size(); }
    const core::string& GetResourcePath() const { return m_ResourcePath; }

    // The engine's rows in registration order.
    static const BuiltinResourceRow* GetEngineRows(size_t* count);

  private:
    struct Entry
    {
        const char* name;
        const TypeRecord* type;
        int64_t localIdentifier;
        int32_t instanceID;
    };
    static bool EntryLess(const Entry& a, const Entry& b);
    const Entry* Find(const TypeRecord* type, const char* name) const;

    dynamic_array<Entry> m_Entries;
    core::string m_ResourcePath;
    bool m_Initialized;
    uint32_t m_FillCount = 0;
};

template <typename T> T* BuiltinResourceManager::GetResource(const char* name)
{
    return static_cast<T*>(GetResource(TypeOf<T>(), name));
}

// Made by the static initialisation (with an empty table) and deleted by the static clean-up.
BuiltinResourceManager& GetBuiltinResourceManager();
// True once the engine's table has been filled.
bool AreBuiltinResourcesInitialized();
