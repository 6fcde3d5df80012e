/*
 * Runs coroutine bodies as enumerators and describes the types involved to reflection. Calling an
 * iterator method creates the frame and, through get_return_object, the enumerator that points to
 * it. MoveNext resumes the body, which leaves its value or its exception in the promise for the
 * enumerator to pick up. Dispose destroys the frame.
 */
#include "Platform/Qorvex/Iterator.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_INTERFACE(System::IDisposable, "System", "IDisposable")
{
    t.Method<&System::IDisposable::Dispose>("Dispose",
                                            qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_INTERFACE(System::Collections::IEnumerator, "System.Collections", "IEnumerator")
{
    using E = System::Collections::IEnumerator;
    constexpr uint32_t kAbstract = qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract;
    t.Method<&E::MoveNext>("MoveNext", kAbstract);
    t.Method<&E::get_Current>("get_Current", kAbstract);
    t.Method<&E::Reset>("Reset", kAbstract);
}
QV_DEFINE_TYPE_FULL(qv::IteratorEnumerator, "Qorvex", "IteratorEnumerator", nullptr, 0u, qv::kTypeAttrSealed)
{
    using E = qv::IteratorEnumerator;
    t.RuntimeLayout();
    // Private and under interface-qualified names, the way C# records explicit interface
    // implementations.
    constexpr uint32_t kVirtual = qv::kMethodAttrPrivate | qv::kMethodAttrVirtual;
    t.Interface<System::Collections::IEnumerator>();
    t.Interface<System::IDisposable>();
    t.Method<&E::MoveNext>("System.Collections.IEnumerator.MoveNext", kVirtual);
    t.Method<&E::get_Current>("System.Collections.IEnumerator.get_Current", kVirtual);
    t.Method<&E::Reset>("System.Collections.IEnumerator.Reset", kVirtual);
    t.Method<&E::Dispose>("System.IDisposable.Dispose", kVirtual);
}

namespace qv
{
namespace
{
std::coroutine_handle<IteratorPromise> HandleOf(void* frame)
{
    return std::coroutine_handle<IteratorPromise>::from_address(frame);
}
} // namespace

Ref<System::Collections::IEnumerator> IteratorPromise::get_return_object()
{
    Ref<IteratorEnumerator> e = New<IteratorEnumerator>(Uninit{});
    e->m_Frame = std::coroutine_handle<IteratorPromise>::from_promise(*this).address();
    // Frame and enumerator now refer to each other, so either one keeps both alive; a tracing
    // collector still frees the pair once nothing else refers to it.
    self = e.get();
    return Ref<System::Collections::IEnumerator>(e.get());
}

void IteratorPromise::unhandled_exception()
{
    try
    {
        throw;
    }
    catch (System::Exception* e)
    {
        failed = e; // kept in the frame, visible to the collector
    }
}

bool IteratorEnumerator::MoveNext()
{
    if (m_State < 0 || m_Frame == nullptr)
        return false;
    auto h = HandleOf(m_Frame);
    // With two yields, the calls return true, true, false; the last sets -1, and later calls stop
    // at the test above, since resuming a finished coroutine is undefined.
    m_State = 1;
    h.resume();
    IteratorPromise& p = h.promise();
    // Tested before done(): a body that threw is also at its final suspend point and would
    // otherwise look like a normal end.
    if (p.failed != nullptr)
    {
        // Raise does not come back, so the state is settled first and the exception held in a
        // local.
        qv::Ref<System::Exception> e = p.failed;
        p.failed = nullptr;
        m_State = -1;
        p.current = nullptr;
        Raise(e);
    }
    if (h.done())
    {
        m_State = -1;
        p.current = nullptr;
        return false;
    }
    return true;
}

qv::Ref<System::Object> IteratorEnumerator::get_Current()
{
    if (m_Frame == nullptr)
        return nullptr;
    // Null before the first MoveNext and after the end, as the promise's value is then null.
    return HandleOf(m_Frame).promise().current;
}

void IteratorEnumerator::Reset()
{
    ThrowNotSupported("Specified method is not supported.");
}

void IteratorEnumerator::Dispose()
{
    if (m_Frame == nullptr)
        return;
    void* frame = m_Frame;
    // Cleared before the destroy, so a second Dispose, even one made by a guard in the body,
    // returns at once and MoveNext returns false.
    m_Frame = nullptr;
    m_State = -1;
    HandleOf(frame).destroy(); // runs the scope guards of the suspended body (C# finally)
}
} // namespace qv
