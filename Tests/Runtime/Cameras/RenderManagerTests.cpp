/*
 * Checks the order in which the render manager draws cameras, and how depth, target, enabled state
 * and display change it. Most tests make cameras through the fixture, change one property and
 * compare the names RenderOrder returns after a render. They share the one global manager, so the
 * absolute camera counts hold only if no camera is left over from an earlier test. The last test
 * drives the manager's player loop step directly instead.
 */
#include "CameraTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/LightProbeProxyVolumes.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
class RenderManagerTest : public CameraTest
{
  protected:
    RenderManager& cameras = GetRenderManager();
};

TEST_F(RenderManagerTest, CamerasRenderByDepthAndEqualDepthsInJoiningOrder)
{
    MakeCamera("A", 0.0f);
    MakeCamera("B", -1.0f);
    MakeCamera("C", 0.0f);
    // B has the lowest depth, -1, so it leads; A and C tie at 0 and keep the order they were made
    // in.
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("B", "A", "C"));
    EXPECT_EQ(cameras.GetCameraCount(), 3);
}

TEST_F(RenderManagerTest, ANewDepthResortsBehindCamerasOfEqualDepth)
{
    Camera* a = MakeCamera("A", 0.0f);
    MakeCamera("B", 1.0f);
    // A was made first, yet reaching depth 1 counts as joining that depth anew, so it lands behind
    // B.
    a->SetDepth(1.0f);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("B", "A"));
}

TEST_F(RenderManagerTest, ATargetTextureMovesACameraAheadOfEveryOnScreenCamera)
{
    MakeCamera("Screen", -5.0f);
    Camera* offscreen = MakeCamera("Texture", 10.0f);
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    // By depth alone 10 would come after -5, so only the target can put this camera first.
    offscreen->SetTargetTexture(texture);
    EXPECT_EQ(cameras.GetOffScreenCameras().size(), 1u);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Texture", "Screen"));
    // The same texture again keeps the camera's place behind a later one of equal depth.
    Camera* later = MakeCamera("Later", 10.0f, false);
    later->SetTargetTexture(texture);
    // If this call removed and added the camera again, it would fall behind Later, which has the
    // same depth 10.
    offscreen->SetTargetTexture(texture);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Texture", "Later", "Screen"));
    // Disabled before the texture goes, so the single message below can only come from the other
    // camera, while the texture must still be dropped from both.
    later->SetEnabled(false);
    // Destroying the texture makes the cameras drop it (they render on screen again); only the
    // enabled one says so.
    {
        ConsoleCapture console;
        DestroySingleObject(texture);
        EXPECT_EQ(1u, console.Count("Releasing render texture that is set as Camera.targetTexture!"));
    }
    EXPECT_EQ(offscreen->GetTargetTexture(), nullptr);
    EXPECT_EQ(later->GetTargetTexture(), nullptr);
    // With no target left, depth decides again: -5 before 10. Later is disabled and so missing.
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Screen", "Texture"));
    // Null moves an enabled camera back on screen.
    auto* second =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    offscreen->SetTargetTexture(second);
    EXPECT_EQ(cameras.GetOffScreenCameras().size(), 1u);
    offscreen->SetTargetTexture(nullptr);
    EXPECT_EQ(cameras.GetOffScreenCameras().size(), 0u);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Screen", "Texture"));
    DestroySingleObject(second);
}

TEST_F(RenderManagerTest, ReleasedTargetBuffersSendTheCameraToTheScreenAndAnEnabledOneSaysSo)
{
    Camera* enabled = MakeCamera("Enabled");
    Camera* disabled = MakeCamera("Disabled");
    disabled->SetEnabled(false);
    ConsoleCapture console;
    for (Camera* camera : {enabled, disabled})
        camera->ForgetTargetSurfaces(&screen, &screen);
    EXPECT_EQ(1u, console.Count("Releasing render texture whose render buffer is set as Camera's target buffer with "
                                "Camera.SetTargetBuffers!"));
    for (Camera* camera : {enabled, disabled})
    {
        EXPECT_EQ(nullptr, camera->GetTargetColorBuffer(0));
        EXPECT_EQ(nullptr, camera->GetTargetDepthBuffer());
        // The count stays at one even though buffer 0 is now null.
        EXPECT_EQ(1, camera->GetTargetColorBufferCount());
    }
    // A surface the camera does not use changes nothing.
    RenderSurfaceBase other{};
    RenderSurfaceHandle color = &screen;
    // Gives the camera a surface to lose again, so that the next call can show it is kept.
    enabled->SetTargetBuffers(&color, 1, nullptr);
    enabled->ForgetTargetSurfaces(&other, &other);
    EXPECT_EQ(&screen, enabled->GetTargetColorBuffer(0));
    // The capture still spans the loop above, so one match means no second message was added.
    EXPECT_EQ(1u, console.Count("Camera.SetTargetBuffers!"));
}

TEST_F(RenderManagerTest, ACameraEnabledOrDestroyedDuringTheWalkTakesEffectAfterIt)
{
    Camera* first = MakeCamera("First", 0.0f);
    Camera* late = MakeCamera("Late", 1.0f);
    Camera* doomed = MakeCamera("Doomed", 2.0f);
    late->SetEnabled(false);
    // The recorder sits on the camera with the lowest depth, so its callback runs while the other
    // two are still ahead in the walk.
    CameraCallbackRecorder* recorder = AddRecorder(*first);
    recorder->action = [&](const char* message)
    {
        if (std::string(message) != "OnPreRender")
            return;
        late->SetEnabled(true);
        doomed->SetEnabled(false);
    };
    std::vector<std::string> order = RenderOrder(cameras);
    // Entries with a colon are dropped, leaving the bare camera names.
    std::erase_if(order, [](const std::string& s) { return s.find(':') != std::string::npos; });
    // Late does not join the walk in progress, though its depth 1 lies ahead of it, whereas Doomed
    // already drops out of it.
    EXPECT_THAT(order, ElementsAre("First"));
    recorder->action = nullptr;
    order = RenderOrder(cameras);
    std::erase_if(order, [](const std::string& s) { return s.find(':') != std::string::npos; });
    EXPECT_THAT(order, ElementsAre("First", "Late"));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent)
{
    Camera* a = MakeCamera("A", 0.0f);
    Camera* b = MakeCamera("B", 1.0f);
    cameras.SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(cameras.GetCurrentCamera(), a);
    a->SetEnabled(false);
    EXPECT_EQ(cameras.GetCurrentCamera(), nullptr);
    // Both cameras still exist; the count covers only enabled ones.
    EXPECT_EQ(cameras.GetCameraCount(), 0);
}

TEST_F(RenderManagerTest, OnlyDisplayZeroRendersAndOtherDisplaysAreSkipped)
{
    MakeCamera("Main", 0.0f);
    Camera* other = MakeCamera("Other", 1.0f);
    other->SetTargetDisplay(1);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Main"));
}

TEST_F(RenderManagerTest, TheFrameStepUpdatesTheProxyVolumesOnceAFrameAndCameraRendersDoNot)
{
    // The render settings' class made the manager.
    LightProbeProxyVolumeManager* volumes = GetProxyVolumeManager();
    ASSERT_NE(volumes, nullptr);
    const PlayerLoopStep step = GetPlayerLoopStepTable().steps[kStepRenderManagerUpdate];
    ASSERT_NE(step, nullptr);
    // Compared as a difference, since updates may have happened before this test.
    const uint32_t before = volumes->GetUpdateCount();
    step();
    EXPECT_EQ(volumes->GetUpdateCount(), before + 1);
    MakeCamera("Main", 0.0f);
    // Called only for the render it performs; the returned order does not matter here.
    RenderOrder(cameras);
    UpdateSceneForCulling();
    EXPECT_EQ(volumes->GetUpdateCount(), before + 1);
}
} // namespace
