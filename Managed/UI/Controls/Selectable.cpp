/*
 * Registers Selectable with the runtime, without describing further members.
 */
#include "Managed/UI/Controls/Selectable.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::UI::Selectable, "TarvoEngine.UI", "Selectable") {}
