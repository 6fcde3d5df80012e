#pragma once
// The OpenGL ES back end's GPU program: one linked GL program built from the combined GLSL text of
// a shader sub-program ("#ifdef VERTEX" / "#ifdef FRAGMENT" / ... sections around common text), its
// reflection into the engine's parameter lists and the upload of prepared values (the format of
// GpuProgram.h). Everything runs on the thread that owns the GL context.
#include "Runtime/GfxDevice/GlslHelpers.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GLWrapperGLES;
class GfxDevice;
class UniformBufferSetGLES;

// The vertex attribute names the programs bind, in binding order, with their vertex channels.
constexpr int kGlslVertexAttributeCount = 18;
const char* GetGlslVertexAttributeName(int row);
int GetGlslVertexAttributeChannel(int row);

// Where uploads go: the GL wrapper (required), the device's constant-buffer store (members of a
// buffer missing from it are skipped) and the device that binds the texture section (skipped when
// null).
struct GlslUploadTargetsGLES
{
    GLWrapperGLES* gl = nullptr;
    UniformBufferSetGLES* constantBuffers = nullptr;
    GfxDevice* textureDevice = nullptr;
};

constexpr int kGlslStageCount = 6; // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain

// The GL objects built from one set of stage texts and what was read from them. Programs built from
// the same stage texts on one context hold the same record; the last holder deletes the objects. The
// value cache mirrors the GL program's uniforms, so it goes with them.
struct GlslLinkedProgramGLES
{
    uint32_t shaders[kGlslStageCount] = {};
    uint8_t hasStage[kGlslStageCount] = {};
    uint32_t program = 0;
    int geometryInputTopology = 0;
    int patchVertexCount = 0;
    uint32_t clipDistanceMask = 0;
    uint32_t channelMask = 0;
    int8_t channelLocations[kShaderChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    UniformShadow valueCache;
    dynamic_array<uint32_t> groupFirstParam{kMemGfxDevice}; // per group: its first entry of the cache
    // Handed to every later holder: the reflected lists and the property names they noted.
    GpuProgramParameters reflected;
    dynamic_array<int32_t> usedNames{kMemGfxDevice};
    std::string key;
    uint64_t wrapperSerial = 0; // of the wrapper that made the objects (GLWrapperGLES::GetSerial)
    int holders = 1;
    bool listed = false; // in the shared set (only programs built without a failure or a report)
};

class GlslGpuProgramGLES : public GpuProgram
{
  public:
    enum
    {
        kImplementationGlsl = 6,
        kStageCount = kGlslStageCount,
    };

    // Never fails loudly: a program that cannot be built is left unsupported, with console lines
    // naming the shader (a failed one is built again on every request, so each reports). An empty
    // source gives a supported program without GL objects. On success the parameter lists (owned
    // by the caller, kMemGfxDevice) and the channel mask go to output. The GL objects of an earlier
    // program with the same stage texts on this context are taken instead of building them again.
    GlslGpuProgramGLES(GLWrapperGLES& gl, const char* source, GpuProgramOutput* output);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    uint32_t GetGLProgram() const { return m_Linked->program; }
    // The serial of the wrapper whose context holds the GL objects.
    uint64_t GetWrapperSerial() const { return m_Linked->wrapperSerial; }
    bool HasStage(int stage) const { return stage >= 0 && stage < kStageCount && m_Linked->hasStage[stage] != 0; }
    bool UsesPatches() const { return m_Linked->hasStage[4] != 0 || m_Linked->hasStage[5] != 0; }
    int GetPatchVertexCount() const { return m_Linked->patchVertexCount; }
    uint32_t GetClipDistanceMask() const { return m_Linked->clipDistanceMask; }
    // The vertex channels the program declares (bit c for shader channel c; all bits when it
    // declares more attributes than the context has) and, per channel, the attribute location it
    // bound before linking (-1 none). The draw path binds streams to exactly these locations.
    uint32_t GetChannelMask() const { return m_Linked->channelMask; }
    const int8_t* GetChannelLocations() const { return m_Linked->channelLocations; }
    int GetGeometryInputTopology() const { return m_Linked->geometryInputTopology; }
    // How many programs hold this one's GL objects (itself included).
    int GetGLProgramHolderCount() const { return m_Linked->holders; }

    // Makes the program current through the state cache (patch count and clip distances with it).
    void Bind(GLWrapperGLES& gl) const;
    // Binds the program and uploads prepared values made (PrepareValues) for the parameter lists
    // this program handed out: plain uniforms through a value cache that skips unchanged values,
    // constant-buffer members into the store (bind points reset, then set for this program's
    // buffers), the texture section to textureDevice->SetTextures(fragment stage). Answers the
    // position behind the prepared values, or null when they do not match the lists (logged).
    const uint8_t* ApplyParameters(const GlslUploadTargetsGLES& targets, const GpuProgramParameters& params,
                                   const uint8_t* values);

    struct StageTexts;

  private:
    // Each answers false when it reported something on the console as well (build failure aside).
    bool BuildStages(GLWrapperGLES& gl, const StageTexts& texts, uint32_t& channelMask, bool& quiet);
    bool BindAttributes(GLWrapperGLES& gl, const core::string& vertexText, uint32_t& channelMask);
    bool FillParameters(GLWrapperGLES& gl, GpuProgramParameters& params, UsedPropertyNames* used);
    // What a build does beside making the GL objects, for a program that took them from another.
    void HandOutShared(GLWrapperGLES& gl, GpuProgramOutput* output);
    const uint8_t* ApplySection(const GlslUploadTargetsGLES& targets, const GpuValueGroup& group,
                                size_t firstCacheParam, int storeIndex, const uint8_t* position);

    GlslLinkedProgramGLES* m_Linked = nullptr; // never null
};

// Reflects a linked program into parameter lists (blocks, atomic counters, uniforms, samplers,
// images, storage blocks), then finalizes them. The program must be current: samplers are given
// their texture units here. Also for compute programs. Answers false when it reported something
// (a parameter refused, an unusable binding).
bool ReflectProgramUniformsGLES(GLWrapperGLES& gl, uint32_t program, GpuProgramParameters& params,
                                UsedPropertyNames* used);

// The store index of the constant buffer a per-draw matrix slot lives in (registering the buffer
// when the store lacks it), or -1 when the slot is a plain uniform or unused.
int FindPerDrawMatrixBufferGLES(UniformBufferSetGLES& constantBuffers, const GpuProgramParameters& params,
                                const GpuPerDrawMatrixSlot& slot);

// Uploads one of the six per-draw matrices (column-major 4x4) into the current program as its
// slot describes: into the store's buffer storeIndex at the slot's offset when storeIndex >= 0,
// else to the slot's uniform location. A slot without a location does nothing.
void UploadPerDrawMatrixGLES(GLWrapperGLES& gl, UniformBufferSetGLES* constantBuffers, int storeIndex,
                             const GpuPerDrawMatrixSlot& slot, const float matrix[16]);

// Reads the texture section of prepared values at position, hands it to device.SetTextures(stage)
// when it is not empty, and answers the position behind it.
const uint8_t* ApplyPreparedTexturesGLES(const uint8_t* position, GfxDevice* device, int stage);

// How many records the shared set lists, over every wrapper.
size_t GetSharedGlslProgramCountGLES();

// The maker installed with SetGlslGpuProgramFactory: builds on the current wrapper (null without one).
GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramOutput* output);
