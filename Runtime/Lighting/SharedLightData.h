#pragma once
// One light's settings, transform and precomputed rendering values, shared by reference between the
// Light component and the culling and render jobs of a frame. The main thread writes only a record
// whose count is 1 (the Light copies it first); jobs read the records they hold a reference on.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <string>

class CommandBufferEventLists;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

enum LightBakeUsage : int32_t
{
    kLightBakeRealtime = 0,
    kLightBakeMixed = 1,
    kLightBakeBakedOnly = 2,
};

// Bit 3 of a lightmapping mask: the light's baked shadows are in the shadow mask.
constexpr int32_t kLightmappingMaskShadowMask = 1 << 3;

struct LightShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
};

// The values the shaders take per light, in shader form.
struct LightShaderRecord
{
    Vector4f position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    Vector4f direction = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    Vector4f color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    float range = 0.0f;
    float attenuation = 0.0f;
    float spotTerm = 0.0f;
    int32_t type = kLightDirectional;
};

// How a light texture is bound; texture ID 0: no texture.
struct CookieTextureInfo
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t usageMode = 0;
    float texelSizeX = 0.0f, texelSizeY = 0.0f;
    float width = 0.0f, height = 0.0f;
    Vector4f decode = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
};

class SharedLightData : public ThreadSharedObject
{
  public:
    SharedLightData();
    SharedLightData(const SharedLightData& other);
    SharedLightData& operator=(const SharedLightData&) = delete;
    ~SharedLightData() override;

    void Release() { ThreadSharedObject::Release(kMemRenderer); }

    // The defaults of a new light (the cookie, the flare and the bake output are kept).
    void ResetDefaults();
    // Clamps every setting into its range; values from files may be anything. Cookie rules are
    // the Light's (they need the texture).
    void CheckConsistency();
    // Final colour, spot terms, shader record and area range. `linearIntensity` is the graphics
    // settings' switch; `colorSpace` the active one (1 linear).
    void Precalc(bool linearIntensity, int colorSpace);
    // Its three parts, for copies that share a template's settings: the final colour, the record's
    // colour and the area range (from colour, intensity, tint and area size); the spot terms of an
    // angle; the record's type, placement, attenuation and range (after the area range).
    void PrecalcIntensityTerms(bool linearIntensity, int colorSpace);
    static void SpotTermsOf(float spotAngle, float& cotangent, float& inverseCosine);
    void PrecalcPlacement();
    // PrecalcPlacement of a point light at `position` (the light-to-world translation) whose record
    // already holds a point light's fixed terms (type, direction, spot term): a moved point light.
    void PrecalcPointPosition(const Vector3f& position)
    {
        shaderRecord.position = Vector4f(position.x, position.y, position.z, 1.0f);
        shaderRecord.attenuation = AttenuationOf(m_Range);
        shaderRecord.range = m_Range;
    }
    static float AttenuationOf(float range) { return range != 0.0f ? 25.0f / (range * range) : 0.0f; }
    // Light-to-world and world-to-light without scale.
    void UpdateMatrices(const Matrix4x4f& lightToWorld, const Matrix4x4f& worldToLight);

    Vector3f GetPosition() const { return lightToWorld.GetPosition(); }
    Vector3f GetForward() const { return lightToWorld.GetAxisZ(); }
    // Range for attenuation: the area range for area lights.
    float GetEffectiveRange() const { return m_Type == kLightArea ? areaRange : m_Range; }

    int32_t ownerInstanceID = 0;
    // The object a warning about the light is keyed by and names, when not its owner: a particle
    // light's own identifier belongs to no object, so its warnings go to its particle system.
    int32_t reportInstanceID = 0;
    int32_t ReportInstanceID() const { return reportInstanceID != 0 ? reportInstanceID : ownerInstanceID; }
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize = Vector2f(1.0f, 1.0f);
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float spotCotangent = 3.7320507f;
    float spotInverseCosine = 1.0352762f;
    int32_t m_RenderMode = kLightRenderAuto;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = 4;
    bool cookiePresent = false;
    bool m_DrawHalo = false;
    int32_t m_Cookie = 0; // instance ID
    CookieTextureInfo cookieInfo;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    LightShadowSettings m_Shadows;
    LightShaderRecord shaderRecord;
    ColorRGBAf finalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float areaRange = 7.0533681f;
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLight = Matrix4x4f::identity;
    float m_BounceIntensity = 1.0f;
    // Buffers run at the light's six events; null while none was ever added. A copy gets
    // duplicates of the buffers (a record a job holds is never touched).
    CommandBufferEventLists* commandBuffers = nullptr;
};

// 0x20002 for an area light; else the stored mask, 0x10001 when it is 0.
int32_t GetLightmappingMask(const SharedLightData& light);
// 0 realtime, 1 mixed, 2 baked only (no part in run-time lighting).
int32_t GetLightBakeUsage(const SharedLightData& light);
// Whether the light lights anything of `layerMask` at run time.
bool IsLightRenderable(const SharedLightData& light, uint32_t layerMask);
// intensity x luminance of the colour.
float GetLightImportance(const SharedLightData& light);
// A light's custom shadow-map size: 0 for none (a value <= 0); else the value clamped to `limit`
// first, then rounded up to a power of two in 64 bits, never above `limit`'s largest power of two.
int32_t GetCustomShadowMapSize(int32_t customResolution, int32_t limit);
// The index of the most important light (importance x16 with shadows; render mode 2 skipped;
// the first of equals), -1 for none.
int FindMostImportantLight(const SharedLightData* const* lights, int count);
// What a warning about the light names: "Light 'Lamp'", or "A particle light of 'Sparks'" for the
// lights of a particle system (the name of the object's game object).
std::string LightWarningSubject(const SharedLightData& light);
