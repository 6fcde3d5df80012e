#include "Runtime/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

TEST(ModuleInterfaces, SlotsAreEmptyUntilAModuleInstallsItself)
{
    EXPECT_EQ(nullptr, GetPhysicsModule());
    EXPECT_EQ(nullptr, GetAnimationModule());
    EXPECT_EQ(nullptr, GetVRModule());
    IPhysics* fake = reinterpret_cast<IPhysics*>(uintptr_t(0x1000));
    EXPECT_EQ(fake, SetPhysicsModule(fake));
    EXPECT_EQ(fake, GetPhysicsModule());
    SetPhysicsModule(nullptr);
}
