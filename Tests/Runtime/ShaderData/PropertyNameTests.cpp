/*
 * Checks that shader property names turn into stable integer IDs and back. Built-in tables give
 * known names an index, and FastPropertyName either packs a vector, matrix or texture index into
 * an ID or interns a name those tables lack. The intern table is shared by the whole process and
 * outlives a single test, so tests compare its counter with a value read at their start. Two
 * lookups made by static initializers are checked once start-up has ended.
 */
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Looked up during static start-up, as a library's constant may be: the built-in tables must still
// know their names once every initializer has run.
const int32_t s_EarlyName = FastPropertyName("_EarlyStartupName").index;
// C++ leaves the order of dynamic initializers across translation units open, so this lookup may
// run before those of other files.
const bool s_EarlyPerDraw = IsPerDrawMatrixParamName("tarvo_ObjectToWorld", nullptr);
} // namespace

TEST(BuiltinShaderParams, NamesLookedUpDuringStaticStartupStayKnown)
{
    EXPECT_TRUE(s_EarlyPerDraw);
    int index = -1;
    EXPECT_TRUE(IsPerDrawMatrixParamName("tarvo_MatrixVP", &index));
    EXPECT_EQ(5, index);
    EXPECT_TRUE(IsVectorParamName("_WorldSpaceCameraPos", nullptr));
    EXPECT_EQ(s_EarlyName, FastPropertyName("_EarlyStartupName").index);
}

TEST(BuiltinShaderParams, LookupsFindNamesAliasesAndArrayBases)
{
    struct Case
    {
        bool (*lookup)(const char*, int*);
        const char* name;
        int index;
    };
    const Case cases[] = {
        {&IsPerDrawMatrixParamName, "_Object2World", 0},
        {&IsPerDrawMatrixParamName, "tarvo_MatrixVP", 5},
        {&IsVectorParamName, "glstate_light2_position", 10},
        {&IsVectorParamName, "_Time", 73},
        {&IsVectorParamName, "tarvo LightIndicesOffsetAndCount", 113},
        {&IsVectorParamName, "tarvo_LightColor", 0},
        {&IsVectorParamName, "tarvo_CameraWorldClipPlanes", 87},
        {&IsMatrixParamName, "tarvo_World2Shadow3", 9},
        {&IsMatrixParamName, "glstate_matrix_projection", 0},
        {&IsMatrixParamName, "_LightMatrix0", 15},
        {&IsTextureParamName, "white", 0},
        {&IsTextureParamName, "tarvo_ProbeVolumeSH", 22},
    };
    for (const Case& c : cases)
    {
        // Reset for each case to a value no table index can have, so an index left from the case
        // before cannot pass.
        int index = -7;
        EXPECT_TRUE(c.lookup(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
    int untouched = -7;
    EXPECT_FALSE(IsVectorParamName("_time", &untouched));
    EXPECT_FALSE(IsTextureParamName("White", &untouched));
    EXPECT_FALSE(IsPerDrawMatrixParamName("", &untouched));
    EXPECT_EQ(-7, untouched);
}

TEST(BuiltinShaderParams, ArraySizesNamesAndDefaults)
{
    // The base index reports the array length: index 0 gives 8, while index 1 inside that array
    // gives 1. Matrix 6 has length 4, so tarvo_World2Shadow3 is found at 6 + 3 = 9.
    EXPECT_EQ(8, GetVectorParamArraySize(0));
    EXPECT_EQ(1, GetVectorParamArraySize(1));
    EXPECT_EQ(6, GetVectorParamArraySize(87));
    EXPECT_EQ(4, GetMatrixParamArraySize(6));
    EXPECT_EQ(1, GetMatrixParamArraySize(-1));
    EXPECT_STREQ("<noninit>", GetTextureParamName(23));
    EXPECT_STREQ("<noninit>", GetTextureParamName(-1));
    EXPECT_STREQ("tarvo_ProbeVolumeWorldToObject", GetMatrixParamName(18));
    EXPECT_STREQ("<noninit>", GetVectorParamName(114));

    BuiltinShaderParamValues values;
    // Filling with 0x7f makes each float start near 3.4e38, so a 0 or 1 read below must have been
    // written by the init call.
    memset(&values, 0x7f, sizeof values);
    InitBuiltinShaderParamValues(values);
    EXPECT_EQ(1.0f, values.vectors[8][0]);
    EXPECT_EQ(0.0f, values.vectors[8][1]);
    EXPECT_EQ(1.0f, values.vectors[15][0]);
    EXPECT_EQ(0.0f, values.vectors[16][0]);
    EXPECT_EQ(1.0f, values.vectors[112][1]);
    EXPECT_EQ(0.0f, values.vectors[112][2]);
    EXPECT_EQ(0.0f, values.matrices[18][15]);
    const int32_t texture[5] = {0, 0, 1, 0, -1};
    EXPECT_EQ(0, memcmp(texture, values.textures[22], sizeof texture));
}

TEST(FastPropertyName, FixedAndBuiltinIDs)
{
    EXPECT_EQ(0, PropertyIDFromName(""));
    EXPECT_STREQ("", FastPropertyName("").GetName());
    EXPECT_EQ(-1, PropertyIDFromName("<noninit>"));
    // A built-in ID holds the kind in its top two bits and the index below: _Time is 0x40000000 +
    // 73 = 0x40000049. Matrices start at 0x80000000 and textures at 0xC0000000, which are negative
    // as int32_t, hence the casts.
    EXPECT_EQ(0x40000049, PropertyIDFromName("_Time"));
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), PropertyIDFromName("glstate_matrix_projection"));
    EXPECT_EQ(static_cast<int32_t>(0xC0000000u), PropertyIDFromName("white"));
    EXPECT_STREQ("_Time", FastPropertyName("_Time").GetName());
    EXPECT_STREQ("bump", FastPropertyName("bump").GetName());

    // Per-draw aliases are not in the property tables: they are interned like any name.
    const FastPropertyName objectToWorld("_Object2World");
    EXPECT_FALSE(objectToWorld.IsBuiltin());
    EXPECT_STREQ("_Object2World", objectToWorld.GetName());
}

TEST(FastPropertyName, UnknownIDsReadNoninit)
{
    // The first is -1, which has the top bits of a texture ID. The next three are one past the end
    // of each built-in table, and the last lies in the interned range, far above the numbers
    // handed out.
    const uint32_t ids[] = {0xFFFFFFFFu, 0x40000000u + 114, 0x80000000u + 19, 0xC0000000u + 23, 0x3FFFFFFFu};
    for (uint32_t id : ids)
    {
        FastPropertyName n;
        n.index = static_cast<int32_t>(id);
        EXPECT_STREQ("<noninit>", n.GetName()) << std::hex << id;
    }
}

TEST(FastPropertyName, InterningIsStableAndCaseSensitive)
{
    const uint32_t before = GetInternedPropertyNameCount();
    const FastPropertyName a("_PropertyNameTestColor");
    const FastPropertyName b("_PropertyNameTestColor");
    const FastPropertyName c("_propertynametestcolor");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_STREQ("_PropertyNameTestColor", a.GetName());
    // At most two, not exactly two: when the test is repeated in one process the names are already
    // interned and the count stays put.
    EXPECT_LE(GetInternedPropertyNameCount(), before + 2);
}

TEST(FastPropertyName, NameHash)
{
    // Pins the exact value, because the search below would still pass if the hash function changed
    // for both sides at once.
    EXPECT_EQ(0x052441C2u, FastPropertyName::GetNameHash("abc"));

    const FastPropertyName named("_PropertyNameHashTarget");
    FastPropertyName found;
    found.InitFromNameHash(FastPropertyName::GetNameHash("_PropertyNameHashTarget"));
    EXPECT_EQ(named, found);

    // A name that was never initialised is not found.
    found.InitFromNameHash(FastPropertyName::GetNameHash("_PropertyNameNeverInitialised"));
    EXPECT_EQ(-1, found.index);
}

// Threads intern the same new names at once: each name gets one ID and the counter advances
// once per name.
TEST(FastPropertyName, StressConcurrentInterning)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 200;
    // Counts runs within the process, so a repeated run uses new names and the exact count at the
    // end still holds.
    static std::atomic<int> round{0};
    const int r = round.fetch_add(1);
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_StressName_" + std::to_string(r) + "_" + std::to_string(i));

    const uint32_t before = GetInternedPropertyNameCount();
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                {
                }
                for (int i = 0; i < kNames; ++i)
                {
                    // Odd threads walk the list backwards: at i = 0 thread 1 asks for name 199 and
                    // thread 0 for name 0, so new names are raced for from both ends.
                    const int k = (t % 2) ? kNames - 1 - i : i;
                    ids[t][k] = PropertyIDFromName(names[k].c_str());
                    EXPECT_STREQ(names[k].c_str(), FastPropertyName(names[k].c_str()).GetName());
                }
            });
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[0], ids[t]);
    EXPECT_EQ(before + kNames, GetInternedPropertyNameCount());
}
