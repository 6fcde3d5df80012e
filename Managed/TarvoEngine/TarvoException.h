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
    TarvoException();
};
} // namespace TarvoEngine
