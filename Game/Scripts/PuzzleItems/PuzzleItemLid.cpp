/*
 * Moves a lid between three local rotations fixed at Start: closed, lifted and open. Until the lid
 * starts to open, Update polls the buttons each frame, picks the creak or the opening sound, and
 * eases the lid toward closed or lifted. Once opening is set, the buttons are no longer read and
 * each update only swings the lid on and tests whether it has arrived. Nothing here clears that
 * flag, so the change is one way.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemLid.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemLid, "", "PuzzleItemLid")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Lid");
    t.Method<&PuzzleItemLid::Start>("Start");
    t.Method<&PuzzleItemLid::Update>("Update");
}

namespace Game
{
using TarvoEngine::Quaternion;

namespace
{
// Per component within the tolerance, for q or for -q (the same rotation).
bool LidNear(Quaternion a, Quaternion b, float tolerance)
{
    // A quaternion and its negative are the same rotation, so both signs are tried. For a = (0, 0,
    // 0, 1) and b = (0, 0, 0, -1) the plain test sees a difference of 2 in w, while the negated
    // one sees 0.
    auto within = [&](float sign)
    {
        return std::fabs(a.x - sign * b.x) <= tolerance && std::fabs(a.y - sign * b.y) <= tolerance &&
               std::fabs(a.z - sign * b.z) <= tolerance && std::fabs(a.w - sign * b.w) <= tolerance;
    };
    return within(1.0f) || within(-1.0f);
}
} // namespace

void PuzzleItemLid::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The closed pose is whatever the lid has when Start runs, but the lift and open poses are
    // absolute local rotations about x. A lid that starts at 10 degrees still lifts to liftAngle,
    // not to 10 degrees more.
    closedRotation = t->get_localRotation();
    liftRotation = Quaternion::Euler(liftAngle, 0.0f, 0.0f);
    openRotation = Quaternion::Euler(openAngle, 0.0f, 0.0f);
    creakSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    creakSource->set_clip(creakClip);
    // Only reports; the empty entries stay in the list, so Update has to test each entry again.
    for (int32_t i = 0; !buttons.IsNull() && i < buttons->get_Count(); ++i)
        if (!qv::IsLive(buttons->get_Item(i).get()))
            GameDebug::AssertAndWarnNaming(this, u"PuzzleItemLid: an empty button entry is skipped on ");
}

void PuzzleItemLid::Update()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    if (opening)
    {
        const Quaternion now =
            Quaternion::Lerp(t->get_localRotation(), openRotation, MathUtil::DampingFactor(openRate));
        t->set_localRotation(now);
        // The tolerance is per quaternion component, so the lid counts as arrived somewhat early.
        // With openAngle 170, w is cos 85 = 0.087, and a turn about x passes once its own w is at
        // most 0.187, just over 158 degrees.
        if (LidNear(now, openRotation, 0.1f))
            Solve();
        return;
    }
    // all starts true, so a list without live buttons ends with all true and any false. That takes
    // the silent branch below and still opens the lid.
    bool all = true, any = false;
    for (int32_t i = 0; !buttons.IsNull() && i < buttons->get_Count(); ++i)
    {
        qv::Ref<PuzzleItemButton> button = buttons->get_Item(i);
        if (!qv::IsLive(button.get()))
            continue;
        const bool pressed = button->IsPressed();
        all = all && pressed;
        any = any || pressed;
    }
    const bool creak = qv::IsLive(creakSource.get());
    if (!any)
    {
        if (creak)
            creakSource->Stop();
        // Reset only when no button is held. Going from two held buttons to one and back does not
        // make the lid creak again.
        creakStarted = false;
    }
    else if (!all)
    {
        // Without creakStarted the clip would start over each time it ran out while some buttons
        // stayed held.
        if (creak && !creakSource->get_isPlaying() && !creakStarted)
        {
            creakSource->Play();
            creakStarted = true;
        }
    }
    else
    {
        // Heard once, because opening is set in this same update and later updates return before
        // reaching this point.
        if (!openClip.IsNull())
            SoundPool::PlayClip(openClip, nullptr, 1.0f);
        if (creak)
            creakSource->Stop();
    }
    // Kept apart from the sound branches so that the case without live buttons, which went through
    // the first of them, gets here too. The swing itself begins with the next update.
    if (all)
    {
        opening = true;
        return;
    }
    t->set_localRotation(Quaternion::Lerp(t->get_localRotation(), any ? liftRotation : closedRotation,
                                          MathUtil::DampingFactor(liftRate)));
}
} // namespace Game
