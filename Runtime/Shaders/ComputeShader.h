#pragma once
// Compute shaders and compute buffers above the device. A compute shader holds, per graphics
// platform, its kernels and the constant buffers they share; loading the platform variant of the
// current device makes one runtime record per kernel (its device program and the resources bound
// to it) and one block of constant-buffer values. Setting parameters, textures and buffers and
// dispatching reach the GPU only through the device interface. Main thread (the command-buffer
// executor calls these while it runs).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <vector>

enum
{
    kComputeShaderMaxSlots = 16,       // constant buffers, textures and buffers per kernel
    kComputeShaderMaxRandomWrites = 8, // random-write resources per kernel
    kComputeShaderCurrentDevice = 23,  // the renderer kind that means the current device's
};

// A value: its property name, type (0 float, 1 int, 5 unsigned int), byte offset within its
// buffer, array size (0 for a plain value), rows and columns (a vector is one row).
struct ComputeShaderValueParam
{
    int32_t nameID = -1;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 1;
    int32_t columnCount = 1;

    static const char* GetTypeString() { return "ComputeShaderValueParam"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct ComputeShaderConstantBuffer
{
    int32_t nameID = -1;
    int32_t size = 0;
    std::vector<ComputeShaderValueParam> params;

    static const char* GetTypeString() { return "ComputeShaderConstantBuffer"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// A resource a kernel binds: its property name and slot (the device's binding, unit or image
// unit); for a constant buffer the name is the buffer's.
struct ComputeShaderResource
{
    int32_t nameID = -1;
    int32_t slot = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// A kernel as the platform's compiler described it. Loose values are uniforms outside every
// constant buffer: their offset is the device's parameter (the uniform's location).
struct ComputeShaderKernelDesc
{
    core::string name;
    dynamic_array<uint8_t> code{kMemShader}; // the program source the device compiles
    std::vector<ComputeShaderResource> constantBuffers, textures, buffers, randomWrites;
    std::vector<ComputeShaderValueParam> looseParams;

    static const char* GetTypeString() { return "ComputeShaderKernelDesc"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct ComputeShaderVariant
{
    int32_t rendererKind = 0;
    int32_t rendererLevel = 0; // the GLES level for OpenGL renderers, else 0
    std::vector<ComputeShaderKernelDesc> kernels;
    std::vector<ComputeShaderConstantBuffer> constantBuffers;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// The stored form is the platform variants; loading builds the kernels of the current device's
// (when a device exists), so that a shader unusable here is reported once, as it loads.
class ComputeShader : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Persistent class ID of the stored record.
    static constexpr int32_t kClassID = 311;

    explicit ComputeShader(MemLabel label);
    // A shader made in code (not through the class factory), named.
    explicit ComputeShader(const char* name);
    ~ComputeShader() override;
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    static const char* GetTypeString() { return "ComputeShader"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    void OnAfterLoad(uint32_t mode) override;

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }

    // The variant of a renderer kind and level (kind 23: the current device's, whose OpenGL level
    // may fall back to the highest lower level of the same family); an empty one is appended
    // when none matches.
    ComputeShaderVariant& GetVariantForPlatform(int rendererKind, int level);
    // Builds the kernels of the current device's variant: programs from the device, the constant
    // buffers and their value block. A kernel whose slots lie outside their ranges, or whose
    // program the device refuses, stays without a program ("variant unsupported"); values past
    // their buffer are refused. Each refusal is one error naming the shader. Answers whether the
    // shader has kernels to run.
    bool CreateKernels();
    void DestroyKernels();
    int GetKernelCount() const { return static_cast<int>(m_Kernels.size()); }
    int FindKernel(const char* name) const;

    int SetValueParam(int32_t nameID, size_t byteCount, const void* data);
    int SetTextureParam(int kernel, int32_t nameID, int32_t textureID, int32_t extra);
    int SetBufferParam(int kernel, int32_t nameID, ComputeBufferID buffer);
    int PrepareDispatch(int kernel);
    // 0 when the kernel cannot run or the device dropped the dispatch (the device logs why; through
    // the threaded device the call waits for that answer).
    int Dispatch(int kernel, int x, int y, int z);
    int DispatchIndirect(int kernel, ComputeBufferID arguments, uint32_t offset);

    uint32_t GetDirtyConstantBuffers() const { return m_DirtyConstantBuffers; }
    const uint8_t* GetConstantBufferData() const { return m_ConstantBufferData.data(); }

  private:
    struct RandomWrite
    {
        int32_t nameID = -1;
        int32_t slot = 0;
        bool texture = false;
        ComputeBufferID buffer = 0;
        int32_t textureID = 0;
        int32_t extra = 0;
    };
    struct Kernel
    {
        ComputeProgramHandle* program = nullptr;
        int32_t constantBufferSlots[kComputeShaderMaxSlots];
        std::vector<ComputeShaderResource> textures, buffers;
        int32_t textureIDs[kComputeShaderMaxSlots] = {};
        int32_t textureExtras[kComputeShaderMaxSlots] = {};
        ComputeBufferID bufferIDs[kComputeShaderMaxSlots] = {};
        std::vector<RandomWrite> randomWrites;
        std::vector<ComputeShaderValueParam> looseParams;
    };
    bool ValidateKernel(const ComputeShaderKernelDesc& desc) const;
    bool ValidateConstantBuffers(ComputeShaderVariant& variant);
    ComputeShaderVariant* CurrentVariant();
    // Cleans the dirty bits of the constant buffers the kernel uses.
    void Finish(int kernel);

    std::vector<ComputeShaderVariant> m_Variants;
    std::vector<Kernel> m_Kernels;
    int m_VariantIndex = -1;
    dynamic_array<uint8_t> m_ConstantBufferData{kMemShader};
    uint32_t m_DirtyConstantBuffers = 0;
    int m_ConstantBufferCount = 0;
    uint32_t m_ConstantBufferOffsets[kComputeShaderMaxSlots] = {};
    uint32_t m_ConstantBufferSizes[kComputeShaderMaxSlots] = {};
    ComputeBufferID m_ConstantBufferIDs[kComputeShaderMaxSlots] = {};
};

void RegisterComputeShaderClass();

// A GPU buffer of count elements of stride bytes. Flags: bit 1 append, bit 2 counter, bit 8
// indirect arguments. Made and destroyed on the current device.
class ComputeBuffer
{
  public:
    enum
    {
        kAppend = 1u << 1,
        kCounter = 1u << 2,
        kIndirectArguments = 1u << 8,
    };
    ComputeBuffer(size_t count, size_t stride, uint32_t flags);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    ComputeBufferID GetBufferHandle() const { return m_Buffer; }
    size_t GetCount() const { return m_Count; }
    size_t GetStride() const { return m_Stride; }
    uint32_t GetFlags() const { return m_Flags; }
    // At most the buffer's size moves.
    void SetData(const void* data, size_t size);
    void GetData(void* destination, size_t size);
    void SetCounterValue(uint32_t value);
    // The source's counter into the destination at the offset, when the source counts (append or
    // counter) and both have device buffers; otherwise nothing.
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset);

  private:
    ComputeBufferID m_Buffer = 0;
    size_t m_Count;
    size_t m_Stride;
    uint32_t m_Flags;
};
