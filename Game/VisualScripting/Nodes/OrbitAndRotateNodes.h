#pragma once
// Nodes that turn game objects from their driven Update: two orbits (around a game object or a
// point, at a constant angular speed until stopped) and Rotate (by an angle about one of the
// objects' own axes over a time, once or looping, set absolutely from the start rotations). A
// non-finite speed, angle or time is refused with one warning naming the node.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
using OrbitTargets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

inline constexpr const char kOrbitNoOrbiter[] = "Orbit Around GameObject: there is no object to orbit around";
inline constexpr const char kOrbitAroundGameObjectNotFinite[] = "Orbit Around GameObject: Orbit Speed is not a number";
inline constexpr const char kOrbitAroundLocationNotFinite[] = "Orbit Around Location: Orbit Speed is not a number";
inline constexpr const char kRotateNotFinite[] = "Rotate: Degrees or Seconds is not a number";
// The axis texts of Rotate (ordinal); any other text, the empty one and null select Z.
inline constexpr const char16_t kRotateAxisX[] = u"X";
inline constexpr const char16_t kRotateAxisXLower[] = u"x";
inline constexpr const char16_t kRotateAxisY[] = u"Y";
inline constexpr const char16_t kRotateAxisYLower[] = u"y";

// What both orbits share: the state and the links Orbitting and NotOrbitting.
#define GAME_ORBIT_NODE_FIELDS(F)                                                                                      \
    F(protected, bool, orbiting, )                                                                                     \
    F(protected, float, orbitSpeed, )                                                                                  \
    F(protected, qv::Ref<OrbitTargets>, targets, )
class OrbitNode : public LogicNode
{
    QV_CLASS(OrbitNode, LogicNode)
    QV_FIELDS(OrbitNode, GAME_ORBIT_NODE_FIELDS)
  public:
    bool get_Orbitting() const { return orbiting; }
    bool get_NotOrbitting() const { return !orbiting; }

  protected:
    // Whether the data may be stored (a non-finite speed is refused with the warning).
    static bool Accept(float speed, const char* warning);
    // Each live target turned about the axis through centreOf() by the frame's angle.
    template <class Centre> void Turn(TarvoEngine::Vector3 axis, Centre centreOf);
};
#undef GAME_ORBIT_NODE_FIELDS

#define GAME_ORBIT_AROUND_GAME_OBJECT_FIELDS(F)                                                                        \
    F(private, qv::Ref<TarvoEngine::GameObject>, orbiter, )                                                            \
    F(private, TarvoEngine::Vector3, axis, )
class OrbitAroundGameObjectNode final : public OrbitNode
{
    QV_CLASS(OrbitAroundGameObjectNode, OrbitNode)
    QV_FIELDS(OrbitAroundGameObjectNode, GAME_ORBIT_AROUND_GAME_OBJECT_FIELDS)
  public:
#define GAME_ORBIT_AROUND_GAME_OBJECT_SOCKETS                                                                          \
    qv::Ref<OrbitTargets> target, qv::Ref<TarvoEngine::GameObject> orbiterValue, TarvoEngine::Vector3 axisValue,       \
        float orbitSpeedValue, bool &orbitState
    void StartOrbit(GAME_ORBIT_AROUND_GAME_OBJECT_SOCKETS);
    void StopOrbit(GAME_ORBIT_AROUND_GAME_OBJECT_SOCKETS);
    void UpdateOrbitData(GAME_ORBIT_AROUND_GAME_OBJECT_SOCKETS);
#undef GAME_ORBIT_AROUND_GAME_OBJECT_SOCKETS
    void Update();
};
#undef GAME_ORBIT_AROUND_GAME_OBJECT_FIELDS

#define GAME_ORBIT_AROUND_LOCATION_FIELDS(F)                                                                           \
    F(private, TarvoEngine::Vector3, location, )                                                                       \
    F(private, TarvoEngine::Vector3, axis, )
class OrbitAroundLocationNode final : public OrbitNode
{
    QV_CLASS(OrbitAroundLocationNode, OrbitNode)
    QV_FIELDS(OrbitAroundLocationNode, GAME_ORBIT_AROUND_LOCATION_FIELDS)
  public:
#define GAME_ORBIT_AROUND_LOCATION_SOCKETS                                                                             \
    qv::Ref<OrbitTargets> target, TarvoEngine::Vector3 locationValue, TarvoEngine::Vector3 axisValue,                  \
        float orbitSpeedValue, bool &orbitState
    void StartOrbit(GAME_ORBIT_AROUND_LOCATION_SOCKETS);
    void StopOrbit(GAME_ORBIT_AROUND_LOCATION_SOCKETS);
    void UpdateOrbitData(GAME_ORBIT_AROUND_LOCATION_SOCKETS);
#undef GAME_ORBIT_AROUND_LOCATION_SOCKETS
    void Update();
};
#undef GAME_ORBIT_AROUND_LOCATION_FIELDS

// "Rotate". The targets' transforms are kept from In, so a frame asks the engine for none of them.
#define GAME_ROTATE_FIELDS(F)                                                                                          \
    F(private, qv::Ref<OrbitTargets>, targets, )                                                                       \
    F(private, qv::Ref<qv::Array<TarvoEngine::Quaternion>>, startRotations, )                                          \
    F(private, float, seconds, )                                                                                       \
    F(private, float, elapsed, )                                                                                       \
    F(private, float, degrees, )                                                                                       \
    F(private, TarvoEngine::Vector3, axis, )                                                                           \
    F(private, bool, loop, )                                                                                           \
    F(private, bool, done, )                                                                                           \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>>, transforms, )
class RotateNode final : public LogicNode
{
    QV_CLASS(RotateNode, LogicNode)
    QV_FIELDS(RotateNode, GAME_ROTATE_FIELDS)
  public:
    void In(qv::Ref<OrbitTargets> target, float degreesValue, qv::Ref<System::String> axisText, float secondsValue,
            bool loopValue);
    void Update();
    bool get_Out() const { return true; }
    bool IsDone() const { return done; }
    // The axis a text selects: X for "X"/"x", Y for "Y"/"y", Z for anything else (null included).
    static TarvoEngine::Vector3 AxisOf(const qv::Ref<System::String>& text);
};
#undef GAME_ROTATE_FIELDS

#define GAME_ORBIT_AND_ROTATE_NODE_CLASSES(X)                                                                          \
    X(OrbitNode) X(OrbitAroundGameObjectNode) X(OrbitAroundLocationNode) X(RotateNode)
} // namespace Game
