#pragma once
// Points one internal call at a test's stand-in for a scope (the platform code, the engine's
// generator, the frame clock); the native in place before comes back after, also when a failed
// assertion leaves the test early.
#include "Platform/Qorvex/InternalCalls.h"

namespace GameTest
{
template <class Stub> class ScopedInternalCall
{
  public:
    template <class Fn>
    ScopedInternalCall(Stub& stub, Fn* standIn)
        : m_Stub(stub), m_Text(stub.Text()), m_Previous(qv::ResolveInternalCall(m_Text))
    {
        qv::RegisterInternalCall(m_Text, reinterpret_cast<const void*>(standIn));
        m_Stub.Forget();
    }
    ~ScopedInternalCall()
    {
        qv::RegisterInternalCall(m_Text, m_Previous);
        m_Stub.Forget();
    }
    ScopedInternalCall(const ScopedInternalCall&) = delete;
    ScopedInternalCall& operator=(const ScopedInternalCall&) = delete;

  private:
    Stub& m_Stub;
    const char* m_Text;
    const void* m_Previous;
};
} // namespace GameTest
