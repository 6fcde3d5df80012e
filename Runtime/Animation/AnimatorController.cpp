#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Core/Logging/Log.h"

AnimatorController::AnimatorController(MemLabel label)
    : RuntimeAnimatorController(label), m_Allocator(4096, label), m_TableAllocator(label)
{
}

AnimatorController::~AnimatorController()
{
    DropClipTable();
    m_Controller = nullptr;
    m_Allocator.Release();
}

bool AnimatorController::SetControllerConstant(kinetra::ControllerConstant* constant)
{
    core::string reason;
    const bool valid = constant == nullptr || kinetra::CheckControllerConstant(*constant, reason);
    if (!valid)
        ErrorFormatObject(GetInstanceID(), "AnimatorController %s has a corrupt controller constant (%s); it was dropped",
                          GetName(), reason.c_str());
    m_Controller = valid ? constant : nullptr;
    NotifyUsersModified();
    return valid;
}

void AnimatorController::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    m_Clips = clips;
    DropClipTable();
    NotifyUsersModified();
}

void AnimatorController::DropClipTable()
{
    if (m_ClipTable != nullptr)
        DestroyClipCurveBindings(m_ClipTable, m_TableAllocator);
    m_ClipTable = nullptr;
    m_MuscleConstants.clear();
}

const ClipSet* AnimatorController::GetClipTable()
{
    if (m_Controller == nullptr)
        return nullptr;
    // A clip that went since the table was built leaves its entry pointing nowhere: build again.
    if (m_ClipTable != nullptr)
        for (size_t i = 0; i < m_Clips.size() && i < m_ClipTable->clipSet->clipCount; ++i)
            if (m_ClipTable->clipSet->maps[i].clip != static_cast<AnimationClip*>(m_Clips[i]))
            {
                DropClipTable();
                break;
            }
    if (m_ClipTable == nullptr)
        m_ClipTable = BuildClipCurveBindingsFromReferences(m_Clips.data(), m_Clips.size(), m_TableAllocator);
    return m_ClipTable != nullptr ? m_ClipTable->clipSet : nullptr;
}

kinetra::BlendTreeClipList AnimatorController::GetClipMuscleConstants()
{
    // Rebuilt each call: a clip may have gone since (its entry then answers no constant).
    m_MuscleConstants.resize_uninitialized(m_Clips.size());
    for (size_t i = 0; i < m_Clips.size(); ++i)
    {
        AnimationClip* clip = m_Clips[i];
        m_MuscleConstants[i] = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    }
    return {m_MuscleConstants.data(), uint32_t(m_MuscleConstants.size())};
}

const dynamic_array<int32_t>& AnimatorController::GetClipInstanceIDs()
{
    m_ClipIDs.resize_uninitialized(m_Clips.size());
    for (size_t i = 0; i < m_Clips.size(); ++i)
        m_ClipIDs[i] = m_Clips[i].GetInstanceID();
    return m_ClipIDs;
}

core::string AnimatorController::GetNameString(uint32_t id) const
{
    for (const auto& [key, name] : m_Names)
        if (key == id)
            return name;
    return core::string();
}
