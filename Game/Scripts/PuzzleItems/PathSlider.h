#pragma once
// Path points and the path slider, in the least form the end-snapping mover needs (their own issue
// completes them): a point with its neighbours and passable flag, the gate point (the special end
// node), and a slider that the finger drags along the edge From -> To at up to Speed units a
// second, with the virtuals its subclasses override.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class PathPoint;
using PathPointList = System::Collections::Generic::List<qv::Ref<PathPoint>>;

#define GAME_PATH_POINT_FIELDS(F)                                                                                      \
    F(public, qv::Ref<PathPointList>, Neighbours, qv::New<PathPointList>())                                            \
    F(public, bool, Passable, true)
// Least form until its owner completes it.
class PathPoint : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PathPoint, TarvoEngine::GameBehaviour)
    QV_FIELDS(PathPoint, GAME_PATH_POINT_FIELDS)
  public:
    void set_Passable(bool value) { Passable = value; }
};
#undef GAME_PATH_POINT_FIELDS

// The special end node of a track. Least form until its owner completes it.
class PathGatePoint final : public PathPoint
{
    QV_CLASS(PathGatePoint, PathPoint)
};

struct PathSliderReachedPoint final : qv::DelegateOf<void(qv::Ref<PathPoint>)>
{
    QV_DELEGATE(PathSliderReachedPoint, void(qv::Ref<PathPoint>))
};

#define GAME_PATH_SLIDER_FIELDS(F)                                                                                     \
    F(public, float, Speed, 0.5f)                                                                                      \
    F(public, float, ArriveDistance, 0.01f)                                                                            \
    F(public_nonserialized, qv::Ref<PathSliderReachedPoint>, ReachedPoint, )                                           \
    F(public, qv::Ref<PathPoint>, From, )                                                                              \
    F(public, qv::Ref<PathPoint>, To, )                                                                                \
    F(protected_nonserialized, qv::Ref<Game::TouchReceiver>, TouchReceiver, )                                          \
    F(protected_nonserialized, TarvoEngine::Vector3, Target, )                                                         \
    F(protected_nonserialized, qv::Ref<PathPoint>, ArrivedAt, )
// Least form until its owner completes it.
class PathSlider : public SaveableBehaviour
{
    QV_CLASS(PathSlider, SaveableBehaviour)
    QV_FIELDS(PathSlider, GAME_PATH_SLIDER_FIELDS)
  public:
    using ReachedPointHandler = PathSliderReachedPoint;
    void Start();
    // While not dragging the target follows the slider; else one move toward it, then the reached
    // test (the end it heads for first).
    void Update();
    qv::Ref<PathPoint> get_From() const { return From; }
    qv::Ref<PathPoint> get_To() const { return To; }
    TarvoEngine::Vector3 get_Target() const { return Target; }
    void set_Target(TarvoEngine::Vector3 value) { Target = value; }
    qv::Ref<PathPoint> get_ArrivedAt() const { return ArrivedAt; }

    // The receiver holds a touch and both ends are set.
    virtual bool IsDragging();
    // Units a second, for the remaining offset toward the target.
    virtual float GetSpeed(TarvoEngine::Vector3 offset);
    // AttachToPoint, then ReachedPoint (when subscribed).
    virtual void OnReachedPoint(qv::Ref<PathPoint> point);
    // The slider has arrived at the point (least form: it is remembered).
    virtual void AttachToPoint(qv::Ref<PathPoint> point);

  protected:
    // Toward Target projected on the edge, by at most GetSpeed x frame time.
    void MoveTowardsTarget(TarvoEngine::Vector3 before);
};
#undef GAME_PATH_SLIDER_FIELDS
} // namespace Game
