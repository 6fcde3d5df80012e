// Pass types and flags from tags, sub-shader summaries, the active sub-shader and the sub-shader of
// each render path, and render queues.
#include "ShaderRuntimeTestSupport.h"

#include <climits>

namespace
{
const char* const kCode = "// vertex and fragment";

class RuntimeShaderTest : public ShaderRuntimeTest
{
};
} // namespace

TEST(RenderQueueParsing, NamesOffsetsAndFailures)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Names match in any letter case, and the sign of the offset is optional: "Background2" is
    // 1000 + 2. Spaces may stand before the sign but not after it, and a sign without digits makes
    // the whole text invalid.
    const Case cases[] = {
        {"Geometry", true, 2000},
        {"geometry", true, 2000},
        {"Transparent+1", true, 3001},
        {"AlphaTest-50", true, 2400},
        {"Background2", true, 1002},
        {"Geometry-1", true, 1999},
        {"Overlay +10", true, 4010},
        {"Overlay + 10", false, 0}, // spaces before the sign only
        {"Geometry+", false, 0},
        {"Geometry-x", false, 0},
        {"Opaque", false, 0},
        {"", false, 0},
        // An offset beyond the int range is clamped instead of overflowing.
        {"Geometry+99999999999999999999999", true, INT_MAX},
        {"Background-99999999999999999999999", true, INT_MIN},
        {"Overlay+2147483647", true, INT_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // No case expects -7, so a parse that reports success without writing the output is
        // noticed.
        int32_t value = -7;
        EXPECT_EQ(c.ok, Pallastre::ParseRenderQueue(c.text, value));
        if (c.ok)
        {
            // The limit holds for the sum, not just the offset.
            // "Background-99999999999999999999999" gives INT_MIN itself, not INT_MIN + 1000, and
            // "Overlay+2147483647" stops at INT_MAX although its offset fits an int.
            EXPECT_EQ(c.value, value);
        }
    }
}

TEST_F(RuntimeShaderTest, LightModeGivesThePassTypeAndOptionsGiveFlags)
{
    struct Case
    {
        const char* lightMode;
        const char* requireOptions;
        const char* passFlags;
        int type;
        int flags;
    };
    // An unknown mode differs from a missing tag: "NoSuchMode" gives a pass that is never
    // executed, no tag gives the type Always. The flags are bits, 1 for soft vegetation and 2 for
    // only directional, so both together make 3. The last row finds its flag among other words.
    const Case cases[] = {
        {"ForwardBase", nullptr, nullptr, Pallastre::kPassTypeForwardBase, 0},
        {"FORWARDBASE", nullptr, nullptr, Pallastre::kPassTypeForwardBase, 0},
        {"forwardbase", nullptr, nullptr, Pallastre::kPassTypeForwardBase, 0},
        {"ShadowCaster", nullptr, nullptr, Pallastre::kPassTypeShadowCaster, 0},
        {"Vertex", nullptr, nullptr, Pallastre::kPassTypeVertex, 0},
        {"MotionVectors", nullptr, nullptr, Pallastre::kPassTypeMotionVectors, 0},
        {"NoSuchMode", nullptr, nullptr, Pallastre::kPassTypeNeverExecuted, 0},
        {nullptr, nullptr, nullptr, Pallastre::kPassTypeAlways, 0},
        {"ForwardBase", "softvegetation", "OnlyDirectional", Pallastre::kPassTypeForwardBase, 3},
        {"ForwardAdd", "Other", "x onlydirectional y", Pallastre::kPassTypeForwardAdd, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightMode ? c.lightMode : "(none)");
        Pallastre::Pass* pass = TARVO_NEW(Pallastre::Pass, kMemShader)();
        if (c.lightMode)
            pass->tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetID(c.lightMode);
        if (c.requireOptions)
            pass->tags.tags[kShaderTagRequireOptions] = ShaderTagRegistry::GetID(c.requireOptions);
        if (c.passFlags)
            pass->tags.tags[kShaderTagPassFlags] = ShaderTagRegistry::GetID(c.passFlags);
        // Type and flags are worked out from the tags, so this call has to come after they are
        // set.
        pass->UpdateTypeAndFlags();
        EXPECT_EQ(c.type, pass->passType);
        EXPECT_EQ(c.flags, pass->passFlags);
        pass->Release();
    }
}

TEST_F(RuntimeShaderTest, SubShaderSummaryAndPathChoice)
{
    TestShaderBuilder b("Test/Paths");
    // Sub-shader 0: vertex-lit and forward; 1: light pre-pass only; 2: only passes without a mode.
    SerializedPass vertexLit = MakeTestPass("V", "Vertex");
    SerializedPass forward = MakeTestPass("F", "ForwardBase");
    SerializedPass shadow = MakeTestPass("S", "ShadowCaster");
    SerializedPass prepass = MakeTestPass("P", "PrePassBase");
    SerializedPass always = MakeTestPass("A", nullptr);
    // The loop goes through pointers so that the programs land in the named passes themselves. It
    // must run before the AddSubShader calls, whose braces copy the passes.
    for (SerializedPass* p : {&vertexLit, &forward, &shadow, &prepass, &always})
        b.AddProgramPair(*p, kCode);
    b.AddSubShader({vertexLit, shadow, forward});
    b.AddSubShader({prepass});
    b.AddSubShader({always});
    // This changes the parsed form, so it has to happen after the sub-shader is added and before
    // Load.
    b.Parsed().m_SubShaders[0].m_Tags.tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    Shader* shader = Load(b);
    ASSERT_TRUE(shader->IsSupported());
    const Pallastre::RuntimeShader& rt = *shader->GetRuntime();
    ASSERT_EQ(3u, rt.subShaders.size());
    // Bit 0 stands for vertex-lit and bit 2 for forward, so the mask is 1 | 4 = 5. The shadow
    // caster adds no bit.
    EXPECT_EQ((1 << 0) | (1 << 2), rt.subShaders[0]->pathMask);
    // The shadow pass keeps its index, 1 in the order vertexLit, shadow, forward, even though
    // casting is off.
    EXPECT_EQ(1, rt.subShaders[0]->shadowCasterPass);
    EXPECT_EQ(0, rt.subShaders[0]->castsShadows);
    EXPECT_EQ(1, rt.subShaders[0]->hasLitPath);
    EXPECT_EQ(1 << 3, rt.subShaders[1]->pathMask);
    EXPECT_EQ(5, rt.subShaders[2]->pathMask) << "only mode-less passes: vertex-lit and forward";
    EXPECT_EQ(0, rt.activeSubShader);
    // Sub-shader 0 serves paths 0 and 2. Path 3 stays at -1 although sub-shader 1 has bit 3 in its
    // mask.
    const int32_t expectedPaths[Pallastre::kRenderPathCount] = {0, -1, 0, -1, -1, -1};
    for (int j = 0; j < Pallastre::kRenderPathCount; ++j)
        EXPECT_EQ(expectedPaths[j], rt.pathSubShader[j]) << "path " << j << ": a more preferred sub-shader serves "
                                                         << "an earlier path";
    int passIndex = -1;
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassForSubShader(0, passIndex)) << "shadow casting forced off";
    // The forced-off tag affects the query for one sub-shader; the queries on the shader itself
    // still give the pass at index 1.
    EXPECT_EQ(shader->GetShadowCasterPass(), rt.subShaders[0]->passes[1]);
    EXPECT_EQ(1, shader->GetShadowCasterPassIndex());
}

TEST_F(RuntimeShaderTest, ActiveSubShaderFollowsLodAndRenderPipeline)
{
    TestShaderBuilder b("Test/Lod");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddProgramPair(p, kCode);
    b.AddSubShader({p}, 600);
    b.AddSubShader({p}, 300);
    b.AddSubShader({p}, 100);
    b.Parsed().m_SubShaders[1].m_Tags.tags[kShaderTagRenderPipeline] = ShaderTagRegistry::GetID("SomePipeline");
    Shader* shader = Load(b);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());

    // Arguments are evaluated before the constructor runs, so the last one is the limit that held
    // before this test changed it.
    const ScopedGlobal<int32_t> lod(&SetGlobalMaximumShaderLOD, 400, GetGlobalMaximumShaderLOD());
    // A limit of 400 rules out 600, and 300 is out because of its pipeline, which leaves 100 at
    // index 2. The choice follows the limit without loading the shader again.
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex()) << "300 names a pipeline, which nothing sets";
    EXPECT_EQ(2, shader->GetRuntime()->pathSubShader[2]);
    SetGlobalMaximumShaderLOD(50);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex()) << "nothing usable: the first";
    // The field is set directly, so PostLoad is run to choose again. A limit of 700 admits the
    // first sub-shader with its 600, while the global 50 admits none.
    shader->GetRuntime()->maximumLOD = 700;
    shader->GetRuntime()->PostLoad(shader);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex()) << "the shader's own limit wins";
}

TEST_F(RuntimeShaderTest, QueueProjectorAndBatchingTags)
{
    struct Case
    {
        const char* queue;
        int32_t shaderQueue;
        int32_t subShaderQueue;
        bool logged;
    };
    // "Opaque" is no queue name, so it is logged and the shader gets 2000, the same as without a
    // tag.
    const Case cases[] = {
        {"Transparent+1", 3001, 3001, false}, {"AlphaTest-50", 2400, 2400, false}, {"Background2", 1002, 1002, false},
        {"Opaque", 2000, 2000, true}, // the sub-shader's -1 answers the shader's queue
        {nullptr, 2000, 2000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.queue ? c.queue : "(none)");
        TestShaderBuilder b("Test/Queue");
        SerializedPass p = MakeTestPass("P", "ForwardBase");
        b.AddProgramPair(p, kCode);
        b.AddSubShader({p});
        auto& tags = b.Parsed().m_SubShaders[0].m_Tags.tags;
        if (c.queue)
            tags[kShaderTagQueue] = ShaderTagRegistry::GetID(c.queue);
        // Tag values count in any letter case: "TRUE" sets ignoreProjector, and "lodfading" gives
        // disableBatching the value 2.
        tags[kShaderTagIgnoreProjector] = ShaderTagRegistry::GetID("TRUE");
        tags[kShaderTagDisableBatching] = ShaderTagRegistry::GetID("lodfading");
        ConsoleCapture console;
        Shader* shader = Load(b);
        const Pallastre::RuntimeShader& rt = *shader->GetRuntime();
        EXPECT_EQ(c.shaderQueue, rt.renderQueue);
        EXPECT_EQ(c.subShaderQueue, rt.GetSubShaderQueue(0));
        EXPECT_EQ(c.logged, console.Contains("Shader Test/Queue uses undefined Queue: 'Opaque'")) << console.Text();
        EXPECT_TRUE(rt.ignoreProjector);
        EXPECT_EQ(2, rt.disableBatching);
        EXPECT_EQ(ShaderTagRegistry::GetID("lodfading"), rt.GetTag(kShaderTagDisableBatching, true));
        // A tag that was not set answers 0.
        EXPECT_EQ(0, rt.GetTag(kShaderTagRenderType, false));
    }
}
