/*
 * Steers a lamp by swipes and solves the puzzle once its pointer has stayed on the chosen target
 * long enough. Touch callbacks only store a velocity; Update turns it into rotation and then
 * measures the aim. While a return home runs, Update skips both steps and moves the rotation
 * alone. The angles pair counts the turn already taken about each axis, so code that sets the
 * rotation directly must set angles to match, or the limits are measured from the wrong place.
 * Start has to run first, as it finds the pointer and creates the sounds.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemLampTurner.h"

#include "Game/Camera/Goggles.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::LampPointer, "", Game::Names::kLampPointerClass) {}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemLampTurnerState, Game::PuzzleItemLampTurner, "State") {}
// UpdateMovement, CheckAim and UpdateSounds are not registered here; Update calls them directly
// with its own dt.
QV_DEFINE_TYPE(Game::PuzzleItemLampTurner, "", Game::Names::kPuzzleItemLampTurnerClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Lamp Turner");
    t.Method<&PuzzleItemLampTurner::Start>("Start");
    t.Method<&PuzzleItemLampTurner::Update>("Update");
    t.Method<&PuzzleItemLampTurner::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLampTurner::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLampTurner::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLampTurner::SetCurrentTarget>("SetCurrentTarget");
    t.Method<&PuzzleItemLampTurner::ReturnHome>("ReturnHome");
    t.Method<&PuzzleItemLampTurner::ReturnHomeSlowly>("ReturnHomeSlowly");
    t.Method<&PuzzleItemLampTurner::SetHome>("SetHome");
    t.Method<&PuzzleItemLampTurner::SetPowered>("SetPowered");
    t.Method<&PuzzleItemLampTurner::SetHumMode>("SetHumMode");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

float AimedTurn::Limited(float& angle, float step, float limit)
{
    // An angle of 40 with a step of 10 and a limit of 45 becomes 45, and 5 is returned. Rotating
    // by that 5 instead of the 10 asked for keeps the transform and the count in step.
    const float next = Mathf::Clamp(angle + step, -limit, limit);
    const float taken = next - angle;
    angle = next;
    return taken;
}

Vector2 AimedTurn::Capped(Vector2 velocity, float maxSpeed)
{
    const float length = velocity.get_magnitude();
    // One factor for both components keeps the direction: (300, 400) has length 500, so a maxSpeed
    // of 200 gives (120, 160). The test for a length above zero prevents a division by zero when
    // maxSpeed is negative.
    return length > maxSpeed && length > 0.0f ? velocity * (maxSpeed / length) : velocity;
}

float AimedTurn::Kept(float damping, float dt)
{
    // The power makes the decay independent of the frame rate: damping 0.98 leaves 0.02 of the
    // velocity after one second, in one step or in fifty. With dt 0 the result is 1, so a frame in
    // which no time passes loses no speed.
    return std::pow(1.0f - Mathf::Clamp01(damping), dt);
}

Vector2 AimedTurn::SwipeVelocity(const qv::Ref<TouchInfo>& touch, float gain)
{
    return (touch->pixelPosition - touch->previousPixelPosition) * gain;
}

namespace
{
void ReportLamp(PuzzleItemLampTurner& lamp, const char* text)
{
    GameDebug::AssertAndWarn(text, lamp.get_gameObject());
}

bool GogglesOn()
{
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    return qv::IsLive(goggles.get()) && goggles->IsOn();
}
} // namespace

qv::Ref<TarvoEngine::AudioSource> PuzzleItemLampTurner::MakeHum(const qv::Ref<TarvoEngine::AudioClip>& clip,
                                                                const qv::Ref<TarvoEngine::AudioSource>& existing)
{
    // Without a clip the field keeps what it had. A layer left null this way makes UpdateSounds
    // leave all three alone.
    if (clip.IsNull())
        return existing;
    if (!existing.IsNull())
        ReportLamp(*this, Names::kLampHumTwice);
    qv::Ref<TarvoEngine::AudioSource> source = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(clip);
    source->set_loop(true);
    source->set_playOnAwake(false);
    // playOnAwake is off, so the loop is started here. It then runs on, and a change of mode only
    // alters volumes.
    source->Play();
    return source;
}

void PuzzleItemLampTurner::Start()
{
    PuzzleItem::Start();
    homeRotation = get_transform()->get_localRotation();
    qv::Ref<qv::Array<qv::Ref<LampPointer>>> pointers = get_gameObject()->GetComponentsInChildren<LampPointer>();
    if (pointers.IsNull() || pointers->Length() != 1)
        ReportLamp(*this, Names::kLampPointerCount);
    // A wrong count is reported, yet the first pointer found still serves. With none, pointer is
    // null and CheckAim returns early.
    pointer = !pointers.IsNull() && pointers->Length() > 0 ? pointers->Data()[0] : nullptr;
    if (!moveSound.IsNull())
    {
        // Created but not started: OnTouchAdded plays it.
        moveAudio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        moveAudio->set_clip(moveSound);
        moveAudio->set_loop(true);
        moveAudio->set_playOnAwake(false);
    }
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(
                System::String::FromUtf8(std::string(Names::kLampMissing) + "TouchReceiver" + Names::kMissingOn),
                get_gameObject()->get_name()),
            get_gameObject());
    humAudioA = MakeHum(humSoundA, humAudioA);
    humAudioB = MakeHum(humSoundB, humAudioB);
    humAudioC = MakeHum(humSoundC, humAudioC);
}

void PuzzleItemLampTurner::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Comes before the returning branch so that the hums go on fading while the lamp travels home.
    UpdateSounds(dt);
    if (returning)
    {
        qv::Ref<TarvoEngine::Transform> self = get_transform();
        // A rate that never arrives (0, negative, NaN) would hold the lamp returning for good: it
        // goes home at once instead.
        const bool arrives = currentReturnSpeed > 0.0f && std::isfinite(currentReturnSpeed);
        const float k = arrives ? currentReturnSpeed * dt : (dt > 0.0f ? 1.0f : 0.0f);
        // k is the share of the remaining turn taken this frame, so the lamp slows as it nears
        // home: a speed of 1 with dt 0.02 takes 2 percent a frame. Such an approach never quite
        // ends, hence the snap below 0.1.
        const Quaternion now = Quaternion::Slerp(self->get_localRotation(), homeRotation, k);
        self->set_localRotation(now);
        if (Quaternion::Angle(now, homeRotation) < 0.1f)
        {
            self->set_localRotation(homeRotation);
            // Zeroed together with the exact home rotation so the limits count from home again.
            // Clearing the velocity drops a swipe made during the return.
            angles = Vector2{0, 0};
            velocity = Vector2{0, 0};
            returning = false;
        }
        return;
    }
    UpdateMovement(dt);
    CheckAim(dt);
}

void PuzzleItemLampTurner::UpdateMovement(float dt)
{
    velocity = AimedTurn::Capped(velocity, maxSpeed);
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    if (!lockFirst)
        self->Rotate(firstAxis, AimedTurn::Limited(angles.x, -velocity.x * dt, firstLimit), TarvoEngine::Space::Self);
    if (!lockSecond)
    {
        // secondAxis is given in the pivot's frame and turned into a world axis each frame, so it
        // follows the pivot's rotation. Without a live pivot angles.y stays as it was, since no
        // turn is applied.
        if (qv::IsLive(pivot.get()))
            self->Rotate(pivot->get_rotation() * secondAxis,
                         AimedTurn::Limited(angles.y, -velocity.y * dt, secondLimit), TarvoEngine::Space::World);
        else if (!pivotReported)
        {
            pivotReported = true;
            GameDebug::Warn(
                System::String::Concat(
                    System::String::FromUtf8(std::string(Names::kPuzzleItemLampTurnerClass) + Names::kTurnerNoPivot),
                    get_gameObject()->get_name()),
                get_gameObject());
        }
    }
    velocity = velocity * AimedTurn::Kept(damping, dt);
    // Uses the speed after damping: 90 against a moveFullVolumeSpeed of 360 plays at 0.25.
    if (qv::IsLive(moveAudio.get()))
        moveAudio->set_volume(Mathf::Clamp01(velocity.get_magnitude() / moveFullVolumeSpeed));
}

void PuzzleItemLampTurner::CheckAim(float dt)
{
    // A lowered eyepiece pauses the hold timer without clearing it. If no Goggles instance is
    // live, the requirement is waived.
    if (requireEyepiece && qv::IsLive(Goggles::get_Instance().get()) && !GogglesOn())
        return;
    if (targets.IsNull() || targetIndex < 0 || targetIndex >= targets->Length() || !qv::IsLive(pointer.get()))
        return;
    const qv::Ref<TarvoEngine::Transform>& target = targets->Data()[targetIndex];
    if (!qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Transform> aim = pointer->get_transform();
    const Vector3 to = Vector3::Normalize(target->get_position() - aim->get_position());
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    const float a = std::acos(Mathf::Clamp(Vector3::Dot(aim->get_forward(), to), -1.0f, 1.0f)) * Mathf::Rad2Deg;
    // The negated comparison makes a NaN angle count as a miss. A miss clears the timer, so
    // separate glimpses of the target do not add up.
    if (!(a < aimTolerance))
    {
        aimTimer = 0.0f;
        return;
    }
    aimTimer += dt;
    // Strictly greater: with dt 0.125 and a hold time of 0.5, four frames reach 0.5 exactly and
    // the fifth solves.
    if (aimTimer > aimHoldTime)
    {
        aimTimer = 0.0f;
        Solve();
        velocity = Vector2{0, 0};
        if (qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0)
            touchReceiver->ReleaseAllTouches();
    }
}

void PuzzleItemLampTurner::UpdateSounds(float dt)
{
    if (!qv::IsLive(humAudioA.get()) || !qv::IsLive(humAudioB.get()) || !qv::IsLive(humAudioC.get()))
        return; // the partial layers keep playing at full volume
    const bool on = GogglesOn() && powered;
    const float k = humFadeSpeed * dt;
    // At most one layer heads for 1 and the others for 0, so a mode change is a crossfade. With k
    // at 0.1 a rising layer goes 0, 0.1, 0.19.
    humVolumeA = Mathf::Lerp(humVolumeA, on && humMode == 0 ? 1.0f : 0.0f, k);
    humVolumeB = Mathf::Lerp(humVolumeB, on && humMode == 1 ? 1.0f : 0.0f, k);
    humVolumeC = Mathf::Lerp(humVolumeC, on && humMode == 2 ? 1.0f : 0.0f, k);
    humAudioA->set_volume(humVolumeA);
    humAudioB->set_volume(humVolumeB);
    humAudioC->set_volume(humVolumeC);
}

void PuzzleItemLampTurner::OnTouchAdded(qv::Ref<TouchInfo>)
{
    if (!qv::IsLive(moveAudio.get()))
        return;
    // Starts silent; UpdateMovement then sets the volume from the speed.
    moveAudio->set_volume(0.0f);
    moveAudio->Play();
}

void PuzzleItemLampTurner::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    velocity = AimedTurn::SwipeVelocity(touch, dragGain);
}

int32_t PuzzleItemLampTurner::ClampedTarget(int32_t index)
{
    const int32_t count = targets.IsNull() ? 0 : targets->Length();
    if (index >= 0 && index < count)
        return index;
    ReportLamp(*this, Names::kLampBadTarget);
    // With three targets, 7 becomes 2 and -1 becomes 0. An empty list also gives 0, which is no
    // valid index, so users of targetIndex still check the range.
    return count == 0 || index < 0 ? 0 : count - 1;
}

int32_t PuzzleItemLampTurner::ClampedHumMode(int32_t mode)
{
    if (mode >= 0 && mode <= 2)
        return mode;
    ReportLamp(*this, Names::kLampBadHumMode);
    return mode < 0 ? 0 : 2;
}

void PuzzleItemLampTurner::SetCurrentTarget(int32_t index)
{
    targetIndex = ClampedTarget(index);
}

void PuzzleItemLampTurner::SetHumMode(int32_t mode)
{
    humMode = ClampedHumMode(mode);
}

void PuzzleItemLampTurner::ReturnHome()
{
    returning = true;
    // The rate is copied at the call, so calling the other return method midway changes the pace
    // of the same return.
    currentReturnSpeed = returnSpeed;
}

void PuzzleItemLampTurner::ReturnHomeSlowly()
{
    returning = true;
    currentReturnSpeed = slowReturnSpeed;
}

qv::Ref<SavedState> PuzzleItemLampTurner::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemLampTurner::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    // A record of another type receives only what the base class writes. Velocity, hold timer and
    // hum volumes are not stored.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->homeRotation = homeRotation;
        s->localRotation = get_transform()->get_localRotation();
        s->angles = angles;
        s->targetIndex = targetIndex;
        s->powered = powered;
        s->humMode = humMode;
    }
}

void PuzzleItemLampTurner::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    homeRotation = s->homeRotation;
    get_transform()->set_localRotation(s->localRotation);
    angles = s->angles;
    // Clamped because the list may be shorter now than when the record was written.
    targetIndex = ClampedTarget(s->targetIndex);
    powered = s->powered;
    humMode = ClampedHumMode(s->humMode);
    velocity = Vector2{0, 0};
    // A return under way would pull the restored rotation home.
    returning = false;
}
} // namespace Game
