#pragma once
// What every binding list does with managed receivers and native results.
#include "Platform/Qorvex/New.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

// The native object of a managed receiver or argument of the expected class; null, destroyed (or of
// another class) raises NullReferenceException.
template <typename T, typename Managed> T& NativeReceiverOf(const qv::Ref<Managed>& self)
{
    Object* native = self.IsNull() ? nullptr : GetCachedNativePointer(self.get());
    if (native == nullptr || !native->IsDerivedFrom<T>())
        RaiseNullReferenceException(self.get());
    return *static_cast<T*>(native);
}

// The managed wrapper of a native object (made on first use); null for null.
template <typename Managed> qv::Ref<Managed> WrapperOf(Object* native)
{
    return qv::AsObject<Managed>(GetOrCreateScriptingWrapper(native));
}

// An engine-object argument that may be absent: null, destroyed or of another class is none.
template <typename T, typename Managed> T* NativeArgumentOrNull(const qv::Ref<Managed>& argument)
{
    Object* native = argument.IsNull() ? nullptr : GetCachedNativePointer(argument.get());
    return native != nullptr && native->IsDerivedFrom<T>() ? static_cast<T*>(native) : nullptr;
}
