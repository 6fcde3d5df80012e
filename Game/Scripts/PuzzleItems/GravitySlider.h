#pragma once
// A node-track slider that falls: its velocity carries over from frame to frame, world up scaled by
// its gravity pulls it, drag slows it, only the part along its edge is kept (at an end node it may
// leave onto any connection it heads for), dead ends bounce it back by its restitution and, let
// go, it takes the first steep downward branch (below -0.7 vertical) at a junction, else the one
// best aligned with its travel (or the finger). It does not collide (the token does). A finger
// move or a velocity that is not finite is dropped, so the pose never becomes NaN.
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"

#include <cmath>

namespace Game
{
#define GAME_GRAVITY_SLIDER_FIELDS(F)                                                                                  \
    F(public, float, maxSpeed, 100.0f)                                                                                 \
    F(public, float, gravity, )                                                                                        \
    F(public, float, restitution, )                                                                                    \
    F(public, float, drag, )                                                                                           \
    F(public, TarvoEngine::Vector3, velocity, )
class GravitySlider final : public NodeTrackSlider
{
    QV_CLASS(GravitySlider, NodeTrackSlider)
    QV_FIELDS(GravitySlider, GAME_GRAVITY_SLIDER_FIELDS)
  public:
    // The vertical component below which a released slider takes a branch at once.
    static constexpr float kSteepBranch = -0.7f;
    // Within this on every axis the slider stands at an end node.
    static constexpr float kAtNode = 0.0001f;

    void OnTouchRemoved(qv::Ref<TouchInfo>) { FollowNearerEndParent(); }
    // The velocity stops; the touches stay with the receiver.
    void ReleaseAllTouches() override;
    // Always: the slider moves every frame, held or not.
    bool IsDragging() override { return true; }
    // Gravity and drag (or the finger), the edge constraint, the speed bound, the step and the
    // clamp onto the edge. A frame of time 0 or a missing end moves nothing.
    void MoveTowardsTarget(TarvoEngine::Vector3 before) override;
    // The edge choice, the bounce off the new edge (or a dead end), and the choice again.
    void OnReachedPoint(qv::Ref<PathPoint> point) override;
    // The steep branch first when let go, else the best aligned enabled connection; a node with no
    // enabled connection keeps the current edge.
    void AttachToPoint(qv::Ref<PathPoint> point) override;
    void ConstrainVelocity();
    void ClampToEdge();

  private:
    // An edge a -> b with its length and direction (zero when shorter than the vector epsilon),
    // worked out once for the step and the clamp.
    struct Edge
    {
        TarvoEngine::Vector3 a, b, d;
        float length;
    };
    static Edge EdgeOf(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b)
    {
        const TarvoEngine::Vector3 edge = b - a;
        // As get_magnitude and get_normalized (the same bits), with one square root, inline (the
        // positions stay in registers).
        const float length = std::sqrt(edge.get_sqrMagnitude());
        return Edge{a, b, length > TarvoEngine::kVectorEpsilon ? edge / length : TarvoEngine::Vector3::get_zero(),
                    length};
    }
    // A node's links as an edge choice reads them (the usable ones with their positions and
    // directions from the node), kept for the second choice of the same arrival: nothing moves or
    // relinks between the two unless the reached handler runs, which drops them.
    struct Junction
    {
        static constexpr int32_t kKept = 8;
        struct Link
        {
            qv::Ref<PathPoint> node; // null: dead or not passable
            TarvoEngine::Vector3 at, u;
        };
        qv::Ref<PathPoint> point;
        TarvoEngine::Vector3 at;
        bool held = false;
        int32_t read = 0;
        Link links[kKept];
        // The link last chosen (null when none was) and its direction: the new edge's.
        qv::Ref<PathPoint> chosen;
        TarvoEngine::Vector3 chosenU;
    };
    // AttachToPoint's body, reading the links through (and into) the junction.
    void Attach(const qv::Ref<PathPoint>& point, Junction& junction);
    // The steps on the edge with the slider at `at` (positions read once a frame).
    void Constrain(const Edge& e, TarvoEngine::Vector3 at);
    // Some connection of the node lies ahead of the velocity from `at`.
    bool LeavesNode(const qv::Ref<PathPoint>& node, TarvoEngine::Vector3 at);
    TarvoEngine::Vector3 Clamped(const Edge& e, TarvoEngine::Vector3 at) const;
};
#undef GAME_GRAVITY_SLIDER_FIELDS
} // namespace Game
