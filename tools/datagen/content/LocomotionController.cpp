/*
 * Assembles a two-state animator controller from the bottom up: parameters and their defaults,
 * blend trees, transitions, states, the state machine, its layer, and last the constant that holds
 * them. Records refer to each other by index or by the CRC32 of a name, so the order of the arrays
 * and the spelling of the names are part of the data. The clips, names and optional behaviour are
 * set on the controller before the constant is handed over and checked.
 */
#include "tools/datagen/content/LocomotionController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/PPtr.h"

#include <cstring>
#include <string>
#include <utility>

namespace LocomotionController
{
namespace
{
// Parameters, states and the layer are all known by this hash, so anything looking them up must
// hash the same spelling.
uint32_t Id(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}
} // namespace

bool Build(AnimatorController& controller, AnimationClip* walk, AnimationClip* run, PPtr<Object> moveBehaviour,
           bool broken)
{
    using namespace kinetra;
    controller.SetName(broken ? kBrokenName : kName);
    memory::Allocator& al = controller.GetAllocator();
    const ValueConstant entries[] = {{Id(kSpeed), kFloatType, 0}, {Id(kStop), kTriggerType, 0}};
    ValueArrayConstant* values = CreateValueArrayConstantFromData(entries, 2, al);
    ValueArray* defaults = values != nullptr ? CreateValueArray(values, al) : nullptr;
    if (defaults == nullptr)
        return false;
    // Speed is the only float parameter, hence index 0. The default lies a quarter of the way from
    // the walk's threshold to the run's.
    defaults->m_FloatValues[0] = 0.25f;

    // Clip 0 the walk, clip 1 the run.
    const uint32_t children[2] = {1, 2};
    const float thresholds[2] = {0.0f, 1.0f};
    BlendTreeNodeDesc nodes[3];
    // Node 0 is the root. Its children are indices into `nodes`, while clipIndex counts in the
    // controller's clip list: node 2 plays clip 1.
    nodes[0].parameterId = Id(kSpeed);
    nodes[0].children = children;
    nodes[0].childCount = 2;
    nodes[0].thresholds = thresholds;
    nodes[1].clipIndex = 0;
    nodes[2].clipIndex = 1;
    core::string reason;
    BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(0, al), BuildBlendTree(nodes, 3, al, reason)};
    ConditionConstant* stop = CreateConditionConstant(kConditionIf, Id(kStop), 0.0f, al);
    // No condition, so the exit time alone triggers it; the third argument is the destination's
    // index in `states`.
    TransitionConstant* toMove =
        CreateTransitionConstant(nullptr, 0, 1, 0.25f, 0.0f, 0.5f, true, true, kInterruptionNone, false, false, al);
    // The trigger alone decides here: no exit time and no blend duration.
    TransitionConstant* toIdle =
        CreateTransitionConstant(&stop, 1, 0, 0.0f, 0.0f, 0.0f, false, false, kInterruptionNone, false, false, al);
    if (trees[0] == nullptr || trees[1] == nullptr || stop == nullptr || toMove == nullptr || toIdle == nullptr)
        return false;
    // A state's path has the layer in front, as in "Base.Idle", and hashes differently from its
    // short name.
    const auto path = [](const char* state) { return Id((std::string(kLayer) + "." + state).c_str()); };
    StateConstant* states[2] = {CreateStateConstant(&toMove, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, &trees[0], 1,
                                                    Id(kIdle), path(kIdle), path(kIdle), 0, true, al),
                                CreateStateConstant(&toIdle, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, &trees[1], 1,
                                                    Id(kMove), path(kMove), path(kMove), 0, true, al)};
    // A state that could not be made leaves the machine null, which the check below catches.
    StateMachineConstant* machine =
        states[0] && states[1] ? CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, al) : nullptr;
    LayerConstant* layer = CreateLayerConstant(0, 0, al);
    if (machine == nullptr || layer == nullptr)
        return false;
    layer->m_LayerNameID = Id(kLayer);
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = human::FullHumanPoseMask();
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, values, defaults, al);
    if (constant == nullptr)
        return false;

    dynamic_array<PPtr<AnimationClip>> clips;
    // This order must match the clip indices used in the trees above.
    clips.push_back(walk);
    clips.push_back(run);
    controller.SetClips(clips);
    dynamic_array<std::pair<uint32_t, core::string>> names;
    for (const char* name : {kLayer, kIdle, kMove, kSpeed, kStop})
        names.push_back({Id(name), core::string(name)});
    controller.SetNameTable(names);
    // An instance ID of 0 means no behaviour was given, and then no lookup is set either.
    if (moveBehaviour.GetInstanceID() != 0)
    {
        dynamic_array<PPtr<Object>> behaviours;
        behaviours.push_back(moveBehaviour);
        controller.SetBehaviours(behaviours);
        StateMachineBehaviourLookup lookup;
        // The entry is keyed by the path hash of "Move", not by its short name.
        lookup.entries.push_back({path(kMove), 0, 0, 1});
        lookup.indices.push_back(0);
        controller.SetBehaviourLookup(lookup);
    }
    if (!controller.SetControllerConstant(constant))
        return false;
    // After the check: the stored constant is refused when read.
    if (broken)
        toMove->m_DestinationState = 12;
    return true;
}
} // namespace LocomotionController
