/*
 * Exercises compute shaders without a GPU, on a recording device that gives out made-up program
 * handles and keeps the arguments of a dispatch. A shader holds variants; creating its kernels
 * picks the one that suits the device, after which values, buffers and textures are set by
 * property ID and a dispatch hands them over. The tests follow that order, then cover refused
 * kernels and requests, the copying of append counters, and a write and read back of the stored
 * form. The fixture changes the global graphics caps and restores them after each test.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Hands out a fake program per kernel and keeps what a dispatch handed over.
class ComputeRecordingDevice : public GfxDeviceRecording
{
  public:
    // Records the call first, then answers null for empty code. Otherwise the handle is the
    // running program count times 16, so handles are distinct and non-null. They point at nothing
    // and must never be dereferenced.
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* source, size_t size) override
    {
        GfxDeviceRecording::CreateComputeProgram(source, size);
        if (size == 0)
            return nullptr;
        ++programs;
        return reinterpret_cast<ComputeProgramHandle*>(static_cast<uintptr_t>(programs * 16));
    }
    // Clears the caller's handle as a real release would. The base class is not called and the
    // programs count stays, so that count is of programs created, not of those alive.
    void DestroyComputeProgram(ComputeProgramHandle*& program) override { program = nullptr; }
    void SetComputeUniform(ComputeProgramHandle* program, int parameter, size_t count, const void* data) override
    {
        GfxDeviceRecording::SetComputeUniform(program, parameter, count, data);
        // Keeps only the location. The values themselves go to the base class.
        uniforms.push_back(parameter);
    }
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindings) override
    {
        GfxDeviceRecording::UpdateComputeConstantBuffers(count, buffers, dirtyMask, data, sizes, offsets, bindings);
        // Overwritten by each call, so a test sees the mask of the latest one.
        dirtyHanded = dirtyMask;
    }
    void UpdateComputeResources(int textureCount, const GfxTextureBinding* textures, int bufferCount,
                                const ComputeBufferID* buffers) override
    {
        GfxDeviceRecording::UpdateComputeResources(textureCount, textures, bufferCount, buffers);
        // Copied because the pointers belong to the caller, while the tests look at the bindings
        // after Dispatch has returned.
        boundTextures.assign(textures, textures + textureCount);
        boundBuffers.assign(buffers, buffers + bufferCount);
    }
    bool DispatchComputeProgram(ComputeProgramHandle* program, int x, int y, int z) override
    {
        GfxDeviceRecording::DispatchComputeProgram(program, x, y, z);
        dispatched = program;
        // Lets a test play a device that drops the dispatch: the call is still recorded, but the
        // answer is false.
        return dispatchAnswer;
    }
    int programs = 0;
    std::vector<int> uniforms;
    uint32_t dirtyHanded = 0;
    std::vector<GfxTextureBinding> boundTextures;
    std::vector<ComputeBufferID> boundBuffers;
    ComputeProgramHandle* dispatched = nullptr;
    bool dispatchAnswer = true;
};

// Plain numbers used as property IDs. Tests that depend on a property's name intern one instead.
enum
{
    kColor = 101,
    kWeights = 102,
    kScale = 103,
    kUnused = 104,
    kResult = 105,
    kInput = 106,
    kLoose = 107,
};

ComputeShaderKernelDesc MakeKernel(const char* name)
{
    ComputeShaderKernelDesc k;
    k.name = name;
    const char code[] = "kernel";
    // Here sizeof counts the terminating zero, so the code has 7 bytes. It must not be empty, or
    // the recording device would answer null for the program.
    k.code.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + sizeof code);
    return k;
}

// Two buffers: "Params" (a float4 colour, a 3-float array, a float) used by kernel 0, and "Other"
// that no kernel uses.
ComputeShaderVariant MakeVariant(int kind, int level)
{
    ComputeShaderVariant v;
    v.rendererKind = kind;
    v.rendererLevel = level;
    ComputeShaderConstantBuffer params;
    params.nameID = 1;
    // The colour takes 0 to 15, the weights 16 to 63 and the scale starts at 64; the last 16-byte
    // row is padded, which gives 80.
    params.size = 80;
    // The third number is the byte offset and the fourth the array size, with 0 for a single
    // value. Array elements are 16 bytes apart, so three single floats take 48 bytes.
    params.params = {{kColor, 0, 0, 0, 1, 4}, {kWeights, 0, 16, 3, 1, 1}, {kScale, 0, 64, 0, 1, 1}};
    ComputeShaderConstantBuffer other;
    other.nameID = 2;
    other.size = 16;
    other.params = {{kUnused, 0, 0, 0, 1, 4}};
    v.constantBuffers = {params, other};
    ComputeShaderKernelDesc main = MakeKernel("Main");
    // Refers to "Params" by its name ID, 1, and binds it at slot 0. The pair must match a nameID
    // in v.constantBuffers.
    main.constantBuffers = {{1, 0}};
    main.buffers = {{kInput, 1}};
    main.randomWrites = {{kResult, 0}};
    // For a loose value the offset field is the uniform location, here 7.
    main.looseParams = {{kLoose, 0, 7, 0, 1, 1}};
    // Only "Main" has resources. The other four kernels can be dispatched without setting
    // anything, and tests damage some of them without touching kernel 0.
    v.kernels = {main, MakeKernel("Second"), MakeKernel("Third"), MakeKernel("Fourth"), MakeKernel("Fifth")};
    return v;
}

class ComputeShaderTest : public ::testing::Test
{
  protected:
    // The caps are copied before the body changes them. m_Recording is declared ahead of m_Device
    // and so is destroyed after it; swapping the two would let the device go while the guard still
    // refers to it.
    ComputeShaderTest() : m_Device(&SetGfxDevice, &m_Recording, GetGfxDevicePtr()), m_Caps(GetGraphicsCaps())
    {
        // Renderer 11 at level 4 is the device the tests assume: variants of kind 11 up to that
        // level are candidates.
        m_Recording.SetRenderer(11);
        GetGraphicsCaps().glesLevel = 4;
        GetGraphicsCaps().hasComputeShaders = true;
    }
    ~ComputeShaderTest() override { GetGraphicsCaps() = m_Caps; }

    ComputeRecordingDevice m_Recording;
    ScopedGlobal<GfxDevice*> m_Device;
    GraphicsCaps m_Caps;
};
} // namespace

TEST_F(ComputeShaderTest, TheDevicesLevelOrTheHighestLowerOneOfItsFamilyRuns)
{
    struct Case
    {
        std::vector<std::pair<int, int>> variants;
        int chosen; // index, or -1 for the empty one appended
    };
    // The device has level 4. In the first case 2 and 1 are both lower, and the higher one wins
    // whatever its position; in the second, 4 matches exactly and beats both.
    const Case cases[] = {
        {{{11, 2}, {11, 1}}, 0},          // ES 3.0 over ES 2.0 on ES 3.1
        {{{11, 1}, {11, 2}, {11, 4}}, 2}, // the exact level
        {{{11, 9}, {11, 12}}, -1},        // desktop levels never on ES
        {{{8, 3}, {11, 1}}, 1},           // another kind is not a fallback
    };
    for (const Case& c : cases)
    {
        ComputeShader shader("Test/Levels");
        for (const auto& [kind, level] : c.variants)
            shader.GetVariants().push_back(MakeVariant(kind, level));
        // Taken before the call, since the lookup itself may append a variant.
        const size_t before = shader.GetVariants().size();
        ComputeShaderVariant& chosen = shader.GetVariantForPlatform(kComputeShaderCurrentDevice, 0);
        if (c.chosen < 0)
        {
            // When nothing fits, the list grows by one empty variant and the caller gets a
            // reference to that, so there is always a variant to return.
            EXPECT_EQ(shader.GetVariants().size(), before + 1);
            EXPECT_TRUE(chosen.kernels.empty());
        }
        else
            EXPECT_EQ(&chosen, &shader.GetVariants()[static_cast<size_t>(c.chosen)]);
    }
}

TEST_F(ComputeShaderTest, ValuesCopyTheirPaddedSizeAndADispatchCleansOnlyTheBuffersItsKernelUses)
{
    ComputeShader shader("Test/Values");
    shader.GetVariants().push_back(MakeVariant(11, 3));
    ASSERT_TRUE(shader.CreateKernels());
    // One bit per constant buffer: 3 is binary 11, for "Params" and "Other".
    EXPECT_EQ(shader.GetDirtyConstantBuffers(), 3u) << "every buffer starts dirty";
    // The 16 floats hold 1 to 16, so a value found in the buffer also tells which source element
    // it came from. At 64 bytes the source is larger than either parameter.
    std::vector<float> big(16);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<float>(i + 1);
    // The weights are written before the colour on purpose. If the colour copied more than its 16
    // bytes, it would replace the first weight with 5.
    EXPECT_EQ(shader.SetValueParam(kWeights, 64, big.data()), 1);
    EXPECT_EQ(shader.SetValueParam(kColor, 64, big.data()), 1);
    const float* data = reinterpret_cast<const float*>(shader.GetConstantBufferData());
    EXPECT_EQ(data[3], 4.0f) << "a float4 takes 16 bytes";
    EXPECT_EQ(data[4], 1.0f) << "and no more: the array follows";
    // The weights begin at float 4 and span 12 floats, so float 15 holds the twelfth source value.
    EXPECT_EQ(data[4 + 11], 12.0f) << "a 3-element array takes 48 bytes";
    // Float 16 is byte 64, where the scale lives. Copying all 64 source bytes to the weights would
    // have left 13 here.
    EXPECT_EQ(data[16], 0.0f) << "the next value is untouched";
    EXPECT_EQ(shader.SetValueParam(kLoose, 4, big.data()), 1);
    // The uniform reaches the device when it is set, before any dispatch.
    EXPECT_EQ(m_Recording.uniforms, std::vector<int>{7}) << "a loose value goes to the device at its location";

    const ComputeBuffer input(4, 4, 0);
    ASSERT_EQ(shader.SetBufferParam(0, kInput, input.GetBufferHandle()), 1);
    // kResult is declared as a random write of kernel 0, so the texture has to arrive as an image
    // binding.
    ASSERT_EQ(shader.SetTextureParam(0, kResult, 9, 0), 1);
    EXPECT_EQ(shader.Dispatch(0, 8, 8, 1), 1);
    // The device is given the whole mask, including the bit of the buffer this kernel does not
    // use.
    EXPECT_EQ(m_Recording.dirtyHanded, 3u);
    // 3 with bit 0 cleared leaves 2. Clearing the whole mask would lose the pending upload of a
    // buffer that a different kernel may need.
    EXPECT_EQ(shader.GetDirtyConstantBuffers(), 2u) << "the buffer no kernel uses stays dirty";
    EXPECT_NE(m_Recording.dispatched, nullptr);
    // The list is indexed by slot. The input is declared at slot 1, so there are two entries
    // although one buffer was set.
    ASSERT_EQ(m_Recording.boundBuffers.size(), 2u);
    EXPECT_EQ(m_Recording.boundBuffers[1], input.GetBufferHandle());
    ASSERT_EQ(m_Recording.boundTextures.size(), 1u);
    EXPECT_EQ(m_Recording.boundTextures[0].textureID, 9);
    EXPECT_LT(m_Recording.boundTextures[0].unit, 0) << "a random-write texture is an image";
}

TEST_F(ComputeShaderTest, ADispatchTheDeviceDropsAnswersFailure)
{
    ComputeShader shader("Test/Dropped");
    shader.GetVariants().push_back(MakeVariant(11, 3));
    ASSERT_TRUE(shader.CreateKernels());
    // The failure comes first, which also shows that a dropped dispatch does not block the next
    // one.
    for (const bool ran : {false, true})
    {
        m_Recording.dispatchAnswer = ran;
        EXPECT_EQ(shader.Dispatch(1, 1, 1, 1), ran ? 1 : 0) << "the device ran it: " << ran;
    }
}

TEST_F(ComputeShaderTest, BadKernelsAndRequestsAreRefusedWithOneMessageEach)
{
    ComputeShader shader("Test/Bad");
    // Three separate faults in one variant: a texture slot and a random-write slot, each one past
    // its limit, and a value reaching beyond its buffer. Kernels 0, 3 and 4 stay usable.
    ComputeShaderVariant v = MakeVariant(11, 3);
    v.kernels[1].textures = {{kInput, 16}};
    v.kernels[2].randomWrites = {{kResult, 8}};
    // Interned because the message prints the value's name.
    const int32_t bad = PropertyIDFromName("_PastTint");
    v.constantBuffers[0].params.push_back({bad, 0, 72, 0, 1, 4}); // 72 + 16 passes 80
    shader.GetVariants().push_back(v);
    {
        ConsoleCapture console;
        // Still succeeds: a refused kernel or value does not take the rest of the shader down.
        ASSERT_TRUE(shader.CreateKernels());
        const std::string text = console.Text();
        EXPECT_NE(text.find("kernel Second variant unsupported (texture slot 16 outside 0..15)"), std::string::npos)
            << text;
        EXPECT_NE(text.find("kernel Third variant unsupported (random write slot 8 outside 0..7)"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Compute shader (Test/Bad): value _PastTint at offset 72 passes"), std::string::npos)
            << text;
    }
    const float color[4] = {1, 2, 3, 4};
    shader.SetValueParam(bad, sizeof color, color);
    const std::vector<uint8_t> zeros(16, 0);
    // Bytes 64 to 79 are the end of the buffer and include 72 to 79, the part a clipped write
    // would have filled.
    EXPECT_EQ(std::memcmp(shader.GetConstantBufferData() + 64, zeros.data(), 16), 0)
        << "the refused value is never written";
    // The refused value must not be sent as a loose uniform either.
    EXPECT_TRUE(m_Recording.uniforms.empty());
    const struct
    {
        // A null message means the request has to fail silently; otherwise the text must appear in
        // the console. Index 5 is one past the last kernel, while index 1 exists but was refused
        // above.
        const char* what;
        int (*call)(ComputeShader&);
        int result;
        const char* message;
    } cases[] = {
        {"buffer of kernel 5", [](ComputeShader& s) { return s.SetBufferParam(5, kInput, 1); }, 0,
         "Kernel index (5) out of range"},
        {"buffer of kernel -1", [](ComputeShader& s) { return s.SetBufferParam(-1, kInput, 1); }, 0,
         "Kernel index (-1) out of range"},
        {"texture of kernel 5", [](ComputeShader& s) { return s.SetTextureParam(5, kResult, 1, 0); }, 0, nullptr},
        {"dispatch of a refused kernel", [](ComputeShader& s) { return s.Dispatch(1, 1, 1, 1); }, 0,
         "Kernel at index (1) is invalid"},
        {"dispatch of kernel 5", [](ComputeShader& s) { return s.Dispatch(5, 1, 1, 1); }, 0,
         "Kernel index (5) out of range"},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case, so a message from an earlier request cannot satisfy a
        // later one.
        ConsoleCapture console;
        EXPECT_EQ(c.call(shader), c.result) << c.what;
        if (c.message != nullptr)
            EXPECT_NE(console.Text().find(c.message), std::string::npos) << c.what << ": " << console.Text();
        else
            EXPECT_EQ(console.Text(), "") << c.what;
    }

    ComputeShader none("Test/None");
    // Kind 17 does not match renderer 11, so no kernel can be built.
    none.GetVariants().push_back(MakeVariant(17, 9));
    ConsoleCapture console;
    EXPECT_FALSE(none.CreateKernels());
    EXPECT_NE(console.Text().find("Compute shader (Test/None): no variant for this device"), std::string::npos)
        << console.Text();
    // Kernel 0 was built and is in range, which leaves the missing capability as the reason for
    // the failure. The fixture's destructor puts the caps back.
    GetGraphicsCaps().hasComputeShaders = false;
    EXPECT_EQ(shader.Dispatch(0, 1, 1, 1), 0);
    EXPECT_NE(console.Text().find("Platform does not support compute shaders"), std::string::npos);
}

TEST_F(ComputeShaderTest, CopyCountNeedsACountingSource)
{
    const ComputeBuffer plain(4, 4, 0), append(4, 4, ComputeBuffer::kAppend), destination(4, 4, 0);
    // Cleared after the buffers are made, so only calls caused by CopyCount are counted.
    m_Recording.ClearCalls();
    // Neither a source without the append flag nor a null destination may reach the device; the
    // valid pair after them must do so exactly once.
    ComputeBuffer::CopyCount(&plain, &destination, 0);
    ComputeBuffer::CopyCount(&append, nullptr, 0);
    EXPECT_EQ(m_Recording.CountCalls(kGfxOp_CopyComputeBufferCount), 0u);
    ComputeBuffer::CopyCount(&append, &destination, 4);
    EXPECT_EQ(m_Recording.CountCalls(kGfxOp_CopyComputeBufferCount), 1u);
}

TEST_F(ComputeShaderTest, TheStoredFormReadsBackAndLoadingBuildsTheKernelsOrRefusesADamagedCount)
{
    // Made through the object factory, and therefore released with DestroySingleObject instead of
    // living on the stack like the shaders of the other tests.
    const auto produce = []
    {
        return static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    };
    ComputeShader* stored = produce();
    stored->SetName("Test/Stored");
    // Files keep names: every ID of the stored variants is an interned name's.
    const auto named = [](int32_t id) { return PropertyIDFromName(("_Name" + std::to_string(id)).c_str()); };
    // Works on its own copy of the variant and replaces the IDs of buffers, values, kernel
    // resources and loose values. An ID left out here would have no name to be stored under.
    const auto intern = [&](ComputeShaderVariant v)
    {
        for (ComputeShaderConstantBuffer& cb : v.constantBuffers)
        {
            cb.nameID = named(cb.nameID);
            for (ComputeShaderValueParam& p : cb.params)
                p.nameID = named(p.nameID);
        }
        for (ComputeShaderKernelDesc& k : v.kernels)
        {
            for (auto* list : {&k.constantBuffers, &k.textures, &k.buffers, &k.randomWrites})
                for (ComputeShaderResource& r : *list)
                    r.nameID = named(r.nameID);
            for (ComputeShaderValueParam& p : k.looseParams)
                p.nameID = named(p.nameID);
        }
        return v;
    };
    // The variant of the foreign kind comes first, so loading has to choose the second one rather
    // than simply the first.
    stored->GetVariants() = {intern(MakeVariant(17, 9)), intern(MakeVariant(11, 3))};
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, bytes);
    stored->TransferBinaryStreamWriter(writer);
    DestroySingleObject(stored);

    // Reads the first size bytes and then runs the after-load step, which builds the kernels. A
    // size below the full length imitates a file cut short.
    const auto read = [&](size_t size, ComputeShader& into)
    {
        MemoryRangeCacher source(bytes.data(), size, "compute-shader-test");
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, size);
        into.TransferBinaryStreamReader(reader);
        reader.GetCursor().End();
        into.OnAfterLoad(0);
    };
    ComputeShader* loaded = produce();
    read(bytes.size(), *loaded);
    EXPECT_STREQ(loaded->GetName(), "Test/Stored");
    ASSERT_EQ(loaded->GetVariants().size(), 2u);
    const ComputeShaderVariant& es = loaded->GetVariants()[1];
    // Built without interning, so it serves for counts and code bytes but not for IDs, which are
    // compared through named().
    const ComputeShaderVariant expected = MakeVariant(11, 3);
    EXPECT_EQ(es.rendererLevel, 3);
    ASSERT_EQ(es.kernels.size(), expected.kernels.size());
    EXPECT_EQ(es.kernels[0].name, "Main");
    // Both sides are copied into the same vector type, so the comparison covers length and
    // content.
    EXPECT_EQ(std::vector<uint8_t>(es.kernels[0].code.begin(), es.kernels[0].code.end()),
              std::vector<uint8_t>(expected.kernels[0].code.begin(), expected.kernels[0].code.end()));
    EXPECT_EQ(es.kernels[0].randomWrites[0].nameID, named(kResult));
    // The kernel finds its constant buffer by this ID, so the two must still agree after names
    // were written and read.
    EXPECT_EQ(es.kernels[0].constantBuffers[0].nameID, es.constantBuffers[0].nameID);
    EXPECT_EQ(es.kernels[0].looseParams[0].offset, 7);
    ASSERT_EQ(es.constantBuffers.size(), 2u);
    EXPECT_EQ(es.constantBuffers[0].params[1].arraySize, 3);
    EXPECT_EQ(loaded->GetKernelCount(), 5) << "loading built the level-3 variant's kernels on level 4";
    // Five in total also shows that the object which was only written never built any programs.
    EXPECT_EQ(m_Recording.programs, 5);
    DestroySingleObject(loaded);

    ComputeShader* damaged = produce();
    ConsoleCapture console;
    // Half of the bytes still contain the name, which the error message can therefore quote, but
    // not all the variants.
    read(bytes.size() / 2, *damaged);
    // Nothing of a partly read list is kept, so no kernel is built from incomplete data.
    EXPECT_TRUE(damaged->GetVariants().empty());
    EXPECT_EQ(damaged->GetKernelCount(), 0);
    EXPECT_NE(console.Text().find("Compute shader (Test/Stored): the stored variants are corrupt"), std::string::npos)
        << console.Text();
    EXPECT_EQ(console.Text().find("no variant for this device"), std::string::npos) << "one error, not two";
    DestroySingleObject(damaged);
}
