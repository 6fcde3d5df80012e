// The input manager's class joins the suite's class list, as the registration unit completes it.
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_InputClasses = AddSuiteClassList(&RegisterClass_InputManager);
}
