#pragma once
// The camera suite's fixture: a fresh renderer scene and update manager, a screen of the test's
// size (a colour surface the cameras target), cameras and renderers on game objects destroyed
// afterwards, and a recorder component whose game object logs the camera and renderer callbacks
// it receives ("<object>:<message>"), with an optional action per message.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Tests/Common/ScopedGlobal.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CameraTestRenderer : public Renderer
{
    TARVO_DECLARE_OBJECT_CLASS(CameraTestRenderer, Renderer)
  public:
    static constexpr int kType = 1;
    explicit CameraTestRenderer(MemLabel label) : Renderer(label, kType) {}
};

// Logs "OnPreCull", "OnPreRender", "OnPostRender" and "OnWillRenderObject" of its game object.
class CameraCallbackRecorder : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(CameraCallbackRecorder, Component)
  public:
    explicit CameraCallbackRecorder(MemLabel label) : Component(label) {}
    static void InitializeClass();
    uint32_t GetMessageMask() const override;

    std::function<void(const char* message)> action;
};

// A behaviour with "OnRenderObject": in the render-object list while enabled and active; logs
// "<object>:OnRenderObject" and runs its action.
class RenderObjectListener : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(RenderObjectListener, Behaviour)
  public:
    explicit RenderObjectListener(MemLabel label) : Behaviour(label), m_Node(this) {}
    void AddToManager() override { GetRenderObjectBehaviours().PushBack(m_Node); }
    void RemoveFromManager() override { m_Node.Unlink(); }
    void CallOnRenderObject() override;

    std::function<void()> action;

  private:
    IntrusiveListNode<Behaviour> m_Node;
};

std::vector<std::string>& CameraEventLog();

class CameraTest : public ::testing::Test
{
  protected:
    CameraTest();
    ~CameraTest() override;

    // An active game object with a camera rendering into the test screen (unless asked).
    Camera* MakeCamera(const char* name, float depth = 0.0f, bool onScreen = true);
    // An active game object with a renderer whose bounds are a unit box at `position`.
    CameraTestRenderer* MakeRenderer(const char* name, const Vector3f& position, bool willRenderObject = false);
    CameraCallbackRecorder* AddRecorder(Component& component);
    RenderObjectListener* AddRenderObjectListener(const char* name);
    GameObject* MakeObject(const char* name, bool active = true);
    // The test destroys the game object itself (or a callback does): the fixture no longer will.
    void ForgetObject(GameObject* go) { std::erase(m_Objects, go); }

    RenderSurfaceBase screen{}; // 1024 x 768, not the back buffer
    RenderableScene scene;
    RendererUpdateManager manager;

  private:
    ScopedGlobal<RenderableScene*> m_SceneScope;
    ScopedGlobal<RendererUpdateManager*> m_ManagerScope;
    std::vector<GameObject*> m_Objects;
};

// The render order of the manager's walks, by game object name.
std::vector<std::string> RenderOrder(RenderManager& manager);
