/*
 * Runs one timed stage in a chain of stages. StartCountdown takes the given stage as previous,
 * arms it and links it back through next; Update then counts remaining down, sounds the ticks and
 * turns both needles until TimeOut closes both doors and raises TimedOut on the chain's last
 * stage. Arm opens a stage's door and readies its active entries, while StopQuiet closes the door
 * and locks the items. Chain walks keep a list of seen stages, because the links can form a loop.
 */
#include "Game/Scripts/PuzzleItems/TimerPuzzle.h"

#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::TimerPuzzleNeedle, "", "TimerPuzzleNeedle")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Timer Puzzle Needle");
    t.Method<&TimerPuzzleNeedle::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TimerPuzzleNeedle::SetFraction>("SetFraction");
}
// Scene data: a stage's entries (a class the scene reader does not take as serializable is dropped).
QV_DEFINE_TYPE_FULL(Game::TimerPuzzleEntry, "", "TimerPuzzleEntry", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::TimerPuzzleSavedState, "", "TimerPuzzleSavedState") {}
QV_DEFINE_TYPE(Game::TimerPuzzle, "", "TimerPuzzle")
{
    t.Method<&TimerPuzzle::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TimerPuzzle::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TimerPuzzle::SetEntryActive>("SetEntryActive");
    t.Method<&TimerPuzzle::Arm>("Arm");
    t.Method<&TimerPuzzle::StartCountdown>("StartCountdown");
    t.Method<&TimerPuzzle::Stop>("Stop");
    t.Method<&TimerPuzzle::StopQuiet>("StopQuiet");
    t.Method<&TimerPuzzle::TimeOut>("TimeOut");
    t.Method<&TimerPuzzle::RaiseTimedOut>("RaiseTimedOut");
    t.Method<&TimerPuzzle::ResetChain>("ResetChain");
    t.Method<&TimerPuzzle::add_TimedOut>("add_TimedOut");
    t.Method<&TimerPuzzle::remove_TimedOut>("remove_TimedOut");
}

namespace Game
{
namespace
{
// One flag an entry, all false.
qv::Ref<TimerFlags> NewTimerFlags()
{
    qv::Ref<TimerFlags> flags = qv::New<TimerFlags>();
    for (int32_t i = 0; i < TimerPuzzleSavedState::kEntries; ++i)
        flags->Add(false);
    return flags;
}

qv::Ref<TarvoEngine::AnimationState> EntryState(const qv::Ref<TimerPuzzleEntry>& entry)
{
    if (entry.IsNull() || !qv::IsLive(entry->animation.get()))
        return nullptr;
    return GameUtil::FirstAnimationState(entry->animation);
}

// Plays the entry's first animation state at `speed`, from its start or its end (nothing without
// one).
void PlayEntry(const qv::Ref<TimerPuzzleEntry>& entry, float speed, bool fromEnd)
{
    qv::Ref<TarvoEngine::AnimationState> s = EntryState(entry);
    if (s.IsNull())
        return;
    s->set_speed(speed);
    // A negative speed has to begin at the end: from time 0 it would have nothing left to play.
    s->set_time(fromEnd ? s->get_length() : 0.0f);
    entry->animation->Play(s->get_name());
}

bool HasItem(const qv::Ref<TimerPuzzleEntry>& entry)
{
    return !entry.IsNull() && qv::IsLive(entry->item.get());
}

using StageList = System::Collections::Generic::List<qv::Ref<TimerPuzzle>>;

// The stage after this one down the chain, null at its end or where a loop closes.
qv::Ref<TimerPuzzle> NextUnseen(const qv::Ref<TimerPuzzle>& stage, const qv::Ref<StageList>& seen)
{
    // Added before the test, so a stage linked to itself ends the walk. In a loop A, B, C, A
    // started at A, the walk ends at C.
    seen->Add(stage);
    qv::Ref<TimerPuzzle> after = stage->next;
    return qv::IsLive(after.get()) && !seen->Contains(after) ? after : nullptr;
}

// Follows `next` links to the chain's last stage.
qv::Ref<TimerPuzzle> LastStage(qv::Ref<TimerPuzzle> stage)
{
    qv::Ref<StageList> seen = qv::New<StageList>();
    for (qv::Ref<TimerPuzzle> after = NextUnseen(stage, seen); !after.IsNull(); after = NextUnseen(stage, seen))
        stage = after;
    return stage;
}
} // namespace

void TimerPuzzleNeedle::Start()
{
    // SetFraction turns from this rotation, so it has to be taken before the first fraction is
    // shown.
    initialRotation = get_transform()->get_localRotation();
}

void TimerPuzzleNeedle::SetFraction(float f)
{
    // Set from the initial rotation rather than added to the current one, so calls do not
    // accumulate: a sweepAngle of 300 and f 0.5 put the needle at 150 degrees. A fraction that is
    // not finite leaves the needle where it is.
    if (std::isfinite(f))
        get_transform()->set_localRotation(initialRotation * TarvoEngine::Quaternion::AngleAxis(sweepAngle * f, axis));
}

void TimerPuzzle::Start()
{
    if (!warningClip.IsNull())
    {
        warningSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        warningSource->set_clip(warningClip);
        warningSource->set_volume(1.0f);
        warningSource->set_playOnAwake(false);
    }
    // Entries past the limit still arm and play, but SaveState and LoadState leave them out.
    if (!entries.IsNull() && entries->get_Count() > State::kEntries)
        GameDebug::AssertAndWarn(Names::kTimerPuzzleTooManyEntries, get_gameObject());
    if (!qv::IsLive(door.get()))
        WarnNoDoorOnce();
}

void TimerPuzzle::WarnNoDoorOnce()
{
    if (m_NoDoorWarned)
        return;
    m_NoDoorWarned = true;
    GameDebug::AssertAndWarn(Names::kTimerPuzzleNoDoor, get_gameObject());
}

float TimerPuzzle::Fraction() const
{
    // With duration 30 and remaining 12 this is 0.4. A zero, negative or non-finite duration gives
    // 0 instead of a division.
    return duration > 0.0f && std::isfinite(duration) ? remaining / duration : 0.0f;
}

void TimerPuzzle::Update()
{
    if (!running)
        return;
    const float old = remaining;
    remaining -= TarvoEngine::Time::get_deltaTime();
    // Ticks when the whole second changes: 7.01 to 6.99 goes from 7 to 6. A long frame that
    // crosses several seconds still gives one tick.
    if (std::floor(old) != std::floor(remaining))
    {
        if (!tickClips.IsNull() && tickClips->get_Count() > 0)
            SoundPool::PlayClip(tickClips->get_Item(TarvoEngine::Random::Range(0, tickClips->get_Count())), nullptr,
                                1.0f);
        // Placed inside the tick test so that it starts once, as the time falls below 5, and not
        // in each frame of that second.
        if (std::floor(remaining) == 4.0f && !warningClip.IsNull() && qv::IsLive(warningSource.get()))
            warningSource->Play();
    }
    // A remaining time that is not a number (a bad duration) runs out at once.
    if (!(remaining > 0.0f))
    {
        remaining = 0.0f;
        TimeOut();
    }
    // Read after TimeOut, whose handlers may have started a new countdown; the needles then show
    // the new time instead of 0.
    const float f = Fraction();
    if (qv::IsLive(needle.get()))
        needle->SetFraction(f);
    if (qv::IsLive(previous.get()) && qv::IsLive(previous->needle.get()))
        previous->needle->SetFraction(f);
}

void TimerPuzzle::SetEntryActive(int32_t index, bool value)
{
    if (entries.IsNull() || index < 0 || index >= entries->get_Count())
    {
        GameDebug::AssertAndWarn(Names::kTimerPuzzleEntryIndex, get_gameObject());
        return;
    }
    if (qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(index); !entry.IsNull())
        entry->active = value;
}

void TimerPuzzle::Arm()
{
    if (qv::IsLive(armBehaviour.get()))
        armBehaviour->set_enabled(true);
    if (qv::IsLive(door.get()))
        door->Open();
    else
        WarnNoDoorOnce();
    if (!entries.IsNull())
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(i);
            if (!HasItem(entry))
                continue;
            if (!entry->active)
            {
                entry->item->SetState(0);
                continue;
            }
            entry->item->SetState(2);
            entry->item->Unsolve();
            PlayEntry(entry, 1.0f, false);
        }
    if (qv::IsLive(needle.get()))
        needle->SetFraction(0.0f);
}

// other may be null: the stage then runs without a previous one, and a time-out closes this door
// alone.
void TimerPuzzle::StartCountdown(qv::Ref<TimerPuzzle> other)
{
    running = true;
    remaining = duration > 0.0f && std::isfinite(duration) ? duration : 0.0f;
    previous = other;
    if (qv::IsLive(other.get()))
    {
        other->Arm();
        other->next = this;
    }
    // The stage that followed this one in an earlier run is shut down. If other is this very
    // stage, the link above has made next point to itself, and without the second test the
    // countdown just started would be stopped.
    if (qv::IsLive(next.get()) && next.get() != this)
        next->Stop();
    if (!entries.IsNull())
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(i);
            if (!HasItem(entry))
                continue;
            entry->item->SetState(0);
            // Runs the animation that Arm played forward back from its end, at twice the speed.
            if (entry->active)
                PlayEntry(entry, -2.0f, true);
        }
}

void TimerPuzzle::LockItems()
{
    if (!entries.IsNull())
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            if (qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(i); HasItem(entry))
                entry->item->SetState(0);
}

// Leaves a playing warning clip, the remaining time and the links as they are. After a time-out
// the clip can therefore ring out, while Stop cuts it off.
void TimerPuzzle::StopQuiet()
{
    if (qv::IsLive(door.get()))
        door->Close();
    else
        WarnNoDoorOnce();
    running = false;
    LockItems();
}

void TimerPuzzle::Stop()
{
    StopQuiet();
    if (qv::IsLive(warningSource.get()))
        warningSource->Stop();
}

void TimerPuzzle::TimeOut()
{
    // Both stages are stopped before the event goes out, so a handler that starts or arms a stage
    // is not undone afterwards.
    StopQuiet();
    if (qv::IsLive(previous.get()))
        previous->StopQuiet();
    RaiseTimedOut();
}

void TimerPuzzle::RaiseTimedOut()
{
    // The event is raised on the last stage, whichever stage timed out: with A, B and C linked by
    // next, a time-out in A is raised by C.
    qv::Ref<TimerPuzzle> last = LastStage(this);
    if (HasSubscribers(last->TimedOut))
        RaiseEvent(last->TimedOut, last, [] { return System::EventArgs::get_Empty(); });
}

void TimerPuzzle::ResetChain()
{
    // Closes this stage and those after it, then arms the last one. Arm has to come at the end,
    // because StopQuiet would close the door and lock the items again. Stages before this one are
    // not touched.
    qv::Ref<StageList> seen = qv::New<StageList>();
    qv::Ref<TimerPuzzle> stage = this;
    stage->StopQuiet();
    for (qv::Ref<TimerPuzzle> after = NextUnseen(stage, seen); !after.IsNull(); after = NextUnseen(stage, seen))
    {
        stage = after;
        stage->StopQuiet();
    }
    stage->Arm();
}

qv::Ref<SavedState> TimerPuzzle::CreateState()
{
    qv::Ref<State> s = qv::New<State>();
    s->entryActive = NewTimerFlags();
    s->itemPlayable = NewTimerFlags();
    return s;
}

void TimerPuzzle::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // A record may arrive with missing or short lists. Replacing them, and cutting count to
    // kEntries, keeps the indexed writes below in range.
    if (s->entryActive.IsNull() || s->entryActive->get_Count() < State::kEntries)
        s->entryActive = NewTimerFlags();
    if (s->itemPlayable.IsNull() || s->itemPlayable->get_Count() < State::kEntries)
        s->itemPlayable = NewTimerFlags();
    const int32_t count = entries.IsNull() ? 0 : std::min(entries->get_Count(), State::kEntries);
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(i);
        (*s->entryActive)[i] = !entry.IsNull() && entry->active;
        (*s->itemPlayable)[i] = HasItem(entry) && entry->item->get_IsActive();
    }
    s->running = running;
    s->remaining = remaining;
    // The links are stored by object name, so linked stages need names that differ.
    s->nextName = qv::IsLive(next.get()) ? next->get_gameObject()->get_name() : nullptr;
    s->previousName = qv::IsLive(previous.get()) ? previous->get_gameObject()->get_name() : nullptr;
}

qv::Ref<TimerPuzzle> TimerPuzzle::FindStage(const qv::Ref<System::String>& name)
{
    // An empty name stands for no link and passes without a warning; a name that leads to no stage
    // warns and also gives null.
    if (System::String::IsNullOrEmpty(name))
        return nullptr;
    qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(name);
    qv::Ref<TimerPuzzle> stage = qv::IsLive(found.get()) ? found->GetComponent<TimerPuzzle>() : nullptr;
    if (!qv::IsLive(stage.get()))
    {
        GameDebug::AssertAndWarn((std::string(Names::kTimerPuzzleNoStage) + name->ToUtf8() + ", on ").c_str(),
                                 get_gameObject());
        return nullptr;
    }
    return stage;
}

// Writes the fields directly instead of calling Arm or StartCountdown, which would move doors and
// relink neighbours. Entries whose item was saved as active replay their animation from the start.
void TimerPuzzle::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const int32_t count = entries.IsNull() ? 0 : std::min(entries->get_Count(), State::kEntries);
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TimerPuzzleEntry> entry = entries->get_Item(i);
        if (entry.IsNull())
            continue;
        if (!s->entryActive.IsNull() && i < s->entryActive->get_Count())
            entry->active = (*s->entryActive)[i];
        if (!s->itemPlayable.IsNull() && i < s->itemPlayable->get_Count() && (*s->itemPlayable)[i])
            PlayEntry(entry, 1.0f, false);
    }
    running = s->running;
    // A stored time that is not a number runs out on the next frame.
    remaining = std::isfinite(s->remaining) ? s->remaining : 0.0f;
    next = FindStage(s->nextName);
    previous = FindStage(s->previousName);
}
} // namespace Game
