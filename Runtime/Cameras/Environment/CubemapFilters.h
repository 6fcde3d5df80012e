#pragma once
// The GPU work behind reflection probes' cubemaps: one face of a cube render texture drawn with a
// full-face quad whose corners carry the face's directions, two cubemaps blended into a third, and
// the copy-and-blur convolution that turns a rendered cube into a mip chain blurrier per level.
// Their shaders are found by name ("Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur");
// each material is made once, hidden and not saved. Main thread only.
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// The material last set for the face draws, its pass, and the properties of the next draw
// (cleared after each draw, its memory kept).
struct CubeFaceDrawState
{
    Material* material = nullptr;
    int pass = 0;
    ShaderPropertySheet properties{kMemTempAlloc};
};

// The texture-coordinate directions of face f's corners 0..3.
extern const float kCubeFaceCornerDirections[6][4][3];

// `target` active at `mip` and `face`; the pass drawn over the face as a quad at depth z.
void DrawCubemapFace(GfxDevice& device, CubeFaceDrawState& state, RenderTexture& target, int mip, int face, float z);

// target = lerp(a, b, clamp(t, 0, 1)) for each face and mip (mip 0 only when the target has no
// mips or makes its own). False without the blend shader.
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture& target, float t);

// Blurs A's levels s..e through its partner B (odd levels land in B, even ones in A); `finish`
// completes the chain in A once the smallest level is reached. -1 (nothing drawn) without A, B or
// the copy and blur shaders; otherwise non-zero when the chain is complete (face mask bit 5).
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t copyFlags, uint32_t faceMask, int firstLevel,
                        int lastLevel, bool finish);

// The cached materials are destroyed; the next use makes them again from the shaders found then.
void DestroyCubemapFilterMaterials();
