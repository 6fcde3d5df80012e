#pragma once
// Internal-call registry: native functions registered by name ("TarvoEngine.Class::method")
// before the runtime starts, and resolved by managed code on first call.
#include <cstddef>

namespace qv
{
void RegisterInternalCall(const char* name, const void* fn);
// Resolves the full signature text ("...::method(System.Int32)") first, then the part before
// "(". Null when unknown.
const void* ResolveInternalCall(const char* signature);
size_t InternalCallCount();
// Raises MissingMethodException whose message is the signature text.
[[noreturn]] void ThrowMissingInternalCall(const char* signature);

// Stub body of a managed method bound to an internal call: resolves once, raises on every call
// while unresolved.
template <class Fn> Fn ResolveInternalCallOrThrow(const void*& slot, const char* signature)
{
    if (slot == nullptr)
        slot = ResolveInternalCall(signature);
    if (slot == nullptr)
        ThrowMissingInternalCall(signature);
    return reinterpret_cast<Fn>(const_cast<void*>(slot));
}
} // namespace qv
