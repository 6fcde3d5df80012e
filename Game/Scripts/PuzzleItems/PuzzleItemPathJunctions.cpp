/*
 * Rebuilds the links between path points carried by turning dials, and decides each frame whether
 * a dial may be turned. Both puzzle items share PathLinkTable: Read copies the points' positions
 * and addresses, then Relink drops and remakes links from that copy, so a stale Read gives links
 * for an old dial position. The turntable works from distances between tokens, markers and the
 * junction's centre, and can solve itself. The junction set maps points to dials once in Start;
 * its Update then sets passability before touch blocking and relinking, which depend on it or on
 * the same map.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPathJunctions.h"

#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::PathTurntableArmMarker, "", Game::Names::kPathTurntableArmMarkerClass) {}
QV_DEFINE_TYPE(Game::PathLinkTable, "", "PathLinkTable") {}
QV_DEFINE_TYPE(Game::PuzzleItemPathTurntable, "", Game::Names::kPuzzleItemPathTurntableClass)
{
    t.Method<&PuzzleItemPathTurntable::Start>("Start");
    t.Method<&PuzzleItemPathTurntable::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPathTurntable::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemPathJunctions, "", Game::Names::kPuzzleItemPathJunctionsClass)
{
    t.Method<&PuzzleItemPathJunctions::Start>("Start");
    t.Method<&PuzzleItemPathJunctions::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

// -- link table --------------------------------------------------------------------------------------

void PathLinkTable::Read(const qv::Ref<PathPointList>& points)
{
    m_Count = points.IsNull() ? 0 : points->get_Count();
    // The arrays grow but never shrink, so only the first m_Count entries are current. After 12
    // points and then 10, the last two slots still hold old values.
    if (m_Places.IsNull() || m_Places->get_Length() < m_Count)
    {
        m_Places = qv::Array<Vector3>::New(m_Count);
        m_Sorted = qv::Array<uint64_t>::New(m_Count);
    }
    for (int32_t i = 0; i < m_Count; ++i)
    {
        PathPoint* p = points->get_Item(i).get();
        // The far position keeps a dead point out of reach of live ones, but two dead points lie
        // at distance zero from each other. Relink's own live checks keep such pairs from linking.
        const bool live = qv::IsLive(p);
        // A dead point is far from everything.
        (*m_Places)[i] = live ? p->get_transform()->get_position() : Vector3{1e30f, 1e30f, 1e30f};
        (*m_Sorted)[i] = live ? uint64_t(reinterpret_cast<uintptr_t>(p)) : 0u;
    }
    // Sorting stops at m_Count so that leftover entries from a longer list cannot mix with the
    // current keys. Dead points have key 0 and gather at the front.
    std::sort(m_Sorted->begin(), m_Sorted->begin() + m_Count);
}

bool PathLinkTable::Holds(const PathPoint* point) const
{
    // Null must be refused here, because its key would be 0 and would match the entry of a dead
    // point.
    if (point == nullptr || m_Sorted.IsNull())
        return false;
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(point));
    const uint64_t* first = m_Sorted->begin();
    return std::binary_search(first, first + m_Count, key);
}

// -- turntable ---------------------------------------------------------------------------------------

void PuzzleItemPathTurntable::Start()
{
    PuzzleItemPathSlider::Start();
    qv::Ref<TrackSliderToken> token = qv::As<TrackSliderToken>(pathSlider);
    // The free test measures every marker against the pathSlider first.
    if (token.IsNull())
    {
        m_Broken = true;
        GameDebug::AssertAndWarn(Names::kPathTurntableNoToken, get_gameObject());
    }
    if (!qv::IsLive(junction.get()))
    {
        m_Broken = true;
        GameDebug::AssertAndWarn(Names::kPathTurntableNoJunction, get_gameObject());
    }
    // Both checks run before this exit, so an item lacking token and junction reports both.
    // armMarkers is not filled on this path, so Update tests m_Broken before it calls IsFree.
    if (m_Broken)
    {
        set_enabled(false);
        return;
    }
    armMarkers = qv::New<PathTurntableArmMarkerList>();
    junction->get_gameObject()->GetComponentsInChildren<PathTurntableArmMarker>(true, armMarkers);
    allSliders = qv::New<TrackSliderTokenList>();
    // This list is gathered once and serves the arm tests and the release after solving. Touch
    // handling reads extraSliders directly, so a token added there later can be touched but does
    // not count on the arms.
    allSliders->Add(token);
    if (!extraSliders.IsNull())
        for (int32_t i = 0; i < extraSliders->get_Count(); ++i)
            if (qv::Ref<TrackSliderToken> extra = extraSliders->get_Item(i); qv::IsLive(extra.get()))
                allSliders->Add(extra);
}

bool PuzzleItemPathTurntable::IsFree()
{
    for (int32_t m = 0; m < armMarkers->get_Count(); ++m)
    {
        PathTurntableArmMarker* marker = armMarkers->get_Item(m).get();
        if (!qv::IsLive(marker))
            continue;
        const Vector3 at = marker->get_transform()->get_position();
        qv::Ref<TrackSliderToken> nearest;
        float best = 0.0f;
        for (int32_t i = 0; i < allSliders->get_Count(); ++i)
        {
            TrackSliderToken* token = allSliders->get_Item(i).get();
            if (!qv::IsLive(token))
                continue;
            const float d = (token->get_transform()->get_position() - at).get_magnitude();
            // The null test makes the first live token the starting candidate, since best begins
            // at 0 and no distance could be below it. On a tie the earlier token stays.
            if (nearest.IsNull() || d < best)
            {
                nearest = token;
                best = d;
            }
        }
        if (!nearest.IsNull() && best < nearest->radius * blockFactor)
            return false;
    }
    return true;
}

// Measures each arm as a direction and length from the junction's centre to its marker. One token
// reaching past the marker fails the whole test, even if another fills that arm. With no live
// marker nothing refuses, so the result is true.
bool PuzzleItemPathTurntable::ArmsFilled()
{
    const Vector3 centre = junction->get_transform()->get_position();
    bool held = false;
    for (int32_t m = 0; m < armMarkers->get_Count(); ++m)
    {
        PathTurntableArmMarker* marker = armMarkers->get_Item(m).get();
        if (!qv::IsLive(marker))
            continue;
        const Vector3 r = marker->get_transform()->get_position() - centre;
        const float dm = r.get_magnitude();
        const Vector3 u = r.get_normalized();
        bool filled = false;
        bool overshoots = false;
        for (int32_t i = 0; i < allSliders->get_Count() && !overshoots; ++i)
        {
            TrackSliderToken* token = allSliders->get_Item(i).get();
            if (!qv::IsLive(token))
                continue;
            // A held token cannot fill an arm, and remembering it makes the final result false
            // even when other tokens fill every arm.
            if (token->IsHeld())
            {
                held = true;
                continue;
            }
            qv::Ref<TarvoEngine::Transform> t = token->get_transform();
            const Vector3 at = t->get_position();
            // A cosine above 0.95 accepts tokens within about 18 degrees of the arm's direction.
            if (Vector3::Dot((at - centre).get_normalized(), u) <= 0.95f)
                continue;
            // The token's two ends lie one radius along its up axis. For an arm of length 1.0 and
            // radius 0.2, a token lying along it at 0.7 ends at 0.5 and 0.9 and fills it; at 0.9
            // it reaches 1.1 and overshoots.
            const Vector3 half = t->get_up() * token->radius;
            if ((at + half - centre).get_magnitude() > dm || (at - half - centre).get_magnitude() > dm)
                overshoots = true;
            else
                filled = true;
        }
        if (overshoots || !filled)
            return false;
    }
    return !held;
}

void PuzzleItemPathTurntable::Update()
{
    if (m_Broken)
        return;
    const bool centred = junction->IsAtSegmentCentre();
    // The comparison needs last frame's value, so wasCentred is overwritten only afterwards.
    const bool relink = centred != wasCentred || junction->get_HasBeenTouched();
    wasCentred = centred;
    const bool free = IsFree();
    junction->acceptsTouches = free;
    // The free test comes first, so a token too near a marker prevents solving as well as turning.
    if (free && !solved && ArmsFilled())
    {
        Solve();
        for (int32_t i = 0; i < allSliders->get_Count(); ++i)
            if (TrackSliderToken* token = allSliders->get_Item(i).get(); qv::IsLive(token))
                token->ReleaseTouches();
    }
    if (!relink)
        return;
    // Positions are read again because the dial may have moved its points. The callback accepts
    // every pair, leaving distance as the only condition; links to points outside linkPoints are
    // kept.
    m_Links->Read(linkPoints);
    m_Links->Relink(linkPoints, linkRadius, [](int32_t, int32_t) { return true; });
}

// Tests this token's collider alone, so other objects in front of it do not hide it. A token
// without a collider is never hit.
bool PuzzleItemPathTurntable::HitsToken(const qv::Ref<TrackSliderToken>& token, const TarvoEngine::Ray& ray)
{
    if (!qv::IsLive(token.get()))
        return false;
    qv::Ref<TarvoEngine::Collider> collider = token->get_gameObject()->GetComponent<TarvoEngine::Collider>();
    TarvoEngine::RaycastHit hit{};
    return qv::IsLive(collider.get()) && collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity);
}

void PuzzleItemPathTurntable::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    TarvoEngine::Ray ray;
    if (!qv::IsLive(pathSlider.get()) || !qv::IsLive(touchReceiver.get()) || !MainCameraRay(touch, ray))
        return;
    qv::Ref<TouchReceiver> target;
    // Once the main slider is hit the extras are not tried. Among the extras, list order decides
    // rather than distance along the ray.
    if (HitsSlider(ray))
        target = pathSlider->get_gameObject()->GetComponent<TouchReceiver>();
    else if (!extraSliders.IsNull())
        for (int32_t i = 0; i < extraSliders->get_Count() && target.IsNull(); ++i)
            if (qv::Ref<TrackSliderToken> extra = extraSliders->get_Item(i); HitsToken(extra, ray))
                target = extra->get_gameObject()->GetComponent<TouchReceiver>();
    // This also catches a hit token that has no TouchReceiver of its own.
    if (target.IsNull())
        if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
            target = controller->get_CameraTouchReceiver();
    if (qv::IsLive(target.get()) && target.get() != touchReceiver.get())
        touchReceiver->TransferTouch(touch, target);
}

// Accepts the same tokens that OnTouchAdded can route to, so a ray that meets only the dial is
// refused here.
bool PuzzleItemPathTurntable::CanTouch(TarvoEngine::Ray ray, int32_t)
{
    if (solved)
        return false;
    if (HitsSlider(ray))
        return true;
    if (!extraSliders.IsNull())
        for (int32_t i = 0; i < extraSliders->get_Count(); ++i)
            if (HitsToken(extraSliders->get_Item(i), ray))
                return true;
    return false;
}

void PuzzleItemPathTurntable::OnStateChanged(int32_t newState)
{
    PuzzleItemPathSlider::OnStateChanged(newState);
    if (qv::IsLive(junction.get()))
        junction->SetState(newState);
}

// -- junction set ------------------------------------------------------------------------------------

void PuzzleItemPathJunctions::Start()
{
    PuzzleItemPathSlider::Start();
    junctions = qv::New<RotateSegmentsList>();
    get_gameObject()->GetComponentsInChildren<PuzzleItemRotateSegments>(true, junctions);
    linkPoints = qv::New<PathPointList>();
    get_gameObject()->GetComponentsInChildren<PathPoint>(true, linkPoints);
    const int32_t n = linkPoints->get_Count();
    m_JunctionOf = qv::Array<int32_t>::New(n);
    for (int32_t i = 0; i < n; ++i)
        (*m_JunctionOf)[i] = -1;
    // A point under nested junctions belongs to the innermost (the last found below it).
    qv::Ref<PathPointList> carried = qv::New<PathPointList>();
    // Later junctions overwrite earlier ones: a point below junction 0 and its nested junction 1
    // is first given 0, then 1. This relies on parents being listed before their children. The
    // stored values are indexes into junctions, so neither list may be reordered afterwards.
    for (int32_t j = 0; j < junctions->get_Count(); ++j)
    {
        carried->Clear();
        junctions->get_Item(j)->get_gameObject()->GetComponentsInChildren<PathPoint>(true, carried);
        for (int32_t k = 0; k < carried->get_Count(); ++k)
            for (int32_t i = 0; i < n; ++i)
                if (linkPoints->get_Item(i).get() == carried->get_Item(k).get())
                    (*m_JunctionOf)[i] = j;
    }
}

void PuzzleItemPathJunctions::Update()
{
    const int32_t n = linkPoints.IsNull() || m_JunctionOf.IsNull() ? 0 : m_JunctionOf->get_Length();
    bool ready = true;
    for (int32_t j = 0; j < junctions->get_Count(); ++j)
    {
        PuzzleItemRotateSegments* junction = junctions->get_Item(j).get();
        if (!qv::IsLive(junction))
            continue;
        // Passability follows each dial separately, while ready needs all live dials at rest.
        // Points mapped to -1 are left as they are.
        const bool rests = junction->IsAtSegmentCentre() && !junction->IsTouched() && !junction->IsMoving();
        ready = ready && rests;
        for (int32_t i = 0; i < n; ++i)
            if ((*m_JunctionOf)[i] == j)
                if (PathPoint* p = linkPoints->get_Item(i).get(); qv::IsLive(p))
                    p->Passable = rests;
    }
    const bool wasReady = allReady;
    allReady = ready;
    PathPoint* from = qv::IsLive(pathSlider.get()) ? pathSlider->get_From().get() : nullptr;
    PathPoint* to = qv::IsLive(pathSlider.get()) ? pathSlider->get_To().get() : nullptr;
    for (int32_t j = 0; j < junctions->get_Count(); ++j)
    {
        PuzzleItemRotateSegments* junction = junctions->get_Item(j).get();
        if (!qv::IsLive(junction))
            continue;
        junction->acceptsTouches = true;
        for (int32_t i = 0; i < n; ++i)
        {
            PathPoint* p = (*m_JunctionOf)[i] == j ? linkPoints->get_Item(i).get() : nullptr;
            // The null test matters when there is no live slider: from and to are then null, and
            // every point of another junction would match and lock this dial.
            if (p != nullptr && (p == from || p == to))
            {
                junction->acceptsTouches = false;
                junction->ReleaseTouches();
            }
        }
    }
    // Only a change of the overall state relinks. If one dial starts turning, links are rebuilt; a
    // second one starting meanwhile changes just its points' passability; the next rebuild comes
    // when both rest.
    if (ready == wasReady)
        return;
    m_Links->Read(linkPoints);
    m_Links->Relink(linkPoints, linkRadius,
                    [this](int32_t i, int32_t j)
                    {
                        // Relink calls this only after checking that both points are live and near
                        // enough, so no check is repeated. Only the point receiving the new
                        // neighbour must be passable, using the values set earlier in this Update.
                        qv::Ref<PathPoint> d = linkPoints->get_Item(i);
                        return d->Passable && d->IsConnectedTo(linkPoints->get_Item(j));
                    });
}
} // namespace Game
