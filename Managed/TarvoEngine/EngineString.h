#pragma once
// The engine's string formatting: the text forms of the math value types go through it.
#include "Platform/Qorvex/Runtime.h"

// The members of EngineString, from EngineString.api.
#include "Managed/TarvoEngine/EngineString.api.h"

namespace TarvoEngine
{
class EngineString final : public System::Object
{
    QV_CLASS(EngineString, System::Object)
    QV_API_TarvoEngine_EngineString
};
} // namespace TarvoEngine
