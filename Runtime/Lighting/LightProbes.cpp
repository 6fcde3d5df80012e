/*
 * Loads, checks and publishes a scene's baked probe data. Both ways in, OnAfterLoad and SetData,
 * fill the arrays, run ValidateLoadedData and then offer the set to the lightmap settings, which
 * make it current if they reference it; that order keeps listeners from seeing unchecked arrays. A
 * set that fails is emptied but still offered, so listeners learn that its probes are gone. The
 * probe-set lookup at the end is a separate sorted table that callers build and search.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SphericalHarmonicsTransfer.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Smallest stored size of each record (a list's count is checked against it before sizing).
constexpr uint64_t kStoredCellBytes = 80;
constexpr uint64_t kStoredVectorBytes = 12;
// 16 hash bytes and two 32-bit integers.
constexpr uint64_t kStoredProbeSetBytes = 24;
// 27 floats: nine coefficients for each of three colour channels.
constexpr uint64_t kStoredCoefficientsBytes = 108;
// Four indices and four factors of 4 bytes each, then four one-byte channels: 16 + 16 + 4.
constexpr uint64_t kStoredOcclusionBytes = 36;

const char* const kCellProbeNames[4] = {"probe0", "probe1", "probe2", "probe3"};
const char* const kCellNeighbourNames[4] = {"neighbour0", "neighbour1", "neighbour2", "neighbour3"};
const char* const kCellMatrixNames[9] = {"m00", "m01", "m02", "m10", "m11", "m12", "m20", "m21", "m22"};
const char* const kSlotLightNames[4] = {"light0", "light1", "light2", "light3"};
const char* const kSlotOcclusionNames[4] = {"occlusion0", "occlusion1", "occlusion2", "occlusion3"};
const char* const kSlotChannelNames[4] = {"channel0", "channel1", "channel2", "channel3"};

// Reads eight bytes with the lowest first, independent of the machine's byte order: bytes 1, 2, 0,
// 0, ... give 0x0201 = 513. Half 0 starts at byte 0, half 1 at byte 8.
uint64_t HashHalf(const SerializedHash128& hash, int half)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | hash.bytes[half * 8 + i];
    return v;
}
} // namespace

// Describes the record from outside, which keeps serialisation out of LightProbeCells.h. The
// fields add up to kStoredCellBytes: 16 + 16 + 36 + 12 = 80, so a field added here changes that
// constant too.
template <> struct ExternalTransfer<LightProbeCellRecord>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Tetrahedron"; }
    template <typename TF> static void Transfer(LightProbeCellRecord& c, TF& t)
    {
        for (int k = 0; k < 4; ++k)
            t.Transfer(c.probes[k], kCellProbeNames[k]);
        for (int k = 0; k < 4; ++k)
            t.Transfer(c.neighbours[k], kCellNeighbourNames[k]);
        for (int k = 0; k < 9; ++k)
            t.Transfer(c.matrix[k], kCellMatrixNames[k]);
        t.Transfer(c.offset, "offset");
    }
};

// The calls follow the stored layout: all four lights, then all factors, then all channels, not
// slot by slot.
template <typename TransferFunction> void LightProbeOcclusionRecord::Transfer(TransferFunction& transfer)
{
    for (int k = 0; k < 4; ++k)
        transfer.Transfer(lightIndex[k], kSlotLightNames[k]);
    for (int k = 0; k < 4; ++k)
        transfer.Transfer(occlusion[k], kSlotOcclusionNames[k]);
    for (int k = 0; k < 4; ++k)
        transfer.Transfer(channel[k], kSlotChannelNames[k]);
}

template <typename TransferFunction> void LightProbeSetRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(hash, "m_Hash");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(count, "m_Count");
}

LightProbes::LightProbes(MemLabel label) : NamedObject(label) {}

LightProbes::~LightProbes() = default;

void LightProbes::ReleaseBeforeDestroy()
{
    NamedObject::ReleaseBeforeDestroy();
    // If this set is the current one, this clears it and calls the changed listeners, so they can
    // let go of its arrays before those are freed.
    ForgetCurrentLightProbes(*this);
}

void LightProbes::SetRealtimeCoefficients(const SphericalHarmonicsL2* coefficients, int32_t count)
{
    // Compares the pointer and count, not the values: new coefficients written into the same
    // buffer are not announced. The buffer belongs to the caller and must outlive its use here.
    if (coefficients == m_RealtimeCoefficients && count == m_RealtimeCoefficientCount)
        return;
    m_RealtimeCoefficients = coefficients;
    // A null pointer forces the count to 0, so a reader that trusts the count does not index null.
    m_RealtimeCoefficientCount = coefficients != nullptr ? count : 0;
    if (GetCurrentLightProbes() == this)
        GetLightProbesChangedCallbacks().Invoke();
}

// Covers probes that arrive after the settings naming them. For a set that is already current the
// callbacks still run, which is how replaced data is announced.
void LightProbes::BecomeCurrentIfReferenced()
{
    LightmapSettings* settings = GetLightmapSettingsUnchecked();
    if (settings != nullptr && settings->GetLightProbesInstanceID() == GetInstanceID())
        SetCurrentLightProbesData(*settings, this);
}

template <typename TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The last size argument lets a damaged count be refused before memory is sized for it.
    TransferRecordArray(transfer, m_Cells.cells, "m_Tetrahedra", kStoredCellBytes);
    TransferRecordArray(transfer, m_Cells.hullNormals, "m_HullRays", kStoredVectorBytes);
    TransferRecordArray(transfer, m_Cells.positions, "m_Positions", kStoredVectorBytes);
    TransferRecordArray(transfer, m_ProbeSets, "m_ProbeSets", kStoredProbeSetBytes);
    TransferRecordArray(transfer, m_BakedCoefficients, "m_BakedCoefficients", kStoredCoefficientsBytes);
    TransferRecordArray(transfer, m_BakedOcclusion, "m_BakedLightOcclusion", kStoredOcclusionBytes, kAlignBytesFlag);
}

TARVO_IMPLEMENT_TRANSFERS(LightProbes)

void LightProbes::Clear()
{
    m_Cells.cells.clear();
    m_Cells.hullNormals.clear();
    m_Cells.positions.clear();
    m_BakedCoefficients.clear();
    m_BakedOcclusion.clear();
    m_ProbeSets.clear();
}

bool LightProbes::ValidateLoadedData()
{
    // The cell check reports its own error, so this path only empties the set.
    if (!ValidateLightProbeCells(m_Cells, GetInstanceID()))
    {
        Clear();
        return false;
    }
    const size_t probes = m_Cells.positions.size();
    const char* problem = nullptr;
    if (m_BakedCoefficients.size() != probes)
        problem = "the baked coefficients are not one per probe";
    else if (!m_BakedOcclusion.empty() && m_BakedOcclusion.size() != probes)
        problem = "the baked occlusion is not one per probe";
    // The sum is made in 64 bits because offset 2147483647 with count 1 would overflow an int32_t.
    // Negative values are refused first, as they would turn into huge unsigned ones. An empty run
    // at the very end (offset equal to the probe count) passes.
    for (const LightProbeSetRecord& set : m_ProbeSets)
        if (problem == nullptr &&
            (set.offset < 0 || set.count < 0 || static_cast<uint64_t>(set.offset) + set.count > probes))
            problem = "a probe set names probes that do not exist";
    if (problem != nullptr)
    {
        char message[160];
        std::snprintf(message, sizeof message, "The light probe data is damaged (%s); it is not used.", problem);
        ErrorStringObject(message, GetInstanceID());
        Clear();
        return false;
    }
    // A channel only selects one of the four shadow-mask channels; anything else is none.
    for (LightProbeOcclusionRecord& record : m_BakedOcclusion)
        for (int8_t& channel : record.channel)
            if (channel < -1 || channel > 3)
                channel = -1;
    return true;
}

void LightProbes::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    ValidateLoadedData();
    BecomeCurrentIfReferenced();
}

// Copies the arrays, so the caller keeps its own. The realtime coefficients are not touched by
// this or by Clear.
bool LightProbes::SetData(const LightProbeCells& cells, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                          const dynamic_array<LightProbeOcclusionRecord>& occlusion,
                          const dynamic_array<LightProbeSetRecord>& probeSets)
{
    m_Cells.cells = cells.cells;
    m_Cells.hullNormals = cells.hullNormals;
    m_Cells.positions = cells.positions;
    m_BakedCoefficients = coefficients;
    m_BakedOcclusion = occlusion;
    m_ProbeSets = probeSets;
    const bool valid = ValidateLoadedData();
    BecomeCurrentIfReferenced();
    return valid;
}

int32_t LightProbes::FindCell(const Vector3f& position, int32_t& hint, float weights[4]) const
{
    // The extrusion of an outer cell is dropped; callers of this wrapper get the weights alone.
    float t = 0.0f;
    return FindLightProbeCell(m_Cells, position, hint, weights, t);
}

// Each entry keeps the record's index because sorting loses the position. The table is a copy, to
// be rebuilt when the probe sets change. Entries with equal hashes come in no particular order.
void BuildProbeSetLookup(const LightProbes& probes, dynamic_array<ProbeSetLookupEntry>& lookup)
{
    lookup.clear();
    const dynamic_array<LightProbeSetRecord>& sets = probes.GetProbeSets();
    for (size_t i = 0; i < sets.size(); ++i)
        lookup.push_back(
            ProbeSetLookupEntry{HashHalf(sets[i].hash, 0), HashHalf(sets[i].hash, 1), static_cast<int32_t>(i)});
    std::sort(lookup.begin(), lookup.end(),
              [](const ProbeSetLookupEntry& a, const ProbeSetLookupEntry& b)
              { return a.first != b.first ? a.first < b.first : a.second < b.second; });
}

// Binary search for the first entry not below the hash, so the table must be sorted as
// BuildProbeSetLookup leaves it. Searching (5, 9) in (5, 2), (5, 9), (7, 0): mid 1 sets hi to 1,
// mid 0 sets lo to 1, and entry 1 matches.
int32_t FindProbeSetIndex(const dynamic_array<ProbeSetLookupEntry>& lookup, const SerializedHash128& hash)
{
    const uint64_t first = HashHalf(hash, 0), second = HashHalf(hash, 1);
    size_t lo = 0, hi = lookup.size();
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        const ProbeSetLookupEntry& e = lookup[mid];
        if (e.first < first || (e.first == first && e.second < second))
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search ends at an insertion point, which may be the table's end or a different hash, so
    // both are tested.
    if (lo < lookup.size() && lookup[lo].first == first && lookup[lo].second == second)
        return lookup[lo].index;
    return -1;
}

void RegisterLightProbesClass()
{
    // Not in the engine's fixed class list: the lighting classes add it, so the indices of the
    // listed classes stay what they are wherever lighting is not linked.
    RegisterNativeClass({&TypeContainer<LightProbes>::rtti, TypeOf<NamedObject>(), "LightProbes", "", 258,
                         sizeof(LightProbes), &ProduceObjectOfClass<LightProbes>, false, true, nullptr, nullptr,
                         nullptr});
}
