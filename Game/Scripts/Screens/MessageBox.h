#pragma once
// The in-game message box: Show queues one message (a text, or a localisation key when the label
// has a localize component) and takes every touch; after the delay (at least 0.1 s; a delay that is
// negative, not a number or infinite waits just that minimum, so no box waits for ever) the box
// appears with its position's show clip and sounds; once the hold time is over (1 s on the device,
// else 0.1 s; counted from the frame after it appeared) the continue prompt shows and the next
// touch closes it: input released, hide clip, then the dismissal callback (cleared first, so a
// callback that shows another message keeps that one's callback), then a dismiss sound.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
struct MessageBoxDismissedCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(MessageBoxDismissedCallback, void())
};

#define GAME_MESSAGE_BOX_CLIPS System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>
#define GAME_MESSAGE_BOX_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::AudioClip>, showSound, )                                                            \
    F(public, qv::Ref<GAME_MESSAGE_BOX_CLIPS>, showSounds, qv::New<GAME_MESSAGE_BOX_CLIPS>())                          \
    F(public, qv::Ref<GAME_MESSAGE_BOX_CLIPS>, dismissSounds, qv::New<GAME_MESSAGE_BOX_CLIPS>())                       \
    F(public, qv::Ref<TarvoEngine::Animation>, box, )                                                                  \
    F(public, qv::Ref<LabelWidget>, label, )                                                                           \
    F(public, qv::Ref<TarvoEngine::Component>, continuePrompt, )                                                       \
    F(private_nonserialized, qv::Ref<System::String>, text, )                                                          \
    F(private_nonserialized, int32_t, position, )                                                                      \
    F(private_nonserialized, float, delay, )                                                                           \
    F(private_nonserialized, float, holdTime, )                                                                        \
    F(private_nonserialized, bool, soundPending, )                                                                     \
    F(private_nonserialized, qv::Ref<MessageBoxDismissedCallback>, onDismissed, )                                      \
    F(private_nonserialized, bool, hiding, )
class MessageBox final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MessageBox, TarvoEngine::GameBehaviour)
    QV_FIELDS(MessageBox, GAME_MESSAGE_BOX_FIELDS)
  public:
    using DismissedCallback = MessageBoxDismissedCallback;
    using ClipList = GAME_MESSAGE_BOX_CLIPS;
    static constexpr float kMinimumDelay = 0.1f;
    static constexpr float kDeviceHoldTime = 1.0f;
    static constexpr float kHoldTime = 0.1f;
    static constexpr int32_t kDevicePlatform = 8;

    // The delay a Show waits: the larger of the asked delay and the minimum; one that is not a
    // finite number gives the minimum.
    static float CheckedDelay(float asked);

    // A missing touch interface raises NullReferenceException before anything is kept.
    void Show(qv::Ref<System::String> message, qv::Ref<DismissedCallback> callback, int32_t showPosition,
              float showDelay);
    // Closes the box once it may be closed; before that (and with no message) a touch does nothing.
    void Dismiss();
    void Start();
    void Update();

    qv::Ref<System::String> get_Text() const { return text; }
    bool get_IsShown() const { return !text.IsNull() && delay <= 0; }
    bool get_IsClosable() const { return get_IsShown() && holdTime <= 0; }

  private:
    void OnCapturedTouch(TarvoEngine::Vector2 position);
    void Appear();
    static void PlayRandom(qv::Ref<ClipList> clips);
    // Stands in for the animation player until it lands: plays the named clip of the box when the
    // box has it; hiding deactivates the box once the clip has stopped (at once without the clip).
    void PlayShowClip(qv::Ref<System::String> clip);
    void PlayHideClip();
};
#undef GAME_MESSAGE_BOX_FIELDS
#undef GAME_MESSAGE_BOX_CLIPS
} // namespace Game
