#pragma once
// GPU programs, their reflected parameters and the prepared-values buffer that back ends upload:
// per group (default, then each constant buffer) a header word (count << 16 | index) and the
// values, ended by 0xFFFF; then the texture count and 12-byte bindings; then buffer pairs; -1.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GpuProgram
{
  public:
    GpuProgram();
    virtual ~GpuProgram() {}
    virtual bool IsSupported() const { return !m_Failed; }

    int32_t m_ImplementationKind = -1;
    bool m_Failed = false;
    bool m_Second = false;
    int32_t m_Value = 1;
    uint64_t m_BindingWords[4];
};

enum
{
    kGpuProgramPerDrawMatrixCount = 6,
    kGpuProgramMaxArraySize = 1023,
    kPreparedGroupEnd = 0xFFFF,
};

struct GpuValueParameter
{
    int32_t nameID;
    int32_t index;
    int32_t arraySize; // 0 for a plain value
    int32_t dataType;
    uint8_t rowCount;
    uint8_t colCount;
    uint8_t flags; // bit 0 matrix
};

struct GpuPerDrawMatrixSlot
{
    int32_t location = -1;
    uint16_t rowCount = 0;
    uint16_t colCount = 0;
    int32_t cbBinding = -1;
    uint8_t flag = 0;
};

struct GpuTextureParameter
{
    int32_t nameID, index, samplerIndex, dimension;
};

struct GpuBufferParameter
{
    int32_t nameID, index, value0, value1;
};

struct GpuConstantBufferBinding
{
    int32_t nameID, index, value;
};

struct GpuValueGroup
{
    dynamic_array<GpuValueParameter> values{kMemGfxDevice};
    int32_t scalarCount = 0, vectorCount = 0, matrixCount = 0;
    int32_t mode = 0;    // a constant buffer with a non-zero mode contributes no values
    int32_t nameID = -1; // the constant buffer's property name (-1 for the default group)
    int32_t size = 0;    // a constant buffer's size in bytes
    int32_t binding = -1;
};

// A random-write (image) parameter: the image unit, bit 30 set for buffer images.
struct GpuUAVParameter
{
    int32_t nameID, index;
};

class GpuProgramParameters
{
  public:
    GpuValueGroup defaultGroup;
    dynamic_array<GpuValueGroup> constantBuffers{kMemGfxDevice};
    GpuPerDrawMatrixSlot perDraw[kGpuProgramPerDrawMatrixCount];
    dynamic_array<GpuTextureParameter> textures{kMemGfxDevice};
    dynamic_array<GpuConstantBufferBinding> cbBindings{kMemGfxDevice};
    dynamic_array<GpuBufferParameter> buffers{kMemGfxDevice};
    dynamic_array<GpuUAVParameter> uavs{kMemGfxDevice};
    dynamic_array<int32_t> atomicCounterBindings{kMemGfxDevice};
    size_t preparedSize = 0;
    // Set when FinalizeParameters refused the description (array too large, size overflow).
    bool invalid = false;
};

typedef dynamic_array<int32_t> UsedPropertyNames;

// Each returns false (and adds nothing) for an array size above 1023 or a bad constant buffer.
bool AddVectorParam(GpuProgramParameters& p, const char* name, int index, int arraySize, int dataType, int colCount,
                    int cbIndex, UsedPropertyNames* used);
bool AddMatrixParam(GpuProgramParameters& p, const char* name, int index, int arraySize, int dataType, int rowCount,
                    int colCount, int cbIndex, int flags, UsedPropertyNames* used);
void AddTextureParam(GpuProgramParameters& p, const char* name, int index, int samplerIndex, int dimension,
                     UsedPropertyNames* used);
void AddConstantBufferBinding(GpuProgramParameters& p, const char* name, int index, int value, UsedPropertyNames* used);
void AddBufferParam(GpuProgramParameters& p, const char* name, int index, UsedPropertyNames* used, int value0,
                    int value1);
void AddUAVParam(GpuProgramParameters& p, const char* name, int index, UsedPropertyNames* used);
// Sorts the groups, counts scalars/vectors/matrices and computes the prepared size; false (and
// the description marked invalid) when the size overflows.
bool FinalizeParameters(GpuProgramParameters& p);

struct BuiltinShaderParamValues;
// Writes the prepared values for the parameters: the sheet's, else the global sheet's, else the
// built-ins; missing values are zero. Answers false, writing nothing, for an invalid description.
bool PrepareValues(const GpuProgramParameters& p, const ShaderPropertySheet* sheet,
                   const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& out,
                   const ShaderPropertySheet* globalSheet = nullptr);
// The same format with only what the sheet holds: parameters it lacks are left out (no header),
// arrays carry min(held, declared) elements, constant buffers of mode 2 are excluded, textures only
// of a matching dimension (or to a parameter of any dimension, 1). What a back end's
// ApplyShaderProperties uploads for the current programs.
bool PrepareGivenValues(const GpuProgramParameters& p, const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out);

// Whether the current device runs programs of a type: 0 supported (every type while no real
// device, renderer 4, stands behind the engine), 1 not on this device, 2 a type this engine does
// not know (program creation would report it; loaders report and skip instead).
enum GpuProgramTypeSupport
{
    kGpuProgramTypeSupported = 0,
    kGpuProgramTypeUnsupported = 1,
    kGpuProgramTypeUnknown = 2,
};
int GetGpuProgramTypeSupport(int programType);

// What program creation hands back: the parameter lists (the caller owns them; null when the
// program made none), the vertex channels the program reads (-1 all), the property names it
// uses, and the shader's name for messages (may be null).
struct GpuProgramOutput
{
    GpuProgramParameters* parameters = nullptr;
    uint32_t channelMask = 0;
    UsedPropertyNames* usedNames = nullptr;
    const char* shaderName = nullptr;
    // The source's length in bytes (a Metal blob holds NULs; 0 when the caller knows none).
    size_t sourceSize = 0;
    // The sub-program's vertex channel bindings: the attribute each of the eight channels feeds
    // (-1 none), which a Metal vertex function reads by number; null when the caller has none.
    const int32_t* channelMap = nullptr;
    // The parameter lists the sub-program already has (from its data), for back ends that check
    // them when the program is made; null when the caller has none.
    const GpuProgramParameters* givenParameters = nullptr;
};

// The OpenGL ES back end installs the maker of its GLSL programs (types 2 to 8).
typedef GpuProgram* (*GlslGpuProgramFactory)(const char* source, GpuProgramOutput* output);
void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory);
GlslGpuProgramFactory GetGlslGpuProgramFactory();
// The Metal back end installs the maker of its programs (types 23 and 24) from the blob.
typedef GpuProgram* (*MetalGpuProgramFactory)(int programType, const uint8_t* blob, size_t length,
                                              GpuProgramOutput* output);
void SetMetalGpuProgramFactory(MetalGpuProgramFactory factory);
MetalGpuProgramFactory GetMetalGpuProgramFactory();

// Sub-programs belong to the runtime shader above the device; it installs their deleter, which
// DestroySubProgram calls.
typedef void (*SubProgramDeleter)(Pallastre::SubProgram* subProgram);
void SetSubProgramDeleter(SubProgramDeleter deleter);
void DeleteSubProgram(Pallastre::SubProgram* subProgram);
