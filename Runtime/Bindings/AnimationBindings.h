#pragma once
// Animation event handlers that take the managed event record get one made by the bindings;
// installed into the animation module's hooks by the registration unit.
void InstallAnimationScriptingHooks();

// A clip info as scripts see it: the clip's instance ID (0 when it does not resolve to a loaded
// clip) and the weight.
struct AnimatorClipInfoRecord;
namespace TarvoEngine
{
struct AnimatorClipInfo;
}
TarvoEngine::AnimatorClipInfo ConvertAnimatorClipInfoToScripting(const AnimatorClipInfoRecord& info);
