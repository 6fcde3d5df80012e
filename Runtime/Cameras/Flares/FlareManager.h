#pragma once
// The registries lights fill with their flares and halos (through the seams of Light.h), the flare
// visibility per camera with a flare layer, faded in and out by physics rays from the camera cast
// on jobs, and the halo quad builder. Registries change on the main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <map>

class Camera;
class Light;

struct FlareRecord
{
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0); // the direction for a directional flare
    int32_t flare = 0;                     // instance ID of the Flare asset
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f; // visibility per second
    bool directional = false;
    bool inUse = true;
};

// One flare of a visibility update: its record, where it lies in the camera's viewport (x, y in
// 0..1 on screen, z along the view axis) and the camera's visibility value the job writes.
struct FlareVisibilityItem
{
    const FlareRecord* record;
    Vector3f viewport;
    float* visibility;
};

class FlareManager
{
  public:
    // A freed handle comes back first (its visibility 0 on every camera); else a new record.
    int32_t AddFlare();
    // Handles outside the registry are ignored with a warning.
    void UpdateFlare(int32_t handle, int32_t flareInstanceID, const Vector3f& positionOrDirection, bool directional,
                     const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    void DeleteFlare(int32_t handle);

    // A camera with a flare layer: a visibility of 0 per record; RemoveCamera drops it.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // The camera's visibility values by handle; null without a flare layer.
    const dynamic_array<float>* GetVisibility(int32_t cameraInstanceID) const;

    // Fades every flare in use towards what the camera sees of it (rays on jobs; waits for them).
    void Update(Camera& camera);
    // The items' fade for a camera at `cameraPosition` (the jobs' body, in blocks of 10 items).
    static void UpdateVisibility(const FlareVisibilityItem* items, int count, const Vector3f& cameraPosition,
                                 float farClip, float deltaTime);

    const dynamic_array<FlareRecord>& GetFlares() const { return m_Flares; }

  private:
    bool IsValidHandle(int32_t handle) const;

    std::map<int32_t, dynamic_array<float>> m_Visibility;
    dynamic_array<FlareRecord> m_Flares{kMemRenderer};
};

FlareManager& GetFlareManager();
// Null until first used.
FlareManager* GetFlareManagerPtr();
void DestroyFlareManager();

struct HaloRecord
{
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f viewPosition = Vector3f(0, 0, 0); // written by the drawing step each frame
    uint32_t color = 0xFF000000u;              // red in the low byte
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

class HaloManager
{
  public:
    // Handle 1 in an empty registry, else the last record's + 1 (0 is never a handle).
    int32_t AddHalo();
    // A handle no record has changes nothing (a warning).
    void UpdateHalo(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, float size);
    void DeleteHalo(int32_t handle);
    dynamic_array<HaloRecord>& GetHalos() { return m_Halos; }

  private:
    dynamic_array<HaloRecord> m_Halos{kMemRenderer};
};

// Null until the render manager is made.
HaloManager* GetHaloManagerPtr();
void CreateHaloManager();
void DestroyHaloManager();

// The 24-byte vertex of the flare and halo quads.
struct FlareVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "flare and halo vertices are 24 bytes");
constexpr int kHaloVertexCount = 21;
constexpr int kHalosPerBlock = 64;

// The 21 strip vertices of each halo (view-space positions, mono) into `out`.
void BuildHaloQuads(const HaloRecord* halos, int count, bool linearColorSpace, FlareVertex* out);

// Lights register their flares and halos here (class start-up of Flare).
void InstallFlareAndHaloRegistries();
