#pragma once
// The records an animation clip's curve lists and binding constant are made of: curves bound to an
// object path (and, for float and reference curves, a property), and the generic bindings. The
// stored layouts are file format.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RuntimeClassKey.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"

#include <cstdint>

class GameScript;

// Transform curves bound by path.
template <typename Curve> struct PathCurve
{
    Curve curve;
    core::string path;
    // Binding-key hash cached by the curve binding (0: not computed); not stored.
    uint32_t hash = 0;

    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(curve, "curve");
        t.Transfer(path, "path");
        t.Align();
        if constexpr (TF::IsReading())
            hash = 0;
    }
};

struct QuaternionCurve : PathCurve<AnimationCurveQuat>
{
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

struct Vector3Curve : PathCurve<AnimationCurveVec3>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// A property of a component (classID) or script field (script) below the animated root.
template <typename Curve> struct PropertyCurve
{
    Curve curve{};
    core::string attribute;
    core::string path;
    RuntimeClassKey classID;
    PPtr<GameScript> script;
    uint32_t hash = 0;

    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(curve, "curve");
        t.Transfer(attribute, "attribute");
        t.Align();
        t.Transfer(path, "path");
        t.Align();
        t.Transfer(classID, "classID");
        t.Transfer(script, "script");
        if constexpr (TF::IsReading())
            hash = 0;
    }
};

struct FloatCurve : PropertyCurve<AnimationCurve>
{
    static const char* GetTypeString() { return "FloatCurve"; }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(time, "time");
        t.Transfer(value, "value");
    }
};

// Object-reference keys: the value jumps at each key.
struct PPtrCurve : PropertyCurve<dynamic_array<PPtrKeyframe>>
{
    static const char* GetTypeString() { return "PPtrCurve"; }
};

// One animated property by path and attribute hash; 28 bytes stored.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(path, "path");
        t.Transfer(attribute, "attribute");
        t.Transfer(script, "script");
        if constexpr (TF::IsVersionTolerant())
        {
            // Version 1 named the bound class by a class reference.
            if (t.IsVersionSmallerOrEqual(1))
            {
                RuntimeClassKey stored;
                t.Transfer(stored, "classID");
                typeID = RuntimeClassKeyToID(stored);
            }
            else
                t.Transfer(typeID, "typeID");
        }
        else
            t.Transfer(typeID, "typeID");
        t.Transfer(customType, "customType");
        t.Transfer(isPPtrCurve, "isPPtrCurve");
        t.Align();
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(genericBindings, "genericBindings");
        t.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};
