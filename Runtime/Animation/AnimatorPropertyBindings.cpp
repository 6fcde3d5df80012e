/*
 * Turns a curve's hashed path and attribute into a BoundProperty that can be read and written
 * repeatedly without another lookup. GenerateGenericBinding makes the hashes, BindFloatProperty
 * and BindObjectProperty resolve them on a game object, and the read and write functions then
 * branch on the bound kind. Field lookups go through tables held in two file-wide arrays, which
 * are filled on first use without locking and emptied by ReleasePropertyFieldTables. Table entries
 * and bindings must hash the same dotted path in the same way, or nothing matches.
 */
#include "Runtime/Animation/AnimatorPropertyBindings.h"

#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Kinetra/HumanTraits.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Modules/AnimationBinding.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/TypeTree.h"

#include <algorithm>
#include <cstring>

namespace
{
// Set in a type-tree byte offset when the field lives in a script's managed instance and not in
// the native object: 0x80000010 means byte 16 of the instance.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
constexpr uint32_t kActiveHash = ComputeCRC32Constant("m_IsActive");
// A curve value counts as true outside -0.001..0.001, so a small residue around zero still gives
// false.
constexpr float kBoolThreshold = 0.001f;

// Pairs a managed class with its table. The table is an allocation of its own, so the array may
// move these pairs as it grows while table pointers already handed out stay valid.
struct ScriptFieldTable
{
    ScriptingClassPtr klass;
    PropertyFieldTable* table;
};

// Native tables by runtime type index; script tables by managed class.
dynamic_array<PropertyFieldTable*>* g_NativeTables = nullptr;
dynamic_array<ScriptFieldTable>* g_ScriptTables = nullptr;

// Hashes paths, attributes and table entries alike; changing it for one of them alone would stop
// lookups from matching. It must also agree with the compile-time hash behind kActiveHash.
uint32_t HashOf(const char* text)
{
    return ComputeCRC32(text, strlen(text));
}

int32_t FieldKind(const TypeTreeIterator& node)
{
    // Tested before the type, so the flag vetoes even a float or bool field.
    if ((node->m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return kBindNone;
    const char* type = node.Type();
    if (strcmp(type, "float") == 0)
        return kBindFloat;
    // A UInt8 without the bool flag is a number: thresholding a curve into it would reduce it to 0
    // or 1.
    if (strcmp(type, "bool") == 0 || (strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kBoolMetaFlag) != 0))
        return kBindBool;
    return kBindNone;
}

// The engine class a script's top-level field of that name holds (not an array), when it is one an
// object curve may set: not a script behaviour, not the root class.
const TypeRecord* ObjectFieldClass(ScriptingClassPtr klass, const char* name, uint32_t& offset)
{
    const ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetFieldFromName(klass, name) : nullptr;
    const ScriptingTypePtr type = field != nullptr ? ScriptingFieldGetType(field) : nullptr;
    // For an array the element class differs from the type itself, which is how arrays are turned
    // away.
    if (type == nullptr || ScriptingTypeGetClassOrElementClass(type) != type)
        return nullptr;
    const TypeRecord* native = FindNativeTypeForClassCached(GetScriptingClassFromType(type));
    if (native == nullptr || native == TypeOf<GameBehaviour>() || native == TypeOf<Object>())
        return nullptr;
    // Written only on success; the null returns above leave the caller's offset as it was.
    offset = uint32_t(ScriptingFieldGetOffset(field));
    return native;
}

// Walks the tree depth first, naming each node by its dotted path below the root, and keeps the
// animatable fields on the native (or, for scripts, the managed) side; a script's table also holds
// its top-level engine-object fields. `klass` is the script's class (null for native tables).
PropertyFieldTable* BuildFieldTable(Object& object, bool managed, ScriptingClassPtr klass = nullptr)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, 0);
    dynamic_array<PropertyFieldEntry> entries(kMemTempAlloc);
    dynamic_array<core::string> paths(kMemTempAlloc);
    // Starts at 1 to step over the root, whose name is not part of a path.
    for (size_t i = 1; i < tree.m_Nodes.size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const size_t level = node->m_Level;
        // A node more than one level below the last recorded path has no parent path to extend.
        // With one path recorded, level 2 is accepted and level 3 is skipped.
        if (level == 0 || level > paths.size() + 1)
            continue;
        // Cutting the list to this level forgets deeper paths of the previous branch. Nodes a
        // (level 1), x (2), b (1), y (2) give "a", "a.x", "b", "b.y": at b the list shrinks to one
        // element, so y extends b and not a.
        paths.resize_initialized(level);
        paths[level - 1] = level == 1 ? core::string(node.Name()) : paths[level - 2] + "." + node.Name();
        const int32_t kind = FieldKind(node);
        const int32_t offset = node.ByteOffset();
        uint32_t fieldOffset = 0;
        // Only fields that are neither float nor bool get here. Their offset comes from the
        // scripting backend, so the tests on the type tree's offset below do not apply to them.
        if (managed && level == 1 && kind == kBindNone)
            if (const TypeRecord* held = ObjectFieldClass(klass, node.Name(), fieldOffset))
            {
                entries.push_back(PropertyFieldEntry{HashOf(paths[0].c_str()), fieldOffset, kBindObjectField, held});
                continue;
            }
        // The -1 test has to come before the managed-bit test: as an unsigned number -1 has its
        // top bit set and would pass for a managed offset.
        if (kind == kBindNone || offset == -1)
            continue;
        const uint32_t raw = static_cast<uint32_t>(offset);
        // A table keeps one side only, because BindThroughTable adds the offset to a single base:
        // the native object or the script's instance.
        if (((raw & kManagedOffsetBit) != 0) != managed)
            continue;
        entries.push_back(
            PropertyFieldEntry{HashOf(paths[level - 1].c_str()), raw & ~kManagedOffsetBit, kind, nullptr});
    }
    // Find searches by halving, so the entries must be in hash order.
    std::sort(entries.begin(), entries.end(),
              [](const PropertyFieldEntry& a, const PropertyFieldEntry& b) { return a.hash < b.hash; });
    // Header and entries share one block, so one free releases both. The arrays above use
    // temporary memory and end with this function, while the block stays until
    // ReleasePropertyFieldTables.
    void* block =
        TARVO_MALLOC_ALIGNED(kMemAnimation, sizeof(PropertyFieldTable) + entries.size() * sizeof(PropertyFieldEntry),
                             alignof(PropertyFieldTable));
    PropertyFieldTable* table =
        new (block) PropertyFieldTable{object.GetTypeRecord(), static_cast<uint32_t>(entries.size())};
    std::copy(entries.begin(), entries.end(), reinterpret_cast<PropertyFieldEntry*>(table + 1));
    return table;
}

// Finds the class by a linear scan and builds its table on the first miss, with this behaviour as
// the sample. An empty table is cached too, so a script without animatable fields is walked once
// and not at each bind.
const PropertyFieldTable* ScriptFieldTableFor(GameBehaviour& behaviour)
{
    const ScriptingClassPtr klass = behaviour.GetClass();
    if (klass == nullptr)
        return nullptr;
    if (g_ScriptTables == nullptr)
        g_ScriptTables = TARVO_NEW(dynamic_array<ScriptFieldTable>, kMemAnimation)(kMemAnimation);
    for (const ScriptFieldTable& entry : *g_ScriptTables)
        if (entry.klass == klass)
            return entry.table;
    PropertyFieldTable* table = BuildFieldTable(behaviour, true, klass);
    g_ScriptTables->push_back(ScriptFieldTable{klass, table});
    return table;
}

// The behaviour running the binding's script, else the first component of the binding's class.
Component* FindTarget(const GenericBinding& binding, GameObject& go, const TypeRecord* type)
{
    // Bindings of different scripts share this one type, so only the script's instance ID tells
    // them apart. If the object carries the same script twice, the one at the lower component
    // index is bound.
    if (type == TypeOf<GameBehaviour>())
    {
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
        {
            Component& c = go.GetComponentAtIndex(i);
            if (c.IsDerivedFrom(type) &&
                static_cast<GameBehaviour&>(c).GetScriptInstanceID() == binding.script.GetInstanceID())
                return &c;
        }
        return nullptr;
    }
    return go.QueryComponentByType(type);
}

// A float curve takes float and bool fields, an object curve object fields.
const void* BindThroughTable(const PropertyFieldTable* table, void* base, uint32_t attribute, Object& target,
                             bool objectCurve, BoundProperty& out)
{
    // Null covers a missing table, an unknown hash, a missing base and a curve of the wrong sort
    // for the field. `out` is filled only past this test, so a failed bind leaves it unbound.
    const PropertyFieldEntry* entry = table != nullptr ? table->Find(attribute) : nullptr;
    if (entry == nullptr || base == nullptr || (entry->kind == kBindObjectField) != objectCurve)
        return nullptr;
    out.data = static_cast<char*>(base) + entry->offset;
    out.kind = entry->kind;
    out.target = &target;
    // The ID is kept beside the pointer so that Writable can later tell whether the target still
    // exists.
    out.targetID = target.GetInstanceID();
    out.referencedType = entry->referencedType;
    if (objectCurve)
        return entry->referencedType;
    return entry->kind == kBindBool ? static_cast<const void*>(TypeOf<bool>()) : TypeOf<float>();
}

// The custom binding's target and property (step one of both binds).
const void* BindCustom(const GenericBinding& binding, GameObject& go, const TypeRecord* type, bool objectCurve,
                       BoundProperty& out)
{
    IAnimationBinding* custom = GetAnimationBinding(binding.customType);
    Component* target = FindTarget(binding, go, type);
    int index = 0;
    // BindValue is asked only when both the binding and a component were found. It answers twice:
    // the value type as its result, and in `index` the number its later get and set calls are
    // given.
    const void* valueType = custom != nullptr && target != nullptr
                                ? custom->BindValue(target, binding.attribute, objectCurve, index)
                                : nullptr;
    if (valueType == nullptr)
        return nullptr;
    // The index travels in the `data` pointer: index 3 is stored as address 3, which must not be
    // dereferenced, and CustomIndex turns it back. The custom type becomes the kind, which sends
    // ReadFloat and WriteFloats to their default branch.
    out = BoundProperty{reinterpret_cast<void*>(static_cast<intptr_t>(index)), binding.customType, custom, target,
                        target->GetInstanceID()};
    return valueType;
}

// The script field table binding of a behaviour with a managed instance.
const void* BindScriptField(const GenericBinding& binding, Component& target, bool objectCurve, BoundProperty& out)
{
    const void* instance = nullptr;
    int32_t size = 0;
    // Offsets in a script table count from the managed instance, so without one there is no base
    // to bind to.
    if (!target.GetInstanceDataRange(&instance, &size))
        return nullptr;
    return BindThroughTable(ScriptFieldTableFor(static_cast<GameBehaviour&>(target)), const_cast<void*>(instance),
                            binding.attribute, target, objectCurve, out);
}

int CustomIndex(const BoundProperty& b)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(b.data));
}

// Coalesces change notifications: a run of changes on one target is told once, with
// OnAfterLoad(16), when the run ends.
class ChangeNotifier
{
  public:
    ~ChangeNotifier()
    {
        if (m_Pending != nullptr)
            m_Pending->OnAfterLoad(16);
    }
    // Only neighbouring changes are merged. Targets A, A, B, A give three notifications: A when B
    // arrives, B when A returns, and the last A from the destructor. Bindings sorted by target
    // therefore notify least.
    void Changed(Object* target)
    {
        if (m_Pending != nullptr && m_Pending != target)
            m_Pending->OnAfterLoad(16);
        m_Pending = target;
    }

  private:
    Object* m_Pending = nullptr;
};

// Bound, and the target still lives under its ID (a destroyed component is never written).
bool Writable(const BoundProperty& b)
{
    // The stored pointer is compared and not followed, so the test also works once the target is
    // destroyed.
    return b.kind != kBindNone && InstanceIDToObjectNoLoad(b.targetID) == b.target;
}
} // namespace

// Binary search that relies on the order made by BuildFieldTable. Among hashes 10, 30, 50 a search
// for 40 stops at 50, which is not equal, so the answer is null; a search for 60 stops at the end,
// which must be tested before reading the entry.
const PropertyFieldEntry* PropertyFieldTable::Find(uint32_t hash) const
{
    const PropertyFieldEntry* first = Entries();
    const PropertyFieldEntry* last = first + count;
    const PropertyFieldEntry* it =
        std::lower_bound(first, last, hash, [](const PropertyFieldEntry& e, uint32_t h) { return e.hash < h; });
    return it != last && it->hash == hash ? it : nullptr;
}

const PropertyFieldTable* GetNativePropertyFieldTable(Object& object)
{
    const uint32_t index = object.GetTypeRecord()->GetRuntimeTypeIndex();
    if (g_NativeTables == nullptr)
        g_NativeTables = TARVO_NEW(dynamic_array<PropertyFieldTable*>, kMemAnimation)(kMemAnimation);
    // Grows to fit the index and fills the gap with null, which marks a class whose table is not
    // built yet: index 12 in an array of 5 resizes it to 13.
    if (index >= g_NativeTables->size())
        g_NativeTables->resize_initialized(index + 1, nullptr);
    // A reference into the array, so that the new table lands in its slot. Building a table must
    // not resize g_NativeTables, or the reference would dangle.
    PropertyFieldTable*& table = (*g_NativeTables)[index];
    if (table == nullptr)
        table = BuildFieldTable(object, false);
    return table;
}

// Invalidates each table pointer handed out before. Existing BoundProperty values keep working,
// since they copy the address, kind and class out of an entry and hold no pointer to it.
void ReleasePropertyFieldTables()
{
    if (g_NativeTables != nullptr)
        for (PropertyFieldTable* table : *g_NativeTables)
            if (table != nullptr)
                TARVO_FREE(kMemAnimation, table);
    if (g_ScriptTables != nullptr)
        for (ScriptFieldTable& entry : *g_ScriptTables)
            TARVO_FREE(kMemAnimation, entry.table);
    TARVO_DELETE(g_NativeTables, kMemAnimation);
    TARVO_DELETE(g_ScriptTables, kMemAnimation);
    // Back to null, so a later request creates the arrays anew.
    g_NativeTables = nullptr;
    g_ScriptTables = nullptr;
}

// Starts from plain hashes and then lets a more specific owner replace the attribute: humanoid
// curves first, then the registered bindings. When nobody claims it, the hash stays and is looked
// up at bind time in a field table.
GenericBinding GenerateGenericBinding(const char* path, const TypeRecord* type, int32_t scriptInstanceID,
                                      const char* attribute, bool isObjectReference)
{
    GenericBinding binding;
    binding.path = HashOf(path);
    binding.attribute = HashOf(attribute);
    binding.script.SetInstanceID(scriptInstanceID);
    // A null type gives ID -1 and a binding that holds hashes only, as both the early return and
    // the loop condition below pass over the claims.
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.isPPtrCurve = isObjectReference ? 1 : 0;
    if (!isObjectReference)
    {
        if (type == TypeOf<Animator>())
        {
            // The lookup takes the hash, and on a match the attribute stops being a hash and
            // becomes the curve's number. Only the exact Animator type qualifies, not a class
            // derived from it.
            const int32_t curve = kinetra::FindHumanCurveById(binding.attribute);
            if (curve != -1)
            {
                binding.attribute = static_cast<uint32_t>(curve);
                binding.customType = kHumanCurveBindingKind;
                return binding;
            }
        }
        if (type == nullptr)
            return binding;
    }
    // Kinds are asked in ascending order and the first to accept wins, so the order of
    // registration decides between two bindings that both know the attribute.
    for (int kind = 0; kind < kAnimationBindingKindCount && type != nullptr; ++kind)
    {
        IAnimationBinding* custom = GetAnimationBinding(kind);
        const TypeRecord* bound = GetAnimationBindingType(kind);
        uint32_t generated = 0;
        if (custom != nullptr && bound != nullptr && type->IsDerivedFrom(bound) &&
            custom->GenerateBinding(attribute, isObjectReference, generated))
        {
            binding.attribute = generated;
            binding.customType = static_cast<uint8_t>(kind);
            break;
        }
    }
    return binding;
}

// Both tests are needed: the kind says what the attribute means, and the type ties it to the
// Animator.
bool IsHumanCurveBinding(const GenericBinding& binding)
{
    return binding.typeID == TypeOf<Animator>()->persistentTypeID && binding.customType == kHumanCurveBindingKind;
}

const void* BindFloatProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out)
{
    // Reset first, so that each early return leaves `out` unbound even when the caller reuses it.
    out = BoundProperty();
    GameObject* go = transform.GetGameObjectPtr();
    const TypeRecord* type = FindTypeByPersistentClassID(binding.typeID);
    if (go == nullptr || type == nullptr)
        return nullptr;
    // Humanoid curves also carry a nonzero custom type but are kept off this path; they end at the
    // Animator case below.
    if (binding.customType != 0 && !IsHumanCurveBinding(binding))
        return BindCustom(binding, *go, type, false, out);
    if (type == TypeOf<GameObject>())
    {
        // The Animator's own game object (path hash 0) is never deactivated by its animation.
        if (binding.attribute != kActiveHash || binding.path == 0)
            return nullptr;
        out = BoundProperty{nullptr, kBindActive, nullptr, go, go->GetInstanceID()};
        return TypeOf<bool>();
    }
    // Answers a type but leaves `out` unbound: the curve counts as a float, while WriteFloats
    // skips it and ReadFloat gives 0.
    if (type->IsDerivedFrom(TypeOf<Animator>()))
        return TypeOf<float>();
    Component* target = FindTarget(binding, *go, type);
    if (target == nullptr)
        return nullptr;
    if (type == TypeOf<GameBehaviour>())
        return BindScriptField(binding, *target, false, out);
    return BindThroughTable(GetNativePropertyFieldTable(*target), target, binding.attribute, *target, false, out);
}

const void* BindObjectProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out)
{
    out = BoundProperty();
    GameObject* go = transform.GetGameObjectPtr();
    const TypeRecord* type = FindTypeByPersistentClassID(binding.typeID);
    if (go == nullptr || type == nullptr)
        return nullptr;
    if (binding.customType != 0)
        return BindCustom(binding, *go, type, true, out);
    // Native tables hold no object fields, since BuildFieldTable adds those for scripts only. A
    // native component can thus take an object curve only through a custom binding.
    Component* target = type == TypeOf<GameBehaviour>() ? FindTarget(binding, *go, type) : nullptr;
    return target != nullptr ? BindScriptField(binding, *target, true, out) : nullptr;
}

// Reads straight through the binding without the liveness test that the writes make, so the caller
// must know that the target still exists.
float ReadFloat(const BoundProperty& property)
{
    switch (property.kind)
    {
    case kBindNone:
        return 0.0f;
    case kBindFloat:
        return *static_cast<const float*>(property.data);
    case kBindBool:
        return *static_cast<const uint8_t*>(property.data) != 0 ? 1.0f : 0.0f;
    case kBindActive:
        return static_cast<GameObject*>(property.target)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return property.customBinding->GetFloatValue(property.target, CustomIndex(property));
    }
}

int32_t ReadObject(const BoundProperty& property)
{
    if (property.kind == kBindNone)
        return 0;
    if (property.kind == kBindObjectField)
    {
        // The field is an address inside the script's instance; copying the bytes reads the
        // reference without treating that memory as a typed object.
        ScriptingObjectPtr held;
        memcpy(&held, property.data, sizeof(held));
        return held != nullptr ? GetInstanceIDFromScriptingObject(held) : 0;
    }
    return property.customBinding->GetObjectReferenceValue(property.target, CustomIndex(property));
}

void WriteFloats(const BoundProperty* bindings, const float* values, size_t count)
{
    // Declared outside the loop so that a run can span several bindings; its destructor sends the
    // last notification when the function returns.
    ChangeNotifier notifier;
    for (size_t i = 0; i < count; ++i)
    {
        const BoundProperty& b = bindings[i];
        if (!Writable(b))
            continue;
        const float v = values[i];
        bool changed = false;
        switch (b.kind)
        {
        case kBindActive:
            // Bypasses the notifier, as `changed` stays false here; the same holds for custom
            // bindings.
            static_cast<GameObject*>(b.target)->SetActive(v < -kBoolThreshold || v > kBoolThreshold);
            break;
        case kBindBool:
        {
            // Works on the magnitude: 0.0005 stores 0, while 1 and -0.5 both store 1. A NaN fails
            // both comparisons and stores 0.
            const uint8_t stored = (v < -kBoolThreshold || v > kBoolThreshold) ? 1 : 0;
            uint8_t& field = *static_cast<uint8_t*>(b.data);
            changed = field != stored;
            field = stored;
            break;
        }
        case kBindFloat:
        {
            float& field = *static_cast<float*>(b.data);
            // Compared before the store, so a curve that holds its value does not notify the
            // target at each write.
            changed = field != v;
            field = v;
            break;
        }
        case kBindObjectField:
            break; // an object curve's binding
        default:
            b.customBinding->SetFloatValue(b.target, CustomIndex(b), v);
            break;
        }
        if (changed)
            notifier.Changed(b.target);
    }
}

void WriteObjects(BoundProperty* bindings, const int32_t* values, size_t count)
{
    ChangeNotifier notifier;
    for (size_t i = 0; i < count; ++i)
    {
        BoundProperty& b = bindings[i];
        if (!Writable(b))
            continue;
        if (b.kind != kBindObjectField)
        {
            // Float, bool and active-flag bindings have no custom binding and are passed over
            // here.
            if (b.customBinding != nullptr)
                b.customBinding->SetObjectReferenceValue(b.target, CustomIndex(b), values[i]);
            continue;
        }
        Object* object = values[i] != 0 ? static_cast<Object*>(PPtr<Object>(values[i])) : nullptr;
        // The field holds one class: another class's object would be read as that class.
        if (object != nullptr && b.referencedType != nullptr && !object->IsDerivedFrom(b.referencedType))
        {
            if (!b.mismatchLogged)
                ErrorFormatObject(b.targetID,
                                  "Animation curve cannot store a %s in the %s field of %s; it is set to null",
                                  object->GetTypeRecord()->className, b.referencedType->className, b.target->GetName());
            // Remembered in the binding itself, which is why this function takes the bindings as
            // mutable: a curve that keeps offering the wrong class logs once.
            b.mismatchLogged = true;
            object = nullptr;
        }
        // The field holds a managed reference, so the native object is stored by its scripting
        // wrapper, made here if it has none yet.
        const ScriptingObjectPtr managed = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
        ScriptingObjectPtr held;
        memcpy(&held, b.data, sizeof(held));
        // Comparing wrappers is enough to detect a change; an equal one is neither stored nor
        // notified.
        if (held == managed)
            continue;
        memcpy(b.data, &managed, sizeof(managed));
        notifier.Changed(b.target);
    }
}
