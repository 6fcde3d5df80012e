#pragma once
// A scene's baked light probes (class 258): probe positions, the tetrahedralisation over them,
// baked SH and baked occlusion per probe, and the probe sets (a hash and a run of probes each).
// Files are outside data: at load, a set whose cells, per-probe arrays or probe-set runs do not fit
// its probes is refused with an error and holds no probes afterwards; an occlusion channel outside
// 0..3 becomes -1 (no channel). Written on the main thread; read-only afterwards, from any thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Lighting/LightProbeCells.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>

// A probe's occlusion by up to four baked lights: the light's probe-occlusion index, the factor and
// the shadow-mask channel of each slot (-1 none).
struct LightProbeOcclusionRecord
{
    int32_t lightIndex[4] = {-1, -1, -1, -1};
    float occlusion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int8_t channel[4] = {-1, -1, -1, -1};
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "LightProbeOcclusion"; }
};

// A probe set: its hash and the run of probes it contributed.
struct LightProbeSetRecord
{
    SerializedHash128 hash;
    int32_t offset = 0;
    int32_t count = 0;
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "LightProbeSet"; }
};

class LightProbes : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit LightProbes(MemLabel label);
    ~LightProbes() override;

    static const char* GetTypeString() { return "LightProbes"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    void OnAfterLoad(uint32_t mode) override;
    // While the instance ID still names it: a current set stops being current.
    void ReleaseBeforeDestroy() override;

    // Replaces the data (a bake, a test); checked as a load checks it. False: refused, now empty.
    // Either way the light-probes-changed listeners hear of it when the set is the current one.
    bool SetData(const LightProbeCells& cells, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                 const dynamic_array<LightProbeOcclusionRecord>& occlusion,
                 const dynamic_array<LightProbeSetRecord>& probeSets);

    int32_t GetProbeCount() const { return static_cast<int32_t>(m_Cells.positions.size()); }
    int32_t GetTetrahedronCount() const { return static_cast<int32_t>(m_Cells.cells.size()); }
    const LightProbeCells& GetCells() const { return m_Cells; }
    // One per probe.
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    // One per probe, or none (no baked occlusion).
    const dynamic_array<LightProbeOcclusionRecord>& GetBakedOcclusion() const { return m_BakedOcclusion; }
    const dynamic_array<LightProbeSetRecord>& GetProbeSets() const { return m_ProbeSets; }

    // The realtime GI's coefficients, one per probe (null: none); the set keeps the pointer and its
    // listeners hear of a change of it when the set is the current one.
    void SetRealtimeCoefficients(const SphericalHarmonicsL2* coefficients, int32_t count);
    const SphericalHarmonicsL2* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }
    int32_t GetRealtimeCoefficientCount() const { return m_RealtimeCoefficientCount; }

    // The cell around `position`, starting from `hint` (which receives it); -1 without cells.
    int32_t FindCell(const Vector3f& position, int32_t& hint, float weights[4]) const;

  private:
    // Loaded or replaced data: the current probes when the active lightmap settings name this set.
    void BecomeCurrentIfReferenced();
    // The load checks; false (with an error) after emptying everything.
    bool ValidateLoadedData();
    void Clear();

    LightProbeCells m_Cells;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemRenderer};
    dynamic_array<LightProbeOcclusionRecord> m_BakedOcclusion{kMemRenderer};
    dynamic_array<LightProbeSetRecord> m_ProbeSets{kMemRenderer};
    const SphericalHarmonicsL2* m_RealtimeCoefficients = nullptr;
    int32_t m_RealtimeCoefficientCount = 0;
};

// The probe sets by hash, for the GI code: (first 64 bits, last 64 bits, record index) sorted by
// the two halves as unsigned numbers.
struct ProbeSetLookupEntry
{
    uint64_t first = 0, second = 0;
    int32_t index = 0;
};
void BuildProbeSetLookup(const LightProbes& probes, dynamic_array<ProbeSetLookupEntry>& lookup);
// The record index of the first entry with this hash, -1 when none.
int32_t FindProbeSetIndex(const dynamic_array<ProbeSetLookupEntry>& lookup, const SerializedHash128& hash);

void RegisterLightProbesClass();
