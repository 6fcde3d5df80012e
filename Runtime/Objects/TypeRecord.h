#pragma once
// The live description of one native class or value type. Every type owns one statically
// initialised record whose address identifies the type from program start; registration fills it.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class Object;

// How Object::Produce registers a new object: 0 takes the registry lock and inserts it into the
// instance-ID map, 1 leaves registration to the caller (objects made on the loading thread),
// 2 inserts without locking (the caller holds the lock).
enum ObjectCreationMode : int32_t
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
    kCreateObjectDefaultNoLock = 2,
};

using ObjectFactory = Object* (*)(MemLabel label, ObjectCreationMode mode);

constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;
constexpr uint32_t kMaxRuntimeTypeCount = 1024;

struct TypeRecord
{
    const TypeRecord* base;
    ObjectFactory factory;
    const char* className;
    const char* classNamespace;
    int32_t persistentTypeID;
    uint32_t size;
    uint32_t runtimeTypeIndex;
    uint32_t descendantCount;
    bool isAbstract;
    bool isSealed;
    bool isExcluded;
    const void* const* attributes;
    uint64_t attributeCount;

    // One unsigned comparison thanks to the pre-order numbering: a subtree is one index range.
    bool IsDerivedFrom(const TypeRecord* other) const
    {
        return runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
    template <typename T> bool IsDerivedFrom() const;

    const char* GetName() const { return className; }
    int32_t GetPersistentTypeID() const { return persistentTypeID; }
    uint32_t GetRuntimeTypeIndex() const { return runtimeTypeIndex; }
    uint32_t GetDescendantCount() const { return descendantCount; }
    bool IsAbstract() const { return isAbstract; }
};

constexpr TypeRecord kUnregisteredTypeRecord = {
    nullptr, nullptr, "[UNREGISTERED]", "", -1, 0xFFFFFFFFu, kRuntimeTypeIndexUnassigned, 0, false,
    false,   false,   nullptr,          0};

// The live record of T. Only a declaration of T is needed, so any module can name any class.
template <typename T> struct TypeContainer
{
    static TypeRecord rtti;
};
template <typename T> constinit TypeRecord TypeContainer<T>::rtti = kUnregisteredTypeRecord;

template <typename T> inline const TypeRecord* TypeOf()
{
    return &TypeContainer<T>::rtti;
}

template <typename T> inline bool TypeRecord::IsDerivedFrom() const
{
    return IsDerivedFrom(TypeOf<T>());
}

inline bool IsDerivedFrom(const TypeRecord* type, const TypeRecord* base)
{
    return type->IsDerivedFrom(base);
}

// Value types that messages name as parameter types; declarations are enough for their records.
struct Vector3f;
class Collision;
class Collision2D;
struct RootMotionData;
struct Polygon2D;
struct AudioMixerLiveUpdateFloat;
struct AudioMixerLiveUpdateBool;
struct ManagedObjectType;
