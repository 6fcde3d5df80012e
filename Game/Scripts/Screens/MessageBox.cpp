/*
 * Runs one message as a small state machine driven by Update. A non-null text means a message is
 * waiting or on screen; Show sets it along with two countdowns, delay and then holdTime, which
 * Update runs down one after the other. Appear is called when the delay ends, and Dismiss acts
 * only when both countdowns are at zero. After Dismiss clears text, the hiding flag alone keeps
 * Update watching the box until its hide clip stops.
 */
#include "Game/Scripts/Screens/MessageBox.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// The delegate is declared outside the class in C++ and aliased inside it, but is registered here
// as DismissedCallback nested in MessageBox.
QV_DEFINE_NESTED_DELEGATE(Game::MessageBoxDismissedCallback, "", "DismissedCallback", Game::MessageBox)
QV_DEFINE_TYPE(Game::MessageBox, "", "MessageBox")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/GUI/MessageBox");
    t.Method<&MessageBox::Show>("Show");
    t.Method<&MessageBox::Dismiss>("Dismiss");
    // Start and Update are public in C++ but registered as private, so reflection reports a
    // different access from the header.
    t.Method<&MessageBox::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MessageBox::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MessageBox::OnCapturedTouch>("OnCapturedTouch", qv::kMethodAttrPrivate);
}

namespace Game
{
// An asked delay of 0.05 gives 0.1, and 2.5 stays 2.5. Positive infinity passes the comparison, so
// it needs its own test; otherwise Update would subtract from it without ever reaching zero.
float MessageBox::CheckedDelay(float asked)
{
    // NaN fails the comparison and takes the minimum with the negative delays.
    if (!(asked >= kMinimumDelay) || std::isinf(asked))
        return kMinimumDelay;
    return asked;
}

void MessageBox::Show(qv::Ref<System::String> message, qv::Ref<DismissedCallback> callback, int32_t showPosition,
                      float showDelay)
{
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (!qv::IsLive(touches.get()))
        qv::ThrowNullReference();
    text = message;
    touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &MessageBox::OnCapturedTouch>(this));
    // The delay must be above zero, because Update calls Appear only from the branch that counts
    // it down. The hold set below follows the same rule for the continue prompt.
    delay = CheckedDelay(showDelay);
    position = showPosition;
    holdTime = TarvoEngine::Application::get_platform() == kDevicePlatform ? kDeviceHoldTime : kHoldTime;
    soundPending = true;
    onDismissed = callback;
}

void MessageBox::OnCapturedTouch(TarvoEngine::Vector2)
{
    Dismiss();
}

void MessageBox::Dismiss()
{
    // With a delay of 0.5 s and a hold of 0.1 s, touches are ignored for at least 0.6 s.
    if (text.IsNull() || delay > 0 || holdTime > 0)
        return;
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (!qv::IsLive(touches.get()))
        qv::ThrowNullReference();
    // Input is released and text cleared before the callback runs. A callback that calls Show
    // captures input and sets text again, and doing these steps afterwards would undo both.
    touches->ReleaseInput();
    text = nullptr;
    PlayHideClip();
    if (qv::Ref<DismissedCallback> callback = onDismissed)
    {
        onDismissed = nullptr;
        callback->Invoke();
    }
    PlayRandom(dismissSounds);
}

void MessageBox::Start()
{
    SceneUtil::SetActiveRecursively(box->get_gameObject(), false);
}

void MessageBox::Update()
{
    if (text.IsNull())
    {
        // A destroyed box also ends the wait, so hiding can't stay set with nothing left to play.
        if (hiding && (!qv::IsLive(box.get()) || !box->IsPlaying(GraphRuntimeLiterals::MessageBoxHideClip())))
        {
            hiding = false;
            if (qv::IsLive(box.get()))
                SceneUtil::SetActiveRecursively(box->get_gameObject(), false);
        }
        return;
    }
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (delay > 0)
    {
        // With a delay of 0.1 and frames of 0.04 s the value goes 0.06, 0.02, -0.02, so the box
        // appears on the third frame. The overshoot is dropped, not taken off the hold.
        delay -= dt;
        if (delay <= 0)
        {
            delay = 0;
            Appear();
        }
    }
    // The hold counts from the frame after the box appeared, so it is on screen for the whole hold.
    else if (holdTime > 0)
    {
        holdTime -= dt;
        if (holdTime <= 0)
        {
            holdTime = 0;
            if (qv::IsLive(continuePrompt.get()))
                continuePrompt->get_gameObject()->SetActive(true);
        }
    }
}

void MessageBox::Appear()
{
    // A hide clip from the previous message may still be pending; without this reset, its flag
    // would outlive the new message's appearance.
    hiding = false;
    qv::Ref<TarvoEngine::GameObject> boxObject = box->get_gameObject();
    SceneUtil::SetActiveRecursively(boxObject, true);
    // Comes after the recursive activation, which would switch the prompt back on if it sits under
    // the box.
    if (qv::IsLive(continuePrompt.get()))
        continuePrompt->get_gameObject()->SetActive(false);
    label->SetText(text);
    qv::Ref<LocalizeComponent> localizer = label->GetComponent<LocalizeComponent>();
    if (qv::IsLive(localizer.get()))
    {
        localizer->key = text;
        localizer->Localize();
    }
    qv::Ref<System::String> clip;
    // A position outside 0 to 2 leaves clip null; PlayShowClip then plays nothing and the box
    // simply appears.
    switch (position)
    {
    case 0:
        clip = GraphRuntimeLiterals::MessageBoxShowClip0();
        break;
    case 1:
        clip = GraphRuntimeLiterals::MessageBoxShowClip1();
        break;
    case 2:
        clip = GraphRuntimeLiterals::MessageBoxShowClip2();
        break;
    default:
        break;
    }
    PlayShowClip(clip);
    if (soundPending)
    {
        PlayRandom(showSounds);
        if (qv::IsLive(showSound.get()))
            SoundPool::PlayClip(showSound, nullptr, 1.0f);
        soundPending = false;
    }
}

// A null or empty list is silent. The count is tested first because an empty list has no valid
// index to draw.
void MessageBox::PlayRandom(qv::Ref<ClipList> clips)
{
    if (clips.IsNull() || clips->get_Count() == 0)
        return;
    qv::Ref<TarvoEngine::AudioClip> clip = clips->get_Item(TarvoEngine::Random::Range(0, clips->get_Count()));
    if (qv::IsLive(clip.get()))
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void MessageBox::PlayShowClip(qv::Ref<System::String> clip)
{
    if (!clip.IsNull() && qv::IsLive(box->GetState(clip).get()))
        box->Play(clip);
}

void MessageBox::PlayHideClip()
{
    if (!qv::IsLive(box.get()) || !box->get_gameObject()->get_activeInHierarchy())
        return;
    qv::Ref<System::String> clip = GraphRuntimeLiterals::MessageBoxHideClip();
    // hiding is set only when the clip really starts; otherwise the box is switched off at once.
    if (qv::IsLive(box->GetState(clip).get()) && box->Play(clip))
        hiding = true;
    else
        SceneUtil::SetActiveRecursively(box->get_gameObject(), false);
}
} // namespace Game
