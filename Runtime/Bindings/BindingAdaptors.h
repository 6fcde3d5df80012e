#pragma once
// The native adaptors the member lists' generated tables use (tools/gen-managed-api.py): a call
// forwarded to a member function of the receiver's engine class, with the arguments converted to
// native values and the result back to managed form. A member whose native needs more than that is
// written by hand as `Class_Name`.
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// ---- receivers ------------------------------------------------------------------------------------------

// The native record of a managed class that is not an engine object but holds a native address
// (the asynchronous operations): null or zero raises NullReferenceException "GetRef".
template <typename T, typename Managed> T& NativeRecordOf(const qv::Ref<Managed>& self)
{
    const intptr_t address = self.IsNull() ? 0 : self->GetNativeOperation();
    if (address == 0)
        RaiseNullReferenceExceptionFormat("GetRef");
    return *reinterpret_cast<T*>(address);
}

template <typename T, typename Managed> T& BindingReceiverOf(const qv::Ref<Managed>& self)
{
    if constexpr (std::is_base_of_v<qv::EngineObject, Managed>)
        return NativeReceiverOf<T>(self);
    else
        return NativeRecordOf<T>(self);
}

// ---- result lists ------------------------------------------------------------------------------------------

// The managed List<T> `list` holds, or a raised ArgumentException naming `what` when it is another
// object. A null list raises ArgumentException "The results list cannot be null".
template <typename T>
qv::Ref<System::Collections::Generic::List<T>> ResultListOf(const qv::Ref<System::Object>& list, const char* what)
{
    if (list.IsNull())
        RaiseArgumentException("The results list cannot be null");
    auto typed = qv::AsObject<System::Collections::Generic::List<T>>(list.get());
    if (typed.IsNull())
        RaiseArgumentException("The %s list has to be a List of %s", what, qv::TypeOf<T>()->name);
    return typed;
}

// Makes `list` hold `count` elements to be written in place: the item array grows to exactly the
// count when it is shorter (through the list, so the array stays one the list made; a longer one
// stays with its tail as it was), then the size is set and the version advanced. The first element.
template <typename T> T* BeginListWrite(System::Collections::Generic::List<T>& list, int32_t count)
{
    if (list.get_Capacity() < count)
    {
        list._size = 0;
        list.set_Capacity(count);
    }
    list._size = count;
    ++list._version;
    return count > 0 ? list._items->Data() : nullptr;
}

// Writes native records into a managed List<Managed> of the same layout (BeginListWrite).
template <typename Managed, typename Native>
void WriteRecordList(const qv::Ref<System::Object>& list, const Native* records, int32_t count)
{
    static_assert(sizeof(Managed) == sizeof(Native), "a record crosses as its bytes");
    qv::Ref<System::Collections::Generic::List<Managed>> typed = ResultListOf<Managed>(list, "results");
    Managed* out = BeginListWrite(*typed, count);
    if (count > 0)
        std::memcpy(static_cast<void*>(out), records, sizeof(Native) * static_cast<size_t>(count));
}

// ---- values -----------------------------------------------------------------------------------------------

template <typename T>
requires std::is_arithmetic_v<T> T ToNative(T value)
{
    return value;
}
template <typename E>
requires std::is_enum_v<E> std::underlying_type_t<E> ToNative(E value)
{
    return static_cast<std::underlying_type_t<E>>(value);
}
// The float tuples (vectors, quaternion, colour) have one layout on both sides and cross as their
// bytes, inline: every position read and write goes through one. A single copy, so the sanitizers add
// no check per field.
template <typename To, typename From> constexpr To SameLayoutValue(const From& value)
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "a value crosses as its bytes");
    return std::bit_cast<To>(value);
}
inline Vector2f ToNative(const TarvoEngine::Vector2& v)
{
    return SameLayoutValue<Vector2f>(v);
}
inline Vector3f ToNative(const TarvoEngine::Vector3& v)
{
    return SameLayoutValue<Vector3f>(v);
}
inline Quaternionf ToNative(const TarvoEngine::Quaternion& q)
{
    return SameLayoutValue<Quaternionf>(q);
}
inline ColorRGBAf ToNative(const TarvoEngine::Color& c)
{
    return SameLayoutValue<ColorRGBAf>(c);
}
inline Vector4f ToNative(const TarvoEngine::Vector4& v)
{
    return SameLayoutValue<Vector4f>(v);
}
inline TarvoEngine::Vector2 ManagedValueOf(const Vector2f& v)
{
    return SameLayoutValue<TarvoEngine::Vector2>(v);
}
inline TarvoEngine::Vector3 ManagedValueOf(const Vector3f& v)
{
    return SameLayoutValue<TarvoEngine::Vector3>(v);
}
inline TarvoEngine::Quaternion ManagedValueOf(const Quaternionf& q)
{
    return SameLayoutValue<TarvoEngine::Quaternion>(q);
}
inline TarvoEngine::Color ManagedValueOf(const ColorRGBAf& c)
{
    return SameLayoutValue<TarvoEngine::Color>(c);
}
inline TarvoEngine::Vector4 ManagedValueOf(const Vector4f& v)
{
    return SameLayoutValue<TarvoEngine::Vector4>(v);
}
// The members in the same order on both sides.
static_assert(SameLayoutValue<TarvoEngine::Vector2>(Vector2f(1, 2)).y == 2);
static_assert(SameLayoutValue<TarvoEngine::Vector3>(Vector3f(1, 2, 3)).z == 3);
static_assert(SameLayoutValue<TarvoEngine::Quaternion>(Quaternionf(1, 2, 3, 4)).w == 4);
static_assert(SameLayoutValue<TarvoEngine::Color>(ColorRGBAf(1, 2, 3, 4)).a == 4);
static_assert(SameLayoutValue<TarvoEngine::Vector4>(Vector4f(1, 2, 3, 4)).w == 4);

// The matrix and rectangle, compiled once (BindingAdaptors.cpp): under the sanitizers each inlined
// field copy would carry its own checks.
static_assert(sizeof(TarvoEngine::Matrix4x4) == sizeof(Matrix4x4f), "both matrices are sixteen floats in column order");
Matrix4x4f ToNative(const TarvoEngine::Matrix4x4& m);
Rectf ToNative(const TarvoEngine::Rect& r);
TarvoEngine::Matrix4x4 ManagedValueOf(const Matrix4x4f& native);
TarvoEngine::Rect ManagedValueOf(const Rectf& r);

template <typename T> struct BindingRefElement;
template <typename T> struct BindingRefElement<qv::Ref<T>>
{
    using type = T;
};

// A native result in the managed type R: numbers and enums cast (bool normalised), engine objects
// as their wrappers, value types field by field.
template <typename R, typename N> R ToManaged(const N& native)
{
    if constexpr (std::is_same_v<R, bool>)
        return static_cast<bool>(native);
    else if constexpr (std::is_enum_v<R> || std::is_arithmetic_v<R>)
        return static_cast<R>(native);
    else if constexpr (qv::kIsRefType<R>)
        return WrapperOf<typename BindingRefElement<R>::type>(native);
    else
    {
        static_assert(std::is_same_v<decltype(ManagedValueOf(native)), R>, "no conversion of this native value");
        return ManagedValueOf(native);
    }
}

// The result of a native expression (`:=` in a member list) in the managed type R: a managed object
// as it is (a base-class pointer by a checked cast: another class reads as null), anything else as
// ToManaged converts it.
template <typename R, typename N> R BindingResult(const N& native)
{
    // Nested: BindingRefElement names no type for a result that is not a reference.
    if constexpr (std::is_same_v<R, N>)
        return native;
    else if constexpr (qv::kIsRefType<R>)
    {
        if constexpr (std::is_convertible_v<N, typename BindingRefElement<R>::type*>)
            return native;
        else if constexpr (std::is_convertible_v<N, const System::Object*>)
            return qv::AsObject<typename BindingRefElement<R>::type>(native);
        else
            return ToManaged<R>(native);
    }
    else
        return ToManaged<R>(native);
}

// ---- adaptors ---------------------------------------------------------------------------------------------

template <typename T> struct BindingMemberClass;
template <typename C, typename F> struct BindingMemberClass<F C::*>
{
    using type = C;
};

// A member function's parameter types.
template <typename F> struct BindingMemberParams;
template <typename C, typename R, typename... P> struct BindingMemberParams<R (C::*)(P...)>
{
    using type = std::tuple<P...>;
};
template <typename C, typename R, typename... P> struct BindingMemberParams<R (C::*)(P...) const>
{
    using type = std::tuple<P...>;
};

// A managed argument as the member's parameter P takes it: an engine object's wrapper as its
// native object (null for null or destroyed), anything else through ToNative.
template <typename P, typename A> decltype(auto) BindingArgument(A& arg)
{
    if constexpr (qv::kIsRefType<A> && std::is_pointer_v<std::remove_cvref_t<P>>)
        return NativeArgumentOrNull<std::remove_const_t<std::remove_pointer_t<std::remove_cvref_t<P>>>>(arg);
    else
        return ToNative(arg);
}

// Calls the member with the given arguments converted to its parameters; trailing parameters the
// list does not give are value-initialised (the member's defaults there must be so: null, zero,
// false).
template <auto Member, typename N, typename... A> decltype(auto) InvokeBindingMember(N& native, A&... args)
{
    using Params = typename BindingMemberParams<decltype(Member)>::type;
    constexpr size_t kGiven = sizeof...(A);
    static_assert(kGiven <= std::tuple_size_v<Params>, "more arguments than the member takes");
    return [&]<size_t... G, size_t... D>(std::index_sequence<G...>, std::index_sequence<D...>)->decltype(auto)
    {
        return (native.*Member)(BindingArgument<std::tuple_element_t<G, Params>>(args)...,
                                std::remove_cvref_t<std::tuple_element_t<kGiven + D, Params>>{}...);
    }
    (std::index_sequence_for<A...>{}, std::make_index_sequence<std::tuple_size_v<Params> - kGiven>{});
}

// `Receiver`: the engine class the list names (the member may be its base class's).
template <typename Sig, auto Member, typename Receiver = typename BindingMemberClass<decltype(Member)>::type>
struct BindingCall;
template <typename R, typename M, typename... A, auto Member, typename Receiver>
struct BindingCall<R(qv::Ref<M>, A...), Member, Receiver>
{
    using Native = Receiver;

    // The member's result is the call's.
    static R Call(qv::Ref<M> self, A... args)
    {
        Native& native = BindingReceiverOf<Native>(self);
        if constexpr (std::is_void_v<R>)
            InvokeBindingMember<Member>(native, args...);
        else
            return ToManaged<R>(InvokeBindingMember<Member>(native, args...));
    }

    // The member's result goes to the last parameter (a value type by reference).
    static void CallOut(qv::Ref<M> self, A... args)
    {
        Native& native = BindingReceiverOf<Native>(self);
        if constexpr (sizeof...(A) == 1)
        {
            // A getter (the common case): no tuple to unpack, so no per-element checks under UBSan.
            auto& out = (args, ...);
            out = ToManaged<std::remove_reference_t<decltype(out)>>(InvokeBindingMember<Member>(native));
        }
        else
        {
            auto all = std::forward_as_tuple(args...);
            constexpr size_t kInputs = sizeof...(A) - 1;
            [&]<size_t... I>(std::index_sequence<I...>)
            {
                auto& out = std::get<kInputs>(all);
                out = ToManaged<std::remove_reference_t<decltype(out)>>(
                    InvokeBindingMember<Member>(native, std::get<I>(all)...));
            }
            (std::make_index_sequence<kInputs>{});
        }
    }
};

// ---- engine-to-managed raisers -----------------------------------------------------------------------------

// Runs `raise(data)` (a call of a managed raiser) at the engine's boundary with managed code: nothing
// while no script runtime runs; a managed exception, or a C++ fault under managed code, is logged with
// the context object and never unwinds into the engine. False when it did not run or threw.
bool RunManagedRaiser(int32_t logContextInstanceID, void (*raise)(void*), void* data);

// The typed callers the member lists' raise lines generate (X.raisers.h) call their raiser through this.
template <typename F> bool RaiseInScripts(int32_t logContextInstanceID, F&& raise)
{
    using Call = std::remove_reference_t<F>;
    return RunManagedRaiser(
        logContextInstanceID, [](void* call) { (*static_cast<Call*>(call))(); }, &raise);
}

// The wrapper an engine object is raised with: null for null, or while no script runtime runs (no
// wrapper is made then).
qv::Ref<System::Object> RaiseArgumentWrapper(Object* native);
template <typename Managed> qv::Ref<Managed> RaiseArgumentOf(Object* native)
{
    return qv::AsObject<Managed>(RaiseArgumentWrapper(native).get());
}

// ---- native expressions ------------------------------------------------------------------------------------

// The return and parameter types of an internal call's function type: a `:=` native in a member list is
// declared with its stub's own types, which the list names as seen from the class's namespace.
template <typename F> struct BindingSignature;
template <typename R, typename... P> struct BindingSignature<R(P...)>
{
    using Return = R;
    using Params = std::tuple<P...>;
};
template <typename F> using BindingReturnOf = typename BindingSignature<F>::Return;
template <typename F, size_t I> using BindingParamOf = std::tuple_element_t<I, typename BindingSignature<F>::Params>;
