/*
 * Turns a plate about its own axis, eases it onto the nearest whole step and compares the segment
 * it stands on with a table of solutions. Rotate adds to Angle and cancels a running snap, Snap
 * picks the target, and Update closes the gap over the following frames. Angle mirrors the turns
 * applied to the transform, so the two must change together. Saved records carry only the solution
 * table.
 */
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::OpposingPlateState, "", "OpposingPlateState") {}
QV_DEFINE_TYPE(Game::OpposingPlate, "", "OpposingPlate")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/OpposingPlate/Opposing Plate");
    t.Method<&OpposingPlate::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&OpposingPlate::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&OpposingPlate::Rotate>("Rotate");
    t.Method<&OpposingPlate::Snap>("Snap");
    t.Method<&OpposingPlate::get_CurrentStep>("get_CurrentStep");
    t.Method<&OpposingPlate::get_CurrentSegment>("get_CurrentSegment");
}

namespace Game
{
namespace
{
qv::Ref<SolutionList> PlateTableToList(const qv::Ref<qv::Array<int32_t>>& from)
{
    qv::Ref<SolutionList> list = qv::New<SolutionList>();
    for (int32_t i = 0; !from.IsNull() && i < from->Length(); ++i)
        list->Add(from->Data()[i]);
    return list;
}
} // namespace

void OpposingPlate::Start()
{
    Axis = TarvoEngine::Vector3::Normalize(Axis);
    if (Segments < 1)
    {
        GameDebug::AssertAndWarn(Names::kOpposingPlateNoSegments, get_gameObject());
        Segments = 1;
    }
}

void OpposingPlate::Rotate(float degrees)
{
    // A single value that is not finite would stay in the accumulated Angle for good, so it is
    // dropped before the transform is touched.
    if (!std::isfinite(degrees))
        return;
    get_transform()->Rotate(Axis, degrees, TarvoEngine::Space::Self);
    Angle += degrees;
    Snapping = false;
}

void OpposingPlate::Snap()
{
    // The target is built from the unwrapped step count, so a plate turned to 370 degrees eases to
    // 360 and does not unwind to 0.
    TargetAngle = (360.0f / float(SegmentCount())) * float(get_CurrentStep());
    Snapping = true;
}

int32_t OpposingPlate::get_CurrentStep()
{
    const float step = 360.0f / float(SegmentCount());
    // Whole steps are counted toward zero first and the remainder is rounded below. With 5
    // segments a step is 72 degrees: 100 gives 1 with 28 left and stays 1, while -110 gives -1
    // with -38 left and becomes -2.
    const double whole = std::trunc(double(Angle) / double(step));
    // A count beyond the 32-bit range (or a turn that is not a number) has no step to report.
    if (!(std::fabs(whole) < double(std::numeric_limits<int32_t>::max())))
        return 0;
    int32_t n = int32_t(whole);
    const float r = std::fmod(Angle, step);
    if (std::fabs(r) > step * 0.5f)
        n += r > 0.0f ? 1 : -1;
    return n;
}

int32_t OpposingPlate::get_CurrentSegment()
{
    const int32_t n = get_CurrentStep();
    const int32_t segment = n % SegmentCount();
    return segment < 0 ? -segment : segment;
}

bool OpposingPlate::FindSolution(int32_t& index)
{
    index = -1;
    if (Solutions.IsNull())
        return false;
    const int32_t segment = get_CurrentSegment();
    for (int32_t i = 0; i < Solutions->Length(); ++i)
        if (Solutions->Data()[i] == segment)
        {
            index = i;
            return true;
        }
    return false;
}

void OpposingPlate::Update()
{
    if (!Snapping)
        return;
    // The difference from the old Angle is what gets applied to the transform, so Angle may be
    // replaced only after the Rotate call.
    const float a = TarvoEngine::Mathf::Lerp(Angle, TargetAngle, SnapSpeed * TarvoEngine::Time::get_deltaTime());
    if (!std::isfinite(a))
    {
        Snapping = false;
        return;
    }
    get_transform()->Rotate(Axis, a - Angle, TarvoEngine::Space::Self);
    Angle = a;
    // Each frame closes just a fraction of the gap, so the snap ends once less than one degree
    // remains instead of waiting for equality.
    if (std::fabs(TargetAngle - Angle) < 1.0f)
        Snapping = false;
}

qv::Ref<SavedState> OpposingPlate::CreateState()
{
    return qv::New<State>();
}

void OpposingPlate::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->Solutions = PlateTableToList(Solutions);
}

void OpposingPlate::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    bool valid = !s->Solutions.IsNull() && s->Solutions->get_Count() <= kMaxSolutions;
    // Entries must be segments the plate can report, so with 5 segments only 0 to 4 pass; the
    // first bad one ends the loop and rejects the whole record.
    for (int32_t i = 0; valid && i < s->Solutions->get_Count(); ++i)
        valid = s->Solutions->get_Item(i) >= 0 && s->Solutions->get_Item(i) < SegmentCount();
    if (!valid)
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8(std::string(Names::kOpposingPlateBadRecord) + GetKey()->ToUtf8()), this);
        return;
    }
    // The new table is filled completely before it replaces the current one, and a rejected record
    // never gets this far.
    qv::Ref<qv::Array<int32_t>> table = qv::Array<int32_t>::New(s->Solutions->get_Count());
    for (int32_t i = 0; i < table->Length(); ++i)
        table->Data()[i] = s->Solutions->get_Item(i);
    Solutions = table;
}
} // namespace Game
