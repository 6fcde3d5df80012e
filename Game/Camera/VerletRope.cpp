/*
 * Simulates a chain of points and lets scene transforms follow it. Update passes the frame time to
 * Step, which integrates every live node into m_Point, runs SolveLinks and PinAnchors in turn for
 * the iteration count, and then writes positions and rotations back. Nodes and links sit in two
 * linked lists and name their owner in m_Rope, which decides membership when solving and removing.
 * Nodes have to be added before the links that join them. Destroyed elements may stay in the
 * lists; the walks step over them.
 */
#include "Game/Camera/VerletRope.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::VerletRopeNode, "", "VerletRopeNode")
{
    t.Method<&VerletRopeNode::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&VerletRopeNode::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::VerletRopeLink, "", "VerletRopeLink")
{
    t.Method<&VerletRopeLink::Awake>("Awake", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::VerletRope, "", "VerletRope")
{
    t.Method<&VerletRope::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&VerletRope::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace
{
// A warning only: the value was mended, nothing is refused.
void RopeWarn(const qv::Ref<TarvoEngine::Component>& c, const char16_t* text)
{
    GameDebug::Warn(
        System::String::Concat(System::String::FromUtf16(std::u16string_view(text)), c->get_gameObject()->get_name()),
        c->get_gameObject());
}

// Negative values, NaN and infinities all give 0, while 1.5 stays 1.5. SolveLinks multiplies the
// length into node positions, so a single NaN here would spread from node to node.
float RopeLengthOrZero(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}
} // namespace

// ---- nodes

void VerletRopeNode::Awake()
{
    m_Transform = get_transform();
    Validate();
    ResetToRest();
}

void VerletRopeNode::Start()
{
    // An object moved between Awake and Start would otherwise carry that move into its first step
    // as speed.
    ResetToRest();
}

void VerletRopeNode::Validate()
{
    if (!std::isfinite(gravityScale))
    {
        gravityScale = 1.0f;
        RopeWarn(this, u"VerletRopeNode: gravityScale is not a number; 1 is used on ");
    }
    if (!std::isfinite(damping))
    {
        damping = 1.0f;
        RopeWarn(this, u"VerletRopeNode: damping is not a number; 1 is used on ");
    }
    if (!TarvoEngine::IsFinite(acceleration))
    {
        acceleration = Vector3{0, 0, 0};
        RopeWarn(this, u"VerletRopeNode: acceleration is not a number; zero is used on ");
    }
}

void VerletRopeNode::ResetToRest()
{
    // AddNode can get here before Awake has run, so the cache is filled here as well.
    if (!m_Transform)
        m_Transform = get_transform();
    // Speed is not stored: it is the gap between the current and the previous point, so making
    // them equal means no speed.
    m_Point = m_Transform->get_position();
    previousPosition = m_Point;
}

Vector3 VerletRopeNode::get_position()
{
    // Reads the transform, not m_Point; within a Step the two differ until the write-back.
    return get_transform()->get_position();
}

Quaternion VerletRopeNode::get_rotation()
{
    return get_transform()->get_rotation();
}

void VerletRopeNode::set_acceleration(Vector3 value)
{
    if (!TarvoEngine::IsFinite(value))
        RopeWarn(this, u"VerletRopeNode: a non-finite acceleration was refused on ");
    else
        acceleration = value;
}

void VerletRopeNode::set_gravityScale(float value)
{
    if (!std::isfinite(value))
        RopeWarn(this, u"VerletRopeNode: a non-finite gravityScale was refused on ");
    else
        gravityScale = value;
}

void VerletRopeNode::set_damping(float value)
{
    if (!std::isfinite(value))
        RopeWarn(this, u"VerletRopeNode: a non-finite damping was refused on ");
    else
        damping = value;
}

bool VerletRopeNode::IsAnchored() const
{
    // Asks the anchor reference at the time of the call, while the solver uses m_Anchored, the
    // answer Step took when it integrated the node.
    return static_cast<bool>(anchor);
}

Vector3 VerletRopeNode::AnchorPosition()
{
    return anchor ? anchor->get_position() : get_position();
}

// ---- links

void VerletRopeLink::Awake()
{
    // Comparing with the mended value catches every bad case at once, since NaN is unequal to
    // anything. A length of exactly 0 passes without a warning.
    if (RopeLengthOrZero(length) != length)
    {
        length = 0.0f;
        RopeWarn(this, u"VerletRopeLink: a negative or non-finite length became 0 on ");
    }
}

// Meant for a link that is not in a rope: clearing next and previous on a listed one would cut the
// walk at that link. m_Rope is left as it is.
void VerletRopeLink::Setup(qv::Ref<VerletRopeNode> a, qv::Ref<VerletRopeNode> b)
{
    nodeA = a;
    nodeB = b;
    next = nullptr;
    previous = nullptr;
}

void VerletRopeLink::MeasureLength()
{
    // With a node missing the distance is 0, and so the length becomes 0 too.
    length = RopeLengthOrZero(CurrentDistance());
}

void VerletRopeLink::SetLength(float value)
{
    length = RopeLengthOrZero(value);
}

float VerletRopeLink::CurrentDistance()
{
    if (!nodeA || !nodeB)
        return 0.0f;
    return (nodeB->get_position() - nodeA->get_position()).get_magnitude();
}

Vector3 VerletRopeLink::Midpoint()
{
    // With one node missing the other's position stands in; with both missing the result is the
    // origin.
    if (!nodeA || !nodeB)
        return nodeA ? nodeA->get_position() : (nodeB ? nodeB->get_position() : Vector3{0, 0, 0});
    const Vector3 a = nodeA->get_position();
    return a + (nodeB->get_position() - a) * 0.5f;
}

// ---- the rope

void VerletRope::Awake()
{
    if (!TarvoEngine::IsFinite(gravity))
    {
        gravity = Vector3{0, 0, 0};
        Report(u"VerletRope: gravity is not a number; zero is used on ");
    }
    if (!std::isfinite(damping))
    {
        damping = 1.0f;
        Report(u"VerletRope: damping is not a number; 1 is used on ");
    }
    if (iterations < 0 || iterations > kMaxIterations)
    {
        iterations = iterations < 0 ? 0 : kMaxIterations;
        Report(u"VerletRope: iterations clamped to 0..100 on ");
    }
}

void VerletRope::Report(const char16_t* text)
{
    RopeWarn(this, text);
}

void VerletRope::set_iterations(int32_t value)
{
    // Clamps without a warning, unlike Awake: -5 gives 0 and 250 gives 100. At 0 the nodes still
    // integrate and the anchors still hold, but no link length is enforced.
    iterations = value < 0 ? 0 : (value > kMaxIterations ? kMaxIterations : value);
}

void VerletRope::set_gravity(Vector3 value)
{
    if (!TarvoEngine::IsFinite(value))
        Report(u"VerletRope: a non-finite gravity was refused on ");
    else
        gravity = value;
}

void VerletRope::set_damping(float value)
{
    if (!std::isfinite(value))
        Report(u"VerletRope: a non-finite damping was refused on ");
    else
        damping = value;
}

bool VerletRope::ContainsNode(const qv::Ref<VerletRopeNode>& node) const
{
    // Compares object identity and tests for null, not liveness, so a destroyed node that is still
    // linked counts as contained.
    for (qv::Ref<VerletRopeNode> n = firstNode; !n.IsNull(); n = n->next)
        if (n.get() == node.get())
            return true;
    return false;
}

bool VerletRope::ContainsLink(const qv::Ref<VerletRopeLink>& link) const
{
    for (qv::Ref<VerletRopeLink> l = firstLink; !l.IsNull(); l = l->next)
        if (l.get() == link.get())
            return true;
    return false;
}

void VerletRope::AddNode(qv::Ref<VerletRopeNode> node)
{
    if (!node)
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: AddNode was given no node on ");
        return;
    }
    // Liveness is asked of the old rope, so a node whose former rope was destroyed may join this
    // one; its old list links are overwritten below.
    if (qv::IsLive(node->m_Rope.get()) || ContainsNode(node))
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: the node is in a rope already on ");
        return;
    }
    // A node whose object never woke (inactive) starts at rest here.
    if (node->m_Transform.IsNull())
        node->ResetToRest();
    node->m_Rope = this;
    node->next = nullptr;
    node->previous = lastNode;
    if (firstNode.IsNull())
        firstNode = node;
    else
        lastNode->next = node;
    lastNode = node;
}

void VerletRope::AddLink(qv::Ref<VerletRopeLink> link)
{
    if (!link)
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: AddLink was given no link on ");
        return;
    }
    if (qv::IsLive(link->m_Rope.get()) || ContainsLink(link))
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: the link is in a rope already on ");
        return;
    }
    if (!link->nodeA || !link->nodeB || link->nodeA->m_Rope.get() != this || link->nodeB->m_Rope.get() != this)
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: a link needs both of its nodes in the rope on ");
        return;
    }
    link->m_Rope = this;
    link->next = nullptr;
    link->previous = lastLink;
    if (firstLink.IsNull())
        firstLink = link;
    else
        lastLink->next = link;
    lastLink = link;
}

void VerletRope::RemoveNode(qv::Ref<VerletRopeNode> node)
{
    // AddNode sets m_Rope and RemoveNode clears it, so the field proves membership without a walk.
    if (node.IsNull() || node->m_Rope.get() != this)
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: RemoveNode was given a node outside the rope on ");
        return;
    }
    if (!node->previous.IsNull())
        node->previous->next = node->next;
    else
        firstNode = node->next;
    if (!node->next.IsNull())
        node->next->previous = node->previous;
    else
        lastNode = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
    // This also idles the links that still name the node: they stay in the link list, but
    // SolveLinks skips them. Adding the node again brings them back into play.
    node->m_Rope = nullptr;
}

void VerletRope::RemoveLink(qv::Ref<VerletRopeLink> link)
{
    if (link.IsNull() || link->m_Rope.get() != this)
    {
        GameDebug::AssertAndWarnNaming(this, u"VerletRope: RemoveLink was given a link outside the rope on ");
        return;
    }
    if (!link->previous.IsNull())
        link->previous->next = link->next;
    else
        firstLink = link->next;
    if (!link->next.IsNull())
        link->next->previous = link->previous;
    else
        lastLink = link->previous;
    link->next = nullptr;
    link->previous = nullptr;
    link->m_Rope = nullptr;
}

qv::Ref<VerletRopeNode> VerletRope::FirstNode()
{
    // The walks read the firstNode field instead, so stepping an empty rope raises no assertion.
    GameDebug::AssertWithContext(!firstNode.IsNull(), QV_STR(u"VerletRope: the rope has no node"), get_gameObject());
    return firstNode;
}

qv::Ref<VerletRopeLink> VerletRope::FirstLink()
{
    GameDebug::AssertWithContext(!firstLink.IsNull(), QV_STR(u"VerletRope: the rope has no link"), get_gameObject());
    return firstLink;
}

void VerletRope::Update()
{
    Step(TarvoEngine::Time::get_deltaTime());
}

void VerletRope::Step(float dt)
{
    // The movement carried over from the last frame is not multiplied by dt, so without this
    // return a rope would keep moving while the clock stands at 0. NaN fails the first test as
    // well.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    const float dt2 = dt * dt;
    // Integrate on the points read from the transforms; a destroyed node sits the frame out.
    for (VerletRopeNode* n = firstNode.get(); n != nullptr; n = n->next.get())
    {
        if (!qv::IsLive(n))
            continue;
        // Starting from the transform means that last frame's link corrections, and any move made
        // by other code since, count as speed in this step.
        n->m_Point = n->m_Transform->get_position();
        const Vector3 p = n->m_Point;
        const Vector3 a = (gravity + n->acceleration) * n->gravityScale;
        // Damping is the share of the movement kept, and it scales the new acceleration too. A
        // resting node at height 5 with acceleration -10 and dt 0.1 gets 5 + (0 - 0.1) * 1 = 4.9;
        // with a combined damping of 0.5 it gets 4.95.
        n->m_Point = p + ((p - n->previousPosition) + a * dt2) * (damping * n->damping);
        n->previousPosition = p;
        n->m_Anchored = static_cast<bool>(n->anchor);
        if (n->m_Anchored)
        {
            n->m_AnchorPoint = n->anchor->get_position();
            n->m_Point = n->m_AnchorPoint;
            // The previous point moves along, so a node let go by its anchor starts without
            // leftover speed.
            n->previousPosition = n->m_AnchorPoint;
        }
    }
    // Pinning comes after solving, so anchors end exactly in place and the free nodes keep the
    // remaining error. With an anchor at 0, a free node at 4 and length 2, three passes bring the
    // free node to 3, 2.5 and 2.25; more iterations make a stiffer rope.
    for (int32_t i = 0; i < iterations; ++i)
    {
        SolveLinks();
        PinAnchors();
    }
    // Orient along the rope, then write each transform back once.
    const Vector3 up = Vector3::get_up();
    for (VerletRopeNode* n = firstNode.get(); n != nullptr; n = n->next.get())
    {
        if (!qv::IsLive(n))
            continue;
        n->m_Transform->set_position(n->m_Point);
        // The direction is taken to the next live node, past destroyed ones. The last live node
        // has none and keeps its rotation.
        VerletRopeNode* following = n->next.get();
        while (following != nullptr && !qv::IsLive(following))
            following = following->next.get();
        if (following == nullptr)
            continue;
        // Unit vectors in, so that the look rotation never meets its own length limits; along the
        // vertical or of no length there is no direction to face, and the rotation stays.
        const Vector3 s = following->m_Point - n->m_Point;
        const float length = s.get_magnitude();
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const Vector3 along = s / length;
        const Vector3 f = Vector3::Cross(up, along);
        // For unit vectors this is the sine of the angle between the rope and the vertical, so it
        // nears 0 as the rope hangs straight.
        const float side = f.get_magnitude();
        if (!(side > 1e-6f))
            continue;
        const Vector3 forward = f / side;
        // The node's forward axis points sideways, across the rope, and its up axis stays
        // perpendicular to the rope. For a rope along (1,0,0), forward is (0,0,-1) and up is
        // (0,1,0).
        n->m_Transform->set_rotation(Quaternion::LookRotation(forward, Vector3::Cross(along, forward)));
    }
}

void VerletRope::SolveLinks()
{
    // A correction travels furthest in the direction of the walk, so the direction flips on each
    // call to avoid favouring one end. The flag outlives the frame: with 3 iterations the first
    // frame goes backward, forward, backward, and the next one starts forward.
    const bool backward = sweep;
    sweep = !sweep;
    for (VerletRopeLink* l = backward ? lastLink.get() : firstLink.get(); l != nullptr;
         l = backward ? l->previous.get() : l->next.get())
    {
        VerletRopeNode* a = l->nodeA.get();
        VerletRopeNode* b = l->nodeB.get();
        // A node removed from the rope (or destroyed) no longer takes part.
        if (!qv::IsLive(l) || !qv::IsLive(a) || !qv::IsLive(b) || a->m_Rope.get() != this || b->m_Rope.get() != this)
            continue;
        const Vector3 d = Vector3::Normalize(b->m_Point - a->m_Point);
        const Vector3 m = a->m_Point + (b->m_Point - a->m_Point) * 0.5f;
        // Both ends move equally about the midpoint: points at 0 and 4 with length 2 have their
        // middle at 2 and land on 1 and 3. Points too close are pushed apart the same way.
        const float half = l->length * 0.5f;
        a->m_Point = m - d * half;
        b->m_Point = m + d * half;
    }
}

void VerletRope::PinAnchors()
{
    for (VerletRopeNode* n = firstNode.get(); n != nullptr; n = n->next.get())
        if (qv::IsLive(n) && n->m_Anchored)
        {
            // SolveLinks moves anchored nodes like any other, so they are put back here before the
            // next pass.
            n->m_Point = n->m_AnchorPoint;
            n->previousPosition = n->m_AnchorPoint;
        }
}
} // namespace Game
