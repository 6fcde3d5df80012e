#pragma once
// Per-object light selection of the forward loop and the built-in values its passes read. The
// candidates of an object (its sorted light list) are split into the base pass's main directional
// light, per-pixel lights (one additive pass each, budget from the quality settings), up to four
// vertex lights and spherical-harmonics lights, with cross-fades where the budget cuts between
// lights of close importance. Runs on the thread that records the draws; writes only the device's
// built-in values and the caller's keyword set.
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/Lights/ObjectLights.h"
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;

enum ForwardLightFlags : uint32_t
{
    kForwardLightLightmapped = 1 << 0,   // lights that are not per-pixel are dropped
    kForwardLightVertexLit = 1 << 1,     // up to 8 lights, all vertex lights
    kForwardLightProbes = 1 << 2,        // the SH starts from the object's probes
    kForwardLightNoAdditive = 1 << 3,    // no light becomes per-pixel
    kForwardLightOnlyMainLight = 1 << 4, // the main light only
};

struct ForwardLightSettings
{
    uint32_t flags = 0;
    int pixelLightCount = 4;
    const float* ambientSH = nullptr; // 27 floats; null: zero
    // Added to each light's interpolated probe occlusion (with the probes flag), in [0, 1].
    float occlusionBias = 0.0f;
};

struct ObjectLightBlock
{
    // Blocks freed on another thread than the one that fills them take kMemTempJobAlloc.
    explicit ObjectLightBlock(MemLabel label = kMemTempAlloc) : lights(label), factors(label) {}

    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight = nullptr;
    float mainLightFactor = 1.0f;
    int32_t pixelCount = 0;
    int32_t vertexCount = 0;
    float lastPixelFade = 1.0f;
    float lastVertexFade = 1.0f;
    // Per-pixel lights, then vertex lights, with their factors.
    dynamic_array<const ActiveLight*> lights;
    dynamic_array<float> factors;

    const ActiveLight* PixelLight(int i) const { return lights[static_cast<size_t>(i)]; }
    const ActiveLight* VertexLight(int i) const { return lights[static_cast<size_t>(pixelCount + i)]; }
};

// The object: its layer, world box centre and extent, and its probe SH (used with the probes flag).
struct ForwardLightObject
{
    uint32_t layer = 0;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f extent = Vector3f(0.0f, 0.0f, 0.0f);
    const float* probeSH = nullptr;
    // The scene's probes and the object's cell, for the lights' occlusion factors (probes flag);
    // without them every factor is 1.
    const LightProbeSetup* probes = nullptr;
    const LightProbeInterpolation* probeCell = nullptr;
};

void CollectObjectLights(ObjectLightBlock& block, const ObjectLightPair* candidates, int count,
                         const ActiveLights& lights, const ForwardLightObject& object, bool skipOffScreen,
                         const ForwardLightSettings& settings);
// The factor of each listed light (and of the main light): its baked occlusion interpolated over
// the object's probe cell plus the bias, clamped to [0, 1]; 1 for a light without baked occlusion.
void ComputeLightOcclusionFactors(ObjectLightBlock& block, const ForwardLightObject& object, float bias);
void AddLightToSH(const Vector3f& center, const Vector3f& extent, const ActiveLight& light, SphericalHarmonicsL2& sh,
                  float weight);

// The light textures of lights without a cookie: spot lights take the default spot cookie, point
// lights the attenuation ramp (texture ID 0: none). Filled on the main thread before the draws.
struct LightTextures
{
    CookieTextureInfo spot;
    CookieTextureInfo point;
};
void GetForwardLightTextures(LightTextures& out);
// The default spot cookie's texture instance ID (the render settings'); none while unset.
void SetSpotCookieSource(int32_t (*source)());
int32_t (*GetSpotCookieSource())();

// "_LightColor0" (the shader-record colour x factor) and "_LightTexture0" on `properties`: the
// cookie when the light has one, else the spot texture (spot) or the point texture (point); a
// directional light without a cookie and other types set no texture.
void SetLightColorAndTexture(GfxDevice& device, const ActiveLight& light, ShaderPropertySheet& properties,
                             const LightTextures& textures, float factor);
// The base pass: vertex lights, the main light (position, colour, texture, world-to-light, keywords).
void SetupBasePassLights(GfxDevice& device, const ObjectLightBlock& block, ShaderKeywordSet& keywords,
                         ShaderPropertySheet& properties, const LightTextures& textures);
// One additive pass for a per-pixel light.
void SetupAdditiveLight(GfxDevice& device, const ActiveLight& light, ShaderKeywordSet& keywords,
                        ShaderPropertySheet& properties, const LightTextures& textures, float fade);
void SetLightKeywords(const ActiveLight& light, ShaderKeywordSet& keywords);

// Fixed-function style lights of the vertex-lit passes, in view space.
struct VertexLitLight
{
    Vector4f color, position, spotDirection, attenuation;
    int32_t type;
};
// "tarvo_LightColor"n, "tarvo_LightPosition"n, "tarvo_SpotDirection"n and "tarvo_LightAtten"n of
// the first `count` (at most 8) lights; the other slots get colour 0 and position (0, 0, 1, 0);
// "tarvo_VertexLightParams" = (count, 0, 1, 0); "SPOT" when any spot light is listed, else "POINT"
// when any other light that is not directional is.
void SetupVertexLitLightValues(GfxDevice& device, int count, const VertexLitLight* lights, ShaderKeywordSet& keywords);
// The block's vertex lights (up to 8) through the device's view matrix.
void SetupVertexLitLights(GfxDevice& device, const ObjectLightBlock& block, ShaderKeywordSet& keywords);

// The scissor of an additive pass: the light's viewport rectangle of the current eye (the second
// only for the right eye of a stereo render; 0 without stereo) scaled to `viewport`, moved to its
// origin when `offset`, rounded to pixels.
void SetLightScissorRect(const Rectf rects[2], int eye, const Rectf& viewport, bool offset, GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);
// False when nothing is written (a directional light without a cookie, an area light).
bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out);

// The attenuation curve of squared distance over squared range.
float LightAttenuation(float x);
