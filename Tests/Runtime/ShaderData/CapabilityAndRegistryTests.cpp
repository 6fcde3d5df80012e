/*
 * Checks the shared keyword and tag registries and the GraphicsCaps record. Registered names stay
 * for the life of the process, so tests that need an exact keyword count run in a child process,
 * and the others compare numbers obtained during the test. Most caps tests fill in a local record,
 * override a global for one scope, run one call and look at the result. The last one works on the
 * shared record and puts back the two fields it sets.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A source for SetActiveColorSpaceSource, which takes a plain function pointer: 1 stands for
// linear, and 0 from the function below for gamma.
int CapsLinearSource()
{
    return 1;
}
int CapsGammaSource()
{
    return 0;
}
} // namespace

TEST(ShaderKeywords, BuiltinIndicesAndNewNames)
{
    EXPECT_EQ(0, ShaderKeywordRegistry::GetIndex("SPOT"));
    EXPECT_EQ(21, ShaderKeywordRegistry::GetIndex("SOFTPARTICLES_ON"));
    EXPECT_EQ(31, ShaderKeywordRegistry::GetIndex("EDITOR_VISUALIZATION"));
    EXPECT_STREQ("SHADOWS_CUBE", ShaderKeywordRegistry::GetName(7));
    // A number without a keyword, whether too high or negative, gives an empty string and not
    // null, so the result can be compared as text.
    EXPECT_STREQ("", ShaderKeywordRegistry::GetName(300));
    EXPECT_STREQ("", ShaderKeywordRegistry::GetName(-1));

    // Keywords are case-sensitive: "spot" is not the built-in "SPOT" (0) and gets a number of its
    // own. Other tests may have registered names first, so the check is just that it lies past the
    // built-in 0..31.
    const int spot = ShaderKeywordRegistry::GetIndex("spot");
    EXPECT_GE(spot, 32);
    EXPECT_EQ(spot, ShaderKeywordRegistry::GetIndex("spot"));
    EXPECT_STREQ("spot", ShaderKeywordRegistry::GetName(spot));
}

TEST(ShaderKeywords, FirstNewKeywordIs32AfterStartup)
{
    // Shutdown and Startup affect the child's registry alone, so numbers already handed out in the
    // parent stay valid. The child reports success by ending with code 0.
    EXPECT_EXIT(
        {
            // A fresh registry in a child: other tests of this process may have added keywords.
            ShaderKeywordRegistry::Shutdown();
            ShaderKeywordRegistry::Startup();
            CHILD_CHECK(ShaderKeywordRegistry::GetCount() == 32);
            CHILD_CHECK(ShaderKeywordRegistry::GetIndex("KEYWORD_CHILD_FIRST") == 32);
            CHILD_CHECK(ShaderKeywordRegistry::GetIndex("EDITOR_VISUALIZATION") == 31);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The 257th name is refused with one log line; no caller can touch a bit outside 0..255.
TEST(ShaderKeywords, OverflowLogsOnceAndAnswersMinusOne)
{
    // The fill starts at the current count, so it works however many names are already registered,
    // and each new name must get the next free number. Two refused calls must leave one message,
    // which holds when the first and last match are at the same position. The search for " SPOT"
    // shows that the message also lists registered names. Filling the registry would starve later
    // tests, hence the child process.
    EXPECT_EXIT(
        {
            for (int i = ShaderKeywordRegistry::GetCount(); i < kMaxShaderKeywords; ++i)
                CHILD_CHECK(ShaderKeywordRegistry::GetIndex(("KW_FILL_" + std::to_string(i)).c_str()) == i);
            ConsoleCapture console;
            CHILD_CHECK(ShaderKeywordRegistry::GetIndex("KW_ONE_TOO_MANY") == -1);
            CHILD_CHECK(ShaderKeywordRegistry::GetIndex("KW_ONE_TOO_MANY") == -1);
            const std::string text = console.Text();
            const std::string head =
                "Maximum number (256) of shader keywords exceeded, keyword KW_ONE_TOO_MANY will be ignored.";
            CHILD_CHECK(text.find(head) != std::string::npos);
            CHILD_CHECK(text.find(head) == text.rfind(head));
            CHILD_CHECK(text.find(" SPOT") != std::string::npos);
            ShaderKeywordSet set;
            set.Enable(-1);
            set.Enable(256);
            CHILD_CHECK(set.IsEmpty());
            CHILD_CHECK(!set.IsEnabled(-1));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShaderKeywords, SetsAndKeywordStrings)
{
    ShaderKeywordSet set;
    // Extra spaces are skipped and the repeated SPOT sets the same bit again.
    ParseShaderKeywordString("  SHADOWS_DEPTH  FOG_LINEAR SPOT SPOT ", set);
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_TRUE(set.IsEnabled(5));
    EXPECT_TRUE(set.IsEnabled(16));
    core::string text;
    ShaderKeywordSetToString(set, text);
    // Each keyword appears once with single spaces between them, in alphabetical order here and
    // not in the order of the input.
    EXPECT_STREQ("FOG_LINEAR SHADOWS_DEPTH SPOT", text.c_str());

    ShaderKeywordSet other;
    other.Enable(200);
    set.Or(other);
    EXPECT_TRUE(set.IsEnabled(200));
    // The set keeps 64 keywords per word: 200 = 3 * 64 + 8, so keyword 200 is bit 8 of word 3.
    EXPECT_EQ(uint64_t(1) << 8, set.words[3]);
    set.Disable(200);
    EXPECT_FALSE(set.IsEnabled(200));
}

TEST(ShaderKeywords, StressConcurrentRegistration)
{
    // The counter gives every run in the same process a new name, so a repeated run still tests a
    // first registration and not a lookup.
    static std::atomic<int> round{0};
    const std::string name = "KW_STRESS_" + std::to_string(round.fetch_add(1));
    std::vector<int> got(8, -2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // These lookups of a built-in name overlap with other threads adding the new one,
                // so reading and growing the registry happen at the same time.
                for (int i = 0; i < 200; ++i)
                    ShaderKeywordRegistry::GetIndex("SHADOWS_SCREEN");
                // Each thread writes its own element, so the vector needs no lock; the results are
                // read after the joins.
                got[t] = ShaderKeywordRegistry::GetIndex(name.c_str());
            });
    for (auto& th : threads)
        th.join();
    // Whichever thread registered the name first, the others must have received the same number.
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(got[0], got[t]);
}

TEST(ShaderTags, FixedIDsAndCaseInsensitiveTexts)
{
    EXPECT_EQ(0, ShaderTagRegistry::GetID(""));
    EXPECT_EQ(1, ShaderTagRegistry::GetID("LIGHTMODE"));
    EXPECT_EQ(1, ShaderTagRegistry::GetID("lightmode"));
    EXPECT_EQ(4, ShaderTagRegistry::GetID("VERTEX"));
    EXPECT_EQ(2, ShaderTagRegistry::GetID("ShadowCaster"));
    EXPECT_EQ(17, ShaderTagRegistry::GetID("RenderPipeline"));
    // Tag lookup ignores case, unlike keyword lookup, so both spellings lead to one ID.
    EXPECT_EQ(ShaderTagRegistry::GetID("ForwardBase"), ShaderTagRegistry::GetID("FORWARDBASE"));
    EXPECT_STREQ("", ShaderTagRegistry::GetName(0));
    // An ID that was never handed out gives a placeholder text, which differs from the empty name
    // of ID 0.
    EXPECT_STREQ("<unknown tag>", ShaderTagRegistry::GetName(9999));
    EXPECT_STREQ("<unknown tag>", ShaderTagRegistry::GetName(-3));
    // The first spelling stays.
    EXPECT_STREQ("Vertex", ShaderTagRegistry::GetName(ShaderTagRegistry::GetID("VERTEX")));
    // The stored spelling is upper case, and the mixed-case lookup further up did not replace it.
    EXPECT_STREQ("FORWARDBASE", ShaderTagRegistry::GetName(ShaderTagRegistry::GetID("forwardbase")));

    const int32_t id = ShaderTagRegistry::GetID("TagTestValue");
    EXPECT_EQ(id, ShaderTagRegistry::GetID("TAGTESTVALUE"));
    EXPECT_NE(id, ShaderTagRegistry::GetID("TagTestValue2"));
}

TEST(ShaderTags, StressConcurrentRegistration)
{
    static std::atomic<int> round{0};
    const std::string name = "TagStress" + std::to_string(round.fetch_add(1));
    std::vector<int32_t> got(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::string spelling = name;
                // Odd threads ask in upper case and even ones in mixed case, so the race is also
                // between two spellings of one tag.
                if (t % 2)
                    for (char& c : spelling)
                        c = static_cast<char>(toupper(c));
                got[t] = ShaderTagRegistry::GetID(spelling.c_str());
                // An ID must have its name as soon as it is returned, even while other threads are
                // still registering.
                EXPECT_STRNE("<unknown tag>", ShaderTagRegistry::GetName(got[t]));
            });
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(got[0], got[t]);
}

TEST(GraphicsCaps, DefaultsBeforeAnyBackEnd)
{
    const GraphicsCaps caps;
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_EQ(2, caps.activeTier);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.supportsRandomWriteFormat[25]);
    // -1 has every bit set, so the default mask excludes no sample count.
    EXPECT_EQ(-1, caps.msaaDepthSampleCountMask[2]);
    EXPECT_FALSE(caps.supportsTextureFormat[63]);
    EXPECT_TRUE(caps.hasNativeShadowMaps);
    EXPECT_EQ(0, caps.glesLevel);
    EXPECT_FALSE(caps.metalHasTextureViews);
    EXPECT_EQ(1.0f, caps.infiniteProjectionEpsilonScale);
    EXPECT_TRUE(caps.deviceName.empty());
}

TEST(GraphicsCaps, RenderPathSupportFollowsMemory)
{
    struct Case
    {
        int memoryMB;
        int shaderLevel;
        bool depthFormat;
        bool prePass;
    };
    // The pre-pass path needs enough memory, a shader level above 20 and render texture format 1.
    // The memory limit lies above 400 MB and not above 450 MB. A size of 0 does not count as too
    // little.
    const Case cases[] = {
        {400, 30, true, false},  {0, 30, true, true},      {450, 30, true, true},
        {4000, 20, true, false}, {4000, 50, false, false},
    };
    for (const Case& c : cases)
    {
        // The override must be in place before InitRenderPathSupport runs, and it ends with the
        // iteration.
        ScopedGlobal<int> memory(&SetGraphicsCapsSystemMemoryMB, c.memoryMB, -1);
        GraphicsCaps caps;
        caps.shaderLevel = c.shaderLevel;
        caps.supportsRenderTextureFormat[1] = c.depthFormat;
        // Set by hand to show that InitRenderPathSupport clears it: offersDeferredPath is not set
        // here, and the flag alone does not keep the path.
        caps.hasDeferredPath = true;
        caps.InitRenderPathSupport();
        EXPECT_EQ(c.prePass, caps.hasPrePassPath) << c.memoryMB << " " << c.shaderLevel;
        EXPECT_FALSE(caps.hasDeferredPath);
    }
    // The deferred path survives the completion only where the back end offered it.
    for (const bool offered : {false, true})
    {
        GraphicsCaps caps;
        caps.offersDeferredPath = offered;
        caps.InitRenderPathSupport();
        EXPECT_EQ(offered, caps.hasDeferredPath);
    }
    EXPECT_EQ(1024.0f, VideoMemoryMBForSystemMemory(3000));
    EXPECT_EQ(0.0f, VideoMemoryMBForSystemMemory(0));
    EXPECT_GT(GetGraphicsCapsSystemMemoryMB(), 0);
}

TEST(GraphicsCaps, StartupRequirementMessages)
{
    struct Case
    {
        int renderer;
        int level;
        int major, minor;
        bool linear;
        bool srgb;
        const char* message;
    };
    // An empty message means the device is accepted. For OpenGL ES the level picks the required
    // version: 1 needs 2.0, 2 needs 3.0 and 3 needs 3.1. Core needs 3.2. Major and minor count
    // together, so 1.9 fails against 2.0. Version 0.0 gets the general message without a version
    // number. Linear colour without sRGB support is refused, except for kGfxRendererNone.
    const Case cases[] = {
        {kGfxRendererOpenGLES3, 2, 0, 0, false, true, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3, 2, 3, 0, false, true, ""},
        {kGfxRendererOpenGLES3, 2, 2, 0, false, true,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3, 3, 3, 0, false, true,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3, 3, 3, 1, false, true, ""},
        {kGfxRendererOpenGLES2, 1, 1, 9, false, true,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLCore, 0, 3, 2, false, true, ""},
        {kGfxRendererOpenGLCore, 0, 3, 1, false, true,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererMetal, 0, 0, 0, true, false, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererOpenGLES3, 2, 3, 0, true, false, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNone, 0, 0, 0, true, false, ""},
        {kGfxRendererMetal, 0, 0, 0, false, false, ""},
    };
    for (const Case& c : cases)
    {
        // The check asks this source for the colour space, so it is replaced for one row at a
        // time.
        ScopedGlobal<int (*)()> space(&SetActiveColorSpaceSource, c.linear ? &CapsLinearSource : &CapsGammaSource,
                                      nullptr);
        GraphicsCaps caps;
        caps.deviceName = "Test GPU";
        caps.glesLevel = c.level;
        caps.glesMajorVersion = c.major;
        caps.glesMinorVersion = c.minor;
        caps.hasSRGBReadWrite = c.srgb;
        EXPECT_STREQ(c.message, caps.CheckGPUSupported(c.renderer).c_str()) << c.renderer << " " << c.level;
    }
}

TEST(GraphicsCaps, ReleasingStringsKeepsTheRest)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const core::string oldName = caps.deviceName;
    const int oldTexture = caps.maxTextureSize;
    // Text this long needs heap storage, so the release has an allocation to give back and not
    // just inline characters to clear.
    caps.deviceName = "A rather long device name that does not fit inline";
    caps.maxTextureSize = 4096;
    ReleaseGraphicsCapsStrings();
    EXPECT_TRUE(caps.deviceName.empty());
    EXPECT_TRUE(caps.driverVersion.empty());
    EXPECT_EQ(4096, caps.maxTextureSize);
    // The record is shared by the whole process, so later tests would otherwise see the values set
    // here.
    caps.deviceName = oldName;
    caps.maxTextureSize = oldTexture;
}
