#pragma once
// The UI library's managed assembly, "TarvoEngine.UI.dll".
#include "Platform/Qorvex/Reflection.h"

namespace TarvoEngine::UI
{
qv::Assembly* RegisterUIAssembly();
} // namespace TarvoEngine::UI
