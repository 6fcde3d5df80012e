// The settings classes join the suite's class list, as the registration unit completes them.
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_TagManagerClass = AddSuiteClassList(&RegisterClass_TagManager);
const bool s_PlayerSettingsClass = AddSuiteClassList(&RegisterClass_PlayerSettings);
const bool s_BuildSettingsClass = AddSuiteClassList(&RegisterClass_BuildSettings);
} // namespace
