/*
 * Adds RegisterShaderRuntimeClasses to the suite's class list through a static initialiser, so no
 * test has to call it.
 */
#include "Runtime/Shaders/Runtime/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
} // namespace
