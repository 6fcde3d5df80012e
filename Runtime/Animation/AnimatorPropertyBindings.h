#pragma once
// What an Animator's generic curves drive besides transforms: float and bool fields of components
// and scripts (through per-class field tables built once from type trees), a game object's active
// flag and the properties registered animation bindings expose. Main thread only.
#include "Runtime/Animation/CurveBinding.h"

#include <cstddef>
#include <cstdint>

class Object;
class Transform;
struct GenericBinding;
struct TypeRecord;

// Type-tree meta flags of fields: a UInt8 that holds a bool; a field animation must not drive.
constexpr uint32_t kBoolMetaFlag = 0x100;
constexpr uint32_t kNotAnimatableMetaFlag = 0x800000;

// The custom kind of humanoid curves on the Animator.
constexpr uint8_t kHumanCurveBindingKind = 8;

// A bound property is a curve target: kinds 5 (float field), 6 (bool field), 7 (active flag), 13 (a
// script's object field) or a custom binding's kind; writes check the target still lives under its
// ID.
using BoundProperty = CurveTarget;

// One animatable field of a class: CRC-32 of its dotted path, its byte offset (from the native
// object, or from a script's instance data), its kind and, for an object field, the class it holds.
struct PropertyFieldEntry
{
    uint32_t hash;
    uint32_t offset;
    int32_t kind;
    const TypeRecord* referencedType;
};
// One allocation: this header, then `count` entries sorted by hash.
struct PropertyFieldTable
{
    const TypeRecord* type;
    uint32_t count;
    const PropertyFieldEntry* Entries() const { return reinterpret_cast<const PropertyFieldEntry*>(this + 1); }
    const PropertyFieldEntry* Find(uint32_t hash) const;
};

// The class's table, built from the type tree of the first object of it met; cached until
// ReleasePropertyFieldTables.
const PropertyFieldTable* GetNativePropertyFieldTable(Object& object);
void ReleasePropertyFieldTables();

// The binding of a curve by path and attribute name; registered animation bindings of the target
// class (or a base of it) may claim the attribute as their custom kind.
GenericBinding GenerateGenericBinding(const char* path, const TypeRecord* type, int32_t scriptInstanceID,
                                      const char* attribute, bool isObjectReference);
bool IsHumanCurveBinding(const GenericBinding& binding);

// Binds a float curve on the transform's game object. Answers the value type (`float`, `bool`, or
// a custom binding's), null when nothing binds; `out` is left unbound (kind 0) then.
const void* BindFloatProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out);

// Binds an object-reference curve: a custom binding's property, or an engine-object field of the
// script the binding names. Answers the class the property holds (a type record, or a custom
// binding's value type), null when nothing binds.
const void* BindObjectProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out);

float ReadFloat(const BoundProperty& property);
// The instance ID of the object an object property holds, 0 for none.
int32_t ReadObject(const BoundProperty& property);
// Writes values[i] through bindings[i]; unbound ones and ones whose target is gone are skipped.
// Each run of changed fields on one target is followed by one OnAfterLoad(16) of that target.
void WriteFloats(const BoundProperty* bindings, const float* values, size_t count);
// Writes the objects with instance IDs values[i] through bindings[i], notified as WriteFloats does.
// A script field takes only an object of its class (or a derived one): another is stored as null,
// with one error per binding.
void WriteObjects(BoundProperty* bindings, const int32_t* values, size_t count);
