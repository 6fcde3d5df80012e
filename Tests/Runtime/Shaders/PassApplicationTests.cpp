// Applying passes: states built from constants or properties with their clamps, the state cache
// per key, dynamic passes, stencil faces and the stencil flag of the context.
#include "MaterialTestSupport.h"
#include "Runtime/Shaders/GrabPass.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// A value with a name is looked up in the property sheets when the state is built. Constant makes
// the nameless kind, which carries its number itself.
SerializedShaderFloatValue FromProperty(const char* name)
{
    SerializedShaderFloatValue v;
    v.name.Init(name);
    return v;
}

SerializedShaderFloatValue Constant(float value)
{
    return SerializedShaderFloatValue(value);
}

class PassApplicationTest : public MaterialTest
{
  protected:
    // A shader whose state values named in the edit read float properties "_A".."_F" (declared).
    template <typename Edit> Shader* StateShader(const char* name, Edit&& edit)
    {
        // The edit runs last, so a test can replace the compare functions set here as well as add
        // its own values.
        return MakeShader(name,
                          [&](TestShaderBuilder& builder, SerializedPass& pass)
                          {
                              // Declaring the names matters: a state that reads an undeclared
                              // property makes the pass dynamic, and it is then rebuilt at every
                              // apply.
                              for (const char* p : {"_A", "_B", "_C", "_D", "_E", "_F"})
                                  builder.Parsed().m_PropInfo.m_Props.push_back(
                                      MakeShaderProperty(p, kSerializedPropFloat));
                              // Stored passes compare "always" unless they use stencil.
                              for (SerializedStencilOp* op :
                                   {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
                                  op->comp = Constant(8);
                              edit(pass.m_State);
                          });
    }
    // This context is shared by the whole process, so a test that changes its flags, keywords or
    // properties has to put them back.
    PassContext& Context() { return *GetGlobalPassContextPtr(); }
};

// Property values that pass their ranges are clamped (truncated toward zero first).
TEST_F(PassApplicationTest, PropertyValuesAreClampedIntoTheirRanges)
{
    Shader* shader = StateShader("Test/Clamps",
                                 [](SerializedShaderState& s)
                                 {
                                     s.rtBlend[0].srcBlend = FromProperty("_A");
                                     s.rtBlend[0].destBlend = FromProperty("_B");
                                     s.rtBlend[0].blendOp = FromProperty("_C");
                                     s.rtBlend[0].colMask = FromProperty("_D");
                                     s.culling = FromProperty("_E");
                                     s.zTest = FromProperty("_F");
                                 });
    Material* material = NewMaterial(shader);
    const struct
    {
        const char* name;
        float value;
    } values[] = {{"_A", 12.7f}, {"_B", -3.0f}, {"_C", 40.0f}, {"_D", 31.0f}, {"_E", 2.9f}, {"_F", 9.0f}};
    for (const auto& v : values)
        material->SetFloat(PropID(v.name), v.value);
    ASSERT_TRUE(material->SetPass(0, Context(), 0));
    // Guards the back() calls below, which need at least one recorded state.
    ASSERT_FALSE(m_Recording.blends.empty());
    const GfxBlendTargetDesc& blend = m_Recording.blends.back().targets[0];
    // Truncation comes first and the clamp second: 12.7 becomes 12 and then 10, -3 becomes 0, 40
    // becomes 35 and 31 becomes 15.
    EXPECT_EQ(10, blend.srcColor);
    EXPECT_EQ(0, blend.dstColor);
    EXPECT_EQ(35, blend.colorOp);
    EXPECT_EQ(15, blend.writeMask);
    // 2.9 is cut to 2, not rounded up to 3.
    EXPECT_EQ(2, m_Recording.rasters.back().cullMode);
    EXPECT_EQ(8, m_Recording.depths.back().func);
    // All six properties are declared, so the pass can cache its states by key although each of
    // them comes from a property.
    EXPECT_FALSE(shader->GetRuntime()->GetActiveSubShader()->passes[0]->state.dynamicState);
}

TEST_F(PassApplicationTest, FixedStatesAreBuiltOncePerKey)
{
    Material* material = NewMaterial(StateShader("Test/Fixed", [](SerializedShaderState&) {}));
    ASSERT_TRUE(material->SetPass(0, Context(), 0));
    // Taken after the first apply, which may build states; the three applies that follow must add
    // none.
    const size_t built = m_Recording.blends.size();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(material->SetPass(0, Context(), 0));
    EXPECT_EQ(built, m_Recording.blends.size());
    // One call from the first apply and three from the loop. The state is set on the device every
    // time even though it was built only once.
    EXPECT_EQ(4u, m_Recording.CountCalls(kGfxOp_SetBlendState));
}

TEST_F(PassApplicationTest, KeysSelectTheirEntriesAndUnknownKeysTheFirst)
{
    Shader* shader = StateShader("Test/Keys", [](SerializedShaderState& s) { s.zTest = FromProperty("_A"); });
    Material* a = NewMaterial(shader);
    Material* b = NewMaterial(shader);
    // The two materials share one shader and differ only in the depth function, so any difference
    // between their keys comes from _A.
    a->SetFloat(PropID("_A"), 3);
    b->SetFloat(PropID("_A"), 6);
    ASSERT_TRUE(a->SetPass(0, Context(), 0));
    EXPECT_EQ(3, m_Recording.depths.back().func);
    ASSERT_TRUE(b->SetPass(0, Context(), 0));
    EXPECT_EQ(6, m_Recording.depths.back().func);
    Pallastre::Pass& pass = *shader->GetRuntime()->GetActiveSubShader()->passes[0];
    // Looked up after both materials have been applied, when their keys are computed and their
    // entries are in the cache.
    const Pallastre::PassStateCacheEntry* entryA = pass.state.FindCacheEntry(a->GetSharedData()->stateKey);
    const Pallastre::PassStateCacheEntry* entryB = pass.state.FindCacheEntry(b->GetSharedData()->stateKey);
    ASSERT_NE(nullptr, entryA);
    EXPECT_NE(entryA, entryB);
    EXPECT_NE(a->GetSharedData()->stateKey, b->GetSharedData()->stateKey);
    // A key that was never stored yields the first entry and not null, so callers always get a
    // usable state.
    EXPECT_EQ(&pass.state.stateCache[0], pass.state.FindCacheEntry(0x1234567));
    // The first entry has key 0, the same key ComputeStateKey gives a shader whose states read no
    // property.
    EXPECT_EQ(0, pass.state.stateCache[0].key);
}

TEST_F(PassApplicationTest, PassReadingAnUndeclaredPropertyRebuildsAtEveryApply)
{
    Material* material = NewMaterial(StateShader("Test/Dynamic", [](SerializedShaderState& s)
                                                 { s.rtBlend[0].srcBlend = FromProperty("_NotDeclaredAnywhere"); }));
    Pallastre::Pass& pass = *material->GetShader()->GetRuntime()->GetActiveSubShader()->passes[0];
    EXPECT_TRUE(pass.state.dynamicState);
    // Counted before any apply, so the three applies below must add exactly three blend states.
    const size_t before = m_Recording.blends.size();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(material->SetPass(0, Context(), 0));
    EXPECT_EQ(before + 3, m_Recording.blends.size());
    // The global sheet supplies what the material's sheet lacks.
    Context().properties.SetFloat(PropID("_NotDeclaredAnywhere"), 0, 5.0f);
    ASSERT_TRUE(material->SetPass(0, Context(), 0));
    EXPECT_EQ(5, m_Recording.blends.back().targets[0].srcColor);
    // The global sheet outlives this test, and a value left in it would reach later ones.
    Context().properties.Clear(false);
}

TEST_F(PassApplicationTest, StencilFacesFollowTheBlocksAndTheCullMode)
{
    // A default general block: the front block compares with 3, the back one stays plain.
    Material* frontOnly = NewMaterial(
        StateShader("Test/StencilFront", [](SerializedShaderState& s) { s.stencilOpFront.comp = Constant(3); }));
    ASSERT_TRUE(frontOnly->SetPass(0, Context(), 0));
    GfxStencilDesc d = m_Recording.stencils.back();
    // One face with a compare other than 8 is enough to enable stencil for the pass.
    EXPECT_EQ(1, d.enabled);
    EXPECT_EQ(3, d.frontFunc);
    // Still the constant 8 from StateShader, as the edit changed only the front block.
    EXPECT_EQ(8, d.backFunc);

    // A property-driven general block with cull back: general in front, the back block behind.
    Material* general = NewMaterial(StateShader("Test/StencilGeneral",
                                                [](SerializedShaderState& s)
                                                {
                                                    s.stencilOp.comp = FromProperty("_A");
                                                    s.stencilOpBack.comp = Constant(5);
                                                    s.stencilOpBack.pass = Constant(12);
                                                    s.culling = Constant(2);
                                                    s.stencilRef = FromProperty("_B");
                                                }));
    general->SetFloat(PropID("_A"), 4);
    // The reference goes through the same truncation as the other state values, so 7.9 arrives at
    // the device as 7.
    general->SetFloat(PropID("_B"), 7.9f);
    ASSERT_TRUE(general->SetPass(0, Context(), 0));
    d = m_Recording.stencils.back();
    EXPECT_EQ(1, d.enabled);
    // The value of _A from the general block wins here, although the front block holds its own
    // compare of 8.
    EXPECT_EQ(4, d.frontFunc);
    EXPECT_EQ(5, d.backFunc);
    // The stored operation 12 is past the range and is clamped to 7.
    EXPECT_EQ(7, d.backPass);
    EXPECT_EQ(7, m_Recording.lastStencilRef);
}

TEST_F(PassApplicationTest, WithoutTheStencilFlagOnlyTheReferenceIsSet)
{
    Material* material =
        NewMaterial(StateShader("Test/StencilRef", [](SerializedShaderState& s) { s.stencilRef = Constant(9); }));
    Context().applyStencilState = false;
    // Clears what earlier steps logged, so the counts below belong to this one apply.
    m_Recording.ClearCalls();
    // The result is kept and asserted only after the flag is back on. A failing ASSERT returns at
    // once and would otherwise leave the shared context without stencil.
    const bool applied = material->SetPass(0, Context(), 0);
    Context().applyStencilState = true;
    ASSERT_TRUE(applied);
    EXPECT_EQ(0u, m_Recording.CountCalls(kGfxOp_SetStencilState));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetStencilRef));
    EXPECT_EQ(9, m_Recording.lastStencilRef);
}

// Repeated set-passes of a fixed pass reach the device in one call. The plain recording device
// takes it whole; its log, stencil reference and count must read as those of a device that is
// handed the parts one by one (the fixture's).
TEST_F(PassApplicationTest, RepeatedSetPassesLogWhatAnApplicationPartByPartDoes)
{
    Material* material =
        NewMaterial(StateShader("Test/Repeated", [](SerializedShaderState& s) { s.stencilRef = Constant(9); }));
    GfxDeviceRecording oneCall;
    oneCall.SetRenderer(11);
    // Turns the flag back on when the test ends, also when a failed assertion leaves it early.
    struct RestoreStencilFlag
    {
        PassContext& context;
        ~RestoreStencilFlag() { context.applyStencilState = true; }
    } restore{Context()};
    // Applies the material once on the given device and returns the calls it logged. The scope
    // makes that device the global one for the duration and names the current device as the one to
    // go back to.
    auto logOf = [&](GfxDeviceRecording& device)
    {
        ScopedGlobal<GfxDevice*> deviceScope(&SetGfxDevice, &device, GetGfxDevicePtr());
        // Resetting the reference shows afterwards whether the apply set it. It has to happen
        // before ClearCalls, or this call would be in the log that is compared.
        device.SetStencilRef(0);
        device.ClearCalls();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(material->SetPass(0, Context(), 0));
        return std::vector<GfxOperationId>(device.GetCalls().begin(), device.GetCalls().end());
    };
    ASSERT_TRUE(material->SetPass(0, Context(), 0)); // the selection fills the pass's memo
    for (bool applyStencilState : {true, false})
    {
        SCOPED_TRACE(applyStencilState);
        Context().applyStencilState = applyStencilState;
        // Only the last call depends on the flag: the stencil state when it is on, the bare
        // reference when it is off.
        const std::vector<GfxOperationId> expected = {
            kGfxOp_CountSetPassCall, kGfxOp_SetShadersMainThread,
            kGfxOp_SetBlendState,    kGfxOp_SetDepthState,
            kGfxOp_SetRasterState,   applyStencilState ? kGfxOp_SetStencilState : kGfxOp_SetStencilRef};
        EXPECT_EQ(expected, logOf(m_Recording));
        // With the flag on, the reference stays at the 0 that logOf set, as no SetStencilRef is
        // logged. With it off, the pass's own 9 must arrive.
        EXPECT_EQ(applyStencilState ? 0 : 9, m_Recording.GetStencilRef());
        // Read just before the apply, so the check is on the increase by one and not on the total.
        const uint32_t counted = oneCall.GetFrameStats().renderThread.setPassCalls;
        EXPECT_EQ(expected, logOf(oneCall));
        EXPECT_EQ(applyStencilState ? 0 : 9, oneCall.GetStencilRef());
        EXPECT_EQ(counted + 1, oneCall.GetFrameStats().renderThread.setPassCalls);
    }
}

TEST_F(PassApplicationTest, GrabAndUsePassEntriesSetNoPrograms)
{
    Pallastre::Pass* usePass = TARVO_NEW(Pallastre::Pass, kMemShader)(Pallastre::kPassKindUsePass);
    Pallastre::SubProgram* programs[kShaderProgramStageCount];
    // A made-up address that is never dereferenced. It only has to be non-null, so that the null
    // found after Apply proves the slot was written.
    programs[1] = reinterpret_cast<Pallastre::SubProgram*>(16);
    m_Recording.ClearCalls();
    // -1 is the channel mask returned for a pass that binds no programs.
    EXPECT_EQ(-1, usePass->Apply(0, nullptr, Context(), nullptr, nullptr, programs));
    EXPECT_EQ(nullptr, programs[1]);
    // The test created the pass itself, so it gives up its own reference here.
    usePass->Release();
    Pallastre::Pass* grab = TARVO_NEW(Pallastre::Pass, kMemShader)(Pallastre::kPassKindGrab);
    EXPECT_EQ(-1, grab->Apply(0, nullptr, Context(), nullptr, nullptr, programs));
    grab->Release();
    // Both applies count as set-pass calls, although neither hands shaders to the device.
    EXPECT_EQ(2u, m_Recording.CountCalls(kGfxOp_CountSetPassCall));
    EXPECT_EQ(0u, m_Recording.CountCalls(kGfxOp_SetShadersMainThread));
}

// Repeated applications answer from the pass's memo: the device must still get the programs and
// parameters of the variants the current keywords select, also after a variant is removed.
TEST_F(PassApplicationTest, RepeatedAppliesHandTheDeviceTheVariantsOfTheCurrentKeywords)
{
    // Adds a variant for the keyword VA beside the shader's own, so the choice of program depends
    // on the context's keywords.
    Shader* shader = MakeShader("Test/AppliedVariants", [](TestShaderBuilder& builder, SerializedPass& pass)
                                { builder.AddVariant(pass, 1, kGood, {"VA"}); });
    Pallastre::Pass* pass = FirstPass(shader);
    ASSERT_NE(nullptr, pass);
    PassContext& context = Context();
    // Puts the saved keywords back on every way out of the test, including a failed assertion.
    struct RestoreKeywords
    {
        PassContext& context;
        ShaderKeywordSet saved;
        ~RestoreKeywords() { context.keywords = saved; }
    } restore{context, context.keywords};
    // Compares what Apply handed to the device with what SelectPrograms chooses for the same
    // keywords. It returns nothing, which is what allows the ASSERT checks inside.
    auto expectBound = [&](const char* step)
    {
        Pallastre::SubProgram* chosen[kShaderProgramStageCount];
        Pallastre::SubProgram* applied[kShaderProgramStageCount];
        // Applied before the selection is asked for, so within a step the device's programs cannot
        // be owed to the SelectPrograms call below.
        const int32_t mask = pass->Apply(0, nullptr, context, shader, nullptr, nullptr);
        ASSERT_TRUE(pass->SelectPrograms(shader, chosen, context)) << step;
        for (int s = 0; s < kShaderProgramStageCount; ++s)
        {
            // A stage without a sub-program must reach the device as null, for its program and its
            // parameters alike. A program left over from an earlier apply would show up here.
            GpuProgram* program = chosen[s] != nullptr ? chosen[s]->GetGpuProgram() : nullptr;
            EXPECT_EQ(program, m_Recording.lastPrograms[s]) << step << " stage " << s;
            EXPECT_EQ(program != nullptr ? chosen[s]->GetParametersPtr() : nullptr, m_Recording.lastParams[s])
                << step << " stage " << s;
        }
        ASSERT_NE(nullptr, chosen[1]) << step;
        // Apply returns the source channel mask of the stage 1 sub-program.
        EXPECT_EQ(chosen[1]->GetSourceChannelMask(), mask) << step;
        // Asking for the variants gives the same answer as the memo.
        EXPECT_EQ(mask, pass->Apply(0, nullptr, context, shader, nullptr, applied)) << step;
        EXPECT_EQ(chosen[1], applied[1]) << step;
        EXPECT_EQ(chosen[2], applied[2]) << step;
    };
    // Changes and repeats alternate, so the memo is met both with the keywords it last answered
    // for and with different ones.
    const char* const steps[] = {"", "VA", "VA", "", "", "VA"};
    for (const char* step : steps)
    {
        context.keywords = *step != 0 ? Keywords({step}) : ShaderKeywordSet();
        expectBound(step);
    }
    // The last step selected VA, so this is the program that must be gone once that variant is
    // removed.
    GpuProgram* withVA = m_Recording.lastPrograms[1];

    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(Keywords({"VA"}));
    // The context still asks for VA afterwards. Only the list of variants has changed, so an
    // unchanged keyword set must not be enough for the memo to give its old answer.
    pass->state.programs[1]->RemoveSubPrograms(removed);
    expectBound("VA removed");
    EXPECT_NE(withVA, m_Recording.lastPrograms[1]);
}

TEST_F(PassApplicationTest, StateKeyHashesOnlyUsedProperties)
{
    Shader* shader = StateShader("Test/StateKey", [](SerializedShaderState& s) { s.zTest = FromProperty("_A"); });
    Pallastre::RuntimeShader& runtime = *shader->GetRuntime();
    // StateShader declares six properties, but only the one a state reads is listed.
    ASSERT_EQ(1u, runtime.usedProperties.size());
    EXPECT_EQ(PropID("_A"), runtime.usedProperties[0]);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(PropID("_A"), 0, 1.0f);
    const int32_t key = runtime.ComputeStateKey(&sheet, nullptr);
    // _B is declared but no state reads it, so setting it must leave the key alone. Otherwise
    // materials that differ only in such values would each need a cache entry.
    sheet.SetFloat(PropID("_B"), 0, 3.0f);
    EXPECT_EQ(key, runtime.ComputeStateKey(&sheet, nullptr));
    sheet.SetFloat(PropID("_A"), 0, 2.0f);
    EXPECT_NE(key, runtime.ComputeStateKey(&sheet, nullptr));
    Shader* none = StateShader("Test/NoKey", [](SerializedShaderState&) {});
    // With no property used there is nothing to hash, and the key is 0 whatever the sheet holds.
    EXPECT_EQ(0, none->GetRuntime()->ComputeStateKey(&sheet, nullptr));
}
// A render loop's working copy: the main thread's outermost scope is handed the kept copy again
// once it is given back, and every scope starts from the context it copies (nothing a loop wrote
// before stays, nothing it writes reaches the global context); a nested scope and another thread
// work on copies of their own.
TEST_F(MaterialTest, DrawPassContextStartsFromTheGlobalContextEveryTime)
{
    PassContext& global = *GetGlobalPassContextPtr();
    global.properties.Clear(false);
    global.properties.SetFloat(PropID("_Global"), 0, 1.0f);
    // Gives -1 for a property the sheet lacks. The values stored in this test are all positive, so
    // -1 cannot be mistaken for one of them.
    const auto value = [](const PassContext& c, const char* name)
    {
        const int position = c.properties.FindProperty(PropID(name), kShaderPropFloat);
        return position >= 0 ? c.properties.GetFloat(position) : -1.0f;
    };
    // Outlives the scope it is taken from and is only compared as an address afterwards, never
    // dereferenced.
    const PassContext* kept = nullptr;
    {
        DrawPassContext outer(global);
        kept = &outer.Get();
        EXPECT_NE(&global, kept);
        EXPECT_EQ(1.0f, value(outer.Get(), "_Global"));
        outer.Get().properties.SetFloat(PropID("_Loop"), 0, 2.0f);
        // Overwrites a copied value, while _Loop above is a new one. Both kinds of write have to
        // stay out of the nested copy and the global context.
        outer.Get().properties.SetFloat(PropID("_Global"), 0, 5.0f);
        {
            DrawPassContext nested(global);
            EXPECT_NE(kept, &nested.Get());
            // The nested scope copies the global context, so it sees 1 and not the 5 just written
            // to the outer copy.
            EXPECT_EQ(1.0f, value(nested.Get(), "_Global"));
            EXPECT_EQ(-1.0f, value(nested.Get(), "_Loop"));
        }
        // The outer copy keeps its own writes after the nested scope has ended.
        EXPECT_EQ(2.0f, value(outer.Get(), "_Loop"));
        EXPECT_EQ(5.0f, value(outer.Get(), "_Global"));
    }
    // With the kept copy free, as when a worker would draw.
    const PassContext* other = nullptr;
    float otherValue = 0.0f;
    std::thread(
        [&]
        {
            DrawPassContext scope(global);
            // The thread only records what it saw. The checks follow after join(), which also
            // makes these plain variables safe to read.
            other = &scope.Get();
            otherValue = value(scope.Get(), "_Global");
        })
        .join();
    // The outer scope has ended and its copy is free, yet another thread must not be handed it.
    EXPECT_NE(kept, other);
    EXPECT_EQ(1.0f, otherValue);
    EXPECT_EQ(-1.0f, value(global, "_Loop"));
    EXPECT_EQ(1.0f, value(global, "_Global"));
    // Added after the kept copy was last filled, so finding it below proves that the copy is
    // filled afresh when it is reused.
    global.properties.SetFloat(PropID("_Later"), 0, 3.0f);
    {
        DrawPassContext again(global);
        EXPECT_EQ(kept, &again.Get());
        EXPECT_EQ(-1.0f, value(again.Get(), "_Loop"));
        EXPECT_EQ(1.0f, value(again.Get(), "_Global"));
        EXPECT_EQ(3.0f, value(again.Get(), "_Later"));
        // Equal totals also catch leftovers that the checks by name would miss.
        EXPECT_EQ(global.properties.GetTotalCount(), again.Get().properties.GetTotalCount());
    }
    global.properties.Clear(false);
}

// Worker threads take working copies while the main thread takes and writes its kept one: each
// copy holds the global context's values and only its own writes.
TEST_F(MaterialTest, StressDrawPassContextsOnWorkersBesideTheMainThread)
{
    PassContext& global = *GetGlobalPassContextPtr();
    global.properties.Clear(false);
    global.properties.SetFloat(PropID("_Global"), 0, 1.0f);
    // Looked up once before the threads start, so the workers use plain numbers and leave the name
    // lookup out of the stress.
    const int32_t globalID = PropID("_Global"), ownID = PropID("_Own");
    constexpr int kWorkers = 3;
    constexpr int kRounds = 400;
    // Workers only count mismatches here, and the main thread asserts on the total once they are
    // done.
    std::atomic<int> wrong{0};
    const auto take = [&](float own)
    {
        DrawPassContext scope(global);
        ShaderPropertySheet& sheet = scope.Get().properties;
        // A fresh copy must be neither the global context nor already hold _Own. Such a value
        // could only be left from an earlier scope or come from another thread.
        if (&scope.Get() == &global || sheet.FindProperty(ownID, kShaderPropFloat) >= 0)
            wrong++;
        sheet.SetFloat(ownID, 0, own);
        const int position = sheet.FindProperty(globalID, kShaderPropFloat);
        // The test for a negative position comes first, so GetFloat is not called for a missing
        // property. Reading the own value back shows whether another thread wrote to the same
        // copy.
        if (position < 0 || sheet.GetFloat(position) != 1.0f ||
            sheet.GetFloat(sheet.FindProperty(ownID, kShaderPropFloat)) != own)
            wrong++;
    };
    std::vector<std::thread> workers;
    // Worker w writes the values from w * 400 on, so worker 2 covers 800 to 1199, while the main
    // thread goes from 0 down to -399. Apart from the 0 that worker 0 and the main thread both
    // use, each write has its own value, and a mixed-up copy is noticed.
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (int i = 0; i < kRounds; ++i)
                    take(static_cast<float>(w * kRounds + i));
            });
    for (int i = 0; i < kRounds; ++i)
        take(-static_cast<float>(i));
    // All workers must have finished before the count is read and the global sheet, which they
    // copy from, is cleared.
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(0, wrong.load());
    // None of the writes to _Own may have reached the global context.
    EXPECT_EQ(-1, global.properties.FindProperty(ownID, kShaderPropFloat));
    global.properties.Clear(false);
}
} // namespace
