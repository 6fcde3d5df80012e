/*
 * Lets the player turn a mirror from a view that looks along the reflected beam, and solves the
 * puzzle on leaving that view if the beam rests on the current target. A focus change starts a
 * fade; at black, OnFadedOut enters or leaves the view, and the fade back returns input to the
 * player. The component is enabled only inside the view, so Update turns the mirror and recasts
 * the beam only there. Other callers that need a fresh beam run UpdateBeam themselves. onTarget
 * carries the latest cast to the overlay, the save record and LeaveView.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemLaserMirrorState, Game::PuzzleItemLaserMirror, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemLaserMirror, "", Game::Names::kPuzzleItemLaserMirrorClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Laser Mirror");
    t.Method<&PuzzleItemLaserMirror::Start>("Start");
    t.Method<&PuzzleItemLaserMirror::Update>("Update");
    t.Method<&PuzzleItemLaserMirror::OnDestroy>("OnDestroy");
    t.Method<&PuzzleItemLaserMirror::OnGUI>("OnGUI");
    t.Method<&PuzzleItemLaserMirror::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLaserMirror::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLaserMirror::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLaserMirror::TurnOnLaser>("TurnOnLaser");
    t.Method<&PuzzleItemLaserMirror::SetTarget>("SetTarget");
    t.Method<&PuzzleItemLaserMirror::GetTargetIndex>("GetTargetIndex");
    t.Method<&PuzzleItemLaserMirror::OnFadedOut>("OnFadedOut", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLaserMirror::OnFadedIn>("OnFadedIn", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemLaserMirror::OnFadeDropped>("OnFadeDropped", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// The parts are optional to the code that follows: each use checks for a live object, so a missing
// one is reported and its feature skipped.
void ReportMirrorPart(PuzzleItemLaserMirror& mirror, const char* field)
{
    qv::Ref<TarvoEngine::GameObject> go = mirror.get_gameObject();
    GameDebug::AssertAndWarnWithContext(
        System::String::Concat(System::String::FromUtf8(std::string(Names::kMirrorMissing) + field + Names::kMissingOn),
                               go->get_name()),
        go);
}

bool SameVector(Vector3 a, Vector3 b)
{
    // Exact on purpose: a tolerance would drop very small turns. A NaN never equals itself, so
    // such a value is written again each time.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Equal components (the rotations' == is a tolerance).
bool SameRotation(TarvoEngine::Quaternion a, TarvoEngine::Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Only asks for the zoom out. The view itself is taken down later, when the focus change has faded
// to black and LeaveView runs.
void BackToParentFace()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->ZoomOut();
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->SetBackOverride(nullptr);
}

// Switches the active camera controller, not the camera, and does nothing when either the game
// controller or its camera controller is absent.
void SetCameraInput(bool on)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<CameraController> camera =
        qv::IsLive(controller.get()) ? controller->get_ActiveCameraController() : nullptr;
    if (qv::IsLive(camera.get()))
        camera->set_enabled(on);
}
} // namespace

void PuzzleItemLaserMirror::Start()
{
    PuzzleItem::Start();
    // Both home rotations are read before any swipe can act, since LeaveView puts them back when
    // the laser is off.
    homeRotation = get_transform()->get_localRotation();
    if (qv::IsLive(pivot.get()))
        pivotHomeRotation = pivot->get_localRotation();
    if (!moveSound.IsNull())
    {
        moveAudio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        moveAudio->set_clip(moveSound);
        moveAudio->set_loop(true);
        moveAudio->set_playOnAwake(false);
    }
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    const struct
    {
        const char* name;
        bool present;
    } required[] = {
        {"TouchReceiver", qv::IsLive(touchReceiver.get())},
        {"mirrorPoint, normalPoint or laserSource",
         qv::IsLive(mirrorPoint.get()) && qv::IsLive(normalPoint.get()) && qv::IsLive(laserSource.get())},
        {"beam", qv::IsLive(beam.get())},
        {"viewCamera", qv::IsLive(viewCamera.get())},
    };
    for (const auto& r : required)
        if (!r.present)
            ReportMirrorPart(*this, r.name);
    const int32_t layer = TarvoEngine::LayerMask::NameToLayer(System::String::FromUtf8(Names::kLaserTargetLayer));
    // Layer 10 gives 1 << 10 = 1024. The shift is unsigned so that layer 31 is valid too. An
    // unknown layer leaves the mask at 0, and UpdateBeam then skips the cast.
    targetMask = layer >= 0 && layer < 32 ? int32_t(1u << layer) : 0;
    // Must come before ShowBeam, which works through this renderer and does nothing without it.
    if (qv::IsLive(beam.get()))
        beamRenderer = beam->get_gameObject()->GetComponentInChildren<TarvoEngine::Renderer>();
    ShowBeam(false);
    // Stays off until EnterView, so no beam is cast for a mirror nobody is looking through.
    set_enabled(false);
}

void PuzzleItemLaserMirror::ShowBeam(bool shown)
{
    if (qv::IsLive(beamRenderer.get()))
        beamRenderer->set_enabled(shown);
}

// Gives null for a missing list, an index out of range or a dead entry, so callers need a single
// check.
qv::Ref<TarvoEngine::Transform> PuzzleItemLaserMirror::CurrentTarget()
{
    if (targets.IsNull() || targetIndex < 0 || targetIndex >= targets->Length())
        return nullptr;
    const qv::Ref<TarvoEngine::Transform>& t = targets->Data()[targetIndex];
    return qv::IsLive(t.get()) ? t : nullptr;
}

void PuzzleItemLaserMirror::Update()
{
    // Movement first, so the beam is cast from the pose the mirror has this frame.
    UpdateMovement(TarvoEngine::Time::get_deltaTime());
    UpdateBeam();
}

void PuzzleItemLaserMirror::UpdateMovement(float dt)
{
    // Horizontal swipes turn the pivot and vertical ones the mirror itself, each about its own
    // local axis. A locked axis, or a missing pivot, leaves its angle untouched because Limited
    // would otherwise count a turn that never happened.
    velocity = AimedTurn::Capped(velocity, maxSpeed);
    if (!lockPivot)
    {
        if (qv::IsLive(pivot.get()))
            pivot->Rotate(pivotAxis, AimedTurn::Limited(angles.x, -velocity.x * dt, pivotLimit),
                          TarvoEngine::Space::Self);
        else if (!pivotReported)
        {
            pivotReported = true;
            GameDebug::Warn(
                System::String::Concat(
                    System::String::FromUtf8(std::string(Names::kPuzzleItemLaserMirrorClass) + Names::kTurnerNoPivot),
                    get_gameObject()->get_name()),
                get_gameObject());
        }
    }
    if (!lockSelf)
        get_transform()->Rotate(selfAxis, AimedTurn::Limited(angles.y, -velocity.y * dt, selfLimit),
                                TarvoEngine::Space::Self);
    // Damped after the step, so a fresh swipe acts at its full capped speed for one frame.
    velocity = velocity * AimedTurn::Kept(damping, dt);
    if (qv::IsLive(moveAudio.get()))
        moveAudio->set_volume(Mathf::Clamp01(velocity.get_magnitude() / moveFullVolumeSpeed));
}

void PuzzleItemLaserMirror::UpdateBeam()
{
    if (!qv::IsLive(mirrorPoint.get()) || !qv::IsLive(laserSource.get()) || !qv::IsLive(normalPoint.get()))
        return; // reported at Start
    // The three points in one engine call (the arrays made once, the references set every time:
    // the fields may change).
    if (m_BeamPoints.IsNull())
    {
        m_BeamPoints = qv::Array<qv::Ref<TarvoEngine::Transform>>::New(3);
        m_BeamPointsAt = qv::Array<Vector3>::New(3);
    }
    m_BeamPoints->Data()[0] = mirrorPoint;
    m_BeamPoints->Data()[1] = laserSource;
    m_BeamPoints->Data()[2] = normalPoint;
    TarvoEngine::Transform::GetPositions(m_BeamPoints, m_BeamPointsAt);
    const Vector3 from = m_BeamPointsAt->Data()[0];
    // Runs from the source to the mirror point, the direction in which the light travels.
    const Vector3 incoming = Vector3::Normalize(from - m_BeamPointsAt->Data()[1]);
    const Vector3 normal = Vector3::Normalize(m_BeamPointsAt->Data()[2] - from);
    // Mirror reflection; it needs a unit normal. Incoming (0.6, -0.8, 0) on normal (0, 1, 0) has
    // dot -0.8, so 1.6 times the normal is added and out is (0.6, 0.8, 0).
    const Vector3 out = incoming - normal * (2.0f * Vector3::Dot(incoming, normal));
    const bool hasBeam = qv::IsLive(beam.get());
    // The beam's position stays as read unless the view turned (it may carry the beam).
    Vector3 beamAt{};
    if (hasBeam)
    {
        TarvoEngine::Quaternion beamRotation{};
        beam->GetPositionAndRotation(beamAt, beamRotation);
        LayBeamAlong(out, beamRotation);
    }
    if (qv::IsLive(viewCamera.get()) && TurnViewAlong(out) && hasBeam)
        beamAt = beam->get_position();
    bool hitTarget = false;
    TarvoEngine::RaycastHit hit{};
    // The mask limits the cast to the target layer, so objects on other layers neither stop nor
    // shorten the beam. With no hit the beam keeps its last length and onTarget becomes false.
    if (targetMask != 0 && TarvoEngine::Physics::Linecast(from, from + out * kBeamReach, hit, targetMask))
    {
        // The beam's x scale is half the distance it covers: a hit 6 away gives 3.
        float half = hit.get_distance() * 0.5f;
        qv::Ref<TarvoEngine::Transform> target = CurrentTarget();
        qv::Ref<TarvoEngine::Collider> collider = hit.get_collider();
        // A collider of any other target still sets the length but does not count as a hit. The
        // comparison is with the collider's own transform, so a collider on a child of the target
        // does not match.
        if (!target.IsNull() && qv::IsLive(collider.get()) && OwnerOf(collider).get() == target.get())
        {
            // onTarget still holds the previous cast here. From the second hit in a row the length
            // is measured to the target's position instead of the collider's surface: a target 8
            // from the beam gives 4.
            if (onTarget && hasBeam)
                half = (target->get_position() - beamAt).get_magnitude() * 0.5f;
            // An unlit laser can be aimed but never counts as on target.
            hitTarget = laserOn;
        }
        if (hasBeam)
            SetBeamLength(half);
    }
    // Written last because the length above depends on the old value.
    onTarget = hitTarget;
}

// The beam and the view are written only when their values change: the beam is cast every frame
// in the view, mostly with the mirror at rest. A value written by anyone else reads back different
// and is written again.
void PuzzleItemLaserMirror::LayBeamAlong(Vector3 out, TarvoEngine::Quaternion rotation)
{
    if (m_BeamLaid && SameVector(out, m_BeamOut) && SameRotation(rotation, m_BeamRotation))
        return;
    // The beam's right axis is laid along the ray, which is why its x scale is its length.
    beam->set_right(out);
    m_BeamLaid = true;
    m_BeamOut = out;
    // Read back after the write, so the next comparison is with what the engine really holds and
    // not with a computed value.
    m_BeamRotation = beam->get_rotation();
}

// A component's transform is its game object's for the component's whole life, so each is asked
// once per component met (the references held keep another object from taking its place).
qv::Ref<TarvoEngine::Transform> PuzzleItemLaserMirror::OwnerOf(qv::Ref<TarvoEngine::Collider> collider)
{
    if (collider.get() != m_HitCollider.get())
    {
        m_HitCollider = collider;
        m_HitTransform = collider->get_transform();
    }
    return m_HitTransform;
}

// Returns true only when it wrote the rotation, which tells UpdateBeam to read the beam's position
// again.
bool PuzzleItemLaserMirror::TurnViewAlong(Vector3 out)
{
    // The transform is fetched again only when another camera has been assigned.
    if (viewCamera.get() != m_ViewOf.get())
    {
        m_ViewOf = viewCamera;
        m_ViewTransform = viewCamera->get_transform();
    }
    const qv::Ref<TarvoEngine::Transform>& view = m_ViewTransform;
    Vector3 at{};
    TarvoEngine::Quaternion rotation{};
    view->GetPositionAndRotation(at, rotation);
    // The position is compared as well as the direction, so a camera that was moved is aimed again
    // even if the ray stayed the same.
    if (m_ViewTurned && SameVector(out, m_ViewOut) && SameVector(at, m_ViewPosition) &&
        SameRotation(rotation, m_ViewRotation))
        return false;
    // The up direction is minus y, so the picture is rolled half a turn compared with the usual
    // plus y.
    view->LookAt(at + out, Vector3{0, -1, 0});
    m_ViewTurned = true;
    m_ViewOut = out;
    m_ViewPosition = at;
    m_ViewRotation = view->get_rotation();
    return true;
}

void PuzzleItemLaserMirror::SetBeamLength(float half)
{
    Vector3 scale = beam->get_localScale();
    // Skips the write when the length is unchanged, as it is with the mirror at rest.
    if (scale.x == half)
        return;
    scale.x = half;
    beam->set_localScale(scale);
}

// Points the beam straight at the target's position, tidying the small error left by the player's
// aim. This alters the rotation, so the next LayBeamAlong sees a difference and lays the true
// reflection again.
void PuzzleItemLaserMirror::LayBeamOnTarget()
{
    qv::Ref<TarvoEngine::Transform> target = CurrentTarget();
    if (qv::IsLive(beam.get()) && !target.IsNull())
        beam->set_right(Vector3::Normalize(target->get_position() - beam->get_position()));
}

void PuzzleItemLaserMirror::TurnOnLaser()
{
    // Set before UpdateBeam, which counts a hit only while the laser is on. The direct call is
    // needed because Update does not run outside the view.
    laserOn = true;
    ShowBeam(true);
    UpdateBeam();
}

int32_t PuzzleItemLaserMirror::ClampedTarget(int32_t index)
{
    const int32_t count = targets.IsNull() ? 0 : targets->Length();
    if (index >= 0 && index < count)
        return index;
    GameDebug::AssertAndWarn(Names::kMirrorBadTarget, get_gameObject());
    // With two targets, 5 becomes 1 and -3 becomes 0. With none the result is 0, which
    // CurrentTarget turns into null.
    return count == 0 || index < 0 ? 0 : count - 1;
}

void PuzzleItemLaserMirror::SetTarget(int32_t index)
{
    targetIndex = ClampedTarget(index);
    // Cleared so that a hit on the old target cannot solve the puzzle for the new one; the next
    // UpdateBeam decides afresh.
    onTarget = false;
    Unsolve();
}

void PuzzleItemLaserMirror::OnTouchAdded(qv::Ref<TouchInfo>)
{
    if (!qv::IsLive(moveAudio.get()))
        return;
    moveAudio->set_volume(0.0f);
    moveAudio->Play();
}

void PuzzleItemLaserMirror::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    velocity = AimedTurn::SwipeVelocity(touch, dragGain);
}

void PuzzleItemLaserMirror::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    // The mirror stops where the finger leaves it, with no coasting, which allows a fine aim.
    velocity = Vector2{0, 0};
}

void PuzzleItemLaserMirror::OnFaceFocusChanged(bool nowFocused)
{
    // Losing a focus that was never held would otherwise fade the screen for nothing.
    if (!nowFocused && !focused)
        return;
    focused = nowFocused;
    ScreenFader::EnsureInstance();
    // The fade first: a fade it replaces gives its block back before this one is taken.
    ScreenFader::get_Instance()->FadeTo(
        qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemLaserMirror::OnFadedOut>(this), false,
        TarvoEngine::Color::get_black(), kFadeSeconds,
        qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemLaserMirror::OnFadeDropped>(this));
    GameController::HoldInputBlock(blocking, true);
    // Remembers the direction of the change until the screen is black, when OnFadedOut reads it.
    viewing = nowFocused;
    velocity = Vector2{0, 0};
}

void PuzzleItemLaserMirror::EnterView()
{
    if (qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main(); qv::IsLive(main.get()))
    {
        // Saved for LeaveView. A mask of 0 makes the main camera draw nothing while the view
        // camera takes over.
        savedCullingMask = main->get_cullingMask();
        main->set_cullingMask(0);
    }
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->TurnOff();
    SetCameraInput(false);
    if (qv::IsLive(viewCamera.get()))
        viewCamera->set_enabled(true);
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
    {
        hud->ShowGogglesButton(false);
        // The back button is the view's only way out for a finger.
        hud->SetBackButtonVisible(true);
        // Routes the back button to the zoom out; the resulting focus loss starts the fade that
        // ends in LeaveView.
        hud->SetBackOverride(qv::MakeDelegateFromLambda<HUD::Callback>([] { BackToParentFace(); }));
    }
    if (qv::IsLive(viewEffect.get()))
        viewEffect->set_enabled(true);
    // Hidden even when the laser is on, as the view looks along the beam itself.
    ShowBeam(false);
    set_enabled(true);
    // Run at once, so the view camera already points along the ray when the fade clears, without
    // waiting for the first Update.
    UpdateBeam();
}

void PuzzleItemLaserMirror::LeaveView()
{
    // Without a lit laser the aim is not kept. The rotations go home together with angles, or the
    // limits would be counted from a pose the mirror no longer has.
    if (!laserOn)
    {
        get_transform()->set_localRotation(homeRotation);
        if (qv::IsLive(pivot.get()))
            pivot->set_localRotation(pivotHomeRotation);
        angles = Vector2{0, 0};
        velocity = Vector2{0, 0};
    }
    if (qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main(); qv::IsLive(main.get()))
        main->set_cullingMask(savedCullingMask);
    SetCameraInput(true);
    if (qv::IsLive(viewCamera.get()))
        viewCamera->set_enabled(false);
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
    {
        hud->ShowGogglesButton(true);
        hud->SetBackButtonVisible(false);
        hud->SetBackOverride(nullptr);
    }
    if (qv::IsLive(viewEffect.get()))
        viewEffect->set_enabled(false);
    // Outside the view the beam shows exactly when the laser is on.
    ShowBeam(laserOn);
    set_enabled(false);
    // With the component off no later Update would lower the volume, so the loop is stopped here.
    if (qv::IsLive(moveAudio.get()))
        moveAudio->Stop();
    velocity = Vector2{0, 0};
    // Holds the result of the last cast. Solving waits until now, so the player can sweep across
    // the target without ending the puzzle.
    if (onTarget)
    {
        Solve();
        LayBeamOnTarget();
    }
}

void PuzzleItemLaserMirror::OnFadedOut()
{
    // The switch of cameras, HUD and effect happens behind a black screen.
    if (viewing)
        EnterView();
    else
        LeaveView();
    ScreenFader::EnsureInstance();
    ScreenFader::get_Instance()->FadeClear(
        qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemLaserMirror::OnFadedIn>(this), false, kFadeSeconds,
        qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemLaserMirror::OnFadeDropped>(this));
}

void PuzzleItemLaserMirror::OnFadedIn()
{
    GameController::HoldInputBlock(blocking, false);
}

// Handed to both fades, so the input block taken in OnFaceFocusChanged is given back even if the
// fade does not finish.
void PuzzleItemLaserMirror::OnFadeDropped()
{
    GameController::HoldInputBlock(blocking, false);
}

void PuzzleItemLaserMirror::OnDestroy()
{
    // The component may go away in the middle of a fade, and its input block must not outlive it.
    GameController::HoldInputBlock(blocking, false);
}

void PuzzleItemLaserMirror::OnGUI()
{
    // overlayReference only decides whether a sight is drawn; the texture comes from onTarget.
    if (!laserOn || !qv::IsLive(overlayReference.get()))
        return;
    qv::Ref<TarvoEngine::Texture> sight = onTarget ? onTargetOverlay : offTargetOverlay;
    if (!qv::IsLive(sight.get()))
        return;
    const float width = float(TarvoEngine::Screen::get_width());
    const float height = float(TarvoEngine::Screen::get_height());
    const float side = kSightSize * width;
    // The side depends on the width alone, so the sight stays square. On a 1920 by 1080 screen a
    // side of 480 is placed at (720, 300).
    TarvoEngine::GUI::DrawTexture(TarvoEngine::Rect{(width - side) * 0.5f, (height - side) * 0.5f, side, side}, sight,
                                  TarvoEngine::ScaleMode::StretchToFill, true, 0.0f);
}

qv::Ref<SavedState> PuzzleItemLaserMirror::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemLaserMirror::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->homeRotation = homeRotation;
        s->localRotation = get_transform()->get_localRotation();
        // With no live pivot the home value is stored, so the record holds a usable rotation.
        s->pivotLocalRotation = qv::IsLive(pivot.get()) ? pivot->get_localRotation() : pivotHomeRotation;
        s->angles = angles;
        s->laserOn = laserOn;
        s->targetIndex = targetIndex;
        s->onTarget = onTarget;
    }
}

void PuzzleItemLaserMirror::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    homeRotation = s->homeRotation;
    get_transform()->set_localRotation(s->localRotation);
    if (qv::IsLive(pivot.get()))
        pivot->set_localRotation(s->pivotLocalRotation);
    // Restored together with the rotations it describes.
    angles = s->angles;
    laserOn = s->laserOn;
    // Set before LayBeamOnTarget below, which looks up the target through this index.
    targetIndex = ClampedTarget(s->targetIndex);
    onTarget = s->onTarget;
    velocity = Vector2{0, 0};
    ShowBeam(laserOn);
    // Outside the view no Update lays the beam, so a mirror saved on target has its beam pointed
    // here.
    if (onTarget)
        LayBeamOnTarget();
}
} // namespace Game
