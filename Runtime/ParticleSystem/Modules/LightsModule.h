#pragma once
// Lights carried by particles: a share of the new particles (`ratio`, at random or evenly) is
// chosen at birth to carry a copy of a template light. Every step places one pooled node per lit
// particle; the camera's light culling takes at most `maxLights` of them per light type. A node
// the render pipeline still holds (count above 1) is never rewritten: the step takes another.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class ParticleModuleSet;
struct ActiveLights;
struct LightCullingSetup;
class ParticlePlaybackState;
class ParticleSystemSettings;

// One particle's light: a copy of the template's light data, owned by the module's pool, with an
// instance ID of its own (made with the node, no object holds it).
// Released with the renderer's label, as every light record the culling lists hold.
class ParticleLightNode : public SharedLightData
{
  public:
    explicit ParticleLightNode(const SharedLightData& source) : SharedLightData(source) {}
};

class LightsModule : public ParticleSystemModule
{
  public:
    LightsModule();
    ~LightsModule();
    // A copy has the settings and the choice's state, none of the lights (they are the source's).
    LightsModule(const LightsModule& other);
    LightsModule& operator=(const LightsModule& other);
    static const char* GetTypeString() { return "LightsModule"; }

    float ratio;
    PPtr<Light> light;
    bool randomDistribution;
    bool color;     // the light's colour is the particle's
    bool range;     // the range scales with the particle's size
    bool intensity; // the intensity scales with the particle's alpha
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;

    template <typename TF> void Transfer(TF& transfer);
    // ratio within [0, 1] (NaN gives 0), curve scalars not below 0, maxLights not below 0.
    void Validate();

    // The random choice from `seed` (one generator lane), the even choice from 0.
    void SeedDistribution(uint32_t seed);
    // Sets or clears the light bit of the particles [first, Count()) just born, `count` of them.
    void ChooseLightParticles(ParticleArrays& p, size_t first, size_t count);

    // Takes the template's current light data before the update; a template of another object
    // switches every light off. An object that is not a Light gives no template and one warning
    // per system. Main thread.
    void ResolveTemplateLight(int32_t ownerInstanceID);
    // Every active node back to the pool (the lights go off).
    void DeactivateLights()
    {
        m_ActiveLights.clear();
        m_CullingEntries.clear();
    }
    // Drops the template and every node (a node the pipeline still holds lives until it lets go).
    void Release();

    // One step: a node per lit particle, placed, coloured and sized from it. `meshParticles`: the
    // renderer draws meshes (the size measure is then a volume's). On the update's thread.
    void Update(const ParticleModuleSet& modules, const ParticleSystemSettings& settings,
                const ParticlePlaybackState& state, const ParticleArrays& p, bool meshParticles);

    // The particle lights of one type (spot or point) visible to the culled view, ascending
    // particle index, at most `maxLights` (0: none), appended to `out` with `count` raised per
    // light. Main thread, after the frame's update jobs.
    void AddVisibleLights(const LightCullingSetup& setup, ActiveLights& out, int& count, int32_t type) const;

    const SharedLightData* GetTemplateLightData() const { return m_TemplateLightData; }
    // Newest first: descending particle index.
    template <typename F> void ForEachActiveLight(F&& f) const
    {
        for (size_t i = m_ActiveLights.size(); i-- > 0;)
            f(*m_ActiveLights[i]);
    }
    size_t GetNodeCount() const { return m_PooledLights.size(); }

  private:
    // What a step reads of its settings for every light's values.
    struct LightValueSettings
    {
        bool usesSize3D = false, meshParticles = false, colorModules = false, moduleReadsParticle = false;
        bool readsSeed = false, readsAge = false;
    };
    // One light's curve factors, particle colour (after the colour modules) and size measure.
    struct LightValues
    {
        float rangeFactor = 0.0f, intensityFactor = 0.0f, sizeMeasure = 0.0f;
        uint32_t color = 0;
    };
    [[gnu::noinline]] LightValues ParticleValues(const ParticleModuleSet& modules, const LightValueSettings& values,
                                                 const ParticleArrays& p, size_t i, const Vector3f& position) const;
    ParticleLightNode* TakeFreeNode(size_t& walk);
    void ResolveTemplateRecord(int32_t ownerInstanceID);

    RandomGenerator m_DistributionRandom;
    float m_DistributionAccumulator = 0.0f;
    SharedLightData* m_TemplateLightData = nullptr;
    int32_t m_TemplateLightID = 0;
    int32_t m_SystemInstanceID = 0; // the system the last resolve was for: what the nodes' warnings name
    bool m_WarnedBadTemplate = false;
    bool m_LinearIntensity = false;
    int m_ColorSpace = -1;
    // Raised whenever the template record, the colour settings or the switches change; a record stays
    // unchanged while it is held (the Light copies one it shares before writing), so a node of the
    // current stamp already has the template's settings.
    uint64_t m_TemplateStamp = 0;
    // The colour and alpha switches of the current stamp: the colour terms derive from them too.
    bool m_StampColor = false, m_StampIntensity = false;
    // Per pooled node, beside the nodes so a step reads it without touching them: the stamp its
    // template settings were copied at (0: none yet) and the colour and intensity draw its colour
    // terms were derived from (bit for bit).
    struct NodeState
    {
        uint64_t stamp = 0;
        uint32_t colorKey = 0, drawKey = 0;
    };
    dynamic_array<NodeState> m_NodeStates{kMemParticles};
    // Arrays, not lists: a step reaches every node without chasing links through cold memory.
    // The pool holds every node made (one the pipeline holds is passed over); the active ones are
    // in ascending particle index. Neither shrinks, so a warm pool allocates nothing.
    dynamic_array<ParticleLightNode*> m_PooledLights{kMemParticles};
    dynamic_array<ParticleLightNode*> m_ActiveLights{kMemParticles};
    // Per active node, what culling tests first: its culling sphere and whether it lights at all
    // (range and intensity not below the least). Most lights are culled without reading a node.
    struct CullingEntry
    {
        Vector4f sphere;
        bool lights;
    };
    dynamic_array<CullingEntry> m_CullingEntries{kMemParticles};
};

template <typename TF> void LightsModule::Transfer(TF& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(color, "color");
    transfer.Transfer(range, "range");
    transfer.Transfer(intensity, "intensity");
    transfer.Align();
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}
