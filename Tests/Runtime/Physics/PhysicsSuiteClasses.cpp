// The physics classes join the suite's class list: their init callbacks start the kit once.
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_PhysicsClasses = AddSuiteClassList(&RegisterPhysicsClasses);
}
