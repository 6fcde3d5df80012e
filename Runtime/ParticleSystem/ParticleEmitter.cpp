#include "Runtime/ParticleSystem/ParticleEmitter.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"

void RegisterParticleEmitterClass()
{
    CompleteNativeClass({&TypeContainer<ParticleEmitter>::rtti, TypeOf<Component>(), "ParticleEmitter", "", 88,
                         sizeof(ParticleEmitter), nullptr, true, false, nullptr, nullptr, nullptr});
}
