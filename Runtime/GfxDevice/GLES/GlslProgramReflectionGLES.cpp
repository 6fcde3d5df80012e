// Reflection of linked GLSL programs into the engine's parameter lists.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
// The size of every name buffer, terminator included, so a name keeps at most 1023 characters.
constexpr GLsizei kReflectNameCapacity = 1024;
// Storage-block bindings beyond this are not believed (drivers offer a few dozen at most).
constexpr int kReflectMaxStorageBinding = 1024;

// An atomic counter waiting for its storage block. The name has already lost its "_counter"
// ending, so nameID can be compared directly with the ID of the block's name.
struct ReflectedCounter
{
    core::string name;
    int32_t nameID;
    int32_t binding;
    int32_t offset;
};

// The name a query wrote, cut at the capacity whatever length the driver reports.
size_t ReflectedNameLength(GLsizei written, const char* name)
{
    // The result is at most 1023, so callers can write a terminator at that index without leaving
    // their buffer. A negative or too large length from the driver is replaced by counting the
    // characters, which works because callers empty the buffer before the query.
    if (written < 0 || written >= kReflectNameCapacity)
        return strnlen(name, kReflectNameCapacity - 1);
    return static_cast<size_t>(written);
}

// GL type of an HLSLcc "hlslcc_mtxRxC" matrix (rows R, columns C, both 2..4).
GLenum HlslccMatrixType(int rows, int columns)
{
    // Rows pick the table line and columns the entry, while GL's names put columns first:
    // hlslcc_mtx3x4 reads kTypes[1][2], which is GL_FLOAT_MAT4x3. Both arguments must be checked
    // to lie in 2 to 4 before the call.
    static const GLenum kTypes[3][3] = {
        {GL_FLOAT_MAT2, GL_FLOAT_MAT3x2, GL_FLOAT_MAT4x2},
        {GL_FLOAT_MAT2x3, GL_FLOAT_MAT3, GL_FLOAT_MAT4x3},
        {GL_FLOAT_MAT2x4, GL_FLOAT_MAT3x4, GL_FLOAT_MAT4},
    };
    return kTypes[rows - 2][columns - 2];
}

bool IsReflectDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Vector-like types: base data type (0 float, 1 int, 2 bool, 5 unsigned) and width; false for others.
bool VectorTypeOf(GLenum type, int& dataType, int& width)
{
    // On false the outputs are left as they were, so the caller can go on to test the other type
    // families.
    switch (type)
    {
    case GL_FLOAT:
        dataType = 0, width = 1;
        return true;
    case GL_FLOAT_VEC2:
        dataType = 0, width = 2;
        return true;
    case GL_FLOAT_VEC3:
        dataType = 0, width = 3;
        return true;
    case GL_FLOAT_VEC4:
        dataType = 0, width = 4;
        return true;
    case GL_INT:
        dataType = 1, width = 1;
        return true;
    case GL_INT_VEC2:
        dataType = 1, width = 2;
        return true;
    case GL_INT_VEC3:
        dataType = 1, width = 3;
        return true;
    case GL_INT_VEC4:
        dataType = 1, width = 4;
        return true;
    case GL_UNSIGNED_INT:
        dataType = 5, width = 1;
        return true;
    case GL_UNSIGNED_INT_VEC2:
        dataType = 5, width = 2;
        return true;
    case GL_UNSIGNED_INT_VEC3:
        dataType = 5, width = 3;
        return true;
    case GL_UNSIGNED_INT_VEC4:
        dataType = 5, width = 4;
        return true;
    case GL_BOOL:
        dataType = 2, width = 1;
        return true;
    case GL_BOOL_VEC2:
        dataType = 2, width = 2;
        return true;
    case GL_BOOL_VEC3:
        dataType = 2, width = 3;
        return true;
    case GL_BOOL_VEC4:
        dataType = 2, width = 4;
        return true;
    default:
        return false;
    }
}

// GL names matrix types columns first: GL_FLOAT_MAT2x3 has 2 columns and 3 rows.
bool MatrixTypeOf(GLenum type, int& rows, int& columns)
{
    // Undoes the swap made by HlslccMatrixType: a 3x4 matrix became GL_FLOAT_MAT4x3 there and
    // comes back here as 3 rows and 4 columns.
    switch (type)
    {
    case GL_FLOAT_MAT2:
        rows = 2, columns = 2;
        return true;
    case GL_FLOAT_MAT3:
        rows = 3, columns = 3;
        return true;
    case GL_FLOAT_MAT4:
        rows = 4, columns = 4;
        return true;
    case GL_FLOAT_MAT2x3:
        rows = 3, columns = 2;
        return true;
    case GL_FLOAT_MAT2x4:
        rows = 4, columns = 2;
        return true;
    case GL_FLOAT_MAT3x2:
        rows = 2, columns = 3;
        return true;
    case GL_FLOAT_MAT3x4:
        rows = 4, columns = 3;
        return true;
    case GL_FLOAT_MAT4x2:
        rows = 2, columns = 4;
        return true;
    case GL_FLOAT_MAT4x3:
        rows = 3, columns = 4;
        return true;
    default:
        return false;
    }
}

bool IsImageType(GLenum type, bool& bufferImage)
{
    // Separates buffer images from the other image types, because the caller marks them in the
    // unit it records. The flag is written only when the answer is true.
    switch (type)
    {
    case GL_IMAGE_BUFFER:
    case GL_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_BUFFER:
        bufferImage = true;
        return true;
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        bufferImage = false;
        return true;
    default:
        return false;
    }
}

void ReflectUniformBlocks(GLWrapperGLES& gl, uint32_t program, GpuProgramParameters& params)
{
    GLint blockCount = 0;
    gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
    // Cleared even when the program has no blocks, so entry i of the list is block i of this
    // program. Uniforms inside a block are later reported with that same block index.
    params.constantBuffers.clear();
    if (blockCount <= 0)
        return;
    params.constantBuffers.reserve(static_cast<size_t>(blockCount));
    char name[kReflectNameCapacity];
    for (GLint i = 0; i < blockCount; ++i)
    {
        GLsizei written = 0;
        name[0] = '\0';
        gl.gl.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), kReflectNameCapacity, &written, name);
        name[ReflectedNameLength(written, name)] = '\0';
        GLint size = 0;
        gl.gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        GpuValueGroup group;
        group.nameID = FastPropertyName(name).index;
        // A failed or negative size becomes 0, so the cast to size_t made when the buffers are
        // created cannot turn it into a huge number.
        group.size = size > 0 ? size : 0;
        group.binding = i;
        // The engine fills the per-draw and instancing blocks itself.
        group.mode =
            (std::strcmp(name, "TarvoDrawCallInfo") == 0 || std::strncmp(name, "TarvoInstancing", 15) == 0) ? 1 : 0;
        // Binding point and block index are made equal, which is what group.binding records.
        // Without this call, blocks would stay at the binding their source declares, or at 0.
        gl.gl.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
        params.constantBuffers.push_back(group);
    }
}

void ReflectAtomicCounterBuffers(GLWrapperGLES& gl, uint32_t program, GpuProgramParameters& params)
{
    GLint count = 0;
    gl.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
    if (count <= 0)
        return;
    params.atomicCounterBindings.clear();
    const GLenum property = GL_BUFFER_BINDING;
    for (GLint i = 0; i < count; ++i)
    {
        // Starts at -1 so that a query that writes nothing is not mistaken for binding 0. The
        // position in the list is the counter buffer's index, by which the uniform loop looks the
        // binding up.
        GLint binding = -1;
        gl.gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property, 1,
                                     nullptr, &binding);
        params.atomicCounterBindings.push_back(binding);
    }
}

bool ReflectStorageBlocks(GLWrapperGLES& gl, uint32_t program, GpuProgramParameters& params,
                          dynamic_array<ReflectedCounter>& counters, UsedPropertyNames* used)
{
    bool quiet = true;
    GLint count = 0;
    gl.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    struct Slot
    {
        core::string name;
        bool used = false;
        int32_t binding = 0, counterBinding = -1, counterOffset = -1;
    };
    // Indexed by binding point, so blocks come out in binding order whatever order the driver
    // lists them in. Blocks at 0 and 2 give three slots, the middle one unused.
    dynamic_array<Slot> slots(kMemTempAlloc);
    char name[kReflectNameCapacity];
    const GLenum property = GL_BUFFER_BINDING;
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei written = 0;
        name[0] = '\0';
        gl.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kReflectNameCapacity,
                                       &written, name);
        name[ReflectedNameLength(written, name)] = '\0';
        GLint binding = -1;
        gl.gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr,
                                     &binding);
        // The binding sizes the slot array below, so a negative or absurdly large value has to be
        // refused before it is used as an index.
        if (binding < 0 || binding >= kReflectMaxStorageBinding)
        {
            ErrorFormat("GLSL: storage block '%s' has an unusable binding %d", name, binding);
            quiet = false;
            continue;
        }
        Slot slot;
        slot.name = name;
        slot.used = true;
        slot.binding = binding;
        const int32_t nameID = FastPropertyName(name).index;
        for (size_t c = 0; c < counters.size(); ++c)
        {
            // A block takes the counter of the same name with it, and the counter is removed from
            // the list so that it is not added a second time below. Breaking right after the erase
            // keeps the index valid.
            if (counters[c].nameID == nameID)
            {
                slot.counterBinding = counters[c].binding;
                slot.counterOffset = counters[c].offset;
                counters.erase(counters.begin() + c);
                break;
            }
        }
        if (static_cast<size_t>(binding) >= slots.size())
            slots.resize(static_cast<size_t>(binding) + 1);
        slots[static_cast<size_t>(binding)] = slot;
    }
    // Unused bindings get a placeholder with name ID -1, which keeps the distance between the
    // entries of this run equal to the distance between their bindings.
    for (const Slot& slot : slots)
    {
        if (slot.used)
            AddBufferParam(params, slot.name.c_str(), slot.binding, used, slot.counterBinding, slot.counterOffset);
        else
            params.buffers.push_back(GpuBufferParameter{-1, 0, -1, -1});
    }
    // Counters no storage block claimed get an entry of their own, with -1 as the buffer binding.
    for (const ReflectedCounter& counter : counters)
        AddBufferParam(params, counter.name.c_str(), -1, used, counter.binding, counter.offset);
    return quiet;
}
} // namespace

// The order of the steps matters: uniform blocks and counter buffers come first because the
// uniform loop refers to them by index, storage blocks come after the loop because they consume
// the counters it gathered, and finalizing comes last, when all lists are filled.
bool ReflectProgramUniformsGLES(GLWrapperGLES& gl, uint32_t program, GpuProgramParameters& params,
                                UsedPropertyNames* used)
{
    bool quiet = true;
    const GraphicsCaps& caps = gl.Caps();
    if (caps.glesHasUniformBuffers)
        ReflectUniformBlocks(gl, program, params);
    if (caps.hasComputeShaders)
        ReflectAtomicCounterBuffers(gl, program, params);

    dynamic_array<ReflectedCounter> counters(kMemTempAlloc);
    GLint uniformCount = 0;
    gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    // Units are handed out in the order samplers are met, starting at 0. Other uniforms do not use
    // one up.
    int nextUnit = 0;
    char buffer[kReflectNameCapacity];
    for (GLint i = 0; i < uniformCount; ++i)
    {
        GLsizei written = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        buffer[0] = '\0';
        gl.gl.glGetActiveUniform(program, static_cast<GLuint>(i), kReflectNameCapacity, &written, &arraySize, &type,
                                 buffer);
        size_t length = ReflectedNameLength(written, buffer);
        buffer[length] = '\0';
        // Built-in uniforms are set by GL itself and cannot be fed from the engine.
        if (std::strncmp(buffer, "gl_", 3) == 0)
            continue;

        // Asked with the full name GL reported, before the prefixes and "[0]" are cut off below,
        // because GL does not know the shortened names. Members of uniform blocks and atomic
        // counters have no location and answer -1.
        GLint index = gl.gl.glGetUniformLocation(program, buffer);
        GLint block = -1;
        if (index == -1 && caps.glesHasUniformBuffers)
        {
            const GLuint uniformIndex = static_cast<GLuint>(i);
            // From here on, index holds a byte offset instead of a location, and block tells which
            // buffer it counts from.
            gl.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &index);
            gl.gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &block);
            // An atomic counter belongs to no uniform block, so block is reused for the index of
            // its counter buffer. It stays -1 for uniforms that belong to neither.
            if (block < 0 && caps.hasComputeShaders)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.gl.glGetProgramResourceiv(program, GL_UNIFORM, uniformIndex, 1, &property, 1, nullptr, &block);
            }
        }

        // HLSLcc matrices ("hlslcc_mtx" R "x" C name) are arrays of vec4, C per matrix. Names too short
        // to hold the form, or without digits where it puts them, are ordinary uniforms.
        const char* name = buffer;
        int matrixFlags = 1;
        // The form takes 13 characters, 10 for the prefix and 3 for the size, so 14 is the
        // shortest length that leaves a name behind it.
        if (length >= 14 && std::strncmp(name, "hlslcc_mtx", 10) == 0 && IsReflectDigit(name[10]) &&
            IsReflectDigit(name[12]))
        {
            const int rows = name[10] - '0';
            const int columns = name[12] - '0';
            // The vec4 form is uploaded as vec4 rows (bit 2) when a 3x3 is declared that way.
            if (type == GL_FLOAT_VEC4)
                matrixFlags |= 4;
            if (rows >= 2 && rows <= 4 && columns >= 2 && columns <= 4)
                type = HlslccMatrixType(rows, columns);
            // GL counts vec4 elements, so dividing by the columns gives the number of matrices: 12
            // elements of a 4x4 are 3 matrices. A column digit of 0 would divide by zero and gives
            // 0 instead.
            arraySize = columns > 0 ? arraySize / columns : 0;
            name += 13;
            length -= 13;
            matrixFlags |= 2;
            // A single matrix still ends in "[0]" because GL sees an array of vec4. For
            // "hlslcc_mtx4x4_Foo[0]" with 4 elements the array size becomes 1, name is "_Foo[0]"
            // with length 7, and the cut at index 13 + 7 - 3 = 17 leaves "_Foo". Real matrix
            // arrays keep the suffix for the array check below.
            if (length >= 4 && arraySize == 1 && name[length - 3] == '[')
            {
                buffer[13 + length - 3] = '\0';
                length -= 3;
            }
        }

        bool endsWithFirst = false;
        if (IsArrayUniformName(name, length, arraySize, &endsWithFirst))
        {
            if (!endsWithFirst)
            {
                ErrorFormat("GLSL: unsupported array parameter '%s'", name);
                quiet = false;
                continue;
            }
            // Cuts the "[0]" so that the array is registered under its plain name. The cut is made
            // through buffer, since name points to constant characters and may start 13 characters
            // into it.
            buffer[(name - buffer) + length - 3] = '\0';
            length -= 3;
        }
        else
        {
            // The lists are given 0 for a uniform that is not an array, although GL reports a size
            // of 1 for it.
            arraySize = 0;
            if (length > 11 && std::strncmp(name, "hlslcc_zcmp", 11) == 0)
            {
                // Only the pointer moves, so "hlslcc_zcmp_Bar" is registered as "_Bar". The length
                // test above guarantees that the remaining name is not empty.
                name += 11;
                length -= 11;
            }
        }

        int dataType = 0, width = 0, rows = 0, columns = 0;
        bool bufferImage = false;
        // The type decides which list receives the uniform: vectors, matrices, counters, samplers
        // and images are tried in turn, and a type none of them knows is skipped without a report.
        if (VectorTypeOf(type, dataType, width))
        {
            quiet &= AddVectorParam(params, name, index, arraySize, dataType, width, block, used);
        }
        else if (MatrixTypeOf(type, rows, columns))
        {
            quiet &= AddMatrixParam(params, name, index, arraySize, 0, rows, columns, block, matrixFlags, used);
        }
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // "_counter" has 8 characters, so a length of at least 9 leaves a name for the storage
            // block; "_Foo_counter" is kept as "_Foo". Counters with other names are passed over.
            if (!caps.hasComputeShaders || length < 9 || std::strcmp(name + length - 8, "_counter") != 0)
                continue;
            ReflectedCounter counter;
            counter.name = core::string(name, length - 8, kMemTempAlloc);
            counter.nameID = FastPropertyName(counter.name.c_str()).index;
            // Here block is an index into the counter buffers, not a binding, and is translated
            // through the list read earlier. An index outside the list gives -1.
            counter.binding = block >= 0 && static_cast<size_t>(block) < params.atomicCounterBindings.size()
                                  ? params.atomicCounterBindings[static_cast<size_t>(block)]
                                  : -1;
            counter.offset = index;
            counters.push_back(counter);
        }
        else if (const int dimension = gl.Tables().GetDimensionOfSamplerType(type); dimension >= 0)
        {
            // The chosen unit is written into the program and recorded in the list, and the two
            // must agree for textures to reach their samplers. Dimension 7 goes to the buffer list
            // with the top bit set, so unit 2 is stored as 0x80000002 and cannot be confused with
            // a storage binding.
            const int unit = nextUnit++;
            gl.gl.glUniform1i(index, unit);
            if (dimension == 7)
                AddBufferParam(params, name, static_cast<int>(static_cast<uint32_t>(unit) | 0x80000000u), used, -1, -1);
            else
                AddTextureParam(params, name, unit, -1, dimension, used);
        }
        else if (IsImageType(type, bufferImage))
        {
            // Unlike samplers, images are not assigned a unit: in OpenGL ES it is fixed by the
            // shader's binding layout and can only be read back. Bit 30 marks buffer images, so
            // unit 3 becomes 0x40000003.
            GLint unit = 0;
            gl.gl.glGetUniformiv(program, index, &unit);
            if (bufferImage)
                unit |= 1 << 30;
            AddUAVParam(params, name, unit, used);
        }
    }

    if (caps.hasComputeShaders)
        quiet &= ReflectStorageBlocks(gl, program, params, counters, used);
    // The compound assignment always makes the call, so the lists are finalized even when
    // something was reported earlier.
    quiet &= FinalizeParameters(params);
    return quiet;
}
