/*
 * Builds command streams by hand, appending straight to the buffer's own bytes, so the order of
 * calls is the order of execution. The typed helpers lay out their parameters as 32-bit words or
 * as a zero-filled byte record, and both ways end in Record, which does the aligning. Nothing is
 * validated, which lets tests write bad commands. Render node counts and property blocks are not
 * touched; the caller sets them on the buffer.
 */
#pragma once
// Writes command records into a buffer's stream in the executor's layout (the system has no
// recorder): the code at a 4-byte aligned offset, the parameter record after it (aligned to 8 for
// the codes that hold pointers), each record given as its words.
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// One 32-bit word of a record: an integer or a float.
struct CommandWord
{
    uint32_t bits;
    CommandWord(int32_t value) : bits(static_cast<uint32_t>(value)) {}
    CommandWord(uint32_t value) : bits(value) {}
    // Keeps the float's bit pattern: 1.0f becomes 0x3F800000, where a conversion would store 1.
    CommandWord(float value) { std::memcpy(&bits, &value, 4); }
};

class CommandStreamWriter
{
  public:
    // Keeps a reference to the buffer's stream, so the buffer must outlive the writer.
    explicit CommandStreamWriter(RenderingCommandBuffer& buffer) : m_Stream(buffer.GetCommandStream()) {}

    // The record as given (its size as given too: shorter than the layout makes a damaged stream).
    void Record(int32_t code, const void* bytes, size_t size)
    {
        Pad(4);
        Append(&code, 4);
        // Offsets count from the start of the stream: a code at 8 ends at 12, and its record then
        // starts at 16. The comparison relies on the order of the codes.
        if (code == kRCCopyComputeBufferCount || code >= kRCInvokePluginCallback)
            Pad(8);
        Append(bytes, size);
    }
    void Words(int32_t code, std::initializer_list<CommandWord> words)
    {
        std::vector<uint32_t> bits;
        for (const CommandWord& w : words)
            bits.push_back(w.bits);
        Record(code, bits.data(), bits.size() * 4);
    }

    static int32_t Name(const char* name) { return FastPropertyName(name).index; }

    void SetGlobalFloat(const char* name, float value) { Words(kRCSetGlobalFloat, {Name(name), value}); }
    void SetGlobalVector(int32_t name, float x, float y, float z, float w)
    {
        Words(kRCSetGlobalVector, {name, x, y, z, w});
    }
    void GetTempRT(const char* name, int width, int height)
    {
        // width, height, samples, depth slices, ARGB32, 24-bit depth, 2D, shadow sampling 2, VR 0,
        // flags, bilinear, no stereo following.
        Words(kRCGetTempRT, {Name(name), width, height, 1, 1, 0, 2, 2, 2, 0, 0, 1, 0});
    }
    void SetRenderTarget(int32_t instanceID, int32_t type, int32_t nameID)
    {
        Words(kRCSetRenderTarget, {instanceID, type, nameID, 0, -1, 0});
    }
    void ClearRenderTarget(uint32_t flags, float r, float g, float b)
    {
        // The flags come first in the call but after the colour in the record; the colour's fourth
        // component is fixed at 1.
        Words(kRCClearRenderTarget, {r, g, b, 1.0f, flags, 1.0f, 0});
    }
    void SetGlobalTexture(const char* name, int32_t instanceID, int32_t type, int32_t nameID)
    {
        Words(kRCSetGlobalTexture, {Name(name), instanceID, type, nameID});
    }
    void SetGlobalDepthBias(float bias, float slope) { Words(kRCSetGlobalDepthBias, {bias, slope}); }
    void SetShaderKeyword(int index, bool enable) { Words(kRCSetShaderKeyword, {index, enable ? 1 : 0}); }
    void SetViewMatrix(const float view[16])
    {
        // Two 64-byte matrices and four trailing bytes. Only the second matrix and byte 129 are
        // filled, so the record carries a view matrix and no projection.
        uint8_t record[132] = {};
        std::memcpy(record + 64, view, 64);
        record[129] = 1;
        Record(kRCSetViewProjectionMatrices, record, sizeof(record));
    }
    void SetShadowSamplingMode(int32_t instanceID, int mode)
    {
        Words(kRCSetShadowSamplingMode, {instanceID, 0, -1, mode});
    }
    void DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int pass)
    {
        // The cast to 16 bits stops sign extension: sub-mesh -3 becomes 0xFFFD, where a plain
        // conversion would fill the upper half and overwrite the pass.
        const uint32_t packed = static_cast<uint16_t>(subMesh) | (static_cast<uint32_t>(pass & 0xFFFF) << 16);
        Words(kRCDrawRenderer, {renderer, material, packed});
    }
    void DrawMesh(const float matrix[16], int32_t mesh, int32_t material, int16_t subMesh, int16_t pass, int32_t block)
    {
        // Built as bytes because sub-mesh and pass are 16-bit fields sharing the word at offset
        // 72.
        uint8_t record[80] = {};
        std::memcpy(record, matrix, 64);
        std::memcpy(record + 64, &mesh, 4);
        std::memcpy(record + 68, &material, 4);
        std::memcpy(record + 72, &subMesh, 2);
        std::memcpy(record + 74, &pass, 2);
        std::memcpy(record + 76, &block, 4);
        Record(kRCDrawMesh, record, sizeof(record));
    }

    // With args left at 0 the groups are x, y, z; a buffer handle there makes the dispatch
    // indirect, starting at argsOffset.
    void DispatchCompute(int32_t shader, int kernel, int x, int y, int z, uint32_t args = 0, uint32_t argsOffset = 0)
    {
        Words(kRCDispatchCompute, {shader, kernel, x, y, z, args, argsOffset});
    }
    void CopyComputeBufferCount(const void* source, const void* destination, uint32_t offset)
    {
        // Copies the pointers themselves, so both buffers must live until the execution. The
        // offset at 16 leaves four zero bytes, rounding the record up to a multiple of 8.
        uint8_t record[24] = {};
        std::memcpy(record, &source, sizeof(source));
        std::memcpy(record + 8, &destination, sizeof(destination));
        std::memcpy(record + 16, &offset, 4);
        Record(kRCCopyComputeBufferCount, record, sizeof(record));
    }

    void PluginCallback(void (*callback)(int), int32_t eventID)
    {
        uint8_t record[16] = {};
        std::memcpy(record, &callback, sizeof(callback));
        std::memcpy(record + 8, &eventID, 4);
        Record(kRCInvokePluginCallback, record, sizeof(record));
    }

  private:
    // Adds zero bytes up to the next multiple, and none when the stream is already aligned.
    void Pad(size_t alignment)
    {
        while (m_Stream.size() % alignment != 0)
            m_Stream.push_back(0);
    }
    // The bytes must not lie in the stream itself, since growing it can move its storage.
    void Append(const void* bytes, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            m_Stream.push_back(p[i]);
    }
    dynamic_array<uint8_t, 64>& m_Stream;
};
