// Buffers and vertex declarations of the OpenGL ES device, live on the machine's driver.
#include "GLESBufferTextureFixture.h"
#include "Runtime/GfxDevice/GLES/BufferGLES.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

namespace
{
// Target 1 makes a vertex buffer and 2 an index buffer; with target 1, usage 0, 1 and 2 stand for
// static, dynamic and stream, as the table in UsageKindsFromTargetAndUsage shows.
GfxBufferDesc BufferDesc(uint32_t size, uint32_t target, uint32_t usage)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = usage;
    return desc;
}

// The bytes step by 7 and wrap at 256, so Pattern(64, 3) starts 3, 10, 17. As 7 is odd, a value
// comes back only after 256 bytes, which makes a shifted or cut copy visible. A shift by exactly
// 256 would not show, so callers that write several blocks give each its own seed.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Forces the capability that chooses between mapped and staged writes. The caps are global, so the
// destructor puts the old value back even when an ASSERT leaves the test early.
struct ScopedMapBufferRange
{
    // The old value is saved in the initialiser list, before the body overwrites it.
    explicit ScopedMapBufferRange(bool on) : saved(GetGraphicsCaps().glesHasMapBufferRange)
    {
        GetGraphicsCaps().glesHasMapBufferRange = on;
    }
    ~ScopedMapBufferRange() { GetGraphicsCaps().glesHasMapBufferRange = saved; }
    bool saved;
};
} // namespace

TEST(BufferGLES, UsageKindsFromTargetAndUsage)
{
    struct Case
    {
        uint32_t target, usage, kind;
    };
    // The odd rows are the fallbacks. Usage 3 means a static copy for vertices but dynamic for
    // indices, the unknown usage 9 counts as dynamic, and the unknown target 7 gives a static
    // vertex buffer even though its usage is 2.
    const Case cases[] = {
        {1, 0, kDataBufferStaticVertex},     {1, 1, kDataBufferDynamicVertex}, {1, 2, kDataBufferStreamVertex},
        {1, 3, kDataBufferStaticCopyVertex}, {1, 9, kDataBufferDynamicVertex}, {2, 0, kDataBufferStaticIndex},
        {2, 2, kDataBufferStreamIndex},      {2, 3, kDataBufferDynamicIndex},  {7, 2, kDataBufferStaticVertex}};
    for (const Case& c : cases)
        EXPECT_EQ(BufferGLES::UsageKindOf(c.target, c.usage), c.kind) << c.target << "/" << c.usage;
}

TEST_F(GLESBufferTextureTest, BuffersJoinTheDeviceListAndHoldTheirData)
{
    // Counts are compared with this starting value, so buffers that the device already holds do
    // not matter.
    const size_t before = Device().GetBufferCount();
    const std::vector<uint8_t> data = Pattern(64, 3);
    GfxBuffer* vertices = Device().CreateBuffer(BufferDesc(64, 1, 0), data.data());
    GfxBuffer* indices = Device().CreateBuffer(BufferDesc(32, 2, 1), nullptr);
    EXPECT_EQ(Device().GetBufferCount(), before + 2);
    // The native pointer is not an address: it carries the GL buffer name as an integer, so it is
    // narrowed back through uintptr_t.
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Device().GetNativeBufferPointer(vertices)));
    ASSERT_NE(name, 0u);
    EXPECT_EQ(ReadBuffer(name, 64), data);

    const std::vector<uint8_t> update = Pattern(64, 100);
    Device().UpdateBuffer(vertices, update.data());
    // The name is asked for again because a write may swap the data buffer behind the GfxBuffer,
    // and a name kept from before could then be stale.
    EXPECT_EQ(ReadBuffer(static_cast<BufferGLES*>(vertices)->GetGLName(), 64), update);
    EXPECT_EQ(Device().GetNativeBufferPointer(nullptr), nullptr);

    Device().DeleteBuffer(vertices);
    Device().DeleteBuffer(indices);
    // Deleting null must leave the list alone, otherwise the count below would not return to its
    // starting value.
    Device().DeleteBuffer(nullptr);
    EXPECT_EQ(Device().GetBufferCount(), before);
}

// Both write paths: mapped ranges and CPU staging.
TEST_F(GLESBufferTextureTest, BufferWritesClampToTheBufferOnBothPaths)
{
    // Both paths run the same steps against the same expected bytes, so a caller need not know
    // which one is active.
    for (bool map : {true, false})
    {
        SCOPED_TRACE(map ? "mapped" : "staged");
        ScopedMapBufferRange mapping(map);
        const std::vector<uint8_t> initial(1000, 0xEE);
        GfxBuffer* buffer = Device().CreateBuffer(BufferDesc(1000, 1, 1), initial.data());

        // Size 0 at offset 100 is the rest of the buffer: 900 bytes.
        uint8_t* at = static_cast<uint8_t*>(Device().BeginBufferWrite(buffer, 100, 0));
        ASSERT_NE(at, nullptr);
        const std::vector<uint8_t> body = Pattern(900, 9);
        // The body is exactly the 900 bytes the range holds; a longer copy would run past the
        // memory that BeginBufferWrite handed out.
        std::memcpy(at, body.data(), body.size());
        Device().EndBufferWrite(buffer, 900);
        std::vector<uint8_t> contents = ReadBuffer(static_cast<BufferGLES*>(buffer)->GetGLName(), 1000);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), contents.begin() + 100));

        // A range past the end is cut to it, and so is the count reported at the end.
        at = static_cast<uint8_t*>(Device().BeginBufferWrite(buffer, 960, 500));
        ASSERT_NE(at, nullptr);
        // Of the 500 bytes asked for only 1000 - 960 = 40 exist, so no more than 40 may be written
        // through the pointer.
        std::memset(at, 0x5A, 40);
        Device().EndBufferWrite(buffer, 500);
        contents = ReadBuffer(static_cast<BufferGLES*>(buffer)->GetGLName(), 1000);
        // The body started at offset 100, so byte 959 is body[859]. It is the last byte before the
        // new range and must survive the clamped write.
        EXPECT_EQ(contents[959], body[859]);
        EXPECT_EQ(contents[960], 0x5A);
        EXPECT_EQ(contents[999], 0x5A);

        // An offset at or past the end writes nothing.
        {
            ConsoleCapture console;
            EXPECT_EQ(Device().BeginBufferWrite(buffer, 1000, 4), nullptr);
            EXPECT_TRUE(console.Contains("outside a buffer of 1000 bytes"));
        }
        Device().EndBufferWrite(buffer, 4); // nothing open: ignored
        // Neither the refused begin nor the unmatched end may leave the buffer in the open state.
        EXPECT_FALSE(static_cast<BufferGLES*>(buffer)->IsWriteOpen());
        Device().DeleteBuffer(buffer);
    }
}

TEST_F(GLESBufferTextureTest, StreamWritesAppendToOneDataBuffer)
{
    // Appending into one data buffer is checked on the mapped path, so the test needs the
    // capability.
    ASSERT_TRUE(GetGraphicsCaps().glesHasMapBufferRange);
    BufferGLES* buffer = static_cast<BufferGLES*>(Device().CreateBuffer(BufferDesc(768, 1, 2), nullptr));
    // This pointer is kept only to compare identities. After the data buffer is replaced it must
    // not be dereferenced.
    const DataBufferGLES* data = buffer->GetDataBuffer();
    std::vector<uint8_t> expected(768);
    // The parts land at 0, 256 and 512 and fill the 768 bytes exactly. Their seeds 0, 50 and 100
    // differ because the pattern repeats after 256 bytes, so a part written at the wrong offset
    // would otherwise go unnoticed.
    for (int part = 0; part < 3; ++part)
    {
        uint8_t* at = static_cast<uint8_t*>(Device().BeginBufferWrite(buffer, part * 256, 256));
        ASSERT_NE(at, nullptr);
        const std::vector<uint8_t> bytes = Pattern(256, static_cast<uint8_t>(part * 50));
        std::memcpy(at, bytes.data(), 256);
        std::memcpy(expected.data() + part * 256, bytes.data(), 256);
        Device().EndBufferWrite(buffer, 256);
        // Drawn from before the next append: appending must not replace or invalidate it.
        buffer->MarkUsedForDraw();
        EXPECT_EQ(buffer->GetDataBuffer(), data);
    }
    // The whole buffer is read only after the last append, which also proves that later parts left
    // the earlier ones intact.
    EXPECT_EQ(ReadBuffer(buffer->GetGLName(), 768), expected);
    // A new write from offset 0 replaces the data buffer the GPU may still read.
    ASSERT_NE(Device().BeginBufferWrite(buffer, 0, 16), nullptr);
    // The 16 bytes are never filled in: only the identity of the data buffer matters from here on.
    Device().EndBufferWrite(buffer, 16);
    EXPECT_NE(buffer->GetDataBuffer(), data);
    Device().DeleteBuffer(buffer);
}

TEST_F(GLESBufferTextureTest, DynamicWritesOrphanABufferInUseAndStaticStagingIsFreed)
{
    BufferGLES* dynamic = static_cast<BufferGLES*>(Device().CreateBuffer(BufferDesc(256, 1, 1), nullptr));
    const DataBufferGLES* first = dynamic->GetDataBuffer();
    // This mark is what makes the buffer count as in use; the write that follows then has to avoid
    // the data buffer that a draw may still read.
    dynamic->MarkUsedForDraw();
    // A replaced data buffer is not destroyed at once but waits in the pool, so the pending count
    // must grow by one.
    const size_t pending = DataBufferPoolGLES::Get().GetPendingCount();
    // Offset 0 with size 0 covers all 256 bytes. No old contents have to survive, which is what
    // lets the device swap in another data buffer.
    ASSERT_NE(Device().BeginBufferWrite(dynamic, 0, 0), nullptr);
    Device().EndBufferWrite(dynamic, 256);
    EXPECT_NE(dynamic->GetDataBuffer(), first);
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), pending + 1);
    // A partial write of a buffer in use keeps its data buffer and the bytes around the range.
    const std::vector<uint8_t> whole = Pattern(256, 40);
    Device().UpdateBuffer(dynamic, whole.data());
    dynamic->MarkUsedForDraw();
    // Taken after UpdateBuffer, since that full write may itself have replaced the data buffer.
    const DataBufferGLES* second = dynamic->GetDataBuffer();
    uint8_t* at = static_cast<uint8_t*>(Device().BeginBufferWrite(dynamic, 16, 8));
    ASSERT_NE(at, nullptr);
    std::memset(at, 0xAB, 8);
    Device().EndBufferWrite(dynamic, 8);
    EXPECT_EQ(dynamic->GetDataBuffer(), second);
    // Only bytes 16 to 23 change; the other 248 must still hold the pattern.
    std::vector<uint8_t> expected = whole;
    std::memset(expected.data() + 16, 0xAB, 8);
    EXPECT_EQ(ReadBuffer(dynamic->GetGLName(), 256), expected);
    Device().DeleteBuffer(dynamic);

    // The guard restores the capability at the end of the test, which also covers the direct
    // assignment to true further down.
    ScopedMapBufferRange staged(false);
    BufferGLES* stat = static_cast<BufferGLES*>(Device().CreateBuffer(BufferDesc(128, 2, 0), nullptr));
    ASSERT_NE(Device().BeginBufferWrite(stat, 0, 0), nullptr);
    // On the staged path the CPU copy must hold the full 128 bytes while the write is open. Ending
    // the write on a static buffer releases it, hence the capacity of 0 below.
    EXPECT_GE(stat->GetStagingCapacity(), 128u);
    Device().EndBufferWrite(stat, 128);
    EXPECT_EQ(stat->GetStagingCapacity(), 0u);
    // With mapping, a static buffer is not written through BeginBufferWrite.
    GetGraphicsCaps().glesHasMapBufferRange = true;
    EXPECT_EQ(Device().BeginBufferWrite(stat, 0, 0), nullptr);
    Device().DeleteBuffer(stat);
}

TEST_F(GLESBufferTextureTest, DeclarationsAreCachedPerLayout)
{
    VertexChannelLayout layout;
    // Clearing the whole layout leaves each channel that is not set below empty and identical in
    // both lookups.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* a = Device().GetVertexDeclaration(layout);
    // The texture coordinate starts at byte 12, right after three 4-byte floats. The one added
    // channel must be enough to give another declaration.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    VertexDeclaration* b = Device().GetVertexDeclaration(layout);
    EXPECT_NE(a, b);
    Device().CommitVertexDeclarations();
    // Committing must keep handles given out earlier valid: the same layout still finds the same
    // pointer.
    EXPECT_EQ(Device().GetVertexDeclaration(layout), b);
    EXPECT_EQ(VertexDeclarationGLES::FromHandle(b)->GetLayout(), layout);
}

namespace
{
// Positions are taken as clip coordinates, so no matrix has to be set, and the colour passes
// through unchanged, so the pixel read later shows what the colour attribute delivered.
const char* const kColorVertexShader = "#version 300 es\n"
                                       "in vec3 position;\n"
                                       "in vec4 color;\n"
                                       "out vec4 vColor;\n"
                                       "void main() { vColor = color; gl_Position = vec4(position, 1.0); }\n";
const char* const kColorFragmentShader = "#version 300 es\n"
                                         "precision mediump float;\n"
                                         "in vec4 vColor;\n"
                                         "out vec4 result;\n"
                                         "void main() { result = vColor; }\n";
} // namespace

// Position from the mesh, colour read by the shader: a mesh without colours draws with the
// device's default colour stream (white), whether the caller passes that stream or not.
TEST_F(GLESBufferTextureTest, AMeshWithoutColoursDrawsWithTheDefaultColourStream)
{
    GLWrapperGLES& gl = GL();
    BindTarget();
    uint32_t vertexShader = gl.CompileShader(0, kColorVertexShader);
    uint32_t fragmentShader = gl.CompileShader(4, kColorFragmentShader);
    uint32_t program = gl.CreateProgram(vertexShader, 0, 0, 0, fragmentShader);
    // Attribute locations follow the channel order of the mask, as the device's programs bind them.
    gl.gl.glBindAttribLocation(program, 0, "position");
    gl.gl.glBindAttribLocation(program, 1, "color");
    // Attribute locations bound by name take effect only at link time, so linking has to follow
    // the two calls above.
    gl.LinkProgram(program);
    ASSERT_TRUE(gl.CheckProgram(program));
    gl.UseProgram(program, false);
    // Blending, the depth test or culling left on from elsewhere could alter or drop the triangle.
    gl.Disable(kGLBlend);
    gl.Disable(kGLDepthTest);
    gl.SetCullMode(0);

    // Three positions covering the target; no colour channel.
    const float positions[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    // Three 12-byte positions make 36 bytes. The edge from (3, -1) to (-1, 3) passes through the
    // corner (1, 1), so this single triangle covers the whole clip square.
    GfxBuffer* mesh = Device().CreateBuffer(BufferDesc(sizeof(positions), 1, 0), positions);
    VertexChannelLayout meshLayout;
    std::memset(&meshLayout, 0, sizeof(meshLayout));
    meshLayout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    MeshVertexFormatManager formats;
    const MeshVertexFormat* format = formats.GetVertexFormat(meshLayout);
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // The mask asks for a colour that the mesh lacks. The default channel mask lets the layout
    // take it from the default stream, and the assertion below confirms that the channel was
    // filled in.
    const VertexChannelLayout drawLayout = format->BuildDeclarationLayout(
        mask, nullptr, static_cast<uint32_t>(GetGraphicsCaps().defaultVertexChannelMask));
    ASSERT_TRUE(drawLayout.channels[kShaderChannelColor].IsValid());
    VertexDeclaration* declaration = Device().GetVertexDeclaration(drawLayout);

    // Blue has no red or green, so a white pixel cannot be left over from the clear.
    const float clear[4] = {0, 0, 1, 1};
    for (bool passDefaultStream : {false, true})
    {
        SCOPED_TRACE(passDefaultStream ? "default stream passed" : "default stream missing");
        gl.Clear(GL_COLOR_BUFFER_BIT, clear, false, 0, 1.0f);
        GfxBuffer* buffers[2] = {mesh, nullptr};
        int strides[2] = {12, 0};
        int streamCount = 1;
        if (passDefaultStream)
        {
            buffers[1] = Device().GetDefaultVertexBuffer(0, 3, strides[1]);
            streamCount = 2;
        }
        // Both rounds must bind two attributes. When the caller passes one stream, the device adds
        // the default one itself, sized by the vertex count of 3.
        EXPECT_EQ(Device().BindVertexStreams(mask, declaration, buffers, strides, streamCount, 0, 3), 2);
        gl.DrawArrays(0, 0, 3, 1);
        const std::vector<uint8_t> texel = ReadTarget(8, 8);
        EXPECT_EQ(texel, (std::vector<uint8_t>{255, 255, 255, 255}));
    }

    // Without a vertex count the missing stream stays unbound: the attribute is disabled and reads
    // its constant value, never another buffer.
    GfxBuffer* one[1] = {mesh};
    int oneStride[1] = {12};
    EXPECT_EQ(Device().BindVertexStreams(mask, declaration, one, oneStride, 1, 0, 0), 1);
    // Starts at 1 so that a query which writes nothing cannot pass as disabled.
    GLint enabled = 1;
    gl.gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);

    Device().DeleteBuffer(mesh);
    // GL only marks a program for deletion while it is in use, so it is unbound first.
    gl.UseProgram(0, false);
    gl.DeleteProgram(program);
    gl.DeleteShader(vertexShader);
    gl.DeleteShader(fragmentShader);
}

TEST_F(GLESBufferTextureTest, AttributesPastTheLimitWarnEveryBindAndOthersAreDisabled)
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    // The channels are interleaved in 32 bytes: position at 0, colour at 12, and the two texture
    // coordinates at 16 and 24.
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    VertexDeclaration* declaration = Device().GetVertexDeclaration(layout);
    std::vector<uint8_t> vertices(32 * 4, 0);
    GfxBuffer* buffer =
        Device().CreateBuffer(BufferDesc(static_cast<uint32_t>(vertices.size()), 1, 0), vertices.data());
    GfxBuffer* buffers[1] = {buffer};
    int strides[1] = {32};

    // Attribute 3 was enabled by an earlier draw.
    GL().SetVertexAttrib(3, static_cast<BufferGLES*>(buffer)->GetGLName(), 0, 2, 0, 32, nullptr);
    // Only EXPECT checks may stand between here and the restore. A failing ASSERT would return
    // from the test and leave the limit at 2 for the tests after it.
    const int savedLimit = GetGraphicsCaps().glesMaxVertexAttributes;
    GetGraphicsCaps().glesMaxVertexAttributes = 2;
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                          (1u << kShaderChannelTexCoord1);
    // Two rounds with a fresh capture each show that the warning comes back on each bind and is
    // not given just once.
    for (int round = 0; round < 2; ++round)
    {
        ConsoleCapture console;
        // Four channels are asked for and two fit. The messages name the index that was refused,
        // counted from zero, so the third and fourth channels report 2 and 3.
        EXPECT_EQ(Device().BindVertexStreams(mask, declaration, buffers, strides, 1, 0, 4), 2);
        EXPECT_TRUE(console.Contains("OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2)."));
        EXPECT_TRUE(console.Contains("(got 3 max is 2)"));
    }
    GetGraphicsCaps().glesMaxVertexAttributes = savedLimit;
    // Channels take indices in mask order; with the limit back, attribute 3 was disabled by the
    // binds above and the colour is four normalised bytes.
    EXPECT_EQ(Device().BindVertexStreams((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), declaration,
                                         buffers, strides, 1, 2, 4),
              2);
    GLint value = 0;
    GL().gl.glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(value, 0);
    GL().gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
    EXPECT_EQ(value, 1);
    GL().gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
    EXPECT_EQ(value, 4);
    // The base vertex moves the pointer by whole vertices.
    void* pointer = nullptr;
    ::glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // The colour offset 12 plus two strides of 32 gives 76. With a buffer bound, GL returns the
    // byte offset as the pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 12u + 2u * 32u);

    // With a program's locations each channel goes to its own location, not the next free index;
    // a channel without one (-1) is not bound.
    const int8_t locations[kShaderChannelCount] = {0, -1, -1, 3, -1, -1, -1, -1};
    // The array is indexed by channel. Colour has location -1 and is left out, so three channels
    // in the mask give two bound attributes; the size of 2 read at location 3 identifies the
    // texture coordinate there.
    EXPECT_EQ(Device().BindVertexStreams((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                             (1u << kShaderChannelTexCoord0),
                                         declaration, buffers, strides, 1, 0, 4, locations),
              2);
    GL().gl.glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(value, 1);
    GL().gl.glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
    EXPECT_EQ(value, 2);
    // Attribute 1 was enabled for the colour by the previous bind, so this bind has to switch it
    // off and not merely leave it alone.
    for (int disabled : {1, 2})
    {
        GL().gl.glGetVertexAttribiv(disabled, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        EXPECT_EQ(value, 0) << disabled;
    }
    Device().DeleteBuffer(buffer);
}

TEST_F(GLESBufferTextureTest, BufferNamesReachTheGLObject)
{
    // Debug labels are optional on a context, so their absence skips the test and does not fail
    // it.
    if (!GetGraphicsCaps().glesHasDebugLabel)
        GTEST_SKIP() << "the context has no debug labels";
    const std::vector<uint8_t> data(16, 1);
    GfxBuffer* buffer = Device().CreateBuffer(BufferDesc(16, 1, 0), data.data());
    const uint32_t name = static_cast<BufferGLES*>(buffer)->GetGLName();
    Device().SetBufferName(buffer, "Mesh vertices");
    EXPECT_EQ(ObjectLabel(GL_BUFFER, name), "Mesh vertices");
    Device().DeleteBuffer(buffer);
}
