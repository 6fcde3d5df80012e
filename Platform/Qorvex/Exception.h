#pragma once
// Managed exceptions are managed objects thrown as C++ pointers (`throw this`, caught as
// `System::Exception*` or a derived pointer) and caught at one boundary (qv::Invoke).
#include "Platform/Qorvex/New.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace System
{
class Exception : public Object
{
    QV_CLASS(Exception, Object)
  public:
    Exception();
    explicit Exception(qv::Ref<String> message);
    Exception(qv::Ref<String> message, qv::Ref<Exception> inner);

    virtual qv::Ref<String> get_Message();
    qv::Ref<Exception> get_InnerException() const { return m_InnerException; }
    int32_t get_HResult() const { return m_HResult; }
    void set_HResult(int32_t v) { m_HResult = v; }
    // For the runtime's exception factory (exceptions made by class name).
    void InternalSetMessage(qv::Ref<String> message) { m_Message = message; }
    qv::Ref<String> ToString() override;
    // Return addresses captured when thrown (best effort).
    int32_t TraceCount() const { return m_TraceCount; }
    void* const* Trace() const { return m_Trace; }

    [[noreturn]] virtual void Throw();

  protected:
    void CaptureTrace();

    qv::Ref<String> m_Message;
    qv::Ref<Exception> m_InnerException;
    int32_t m_HResult;
    int32_t m_TraceCount;
    void* m_Trace[32]; // code addresses, no managed references
};
} // namespace System

// Declares a managed exception class: its Throw() throws the most-derived pointer type, so C#
// catch clauses map onto C++ handlers of pointer-to-base.
#define QV_EXCEPTION(Name, Base)                                                                                       \
    QV_CLASS(Name, Base)                                                                                               \
  public:                                                                                                              \
    using Base::Base;                                                                                                  \
    [[noreturn]] void Throw() override                                                                                 \
    {                                                                                                                  \
        CaptureTrace();                                                                                                \
        ::qv::NoteThrown(this);                                                                                        \
        throw this;                                                                                                    \
    }                                                                                                                  \
                                                                                                                       \
  private:

namespace System
{
class SystemException : public Exception
{
    QV_EXCEPTION(SystemException, Exception)
  public:
    SystemException();
};
class NullReferenceException : public SystemException
{
    QV_EXCEPTION(NullReferenceException, SystemException)
  public:
    NullReferenceException();
};
class ArgumentException : public SystemException
{
    QV_EXCEPTION(ArgumentException, SystemException)
  public:
    ArgumentException();
    ArgumentException(qv::Ref<String> message, qv::Ref<String> paramName);
    qv::Ref<String> get_ParamName() const { return m_ParamName; }
    qv::Ref<String> get_Message() override;

  protected:
    qv::Ref<String> m_ParamName;
};
class ArgumentNullException : public ArgumentException
{
    QV_EXCEPTION(ArgumentNullException, ArgumentException)
  public:
    ArgumentNullException();
    explicit ArgumentNullException(qv::Ref<String> paramName);
};
class ArgumentOutOfRangeException : public ArgumentException
{
    QV_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
  public:
    ArgumentOutOfRangeException();
    explicit ArgumentOutOfRangeException(qv::Ref<String> paramName);
};
class InvalidCastException : public SystemException
{
    QV_EXCEPTION(InvalidCastException, SystemException)
};
class IndexOutOfRangeException : public SystemException
{
    QV_EXCEPTION(IndexOutOfRangeException, SystemException)
  public:
    IndexOutOfRangeException();
};
class InvalidOperationException : public SystemException
{
    QV_EXCEPTION(InvalidOperationException, SystemException)
};
class NotSupportedException : public SystemException
{
    QV_EXCEPTION(NotSupportedException, SystemException)
};
class ArrayTypeMismatchException : public SystemException
{
    QV_EXCEPTION(ArrayTypeMismatchException, SystemException)
};
class MemberAccessException : public SystemException
{
    QV_EXCEPTION(MemberAccessException, SystemException)
};
class MissingMemberException : public MemberAccessException
{
    QV_EXCEPTION(MissingMemberException, MemberAccessException)
};
class MissingMethodException : public MissingMemberException
{
    QV_EXCEPTION(MissingMethodException, MissingMemberException)
};
class TypeInitializationException : public SystemException
{
    QV_EXCEPTION(TypeInitializationException, SystemException)
};
class ArithmeticException : public SystemException
{
    QV_EXCEPTION(ArithmeticException, SystemException)
};
class OverflowException : public ArithmeticException
{
    QV_EXCEPTION(OverflowException, ArithmeticException)
};
// Wraps a C++ fault (std::exception) caught at the boundary: an engine bug reported, not a crash.
class ExecutionEngineException : public SystemException
{
    QV_EXCEPTION(ExecutionEngineException, SystemException)
};
} // namespace System

namespace qv
{
[[noreturn]] inline void Raise(Ref<System::Exception> e)
{
    e->Throw();
    __builtin_unreachable();
}
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArgumentNull(const char* paramName);
[[noreturn]] void ThrowArgumentOutOfRange(const char* paramName);
[[noreturn]] void ThrowArgument(const char* message);
[[noreturn]] void ThrowInvalidOperation(const char* message);
[[noreturn]] void ThrowNotSupported(const char* message);

// The one boundary between engine and managed code: a managed exception is returned through
// `exception`, never unwinds into the caller; a C++ fault becomes an ExecutionEngineException.
qv::Ref<System::Object> Invoke(const MethodInfo* method, void* target, void** args, System::Exception** exception);

// Runs f(); returns the managed exception it raised, or null.
template <class F> qv::Ref<System::Exception> Catch(F&& f)
{
    qv::Ref<System::Exception> caught = nullptr;
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        caught = e;
    }
    return caught;
}
} // namespace qv
