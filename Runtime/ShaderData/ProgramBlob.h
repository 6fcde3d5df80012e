#pragma once
// The decompressed program blob of a shader: u32 entry count, (offset, length) pairs, then the
// entries; each entry is one compiled program variant (magic 0x0C044F32, program type, keywords,
// code, channels, parameter layout). All of it comes from files: every read is bounded.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SerializedSubProgram;
class ShaderErrors;

constexpr uint32_t kProgramBlobEntryMagic = 0x0C044F32u;

// The program type of an entry, 0 when shorter than 8 bytes or without the magic.
int32_t ReadProgramBlobType(const uint8_t* begin, const uint8_t* end);
// Fills `out` (code, keyword set, channels, named parameters) from one entry; false when any part
// is missing or runs past the end. Channels whose source is not a vertex channel 0..7 are
// dropped with an error, and recorded in `errors` when given.
bool ReadProgramBlobEntry(const uint8_t* begin, const uint8_t* end, SerializedSubProgram& out,
                          ShaderErrors* errors = nullptr);

// The bytes of entry `index` of a decompressed blob, after checking the entry table and the
// entry's range against the blob. False (with an error naming the shader) otherwise.
bool GetProgramBlobEntry(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t** begin,
                         const uint8_t** end, const char* shaderName);
// The number of entries the blob's table claims, after checking that the table fits; 0 otherwise.
uint32_t GetProgramBlobEntryCount(const uint8_t* blob, size_t blobSize);

// Loads the program code, keywords, channels and parameters of `subProgram` from its blob entry
// (m_BlobIndex). Logs "Failed to load GpuProgram from binary shader data in '<name>'." on failure.
bool LoadSubProgramFromBlob(const uint8_t* blob, size_t blobSize, SerializedSubProgram& subProgram,
                            const char* shaderName, ShaderErrors* errors = nullptr);

// Writing entries and blobs (tools and tests).
struct ProgramBlobParameter
{
    const char* name;
    int32_t type;
    int32_t rowCount;
    int32_t columnCount;
    int32_t isMatrix;
    int32_t arraySize;
    int32_t index;
};

struct ProgramBlobConstantBuffer
{
    const char* name;
    int32_t size;
    std::vector<ProgramBlobParameter> parameters;
};

struct ProgramBlobBinding
{
    const char* name;
    int32_t kind; // 0 texture, 1 constant buffer, 2 buffer, 3 random-write
    int32_t index;
    int32_t extra;
};

struct ProgramBlobEntryDesc
{
    int32_t programType = 0;
    std::vector<const char*> keywords;
    const void* code = nullptr;
    uint32_t codeLength = 0;
    int32_t sourceMap = 0;
    std::vector<std::pair<int32_t, int32_t>> channels; // source, target
    // The first record holds the parameters outside any constant buffer.
    std::vector<ProgramBlobConstantBuffer> constantBuffers;
    std::vector<ProgramBlobBinding> bindings;
};

void WriteProgramBlobEntry(const ProgramBlobEntryDesc& desc, std::vector<uint8_t>& out);
// The decompressed blob holding the given entries in order.
void WriteProgramBlob(const std::vector<std::vector<uint8_t>>& entries, std::vector<uint8_t>& out);
