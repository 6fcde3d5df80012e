#pragma once
// The shared generic helpers beside the component API: get-or-add, a random element of a list, and
// the argument checks of persistent event calls.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"

#include <type_traits>

namespace TarvoEngine
{
// The game object's component of class T; when it has none (or a destroyed one), a new one.
template <class T> qv::Ref<T> GetOrAddComponent(qv::Ref<GameObject> gameObject)
{
    if (gameObject.IsNull())
        qv::ThrowNullReference();
    qv::Ref<T> found = gameObject->template GetComponent<T>();
    if (!found.IsNull() && found->IsNativeObjectAlive())
        return found;
    return gameObject->template AddComponent<T>();
}

// An element drawn with the engine's generator; the default value for an empty list.
template <class T> T RandomElement(qv::Ref<System::Collections::Generic::List<T>> items)
{
    if (items.IsNull())
        qv::ThrowNullReference();
    const int32_t count = items->get_Count();
    if (count == 0)
        return T{};
    return items->get_Item(Random::Range(0, count));
}

// The delegate helpers: the class library's operations, called on the method or delegate first
// (null raises NullReferenceException).
inline qv::Ref<System::Delegate> CreateDelegate(qv::Ref<System::Reflection::MethodInfo> method,
                                                qv::Ref<System::Type> delegateType, qv::Ref<System::Object> target)
{
    if (method.IsNull())
        qv::ThrowNullReference();
    return System::CreateDelegate(delegateType, target, method);
}
inline qv::Ref<System::Delegate> CreateDelegate(qv::Ref<System::Reflection::MethodInfo> method,
                                                qv::Ref<System::Type> delegateType)
{
    if (method.IsNull())
        qv::ThrowNullReference();
    return System::CreateDelegate(delegateType, method);
}
inline qv::Ref<System::Reflection::MethodInfo> GetMethodInfo(qv::Ref<System::Delegate> d)
{
    return System::GetDelegateMethod(d);
}

// ArgumentException naming both classes.
[[noreturn]] void ThrowPersistentArgumentType(const qv::TypeInfo* argument, const qv::TypeInfo* expected);

// A persistent call's argument must be null or a T.
template <class T> void CheckPersistentArgument(qv::Ref<System::Object> argument)
{
    if (!argument.IsNull() && !qv::IsInstanceOf(argument.get(), qv::TypeOf<T>()))
        ThrowPersistentArgumentType(argument->GetClass(), qv::TypeOf<T>());
}

// The argument as a T (unboxed for value types; null gives the default).
template <class T> auto PersistentArgumentAs(qv::Ref<System::Object> argument)
{
    CheckPersistentArgument<T>(argument);
    if constexpr (std::is_base_of_v<System::Object, T>)
        return qv::Ref<T>(static_cast<T*>(argument.get()));
    else
        return argument.IsNull() ? T{} : qv::Unbox<T>(argument);
}
} // namespace TarvoEngine
