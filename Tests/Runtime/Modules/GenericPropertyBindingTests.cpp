/*
 * Registers float properties by name up to the limit of sixteen, then looks them up by the CRC of
 * the name and reads and writes through the registered callbacks.
 */
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Modules/GenericPropertyBinding.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Stands in for the object's state, so the callbacks can ignore their null object.
float s_Value = 0;
float GetValue(Object*)
{
    return s_Value;
}
void SetValue(Object*, float v)
{
    s_Value = v;
}

TEST(GenericPropertyBinding, CrcKeyedPropertiesAndTheSeventeenthRefusal)
{
    GenericPropertyBinding b;
    int valueType = 0;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(b.RegisterProperty(("p" + std::to_string(i)).c_str(), &valueType, &GetValue, &SetValue));
    EXPECT_FALSE(b.RegisterProperty("p16", &valueType, &GetValue, &SetValue));
    EXPECT_EQ(b.GetPropertyCount(), 16);

    uint32_t attribute = 0;
    ASSERT_TRUE(b.GenerateBinding("p3", false, attribute));
    EXPECT_EQ(attribute, ComputeCRC32("p3", 2));
    EXPECT_FALSE(b.GenerateBinding("P3", false, attribute)) << "case matters: the CRC differs";
    // The flag takes part in the lookup: the same name with true finds nothing.
    EXPECT_FALSE(b.GenerateBinding("p3", true, attribute));
    int index = -1;
    EXPECT_EQ(b.GetValueType(attribute, false, index), &valueType);
    // Indices follow registration order, and p3 came fourth.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(b.GetValueType(attribute, true, index), nullptr);
    b.SetFloatValue(nullptr, 3, 2.5f);
    EXPECT_EQ(b.GetFloatValue(nullptr, 3), 2.5f);
}
} // namespace
