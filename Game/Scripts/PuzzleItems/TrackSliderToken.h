#pragma once
// Tokens on a network of tracks. TrackNode and NodeTrackSlider are the track point and the slider
// of PathSlider.h under the names the token's puzzles use (connections and their enabled flag are
// the point's Neighbours and Passable; the edge is From -> To). A TrackSliderToken is dragged by a
// finger and, let go, creeps along world up scaled by its gravity; at a junction it takes the way
// that best matches its travel (or the finger), it stops short of dead ends, and it collides with
// other tokens and with fixed TrackBlockers, where a matching pair of interlock flags lets the
// pieces come a little closer.
#include "Game/Scripts/PuzzleItems/PathSlider.h"

namespace Game
{
class TrackNode : public PathPoint
{
    QV_CLASS(TrackNode, PathPoint)
  public:
    TrackNode() = default;
};

// A track node with links that puzzle logic checks both ways.
#define GAME_LINKED_TRACK_NODE_FIELDS(F) F(public, qv::Ref<PathPointList>, links, qv::New<PathPointList>())
class LinkedTrackNode final : public TrackNode
{
    QV_CLASS(LinkedTrackNode, TrackNode)
    QV_FIELDS(LinkedTrackNode, GAME_LINKED_TRACK_NODE_FIELDS)
  public:
    // False for this node itself or one not in links; a link the other node does not return is
    // asserted (and warned about, naming both) and still counts.
    bool IsLinkedTo(qv::Ref<PathPoint> other);
};
#undef GAME_LINKED_TRACK_NODE_FIELDS

class NodeTrackSlider : public PathSlider
{
    QV_CLASS(NodeTrackSlider, PathSlider)
  public:
    NodeTrackSlider() = default;
    qv::Ref<PathPoint> get_nodeA() const { return From; }
    qv::Ref<PathPoint> get_nodeB() const { return To; }
    // Lets every held touch go (through the virtual, so a subclass adds its own part).
    void ReleaseTouches() { ReleaseAllTouches(); }
    // The receiver holds a touch.
    bool IsHeld();

  protected:
    // The slider goes with the nearer end node's parent (nodeA on a tie).
    void FollowNearerEndParent();
    // The velocity after a node was reached on the new edge `along`: reversed and scaled at a dead
    // end it runs into, else its part across the edge reversed and scaled.
    static TarvoEngine::Vector3 BounceAtNode(TarvoEngine::Vector3 velocity, TarvoEngine::Vector3 along, bool deadEnd,
                                             float restitution);
};

#define GAME_TRACK_BLOCKER_FIELDS(F)                                                                                   \
    F(public, bool, blockA, )                                                                                          \
    F(public, bool, blockB, )
class TrackBlocker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TrackBlocker, TarvoEngine::GameBehaviour)
    QV_FIELDS(TrackBlocker, GAME_TRACK_BLOCKER_FIELDS)
};
#undef GAME_TRACK_BLOCKER_FIELDS

#define GAME_TRACK_SLIDER_TOKEN_STATE_FIELDS(F)                                                                        \
    F(public, qv::Ref<System::String>, ParentName, )                                                                   \
    F(public, TarvoEngine::Quaternion, Rotation, (TarvoEngine::Quaternion::get_identity()))
class TrackSliderTokenState final : public PathSliderState
{
    QV_CLASS(TrackSliderTokenState, PathSliderState)
    QV_FIELDS(TrackSliderTokenState, GAME_TRACK_SLIDER_TOKEN_STATE_FIELDS)
};
#undef GAME_TRACK_SLIDER_TOKEN_STATE_FIELDS

class TrackSliderToken;
using TrackSliderTokenList = System::Collections::Generic::List<qv::Ref<TrackSliderToken>>;
using TrackBlockerList = System::Collections::Generic::List<qv::Ref<TrackBlocker>>;

#define GAME_TRACK_SLIDER_TOKEN_FIELDS(F)                                                                              \
    F(public, float, maxSpeed, 100.0f)                                                                                 \
    F(public, float, gravity, )                                                                                        \
    F(public, float, restitution, )                                                                                    \
    F(public, float, drag, )                                                                                           \
    F(public, TarvoEngine::Vector3, velocity, )                                                                        \
    F(public, float, radius, 0.4f)                                                                                     \
    F(public, bool, interlockA, )                                                                                      \
    F(public, bool, interlockB, )                                                                                      \
    F(public, qv::Ref<TrackSliderTokenList>, otherTokens, qv::New<TrackSliderTokenList>())                             \
    F(public, qv::Ref<TrackBlockerList>, blockers, qv::New<TrackBlockerList>())                                        \
    F(public, float, interlockMargin, 0.033f)                                                                          \
    F(public, float, parallelThreshold, 0.95f)
class TrackSliderToken final : public NodeTrackSlider
{
    QV_CLASS(TrackSliderToken, NodeTrackSlider)
    QV_FIELDS(TrackSliderToken, GAME_TRACK_SLIDER_TOKEN_FIELDS)
  public:
    using State = TrackSliderTokenState;
    // The slider's start, then an edge no longer than the radius is asserted (and warned about).
    void Start();
    // The token goes with the nearer end node's parent (nodeA on a tie).
    void OnTouchRemoved(qv::Ref<TouchInfo>) { FollowNearerEndParent(); }
    // Every touch let go and the token stopped.
    void ReleaseAllTouches() override;

    // Always: the token moves every frame, held or not.
    bool IsDragging() override;
    // Gravity and drag (or the finger), projected on the edge, collisions, the speed bound, then
    // the dead-end stops and the snap onto the edge line. A frame of time 0 moves nothing.
    void MoveTowardsTarget(TarvoEngine::Vector3 before) override;
    // The edge choice, the bounce off the new edge (or a dead end), and the choice again.
    void OnReachedPoint(qv::Ref<PathPoint> point) override;
    // The enabled connection best aligned with the finger (held) or the velocity; a node with no
    // enabled connection keeps the current edge.
    void AttachToPoint(qv::Ref<PathPoint> point) override;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The slider's record, then the parent found by name (asserted) and the world rotation. A
    // rotation that is not finite or zero (or a position that is not finite) keeps the token as it
    // is, with one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // The contact distance shortened by the margin when the flags match and the pieces face.
    float ContactDistance(float contact, bool interlocks, TarvoEngine::Vector3 offset, TarvoEngine::Vector3 otherUp);
    void Collide(TarvoEngine::Vector3 otherAt, TarvoEngine::Vector3 otherUp, float contact, float dt);
    void CollideAll(float dt);
};
#undef GAME_TRACK_SLIDER_TOKEN_FIELDS
} // namespace Game
