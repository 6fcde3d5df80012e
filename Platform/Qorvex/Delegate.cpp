#include "Platform/Qorvex/Delegate.h"

#include "Platform/Qorvex/Corlib.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Iterator.h"

QV_DEFINE_ABSTRACT_TYPE(System::Delegate, "System", "Delegate")
{
    t.RuntimeLayout();
}
QV_DEFINE_ABSTRACT_TYPE(System::MulticastDelegate, "System", "MulticastDelegate") {}

namespace qv
{
TypeInfo g_ClosureType("<>c__DisplayClass", "", &System::Object::s_Type, sizeof(ClosureBase), 0, kTypeAttrSealed,
                       kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

void RegisterCorlibRuntimeTypes(Assembly* corlib)
{
    RegisterType(corlib, System::Delegate::s_Type);
    RegisterType(corlib, System::MulticastDelegate::s_Type);
    RegisterType(corlib, System::Collections::IEnumerator::s_Type);
    RegisterType(corlib, System::IDisposable::s_Type);
    RegisterType(corlib, IteratorEnumerator::s_Type);
}
} // namespace qv

namespace System
{
bool Delegate::SameSingle(qv::Ref<Delegate> other) const
{
    return m_Target.get() == other->m_Target.get() && m_Method == other->m_Method;
}

bool Delegate::Equals(qv::Ref<Object> other)
{
    if (other == nullptr || other->GetClass() != GetClass())
        return false;
    auto* d = static_cast<Delegate*>(other.get());
    int32_t n = InvocationCount();
    if (n != d->InvocationCount())
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!InvocationAt(i)->SameSingle(d->InvocationAt(i)))
            return false;
    return true;
}

int32_t Delegate::GetHashCode()
{
    return qv::IdentityHash(m_Method) ^ (m_Target.IsNull() ? 0 : qv::IdentityHash(m_Target.get()));
}

qv::Ref<qv::Array<qv::Ref<Delegate>>> Delegate::GetInvocationList()
{
    int32_t n = InvocationCount();
    qv::Ref<qv::Array<qv::Ref<Delegate>>> list = qv::Array<qv::Ref<Delegate>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        list->Data()[i] = InvocationAt(i);
    return list;
}

namespace
{
qv::Ref<Delegate> CloneWithList(qv::Ref<Delegate> like, qv::Ref<qv::Array<qv::Ref<Delegate>>> list)
{
    if (list->Length() == 1)
        return list->Data()[0].get();
    qv::Ref<Delegate> d = static_cast<Delegate*>(qv::NewUninit(like->GetClass()).get());
    qv::Ref<Delegate> last = list->Data()[list->Length() - 1].get();
    d->Bind(last->get_Target(), last->get_Method(), last->RawFunction());
    return d;
}
} // namespace

qv::Ref<Delegate> Delegate::Combine(qv::Ref<Delegate> a, qv::Ref<Delegate> b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->GetClass() != b->GetClass())
        qv::ThrowArgument("Delegates must be of the same type.");
    qv::Ref<Delegate> ra = a, rb = b; // keep both visible across the allocations
    int32_t na = a->InvocationCount(), nb = b->InvocationCount();
    qv::Ref<qv::Array<qv::Ref<Delegate>>> list = qv::Array<qv::Ref<Delegate>>::New(na + nb);
    for (int32_t i = 0; i < na; ++i)
        list->Data()[i] = ra->InvocationAt(i);
    for (int32_t i = 0; i < nb; ++i)
        list->Data()[na + i] = rb->InvocationAt(i);
    qv::Ref<Delegate> d = CloneWithList(a, list.get());
    d->m_List = list.get();
    return d;
}

qv::Ref<Delegate> Delegate::Remove(qv::Ref<Delegate> source, qv::Ref<Delegate> value)
{
    if (source == nullptr)
        return nullptr;
    if (value == nullptr)
        return source;
    int32_t ns = source->InvocationCount(), nv = value->InvocationCount();
    for (int32_t start = ns - nv; start >= 0; --start)
    {
        bool match = true;
        for (int32_t j = 0; j < nv && match; ++j)
            match = source->InvocationAt(start + j)->SameSingle(value->InvocationAt(j));
        if (!match)
            continue;
        int32_t remaining = ns - nv;
        if (remaining == 0)
            return nullptr;
        qv::Ref<Delegate> keep = source;
        qv::Ref<qv::Array<qv::Ref<Delegate>>> list = qv::Array<qv::Ref<Delegate>>::New(remaining);
        int32_t k = 0;
        for (int32_t i = 0; i < ns; ++i)
            if (i < start || i >= start + nv)
                list->Data()[k++] = keep->InvocationAt(i);
        qv::Ref<Delegate> d = CloneWithList(source, list.get());
        if (remaining > 1)
            d->m_List = list.get();
        return d;
    }
    return source;
}
} // namespace System
