/*
 * Pairs this link with the candidate for a lever's notch, writing its own next and the partner's
 * previous together, and clears its own ends when there is no partner to connect.
 */
#include "Game/Scripts/PuzzleItems/NotchLink.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::NotchLink, "", Game::Names::kNotchLinkClass)
{
    t.Method<&NotchLink::Connect>("Connect");
}

namespace Game
{
void NotchLink::Disconnect()
{
    next = nullptr;
    previous = nullptr;
}

void NotchLink::Connect(bool inNotch, int32_t notch)
{
    if (!inNotch)
    {
        Disconnect();
        return;
    }
    qv::Ref<NotchLink> partner;
    // An index out of range leaves the partner null, so it takes the same path below as an empty
    // entry.
    if (!candidates.IsNull() && notch >= 0 && notch < candidates->get_Count())
        partner = candidates->get_Item(notch);
    if (!qv::IsLive(partner.get()))
    {
        // Asked for every frame the lever rests there: reported once per link.
        if (!reported)
            GameDebug::AssertAndWarn(Names::kNotchLinkNoCandidate, get_gameObject());
        reported = true;
        Disconnect();
        return;
    }
    next = partner;
    partner->previous = this;
}
} // namespace Game
