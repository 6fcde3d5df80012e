#include "Runtime/Registration/EngineRegistration.h"
#include "Runtime/Scripting/RegistrationLists.h"

#include <cstring>
#include <gtest/gtest.h>

// clang-format off
// Needs StaticModuleEntry first.
#include "DeclaredModules.inc"
// clang-format on

namespace
{
TEST(EngineRegistration, NamesEveryDeclaredModule)
{
    const EngineRegistrationLists& lists = GetEngineRegistrations();
    for (const StaticModuleEntry* declared = kDeclaredModules; declared->name; ++declared)
    {
        bool found = false;
        for (size_t i = 0; i < lists.moduleCount; ++i)
            found |= lists.modules[i].registerModule == declared->registerModule;
        EXPECT_TRUE(found) << declared->name << " is a module library but Runtime/Registration does not name it";
    }
}

TEST(EngineRegistration, InstallsItsListsAndEveryInternalCallTableIsWellFormed)
{
    const EngineRegistrationLists* previous = GetEngineRegistrationLists();
    InstallEngineRegistrations();
    EXPECT_EQ(GetEngineRegistrationLists(), &GetEngineRegistrations());
    SetEngineRegistrationLists(previous);

    const EngineRegistrationLists& lists = GetEngineRegistrations();
    for (size_t i = 0; i < lists.moduleCount; ++i)
        EXPECT_NE(lists.modules[i].registerModule, nullptr) << lists.modules[i].name;
    for (size_t t = 0; t < lists.internalCallTableCount; ++t)
    {
        size_t count = 0;
        const InternalCallEntry* entries = lists.internalCallTables[t].entries(&count);
        EXPECT_EQ(ValidateInternalCallList(entries, count), 0u) << lists.internalCallTables[t].name;
    }
}

TEST(EngineRegistration, ClassListsStartWithTheNativeClasses)
{
    size_t count = 0;
    const ClassListEntry* classLists = GetEngineClassLists(&count);
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(classLists[0].name, "NativeClasses");
}

} // namespace
