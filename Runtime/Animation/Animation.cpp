// In this file: lifecycle; clips and states; playback; update; culling.

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Callbacks/EventManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Persistence/ObjectCopying.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Frame list, then physics list; made by the class's init callback.
struct AnimationUpdateLists
{
    IntrusiveList<Animation> lists[2];
};
AnimationUpdateLists* g_AnimationUpdateLists = nullptr;
// Points at the first of the two lists. It is null before the class's init callback and after its
// cleanup, so users test it first.
IntrusiveList<Animation>* g_AnimationLists = nullptr;

const char* const kStateNotFound =
    "The animation state %s could not be played because it couldn't be found!\nPlease attach an animation clip with "
    "the name '%s' or call this function only for existing animations.";
const char* const kStateNotAttached =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to "
    "provide an animation state that is attached to the same animation component.";
// A stopped state is sampled once more with a weight just above the 0.0001 threshold.
constexpr float kLastSampleWeight = 0.0001001f;

double AnimationCurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool NamesEqual(const core::string& a, const char* b)
{
    return strcmp(a.c_str(), b) == 0;
}

void AnimationClassInit()
{
    // Transfer knows only the second name of each pair.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    if (g_AnimationUpdateLists == nullptr)
    {
        g_AnimationUpdateLists = TARVO_NEW(AnimationUpdateLists, kMemAnimation)();
        g_AnimationLists = g_AnimationUpdateLists->lists;
    }
    InstallAnimationPlayerLoopSteps();
}

void AnimationClassCleanup()
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // A slot is cleared only while it still holds this step, so a step installed there by other
    // code stays. The slots go before the lists that the step walks.
    if (steps[kStepAnimationFixedUpdate] == &AnimationUpdateListStep)
        steps[kStepAnimationFixedUpdate] = nullptr;
    if (steps[kStepAnimationUpdate] == &AnimationUpdateListStep)
        steps[kStepAnimationUpdate] = nullptr;
    if (g_AnimationUpdateLists == nullptr)
        return;
    TARVO_DELETE(g_AnimationUpdateLists, kMemAnimation);
    g_AnimationUpdateLists = nullptr;
    g_AnimationLists = nullptr;
}
} // namespace

IntrusiveList<Animation>* GetAnimationUpdateList(bool physics)
{
    return g_AnimationLists != nullptr ? &g_AnimationLists[physics ? 1 : 0] : nullptr;
}

void InstallAnimationPlayerLoopSteps()
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepAnimationFixedUpdate] = &AnimationUpdateListStep;
    steps[kStepAnimationUpdate] = &AnimationUpdateListStep;
    NoteSeamInstalled("InstallAnimationPlayerLoopSteps", true);
}

void AnimationUpdateListStep()
{
    if (!IsGamePlayingThisFrame() || g_AnimationLists == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    // Both player loop slots run this same function. The fixed step flag picks the list: 1 for
    // components animated with physics, 0 for the others and also when there is no time manager.
    IntrusiveList<Animation>& list = g_AnimationLists[time != nullptr && time->IsInFixedStep() ? 1 : 0];
    // Members move to a private list and back one by one: a component that leaves during the walk
    // is not updated again, one that joins is first updated in the next walk.
    IntrusiveList<Animation> pending;
    // The loop relies on PushBack taking the node out of its old list; otherwise it would never
    // see the list empty.
    while (!list.IsEmpty())
        pending.PushBack(*list.head.next);
    while (!pending.IsEmpty())
    {
        IntrusiveListNode<Animation>& node = *pending.head.next;
        // The node returns to its list before the update, so a handler that disables or hides the
        // component unlinks it for good. Linking it back afterwards would undo that.
        list.PushBack(node);
        node.owner->UpdateAnimation(now);
    }
}

Animation::Animation(MemLabel label) : Behaviour(label) {}

Animation::~Animation()
{
    // The renderers' callbacks and the update lists went in ReleaseBeforeDestroy: the destructor
    // may run on the deletion worker, after the watched renderers are freed.
    ReleaseCurveTargets();
    // With a count above 0, DeleteAllStates would only park the states and the call after it would
    // return without freeing them.
    m_FiringEvents = 0;
    DeleteAllStates();
    FreeStatesRemovedWhileFiring();
    m_ListNode.Unlink();
}

template <typename TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    // A transfer that only remaps references needs nothing beyond the base data and the two clip
    // fields above.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Data up to version 2 holds a bool instead of the culling type: true becomes
            // kCullBasedOnRenderers, false kCullAlwaysAnimate.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                bool onlyIfVisible = false;
                transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
                m_CullingType = onlyIfVisible ? kCullBasedOnRenderers : kCullAlwaysAnimate;
            }
        }
        transfer.Transfer(m_CullingType, "m_CullingType");
        // Culling by bounds (2, 3) is not kept: it animates by renderer visibility.
        if constexpr (TransferFunction::IsReading())
            if (m_CullingType == 2 || m_CullingType == 3)
                m_CullingType = kCullBasedOnRenderers;
    }
}

TARVO_IMPLEMENT_TRANSFERS(Animation)

// ---- lifecycle ------------------------------------------------------------------------------------

void Animation::ReleaseBeforeDestroy()
{
    ClearRendererCallbacks();
    DeleteAllStates();
    m_ListNode.Unlink();
    // These are the copies made by AddClip. They are looked up by id without loading, so a copy
    // that is already gone is skipped and not brought back just to be destroyed.
    for (int32_t id : m_OwnedClips)
        if (Object* clip = InstanceIDToObjectNoLoad(id))
            DestroySingleObject(clip);
    m_OwnedClips.clear();
    Behaviour::ReleaseBeforeDestroy();
}

void Animation::OnAfterLoad(uint32_t mode)
{
    Behaviour::OnAfterLoad(mode);
    // The loaded culling type may differ from the one the callbacks were registered for. Without
    // states the registration is left to BuildAnimationStates.
    ClearRendererCallbacks();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        RegisterRendererCallbacks();
    if ((mode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && GetGameObjectPtr() != nullptr &&
        GetGameObject().IsActive() && IsGamePlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int mode)
{
    Stop();
    ReleaseCurveTargets();
    Behaviour::Deactivate(mode);
}

void Animation::AddToManager()
{
    // Unlinking first makes this method a refresh as well: after a change of visibility, states or
    // physics mode, callers run it again and the component ends in the right list or in none.
    m_ListNode.Unlink();
    if (g_AnimationLists == nullptr)
        return;
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    // In a running game a component is linked only when it is enabled, active, has states and is
    // not culled. For example, m_Visible false keeps it out with kCullBasedOnRenderers but not
    // with kCullAlwaysAnimate. Outside a running game being active is enough, and it goes to the
    // frame list.
    if (IsGamePlaying())
    {
        if (!GetEnabled() || (!m_Visible && m_CullingType != kCullAlwaysAnimate) || !active || m_States.empty())
            return;
        g_AnimationLists[m_AnimatePhysics ? 1 : 0].PushBack(m_ListNode);
    }
    else if (active)
        g_AnimationLists[0].PushBack(m_ListNode);
}

void Animation::RemoveFromManager()
{
    m_ListNode.Unlink();
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // A component that is in no list now, for example a culled one, picks the right list at its
    // next AddToManager.
    if (m_ListNode.IsLinked())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    m_CullingType = type;
    ClearRendererCallbacks();
    if (type == kCullBasedOnRenderers)
        RegisterRendererCallbacks();
    // A switch to kCullAlwaysAnimate only clears the callbacks above, so this is where a component
    // culled until now joins its list.
    if (IsGamePlaying() && IsInUpdateLists())
        AddToManager();
}

void Animation::ReleaseCurveTargets()
{
    // No capacity means there is nothing to free, and the bindings are then not marked dirty
    // without need.
    if (m_CurveTargets.capacity() == 0)
        return;
    m_CurveTargets.clear();
    m_CurveTargets.shrink_to_fit();
    // Bindings made against the freed targets are stale from here on.
    m_DirtyMask |= AnimationState::kDirtyBindings;
}

// ---- clips and states -----------------------------------------------------------------------------

AnimationClip* Animation::GetClip() const
{
    return m_Animation;
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = PPtr<AnimationClip>(clip);
}

AnimationClip* Animation::ValidateLegacyClip(AnimationClip* clip)
{
    // Null passes through without a warning, so callers need only test the result for null.
    if (clip == nullptr || clip->IsLegacy())
        return clip;
    WarningFormatObject(clip->GetInstanceID(),
                        "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                        clip->GetName(), GetName());
    return nullptr;
}

AnimationState* Animation::MakeState(const core::string& name, AnimationClip* clip, double globalTime)
{
    AnimationState* state = TARVO_NEW(AnimationState, kMemAnimation)();
    // The clip's own wrap mode wins; 0 falls back to the component's.
    state->Init(name, clip, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false, globalTime);
    return state;
}

void Animation::BuildAnimationStates()
{
    // States are built on the first lookup. Once one exists this does nothing, so later changes to
    // m_Animations must be carried into m_States by hand, as AddClip and RemoveClip do. Stop,
    // Rewind and their by-name forms do not build states; they act on those already there.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double now = AnimationCurrentTime();
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = ValidateLegacyClip(entry);
        // An empty entry or a clip that is not legacy gets no state, so an index into m_States
        // need not match the same index in m_Animations.
        if (clip != nullptr)
            m_States.push_back(MakeState(core::string(clip->GetName()), clip, now));
    }
    if (m_CullingType == kCullBasedOnRenderers)
        RegisterRendererCallbacks();
    m_DirtyMask |= AnimationState::kDirtyBindings;
    if (IsInUpdateLists())
        AddToManager();
}

AnimationState* Animation::GetState(const char* name)
{
    BuildAnimationStates();
    // Queued clones carry a suffix in their name, so looking up "Walk" finds the attached state
    // and not "Walk - Queued Clone".
    for (AnimationState* s : m_States)
        if (NamesEqual(s->GetName(), name))
            return s;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    // A queued clone shares its source's clip but is appended behind it, so the walk meets the
    // source first.
    for (AnimationState* s : m_States)
        if (s->GetClip() == clip)
            return s;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    if (index < 0 || static_cast<size_t>(index) >= m_States.size())
        return nullptr;
    return m_States[index];
}

void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries hold plain pointers into m_States, so they must go before the state is freed.
    // Walking backwards keeps the remaining indices valid while erasing.
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + i);
    for (int i = 0; i < m_ActiveStateCount; ++i)
        if (m_ActiveStates[i] == state)
            m_ActiveStateCount = 0;
    m_States.erase(m_States.begin() + index);
    // While an event handler runs, callers up the stack may still hold this pointer. The state is
    // parked then and freed by FreeStatesRemovedWhileFiring once no event is firing.
    if (m_FiringEvents > 0)
        m_RemovedWhileFiring.push_back(state);
    else
        TARVO_DELETE(state, kMemAnimation);
    m_DirtyMask |= AnimationState::kDirtySortOrder;
    m_ActiveStateCount = 0;
}

void Animation::DeleteAllStates()
{
    for (AnimationState* s : m_States)
        if (m_FiringEvents > 0)
            m_RemovedWhileFiring.push_back(s);
        else
            TARVO_DELETE(s, kMemAnimation);
    m_States.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::AddClip(AnimationClip* source, const char* newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    AnimationClip* clip = ValidateLegacyClip(source);
    if (clip == nullptr || newName == nullptr)
        return;
    // INT_MIN and INT_MAX stand for an open start and end. With both, no loop frame and an
    // unchanged name, the given clip itself is attached. In the other cases a copy is made, so the
    // source keeps its name and curves.
    const bool ranged = firstFrame != INT_MIN || lastFrame != INT_MAX || addLoopFrame;
    if (ranged || strcmp(clip->GetName(), newName) != 0)
    {
        AnimationClip* copy = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        CopySerializedObject(*source, *copy);
        copy->SetName(newName);
        if (ranged)
        {
            // The copy starts with all of the source's curves, which must go before the range is
            // filled in. Frames become seconds through the source's sample rate: frames 30 to 60
            // at a rate of 60 give 0.5 to 1.0.
            copy->ClearCurves();
            const float rate = source->m_SampleRate;
            AnimationClip::CopyCurveRange(*source, *copy, addLoopFrame, float(firstFrame) / rate,
                                          float(lastFrame) / rate);
        }
        clip = copy;
        // The ids are kept sorted and without duplicates, which the binary search depends on.
        // ReleaseBeforeDestroy destroys the clips listed here.
        int32_t* at = std::lower_bound(m_OwnedClips.begin(), m_OwnedClips.end(), copy->GetInstanceID());
        if (at == m_OwnedClips.end() || *at != copy->GetInstanceID())
            m_OwnedClips.insert(at, copy->GetInstanceID());
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        // The name is the key: the first attached clip with this name gives up its slot to the new
        // one, so the order of the list is kept.
        AnimationClip* existing = entry;
        if (existing != nullptr && strcmp(existing->GetName(), newName) == 0)
        {
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // Without states there is nothing to bring in line: BuildAnimationStates will later work from
    // the changed clip list.
    if (m_States.empty())
        return;
    m_DirtyMask |= AnimationState::kDirtyBindings;
    // A state of this name still plays the replaced clip. It goes together with its queue entries,
    // and the new state starts fresh instead of taking over time or weight.
    for (size_t i = 0; i < m_States.size(); ++i)
        if (NamesEqual(m_States[i]->GetName(), newName))
        {
            DeleteState(i);
            break;
        }
    m_States.push_back(MakeState(core::string(newName), clip, AnimationCurrentTime()));
}

void Animation::RemoveClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return;
    bool erased = false;
    // The clip may be attached more than once; walking backwards removes each entry without
    // skipping the one that moves into the gap.
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (static_cast<AnimationClip*>(m_Animations[i]) == clip)
        {
            m_Animations.erase(m_Animations.begin() + i);
            erased = true;
        }
    if (!erased)
        return;
    // Queued clones share the clip of their source, so they are deleted here as well.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == clip)
            DeleteState(i);
    m_DirtyMask |= AnimationState::kDirtyBindings;
}

// ---- playback -------------------------------------------------------------------------------------

bool Animation::Play(const char* name, int mode)
{
    // Queueing leaves the running states alone and lets a clone wait for its layer; the other
    // modes switch at once through a fade of length 0.
    if (mode == kQueueMode)
        QueueCrossFade(name, kStopSameLayer, 0.0f);
    else
        CrossFade(name, 0.0f, mode);
    return true;
}

bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return false;
    // This lookup also builds the states when there are none yet, so the default clip can play
    // right after loading.
    AnimationState* state = GetStateByClip(clip);
    if (state == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", GetInstanceID());
        return false;
    }
    if (mode == kQueueMode)
        QueueCrossFadeState(*state, kStopSameLayer, 0.0f);
    else
        CrossFadeState(*state, mode, true, 0.0f);
    return true;
}

void Animation::CrossFade(const char* name, float fadeLength, int mode)
{
    if (AnimationState* state = GetState(name))
        CrossFadeState(*state, mode, true, fadeLength);
    else
        ErrorFormatObject(GetInstanceID(), kStateNotFound, name, name);
}

// Brings one state in and takes the others on its layer out, or those on all layers when the mode
// contains kStopAll. A fade of 0.001 seconds or less is an immediate switch: the played state gets
// weight 1, the others stop at weight 0.
void Animation::CrossFadeState(AnimationState& played, int mode, bool clearQueue, float fadeLength)
{
    bool found = false;
    const bool allLayers = (mode & kStopAll) != 0;
    for (AnimationState* s : m_States)
    {
        if (!allLayers && s->GetLayer() != played.GetLayer())
            continue;
        if (s == &played)
        {
            if (!s->IsEnabled())
            {
                // The state was off for a while; without a new time base its next update would
                // count that pause as played time.
                s->SetLastGlobalTime(AnimationCurrentTime());
                s->SetFlag(AnimationState::kEnabled, true);
            }
            if (fadeLength > 0.001f)
                s->SetupFade(1.0f, fadeLength, false);
            else
            {
                // An unfinished fade from an earlier call must be cancelled too, or it would go on
                // changing the weight just set and could still stop the state at its end.
                s->SetWeight(1.0f);
                s->SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded |
                               AnimationState::kAutoFadeOutStarted,
                           false);
            }
            s->SetFadeLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            s->SetupFade(0.0f, fadeLength, true);
        else
        {
            s->Stop();
            s->SetWeight(0.0f);
        }
    }
    // UpdateQueuedAnimations passes false when it starts an entry, since the entries waiting
    // behind it must stay in the queue.
    if (clearQueue)
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* q = m_Queue[i].state;
            if (allLayers || q->GetLayer() == played.GetLayer())
            {
                q->Stop();
                // The clone is still in m_States. The mark makes the next UpdateAnimation delete
                // it there, and also keeps it from getting the last sample of a stopped state.
                q->SetFlag(AnimationState::kQueued | AnimationState::kMarkedForDeletion, true);
                m_Queue.erase(m_Queue.begin() + i);
            }
            else
                ++i;
        }
    if (!found)
        ErrorFormatObject(GetInstanceID(), kStateNotAttached, played.GetName().c_str());
}

void Animation::Blend(const char* name, float targetWeight, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        BlendState(*state, targetWeight, fadeLength);
    else
        ErrorFormatObject(GetInstanceID(), kStateNotFound, name, name);
}

void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    // The reference may point to a state of another component, which must not be changed from
    // here.
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
    {
        ErrorFormatObject(GetInstanceID(), kStateNotAttached, state.GetName().c_str());
        return;
    }
    if (!state.IsEnabled())
        state.SetLastGlobalTime(AnimationCurrentTime());
    // Unlike a cross fade this leaves the other states as they are, so several can play together.
    state.SetFlag(AnimationState::kEnabled, true);
    state.SetupFade(targetWeight, fadeLength, false);
    state.SetFadeLength(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const char* name, int playMode, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFadeState(*state, playMode, fadeLength);
    ErrorFormatObject(GetInstanceID(), kStateNotFound, name, name);
    return nullptr;
}

AnimationState* Animation::QueueCrossFadeState(AnimationState& state, int playMode, float fadeLength)
{
    // A clone is queued instead of the state itself, so a clip can wait for its own current run to
    // end and then play again with separate time and weight.
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        ErrorFormatObject(GetInstanceID(), kStateNotAttached, state.GetName().c_str());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kQueued, true);
    m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
        return nullptr;
    AnimationState* clone = TARVO_NEW(AnimationState, kMemAnimation)();
    core::string name = state.GetName();
    name += " - Queued Clone";
    clone->Init(name, state.GetClip(), state.GetWrapMode(), true, AnimationCurrentTime());
    // The parent name lets StopByName and IsPlaying treat the clone as its source, whose name the
    // caller knows.
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    m_States.push_back(clone);
    m_DirtyMask |= AnimationState::kDirtySortOrder;
    return clone;
}

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    // -1 marks a value as not computed. Computed values start from 0 and only grow, so the two
    // cannot be confused.
    float allLayers = -1.0f;
    float layerValue = -1.0f;
    int cachedLayer = -1;
    auto compute = [&](int layer)
    {
        allLayers = 0.0f;
        layerValue = 0.0f;
        cachedLayer = layer;
        for (AnimationState* s : m_States)
        {
            if (!s->IsEnabled())
                continue;
            // Only clips that end by themselves have a remaining time; a looping state counts as
            // endless and holds the queue until it is stopped. A clip of 2 seconds at 1.7 has 0.3
            // left. With no enabled state the result is 0, so an entry can start at once.
            float remaining = std::numeric_limits<float>::infinity();
            if (s->GetWrapMode() == kWrapDefault || s->GetWrapMode() == kWrapOnce)
                remaining = static_cast<float>(double(s->GetLength()) - s->GetTime());
            allLayers = std::max(allLayers, remaining);
            if (s->GetLayer() == layer)
                layerValue = std::max(layerValue, remaining);
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied, because the entry is erased below before its values are used. The state itself
        // stays alive in m_States.
        const QueuedAnimation entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        float value;
        // A kStopAll entry waits for the states of all layers, the others only for those of their
        // own layer.
        if (entry.playMode == kStopAll)
        {
            if (allLayers < 0.0f)
                compute(layer);
            value = allLayers;
        }
        else
        {
            if (layer != cachedLayer || layerValue < 0.0f)
                compute(layer);
            value = layerValue;
        }
        // The entry starts once the time left fits into its fade, so the old clip is still moving
        // while it fades out. With 0.3 seconds left a fade of 0.5 starts now, while a fade of 0.1
        // waits.
        if (entry.fadeLength >= value)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFadeState(*entry.state, entry.playMode, false, entry.fadeLength);
            needsSample = true;
            // The state just started now counts as running, so the cached times are stale. Without
            // this, two entries with fade 0 on one layer would both start in the same pass.
            allLayers = layerValue = -1.0f;
            cachedLayer = -1;
        }
        else
            ++i;
    }
}

void Animation::Stop()
{
    for (AnimationState* s : m_States)
        s->Stop();
    m_Queue.clear();
}

void Animation::StopByName(const char* name)
{
    for (AnimationState* s : m_States)
    {
        // A clone is matched by the name of its source, so stopping "Walk" also stops its queued
        // copies that are already playing.
        const core::string& compared = s->HasFlag(AnimationState::kIsClone) ? s->GetParentName() : s->GetName();
        if (NamesEqual(compared, name))
            s->Stop();
    }
    for (size_t i = m_Queue.size(); i-- > 0;)
        if (NamesEqual(m_Queue[i].state->GetParentName(), name))
            m_Queue.erase(m_Queue.begin() + i);
}

void Animation::Rewind()
{
    for (AnimationState* s : m_States)
        s->SetTime(0.0);
}

void Animation::RewindByName(const char* name)
{
    if (m_States.empty())
        return;
    // Only the attached state is rewound: a playing clone has a name of its own and keeps its
    // time.
    for (AnimationState* s : m_States)
        if (NamesEqual(s->GetName(), name))
        {
            s->SetTime(0.0);
            return;
        }
}

bool Animation::IsPlaying(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled())
            continue;
        if (s->HasFlag(AnimationState::kIsClone) ? NamesEqual(s->GetParentName(), name)
                                                 : NamesEqual(s->GetName(), name))
            return true;
    }
    return false;
}

bool Animation::IsPlaying() const
{
    for (AnimationState* s : m_States)
        if (s->IsEnabled())
            return true;
    return false;
}

// ---- update ---------------------------------------------------------------------------------------

void Animation::UpdateAnimation(double globalTime)
{
    // The order of the steps matters: states advance and fire their events, states removed by
    // handlers are freed, waiting entries start, and then a single evaluation samples the result.
    // States that stopped in this update are collected so they can join that evaluation once more.
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    bool needsSample = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* s = m_States[i];
        if (s->IsEnabled() && s->UpdateAnimation(globalTime, *this) && !s->HasFlag(AnimationState::kMarkedForDeletion))
            stopped.push_back(s);
        // An event handler may have removed states: re-check the slot.
        if (i >= m_States.size() || m_States[i] != s)
            continue;
        if (s->GetClip() != nullptr && s->IsEnabled() && s->GetWeight() > 0.0001f)
            needsSample = true;
        m_DirtyMask |= static_cast<uint32_t>(s->TakeDirtyMask());
        // The next state moves into the freed slot, so the index must not advance.
        if (s->HasFlag(AnimationState::kMarkedForDeletion))
        {
            DeleteState(i);
            continue;
        }
        ++i;
    }
    // States an event removed are gone from the lists: not restored below, freed now.
    if (!m_RemovedWhileFiring.empty())
    {
        // The pointers must be filtered while they are still valid entries of the parked list; the
        // loops over stopped below would otherwise touch freed states.
        for (size_t k = stopped.size(); k-- > 0;)
            if (std::find(m_RemovedWhileFiring.begin(), m_RemovedWhileFiring.end(), stopped[k]) !=
                m_RemovedWhileFiring.end())
                stopped.erase(stopped.begin() + k);
        FreeStatesRemovedWhileFiring();
    }
    UpdateQueuedAnimations(needsSample);
    for (AnimationState* s : stopped)
    {
        // Without this last sample the pose would stay where the previous update left it, for
        // example at 1.9 seconds of a 2 second clip. The values are saved after the queue has run,
        // so a weight that a starting entry has set is the one restored.
        s->m_SavedWeight = s->GetWeight();
        s->m_SavedWrappedTime = s->GetWrappedTime();
        s->SetWeight(kLastSampleWeight);
        s->SetWrappedTime(s->GetStopWrappedTime());
        s->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (needsSample)
        EvaluateStates();
    for (AnimationState* s : stopped)
    {
        // The borrowed weight, time and enabled flag served only the evaluation; callers must see
        // the state as stopped.
        s->SetWeight(s->m_SavedWeight);
        s->SetWrappedTime(s->m_SavedWrappedTime);
        s->SetFlag(AnimationState::kEnabled, false);
    }
}

void Animation::FreeStatesRemovedWhileFiring()
{
    // An update can run inside an event handler, for instance through SetVisible. The states stay
    // parked then, until a call that finds no event firing.
    if (m_FiringEvents > 0)
        return;
    for (AnimationState* s : m_RemovedWhileFiring)
        TARVO_DELETE(s, kMemAnimation);
    m_RemovedWhileFiring.clear();
}

void Animation::Sample()
{
    // Applies the current times and weights without advancing them, firing events or starting
    // queued entries.
    bool needsSample = false;
    for (AnimationState* s : m_States)
    {
        m_DirtyMask |= static_cast<uint32_t>(s->TakeDirtyMask());
        if (s->IsEnabled() && s->GetClip() != nullptr && s->GetWeight() > 0.0001f)
            needsSample = true;
    }
    if (needsSample)
        EvaluateStates();
}

void Animation::NotifyAnimatedTransforms()
{
    const uint32_t mask = m_TransformChangeMask | (m_AnimatePhysics ? 0x40u : 0u);
    Transform::SendTransformChanged(m_AnimatedTransforms.data(), m_AnimatedTransforms.size(), mask);
}

// ---- culling --------------------------------------------------------------------------------------

void Animation::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animation* self = static_cast<Animation*>(userData);
    switch (eventKind)
    {
    // One visible renderer is enough, so no search is needed. When one becomes invisible, the
    // others have to be asked first.
    case kEventBecameVisible:
        self->SetVisible(true);
        break;
    case kEventBecameInvisible:
        self->RecomputeVisibility();
        break;
    case kEventWillDestroy:
    {
        dynamic_array<Renderer*>& list = self->m_WatchedRenderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == sender)
            {
                // The order of the list carries no meaning, so the last entry fills the gap.
                list[i] = list.back();
                list.pop_back();
                break;
            }
        // Runs after the removal, so the renderer being destroyed is no longer asked whether it is
        // visible.
        self->RecomputeVisibility();
        break;
    }
    default:
        break;
    }
}

void Animation::RegisterRendererCallbacks()
{
    // Clearing first keeps a repeated registration from watching the same renderer twice.
    ClearRendererCallbacks();
    if (GetGameObjectPtr() == nullptr)
        return;
    // Walks the component's own object and all its descendants with an explicit stack, so a deep
    // hierarchy needs no recursion. Children are pushed from last to first and so come off in
    // their normal order.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    if (Transform* root = GetGameObject().QueryTransform())
        stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->GetGameObjectPtr() != nullptr)
            if (Renderer* r = t->GetGameObject().QueryComponent<Renderer>())
            {
                m_WatchedRenderers.push_back(r);
                EventManager::AddEvent(r->GetEventIndex(), &Animation::OnRendererEvent, this);
            }
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    RecomputeVisibility();
}

void Animation::ClearRendererCallbacks()
{
    // Each renderer is still accessed here, so one that is destroyed has to leave the list first;
    // OnRendererEvent takes care of that.
    for (Renderer* r : m_WatchedRenderers)
        EventManager::RemoveEvent(r->GetEventIndex(), &Animation::OnRendererEvent, this);
    m_WatchedRenderers.clear();
}

void Animation::RecomputeVisibility()
{
    // Without watched renderers the result is false: a component culled by renderers that has none
    // below it is not animated.
    bool visible = false;
    for (Renderer* r : m_WatchedRenderers)
        visible = visible || r->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsGamePlaying())
        return;
    // Only a component that has just joined a list is updated here at once. Waiting for the next
    // step could show it for a frame in the pose from before it was hidden.
    const bool wasLinked = m_ListNode.IsLinked();
    if (IsInUpdateLists())
        AddToManager();
    if (!wasLinked && m_ListNode.IsLinked())
        UpdateAnimation(AnimationCurrentTime());
}

void RegisterAnimationComponentClass()
{
    // The init callback creates the update lists and the cleanup callback frees them; before and
    // after that AddToManager links nothing.
    CompleteNativeClass({&TypeContainer<Animation>::rtti, TypeOf<Behaviour>(), "Animation", "", 111, sizeof(Animation),
                         &ProduceObjectOfClass<Animation>, false, false, &AnimationClassInit, nullptr,
                         &AnimationClassCleanup});
}
