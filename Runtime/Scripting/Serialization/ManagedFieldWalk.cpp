// The field walk: which fields of a script class are serialized, and the command lists built from
// them; the class's cached lists; running a list; the shared object and collection helpers.
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/TypeInfo.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ManagedCommandList.h"

#include <atomic>
#include <cstring>

namespace qv
{
extern TypeInfo g_ListDef;
extern TypeInfo g_DictionaryDef;
} // namespace qv

namespace
{
// Class and collection fields are accepted at depths 0 to 7. At depth 8 they are refused, while
// scalar and value-type fields there are still taken.
constexpr int kManagedDepthLimit = 7;
// Capacity of the cache arrays; the key table in CreateManagedCommandListCache must not grow
// beyond it.
constexpr int kManagedCacheSlots = 9;

// Holds the callers' pointers, not copies, so a table must outlive its use here. Tables should be
// set before the first class cache is built: a list built for an empty slot has no commands and
// stays cached that way.
ManagedTransferCommandTable* g_ManagedTables[kManagedSlotCount] = {};
std::atomic<uint64_t> g_ManagedCacheRaceLosses{0};

// All cached lists of one script class. keys[i] describes lists[i], and only the first count
// entries are filled. It is not changed after being published, so readers need no lock.
struct ManagedCommandListCache
{
    ManagedCommandKey keys[kManagedCacheSlots];
    ManagedCommandList lists[kManagedCacheSlots];
    int count = 0;
};

// One field under examination. The parent links run through the stack frames of the enclosing
// walks and serve the depth-limit report, so a state must not be kept after its walk returns.
struct ManagedFieldWalkState
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    uint32_t elementKind = 0;
    uint32_t fieldFlags = 0;
    const char* name = nullptr;
    ManagedCommandKey key;
    uint32_t metaFlags = 0;
    int depth = 0;
    const ManagedFieldWalkState* parent = nullptr;
    ScriptingClassPtr elementClass = nullptr;
};

// The inputs of one class level. Nested and base walks make their own copy, changing the class
// and, for nested ones, the depth.
struct ManagedClassWalk
{
    ScriptingClassPtr klass;
    const CoreScriptingClasses* core;
    int depth;
    ManagedCommandKey key;
    const ManagedTransferCommandTable* table;
};

void BuildManagedCommandListImpl(const ManagedClassWalk& walk, ManagedCommandList& list, bool isBaseWalk,
                                 const ManagedFieldWalkState* parentField);

// Compares the generic definition, so any construction of the list type matches, but a class
// merely derived from one does not.
bool IsGenericListClass(ScriptingClassPtr klass)
{
    return klass != nullptr && klass->genericDef == &qv::g_ListDef;
}
// Accepts the open definition as well as its constructions, since the test is also applied to base
// classes.
bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return klass != nullptr && (klass == &qv::g_DictionaryDef || klass->genericDef == &qv::g_DictionaryDef);
}

// Gives Game::Enemy.health for a class in a namespace and Enemy.health for one without.
core::string FormatManagedFieldName(ScriptingFieldPtr field)
{
    ScriptingClassPtr declaring = ScriptingFieldGetParent(field);
    const char* ns = ScriptingClassGetNamespace(declaring);
    if (ns != nullptr && ns[0] != '\0')
        return Format("%s::%s.%s", ns, ScriptingClassGetName(declaring), ScriptingFieldGetName(field));
    return Format("%s.%s", ScriptingClassGetName(declaring), ScriptingFieldGetName(field));
}

void ReportManagedDepthLimit(const ManagedFieldWalkState& state)
{
    core::string listing;
    int number = kManagedDepthLimit + 1;
    for (const ManagedFieldWalkState* s = &state; s != nullptr; s = s->parent, --number)
        listing += Format("%i: %s\n", number, FormatManagedFieldName(s->field).c_str());
    int32_t context = 0;
    // The script is looked up on the main thread only; elsewhere the warning is logged with
    // context 0.
    if (IsMainThread())
        if (GameScript* script = FindScriptByClass(ScriptingFieldGetParent(state.field)))
            context = script->GetInstanceID();
    const core::string message =
        Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or "
               "more of your serialized classes.\n\nSerialization hierarchy:\n%s",
               kManagedDepthLimit, FormatManagedFieldName(state.field).c_str(), listing.c_str());
    WarningStringObject(message.c_str(), context);
}

// Decides whether a field takes part at all, from its flags, type, depth, name and visibility in
// that order. The kind of data it holds is judged later, when its command is built, so true does
// not promise a command.
bool ShouldTransferManagedField(ManagedFieldWalkState& state, ScriptingClassPtr walkedClass, ManagedCommandList& list)
{
    state.metaFlags = 0;
    // Any one of static, read-only or not-serialized excludes the field, whatever attributes it
    // carries.
    if (state.fieldFlags & (qv::kFieldAttrStatic | qv::kFieldAttrInitOnly | qv::kFieldAttrNotSerialized))
        return false;
    if (IsGenericDictionaryClass(state.fieldClass))
        return false;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (state.elementKind == qv::kElemClass)
    {
        if (ScriptingClassHasParent(state.fieldClass, &System::MulticastDelegate::s_Type))
            return false;
        // A class holding a field of its own type would recurse at once. Engine objects are exempt
        // because they are transferred as references and their fields are not walked. Longer
        // cycles, such as A holding B holding A, are ended by the depth limit.
        if (state.fieldClass == ScriptingFieldGetParent(state.field) &&
            !(core.engineObject != nullptr && ScriptingClassHasParent(state.fieldClass, core.engineObject)))
            return false;
    }
    // Only classes and collections are cut off, because they can form a cycle; a value type cannot
    // contain itself, and one that contains a class meets the limit at that class.
    if (state.depth > kManagedDepthLimit &&
        (state.elementKind == qv::kElemClass || IsManagedArrayOrList(state.fieldClass)))
    {
        // One warning is enough for a list, since a cycle can reach the limit along many paths.
        if (!list.depthLimitReported)
        {
            ReportManagedDepthLimit(state);
            list.depthLimitReported = true;
        }
        return false;
    }
    if (std::strchr(state.name, '.') != nullptr)
        return false;
    // Public fields pass directly. Others need the attribute on the class being walked or on the
    // field itself, and a missing attribute class in the core table simply never matches.
    if ((state.fieldFlags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic)
        return true;
    if (core.serializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(walkedClass, core.serializePrivateVariables))
        return true;
    return core.serializeField != nullptr && ScriptingFieldHasAttribute(state.field, core.serializeField);
}

// Accepts concrete classes marked serializable whose image is known to the script manager. Core
// library types are refused even when marked, so they are transferred only where a table entry
// names them.
bool IsSerializableManagedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & qv::kTypeAttrSerializable) == 0 ||
        ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == nullptr || image == GetScriptingCorlib())
        return false;
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr && manager->GetAssemblyImageIndex(image) >= 0;
}

ManagedFieldInfo MakeManagedFieldInfo(const ManagedFieldWalkState& state)
{
    ManagedFieldInfo info;
    info.field = state.field;
    info.name = state.name;
    info.className = ScriptingClassGetName(state.fieldClass);
    info.fieldClass = state.fieldClass;
    info.elementKind = state.elementKind;
    info.offset = uint32_t(ScriptingFieldGetOffset(state.field));
    info.metaFlags = state.metaFlags;
    // The element members start out describing the field itself; AddManagedCollectionCommands
    // replaces them with the array or list element's class and kind.
    info.elementClass = state.fieldClass;
    info.elementElementKind = state.elementKind;
    info.isValueType = ScriptingClassIsValueType(state.fieldClass);
    return info;
}

// Appends the command and its span, and carries the span's depth-limit report.
void AppendWithSpan(ManagedCommandList& list, const ManagedTransferCommand& command, const ManagedCommandList& sub)
{
    list.commands.push_back(command);
    for (const ManagedTransferCommand& c : sub.commands)
        list.commands.push_back(c);
    list.depthLimitReported = list.depthLimitReported || sub.depthLimitReported;
}

// Builds the nested class into a separate list first, because the owner's command comes before its
// span yet has to carry the span's length.
void AddManagedNestedClassCommands(const ManagedClassWalk& walk, const ManagedFieldWalkState& state,
                                   ManagedCommandList& list)
{
    if (!IsSerializableManagedClass(state.fieldClass))
        return;
    ManagedCommandList sub;
    // The report flag is passed down and brought back up, so that nested walks do not repeat a
    // warning already given.
    sub.depthLimitReported = list.depthLimitReported;
    ManagedClassWalk nested{state.fieldClass, walk.core, state.depth + 1, walk.key, walk.table};
    BuildManagedCommandListImpl(nested, sub, false, &state);
    // A references-only list leaves out a nested class that contributes nothing. Serialization
    // hooks count as commands, so a class with hooks is kept even when it has no reference fields.
    if (walk.key.referencesOnly && sub.commands.empty())
    {
        list.depthLimitReported = list.depthLimitReported || sub.depthLimitReported;
        return;
    }
    ManagedTransferCommand command;
    command.callback = walk.table->nestedClass;
    command.info = MakeManagedFieldInfo(state);
    // Counts the whole flattened span, deeper levels included. A class with one int and a nested
    // class of two ints has a count of 4: the int, the nested command and its two ints.
    command.subCommandCount = uint32_t(sub.commands.size());
    AppendWithSpan(list, command, sub);
}

// Emits one command for the whole collection. Elements with an array callback in the table need no
// span; elements of a serializable class get the commands of a single element as the span, to be
// run for each of them.
void AddManagedCollectionCommands(const ManagedClassWalk& walk, const ManagedFieldWalkState& state,
                                  ManagedCommandList& list)
{
    ScriptingClassPtr element = ManagedCollectionElementClass(state.fieldClass);
    if (element == nullptr)
        return;
    // Elements sit one level below the collection field, so a list at depth 7 has its element's
    // fields walked at depth 8. The copy keeps the field and parent, so the report still names the
    // collection field.
    ManagedFieldWalkState inner = state;
    inner.elementClass = element;
    inner.depth = state.depth + 1;

    ManagedTransferCommand command;
    command.callback = walk.table->collectionCallback;
    command.info = MakeManagedFieldInfo(state);
    command.info.elementClass = element;
    command.info.elementElementKind = element->elementKind;
    if (const ManagedTransferEntry* entry = FindManagedTransferEntry(*walk.table, element, state.field))
    {
        // The entry's flags are kept even if it has no array callback and the element goes on to
        // be handled as a nested class.
        command.info.metaFlags |= entry->metaFlags;
        if (entry->transferArray != nullptr)
        {
            if (walk.key.referencesOnly && !entry->holdsReferences)
                return;
            command.elementCallback = entry->transferArray;
            list.commands.push_back(command);
            return;
        }
    }
    // Without a table entry, only value types and classes can be walked. An array of arrays ends
    // here and produces no command.
    if (element->elementKind != qv::kElemValueType && element->elementKind != qv::kElemClass)
        return;
    if (!IsSerializableManagedClass(element))
        return;
    ManagedCommandList sub;
    sub.depthLimitReported = list.depthLimitReported;
    ManagedClassWalk nested{element, walk.core, inner.depth, walk.key, walk.table};
    BuildManagedCommandListImpl(nested, sub, false, &inner);
    if (walk.key.referencesOnly && sub.commands.empty())
    {
        list.depthLimitReported = list.depthLimitReported || sub.depthLimitReported;
        return;
    }
    command.elementCallback = walk.table->nestedClassArray;
    command.subCommandCount = uint32_t(sub.commands.size());
    command.elementClassName = ScriptingClassGetName(element);
    AppendWithSpan(list, command, sub);
}

void AddManagedFieldCommands(const ManagedClassWalk& walk, const ManagedFieldWalkState& state, ManagedCommandList& list)
{
    // Collections are handled before the table lookup, so an entry for an array or list class
    // itself would not be consulted.
    if (IsManagedArrayOrList(state.fieldClass))
    {
        AddManagedCollectionCommands(walk, state, list);
        return;
    }
    ManagedFieldInfo info = MakeManagedFieldInfo(state);
    if (const ManagedTransferEntry* entry = FindManagedTransferEntry(*walk.table, state.fieldClass, state.field))
    {
        info.metaFlags |= entry->metaFlags;
        // A class with its own transfer is never walked field by field. In a references-only list
        // it is left out unless its entry holds references.
        if (entry->transfer != nullptr)
        {
            if (!walk.key.referencesOnly || entry->holdsReferences)
            {
                ManagedTransferCommand command;
                command.callback = entry->transfer;
                command.info = info;
                list.commands.push_back(command);
            }
            return;
        }
    }
    // The remaining kinds are walked as nested classes. A generic instance qualifies only if it
    // has the name of the exposed-reference class; the comparison is by name because each
    // construction is a class of its own. Other generic instances get no command.
    if (state.elementKind == qv::kElemValueType || state.elementKind == qv::kElemClass)
        AddManagedNestedClassCommands(walk, state, list);
    else if (state.elementKind == qv::kElemGenericInst && walk.core->exposedReference != nullptr &&
             std::strcmp(ScriptingClassGetName(state.fieldClass), ScriptingClassGetName(walk.core->exposedReference)) ==
                 0)
        AddManagedNestedClassCommands(walk, state, list);
}

void AddSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr klass,
                                     ManagedCommandList& list, const ManagedTransferCommandTable& table,
                                     bool afterDeserialize)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.iSerializationCallbackReceiver == nullptr || interfaceMethod.IsNull() ||
        !ScriptingClassIsSubclassOf(klass, core.iSerializationCallbackReceiver))
        return;
    // Resolved on the class: the implementation an interface call on an instance would run.
    const qv::MethodInfo* implementation = qv::FindVirtualMethod(klass, interfaceMethod.method);
    if (implementation == nullptr)
        return;
    // Only one of the two flags is set, which lets the table's single hook callback tell the two
    // moments apart.
    ManagedTransferCommand command;
    command.callback = table.callbackHook;
    command.hookMethod = ScriptingMethodPtr(implementation);
    command.afterDeserialize = afterDeserialize ? 1 : 0;
    command.beforeSerialize = afterDeserialize ? 0 : 1;
    list.commands.push_back(command);
}

// Emits the before hook, the base class's fields, the class's own fields and finally the after
// hook. For B derived from A the list reads before, fields of A, fields of B, after. Both hooks go
// into each list, whatever its slot.
void BuildManagedCommandListImpl(const ManagedClassWalk& walk, ManagedCommandList& list, bool isBaseWalk,
                                 const ManagedFieldWalkState* parentField)
{
    // Base walks add no hooks: the outermost class has already resolved the implementation, and
    // adding it again would run it twice for one object.
    if (!isBaseWalk)
        AddSerializationCallbackCommand(walk.core->onBeforeSerialize, walk.klass, list, *walk.table, false);
    ScriptingClassPtr base = ScriptingClassGetParent(walk.klass);
    // The climb stops at engine and runtime base types, whose fields are not script data, and at a
    // dictionary base, so a class derived from a dictionary contributes only its own fields.
    if (base != nullptr && base != walk.core->gameBehaviour && base != walk.core->scriptableObject &&
        base != walk.core->engineObject && !IsGenericDictionaryClass(base) && base != &System::Object::s_Type &&
        base != &qv::g_ValueTypeType)
    {
        // Base fields belong to the same object, so the depth does not increase.
        ManagedClassWalk baseWalk{base, walk.core, walk.depth, walk.key, walk.table};
        BuildManagedCommandListImpl(baseWalk, list, true, nullptr);
    }
    ScriptingList<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(walk.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ManagedFieldWalkState state;
        state.field = field;
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        state.fieldClass = GetScriptingClassFromType(type);
        // A field whose type cannot be resolved to a class is skipped without a message.
        if (state.fieldClass == nullptr)
            continue;
        state.elementKind = uint32_t(ScriptingTypeGetKind(type));
        state.fieldFlags = ScriptingFieldGetFlags(field);
        state.name = ScriptingFieldGetName(field);
        state.key = walk.key;
        state.depth = walk.depth;
        state.parent = parentField;
        if (ShouldTransferManagedField(state, walk.klass, list))
            AddManagedFieldCommands(walk, state, list);
    }
    if (!isBaseWalk)
        AddSerializationCallbackCommand(walk.core->onAfterDeserialize, walk.klass, list, *walk.table, true);
}

// Takes a void pointer because the class's cache record stores the lists untyped and frees them
// through this function.
void ReleaseManagedCommandListCache(void* lists)
{
    TARVO_DELETE(static_cast<ManagedCommandListCache*>(lists), kMemManaged);
}

// Builds the lists for all cached keys at once, so that they can be published with a single
// pointer. A key outside the table, such as the swapped reader's, has its list built anew for each
// transfer.
ManagedCommandListCache* CreateManagedCommandListCache(ScriptingClassPtr klass)
{
    auto* cache = TARVO_NEW(ManagedCommandListCache, kMemManaged)();
    static const ManagedCommandKey kCachedKeys[] = {
        {kManagedSlotStreamReader, 0}, {kManagedSlotWriter, 0},          {kManagedSlotTypeTree, 0},
        {kManagedSlotRemapper, 1},     {kManagedSlotVersionTolerant, 0},
    };
    bool reported = false;
    for (const ManagedCommandKey& key : kCachedKeys)
    {
        ManagedCommandList& list = cache->lists[cache->count];
        cache->keys[cache->count] = key;
        ++cache->count;
        // Carrying the flag from list to list limits a class to one depth warning for all of its
        // keys.
        list.depthLimitReported = reported;
        BuildManagedCommandList(klass, key, list);
        reported = list.depthLimitReported;
    }
    return cache;
}
} // namespace

// -------------------------------------------------------------------------------------------------
// Tables

void SetManagedTransferCommandTable(int slot, ManagedTransferCommandTable* table)
{
    NoteSeamInstalled("SetManagedTransferCommandTable", table != nullptr);
    if (slot >= 0 && slot < kManagedSlotCount)
        g_ManagedTables[slot] = table;
}

const ManagedTransferCommandTable* GetManagedTransferCommandTable(int slot)
{
    return slot >= 0 && slot < kManagedSlotCount ? g_ManagedTables[slot] : nullptr;
}

// Looks for an exact class match first, so an engine class with its own entry takes precedence
// over the shared object reference entry used for other classes derived from the engine object.
// Among duplicate entries the lowest index wins.
const ManagedTransferEntry* FindManagedTransferEntry(const ManagedTransferCommandTable& table, ScriptingClassPtr klass,
                                                     ScriptingFieldPtr field)
{
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingClassPtr underlying = GetScriptingClassFromType(ScriptingClassGetEnumBaseType(klass));
        // Enums with these underlying kinds are reported and get no entry, even if the table has
        // one for the underlying type itself.
        if (underlying == nullptr || underlying->elementKind == qv::kElemI8 || underlying->elementKind == qv::kElemU8)
        {
            ScriptingClassPtr declaring = field ? ScriptingFieldGetParent(field) : nullptr;
            ErrorFormat("Unsupported enum type '%s' used for field '%s' in class '%s'", qv::FullNameOf(klass).c_str(),
                        field ? ScriptingFieldGetName(field) : "", declaring ? ScriptingClassGetName(declaring) : "");
            return nullptr;
        }
        klass = underlying;
    }
    // From here an enum is treated as its underlying type, so an enum over int uses the entry for
    // int.
    for (int i = 0; i < table.entryCount; ++i)
        if (table.entries[i].klass == klass)
            return &table.entries[i];
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass->elementKind == qv::kElemClass && core.engineObject != nullptr &&
        ScriptingClassHasParent(klass, core.engineObject))
        return &table.objectReference;
    return nullptr;
}

// -------------------------------------------------------------------------------------------------
// Lists and the class cache

void BuildManagedCommandList(ScriptingClassPtr klass, ManagedCommandKey key, ManagedCommandList& list)
{
    // Without a table or class the list is left as it was, which means empty for a new one.
    const ManagedTransferCommandTable* table = GetManagedTransferCommandTable(key.slot);
    if (table == nullptr || klass == nullptr)
        return;
    ManagedClassWalk walk{klass, &GetCoreScriptingClasses(), 0, key, table};
    BuildManagedCommandListImpl(walk, list, false, nullptr);
}

// Several threads may build the cache at the same time; one publishes and the others discard
// theirs. No lock is held while building, and the cost of a lost race is only the wasted work. The
// returned list belongs to the record and must not be used after the record releases its lists.
const ManagedCommandList* GetCachedManagedCommandList(GameScriptCache* record, ManagedCommandKey key)
{
    if (record == nullptr)
        return nullptr;
    // The acquire load makes the lists' contents visible along with the pointer another thread
    // published.
    auto* cache = static_cast<ManagedCommandListCache*>(record->commandLists.load(std::memory_order_acquire));
    if (cache == nullptr)
    {
        ManagedCommandListCache* built = CreateManagedCommandListCache(record->klass);
        if (record->PublishCommandLists(built))
            cache = built;
        else
        {
            g_ManagedCacheRaceLosses.fetch_add(1, std::memory_order_relaxed);
            ReleaseManagedCommandListCache(built);
            // Publishing failed because a cache was already there, so this load finds the
            // winner's.
            cache = static_cast<ManagedCommandListCache*>(record->commandLists.load(std::memory_order_acquire));
        }
    }
    for (int i = 0; i < cache->count; ++i)
        if (cache->keys[i].slot == key.slot && cache->keys[i].referencesOnly == key.referencesOnly)
            return &cache->lists[i];
    return nullptr;
}

uint64_t GetManagedCommandCacheRaceLosses()
{
    return g_ManagedCacheRaceLosses.load(std::memory_order_relaxed);
}

// Must run before a record with published lists is released, since the record itself does not know
// their type.
void InstallManagedCommandListRelease()
{
    SetScriptCommandListRelease(&ReleaseManagedCommandListCache);
}

void RunManagedCommands(const ManagedTransferCommand* begin, const ManagedTransferCommand* end,
                        ManagedTransferState& state)
{
    state.current = begin;
    state.end = end;
    while (state.current != end)
    {
        const ManagedTransferCommand& command = *state.current;
        // Advanced before the call, so a callback finds its span at state.current. For a nested
        // command at index 4 with 3 sub-commands, current is 5 during the call and the callback
        // moves it to 8. If it stayed at 5, the nested fields would be run against the outer
        // object.
        ++state.current;
        command.callback(command, state);
    }
}

void RunManagedTransfer(void* transfer, ManagedCommandKey key, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                        GameScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr || GetManagedTransferCommandTable(key.slot) == nullptr)
        return;
    const ManagedCommandList* list = GetCachedManagedCommandList(cache, key);
    // Declared at function level because the commands run out of it when there is no cached list.
    ManagedCommandList temporary;
    if (list == nullptr)
    {
        BuildManagedCommandList(klass, key, temporary);
        list = &temporary;
    }
    ManagedTransferState state;
    state.isObject = true;
    state.base = instance;
    state.klass = klass;
    state.valueOffset = -1;
    state.transfer = transfer;
    RunManagedCommands(list->commands.begin(), list->commands.end(), state);
}

// -------------------------------------------------------------------------------------------------
// Objects and collections

ScriptingObjectPtr CreateManagedObjectConstructed(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = CreateScriptingObject(klass);
    if (object != nullptr)
        RunDefaultConstructorLogged(object);
    return object;
}

// When store is false, a newly created object is known only to the returned state, and the caller
// has to write it into the field. The klass stays null when there is no object.
ManagedTransferState GetOrCreateManagedFieldObject(const ManagedFieldInfo& info, const ManagedTransferState& owner,
                                                   bool store)
{
    ManagedTransferState result;
    result.transfer = owner.transfer;
    if (owner.base == nullptr)
        return result;
    char* slot = ManagedFieldAddress(owner, info);
    ScriptingObjectPtr object;
    std::memcpy(&object, slot, sizeof object);
    if (object == nullptr)
    {
        object = CreateManagedObjectConstructed(info.fieldClass);
        if (object != nullptr && store)
            std::memcpy(slot, &object, sizeof object);
    }
    result.base = object;
    result.klass = object != nullptr ? info.fieldClass : nullptr;
    return result;
}

// Value types stay inside their owner's memory and are addressed by offset, while reference types
// get an object of their own. With no owner object, a value type gets a temporary instance and a
// reference type gets a state without a base.
ManagedTransferState PrepareManagedNestedObject(const ManagedFieldInfo& info, const ManagedTransferState& owner,
                                                dynamic_array<uint8_t>& scratch)
{
    ManagedTransferState nested;
    nested.transfer = owner.transfer;
    nested.scratch = owner.scratch;
    if (owner.base != nullptr && info.isValueType)
    {
        nested.isObject = false;
        nested.base = owner.base;
        nested.klass = info.fieldClass;
        // Field offsets include the 16-byte header, which an inline value does not have. A struct
        // at offset 24 of an object gets valueOffset 24; a struct inside it at offset 20, so 4
        // bytes in, gets 20 + 24 - 16 = 28. ManagedFieldAddress removes the header in the same
        // way.
        nested.valueOffset = int32_t(info.offset) + (owner.isObject ? 0 : owner.valueOffset - 16);
        return nested;
    }
    if (owner.base != nullptr)
        nested = GetOrCreateManagedFieldObject(info, owner, true);
    else if (info.isValueType)
    {
        nested.base = CreateScriptingObject(info.fieldClass);
        nested.klass = info.fieldClass;
    }
    // Set again because the state returned for the field object replaced the whole of nested,
    // including this flag. Without it, hooks could run on objects below a scratch block.
    nested.scratch = owner.scratch;
    if (nested.base == nullptr && owner.base != nullptr)
    {
        // The object cannot be created: the nested commands read into a scratch block so that the
        // stream stays in step, and nothing is kept.
        scratch.resize_initialized(size_t(ScriptingClassGetInstanceSize(info.fieldClass)) + 16, 0, true);
        nested.base = reinterpret_cast<ScriptingObjectPtr>(scratch.data());
        nested.klass = info.fieldClass;
        nested.isObject = true;
        nested.scratch = true;
    }
    return nested;
}

ManagedTransferState PrepareManagedArrayElement(ScriptingArrayPtr array, int32_t index, ScriptingClassPtr elementClass,
                                                const ManagedTransferState& owner, dynamic_array<uint8_t>& scratch)
{
    ManagedTransferState element;
    element.transfer = owner.transfer;
    element.scratch = owner.scratch;
    element.klass = elementClass;
    if (ScriptingClassIsValueType(elementClass))
    {
        element.isObject = false;
        element.base = reinterpret_cast<ScriptingObjectPtr>(array);
        // Element data starts 32 bytes into the array. Element 3 of a 12-byte struct gets 32 + 36
        // = 68, and its field at offset 20 is then found at 68 + 20 - 16 = 72.
        element.valueOffset = 32 + index * ScriptingClassGetArrayElementSize(elementClass);
        return element;
    }
    ScriptingObjectPtr object = GetScriptingArrayElementRef(array, index);
    if (object == nullptr)
    {
        object = CreateManagedObjectConstructed(elementClass);
        // Stored in the array at once, so the new element is kept and a later pass finds it there.
        if (object != nullptr)
            SetScriptingArrayElementRef(array, index, object);
    }
    if (object == nullptr)
    {
        // The block starts zeroed, so reference fields in it read as null. It replaces the missing
        // element for this pass only, and the array slot remains null.
        scratch.resize_initialized(size_t(ScriptingClassGetInstanceSize(elementClass)) + 16, 0, true);
        object = reinterpret_cast<ScriptingObjectPtr>(scratch.data());
        element.scratch = true;
    }
    element.base = object;
    return element;
}

bool IsManagedArrayOrList(ScriptingClassPtr klass)
{
    return klass != nullptr && (klass->elementKind == qv::kElemSZArray || IsGenericListClass(klass));
}

ScriptingClassPtr ManagedCollectionElementClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->elementKind == qv::kElemSZArray)
        return klass->element;
    if (IsGenericListClass(klass))
    {
        // The generic arguments are read only after the class has been described.
        qv::EnsureDescribed(klass);
        return klass->genericArgs.size() == 1 ? klass->genericArgs[0] : nullptr;
    }
    return nullptr;
}

// Finds where the item array reference lives: in the field itself for an array, or in the list
// object's _items for a list. With no owner object or no list object the slot stays null, which
// Get reports as count -1 and StoreBack ignores.
ManagedCollectionAdapter::ManagedCollectionAdapter(const ManagedFieldInfo& info, const ManagedTransferState& owner)
{
    m_ElementClass = ManagedCollectionElementClass(info.fieldClass);
    if (owner.base == nullptr)
        return;
    if (info.fieldClass->elementKind == qv::kElemSZArray)
    {
        m_ArraySlot = ManagedFieldAddress(owner, info);
        return;
    }
    m_IsList = true;
    // A null list field gets a new list that is not stored yet; StoreBack puts it into the field
    // together with its items.
    ManagedTransferState list = GetOrCreateManagedFieldObject(info, owner, false);
    m_List = list.base;
    m_ListSlot = ManagedFieldAddress(owner, info);
    if (m_List == nullptr)
        return;
    const qv::FieldInfo* items = info.fieldClass->FindField("_items");
    if (items != nullptr)
        m_ArraySlot = reinterpret_cast<char*>(m_List) + items->offset;
}

ManagedArrayHolder ManagedCollectionAdapter::Get() const
{
    ManagedArrayHolder holder;
    if (m_ArraySlot == nullptr)
        return holder;
    std::memcpy(&holder.array, m_ArraySlot, sizeof holder.array);
    if (holder.array == nullptr)
        return holder;
    if (m_IsList)
    {
        // A list's array may be longer than its contents, so the count is read from the list
        // object. It is limited to the array's real length: a count of 10 over 8 slots becomes 8,
        // and a negative one also becomes 8.
        std::memcpy(&holder.count, reinterpret_cast<char*>(m_List) + 24, 4);
        const int32_t length = GetScriptingArrayLength(holder.array);
        if (holder.count < 0 || holder.count > length)
            holder.count = length;
    }
    else
        holder.count = GetScriptingArrayLength(holder.array);
    return holder;
}

// Replaces the array reference. For a list it also writes the count and puts the list into its
// field, which matters when the constructor had to create it. The holder's count must fit its
// array, as it is not checked here.
void ManagedCollectionAdapter::StoreBack(const ManagedArrayHolder& holder)
{
    if (m_ArraySlot == nullptr)
        return;
    std::memcpy(m_ArraySlot, &holder.array, sizeof holder.array);
    if (m_IsList)
    {
        std::memcpy(reinterpret_cast<char*>(m_List) + 24, &holder.count, 4);
        std::memcpy(m_ListSlot, &m_List, sizeof m_List);
    }
}

void InvokeManagedHook(const ManagedTransferCommand& command, const ManagedTransferState& state)
{
    // A scratch block is not a real object and an inline value has no object header of its own, so
    // neither can be the target of a method call.
    if (state.scratch || !state.isObject || state.base == nullptr || command.hookMethod.IsNull())
        return;
    ScriptingInvocation invocation(state.base, command.hookMethod);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
