#pragma once
// Stored form of keyed curves: "Keyframe" (time, value, inSlope, outSlope; 16, 40 or 52 bytes) and
// "AnimationCurve" (the keys, then the two infinity modes and the rotation order). The float curve
// is the stored form of every curve-valued setting; clips store all three value types.
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <type_traits>

template <typename T> struct ExternalTransfer<KeyframeTpl<T>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Keyframe"; }
    template <typename TF> static void Transfer(KeyframeTpl<T>& k, TF& t)
    {
        t.SetVersion(2);
        t.Transfer(k.time, "time");
        t.Transfer(k.value, "value");
        t.Transfer(k.inSlope, "inSlope");
        t.Transfer(k.outSlope, "outSlope");
    }
};

// Keys are plain floats: stream readers fill a key array with one block read.
template <typename T> struct StoredAsWords<KeyframeTpl<T>> : std::true_type
{
    static_assert(sizeof(KeyframeTpl<T>) == sizeof(float) * (1 + 3 * sizeof(T) / sizeof(float)));
};

template <typename T> struct ExternalTransfer<AnimationCurveTpl<T>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <typename TF> static void Transfer(AnimationCurveTpl<T>& curve, TF& t)
    {
        t.SetVersion(2);
        t.Transfer(curve.m_Curve, "m_Curve", kNotEditableMetaFlag);
        int32_t pre = curve.m_PreInfinity, post = curve.m_PostInfinity, order = curve.m_RotationOrder;
        t.Transfer(pre, "m_PreInfinity", kNotEditableMetaFlag);
        t.Transfer(post, "m_PostInfinity", kNotEditableMetaFlag);
        t.Transfer(order, "m_RotationOrder", kNotEditableMetaFlag);
        if constexpr (TF::IsReading())
        {
            curve.m_PreInfinity = pre;
            curve.m_PostInfinity = post;
            curve.m_RotationOrder = order;
            // Never evaluate from a cache built for the old keys.
            curve.InitCache();
        }
    }
};
