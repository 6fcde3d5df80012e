/*
 * Pins some label names and numbers, and checks that aligned allocations start on a 16-byte
 * boundary at least, even when 1 or 8 is asked for.
 */
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

TEST(MemoryLabels, NamesByNumberAndCustom)
{
    EXPECT_STREQ(GetMemoryLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemoryLabelName(kMemString), "String");
    EXPECT_STREQ(GetMemoryLabelName(kMemAssetReference), "AssetReference");
    EXPECT_EQ(kMemString, 66);
    EXPECT_EQ(kMemDynamicArray, 68);
    // Custom labels start at this number and report a generic name.
    EXPECT_STREQ(GetMemoryLabelName(kMemFirstCustomLabel), "Custom");
}

TEST(MemoryManager, AlignmentIsAtLeastSixteen)
{
    for (size_t align : {1u, 8u, 16u, 24u, 64u})
    {
        void* p = TARVO_MALLOC_ALIGNED(kMemDefault, 24, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        TARVO_FREE(kMemDefault, p);
    }
}
