/*
 * Registers the three modifier interfaces with the reflection system; their empty bodies add
 * nothing beyond namespace and name.
 */
#include "Managed/UI/Rendering/ModifierInterfaces.h"

QV_DEFINE_INTERFACE(TarvoEngine::UI::IMeshModifier, "TarvoEngine.UI", "IMeshModifier") {}
QV_DEFINE_INTERFACE(TarvoEngine::UI::IRenderMaterialModifier, "TarvoEngine.UI", "IRenderMaterialModifier") {}
QV_DEFINE_INTERFACE(TarvoEngine::UI::IStencilMaskable, "TarvoEngine.UI", "IStencilMaskable") {}
