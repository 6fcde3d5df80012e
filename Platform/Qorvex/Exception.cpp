/*
 * Defines the managed exception classes, registers them for reflection, and supplies the helpers
 * through which engine code raises them. A helper builds the object with New and passes it to
 * Raise, whose virtual Throw records the trace, notes the object as in flight and throws a pointer
 * to it. Invoke is the other end: it runs a method and turns what was thrown into an out
 * parameter. Message text is composed on demand from the stored fields, so a class changes it by
 * overriding get_Message, as ArgumentException does.
 */
#include "Platform/Qorvex/Exception.h"

#include "Platform/Qorvex/Reflection.h"

#include <exception>
#include <execinfo.h>
#include <string>

using namespace System;

QV_DEFINE_TYPE(System::Exception, "System", "Exception")
{
    t.RuntimeLayout(); // the trace is the runtime's
    t.Field("_message", &Exception::m_Message, qv::kFieldAttrPrivate);
    t.Field("_innerException", &Exception::m_InnerException, qv::kFieldAttrPrivate);
    t.Field("_HResult", &Exception::m_HResult, qv::kFieldAttrPrivate);
    t.Method<&Exception::get_Message>("get_Message", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(System::SystemException, "System", "SystemException") {}
QV_DEFINE_TYPE(System::NullReferenceException, "System", "NullReferenceException") {}
QV_DEFINE_TYPE(System::ArgumentException, "System", "ArgumentException")
{
    t.Field("m_paramName", &ArgumentException::m_ParamName, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE(System::ArgumentNullException, "System", "ArgumentNullException") {}
QV_DEFINE_TYPE(System::ArgumentOutOfRangeException, "System", "ArgumentOutOfRangeException") {}
QV_DEFINE_TYPE(System::InvalidCastException, "System", "InvalidCastException") {}
QV_DEFINE_TYPE(System::IndexOutOfRangeException, "System", "IndexOutOfRangeException") {}
QV_DEFINE_TYPE(System::InvalidOperationException, "System", "InvalidOperationException") {}
QV_DEFINE_TYPE(System::NotSupportedException, "System", "NotSupportedException") {}
QV_DEFINE_TYPE(System::ArrayTypeMismatchException, "System", "ArrayTypeMismatchException") {}
QV_DEFINE_TYPE(System::MemberAccessException, "System", "MemberAccessException") {}
QV_DEFINE_TYPE(System::MissingMemberException, "System", "MissingMemberException") {}
QV_DEFINE_TYPE(System::MissingMethodException, "System", "MissingMethodException") {}
QV_DEFINE_TYPE(System::TypeInitializationException, "System", "TypeInitializationException") {}
QV_DEFINE_TYPE(System::ArithmeticException, "System", "ArithmeticException") {}
QV_DEFINE_TYPE(System::OverflowException, "System", "OverflowException") {}
QV_DEFINE_TYPE(System::ExecutionEngineException, "System", "ExecutionEngineException") {}

namespace System
{
// The hex codes exceed INT32_MAX, so the cast makes them negative: 0x80131500 is stored as
// -2146233088. m_Trace stays unset; only its first m_TraceCount entries may be read.
Exception::Exception() : m_Message(nullptr), m_InnerException(nullptr), m_HResult(int32_t(0x80131500)), m_TraceCount(0)
{
}
Exception::Exception(qv::Ref<String> message) : Exception()
{
    m_Message = message;
}
Exception::Exception(qv::Ref<String> message, qv::Ref<Exception> inner) : Exception()
{
    m_Message = message;
    m_InnerException = inner;
}

qv::Ref<String> Exception::get_Message()
{
    // Only null selects the default text. An empty message is returned as it is, and ToString then
    // leaves out the colon.
    if (m_Message != nullptr)
        return m_Message;
    return String::FromUtf8("Exception of type '" + qv::FullNameOf(GetClass()) + "' was thrown.");
}

// Recurses through the inner exceptions, outermost first, giving "A: x ---> B: y" for A wrapping
// B. The chain must therefore not loop back on itself.
qv::Ref<String> Exception::ToString()
{
    std::string s = qv::FullNameOf(GetClass());
    qv::Ref<String> message = get_Message();
    if (message != nullptr && message->Length() > 0)
        s += ": " + message->ToUtf8();
    if (m_InnerException != nullptr)
        s += " ---> " + m_InnerException->ToString()->ToUtf8();
    return String::FromUtf8(s);
}

void Exception::CaptureTrace()
{
    // Zero means not captured yet, so throwing the same object again through Throw keeps the first
    // trace. The limit of 32 must match the size of m_Trace.
    if (m_TraceCount == 0)
        m_TraceCount = backtrace(m_Trace, 32);
}

void Exception::Throw()
{
    CaptureTrace();
    // Must come before the throw: the C++ runtime keeps the thrown pointer in memory the collector
    // does not scan, so the in-flight record is what keeps the object alive during unwinding.
    // NoteThrown also counts the uncaught exceptions, and this one must not be among them yet.
    qv::NoteThrown(this);
    throw this;
}

SystemException::SystemException()
{
    // Runs after the base constructor, so it replaces the code set there.
    m_HResult = int32_t(0x80131501);
}
NullReferenceException::NullReferenceException()
{
    m_HResult = int32_t(0x80004003);
}
ArgumentException::ArgumentException() : m_ParamName(nullptr)
{
    m_HResult = int32_t(0x80070057);
}
ArgumentException::ArgumentException(qv::Ref<String> message, qv::Ref<String> paramName) : ArgumentException()
{
    m_Message = message;
    m_ParamName = paramName;
}
qv::Ref<String> ArgumentException::get_Message()
{
    // The qualified call avoids recursing into this override. With message "Bad value." and
    // parameter "count", the result is "Bad value.", a line break, then "Parameter name: count";
    // ToString shows it too, since its call is virtual.
    qv::Ref<String> m = Exception::get_Message();
    if (m_ParamName == nullptr || m_ParamName->Length() == 0)
        return m;
    return String::FromUtf8(m->ToUtf8() + "\nParameter name: " + m_ParamName->ToUtf8());
}
ArgumentNullException::ArgumentNullException()
{
    m_HResult = int32_t(0x80004003);
}
// The single string is the parameter name, not the message; this hides the inherited constructor
// that takes a message.
ArgumentNullException::ArgumentNullException(qv::Ref<String> paramName) : ArgumentNullException()
{
    m_Message = QV_STR(u"Value cannot be null.");
    m_ParamName = paramName;
}
ArgumentOutOfRangeException::ArgumentOutOfRangeException()
{
    m_HResult = int32_t(0x80131502);
}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(qv::Ref<String> paramName) : ArgumentOutOfRangeException()
{
    m_Message = QV_STR(u"Specified argument was out of the range of valid values.");
    m_ParamName = paramName;
}
IndexOutOfRangeException::IndexOutOfRangeException()
{
    m_Message = QV_STR(u"Index was outside the bounds of the array.");
}
} // namespace System

namespace qv
{
void ThrowNullReference()
{
    Raise(New<NullReferenceException>());
}
void ThrowIndexOutOfRange()
{
    Raise(New<IndexOutOfRangeException>());
}
void ThrowArgumentNull(const char* paramName)
{
    // A null name is replaced here, so FromUtf8 is not handed a null pointer.
    Raise(New<ArgumentNullException>(String::FromUtf8(paramName ? paramName : "")));
}
void ThrowArgumentOutOfRange(const char* paramName)
{
    Raise(New<ArgumentOutOfRangeException>(String::FromUtf8(paramName ? paramName : "")));
}
void ThrowArgument(const char* message)
{
    // The null needs its type: a bare nullptr would fit both the parameter-name constructor and
    // the inherited one taking an inner exception.
    Raise(New<ArgumentException>(String::FromUtf8(message), static_cast<String*>(nullptr)));
}
void ThrowInvalidOperation(const char* message)
{
    Raise(New<InvalidOperationException>(String::FromUtf8(message)));
}
void ThrowNotSupported(const char* message)
{
    Raise(New<NotSupportedException>(String::FromUtf8(message)));
}
void ThrowArrayTypeMismatch()
{
    Raise(New<ArrayTypeMismatchException>(
        QV_STR(u"Attempted to access an element as a type incompatible with the array.")));
}
void ThrowOverflow()
{
    Raise(New<OverflowException>(QV_STR(u"Arithmetic operation resulted in an overflow.")));
}
void ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to)
{
    std::string text =
        "Specified cast is not valid: cannot cast from '" + FullNameOf(from) + "' to '" + FullNameOf(to) + "'.";
    Raise(New<InvalidCastException>(String::FromUtf8(text)));
}

// A null result alone does not tell failure from a method that returned null, or from a missing
// method or invoker, which sets no exception. Callers must test `*exception`, and `exception`
// itself must not be null.
qv::Ref<System::Object> Invoke(const MethodInfo* method, void* target, void** args, System::Exception** exception)
{
    *exception = nullptr;
    if (method == nullptr || method->invoker == nullptr)
        return nullptr;
    try
    {
        // Raised inside the try, so a missing target reaches the caller through `exception` like a
        // throw from the method itself.
        if (method->IsInstance() && target == nullptr)
            ThrowNullReference();
        // A static method gets a null target whatever the caller passed.
        return method->invoker(method, method->IsInstance() ? target : nullptr, args);
    }
    catch (System::Exception* e)
    {
        *exception = e;
    }
    catch (const std::exception& e)
    {
        *exception = ExecutionEngineExceptionFrom(e);
    }
    return nullptr;
}

// An engine fault under managed code is reported as an exception, not a crash.
System::Exception* ExecutionEngineExceptionFrom(const std::exception& fault)
{
    // The object is returned without being thrown, so its trace count stays 0.
    return New<ExecutionEngineException>(String::FromUtf8(fault.what())).get();
}
} // namespace qv
