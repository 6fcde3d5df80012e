#pragma once
// Level-of-detail groups: one record per group (record 0 stands for "no group") and, per camera
// that culls, a cache of the level mask and fade chosen for each group. Quality settings set the
// bias and the first level a group may show. Groups (LODGroup.h) add their records; camera culling
// asks for its cache every cull and a destroyed camera drops it. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

// Fade settings that are not a positive width are mode codes stored as float bit patterns.
enum : uint32_t
{
    kLODFadeByPosition = 0x80000000u,    // fade by the position inside the level
    kLODCrossFadeAnimated = 0x80000001u, // animated cross-fade
    kLODCrossFadeBothWays = 0x80000003u, // also animates changes toward lower level indices
};

struct LODGroupRecord
{
    static constexpr int kMaxLevels = 8;
    Vector3f referencePoint = Vector3f(0.0f, 0.0f, 0.0f); // world space
    float startValue = 0.0f;                              // where level 0 starts
    float cullValue = 0.0f;
    int32_t levelCount = 0;
    float levelEnds[kMaxLevels] = {};
    float fadeSettings[kMaxLevels] = {}; // a positive width or a mode code's bit pattern
    uint32_t unused0[2] = {};
    int32_t forcedLevelMask = 0; // 0: none
    uint32_t unused1 = 0;
};
static_assert(sizeof(LODGroupRecord) == 26 * 4, "a record is 26 words");

// What culling reads of a camera.
struct LODCullParameters
{
    bool orthographic = false;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float fieldOfView = 60.0f; // vertical, degrees
    float orthographicSize = 5.0f;
};

// One camera's choice per group: a level bit mask and a fade value, indexed like the records.
struct LODSelection
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int count = 0;
};

class LODGroupManager
{
  public:
    static constexpr double kRefreshInterval = 0.001; // seconds between recomputations per camera

    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetFadeDuration() const { return m_FadeDuration; }

    // Appends a group record; answers its index. Existing caches grow with the records.
    int AddRecord(const LODGroupRecord& record);
    LODGroupRecord& GetRecord(int index) { return m_Records[static_cast<size_t>(index)]; }
    int GetRecordCount() const { return static_cast<int>(m_Records.size()); }

    // The camera's cache (made when missing), recomputed when more than kRefreshInterval passed
    // since its last computation (`now` in seconds since start-up), when groups were added since, and
    // always when it is new.
    LODSelection ComputeCameraLODs(const LODCullParameters& params, const void* camera, float deltaTime, double now);
    // Drops every cache whose camera has not culled for longer than the fade duration.
    void PruneCaches(double now);
    void RemoveCamera(const void* camera);
    int GetCacheCount() const { return static_cast<int>(m_Caches.size()); }

  private:
    struct CameraCache
    {
        const void* camera = nullptr;
        double lastComputed = 0.0;
        dynamic_array<uint8_t> masks{kMemRenderer};
        dynamic_array<float> fades{kMemRenderer};
    };
    void Recompute(const LODCullParameters& params, CameraCache& cache, float deltaTime);
    void FreeCache(size_t index);

    dynamic_array<LODGroupRecord> m_Records{kMemRenderer};
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeDuration = 0.5f;
    dynamic_array<CameraCache*> m_Caches{kMemRenderer};
};

// The one manager, made at static start-up and freed at clean-up (null outside).
LODGroupManager* GetLODGroupManagerPtr();

// The fade of a renderer showing the levels of `rendererMask` in a group whose chosen mask and fade
// are `groupMask` and `groupFade`.
float ComputeLODFade(uint8_t rendererMask, uint8_t groupMask, float groupFade);
