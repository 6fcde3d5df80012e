#pragma once
// Internal-call registry: native functions registered by name ("TarvoEngine.Class::method")
// before the runtime starts, and resolved by managed code on first call.
//
// Each API class names its internal calls once, in one list:
//   #define TRANSFORM_ICALLS(QV_ICALL) QV_ICALL("TarvoEngine", Transform, get_childCount, int32_t,
//       (qv::Ref<Transform> self), "()")    (one call a line, continued with a backslash)
// Managed side, in the class's C++ namespace:   QV_ICALL_STUBS(TRANSFORM_ICALLS)
//   -> icall::Transform::get_childCount(self): resolves
//      "TarvoEngine.Transform::get_childCount()" once, raises MissingMethodException while unknown.
// Native side (the bindings):                    QV_ICALL_TABLE(TransformInternalCalls, TRANSFORM_ICALLS)
//   -> a function returning the registration table of the natives `Transform_get_childCount`
//      (defined above it). A native function whose signature differs from the list does not
//      compile. QV_ICALL_DECLARATIONS(TRANSFORM_ICALLS) declares the natives for a header.
#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>

namespace qv
{
// One internal call: its full name and its native function (layout of the engine's registration
// entries).
struct InternalCallEntry
{
    const char* name;
    const void* function;
};
using InternalCallTableFn = const InternalCallEntry* (*)(size_t* count);

void RegisterInternalCall(const char* name, const void* fn);
// Registers every entry of a table made by QV_ICALL_TABLE.
void RegisterInternalCalls(InternalCallTableFn table);
// Resolves the full signature text ("...::method(System.Int32)") first, then the part before
// "(". Null when unknown.
const void* ResolveInternalCall(const char* signature);
size_t InternalCallCount();
// Checks a table: well-formed, distinct names ("Ns.Class::method") with functions. Appends one
// line per problem; true when none.
bool ValidateInternalCallTable(const InternalCallEntry* entries, size_t count, std::string* problems);
// Raises MissingMethodException whose message is the signature text.
[[noreturn]] void ThrowMissingInternalCall(const char* signature);

// Stub body of a managed method bound to an internal call: resolves once, raises on every call
// while unresolved.
template <class Fn> Fn ResolveInternalCallOrThrow(std::atomic<const void*>& slot, const char* signature)
{
    const void* fn = slot.load(std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = ResolveInternalCall(signature);
        if (fn == nullptr)
            ThrowMissingInternalCall(signature);
        slot.store(fn, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(const_cast<void*>(fn));
}

template <class Fn> Fn ResolveInternalCallOrThrow(const void*& slot, const char* signature)
{
    if (slot == nullptr)
        slot = ResolveInternalCall(signature);
    if (slot == nullptr)
        ThrowMissingInternalCall(signature);
    return reinterpret_cast<Fn>(const_cast<void*>(slot));
}

template <class Sig> struct InternalCallStub;
template <class R, class... A> struct InternalCallStub<R(A...)>
{
    const char* signature; // "Ns.Class::name(args)"
    std::atomic<const void*> slot{nullptr};
    R operator()(A... args) { return ResolveInternalCallOrThrow<R (*)(A...)>(slot, signature)(args...); }
};

// The native function of a table entry, with exactly the listed signature.
template <class Sig, class F> constexpr const void* InternalCallFunction(F* fn)
{
    static_assert(std::is_same_v<F, Sig>, "native function does not match its internal-call declaration");
    return reinterpret_cast<const void*>(fn);
}
} // namespace qv

#define QV_ICALL_STUB_(Ns, Class, Name, R, Params, SigText)                                                            \
    namespace icall::Class                                                                                             \
    {                                                                                                                  \
    inline ::qv::InternalCallStub<R Params> Name{Ns "." #Class "::" #Name SigText};                                    \
    }
#define QV_ICALL_STUBS(LIST) LIST(QV_ICALL_STUB_)

#define QV_ICALL_DECLARE_(Ns, Class, Name, R, Params, SigText) R Class##_##Name Params;
#define QV_ICALL_ENTRY_(Ns, Class, Name, R, Params, SigText)                                                           \
    {Ns "." #Class "::" #Name, ::qv::InternalCallFunction<R Params>(&Class##_##Name)},
#define QV_ICALL_DECLARATIONS(LIST) LIST(QV_ICALL_DECLARE_)
#define QV_ICALL_TABLE(TableFn, LIST)                                                                                  \
    const ::qv::InternalCallEntry* TableFn(size_t* count)                                                              \
    {                                                                                                                  \
        static const ::qv::InternalCallEntry entries[] = {LIST(QV_ICALL_ENTRY_)};                                      \
        *count = sizeof(entries) / sizeof(entries[0]);                                                                 \
        return entries;                                                                                                \
    }
