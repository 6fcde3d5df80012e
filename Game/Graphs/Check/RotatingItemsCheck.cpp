/*
 * Logs what a dial, a lever and a key report through their events, and on one frame lists the
 * angles of these and a wheel. Start binds a handler to each event, and the key's handler also
 * requests the save. The wheel has no handler and appears only in Update's snapshot, where the
 * four are treated alike through their common base type.
 */
#include "Game/Graphs/Check/RotatingItemsCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::RotatingItemsCheck, "", "RotatingItemsCheck")
{
    t.Method<&RotatingItemsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RotatingItemsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void CheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("rotating check: " + text));
}
} // namespace

void RotatingItemsCheck::Start()
{
    // Made before the handlers are bound, because OnKeySolved uses it untested.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(dial.get()))
        dial->add_SegmentChanged(qv::MakeDelegate<RotateSegmentHandler, &RotatingItemsCheck::OnSegmentChanged>(this));
    if (qv::IsLive(lever.get()))
    {
        lever->add_HitUpperLimit(qv::MakeDelegate<PuzzleItem::Handler, &RotatingItemsCheck::OnHitUpperLimit>(this));
        lever->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &RotatingItemsCheck::OnLeverSolved>(this));
    }
    if (qv::IsLive(key.get()))
        key->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &RotatingItemsCheck::OnKeySolved>(this));
}

void RotatingItemsCheck::OnSegmentChanged(qv::Ref<System::Object>, qv::Ref<RotateSegmentChangedArgs> args)
{
    // Old segment first: a turn from segment 2 to 3 logs "SegmentChanged (2, 3)".
    CheckLog("SegmentChanged (" + std::to_string(args->get_OldSegment()) + ", " +
             std::to_string(args->get_NewSegment()) + ")");
}

void RotatingItemsCheck::OnHitUpperLimit(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    CheckLog("HitUpperLimit");
}

void RotatingItemsCheck::OnLeverSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    CheckLog("lever solved");
}

void RotatingItemsCheck::OnKeySolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    CheckLog("key solved");
    m_Save->In(checkpoint);
}

void RotatingItemsCheck::Update()
{
    // The frame must match exactly, so the list is written once, or not at all if Update doesn't
    // run on that frame.
    if (TarvoEngine::Time::get_frameCount() != reportFrame)
        return;
    // Converting to the base type lets one loop read them all. An unassigned item stays a null
    // entry and is skipped below, and the order here is the order in the log.
    const qv::Ref<PuzzleItemRotate> items[] = {dial, lever, key, wheel};
    for (const qv::Ref<PuzzleItemRotate>& item : items)
    {
        if (!qv::IsLive(item.get()))
            continue;
        char angle[32];
        std::snprintf(angle, sizeof angle, "%.2f", double(item->GetTotalAngle()));
        // Awake or asleep is read from the component's enabled flag. An enabled item at 93.456
        // degrees logs "at 93.46 awake" after its name.
        CheckLog(item->get_gameObject()->get_name()->ToUtf8() + " at " + angle +
                 (item->get_enabled() ? " awake" : " asleep"));
    }
}
} // namespace Game
