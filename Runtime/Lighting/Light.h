#pragma once
// The light component (class 108). Its settings live in a SharedLightData record that culling and
// render jobs may hold; every write copies the record first when anyone else holds it, so a job's
// copy never changes under it. While enabled on an active game object the light is in the light
// list, which light culling walks. Main thread only.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

class RenderingCommandBuffer;

// The binding kind of the light's animatable settings (colour channels, intensity, range, spot
// angle, cookie size, halo, shadow strength and biases, near plane, the temperature switch).
constexpr int kLightAnimationBindingKind = 25;

class Light : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Light, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kVersion = 8;

    explicit Light(MemLabel label);
    ~Light() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "Light"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // Read-only users; writers go through the setters.
    const SharedLightData& GetLightData() const { return *m_Data; }
    // The record with one more reference (a job's hold; Release when done).
    SharedLightData* AcquireLightData() const
    {
        m_Data->Retain();
        return m_Data;
    }
    // Copy on write: a private record before any change.
    SharedLightData& GetWritableLightData()
    {
        UnshareLightData();
        return *m_Data;
    }
    void UnshareLightData();
    // Cookie presence, the precalculated values and the cookie description.
    void Precalc();

    void SetType(int32_t type);
    const ColorRGBAf& GetColor() const { return m_Data->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Data->m_Intensity; }
    void SetIntensity(float intensity);
    void SetRange(float range);
    void SetSpotAngle(float degrees);
    void SetCullingMask(uint32_t mask);
    void SetRenderMode(int32_t mode);
    void SetShadowType(int32_t type);
    void SetCookie(int32_t textureInstanceID);
    void SetBakingOutput(const LightBakingOutput& output);
    int32_t GetFlareInstanceID() const { return m_Flare; }
    void SetFlare(int32_t flareInstanceID);
    void SetDrawHalo(bool draw);
    // Registers, updates or drops the light's halo and flare with their registries.
    void SetupHalo();
    void SetupFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Buffers for the light's events (0-5; others are ignored); the light takes a reference.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    int GetCommandBufferCount() const;

    void OnTransformChanged();
    bool IsInLightList() const { return m_ListNode.IsLinked(); }

  private:
    void UpdateMatricesFromTransform();
    // Drops a cookie of the wrong kind (and a non-square spot cookie, with an error).
    void ApplyCookieRules();

    IntrusiveListNode<Light> m_ListNode;
    SharedLightData* m_Data = nullptr;
    int32_t m_Flare = 0;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
};

class Texture;
// A texture's binding description for light textures (a cookie, a default cookie, the attenuation
// ramp); null gives texture ID 0, no texture.
void FillCookieTextureInfo(CookieTextureInfo& out, const Texture* texture);

// The lights of the light list in order (enabled lights on active game objects).
IntrusiveList<Light>& GetLightList();

// The halo and flare registries (handles: a halo of 0 and a flare of -1 are none; an add that
// answers them failed) and the render settings' strengths. Without registries nothing registers;
// without the settings every strength and the fade speed are 0. Main thread.
struct LightHaloFlareRegistry
{
    int32_t (*addHalo)();
    // Position in world space, colour packed (red in the low byte), layer mask 1 << layer.
    void (*updateHalo)(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, Light* light,
                       float size);
    void (*deleteHalo)(int32_t handle);
    int32_t (*addFlare)();
    // A directional flare gets the light's forward axis, others its position; the ray ignores
    // `ignoreLayers`.
    void (*updateFlare)(int32_t handle, int32_t flareInstanceID, const Vector3f& positionOrDirection, bool directional,
                        const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float strength,
                        float fadeSpeed);
    void (*deleteFlare)(int32_t handle);
};
struct LightHaloFlareSettings
{
    float (*haloStrength)();
    float (*flareStrength)();
    float (*flareFadeSpeed)();
};
void SetLightHaloFlareRegistry(const LightHaloFlareRegistry* registry);
void SetLightHaloFlareSettings(const LightHaloFlareSettings* settings);
const LightHaloFlareRegistry* GetLightHaloFlareRegistry();
const LightHaloFlareSettings* GetLightHaloFlareSettings();
// The render settings' halo or flare values changed: every listed light sets its halo and/or flare
// up again.
void RefreshLightHalosAndFlares(bool halos, bool flares);

// The animatable settings' binding (kind 25), made at class start-up when the animation module
// runs; nothing without it.
void RegisterLightAnimationBinding();
void CleanupLightAnimationBinding();

// The graphics settings' switch for linear light intensities; a change re-runs every light's
// precalculation.
void SetLightsUseLinearIntensity(bool linear);
bool GetLightsUseLinearIntensity();

// Per-light shader record colour and precalculation rules read the active colour space (-1 while
// none is installed counts as gamma).
void RegisterLightClass();
