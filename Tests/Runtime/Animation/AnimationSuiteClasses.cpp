// The animation classes join the suite's class list.
#include "Runtime/Animation/AnimationClip.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_AnimationClasses = AddSuiteClassList(&RegisterAnimationClasses);
}
