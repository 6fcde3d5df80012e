// The particle system class joins the suite's class list: its init makes the process globals.
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_ParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);
}
