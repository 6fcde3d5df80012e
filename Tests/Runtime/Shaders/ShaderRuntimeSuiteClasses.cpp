#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);

// Every test starts with an empty built-in table, the state ScopedBuiltinShaders puts back, so that
// a missing error shader reads the same whatever ran before.
class EmptyBuiltinTableEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { GetBuiltinResourceManager().InitializeResources(kBuiltinResourceFilePath, nullptr, 0); }
};
const ::testing::Environment* const s_EmptyBuiltinTable =
    ::testing::AddGlobalTestEnvironment(new EmptyBuiltinTableEnvironment);
} // namespace
