/*
 * Compares the segments shown by a group of dials with a list of combinations and reports the
 * match as text. Start gathers the dials once, and their order there decides which entry of a
 * combination belongs to which dial. Each frame Evaluate tries the combinations through Matches,
 * which measures both sides relative to the first dial.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSegmentCombination.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE_FULL(Game::SegmentCombination, "", "SegmentCombination", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemSegmentCombination, "", "PuzzleItemSegmentCombination")
{
    t.Method<&PuzzleItemSegmentCombination::Start>("Start");
    t.Method<&PuzzleItemSegmentCombination::Update>("Update");
}

namespace Game
{
namespace
{
int32_t SegmentEntryCount(const qv::Ref<SegmentCombination>& c)
{
    return c.IsNull() || c->segments.IsNull() ? 0 : c->segments->get_Count();
}
} // namespace

void PuzzleItemSegmentCombination::Start()
{
    PuzzleItem::Start();
    dials = qv::New<RotateSegmentsList>();
    qv::Ref<qv::Array<qv::Ref<PuzzleItemRotateSegments>>> found =
        get_gameObject()->GetComponentsInChildren<PuzzleItemRotateSegments>();
    // A dial added below this object after Start is not watched.
    for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
        dials->Add((*found)[i]);
    const int32_t count = combinations.IsNull() ? 0 : combinations->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (SegmentEntryCount(combinations->get_Item(i)) < dials->get_Count())
        {
            GameDebug::AssertAndWarn(Names::kSegmentCombinationShort, get_gameObject());
            break;
        }
}

bool PuzzleItemSegmentCombination::Matches(const qv::Ref<SegmentCombination>& c)
{
    const int32_t count = dials->get_Count();
    if (SegmentEntryCount(c) < count)
        return false;
    // Needs at least one dial, which Evaluate checks before calling. This dial is the reference
    // for the others, so without it nothing can match.
    qv::Ref<PuzzleItemRotateSegments> first = dials->get_Item(0);
    if (!qv::IsLive(first.get()))
        return false;
    const int32_t s0 = first->GetSegment();
    const int32_t c0 = c->segments->get_Item(0);
    // With a single dial the loop has nothing to compare, so a combination with at least one entry
    // matches at whatever segment it shows.
    for (int32_t i = 1; i < count; ++i)
    {
        qv::Ref<PuzzleItemRotateSegments> dial = dials->get_Item(i);
        // A dial that is gone is left out, and its entry in the combination is ignored.
        if (!qv::IsLive(dial.get()))
            continue;
        const int32_t n = dial->segmentCount;
        // A dial without segments has no offset to compare (and it was reported at its Start).
        if (n <= 0)
            continue;
        // The remainder of a negative number is negative in C++, hence the added n. With n = 5,
        // entries 3 and 1 give -2, then 3; dials showing 1 and 4 also give 3, so they match. The
        // count is the compared dial's own.
        const int32_t wanted = ((c->segments->get_Item(i) - c0) % n + n) % n;
        const int32_t shown = ((dial->GetSegment() - s0) % n + n) % n;
        if (wanted != shown)
            return false;
    }
    return true;
}

qv::Ref<System::String> PuzzleItemSegmentCombination::Evaluate()
{
    qv::Ref<System::String> result = System::String::FromUtf8(Names::kSegmentCombinationNoMatch);
    if (dials.IsNull() || dials->get_Count() == 0)
        return result;
    const int32_t count = combinations.IsNull() ? 0 : combinations->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (Matches(combinations->get_Item(i)))
            result = System::String::FromUtf8(std::to_string(i));
    return result;
}

void PuzzleItemSegmentCombination::Update()
{
    qv::Ref<System::String> result = Evaluate();
    if (qv::IsLive(output.get()))
        output->SetText(result);
}
} // namespace Game
