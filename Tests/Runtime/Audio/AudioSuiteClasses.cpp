// The audio classes join the suite's class list, as the registration unit adds them in the player.
#include "Runtime/Audio/AudioRegistration.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_AudioClasses = AddSuiteClassList(&RegisterAudioClasses);
}
