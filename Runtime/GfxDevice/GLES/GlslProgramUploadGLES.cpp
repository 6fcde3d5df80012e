// Uploading prepared values into a GLSL program: plain uniforms through the program's value cache,
// constant-buffer members into the device's store, textures through the device.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Only values up to this many components are compared with the cache; longer ones always upload.
constexpr size_t kUploadCachedComponents = 64;
constexpr size_t kUploadStackWords = 500; // about 2000 bytes of conversion space on the stack
// Store index of a section whose constant buffer the store does not hold (-1: plain uniforms).
constexpr int kUploadNoBuffer = -2;

// Compared with a parameter's dataType. Only float and unsigned are tested for, so int, bool and
// other codes take the signed integer path in ConvertUploadValue and UploadWords.
enum
{
    kUploadFloat = 0,
    kUploadInt = 1,
    kUploadBool = 2,
    kUploadUnsigned = 5,
};

// Scratch words for conversions: on the stack for the common sizes, else temporary memory.
class UploadScratch
{
  public:
    // 500 words hold 125 vec4 values or 41 matrices at 12 words each; one more of either goes to
    // temporary memory. The words start uninitialised, so a caller must write whatever is read
    // later.
    explicit UploadScratch(size_t words)
        : m_Words(words <= kUploadStackWords
                      ? m_Stack
                      : static_cast<uint32_t*>(TARVO_MALLOC(kMemTempAlloc, words * sizeof(uint32_t))))
    {
    }
    ~UploadScratch()
    {
        if (m_Words != m_Stack)
            TARVO_FREE(kMemTempAlloc, m_Words);
    }
    // A copy would hold a pointer into the other object's stack array, or free the same block
    // twice.
    UploadScratch(const UploadScratch&) = delete;
    UploadScratch& operator=(const UploadScratch&) = delete;
    uint32_t* Words() { return m_Words; }
    float* Floats() { return reinterpret_cast<float*>(m_Words); }

  private:
    uint32_t m_Stack[kUploadStackWords];
    uint32_t* m_Words;
};

// Values arrive as floats; integers take them truncated toward zero. Out-of-range values and NaN
// (from materials or scripts) are clamped rather than converted with undefined behaviour.
uint32_t ConvertUploadValue(float value, int dataType)
{
    if (dataType == kUploadFloat)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
    if (std::isnan(value))
        return 0;
    if (dataType == kUploadUnsigned)
    {
        // Negative values become 0, and 2^32 is the first float too large to convert: 7.9 gives 7
        // and 5e9 gives 0xFFFFFFFF.
        if (value <= 0.0f)
            return 0;
        return value >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    }
    int32_t converted;
    // INT32_MAX has no exact float, so the upper test uses 2^31 itself; -2^31 is exact and
    // converts normally, hence the strict comparison below. For example -3.9 gives -3 and 3e9
    // gives INT32_MAX.
    if (value >= 2147483648.0f)
        converted = INT32_MAX;
    else if (value < -2147483648.0f)
        converted = INT32_MIN;
    else
        converted = static_cast<int32_t>(value);
    uint32_t bits;
    std::memcpy(&bits, &converted, 4);
    return bits;
}

float ReadUploadFloat(const uint8_t* data, size_t index)
{
    float value;
    std::memcpy(&value, data + index * 4, 4);
    return value;
}

// True when the words equal the cached copy (nothing to upload); otherwise stores them.
bool UpdateUploadCache(uint32_t* cache, const uint32_t* words, size_t count)
{
    if (cache == nullptr)
        return false;
    // Bits are compared, not numbers: 0.0 and -0.0 differ and upload again, while a NaN with
    // unchanged bits counts as equal.
    if (std::memcmp(cache, words, count * 4) == 0)
        return true;
    std::memcpy(cache, words, count * 4);
    return false;
}

// The words already have the parameter's type; the three pointers only give the matching glUniform
// call its view of them. count is in array elements, so three vec2 values pass 3 and read six
// words. The calls act on the current program, which must be bound first.
void UploadWords(GLWrapperGLES& gl, GLint location, int dataType, int width, GLsizei count, const uint32_t* words)
{
    const GLfloat* f = reinterpret_cast<const GLfloat*>(words);
    const GLint* i = reinterpret_cast<const GLint*>(words);
    const GLuint* u = words;
    switch (width)
    {
    case 1:
        if (dataType == kUploadFloat)
            gl.gl.glUniform1fv(location, count, f);
        else if (dataType == kUploadUnsigned)
            gl.gl.glUniform1uiv(location, count, u);
        else
            gl.gl.glUniform1iv(location, count, i);
        break;
    case 2:
        if (dataType == kUploadFloat)
            gl.gl.glUniform2fv(location, count, f);
        else if (dataType == kUploadUnsigned)
            gl.gl.glUniform2uiv(location, count, u);
        else
            gl.gl.glUniform2iv(location, count, i);
        break;
    case 3:
        if (dataType == kUploadFloat)
            gl.gl.glUniform3fv(location, count, f);
        else if (dataType == kUploadUnsigned)
            gl.gl.glUniform3uiv(location, count, u);
        else
            gl.gl.glUniform3iv(location, count, i);
        break;
    default:
        if (dataType == kUploadFloat)
            gl.gl.glUniform4fv(location, count, f);
        else if (dataType == kUploadUnsigned)
            gl.gl.glUniform4uiv(location, count, u);
        else
            gl.gl.glUniform4iv(location, count, i);
        break;
    }
}

// The upper-left 3x3 of each column-major 4x4: nine floats per element, or three 4-float columns
// (the vec4 rows of the HLSLcc form and the 16-byte column stride of uniform blocks).
void CutMatrices3x3(const uint8_t* data, size_t count, bool vec4Columns, float* out)
{
    // For element 1, column 2 starts at source float 16 + 8 = 24 and goes to 9 + 6 = 15 when
    // packed, or to 12 + 8 = 20 with vec4 columns. The fourth float of a vec4 column is copied
    // from the source, not zeroed.
    const size_t stride = vec4Columns ? 12 : 9;
    for (size_t e = 0; e < count; ++e)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            for (size_t r = 0; r < (vec4Columns ? 4u : 3u); ++r)
                out[e * stride + c * (vec4Columns ? 4 : 3) + r] = ReadUploadFloat(data, e * 16 + c * 4 + r);
        }
    }
}

// location is a byte offset when storeIndex is 0 or more, otherwise a uniform location. Flag 2
// marks uniforms declared as vector arrays, which need glUniform*fv with one vector per column
// because OpenGL rejects the matrix call for them. The input is 64 bytes per matrix, whatever the
// shape.
void UploadMatrices(GLWrapperGLES& gl, UniformBufferSetGLES* store, int storeIndex, const GpuValueParameter& v,
                    GLint location, size_t count, const uint8_t* data)
{
    const bool vectorRows = (v.flags & 2) != 0;
    if (v.rowCount == 4 && v.colCount == 4)
    {
        if (storeIndex >= 0)
            store->Write(storeIndex, static_cast<size_t>(location), data, count * 64);
        else if (vectorRows)
            gl.gl.glUniform4fv(location, static_cast<GLsizei>(count * 4), reinterpret_cast<const GLfloat*>(data));
        else
            gl.gl.glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE,
                                     reinterpret_cast<const GLfloat*>(data));
        return;
    }
    if (v.rowCount == 3 && v.colCount == 3)
    {
        // Buffers take 16-byte columns regardless of the flags; flag 4 matters only for plain
        // uniforms that also have flag 2. The scratch is sized for the larger layout, 12 floats a
        // matrix.
        const bool vec4Columns = storeIndex >= 0 || (vectorRows && (v.flags & 4) != 0);
        UploadScratch scratch(count * 12);
        CutMatrices3x3(data, count, vec4Columns, scratch.Floats());
        if (storeIndex >= 0)
            store->Write(storeIndex, static_cast<size_t>(location), scratch.Words(), count * 48);
        else if (vec4Columns)
            gl.gl.glUniform4fv(location, static_cast<GLsizei>(count * 3), scratch.Floats());
        else if (vectorRows)
            gl.gl.glUniform3fv(location, static_cast<GLsizei>(count * 3), scratch.Floats());
        else
            gl.gl.glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, scratch.Floats());
    }
    // Other shapes are consumed and not uploaded.
}
} // namespace

void GlslGpuProgramGLES::Bind(GLWrapperGLES& gl) const
{
    if (m_Linked->program == 0)
        return;
    gl.UseProgram(m_Linked->program, UsesPatches());
    if (UsesPatches())
        gl.SetPatchVertices(m_Linked->patchVertexCount);
    gl.SetClipDistances(m_Linked->clipDistanceMask);
}

// Reads records up to the end marker and returns the position after it, or null on a bad index. A
// record is a 32-bit header, with the index in the low half and the element count in the high
// half, then the elements: 0x00030002 means three elements for parameter 2. storeIndex picks the
// destination: -1 for plain uniforms, kUploadNoBuffer to read and drop, 0 or more for a buffer in
// the store.
const uint8_t* GlslGpuProgramGLES::ApplySection(const GlslUploadTargetsGLES& targets, const GpuValueGroup& group,
                                                size_t firstCacheParam, int storeIndex, const uint8_t* position)
{
    GLWrapperGLES& gl = *targets.gl;
    UniformBufferSetGLES* store = targets.constantBuffers;
    for (;;)
    {
        uint32_t header;
        std::memcpy(&header, position, 4);
        position += 4;
        const uint32_t index = header & 0xFFFFu;
        if (index == kPreparedGroupEnd)
            return position;
        // The size of a record follows from its parameter, so one with an unknown index cannot be
        // skipped and nothing after it can be found.
        if (index >= group.values.size())
        {
            ErrorFormat("GLSL: prepared values name parameter %u of %u; upload stopped", index,
                        static_cast<unsigned>(group.values.size()));
            return nullptr;
        }
        const GpuValueParameter& v = group.values[index];
        const size_t streamCount = header >> 16;
        const bool matrix = (v.flags & 1) != 0;
        // In the stream a scalar takes 4 bytes, a vector 16 even with two or three components, and
        // a matrix 64.
        const size_t elementBytes = matrix ? 64 : (v.colCount <= 1 ? 4 : 16);
        const uint8_t* data = position;
        // Advances by the count in the stream and before any continue, so a dropped or shortened
        // value still leaves the next header in place.
        position += streamCount * elementBytes;

        // A member of a buffer the store does not hold has no place to go: its index is a byte offset,
        // never a uniform location.
        if (storeIndex == kUploadNoBuffer)
            continue;
        const bool inBuffer = storeIndex >= 0;
        const size_t declared = v.arraySize > 0 ? static_cast<size_t>(v.arraySize) : 1;
        // Surplus elements are dropped: three sent to a float4[2] upload two, though 48 bytes are
        // passed over. OpenGL rejects a count above 1 for a uniform that is not an array.
        const size_t count = std::min(streamCount, declared);
        if (count == 0 || (!inBuffer && v.index < 0))
            continue;
        if (matrix)
        {
            UploadMatrices(gl, inBuffer ? store : nullptr, inBuffer ? storeIndex : -1, v, v.index, count, data);
            continue;
        }

        const int width = v.colCount <= 1 ? 1 : std::min<int>(v.colCount, 4);
        const size_t components = count * static_cast<size_t>(width);
        if (inBuffer)
        {
            // A single value writes only its own components; array elements take 16 bytes each.
            const bool single = v.arraySize == 0;
            // A lone float3 writes 12 bytes and leaves a scalar packed behind it intact. A
            // float[3] writes 48: each element is read from 4 bytes and written to 16, with the
            // padding zeroed.
            const size_t bytes = single ? static_cast<size_t>(width) * 4 : count * 16;
            UploadScratch scratch(bytes / 4);
            std::memset(scratch.Words(), 0, bytes);
            for (size_t e = 0; e < (single ? 1 : count); ++e)
            {
                for (int c = 0; c < width; ++c)
                    scratch.Words()[e * 4 + static_cast<size_t>(c)] = ConvertUploadValue(
                        ReadUploadFloat(data, e * (width == 1 ? 1 : 4) + static_cast<size_t>(c)), v.dataType);
            }
            store->Write(storeIndex, static_cast<size_t>(v.index), scratch.Words(), bytes);
            continue;
        }

        UploadScratch scratch(components);
        // Source vectors lie four floats apart, but glUniform expects them packed: element 1 of a
        // float3 array is read from float 4 and written to word 3.
        const size_t stride = width == 1 ? 1 : 4;
        for (size_t e = 0; e < count; ++e)
        {
            for (int c = 0; c < width; ++c)
                scratch.Words()[e * static_cast<size_t>(width) + static_cast<size_t>(c)] =
                    ConvertUploadValue(ReadUploadFloat(data, e * stride + static_cast<size_t>(c)), v.dataType);
        }
        // Stays null, which forces an upload, for long values and for slots that would run past
        // the cache. Sixteen vec4 values make 64 components and are compared; seventeen are not.
        uint32_t* cache = nullptr;
        const size_t cacheParam = firstCacheParam + index;
        if (components <= kUploadCachedComponents && cacheParam < m_Linked->valueCache.offsets.size() &&
            m_Linked->valueCache.offsets[cacheParam] + components <= m_Linked->valueCache.values.size())
            cache = m_Linked->valueCache.values.data() + m_Linked->valueCache.offsets[cacheParam];
        // Converted words are compared, so an int parameter going from 1.2 to 1.7 uploads nothing.
        if (UpdateUploadCache(cache, scratch.Words(), components))
            continue;
        UploadWords(gl, v.index, v.dataType, width, static_cast<GLsizei>(count), scratch.Words());
    }
}

// The stream has a fixed order: plain uniforms, one section per constant buffer in the order of
// params, textures, then compute buffers. Returns the position after all of it, or null when a
// section stopped early, in which case the textures are not set either.
const uint8_t* GlslGpuProgramGLES::ApplyParameters(const GlslUploadTargetsGLES& targets,
                                                   const GpuProgramParameters& params, const uint8_t* values)
{
    if (m_Linked->program == 0 || targets.gl == nullptr || values == nullptr)
        return values;
    // glUniform calls act on the current program, so it is bound before the first section is read.
    Bind(*targets.gl);
    UniformBufferSetGLES* store = targets.constantBuffers;
    if (store != nullptr)
        store->ResetBindPoints();

    const uint8_t* position = ApplySection(targets, params.defaultGroup, 0, -1, values);
    for (size_t b = 0; position != nullptr && b < params.constantBuffers.size(); ++b)
    {
        const GpuValueGroup& group = params.constantBuffers[b];
        int storeIndex = kUploadNoBuffer;
        if (store != nullptr)
        {
            // Creation registers every buffer with the device; a store that has not seen this one
            // (another device, or none registered) gets it here rather than losing the values.
            int found = store->SetBindPoint(group.nameID, group.binding, group.size);
            if (found < 0 && store->SetData(group.nameID, group.size, nullptr) >= 0)
                found = store->SetBindPoint(group.nameID, group.binding, group.size);
            if (found >= 0)
                storeIndex = found;
        }
        const size_t first = b + 1 < m_Linked->groupFirstParam.size() ? m_Linked->groupFirstParam[b + 1]
                                                                      : m_Linked->valueCache.offsets.size();
        position = ApplySection(targets, group, first, storeIndex, position);
    }
    if (position == nullptr)
        return nullptr;
    position = ApplyPreparedTexturesGLES(position, targets.textureDevice, kShaderFragment);

    // Buffer section: (binding index, handle) pairs ended by -1. Binding compute buffers needs the
    // device's compute support; until then the section is only read past.
    for (;;)
    {
        int32_t word;
        std::memcpy(&word, position, 4);
        position += 4;
        if (word == -1)
            break;
        position += 4;
    }
    return position;
}

// The count is read and the position moved on even when there is no device, so the caller finds
// the buffer section that follows.
const uint8_t* ApplyPreparedTexturesGLES(const uint8_t* position, GfxDevice* device, int stage)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count > 0 && device != nullptr)
    {
        // The prepared values keep 4-byte alignment; the bindings are int32 triples.
        device->SetTextures(stage, static_cast<int>(count), reinterpret_cast<const GfxTextureBinding*>(position));
    }
    return position + static_cast<size_t>(count) * sizeof(GfxTextureBinding);
}

// Provides the storeIndex for UploadPerDrawMatrixGLES. cbBinding serves as an index into
// params.constantBuffers here, not as a binding point. A negative result means that no buffer
// takes the matrix.
int FindPerDrawMatrixBufferGLES(UniformBufferSetGLES& constantBuffers, const GpuProgramParameters& params,
                                const GpuPerDrawMatrixSlot& slot)
{
    if (slot.location < 0 || slot.cbBinding < 0 || static_cast<size_t>(slot.cbBinding) >= params.constantBuffers.size())
        return -1;
    const GpuValueGroup& group = params.constantBuffers[static_cast<size_t>(slot.cbBinding)];
    const int found = constantBuffers.Find(group.nameID, group.size);
    return found >= 0 ? found : constantBuffers.SetData(group.nameID, group.size, nullptr);
}

// Sends one matrix outside the prepared stream by describing it as a parameter for UploadMatrices.
// The value cache is not consulted, so each call uploads.
void UploadPerDrawMatrixGLES(GLWrapperGLES& gl, UniformBufferSetGLES* constantBuffers, int storeIndex,
                             const GpuPerDrawMatrixSlot& slot, const float matrix[16])
{
    if (slot.location < 0)
        return;
    GpuValueParameter v{};
    v.index = slot.location;
    v.rowCount = static_cast<uint8_t>(slot.rowCount);
    v.colCount = static_cast<uint8_t>(slot.colCount);
    // Flag 4 is never set here, so a 3x3 matrix held in vector uniforms goes up as three vec3
    // values.
    v.flags = static_cast<uint8_t>(1 | (slot.flag ? 2 : 0));
    const bool inBuffer = constantBuffers != nullptr && storeIndex >= 0;
    UploadMatrices(gl, inBuffer ? constantBuffers : nullptr, inBuffer ? storeIndex : -1, v, slot.location, 1,
                   reinterpret_cast<const uint8_t*>(matrix));
}
