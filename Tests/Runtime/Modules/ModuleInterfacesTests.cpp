/*
 * Checks that the module slots start out null and that a setter returns what it has just
 * installed.
 */
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>

TEST(ModuleInterfaces, SlotsAreEmptyUntilAModuleInstallsItself)
{
    EXPECT_EQ(nullptr, GetPhysicsModule());
    EXPECT_EQ(nullptr, GetAnimationModule());
    EXPECT_EQ(nullptr, GetVRModule());
    // Compared as an address, not dereferenced.
    IPhysics* fake = reinterpret_cast<IPhysics*>(uintptr_t(0x1000));
    // The setter answers the slot's new occupant.
    const ScopedGlobal<IPhysics*> installed([](IPhysics* m) { EXPECT_EQ(m, SetPhysicsModule(m)); }, fake, nullptr);
    EXPECT_EQ(fake, GetPhysicsModule());
}
