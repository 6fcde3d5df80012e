/*
 * Lets a touch turn a handle about its hinge and pull a drawer along its slide axis. Touch
 * callbacks only set the two velocities; Update applies them within the limits, solves or unsolves
 * by how far the drawer is open, and fades the loop sounds by speed. Once released, the handle is
 * drawn towards the anchor and both motions are damped. The component is disabled when idle, and a
 * touch or Close enables it again. Close drives the drawer shut under an input block, which is
 * released on arrival, on disable or on destroy.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemHingedDrawerHandleState, Game::PuzzleItemHingedDrawerHandle, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemHingedDrawerHandle, "", Game::Names::kPuzzleItemHingedDrawerHandleClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Hinged Drawer Handle");
    t.Method<&PuzzleItemHingedDrawerHandle::Start>("Start");
    t.Method<&PuzzleItemHingedDrawerHandle::Update>("Update");
    t.Method<&PuzzleItemHingedDrawerHandle::OnDisable>("OnDisable");
    t.Method<&PuzzleItemHingedDrawerHandle::OnDestroy>("OnDestroy");
    t.Method<&PuzzleItemHingedDrawerHandle::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemHingedDrawerHandle::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemHingedDrawerHandle::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemHingedDrawerHandle::SetDrawerUnlocked>("SetDrawerUnlocked");
    t.Method<&PuzzleItemHingedDrawerHandle::Close>("Close");
    t.Method<&PuzzleItemHingedDrawerHandle::add_Closed>("add_Closed");
    t.Method<&PuzzleItemHingedDrawerHandle::remove_Closed>("remove_Closed");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;

namespace
{

// Playback begins at volume 0 because Update sets the volume from the speed each frame; starting
// louder would be heard before anything moves.
void StartLoopSilent(const qv::Ref<TarvoEngine::AudioSource>& source)
{
    if (!qv::IsLive(source.get()))
        return;
    source->set_volume(0.0f);
    source->Play();
}

// (1 - damping)^dt with damping held to [0, 1]: a negative base has no real power.
float KeptAfterDamping(float damping, float dt)
{
    // The power makes damping independent of frame rate: at damping 0.75, one second keeps 0.25 of
    // the speed, and two half seconds keep 0.5 * 0.5, the same.
    return std::pow(1.0f - Mathf::Clamp01(damping), dt);
}
} // namespace

// Turning the handle about this axis leaves the axis itself unchanged, so it can be recomputed
// mid-turn.
Vector3 PuzzleItemHingedDrawerHandle::WorldHingeAxis()
{
    return get_transform()->get_rotation() * hingeAxis;
}

// Without a drawer or a parent for it, slideAxis is taken as a world direction as it stands.
Vector3 PuzzleItemHingedDrawerHandle::WorldSlideAxis()
{
    if (!qv::IsLive(drawer.get()) || !qv::IsLive(drawer->get_parent().get()))
        return slideAxis;
    return drawer->get_rotation() * slideAxis;
}

bool PuzzleItemHingedDrawerHandle::IsHeld()
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

// Keeps handleAngle in step with the transform. The limits read only handleAngle, so a turn made
// without this method would shift them.
void PuzzleItemHingedDrawerHandle::TurnHandle(float degrees)
{
    get_transform()->Rotate(WorldHingeAxis(), degrees, TarvoEngine::Space::World);
    handleAngle += degrees;
}

void PuzzleItemHingedDrawerHandle::MoveDrawer(float amount)
{
    if (qv::IsLive(drawer.get()))
        drawer->set_position(drawer->get_position() + WorldSlideAxis() * amount);
    drawerOpen += amount;
}

void PuzzleItemHingedDrawerHandle::Close()
{
    // A repeated call while already closing must not take the input block again.
    if (!closing)
        GameController::HoldInputBlock(blocking, true);
    closing = true;
    // Update does the closing, and the component may be asleep.
    set_enabled(true);
    StartLoopSilent(drawerAudio);
}

void PuzzleItemHingedDrawerHandle::Start()
{
    PuzzleItem::Start();
    // A missing part is reported but does not stop the set-up; the code that uses drawer or anchor
    // checks for it again.
    for (const auto& [name, present] :
         {std::pair{"drawer", qv::IsLive(drawer.get())}, std::pair{"anchor", qv::IsLive(anchor.get())}})
        if (!present)
            GameDebug::AssertAndWarnWithContext(
                System::String::Concat(
                    System::String::FromUtf8(std::string(Names::kDrawerMissing) + name + Names::kMissingOn),
                    get_gameObject()->get_name()),
                get_gameObject());
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    set_enabled(false);
    if (qv::IsLive(drawer.get()))
        drawerStart = drawer->get_localPosition();
    handleAudio = SoundPool::AddLoopSource(get_gameObject(), handleSound);
    drawerAudio = SoundPool::AddLoopSource(get_gameObject(), drawerSound);
}

// Looks one step ahead and, where that would pass a limit, moves the part exactly onto it. The
// handle's range is minHandleAngle to 0, the drawer's 0 to maxOpen. Handle at -2 degrees, 100
// degrees a second, dt 0.05: the prediction is 3, the correction -3, and the turn -3 + 5 = 2 ends
// at 0.
void PuzzleItemHingedDrawerHandle::ApplyLimits(float dt)
{
    const float t = handleAngle + handleVelocity * dt;
    const float handleCorrection = t > 0.0f ? -t : (t < minHandleAngle ? minHandleAngle - t : 0.0f);
    if (handleCorrection != 0.0f)
    {
        TurnHandle(handleCorrection + handleVelocity * dt);
        // Only a released handle that hits fast enough bounces; a held one would otherwise kick
        // against the finger.
        handleVelocity = !IsHeld() && std::fabs(handleVelocity) > bounceSpeed ? -handleVelocity * bounceFactor : 0.0f;
    }
    const float d = drawerOpen + drawerVelocity * dt;
    float drawerCorrection = 0.0f;
    if (d < 0.0f)
    {
        drawerCorrection = -d;
        if (closing)
        {
            // Cleared before Closed is raised, so a listener that calls Close again starts a new
            // close with its own block.
            closing = false;
            GameController::HoldInputBlock(blocking, false);
            RaiseEvent(Closed, this);
        }
    }
    else if (d > maxOpen)
        drawerCorrection = -(d - maxOpen);
    if (drawerCorrection != 0.0f)
    {
        MoveDrawer(drawerCorrection + drawerVelocity * dt);
        drawerVelocity = 0.0f;
    }
}

// Acts like a spring: the pull grows with the horizontal distance between handle and anchor, and
// its sign depends on which side of the hinge axis the anchor lies.
void PuzzleItemHingedDrawerHandle::PullTowardsAnchor(float dt)
{
    if (!qv::IsLive(anchor.get()))
        return;
    Vector3 lever = get_transform()->get_position() - anchor->get_transform()->get_position();
    lever.y = 0.0f;
    float m = lever.get_magnitude();
    if (Vector3::Dot(Vector3::Cross(lever, WorldHingeAxis()), Vector3::get_up()) > 0.0f)
        m = -m;
    handleVelocity += dt * m * kAnchorPull;
}

void PuzzleItemHingedDrawerHandle::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    handleVelocity = Mathf::Clamp(handleVelocity, -maxHandleSpeed, maxHandleSpeed);
    if (closing)
        drawerVelocity = Mathf::Max(drawerVelocity - closeAcceleration * dt, -closeMaxSpeed);
    // Must come before the two moves, since it predicts them from the same velocities and dt.
    ApplyLimits(dt);
    TurnHandle(handleVelocity * dt);
    MoveDrawer(drawerVelocity * dt);
    // The direction matters: the drawer solves at or beyond solveOpen when still or opening, and
    // unsolves only while sliding in, unless keepSolved is set.
    if (drawerVelocity >= 0.0f && drawerOpen >= solveOpen)
        Solve();
    else if (drawerVelocity < 0.0f && drawerOpen < solveOpen && !keepSolved)
        Unsolve();
    const bool held = IsHeld();
    if (!held)
    {
        PullTowardsAnchor(dt);
        // The anchor's pull has just changed handleVelocity, so the limits are checked again.
        ApplyLimits(dt);
        handleVelocity *= KeptAfterDamping(handleDamping, dt);
        drawerVelocity *= KeptAfterDamping(drawerDamping, dt);
    }
    if (qv::IsLive(handleAudio.get()))
        handleAudio->set_volume(
            Mathf::Clamp01(handleFullVolumeSpeed > 0.0f ? std::fabs(handleVelocity) / handleFullVolumeSpeed : 1.0f));
    if (qv::IsLive(drawerAudio.get()))
        drawerAudio->set_volume(
            Mathf::Clamp01(drawerFullVolumeSpeed > 0.0f ? std::fabs(drawerVelocity) / drawerFullVolumeSpeed : 1.0f));
    // Closing is excluded because going to sleep would run OnDisable and drop the input block with
    // the drawer still on its way.
    if (std::fabs(handleVelocity) < 1.0f && std::fabs(drawerVelocity) < 1.0f && !held && !closing)
    {
        idleTime += dt;
        if (idleTime > kIdleSeconds)
        {
            set_enabled(false);
            for (const qv::Ref<TarvoEngine::AudioSource>& source : {handleAudio, drawerAudio})
                if (qv::IsLive(source.get()))
                    source->Stop();
        }
    }
    else
        idleTime = 0.0f;
}

// A disabled handle no longer updates and so could not finish a close, which would leave input
// blocked.
void PuzzleItemHingedDrawerHandle::OnDisable()
{
    GameController::HoldInputBlock(blocking, false);
}

void PuzzleItemHingedDrawerHandle::OnDestroy()
{
    GameController::HoldInputBlock(blocking, false);
}

void PuzzleItemHingedDrawerHandle::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // A drawer that is closing can't be grabbed; the touch is handed back at once.
    if (closing)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    set_enabled(true);
    idleTime = 0.0f;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    const Vector3 handle = self->get_position();
    const Vector3 axis = WorldHingeAxis();
    pivot = handle;
    dragPlane = TarvoEngine::Plane::Make(axis, handle);
    TarvoEngine::RaycastHit hit{};
    if (TouchHitsCollider(touch, get_gameObject()->GetComponent<TarvoEngine::Collider>(), hit))
    {
        const Vector3 h = hit.get_point();
        // The pivot slides along the hinge line to the height of the touched point. With the
        // handle at the origin, the axis straight up and a hit at (0.3, 0.2, 0), it becomes (0,
        // 0.2, 0), and the drag plane passes through both points.
        pivot = handle + axis * Vector3::Dot(axis, h - handle);
        dragPlane = TarvoEngine::Plane::Make(axis, pivot);
        // Stored in the handle's own space so that it turns with the handle.
        grabPoint = self->InverseTransformPoint(h);
    }
    else
        grabPoint = self->InverseTransformPoint(handle);
    StartLoopSilent(handleAudio);
    if (drawerUnlocked)
        StartLoopSilent(drawerAudio);
}

// Sets the velocities that would bring the grabbed point under the finger in one frame: first the
// turn about the hinge, then whatever offset is left along the slide axis.
void PuzzleItemHingedDrawerHandle::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    TarvoEngine::Ray ray{};
    if (dt <= 0.0f || !MainCameraRay(touch, ray))
        return; // no time: the velocities stay as they are
    float enter = 0.0f;
    if (!dragPlane.Raycast(ray, enter))
    {
        handleVelocity = 0.0f;
        return;
    }
    const Vector3 p = ray.GetPoint(enter);
    const Vector3 axis = WorldHingeAxis();
    const Vector3 a = Vector3::Normalize(p - pivot);
    Vector3 g = get_transform()->TransformPoint(grabPoint);
    // Drops the grabbed point onto the drag plane, so that it and the finger are compared in the
    // same plane.
    g = g - axis * dragPlane.GetDistanceToPoint(g);
    const float r = (g - pivot).get_magnitude();
    Vector3 b{0, 0, 0};
    if (r > 1e-6f)
    {
        b = (g - pivot) / r;
        // The clamp keeps rounding above 1 from making acos return NaN, and caps the angle at 90
        // degrees. A 10 degree gap at dt 0.02 asks for 500 degrees a second, which Update then
        // limits to maxHandleSpeed.
        const float angle = std::acos(Mathf::Clamp01(Vector3::Dot(a, b))) * Mathf::Rad2Deg;
        handleVelocity = (Vector3::Dot(axis, Vector3::Cross(a, b)) > 0.0f ? -angle : angle) / dt;
    }
    else
        handleVelocity = 0.0f; // grabbed on the hinge line: nothing to turn by
    // A locked drawer stays put while the handle still turns. Unlocked, a finger 0.01 units ahead
    // at dt 0.02 gives 0.5 units a second.
    drawerVelocity = drawerUnlocked ? Vector3::Dot(p - (pivot + b * r), WorldSlideAxis()) / dt : 0.0f;
}

// The locked message appears on letting go, not on grabbing; an empty one shows nothing.
void PuzzleItemHingedDrawerHandle::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (drawerUnlocked || System::String::IsNullOrEmpty(lockedMessage))
        return;
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->ShowMessage(lockedMessage, nullptr, 0, 0.0f);
}

qv::Ref<SavedState> PuzzleItemHingedDrawerHandle::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemHingedDrawerHandle::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->drawerOpen = drawerOpen;
        s->drawerUnlocked = drawerUnlocked;
    }
}

void PuzzleItemHingedDrawerHandle::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    drawerUnlocked = s->drawerUnlocked;
    // A NaN or infinite opening would ruin the drawer's position, so the current opening is kept
    // and a warning given.
    if (std::isfinite(s->drawerOpen))
        drawerOpen = s->drawerOpen;
    else
        GameDebug::AssertAndWarn(Names::kDrawerBadOpening, get_gameObject());
    if (qv::IsLive(drawer.get()))
    {
        // Going back to the closed position first makes the opening absolute: a drawer open by 0.3
        // that loads 0.5 ends at 0.5, not 0.8. It relies on drawerStart, recorded in Start.
        drawer->set_localPosition(drawerStart);
        drawer->set_position(drawer->get_position() + WorldSlideAxis() * drawerOpen);
    }
}
} // namespace Game
