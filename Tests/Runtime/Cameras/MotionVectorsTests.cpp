// The motion-vector pass's rules: a camera asks with the depth and motion bits together; objects of
// mode 0 never draw, static ones only with their own pass or mode 2 (told to write no motion),
// previous-position data draws whenever the mode is not 0; a screen or multisampled target gives
// the texture its own depth and the camera motion pass 2.
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <gtest/gtest.h>

TEST(MotionVectorRulesTest, ACameraAsksWithTheDepthAndMotionBitsTogether)
{
    EXPECT_FALSE(CameraWantsMotionVectors(4)) << "the motion bit alone does nothing";
    EXPECT_FALSE(CameraWantsMotionVectors(1));
    EXPECT_TRUE(CameraWantsMotionVectors(5));
    EXPECT_TRUE(CameraWantsMotionVectors(7));
    EXPECT_FALSE(IsMotionVectorPassSupported()) << "no graphics settings, no pass";
}

TEST(MotionVectorRulesTest, ObjectsDrawByTheirModeMotionAndPreviousPositions)
{
    const struct
    {
        uint32_t mode;
        bool lastPositions;
        float moved; // added to the translation of the previous matrix
        bool ownPass;
        bool draw;
        float forceNoMotion, hasLast;
    } cases[] = {
        {0, false, 1.0f, true, false, 0, 0},   // mode 0: never
        {0, true, 1.0f, false, false, 0, 0},   // not even with previous positions
        {1, false, 0.0f, false, false, 0, 0},  // static without its own pass
        {1, false, 5e-6f, false, false, 0, 0}, // within the tolerance counts as static
        {1, false, 2e-5f, false, true, 0, 0},  // moved
        {1, false, 0.0f, true, true, 0, 0},    // static with its own pass
        {2, false, 0.0f, false, true, 1, 0},   // mode 2: always, with no motion
        {1, true, 0.0f, false, true, 0, 1},    // previous positions: whenever the mode is not 0
        {2, true, 0.0f, false, true, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " last " << c.lastPositions << " moved " << c.moved
                                        << " own " << c.ownPass);
        RenderNode node;
        node.worldMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        node.prevWorldMatrix.SetTranslate(Vector3f(1.0f + c.moved, 2.0f, 3.0f));
        node.rendererFlags = (c.mode << kMotionVectorShift) | (c.lastPositions ? kMotionVectorPassFlag : 0u);
        const MotionVectorObjectDraw draw = ChooseMotionVectorDraw(node, c.ownPass);
        EXPECT_EQ(c.draw, draw.draw);
        if (!c.draw)
            continue;
        EXPECT_EQ(c.ownPass, draw.ownPass);
        EXPECT_EQ(c.forceNoMotion, draw.forceNoMotion);
        EXPECT_EQ(c.hasLast, draw.hasLastPositionData);
        EXPECT_EQ(c.lastPositions, draw.preferPropertiesCallback) << "skinned meshes keep their previous positions";
    }
}

TEST(MotionVectorRulesTest, TheScreenOrAMultisampledTargetGivesTheTextureItsOwnDepth)
{
    EXPECT_TRUE(MotionVectorsNeedOwnDepth(nullptr));
    auto* target =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    target->ResetDefaults();
    target->SetAntiAliasing(1);
    EXPECT_FALSE(MotionVectorsNeedOwnDepth(target));
    target->SetAntiAliasing(4);
    EXPECT_TRUE(MotionVectorsNeedOwnDepth(target));
    EXPECT_EQ(2, MotionVectorCameraPass(true));
    EXPECT_EQ(1, MotionVectorCameraPass(false));
    DestroySingleObject(target);
}
