// Fallback sub-shaders, dependencies, the removal of what the device cannot run, the error shader
// and the queued recheck and release of runtimes.
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{

// Builds small shaders in memory, loads them, and checks what remains of the runtime once failing
// programs, missing device features or absent fallbacks have been dealt with. Passes are filled
// with programs first and then handed to a sub-shader; loading decides which passes and
// sub-shaders survive, and the checks read the resulting runtime and its reference counts. Tests
// that check messages create a ConsoleCapture before the load, since loading is what logs them.
// The error shader takes part only in the tests that install it, and then its runtime stands in
// for a shader left with nothing.
class ShaderFallbackTest : public ShaderRuntimeTest
{
  protected:
    // Makes two sub-shaders from one pass description, the second with LOD 100, so that a shader
    // falling back to it gains two entries that can be told apart. The programs go into the pass
    // first because the braces copy it: a pair added later would not reach the sub-shaders.
    Shader* LoadBase()
    {
        TestShaderBuilder base("Test/Base");
        SerializedPass p = MakeTestPass("BaseForward", "ForwardBase");
        base.AddProgramPair(p, kGood);
        base.AddSubShader({p});
        base.AddSubShader({p}, 100);
        return Load(base);
    }
};
} // namespace

TEST_F(ShaderFallbackTest, FallbackSubShadersFollowTheShadersOwnAndSharePasses)
{
    Shader* base = LoadBase();
    struct Case
    {
        const char* fallback;
        size_t subShaders;
        const char* message;
    };
    // The count of 3 is the shader's own sub-shader plus the two of "Test/Base"; the other names
    // leave just its own.
    const Case cases[] = {
        {"Test/Base", 3, nullptr},
        {"Test/Own", 1, nullptr}, // a shader that names itself has no fallback
        {"Test/Missing", 1, "Shader 'Test/Own': fallback shader 'Test/Missing' not found"},
        {"", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fallback);
        TestShaderBuilder b("Test/Own");
        SerializedPass p = MakeTestPass("OwnForward", "ForwardBase");
        b.AddProgramPair(p, kGood);
        b.AddSubShader({p});
        b.Parsed().m_FallbackName = c.fallback;
        // Added in every case, so a fallback that is not found fails because of its name and not
        // because the shader has no dependency at all.
        b.AddDependency(base->GetInstanceID());
        ConsoleCapture console;
        Shader* shader = Load(b);
        const Pallastre::RuntimeShader& rt = *shader->GetRuntime();
        ASSERT_EQ(c.subShaders, rt.subShaders.size());
        EXPECT_EQ("OwnForward", std::string(rt.subShaders[0]->passes[0]->name.c_str()));
        if (c.subShaders == 3)
        {
            const Pallastre::RuntimeShader& from = *base->GetRuntime();
            // Pointers are compared, not contents: the sub-shader is a new object, but its pass is
            // the very one the base shader holds.
            EXPECT_EQ(from.subShaders[0]->passes[0], rt.subShaders[1]->passes[0]);
            EXPECT_EQ(from.subShaders[1]->passes[0], rt.subShaders[2]->passes[0]);
            EXPECT_EQ(100, rt.subShaders[2]->lod);
            EXPECT_EQ(4, rt.subShaders[1]->pathMask) << "the copies are analysed again";
        }
        if (c.message != nullptr)
        {
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        }
    }
    // The copies hold their own references: the base shader can go first.
    EXPECT_EQ(2, base->GetRuntime()->subShaders[0]->passes[0]->refCount);
}

// Three passes are stored and just the last is left. ForwardAdd goes although its own programs
// compile, because it adds light to what ForwardBase drew; ShadowCaster does not depend on either.
TEST_F(ShaderFallbackTest, AFailingForwardBaseTakesForwardAddButKeepsTheShadowCaster)
{
    TestShaderBuilder b("Test/Forward");
    SerializedPass base = MakeTestPass("Base", "ForwardBase");
    b.AddProgramPair(base, "// fail");
    SerializedPass add = MakeTestPass("Add", "ForwardAdd");
    b.AddProgramPair(add, kGood);
    SerializedPass caster = MakeTestPass("Caster", "ShadowCaster");
    b.AddProgramPair(caster, kGood);
    b.AddSubShader({base, add, caster});
    ConsoleCapture console;
    Shader* shader = Load(b);
    ASSERT_TRUE(shader->IsSupported());
    const Pallastre::SubShader& sub = *shader->GetRuntime()->subShaders[0];
    ASSERT_EQ(1, sub.passCount);
    EXPECT_EQ("Caster", std::string(sub.passes[0]->name.c_str()));
    // The caster was stored at index 2 and moves to 0 once two passes are gone, so an index worked
    // out before the removal would point past the end of the sub-shader.
    EXPECT_EQ(0, sub.shadowCasterPass) << "follows the removal";
    EXPECT_EQ(0, sub.pathMask);
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Forward' - Pass 'Base' has no vertex shader"))
        << console.Text();
}

TEST_F(ShaderFallbackTest, PassesTheDeviceCannotRunAreRemoved)
{
    PassContext* global = GetGlobalPassContextPtr();
    ASSERT_NE(nullptr, global);
    const int32_t blendOpProperty = FastPropertyName("_FallbackTestBlendOp").index;
    // The value 3 equals the operation that the "min/max without it" case writes directly, so both
    // cases must end the same way.
    global->properties.SetFloat(blendOpProperty, 0, 3.0f);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // pass to alter and the live capability record.
        void (*configure)(SerializedPass&, GraphicsCaps&);
        bool supported;
    };
    const Case cases[] = {
        {"plain", [](SerializedPass&, GraphicsCaps&) {}, true},
        {"min/max without it",
         [](SerializedPass& p, GraphicsCaps& caps)
         {
             p.m_State.rtBlend[0].blendOp.val = 3;
             p.m_State.rtBlend[0].blendOpAlpha.val = 3;
             caps.hasBlendMinMax = false;
         },
         false},
        {"min/max from the global sheet",
         [](SerializedPass& p, GraphicsCaps& caps)
         {
             // Names a property instead of setting a value, so the pass can be refused only if
             // loading looks up the global sheet's 3.
             p.m_State.rtBlend[0].blendOp.name.Init("_FallbackTestBlendOp");
             p.m_State.rtBlend[0].blendOpAlpha.name.Init("_FallbackTestBlendOp");
             caps.hasBlendMinMax = false;
         },
         false},
        {"min/max with it",
         [](SerializedPass& p, GraphicsCaps&)
         {
             p.m_State.rtBlend[0].blendOp.val = 4;
             p.m_State.rtBlend[0].blendOpAlpha.val = 4;
         },
         true},
        {"separate alpha without it",
         [](SerializedPass& p, GraphicsCaps& caps)
         {
             // Changing the alpha factor alone makes colour and alpha blend differently, which is
             // what needs the capability.
             p.m_State.rtBlend[0].destBlendAlpha.val = 1;
             caps.hasSeparateAlphaBlend = false;
         },
         false},
        {"an operation beyond the table is clamped to advanced",
         [](SerializedPass& p, GraphicsCaps&)
         {
             // No capability is switched off here: the clamped operation by itself is enough for
             // the pass to go.
             p.m_State.rtBlend[0].blendOp.val = 40;
             p.m_State.rtBlend[0].blendOpAlpha.val = 40;
         },
         false},
        {"per-target blending without it",
         [](SerializedPass& p, GraphicsCaps& caps)
         {
             p.m_State.rtSeparateBlend = true;
             caps.hasPerRenderTargetBlend = false;
         },
         false},
        {"logic operation without it",
         [](SerializedPass& p, GraphicsCaps& caps)
         {
             p.m_State.rtBlend[0].blendOp.val = 7;
             caps.hasBlendLogicOps = false;
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one iteration, so a capability switched off by one case does not carry over to
        // the next. It has to exist before configure writes to the record.
        ScopedGraphicsCapsCopy caps;
        TestShaderBuilder b("Test/Blend");
        SerializedPass blended = MakeTestPass("Blended", "ForwardBase");
        c.configure(blended, GetGraphicsCaps());
        b.AddProgramPair(blended, kGood);
        // Keeps the sub-shader from becoming empty. A refused pass then shows as a count of 1
        // instead of as a dropped sub-shader.
        SerializedPass caster = MakeTestPass("Caster", "ShadowCaster");
        b.AddProgramPair(caster, kGood);
        b.AddSubShader({blended, caster});
        Shader* shader = Load(b);
        EXPECT_EQ(c.supported ? 2 : 1, shader->GetRuntime()->subShaders[0]->passCount);
    }
}

TEST_F(ShaderFallbackTest, AShaderLeftWithNothingDrawsWithTheErrorShader)
{
    InstallErrorShader();
    struct Case
    {
        const char* lightMode;
        bool allPassesMessage;
    };
    // The flag marks the one case where passes are taken out singly until none is left, which has
    // its own message; in the others the sub-shader goes as a whole.
    const Case cases[] = {{nullptr, false}, {"Vertex", false}, {"VertexLM", false}, {"ForwardBase", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightMode ? c.lightMode : "(none)");
        TestShaderBuilder b("Test/Nothing");
        SerializedPass p = MakeTestPass("P", c.lightMode);
        b.AddProgramPair(p, "// fail");
        SerializedPass fine = MakeTestPass("Fine", "ShadowCaster");
        b.AddProgramPair(fine, kGood);
        // A failing vertex-lit (or mode-less) pass drops the whole sub-shader at once.
        if (c.allPassesMessage)
            b.AddSubShader({p});
        else
            b.AddSubShader({p, fine});
        ConsoleCapture console;
        Shader* shader = Load(b);
        EXPECT_TRUE(console.Contains(
            "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"));
        EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Nothing' - Setting to default shader."));
        EXPECT_EQ(c.allPassesMessage, console.Contains("All passes removed")) << console.Text();
        // Unsupported does not mean without a runtime: the shader now points at the error
        // shader's, and the pass count of 1 is read from there.
        EXPECT_FALSE(shader->IsSupported());
        ASSERT_NE(nullptr, shader->GetRuntime());
        EXPECT_EQ(GetErrorShader()->GetRuntime(), shader->GetRuntime());
        EXPECT_EQ(1, shader->GetPassCount());

        Pallastre::SubProgram* out[kShaderProgramStageCount];
        PassContext context;
        ASSERT_TRUE(SelectShaderPassPrograms(shader, 0, out, context));
        // Compares the vertex stage's sub-program, so selecting a pass of the failed shader gives
        // exactly what the error shader would draw with.
        EXPECT_EQ(FirstPass(GetErrorShader())->state.programs[1]->GetSubProgramAt(0), out[1]);
    }
    // The error shader answers unsupported itself: its runtime is the default runtime.
    EXPECT_FALSE(GetErrorShader()->IsSupported());
    ASSERT_NE(nullptr, GetClearShader());
    EXPECT_TRUE(GetClearShader()->IsSupported());
}

TEST_F(ShaderFallbackTest, MissingDependenciesArePrintedAndIgnored)
{
    Shader* base = LoadBase();
    TestShaderBuilder b("Test/Dependent");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddProgramPair(p, kGood);
    b.AddSubShader({p});
    b.Parsed().m_Dependencies.push_back(SerializedShaderDependency{"BaseMapShader", "Test/Base"});
    b.Parsed().m_Dependencies.push_back(SerializedShaderDependency{"Other", "Test/Gone"});
    b.AddDependency(base->GetInstanceID());
    ConsoleCapture console;
    Shader* shader = Load(b);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_TRUE(console.Contains("Shader 'Test/Dependent': dependency 'Other' shader 'Test/Gone' not found"));
    EXPECT_FALSE(console.Contains("'BaseMapShader'"));
    // The entry that was not found still takes its place in the list, so a reader must expect one
    // without a shader.
    ASSERT_EQ(2u, shader->GetRuntime()->dependencies.size());
}

TEST_F(ShaderFallbackTest, QueuedReleasesAndRechecksExchangeRuntimes)
{
    InstallErrorShader();
    Shader* errorShader = GetErrorShader();
    ASSERT_NE(nullptr, errorShader);
    // Two loads give two separate shader objects, so the release and the recheck can be seen
    // apart.
    Shader* released = LoadBase();
    Shader* rechecked = LoadBase();
    ASSERT_TRUE(released->IsSupported());
    // Queuing just records the request; ProcessQueuedShaderChanges below carries it out. The null
    // and the error shader queued next must do no harm.
    Shader::QueueRuntimeRelease(released);
    Shader::QueueRuntimeRelease(errorShader); // runs on the default runtime: skipped
    Shader::QueueRuntimeRelease(nullptr);
    // A recheck after the device lost what a pass needs removes the sub-shaders, then the runtime.
    for (Pallastre::SubShader* sub : rechecked->GetRuntime()->subShaders)
        sub->passes[0]->kind = Pallastre::kPassKindUsePass;
    Shader::QueueSupportRecheck(rechecked);
    ConsoleCapture console;
    ProcessQueuedShaderChanges();
    EXPECT_FALSE(released->IsSupported());
    EXPECT_EQ(GetDefaultRuntime(), released->GetRuntime());
    EXPECT_FALSE(rechecked->IsSupported());
    // The error shader must keep its runtime, since the released and the rechecked shader have
    // both just been moved onto it.
    EXPECT_TRUE(errorShader->GetRuntime() == GetDefaultRuntime());
    EXPECT_TRUE(GetQueuedShaderReleases().empty());
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    // Compares function addresses: the player loop must call this very function for the queues to
    // be emptied in a running player.
    EXPECT_EQ(&ProcessQueuedShaderChanges, GetPlayerLoopStepTable().steps[kStepMaterialPendingUpdates])
        << "installed with the graphics start-up";
}
