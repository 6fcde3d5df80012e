#pragma once
// The motion-vector pass: after the opaque objects and the sky, a camera that asks for it gets
// "_CameraMotionVectorsTexture" (format 13) with the camera's own motion drawn over the whole
// screen, then the motion of every opaque object that moved, deforms or asks to be drawn, each
// alone, sorted on a job and drawn in slices through the device's asynchronous path. Here too the
// rules it draws by: whether the device and the graphics settings can run it, whether a camera
// asks for it, which objects it draws and with what, and the target's depth. The pass runs on the
// main thread; its draw jobs read the loop, the records and the nodes only.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

class RenderLoopContext;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct RenderNode;
namespace Pallastre
{
class Pass;
class SubShader;
} // namespace Pallastre

// The graphics settings' motion-vector shader is assigned, loads and is supported, and the device
// renders into format 13 (half-float colour; needs EXT_color_buffer_float on OpenGL ES).
bool IsMotionVectorPassSupported();
// Depth-texture mode asks for motion vectors: both the depth bit (1) and the motion bit (4).
bool CameraWantsMotionVectors(int depthTextureMode);

// How one opaque object takes part: drawn or not, with its own "MOTIONVECTORS" pass or the
// built-in material's, and the values of "_ForceNoMotion" and "_HasLastPositionData".
struct MotionVectorObjectDraw
{
    bool draw = false;
    bool ownPass = false;
    float forceNoMotion = 0.0f;
    float hasLastPositionData = 0.0f;
    // The draw keeps the node's previous-position data (skinned meshes): its own flag, beside the
    // 32-bit sub-mesh index.
    bool preferPropertiesCallback = false;
};
// Mode 0 (renderer flags bits 10-11) never; previous-position data (bit 9) whenever the mode is
// not 0; an object whose shader has its own pass always; otherwise only when it moved (any
// element of the world matrix off the previous one by more than 1e-5) or its mode is 2.
MotionVectorObjectDraw ChooseMotionVectorDraw(const RenderNode& node, bool shaderHasOwnPass);

// The "MOTIONVECTORS" pass of a sub-shader and its index, null for none.
Pallastre::Pass* FindMotionVectorPass(const Pallastre::SubShader& subShader, int& passIndex);

// A camera target with fewer than 2 samples lends its depth buffer; otherwise (the screen, or a
// multisampled target) the texture gets its own and the camera motion draws with pass 2, else 1.
bool MotionVectorsNeedOwnDepth(const RenderTexture* cameraTarget);
inline int MotionVectorCameraPass(bool ownDepth)
{
    return ownDepth ? 2 : 1;
}

// What one run of the pass did (statistics and tests).
struct MotionVectorPassStats
{
    RenderTexture* texture = nullptr; // the published texture; null when the pass did not run
    bool ownDepth = false;
    uint32_t entries = 0;          // objects drawn
    uint32_t ownPassEntries = 0;   // of them with their shader's own "MOTIONVECTORS" pass
    uint32_t forcedNoMotion = 0;   // of them with "_ForceNoMotion" 1
    uint32_t lastPositionData = 0; // of them with "_HasLastPositionData" 1
};

// The matrices every entry carries: the camera's view-projection of the previous frame and its
// current one without jitter, both for the device.
struct MotionVectorMatrices
{
    Matrix4x4f previousViewProjection;
    Matrix4x4f nonJitteredViewProjection;
};

// The whole pass for the context's camera. Nothing happens (no texture, the global keeps its
// earlier value) without the camera's request, the device's support, the settings' shader with at
// least 3 passes and its "MOTIONVECTORS" pass, or when the pool gives no texture.
MotionVectorPassStats RenderMotionVectors(RenderLoopContext& context);
// The objects of the context's opaque list into the bound target: entries chosen by
// ChooseMotionVectorDraw (the object's own pass, else `builtinShader`'s "MOTIONVECTORS" pass with
// `builtin`), sorted by their records (sorting value, queue, depth bucket, mesh and sub-mesh
// descending, distance descending, canvas order descending, record order) and drawn in slices
// of at least 128 entries over the workers.
MotionVectorPassStats DrawMotionVectorObjects(RenderLoopContext& context, SharedMaterialData& builtin,
                                              Shader& builtinShader, const MotionVectorMatrices& matrices);
