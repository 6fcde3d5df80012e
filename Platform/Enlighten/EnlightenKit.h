#pragma once
// The realtime GI kit stand-in: readers of its six precomputed blocks, systems, solution spaces and
// probe sets, and the update manager whose worker runs queued commands in order; its update step
// solves a direct-light-plus-one-bounce radiosity on the host's thread group. It includes
// only itself and meets the host through IGeoStream, IGpuTexture, IGpuTextureUpdater and
// IThreadGroup. Block formats and the solve are in Platform/Enlighten/README.md.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Geo
{
struct GeoGuid
{
    uint64_t a = 0, b = 0;
    bool operator==(const GeoGuid& o) const { return a == o.a && b == o.b; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
};

// Aligned allocation with a description; the host installs one (SetAllocator) or the kit uses the
// C library's.
class IAllocator
{
  public:
    virtual void* Allocate(size_t size, size_t alignment, const char* description) = 0;
    virtual void Free(void* pointer, const char* description) = 0;

  protected:
    ~IAllocator() = default;
};

class AnsiAllocator final : public IAllocator
{
  public:
    void* Allocate(size_t size, size_t alignment, const char* description) override;
    void Free(void* pointer, const char* description) override;
};

void SetAllocator(IAllocator* allocator);
IAllocator* GetAllocator();
void* GeoAlignedMalloc(size_t size, size_t alignment, const char* description);
void GeoAlignedFree(void* pointer, const char* description);

// Where the kit's readers report malformed blocks (null: silent).
void SetErrorHandler(void (*handler)(const char* message));
void ReportError(const char* message);

class IGeoReleasable
{
  public:
    virtual void Release() = 0;

  protected:
    ~IGeoReleasable() = default;
};

class IGeoInputStream
{
  public:
    virtual ~IGeoInputStream() = default;
    // Whole elements read.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    // The kit's own operation; the host does not override it.
    virtual size_t Skip(size_t bytes);
    virtual int64_t Tell() const = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

class IGeoStream : public IGeoInputStream
{
  public:
    virtual size_t Write(const void* source, size_t size, size_t count) = 0;
};

// An RGBX image ("rgb" block): width x height texels of 4 bytes.
class GeoRGBXTexture
{
  public:
    GeoRGBXTexture() = default;
    // False on a malformed block; the texture is then empty. `mipLevels` -1: all there are.
    bool Load(IGeoInputStream& stream, int mipLevels);
    void Release();
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint8_t* GetPixels() const { return m_Pixels.data(); }

  private:
    int32_t m_Width = 0, m_Height = 0;
    std::vector<uint8_t> m_Pixels;
};
} // namespace Geo

namespace Enlighten
{
using Geo::GeoGuid;
using Geo::GeoRGBXTexture;

// ---- Precomputed blocks ----
struct Cluster
{
    float position[3];
    float normal[3];
    float area;
};

struct InputWorkspace
{
    GeoGuid systemId;
    std::vector<Cluster> clusters;
};

// Form factors row by receiver: sources[rowStart[i] .. rowStart[i + 1]) with their factors;
// coverage[i], the sum of row i's factors, is the part of its hemisphere other clusters fill.
// A system of at most 65,536 clusters keeps its sources in 16 bits (`sources` is then empty): a
// thread's share of the rows then fits its cache with room to spare.
struct PrecomputedVisibilityData
{
    GeoGuid systemId;
    uint32_t clusterCount = 0;
    std::vector<uint32_t> rowStart, sources;
    std::vector<uint16_t> shortSources;
    std::vector<float> factors, coverage;
};

struct ClusterMaterial
{
    float albedo[3];
    float emission[3];
};

struct ClusterAlbedoWorkspaceMaterialData
{
    GeoGuid systemId;
    std::vector<ClusterMaterial> clusters;
};

struct TexelWeight
{
    uint32_t cluster;
    float weight;
};

// The system GUID is the block's first 16 bytes. Texel t gathers weights[texelStart[t] ..
// texelStart[t + 1]).
struct RadSystemCore
{
    GeoGuid systemId;
    int32_t width = 0, height = 0;
    uint32_t clusterCount = 0;
    std::vector<uint32_t> texelStart;
    std::vector<TexelWeight> weights;
};

struct ProbeTransfer
{
    uint32_t probe;
    uint32_t cluster;
    float weights[9];
};

struct ProbeSource
{
    GeoGuid systemId;
    std::vector<ProbeTransfer> entries;
};

struct RadProbeSetCore
{
    GeoGuid probeSetId;
    uint32_t probeCount = 0;
    std::vector<float> environmentWeights; // probeCount x 9
    std::vector<ProbeSource> sources;
};

// Null (and an error through the handler) on a malformed block.
InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream);
PrecomputedVisibilityData* ReadPrecomputedVisibility(Geo::IGeoInputStream& stream);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream);
void ReleaseInputWorkspace(InputWorkspace* block);
void ReleasePrecomputedVisibility(PrecomputedVisibilityData* block);
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* block);
void ReleaseRadSystemCore(RadSystemCore* block);
void ReleaseRadProbeSetCore(RadProbeSetCore* block);
GeoRGBXTexture* CreateRGBXTexture();
void ReleaseRGBXTexture(GeoRGBXTexture* texture);

bool GetTextureSize(const RadSystemCore* core, int outputKind, int32_t& width, int32_t& height);
uint32_t GetProbeCount(const RadProbeSetCore* core);

// Per-cluster albedo and emission buffers a host fills (the material data gives their first
// values) and hands to a system with SetParameterCommand<BaseSystem, SystemAlbedoData>.
struct DynamicMaterialWorkspace
{
    uint32_t clusterCount;
    ClusterMaterial* clusters;
};
struct AlbedoBuffer
{
    uint32_t clusterCount;
    float* rgb;
};
using EmissiveBuffer = AlbedoBuffer;
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* material);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* material,
                                                         void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
// Both buffers from the workspace's values.
void InitialiseMaterialBuffers(const DynamicMaterialWorkspace* workspace, AlbedoBuffer* albedo,
                               EmissiveBuffer* emissive);

// ---- Outputs ----
// Texture format codes an updater may accept: 3 RGBM (8-bit RGBA, range 5), 11 RGB9e5.
enum OutputTextureFormat
{
    kTextureRgbm8 = 3,
    kTextureRgb9e5 = 11,
};
// Solution-space format codes: 5 HDR irradiance (RGB9e5), 6 RGBM.
enum SolutionFormat
{
    kSolutionHdr = 5,
    kSolutionRgbm = 6,
};

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
  public:
    virtual ~IGpuTextureUpdater() = default;
    virtual uint8_t* GetTextureData() = 0;
    virtual int32_t GetRowPitch() const = 0;
    virtual int32_t GetDepthPitch() const = 0;
    virtual bool IsReady() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsFormatSupported(int32_t formatCode) const = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
  public:
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// One thread's share of a run: call `work` with the worker and the task's index until it answers
// false.
struct ThreadGroupTask
{
    bool (*work)(void* context, int32_t worker, int32_t index);
    void* context;
    int32_t worker;
    int32_t index;
    bool RunToEnd() const;
};

class IThreadGroup : public Geo::IGeoReleasable
{
  public:
    virtual ~IThreadGroup() = default;
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // One task per thread; returns when every thread has finished its task.
    virtual void RunOnAllThreads(ThreadGroupTask* tasks) = 0;
};

// ---- Lights ----
constexpr int kFalloffSamples = 33;
// Irradiance at distance d: intensity x colour x falloff(d) x cos / d^2, the falloff sampled at
// d / range x 32 and interpolated linearly (0 beyond the range).
struct PointLight
{
    GeoGuid guid;
    float position[3];
    float color[3];
    float range;
    float falloff[kFalloffSamples];
};
// A point light narrowed to a cone: full inside the inner angle, none outside the outer one.
struct Spotlight
{
    GeoGuid guid;
    float position[3];
    float direction[3];
    float color[3];
    float range;
    float cosInner, cosOuter;
    float falloff[kFalloffSamples];
};
struct DirectionalLight
{
    GeoGuid guid;
    float direction[3]; // the way the light travels
    float color[3];
};

struct SystemAlbedoData
{
    const AlbedoBuffer* albedo;
    const EmissiveBuffer* emissive;
};

class CpuSolutionSpace;
class BaseSystem
{
  public:
    virtual ~BaseSystem() = default;
    GeoGuid GetId() const { return m_Id; }
    GeoGuid GetEnvironmentId() const { return m_EnvironmentId; }
    void SetEnvironmentId(const GeoGuid& guid) { m_EnvironmentId = guid; }
    void SetAlbedoData(const SystemAlbedoData& data);

  protected:
    GeoGuid m_Id, m_EnvironmentId;
    std::vector<float> m_Albedo, m_Emission; // 3 per cluster
    friend class MultithreadCpuUpdateManager;
};

class CpuSystem : public BaseSystem
{
  public:
    CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);
    ~CpuSystem() override;
    CpuSolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }
    uint32_t GetClusterCount() const { return static_cast<uint32_t>(m_Workspace->clusters.size()); }
    // The radiosity (3 per cluster) of the last step.
    const float* GetRadiosity() const { return m_Radiosity.data(); }
    const float* GetIrradiance() const { return m_Irradiance.data(); }
    // The direct light (lights and sky) of the last step, 3 per cluster.
    const float* GetInputLighting() const { return m_InputLighting.data(); }
    // Called by the update step after the system was solved: writes fresh output through the
    // solution space's textures. Hosts override it to note what was written.
    virtual void UpdateOutput();

  protected:
    const InputWorkspace* m_Workspace;
    const PrecomputedVisibilityData* m_Visibility;
    CpuSolutionSpace* m_SolutionSpace = nullptr;
    std::vector<float> m_Radiosity, m_NextRadiosity, m_Irradiance, m_InputLighting;
    friend class MultithreadCpuUpdateManager;
    friend class CpuSolutionSpace;
};

class CpuSolutionSpace
{
  public:
    CpuSolutionSpace(const RadSystemCore* core, IGpuTexture* const outputs[2], int32_t format);
    ~CpuSolutionSpace();
    bool HasFreshOutput() const { return m_Fresh; }
    // Writes the irradiance (and, when the manager is directional, the dominant direction) through
    // the output textures' updaters; clears the fresh mark.
    void WriteOutputTextures();
    bool IsOutputValid(int kind) const { return m_Valid[kind & 1]; }
    const RadSystemCore* GetCore() const { return m_Core; }

  private:
    void Gather(const CpuSystem& system, bool directional, float scale);
    const RadSystemCore* m_Core;
    IGpuTexture* m_Outputs[2];
    int32_t m_Format;
    std::vector<float> m_Texels;    // 3 per texel: irradiance
    std::vector<float> m_Direction; // 4 per texel: direction, weight
    bool m_Fresh = false, m_Directional = false;
    bool m_Valid[2] = {false, false};
    friend class MultithreadCpuUpdateManager;
};

class BaseProbeSet
{
  public:
    BaseProbeSet(const RadProbeSetCore* core, float* output, size_t outputBytes);
    GeoGuid GetId() const { return m_Core->probeSetId; }
    GeoGuid GetEnvironmentId() const { return m_EnvironmentId; }
    void SetEnvironmentId(const GeoGuid& guid) { m_EnvironmentId = guid; }
    // Increases by one each time the set's output was written (read after a flush).
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }

  private:
    const RadProbeSetCore* m_Core;
    float* m_Output;
    GeoGuid m_EnvironmentId;
    int32_t m_UpdateCounter = 0;
    bool m_NeedsSolve = true;
    friend class MultithreadCpuUpdateManager;
};

// ---- Commands ----
class MultithreadCpuUpdateManager;
class Command
{
  public:
    virtual ~Command() = default;
    virtual void Execute(MultithreadCpuUpdateManager& manager) = 0;
};

template <typename Object, typename Value> class SetParameterCommand;
template <typename Value> class SetParameterCommand<BaseSystem, Value> final : public Command
{
  public:
    SetParameterCommand(const GeoGuid& system, void (BaseSystem::*setter)(const Value&), const Value& value)
        : m_System(system), m_Setter(setter), m_Value(value)
    {
    }
    void Execute(MultithreadCpuUpdateManager& manager) override;

  private:
    GeoGuid m_System;
    void (BaseSystem::*m_Setter)(const Value&);
    Value m_Value;
};
template <typename Value> class SetParameterCommand<BaseProbeSet, Value> final : public Command
{
  public:
    SetParameterCommand(const GeoGuid& probeSet, void (BaseProbeSet::*setter)(const Value&), const Value& value)
        : m_ProbeSet(probeSet), m_Setter(setter), m_Value(value)
    {
    }
    void Execute(MultithreadCpuUpdateManager& manager) override;

  private:
    GeoGuid m_ProbeSet;
    void (BaseProbeSet::*m_Setter)(const Value&);
    Value m_Value;
};

template <typename Light> class UpdateLightCommandGeneric final : public Command
{
  public:
    explicit UpdateLightCommandGeneric(const Light& light) : m_Light(light) {}
    void Execute(MultithreadCpuUpdateManager& manager) override;

  private:
    Light m_Light;
};

// A function the worker runs with a parameter, in queue order.
template <typename Info> class WorkerFunctionParameterCommand final : public Command
{
  public:
    WorkerFunctionParameterCommand(void (*function)(MultithreadCpuUpdateManager&, const Info&), const Info& info)
        : m_Function(function), m_Info(info)
    {
    }
    void Execute(MultithreadCpuUpdateManager& manager) override { m_Function(manager, m_Info); }

  private:
    void (*m_Function)(MultithreadCpuUpdateManager&, const Info&);
    Info m_Info;
};

// A copy of one system's input lighting (3 floats a cluster) into the caller's buffer; `copied`
// receives the floats written (0 for an unknown system). Read them after a flush.
struct CopyInputLightingBufferInfo
{
    GeoGuid system;
    float* destination;
    size_t capacity;
    size_t* copied;
};
void CopyInputLightingBuffer(MultithreadCpuUpdateManager& manager, const CopyInputLightingBufferInfo& info);

// ---- The update manager ----
struct UpdateManagerProperties
{
    int32_t irradianceFormat = kSolutionRgbm; // 5 or 6
    int32_t directional = 0;
    IThreadGroup* threadGroup = nullptr; // the manager releases it
    int32_t maxProbeSetsPerUpdate = 1, commandBufferPages = 4, updateCounterStart = -1;
};

// Per-system solve settings.
struct SystemProperties
{
    int32_t state = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float minimumUpdateInterval = 0.0625f;
    float directScale = 1.0f;
    float reserved = 0.0f;
    uint16_t flags = 0x078;
};

class MultithreadCpuUpdateManager
{
  public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    virtual void Release();
    virtual ~MultithreadCpuUpdateManager();
    // Waits for the queued commands, then runs one solve of every system on the thread group
    // (threads start with the first solve), the systems' UpdateOutput and the probe sets, on the
    // caller's thread (the worker is idle then). Returns once the step is done; after StopWorker
    // it does nothing.
    virtual void UpdateRadiosity();
    // The system factory.
    virtual CpuSystem* CreateCpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);

    // ---- Main-thread operations ----
    void FlushAndWait();
    void StopWorker();
    // Nonzero while an update step runs. Queued commands alone do not count: they run before the
    // next step, so a frame is never skipped for them (and frames stay the same run to run).
    int32_t IsBusy() const;
    bool ContainsSystem(const GeoGuid& guid) const;
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility,
                              int32_t flags);
    bool AddSystem(CpuSystem* system);
    CpuSolutionSpace* AllocateSolutionSpace(const RadSystemCore* core, IGpuTexture* const outputs[2], int32_t format);
    void SetSystemSolutionSpace(CpuSystem* system, CpuSolutionSpace* space);
    void ReleaseSolutionSpaces(CpuSolutionSpace* const* spaces, int32_t count);
    void RemoveSystem(const GeoGuid& guid, int32_t flags);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t flags, const void* positions, int32_t order,
                                   float* output, size_t outputBytes);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void DestroyProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& guid, int32_t flags);
    void RemoveLight(const GeoGuid& guid);
    // `pixels`: 6 faces (+x, -x, +y, -y, +z, -z) of resolution^2 RGBA float texels, copied.
    void SetEnvironment(const GeoGuid& guid, int32_t resolution, const float* pixels);
    void RemoveEnvironment(const GeoGuid& guid);
    void RefreshProbeSets();
    void SetSystemPropertiesOfAll(const SystemProperties& properties);
    void SetUpdateCounterOfAll(int32_t counter);
    // Takes the command (allocated with new); run in order by the worker.
    void EnqueueCommand(Command* command);

    int64_t GetSolveCount() const { return m_SolveCount; }
    int32_t GetNumWorkerThreads() const;

    // ---- Worker side (commands call these) ----
    BaseSystem* FindSystem(const GeoGuid& guid);
    BaseProbeSet* FindProbeSet(const GeoGuid& guid);
    void SetLight(const PointLight& light);
    void SetLight(const Spotlight& light);
    void SetLight(const DirectionalLight& light);

  private:
    struct Light
    {
        int kind; // 0 point, 1 spot, 2 directional
        GeoGuid guid;
        float position[3], direction[3], color[3];
        float range, cosInner, cosOuter;
        float falloff[kFalloffSamples];
    };
    struct Environment
    {
        GeoGuid guid;
        float sh[3][9];
    };
    struct WorkRange
    {
        CpuSystem* system;
        uint32_t begin, end;
    };
    void WorkerMain();
    void Post(Command* command);
    void Solve();
    void SolveRange(const WorkRange& range) const;
    void SolveProbeSet(BaseProbeSet& set);
    const Environment* FindEnvironment(const GeoGuid& guid) const;
    // The light of its GUID replaced, or added.
    void PutLight(const Light& light);
    static bool WorkOnRanges(void* context, int32_t worker, int32_t index);
    void ExecuteRemoveSystem(const GeoGuid& guid);
    static void DestroySystem(CpuSystem* system);
    void ExecuteRemoveProbeSet(const GeoGuid& guid);
    friend class ManagerCommand;

    UpdateManagerProperties m_Properties;
    SystemProperties m_SystemProperties;
    // Worker-owned state.
    std::vector<CpuSystem*> m_Systems;
    std::vector<BaseProbeSet*> m_ProbeSets;
    std::vector<Light> m_Lights;
    std::vector<Environment> m_Environments;
    // A step's ranges and the thread group's tasks, kept from step to step.
    std::vector<WorkRange> m_Ranges;
    std::vector<ThreadGroupTask> m_Tasks;
    // The ranges cut into one run of consecutive ranges per task, each with the next range to hand
    // out on a cache line of its own. A task works its own run first, so from step to step the same
    // thread solves the same clusters: their form factors stay in its cache and the lines it writes
    // are its own; once its run is done it takes ranges from the others'.
    struct alignas(64) RangeRun
    {
        std::atomic<uint32_t> next{0};
        uint32_t end = 0;
    };
    std::vector<RangeRun> m_Runs;
    std::atomic<bool> m_Solving{false};
    bool m_ThreadsStarted = false;
    int64_t m_SolveCount = 0;
    // Main-thread view of what was added.
    std::vector<GeoGuid> m_AddedSystems;
    // The queue.
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<Command*> m_Queue;
    // Commands queued or running, for the waits' polling before they sleep on the lock.
    std::atomic<uint32_t> m_Outstanding{0};
    bool m_Running = false, m_Quit = false, m_Stopped = false;
    // Set by the first system or probe set added (main thread): the worker starts with it.
    bool m_Threaded = false;
    std::thread m_Worker;
};

// Real spherical harmonics, bands 0-2, of a unit direction (the order probes use).
void EvaluateSHBasis(const float direction[3], float out[9]);

template <typename Value> void SetParameterCommand<BaseSystem, Value>::Execute(MultithreadCpuUpdateManager& manager)
{
    if (BaseSystem* system = manager.FindSystem(m_System))
        (system->*m_Setter)(m_Value);
}
template <typename Value> void SetParameterCommand<BaseProbeSet, Value>::Execute(MultithreadCpuUpdateManager& manager)
{
    if (BaseProbeSet* set = manager.FindProbeSet(m_ProbeSet))
        (set->*m_Setter)(m_Value);
}
template <typename Light> void UpdateLightCommandGeneric<Light>::Execute(MultithreadCpuUpdateManager& manager)
{
    manager.SetLight(m_Light);
}
} // namespace Enlighten
