/*
 * Runs a short sequence held in a few flags and driven by focus events, Update and fade callbacks.
 * Start leaves the component disabled, and focusing the face enables it so that Update can test
 * the view and add up the hold time. Once held long enough, the item either solves directly or
 * sets flying, and the next Update starts the fade. OnFadedOut then solves and asks for the fade
 * back, and OnFadedIn returns the input. Every way out goes through ReleaseInput, which acts only
 * if this item holds the input.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemViewFromAngle.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemViewFromAngle, "", Game::Names::kPuzzleItemViewFromAngleClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item View From Angle");
    t.Method<&PuzzleItemViewFromAngle::Start>("Start");
    t.Method<&PuzzleItemViewFromAngle::Update>("Update");
    t.Method<&PuzzleItemViewFromAngle::OnDestroy>("OnDestroy");
    t.Method<&PuzzleItemViewFromAngle::OnFaceFocused>("OnFaceFocused");
    t.Method<&PuzzleItemViewFromAngle::OnFaceUnfocused>("OnFaceUnfocused");
    t.Method<&PuzzleItemViewFromAngle::OnFadedOut>("OnFadedOut");
    t.Method<&PuzzleItemViewFromAngle::OnFadedIn>("OnFadedIn");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemViewFromAngle::Start()
{
    PuzzleItem::Start();
    set_enabled(false);
    if (!qv::IsLive(face.get()) || !qv::IsLive(viewPoint.get()))
    {
        // Update uses face and viewPoint without testing them, so this flag keeps it out even if
        // something enables the component later.
        m_SetUpFailed = true;
        GameDebug::AssertAndWarn(Names::kViewFromAngleNoFace, get_gameObject());
        return;
    }
    face->add_Focused(qv::MakeDelegate<Face::Handler, &PuzzleItemViewFromAngle::OnFaceFocused>(this));
    face->add_Unfocused(qv::MakeDelegate<Face::Handler, &PuzzleItemViewFromAngle::OnFaceUnfocused>(this));
}

void PuzzleItemViewFromAngle::OnFaceFocused(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    set_enabled(true);
    // Time gathered during an earlier focus must not count towards this one.
    holdTimer = 0.0f;
}

void PuzzleItemViewFromAngle::OnFaceUnfocused(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    set_enabled(false);
    // Flying but not yet fading: no fade will give the input back.
    if (flying && !fadeStarted)
    {
        // Otherwise the next focus would go straight into the fade without testing the angle
        // again.
        flying = false;
        ReleaseInput();
    }
}

void PuzzleItemViewFromAngle::Update()
{
    if (m_SetUpFailed)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (flying)
    {
        if (qv::IsLive(camera.get()))
        {
            qv::Ref<TarvoEngine::Transform> view = camera->get_transform();
            // The step is a share of the remaining distance, not a fixed speed: with dt at 0.02
            // the camera covers 2% of what is left.
            view->set_position(Vector3::Lerp(view->get_position(), viewPoint->get_position(), dt));
        }
        // Focusing the face during the fade enables the component again; the camera then keeps
        // moving, but no second fade is requested.
        if (fadeStarted)
            return;
        qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
        if (qv::IsLive(fader.get()))
            fader->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemViewFromAngle::OnFadedOut>(this), false,
                          fadeToWhite ? TarvoEngine::Color{1, 1, 1, 1} : TarvoEngine::Color{0, 0, 0, 1}, kFadeSeconds);
        set_enabled(false);
        // Has to be set before the direct call below, because OnFadedOut clears it; set
        // afterwards, it would stay true and block the fade of a later flight.
        fadeStarted = true;
        if (!qv::IsLive(fader.get()))
            OnFadedOut(); // nothing covers the screen: the sequence goes on at once
        return;
    }
    // These early returns leave holdTimer as it is, so taking the eyepiece off pauses the count,
    // while looking away from the angle restarts it.
    if (requireEyepiece)
    {
        qv::Ref<Goggles> goggles = Goggles::get_Instance();
        if (!qv::IsLive(goggles.get()) || !goggles->IsOn())
            return;
    }
    if (state != 2 || !qv::IsLive(camera.get()))
        return;
    const Vector3 target = face->get_transform()->get_position();
    const Vector3 c = Vector3::Normalize(target - camera->get_transform()->get_position());
    const Vector3 r =
        useViewPointForward ? viewPoint->get_forward() : Vector3::Normalize(target - viewPoint->get_position());
    // Both vectors have length 1, so the dot product is the cosine of the angle between them: 0.95
    // accepts about 18 degrees either way, and a higher threshold is stricter. The camera's
    // distance from the face plays no part.
    bool ready = Vector3::Dot(r, c) > angleThreshold;
    // The first missing or unsolved prerequisite ends the loop and counts as not ready; an empty
    // or unset list passes.
    for (int32_t i = 0; ready && !prerequisites.IsNull() && i < prerequisites->get_Count(); ++i)
    {
        qv::Ref<PuzzleItem> item = prerequisites->get_Item(i);
        ready = qv::IsLive(item.get()) && item->get_IsSolved();
    }
    if (!ready)
    {
        holdTimer = 0.0f;
        return;
    }
    holdTimer += dt;
    if (holdTimer < holdTime)
        return;
    if (!solveSound.IsNull())
        SoundPool::PlayClip(solveSound, nullptr, 1.0f);
    if (!flyToView)
    {
        Solve();
        set_enabled(false);
        return;
    }
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (qv::IsLive(touches.get()))
    {
        touches->CaptureInput(
            qv::MakeDelegate<TouchInterface::Callback, &PuzzleItemViewFromAngle::OnCapturedTouch>(this));
        // Set only when input was really captured, so ReleaseInput never gives back a capture this
        // item didn't make. The captured touches go to an empty handler and do nothing.
        m_InputCaptured = true;
    }
    flying = true;
}

void PuzzleItemViewFromAngle::OnFadedOut()
{
    // The flags are reset before Solve, so get_IsFlying already reads false for code that Solve
    // calls.
    flying = false;
    fadeStarted = false;
    holdTimer = 0.0f;
    if (turnOffEyepiece)
        if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
            goggles->TurnOff();
    Solve();
    // Without a fader no callback would come, so OnFadedIn is called directly to return the input.
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (qv::IsLive(fader.get()))
        fader->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemViewFromAngle::OnFadedIn>(this), false,
                         kFadeSeconds);
    else
        OnFadedIn();
}

void PuzzleItemViewFromAngle::OnFadedIn()
{
    ReleaseInput();
}

void PuzzleItemViewFromAngle::OnDestroy()
{
    ReleaseInput();
}

void PuzzleItemViewFromAngle::ReleaseInput()
{
    if (!m_InputCaptured)
        return;
    // Clearing the flag first makes a repeated call harmless: OnDestroy after a finished fade does
    // nothing.
    m_InputCaptured = false;
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->ReleaseInput();
}
} // namespace Game
