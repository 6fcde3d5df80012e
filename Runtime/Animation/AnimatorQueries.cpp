/*
 * Supplies a default controller parameter record and resolves a clip info's clip reference to a
 * plain instance ID.
 */
#include "Runtime/Animation/AnimatorQueries.h"

#include "Runtime/Animation/AnimationClip.h"

AnimatorControllerParameterRecord InitControllerParameter()
{
    return AnimatorControllerParameterRecord();
}

int32_t ResolveClipInfoInstanceID(const AnimatorClipInfoRecord& info)
{
    const AnimationClip* clip = info.m_Clip.Dereference();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}
