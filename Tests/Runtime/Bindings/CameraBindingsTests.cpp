// Camera as a script uses it: projection and viewport properties, pixel sizes on a known screen,
// point conversions, the camera lists and their refusals, the main camera, the callback lists and
// the event raycast's preconditions.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Camera.raisers.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using TarvoEngine::Rect;
using TarvoEngine::Vector3;

namespace
{

// Gives each test a null graphics device, a render manager and a 1024 by 768 surface that stands
// in for the screen. The members are built before the constructor body runs and destroyed after
// the destructor body, so the render manager is both created and destroyed while m_DeviceScope is
// alive.
class ManagedCameras : public QueryFixture
{
  protected:
    ManagedCameras()
    {
        // A manager that already exists is used as it is. Only one created here sets
        // m_MadeManager, so the destructor never destroys a manager that belongs to someone else.
        if (GetRenderManagerPtr() == nullptr)
        {
            CreateRenderManager();
            m_MadeManager = true;
        }
        // The pixel values expected in the tests follow from this size, for example half the width
        // is 512. Changing it means recalculating them.
        m_Screen.width = 1024;
        m_Screen.height = 768;
        m_Screen.colorSurface = 1;
    }
    ~ManagedCameras() override
    {
        if (m_MadeManager)
            DestroyRenderManager();
    }
    void TearDown() override
    {
        QueryFixture::TearDown();
        // The callback lists are reached through the class-wide S() and outlive the fixture, so a
        // handler left here would also run for the cameras of later tests.
        TarvoEngine::Camera::S().onPreCull = nullptr;
        TarvoEngine::Camera::S().onPreRender = nullptr;
        TarvoEngine::Camera::S().onPostRender = nullptr;
    }
    // An active game object with a camera on the test screen.
    qv::Ref<TarvoEngine::Camera> MakeCamera(const char* name, float depth = 0.0f, Camera** native = nullptr)
    {
        // The object starts inactive and is activated only once the camera has its depth and
        // target and is attached, so activation never sees a half-configured camera.
        GameObject* go = Make(name, false);
        auto* camera =
            static_cast<Camera*>(Object::Produce(::TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->ResetDefaults();
        camera->SetDepth(depth);
        // The colour target is the fixture's own m_Screen, with no depth buffer. A test can
        // therefore change m_Screen.width later and see the camera's pixel sizes follow.
        RenderSurfaceHandle color = &m_Screen;
        camera->SetTargetBuffers(&color, 1, nullptr);
        go->AddComponentInternal(camera);
        go->Activate();
        // The native pointer is an optional extra result for tests that compare the managed side
        // with the engine object. It is valid only as long as the camera has not been destroyed.
        if (native != nullptr)
            *native = camera;
        return qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(camera));
    }

    RenderSurfaceBase m_Screen{};
    GfxDeviceNull m_Device;
    // Must stay declared after m_Device, whose address it takes. Members are destroyed in reverse
    // order, so this scope ends before the device it refers to goes away.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    bool m_MadeManager = false;
};
} // namespace

TEST_F(ManagedCameras, PropertiesReadBackThroughTheEngineCamera)
{
    Camera* native = nullptr;
    qv::Ref<TarvoEngine::Camera> camera = MakeCamera("Eye", 0.0f, &native);
    camera->set_fieldOfView(45.0f);
    camera->set_nearClipPlane(0.5f);
    camera->set_farClipPlane(200.0f);
    camera->set_orthographicSize(3.0f);
    camera->set_orthographic(true);
    camera->set_depth(2.0f);
    // An explicit aspect replaces the one derived from the target, which would be 1024 / 768,
    // about 1.33, for the full screen.
    camera->set_aspect(2.0f);
    camera->set_cullingMask(0x0F);
    camera->set_eventMask(-1);
    camera->set_clearFlags(TarvoEngine::CameraClearFlags::SolidColor);
    camera->set_backgroundColor(TarvoEngine::Color{0, 1, 0, 1});
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 45.0f);
    EXPECT_FLOAT_EQ(camera->get_nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(camera->get_farClipPlane(), 200.0f);
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 3.0f);
    EXPECT_TRUE(camera->get_orthographic());
    EXPECT_FLOAT_EQ(camera->get_depth(), 2.0f);
    EXPECT_FLOAT_EQ(camera->get_aspect(), 2.0f);
    EXPECT_EQ(camera->get_cullingMask(), 0x0F);
    EXPECT_EQ(camera->get_eventMask(), -1);
    EXPECT_EQ(camera->get_clearFlags(), TarvoEngine::CameraClearFlags::SolidColor);
    // Read through the native camera, so the colour is shown to have reached the engine and not
    // just the managed object.
    EXPECT_FLOAT_EQ(native->GetBackgroundColor().g, 1.0f);
    EXPECT_EQ(camera->get_targetDisplay(), 0);
    EXPECT_TRUE(camera->get_targetTexture().IsNull());
    // A texture's wrapper reaches the engine as the texture itself, null as none (the screen again).
    auto* texture = Keep(static_cast<RenderTexture*>(
        Object::Produce(::TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault)));
    const auto managedTexture = qv::AsObject<TarvoEngine::RenderTexture>(GetOrCreateScriptingWrapper(texture));
    camera->set_targetTexture(managedTexture);
    EXPECT_EQ(native->GetTargetTexture(), texture);
    // Compares the raw pointers: the getter has to hand back the same wrapper object, not a second
    // wrapper for the same texture.
    EXPECT_EQ(camera->get_targetTexture().get(), managedTexture.get());
    camera->set_targetTexture(nullptr);
    EXPECT_EQ(native->GetTargetTexture(), nullptr);

    {
        // Motion vectors need the depth bit: it is added, with a warning each time.
        ConsoleCapture console;
        camera->set_depthTextureMode(TarvoEngine::DepthTextureMode::MotionVectors);
        // 5 is 4 + 1, the requested motion vector bit together with the added depth bit.
        EXPECT_EQ(static_cast<int>(camera->get_depthTextureMode()), 5);
        // The stored mode already holds both bits at this point, but the request again lacks the
        // depth bit, so a second warning is expected and the count below is 2.
        camera->set_depthTextureMode(TarvoEngine::DepthTextureMode::MotionVectors);
        EXPECT_EQ(console.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 2u);
    }

    // A matrix set by a script reads back as set.
    TarvoEngine::Matrix4x4 view = TarvoEngine::Matrix4x4::get_identity();
    view.m03 = 4.0f;
    camera->set_worldToCameraMatrix(view);
    EXPECT_FLOAT_EQ(camera->get_worldToCameraMatrix().m03, 4.0f);
    TarvoEngine::Matrix4x4 projection = TarvoEngine::Matrix4x4::get_identity();
    projection.m00 = 0.5f;
    camera->set_projectionMatrix(projection);
    EXPECT_FLOAT_EQ(camera->get_projectionMatrix().m00, 0.5f);

    // Destroys the native camera while the managed reference stays usable as an object. From here
    // on the pointer in native dangles and must not be used; calls through camera have to raise
    // instead of reaching freed memory.
    TarvoEngine::Object::DestroyImmediate(camera);
    // The exception text is the class name, a colon, a space and the message. The message is empty
    // here, so the expected string ends in a space.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { camera->get_depth(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { camera->WorldToScreenPoint(Vector3{}); }).get()),
              "NullReferenceException: ");
}

TEST_F(ManagedCameras, ViewportsPixelSizesAndPointConversions)
{
    qv::Ref<TarvoEngine::Camera> camera = MakeCamera("Eye");
    // The right half of the screen: left edge 0.5 * 1024 = 512, width 0.5 * 1024 = 512, full
    // height 768.
    camera->set_rect(Rect{0.5f, 0, 0.5f, 1});
    const Rect rect = camera->get_rect();
    EXPECT_FLOAT_EQ(rect.m_XMin, 0.5f);
    const Rect pixels = camera->get_pixelRect();
    EXPECT_FLOAT_EQ(pixels.m_XMin, 512.0f);
    EXPECT_FLOAT_EQ(pixels.m_Width, 512.0f);
    EXPECT_FLOAT_EQ(pixels.m_Height, 768.0f);
    EXPECT_EQ(camera->get_pixelWidth(), 512);
    EXPECT_EQ(camera->get_pixelHeight(), 768);
    // No aspect was set in this test, so it comes from the viewport's pixels and not from the
    // whole screen: 512 / 768 is about 0.67, where the full screen would give 1.33.
    EXPECT_FLOAT_EQ(camera->get_aspect(), 512.0f / 768.0f);

    // Half of a 1025-pixel screen: 512.5 wide, 513 whole pixels (left 0, right 513).
    m_Screen.width = 1025;
    camera->set_rect(Rect{0, 0, 0.5f, 1});
    EXPECT_FLOAT_EQ(camera->get_pixelRect().m_Width, 512.5f);
    EXPECT_EQ(camera->get_pixelWidth(), 513);
    // Back to the full 1024 by 768 view, because the point conversions below are worked out for
    // that size.
    m_Screen.width = 1024;
    camera->set_rect(Rect{0, 0, 1, 1});

    for (bool ortho : {false, true})
    {
        camera->set_orthographic(ortho);
        for (const Vector3& p : {Vector3{0, 0, 5}, Vector3{1, -2, 10}, Vector3{-3, 1, 20}})
        {
            // The z of the screen point carries the depth. Without it a pixel would stand for a
            // whole line of world points and the way back could not recover p. The tolerance
            // covers float rounding in the two conversions.
            const Vector3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f) << ortho;
            EXPECT_NEAR(back.y, p.y, 1e-3f) << ortho;
            EXPECT_NEAR(back.z, p.z, 1e-3f) << ortho;
            const Vector3 viewport = camera->WorldToViewportPoint(p);
            const Vector3 world = camera->ViewportToWorldPoint(viewport);
            EXPECT_NEAR(world.x, p.x, 1e-3f) << ortho;
        }
    }
    // x is 512 / 1024 = 0.5 and y is 192 / 768 = 0.25, while z is passed through unscaled.
    const Vector3 viewport = camera->ScreenToViewportPoint(Vector3{512, 192, 3});
    EXPECT_FLOAT_EQ(viewport.x, 0.5f);
    EXPECT_FLOAT_EQ(viewport.y, 0.25f);
    EXPECT_FLOAT_EQ(viewport.z, 3.0f);

    // Only x and y take part in a ray.
    const TarvoEngine::Ray near = camera->ScreenPointToRay(Vector3{100, 200, 1});
    const TarvoEngine::Ray far = camera->ScreenPointToRay(Vector3{100, 200, 50});
    // Exact comparison is intended: the two points differ only in z, so if z is ignored both calls
    // do the same arithmetic and give identical bits. The loop above left the camera orthographic,
    // so these are orthographic rays.
    EXPECT_EQ(near.m_Origin.x, far.m_Origin.x);
    EXPECT_EQ(near.m_Direction.z, far.m_Direction.z);
    EXPECT_NEAR(std::sqrt(near.m_Direction.x * near.m_Direction.x + near.m_Direction.y * near.m_Direction.y +
                          near.m_Direction.z * near.m_Direction.z),
                1.0f, 1e-5f);
}

TEST_F(ManagedCameras, CameraListsTheMainCameraAndTheirRefusals)
{
    using Cameras = qv::Ref<qv::Array<qv::Ref<TarvoEngine::Camera>>>;
    Camera* firstNative = nullptr;
    // Created first but given the greater depth, so creation order and depth order disagree and
    // the ordering check below can tell them apart.
    qv::Ref<TarvoEngine::Camera> first = MakeCamera("First", 1.0f, &firstNative);
    qv::Ref<TarvoEngine::Camera> second = MakeCamera("Second", -1.0f);
    const int32_t count = TarvoEngine::Camera::get_allCamerasCount();
    // A lower bound, since other cameras may be registered too. It also makes the short array
    // below hold at least one element, so the loop over it really checks something.
    ASSERT_GE(count, 2);

    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { TarvoEngine::Camera::GetAllCameras(nullptr); }).get()),
              "NullReferenceException: (null)");
    Cameras small = qv::Array<qv::Ref<TarvoEngine::Camera>>::New(count - 1);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { TarvoEngine::Camera::GetAllCameras(small); }).get()),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use "
              "Camera.allCamerasCount to get the needed size.");
    for (int32_t i = 0; i < small->Length(); ++i)
        EXPECT_TRUE(small->Data()[i].IsNull()) << "nothing is written into a short array";

    Cameras all = qv::Array<qv::Ref<TarvoEngine::Camera>>::New(count + 1);
    // Marks the one slot beyond the cameras with a known reference, so that a write past the
    // count, or clearing the rest of the array, would be noticed.
    all->Data()[count] = first;
    EXPECT_EQ(TarvoEngine::Camera::GetAllCameras(all), count);
    std::vector<qv::Ref<TarvoEngine::Camera>> listed(all->begin(), all->begin() + count);
    // Gives a camera's index in the filled part, or count if it is not there.
    const auto at = [&](const qv::Ref<TarvoEngine::Camera>& c)
    { return std::find(listed.begin(), listed.end(), c) - listed.begin(); };
    EXPECT_LT(at(second), at(first)) << "ascending depth";
    EXPECT_EQ(all->Data()[count], first) << "elements after the cameras keep what they held";

    EXPECT_TRUE(TarvoEngine::Camera::get_current().IsNull());
    EXPECT_TRUE(TarvoEngine::Camera::get_main().IsNull());
    // Up to here no camera qualifies as the main one. This tag alone makes the first camera the
    // answer, and disabling the camera takes it away again although the tag stays.
    firstNative->GetGameObject().SetTag(5);
    EXPECT_EQ(TarvoEngine::Camera::get_main(), first);
    firstNative->SetEnabled(false);
    EXPECT_TRUE(TarvoEngine::Camera::get_main().IsNull());
}

TEST_F(ManagedCameras, CallbackListsRunTheirHandlersInSubscriptionOrder)
{
    qv::Ref<TarvoEngine::Camera> camera = MakeCamera("Eye");
    // Raising an empty list must be harmless, so this runs before any handler is set.
    TarvoEngine::Camera::FireOnPostRender(camera);
    // Static, so the lambdas can use it without a capture. It keeps its contents if the test runs
    // again in the same process, hence the clear.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    using Callback = TarvoEngine::Camera::CameraCallback;
    auto a = qv::MakeDelegateFromLambda<Callback>([](qv::Ref<TarvoEngine::Camera> c)
                                                  { s_Calls.push_back("a:" + c->get_name()->ToUtf8()); });
    auto b = qv::MakeDelegateFromLambda<Callback>([](qv::Ref<TarvoEngine::Camera>) { s_Calls.push_back("b"); });
    TarvoEngine::Camera::S().onPostRender = qv::Combine<Callback>(a, b);
    TarvoEngine::Camera::FireOnPostRender(camera);
    // The pre-cull list is empty, so this adds no entry; a dispatcher that raised the wrong list
    // would show up as extra calls.
    TarvoEngine::Camera::FireOnPreCull(camera);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"a:Eye", "b"}));

    // The engine's camera callbacks reach the lists; the post-render list has no engine call yet.
    s_Calls.clear();
    TarvoEngine::Camera::S().onPostRender = nullptr;
    TarvoEngine::Camera::S().onPreCull = a;
    InstallCameraScriptingHooks();
    // The second call is deliberate: if it registered the hooks again, one pre-cull callback would
    // record "a:Eye" twice.
    InstallCameraScriptingHooks();
    Camera* native = static_cast<Camera*>(GetCachedNativePointer(camera.get()));
    GetGlobalCallbacks().cameraPreCull.Invoke(native);
    GetGlobalCallbacks().cameraPreRender.Invoke(native);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"a:Eye"})) << "installed once, one call per culling";

    // The render step's hooks after "OnPreRender" and "OnPostRender" reach their own lists.
    s_Calls.clear();
    TarvoEngine::Camera::S().onPreCull = nullptr;
    TarvoEngine::Camera::S().onPreRender = b;
    TarvoEngine::Camera::S().onPostRender = a;
    // These are plain calls through pointers below, so a missing hook has to stop the test here
    // instead of crashing it.
    ASSERT_NE(GetCameraScriptHooks().preRender, nullptr);
    ASSERT_NE(GetCameraScriptHooks().postRender, nullptr);
    GetCameraScriptHooks().preRender(*native);
    GetCameraScriptHooks().postRender(*native);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"b", "a:Eye"}));

    // The engine finds the dispatchers by name.
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    EXPECT_NE(table.camera, nullptr);
    EXPECT_FALSE(table.fireOnPreCull.IsNull());
    EXPECT_FALSE(table.fireOnPreRender.IsNull());
    EXPECT_FALSE(table.fireOnPostRender.IsNull());
}

// The engine's typed callers of the raisers: what a handler throws (a managed exception or a C++
// fault) is logged and answered as false, never unwound into the engine; no camera raises nothing.
TEST_F(ManagedCameras, TypedRaisersLogWhatAHandlerThrowsAndNeverUnwind)
{
    using TarvoEngine::ManagedRaise::Camera_FireOnPreCull;
    using Callback = TarvoEngine::Camera::CameraCallback;
    qv::Ref<TarvoEngine::Camera> camera = MakeCamera("Eye");
    Camera* native = static_cast<Camera*>(GetCachedNativePointer(camera.get()));
    static int s_Calls = 0;
    s_Calls = 0;
    struct Case
    {
        // Serves both as the text the handler throws and as the text looked for in the console, so
        // the two must stay the same.
        const char* what;
        void (*handler)(qv::Ref<TarvoEngine::Camera>);
    };
    const Case cases[] = {
        {"cull trouble", [](qv::Ref<TarvoEngine::Camera>) { qv::ThrowInvalidOperation("cull trouble"); }},
        {"engine fault", [](qv::Ref<TarvoEngine::Camera>) { throw std::runtime_error("engine fault"); }},
    };
    for (const Case& c : cases)
    {
        // Assignment replaces the whole list, so each case runs its own handler only.
        TarvoEngine::Camera::S().onPreCull = qv::MakeDelegateFromLambda<Callback>(c.handler);
        ConsoleCapture console;
        EXPECT_FALSE(Camera_FireOnPreCull(native)) << c.what;
        EXPECT_TRUE(console.Contains(c.what)) << console.Text();
    }
    TarvoEngine::Camera::S().onPreCull =
        qv::MakeDelegateFromLambda<Callback>([](qv::Ref<TarvoEngine::Camera>) { ++s_Calls; });
    // The raiser is called below with a native pointer and with a managed reference, so the cast
    // states which kind of null is meant. False also stands for a handler that threw, which is why
    // the call counter is checked as well.
    EXPECT_FALSE(Camera_FireOnPreCull(static_cast<Camera*>(nullptr)));
    EXPECT_EQ(0, s_Calls) << "no camera, nothing raised";
    EXPECT_TRUE(Camera_FireOnPreCull(native));
    EXPECT_TRUE(Camera_FireOnPreCull(camera));
    // One call through the native pointer and one through the managed reference, both reaching the
    // same list.
    EXPECT_EQ(2, s_Calls);
    TarvoEngine::Camera::S().onPreCull = nullptr;
}

TEST_F(ManagedCameras, EventRaycastsAnswerNullForEveryFailedPrecondition)
{
    qv::Ref<TarvoEngine::Camera> camera = MakeCamera("Eye");
    const TarvoEngine::Ray forward{Vector3{0, 0, 0}, Vector3{0, 0, 1}};
    const TarvoEngine::Ray none{Vector3{0, 0, 0}, Vector3{0, 0, 0}};
    // A working copy that is set again before a call needs another ray, so the two constant rays
    // stay as they are. The first call spoils only the distance, the second only the direction.
    TarvoEngine::Ray ray = forward;
    EXPECT_TRUE(TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry(camera, ray, 0.0f, -1).IsNull());
    ray = none;
    EXPECT_TRUE(TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry(camera, ray, 100.0f, -1).IsNull());
    ray = forward;
    EXPECT_TRUE(TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry2D(camera, ray, 100.0f, -1).IsNull());
}
