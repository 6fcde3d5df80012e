#pragma once
// Binding of clip curves to what they animate below a root transform: transform channels, float and
// bool fields (through type trees), a game object's active flag and renderer material properties.
// Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class IAnimationBinding;
class Object;
class Transform;
struct TypeRecord;

enum CurveTargetKind : int32_t
{
    kBindNone = 0,
    kBindPosition = 1,
    kBindRotation = 2,
    kBindScale = 3,
    kBindEuler = 4,
    kBindFloat = 5,
    kBindBool = 6,
    kBindActive = 7,
    kBindMaterialReference = 8,
    kBindSpriteReference = 9,
    kBindMaterialFloat = 10,
    kBindMaterialComponent = 11,
    kBindMaterialScaleOffset = 12,
    // An object-reference field of a script instance (the Animator's bindings).
    kBindObjectField = 13,
};

// Material kinds pack the property ID (24 bits) and the component (4 bits) above the kind.
inline int32_t PackMaterialKind(int kind, int32_t propertyID, int component)
{
    return static_cast<int32_t>(static_cast<uint32_t>(kind) | ((static_cast<uint32_t>(propertyID) & 0xFFFFFFu) << 4) |
                                (static_cast<uint32_t>(component) << 28));
}
inline int32_t MaterialKindPropertyID(int32_t kind)
{
    return static_cast<int32_t>((static_cast<uint32_t>(kind) >> 4) & 0xFFFFFFu);
}
inline int MaterialKindComponent(int32_t kind)
{
    return static_cast<int>(static_cast<uint32_t>(kind) >> 28);
}

struct CurveTarget
{
    // Kinds 5, 6, 8, 9: the field's address; kinds 10-12: the material slot; custom kinds: the
    // binding's property index.
    void* data = nullptr;
    int32_t kind = kBindNone;
    IAnimationBinding* customBinding = nullptr;
    Object* target = nullptr;
    int32_t targetID = 0;
    uint32_t stateMask = 0;
    // Kind 13: the class the field holds; a write of another class was logged once.
    const TypeRecord* referencedType = nullptr;
    bool mismatchLogged = false;

    // The kind without the packed material fields (custom kinds as they are).
    int BaseKind() const { return customBinding != nullptr ? kind : static_cast<int>(kind & 0xF); }
    // Writes a value through a target of kind 5 or above; false when it could not be applied.
    bool SetFloatValue(float value) const;
};

// The identity of one curve below the animated root.
struct CurveKey
{
    const char* path = "";
    const TypeRecord* type = nullptr;
    const char* attribute = "";
    Object* script = nullptr;
    uint32_t hash = 0;
};

// XXH32(path) ^ XXH32(attribute), both with the engine's seed; values below 2 become 2.
uint32_t ComputeCurveKeyHash(const char* path, const char* attribute);

// Resolves a key below the root into `out` (data, kind, target, target ID); false when nothing
// animatable matches.
bool BindCurveKey(const CurveKey& key, Transform& root, CurveTarget& out);
// A property a registered animation binding of the target's class resolves (kind = the binding's
// kind, data = the bound index); false when none does.
bool BindCustomProperty(Object& target, const char* attribute, CurveTarget& out);
// The attribute step for a target object: data and kind.
bool BindProperty(const TypeRecord* type, Object& target, const char* attribute, void*& outData, int32_t& outKind);
// "[n]._Prop.c" and its shorter forms: the material slot and the packed kind word. The slot accepts
// only decimal digits that fit in 31 bits.
bool ParseMaterialAttribute(const char* attribute, int32_t& outSlot, int32_t& outKind);

// Forgets the cached type trees (module shut-down).
void ReleasePropertyTypeTreeCache();
