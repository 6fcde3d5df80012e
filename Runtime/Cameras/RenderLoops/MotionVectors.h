#pragma once
// The motion-vector pass's rules: whether the device and the graphics settings can run it, whether
// a camera asks for it, which objects it draws and with what, and the target's depth. The pass that
// draws "_CameraMotionVectorsTexture" builds on these. Main thread, or jobs reading nodes only.
#include <cstdint>

class RenderTexture;
class Shader;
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
