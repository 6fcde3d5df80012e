/*
 * Moves a token along one edge of a track network and switches edges at the nodes.
 * MoveTowardsTarget builds a velocity from gravity or the finger, lets CollideAll limit it, takes
 * the step and puts the token back on the line from From to To. When a node is reached,
 * OnReachedPoint changes the velocity and AttachToPoint uses it, or the finger, to pick the next
 * edge. These steps share velocity, Target and the From/To pair, so their order matters. Saving
 * adds the parent's name and the rotation to the slider's record.
 */
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::TrackNode, "", "TrackNode") {}
QV_DEFINE_TYPE(Game::LinkedTrackNode, "", "LinkedTrackNode")
{
    t.Method<&LinkedTrackNode::IsLinkedTo>("IsLinkedTo");
}
QV_DEFINE_TYPE(Game::NodeTrackSlider, "", "NodeTrackSlider")
{
    t.Method<&NodeTrackSlider::ReleaseTouches>("ReleaseTouches");
    t.Method<&NodeTrackSlider::IsHeld>("IsHeld");
}
QV_DEFINE_TYPE(Game::TrackBlocker, "", "TrackBlocker") {}
QV_DEFINE_TYPE(Game::TrackSliderTokenState, "", "TrackSliderTokenState") {}
QV_DEFINE_TYPE(Game::TrackSliderToken, "", "TrackSliderToken")
{
    // Reflection sees both methods as private although the C++ class declares them public.
    t.Method<&TrackSliderToken::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TrackSliderToken::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Does not check the node, so callers test it with IsLive first.
Vector3 TrackNodeAt(const qv::Ref<PathPoint>& node)
{
    return node->Position();
}

// Counts every neighbour, passable or not: a node whose second way is closed still counts 2 and is
// no dead end. A missing list counts as 0.
int32_t TrackConnectionCount(const qv::Ref<PathPoint>& node)
{
    return node->Neighbours.IsNull() ? 0 : node->Neighbours->get_Count();
}
} // namespace

void TrackSliderToken::Start()
{
    PathSlider::Start();
    // Written as a negated "greater than" so that a distance that is not a number warns too.
    if (qv::IsLive(From.get()) && qv::IsLive(To.get()) &&
        !(Vector3::Distance(TrackNodeAt(From), TrackNodeAt(To)) > radius))
        GameDebug::AssertAndWarn(Names::kTrackTokenShortEdge, get_gameObject());
}

bool LinkedTrackNode::IsLinkedTo(qv::Ref<PathPoint> other)
{
    if (other.get() == this)
        return false;
    // Null when the other point is not a LinkedTrackNode; it then has no links list, and null is
    // passed for its side.
    qv::Ref<LinkedTrackNode> linked = qv::As<LinkedTrackNode>(other);
    return IsMutual(links, other, linked.IsNull() ? nullptr : linked->links, Names::kLinkedTrackNodeOneSided);
}

bool NodeTrackSlider::IsHeld()
{
    return qv::IsLive(TouchReceiver.get()) && TouchReceiver->get_TouchCount() > 0;
}

void NodeTrackSlider::FollowNearerEndParent()
{
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    const Vector3 at = get_transform()->get_position();
    const bool nearerB = (TrackNodeAt(To) - at).get_sqrMagnitude() < (TrackNodeAt(From) - at).get_sqrMagnitude();
    get_transform()->SetParent((nearerB ? To : From)->get_transform()->get_parent());
}

Vector3 NodeTrackSlider::BounceAtNode(Vector3 velocity, Vector3 along, bool deadEnd, float restitution)
{
    // Positive when the velocity already runs into the new edge, negative when it runs against it.
    // At a dead end with restitution 0.5, (-4, 0, 0) on an edge along +x turns into (2, 0, 0).
    const float forward = Vector3::Dot(velocity, along);
    if (forward < 0.0f && deadEnd)
        return velocity * -restitution;
    // Elsewhere the part along the edge is kept whole. With restitution 0.5, (3, 4, 0) on an edge
    // along +x becomes (3, -2, 0).
    const Vector3 kept = along * forward;
    return kept - (velocity - kept) * restitution;
}

void TrackSliderToken::ReleaseAllTouches()
{
    PathSlider::ReleaseAllTouches();
    // AttachToPoint reads the velocity of a token that is not held, so an old one would still
    // steer the next edge choice.
    velocity = Vector3::get_zero();
}

bool TrackSliderToken::IsDragging()
{
    return true;
}

float TrackSliderToken::ContactDistance(float contact, bool interlocks, Vector3 offset, Vector3 otherUp)
{
    const Vector3 up = get_transform()->get_up();
    // Matching flags are not enough: the two up axes must oppose and the other piece must lie on
    // the side this token's up points to. Two default tokens then touch at 0.8 - 0.033 = 0.767.
    if (interlocks && Vector3::Dot(up, otherUp) < 0.0f && Vector3::Dot(up, offset.get_normalized()) > 0.0f)
        return contact - interlockMargin;
    return contact;
}

void TrackSliderToken::Collide(Vector3 otherAt, Vector3 otherUp, float contact, float dt)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 at = t->get_position();
    const Vector3 offset = otherAt - at;
    const float apart = offset.get_magnitude();
    const Vector3 toward = offset.get_normalized();
    // The absolute value lets parallel and opposite up axes both count. At the default 0.95 the
    // axes may differ by about 18 degrees; pieces tilted further are not pushed apart.
    const bool solid = std::fabs(Vector3::Dot(t->get_up(), otherUp)) > parallelThreshold;
    // No step this frame may carry the token through the other piece: a piece it collides with
    // stops it at the contact distance (a step of the whole contact distance could land on the
    // other's centre, where the push-back has no direction), another one it passes by at most that.
    const float limit = solid ? std::fmax(apart - contact, 0.0f) : contact;
    // With the pieces 0.9 apart, contact 0.8 and dt 0.02, the limit is 0.1, so a speed of 12 (a
    // step of 0.24) is cut to 5.
    if (Vector3::Dot(velocity.get_normalized(), toward) > 0.0f && limit < (velocity * dt).get_magnitude())
        velocity = velocity.get_normalized() * (limit / dt);
    if (apart < contact && solid)
    {
        t->set_position(at - toward * (contact - apart));
        if (Vector3::Dot(velocity, toward) > 0.0f)
            velocity = Vector3::get_zero();
    }
}

void TrackSliderToken::CollideAll(float dt)
{
    if (!otherTokens.IsNull())
        for (int32_t i = 0; i < otherTokens->get_Count(); ++i)
        {
            qv::Ref<TrackSliderToken> other = otherTokens->get_Item(i);
            if (!qv::IsLive(other.get()) || other.get() == this)
                continue;
            const Vector3 otherAt = other->get_transform()->get_position();
            const Vector3 otherUp = other->get_transform()->get_up();
            // The flags match crosswise, A on one token with B on the other; two tokens that both
            // have only A do not interlock.
            const bool interlocks = (interlockA && other->interlockB) || (interlockB && other->interlockA);
            // The own position is read again for each piece because an earlier Collide may have
            // pushed the token back.
            const float contact =
                ContactDistance(radius + other->radius, interlocks, otherAt - get_transform()->get_position(), otherUp);
            Collide(otherAt, otherUp, contact, dt);
        }
    if (!blockers.IsNull())
        for (int32_t i = 0; i < blockers->get_Count(); ++i)
        {
            qv::Ref<TrackBlocker> blocker = blockers->get_Item(i);
            if (!qv::IsLive(blocker.get()))
                continue;
            const Vector3 otherAt = blocker->get_transform()->get_position();
            const Vector3 otherUp = blocker->get_transform()->get_up();
            // A blocker keeps the margin clear unless the flags match, then only the radius.
            const bool interlocks = (interlockA && blocker->blockB) || (interlockB && blocker->blockA);
            const float contact = ContactDistance(radius + interlockMargin, interlocks,
                                                  otherAt - get_transform()->get_position(), otherUp);
            Collide(otherAt, otherUp, contact, dt);
        }
}

void TrackSliderToken::MoveTowardsTarget(Vector3)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A paused clock would divide by zero: the token keeps its pose and its velocity.
    if (!(dt > 0.0f) || !std::isfinite(dt) || !qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 a = TrackNodeAt(From);
    const Vector3 edge = TrackNodeAt(To) - a;
    const float length = edge.get_magnitude();
    if (!(length > 0.0f))
        return;
    const Vector3 d = edge / length;

    // A free token starts each frame from rest, so gravity never builds up speed: with gravity
    // -10, no drag and dt 0.02 the velocity is -0.2 and the step 0.004 before projection on the
    // edge.
    if (!IsHeld())
        velocity = Vector3::get_zero();
    velocity = velocity + Vector3::get_up() * (gravity * dt);
    velocity = velocity - velocity * (drag * dt);
    // The finger replaces gravity and drag with the velocity that would reach Target in this one
    // frame. Without a finger, Target follows the token, so no old goal remains.
    if (IsHeld())
        velocity = (Target - t->get_position()) / dt;
    else
        Target = t->get_position();
    velocity = d * Vector3::Dot(velocity, d);
    // The first pass limits the velocity before the step, the second one below pushes the token
    // out of overlaps left after it. The speed bound between them can only shorten the step, so
    // the first limit still holds.
    CollideAll(dt);
    velocity = Vector3::ClampMagnitude(velocity, maxSpeed);
    t->set_position(t->get_position() + velocity * dt);
    CollideAll(dt);

    const Vector3 at = t->get_position();
    // Distance travelled from From along the edge, measured after the collisions because they may
    // have moved the token. On an edge of length 2 with radius 0.4 and dead ends on both sides, s
    // stays between 0.4 and 1.6.
    const float s = Vector3::Dot(d, at - a);
    if (s < radius && TrackConnectionCount(From) < 2)
    {
        t->set_position(a + d * radius);
        velocity = Vector3::get_zero();
        return;
    }
    if (s > length - radius && TrackConnectionCount(To) < 2)
    {
        t->set_position(TrackNodeAt(To) - d * radius);
        velocity = Vector3::get_zero();
        return;
    }
    // A push-back runs along the line between two pieces and can leave the track, so the position
    // is projected onto the edge and clamped to its ends.
    t->set_position(s < 0.0f ? a : s > length ? TrackNodeAt(To) : a + d * s);
}

void TrackSliderToken::OnReachedPoint(qv::Ref<PathPoint> point)
{
    PathSlider::OnReachedPoint(point);
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    // Taken after the base call, so the bounce uses the edge as that call left it.
    const Vector3 along = (TrackNodeAt(To) - TrackNodeAt(From)).get_normalized();
    velocity = BounceAtNode(velocity, along, qv::IsLive(point.get()) && TrackConnectionCount(point) == 1, restitution);
    // Picks again because the bounce may have changed the velocity that a free token steers by.
    AttachToPoint(From);
}

void TrackSliderToken::AttachToPoint(qv::Ref<PathPoint> point)
{
    ArrivedAt = point;
    if (!qv::IsLive(point.get()))
        return;
    // A held token heads for the finger as seen from the node, not from its own position.
    const Vector3 travel = IsHeld() ? Target - TrackNodeAt(point) : velocity;
    qv::Ref<PathPoint> pick = BestNeighbour(point, travel.get_normalized());
    if (pick.IsNull())
        return;
    // Both ends change together and only once a neighbour is found, so the edge never mixes an old
    // end with a new one.
    From = point;
    To = pick;
}

qv::Ref<SavedState> TrackSliderToken::CreateState()
{
    return qv::New<State>();
}

void TrackSliderToken::SaveState(qv::Ref<SavedState> record)
{
    PathSlider::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    // A null name records that the token sits at the root.
    s->ParentName = qv::IsLive(parent.get()) ? parent->get_gameObject()->get_name() : nullptr;
    s->Rotation = get_transform()->get_rotation();
}

void TrackSliderToken::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Checked before LoadPathRecord so that a record with a bad rotation changes nothing on the
    // token.
    if (!MathUtil::IsUsableRotation(s->Rotation))
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8(std::string(Names::kTrackTokenBadRecord) + GetKey()->ToUtf8()), this);
        return;
    }
    if (!LoadPathRecord(s))
        return;
    // A token saved at the root has no parent name and stays at the root.
    if (System::String::IsNullOrEmpty(s->ParentName))
        get_transform()->SetParent(nullptr);
    else
    {
        // The parent is known only by its name, so renaming that object breaks the link in
        // existing saves; the token then keeps its current parent.
        qv::Ref<TarvoEngine::GameObject> parent = TarvoEngine::GameObject::Find(s->ParentName);
        if (qv::IsLive(parent.get()))
            get_transform()->SetParent(parent->get_transform());
        else
            GameDebug::AssertAndWarn(Names::kTrackTokenNoParent, get_gameObject());
    }
    // Set after the parent, so the saved world rotation is what remains whichever parent was
    // chosen.
    get_transform()->set_rotation(s->Rotation);
}
} // namespace Game
