/*
 * Loads, checks and owns the data of a controller asset, and builds the clip table that its
 * players read. The constant and the blocks it reaches live in m_Allocator and go together when
 * that is released, while clip tables live in m_TableAllocator and outlast a change of constant.
 * The setters here change the data first and then call NotifyUsersModified, so a user that answers
 * by asking again gets the new state. GetClipTable also fills the list that GetClipMuscleConstants
 * hands out, so it has to be called first.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <new>

AnimatorController::AnimatorController(MemLabel label)
    : RuntimeAnimatorController(label), m_Allocator(4096, label), m_TableAllocator(label)
{
}

AnimatorController::~AnimatorController()
{
    // Moves the live table onto the retired list, so the loop below frees current and replaced
    // tables alike.
    DropClipTable();
    for (const RetiredTable& retired : m_RetiredTables)
    {
        DestroyClipCurveBindings(retired.table, m_TableAllocator);
        m_TableAllocator.Deallocate(retired.muscles);
    }
    m_Controller = nullptr;
    m_Allocator.Release();
}

// Null counts as valid and returns true. A refused constant takes the whole allocator with it
// through DropConstant, so the caller's pointer and anything else made there are dead after a
// false result.
bool AnimatorController::SetControllerConstant(kinetra::ControllerConstant* constant)
{
    core::string reason;
    const bool valid = constant == nullptr || kinetra::CheckControllerConstant(*constant, reason);
    m_Controller = constant;
    m_ConstantSize = constant != nullptr ? uint32_t(m_Allocator.GetReservedBytes()) : 0;
    if (!valid)
        DropConstant(reason.c_str());
    DropClipTable();
    NotifyUsersModified();
    return valid;
}

void AnimatorController::DropConstant(const char* reason)
{
    ErrorFormatObject(GetInstanceID(), "AnimatorController %s has a corrupt controller constant (%s); it was dropped",
                      GetName(), reason);
    m_Controller = nullptr;
    m_ConstantSize = 0;
    m_Allocator.Release();
}

void AnimatorController::SetBehaviours(const dynamic_array<PPtr<Object>>& behaviours)
{
    m_Behaviours = behaviours;
    // The IDs are rebuilt before the users hear of the change, because GetBehaviourInstanceIDs
    // answers from this copy and not from m_Behaviours.
    CollectBehaviourIDs();
    NotifyUsersModified();
}

void AnimatorController::SetBehaviourLookup(const StateMachineBehaviourLookup& lookup)
{
    m_BehaviourLookup = lookup;
    m_BehaviourLookup.Sort();
    NotifyUsersModified();
}

void AnimatorController::CollectBehaviourIDs()
{
    m_BehaviourIDs.clear();
    for (const PPtr<Object>& behaviour : m_Behaviours)
        m_BehaviourIDs.push_back(behaviour.GetInstanceID());
}

template <typename TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.Transfer(m_ConstantSize, "m_ConstantSize");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsReading())
        {
            // A read replaces the constant; the stored size only hints the first block.
            DropClipTable();
            m_Controller = nullptr;
            m_Allocator.Release();
            CachedBlockReader& cursor = transfer.GetCursor();
            // The stored size comes from the data and may be wrong, so the bytes left in the
            // stream bound it. With 200 bytes left and a stored size of 4000000000, the reserve is
            // sizeof(ControllerConstant) + 1224 bytes.
            const uint64_t cap =
                sizeof(kinetra::ControllerConstant) + 1024 + cursor.RemainingFrom(cursor.GetPosition());
            m_Allocator.Reserve(size_t(m_ConstantSize < cap ? m_ConstantSize : cap));
        }
        // A read needs an object to fill, and a write without a constant still has to emit the
        // same fields.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
            if (m_Controller == nullptr)
                if (void* memory = m_Allocator.Allocate(sizeof(kinetra::ControllerConstant), 16))
                    m_Controller = new (memory) kinetra::ControllerConstant();
        void* previous = transfer.GetUserData();
        // The allocator travels as user data while the constant transfers, so that its nested
        // blocks can be made there; the caller's pointer is put back afterwards.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
        if (m_Controller != nullptr)
            transfer.Transfer(*m_Controller, "m_ControllerConstant");
        else
        {
            // With no constant at hand, a default one on the stack lets the transfer still visit
            // the fields.
            kinetra::ControllerConstant layout;
            transfer.Transfer(layout, "m_ControllerConstant");
        }
        transfer.SetUserData(previous);
    }
    transfer.Transfer(m_Clips, "m_Clips");
    transfer.Transfer(m_Behaviours, "m_Behaviours");
    transfer.Transfer(m_BehaviourLookup.entries, "m_StateMachineBehaviourLookup");
    transfer.Transfer(m_BehaviourLookup.indices, "m_StateMachineBehaviourIndices");
    transfer.Transfer(m_Names, "m_NameTable");
    if constexpr (TransferFunction::IsReading())
    {
        // Set before the checks, since DropConstant puts it back to 0 when the constant is
        // refused.
        m_ConstantSize = uint32_t(m_Allocator.GetReservedBytes());
        core::string reason;
        if (transfer.GetCursor().IsOutOfBounds() && m_Controller != nullptr)
            DropConstant("its data is cut short");
        else if (m_Controller != nullptr && !kinetra::CheckControllerConstant(*m_Controller, reason))
            DropConstant(reason.c_str());
        m_BehaviourLookup.Sort();
        CollectBehaviourIDs();
        NotifyUsersModified();
    }
}

TARVO_IMPLEMENT_TRANSFERS(AnimatorController)

void AnimatorController::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    m_Clips = clips;
    // Table entries match m_Clips by index, so a table built from the old list cannot serve the
    // new one.
    DropClipTable();
    NotifyUsersModified();
}

void AnimatorController::DropClipTable()
{
    // Kept until the controller goes: a playable may still read the table it was handed until its
    // owner hears of the change.
    if (m_ClipTable != nullptr)
        m_RetiredTables.push_back({m_ClipTable, m_MuscleConstants});
    m_ClipTable = nullptr;
    m_MuscleConstants = nullptr;
    m_MuscleCount = 0;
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
                NotifyUsersModified();
                break;
            }
    if (m_ClipTable == nullptr)
    {
        m_ClipTable = BuildClipCurveBindingsFromReferences(m_Clips.data(), m_Clips.size(), m_TableAllocator);
        // Nothing is kept on failure, so the next call tries to build again.
        if (m_ClipTable == nullptr)
            return nullptr;
        const ClipSet& set = *m_ClipTable->clipSet;
        // The extra element keeps the request above zero bytes when there are no clips. If the
        // allocation fails, the count stays 0 and the table is still returned, with an empty
        // muscle list.
        m_MuscleConstants = static_cast<const ClipMuscleConstant**>(
            m_TableAllocator.Allocate(sizeof(void*) * (set.clipCount + 1), alignof(void*)));
        m_MuscleCount = m_MuscleConstants != nullptr ? set.clipCount : 0;
        for (uint32_t i = 0; i < m_MuscleCount; ++i)
            m_MuscleConstants[i] = set.maps[i].clip != nullptr ? set.maps[i].clip->GetMuscleClip() : nullptr;
    }
    return m_ClipTable->clipSet;
}

kinetra::BlendTreeClipList AnimatorController::GetClipMuscleConstants() const
{
    return {m_MuscleConstants, m_MuscleCount};
}

const dynamic_array<int32_t>& AnimatorController::GetClipInstanceIDs()
{
    // The result is a member that each call refills, so a caller holding the reference sees later
    // changes.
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
