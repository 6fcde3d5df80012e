/*
 * Connects 2D physics to the engine through the module registry and the native class table. The
 * start-up callback builds the manager in labelled memory and puts it in the module slot; the
 * shut-down callback empties the slot and destroys the manager. The solver world has a separate
 * lifetime: it comes and goes with the class start-up and shut-down of Physics2DSettings, which
 * the class completions here hook up.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <new>

namespace
{
void Physics2DStartupCallback(ModuleRegistry&)
{
    Physics2DModuleStartup();
}

void Physics2DSecondaryCallback(ModuleRegistry&) {}

void Physics2DShutdownCallback(ModuleRegistry&)
{
    Physics2DModuleShutdown();
}

void Rigidbody2DClassShutdown() {}
void Collider2DClassCleanup() {}
} // namespace

void Physics2DModuleStartup()
{
    // The manager is built by placement new in a labelled block, so it must end with an explicit
    // destructor call and FreeWithLabel under the same label, never with delete.
    void* memory = MallocWithLabel(sizeof(Physics2DManager), 16, kMemPhysics2D, kAllocateOptionNone, "", __LINE__);
    SetPhysics2DModule(new (memory) Physics2DManager());
}

void Physics2DModuleShutdown()
{
    IPhysics2D* module = GetPhysics2DModule();
    // The slot is emptied before the destructor runs, so code reached during teardown finds no
    // module instead of a half-destroyed one. A shut-down without a start-up, or a second one,
    // stops at the null check.
    SetPhysics2DModule(nullptr);
    if (module == nullptr)
        return;
    // The virtual destructor reaches Physics2DManager through the interface. The same pointer is
    // then freed, which relies on IPhysics2D sitting at the very start of the allocated object.
    module->~IPhysics2D();
    FreeWithLabel(module, kMemPhysics2D);
}

void RegisterPhysics2DClasses()
{
    CompleteNativeClass({&TypeContainer<PhysicsMaterial2D>::rtti, TypeOf<NamedObject>(), "PhysicsMaterial2D", "", 62,
                         sizeof(PhysicsMaterial2D), &ProduceObjectOfClass<PhysicsMaterial2D>, false, false, nullptr,
                         nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<Physics2DSettings>::rtti, TypeOf<GlobalGameManager>(), "Physics2DSettings", "",
                         19, sizeof(Physics2DSettings), &ProduceObjectOfClass<Physics2DSettings>, false, false,
                         &Physics2DSettingsClassStartup, nullptr, &Physics2DSettingsClassShutdown});
    CompleteNativeClass({&TypeContainer<Rigidbody2D>::rtti, TypeOf<Component>(), "Rigidbody2D", "", 50,
                         sizeof(Rigidbody2D), &ProduceObjectOfClass<Rigidbody2D>, false, true, &Rigidbody2DClassStartup,
                         nullptr, &Rigidbody2DClassShutdown});
    // Collider2D is completed without a produce function, so this entry offers no way to create a
    // bare one.
    CompleteNativeClass({&TypeContainer<Collider2D>::rtti, TypeOf<Behaviour>(), "Collider2D", "", 53,
                         sizeof(Collider2D), nullptr, true, false, &Collider2DClassStartup, nullptr,
                         &Collider2DClassCleanup});
}

void RegisterPhysics2DModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&Physics2DStartupCallback);
    registry.moduleSecondary.Register(&Physics2DSecondaryCallback);
    registry.moduleShutdown.Register(&Physics2DShutdownCallback);
    RegisterPhysics2DClasses();
}
