/*
 * Changes scene objects when a graph signal arrives: animations, cameras, transforms, names, tags,
 * layers, lights, materials and active or enabled states. Nodes with a target list run through one
 * of two loops, ForEachLiveTarget, which skips missing entries, or ForEachTargetOrFail, which
 * raises on a null one; the choice decides whether a gap in the list ends the signal. Camera
 * failures are logged through LogFailure, and missing lights through LightOf. Nodes with events
 * raise them after the work, so an exception on the way leaves the event unraised. The camera
 * orbit keeps its angles between calls, and Toggle Component uses two flags to pass results from
 * Switch to its events.
 */
#include "Game/VisualScripting/Nodes/GameObjectActionNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

// The designer's names and menu paths; every class of the two class lists is defined here.
#define GAME_ACTION_NODE_META_(X)                                                                                      \
    X(SetAnimationBlendWeightNode, "Set Animation Blend Weight", "Actions/Animation")                                  \
    X(SetAnimationWrapModeNode, "Set Animation Wrap Mode", "Actions/Animation")                                        \
    X(StopAnimationNode, "Stop Animation", "Actions/Animation")                                                        \
    X(SetCameraDepthNode, "Set Camera Depth", "Actions/Camera")                                                        \
    X(SwitchCamerasNode, "Switch Cameras", "Actions/Camera")                                                           \
    X(UpdateCameraOrbitNode, "Update Camera Orbit", "Actions/Camera")                                                  \
    X(SetEulerAnglesNode, "Set Euler Angles", "Actions/GameObjects/Movement")                                          \
    X(SetPositionNode, "Set Position", "Actions/GameObjects/Movement")                                                 \
    X(SetRotationNode, "Set Rotation", "Actions/GameObjects/Movement")                                                 \
    X(SetRotationQuaternionNode, "Set Rotation Quaternion", "Actions/GameObjects/Movement")                            \
    X(SetScaleNode, "Set Scale", "Actions/GameObjects/Movement")                                                       \
    X(TeleportNode, "Teleport", "Actions/GameObjects/Movement")                                                        \
    X(SetParentNode, "Set Parent", "Actions/GameObjects")                                                              \
    X(SetGameObjectNameNode, "Set GameObject Name", "Actions/GameObjects")                                             \
    X(SetTagNode, "Set Tag", "Actions/GameObjects")                                                                    \
    X(SetLayerNode, "Set Layer", "Actions/GameObjects")                                                                \
    X(SetShadowCastingModeNode, "Set Shadow Casting Mode", "Actions/GameObjects")                                      \
    X(SetLightColorNode, "Set Light Color", "Actions/Lights")                                                          \
    X(SetLightIntensityNode, "Set Light Intensity", "Actions/Lights")                                                  \
    X(SetTextureNode, "Set Texture", "Actions/GameObjects")                                                            \
    X(SetTextureScaleNode, "Set Texture Scale", "Actions/GameObjects")
// Each row of the table becomes one type definition whose body records the display name and the
// menu path. A new node of this kind needs a row above.
#define GAME_DEFINE_ACTION_NODE_(Name, Friendly, Path)                                                                 \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
GAME_ACTION_NODE_META_(GAME_DEFINE_ACTION_NODE_)
#undef GAME_DEFINE_ACTION_NODE_
#undef GAME_ACTION_NODE_META_
// Toggle and Toggle Component: the inputs' socket names and the events' names.
#define GAME_DEFINE_TOGGLE_NODE_(Name, Friendly)                                                                       \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/Toggle");                                                                   \
        t.FieldAttr("TurnedOn", &MetaFriendlyName::s_Type, "Turned On");                                               \
        t.FieldAttr("TurnedOff", &MetaFriendlyName::s_Type, "Turned Off");                                             \
        t.Method<&Game::Name::TurnOn>("TurnOn").Attr(&MetaFriendlyName::s_Type, "Turn On");                            \
        t.Method<&Game::Name::TurnOff>("TurnOff").Attr(&MetaFriendlyName::s_Type, "Turn Off");                         \
        t.Method<&Game::Name::Toggle>("Toggle").Attr(&MetaFriendlyName::s_Type, "Toggle");                             \
    }
GAME_DEFINE_TOGGLE_NODE_(ToggleNode, "Toggle")
GAME_DEFINE_TOGGLE_NODE_(ToggleComponentNode, "Toggle Component")
#undef GAME_DEFINE_TOGGLE_NODE_
#define GAME_DEFINE_ACTION_HANDLER_(Name) QV_DEFINE_NESTED_DELEGATE(Game::Name::Handler, "", "Handler", Game::Name)
GAME_GAME_OBJECT_ACTION_NODE_WITH_HANDLER_CLASSES(GAME_DEFINE_ACTION_HANDLER_)
#undef GAME_DEFINE_ACTION_HANDLER_

namespace Game
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// act(element) for every live element, in order; a null list raises NullReferenceException.
template <class Act> void ForEachLiveTarget(const qv::Ref<GameObjectArray>& targets, Act act)
{
    // The length is read once, before the first act, and each entry is held in a local reference
    // while act runs on it.
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i])
            act(entry);
}

// act(element) for every element; a null one raises NullReferenceException.
template <class Act> void ForEachTargetOrFail(const qv::Ref<GameObjectArray>& targets, Act act)
{
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        // The test is IsNull, not the bool test that ForEachLiveTarget uses. Entries before a null
        // one have already been changed when the exception leaves, and those after it stay
        // untouched.
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        if (entry.IsNull())
            qv::ThrowNullReference();
        act(entry);
    }
}

// Runs act, logging a failure at level error instead of letting it out.
template <class Act> void LogFailure(Act act)
{
    // qv::Catch hands back the exception raised by act, or null when act ran through. Whatever act
    // did before the failure stays done.
    qv::Ref<System::Exception> failure = qv::Catch(act);
    if (!failure.IsNull())
        GraphRuntime::Log(failure->get_Message(), 2);
}

// Finds the camera by its class name and casts the result. The callers use it inside LogFailure,
// so an exception raised on the way ends up in the log and not with the graph's caller.
qv::Ref<TarvoEngine::Camera> CameraByTypeName(qv::Ref<TarvoEngine::GameObject> go)
{
    return qv::As<TarvoEngine::Camera>(go->GetComponent(GraphRuntimeLiterals::CameraClass()));
}

// Logs at level 1, below the level 2 of LogFailure. With a subject its name is joined straight
// onto the text, which is why such texts end in a space.
void WarnAction(const char16_t* text, qv::Ref<TarvoEngine::GameObject> subject = nullptr)
{
    qv::Ref<System::String> message = System::String::FromUtf16(text);
    GraphRuntime::Log(subject.IsNull() ? message : System::String::Concat(message, subject->get_name()), 1);
}

// The light of a live target; a missing target or light is warned about with the node's texts.
qv::Ref<TarvoEngine::Light> LightOf(qv::Ref<TarvoEngine::GameObject> target, const char16_t* missingTarget,
                                    const char16_t* missingLight)
{
    // The two cases get different texts, and just the second can name the object. Both return
    // null, so the callers need a single test.
    if (!target)
    {
        WarnAction(missingTarget);
        return nullptr;
    }
    qv::Ref<TarvoEngine::Light> light = target->GetComponent<TarvoEngine::Light>();
    if (!light)
        WarnAction(missingLight, target);
    return light;
}

// Switches go (and, unless ignoreChildren, every descendant first, parent before children).
void SwitchActive(qv::Ref<TarvoEngine::GameObject> go, bool active, bool ignoreChildren)
{
    // The descendants are set one by one, so their own active state changes too and does not
    // merely follow from go. With ignoreChildren they keep their own state.
    if (!ignoreChildren)
        ForEachDescendantParentFirst(go->get_transform(), [&](qv::Ref<TarvoEngine::Transform> t)
                                     { t->get_gameObject()->SetActive(active); });
    go->SetActive(active);
}
} // namespace

void SetAnimationBlendWeightNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                                     float blendWeight)
{
    // Limits the weight to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
    const float weight = std::min(std::max(blendWeight, 0.0f), 1.0f);
    target->GetComponent<TarvoEngine::Animation>()->get_Item(animation)->set_weight(weight);
    RaiseEvent(Out, this);
}

void SetAnimationWrapModeNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                                  int32_t wrapMode)
{
    // wrapMode arrives as a plain number and is cast to the enum as it stands, so the caller has
    // to supply one of the enum's values.
    target->GetComponent<TarvoEngine::Animation>()->get_Item(animation)->set_wrapMode(
        static_cast<TarvoEngine::WrapMode>(wrapMode));
    RaiseEvent(Out, this);
}

void StopAnimationNode::In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> animationName)
{
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          // Missing list entries are skipped, but a live target without an
                          // Animation raises and ends the call, leaving the later targets
                          // untouched. This node raises no event of its own.
                          qv::Ref<TarvoEngine::Animation> animation = go->GetComponent<TarvoEngine::Animation>();
                          if (animation.IsNull())
                              qv::ThrowNullReference();
                          if (!System::String::Equals(animationName, QV_STR(u"")))
                              animation->Stop(animationName);
                          else
                              animation->Stop();
                      });
}

void SetCameraDepthNode::In(qv::Ref<TarvoEngine::GameObject> target, float depth)
{
    // A missing target is passed over silently, whereas a failure on an existing one is logged at
    // error level.
    if (!target)
        return;
    LogFailure([&] { CameraByTypeName(target)->set_depth(depth); });
}

void SwitchCamerasNode::In(qv::Ref<TarvoEngine::GameObject> from, qv::Ref<TarvoEngine::GameObject> to,
                           bool enableAudioListener)
{
    // Both ends must be there before anything is switched; otherwise the old camera could go dark
    // with no new one to take over.
    if (!from || !to)
        return;
    // Both steps share one LogFailure, so if switching off the first camera fails, the second is
    // not switched on. The audio part below has its own and still runs after such a failure.
    LogFailure(
        [&]
        {
            CameraByTypeName(from)->set_enabled(false);
            CameraByTypeName(to)->set_enabled(true);
        });
    if (!enableAudioListener)
        return;
    // The new listener is looked up before any other is disabled. If the target has none, the
    // method leaves here and the current listeners keep working.
    qv::Ref<TarvoEngine::AudioListener> listener = to->GetComponent<TarvoEngine::AudioListener>();
    if (!listener)
        return;
    LogFailure(
        [&]
        {
            qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioListener>>> all =
                TarvoEngine::Object::FindObjectsOfType<TarvoEngine::AudioListener>();
            // The list of all listeners may include the new one, so enabling it has to come after
            // the loop. Of those found, it is then the one left enabled.
            const int32_t n = all->Length();
            for (int32_t i = 0; i < n; ++i)
                all->Data()[i]->set_enabled(false);
            listener->set_enabled(true);
        });
}

void UpdateCameraOrbitNode::In(qv::Ref<TarvoEngine::Camera> camera, Vector3 target, float distance,
                               TarvoEngine::Vector2 movement, TarvoEngine::Vector2 speed, bool constrainAngles,
                               TarvoEngine::Vector2 horizontalRange, TarvoEngine::Vector2 verticalRange)
{
    // The angles add up over the calls, and the distance scales the step: movement (2, 1) with
    // speed (3, 3) at distance 5 turns yaw by +30 and pitch by -15 degrees.
    m_Yaw += movement.x * speed.x * distance;
    m_Pitch -= movement.y * speed.y * distance;
    if (constrainAngles)
    {
        // A range whose minimum exceeds its maximum leaves its axis unlimited. The limit is
        // applied to the stored angle itself, so movement past the edge is not saved up and
        // turning back takes effect at once.
        if (horizontalRange.x <= horizontalRange.y)
            m_Yaw = std::min(std::max(m_Yaw, horizontalRange.x), horizontalRange.y);
        if (verticalRange.x <= verticalRange.y)
            m_Pitch = std::min(std::max(m_Pitch, verticalRange.x), verticalRange.y);
    }
    // Pitch turns about x and yaw about y, with no roll. The camera sits distance units behind the
    // target along its own view direction: with both angles 0, distance 5 and target (0, 1, 0) it
    // lands at (0, 1, -5).
    const Quaternion rotation = Quaternion::Euler(m_Pitch, m_Yaw, 0.0f);
    const Vector3 position = rotation * Vector3{0.0f, 0.0f, -distance} + target;
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    t->set_rotation(rotation);
    t->set_position(position);
}

// Brings an angle into 0 to 360, both ends included: 725 gives 5, -30 gives 330, while 360 stays
// 360 and 720 gives 360, not 0. Infinities and NaN are returned unchanged, since the steps below
// could not bring them into range.
float WrapEulerAxis(float degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    // Whole turns one at a time while few are needed (the exact results of the step rule), by
    // remainder beyond, where stepping would take too long or stall.
    constexpr float kManyTurns = 360.0f * 1048576.0f;
    if (std::fabs(degrees) < kManyTurns)
    {
        // The strict comparisons are what keep both 0 and 360 as they are; a change to >= would
        // turn 360 into 0.
        while (degrees > 360.0f)
            degrees -= 360.0f;
        while (degrees < 0.0f)
            degrees += 360.0f;
        return degrees;
    }
    // fmod keeps the sign of its first argument, so a negative rest needs one more turn to come
    // into range.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    // Matches the step rule for large values: a positive whole number of turns ends at 360, a
    // negative one at 0.
    if (r == 0.0f && degrees > 0.0f)
        r = 360.0f;
    return r;
}

void SetEulerAnglesNode::In(qv::Ref<GameObjectArray> target, float xAxis, bool preserveXAxis, float yAxis,
                            bool preserveYAxis, float zAxis, bool preserveZAxis, bool asLocal)
{
    // The inputs are wrapped once, ahead of the loop. The value given for a preserved axis is not
    // used at all, so it is left alone.
    if (!preserveXAxis)
        xAxis = WrapEulerAxis(xAxis);
    if (!preserveYAxis)
        yAxis = WrapEulerAxis(yAxis);
    if (!preserveZAxis)
        zAxis = WrapEulerAxis(zAxis);
    ForEachTargetOrFail(target,
                        [&](qv::Ref<TarvoEngine::GameObject> go)
                        {
                            qv::Ref<TarvoEngine::Transform> t = go->get_transform();
                            // All three angles are read in the same space they are written back
                            // to, so a preserved axis gets its own reading back. With local and
                            // world mixed, a parent's rotation would leak into it.
                            Vector3 e = asLocal ? t->get_localEulerAngles() : t->get_eulerAngles();
                            if (!preserveXAxis)
                                e.x = xAxis;
                            if (!preserveYAxis)
                                e.y = yAxis;
                            if (!preserveZAxis)
                                e.z = zAxis;
                            if (asLocal)
                                t->set_localEulerAngles(e);
                            else
                                t->set_eulerAngles(e);
                        });
}

void SetPositionNode::In(qv::Ref<GameObjectArray> target, Vector3 position, bool asOffset, bool asLocal)
{
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          qv::Ref<TarvoEngine::Transform> t = go->get_transform();
                          // An offset is added to each target's own position in the chosen space:
                          // (0, 1, 0) moves a target at (2, 3, 4) to (2, 4, 4). Without asOffset
                          // all targets get the same coordinates.
                          if (asLocal)
                              t->set_localPosition(asOffset ? t->get_localPosition() + position : position);
                          else
                              t->set_position(asOffset ? t->get_position() + position : position);
                      });
}

void SetRotationNode::In(qv::Ref<GameObjectArray> target, float xDegrees, float yDegrees, float zDegrees, bool ignoreX,
                         bool ignoreY, bool ignoreZ, int32_t space, bool asOffset)
{
    ForEachTargetOrFail(target,
                        [&](qv::Ref<TarvoEngine::GameObject> go)
                        {
                            qv::Ref<TarvoEngine::Transform> t = go->get_transform();
                            const Quaternion current = t->get_rotation();
                            // An ignored axis means something different in each mode. When
                            // setting, it takes the target's current angle; as an offset it takes
                            // 0, so that the offset adds no turn about that axis.
                            const Vector3 base = asOffset ? Vector3{0.0f, 0.0f, 0.0f} : current.get_eulerAngles();
                            Quaternion q = Quaternion::Euler(ignoreX ? base.x : xDegrees, ignoreY ? base.y : yDegrees,
                                                             ignoreZ ? base.z : zDegrees);
                            // Multiplying with the current rotation on the left makes the new
                            // rotation count from the target's own axes; for any other space value
                            // it is taken as given.
                            if (space == static_cast<int32_t>(TarvoEngine::Space::Self))
                                q = current * q;
                            if (asOffset)
                                q = q * current;
                            t->set_rotation(q);
                        });
}

void SetRotationQuaternionNode::In(qv::Ref<GameObjectArray> target, Quaternion rotation, int32_t space, bool asOffset)
{
    ForEachTargetOrFail(target,
                        [&](qv::Ref<TarvoEngine::GameObject> go)
                        {
                            qv::Ref<TarvoEngine::Transform> t = go->get_transform();
                            const Quaternion current = t->get_rotation();
                            // The same composition as in SetRotationNode, but with the rotation
                            // given as a whole, so there are no axes to ignore. Products of
                            // quaternions depend on their order, so the factors must not be
                            // swapped.
                            Quaternion q =
                                space == static_cast<int32_t>(TarvoEngine::Space::Self) ? current * rotation : rotation;
                            if (asOffset)
                                q = q * current;
                            t->set_rotation(q);
                        });
}

void SetScaleNode::In(qv::Ref<GameObjectArray> target, Vector3 scale)
{
    // This sets the local scale, so a parent's scale still applies on top of it.
    ForEachLiveTarget(target, [&](qv::Ref<TarvoEngine::GameObject> go) { go->get_transform()->set_localScale(scale); });
}

void TeleportNode::In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::GameObject> destination,
                      bool updateRotation)
{
    // The length is read before the destination is tested, so a null list raises even when there
    // is no destination to go to.
    const int32_t n = target->Length();
    if (!destination || n == 0)
        return;
    qv::Ref<TarvoEngine::Transform> to = destination->get_transform();
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          qv::Ref<TarvoEngine::Transform> t = go->get_transform();
                          // The destination's pose is read anew for each target, in world space,
                          // so targets under different parents arrive at the same place. Without
                          // updateRotation they keep their own rotation.
                          t->set_position(to->get_position());
                          if (updateRotation)
                              t->set_rotation(to->get_rotation());
                      });
}

void SetParentNode::In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::GameObject> parent)
{
    // The parent's transform is looked up once for all targets. Without a parent the targets are
    // given a null transform, so the signal is still carried out and not skipped.
    qv::Ref<TarvoEngine::Transform> to = parent ? parent->get_transform() : nullptr;
    ForEachLiveTarget(target, [&](qv::Ref<TarvoEngine::GameObject> go) { go->get_transform()->set_parent(to); });
}

void SetGameObjectNameNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name)
{
    // Unlike the list nodes that skip gaps, a null target raises here, before the name is passed
    // on.
    if (target.IsNull())
        qv::ThrowNullReference();
    target->set_name(name);
}

void SetTagNode::In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> tag)
{
    ForEachLiveTarget(target, [&](qv::Ref<TarvoEngine::GameObject> go) { go->set_tag(tag); });
}

// Returns the number of the lowest set bit: mask 768 (bits 8 and 9) gives 8. An empty mask gives
// 32, one past the highest bit number. The unsigned copy keeps the shifts free of sign bits when
// bit 31 is set.
int32_t SetLayerNode::LayerOfMask(int32_t mask)
{
    const uint32_t bits = static_cast<uint32_t>(mask);
    for (int32_t bit = 0; bit < 32; ++bit)
        if ((bits >> bit) & 1u)
            return bit;
    return 32;
}

void SetLayerNode::In(qv::Ref<GameObjectArray> target, TarvoEngine::LayerMask layer, bool applyToChildren)
{
    // The choice is stored in the node first, and the loop below reads the stored field, not the
    // argument.
    m_ApplyToChildren = applyToChildren;
    const int32_t number = LayerOfMask(layer.get_value());
    ForEachTargetOrFail(target,
                        [&](qv::Ref<TarvoEngine::GameObject> go)
                        {
                            // The target gets its layer before its descendants do, and all of them
                            // get the same number, worked out once ahead of the loop.
                            go->set_layer(number);
                            if (m_ApplyToChildren)
                                ForEachDescendantParentFirst(go->get_transform(), [&](qv::Ref<TarvoEngine::Transform> t)
                                                             { t->get_gameObject()->set_layer(number); });
                        });
}

void SetShadowCastingModeNode::In(qv::Ref<GameObjectArray> target, int32_t mode)
{
    ForEachTargetOrFail(target,
                        [&](qv::Ref<TarvoEngine::GameObject> go)
                        {
                            // A target without a renderer is passed over silently, while a null
                            // entry in the list raises. GetComponent gives one renderer per
                            // target; renderers on children are not looked for.
                            if (qv::Ref<TarvoEngine::Renderer> renderer = go->GetComponent<TarvoEngine::Renderer>())
                                renderer->set_shadowCastingMode(
                                    static_cast<TarvoEngine::Rendering::ShadowCastingMode>(mode));
                        });
}

void SetLightColorNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Color color)
{
    // LightOf has already logged the reason when it returns null, so nothing more is reported
    // here.
    if (qv::Ref<TarvoEngine::Light> light =
            LightOf(target, u"Set Light Color: the target is missing", u"Set Light Color: no light on "))
        light->set_color(color);
}

void SetLightIntensityNode::In(qv::Ref<TarvoEngine::GameObject> target, float intensity)
{
    if (qv::Ref<TarvoEngine::Light> light =
            LightOf(target, u"Set Light Intensity: the target is missing", u"Set Light Intensity: no light on "))
        light->set_intensity(intensity);
}

void SetTextureNode::In(qv::Ref<TarvoEngine::Material> material, qv::Ref<TarvoEngine::Texture> texture)
{
    // The material is required, but the texture is handed on as it comes, null included.
    if (material.IsNull())
        qv::ThrowNullReference();
    material->set_mainTexture(texture);
}

void SetTextureScaleNode::In(qv::Ref<TarvoEngine::Material> material, TarvoEngine::Vector2 textureScale)
{
    if (material.IsNull())
        qv::ThrowNullReference();
    material->set_mainTextureScale(textureScale);
}

void ToggleNode::TurnOn(qv::Ref<GameObjectArray> target, bool ignoreChildren)
{
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          // A target already active in the hierarchy is left out together with its
                          // descendants, so an inactive child below an active target stays
                          // inactive.
                          if (!go->get_activeInHierarchy())
                              SwitchActive(go, true, ignoreChildren);
                      });
    // Raised once per call, not once per target, and also when the list is empty or nothing had to
    // be switched.
    RaiseEvent(TurnedOn, this);
}

void ToggleNode::TurnOff(qv::Ref<GameObjectArray> target, bool ignoreChildren)
{
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          // Mirrors TurnOn: a target that is already inactive in the hierarchy is
                          // skipped, and its descendants keep their own state.
                          if (go->get_activeInHierarchy())
                              SwitchActive(go, false, ignoreChildren);
                      });
    RaiseEvent(TurnedOff, this);
}

void ToggleNode::Toggle(qv::Ref<GameObjectArray> target, bool ignoreChildren)
{
    // The new state is worked out once per target, before anything changes, and handed to all its
    // descendants. A mixed group thus ends up uniform: an active target with one inactive child
    // becomes wholly inactive.
    ForEachLiveTarget(target, [&](qv::Ref<TarvoEngine::GameObject> go)
                      { SwitchActive(go, !go->get_activeInHierarchy(), ignoreChildren); });
    // Just Toggled is raised here, not TurnedOn or TurnedOff, since one call may switch some
    // targets on and others off.
    RaiseEvent(Toggled, this);
}

// Does the work for all three inputs: mode 1 switches on, 0 switches off and a negative mode
// inverts each component's own state. For each live target it goes through the names in order,
// trying the fixed words first and a type lookup last. The two flags are written in the negative
// mode alone, as Toggle is their reader.
void ToggleComponentNode::Switch(qv::Ref<GameObjectArray> target,
                                 qv::Ref<qv::Array<qv::Ref<System::String>>> componentName, int mode)
{
    // The new state of a switched component, noting it for Toggle's flags by the word rule.
    auto state = [&](bool current) { return mode < 0 ? !current : mode > 0; };
    auto noteKind = [&](bool now)
    {
        // Flags are set but not cleared here, so a call that turns a light off and a collider on
        // leaves both set.
        if (mode < 0)
            (now ? m_TurnedOnFlag : m_TurnedOffFlag) = true;
    };
    ForEachLiveTarget(target,
                      [&](qv::Ref<TarvoEngine::GameObject> go)
                      {
                          const int32_t n = componentName->Length();
                          for (int32_t i = 0; i < n; ++i)
                          {
                              qv::Ref<System::String> name = componentName->Data()[i];
                              if (name.IsNull())
                                  qv::ThrowNullReference();
                              // The fixed words match in any letter case, but the type lookup
                              // further down uses the name as it was written.
                              qv::Ref<System::String> word = name->ToLower();
                              auto is = [&](qv::Ref<System::String> w) { return System::String::Equals(word, w); };
                              if (is(GraphRuntimeLiterals::ToggleLightWord()))
                              {
                                  if (qv::Ref<TarvoEngine::Light> c = go->GetComponent<TarvoEngine::Light>())
                                  {
                                      const bool now = state(c->get_enabled());
                                      c->set_enabled(now);
                                      noteKind(now);
                                  }
                                  // A recognised word is finished here even if the target has no
                                  // such component; it must not fall through and be tried as a
                                  // type name.
                                  continue;
                              }
                              if (is(GraphRuntimeLiterals::ToggleColliderWord()))
                              {
                                  if (qv::Ref<TarvoEngine::Collider> c = go->GetComponent<TarvoEngine::Collider>())
                                  {
                                      const bool now = state(c->get_enabled());
                                      c->set_enabled(now);
                                      noteKind(now);
                                  }
                                  continue;
                              }
                              qv::Ref<TarvoEngine::Renderer> renderer;
                              // Tells a renderer word without a matching component from a name
                              // that is no renderer word at all. The renderer being null could not
                              // tell them apart, and just the second case goes on to the type
                              // lookup.
                              bool rendererWord = true;
                              if (is(GraphRuntimeLiterals::ToggleRendererWord()))
                                  renderer = go->GetComponent<TarvoEngine::Renderer>();
                              else if (is(GraphRuntimeLiterals::ToggleMeshRendererWord()))
                                  renderer = go->GetComponent<TarvoEngine::MeshRenderer>();
                              else if (is(GraphRuntimeLiterals::ToggleSkinnedMeshRendererWord()))
                                  renderer = go->GetComponent<TarvoEngine::SkinnedMeshRenderer>();
                              else
                                  rendererWord = false;
                              if (rendererWord)
                              {
                                  if (renderer)
                                  {
                                      const bool now = state(renderer->get_enabled());
                                      renderer->set_enabled(now);
                                      noteKind(now);
                                  }
                                  continue;
                              }
                              // A type name: a behaviour, or exactly the mesh renderer; anything else is skipped.
                              qv::Ref<TarvoEngine::Component> component = go->GetComponent(name);
                              bool now = false;
                              // The enabled state is reached through Behaviour here, and a
                              // renderer is handled by the branch below. That branch compares the
                              // class itself, so a type derived from MeshRenderer does not pass.
                              if (qv::Ref<TarvoEngine::Behaviour> behaviour = qv::As<TarvoEngine::Behaviour>(component))
                              {
                                  now = state(behaviour->get_enabled());
                                  behaviour->set_enabled(now);
                              }
                              else if (component && component->GetClass() == &TarvoEngine::MeshRenderer::s_Type)
                              {
                                  qv::Ref<TarvoEngine::Renderer> exact = qv::As<TarvoEngine::Renderer>(component);
                                  now = state(exact->get_enabled());
                                  exact->set_enabled(now);
                              }
                              // Here both flags are assigned, unlike in noteKind, so a type name
                              // replaces what earlier names and targets of the same call have
                              // noted.
                              if (mode < 0)
                              {
                                  m_TurnedOnFlag = now;
                                  m_TurnedOffFlag = !now;
                              }
                          }
                      });
}

void ToggleComponentNode::TurnOn(qv::Ref<GameObjectArray> target,
                                 qv::Ref<qv::Array<qv::Ref<System::String>>> componentName)
{
    // Mode 1 leaves the flags alone, so the event does not depend on them: it is raised once even
    // if no component was found.
    Switch(target, componentName, 1);
    RaiseEvent(TurnedOn, this);
}

void ToggleComponentNode::TurnOff(qv::Ref<GameObjectArray> target,
                                  qv::Ref<qv::Array<qv::Ref<System::String>>> componentName)
{
    Switch(target, componentName, 0);
    RaiseEvent(TurnedOff, this);
}

void ToggleComponentNode::Toggle(qv::Ref<GameObjectArray> target,
                                 qv::Ref<qv::Array<qv::Ref<System::String>>> componentName)
{
    // The flags live in the node and noteKind does not clear them, so without this reset the
    // results of an earlier Toggle would raise events again.
    m_TurnedOnFlag = false;
    m_TurnedOffFlag = false;
    Switch(target, componentName, -1);
    // Toggled comes first, then TurnedOn, then TurnedOff, each at most once. If one target's light
    // goes off and its collider on, both matched by word, all three are raised; if nothing was
    // noted, Toggled stands alone.
    RaiseEvent(Toggled, this);
    if (m_TurnedOnFlag)
        RaiseEvent(TurnedOn, this);
    if (m_TurnedOffFlag)
        RaiseEvent(TurnedOff, this);
}
} // namespace Game
