#pragma once
// The legacy component's fixture: an active root game object with an Animation component, legacy
// clips with linear curves, child objects, and the events the component fires (recorded instead of
// reaching scripts). Time is driven by calling UpdateAnimation with explicit global times.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderer.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A concrete renderer for culling tests.
class AnimationTestRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(AnimationTestRenderer, Renderer)
  public:
    explicit AnimationTestRenderer(MemLabel label) : Renderer(label, 1) {}
};

struct FiredEvent
{
    std::string name;
    float time;
    AnimationState* state;
};

class AnimationComponentTest : public ::testing::Test
{
  public:
    static std::vector<FiredEvent>& Fired();
    // Runs inside the event dispatch.
    static std::function<void(AnimationState*)>& Handler();

  protected:
    AnimationComponentTest();
    ~AnimationComponentTest() override;

    // A legacy clip named `name`; destroyed with the fixture.
    AnimationClip* NewClip(const char* name, int wrapMode = 0);
    // A clip turning "bone" about z from 0 to `degrees` over one second, linear between two frames.
    AnimationClip* RotationClip(const char* name, float degrees);
    // Position keys (time, x) on `path`, linear between keys.
    static void AddPositionCurve(AnimationClip& clip, const char* path,
                                 std::initializer_list<std::pair<float, Vector3f>> keys);
    static void AddEvent(AnimationClip& clip, float time, const char* name);
    // A child of `parent` (the root when null).
    GameObject* Child(const char* name, GameObject* parent = nullptr);
    // Adds the clips to the component and builds its states.
    void UseClips(std::initializer_list<AnimationClip*> clips);
    Vector3f RootPosition() const { return m_Root->QueryTransform()->GetLocalPosition(); }

    GameObject* m_Root;
    Animation* m_Animation;
    std::vector<Object*> m_Objects;
    ScopedGlobal<AnimationEventDispatcher> m_Dispatcher;
};
