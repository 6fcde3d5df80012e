#pragma once
// Exception types of the class library beyond those the runtime itself raises.
#include "Platform/Qorvex/Exception.h"

namespace System
{
class FormatException : public SystemException
{
    QV_EXCEPTION(FormatException, SystemException)
};
class NotImplementedException : public SystemException
{
    QV_EXCEPTION(NotImplementedException, SystemException)
};
class DivideByZeroException : public ArithmeticException
{
    QV_EXCEPTION(DivideByZeroException, ArithmeticException)
};
namespace Collections::Generic
{
class KeyNotFoundException : public SystemException
{
    QV_EXCEPTION(KeyNotFoundException, SystemException)
};
} // namespace Collections::Generic
namespace IO
{
// A file or stream that could not be read or written (the message carries the platform's error).
class IOException : public SystemException
{
    QV_EXCEPTION(IOException, SystemException)
};
// A read past the end of a stream.
class EndOfStreamException : public IOException
{
    QV_EXCEPTION(EndOfStreamException, IOException)
};
} // namespace IO
namespace Reflection
{
// What a reflective invocation wraps the invoked method's exception in (the inner exception).
class TargetInvocationException : public Exception
{
    QV_EXCEPTION(TargetInvocationException, Exception)
};
} // namespace Reflection
namespace Globalization
{
class CultureNotFoundException : public ArgumentException
{
    QV_EXCEPTION(CultureNotFoundException, ArgumentException)
};
} // namespace Globalization
} // namespace System

namespace qv
{
[[noreturn]] void ThrowFormat(); // "Input string was not in a correct format."
[[noreturn]] void ThrowKeyNotFound();
} // namespace qv
