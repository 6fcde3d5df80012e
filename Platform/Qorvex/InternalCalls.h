#pragma once
// Internal-call registry: native functions registered under their signature text
// ("TarvoEngine.Class::method(Param,Types)") before the runtime starts, and resolved by that exact
// text on first call.
//
// API classes do not write stubs by hand: tools/gen-managed-api.py makes them from the class's
// member list (a `.api` file next to the class), together with the forwarding methods, the native
// adaptors and the registration table. A stub is
//   namespace icall { constinit qv::InternalCallStub<Transform, qv::IcallForm::Instance,
//                                                    int32_t(qv::Ref<Transform>)>
//                                                    Transform_get_childCount{"get_childCount"}; }
// (declared `extern` in the class's header, defined with its forwarding methods), and its text is
// derived from the C++ types: the class's managed name, the method name and the managed names of
// the parameters ("&" for a reference), the receiver left out of an instance call.
// A parameter type without a managed class does not compile, nor does an instance call whose first
// parameter is not its receiver.
#include "Platform/Qorvex/Primitives.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>

namespace qv
{
// One internal call: its signature text and its native function (layout of the engine's
// registration entries).
struct InternalCallEntry
{
    const char* name;
    const void* function;
};
using InternalCallTableFn = const InternalCallEntry* (*)(size_t* count);

// Adds or replaces (tests put stand-ins in place of natives) the function of a text.
void RegisterInternalCall(const char* signature, const void* fn);
// Registers every entry of a table.
void RegisterInternalCalls(InternalCallTableFn table);
// The function registered under exactly this text; null when unknown (no match by name alone, so
// overloads never stand in for each other).
const void* ResolveInternalCall(const char* signature);
size_t InternalCallCount();
// Checks a table: well-formed, distinct texts ("Ns.Class::method(Types)") with functions. Appends
// one line per problem; true when none.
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

// System.IntPtr as a parameter type (intptr_t is System.Int64's C++ type).
enum class IntPtr : intptr_t
{
};
template <> struct TypeOfTraits<IntPtr>
{
    static const TypeInfo* Get() { return &g_IntPtrType; }
};

// How the receiver appears: none (static), implicit (an instance call: left out of the text), or
// explicit (the static INTERNAL_CALL_ form of an instance method: the first parameter, in the text).
enum class IcallForm
{
    Static,
    Instance,
    StaticWithReceiver,
};

// The managed name of a class in a signature text: "Ns.Class", nested classes "Ns.Outer/Inner",
// arrays "T[]".
std::string InternalCallTypeName(const TypeInfo* type);

// One parameter of a signature text: its managed class and whether it is passed by reference.
struct InternalCallParam
{
    const TypeInfo* (*type)();
    bool byReference;
};
template <class P> constexpr InternalCallParam InternalCallParamOf()
{
    static_assert(!std::is_pointer_v<std::remove_cvref_t<P>>,
                  "internal-call parameter without a managed type: pass qv::Ref<T>, a value or a struct reference");
    return {&TypeOf<std::remove_cvref_t<P>>, std::is_lvalue_reference_v<P>};
}
// "Ns.Class::name(Types)", kept for the rest of the run (the same text gives the same pointer).
const char* MakeInternalCallText(const TypeInfo* self, const char* name, const InternalCallParam* params, size_t count);

// What a stub's text is made of: its class, its parameters (the receiver of an instance call left
// out) and their count. One constant per stub class.
struct InternalCallSignature
{
    const TypeInfo* (*self)();
    const InternalCallParam* params;
    size_t count;
};
// A stub's state: its name and signature, its text once made, its function once resolved.
struct InternalCallStubState
{
    const char* name;
    // Here rather than named by each table entry: the natives' file then needs only the stub's address,
    // and does not instantiate the signature (a TypeOf function per parameter type) a second time.
    const InternalCallSignature* signature;
    std::atomic<const char*> text{nullptr};
    std::atomic<const void*> slot{nullptr};
};
// The slow paths of every stub, shared and out of line (the generated stubs would otherwise each
// compile a copy): make the text once; resolve it once, raising MissingMethodException when no
// native has it.
[[gnu::cold]] const char* InternalCallStubText(InternalCallStubState& state, const InternalCallSignature& signature);

// A table entry before its text is made: the stub's state and the native function.
struct InternalCallSource
{
    InternalCallStubState* state;
    const void* function;
};
// The entries of a generated table, made once (texts derived on the first call) into `entries`,
// which has room for `count` of them.
const InternalCallEntry* FillInternalCallTable(const InternalCallSource* sources, InternalCallEntry* entries,
                                               size_t count, size_t* countOut);
[[gnu::cold]] const void* ResolveInternalCallStub(InternalCallStubState& state, const InternalCallSignature& signature);

template <class Self, IcallForm Form, class Sig> class InternalCallStub;
template <class Self, IcallForm Form, class R, class... A> class InternalCallStub<Self, Form, R(A...)>
{
    static constexpr bool kHasReceiver = Form != IcallForm::Static;
    template <class First, class...> static constexpr bool kReceiverFirst = std::is_same_v<First, Ref<Self>>;
    static_assert(!kHasReceiver || (sizeof...(A) > 0 && kReceiverFirst<A..., void>),
                  "an instance internal call takes its receiver first, as qv::Ref<Class>");

  public:
    using Function = R(A...);
    explicit constexpr InternalCallStub(const char* name) : m_State{name, &kSignature} {}

    R operator()(A... args)
    {
        const void* fn = m_State.slot.load(std::memory_order_acquire);
        if (fn == nullptr) [[unlikely]]
            fn = ResolveInternalCallStub(m_State, kSignature);
        return reinterpret_cast<R (*)(A...)>(const_cast<void*>(fn))(args...);
    }
    // What a table entry needs to make the text later, signature included (constant: the tables are
    // initialized statically).
    constexpr InternalCallStubState* State() { return &m_State; }
    // Drops the resolved function (tests that put a stand-in in place of a native).
    void Forget() { m_State.slot.store(nullptr, std::memory_order_release); }

    // "Ns.Class::name(Types)", made once from the C++ types.
    const char* Text()
    {
        if (const char* text = m_State.text.load(std::memory_order_acquire))
            return text;
        return InternalCallStubText(m_State, kSignature);
    }

  private:
    // The receiver of an instance call is not in the text.
    static constexpr InternalCallParam kParams[] = {InternalCallParamOf<A>()..., {nullptr, false}};
    static constexpr size_t kSkip = Form == IcallForm::Instance ? 1 : 0;
    static constexpr InternalCallSignature kSignature = {&TypeOf<Self>, kParams + kSkip, sizeof...(A) - kSkip};

    InternalCallStubState m_State;
};

// The native function of a table entry, with exactly the stub's signature.
template <class Sig, class F> constexpr const void* InternalCallFunction(F* fn)
{
    static_assert(std::is_same_v<F, Sig>, "native function does not match its internal-call declaration");
    return reinterpret_cast<const void*>(fn);
}
} // namespace qv
