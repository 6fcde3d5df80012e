// Turning stored shaders into runtime shaders: passes, render state, variants by tier and program
// type, parameter limits, and stored data that is damaged or hostile.
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{

// Writes shader records, sound ones and deliberately damaged ones, loads them and compares the
// runtime that results with what was stored. TestShaderBuilder makes most of the records; where
// the blob bytes themselves are under test, or a variant must name an entry of the test's
// choosing, the records are filled in by hand. Many shaders carry a plain variant or a second
// sub-shader that must survive, so a dropped part shows as a smaller count and not as an
// unsupported shader. No error shader is installed here, so a shader with nothing left has no
// runtime at all.
class ShaderLoadingTest : public ShaderRuntimeTest
{
};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// One sub-program of each stage naming blob entry `index`.
void UseEntry(SerializedPass& pass, uint32_t index, int type = 4)
{
    for (int stage = 1; stage <= 2; ++stage)
    {
        SerializedSubProgram sp;
        sp.m_BlobIndex = index;
        sp.m_GpuProgramType = type;
        pass.m_Programs[stage].m_SubPrograms.push_back(sp);
        // Stages 1 and 2 set bits 2 and 4, so the mask gains 6. It is kept in step with the
        // programs added by hand.
        pass.m_ProgramMask |= 1u << stage;
    }
}
} // namespace

// Six passes are stored and five are built. The deferred one is left out, so the runtime indices
// are one lower than the stored ones: Lit is 0, LitForward is 1 and the shadow casters are 2 to 4.
TEST_F(ShaderLoadingTest, PassesTheirLightModesAndRenderState)
{
    TestShaderBuilder b("Test/Passes");
    SerializedPass deferred = MakeTestPass("D", "Deferred");
    SerializedPass lit = MakeTestPass("Lit", nullptr);
    // Lighting without a light mode makes the pass a vertex-lit one; the next pass has the same
    // flag but names ForwardBase and is left alone.
    lit.m_State.lighting = true;
    SerializedPass litForward = MakeTestPass("LitForward", "ForwardBase");
    litForward.m_State.lighting = true;
    SerializedPass shadowFixed = MakeTestPass("ShadowFixed", "ShadowCaster");
    // The pair 1, 1 on a shadow caster is the one that loading turns into 0, 0. The next pass,
    // with 1, 2, must come through unchanged.
    shadowFixed.m_State.offsetFactor.val = 1;
    shadowFixed.m_State.offsetUnits.val = 1;
    SerializedPass shadowOther = MakeTestPass("ShadowOther", "ShadowCaster");
    shadowOther.m_State.offsetFactor.val = 1;
    shadowOther.m_State.offsetUnits.val = 2;
    SerializedPass shadowBound = MakeTestPass("ShadowBound", "ShadowCaster");
    shadowBound.m_State.offsetFactor.val = 1;
    shadowBound.m_State.offsetUnits.val = 1;
    // Binding the units to a property takes this pass out of that rule although both stored
    // numbers are 1: the factor stays 1 and the units come from the property.
    shadowBound.m_State.offsetUnits.name.Init("_OffsetUnits");
    shadowBound.m_State.stencilRef.name.Init("_StencilRef");
    // Goes through pointers so that the programs land in the passes themselves, before the
    // sub-shader below copies them.
    for (SerializedPass* p : {&deferred, &lit, &litForward, &shadowFixed, &shadowOther, &shadowBound})
        b.AddProgramPair(*p, kGood);
    b.AddSubShader({deferred, lit, litForward, shadowFixed, shadowOther, shadowBound});
    Shader* shader = Load(b);
    const Pallastre::SubShader& sub = *shader->GetRuntime()->subShaders.at(0);
    ASSERT_EQ(5, sub.passCount) << "the deferred pass is never built";
    EXPECT_EQ("Lit", std::string(sub.passes[0]->name.c_str()));
    EXPECT_EQ(kShaderTagVertex, sub.passes[0]->tags.Get(kShaderTagLightMode)) << "lighting without a light mode";
    EXPECT_EQ(Pallastre::kPassTypeVertex, sub.passes[0]->passType);
    EXPECT_EQ(Pallastre::kPassTypeForwardBase, sub.passes[1]->passType) << "its own light mode stays";

    struct Offsets
    {
        float factor, units;
        int32_t unitsProperty;
    };
    // One row for each shadow caster, in order. A property of -1 means that the value is a
    // constant; in the bound row the value is 0 and the stored 1 is not carried over.
    const Offsets expected[] = {{0, 0, -1}, {1, 2, -1}, {1, 0, FastPropertyName("_OffsetUnits").index}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(sub.passes[2 + i]->name.c_str());
        const Pallastre::PassState& state = sub.passes[static_cast<size_t>(2 + i)]->state;
        EXPECT_EQ(expected[i].factor, state.offsetFactor.value);
        EXPECT_EQ(expected[i].units, state.offsetUnits.value);
        EXPECT_EQ(expected[i].unitsProperty, state.offsetUnits.property);
    }
    const dynamic_array<int32_t>& referenced = sub.passes[4]->state.referencedProperties;
    // Properties used by the render state are gathered in a list, which must also take in the
    // stencil reference and not just blend or offset values.
    EXPECT_NE(referenced.end(), std::find(referenced.begin(), referenced.end(), FastPropertyName("_StencilRef").index));
}

TEST_F(ShaderLoadingTest, AnOnlyDeferredSubShaderEndsWithoutPasses)
{
    TestShaderBuilder b("Test/OnlyDeferred");
    // Upper case here and mixed case in the test above: the light mode is matched without regard
    // to case.
    SerializedPass deferred = MakeTestPass("D", "DEFERRED");
    b.AddProgramPair(deferred, kGood);
    b.AddSubShader({deferred});
    SerializedPass forward = MakeTestPass("F", "ForwardBase");
    b.AddProgramPair(forward, kGood);
    b.AddSubShader({forward});
    ConsoleCapture console;
    Shader* shader = Load(b);
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/OnlyDeferred' - All passes removed"));
    // The emptied sub-shader is removed and not kept as a gap, so the forward one moves from index
    // 1 to 0.
    ASSERT_EQ(1u, shader->GetRuntime()->subShaders.size());
    EXPECT_EQ("F", std::string(shader->GetRuntime()->subShaders[0]->passes[0]->name.c_str()));
}

TEST_F(ShaderLoadingTest, VariantsFollowTheTierAndTheProgramType)
{
    struct Case
    {
        int tier;
        int type;
        bool kept;
        bool logged;
    };
    // With type 4, tiers -1, 0 and 3 are kept while 1 and 2 are passed over in silence. With tier
    // 3, type 5 is also dropped silently, but 99 and 0 are reported.
    const Case cases[] = {
        {0, 4, true, false},  {1, 4, false, false}, {2, 4, false, false}, {3, 4, true, false},
        {-1, 4, true, false}, {3, 5, false, false}, {3, 99, false, true}, {3, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tier " << c.tier << " type " << c.type);
        TestShaderBuilder b("Test/Tier");
        SerializedPass p = MakeTestPass("P", "ForwardBase");
        // This plain variant is kept in every case, so the program exists and the count is 2 or 1,
        // never 0.
        b.AddVariant(p, 1, kGood);
        b.AddVariant(p, 1, kGood, {"VA"}, c.type, c.tier);
        b.AddVariant(p, 2, kGood);
        b.AddSubShader({p});
        ConsoleCapture console;
        Shader* shader = Load(b);
        EXPECT_EQ(c.kept ? 2u : 1u, FirstPass(shader)->state.programs[1]->GetSubProgramCount());
        EXPECT_EQ(c.logged, console.Contains("Failed to create a shader variant in 'Test/Tier'. You probably have "
                                             "precompiled shader asset from an old Tarvo version."))
            << console.Text();
    }
}

// The device in use allows 16 textures, so 17 is the smallest number that must be refused.
TEST_F(ShaderLoadingTest, TooManyTextureParametersDropTheVariantAndLogOnce)
{
    ProgramBlobEntryDesc desc;
    desc.programType = 4;
    desc.code = kGood;
    desc.codeLength = static_cast<uint32_t>(strlen(kGood));
    desc.constantBuffers.push_back(ProgramBlobConstantBuffer{"", 0, {}});
    static const char* const kTextureNames[] = {"_T0", "_T1",  "_T2",  "_T3",  "_T4",  "_T5",  "_T6",  "_T7", "_T8",
                                                "_T9", "_T10", "_T11", "_T12", "_T13", "_T14", "_T15", "_T16"};
    for (int i = 0; i < 17; ++i)
        desc.bindings.push_back(ProgramBlobBinding{kTextureNames[i], 0, i, 2});
    std::vector<uint8_t> entry;
    WriteProgramBlobEntry(desc, entry);

    ConsoleCapture console;
    TestShaderBuilder b("Test/Textures");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddVariant(p, 1, kGood);
    // The entry is added by hand after the first variant, so its index is taken from the size of
    // the list and not written as a number.
    b.Entries().push_back(entry);
    // Two variants name the same entry and both must go, yet the message may appear just once for
    // the shader.
    for (int copy = 0; copy < 2; ++copy)
    {
        SerializedSubProgram many;
        many.m_BlobIndex = static_cast<uint32_t>(b.Entries().size() - 1);
        many.m_GpuProgramType = 4;
        p.m_Programs[1].m_SubPrograms.push_back(many);
    }
    b.AddVariant(p, 2, kGood);
    b.AddSubShader({p});
    Shader* shader = Load(b);
    EXPECT_EQ(1u, FirstPass(shader)->state.programs[1]->GetSubProgramCount());
    EXPECT_EQ(1u, CountOf(console.Text(), "Shader 'Test/Textures' uses 17 texture parameters, more than the 16 "
                                          "supported by the current graphics device."))
        << console.Text();
}

TEST_F(ShaderLoadingTest, UsePassesSplitAtTheLastSlash)
{
    TestShaderBuilder source("Legacy Shaders/VertexLit");
    SerializedPass caster = MakeTestPass("SHADOWCASTER", "ShadowCaster");
    SerializedPass other = MakeTestPass("Other", "Vertex");
    source.AddProgramPair(caster, kGood);
    source.AddProgramPair(other, kGood);
    // The caster is stored second on purpose: a lookup that took the first pass instead of going
    // by name would return "Other".
    source.AddSubShader({other, caster});
    Shader* vertexLit = Load(source);

    struct Case
    {
        const char* useName;
        bool found;
    };
    const Case cases[] = {
        {"Legacy Shaders/VertexLit/SHADOWCASTER", true},
        {"Legacy Shaders/VertexLit/shadowcaster", false}, // pass names are case-sensitive
        {"Legacy Shaders/VertexLit", false},              // shader "Legacy Shaders", pass "VertexLit"
        {"SHADOWCASTER", false},
        {"/Legacy Shaders/VertexLit/SHADOWCASTER", false}, // a leading "/" names nothing
        {"/SHADOWCASTER", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.useName);
        TestShaderBuilder b("Test/UsePass");
        SerializedPass use;
        // Type 1 marks a pass that is borrowed by name; it has no programs of its own.
        use.m_Type = 1;
        use.m_UseName = c.useName;
        SerializedPass own = MakeTestPass("Own", "ForwardBase");
        b.AddProgramPair(own, kGood);
        b.AddSubShader({own, use});
        // A second sub-shader without the use-pass keeps the shader alive when the first is
        // dropped, so the count tells the cases apart: 2 if found, 1 if not.
        b.AddSubShader({own});
        b.AddDependency(vertexLit->GetInstanceID());
        Shader* shader = Load(b);
        const Pallastre::RuntimeShader& rt = *shader->GetRuntime();
        if (!c.found)
        {
            EXPECT_EQ(1u, rt.subShaders.size()) << "a use-pass that finds nothing drops its sub-shader";
            continue;
        }
        ASSERT_EQ(2u, rt.subShaders.size());
        ASSERT_EQ(2, rt.subShaders[0]->passCount);
        Pallastre::Pass* shared = rt.subShaders[0]->passes[1];
        EXPECT_EQ(vertexLit->GetRuntime()->subShaders[0]->passes[1], shared) << "the pass is shared, not copied";
        // One reference is held by the source shader and one by this shader. The found case runs
        // first, so no earlier iteration has added to the count.
        EXPECT_EQ(2, shared->refCount);
    }
}

TEST_F(ShaderLoadingTest, HostileProgramBlobsAreLoggedAndSkipped)
{
    std::vector<uint8_t> good = MakeGlslProgramEntry(4, kGood);
    std::vector<uint8_t> blob;
    // A sound blob with one entry, which the cases below damage. The first four bytes hold the
    // entry count, and the four at offset 8 hold the length of the first entry.
    WriteProgramBlob({good}, blob);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
        uint32_t index;
        const char* message;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = blob;
        const uint32_t count = 0x7fffffffu; // a table that cannot fit
        memcpy(b.data(), &count, 4);
        // Index 3 is below the false count, so comparing the index with the count does not catch
        // this; the table has to be measured against the size of the blob.
        cases.push_back({"count past the blob", b, 3, "Failed to load GpuProgram from binary shader data in"});
    }
    {
        std::vector<uint8_t> b = blob;
        // A sum in 32 bits would wrap and look small: 16 + 0xfffffff0 gives 0. The range has to be
        // checked without that overflow.
        const uint32_t length = 0xfffffff0u; // offset + length past the end (and past 32 bits)
        memcpy(b.data() + 8, &length, 4);
        cases.push_back({"range past the end", b, 0, "Failed to load GpuProgram from binary shader data in"});
    }
    {
        std::vector<uint8_t> b = blob;
        b.resize(b.size() - 6); // the entry is cut short
        // The length is lowered by the same 6 bytes, so the range fits the blob again and the
        // damage can be noticed only while the entry itself is read.
        const uint32_t shortLength = static_cast<uint32_t>(good.size() - 6);
        memcpy(b.data() + 8, &shortLength, 4);
        cases.push_back({"entry cut short", b, 0, "Failed to load GpuProgram from binary shader data in"});
    }
    // The blob is whole here, but with one entry the sole valid index is 0. This counts as not
    // found and has a different message from the damaged cases.
    cases.push_back({"index past the entries", blob, 1, "Failed to find expected binary shader data in"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderAssetRecord record;
        // The messages quote this name, "Hostile", and not the "Test/Hostile" of the parsed form.
        record.m_Name = "Hostile";
        record.m_ParsedForm.m_Name = "Test/Hostile";
        SerializedPass p = MakeTestPass("P", "ForwardBase");
        UseEntry(p, c.index);
        SerializedSubShader sub;
        sub.m_Passes.push_back(p);
        record.m_ParsedForm.m_SubShaders.push_back(sub);
        ConsoleCapture console;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteShaderAssetWithBlobsForTools(record, {{9, c.blob}}, bytes));
        Shader* shader = LoadBytes(bytes);
        EXPECT_TRUE(console.Contains(std::string(c.message) + " 'Hostile'.")) << console.Text();
        ASSERT_NE(nullptr, shader->GetRuntime());
        // The variant is built from the stored record itself, which holds no code.
        const Pallastre::Program* vertex = FirstPass(shader)->state.programs[1];
        ASSERT_NE(nullptr, vertex);
        // A bad entry does not remove the variant: it stays in the list without keywords, so the
        // shader still has a runtime.
        ASSERT_EQ(1u, vertex->GetSubProgramCount());
        EXPECT_TRUE(vertex->GetSubProgramAt(0)->GetKeywords().IsEmpty());
    }
}

TEST_F(ShaderLoadingTest, ChannelsFromOutsideTheVertexChannelsAreRecordedOnce)
{
    TestShaderBuilder b("Test/Channels");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    // This is the first entry pushed, so it has index 0, which UseEntry names for both stages.
    // Channel 2 is valid, while 100 and -3 lie outside the vertex channels.
    b.Entries().push_back(MakeGlslProgramEntry(4, kGood, {}, {{100, 12}, {2, 14}, {-3, 13}}));
    UseEntry(p, 0);
    // The stored record's own channels (one byte each in files) when the entry is not used.
    SerializedSubProgram stored;
    // No blob index is set, so this variant has to be built from the channels in the record.
    stored.m_GpuProgramType = 4;
    stored.m_Channels.m_Channels.push_back(ShaderBindChannel{100, 12});
    stored.m_Channels.m_Channels.push_back(ShaderBindChannel{100, 12});
    stored.m_Channels.m_Channels.push_back(ShaderBindChannel{-128, 27});
    stored.m_Channels.m_Channels.push_back(ShaderBindChannel{3, 15});
    stored.m_KeywordSet = Keywords({"VA"});
    p.m_Programs[1].m_SubPrograms.push_back(stored);
    b.AddSubShader({p});
    ConsoleCapture console;
    Shader* shader = Load(b);
    std::vector<std::string> messages;
    for (const ShaderError& e : shader->GetErrors().GetErrors())
        messages.push_back(e.message.c_str());
    // The binding 100 to 12 occurs in the entry and twice in the record but is listed once. The
    // order is that of the text and not of loading: -128 comes first although its variant is the
    // second.
    EXPECT_EQ((std::vector<std::string>{"Invalid channel binding (-128 to 27)", "Invalid channel binding (-3 to 13)",
                                        "Invalid channel binding (100 to 12)"}),
              messages)
        << "each error once";
    EXPECT_TRUE(console.Contains("binds vertex channel 100")) << console.Text();
    const Pallastre::Program* vertex = FirstPass(shader)->state.programs[1];
    ASSERT_EQ(2u, vertex->GetSubProgramCount());
    // Index 1 is the variant built from the record, as UseEntry added its own first.
    Pallastre::SubProgram* fromStored = vertex->GetSubProgramAt(1);
    // Channel 3 is the one valid binding of the record, so slot 3 is filled and the others stay at
    // -1; the rejected bindings must leave no trace in the map.
    EXPECT_EQ(3, fromStored->GetChannelMap()[3]);
    for (int c : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(-1, fromStored->GetChannelMap()[c]);
}

// The same failing program as in the fallback tests, but with no error shader to fall back on. The
// runtime stays null, and code that uses such a shader has to cope with that.
TEST_F(ShaderLoadingTest, WithoutAnErrorShaderAnUnsupportedShaderHasNoPasses)
{
    TestShaderBuilder b("Test/Nothing");
    SerializedPass p = MakeTestPass("P", nullptr);
    b.AddProgramPair(p, "// fail");
    b.AddSubShader({p});
    ConsoleCapture console;
    Shader* shader = Load(b);
    EXPECT_EQ(nullptr, shader->GetRuntime());
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(0, shader->GetPassCount());
    PassContext context;
    Pallastre::SubProgram* out[kShaderProgramStageCount];
    // The call is repeated to show that its message is logged once and not for every draw. The
    // null shader below has a message of its own.
    EXPECT_FALSE(SelectShaderPassPrograms(shader, 0, out, context));
    EXPECT_FALSE(SelectShaderPassPrograms(shader, 0, out, context));
    EXPECT_FALSE(SelectShaderPassPrograms(nullptr, 0, out, context));
    // The array was never initialised, so null entries prove that a failed selection still writes
    // every stage.
    for (Pallastre::SubProgram* o : out)
        EXPECT_EQ(nullptr, o);
    EXPECT_EQ(1u, CountOf(console.Text(), "A pass of a shader without passes cannot be drawn")) << console.Text();
    EXPECT_EQ(1u, CountOf(console.Text(), "A pass of a missing shader cannot be drawn"));
    // Completing the load again has nothing to build from and changes nothing.
    shader->EnsureRuntime();
    EXPECT_EQ(nullptr, shader->GetRuntime());
}

TEST_F(ShaderLoadingTest, WithoutADeviceEveryTypeLoadsAndNothingIsMissing)
{
    // The fixture's device is put back when the test ends. The two guards are undone in reverse
    // order, the renderer first and the device after it.
    const ScopedGlobal<GfxDevice*> noDevice(&SetGfxDevice, nullptr, &m_Device);
    const ScopedGlobal<int> renderer(&SetShaderBlobRenderer, 4, 11);
    TestShaderBuilder b("Test/NoDevice");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddVariant(p, 1, kGood);
    // Type 5 is dropped when a device is present, as the tier test shows; without one there is
    // nothing to rule it out, so the vertex program has two variants.
    b.AddVariant(p, 1, kGood, {"VA"}, 5);
    b.AddVariant(p, 2, kGood);
    SerializedSubProgram missing;
    // Far beyond the few entries this builder holds. With a device such an index is reported; here
    // the variant is kept, giving the fragment program its second one, and no message about
    // missing data may appear.
    missing.m_BlobIndex = 40;
    missing.m_GpuProgramType = 4;
    p.m_Programs[2].m_SubPrograms.push_back(missing);
    b.AddSubShader({p});
    ConsoleCapture console;
    Shader* shader = Load(b);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(2u, FirstPass(shader)->state.programs[1]->GetSubProgramCount());
    EXPECT_EQ(2u, FirstPass(shader)->state.programs[2]->GetSubProgramCount());
    EXPECT_FALSE(console.Contains("Failed to find expected binary shader data")) << console.Text();
}
