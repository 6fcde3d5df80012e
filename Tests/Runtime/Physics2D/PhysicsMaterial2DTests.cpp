// PhysicsMaterial2D: defaults, the clamps of its consistency check and its stored layout.
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <limits>

using PhysicsMaterial2DTest = Physics2DTest;

TEST_F(PhysicsMaterial2DTest, DefaultsClampsAndLayout)
{
    auto* material = Produce<PhysicsMaterial2D>();
    EXPECT_FLOAT_EQ(material->friction, 0.4f);
    EXPECT_FLOAT_EQ(material->bounciness, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Finite values out of range are clamped silently: friction -1 becomes 0 and bounciness 200000
    // becomes 100000. NaN and infinity go back to the defaults 0.4 and 0, and these do warn.
    const struct
    {
        float friction, bounciness, expectedFriction, expectedBounciness;
        bool warns;
    } rows[] = {{-1.0f, 200000.0f, 0.0f, 100000.0f, false},
                {0.7f, 0.25f, 0.7f, 0.25f, false},
                {nan, -std::numeric_limits<float>::infinity(), 0.4f, 0.0f, true}};
    for (const auto& row : rows)
    {
        material->friction = row.friction;
        material->bounciness = row.bounciness;
        // A new capture for each row, so a warning from one row cannot count for the next.
        ConsoleCapture console;
        material->CheckConsistency();
        EXPECT_FLOAT_EQ(material->friction, row.expectedFriction);
        EXPECT_FLOAT_EQ(material->bounciness, row.expectedBounciness);
        EXPECT_EQ(console.Contains("not a finite number"), row.warns);
    }

    // The name, then the two floats.
    material->SetName("Ice");
    material->friction = 0.05f;
    const Bytes2D bytes = WriteStream2D(*material);
    // Four bytes of name length, the three letters padded to four, and two 4-byte floats make 16.
    EXPECT_EQ(bytes.size(), 4u + 4u + 8u);
    auto* streamed = Produce<PhysicsMaterial2D>();
    ASSERT_TRUE(ReadStream2D(bytes, *streamed));
    EXPECT_STREQ(streamed->GetName(), "Ice");
    EXPECT_FLOAT_EQ(streamed->friction, 0.05f);
    auto* swapped = Produce<PhysicsMaterial2D>();
    ASSERT_TRUE(ReadSwapped2D(BigEndianCopy2D(*material, bytes), *swapped));
    // Writing the swapped copy out again compares the whole object at once, bounciness included.
    EXPECT_EQ(WriteStream2D(*swapped), bytes);
}
