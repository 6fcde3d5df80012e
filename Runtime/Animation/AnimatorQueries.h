#pragma once
// The native records behind two of the Animator's script queries: a controller parameter (name,
// value type, defaults; filled by the controller playable) and a clip info (a clip reference and its
// weight). The bindings turn them into the managed values (Runtime/Bindings/AnimationBindings.h).
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class AnimationClip;

struct AnimatorControllerParameterRecord
{
    core::string m_Name;
    // The value-type codes: 1 float, 3 int, 4 bool, 9 trigger.
    int32_t m_Type = 1;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
};
// An empty name, type 1 and zero defaults.
AnimatorControllerParameterRecord InitControllerParameter();

struct AnimatorClipInfoRecord
{
    PPtr<AnimationClip> m_Clip;
    float m_Weight = 0.0f;
};
// The clip's instance ID, 0 when the reference does not resolve to a loaded clip.
int32_t ResolveClipInfoInstanceID(const AnimatorClipInfoRecord& info);
