#pragma once
// Lets an animated cutscene cut its camera through black: an animation event calls OnCameraCut with
// a cut name; the playing state (the first above half weight) is frozen, the screen fades to black,
// and at black the cut event is raised, the state resumes 0.1 s further on, the player camera snaps
// to the cutscene camera and the screen fades back. Without such a state, or without a camera
// controller, the fades still run (asserted), so the screen never stays black. A fade time that is
// not above 0 cuts at once, with its event and the state resumed.
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
#define GAME_CAMERA_CUT_EVENT_ARGS_FIELDS(F) F(private, qv::Ref<System::String>, cutName, )
// Written as "CameraCutTrigger.CutEventArgs".
class CameraCutEventArgs final : public System::EventArgs
{
    QV_CLASS(CameraCutEventArgs, System::EventArgs)
    QV_FIELDS(CameraCutEventArgs, GAME_CAMERA_CUT_EVENT_ARGS_FIELDS)
  public:
    explicit CameraCutEventArgs(qv::Ref<System::String> name) : CameraCutEventArgs() { cutName = name; }
    qv::Ref<System::String> get_CutName() const { return cutName; }
};
#undef GAME_CAMERA_CUT_EVENT_ARGS_FIELDS

class CameraCutTrigger final : public TarvoEngine::GameBehaviour
{
  public:
    using CutEventArgs = CameraCutEventArgs;
    struct CutEventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<CameraCutEventArgs>)>
    {
        QV_DELEGATE(CutEventHandler, void(qv::Ref<System::Object>, qv::Ref<CameraCutEventArgs>))
    };

  private:
#define GAME_CAMERA_CUT_TRIGGER_FIELDS(F)                                                                              \
    F(public, float, fadeTime, 0.3f)                                                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::AnimationState>, pausedState, )                                      \
    F(private_nonserialized, float, pausedSpeed, )                                                                     \
    F(private_nonserialized, float, fadeInUse, )                                                                       \
    F(private_nonserialized, qv::Ref<System::String>, pendingName, )                                                   \
    F(private_nonserialized, qv::Ref<CutEventHandler>, CameraCut, )
    QV_CLASS(CameraCutTrigger, TarvoEngine::GameBehaviour)
    QV_FIELDS(CameraCutTrigger, GAME_CAMERA_CUT_TRIGGER_FIELDS)
#undef GAME_CAMERA_CUT_TRIGGER_FIELDS
  public:
    // The animation event's entry.
    void OnCameraCut(qv::Ref<System::String> cutName);
    void Cut(float fade);
    void add_CameraCut(qv::Ref<CutEventHandler> h);
    void remove_CameraCut(qv::Ref<CutEventHandler> h);
    qv::Ref<TarvoEngine::AnimationState> get_PausedState() const
    {
        return pausedState;
    }
    qv::Ref<System::String> get_PendingName() const
    {
        return pendingName;
    }

  private:
    static bool IsFaded(float fade);
    // The fade-out's completion: the event, the state resumed and stepped, the snap, the fade back.
    void OnFadedOut();
    // The resumed state a step on, sampled: the camera starts from there.
    void StepAnimation();
};
} // namespace Game
