/*
 * Wraps the runtime's method descriptors in managed objects and builds delegates from them. For
 * hands out the objects and keeps one per descriptor in a process-wide map behind a mutex, with a
 * root block beside it that grows in step. Creating a delegate checks the class, the signature and
 * the target before the delegate is allocated, so a refused request leaves nothing half bound.
 * Asking a delegate for its method goes through For again and so gives the same object as a direct
 * request.
 */
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"

#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Heap.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

QV_DEFINE_TYPE_FULL(System::Reflection::MethodInfo, "System.Reflection", "MethodInfo", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.RuntimeLayout();
}

namespace System::Reflection
{
namespace
{
// The objects made so far: the map finds them, a collector root block keeps them alive.
struct MethodObjects
{
    std::mutex lock;
    std::unordered_map<const qv::MethodInfo*, MethodInfo*> byMethod;
    // Slots 0 to byMethod.size() - 1 are in use, one for each map entry in order of arrival.
    MethodInfo** roots = nullptr;
    // Counts the slots allocated in roots, not those filled.
    size_t capacity = 0;
};
MethodObjects& Objects()
{
    // Allocated once and never deleted, so it remains usable while other static objects are
    // destroyed at exit. Initialising a local static is thread-safe in C++.
    static MethodObjects* objects = new MethodObjects();
    return *objects;
}
} // namespace

qv::Ref<MethodInfo> MethodInfo::For(const qv::MethodInfo* method)
{
    if (method == nullptr)
        return nullptr;
    MethodObjects& objects = Objects();
    {
        std::lock_guard<std::mutex> guard(objects.lock);
        auto found = objects.byMethod.find(method);
        if (found != objects.byMethod.end())
            return found->second;
    }
    // Made outside the lock (an allocation may collect and run finalizers).
    qv::Ref<MethodInfo> made = qv::New<MethodInfo>(qv::Uninit{});
    // Set before the object enters the map, so no other thread can find it without its descriptor.
    made->m_Method = method;
    std::lock_guard<std::mutex> guard(objects.lock);
    auto [at, added] = objects.byMethod.emplace(method, made.get());
    // Another thread may have added the same method between the two locked sections. Its object
    // wins and the one made here is dropped, which keeps one object per method.
    if (!added)
        return at->second;
    // Already includes the entry just added, so that entry's slot is count - 1.
    const size_t count = objects.byMethod.size();
    if (count > objects.capacity)
    {
        // The block starts at 64 slots and doubles, so the 65th method moves it to 128.
        const size_t capacity = objects.capacity == 0 ? 64 : objects.capacity * 2;
        auto** roots = static_cast<MethodInfo**>(qv::Heap::AllocRoot(capacity * sizeof(MethodInfo*)));
        if (objects.roots != nullptr)
        {
            // The old block is freed after the copy, so the earlier objects are held by one block
            // or the other at every moment.
            std::memcpy(static_cast<void*>(roots), objects.roots, objects.capacity * sizeof(MethodInfo*));
            qv::Heap::FreeRoot(objects.roots);
        }
        objects.roots = roots;
        objects.capacity = capacity;
    }
    objects.roots[count - 1] = made.get();
    return made;
}

qv::Ref<String> MethodInfo::get_Name()
{
    // A descriptor may lack a name; that gives an empty string here.
    return String::FromUtf8(m_Method->name != nullptr ? m_Method->name : "");
}

qv::Ref<Type> MethodInfo::get_DeclaringType()
{
    return qv::GetTypeObject(m_Method->declaring);
}

qv::Ref<String> MethodInfo::ToString()
{
    std::string text = m_Method->name != nullptr ? m_Method->name : "";
    text += '(';
    for (uint32_t i = 0; i < m_Method->paramCount; ++i)
    {
        if (i > 0)
            text += ',';
        text += m_Method->params[i] != nullptr ? qv::FullNameOf(m_Method->params[i]) : "?";
    }
    text += ')';
    return String::FromUtf8(text);
}
} // namespace System::Reflection

namespace System
{
namespace
{
// A value of class `given` can stand where `wanted` is declared: the same class, or reference
// classes where the given one derives from the wanted one.
bool Fits(const qv::TypeInfo* given, const qv::TypeInfo* wanted)
{
    // Two null classes also count as the same, while a null against a real class fails below.
    if (given == wanted)
        return true;
    // Value classes must match exactly, since no boxing or widening takes place on the call: an
    // Int32 does not fit an Object parameter.
    if (given == nullptr || wanted == nullptr || given->IsValueType() || wanted->IsValueType())
        return false;
    return given->IsSubclassOf(wanted);
}

[[noreturn]] void ThrowIncompatible()
{
    qv::ThrowArgument("Cannot bind to the target method because its signature is not compatible with that of the "
                      "delegate type.");
}

qv::Ref<Delegate> Bind(qv::Ref<Type> type, qv::Ref<Object> target, qv::Ref<Reflection::MethodInfo> method)
{
    if (type.IsNull())
        qv::ThrowArgumentNull("type");
    if (method.IsNull())
        qv::ThrowArgumentNull("method");
    const qv::TypeInfo* klass = type->Class();
    // MulticastDelegate itself is refused along with unrelated classes; the type must be derived
    // from it.
    if (klass == &MulticastDelegate::s_Type || !klass->HasParent(&MulticastDelegate::s_Type))
        qv::ThrowArgument("Type must derive from Delegate.");
    qv::EnsureDescribed(klass);
    const qv::MethodInfo* invoke = qv::FindMethod(klass, "Invoke", -1);
    const qv::MethodInfo* m = method->Descriptor();
    // The invoker is required because the finished delegate has no other way to call the method.
    if (invoke == nullptr || m->invoker == nullptr || m->isGeneric || invoke->paramCount != m->paramCount)
        ThrowIncompatible();
    // Parameters: the delegate's arguments must fit the method's; the method's result the delegate's.
    for (uint32_t i = 0; i < m->paramCount; ++i)
        if (!Fits(invoke->params[i], m->params[i]))
            ThrowIncompatible();
    // The direction is reversed for the result: a method returning String suits a delegate that
    // returns Object, whereas a method taking Object suits a delegate that passes String.
    if (!Fits(m->returnType, invoke->returnType))
        ThrowIncompatible();
    if (m->IsInstance())
    {
        if (target.IsNull())
            qv::ThrowArgument("Delegate to an instance method cannot have null 'this'.");
        // The signature check does not cover the receiver, so its class is compared with the
        // declaring class separately.
        if (!qv::IsInstanceOf(target.get(), m->declaring))
            ThrowIncompatible();
    }
    else if (!target.IsNull())
        ThrowIncompatible();
    // Comes back uninitialised and is not usable until the Bind call below has set its target and
    // method.
    qv::Ref<Delegate> d = static_cast<Delegate*>(qv::NewUninit(klass).get());
    // No typed thunk: the delegate calls through the descriptor's invoker.
    d->Bind(target, m, nullptr);
    return d;
}
} // namespace

qv::Ref<Delegate> CreateDelegate(qv::Ref<Type> type, qv::Ref<Object> target, qv::Ref<Reflection::MethodInfo> method)
{
    return Bind(type, target, method);
}

qv::Ref<Delegate> CreateDelegate(qv::Ref<Type> type, qv::Ref<Reflection::MethodInfo> method)
{
    // A null method skips this test and is left to Bind, which reports the null argument after
    // checking the type.
    if (!method.IsNull() && method->Descriptor()->IsInstance())
        qv::ThrowArgument("Delegate to an instance method cannot have null 'this'.");
    return Bind(type, nullptr, method);
}

qv::Ref<Reflection::MethodInfo> GetDelegateMethod(qv::Ref<Delegate> d)
{
    if (d.IsNull())
        qv::ThrowNullReference();
    // For a delegate combined from three, this reads index 2, the last one to be called.
    const qv::MethodInfo* m = d->InvocationAt(d->InvocationCount() - 1)->get_Method();
    if (m == nullptr || m->name == nullptr)
        return nullptr;
    return Reflection::MethodInfo::For(m);
}
} // namespace System
