// The light-probe set: its stored form under every reading kind, the load checks that refuse
// damaged sets (probe and neighbour indices, per-probe arrays, probe-set runs, hostile counts) and
// leave them without probes, occlusion channels outside 0..3 read as none, no cells giving no cell,
// the lightmap settings' reference resolving to it, the set the active settings name becoming the
// current probes (and the listeners hearing of every change), and the probe-set lookup by hash.
#include "LightingTestSupport.h"
#include "Runtime/Lighting/LightProbeProxyVolumes.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
// One tetrahedron over four probes at the unit axes and the origin (identity weight matrix), with
// baked values, occlusion and one probe set over all four.
struct ProbeData
{
    // Positions, hull normals and the cell list. The checks want one hull normal per position, so
    // both are filled in the same loop.
    LightProbeCells cells;
    // One entry per probe, in probe order. SetData and the load refuse a list whose length differs
    // from the number of positions.
    dynamic_array<SphericalHarmonicsL2> coefficients{kMemDefault};
    // Also one entry per probe. The occlusion value grows by 0.25 per probe, so a record read at
    // the wrong index shows up as a wrong number.
    dynamic_array<LightProbeOcclusionRecord> occlusion{kMemDefault};
    // Runs of probes, each an offset and a count under a hash. A run must end within the probes.
    dynamic_array<LightProbeSetRecord> sets{kMemDefault};

    // Gives every probe its own recognisable values: probe k has a first coefficient of k + 1,
    // occlusion 0.25 * k, light index k and channel k. Probe 2 therefore reads back as 3.0, and
    // probe 3 as 0.75 on channel 3. The tests compare against these numbers, so changing them here
    // means changing the expectations too.
    ProbeData()
    {
        // The origin comes last because the weight of the fourth corner is what remains after the
        // other three. With the identity matrix, a point's x, y and z are directly the weights of
        // probes 0, 1 and 2.
        const Vector3f corners[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
        LightProbeCellRecord cell;
        for (int k = 0; k < 4; ++k)
        {
            cell.probes[k] = k;
            cells.positions.push_back(corners[k]);
            cells.hullNormals.push_back(Vector3f(0, 1, 0));
            SphericalHarmonicsL2 sh;
            sh.sh[0] = static_cast<float>(k + 1);
            coefficients.push_back(sh);
            LightProbeOcclusionRecord o;
            // Just slot 0 of the occlusion slots is filled. The others keep their defaults, and
            // the round trip relies on slot 1's channel being -1.
            o.lightIndex[0] = k;
            o.occlusion[0] = 0.25f * static_cast<float>(k);
            o.channel[0] = static_cast<int8_t>(k);
            occlusion.push_back(o);
        }
        // Elements 0, 4 and 8 are the diagonal of the 3x3 part. The point (0.2, 0.3, 0.1) gets
        // weights 0.2, 0.3, 0.1 and 1 - 0.6 = 0.4.
        cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 1.0f;
        cells.cells.push_back(cell);
        LightProbeSetRecord set;
        set.hash.bytes[0] = 7;
        // The offset keeps its default, and the run covers all four probes. There is no slack:
        // damaging the offset to 2 makes the run end at 2 + 4 = 6, past the four probes.
        set.count = 4;
        sets.push_back(set);
    }
};

// Builds probe sets for the tests, either directly through SetData or by way of stored bytes,
// which lets a test patch single values in the file form.
class LightProbesTest : public LightingTest
{
  protected:
    // Produces an empty set with default values and enters it in m_Objects. A test that destroys a
    // set itself must first take it out of that list, as the current-probes test does.
    LightProbes* NewProbes()
    {
        auto* p =
            static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
        p->ResetDefaults();
        m_Objects.push_back(p);
        return p;
    }
    // `data` through its stored bytes (patched by `damage` first), read back under `kind` and loaded.
    LightProbes* Reload(const ProbeData& data, StoredReadKind kind = StoredReadKind::Stream,
                        const std::function<void(std::vector<uint8_t>&)>& damage = nullptr)
    {
        LightProbes* source = NewProbes();
        // EXPECT and not ASSERT, since googletest's fatal assertions work only in functions that
        // return void.
        EXPECT_TRUE(source->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
        std::vector<uint8_t> bytes = WriteStoredForm(*source);
        // The damage is done in the machine's own byte order, before any swap, so offsets and
        // integers can be written plainly whatever the reading kind.
        if (damage)
            damage(bytes);
        // The tree describes the layout as it was written. The byte swapper needs it to find the
        // value boundaries, and it is also handed to the reader.
        TypeTree tree;
        GenerateTypeTree(*source, tree, 0);
        // Turns the bytes into those of a machine with the opposite byte order, in place, so the
        // swapping reader has something real to undo.
        if (kind == StoredReadKind::Swapped)
        {
            EXPECT_TRUE(SwapObjectBytes(tree, bytes.data(), bytes.size()));
        }
        LightProbes* read = NewProbes();
        ReadStoredForm(bytes, *read, kind, &tree);
        // The load step belongs to the result: a set that the active settings name becomes current
        // here, not while its bytes are being read.
        read->OnAfterLoad(0);
        return read;
    }
};

} // namespace

TEST_F(LightProbesTest, TheStoredFormRoundTripsUnderEveryReadingKind)
{
    const ProbeData data;
    for (const StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Swapped, StoredReadKind::Tolerant})
    {
        LightProbes* read = Reload(data, kind);
        // ASSERT, because the lines below index probes up to 3 and would read past a shorter list.
        ASSERT_EQ(read->GetProbeCount(), 4) << static_cast<int>(kind);
        EXPECT_EQ(read->GetTetrahedronCount(), 1);
        EXPECT_EQ(read->GetBakedCoefficients()[2].sh[0], 3.0f);
        EXPECT_EQ(read->GetBakedOcclusion()[3].occlusion[0], 0.75f);
        EXPECT_EQ(read->GetBakedOcclusion()[3].channel[0], 3);
        EXPECT_EQ(read->GetBakedOcclusion()[3].channel[1], -1);
        ASSERT_EQ(read->GetProbeSets().size(), 1u);
        EXPECT_EQ(read->GetProbeSets()[0].hash.bytes[0], 7);
        EXPECT_EQ(read->GetProbeSets()[0].count, 4);
        EXPECT_EQ(read->GetCells().positions[1].y, 1.0f);
        // Inside the tetrahedron: non-negative weights summing to 1.
        int32_t hint = -5;
        float w[4];
        EXPECT_EQ(read->FindCell(Vector3f(0.2f, 0.3f, 0.1f), hint, w), 0);
        EXPECT_EQ(hint, 0);
        EXPECT_NEAR(w[0], 0.2f, 1e-6f);
        EXPECT_NEAR(w[3], 0.4f, 1e-6f);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
    }
}

// Offsets in the stream form of ProbeData: the empty name (4 bytes), then each list's count and its
// records (cells of 80 bytes, vectors of 12, probe sets of 24, coefficients of 108, occlusion of 36).
constexpr size_t kStoredProbeDataBytes = 4 + (4 + 80) + (4 + 48) + (4 + 48) + (4 + 24) + (4 + 432) + (4 + 144);
// Running sums over the list above. The name and the cell count put the cell at 4 + 4 = 8. The
// cell ends at 88, where a list of four vectors (52 bytes) comes before the positions, whose count
// is thus at 140. The positions end at 192, and the probe-set count puts the record at 196.
// Coefficients start at 196 + 24 = 220 and end at 656, and the occlusion count puts its first
// record at 660. A change in the stored layout must be carried into all of these.
constexpr size_t kCellAt = 8, kPositionsCountAt = 140, kProbeSetAt = 196, kCoefficientsCountAt = 220,
                 kOcclusionAt = 660;

// Overwrites four bytes in the machine's own order. memcpy is used since the vector's bytes are
// not int32_t objects. The caller must make sure that at + 4 lies within the buffer.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Breaks one value at a time in otherwise good data and hands it to SetData directly, so each row
// shows that its own check works without help from the others.
TEST_F(LightProbesTest, DamagedSetsAreRefusedAndHoldNoProbes)
{
    struct Case
    {
        // Printed with each failure, as all rows share the same expectations.
        const char* name;
        std::function<void(ProbeData&)> damage;
    };
    // Most rows sit right at the limit: with four probes the first bad index is 4, and with one
    // cell the first bad neighbour is 1. The short lists lack a single entry, which catches a
    // check that only looks for empty lists.
    const Case cases[] = {
        {"probe index past the probes", [](ProbeData& d) { d.cells.cells[0].probes[2] = 4; }},
        {"negative probe index", [](ProbeData& d) { d.cells.cells[0].probes[0] = -3; }},
        {"neighbour past the cells", [](ProbeData& d) { d.cells.cells[0].neighbours[1] = 1; }},
        {"neighbour below -1", [](ProbeData& d) { d.cells.cells[0].neighbours[3] = -2; }},
        {"hull normals short", [](ProbeData& d) { d.cells.hullNormals.pop_back(); }},
        {"coefficients short", [](ProbeData& d) { d.coefficients.pop_back(); }},
        {"occlusion short", [](ProbeData& d) { d.occlusion.pop_back(); }},
        {"probe set past the probes", [](ProbeData& d) { d.sets[0].offset = 2; }},
        {"negative probe-set count", [](ProbeData& d) { d.sets[0].count = -1; }},
    };
    for (const Case& c : cases)
    {
        // Fresh data for each row, so that damage does not add up from one row to the next.
        ProbeData data;
        c.damage(data);
        ConsoleCapture console;
        LightProbes* probes = NewProbes();
        EXPECT_FALSE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets)) << c.name;
        // Exactly one message per refusal, even though several lists are checked.
        EXPECT_EQ(console.Count("The light probe data is damaged"), 1u) << c.name;
        EXPECT_EQ(probes->GetProbeCount(), 0) << c.name;
        EXPECT_EQ(probes->GetTetrahedronCount(), 0) << c.name;
        EXPECT_TRUE(probes->GetBakedCoefficients().empty()) << c.name;
        EXPECT_TRUE(probes->GetProbeSets().empty()) << c.name;
        int32_t hint = 0;
        float w[4];
        // A refused set must still be usable by callers: the lookup answers -1 rather than
        // touching cells that are not there.
        EXPECT_EQ(probes->FindCell(Vector3f(0.2f, 0.2f, 0.2f), hint, w), -1) << c.name;
    }
}

// The same kind of damage, now in the stored bytes. Here the reader itself meets the bad counts
// before the finished lists can be compared with each other.
TEST_F(LightProbesTest, DamagedFilesAreRefusedAtLoad)
{
    struct Case
    {
        const char* name;
        // Byte offset of the 32-bit value to overwrite, counted from the start of the stored form.
        size_t at;
        int32_t value;
    };
    // A cell is four probe indices (16 bytes), then four neighbours, so +8 is probes[2] and +20 is
    // neighbours[1]. A probe set is a 16-byte hash, then the offset, so +16 is the offset. The
    // count 0x7FFFFFFF would ask for about 25 GB of 12-byte positions, so it must be refused
    // without allocating for it. With three coefficient records, the reader takes the next count
    // from the middle of the fourth record.
    const Case cases[] = {
        {"probe index past the probes", kCellAt + 2 * 4, 4},
        {"neighbour past the cells", kCellAt + 16 + 4, 1},
        {"a position count no file can hold", kPositionsCountAt, 0x7FFFFFFF},
        {"a negative position count", kPositionsCountAt, -4},
        {"three coefficient records", kCoefficientsCountAt, 3},
        {"probe set past the probes", kProbeSetAt + 16, 2},
    };
    // Reload applies the damage before swapping, so a Swapped row would send the broken counts
    // through SwapObjectBytes before the reader saw them.
    for (const StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
        for (const Case& c : cases)
        {
            ConsoleCapture console;
            LightProbes* read = Reload(ProbeData(), kind,
                                       [&](std::vector<uint8_t>& bytes)
                                       {
                                           // Guards the offsets: if the stored layout changes,
                                           // this fails instead of patching some unrelated value.
                                           // Inside a lambda an ASSERT leaves only the lambda, so
                                           // the rest of the row still runs, with undamaged bytes.
                                           ASSERT_EQ(bytes.size(), kStoredProbeDataBytes);
                                           PutInt(bytes, c.at, c.value);
                                       });
            EXPECT_EQ(console.Count("The light probe data is damaged"), 1u) << c.name;
            EXPECT_EQ(read->GetProbeCount(), 0) << c.name;
            EXPECT_EQ(read->GetTetrahedronCount(), 0) << c.name;
            int32_t hint = 0;
            float w[4];
            EXPECT_EQ(read->FindCell(Vector3f(0.2f, 0.2f, 0.2f), hint, w), -1) << c.name;
        }
}

// Unlike a bad index, a bad channel is repaired and the set is kept. The probe's occlusion value
// must survive the repair.
TEST_F(LightProbesTest, OcclusionChannelsOutsideTheFourAreNone)
{
    const struct
    {
        // The stored byte and the channel expected after loading. 4 is the first value past the
        // range and 3 the last one inside it; 0 and 3 must pass through unchanged.
        int8_t stored, loaded;
    } cases[] = {{7, -1}, {-5, -1}, {4, -1}, {-1, -1}, {0, 0}, {3, 3}};
    for (const auto& c : cases)
    {
        ConsoleCapture console;
        LightProbes* read = Reload(ProbeData(), StoredReadKind::Stream,
                                   [&](std::vector<uint8_t>& bytes)
                                   {
                                       // Probe 1's first channel byte.
                                       bytes[kOcclusionAt + 36 + 32] = static_cast<uint8_t>(c.stored);
                                   });
        ASSERT_EQ(read->GetProbeCount(), 4) << "a channel alone does not refuse the set";
        EXPECT_EQ(read->GetBakedOcclusion()[1].channel[0], c.loaded) << static_cast<int>(c.stored);
        EXPECT_EQ(read->GetBakedOcclusion()[1].occlusion[0], 0.25f);
        EXPECT_FALSE(console.Contains("damaged"));
    }
}

// Probes without tetrahedra are valid data: the load keeps all four probes.
TEST_F(LightProbesTest, NoCellsGiveNoCell)
{
    ProbeData data;
    data.cells.cells.clear();
    LightProbes* read = Reload(data);
    EXPECT_EQ(read->GetProbeCount(), 4);
    EXPECT_EQ(read->GetTetrahedronCount(), 0);
    // A hint below zero, one at zero and one past the end. With an empty cell list none of them
    // may be used as an index, not even 0.
    for (const int32_t start : {-5, 0, 3})
    {
        int32_t hint = start;
        float w[4] = {9, 9, 9, 9};
        EXPECT_EQ(read->FindCell(Vector3f(0.2f, 0.2f, 0.2f), hint, w), -1) << start;
    }
}

// The settings hold an instance ID and look the object up on each request, so new data in the set
// shows through without naming it again.
TEST_F(LightProbesTest, TheLightmapSettingsReferenceResolvesToTheSet)
{
    LightmapSettings* settings = NewSettings();
    EXPECT_EQ(settings->GetLightProbes(), nullptr);
    EXPECT_FALSE(settings->HasLightProbes());
    ProbeData data;
    LightProbes* probes = NewProbes();
    ASSERT_TRUE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
    settings->SetLightProbesInstanceID(probes->GetInstanceID());
    EXPECT_EQ(settings->GetLightProbes(), probes);
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_TRUE(settings->HasLightProbeTetrahedra());
    // The same set object gets new data without cells. HasLightProbes must stay true while the
    // tetrahedra query turns false, so the two are separate questions.
    data.cells.cells.clear();
    ASSERT_TRUE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeTetrahedra()) << "probes without cells";
    // A reference to something else is no probe set.
    settings->SetLightProbesInstanceID(NewTexture()->GetInstanceID());
    EXPECT_EQ(settings->GetLightProbes(), nullptr);
}

namespace
{
// Counts the light-probes-changed calls while it exists.
class ProbesChangedCounter
{
  public:
    // The function and the pointer together identify the registration, so the destructor must pass
    // the same pair.
    ProbesChangedCounter() { GetLightProbesChangedCallbacks().Register(&Count, this); }
    ~ProbesChangedCounter() { GetLightProbesChangedCallbacks().Unregister(&Count, this); }
    // A copy would have a different address, and its destructor would try to remove a registration
    // that was never made.
    ProbesChangedCounter(const ProbesChangedCounter&) = delete;
    ProbesChangedCounter& operator=(const ProbesChangedCounter&) = delete;
    int calls = 0;

  private:
    static void Count(const void* self) { ++static_cast<ProbesChangedCounter*>(const_cast<void*>(self))->calls; }
};
} // namespace

// Walks one settings object through its whole life as the active one, keeping count of the
// listener calls. The steps build on each other, so a step added in the middle shifts the counts
// that follow it.
TEST_F(LightProbesTest, TheSetTheActiveSettingsNameIsTheCurrentProbes)
{
    const ProbeData data;
    LightmapSettings* settings = NewSettings();
    LightProbes* probes = NewProbes();
    ASSERT_TRUE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
    LightProbes* other = NewProbes();
    const ProbesChangedCounter counter;
    // Settings that are not the active ones change nothing.
    settings->SetLightProbesInstanceID(probes->GetInstanceID());
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    EXPECT_EQ(counter.calls, 0);
    {
        // Makes these settings the active ones until the end of the block. Filling the slot does
        // not by itself make the named set current, as the next line shows.
        const ScopedManager slot(kLightmapSettings, settings);
        EXPECT_EQ(GetCurrentLightProbes(), nullptr) << "not made current yet";
        // Only the set that the settings name is accepted. Null is refused as well while they name
        // one. Neither refusal may reach the listeners.
        EXPECT_FALSE(SetCurrentLightProbesData(*settings, other)) << "not the set they name";
        EXPECT_FALSE(SetCurrentLightProbesData(*settings, nullptr));
        EXPECT_EQ(counter.calls, 0);
        EXPECT_TRUE(SetCurrentLightProbesData(*settings, probes));
        EXPECT_EQ(GetCurrentLightProbes(), probes);
        EXPECT_EQ(counter.calls, 1);
        // Naming a set makes it current; new data in it is a change; a set read from a file
        // becomes current after its load.
        settings->SetLightProbesInstanceID(other->GetInstanceID());
        EXPECT_EQ(GetCurrentLightProbes(), other);
        EXPECT_EQ(counter.calls, 2);
        ASSERT_TRUE(other->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
        EXPECT_EQ(counter.calls, 3);
        ASSERT_TRUE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
        EXPECT_EQ(counter.calls, 3) << "not the current set";
        // Reload runs the load step on a set nobody has named yet, so the current set stays as it
        // was.
        LightProbes* read = Reload(data);
        EXPECT_EQ(GetCurrentLightProbes(), other);
        settings->SetLightProbesInstanceID(read->GetInstanceID());
        // Taken after the set is named, so that only the call made by the load step is counted.
        const int before = counter.calls;
        // Running the load step again stands for a set whose data arrives after the settings
        // already refer to it.
        read->OnAfterLoad(0);
        EXPECT_EQ(GetCurrentLightProbes(), read);
        EXPECT_EQ(counter.calls, before + 1);
        // A reference that does not resolve leaves no current probes.
        settings->SetLightProbesInstanceID(NewTexture()->GetInstanceID());
        EXPECT_EQ(GetCurrentLightProbes(), nullptr);
        EXPECT_EQ(settings->GetCurrentLightProbesInstanceID(), 0);
        EXPECT_EQ(counter.calls, before + 2);
        // The current set going away is a change.
        settings->SetLightProbesInstanceID(probes->GetInstanceID());
        // Naming the set has its own notification, so the count is taken after it to single out
        // the one from the destruction.
        const int named = counter.calls;
        // Taken out of the list first, so that no dead pointer stays in m_Objects.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), probes));
        DestroySingleObject(probes);
        EXPECT_EQ(GetCurrentLightProbes(), nullptr);
        EXPECT_EQ(counter.calls, named + 1);
        // No reference, no set: current "none".
        settings->SetLightProbesInstanceID(0);
        // The same call with null was refused earlier, when a set was named. With the reference at
        // 0, null is the matching answer and is accepted.
        EXPECT_TRUE(SetCurrentLightProbesData(*settings, nullptr));
        EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    }
}

// The lookup is sorted by hash, but what it returns must be the set's index in the original list
// and not its place in the sorted one.
TEST_F(LightProbesTest, ProbeSetsAreFoundByHash)
{
    ProbeData data;
    data.sets.clear();
    // Hashes whose order differs between the first byte and the first half as a number.
    const uint8_t firstBytes[3][2] = {{0x01, 0x02}, {0x02, 0x01}, {0x00, 0xFF}};
    for (const auto& b : firstBytes)
    {
        LightProbeSetRecord set;
        set.hash.bytes[0] = b[0];
        set.hash.bytes[7] = b[1];
        set.hash.bytes[15] = 0xAA;
        // The three runs keep the same default offset, so they cover the same probe. SetData
        // accepts runs that overlap.
        set.count = 1;
        data.sets.push_back(set);
    }
    LightProbes* probes = NewProbes();
    ASSERT_TRUE(probes->SetData(data.cells, data.coefficients, data.occlusion, data.sets));
    dynamic_array<ProbeSetLookupEntry> lookup(kMemTempAlloc);
    BuildProbeSetLookup(*probes, lookup);
    ASSERT_EQ(lookup.size(), 3u);
    for (size_t i = 1; i < lookup.size(); ++i)
        EXPECT_TRUE(lookup[i - 1].first < lookup[i].first) << "sorted by the first half";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(FindProbeSetIndex(lookup, data.sets[static_cast<size_t>(i)].hash), i);
    // Shares byte 0 with the first set but lacks its bytes 7 and 15, so a comparison of the first
    // byte alone would wrongly find it.
    SerializedHash128 missing;
    missing.bytes[0] = 0x01;
    EXPECT_EQ(FindProbeSetIndex(lookup, missing), -1);
    // An empty lookup must answer -1 too, without reading a first entry.
    lookup.clear();
    EXPECT_EQ(FindProbeSetIndex(lookup, missing), -1);
}

// The manager is a global object, so the test needs a start without one and removes it at the end
// for the tests that follow.
TEST(LightProbeProxyVolumes, AnEmptyRegistryAnswersNoVolume)
{
    ASSERT_EQ(GetProxyVolumeManager(), nullptr);
    UpdateProxyVolumes(); // nothing without a manager
    CreateProxyVolumeManager();
    LightProbeProxyVolumeManager* manager = GetProxyVolumeManager();
    ASSERT_NE(manager, nullptr);
    // Creating again keeps the existing manager. It must not register a second listener either,
    // which the count of 1 below would reveal.
    CreateProxyVolumeManager();
    EXPECT_EQ(GetProxyVolumeManager(), manager) << "one manager";
    UpdateProxyVolumes();
    // The update made before the manager existed is not counted.
    EXPECT_EQ(manager->GetUpdateCount(), 1u);
    manager->OnLightProbesChanged();
    EXPECT_EQ(GetLightProbesChangedCallbacks().GetCount(), 1u) << "the manager listens";
    LightingTestRenderer renderer(kMemTempAlloc);
    EXPECT_EQ(manager->FindVolumeIndex(renderer), -1);
    EXPECT_EQ(manager->GetVolumeCount(), 0);
    DestroyProxyVolumeManager();
    EXPECT_EQ(GetProxyVolumeManager(), nullptr);
    // Destroying the manager takes its listener away. Otherwise the next change of probes would
    // call into a freed object.
    EXPECT_EQ(GetLightProbesChangedCallbacks().GetCount(), 0u);
    // A second destroy with nothing left must do nothing.
    DestroyProxyVolumeManager();
}

// All three conditions must hold: an accepted renderer kind, 3D textures, and at least one of the
// two formats.
TEST(LightProbeProxyVolumes, DeviceSupportNeedsTheRendererKind3DTexturesAndAFormat)
{
    const struct
    {
        int renderer;
        bool has3D, format6, format20, supported;
    } cases[] = {
        {2, true, true, false, true},  {17, true, false, true, true},   {16, true, true, true, true},
        {21, true, true, false, true}, {13, true, true, false, true},   {14, true, false, true, true},
        {18, true, true, false, true}, {8, true, true, true, false},    {11, true, true, true, false},
        {2, false, true, true, false}, {17, true, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SupportsProxyVolumes(c.renderer, c.has3D, c.format6, c.format20), c.supported) << c.renderer;
}
