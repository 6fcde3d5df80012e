/*
 * Links three inputs to the main camera's culling mask: direct calls, the goggles' frames-finished
 * event and the animation switch. StartSwitchIn and StartSwitchOut ask the goggles for frames and
 * leave State waiting; OnSequenceFinished later reads State to pick the mask, while the Now
 * methods skip that wait. Each route ends in SetMask and then PlaySwitchSound. Start has to run
 * first to subscribe and find the Animation, and SetArmed(true) has to precede a switch, since it
 * refreshes the SavedMask that leaving restores.
 */
#include "Game/Scripts/Scene/GogglesViewSwitch.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

// Animation events reach their methods by these strings, so renaming a C++ method must leave its
// string as it is.
QV_DEFINE_TYPE(Game::GogglesViewSwitch, "", "GogglesViewSwitch")
{
    t.Method<&GogglesViewSwitch::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GogglesViewSwitch::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GogglesViewSwitch::SetArmed>("SetArmed");
    t.Method<&GogglesViewSwitch::PlayAnimation>("PlayAnimation");
    t.Method<&GogglesViewSwitch::StartSwitchIn>("StartSwitchIn");
    t.Method<&GogglesViewSwitch::StartSwitchOut>("StartSwitchOut");
    t.Method<&GogglesViewSwitch::SwitchInNow>("SwitchInNow");
    t.Method<&GogglesViewSwitch::SwitchOutNow>("SwitchOutNow");
    t.Method<&GogglesViewSwitch::HideControlled>("HideControlled");
    t.Method<&GogglesViewSwitch::ShowControlled>("ShowControlled");
    t.Method<&GogglesViewSwitch::OnSequenceFinished>("OnSequenceFinished", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Bad scene data: asserted with the object as context and warned about (the assertion is silent on
// the player's platform).
void AssertViewSwitchData(bool ok, const char16_t* what, const qv::Ref<TarvoEngine::GameObject>& go)
{
    if (ok)
        return;
    // The text is built after the early return, so a passing check makes no strings.
    qv::Ref<System::String> text =
        System::String::Concat(System::String::FromUtf16(std::u16string_view(what)), go->get_name());
    GameDebug::AssertAndWarnWithContext(text, go);
}

// A null array and an empty one count alike as having no clips.
bool HasClips(const qv::Ref<ViewSwitchClips>& clips)
{
    return !clips.IsNull() && clips->Length() > 0;
}
} // namespace

void GogglesViewSwitch::Start()
{
    if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
        SavedMask = TarvoEngine::LayerMask::FromInt(camera->get_cullingMask());
    // Missing goggles do not end Start: the Animation is still looked up, and the immediate
    // switches need no goggles.
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    AssertViewSwitchData(qv::IsLive(goggles.get()), u"GogglesViewSwitch: no goggles for ", get_gameObject());
    if (qv::IsLive(goggles.get()))
    {
        goggles->add_FramesFinished(qv::MakeDelegate<Goggles::Handler, &GogglesViewSwitch::OnSequenceFinished>(this));
        m_Subscribed = true;
    }
    AnimationComponent = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    AssertViewSwitchData(qv::IsLive(AnimationComponent.get()), u"GogglesViewSwitch: no Animation on ",
                         get_gameObject());
    // A serialized empty list is the unset one: only a switch asks for its sounds.
}

void GogglesViewSwitch::OnDestroy()
{
    // A destroyed switch must not hear later sequences.
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    // m_Subscribed limits the removal to a handler that Start really added. The delegate is
    // rebuilt from the same object and method as the one added there.
    if (m_Subscribed && qv::IsLive(goggles.get()))
        goggles->remove_FramesFinished(
            qv::MakeDelegate<Goggles::Handler, &GogglesViewSwitch::OnSequenceFinished>(this));
    m_Subscribed = false;
}

// Disarming leaves State and the camera's mask as they are. To return to the normal view, call
// PlayAnimation(false) before SetArmed(false), because SwitchOutNow does nothing once Armed is
// false.
void GogglesViewSwitch::SetArmed(bool armed)
{
    if (armed)
        if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
            SavedMask = TarvoEngine::LayerMask::FromInt(camera->get_cullingMask());
    Armed = armed;
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->SetOverlayShown(armed);
}

void GogglesViewSwitch::PlayAnimation(bool play)
{
    if (play)
    {
        if (qv::IsLive(AnimationComponent.get()))
            AnimationComponent->Play();
        return;
    }
    if (qv::IsLive(AnimationComponent.get()))
        AnimationComponent->Stop();
    // State 1 (still waiting to enter) also counts as outside the normal view, so stopping then
    // writes SavedMask again and drops the wait.
    if (State != kNormal)
        SwitchOutNow();
}

bool GogglesViewSwitch::CheckArmed()
{
    GameDebug::Assert(Armed, QV_STR(u"GogglesViewSwitch: a switch was asked for while not armed"));
    return Armed;
}

// The waiting value is what OnSequenceFinished later uses to choose the mask: kEntering leads to
// ViewMask, kLeaving to SavedMask. Unarmed, neither the goggles nor State is touched.
void GogglesViewSwitch::StartSequence(int32_t steps, int32_t waiting)
{
    if (!CheckArmed())
        return;
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->PlayLastFrames(steps);
    State = waiting;
}

void GogglesViewSwitch::StartSwitchIn(int32_t steps)
{
    StartSequence(steps, kEntering);
}

void GogglesViewSwitch::StartSwitchOut(int32_t steps)
{
    StartSequence(steps, kLeaving);
}

void GogglesViewSwitch::SwitchInNow()
{
    if (!CheckArmed())
        return;
    SetMask(ViewMask, kSecond);
    PlaySwitchSound();
}

void GogglesViewSwitch::SwitchOutNow()
{
    if (!CheckArmed())
        return;
    SetMask(SavedMask, kNormal);
    PlaySwitchSound();
}

// Armed is not checked here, so a switch begun while armed still completes after disarming. In
// state 0 or 2 nothing was waiting: the error is logged, and the mask, State and sound are left
// alone.
void GogglesViewSwitch::OnSequenceFinished(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    if (State == kLeaving)
        SetMask(SavedMask, kNormal);
    else if (State == kEntering)
        SetMask(ViewMask, kSecond);
    else
    {
        TarvoEngine::Debug::LogError(
            QV_STR(u"GogglesViewSwitch: a flicker sequence finished while no view switch was waiting"),
            get_gameObject());
        return;
    }
    PlaySwitchSound();
}

// State moves even when there is no live main camera, so it records the view last asked for, not
// proof that a camera shows it.
void GogglesViewSwitch::SetMask(TarvoEngine::LayerMask mask, int32_t state)
{
    if (qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main(); qv::IsLive(camera.get()))
        camera->set_cullingMask(mask.get_value());
    State = state;
}

void GogglesViewSwitch::PlaySwitchSound()
{
    const bool any = HasClips(Clips);
    GameDebug::AssertWithContext(any, QV_STR(u"GogglesViewSwitch: no switch sounds"), get_gameObject());
    if (!any)
        return;
    // The upper bound is exclusive: the last clip plays only when it is the only one.
    const int32_t index = TarvoEngine::Random::Range(0, Clips->Length() - 1);
    qv::Ref<TarvoEngine::AudioClip> clip = Clips->Data()[index];
    // An array slot may hold no live clip; that is asserted and the switch stays silent, with the
    // mask already changed.
    const bool present = qv::IsLive(clip.get());
    GameDebug::Assert(present, System::String::Concat(QV_STR(u"GogglesViewSwitch: a missing switch sound on "),
                                                      get_gameObject()->get_name()));
    if (present)
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

// Neither Armed nor State matters here, so hiding and showing work unarmed too. A null list and
// dead entries are skipped.
void GogglesViewSwitch::SetControlledVisible(bool visible)
{
    if (Controlled.IsNull())
        return;
    for (int32_t i = 0; i < Controlled->get_Count(); ++i)
        if (qv::Ref<VisibilityController> controller = Controlled->get_Item(i); qv::IsLive(controller.get()))
            controller->SetVisible(visible);
}
} // namespace Game
