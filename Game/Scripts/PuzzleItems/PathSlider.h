#pragma once
// Tracks of points and the pieces that slide along them. A PathPoint links to its neighbours (the
// run-time links a slider follows, only toward passable points) and keeps its designed connections
// for the junction puzzles. A SlidingPathPoint rides a section of track moved by a puzzle slider: at
// one end of the travel it links to one set of points, at the other to another, in between to none,
// and it carries the path slider standing on it. A PathSlider follows the finger along one edge at a
// time and picks the next, best aligned passable edge whenever it reaches a point. The gate point is
// the special end point of the door's snapping mover.
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class PathPoint;
using PathPointList = System::Collections::Generic::List<qv::Ref<PathPoint>>;

#define GAME_PATH_POINT_FIELDS(F)                                                                                      \
    F(public, qv::Ref<PathPointList>, Neighbours, qv::New<PathPointList>())                                            \
    F(public, bool, Passable, true)                                                                                    \
    F(public, qv::Ref<PathPointList>, Connections, qv::New<PathPointList>())                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Place, )
class PathPoint : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PathPoint, TarvoEngine::GameBehaviour)
    QV_FIELDS(PathPoint, GAME_PATH_POINT_FIELDS)
  public:
    void set_Passable(bool value) { Passable = value; }
    bool get_Passable() const { return Passable; }
    // The other point is among the designed connections; a one-sided connection is asserted (and
    // warned about, naming both points).
    bool IsConnectedTo(qv::Ref<PathPoint> other);
    // Links are a set: added only when absent, removed with every occurrence.
    void AddNeighbour(qv::Ref<PathPoint> other);
    void RemoveNeighbour(qv::Ref<PathPoint> other);
    // The world position, through the transform fetched once (sliders read it several times a frame).
    TarvoEngine::Vector3 Position()
    {
        if (m_Place.IsNull())
            m_Place = get_transform();
        return m_Place->get_position();
    }

  protected:
    // The other point is in `mine`; when it is but this point is not in `theirs`, the one-sided
    // link is asserted and warned about ("<text><this> -> <other>").
    bool IsMutual(const qv::Ref<PathPointList>& mine, const qv::Ref<PathPoint>& other,
                  const qv::Ref<PathPointList>& theirs, const char* oneSidedText);
};
#undef GAME_PATH_POINT_FIELDS

#define GAME_SLIDING_PATH_POINT_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, EndMarker, )                                                            \
    F(public, qv::Ref<PuzzleItemSlider>, Driver, )                                                                     \
    F(public, qv::Ref<PathPointList>, EndNeighbours, qv::New<PathPointList>())                                         \
    F(public, float, Threshold, 0.05f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, Rider, )                                                               \
    F(public, bool, LockDriver, )                                                                                      \
    F(public_nonserialized, qv::Ref<PathPointList>, StartNeighbours, )                                                 \
    F(public_nonserialized, TarvoEngine::Vector3, StartLocalPosition, )                                                \
    F(public_nonserialized, float, LastValue, )                                                                        \
    F(private_nonserialized, bool, m_Broken, )
class SlidingPathPoint final : public PathPoint
{
    QV_CLASS(SlidingPathPoint, PathPoint)
    QV_FIELDS(SlidingPathPoint, GAME_SLIDING_PATH_POINT_FIELDS)
  public:
    // Without a driver or an end marker: asserted once, and the authored links stand.
    void Start();
    // Relinks when the driver's position changed: start links below Threshold, end links above
    // 1 - Threshold, none in between (both ways each time), and carries the rider along.
    void Update();

  private:
    qv::Ref<TarvoEngine::Transform> Section();
    void Unlink();
    void LinkAll(const qv::Ref<PathPointList>& points);
};
#undef GAME_SLIDING_PATH_POINT_FIELDS

// The special end point of a track; the path chase keeps its occupant (the token standing on it)
// and its busy flag (a token passes it) for the scene to read.
#define GAME_PATH_GATE_POINT_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, occupant, )                                                            \
    F(public, bool, busy, )
class PathGatePoint final : public PathPoint
{
    QV_CLASS(PathGatePoint, PathPoint)
    QV_FIELDS(PathGatePoint, GAME_PATH_GATE_POINT_FIELDS)
};
#undef GAME_PATH_GATE_POINT_FIELDS

struct PathSliderReachedPoint final : qv::DelegateOf<void(qv::Ref<PathPoint>)>
{
    QV_DELEGATE(PathSliderReachedPoint, void(qv::Ref<PathPoint>))
};

#define GAME_PATH_SLIDER_STATE_FIELDS(F)                                                                               \
    F(public, qv::Ref<System::String>, FromKey, )                                                                      \
    F(public, qv::Ref<System::String>, ToKey, )                                                                        \
    F(public, TarvoEngine::Vector3, Position, )                                                                        \
    F(public, TarvoEngine::Vector3, Target, )
class PathSliderState : public SavedState
{
    QV_CLASS(PathSliderState, SavedState)
    QV_FIELDS(PathSliderState, GAME_PATH_SLIDER_STATE_FIELDS)
};
#undef GAME_PATH_SLIDER_STATE_FIELDS

#define GAME_PATH_SLIDER_FIELDS(F)                                                                                     \
    F(public, qv::Ref<PathPoint>, InitialFrom, )                                                                       \
    F(public, qv::Ref<PathPoint>, InitialTo, )                                                                         \
    F(public, float, Speed, 0.5f)                                                                                      \
    F(public, float, ArriveDistance, 0.01f)                                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, RollingClip, )                                                          \
    F(public, float, FullVolumeSpeed, 3.0f)                                                                            \
    F(public_nonserialized, qv::Ref<PathSliderReachedPoint>, ReachedPoint, )                                           \
    F(public_nonserialized, qv::Ref<PathPoint>, From, )                                                                \
    F(public_nonserialized, qv::Ref<PathPoint>, To, )                                                                  \
    F(protected_nonserialized, qv::Ref<Game::TouchReceiver>, TouchReceiver, )                                          \
    F(protected_nonserialized, TarvoEngine::Vector3, Target, )                                                         \
    F(protected_nonserialized, TarvoEngine::Vector3, GrabOffset, )                                                     \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, RollingSource, )                                     \
    F(public, float, MinSoundSpeed, 0.05f)                                                                             \
    F(protected_nonserialized, bool, SkipSpeedOnce, true)                                                              \
    F(protected_nonserialized, qv::Ref<PathPoint>, ArrivedAt, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Place, )                                               \
    F(private_nonserialized, qv::Ref<PathPoint>, m_EndsFrom, )                                                         \
    F(private_nonserialized, qv::Ref<PathPoint>, m_EndsTo, )                                                           \
    F(private_nonserialized, TarvoEngine::Vector3, m_FromAt, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, m_ToAt, )                                                           \
    F(private_nonserialized, bool, m_InStep, )                                                                         \
    F(private_nonserialized, bool, m_Stayed, )
class PathSlider : public SaveableBehaviour
{
    QV_CLASS(PathSlider, SaveableBehaviour)
    QV_FIELDS(PathSlider, GAME_PATH_SLIDER_FIELDS)
  public:
    using ReachedPointHandler = PathSliderReachedPoint;
    using State = PathSliderState;
    // On the initial edge; a missing end is asserted and warned about (the slider then stays
    // still). Subclasses run it first in their own start.
    void Start();
    // While not dragging the target follows the slider and the rolling sound stops; else one move
    // toward it, the reached test (the end it heads for first) and the rolling sound.
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    virtual void ReleaseAllTouches();
    qv::Ref<PathPoint> get_From() const { return From; }
    qv::Ref<PathPoint> get_To() const { return To; }
    TarvoEngine::Vector3 get_Target() const { return Target; }
    void set_Target(TarvoEngine::Vector3 value) { Target = value; }
    qv::Ref<PathPoint> get_ArrivedAt() const { return ArrivedAt; }
    qv::Ref<TarvoEngine::AudioSource> get_RollingSource() const { return RollingSource; }

    // The receiver holds a touch and both ends are set.
    virtual bool IsDragging();
    // Units a second, for the remaining offset toward the target.
    virtual float GetSpeed(TarvoEngine::Vector3 offset);
    // Toward Target projected on the edge, by at most GetSpeed x frame time; a zero-length edge or
    // a frame of time 0 leaves the slider where it is.
    virtual void MoveTowardsTarget(TarvoEngine::Vector3 before);
    // AttachToPoint, then ReachedPoint (when subscribed).
    virtual void OnReachedPoint(qv::Ref<PathPoint> point);
    // From = point, To = the passable neighbour best aligned with the way to the target (the first
    // one on a tie; none when no neighbour is passable).
    virtual void AttachToPoint(qv::Ref<PathPoint> point);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A key that finds no PathPoint loads the initial end; a position or target that is not finite
    // keeps the authored state, with one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    // The slider's own transform, fetched once.
    const qv::Ref<TarvoEngine::Transform>& Place()
    {
        if (m_Place.IsNull())
            m_Place = get_transform();
        return m_Place;
    }
    // The positions of From and To (both live), read once per update for the same edge: the
    // points do not move while the slider takes its step, and the reached handler, which might
    // move them, drops what was read.
    void EdgeEnds(TarvoEngine::Vector3& from, TarvoEngine::Vector3& to);
    // A point's position: during the update, the remembered one when it is an end of the edge read
    // last, else read.
    TarvoEngine::Vector3 PointAt(const qv::Ref<PathPoint>& point);
    // During the update, the positions of From and To just read (kept for the next reads).
    void RememberEdge(TarvoEngine::Vector3 from, TarvoEngine::Vector3 to);
    // The step's move from `at` (the slider's position read in this update) to `to`: a slider
    // already there is left alone, no transform written and none read back (a resting slider's
    // frame); outside an update it is always placed.
    void MoveFromTo(TarvoEngine::Vector3 at, TarvoEngine::Vector3 to);
    // ReachedPoint (when subscribed), after which no remembered end position is used: true when it
    // ran (it may have moved points or changed links).
    bool NotifyReached(const qv::Ref<PathPoint>& point);
    // Where the camera's ray through the screen point meets the plane through the slider facing it.
    bool DragPlaneRaycast(TarvoEngine::Vector2 screen, TarvoEngine::Vector3& hit);
    // The passable neighbour of the point whose direction best matches `want` (the first on a tie),
    // null when none is passable.
    static qv::Ref<PathPoint> BestNeighbour(const qv::Ref<PathPoint>& point, TarvoEngine::Vector3 want);
    // LoadState's body: false (with the one error) when the record was refused.
    bool LoadPathRecord(const qv::Ref<State>& record);
};
#undef GAME_PATH_SLIDER_FIELDS
} // namespace Game
