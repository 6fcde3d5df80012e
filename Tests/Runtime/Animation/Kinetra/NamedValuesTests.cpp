/*
 * Checks the fixed name tables and the CRC-32 that turns names into identifiers. Known entries are
 * compared with literal values first, then the whole table with the run-time checksum, and that
 * checksum with zlib on random bytes, so the compile-time and run-time paths are tied to one
 * outside reference. The humanoid part compares stored names with names composed from an index.
 */
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Core/Hashes/Checksums.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

using namespace kinetra;

TEST(NamedValues, TableEntriesAreTheCRCOfTheirNames)
{
    struct Case
    {
        int index;
        const char* name;
        // A 0 here means that only the name is compared; the loop over the whole table further
        // down checks the identifiers of these entries too.
        uint32_t id;
    } cases[] = {{0, "T", 0xBE047A60u},
                 {43, "GravityWeight", 0x7D7FBE84u},
                 {102, "DynamicCurve", 0xC233C3B4u},
                 {1, "Q", 0},
                 {2, "S", 0},
                 {13, "Min", 0},
                 {14, "Max", 0}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetNamedValueTable()[c.index].m_Name, c.name);
        if (c.id != 0)
        {
            EXPECT_EQ(GetNamedValueId(c.index), c.id) << c.name;
        }
    }
    static_assert(GetNamedValueId(kGravityWeightName) == 0x7D7FBE84u);
    // Every compile-time identifier is the engine's CRC-32 of the name.
    for (int k = 0; k < kNamedValueCount; ++k)
    {
        const char* name = GetNamedValueTable()[k].m_Name;
        EXPECT_EQ(GetNamedValueId(k), ComputeCRC32(name, strlen(name))) << name;
    }
    EXPECT_EQ(ComputeCRC32("", 0), 0u);
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits. The static_assert
    // also proves that the function can run at compile time.
    static_assert(ComputeCRC32Constant("") == 0 && ComputeCRC32Constant("123456789") == 0xCBF43926u);
}

TEST(NamedValues, IdentifierIsZlibCRC32OnRandomBytes)
{
    // A fixed seed repeats the same buffers on each run. Their lengths go from 0 to 300, so empty
    // input is among them.
    std::mt19937 rng(229);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 10000; ++i)
    {
        bytes.resize(rng() % 301);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(rng());
        const uint32_t expected = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        ASSERT_EQ(ComputeCRC32(bytes.data(), bytes.size()), expected) << i;
        // Fed in two parts it is the same.
        const size_t split = bytes.empty() ? 0 : rng() % bytes.size();
        // The running state passes from one update to the next and is finished once, at the end.
        // The split may be 0, which makes the first part empty; an empty buffer is kept away from
        // the modulo.
        const uint32_t parts = CRC32End(
            UpdateCRC32(UpdateCRC32(CRC32Begin(), bytes.data(), split), bytes.data() + split, bytes.size() - split));
        ASSERT_EQ(parts, expected) << i;
    }
}

TEST(NamedValues, HumanoidTablesAndComposers)
{
    EXPECT_EQ(GetTDoFBoneIndex(4), 1);
    EXPECT_STREQ(GetBoneName(GetTDoFBoneIndex(4)), "LeftUpperLeg");
    // Indices past either end give -1 instead of a bone.
    EXPECT_EQ(GetTDoFBoneIndex(8), -1);
    EXPECT_EQ(GetTDoFBoneIndex(-1), -1);
    EXPECT_STREQ(GetBoneName(GetTDoFBoneIndex(7)), "RightShoulder");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetPhalanxName(1), "Intermediate");
    EXPECT_STREQ(GetFingerMuscleName(1), "Spread");
    EXPECT_STREQ(GetBoneName(24), "Jaw");
    EXPECT_STREQ(GetMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleName(54), "Right Hand In-Out");

    // The cases sit at the seams of the numbering. Finger muscles start at 55 with 20 per hand, so
    // the last is 55 + 20 + 19 = 94; finger bones start at 25 with 15 per hand, so right index
    // distal is 25 + 15 + 5 = 45.
    struct Case
    {
        core::string composed;
        const char* expected;
    } cases[] = {
        {ComposeHumanMuscleName(54), "Right Hand In-Out"},
        {ComposeHumanMuscleName(55), "Left Thumb 1 Stretched"},
        {ComposeHumanMuscleName(94), "Right Little 3 Stretched"},
        {ComposeHumanBoneName(24), "Jaw"},
        {ComposeHumanBoneName(25), "Left Thumb Proximal"},
        {ComposeHumanBoneName(45), "Right Index Distal"},
        {ComposeHumanBoneName(54), "Right Little Distal"},
        {ComposeFingerMuscleCurveName(0, 0), "LeftHand.Thumb.1 Stretched"},
        {ComposeFingerMuscleCurveName(1, 19), "RightHand.Little.3 Stretched"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.composed.c_str(), c.expected);
    EXPECT_EQ(kHumanMuscleNameCount, 95);
    EXPECT_EQ(kHumanBoneNameCount, 55);

    float4 first, second;
    GetRotationOrderSigns(5, first, second);
    EXPECT_EQ(first.Lane(1), -1.0f);
    EXPECT_EQ(second.Lane(3), -1.0f);
    GetRotationOrderSigns(0, first, second);
    EXPECT_EQ(second.Lane(0), -1.0f);
    EXPECT_EQ(second.Lane(2), -1.0f);
}
