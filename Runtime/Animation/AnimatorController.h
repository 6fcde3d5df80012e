#pragma once
// AnimatorController (class 91): a controller asset holding its controller constant and every
// block it reaches in its own chained allocator, the clips its blend trees index (in clip-table
// order), the name table of its IDs and its behaviours. A constant is checked when it is set; a
// failing one is dropped with one error naming the asset and the controller answers a null
// constant (a controller playable on it then plays nothing). The clip table is built on first use
// from the clips that exist, and again when the clips change or one of them went (the users hear
// of it; a replaced table stays readable until the controller goes).
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <utility>

class AnimationClip;
struct ClipCurveBindings;

class AnimatorController final : public RuntimeAnimatorController
{
    TARVO_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit AnimatorController(MemLabel label);
    ~AnimatorController() override;

    const kinetra::ControllerConstant* GetControllerConstant() override { return m_Controller; }
    const ClipSet* GetClipTable() override;
    kinetra::BlendTreeClipList GetClipMuscleConstants() const override;
    const dynamic_array<int32_t>& GetClipInstanceIDs() override;
    core::string GetNameString(uint32_t id) const override;
    const dynamic_array<int32_t>& GetBehaviourInstanceIDs() const override { return m_BehaviourIDs; }
    StateMachineBehaviourIndices GetBehaviourIndices(uint32_t id, int32_t layer) const override
    {
        return m_BehaviourLookup.Find(id, layer);
    }
    bool CanEvaluateOffMainThread() const override { return m_Behaviours.empty(); }

    // The allocator the constant and everything it reaches are made in (by the kinetra create
    // functions). SetControllerConstant takes one made there and checks it (null drops it); the
    // users hear of it. False when it was refused.
    kinetra::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    bool SetControllerConstant(kinetra::ControllerConstant* constant);
    void SetClips(const dynamic_array<PPtr<AnimationClip>>& clips);
    const dynamic_array<PPtr<AnimationClip>>& GetClips() const { return m_Clips; }
    // (ID, name) pairs; the first pair of an ID answers.
    void SetNameTable(const dynamic_array<std::pair<uint32_t, core::string>>& names) { m_Names = names; }
    // The behaviours and their lookup (entries sorted by {ID, layer}; ranges index the behaviours):
    // the users hear of either change.
    void SetBehaviours(const dynamic_array<PPtr<Object>>& behaviours);
    void SetBehaviourLookup(const StateMachineBehaviourLookup& lookup);

    static const char* GetTypeString() { return "AnimatorController"; }
    // The constant field by field, then the clips, the behaviours with their lookup, and the name
    // table. A read
    // replaces the constant and checks it (dropped with one error when it fails or is cut short).
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void DropClipTable();
    void CollectBehaviourIDs();
    void DropConstant(const char* reason);

    kinetra::memory::ChainedAllocator m_Allocator;
    kinetra::memory::KinetraAllocator m_TableAllocator;
    kinetra::ControllerConstant* m_Controller = nullptr;
    dynamic_array<PPtr<AnimationClip>> m_Clips;
    dynamic_array<int32_t> m_ClipIDs;
    const ClipMuscleConstant** m_MuscleConstants = nullptr;
    uint32_t m_MuscleCount = 0;
    dynamic_array<std::pair<uint32_t, core::string>> m_Names;
    dynamic_array<PPtr<Object>> m_Behaviours;
    dynamic_array<int32_t> m_BehaviourIDs;
    StateMachineBehaviourLookup m_BehaviourLookup;
    ClipCurveBindings* m_ClipTable = nullptr;
    struct RetiredTable
    {
        ClipCurveBindings* table;
        const ClipMuscleConstant** muscles;
    };
    dynamic_array<RetiredTable> m_RetiredTables;
    uint32_t m_ConstantSize = 0;
};
