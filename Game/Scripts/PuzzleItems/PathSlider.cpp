/*
 * Moves a slider along a network of linked points and relinks the points that ride on moving
 * track. A touch is turned into a world-space target, each dragging frame projects it onto the
 * edge From-To and steps towards it, and coming within ArriveDistance of an end picks the next
 * edge from that point's Neighbours. SlidingPathPoint rewrites those same Neighbours lists as its
 * driver moves, then re-attaches the slider riding on it so that its edge matches the new links.
 * Start has to run first in both: it fills From and To here, and the copy of the start links
 * there. Saved records name the two ends by save key, and loading falls back to the initial ends.
 */
#include "Game/Scripts/PuzzleItems/PathSlider.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PathPoint, "", "PathPoint")
{
    t.Method<&PathPoint::set_Passable>("set_Passable");
    t.Method<&PathPoint::get_Passable>("get_Passable");
    t.Method<&PathPoint::IsConnectedTo>("IsConnectedTo");
}
QV_DEFINE_TYPE(Game::SlidingPathPoint, "", "SlidingPathPoint")
{
    // Start and Update are public in C++ but registered with the private attribute, as are the
    // slider's own callbacks below.
    t.Method<&SlidingPathPoint::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SlidingPathPoint::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PathGatePoint, "", "PathGatePoint") {}
// In C++ the delegate is a free struct, because the slider's field list needs it before the class
// exists; it is registered as nested in PathSlider under the name ReachedPoint.
QV_DEFINE_NESTED_DELEGATE(Game::PathSliderReachedPoint, "", "ReachedPoint", Game::PathSlider)
QV_DEFINE_TYPE(Game::PathSliderState, "", "PathSliderState") {}
QV_DEFINE_TYPE(Game::PathSlider, "", "PathSlider")
{
    t.Method<&PathSlider::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PathSlider::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PathSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PathSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PathSlider::ReleaseAllTouches>("ReleaseAllTouches");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Compares by object identity, so two points at the same place stay distinct. A null list holds
// nothing.
bool PathListHolds(const qv::Ref<PathPointList>& list, PathPoint* point)
{
    if (list.IsNull())
        return false;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).get() == point)
            return true;
    return false;
}

// Does not test the point, so callers check that it is live first.
Vector3 PathPointPosition(const qv::Ref<PathPoint>& point)
{
    return point->Position();
}

// The move points the edge's way: the sign of the dot product of both normalised (each zero when
// not longer than the vector epsilon), without the divisions.
bool HeadsAlong(Vector3 edge, Vector3 move)
{
    // A zero move gives false, just like a move backwards: edge (2,0,0) with move (-0.01,0,0) has
    // the dot product -0.02. Update relies on this to prefer From when the slider did not move.
    return Vector3::Dot(edge, move) > 0.0f && std::sqrt(edge.get_sqrMagnitude()) > TarvoEngine::kVectorEpsilon &&
           std::sqrt(move.get_sqrMagnitude()) > TarvoEngine::kVectorEpsilon;
}
} // namespace

// -- points ----------------------------------------------------------------------------------------

bool PathPoint::IsMutual(const qv::Ref<PathPointList>& mine, const qv::Ref<PathPoint>& other,
                         const qv::Ref<PathPointList>& theirs, const char* oneSidedText)
{
    if (!PathListHolds(mine, other.get()))
        return false;
    // A one-sided link is reported but still counts as connected, because the answer depends on
    // this point's own list. A dead other point is not reported, as it has no list to compare.
    if (qv::IsLive(other.get()) && !PathListHolds(theirs, this))
        GameDebug::AssertAndWarn((std::string(oneSidedText) + get_gameObject()->get_name()->ToUtf8() + " -> ").c_str(),
                                 other->get_gameObject());
    return true;
}

bool PathPoint::IsConnectedTo(qv::Ref<PathPoint> other)
{
    // The other point's list is read only when that point is live; the null passed otherwise is
    // never searched, since IsMutual makes the same test first.
    return IsMutual(Connections, other, qv::IsLive(other.get()) ? other->Connections : nullptr,
                    Names::kPathPointOneSided);
}

void PathPoint::AddNeighbour(qv::Ref<PathPoint> other)
{
    if (Neighbours.IsNull())
        Neighbours = qv::New<PathPointList>();
    if (!PathListHolds(Neighbours, other.get()))
        Neighbours->Add(other);
}

void PathPoint::RemoveNeighbour(qv::Ref<PathPoint> other)
{
    if (Neighbours.IsNull())
        return;
    // Runs backwards because RemoveAt shifts the later entries down: going forwards through A, B,
    // B would skip the second B.
    for (int32_t i = Neighbours->get_Count() - 1; i >= 0; --i)
        if (Neighbours->get_Item(i).get() == other.get())
            Neighbours->RemoveAt(i);
}

// The transform that gets moved: the parent, so that everything under it travels along, or the
// point itself when it has no parent.
qv::Ref<TarvoEngine::Transform> SlidingPathPoint::Section()
{
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    return qv::IsLive(parent.get()) ? parent : get_transform();
}

void SlidingPathPoint::Start()
{
    // A copy, not a second reference: Unlink clears Neighbours in place, which would empty the
    // start links as well.
    StartNeighbours = qv::New<PathPointList>();
    if (!Neighbours.IsNull())
        for (int32_t i = 0; i < Neighbours->get_Count(); ++i)
            StartNeighbours->Add(Neighbours->get_Item(i));
    StartLocalPosition = Section()->get_localPosition();
    m_Broken = !qv::IsLive(Driver.get()) || !qv::IsLive(EndMarker.get());
    if (m_Broken)
        GameDebug::AssertAndWarn(Names::kSlidingPointNoDriver, get_gameObject());
}

// Removes the links in both directions. The other points drop this one first, while the list still
// says who they are; clearing it earlier would leave them pointing here.
void SlidingPathPoint::Unlink()
{
    if (Neighbours.IsNull())
        Neighbours = qv::New<PathPointList>();
    for (int32_t i = 0; i < Neighbours->get_Count(); ++i)
        if (qv::Ref<PathPoint> n = Neighbours->get_Item(i); qv::IsLive(n.get()))
            n->RemoveNeighbour(this);
    Neighbours->Clear();
}

void SlidingPathPoint::LinkAll(const qv::Ref<PathPointList>& points)
{
    if (points.IsNull())
        return;
    for (int32_t i = 0; i < points->get_Count(); ++i)
    {
        qv::Ref<PathPoint> p = points->get_Item(i);
        // Skipping itself keeps the point from becoming its own neighbour, which would also make
        // Unlink remove entries from the list it is walking.
        if (!qv::IsLive(p.get()) || p.get() == this)
            continue;
        AddNeighbour(p);
        p->AddNeighbour(this);
    }
}

void SlidingPathPoint::Update()
{
    // Tested again after Start because the driver or the marker can be destroyed later.
    if (m_Broken || !qv::IsLive(Driver.get()) || !qv::IsLive(EndMarker.get()))
        return;
    const float v = Driver->GetPosition();
    // A driver without a track reports 0; a value that is not a number changes nothing.
    if (std::isfinite(v) && v != LastValue)
    {
        qv::Ref<TarvoEngine::Transform> section = Section();
        // The marker's local position is used in the section's parent space, so both need the same
        // parent for the blend to lead to the marker.
        section->set_localPosition(Vector3::Lerp(StartLocalPosition, EndMarker->get_localPosition(), v));
        // Old links go before new ones are made, so start and end links never mix. With Threshold
        // 0.05, a value of 0.03 links the start set, 0.97 the end set, and 0.5 leaves the point
        // unlinked.
        Unlink();
        if (v < Threshold)
        {
            LinkAll(StartNeighbours);
            section->set_localPosition(StartLocalPosition);
        }
        else if (v > 1.0f - Threshold)
        {
            LinkAll(EndNeighbours);
            section->set_position(EndMarker->get_position());
        }
        if (qv::IsLive(Rider.get()))
        {
            // The rider is placed after the section has moved and the links are rebuilt, because
            // AttachToPoint reads both. Between the ends there is no neighbour, so the slider gets
            // a null To, the base IsDragging turns false, and it stays on the section.
            Rider->get_transform()->set_position(get_transform()->get_position());
            if (qv::Ref<PathSlider> slider = Rider->GetComponent<PathSlider>(); qv::IsLive(slider.get()))
                slider->AttachToPoint(this);
        }
        LastValue = v;
    }
    // Outside the change test, so switching LockDriver takes effect even while the driver stands
    // still.
    Driver->set_enabled(!LockDriver);
}

// -- slider ----------------------------------------------------------------------------------------

void PathSlider::Start()
{
    From = InitialFrom;
    To = InitialTo;
    // The type needs its namespace here because the field of the same name hides it. The component
    // may be absent; IsDragging and ReleaseAllTouches check for that.
    TouchReceiver = get_gameObject()->GetComponent<Game::TouchReceiver>();
    Target = get_transform()->get_position();
    if (!qv::IsLive(InitialFrom.get()) || !qv::IsLive(InitialTo.get()))
        GameDebug::AssertAndWarn(Names::kPathSliderNoEdge, get_gameObject());
    if (!RollingClip.IsNull())
    {
        RollingSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        RollingSource->set_playOnAwake(false);
        RollingSource->set_loop(true);
        RollingSource->set_clip(RollingClip);
        RollingSource->set_volume(0.0f);
    }
}

bool PathSlider::DragPlaneRaycast(TarvoEngine::Vector2 screen, Vector3& hit)
{
    hit = Vector3::get_zero();
    TarvoEngine::Ray ray{};
    if (!MainCameraRay(screen, ray))
        return false;
    // The plane's normal is the reversed ray, so the plane faces the touch ray itself and passes
    // through the slider, keeping the hit at the slider's depth.
    TarvoEngine::Plane plane = TarvoEngine::Plane::Make(-ray.get_direction(), get_transform()->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    const Vector3 point = ray.get_origin() + ray.get_direction() * distance;
    if (!TarvoEngine::IsFinite(point))
        return false;
    hit = point;
    return true;
}

void PathSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    Vector3 hit;
    // Remembers where on the slider it was grabbed, so it does not jump to centre itself under the
    // finger. Grabbed at x 1.2 while standing at 1.0, the offset is 0.2, and a later hit at 1.7
    // gives the target 1.5.
    if (DragPlaneRaycast(touch->pixelPosition, hit))
        GrabOffset = hit - get_transform()->get_position();
}

void PathSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    Vector3 hit;
    if (!DragPlaneRaycast(touch->pixelPosition, hit))
        return;
    Target = hit - GrabOffset;
    GameDebug::DrawCross(Target, 0.3f, 0.0f);
}

void PathSlider::ReleaseAllTouches()
{
    if (qv::IsLive(TouchReceiver.get()))
        TouchReceiver->ReleaseAllTouches();
}

bool PathSlider::IsDragging()
{
    return qv::IsLive(TouchReceiver.get()) && TouchReceiver->get_TouchCount() > 0 && qv::IsLive(From.get()) &&
           qv::IsLive(To.get());
}

float PathSlider::GetSpeed(Vector3)
{
    return Speed;
}

// Matches each end separately, so a point shared by the old and the new edge is not read again.
Vector3 PathSlider::PointAt(const qv::Ref<PathPoint>& point)
{
    if (m_InStep && !m_EndsFrom.IsNull() && point.get() == m_EndsFrom.get())
        return m_FromAt;
    if (m_InStep && !m_EndsTo.IsNull() && point.get() == m_EndsTo.get())
        return m_ToAt;
    return PathPointPosition(point);
}

void PathSlider::RememberEdge(Vector3 from, Vector3 to)
{
    if (!m_InStep)
        return;
    m_EndsFrom = From;
    m_EndsTo = To;
    m_FromAt = from;
    m_ToAt = to;
}

void PathSlider::MoveFromTo(Vector3 at, Vector3 to)
{
    // An exact comparison, so even the smallest real step is written. Setting m_Stayed lets Update
    // reuse the position it already has.
    if (m_InStep && at.x == to.x && at.y == to.y && at.z == to.z)
    {
        m_Stayed = true;
        return;
    }
    Place()->set_position(to);
}

void PathSlider::EdgeEnds(Vector3& from, Vector3& to)
{
    if (m_InStep && !m_EndsFrom.IsNull() && m_EndsFrom.get() == From.get() && m_EndsTo.get() == To.get())
    {
        from = m_FromAt;
        to = m_ToAt;
        return;
    }
    // Both positions are fetched before RememberEdge overwrites the stored pair. Going from edge
    // A-B to B-C, B comes from the old m_ToAt while C is read fresh.
    const Vector3 a = PointAt(From), b = PointAt(To);
    RememberEdge(a, b);
    from = a;
    to = b;
}

void PathSlider::Update()
{
    const qv::Ref<TarvoEngine::Transform>& t = Place();
    const Vector3 before = t->get_position();
    if (!IsDragging())
    {
        // Keeps the target on the slider between drags, so a new touch does not start with a pull
        // towards an old target.
        Target = before;
        if (qv::IsLive(RollingSource.get()) && RollingSource->get_isPlaying())
            RollingSource->Stop();
        return;
    }
    // The edge's positions are shared by the step and the reached test, and forgotten after them
    // (however they end), so no later read sees them.
    struct StepScope
    {
        PathSlider& slider;
        explicit StepScope(PathSlider& s) : slider(s)
        {
            slider.m_InStep = true;
            slider.m_Stayed = false;
        }
        // Being a destructor, this also runs when a reached handler throws, so the remembered
        // positions cannot leak into a later frame.
        ~StepScope()
        {
            slider.m_InStep = false;
            slider.m_EndsFrom = nullptr;
            slider.m_EndsTo = nullptr;
        }
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;
    };
    Vector3 move;
    {
        const StepScope step(*this);
        MoveTowardsTarget(before);
        const Vector3 after = m_Stayed ? before : t->get_position();
        // Measured before OnReachedPoint, so a handler that moves the slider adds nothing to this
        // frame's rolling speed.
        move = after - before;
        if (qv::IsLive(From.get()) && qv::IsLive(To.get()))
        {
            Vector3 from, to;
            EdgeEnds(from, to);
            const float r2 = ArriveDistance * ArriveDistance;
            // Both ends can be in range on a short edge, so the one being approached wins. A
            // slider resting at From reports From again on each dragging frame, and that lets it
            // choose another branch when the finger changes direction.
            const bool nearTo = (to - after).get_sqrMagnitude() < r2;
            const bool nearFrom = (from - after).get_sqrMagnitude() < r2;
            qv::Ref<PathPoint> reached;
            if (HeadsAlong(to - from, move))
                reached = nearTo ? To : nearFrom ? From : nullptr;
            else
                reached = nearFrom ? From : nearTo ? To : nullptr;
            if (!reached.IsNull())
                OnReachedPoint(reached);
        }
    }
    if (!qv::IsLive(RollingSource.get()))
        return;
    // A frame of time 0 and the jump of a load count as standing still.
    const float dt = TarvoEngine::Time::get_deltaTime();
    // The negated comparison also catches a time that is not a number. SkipSpeedOnce outlasts
    // frames without a drag, since those return earlier.
    float speed = SkipSpeedOnce || !(dt > 0.0f) ? 0.0f : move.get_magnitude() / dt;
    SkipSpeedOnce = false;
    if (!std::isfinite(speed))
        speed = 0.0f;
    if (speed > MinSoundSpeed)
    {
        if (!RollingSource->get_isPlaying())
            RollingSource->Play();
    }
    else if (RollingSource->get_isPlaying())
        RollingSource->Stop();
    // Volume grows linearly up to FullVolumeSpeed: a move of 0.01 in 0.02 seconds is speed 0.5,
    // which against 3 gives about 0.17. A FullVolumeSpeed of zero or less means full volume for
    // any movement.
    RollingSource->set_volume(FullVolumeSpeed > 0.0f ? TarvoEngine::Mathf::Clamp01(speed / FullVolumeSpeed)
                                                     : (speed > 0.0f ? 1.0f : 0.0f));
}

void PathSlider::MoveTowardsTarget(Vector3 before)
{
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    const Vector3 from = PathPointPosition(From);
    const Vector3 edge = PathPointPosition(To) - from;
    const float length = edge.get_magnitude();
    if (!(length > 0.0f))
        return;
    // The clamp keeps the goal between the ends. For an edge from (0,0,0) to (2,0,0) and target
    // (1.5,1,0), t is 0.75 and the goal (1.5,0,0); from x 1.0 at speed 0.5 and a frame of 0.02
    // seconds, the slider gets to 1.01.
    const float t = TarvoEngine::Mathf::Clamp01(Vector3::Dot(Target - from, edge.get_normalized()) / length);
    const Vector3 goal = from + edge * t;
    GameDebug::DrawCross(goal, 0.2f, 0.0f);
    const Vector3 offset = goal - before;
    const float reach = GetSpeed(offset) * TarvoEngine::Time::get_deltaTime();
    if (!(reach > 0.0f) || !std::isfinite(reach))
        return;
    const Vector3 after = before + Vector3::ClampMagnitude(offset, reach);
    if (TarvoEngine::IsFinite(after))
        MoveFromTo(before, after);
}

// Attaching comes first, so a handler already sees the new From, To and ArrivedAt and may change
// them.
void PathSlider::OnReachedPoint(qv::Ref<PathPoint> point)
{
    AttachToPoint(point);
    NotifyReached(point);
}

bool PathSlider::NotifyReached(const qv::Ref<PathPoint>& point)
{
    qv::Ref<ReachedPointHandler> handler = ReachedPoint;
    if (handler.IsNull())
        return false;
    handler->Invoke(point);
    // The handler may have moved points, so the next read in this step has to fetch positions
    // again.
    m_EndsFrom = nullptr;
    m_EndsTo = nullptr;
    return true;
}

qv::Ref<PathPoint> PathSlider::BestNeighbour(const qv::Ref<PathPoint>& point, Vector3 want)
{
    const Vector3 at = PathPointPosition(point);
    qv::Ref<PathPoint> pick;
    float best = 0.0f;
    if (!point->Neighbours.IsNull())
        for (int32_t i = 0; i < point->Neighbours->get_Count(); ++i)
        {
            qv::Ref<PathPoint> n = point->Neighbours->get_Item(i);
            if (!qv::IsLive(n.get()) || !n->Passable)
                continue;
            const float dot = Vector3::Dot((PathPointPosition(n) - at).get_normalized(), want);
            // The null test lets the first passable neighbour in even with a negative dot product;
            // after that only a strictly better one replaces it. Dots of -0.5, 0.8 and 0.8 pick
            // the second. A zero `want` makes every dot 0 and picks the first.
            if (pick.IsNull() || dot > best)
            {
                pick = n;
                best = dot;
            }
        }
    return pick;
}

void PathSlider::AttachToPoint(qv::Ref<PathPoint> point)
{
    // Set even when the point is null or dead; From and To then keep their old values.
    ArrivedAt = point;
    if (!qv::IsLive(point.get()))
        return;
    const Vector3 at = PathPointPosition(point);
    // The direction is taken from the point, not from the slider, which may still be up to
    // ArriveDistance away.
    qv::Ref<PathPoint> pick = BestNeighbour(point, Target - at);
    From = point;
    To = pick;
    GameDebug::DrawCross(at, 0.2f, 0.0f);
    if (!pick.IsNull())
        GameDebug::DrawCross(PathPointPosition(pick), 0.2f, 0.0f);
}

qv::Ref<SavedState> PathSlider::CreateState()
{
    return qv::New<State>();
}

void PathSlider::SaveState(qv::Ref<SavedState> record)
{
    // A record of another type becomes null here and is left untouched.
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->FromKey = SaveKey::GetPath(From);
    s->ToKey = SaveKey::GetPath(To);
    s->Position = get_transform()->get_position();
    s->Target = Target;
}

void PathSlider::LoadState(qv::Ref<SavedState> record, int32_t)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        LoadPathRecord(s);
}

bool PathSlider::LoadPathRecord(const qv::Ref<State>& s)
{
    // Checked before anything is assigned, so a refused record leaves the slider entirely as it
    // was.
    if (!TarvoEngine::IsFinite(s->Position) || !TarvoEngine::IsFinite(s->Target))
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8(std::string(Names::kPathSliderBadRecord) + GetKey()->ToUtf8()), this);
        return false;
    }
    // A key of a component that is not a point (the scene changed) counts as not found.
    qv::Ref<PathPoint> from = qv::As<PathPoint>(SaveKey::FindByPath(s->FromKey));
    qv::Ref<PathPoint> to = qv::As<PathPoint>(SaveKey::FindByPath(s->ToKey));
    // Each end falls back on its own, so one lost key can pair a saved point with an initial one.
    From = qv::IsLive(from.get()) ? from : InitialFrom;
    To = qv::IsLive(to.get()) ? to : InitialTo;
    get_transform()->set_position(s->Position);
    Target = s->Target;
    // Makes the next speed computed for the rolling sound count as zero.
    SkipSpeedOnce = true;
    return true;
}
} // namespace Game
