// Mouse messages as scripts receive them: each frame SendMouseEvents compares what lies under the
// pointer with the previous frame and with the object pressed. The colliders are a stand-in ray
// query that answers, per camera position, the object it "hits".
#include "Managed/TarvoEngine/SendMouseEvents.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingPlayerLoop.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace QueryTest;
using MouseMessages = std::vector<std::string>;

namespace
{
// The bool exists so that its initialiser runs: the class list is handed over during static
// initialisation, before a test body starts.
const bool s_MouseInputClasses = AddSuiteClassList(&RegisterClass_InputManager);
const bool s_MouseGraphicsClasses = AddSuiteClassList(&RegisterGraphicsClasses);

// Hits, for a ray from a camera at x, the object entered for that x (none when absent).
class CameraRayStandIn final : public IRaycast
{
  public:
    // Keys are compared as exact floats, so a key has to be the very x given to MakeCamera; 0 and
    // 100 are represented exactly.
    std::map<float, GameObject*> hitFrom;
    // Counts every Raycast since the fixture was built, across frames, so a test that wants one
    // frame's count takes a difference.
    int queries = 0;

    // The answer travels beside the hit, not in it: the hit is left blank and the object is
    // remembered in m_Hit for GetHitGameObject. A miss, or an entry holding null, overwrites the
    // memory with null and returns false.
    bool Raycast(const Vector3f& origin, const Vector3f&, RaycastHit& hit, float, int32_t,
                 QueryTriggerInteraction) override
    {
        ++queries;
        const auto found = hitFrom.find(origin.x);
        m_Hit = found != hitFrom.end() ? found->second : nullptr;
        hit = RaycastHit{};
        return m_Hit != nullptr;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, float, int32_t, QueryTriggerInteraction,
                    dynamic_array<RaycastHit>&) override
    {
    }
    // Ignores its argument and speaks for the latest Raycast, so it has to be asked before the
    // next ray is sent.
    GameObject* GetHitGameObject(const RaycastHit&) const override { return m_Hit; }
    void CollideParticleSegments(const ParticleSegmentBlock*, size_t, int32_t, dynamic_array<ParticleCollisionHit>&,
                                 int32_t, QueryTriggerInteraction, int32_t, bool, bool) override
    {
    }
    void TestParticleTriggers(TriggerQueryBlock*, size_t, Component* const*, size_t) override {}

  private:
    GameObject* m_Hit = nullptr;
};

// Replaces the ray query, graphics device, input manager and screen surface around each test.
// Tests place cameras and targets, choose what each camera's ray finds through m_Rays, and step
// with Frame, which returns the messages that step caused.
class MouseEvents : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A render manager may already exist. The flag records that this fixture made one, so
        // TearDown destroys only its own.
        if (GetRenderManagerPtr() == nullptr)
        {
            CreateRenderManager();
            m_MadeManager = true;
        }
        // The surface size fixes the pixel space of the cameras: Frame's pointer at (512, 384) is
        // the middle of 1024 x 768.
        m_Screen.width = 1024;
        m_Screen.height = 768;
        m_Screen.colorSurface = 1;
        m_Input = static_cast<InputManager*>(
            Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Entered into the manager slot only after the object exists, and held in an optional so
        // that TearDown can empty the slot at a chosen moment.
        m_InputSlot.emplace(kInputManager, m_Input);
        ForgetHits();
    }
    void TearDown() override
    {
        // The records are static and can still name this test's objects, so they are emptied
        // before the base fixture tears down.
        ForgetHits();
        QueryFixture::TearDown();
        // The slot is given back first, so at no time does it name a destroyed input manager.
        m_InputSlot.reset();
        DestroySingleObject(m_Input);
        if (m_MadeManager)
            DestroyRenderManager();
    }
    // The class's per-kind records live for the whole run: each test starts with none.
    static void ForgetHits()
    {
        // Covers all three records (previous, pressed, current) for each kind of hit. A leftover
        // previous hit would turn an expected enter into a plain over, or add an exit.
        TarvoEngine::SendMouseEvents::Statics& s = TarvoEngine::SendMouseEvents::S();
        for (auto* hits : {s.s_LastHit.get(), s.s_MouseDownHit.get(), s.s_CurrentHit.get()})
            for (int32_t i = 0; i < hits->Length(); ++i)
                (*hits)[i] = TarvoEngine::SendMouseEvents::HitInfo{};
        s.s_MouseConsumed = false;
    }
    // Builds the object inactive and activates it last, so the camera comes alive with its depth,
    // target and position already set. The x position is also the key that selects its answer in
    // hitFrom.
    Camera* MakeCamera(const char* name, float depth, float x)
    {
        GameObject* go = Make(name, false);
        auto* camera =
            static_cast<Camera*>(Object::Produce(::TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->ResetDefaults();
        camera->SetDepth(depth);
        RenderSurfaceHandle color = &m_Screen;
        camera->SetTargetBuffers(&color, 1, nullptr);
        go->AddComponentInternal(camera);
        go->QueryTransform()->SetPosition(Vector3f(x, 0.0f, 0.0f));
        go->Activate();
        return camera;
    }
    GameObject* MakeTarget(const char* name)
    {
        GameObject* go = Make(name);
        AddScript(go, MouseListener::s_Type);
        return go;
    }
    // One frame with the pointer in the middle of the screen and button 0 held or not.
    MouseMessages Frame(bool held)
    {
        // Emptied first, so the returned list holds this frame's messages only.
        Calls().clear();
        m_Input->SetMousePosition(512.0f, 384.0f);
        m_Input->SetKeyState(InputManager::kMouseButton0, held);
        TarvoEngine::SendMouseEvents::DoSendMouseEvents(1);
        // Ending the input frame after the pass makes the next call a new frame for the button:
        // Frame(true) twice gives a down and then a drag, not two downs.
        m_Input->InputEndFrame();
        return Calls();
    }

    // Declared before the slot that takes its address, and therefore destroyed after it; m_Device
    // and m_DeviceScope below follow the same order.
    CameraRayStandIn m_Rays;
    ScopedGlobal<IRaycast*> m_RaySlot{&SetRaycastInterface, &m_Rays, GetRaycastInterface()};
    RenderSurfaceBase m_Screen{};
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    InputManager* m_Input = nullptr;
    std::optional<ScopedManager> m_InputSlot;
    bool m_MadeManager = false;
};
} // namespace

TEST_F(MouseEvents, ATapOnOneColliderEntersPressesAndReleasesAsAButton)
{
    MakeCamera("Camera", 0.0f, 0.0f);
    m_Rays.hitFrom[0.0f] = MakeTarget("Box");
    EXPECT_EQ(Frame(false), (MouseMessages{"Box.OnMouseEnter", "Box.OnMouseOver"}));
    EXPECT_EQ(Frame(true), (MouseMessages{"Box.OnMouseDown", "Box.OnMouseOver"}));
    EXPECT_EQ(Frame(true), (MouseMessages{"Box.OnMouseDrag", "Box.OnMouseOver"})) << "holding drags every frame";
    EXPECT_EQ(Frame(true), (MouseMessages{"Box.OnMouseDrag", "Box.OnMouseOver"}));
    // The object under the pointer is still the pressed one, so the as-button message is sent too,
    // ahead of the plain up.
    EXPECT_EQ(Frame(false), (MouseMessages{"Box.OnMouseUpAsButton", "Box.OnMouseUp", "Box.OnMouseOver"}));
    // With no entry the ray misses. The exit is sent once; the next frame has no previous object
    // left and stays silent.
    m_Rays.hitFrom.clear();
    EXPECT_EQ(Frame(false), (MouseMessages{"Box.OnMouseExit"}));
    EXPECT_EQ(Frame(false), MouseMessages{});
}

TEST_F(MouseEvents, APressOnOneObjectReleasedOverAnotherSendsThePressedOneUpOnly)
{
    MakeCamera("Camera", 0.0f, 0.0f);
    GameObject* a = MakeTarget("A");
    GameObject* b = MakeTarget("B");
    m_Rays.hitFrom[0.0f] = a;
    // Press and arrival fall in the same frame here: the down comes before the enter.
    EXPECT_EQ(Frame(true), (MouseMessages{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    m_Rays.hitFrom[0.0f] = b;
    EXPECT_EQ(Frame(true), (MouseMessages{"A.OnMouseDrag", "A.OnMouseExit", "B.OnMouseEnter", "B.OnMouseOver"}))
        << "the pressed object drags, not the one under the pointer";
    // B is under the pointer at release but was not pressed, so it gets neither up message, and A
    // gets no as-button.
    EXPECT_EQ(Frame(false), (MouseMessages{"A.OnMouseUp", "B.OnMouseOver"}));
}

TEST_F(MouseEvents, ADestroyedPressedOrPreviousObjectGetsNoMessage)
{
    MakeCamera("Camera", 0.0f, 0.0f);
    GameObject* a = MakeTarget("A");
    m_Rays.hitFrom[0.0f] = a;
    EXPECT_EQ(Frame(true), (MouseMessages{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    m_Rays.hitFrom.clear();
    DestroyGameObjectTree(a);
    EXPECT_EQ(Frame(false), MouseMessages{}) << "neither up nor exit reaches a destroyed object";
    GameObject* b = MakeTarget("B");
    m_Rays.hitFrom[0.0f] = b;
    EXPECT_EQ(Frame(false), (MouseMessages{"B.OnMouseEnter", "B.OnMouseOver"}));
}

TEST_F(MouseEvents, TheLastCameraThatHitsOrClearsDecidesAndTextureCamerasAreLeftOut)
{
    MakeCamera("Near", 0.0f, 0.0f);
    // The greater depth puts this camera after the first one, and x = 100 has no entry, so its ray
    // finds nothing in every case below.
    Camera* later = MakeCamera("Later", 1.0f, 100.0f);
    m_Rays.hitFrom[0.0f] = MakeTarget("A");

    struct Case
    {
        uint32_t clearFlags;
        MouseMessages first;
    };
    // 1 and 2 (sky, colour) empty the hit when the later camera finds nothing; 3 and 4 keep it.
    for (const Case& c : {Case{1, {}}, Case{2, {}}, Case{3, {"A.OnMouseEnter", "A.OnMouseOver"}},
                          Case{4, {"A.OnMouseEnter", "A.OnMouseOver"}}})
    {
        SCOPED_TRACE(c.clearFlags);
        // Without this, case 4 would yield only the over message, because A would still be the
        // previous hit from case 3.
        ForgetHits();
        later->SetClearFlags(c.clearFlags);
        EXPECT_EQ(Frame(false), c.first);
    }

    // Clear flags 2 would empty the hit if this camera took part, so A's messages arriving shows
    // that it did not.
    ForgetHits();
    later->SetClearFlags(2);
    auto* texture = static_cast<RenderTexture*>(
        Object::Produce(::TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(texture->GetInstanceID());
    later->SetTargetTexture(texture);
    const int queriesBefore = m_Rays.queries;
    EXPECT_EQ(Frame(false), (MouseMessages{"A.OnMouseEnter", "A.OnMouseOver"})) << "the texture camera is skipped";
    EXPECT_EQ(m_Rays.queries - queriesBefore, 1) << "only the screen camera asks";
}

TEST_F(MouseEvents, APointerOutsideTheViewportOrAConsumedMouseFindsNothing)
{
    Camera* camera = MakeCamera("Camera", 0.0f, 0.0f);
    m_Rays.hitFrom[0.0f] = MakeTarget("A");
    // A quarter of 1024 x 768 covers 256 x 192 pixels, which leaves the pointer at (512, 384)
    // outside although the ray entry for A exists.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.25f, 0.25f});
    EXPECT_EQ(Frame(false), MouseMessages{});
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(Frame(false), (MouseMessages{"A.OnMouseEnter", "A.OnMouseOver"}));
    TarvoEngine::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(false), (MouseMessages{"A.OnMouseExit"})) << "a consumed mouse empties every hit for one call";
    // The consumed frame already sent A's exit and left no previous hit, so silence is expected
    // here, not another exit.
    camera->SetEventMask(0);
    EXPECT_EQ(Frame(false), MouseMessages{}) << "a camera with no event layers sends nothing";
}

TEST_F(MouseEvents, ACamerasGUILayerWithNoElementsFindsNothing)
{
    Camera* camera = MakeCamera("Camera", 0.0f, 0.0f);
    auto* layer = static_cast<GUILayer*>(::AddComponent(camera->GetGameObject(), ::TypeOf<GUILayer>()));
    ASSERT_NE(layer, nullptr);
    qv::Ref<TarvoEngine::GUILayer> managed = qv::AsObject<TarvoEngine::GUILayer>(GetOrCreateScriptingWrapper(layer));
    ASSERT_FALSE(managed.IsNull());
    // The valid x range is half open, from 0 up to but not including 1024.
    EXPECT_TRUE(managed->HitTest(TarvoEngine::Vector3{512.0f, 384.0f, 0.0f}).IsNull()) << "inside, empty registry";
    EXPECT_TRUE(managed->HitTest(TarvoEngine::Vector3{-5.0f, 384.0f, 0.0f}).IsNull()) << "outside the viewport";
    EXPECT_TRUE(managed->HitTest(TarvoEngine::Vector3{1024.0f, 384.0f, 0.0f}).IsNull()) << "x = width is outside";
    m_Rays.hitFrom[0.0f] = MakeTarget("A");
    EXPECT_EQ(Frame(false), (MouseMessages{"A.OnMouseEnter", "A.OnMouseOver"})) << "the layer takes no collider hit";
}

TEST_F(MouseEvents, ThePlayerLoopStepCallsTheManagedPassByName)
{
    MakeCamera("Camera", 0.0f, 0.0f);
    m_Rays.hitFrom[0.0f] = MakeTarget("Box");
    m_Input->SetMousePosition(512.0f, 384.0f);
    Calls().clear();
    // Goes through the engine's own step instead of Frame, so the pointer and the message list are
    // prepared by hand above.
    SendMouseEventsStep();
    EXPECT_EQ(Calls(), (MouseMessages{"Box.OnMouseEnter", "Box.OnMouseOver"}));
}
