#pragma once
// Stores a property's new value only when it differs from the stored one and says whether it did,
// so that a setter marks layout, geometry or material dirty (or raises its events) only on a change.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"

namespace TarvoEngine::UI
{
struct PropertySetter
{
    // Plain float equality per channel: a NaN channel always counts as a change; +0 equals -0.
    static bool SetColor(TarvoEngine::Color& field, TarvoEngine::Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }
    // The class library's default equality: NaN equals NaN for floats, records by their Equals.
    template <class T> static bool SetValue(T& field, T value)
    {
        if (qv::DefaultEquality<T>::Equals(field, value))
            return false;
        field = value;
        return true;
    }
    // A stored null equals only null; otherwise the stored object's Equals decides (for engine
    // objects the engine's, under which a destroyed object equals null).
    template <class T> static bool SetReference(qv::Ref<T>& field, qv::Ref<T> value)
    {
        if (field.IsNull() ? value.IsNull() : qv::ToObject(field.get())->Equals(qv::ToObject(value.get())))
            return false;
        field = value;
        return true;
    }
};
} // namespace TarvoEngine::UI
