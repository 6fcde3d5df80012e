// The particle system and renderer classes join the suite's class list: the system's init makes
// the process globals, the renderer's registers its camera preparation; lights are the light
// module's templates.
#include "Runtime/Lighting/Light.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_ParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);
const bool s_ParticleRendererClasses = AddSuiteClassList(&RegisterParticleSystemRendererClass);
const bool s_LightClass = AddSuiteClassList(&RegisterLightClass);
} // namespace
