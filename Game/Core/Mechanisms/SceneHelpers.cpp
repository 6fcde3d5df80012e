/*
 * Links scene objects through events: Raise wraps a value and sends it to the subscribers of
 * Raised, while Start subscribes OnPressed to its button so that a press drives the animation
 * cycle. The cycle's place is held in nextIndex, which is not serialised, so it begins at the
 * first name.
 */
#include "Game/Core/Mechanisms/SceneHelpers.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ValueEventArgs, "", "ValueEventArgs")
{
    t.Method<&ValueEventArgs::get_Value>("get_Value");
}
QV_DEFINE_NESTED_DELEGATE(Game::ValueEventRelay::Handler, "", "Handler", Game::ValueEventRelay)
QV_DEFINE_TYPE(Game::ValueEventRelay, "", Game::Names::kValueEventRelayClass)
{
    t.Method<&ValueEventRelay::add_Raised>("add_Raised");
    t.Method<&ValueEventRelay::remove_Raised>("remove_Raised");
    t.Method<&ValueEventRelay::Raise>(Game::Names::kValueEventRelayRaise);
}
QV_DEFINE_TYPE(Game::AnimationCycleButton, "", Game::Names::kAnimationCycleButtonClass)
{
    t.Method<&AnimationCycleButton::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&AnimationCycleButton::OnPressed>("OnPressed");
}

namespace Game
{
void ValueEventRelay::Raise(qv::Ref<System::Object> value)
{
    RaiseEvent(Raised, this, [&] { return qv::New<ValueEventArgs>(value); });
}

void AnimationCycleButton::Start()
{
    const bool present = qv::IsLive(button.get());
    GameDebug::AssertWithContext(present, QV_STR(u"AnimationCycleButton: no button"), this);
    if (!present)
    {
        GameDebug::Warn(
            System::String::Concat(QV_STR(u"AnimationCycleButton: no button on "), get_gameObject()->get_name()),
            get_gameObject());
        return;
    }
    // Hooked here once, so a button assigned after Start is not listened to.
    button->add_Pressed(qv::MakeDelegate<PuzzleItem::Handler, &AnimationCycleButton::OnPressed>(this));
}

void AnimationCycleButton::OnPressed(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    qv::Ref<TarvoEngine::Animation> animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    const int32_t count = animationNames.IsNull() ? 0 : animationNames->Length();
    if (!qv::IsLive(animation.get()) || count == 0)
    {
        if (!reportedNothingToPlay)
        {
            // The flag is not cleared again, so later presses that fail stay silent, even after a
            // working press in between.
            reportedNothingToPlay = true;
            GameDebug::Warn(System::String::Concat(QV_STR(u"AnimationCycleButton: no Animation or no names, the "
                                                          u"presses are ignored, on "),
                                                   get_gameObject()->get_name()),
                            get_gameObject());
        }
        return;
    }
    // Leaving here keeps nextIndex as it is, so a press during play does not skip a name.
    if (animation->get_isPlaying())
        return;
    // A list shortened at run time starts the cycle again.
    if (nextIndex < 0 || nextIndex >= count)
        nextIndex = 0;
    animation->Play(animationNames->Data()[nextIndex]);
    // Three names run 0, 1, 2, 0. The step comes before the sound check, so a button without
    // sounds still moves on.
    nextIndex = (nextIndex + 1) % count;
    if (sounds.IsNull() || sounds->get_Count() == 0)
        return;
    qv::Ref<TarvoEngine::AudioClip> clip = sounds->get_Item(TarvoEngine::Random::Range(0, sounds->get_Count()));
    SoundPool::PlayClip(clip, nullptr, 1.0f);
}
} // namespace Game
