/*
 * Plays the credits animation and tells the menu when it is over. Show starts the roll, Update
 * asks Rolling each frame, and both a finished roll and a tap go through Finished, which sends the
 * message.
 */
#include "Game/Scripts/Screens/CreditsScreen.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::CreditsScreen, "", "CreditsScreen")
{
    t.Method<&CreditsScreen::Show>("Show");
    t.Method<&CreditsScreen::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&CreditsScreen::OnClick>("OnClick");
}

namespace Game
{
namespace
{
// Looked up afresh on each call, so nothing is cached if the credits object goes away.
qv::Ref<TarvoEngine::Animation> RollOf(const qv::Ref<TarvoEngine::GameObject>& credits)
{
    return qv::IsLive(credits.get()) ? credits->GetComponent<TarvoEngine::Animation>() : nullptr;
}
} // namespace

void CreditsScreen::Show()
{
    // The screen's objects are switched on before the roll is asked to play.
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    if (qv::Ref<TarvoEngine::Animation> roll = RollOf(creditsObject); qv::IsLive(roll.get()))
        roll->Play();
}

void CreditsScreen::Update()
{
    if (!Rolling())
        Finished();
}

bool CreditsScreen::Rolling()
{
    qv::Ref<TarvoEngine::Animation> roll = RollOf(creditsObject);
    qv::Ref<TarvoEngine::AnimationClip> clip = qv::IsLive(roll.get()) ? roll->get_clip() : nullptr;
    if (!qv::IsLive(clip.get()))
    {
        Warn(warnedRoll, "has no credits roll to play");
        return false;
    }
    // Asks about the default clip by name, so another clip playing on the same component does not
    // count as the roll.
    return roll->IsPlaying(clip->get_name());
}

void CreditsScreen::Finished()
{
    if (!qv::IsLive(messageTarget.get()))
        return Warn(warnedTarget, "has no menu to tell the credits ended");
    messageTarget->SendMessage(System::String::FromUtf8(kFinishedMessage));
}

// The caller passes the flag of its own fault, so a missing roll does not silence the warning
// about a missing target. Update can reach this every frame, hence the one-time flag.
void CreditsScreen::Warn(bool& warned, const char* fault)
{
    if (warned)
        return;
    warned = true;
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8("CreditsScreen: "), get_gameObject()->get_name(),
                                           System::String::FromUtf8(std::string(" ") + fault)),
                    get_gameObject());
}
} // namespace Game
