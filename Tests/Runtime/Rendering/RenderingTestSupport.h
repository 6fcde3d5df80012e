#pragma once
// The rendering suite's fixture: renderer test classes (types 1 and 2, each counting the visibility
// messages it receives), a fresh renderer scene, update manager and transform dispatches for every
// test (registrations with the dispatch are permanent), and game objects destroyed afterwards.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <vector>

class TestRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
  public:
    static constexpr int kType = 1;
    explicit TestRenderer(MemLabel label, int type = kType) : Renderer(label, type) {}
    static void InitializeClass();
    void UpdatePreviousFrameData() override
    {
        ++previousFrameRolls;
        Renderer::UpdatePreviousFrameData();
    }

    int previousFrameRolls = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
};

class OtherTestRenderer : public TestRenderer
{
    TARVO_DECLARE_OBJECT_CLASS(OtherTestRenderer, TestRenderer)
  public:
    static constexpr int kType = 2;
    explicit OtherTestRenderer(MemLabel label) : TestRenderer(label, kType) {}
};

class RendererTest : public ::testing::Test
{
  protected:
    RendererTest();
    ~RendererTest() override;

    // An active (unless asked) root game object with a renderer of type T.
    template <typename T = TestRenderer> T* MakeRenderer(const char* name = "R", bool active = true)
    {
        return static_cast<T*>(AddRenderer(MakeObject(name, active), TypeOf<T>()));
    }
    GameObject* MakeObject(const char* name, bool active = true);
    Renderer* AddRenderer(GameObject* go, const TypeRecord* type);
    // Registers both test types with the default callbacks.
    void RegisterDefaultTypes();

    RenderableScene scene;
    RendererUpdateManager manager;

  private:
    ScopedGlobal<RenderableScene*> m_SceneScope;
    ScopedGlobal<RendererUpdateManager*> m_ManagerScope;
    std::vector<GameObject*> m_Objects;
};
