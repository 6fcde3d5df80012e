/*
 * Integrates a drag velocity into a turn and a tilt angle and rebuilds the rotation from them.
 * OnTouchUpdate only sets velocity; Update caps it, moves and clamps the angles, calls Pose, sets
 * the sound level and damps last. LoadState replaces the angles and calls Pose itself. The
 * do-nothing item registers just its empty touch handlers.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemSwivelState, "", "PuzzleItemSwivelState") {}
QV_DEFINE_TYPE(Game::PuzzleItemSwivel, "", "PuzzleItemSwivel")
{
    t.Method<&PuzzleItemSwivel::Start>("Start");
    t.Method<&PuzzleItemSwivel::Update>("Update");
    t.Method<&PuzzleItemSwivel::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSwivel::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSwivel::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemDoNothing, "", "PuzzleItemDoNothing")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Do Nothing");
    t.Method<&PuzzleItemDoNothing::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemDoNothing::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemDoNothing::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;

void PuzzleItemSwivel::Start()
{
    PuzzleItem::Start();
    // Pose builds on this rotation; one read after a Pose call would already contain the turn and
    // tilt.
    restRotation = get_transform()->get_rotation();
}

void PuzzleItemSwivel::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (touch.IsNull())
        return;
    // Replaces the velocity instead of adding to it, so an update without movement stops the
    // swivel. A move of 10 pixels at sensitivity 4 gives 40 degrees per second.
    const Vector2 moved = (touch->pixelPosition - touch->previousPixelPosition) * dragSensitivity;
    if (std::isfinite(moved.x) && std::isfinite(moved.y))
        velocity = moved;
}

void PuzzleItemSwivel::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (velocity.get_sqrMagnitude() > maxSpeed * maxSpeed)
        velocity = velocity.get_normalized() * maxSpeed;
    // Each range keeps its lower bound in x and its upper bound in y. The turn below subtracts its
    // move, so a positive x drag lowers that angle.
    angles.y = TarvoEngine::Mathf::Clamp(angles.y + velocity.y * dt, tiltRange.x, tiltRange.y);
    angles.x = TarvoEngine::Mathf::Clamp(angles.x - velocity.x * dt, turnRange.x, turnRange.y);
    Pose();
    if (qv::IsLive(rollSource.get()))
    {
        // Full volume is reached at rollSoundSpeed; with 1, a speed of 0.5 gives half volume. A
        // slow swivel is not stopped, only made quieter.
        const float level = TarvoEngine::Mathf::Clamp01(velocity.get_magnitude() / rollSoundSpeed);
        rollSource->set_volume(level);
        qv::Ref<PauseManager> pause = PauseManager::get_Instance();
        const bool paused = qv::IsLive(pause.get()) && pause->get_IsPaused();
        if (level > 0.01f && !rollSource->get_isPlaying() && !paused)
            rollSource->Play();
    }
    // Damping is the share lost per second, whatever the frame rate: at 0.98 a speed of 100 falls
    // to about 14 after half a second and to 2 after one.
    velocity = velocity * std::pow(1.0f - damping, dt);
}

void PuzzleItemSwivel::Pose()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Starting from the rest rotation each time keeps rounding errors from adding up. The turn
    // uses world space, so its axis does not lean with the tilt.
    t->set_rotation(restRotation);
    t->Rotate(tiltAxis, angles.y, TarvoEngine::Space::Self);
    t->Rotate(turnAxis, angles.x, TarvoEngine::Space::World);
}

qv::Ref<SavedState> PuzzleItemSwivel::CreateState()
{
    return qv::New<PuzzleItemSwivelState>();
}

void PuzzleItemSwivel::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<PuzzleItemSwivelState> s = qv::As<PuzzleItemSwivelState>(record); !s.IsNull())
        s->angles = angles;
}

void PuzzleItemSwivel::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<PuzzleItemSwivelState> s = qv::As<PuzzleItemSwivelState>(record);
    if (s.IsNull())
        return;
    Vector2 loaded = s->angles;
    // One bad component resets both, since a NaN left in the angles would survive every later
    // addition.
    if (!std::isfinite(loaded.x) || !std::isfinite(loaded.y))
    {
        GameDebug::AssertAndWarn(Names::kSavedAngleNotFinite, get_gameObject());
        loaded = Vector2{};
    }
    angles = Vector2{TarvoEngine::Mathf::Clamp(loaded.x, turnRange.x, turnRange.y),
                     TarvoEngine::Mathf::Clamp(loaded.y, tiltRange.x, tiltRange.y)};
    // Without this, speed left from before the load would carry the swivel away from the restored
    // pose.
    velocity = Vector2{};
    Pose();
}
} // namespace Game
