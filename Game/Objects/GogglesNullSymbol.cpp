/*
 * Shows and hides an object through its active flag, restarting its elapsed time at zero on either
 * change, and can copy another transform's local pose onto its own.
 */
#include "Game/Objects/GogglesNullSymbol.h"

#include "Platform/Qorvex/Reflection.h"

// Least form until its owner completes it.
QV_DEFINE_TYPE(Game::GogglesNullSymbol, "", "GogglesNullSymbol")
{
    t.Method<&GogglesNullSymbol::Show>("Show");
    t.Method<&GogglesNullSymbol::Hide>("Hide");
}

namespace Game
{
void GogglesNullSymbol::Show()
{
    get_gameObject()->SetActive(true);
    Running = true;
    Elapsed = 0;
}

void GogglesNullSymbol::Hide()
{
    get_gameObject()->SetActive(false);
    Running = false;
    Elapsed = 0;
}

void GogglesNullSymbol::ApplyWidePose()
{
    m_WidePose = true;
    // The flag is already set here, so get_HasWidePose answers true even when no live target
    // supplied a pose.
    if (!qv::IsLive(FollowTarget.get()))
        return;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    own->set_localPosition(FollowTarget->get_localPosition());
    own->set_localRotation(FollowTarget->get_localRotation());
    own->set_localScale(FollowTarget->get_localScale());
}
} // namespace Game
