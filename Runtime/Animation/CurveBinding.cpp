/*
 * Turns a curve key into a CurveTarget and writes float values through it. BindCurveKey walks the
 * path to a transform and picks the object there; BindProperty then tries the fixed channels,
 * material attributes and type-tree fields, and BindCustomProperty is the fallback. The kind and
 * data they store tell SetFloatValue how to write later without another lookup. Type trees of
 * non-script classes are shared through an unlocked global cache that lives until
 * ReleasePropertyTypeTreeCache.
 */
#include "Runtime/Animation/CurveBinding.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/AnimationBinding.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <cstring>

namespace
{
constexpr uint32_t kCurveKeySeed = 0x8F37154Bu;

// The cache owns the tree; the type record is only a lookup key, compared by address.
struct CachedTypeTree
{
    const TypeRecord* type;
    TypeTree* tree;
};
// Null until the first non-script class needs a tree, and null again after release.
dynamic_array<CachedTypeTree>* g_PropertyTypeTrees = nullptr;

const TypeTree* CachedTypeTreeFor(const TypeRecord* type)
{
    if (g_PropertyTypeTrees != nullptr)
        for (const CachedTypeTree& entry : *g_PropertyTypeTrees)
            if (entry.type == type)
                return entry.tree;
    return nullptr;
}

// Clip paths name descendants child by child ("a/b/c"); nothing escapes the root.
Transform* FindDescendantByPath(Transform& root, const char* path)
{
    // An empty path yields the root itself. Among children with the same name the first one wins,
    // and there is no backtracking: if it lacks the next part of the path, the lookup fails even
    // when a later namesake has it.
    Transform* current = &root;
    while (*path != '\0' && current != nullptr)
    {
        const char* slash = strchr(path, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : strlen(path);
        Transform* next = nullptr;
        for (size_t i = 0; i < current->GetChildrenCount() && next == nullptr; ++i)
        {
            Transform& child = current->GetChild(i);
            const char* name = child.GetName();
            // Both tests are needed for a whole-name match: for the part "arm", a child named
            // "armor" passes strncmp but has 'o' at index 3. The terminator test stays within the
            // name because the first length characters already matched.
            if (strncmp(name, path, length) == 0 && name[length] == '\0')
                next = &child;
        }
        current = next;
        path = slash != nullptr ? slash + 1 : path + length;
    }
    return current;
}

// Curve values are rarely exact, so a narrow band around zero counts as off: 0.0005 is false,
// while 0.5 and -1 are true. NaN is false as well.
bool IsSet(float value)
{
    return value < -0.001f || value > 0.001f;
}

// Material property parts: component letters and the texture vector's scale/offset forms.
bool ParseComponent(char c, const char* attribute, int32_t& kind, int& component)
{
    // The end of the whole attribute, not of the part after the first dot. For "_MainTex.offset.y"
    // c is 'o' and last is 'y', which gives component 3: scale takes components 0 and 1, offset 2
    // and 3.
    const char last = attribute[strlen(attribute) - 1];
    kind = kBindMaterialComponent;
    switch (c)
    {
    case 'x':
        component = 0;
        return true;
    case 'r':
        component = 0;
        return last == 'r';
    case 'y':
    case 'g':
        component = 1;
        return true;
    case 'z':
    case 'b':
        component = 2;
        return true;
    case 'w':
    case 'a':
        component = 3;
        return true;
    case 'o':
        kind = kBindMaterialScaleOffset;
        component = last == 'x' ? 2 : 3;
        return true;
    case 's':
        kind = kBindMaterialScaleOffset;
        component = last == 'x' ? 0 : 1;
        return true;
    default:
        return false;
    }
}
} // namespace

uint32_t ComputeCurveKeyHash(const char* path, const char* attribute)
{
    // One seed serves both strings, so an equal path and attribute cancel to 0, and swapping the
    // two gives the same hash. Equal hashes therefore do not prove equal keys.
    const uint32_t hash =
        HashXXH32(path, strlen(path), kCurveKeySeed) ^ HashXXH32(attribute, strlen(attribute), kCurveKeySeed);
    return hash < 2 ? 2 : hash;
}

bool ParseMaterialAttribute(const char* attribute, int32_t& outSlot, int32_t& outKind)
{
    // Without a "[n]" prefix the slot is 0. "[2]._Color.g" gives slot 2, name "_Color" and
    // component 1. Both outputs are written only on success.
    int32_t slot = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        // Only decimal digits that fit in 31 bits: a negative or huge slot would index before or
        // past the renderer's materials.
        const char* p = attribute + 1;
        uint64_t value = 0;
        if (*p < '0' || *p > '9')
            return false;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            value = value * 10 + static_cast<uint64_t>(*p - '0');
            // Tested after each digit, so a long run of digits is refused before the 64-bit value
            // could wrap.
            if (value > 0x7FFFFFFFu)
                return false;
        }
        const char* dot = strchr(p, '.');
        if (dot == nullptr)
            return false;
        slot = static_cast<int32_t>(value);
        property = dot + 1;
    }
    const char* dot = strchr(property, '.');
    int32_t kind = kBindMaterialFloat;
    int component = 0;
    core::string name;
    if (dot == nullptr)
        name = property;
    else
    {
        name.assign(property, static_cast<size_t>(dot - property));
        if (!ParseComponent(dot[1], attribute, kind, component))
            return false;
    }
    if (name.empty())
        return false;
    FastPropertyName id;
    id.Init(name.c_str());
    outSlot = slot;
    // Kind 11 with property ID 5 and component 1 packs to 0x1000005B: 11 in the low four bits, 5
    // shifted by 4 and 1 shifted by 28.
    outKind = PackMaterialKind(kind, id.index, component);
    return true;
}

bool BindProperty(const TypeRecord* type, Object& target, const char* attribute, void*& outData, int32_t& outKind)
{
    // A transform attribute that matches none of these names goes on to the type-tree lookup
    // below, whereas a material attribute that fails to parse ends the search at once.
    if (type == TypeOf<Transform>())
    {
        Transform& t = static_cast<Transform&>(target);
        if (strcmp(attribute, "m_LocalPosition") == 0)
            return outData = &t, outKind = kBindPosition, true;
        if (strcmp(attribute, "m_LocalScale") == 0)
            return outData = &t, outKind = kBindScale, true;
        if (strcmp(attribute, "m_LocalRotation") == 0)
            return outData = &t, outKind = kBindRotation, true;
        if (strcmp(attribute, "m_LocalEuler") == 0)
            return outData = &t, outKind = kBindEuler, true;
    }
    else if (type == TypeOf<GameObject>() && strcmp(attribute, "m_IsActive") == 0)
        return outData = nullptr, outKind = kBindActive, true;
    else if (type == TypeOf<Material>())
    {
        int32_t slot = 0;
        if (!ParseMaterialAttribute(attribute, slot, outKind))
            return false;
        // This is the slot number carried in a pointer, not an address, so it must never be
        // dereferenced. SetFloatValue turns it back into an integer.
        outData = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
        return true;
    }

    // Fields found through the class's type tree. Script instances have per-script layouts and are
    // never cached.
    const void* instance = nullptr;
    int32_t instanceSize = 0;
    const bool scripted = target.GetInstanceDataRange(&instance, &instanceSize);
    // Looked up by the object's actual class, not by the type argument, which may be a base class:
    // field offsets belong to the concrete layout.
    const TypeTree* tree = scripted ? nullptr : CachedTypeTreeFor(target.GetTypeRecord());
    TypeTree local(kMemTempAlloc);
    if (tree == nullptr)
    {
        if (scripted)
        {
            GenerateTypeTree(target, local, 0);
            tree = &local;
        }
        else
        {
            // Allocated on the heap because the cache keeps it beyond this call, unlike the local
            // tree, which goes away on return. Only offsets derived from either tree reach the
            // outputs.
            TypeTree* made = TARVO_NEW(TypeTree, kMemAnimation)(kMemAnimation);
            GenerateTypeTree(target, *made, 0);
            if (g_PropertyTypeTrees == nullptr)
                g_PropertyTypeTrees = TARVO_NEW(dynamic_array<CachedTypeTree>, kMemAnimation)(kMemAnimation);
            g_PropertyTypeTrees->push_back(CachedTypeTree{target.GetTypeRecord(), made});
            tree = made;
        }
    }
    const TypeTreeIterator node = TypeTreeIterator(tree, 0).FindByPath(attribute);
    // The -1 must be caught here, because it also has the top bit set and would otherwise pass for
    // an instance-data offset below.
    if (node.IsNull() || node.ByteOffset() == -1)
        return false;
    const char* typeName = node.Type();
    // Field types are matched by exact name, and a UInt8 counts as a bool only with the meta flag.
    // Other types, such as integers, do not bind.
    if (strcmp(typeName, "float") == 0)
        outKind = kBindFloat;
    else if (strcmp(typeName, "bool") == 0 || (strcmp(typeName, "UInt8") == 0 && (node->m_MetaFlag & kBoolMetaFlag)))
        outKind = kBindBool;
    else if (strcmp(typeName, "PPtr<Material>") == 0)
        outKind = kBindMaterialReference;
    else if (strcmp(typeName, "PPtr<Sprite>") == 0)
        outKind = kBindSpriteReference;
    else
        return false;
    const uint32_t offset = static_cast<uint32_t>(node.ByteOffset());
    // The top bit marks an offset into the script instance's data instead of the object:
    // 0x80000010 means byte 16 of the instance. Without instance data there is nothing to add it
    // to, so the bind fails.
    if ((offset & 0x80000000u) != 0)
    {
        if (!scripted || instance == nullptr)
            return false;
        outData = const_cast<char*>(static_cast<const char*>(instance)) + (offset & 0x7FFFFFFFu);
    }
    else
        outData = reinterpret_cast<char*>(&target) + offset;
    return true;
}

bool BindCustomProperty(Object& target, const char* attribute, CurveTarget& out)
{
    // Properties that depend on the target (a skinned renderer's blend-shape channels) come from
    // the bindings registered for its class; the bound index travels in `data`.
    for (int kind = 0; kind < kAnimationBindingKindCount; ++kind)
    {
        // Kinds are tried in ascending order and the first binding that both generates and binds
        // the attribute wins. A refusal at either step moves on to the next kind, and out is
        // untouched until one succeeds.
        IAnimationBinding* binding = GetAnimationBinding(kind);
        const TypeRecord* type = GetAnimationBindingType(kind);
        uint32_t generated = 0;
        if (binding == nullptr || type == nullptr || !target.IsDerivedFrom(type) ||
            !binding->GenerateBinding(attribute, false, generated))
            continue;
        int index = 0;
        if (binding->BindValue(&target, generated, false, index) == nullptr)
            continue;
        out.data = reinterpret_cast<void*>(static_cast<intptr_t>(index));
        // This is the plain registry index, with no packed fields. It can equal a CurveTargetKind
        // number, so customBinding must be set along with it to tell them apart.
        out.kind = kind;
        out.customBinding = binding;
        out.target = &target;
        out.targetID = target.GetInstanceID();
        return true;
    }
    return false;
}

bool BindCurveKey(const CurveKey& key, Transform& root, CurveTarget& out)
{
    Transform* transform = key.path[0] == '\0' ? &root : FindDescendantByPath(root, key.path);
    if (transform == nullptr || key.type == nullptr)
        return false;
    Object* target = nullptr;
    if (key.type == TypeOf<GameObject>())
        target = transform->GetGameObjectPtr();
    else if (key.type == TypeOf<Transform>())
        target = transform;
    else if (key.type == TypeOf<Material>())
        target =
            transform->GetGameObjectPtr() != nullptr ? transform->GetGameObject().QueryComponent<Renderer>() : nullptr;
    else if (GameObject* go = transform->GetGameObjectPtr())
    {
        // Components by class; a script field binds on the behaviour that runs that script.
        for (size_t i = 0; i < go->GetComponentCount() && target == nullptr; ++i)
        {
            Component& c = go->GetComponentAtIndex(i);
            // A key may name a base class, and the first component that fits is taken. With a
            // script given, the behaviour test must come before the cast that reads its script ID.
            if (!c.IsDerivedFrom(key.type))
                continue;
            if (key.script != nullptr &&
                (!c.IsDerivedFrom<GameBehaviour>() ||
                 static_cast<GameBehaviour&>(c).GetScriptInstanceID() != key.script->GetInstanceID()))
                continue;
            target = &c;
        }
    }
    if (target == nullptr)
        return false;
    // BindProperty can set the kind and still fail, so its results go to locals first and out
    // changes only when something has bound.
    void* data = nullptr;
    int32_t kind = kBindNone;
    if (!BindProperty(key.type, *target, key.attribute, data, kind))
        return BindCustomProperty(*target, key.attribute, out);
    out.data = data;
    out.kind = kind;
    // Cleared because out may be reused: a leftover binding would send SetFloatValue down the
    // custom path.
    out.customBinding = nullptr;
    out.target = target;
    out.targetID = target->GetInstanceID();
    return true;
}

bool CurveTarget::SetFloatValue(float value) const
{
    const int base = BaseKind();
    // Checked before the switch because custom kind numbers overlap the built-in ones.
    if (customBinding != nullptr)
    {
        customBinding->SetFloatValue(target, static_cast<int>(reinterpret_cast<intptr_t>(data)), value);
        return true;
    }
    switch (base)
    {
    // Writes directly to the address found at bind time, so the target must still be alive, and
    // notifying it is left to the caller.
    case kBindFloat:
        *static_cast<float*>(data) = value;
        return true;
    case kBindBool:
        *static_cast<uint8_t*>(data) = IsSet(value) ? 1 : 0;
        return true;
    case kBindActive:
        static_cast<GameObject*>(target)->SetActive(IsSet(value));
        return true;
    case kBindMaterialFloat:
    case kBindMaterialComponent:
    case kBindMaterialScaleOffset:
    {
        Renderer* renderer = static_cast<Renderer*>(target);
        const intptr_t slot = reinterpret_cast<intptr_t>(data);
        // Parsing only limits the slot to 31 bits, and the renderer's material count may have
        // changed since binding, so the range is checked at each write.
        if (slot < 0 || slot >= renderer->GetMaterialCount())
            return false;
        Material* material = renderer->GetMaterialInstance(static_cast<int>(slot));
        if (material == nullptr)
            return false;
        const int32_t id = MaterialKindPropertyID(kind);
        if (base == kBindMaterialFloat)
            material->SetFloat(id, value);
        else if (base == kBindMaterialComponent)
            material->SetColorComponent(id, MaterialKindComponent(kind), value);
        else
            material->SetTextureScaleOffsetComponent(id, MaterialKindComponent(kind), value);
        return true;
    }
    default:
        // Reference fields take no float value.
        return false;
    }
}

// Frees the trees before the array that lists them. The pointer is reset so that a second call
// does nothing and a later bind builds the cache anew. Bound targets hold no pointers into the
// trees.
void ReleasePropertyTypeTreeCache()
{
    if (g_PropertyTypeTrees == nullptr)
        return;
    for (CachedTypeTree& entry : *g_PropertyTypeTrees)
        TARVO_DELETE(entry.tree, kMemAnimation);
    TARVO_DELETE(g_PropertyTypeTrees, kMemAnimation);
    g_PropertyTypeTrees = nullptr;
}
