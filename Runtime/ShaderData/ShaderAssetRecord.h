#pragma once
// The stored form of a shader asset: name, parsed form, the compiled programs of every shader
// compiler platform packed as LZ4 blocks behind a four-array index, and the shaders it depends
// on. Reading expands only the entry of the platform the running renderer needs into
// `programBlob`; writing stores empty index arrays and an empty blob (the programs are never
// written back) and marks the record baked. The runtime Shader object builds on this record.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/ShaderData/SerializedShader.h"

#include <cstdint>
#include <vector>

// A reference to another shader: an instance ID in memory, (file ID, path ID) when stored.
struct ShaderReference
{
    using IsPPtrTag = void;
    int32_t instanceID = 0;

    static const char* GetTypeString() { return "PPtr<Shader>"; }
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
};

struct ShaderAssetRecord
{
    core::string m_Name;
    SerializedShader m_ParsedForm;
    dynamic_array<uint8_t> programBlob = dynamic_array<uint8_t>(kMemDynamicArray);
    std::vector<ShaderReference> m_Dependencies;
    bool m_ShaderIsBaked = false;

    static const char* GetTypeString() { return "Shader"; }
    template <class TF> void Transfer(TF& transfer);

    // The name used in messages: the parsed form's when set, else the record's.
    const char* GetDisplayName() const;
};

// Every field of the stored record after the name ("m_Name", which the Shader object keeps as its
// object name): the parsed form, the index and compressed blob (temporaries: reading expands the
// renderer's entry into `programBlob`, writing stores them empty), the dependencies and the baked
// flag (written as 1). `recordName` names the shader in messages when the parsed form has no name.
template <class TF>
void TransferShaderAssetBody(TF& transfer, SerializedShader& parsedForm, dynamic_array<uint8_t>& programBlob,
                             std::vector<ShaderReference>& dependencies, bool& shaderIsBaked, const char* recordName);

// The renderer number of the device whose programs are loaded (4: no real device, which takes
// entry 0 silently). The device sets it when it is created.
int GetShaderBlobRenderer();
void SetShaderBlobRenderer(int renderer);

// The shader compiler platform a renderer needs, 20 for none.
uint32_t GetShaderCompilerPlatformForRenderer(int renderer);
// The index entry to load: the first entry of the renderer's platform, else 0 (logged).
uint32_t SelectShaderBlobPlatform(const uint32_t* platforms, size_t count, int renderer);

// Expands one index entry into `programBlob`. Every length and range is checked first (equal
// index arrays, offset + compressed length inside the blob, decompressed length at most
// 255 x compressed + 64 and 64 MiB); anything wrong, or a failed decode, leaves an empty blob and
// an error naming the shader.
bool DecompressShaderBlobEntry(const uint8_t* compressedBlob, size_t compressedSize, uint32_t offset,
                               uint32_t compressedLength, uint32_t decompressedLength,
                               dynamic_array<uint8_t>& programBlob, const char* shaderName);

constexpr uint32_t kMaxShaderProgramBlobBytes = 64u * 1024 * 1024;
