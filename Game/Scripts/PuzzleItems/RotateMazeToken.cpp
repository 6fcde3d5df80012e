/*
 * Moves a token along a track of corners while a finger drags it. A drag frame casts the finger's
 * ray onto the token's plane, limits the step, lets ChangeSegment choose the segment, projects the
 * step onto it and places the transform. Without a touch, LateUpdate places the token again from
 * the stored position. The pair from and to and the fraction position hold where the token is, so
 * its transform can be rebuilt from the corners. Turning at a shared place reads
 * coincidentCorners, which have to be found beforehand.
 */
#include "Game/Scripts/PuzzleItems/RotateMazeToken.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::RotateMazeCorner, "", Game::Names::kRotateMazeCornerClass)
{
    t.Method<&RotateMazeCorner::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RotateMazeCorner::FindCoincidentCorners>("FindCoincidentCorners");
}
QV_DEFINE_TYPE(Game::RotateMazeToken, "", Game::Names::kRotateMazeTokenClass)
{
    t.Method<&RotateMazeToken::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RotateMazeToken::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&RotateMazeToken::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&RotateMazeToken::OnTouchAdded>("OnTouchAdded");
    t.Method<&RotateMazeToken::OnTouchUpdate>("OnTouchUpdate");
    t.Method<&RotateMazeToken::OnTouchRemoved>("OnTouchRemoved");
    t.Method<&RotateMazeToken::SetMaze>("SetMaze");
    t.Method<&RotateMazeToken::GetPosition>("GetPosition");
    t.Method<&RotateMazeToken::SetPosition>("SetPosition");
    t.Method<&RotateMazeToken::Project>("Project");
    t.Method<&RotateMazeToken::ApplyPosition>("ApplyPosition");
}

namespace Game
{
using TarvoEngine::Vector3;

void RotateMazeCorner::Start()
{
    if (!TarvoEngine::IsFinite(GetPosition()))
        GameDebug::AssertAndWarn(Names::kRotateMazeCornerNotFinite, get_gameObject());
    FindCoincidentCorners();
}

void RotateMazeCorner::FindCoincidentCornersInPass(int32_t stamp)
{
    coincidentCorners->Clear();
    if (nearbyCorners.IsNull())
        return;
    // A pass has a stamp above 0, so -1 matches no remembered place and both corners are read
    // live.
    const Vector3 here = m_Stamp == stamp ? m_Remembered : GetPosition();
    const int32_t n = nearbyCorners->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        RotateMazeCorner* other = (*nearbyCorners)[i].get();
        if (!qv::IsLive(other))
            continue;
        const Vector3 there = other->m_Stamp == stamp ? other->m_Remembered : other->GetPosition();
        // A non-finite place compares false: it never coincides.
        if ((there - here).get_sqrMagnitude() < kCoincidentSqr)
            coincidentCorners->Add(other);
    }
}

qv::Ref<TouchReceiver> RotateMazeToken::get_Receiver()
{
    if (m_Receiver.IsNull())
        m_Receiver = get_gameObject()->GetComponent<TouchReceiver>();
    return m_Receiver;
}

void RotateMazeToken::Start()
{
    if (m_Started)
        return;
    // Set before the checks, so later calls from the engine or OnTouchAdded neither repeat the
    // warning nor add a second audio source.
    m_Started = true;
    if (!qv::IsLive(from.get()) || !qv::IsLive(to.get()))
    {
        GameDebug::AssertAndWarn(Names::kRotateMazeTokenNoSegment, get_gameObject());
        set_enabled(false);
        return;
    }
    position = Project(get_transform()->get_position());
    ApplyPosition();
    ComputePlaneNormal();
    if (!slideSound.IsNull())
    {
        slideSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        slideSource->set_playOnAwake(false);
        slideSource->set_loop(true);
        slideSource->set_clip(slideSound);
        slideSource->set_volume(0.0f);
    }
}

void RotateMazeToken::LateUpdate()
{
    // The corners can move with the board, so an untouched token is put back on its segment here;
    // during a touch OnTouchUpdate places it.
    if (!IsHeld())
        ApplyPosition();
}

void RotateMazeToken::OnDisable()
{
    if (qv::IsLive(slideSource.get()))
        slideSource->Stop();
}

bool RotateMazeToken::SegmentIsShort()
{
    if (!qv::IsLive(from.get()) || !qv::IsLive(to.get()))
        return true;
    const float length = (to->GetPosition() - from->GetPosition()).get_magnitude();
    // Not finite counts as short too: no direction to slide along.
    if (length >= kShortestSegment && std::isfinite(length))
        return false;
    if (!m_ShortWarned)
    {
        m_ShortWarned = true;
        GameDebug::AssertAndWarn(Names::kRotateMazeTokenShortSegment, get_gameObject());
    }
    return true;
}

float RotateMazeToken::Project(Vector3 point)
{
    if (SegmentIsShort())
        return 0.0f;
    const Vector3 a = from->GetPosition();
    const Vector3 d = to->GetPosition() - a;
    const float length = d.get_magnitude();
    // The dot product with the unit direction is a distance along the segment, and dividing by
    // length makes it a fraction. With from at 0 and to at 4 on x, the point (3, 2, 0) gives 3 / 4
    // = 0.75: the sideways part drops out. Points past an end clamp to it.
    const float p = Vector3::Dot(point - a, d * (1.0f / length)) / length;
    return std::isfinite(p) ? TarvoEngine::Mathf::Clamp01(p) : 0.0f;
}

void RotateMazeToken::ApplyPosition()
{
    if (!qv::IsLive(from.get()) || !qv::IsLive(to.get()))
        return;
    const Vector3 a = from->GetPosition();
    const Vector3 p = a + (to->GetPosition() - a) * position;
    if (TarvoEngine::IsFinite(p))
        get_transform()->set_position(p);
}

void RotateMazeToken::SetPosition(float value)
{
    position = std::isfinite(value) ? TarvoEngine::Mathf::Clamp01(value) : position;
    ApplyPosition();
}

// The plane holds the segment and a second direction, tried in this order: a corner linked at to,
// one linked at from, one near to, then the world axes. The result is stored, and a drag does not
// refresh it.
void RotateMazeToken::ComputePlaneNormal()
{
    planeNormal = Vector3::get_up();
    if (!qv::IsLive(from.get()) || !qv::IsLive(to.get()))
        return;
    const Vector3 a = from->GetPosition();
    const Vector3 b = to->GetPosition();
    const Vector3 s = b - a;
    // The first corner of the list that is not `skip`, as a direction from `base`.
    auto third = [](const qv::Ref<RotateMazeCornerList>& list, const qv::Ref<RotateMazeCorner>& skip, Vector3 base,
                    Vector3& direction)
    {
        if (list.IsNull())
            return false;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            const qv::Ref<RotateMazeCorner>& c = list->get_Item(i);
            if (qv::IsLive(c.get()) && c.get() != skip.get())
            {
                direction = c->GetPosition() - base;
                return true;
            }
        }
        return false;
    };
    auto tryNormal = [&](Vector3 direction)
    {
        // Parallel directions give a cross product near zero, which cannot be normalized. A
        // segment (2, 0, 0) and a direction (0, 3, 0) give (0, 0, 6), stored as (0, 0, 1).
        const Vector3 n = Vector3::Cross(s, direction);
        if (!TarvoEngine::IsFinite(n) || n.get_sqrMagnitude() < 1e-12f)
            return false;
        planeNormal = Vector3::Normalize(n);
        return true;
    };
    Vector3 direction{};
    bool found = false;
    if (third(to->links, from, b, direction))
    {
        found = true;
        if (tryNormal(direction))
            return;
    }
    if (third(from->links, to, a, direction))
    {
        found = true;
        if (tryNormal(direction))
            return;
    }
    if (third(to->nearbyCorners, from, b, direction))
    {
        found = true;
        if (tryNormal(direction))
            return;
    }
    // A straight track has a third corner but no usable normal from it; that case goes on to the
    // axes without a warning.
    if (!found)
        GameDebug::AssertAndWarn(Names::kRotateMazeTokenNoPlane, get_gameObject());
    if (tryNormal(Vector3::get_up()))
        return;
    // The segment lies along world up (or the corners gave no plane): a perpendicular of it.
    if (!tryNormal(Vector3::get_right()))
        tryNormal(Vector3::get_forward());
}

void RotateMazeToken::OnTouchAdded(qv::Ref<TouchInfo>)
{
    // A touch may come before the engine's Start, and slideSource is made there. The loop then
    // plays at volume 0 until a drag raises it.
    Start();
    if (qv::IsLive(slideSource.get()))
    {
        slideSource->set_volume(0.0f);
        slideSource->Play();
    }
}

void RotateMazeToken::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (qv::IsLive(slideSource.get()))
        slideSource->Stop();
}

void RotateMazeToken::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    TarvoEngine::Ray ray{};
    if (!MainCameraRay(touch, ray) || !(dt > 0.0f) || SegmentIsShort())
        return;
    const Vector3 here = get_transform()->get_position();
    float enter = 0.0f;
    if (!TarvoEngine::Plane::Make(planeNormal, here).Raycast(ray, enter))
        return;
    const Vector3 h = ray.GetPoint(enter);
    const Vector3 u = Vector3::Normalize(to->GetPosition() - from->GetPosition());
    const float f = Vector3::Dot(h - here, u);
    const float step = speed * dt;
    // f is the signed distance to the finger along the segment. With speed 1 and dt 0.02, a finger
    // 0.5 ahead moves the target by 0.02; a finger within the step gives h itself, whose sideways
    // part Project removes.
    const Vector3 target = std::fabs(f) > step ? here + u * (f < 0.0f ? -step : step) : h;
    if (qv::IsLive(slideSource.get()))
        slideSource->set_volume(step > 0.0f ? TarvoEngine::Mathf::Clamp01(std::fabs(f) / step) : 0.0f);
    // Has to come before the projection below, because position must be a fraction of the segment
    // the token continues on.
    ChangeSegment(h, target);
    const float old = position;
    position = Project(target);
    // Sounds on leaving the inner range for an end, so a token held at a corner does not repeat
    // it.
    if (old >= 0.01f && old <= 0.99f && (position < 0.01f || position > 0.99f) && !endSounds.IsNull() &&
        endSounds->get_Count() > 0)
    {
        qv::Ref<TarvoEngine::AudioClip> clip = TarvoEngine::RandomElement(endSounds);
        if (!clip.IsNull())
            SoundPool::PlayClip(clip, nullptr, 1.0f);
    }
    ApplyPosition();
}

void RotateMazeToken::ChangeSegment(Vector3 hit, Vector3 target)
{
    const float p = Project(target);
    qv::Ref<RotateMazeCorner> corner;
    if (p > 0.99f)
        corner = to;
    else if (p < 0.01f)
        corner = from;
    else
        return;
    // At the goal the touches are let go and the segment stays, so the caller's projection leaves
    // the token at this end.
    if (qv::IsLive(maze.get()) && maze->IsGoal(corner))
    {
        if (qv::IsLive(get_Receiver().get()))
            m_Receiver->ReleaseAllTouches();
        return;
    }
    const Vector3 at = corner->GetPosition();
    // Left unnormalized: its length scales all candidates alike and does not change their order.
    // With the finger at (1, 0.2) from the corner, a link along x scores 1 and one along y scores
    // 0.2.
    const Vector3 d = hit - at;
    qv::Ref<RotateMazeCorner> best;
    float bestDot = 0.0f;
    auto consider = [&](const qv::Ref<RotateMazeCornerList>& list)
    {
        if (list.IsNull())
            return;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            const qv::Ref<RotateMazeCorner>& c = list->get_Item(i);
            if (!qv::IsLive(c.get()))
                continue;
            // A candidate at a non-finite place (or this very place) has no direction.
            const Vector3 toward = c->GetPosition() - at;
            if (!TarvoEngine::IsFinite(toward) || toward.get_sqrMagnitude() == 0.0f)
                continue;
            const float dot = Vector3::Dot(Vector3::Normalize(toward), d);
            if (!std::isfinite(dot))
                continue;
            // The first usable candidate is taken even with a negative dot, so a finger pointing
            // away from all links still selects the closest direction.
            if (best.IsNull() || dot > bestDot)
            {
                best = c;
                bestDot = dot;
            }
        }
    };
    consider(corner->links);
    const qv::Ref<RotateMazeCornerList>& coincident = corner->get_CoincidentCorners();
    for (int32_t i = 0; i < coincident->get_Count(); ++i)
        if (qv::IsLive(coincident->get_Item(i).get()))
            consider(coincident->get_Item(i)->links);
    if (best.IsNull())
        return;
    // The end at this corner keeps its role and the other end is replaced, so position stays near
    // the same end. If best is already the other end, nothing changes.
    if (!corner->links.IsNull() && corner->links->Contains(best))
    {
        if (from.get() == corner.get())
            to = best;
        else
            from = best;
        return;
    }
    // Here best is linked from a coincident corner, so the new segment has to start at that corner
    // instead of this one. The caller's projection then puts position near 0.
    for (int32_t i = 0; i < coincident->get_Count(); ++i)
    {
        const qv::Ref<RotateMazeCorner>& c = coincident->get_Item(i);
        if (qv::IsLive(c.get()) && !c->links.IsNull() && c->links->Contains(best))
        {
            from = c;
            to = best;
            return;
        }
    }
}
} // namespace Game
