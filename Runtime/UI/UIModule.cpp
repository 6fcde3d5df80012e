/*
 * Connects the canvas classes to the engine: one empty callback is registered for the startup,
 * secondary and shutdown phases, then the type records of the three classes are completed with
 * their base type, size, factory and init functions.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace ui_module_detail
{
// The module's own callbacks have nothing to do: the canvas class's init does the set-up.
void UIModuleNothing(ModuleRegistry&) {}
} // namespace ui_module_detail

void RegisterUIClasses()
{
    // Canvas is the one class here that passes a cleanup function; the other two pass null in that
    // last place.
    CompleteNativeClass({&TypeContainer<Canvas>::rtti, TypeOf<Behaviour>(), "Canvas", "UI", 223, sizeof(Canvas),
                         &ProduceObjectOfClass<Canvas>, false, true, &Canvas::InitializeClass, nullptr,
                         &Canvas::CleanupClass});
    CompleteNativeClass({&TypeContainer<CanvasGroup>::rtti, TypeOf<Behaviour>(), "CanvasGroup", "UI", 225,
                         sizeof(CanvasGroup), &ProduceObjectOfClass<CanvasGroup>, false, true,
                         &CanvasGroup::InitializeClass, nullptr, nullptr});
    // CanvasRenderer is registered under Component, not under Behaviour like the two classes
    // above.
    CompleteNativeClass({&TypeContainer<CanvasRenderer>::rtti, TypeOf<Component>(), "CanvasRenderer", "UI", 222,
                         sizeof(CanvasRenderer), &ProduceObjectOfClass<CanvasRenderer>, false, true,
                         &CanvasRenderer::InitializeClass, nullptr, nullptr});
}

void RegisterUIModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&ui_module_detail::UIModuleNothing);
    registry.moduleSecondary.Register(&ui_module_detail::UIModuleNothing);
    registry.moduleShutdown.Register(&ui_module_detail::UIModuleNothing);
    RegisterUIClasses();
}
