#pragma once
// Command lists of managed-field serialization: the records, the per-kind tables and the
// execution state shared by the field walk and the kinds' callbacks.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

struct GameScriptCache;
struct ManagedTransferCommand;
struct ManagedTransferState;

enum ManagedTransferSlot : uint8_t
{
    kManagedSlotStreamReader = 1,
    kManagedSlotSwappedReader = 2,
    kManagedSlotWriter = 3,
    kManagedSlotVersionTolerant = 5,
    kManagedSlotTypeTree = 6,
    kManagedSlotRemapper = 7,
    kManagedSlotCount = 8,
};

struct ManagedCommandKey
{
    uint8_t slot = 0;
    uint8_t referencesOnly = 0;
    uint16_t Packed() const { return uint16_t(slot | (referencesOnly << 8)); }
};

typedef void (*ManagedCommandCallback)(const ManagedTransferCommand& command, ManagedTransferState& state);

struct ManagedFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    const char* name = nullptr;
    const char* className = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    uint32_t elementKind = 0;
    uint32_t offset = 0; // in an object of the declaring class, header included
    uint32_t metaFlags = 0;
    ScriptingClassPtr elementClass = nullptr; // the class the callback transfers
    uint32_t elementElementKind = 0;
    bool isValueType = false;
};

struct ManagedTransferCommand
{
    ManagedCommandCallback callback = nullptr;
    ManagedFieldInfo info;
    const char* elementClassName = nullptr;
    ManagedCommandCallback elementCallback = nullptr;
    uint32_t subCommandCount = 0;
    ScriptingMethodPtr hookMethod;
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
};

struct ManagedTransferEntry
{
    ScriptingClassPtr klass = nullptr;
    ManagedCommandCallback transfer = nullptr;
    ManagedCommandCallback transferArray = nullptr;
    uint32_t metaFlags = 0;
    uint32_t holdsReferences = 0;
};

struct ManagedTransferCommandTable
{
    static constexpr int kMaxEntries = 28;
    ManagedTransferEntry entries[kMaxEntries];
    int entryCount = 0;
    ManagedCommandCallback callbackHook = nullptr;
    ManagedCommandCallback collectionCallback = nullptr;
    ManagedCommandCallback nestedClass = nullptr;
    ManagedCommandCallback nestedClassArray = nullptr;
    ManagedTransferEntry objectReference;
};

struct ManagedCommandList
{
    dynamic_array<ManagedTransferCommand> commands{kMemDynamicArray};
    bool depthLimitReported = false;
};

// A managed array and how many of its elements are valid (-1: no array yet).
struct ManagedArrayHolder
{
    ScriptingArrayPtr array = nullptr; // lint: allow (on the stack only)
    int32_t count = -1;
};

struct ManagedTransferState
{
    bool isObject = true;
    // The fields live in a scratch block standing in for an object that could not be created:
    // what is read there is dropped, and no method runs on it.
    bool scratch = false;
    ScriptingObjectPtr base = nullptr; // lint: allow (on the stack only)
    ScriptingClassPtr klass = nullptr;
    int32_t valueOffset = -1;
    const ManagedTransferCommand* current = nullptr;
    const ManagedTransferCommand* end = nullptr;
    void* transfer = nullptr;
    ManagedArrayHolder* collection = nullptr;
};

// Address of a command's field in the state's object or inline value.
inline char* ManagedFieldAddress(const ManagedTransferState& state, const ManagedFieldInfo& info)
{
    char* base = reinterpret_cast<char*>(state.base);
    if (state.isObject)
        return base + info.offset;
    return base + state.valueOffset + info.offset - 16;
}

// ---- tables -----------------------------------------------------------------------------------
void SetManagedTransferCommandTable(int slot, ManagedTransferCommandTable* table);
const ManagedTransferCommandTable* GetManagedTransferCommandTable(int slot);
// The table entry for a class (enums as their underlying type); null when none.
const ManagedTransferEntry* FindManagedTransferEntry(const ManagedTransferCommandTable& table, ScriptingClassPtr klass,
                                                     ScriptingFieldPtr field);

// ---- lists --------------------------------------------------------------------------------------
// Appends the commands of a non-base walk of `klass` at depth 0.
void BuildManagedCommandList(ScriptingClassPtr klass, ManagedCommandKey key, ManagedCommandList& list);
// The cached list of a key (building and publishing the class's cache on first use); null for
// the keys that are never cached.
const ManagedCommandList* GetCachedManagedCommandList(GameScriptCache* cache, ManagedCommandKey key);
// Runs [begin, end) in order; callbacks that own a span move `state.current` past it.
void RunManagedCommands(const ManagedTransferCommand* begin, const ManagedTransferCommand* end,
                        ManagedTransferState& state);
// Runs a list for an instance with the given transfer (the common body of the entry points).
void RunManagedTransfer(void* transfer, ManagedCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                        GameScriptCache* cache);
// How many caches were built and thrown away because another thread published first (tests).
uint64_t GetManagedCommandCacheRaceLosses();

// ---- objects and collections -------------------------------------------------------------------
// A new object of `klass` with its parameterless constructor run (an exception is logged and the
// object used all the same); null when the runtime cannot create one.
ScriptingObjectPtr CreateManagedObjectConstructed(ScriptingClassPtr klass);
// The state of the object held in a reference-type field; a null field gets a new constructed
// object (stored into the field when `store` is set). Without an owner object: no object.
ManagedTransferState GetOrCreateManagedFieldObject(const ManagedFieldInfo& info, const ManagedTransferState& owner,
                                                   bool store);
// The state for a nested object's fields (the kinds' shared preparation): the field's object,
// created when null; the inline value of a value-type field; a scratch block when nothing can be
// created. `scratch` must outlive the returned state.
ManagedTransferState PrepareManagedNestedObject(const ManagedFieldInfo& info, const ManagedTransferState& owner,
                                                dynamic_array<uint8_t>& scratch);
// The state of element `index` of an array of a nested class (value elements inline; a null
// class element replaced by a new object, or a scratch block when none can be created).
ManagedTransferState PrepareManagedArrayElement(ScriptingArrayPtr array, int32_t index, ScriptingClassPtr elementClass,
                                                const ManagedTransferState& owner, dynamic_array<uint8_t>& scratch);

// An array field or List<T> field seen as a ManagedArrayHolder.
class ManagedCollectionAdapter
{
  public:
    ManagedCollectionAdapter(const ManagedFieldInfo& info, const ManagedTransferState& owner);
    ManagedArrayHolder Get() const;
    void StoreBack(const ManagedArrayHolder& holder);
    ScriptingClassPtr ElementClass() const { return m_ElementClass; }

  private:
    bool m_IsList = false;
    char* m_ArraySlot = nullptr;         // where the item array reference lives
    ScriptingObjectPtr m_List = nullptr; // lint: allow (on the stack only)
    char* m_ListSlot = nullptr;          // the list field in its owner
    ScriptingClassPtr m_ElementClass = nullptr;
};
// The element class of an array or List<T> class; null for anything else.
ScriptingClassPtr ManagedCollectionElementClass(ScriptingClassPtr klass);
bool IsManagedArrayOrList(ScriptingClassPtr klass);

// Runs a hook command's method on the state's object (nothing on scratch or inline values).
void InvokeManagedHook(const ManagedTransferCommand& command, const ManagedTransferState& state);
