#include "CameraTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/LightProbeProxyVolumes.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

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
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("B", "A", "C"));
    EXPECT_EQ(cameras.GetCameraCount(), 3);
}

TEST_F(RenderManagerTest, ANewDepthResortsBehindCamerasOfEqualDepth)
{
    Camera* a = MakeCamera("A", 0.0f);
    MakeCamera("B", 1.0f);
    a->SetDepth(1.0f);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("B", "A"));
}

TEST_F(RenderManagerTest, ATargetTextureMovesACameraAheadOfEveryOnScreenCamera)
{
    MakeCamera("Screen", -5.0f);
    Camera* offscreen = MakeCamera("Texture", 10.0f);
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    offscreen->SetTargetTexture(texture);
    EXPECT_EQ(cameras.GetOffScreenCameras().size(), 1u);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Texture", "Screen"));
    // Destroying the texture makes the camera drop it (it renders on screen again).
    DestroySingleObject(texture);
    EXPECT_EQ(offscreen->GetTargetTexture(), nullptr);
    EXPECT_THAT(RenderOrder(cameras), ElementsAre("Screen", "Texture"));
}

TEST_F(RenderManagerTest, ACameraEnabledOrDestroyedDuringTheWalkTakesEffectAfterIt)
{
    Camera* first = MakeCamera("First", 0.0f);
    Camera* late = MakeCamera("Late", 1.0f);
    Camera* doomed = MakeCamera("Doomed", 2.0f);
    late->SetEnabled(false);
    CameraCallbackRecorder* recorder = AddRecorder(*first);
    recorder->action = [&](const char* message)
    {
        if (std::string(message) != "OnPreRender")
            return;
        late->SetEnabled(true);
        doomed->SetEnabled(false);
    };
    std::vector<std::string> order = RenderOrder(cameras);
    std::erase_if(order, [](const std::string& s) { return s.find(':') != std::string::npos; });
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
    const uint32_t before = volumes->GetUpdateCount();
    step();
    EXPECT_EQ(volumes->GetUpdateCount(), before + 1);
    MakeCamera("Main", 0.0f);
    RenderOrder(cameras);
    UpdateSceneForCulling();
    EXPECT_EQ(volumes->GetUpdateCount(), before + 1);
}
} // namespace
