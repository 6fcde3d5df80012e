/*
 * Holds small independent scene components: group switches, a widget pulse, a fading afterimage, a
 * drag-driven tilt, a shader overlay, a trembling gauge and an object that faces the camera. They
 * share no state with each other. The afterimage, the overlay and the gauge use their enabled flag
 * as the running state: the overlay and the gauge switch themselves off in Start, and the
 * afterimage and the gauge do so again in Update once their motion has died away. Trigger and
 * SetTarget wake those two. Start has to run first where it makes the material, pivot or rest
 * rotation that the later calls use.
 */
#include "Game/Objects/SmallEffects.h"

#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/MenuBehaviours.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::EffectSwitch, "", "EffectSwitch")
{
    t.Method<&EffectSwitch::SwitchOnA>("SwitchOnA");
    t.Method<&EffectSwitch::SwitchOnB>("SwitchOnB");
    t.Method<&EffectSwitch::SwitchOffA>("SwitchOffA");
    t.Method<&EffectSwitch::SwitchOffB>("SwitchOffB");
}
QV_DEFINE_TYPE(Game::WidgetPulse, "", "WidgetPulse")
{
    t.Method<&WidgetPulse::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetPulse::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetPulse::ResetAlpha>("ResetAlpha");
    t.Method<&WidgetPulse::SetEnabled>("SetEnabled");
}
QV_DEFINE_TYPE(Game::AfterimageEffect, "", "AfterimageEffect")
{
    t.Method<&AfterimageEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&AfterimageEffect::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&AfterimageEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
    t.Method<&AfterimageEffect::Trigger>("Trigger");
}
QV_DEFINE_TYPE(Game::DragTilt, "", "DragTilt")
{
    t.Method<&DragTilt::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DragTilt::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&DragTilt::OnDrag>("OnDrag");
    t.Method<&DragTilt::Stop>("Stop");
}
QV_DEFINE_TYPE(Game::ShaderOverlay, "", "ShaderOverlay")
{
    t.Method<&ShaderOverlay::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ShaderOverlay::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&ShaderOverlay::SetEnabled>("SetEnabled");
}
// Has no methods to register: it carries the enabled flag and the target from SaveState to
// LoadState.
QV_DEFINE_TYPE(Game::TremblingGaugeState, "", "TremblingGaugeState") {}
QV_DEFINE_TYPE(Game::TremblingGauge, "", "TremblingGauge")
{
    t.Method<&TremblingGauge::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TremblingGauge::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TremblingGauge::SetTarget>("SetTarget");
}
QV_DEFINE_TYPE(Game::LookAtCamera, "", "LookAtCamera")
{
    t.Method<&LookAtCamera::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

// Applies one on/off state to a whole group. The lists and their entries are used without a null
// check, so they must be filled in before a switch is called.
void EffectSwitch::Switch(const qv::Ref<VisibilityControllerList>& visibility, const qv::Ref<AnimationList>& animations,
                          const qv::Ref<ParticleSystemList>& particles, const qv::Ref<BehaviourList>& behaviours,
                          bool on)
{
    for (int32_t i = 0; i < particles->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::ParticleSystem> p = particles->get_Item(i);
        if (on)
            p->Play();
        else
            p->Stop();
    }
    for (int32_t i = 0; i < behaviours->get_Count(); ++i)
        behaviours->get_Item(i)->set_enabled(on);
    qv::Ref<TarvoEngine::Animation> own = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    for (int32_t i = 0; i < animations->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Animation> a = animations->get_Item(i);
        // The Animation on the switch's own object is left alone even when it is listed, so a
        // switch does not start or stop it.
        if (a == own)
            continue;
        if (on)
            a->Play();
        else
            a->Stop();
    }
    for (int32_t i = 0; i < visibility->get_Count(); ++i)
        visibility->get_Item(i)->SetVisible(on);
}

void EffectSwitch::SwitchOnB()
{
    // Of the four switches only this one makes a sound, and a missing clip just leaves it silent.
    if (!SoundB.IsNull())
        SoundPool::PlayClip(SoundB, nullptr, 1.0f);
    Switch(VisibilityB, AnimationsB, ParticlesB, BehavioursB, true);
}

void EffectSwitch::SwitchOnA()
{
    Switch(VisibilityA, AnimationsA, ParticlesA, BehavioursA, true);
}

void EffectSwitch::SwitchOffA()
{
    Switch(VisibilityA, AnimationsA, ParticlesA, BehavioursA, false);
}

void EffectSwitch::SwitchOffB()
{
    Switch(VisibilityB, AnimationsB, ParticlesB, BehavioursB, false);
    // Puts back the renderer's whole material array. With an empty array or no renderer the
    // materials stay as they are.
    if (!RestoreMaterials.IsNull() && RestoreMaterials->Length() > 0 && !RestoreRenderer.IsNull())
        RestoreRenderer->set_materials(RestoreMaterials);
}

void WidgetPulse::Awake()
{
    // Collected once, so widgets added below this object later do not pulse.
    Widgets = get_gameObject()->GetComponentsInChildren<Widget>();
}

void WidgetPulse::Update()
{
    Apply(GameUtil::TriangleWave(Period));
}

void WidgetPulse::Apply(float f)
{
    for (int32_t i = 0; i < Widgets->Length(); ++i)
    {
        qv::Ref<Widget> w = Widgets->Data()[i];
        TarvoEngine::Color c = w->get_Colour();
        // Only the alpha is replaced, and in each Update, so an alpha set elsewhere does not last.
        // A BaseAlpha of 0.8 at wave value 0.5 gives 0.4.
        c.a = BaseAlpha * f;
        w->SetColor(c);
    }
}

void AfterimageEffect::EnsureMaterial()
{
    // Makes the material once. Without a live shader it stays null, and OnRenderImage then passes
    // the picture through unchanged.
    if (!qv::IsLive(Shader.get()) || !Material.IsNull())
        return;
    Material = TarvoEngine::Material::Create(Shader);
    Material->set_hideFlags(TarvoEngine::HideFlags::DontSave);
}

void AfterimageEffect::Start()
{
    EnsureMaterial();
    // Takes the screen size as it is at Start. It has no depth buffer, as it only receives a copy
    // of the finished picture.
    Capture = TarvoEngine::RenderTexture::Create(TarvoEngine::Screen::get_width(), TarvoEngine::Screen::get_height(), 0,
                                                 TarvoEngine::RenderTextureFormat::ARGB32);
    Capture->Create();
}

void AfterimageEffect::Trigger()
{
    // A trigger during a running effect starts it over and replaces the captured picture.
    set_enabled(true);
    Elapsed = 0.0f;
    CaptureNext = true;
}

float AfterimageEffect::get_AmountA() const
{
    // Falls in a straight line from StartA to 0: a start of 0.8 over 2 s gives 0.6 after 0.5 s. A
    // duration of 0 or less gives 0 and avoids the division.
    return DurationA > 0.0f ? TarvoEngine::Mathf::Lerp(StartA, 0.0f, TarvoEngine::Mathf::Clamp01(Elapsed / DurationA))
                            : 0.0f;
}

float AfterimageEffect::get_AmountB() const
{
    // The same ramp as for A with its own start and duration, so the two amounts may end at
    // different times.
    return DurationB > 0.0f ? TarvoEngine::Mathf::Lerp(StartB, 0.0f, TarvoEngine::Mathf::Clamp01(Elapsed / DurationB))
                            : 0.0f;
}

void AfterimageEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                     qv::Ref<TarvoEngine::RenderTexture> destination)
{
    // The destination has to be written in this case too, or the camera's picture would be lost.
    if (!get_enabled() || !qv::IsLive(Material.get()))
    {
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    // Copied before the effect is drawn, so the capture holds the plain picture. Clearing the flag
    // freezes it for the frames that follow.
    if (CaptureNext)
    {
        TarvoEngine::Graphics::Blit(source, Capture);
        CaptureNext = false;
    }
    Material->SetFloat(L::AfterimageAProperty(), get_AmountA());
    Material->SetFloat(L::AfterimageBProperty(), get_AmountB());
    Material->SetTexture(L::AfterimageTextureProperty(), Capture);
    TarvoEngine::Graphics::Blit(source, destination, Material, 0);
}

void AfterimageEffect::Update()
{
    Elapsed += TarvoEngine::Time::get_deltaTime();
    // A duration <= 0 is over at once (never a wait on a NaN ratio).
    const bool pastA = !(DurationA > 0.0f) || Elapsed > DurationA;
    const bool pastB = !(DurationB > 0.0f) || Elapsed > DurationB;
    // The longer of the two durations decides when the effect ends.
    if (!pastA || !pastB)
        return;
    set_enabled(false);
    // The picture is not needed any more, because Trigger asks for a new one before the effect is
    // drawn again.
    if (qv::IsLive(Capture.get()))
        Capture->DiscardContents();
    // Infinity keeps both amounts at 0 and both durations past, so enabling the component without
    // Trigger shows no afterimage and the next Update turns it off again.
    Elapsed = std::numeric_limits<float>::infinity();
}

void DragTilt::Start()
{
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    // The pivot is a separate object that keeps the parent's starting pose. Clamp measures the
    // tilt against it while the parent itself turns. The object must have a parent.
    qv::Ref<TarvoEngine::GameObject> pivot = TarvoEngine::GameObject::Create(L::DragTiltPivotObject());
    Pivot = pivot->get_transform();
    Pivot->set_rotation(parent->get_rotation());
    Pivot->set_position(parent->get_position());
    DeviceSettings::Apply();
}

void DragTilt::OnDrag(TarvoEngine::Vector2 drag)
{
    if (qv::IsLive(BlockingFader.get()) && BlockingFader->get_InGroup())
        return;
    // The speeds are in degrees per second and are replaced by each drag, not added to. A
    // sensitivity of 0.5 and a drag.y of 0.1 give 38.4.
    PitchSpeed = Sensitivity * 768.0f * drag.y;
    YawSpeed = Sensitivity * 1024.0f * drag.x * TarvoEngine::Camera::get_main()->get_aspect();
}

// Limits the rotation to MaxAngle away from the pivot and returns true only when it had to change
// it. The axis of the tilt is kept and only its angle is cut.
bool DragTilt::Clamp(Quaternion& rotation)
{
    const Quaternion pivot = Pivot->get_rotation();
    float angle = 0.0f;
    Vector3 axis{};
    (Quaternion::Inverse(pivot) * rotation).ToAngleAxis(angle, axis);
    // Folds the angle into the range up to 180, so that 330 becomes -30; with a MaxAngle of 20 the
    // result is then -20 about the same axis.
    if (angle > 180.0f)
        angle -= 360.0f;
    // A MaxAngle of 0 or less means no limit.
    if (!(MaxAngle > 0.0f) || !(MaxAngle < std::fabs(angle)))
        return false;
    rotation = pivot * Quaternion::AngleAxis(angle < 0.0f ? -MaxAngle : MaxAngle, axis.get_normalized());
    return true;
}

void DragTilt::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    // Works out where this frame's yaw and pitch would take the parent, without moving it yet. The
    // order, yaw about world up and then pitch about the yawed right axis, matches the two turns
    // made below.
    const Quaternion r1 = Quaternion::AngleAxis(YawSpeed * dt, Vector3::get_up()) * parent->get_rotation();
    const Quaternion r2 = Quaternion::AngleAxis(PitchSpeed * dt, r1 * Vector3::get_right()) * r1;
    Quaternion clamped = r2;
    // At time scale 0 the correction is skipped, as it divides by dt.
    if (Clamp(clamped) && dt > 0.0f)
    {
        // The turn from the unlimited to the limited rotation is converted to degrees per second
        // and added to the speeds. The limit thus works through the speeds, which also carry it
        // into the next frames.
        const Quaternion c = Quaternion::Inverse(r2) * clamped;
        YawSpeed += MathUtil::TwistAngle(c, c * Vector3::get_up()) / dt;
        PitchSpeed += MathUtil::TwistAngle(c, c * Vector3::get_right()) / dt;
    }
    // Turning about the world's origin moves the parent as well as rotating it, unless it stands
    // at the origin.
    parent->RotateAround(Vector3::get_zero(), Vector3::get_up(), YawSpeed * dt);
    parent->RotateAround(Vector3::get_zero(), parent->get_right(), PitchSpeed * dt);
    // The speeds keep the share 1 - Damping per second whatever the frame rate: with a Damping of
    // 0.9, two frames of 0.5 s keep 0.316 each, together 0.1.
    const float keep = std::pow(1.0f - Damping, dt);
    YawSpeed *= keep;
    PitchSpeed *= keep;
}

void ShaderOverlay::Start()
{
    // OnGUI uses this material without a check, so it has to exist before the overlay is enabled.
    Material = TarvoEngine::Material::Create(Shader);
    set_enabled(false);
}

void ShaderOverlay::OnGUI()
{
    if (TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint)
        return;
    // The numbered properties take the fields in swapped pairs: 1 from ParamB, 2 from ParamA, and
    // so on. They are written at each repaint, so a changed field shows in the next one.
    Material->SetFloat(L::OverlayParam1Property(), ParamB);
    Material->SetFloat(L::OverlayParam2Property(), ParamA);
    Material->SetFloat(L::OverlayParam3Property(), ParamD);
    Material->SetFloat(L::OverlayParam4Property(), ParamC);
    Material->SetFloat(L::OverlayParam5Property(), ParamF);
    Material->SetFloat(L::OverlayParam6Property(), ParamE);
    Material->SetTexture(L::OverlayTextureProperty(), SecondTexture);
    TarvoEngine::Graphics::DrawTexture(TarvoEngine::Rect{0.0f, 0.0f, float(TarvoEngine::Screen::get_width()),
                                                         float(TarvoEngine::Screen::get_height())},
                                       MainTexture, Material);
}

void TremblingGauge::Start()
{
    // Every pose is built from this rotation, so it must be read before the gauge first moves.
    RestRotation = get_transform()->get_localRotation();
    set_enabled(false);
    // The glow is optional: without a renderer, or with a bad material index, the gauge still
    // moves.
    if (!qv::IsLive(GlowRenderer.get()))
        return;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = GlowRenderer->get_materials();
    const int32_t count = materials.IsNull() ? 0 : materials->Length();
    if (GlowMaterialIndex < 0 || GlowMaterialIndex >= count || !qv::IsLive(materials->Data()[GlowMaterialIndex].get()))
    {
        GameDebug::Warn(System::String::Concat(L::GaugeNoGlowMaterial(), get_gameObject()->get_name()),
                        get_gameObject());
        return;
    }
    glowMaterial = materials->Data()[GlowMaterialIndex];
    glowMaterial->SetFloat(L::GaugeGlowProperty(), 0.0f);
}

void TremblingGauge::SetTarget(float value)
{
    Target = value;
    // A target of 0 does not switch the gauge off, because Update still has to bring it back to
    // rest.
    if (value != 0.0f)
        set_enabled(true);
}

void TremblingGauge::Pose()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Starting from the rest rotation each time keeps errors from adding up. A Current of 0.5 with
    // an AngleScale of 90 turns it by 45 degrees.
    t->set_localRotation(RestRotation);
    t->Rotate(Axis, Current * AngleScale);
}

void TremblingGauge::Update()
{
    const float r = TarvoEngine::Random::Range(-1.0f, 1.0f);
    // The tremble grows with the target: 10 with a Jitter of 0.1 aims between 9 and 11, and 0
    // stays still.
    const float a = Target + Target * r * Jitter;
    const float gap = a - Current;
    // Moves by at most Speed x dt and never past the aim: from 2 towards 5 at speed 10, a frame of
    // 0.1 s gives 3.
    Current += std::min(Speed * TarvoEngine::Time::get_deltaTime(), std::fabs(gap)) * (gap < 0.0f ? -1.0f : 1.0f);
    // Near zero the gauge snaps to exactly 0 and stops updating; the Pose below still runs and
    // puts it at the rest rotation.
    if (Target < 0.01f && Current < 0.01f)
    {
        set_enabled(false);
        Target = 0.0f;
        Current = 0.0f;
    }
    Pose();
    // The glow takes the trembling aim itself, so Speed does not slow it as it does the movement.
    if (qv::IsLive(glowMaterial.get()))
        glowMaterial->SetFloat(L::GaugeGlowProperty(), a);
}

qv::Ref<SavedState> TremblingGauge::CreateState()
{
    return qv::New<TremblingGaugeState>();
}

void TremblingGauge::SaveState(qv::Ref<SavedState> record)
{
    // A record of another type is ignored. Current is not saved, as LoadState sets it from the
    // target.
    if (qv::Ref<TremblingGaugeState> s = qv::As<TremblingGaugeState>(record); !s.IsNull())
    {
        s->Enabled = get_enabled();
        s->Target = Target;
    }
}

void TremblingGauge::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<TremblingGaugeState> s = qv::As<TremblingGaugeState>(record);
    if (s.IsNull())
        return;
    float target = s->Target;
    // A NaN or infinite target would spread into Current and the rotation, so it is replaced by 0
    // and the gauge still loads.
    if (!std::isfinite(target))
    {
        GameDebug::Warn(System::String::Concat(L::GaugeBadRecord(), get_gameObject()->get_name()), get_gameObject());
        target = 0.0f;
    }
    set_enabled(s->Enabled);
    Target = Current = target;
    // Posed at once because a gauge loaded as disabled gets no Update to do it.
    Pose();
}

void LookAtCamera::LateUpdate()
{
    // Done in LateUpdate, after the frame's Update calls have moved the camera. The main camera is
    // looked up each time, so a change of camera is followed.
    get_transform()->LookAt(TarvoEngine::Camera::get_main()->get_transform());
}
} // namespace Game
