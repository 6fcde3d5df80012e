/*
 * Turns water elements over several frames and passes control back when each turn ends. A tap or a
 * sequence step only starts a turn; the element's Update carries it out, then either counts it
 * towards finishing or calls OnStepTurned, which starts the next element in the list. Separately,
 * the mechanism's Update polls the target group's elements and solves once they are all finished.
 * Configure must arm it again before it can solve a second time.
 */
#include "Game/Scripts/Ship/WaterPuzzleMechanism.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::WaterElement, "", "WaterElement")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Water Element");
    t.Method<&WaterElement::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&WaterElement::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::WaterElementGroup, "", "WaterElementGroup")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Water Element Group");
}
QV_DEFINE_NESTED_DELEGATE(Game::WaterPuzzleMechanism::Handler, "", "Handler", Game::WaterPuzzleMechanism)
QV_DEFINE_TYPE(Game::WaterPuzzleMechanism, "", "WaterPuzzleMechanism")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Water Puzzle Mechanism");
    t.Method<&WaterPuzzleMechanism::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WaterPuzzleMechanism::PlaySequenceA>("PlaySequenceA");
    t.Method<&WaterPuzzleMechanism::PlaySequenceB>("PlaySequenceB");
    t.Method<&WaterPuzzleMechanism::Configure>("Configure");
    t.Method<&WaterPuzzleMechanism::PulseTargets>("PulseTargets");
    t.Method<&WaterPuzzleMechanism::add_SequenceFinished>("add_SequenceFinished");
    t.Method<&WaterPuzzleMechanism::remove_SequenceFinished>("remove_SequenceFinished");
}

namespace Game
{
namespace
{
constexpr const char* kNoSourceGroup = "WaterPuzzleMechanism: the source has no WaterElementGroup, on ";
constexpr const char* kNoTargetGroup = "WaterPuzzleMechanism: the target has no WaterElementGroup, on ";
constexpr const char* kEmptySequence = "WaterPuzzleMechanism: an empty water sequence finishes at once, on ";
constexpr float kPulseRate = 4.0f; // radians a second
} // namespace

// This gates taps and pulses only. TurnForStep does not ask, so a sequence can also turn an
// element that is already finished.
bool WaterElement::IsReady()
{
    return get_enabled() && !moving && !solved;
}

void WaterElement::OnTouchAdded(qv::Ref<TouchInfo>)
{
    if (!IsReady())
        return;
    tapTurn = true;
    BeginTurn();
}

void WaterElement::TurnForStep(qv::Ref<WaterPuzzleMechanism> owner, int32_t sequence)
{
    stepOwner = owner;
    stepSequence = sequence;
    // Marks the turn as a step, so that its end is reported to the owner and does not count
    // towards finishTurns.
    tapTurn = false;
    BeginTurn();
}

void WaterElement::BeginTurn()
{
    moving = true;
    turnedSoFar = 0.0f;
    pulsing = false;
    qv::Ref<AudioClipList> clips = turnSounds;
    // An element without clips turns silently; the count is checked first because a random pick
    // needs at least one entry.
    if (!clips.IsNull() && clips->get_Count() > 0)
    {
        qv::Ref<TarvoEngine::AudioClip> clip = TarvoEngine::RandomElement(clips);
        if (!clip.IsNull())
            SoundPool::PlayClip(clip, nullptr, 1.0f);
    }
}

void WaterElement::Update()
{
    if (pulsing)
        pulsePhase += kPulseRate * TarvoEngine::Time::get_deltaTime();
    if (!moving)
        return;
    // A speed of 0 or less turns in one step: the turn always ends.
    const float step = turnSpeed > 0.0f ? turnSpeed * TarvoEngine::Time::get_deltaTime() : kTurnDegrees;
    // The last step is cut to what remains, so every turn totals 120 degrees at any frame rate. At
    // speed 240 and 0.2 s frames the steps are 48, 48 and 24.
    const float delta = std::min(step, kTurnDegrees - turnedSoFar);
    get_transform()->Rotate(turnAxis, delta, TarvoEngine::Space::Self);
    turnedSoFar += delta;
    if (turnedSoFar < kTurnDegrees)
        return;
    // Cleared before the solve or the callback, so that whatever they set off may start a new turn
    // on this element.
    moving = false;
    if (tapTurn)
    {
        tapTurn = false;
        // With the default of 1 the first tapped turn finishes the element; a finishTurns of 0 or
        // less still needs that one turn.
        if (++turnsTaken >= finishTurns)
            Solve();
        return;
    }
    // The owner is moved to a local and the field cleared before the call, because a list may name
    // the same element twice in a row. The callback then sets stepOwner again, and clearing it
    // afterwards would lose that step.
    qv::Ref<WaterPuzzleMechanism> owner = stepOwner;
    stepOwner = nullptr;
    if (!owner.IsNull())
        owner->OnStepTurned(stepSequence);
}

float WaterElement::get_DisplayValue() const
{
    if (!pulsing)
        return pulseLow;
    // A raised cosine that starts at the low limit, so a new pulse begins without a jump. At 4
    // radians a second it peaks after about 0.79 s and is back at the low limit after about 1.57
    // s.
    return pulseLow + (pulseHigh - pulseLow) * 0.5f * (1.0f - std::cos(pulsePhase));
}

void WaterPuzzleMechanism::PlaySequence(int32_t sequence)
{
    (sequence == kSequenceA ? stepA : stepB) = 0;
    qv::Ref<WaterElementList> steps = Steps(sequence);
    if (steps.IsNull() || steps->get_Count() == 0)
    {
        qv::Ref<TarvoEngine::GameObject> go = get_gameObject();
        qv::Ref<System::String> message =
            System::String::Concat(System::String::FromUtf8(kEmptySequence), go->get_name());
        GameDebug::Warn(message, go);
        finishPending = true;
        return;
    }
    StartStep(sequence);
}

void WaterPuzzleMechanism::StartStep(int32_t sequence)
{
    qv::Ref<WaterElement> element = Steps(sequence)->get_Item(sequence == kSequenceA ? stepA : stepB);
    // The callers have checked the index. An empty entry raises here because without an element no
    // turn would ever end to move the sequence on.
    if (element.IsNull())
        qv::ThrowNullReference();
    element->TurnForStep(this, sequence);
}

void WaterPuzzleMechanism::OnStepTurned(int32_t sequence)
{
    // A reference, so the increment below advances the member itself. With three elements the
    // index goes 1, 2, 3, and 3 raises the event.
    int32_t& index = sequence == kSequenceA ? stepA : stepB;
    qv::Ref<WaterElementList> steps = Steps(sequence);
    ++index;
    if (steps.IsNull() || index >= steps->get_Count())
    {
        RaiseEvent(SequenceFinished, this);
        return;
    }
    StartStep(sequence);
}

void WaterPuzzleMechanism::Configure(qv::Ref<TarvoEngine::GameObject> source, qv::Ref<TarvoEngine::GameObject> target)
{
    // Raised before anything is changed, so a null argument leaves the old set-up intact.
    if (source.IsNull() || target.IsNull())
        qv::ThrowNullReference();
    qv::Ref<WaterElementGroup> from = source->GetComponent<WaterElementGroup>();
    qv::Ref<WaterElementGroup> to = target->GetComponent<WaterElementGroup>();
    if (from.IsNull())
        GameDebug::AssertAndWarnNaming(qv::Ref<TarvoEngine::Component>(this), kNoSourceGroup);
    if (to.IsNull())
        GameDebug::AssertAndWarnNaming(qv::Ref<TarvoEngine::Component>(this), kNoTargetGroup);
    if (!from.IsNull() && !to.IsNull())
    {
        sourceGroup = from;
        targetGroup = to;
    }
    // Rebuilt even when the groups were not replaced, so the list holds exactly the current target
    // group.
    targets->Clear();
    targets->Add(targetGroup);
    if (!targetGroup.IsNull())
        targetGroup->inUse = true;
    if (!elements.IsNull())
        for (int32_t i = 0; i < elements->get_Count(); ++i)
        {
            qv::Ref<WaterElement> element = elements->get_Item(i);
            if (element.IsNull())
                continue;
            element->SetState(2);
            if (!element->linkedItem.IsNull())
                element->linkedItem->SetState(2);
        }
    // Update solves only while armed and not solved, so both have to be reset for another round.
    // If the target's elements are all finished by then, the next update solves again.
    Unsolve();
    armed = true;
}

void WaterPuzzleMechanism::PulseTargets(int32_t)
{
    // This test comes first, so a disarmed mechanism returns quietly even without a target group.
    if (!armed)
        return;
    if (targetGroup.IsNull())
        qv::ThrowNullReference();
    qv::Ref<WaterElementList> list = targetGroup->elements;
    if (list.IsNull())
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<WaterElement> element = list->get_Item(i);
        // Moving and finished elements are passed over. A pulse lasts until the element's next
        // turn begins, and another call restarts it from the low limit.
        if (qv::IsLive(element.get()) && element->IsReady())
            element->StartPulse();
    }
}

bool WaterPuzzleMechanism::TargetFinished() const
{
    // An empty group counts as unfinished; without this test the loop would pass at once and solve
    // the puzzle with nothing turned.
    if (targetGroup.IsNull() || targetGroup->elements.IsNull() || targetGroup->elements->get_Count() == 0)
        return false;
    for (int32_t i = 0; i < targetGroup->elements->get_Count(); ++i)
    {
        qv::Ref<WaterElement> element = targetGroup->elements->get_Item(i);
        // An element that is no longer live also holds the group back.
        if (!qv::IsLive(element.get()) || !element->get_IsFinished())
            return false;
    }
    return true;
}

void WaterPuzzleMechanism::Update()
{
    if (finishPending)
    {
        // Cleared before the event, so a handler that plays another empty sequence sets it afresh
        // for the following update.
        finishPending = false;
        RaiseEvent(SequenceFinished, this);
    }
    if (armed && !solved && TargetFinished())
    {
        // Disarmed before the solve, so that if the solve leads to a Configure call, the arming
        // done there is not overwritten.
        armed = false;
        Solve();
    }
}
} // namespace Game
