// Variant choice by score, the keyword cache, unsupported variants and the selection loop of a pass.
#include "Runtime/Shaders/ShaderSelection.h"
#include "ShaderRuntimeTestSupport.h"

#include <set>
#include <thread>

namespace
{
// Owns every Program that MakeProgram builds and releases it with the fixture, so a test may use
// the raw pointers without releasing them.
class ProgramVariantTest : public ShaderRuntimeTest
{
  protected:
    ~ProgramVariantTest() override
    {
        for (Pallastre::Program* program : m_Programs)
            program->Release(kMemShader);
    }

    struct VariantDesc
    {
        std::vector<const char*> keywords;
        const char* code = "// ok";
    };
    Pallastre::Program* MakeProgram(const std::vector<VariantDesc>& variants)
    {
        Pallastre::Program* program = TARVO_NEW(Pallastre::Program, kMemShader)(1, -1, variants.size());
        // The code goes in with its strlen length, without the terminating zero. List order is
        // kept: it decides between equal scores and gives the indexes for GetSubProgramAt.
        for (const VariantDesc& v : variants)
            program->AddSubProgram(TARVO_NEW(Pallastre::SubProgram, kMemShader)(
                "Test", 4, reinterpret_cast<const uint8_t*>(v.code), strlen(v.code), Keywords(v.keywords), nullptr));
        m_Programs.push_back(program);
        return program;
    }
    // A missing variant gives "none" and a variant without keywords "{}", so the two outcomes
    // cannot be taken for each other.
    static std::string NamesOf(const Pallastre::SubProgram* variant)
    {
        if (variant == nullptr)
            return "none";
        core::string names;
        ShaderKeywordSetToString(variant->GetKeywords(), names);
        return "{" + std::string(names.c_str()) + "}";
    }

    std::vector<Pallastre::Program*> m_Programs;
};

} // namespace

TEST_F(ProgramVariantTest, ScoreCountsMatchesAndPunishesExtraKeywords)
{
    struct Case
    {
        std::vector<VariantDesc> variants;
        std::vector<const char*> request;
        std::string expected;
    };
    // A keyword shared with the request adds to the score, and one the request lacks costs 16. In
    // the first row the scores are 0, 1, 2 and 2 - 16 = -14, so the third variant wins. A negative
    // score can still be chosen, as the empty requests show; only a program without variants gives
    // nothing.
    const Case cases[] = {
        {{{{}}, {{"VA"}}, {{"VA", "VB"}}, {{"VA", "VB", "VC"}}}, {"VA", "VB"}, "{VA VB}"},
        {{{{"VA"}}, {{"VB"}}}, {}, "{VA}"}, // both -16: the earlier
        {{{{"VB"}}, {{"VA"}}}, {}, "{VB}"},
        {{{{"VA", "VB"}}, {{"VC"}}}, {"VC"}, "{VC}"},
        {{}, {"VA"}, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Pallastre::Program* program = MakeProgram(c.variants);
        const int index = program->FindBestSubProgram(Keywords(c.request));
        // The sign is tested before the cast, because a negative index would become a huge
        // position.
        EXPECT_EQ(c.expected, NamesOf(index >= 0 ? program->GetSubProgramAt(static_cast<size_t>(index)) : nullptr));
    }
}

TEST_F(ProgramVariantTest, RepeatsComeFromTheCacheAndUnsupportedSetsAreNeverChosen)
{
    Pallastre::Program* program = MakeProgram({{{}}, {{"VA"}}, {{"VA", "VB"}}});
    // Starts at a value other than 0, so the success expected below must have been written by the
    // call.
    int status = -1;
    Pallastre::SubProgram* first = program->GetSubProgram(Keywords({"VA", "VB"}), nullptr, status);
    EXPECT_EQ("{VA VB}", NamesOf(first));
    EXPECT_EQ(0, status);
    EXPECT_EQ(1u, program->GetCachedVariantCount());

    // A cached answer is not scored again: listing the set unsupported does not change it.
    program->AddUnsupportedKeywords(Keywords({"VA", "VB"}));
    EXPECT_EQ(first, program->GetSubProgram(Keywords({"VA", "VB"}), nullptr, status));
    // A new request scores, and the listed set is passed over although it scores best.
    EXPECT_EQ("{VA}", NamesOf(program->GetSubProgram(Keywords({"VA", "VB", "VC"}), nullptr, status)));
    // Together with {VA, VB} from above, all three sets are now listed, the empty one included.
    // The next request uses VD, which was not asked for before, so no cached answer can stand in
    // for scoring.
    program->AddUnsupportedKeywords(Keywords({"VA"}));
    program->AddUnsupportedKeywords(Keywords({}));
    EXPECT_EQ("none", NamesOf(program->GetSubProgram(Keywords({"VD"}), nullptr, status)));
    // Finding no variant shows in the null result alone; the status still says success.
    EXPECT_EQ(0, status);
}

TEST_F(ProgramVariantTest, AnUnsupportedGpuProgramIsNotCachedAndTheNextBestWins)
{
    Pallastre::Program* program = MakeProgram({{{"VA"}, kGood}, {{"VA", "VB"}, "// fail"}});
    int status = -1;
    ShaderKeywordSet fallback;
    // {VA VB} scores 2 against 1 and is tried first. Its GPU program is made only on this choice
    // and fails, so the call hands back the failing variant with a status and its keywords, and
    // the caller has to ask again.
    Pallastre::SubProgram* failing = program->GetSubProgram(Keywords({"VA", "VB"}), &fallback, status);
    EXPECT_EQ("{VA VB}", NamesOf(failing));
    EXPECT_EQ(Pallastre::Program::kStatusUnsupported, status);
    EXPECT_EQ(Keywords({"VA", "VB"}), fallback);
    // A cached failure would answer each repeat of the request; without an entry the next call
    // scores again.
    EXPECT_EQ(0u, program->GetCachedVariantCount());

    // The request is the same but the answer differs: the failed call itself ruled out {VA VB},
    // since this test lists nothing.
    EXPECT_EQ("{VA}", NamesOf(program->GetSubProgram(Keywords({"VA", "VB"}), &fallback, status)));
    EXPECT_EQ(0, status);
    EXPECT_EQ(1u, program->GetCachedVariantCount());
    ASSERT_NE(nullptr, program->GetSubProgramAt(0)->GetGpuProgram());
    EXPECT_FALSE(program->GetSubProgramAt(0)->HasProgramCode()) << "the code goes once the program exists";
}

TEST_F(ProgramVariantTest, AProgramRefusedAtLoadOnlyListsItsKeywords)
{
    Pallastre::SubProgram* refused = TARVO_NEW(Pallastre::SubProgram, kMemShader)(
        "Test", 4, reinterpret_cast<const uint8_t*>("// fail"), 7, Keywords({"VA"}), nullptr);
    // The GPU program is made before AddSubProgram, so the failure is already known when the
    // variant is added. It then gets no place among the variants and leaves only its keyword set
    // behind.
    refused->CreateGpuProgram();
    Pallastre::Program* program = MakeProgram({});
    program->AddSubProgram(refused);
    EXPECT_EQ(0u, program->GetSubProgramCount());
    EXPECT_FALSE(program->HasSubPrograms());
    dynamic_array<ShaderKeywordSet> listed(kMemTempAlloc);
    program->CopyUnsupportedKeywords(listed);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(Keywords({"VA"}), listed[0]);

    Pallastre::Pass* pass = TARVO_NEW(Pallastre::Pass, kMemShader)();
    pass->AttachProgram(1, program);
    EXPECT_TRUE(pass->state.hasBrokenProgram) << "a program without variants is not attached";
    EXPECT_EQ(nullptr, pass->state.programs[1]);
    pass->Release();
}

TEST_F(ProgramVariantTest, CacheHoldsAThousandKeySetsAndClears)
{
    Pallastre::VariantCache cache;
    EXPECT_EQ(32u, cache.GetBucketCount());
    std::vector<ShaderKeywordSet> keys(1000);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Key i fills word i % 4 and the one after it, so key 5 uses words 1 and 2, and across the
        // set the keys differ in all four words. The low bit keeps key 0 from being the empty set.
        keys[i].words[i % 4] = (uint64_t(i) << 20) | 1;
        keys[i].words[(i + 1) % 4] = uint64_t(i) * 0x9E3779B97F4A7C15ull;
        // The index stands in for a pointer and is only compared. Key 0 stores null, so a hit has
        // to be told by the result of Find, not by the value.
        cache.Insert(keys[i], Pallastre::VariantCache::Hash(keys[i]), reinterpret_cast<Pallastre::SubProgram*>(i));
    }
    EXPECT_EQ(1000u, cache.GetCount());
    // 1000 entries are more than half of 1024 but less than half of 2048.
    EXPECT_EQ(2048u, cache.GetBucketCount()) << "never more than half full";
    for (size_t i = 0; i < keys.size(); ++i)
    {
        Pallastre::SubProgram* value = nullptr;
        ASSERT_TRUE(cache.Find(keys[i], Pallastre::VariantCache::Hash(keys[i]), value));
        EXPECT_EQ(reinterpret_cast<Pallastre::SubProgram*>(i), value);
    }
    ShaderKeywordSet missing;
    missing.words[3] = 77;
    Pallastre::SubProgram* value = nullptr;
    EXPECT_FALSE(cache.Find(missing, Pallastre::VariantCache::Hash(missing), value));
    // The empty-bucket marker is no key: it is never stored and never found.
    ShaderKeywordSet all;
    all.words[0] = all.words[1] = all.words[2] = all.words[3] = ~uint64_t(0);
    // If stored, this key would make a used bucket look empty. Insert drops it silently, which
    // shows in the unchanged count.
    cache.Insert(all, Pallastre::VariantCache::Hash(all), nullptr);
    EXPECT_EQ(1000u, cache.GetCount());
    EXPECT_FALSE(cache.Find(all, Pallastre::VariantCache::Hash(all), value));
    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(32u, cache.GetBucketCount());
    EXPECT_FALSE(cache.Find(keys[5], Pallastre::VariantCache::Hash(keys[5]), value));
}

TEST_F(ProgramVariantTest, ConcurrentSelectionsCreateOneGpuProgramPerVariant)
{
    std::vector<VariantDesc> variants;
    const char* names[] = {"VA", "VB", "VC", "VD", "VE", "VF", "VG", "VH"};
    for (const char* name : names)
        variants.push_back({{name}, kGood});
    // For {VA, VB} this variant scores 2 and is tried first; after its failure {VA} and {VB} tie
    // at 1 and the earlier serves. For a single name its extra keyword costs 16, so it does not
    // disturb those requests.
    variants.push_back({{"VA", "VB"}, "// fail"});
    Pallastre::Program* program = MakeProgram(variants);
    const int before = FakeProgramsMade().load();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // The loop changes t, so each thread copies it. The rest is captured by reference, which holds
    // because the threads are joined before these locals go.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 400; ++i)
                {
                    // Neighbouring threads are one name apart, so they compete for the same new
                    // variants: thread 1 at i = 2 and thread 3 at i = 0 both ask for VD.
                    const char* name = names[(t + i) % 8];
                    int status;
                    Pallastre::SubProgram* chosen = program->GetSubProgram(Keywords({name}), nullptr, status);
                    if (chosen == nullptr || chosen->GetKeywords() != Keywords({name}) || status != 0 ||
                        chosen->GetGpuProgram() == nullptr)
                        ++wrong;
                    // The result is not judged, because timing decides whether a thread gets the
                    // failing variant or already {VA}.
                    program->GetSubProgram(Keywords({"VA", "VB"}), nullptr, status);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    // The 4800 selections need only 8 working programs and 1 failing one. Threads that meet on a
    // variant must share one creation.
    EXPECT_EQ(9, FakeProgramsMade().load() - before) << "every variant made once, the failing one included";
}

TEST_F(ProgramVariantTest, TenFailuresDrawWithTheErrorShaderAndQueueARecheck)
{
    InstallErrorShader();
    TestShaderBuilder b("Test/Failing");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    // The first variant is made while loading and works; the twelve others fail when chosen.
    b.AddVariant(p, 1, kGood);
    std::vector<const char*> all;
    static const char* const kFailNames[] = {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11"};
    for (const char* name : kFailNames)
    {
        b.AddVariant(p, 1, "// fail", {name});
        all.push_back(name);
    }
    b.AddVariant(p, 2, kGood);
    b.AddSubShader({p});
    Shader* shader = Load(b);
    ASSERT_TRUE(shader->IsSupported());

    PassContext context;
    // Each failing variant matches one keyword and scores 1, above the plain variant's 0. Ties go
    // to the earlier, so F0 to F9 are tried in turn and the tenth failure ends the search.
    context.keywords = Keywords(all);
    Pallastre::SubProgram* out[kShaderProgramStageCount];
    ASSERT_TRUE(SelectShaderPassPrograms(shader, 0, out, context));
    Pallastre::Pass* errorPass = FirstPass(GetErrorShader());
    ASSERT_NE(nullptr, errorPass);
    // Both stages come from the error shader, although stage 2 of the pass has a working variant:
    // programs of two shaders are not mixed.
    EXPECT_EQ(errorPass->state.programs[1]->GetSubProgramAt(0), out[1]);
    EXPECT_EQ(errorPass->state.programs[2]->GetSubProgramAt(0), out[2]);
    ASSERT_EQ(1u, GetQueuedShaderRechecks().size());
    EXPECT_EQ(shader->GetInstanceID(), GetQueuedShaderRechecks()[0]);

    // Ten failing variants were removed. Two more failures leave the loop on the working variant.
    Pallastre::Pass* pass = FirstPass(shader);
    // Of 13 variants 10 are gone, which leaves the plain one, F10 and F11.
    EXPECT_EQ(3u, pass->state.programs[1]->GetSubProgramCount());
    PassContext few;
    few.keywords = Keywords({"F10", "F11"});
    ASSERT_TRUE(pass->SelectPrograms(shader, out, few));
    ASSERT_NE(nullptr, out[1]);
    EXPECT_TRUE(out[1]->GetKeywords().IsEmpty()) << "the working variant without keywords";
    EXPECT_EQ(1u, pass->state.programs[1]->GetSubProgramCount());
    EXPECT_EQ(1u, GetQueuedShaderRechecks().size()) << "a selection that stands queues nothing";

    ProcessQueuedShaderChanges();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    EXPECT_TRUE(shader->IsSupported()) << "the sub-shader still has a working variant";
}

TEST_F(ProgramVariantTest, JobifiedRenderingKeepsUnsupportedVariants)
{
    InstallErrorShader();
    TestShaderBuilder b("Test/Jobs");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddVariant(p, 1, kGood);
    b.AddVariant(p, 1, "// fail", {"VA"});
    b.AddVariant(p, 2, kGood);
    b.AddSubShader({p});
    Shader* shader = Load(b);
    Pallastre::Pass* pass = FirstPass(shader);
    // Loading must leave the failing variant in place, or the selection below would meet no
    // failure.
    ASSERT_EQ(2u, pass->state.programs[1]->GetSubProgramCount());

    PassContext context;
    context.keywords = Keywords({"VA"});
    // With this set the failing variant stays in the program, so the count remains 2, yet the
    // search still moves on to the plain variant.
    context.jobifiedRendering = true;
    Pallastre::SubProgram* out[kShaderProgramStageCount];
    ConsoleCapture console;
    ASSERT_TRUE(pass->SelectPrograms(shader, out, context));
    EXPECT_TRUE(console.Contains("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                                 "ShaderProgram can not be removed."));
    EXPECT_EQ(2u, pass->state.programs[1]->GetSubProgramCount());
    ASSERT_NE(nullptr, out[1]);
    EXPECT_TRUE(out[1]->GetKeywords().IsEmpty());
}

TEST_F(ProgramVariantTest, RepeatedSelectionsFollowTheKeywordsAndNeverHandOutARemovedVariant)
{
    TestShaderBuilder b("Test/Remembered");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    b.AddVariant(p, 1, kGood);
    b.AddVariant(p, 1, kGood, {"VA"});
    b.AddVariant(p, 1, kGood, {"VB"});
    b.AddVariant(p, 2, kGood);
    b.AddSubShader({p});
    Shader* shader = Load(b);
    Pallastre::Pass* pass = FirstPass(shader);
    ASSERT_NE(nullptr, pass);

    Pallastre::SubProgram* out[kShaderProgramStageCount];
    PassContext context;
    // The sequence holds a repeat, a change and a return to an earlier set, so a remembered answer
    // may serve only the keywords it was found for.
    const char* const sequence[] = {"VA", "VA", "VB", "VA", "VB", "VB"};
    for (const char* name : sequence)
    {
        context.keywords = Keywords({name});
        ASSERT_TRUE(pass->SelectPrograms(shader, out, context));
        EXPECT_EQ("{" + std::string(name) + "}", NamesOf(out[1]));
        EXPECT_NE(nullptr, out[2]);
    }

    // VB was chosen last; once its variant is gone the same request gets the plain one.
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(Keywords({"VB"}));
    pass->state.programs[1]->RemoveSubPrograms(removed);
    // The context still asks for {VB} from the last round, so a selection remembered across the
    // removal would come back here.
    ASSERT_TRUE(pass->SelectPrograms(shader, out, context));
    EXPECT_EQ("{}", NamesOf(out[1]));
}

TEST_F(ProgramVariantTest, ManyThreadsSelectingAlternateKeywordsAlwaysGetTheirOwnVariant)
{
    TestShaderBuilder b("Test/RememberedThreads");
    SerializedPass p = MakeTestPass("P", "ForwardBase");
    const char* const names[] = {"VA", "VB", "VC", "VD"};
    b.AddVariant(p, 1, kGood);
    for (const char* name : names)
        b.AddVariant(p, 1, kGood, {name});
    b.AddVariant(p, 2, kGood);
    b.AddSubShader({p});
    Shader* shader = Load(b);
    Pallastre::Pass* pass = FirstPass(shader);
    ASSERT_NE(nullptr, pass);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                PassContext context;
                Pallastre::SubProgram* out[kShaderProgramStageCount];
                for (int i = 0; i < 3000; ++i)
                {
                    // Each thread mostly repeats its own set, sometimes another's: memo hits and
                    // replacements race.
                    const char* name = names[(i % 7 == 0 ? t + i : t) % 4];
                    context.keywords = Keywords({name});
                    if (!pass->SelectPrograms(shader, out, context) || out[1] == nullptr ||
                        out[1]->GetKeywords() != Keywords({name}) || out[2] == nullptr)
                        ++wrong;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}
