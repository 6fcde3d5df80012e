#pragma once
// A small position-based rope: node objects joined by fixed-length links, stepped with Verlet
// integration every frame, some nodes pinned to anchor transforms. Each node's transform is the
// simulated point; nodes turn to follow the rope so that meshes under them bend with it. A winch
// builds the chain (AddNode, AddLink) and drives the link lengths.
//
// The frame reads every node's transform once, works on the copies and writes each back once; an
// anchor is read once a frame too. Nothing is allocated per frame.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
class VerletRope;

#define GAME_VERLET_ROPE_NODE_FIELDS(F)                                                                                \
    F(public, float, gravityScale, 1.0f)                                                                               \
    F(public, float, damping, 1.0f)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, anchor, )                                                               \
    F(public, TarvoEngine::Vector3, acceleration, )                                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, previousPosition, )                                                 \
    F(private_nonserialized, qv::Ref<VerletRopeNode>, next, )                                                          \
    F(private_nonserialized, qv::Ref<VerletRopeNode>, previous, )                                                      \
    F(private_nonserialized, qv::Ref<VerletRope>, m_Rope, )                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Transform, )                                           \
    F(private_nonserialized, TarvoEngine::Vector3, m_Point, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, m_AnchorPoint, )                                                    \
    F(private_nonserialized, bool, m_Anchored, )
// One simulated point. It starts at rest: its current position becomes its previous one at Awake
// and again at Start. A non-finite gravity scale, damping or acceleration from the scene is warned
// about (naming the object) and the default kept; the setters refuse such values the same way.
class VerletRopeNode final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(VerletRopeNode, TarvoEngine::GameBehaviour)
    QV_FIELDS(VerletRopeNode, GAME_VERLET_ROPE_NODE_FIELDS)
    friend class VerletRope;

  public:
    void Awake();
    void Start();

    TarvoEngine::Vector3 get_position();
    TarvoEngine::Quaternion get_rotation();
    TarvoEngine::Vector3 get_previousPosition() const { return previousPosition; }
    TarvoEngine::Vector3 get_acceleration() const { return acceleration; }
    void set_acceleration(TarvoEngine::Vector3 value);
    float get_gravityScale() const { return gravityScale; }
    void set_gravityScale(float value);
    float get_damping() const { return damping; }
    void set_damping(float value);
    bool IsAnchored() const;
    // The anchor's position; the node's own without an anchor.
    TarvoEngine::Vector3 AnchorPosition();

    qv::Ref<VerletRopeNode> GetNext() const { return next; }
    qv::Ref<VerletRopeNode> GetPrevious() const { return previous; }

  private:
    void Validate();
    void ResetToRest();
};
#undef GAME_VERLET_ROPE_NODE_FIELDS

#define GAME_VERLET_ROPE_LINK_FIELDS(F)                                                                                \
    F(public, qv::Ref<VerletRopeNode>, nodeA, )                                                                        \
    F(public, qv::Ref<VerletRopeNode>, nodeB, )                                                                        \
    F(public, float, length, 1.0f)                                                                                     \
    F(private_nonserialized, qv::Ref<VerletRopeLink>, next, )                                                          \
    F(private_nonserialized, qv::Ref<VerletRopeLink>, previous, )                                                      \
    F(private_nonserialized, qv::Ref<VerletRope>, m_Rope, )
// A fixed-length constraint between two nodes. A negative or non-finite length becomes 0 (from the
// scene at Awake, with a warning naming the object; through SetLength silently, as a winch sets it
// every frame).
class VerletRopeLink final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(VerletRopeLink, TarvoEngine::GameBehaviour)
    QV_FIELDS(VerletRopeLink, GAME_VERLET_ROPE_LINK_FIELDS)
    friend class VerletRope;

  public:
    void Awake();
    // Sets both nodes and clears the list links.
    void Setup(qv::Ref<VerletRopeNode> a, qv::Ref<VerletRopeNode> b);
    // length = the current distance between the nodes.
    void MeasureLength();
    float GetLength() const { return length; }
    void SetLength(float value);
    float CurrentDistance();
    TarvoEngine::Vector3 Midpoint();

    qv::Ref<VerletRopeLink> GetNext() const { return next; }
    qv::Ref<VerletRopeLink> GetPrevious() const { return previous; }
};
#undef GAME_VERLET_ROPE_LINK_FIELDS

#define GAME_VERLET_ROPE_FIELDS(F)                                                                                     \
    F(public, int32_t, iterations, 3)                                                                                  \
    F(public, TarvoEngine::Vector3, gravity, )                                                                         \
    F(public, float, damping, 1.0f)                                                                                    \
    F(private_nonserialized, qv::Ref<VerletRopeNode>, firstNode, )                                                     \
    F(private_nonserialized, qv::Ref<VerletRopeNode>, lastNode, )                                                      \
    F(private_nonserialized, qv::Ref<VerletRopeLink>, firstLink, )                                                     \
    F(private_nonserialized, qv::Ref<VerletRopeLink>, lastLink, )                                                      \
    F(private_nonserialized, bool, sweep, true)
// The chain: two doubly linked lists (nodes, links) with their heads. Removing a head makes its
// next element the head. A node or link belongs to one rope at a time. Scene values out of range
// are mended at Awake with a warning naming the object: a non-finite gravity or damping takes its
// default, iterations are clamped to 0..100.
class VerletRope final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(VerletRope, TarvoEngine::GameBehaviour)
    QV_FIELDS(VerletRope, GAME_VERLET_ROPE_FIELDS)
  public:
    static constexpr int32_t kMaxIterations = 100;

    void Awake();
    void Update();
    // One frame of dt seconds; a dt that is not a positive number does nothing.
    void Step(float dt);

    // Refuses (one assertion naming the rope) a null node or one already in a rope.
    void AddNode(qv::Ref<VerletRopeNode> node);
    // Refuses (one assertion) a null link, a link in a rope already, or one whose nodes are not
    // both in this rope.
    void AddLink(qv::Ref<VerletRopeLink> link);
    // Assert membership; a member is unlinked and its neighbours joined.
    void RemoveNode(qv::Ref<VerletRopeNode> node);
    void RemoveLink(qv::Ref<VerletRopeLink> link);
    bool ContainsNode(const qv::Ref<VerletRopeNode>& node) const;
    bool ContainsLink(const qv::Ref<VerletRopeLink>& link) const;
    // The list heads, asserted to exist.
    qv::Ref<VerletRopeNode> FirstNode();
    qv::Ref<VerletRopeLink> FirstLink();

    int32_t get_iterations() const { return iterations; }
    void set_iterations(int32_t value);
    TarvoEngine::Vector3 get_gravity() const { return gravity; }
    void set_gravity(TarvoEngine::Vector3 value);
    float get_damping() const { return damping; }
    void set_damping(float value);

  private:
    void SolveLinks();
    void PinAnchors();
    void Report(const char16_t* text);
};
#undef GAME_VERLET_ROPE_FIELDS
} // namespace Game
