#pragma once
// Blits and image-filter chains: one texture drawn into a render texture (or the back buffer)
// through a material as a unit-square quad under an orthographic projection, the multi-tap form,
// and the chains of a camera's image filters through pooled "ImageEffects Temp" textures. Plain
// copies use three built-in copy materials found by shader name through the script mapper
// ("Hidden/BlitCopy", "Hidden/BlitCopyDepth", "Hidden/VR/BlitCopyFromTexArray"), made on first use
// with kHideFlagsHideAndDontSave. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Modules/ImageFilterHooks.h"

#include <cstdint>

class Material;
class RenderTexture;
class Texture;
struct PassContext;

namespace ImageFilters
{
enum BlitFlags : int
{
    kBlitSetRenderTarget = 1 << 0,
    kBlitSetMainTexture = 1 << 1, // the material has "_MainTex": the source goes there
    kBlitKeepViewport = 1 << 2,
};

enum CopyMaterialKind : int
{
    kCopyPlain = 0,
    kCopyDepth = 1,
    kCopyFromTextureArray = 2,
};

// The copy material of that kind; null (logged once per message) while its shader cannot be found.
Material* GetCopyMaterial(CopyMaterialKind kind);
// Static clean-up: the cached materials are forgotten (not destroyed).
void ForgetCopyMaterials();

// No source and a destination: the current camera's viewport of the framebuffer is grabbed into
// the destination. A texture onto itself: nothing. Otherwise every pass of the copy material that
// suits the source (depth formats, 2D arrays, the rest); between render textures of one size and
// format the device copies the pixels instead of drawing them (the same result).
void Blit(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, bool keepViewport);

// A square 2D render texture copied into mip 0 of one face of a cube render texture of its size,
// format and sRGB mode without drawing (the same pixels as a plain blit); false, nothing done, when
// the face must be drawn.
bool CopyIntoCubeFace(RenderTexture& source, RenderTexture& cube, int face);
// Whether the device's copy of a whole render texture gives the texels a plain draw of it would:
// one size, colour format and sRGB mode, single-sampled, not depth.
bool SameTexelLayout(const RenderTexture& source, const RenderTexture& destination);
// Whether binding keeps the destination's contents: discarded ones are dropped when the binding
// next applies, which a copy does not make happen, so such a destination is drawn into.
bool KeepsContentsWhenBound(const RenderTexture& destination);

// `flags`: kBlitSetRenderTarget, kBlitKeepViewport; kBlitSetMainTexture is added when the material
// has "_MainTex". Pass -1 draws every pass of the shader's sub-shader in order; a pass outside the
// sub-shader is logged and draws nothing.
void BlitMaterial(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                  int pass, int flags, int face, const Vector2f& scale, const Vector2f& offset);

// Every pass with one texture coordinate per tap (at most 4: immediate mode has four units). With
// no taps "_BlurOffsets" takes (0, 0) and the quad has no tap coordinates. Afterwards the material's
// "_MainTex" is none and "_BlurOffsets" holds the first tap and the flip marker.
void BlitMultiTap(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                  int tapCount, const Vector2f* taps, int face);

// Runs the filters in order from `source` into `destination` (either may be none: the back buffer)
// through pooled temporaries; a temporary the pool cannot give skips its filter (logged once), and
// nothing is drawn onto the screen in its place. Without filters, a source other than the
// destination is copied. Nothing on a device without image effects.
void RunChain(PassContext& context, RenderTexture* source, RenderTexture* destination,
              const dynamic_array<ImageFilter>& filters);

// Whether the device runs image effects at all.
bool DeviceSupportsImageEffects();
} // namespace ImageFilters
