#pragma once
// The generated registration lists: flat lists of calls in a fixed order, no logic of their own.
// The native class list (RegisterAllNativeClasses) lives with the class registry in
// Runtime/Objects/NativeClassRegistration.h.
#include <cstddef>

// The statically linked modules, in the fixed order; each module's function fills its callbacks
// into the module registry. A module that is not linked in yet contributes nothing.
void RegisterAllStaticModules();
void RegisterAnimationModule();
void RegisterAudioModule();
void RegisterParticleSystemModule();
void RegisterLegacyParticlesModule();
void RegisterPhysicsModule();
void RegisterPhysics2DModule();
void RegisterTextRenderingModule();
void RegisterUIModule();
void RegisterIMGUIModule();

// One internal call: its name ("TarvoEngine.Class::method", nested classes with "/") and its
// native function.
struct InternalCallEntry
{
    const char* name;
    const void* function;
};
// The generated internal-call list (provided by the bindings; empty until they are linked in).
const InternalCallEntry* GetGeneratedInternalCalls(size_t* count);
// Registers every internal call of the generated list; called first thing by the runtime start-up.
void RegisterAllInternalCalls();
// Checks a list: distinct, well-formed names with functions. Returns the number of bad entries and
// logs each.
size_t ValidateInternalCallList(const InternalCallEntry* entries, size_t count);
