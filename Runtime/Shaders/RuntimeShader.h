#pragma once
// The runtime form of a shader: sub-shaders in order of preference, each with tags, a level of
// detail and passes; each pass with tags, its render-state values and one program per stage. Built
// from the parsed form by the Shader object (Shader.h), then trimmed to what the device supports.
// Built and changed on the main thread; passes are shared between sub-shaders by reference count.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class Shader;
class ShaderPropertySheet;
struct PassContext;
struct ShaderReference;
struct GfxBlendState;
struct GfxDepthState;
struct GfxRasterState;
struct GfxStencilState;

namespace Pallastre
{
class Program;
class SubProgram;

// Tag-name ID -> tag-value ID.
using ShaderTagMap = SerializedTagMap;

// The values of a pass's "LIGHTMODE" tag.
enum ShaderPassType
{
    kPassTypeAlways = 0,
    kPassTypeVertex = 1,
    kPassTypeVertexLM = 2,
    kPassTypeVertexLMRGBM = 3,
    kPassTypeForwardBase = 4,
    kPassTypeForwardAdd = 5,
    kPassTypePrePassBase = 6,
    kPassTypePrePassFinal = 7,
    kPassTypeShadowCaster = 8,
    kPassTypeShadowCollector = 9,
    kPassTypeDeferred = 10,
    kPassTypeMeta = 11,
    kPassTypeMotionVectors = 12,
    kPassTypeNeverExecuted = 13,
    kPassTypeCount = 14,
};

enum
{
    kRenderPathCount = 6, // vertex-lit, vertex-lit lightmapped, forward, light pre-pass, deferred, motion vectors
    kPassFlagSoftVegetation = 1,
    kPassFlagOnlyDirectional = 2,
};

// The render path a pass type serves, -1 for none.
int GetPassTypeRenderPath(int passType);
// The tag ID of a pass type's name ("FORWARDBASE" for 4).
int32_t GetPassTypeTagID(int passType);

enum PassKind
{
    kPassKindNormal = 0,
    kPassKindUsePass = 1, // an unresolved use-pass entry
    kPassKindGrab = 2,
};

// A state value: the constant, or (property >= 0 or built-in) the property that replaces it; a
// property-bound value keeps 0 as its constant.
struct PassStateValue
{
    float value = 0.0f;
    int32_t property = -1;
};

enum
{
    kBlendSrc = 0,
    kBlendDst,
    kBlendSrcAlpha,
    kBlendDstAlpha,
    kBlendOp,
    kBlendOpAlpha,
    kBlendColorMask,
    kBlendValueCount,
};

enum
{
    kStencilOpPass = 0,
    kStencilOpFail,
    kStencilOpZFail,
    kStencilOpCompare,
};

// The device state objects one state key resolves to (the device owns and shares them).
struct PassStateCacheEntry
{
    int32_t key = 0;
    const GfxBlendState* blend = nullptr;
    const GfxDepthState* depth = nullptr;
    const GfxRasterState* raster = nullptr;
    const GfxStencilState* stencil = nullptr;
};

struct GrabRecords;

// What applying a pass needs besides its programs: render-state values, the state objects built
// from them per state key, the referenced property lists, and the bookkeeping of unsupported
// program variants.
struct PassState
{
    PassStateValue culling, offsetFactor, offsetUnits, alphaToMask, zTest, zWrite;
    PassStateValue stencilRef;
    PassStateValue stencilReadMask{255.0f, -1}, stencilWriteMask{255.0f, -1};
    // general, front, back: pass, fail, z fail, compare (always)
    PassStateValue stencilOps[3][4] = {{{}, {}, {}, {8.0f, -1}}, {{}, {}, {}, {8.0f, -1}}, {{}, {}, {}, {8.0f, -1}}};
    PassStateValue blend[kShaderMaxRenderTargets][kBlendValueCount];
    bool rtSeparateBlend = false;
    int32_t gpuProgramID = -1;

    // Appended on the main thread only (loading, material updates).
    dynamic_array<PassStateCacheEntry> stateCache{kMemShader};
    // Interned property IDs the state values read; dynamicState when one of them is no float
    // property of the shader (its states are then built at every application).
    dynamic_array<int32_t> usedProperties{kMemShader};
    bool dynamicState = false;

    // Device state objects for the values resolved through `sheet`, then `globalSheet`.
    PassStateCacheEntry BuildStates(GfxDevice& device, const ShaderPropertySheet* sheet,
                                    const ShaderPropertySheet* globalSheet) const;
    // False when `key` has an entry already; else builds one and appends it.
    bool AddCacheEntry(int32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);
    // The entry of `key`, else the first; null while there is none.
    const PassStateCacheEntry* FindCacheEntry(int32_t key) const;

    Program* programs[kShaderProgramStageCount] = {}; // slot 0 stays empty
    bool hasBrokenProgram = false;
    dynamic_array<ShaderKeywordSet> unsupportedKeywordSets{kMemShader};
    ReadWriteLock unsupportedLock;
    // Property IDs the pass reads: the stencil reference's and the names its programs use.
    dynamic_array<int32_t> referencedProperties{kMemShader};
};

class Pass
{
  public:
    explicit Pass(int kind = kPassKindNormal);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++refCount; }
    // Destroys the pass at the last reference.
    void Release();

    // Type from the "LIGHTMODE" tag (13 for a name that is no pass type), flags from
    // "REQUIREOPTIONS" and "PASSFLAGS".
    void UpdateTypeAndFlags();
    // Whether the device can run the pass; prints why not.
    bool IsSupported(const char* shaderName) const;
    bool IsRenderStateSupported() const;

    // Takes a reference to a program with variants; one without any marks the pass broken.
    void AttachProgram(int stage, Program* program);
    void CollectUnsupported(Program& program);
    bool HasUnsupportedVariants();
    void RemoveUnsupportedVariants();

    // The variant of every stage for the context's keywords; after repeated failures the error
    // shader's first pass. False, with every output none, when not even that exists (logged once).
    bool SelectPrograms(Shader* shader, SubProgram* out[kShaderProgramStageCount], const PassContext& context);

    // Set pass: grabs (kind 2) or selects the variants, hands them with `sheet` and the context's
    // sheet to the device through GraphicsHelper, then sets the states of `stateKey` (or builds
    // them when the state is dynamic). The vertex variant's channel mask, -1 without one. `grabs`
    // (may be null) holds the render loop's prepared grabs; `programsOut` (may be null) receives
    // the selected variants.
    int32_t Apply(int32_t stateKey, const ShaderPropertySheet* sheet, PassContext& context, Shader* shader,
                  GrabRecords* grabs, SubProgram* programsOut[kShaderProgramStageCount]);
    // XXH32 over the program array's address, the keywords and the parameter values the variants
    // read; identifies a pass with its values within one run.
    int32_t ComputeParametersHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet,
                                  const PassContext& context) const;

    int32_t kind;
    int32_t refCount = 1;
    int32_t passType = kPassTypeAlways;
    int32_t passFlags = 0;
    core::string name;
    ShaderTagMap tags;
    int32_t grabTextureName = -1;
    bool hasInstancingVariant = false;
    PassState state;

    // Through Release only.
    ~Pass();

  private:
    // The last selection that stood without retries, for one keyword set, read without locks
    // (a sequence lock: odd while a writer fills it). Draws repeat the same keywords, so most
    // selections end here instead of in every stage's locked variant cache.
    struct SelectionMemo
    {
        std::atomic<uint32_t> sequence{0}; // 0: never written
        std::atomic<uint64_t> keywords[4] = {};
        std::atomic<uint32_t> generation{0};
        std::atomic<SubProgram*> variants[kShaderProgramStageCount] = {};
        // The variants' device programs and parameters, when every variant had its program then
        // (both are final once published); stage 0 never has one.
        std::atomic<bool> bound{false};
        std::atomic<GpuProgram*> programs[kShaderProgramStageCount] = {};
        std::atomic<const GpuProgramParameters*> params[kShaderProgramStageCount] = {};

        // The sequence to check again after reading the memo, when it stands (written, no writer
        // in it) for these keywords at the generation `current()` answers then; else 0. Acquire
        // loads of the fields (release stores when remembered) keep that second read after them:
        // seeing any field a writer stored means seeing its odd sequence too.
        template <class Generation>
        __attribute__((always_inline)) uint32_t StandingSequence(const ShaderKeywordSet& wanted,
                                                                 Generation current) const
        {
            const uint32_t standing = sequence.load(std::memory_order_acquire);
            if (standing == 0 || (standing & 1) != 0)
                return 0;
            uint64_t differs = generation.load(std::memory_order_acquire) ^ current();
#pragma GCC unroll 4
            for (int w = 0; w < 4; ++w)
                differs |= keywords[w].load(std::memory_order_acquire) ^ wanted.words[w];
            return differs == 0 ? standing : 0;
        }
    };
    // The remembered device programs and parameters and the vertex variant, when the memo holds
    // them for these keywords.
    bool RecallBinding(const ShaderKeywordSet& keywords, GpuProgram* programs[kShaderProgramStageCount],
                       const GpuProgramParameters* params[kShaderProgramStageCount], SubProgram*& vertex) const;
    bool RecallSelection(const ShaderKeywordSet& keywords, SubProgram* out[kShaderProgramStageCount]) const;
    // The selection without the memo's answer (it remembers what stood).
    bool ChoosePrograms(Shader* shader, SubProgram* out[kShaderProgramStageCount], const PassContext& context);
    void RememberSelection(const ShaderKeywordSet& keywords, uint32_t generation,
                           SubProgram* const out[kShaderProgramStageCount]);

    SelectionMemo m_Selection;
};

class SubShader
{
  public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A copy that shares the passes, keeps tags, LOD and shadow fields and starts its summary anew.
    static SubShader* CopySharingPasses(const SubShader& source);

    // Takes the pass's first reference.
    void AddPass(Pass* pass);
    // Releases the pass at `index` and takes it out.
    void RemovePassAt(int index);
    // Every pass of `source` whose name equals `passName` byte for byte, each with a new reference.
    void AppendPassesNamed(const SubShader& source, const char* passName);

    // Fills pathMask, the forward and lit flags, shadowCasterPass, castsShadows and queue.
    void Analyse(const Shader* shader);
    // Checks every pass, takes out those the device cannot run (and the others of their render
    // path or type); false when the whole sub-shader must go.
    bool IsSupported(const char* shaderName);
    int FindShadowCasterPass() const;

    dynamic_array<Pass*> passes{kMemShader};
    int32_t passCount = 0;
    ShaderTagMap tags;
    int32_t lod = 0;
    int32_t pathMask = 0;
    uint8_t hasForwardAdd = 0, forwardBaseOnlyDirectional = 0, forwardAddShadows = 0, hasLitPath = 0;
    uint8_t castsShadows = 1;
    int32_t shadowCasterPass = -1;
    int32_t queue = -1;
};

class RuntimeShader
{
  public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Analyses every sub-shader and chooses the active one, the sub-shader of each render path,
    // the queue and the projector and batching flags. `shader` names messages (may be null).
    void PostLoad(const Shader* shader);
    // The value of a tag in the active sub-shader (activeOnly), else in the first sub-shader that
    // has it; 0 when absent.
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int index) const;
    SubShader* GetActiveSubShader() const;

    // Appends copies of the fallback shader's sub-shaders (their passes shared).
    void ApplyFallback(std::vector<ShaderReference>& dependencyList, bool baked);
    // Reports missing dependencies, then takes out the unsupported sub-shaders.
    void ResolveDependencies(std::vector<ShaderReference>& dependencyList, bool baked);
    void RemoveUnsupportedSubShaders();

    // Each live pass's usedProperties and dynamicState, then this shader's usedProperties.
    void CollectUsedProperties();
    // XXH32 of the floats the used properties resolve to; 0 without any.
    int32_t ComputeStateKey(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const;
    void AddStateCacheEntries(int32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);

    std::vector<SubShader*> subShaders;
    std::vector<SubShader*> removedSubShaders;
    int32_t pathSubShader[kRenderPathCount];
    int32_t activeSubShader = 0;
    int32_t renderQueue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool hasLitPath = false;
    dynamic_array<int32_t> usedProperties{kMemShader};
    ShaderPropertySheet* stateSheet = nullptr;
    core::string name;
    core::string customEditorName;
    core::string fallbackName;
    std::vector<std::pair<core::string, core::string>> dependencies;
};

// "Geometry", "Transparent+1", "AlphaTest-50" (any letter case): false when the text starts with
// no queue name or a sign has no digits. An offset beyond the int range is clamped.
bool ParseRenderQueue(const char* text, int32_t& out);

// The LOD limit of every shader whose own maximum is -1 (INT_MAX at start).
int32_t GetGlobalMaximumLOD();
void SetGlobalMaximumLODValue(int32_t value);
// The render pipeline sub-shaders must name in "RenderPipeline" to be used (empty: none may).
const core::string& GetCurrentRenderPipelineName();
} // namespace Pallastre
