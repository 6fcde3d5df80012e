// The managed runtime for the plug-in message tests (arguments become managed values).
#include "Platform/Qorvex/Heap.h"

#include <gtest/gtest.h>

namespace
{
class ShellManagedEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { ASSERT_TRUE(qv::Start()); }
};
[[maybe_unused]] ::testing::Environment* const s_ShellManagedEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellManagedEnvironment);
} // namespace
