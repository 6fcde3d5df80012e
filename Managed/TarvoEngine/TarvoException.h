#pragma once
// The exception the engine raises for misuse of its API that no class-library exception names.
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
// The exception macro names its base unqualified (inherited constructors).
using SystemException = System::SystemException;
class TarvoException : public SystemException
{
    QV_EXCEPTION(TarvoException, SystemException)
  public:
    // Every form carries HResult 0x80004003; the first a fixed message.
    TarvoException();
    explicit TarvoException(qv::Ref<System::String> message);
    TarvoException(qv::Ref<System::String> message, qv::Ref<System::Exception> innerException);
};
} // namespace TarvoEngine
