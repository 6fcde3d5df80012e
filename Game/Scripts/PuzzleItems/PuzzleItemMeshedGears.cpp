/*
 * Couples two rotating gears through contact between their sphere-shaped teeth. Start finds both
 * gears among the compound's items, collects their teeth and remembers the second gear's own upper
 * stop. Each Update then works in a fixed order: set that stop, push overlapping teeth apart, and
 * compare the resulting angles with the solve angle. Once the item is solved, both gears are
 * silenced and disabled.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemMeshedGears.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::PuzzleItemMeshedGears, "", Game::Names::kPuzzleItemMeshedGearsClass)
{
    t.Method<&PuzzleItemMeshedGears::Start>("Start");
    t.Method<&PuzzleItemMeshedGears::Update>("Update");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemMeshedGears::Start()
{
    PuzzleItemCombo::Start();
    const int32_t count = items.IsNull() ? 0 : items->get_Count();
    // A wrong count is reported but does not end the setup: with three items the first two are
    // still used as the gears.
    if (count != 2)
    {
        const std::string text = std::string(Names::kMeshedGearsCount) + std::to_string(count) + " on ";
        GameDebug::AssertAndWarn(text.c_str(), get_gameObject());
    }
    firstGear = GearOf(0);
    secondGear = GearOf(1);
    // Leaves the tooth lists empty and possibly one gear set, which is why Update tests both gears
    // before doing anything.
    if (firstGear.IsNull() || secondGear.IsNull())
        return;
    // The pairs copy references, not lists, so the teeth added below land in the lists held by
    // firstTeeth and secondTeeth.
    for (auto [gear, teeth] : {std::pair{firstGear, firstTeeth}, std::pair{secondGear, secondTeeth}})
    {
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::SphereCollider>>> found =
            gear->get_gameObject()->GetComponentsInChildren<TarvoEngine::SphereCollider>(false);
        for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
            teeth->Add(found->Data()[i]);
    }
    // Must be read before the first Update, which overwrites upperAngle and relies on this copy to
    // undo the narrowing.
    secondGearStop = secondGear->upperAngle;
}

qv::Ref<PuzzleItemFreeRotateBetweenPoints> PuzzleItemMeshedGears::GearOf(int32_t index)
{
    if (items.IsNull() || index >= items->get_Count())
        return nullptr;
    qv::Ref<PuzzleItem> item = items->get_Item(index);
    if (!qv::IsLive(item.get()))
        return nullptr; // the compound's start reported the empty entry
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> gear =
        item->get_gameObject()->GetComponent<PuzzleItemFreeRotateBetweenPoints>();
    if (!qv::IsLive(gear.get()))
    {
        GameDebug::AssertAndWarn(Names::kMeshedGearsNoGear, item->get_gameObject());
        return nullptr;
    }
    return gear;
}

void PuzzleItemMeshedGears::Update()
{
    // Covers gears that Start did not find as well as gears destroyed since.
    if (firstGear.IsNull() || secondGear.IsNull() || !qv::IsLive(firstGear.get()) || !qv::IsLive(secondGear.get()))
        return;
    // With the default gates of 70 and 60, a first gear at 75 and a second at 40 narrow the stop
    // to 60; with the second at 65 it stays at its own value. Exactly 60 does not pass the gate,
    // so a second gear resting on the narrowed stop stays held until the first turns back to 70 or
    // less.
    const bool narrowed =
        firstGear->GetTotalAngle() > firstGateAngle && !(secondGear->GetTotalAngle() > secondGateAngle);
    // Written every frame, so a value set on the gear from elsewhere does not last.
    secondGear->upperAngle = narrowed ? narrowedStop : secondGearStop;
    Mesh();
    if (!get_IsSolved() && firstGear->GetTotalAngle() >= solveAngle && secondGear->GetTotalAngle() >= solveAngle)
        Solve();
    // Tested apart from the Solve call, so it acts in the frame of solving and also when the item
    // was already solved before this update.
    if (get_IsSolved())
    {
        firstGear->StopLoopSound();
        secondGear->StopLoopSound();
        firstGear->set_enabled(false);
        secondGear->set_enabled(false);
    }
}

void PuzzleItemMeshedGears::Mesh()
{
    for (int32_t i = 0; i < firstTeeth->get_Count(); ++i)
    {
        const qv::Ref<TarvoEngine::SphereCollider>& a = firstTeeth->get_Item(i);
        if (!qv::IsLive(a.get()))
            continue;
        for (int32_t j = 0; j < secondTeeth->get_Count(); ++j)
        {
            const qv::Ref<TarvoEngine::SphereCollider>& b = secondTeeth->get_Item(j);
            if (!qv::IsLive(b.get()))
                continue;
            // Read again for each pair, because a push from an earlier pair may have turned the
            // gears and moved their teeth.
            const Vector3 pa = a->get_transform()->get_position();
            const Vector3 pb = b->get_transform()->get_position();
            const float ra = a->get_radius(), rb = b->get_radius();
            const Vector3 d = pa - pb;
            // Comparing squares leaves the square root to the pairs that really overlap.
            const float distanceSquared = Vector3::Dot(d, d);
            // Coincident teeth give no direction to part along.
            if (!(distanceSquared < (ra + rb) * (ra + rb)) || distanceSquared < 1e-12f)
                continue;
            // n points from the second gear's tooth to the first's. With centres at x = 3 and x =
            // 0 and both radii 2, the distance 3 is below 4 and n is +x. The points passed on are
            // x = 1, the first tooth's deepest point, and x = 2, the second's, which makes an
            // overlap of 1.
            const Vector3 n = d * (1.0f / std::sqrt(distanceSquared));
            firstGear->MeetHalfway(secondGear, pa - n * ra, pb + n * rb);
        }
    }
}
} // namespace Game
