/*
 * Provides the fixture that the animation tests share: an active root object with an Animation
 * component, helpers that give it clips, curves, events and children, and a recorder for the
 * events it fires. Event dispatch goes to RecordEvent, which appends to one static list and then
 * calls an optional static handler. Both outlive a single test, so the constructor resets them. A
 * test normally makes clips, adds curves and events, passes them to UseClips, and then drives the
 * component.
 */
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Animation/ClipCurveDataTestSupport.h"

#include <cmath>

namespace
{
// The record is stored before the handler runs, so a handler that looks at Fired() already finds
// its own event there. The name is copied into a std::string, but the state is kept as a bare
// pointer and may dangle once that state is removed.
void RecordEvent(GameObject*, AnimationEvent& event, AnimationState* state)
{
    AnimationComponentTest::Fired().push_back(FiredEvent{event.functionName.c_str(), event.time, state});
    if (AnimationComponentTest::Handler())
        AnimationComponentTest::Handler()(state);
}

void RegisterAnimationSuiteClasses()
{
    RegisterRenderingClasses();
    RegisterNativeClass({&TypeContainer<AnimationTestRenderer>::rtti, TypeOf<Renderer>(), "AnimationTestRenderer", "",
                         990301, sizeof(AnimationTestRenderer), &ProduceObjectOfClass<AnimationTestRenderer>, false,
                         false, nullptr, nullptr, nullptr});
}

const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_RenderingClasses = AddSuiteClassList(&RegisterAnimationSuiteClasses);
} // namespace

std::vector<FiredEvent>& AnimationComponentTest::Fired()
{
    static std::vector<FiredEvent> fired;
    return fired;
}

std::function<void(AnimationState*)>& AnimationComponentTest::Handler()
{
    static std::function<void(AnimationState*)> handler;
    return handler;
}

// m_Root is declared before m_Animation, and that order matters because the component is added to
// the root during initialization.
AnimationComponentTest::AnimationComponentTest()
    : m_Root(MakeGameObject("Root", true)), m_Animation(AddComponent<Animation>(m_Root)),
      m_Dispatcher(&SetAnimationEventDispatcher, &RecordEvent, nullptr)
{
    Fired().clear();
    Handler() = nullptr;
    AnimationClip::SetClipChangedHook(&NotifyClipStates);
    // As loading does: the component joins its lists.
    m_Animation->OnAfterLoad(0);
}

AnimationComponentTest::~AnimationComponentTest()
{
    Handler() = nullptr;
    // The root goes before the clips, so the component is torn down while the clips its states
    // refer to still exist. A test that destroyed the root itself sets m_Root to null first.
    DestroyGameObjectTree(m_Root);
    for (Object* o : m_Objects)
        DestroySingleObject(o);
    AnimationClip::SetClipChangedHook(nullptr);
}

AnimationClip* AnimationComponentTest::NewClip(const char* name, int wrapMode)
{
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->m_Legacy = true;
    clip->m_WrapMode = wrapMode;
    m_Objects.push_back(clip);
    return clip;
}

AnimationClip* AnimationComponentTest::RotationClip(const char* name, float degrees)
{
    AnimationClip* clip = NewClip(name);
    clip->m_Legacy = false;
    GenericBinding b;
    b.path = ComputeCRC32("bone", 4);
    b.attribute = 2;
    b.typeID = 4;
    clip->m_ClipBindingConstant.genericBindings.push_back(b);
    // A rotation quaternion holds the sine and cosine of half the angle, hence 360 and not 180.
    // For 90 degrees, half is about 0.785 and the second frame is (0, 0, 0.707, 0.707).
    const float half = degrees * 3.14159265358979f / 360.0f;
    AnimationClipTestAccess::GiveCurveData(*clip, 4,
                                           {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, std::sin(half), std::cos(half)}, {});
    return clip;
}

void AnimationComponentTest::AddPositionCurve(AnimationClip& clip, const char* path,
                                              std::initializer_list<std::pair<float, Vector3f>> keys)
{
    Vector3Curve c;
    c.path = path;
    const std::pair<float, Vector3f>* previous = nullptr;
    for (const auto& k : keys)
    {
        KeyframeTpl<Vector3f> key(k.first, k.second);
        key.inSlope = key.outSlope = Vector3f(0, 0, 0);
        if (previous != nullptr)
        {
            // The segment's slope goes to the previous key's out side and this key's in side,
            // which makes the segment straight. Keys (0, x=0) and (2, x=4) give a slope of 2. Key
            // times must differ, since their difference is the divisor.
            const Vector3f slope = (k.second - previous->second) / (k.first - previous->first);
            c.curve.GetKeys().back().outSlope = slope;
            key.inSlope = slope;
        }
        c.curve.GetKeys().push_back(key);
        previous = &k;
    }
    clip.m_PositionCurves.push_back(c);
    clip.OnAfterLoad(0);
}

void AnimationComponentTest::AddEvent(AnimationClip& clip, float time, const char* name)
{
    AnimationEvent e;
    e.time = time;
    e.functionName = name;
    // Events are kept in call order and not sorted here; the tests add them by rising time.
    clip.m_Events.push_back(e);
    clip.OnAfterLoad(0);
}

GameObject* AnimationComponentTest::Child(const char* name, GameObject* parent)
{
    GameObject* go = MakeGameObject(name, true);
    go->QueryTransform()->SetParent((parent != nullptr ? parent : m_Root)->QueryTransform());
    return go;
}

void AnimationComponentTest::UseClips(std::initializer_list<AnimationClip*> clips)
{
    dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
    for (AnimationClip* c : clips)
        list.push_back(PPtr<AnimationClip>(c));
    m_Animation->SetClips(list);
    m_Animation->BuildAnimationStates();
}
