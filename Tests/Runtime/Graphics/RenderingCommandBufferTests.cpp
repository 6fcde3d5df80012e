// Command buffers on the recording device: what execution saves and restores, temporaries and
// target references, event lists, and damaged streams.
#include "CommandStreamWriter.h"
#include "GraphicsTestSupport.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Shared by the tests in this file. The fixture keeps one context and one node queue, so what a
// buffer leaves in the property sheet or the queue can be read after Execute returns. It also owns
// the buffers the tests ask for.
class CommandBufferTest : public RenderTargetTest
{
  protected:
    // A message logged only once would stay silent if an earlier test had already caused it, so
    // the history is emptied before each test.
    CommandBufferTest() { ClearLogMessageOnceHistory(); }
    ~CommandBufferTest() override
    {
        // Gives up the creation reference of each buffer. Event lists declared in a test body are
        // destroyed before this runs.
        for (RenderingCommandBuffer* buffer : m_Buffers)
            buffer->Release(kMemRenderer);
    }
    RenderingCommandBuffer& NewBuffer(const char* name)
    {
        // The vector stores pointers, so a reference returned earlier stays valid when a later
        // call makes the vector grow.
        m_Buffers.push_back(TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, name));
        return *m_Buffers.back();
    }
    void Execute(RenderingCommandBuffer& buffer) { buffer.ExecuteCommandBuffer(m_Context, m_Queue); }
    float GlobalFloat(const char* name)
    {
        // A missing property comes back as -1. The tests store positive values only, so -1 means
        // that the command never ran.
        const int at = m_Context.properties.FindProperty(CommandStreamWriter::Name(name), kShaderPropFloat);
        return at >= 0 ? m_Context.properties.GetFloat(at) : -1.0f;
    }
    int32_t GlobalTextureID(const char* name)
    {
        // Yields the ID of the bound texture rather than a pointer, for comparison with
        // GetTextureID().m_ID; -1 means the name has no texture property.
        const int at = m_Context.properties.FindProperty(CommandStreamWriter::Name(name), kShaderPropTexture);
        return at >= 0 ? m_Context.properties.GetTextureValue(at).textureID : -1;
    }

    PassContext m_Context;
    RenderNodeQueue m_Queue;
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Row 0, column 3 holds the x offset, so a test can recognise a matrix by that single element.
    // An offset of 0 gives the identity.
    m.Get(0, 3) = x;
    return m;
}
} // namespace

TEST_F(CommandBufferTest, AnEmptyBufferSavesAndRestoresNothing)
{
    RenderingCommandBuffer& buffer = NewBuffer("empty");
    // The count is set although no command was written: a recorded count alone must not make
    // execution reserve nodes.
    buffer.SetRenderNodeCount(3);
    m_Device.ClearCalls();
    Execute(buffer);
    EXPECT_TRUE(m_Device.GetCalls().empty());
    EXPECT_EQ(0, m_Queue.GetSize()) << "no nodes reserved";
    EXPECT_EQ(nullptr, buffer.FindTempRT(1)) << "never set up for execution";
}

TEST_F(CommandBufferTest, AnUnknownFirstCodeStopsThatBufferButNotTheNextOnes)
{
    RenderingCommandBuffer& broken = NewBuffer("Broken");
    // Code 99 is the first record of the stream. The 33 expected in the message below is therefore
    // what is printed when no command came before it.
    CommandStreamWriter(broken).Words(99, {1, 2, 3});
    CommandStreamWriter(broken).SetGlobalFloat("_AfterUnknown", 1.0f);
    RenderingCommandBuffer& fine = NewBuffer("Fine");
    CommandStreamWriter(fine).SetGlobalFloat("_Later", 2.0f);
    CommandBufferEventLists lists(kCameraCommandBufferEventCount);
    // A mask of ~0u takes part in every pass. The second buffer is added to events 4 and 5, and
    // the count of 3 is of entries, not of distinct buffers.
    lists.AddCommandBuffer(4, &broken, ~0u);
    lists.AddCommandBuffer(4, &fine, ~0u);
    lists.AddCommandBuffer(5, &fine, ~0u);
    EXPECT_EQ(3, lists.GetCommandBufferCount());

    ConsoleCapture console;
    lists.ExecuteCommandBuffers(4, ~0u, m_Context, m_Queue);
    EXPECT_TRUE(console.Contains("Unknown RenderingCommandBuffer command: 99 (previous command: 33) in Broken"))
        << console.Text();
    // The valid record behind the unknown code must not run, because the walk cannot know where
    // the next record starts. The second buffer of the same event still runs.
    EXPECT_EQ(-1.0f, GlobalFloat("_AfterUnknown"));
    EXPECT_EQ(2.0f, GlobalFloat("_Later"));
    // Drops both entries of event 4 and leaves the one of event 5.
    lists.RemoveCommandBuffers(4);
    EXPECT_EQ(1, lists.GetCommandBufferCount());
}

TEST_F(CommandBufferTest, PassMasksPickTheBuffersOfAnEvent)
{
    RenderingCommandBuffer& a = NewBuffer("a");
    CommandStreamWriter(a).SetGlobalFloat("_A", 1.0f);
    RenderingCommandBuffer& b = NewBuffer("b");
    CommandStreamWriter(b).SetGlobalFloat("_B", 1.0f);
    CommandBufferEventLists lists(kLightCommandBufferEventCount);
    lists.AddCommandBuffer(0, &a, 1u);
    lists.AddCommandBuffer(0, &b, 2u);
    // A buffer runs when its mask shares a bit with the pass: 1 & 2 is 0, so the first is skipped,
    // and 2 & 2 is 2, so the second runs.
    lists.ExecuteCommandBuffers(0, 2u, m_Context, m_Queue);
    EXPECT_EQ(-1.0f, GlobalFloat("_A"));
    EXPECT_EQ(1.0f, GlobalFloat("_B"));
}

TEST_F(CommandBufferTest, CopiedListsKeepTheBuffersAndLeaveCopiesBehind)
{
    RenderingCommandBuffer& original = NewBuffer("shared");
    CommandStreamWriter(original).SetGlobalFloat("_Copied", 3.0f);
    CommandBufferEventLists source(kLightCommandBufferEventCount);
    source.AddCommandBuffer(2, &original, 6u);
    // Taken while the source list already holds its reference. Copying hands that reference to the
    // new lists and gives the source a duplicate, so the count must not change.
    const int before = original.GetRefCount();
    CommandBufferEventLists copy(source);
    EXPECT_EQ(&original, copy.GetCommandBuffer(2, 0));
    RenderingCommandBuffer* duplicate = source.GetCommandBuffer(2, 0);
    ASSERT_NE(nullptr, duplicate);
    EXPECT_NE(&original, duplicate);
    EXPECT_EQ(before, original.GetRefCount()) << "the reference moved to the new lists";
    EXPECT_EQ(original.GetCommandStream().size(), duplicate->GetCommandStream().size());
    // Pass bit 4 is part of mask 6 (4 + 2), so the buffer runs only if the mask was copied along
    // with the pointer.
    copy.ExecuteCommandBuffers(2, 4u, m_Context, m_Queue);
    EXPECT_EQ(3.0f, GlobalFloat("_Copied"));
}

TEST_F(CommandBufferTest, TwoTemporariesUnderOneNameAreBothKept)
{
    RenderingCommandBuffer& buffer = NewBuffer("temps");
    CommandStreamWriter writer(buffer);
    // The same name is requested twice in different sizes. Lookup by name finds the first texture,
    // while the global texture property ends up with the second, so neither may be dropped or
    // overwritten.
    writer.GetTempRT("_Temp", 64, 64);
    writer.GetTempRT("_Temp", 32, 32);
    writer.SetRenderTarget(0, 0, CommandStreamWriter::Name("_Temp"));
    Execute(buffer);
    ASSERT_EQ(2u, buffer.GetOwnTempRTs().size());
    RenderTexture* first = buffer.GetOwnTempRTs()[0].texture;
    RenderTexture* second = buffer.GetOwnTempRTs()[1].texture;
    ASSERT_NE(first, second);
    EXPECT_EQ(first, buffer.FindTempRT(CommandStreamWriter::Name("_Temp")));
    EXPECT_EQ(second->GetTextureID().m_ID, GlobalTextureID("_Temp"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer is active again";
    // Execution alone does not return the temporaries. They stay taken until
    // ReleaseExecutionResources, which also ends the state in which FindTempRT may be called.
    EXPECT_EQ(2u, GetRenderBufferManager().GetTakenCount());

    buffer.ReleaseExecutionResources();
    EXPECT_TRUE(buffer.GetOwnTempRTs().empty());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    ConsoleCapture console;
    EXPECT_EQ(nullptr, buffer.FindTempRT(CommandStreamWriter::Name("_Temp")));
    EXPECT_TRUE(console.Contains("FindTempRT _Temp called while command buffer is not setup for execution"))
        << console.Text();
}

TEST_F(CommandBufferTest, BuiltInTargetsResolveFromTheCamera)
{
    RenderingCommandBuffer& buffer = NewBuffer("builtins");
    CommandStreamWriter writer(buffer);
    RenderTexture* target = NewTexture(128, 128);
    // Binding a real texture before each built-in reference makes the effect of that reference
    // visible: the first goes to the back buffer, the second must leave the texture bound.
    writer.SetRenderTarget(target->GetInstanceID(), 0, -1);
    writer.SetRenderTarget(0, kRTRefCameraTarget, -1); // no camera: the back buffer
    writer.SetGlobalFloat("_AfterCamera", 1.0f);
    writer.SetRenderTarget(target->GetInstanceID(), 0, -1);
    writer.SetRenderTarget(0, 7, -1); // no camera: nothing found
    writer.SetGlobalFloat("_AfterBuiltin", 1.0f);

    ConsoleCapture console;
    m_Device.ClearCalls();
    Execute(buffer);
    EXPECT_EQ(1.0f, GlobalFloat("_AfterCamera"));
    EXPECT_EQ(1.0f, GlobalFloat("_AfterBuiltin")) << "a failed reference skips only its command";
    EXPECT_TRUE(console.Contains("CommandBuffer: built-in render texture type 7 not found while executing builtins "
                                 "(SetRenderTarget)"))
        << console.Text();
    // Texture, back buffer and texture again make three calls. The unresolved type 7 adds none,
    // and the restore at the end is the fourth.
    EXPECT_EQ(4u, m_Device.CountCalls(kGfxOp_SetRenderTargetsImpl)) << "three changes and the restore";
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(CommandBufferTest, GlobalsAndKeywordsPersistWhileDeviceStateIsRestored)
{
    RenderTexture* shadowMap = NewTexture(64, 64);
    shadowMap->SetColorFormat(kRTFormatShadowMap);
    // Read again at the end: putting the shadow sampling mode back must not disturb the filter
    // mode.
    shadowMap->SetFilterMode(1);
    RenderTexture* target = NewTexture(64, 64);
    RenderingCommandBuffer& buffer = NewBuffer("state");
    CommandStreamWriter writer(buffer);
    writer.SetGlobalFloat("_Kept", 5.0f);
    writer.SetShaderKeyword(40, true);
    writer.SetGlobalDepthBias(2.0f, 3.0f);
    const Matrix4x4f view = Translation(9.0f);
    writer.SetViewMatrix(view.GetPtr());
    writer.SetRenderTarget(target->GetInstanceID(), 0, -1);
    writer.SetShadowSamplingMode(shadowMap->GetInstanceID(), 1);

    // The stream sets a view offset of 9, so offsets of 1 and 2 here tell a restored view and
    // world matrix from the recorded one and from each other.
    m_Device.SetViewMatrix(Translation(1.0f));
    m_Device.SetWorldMatrix(Translation(2.0f));
    m_Context.applyStencilState = false;
    Execute(buffer);
    EXPECT_EQ(5.0f, GlobalFloat("_Kept"));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(40));
    // Starting at -1 makes sure that the zeros checked below were written by the getter.
    float bias = -1.0f, slope = -1.0f;
    m_Device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(0.0f, bias);
    EXPECT_EQ(0.0f, slope);
    EXPECT_FLOAT_EQ(1.0f, m_Device.GetViewMatrix().Get(0, 3));
    EXPECT_FLOAT_EQ(2.0f, m_Device.GetWorldMatrix().Get(0, 3));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(m_Context.applyStencilState);
    EXPECT_EQ(0, shadowMap->GetShadowSamplingMode());
    EXPECT_EQ(1, shadowMap->GetFilterMode());
}

TEST_F(CommandBufferTest, VectorsOfTheBuiltInRangeGoToTheDeviceTable)
{
    RenderingCommandBuffer& buffer = NewBuffer("vectors");
    CommandStreamWriter writer(buffer);
    // The low bits carry the slot, so this vector lands in entry 3 of the device table, and its
    // last component, 4, is read back from there.
    writer.SetGlobalVector(static_cast<int32_t>(kFastPropertyBuiltinVector | 3u), 1, 2, 3, 4);
    // In -1 every bit is set, including those of the built-in flag. A test of the flag bits alone
    // would send it to the device table with a meaningless slot.
    writer.SetGlobalVector(-1, 5, 6, 7, 8);
    Execute(buffer);
    EXPECT_EQ(4.0f, m_Device.GetBuiltinParamValues().vectors[3][3]);
    const int at = m_Context.properties.FindProperty(-1, kShaderPropVector);
    ASSERT_GE(at, 0) << "ID -1 goes to the sheet";
    EXPECT_EQ(8.0f, m_Context.properties.GetVector(at).w);
}

TEST_F(CommandBufferTest, DamagedStreamsEndTheWalkAndStillRestore)
{
    // Each case writes one bad record. The loop below puts a valid command before it and another
    // behind it, to see where the walk stops and whether state is put back.
    struct Case
    {
        const char* name;
        void (*write)(CommandStreamWriter&);
    };
    const Case cases[] = {
        {"a record cut short",
         [](CommandStreamWriter& w)
         {
             const int32_t half[2] = {1, 2}; // of the 68 bytes, with only the next record after it
             // A full record is a 4-byte name ID and 16 floats of 4 bytes, 68 in all. Only 8 are
             // written, so reading the rest would run into the next record and past the end.
             w.Record(kRCSetGlobalMatrix, half, sizeof(half));
         }},
        {"an array longer than the stream",
         [](CommandStreamWriter& w) {
             // 1000 floats need 4000 bytes, but one float and a short record follow. The count has
             // to be checked against what is left in the stream.
             w.Words(kRCSetGlobalFloatArray, {7, 1000, 1.0f});
         }},
        {"a negative array count",
         [](CommandStreamWriter& w) {
             // A negative count passes a check that only looks for too large a value, so it needs
             // refusing on its own.
             w.Words(kRCSetGlobalMatrixArray, {7, -2});
         }},
        {"colour count 9",
         [](CommandStreamWriter& w)
         {
             int32_t record[31] = {9};
             w.Record(kRCSetRenderTargetMulti, record, sizeof(record));
         }},
        {"keyword 300", [](CommandStreamWriter& w) { w.SetShaderKeyword(300, true); }},
        {"block index 5 of 2",
         [](CommandStreamWriter& w)
         {
             const Matrix4x4f identity = Translation(0.0f);
             // The last argument picks a property block. Two are attached, so 0 and 1 exist and 5
             // is past the end.
             w.DrawMesh(identity.GetPtr(), 1, 1, 0, -1, 5);
         }},
        {"block index -2",
         [](CommandStreamWriter& w)
         {
             const Matrix4x4f identity = Translation(0.0f);
             // The node test below passes -1 with no block attached, so -1 is accepted. Other
             // negative values must not be treated the same way.
             w.DrawMesh(identity.GetPtr(), 1, 1, 0, -1, -2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The constructor clears the history once per test, but all cases run inside one test and
        // each needs its message again.
        ClearLogMessageOnceHistory();
        RenderingCommandBuffer& buffer = NewBuffer(c.name);
        for (int i = 0; i < 2; ++i)
        {
            ShaderPropertySheet* block = TARVO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
            buffer.AddPropertyBlock(block);
            block->Release(); // the buffer holds the only reference
        }
        CommandStreamWriter writer(buffer);
        // Gives the message a known previous command, code 28, and changes device state that the
        // restore has to undo.
        writer.SetGlobalDepthBias(4.0f, 4.0f);
        c.write(writer);
        writer.SetGlobalFloat("_AfterDamage", 1.0f);
        // The context outlives each case, so a value left by one would otherwise be seen by the
        // next.
        m_Context.properties.Clear(false);
        ConsoleCapture console;
        Execute(buffer);
        EXPECT_TRUE(console.Contains("RenderingCommandBuffer: damaged command")) << console.Text();
        EXPECT_TRUE(console.Contains("(previous command: 28) in " + std::string(c.name))) << console.Text();
        EXPECT_EQ(-1.0f, GlobalFloat("_AfterDamage"));
        float bias = -1.0f, slope = -1.0f;
        m_Device.GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(0.0f, bias) << "the restore still runs";
    }
}

TEST_F(CommandBufferTest, MoreNodeCommandsThanTheRecordedCountGetNodesOfTheirOwn)
{
    RenderingCommandBuffer& buffer = NewBuffer("nodes");
    CommandStreamWriter writer(buffer);
    writer.DrawRenderer(1, 2, 0, 0xFFFF);
    const Matrix4x4f identity = Translation(0.0f);
    writer.DrawMesh(identity.GetPtr(), 1, 2, 0, -1, -1);
    writer.DrawRenderer(1, 2, 0, 0xFFFF);
    // The recorded count is 1, but three node commands follow. The queue already holds 2 nodes, so
    // a correct run ends at 2 + 3 = 5, with no node reused or written past the reserved one.
    buffer.SetRenderNodeCount(1);
    m_Queue.Grow(2);
    Execute(buffer);
    EXPECT_EQ(5, m_Queue.GetSize());
}
