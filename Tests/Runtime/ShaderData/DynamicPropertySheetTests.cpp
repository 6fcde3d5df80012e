/*
 * Checks how properties queued with AddPendingProperty join a sheet when FlushPendingProperties
 * runs. The sheet keeps its properties grouped by type, and new ones go to the end of their group,
 * which moves the groups behind it. The helpers copy raw values into the storage that
 * AddPendingProperty returns, and Names reads one group back in order.
 */
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ShaderData/DynamicPropertySheet.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// The index passed to GetName counts within the type's group, not over the whole sheet.
std::vector<int32_t> Names(const ShaderPropertySheet& sheet, ShaderPropertyType type)
{
    std::vector<int32_t> names;
    for (int i = 0; i < sheet.GetCount(type); ++i)
        names.push_back(sheet.GetName(type, i));
    return names;
}

// AddPendingProperty reserves the bytes and the caller fills them before the flush. On null the
// ASSERT returns from this helper, so the copy is not reached.
void AddPendingFloat(DynamicPropertySheet& sheet, int32_t id, float value)
{
    uint8_t* bytes = sheet.AddPendingProperty(id, kShaderPropFloat, 1);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, &value, sizeof value);
}

void AddPendingVector(DynamicPropertySheet& sheet, int32_t id, float x)
{
    // The four components differ, so a value that is shifted or cut short shows up; w is x + 3.
    const Vector4f value(x, x + 1, x + 2, x + 3);
    uint8_t* bytes = sheet.AddPendingProperty(id, kShaderPropVector, 1);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, &value.x, sizeof value);
}

enum
{
    kA = 11,
    kB = 12,
    kC = 13,
    kD = 14,
    kE = 15,
};
} // namespace

TEST(DynamicPropertySheet, PendingPropertiesJoinTheEndOfTheirTypeGroupsInListOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<ShaderPropertyType, int32_t>> pending;
        std::vector<int32_t> floats, vectors;
        std::vector<int> typeStart;
    };
    // typeStart holds the position where each type's group begins, with the total at the end. {0,
    // 2, 4, 4, 4, 4} means floats at 0 and 1, vectors at 2 and 3, and no properties of the other
    // types.
    const Case cases[] = {
        {"none", {}, {kA}, {kB}, {0, 1, 2, 2, 2, 2}},
        {"a vector and a float",
         {{kShaderPropVector, kC}, {kShaderPropFloat, kD}},
         {kA, kD},
         {kB, kC},
         {0, 2, 4, 4, 4, 4}},
        {"three vectors",
         {{kShaderPropVector, kC}, {kShaderPropVector, kD}, {kShaderPropVector, kE}},
         {kA},
         {kB, kC, kD, kE},
         {0, 1, 5, 5, 5, 5}},
    };
    for (const Case& c : cases)
    {
        DynamicPropertySheet sheet;
        sheet.SetFloat(kA, 0, 1.0f);
        sheet.SetVector(kB, Vector4f(2, 3, 4, 5), 0);
        for (const auto& [type, id] : c.pending)
        {
            if (type == kShaderPropFloat)
                AddPendingFloat(sheet, id, 10.0f + id);
            else
                AddPendingVector(sheet, id, 20.0f + id);
        }
        sheet.FlushPendingProperties();
        EXPECT_EQ(sheet.GetPendingCount(), 0u) << c.what;
        EXPECT_EQ(Names(sheet, kShaderPropFloat), c.floats) << c.what;
        EXPECT_EQ(Names(sheet, kShaderPropVector), c.vectors) << c.what;
        std::vector<int> typeStart;
        // Rebuilds the group starts as a running sum, storing p before the group's count is added:
        // counts 2, 2, 0, 0, 0 give 0, 2, 4, 4, 4, 4. The condition keeps GetCount from being
        // called with kShaderPropTypeCount, which is no type.
        for (int t = 0, p = 0; t <= kShaderPropTypeCount;
             p += t < kShaderPropTypeCount ? sheet.GetCount(static_cast<ShaderPropertyType>(t)) : 0, ++t)
            typeStart.push_back(p);
        EXPECT_EQ(typeStart, c.typeStart) << c.what;
        // Values stay with their names.
        EXPECT_EQ(sheet.GetFloat(0), 1.0f) << c.what;
        EXPECT_EQ(sheet.GetVector(0).x, 2.0f) << c.what;
        // Index 0 was set directly, so the pending ones start at 1. Property kD (14) must hold 10
        // + 14 = 24.
        for (int i = 1; i < sheet.GetCount(kShaderPropFloat); ++i)
            EXPECT_EQ(sheet.GetFloat(i), 10.0f + sheet.GetName(kShaderPropFloat, i)) << c.what;
        // w is 20 + id + 3, so kC (13) gives 36.
        for (int i = 1; i < sheet.GetCount(kShaderPropVector); ++i)
            EXPECT_EQ(sheet.GetVector(i).w, 23.0f + sheet.GetName(kShaderPropVector, i)) << c.what;
    }
}

TEST(DynamicPropertySheet, LaterGroupsMoveWholeAndOnlyValueTypesArePending)
{
    DynamicPropertySheet sheet;
    sheet.SetBuffer(kB, 77, 0);
    sheet.SetBuffer(kC, 78, 0);
    // The float group comes before the buffers, so adding to it shifts both of them; their names
    // and values must move together.
    AddPendingFloat(sheet, kD, 4.0f);
    sheet.FlushPendingProperties();
    EXPECT_EQ(Names(sheet, kShaderPropFloat), std::vector<int32_t>{kD});
    EXPECT_EQ(Names(sheet, kShaderPropBuffer), (std::vector<int32_t>{kB, kC}));
    EXPECT_EQ(sheet.GetBuffer(1), 78);
    EXPECT_EQ(sheet.GetFloat(0), 4.0f);
    sheet.Clear(true);
    EXPECT_EQ(sheet.AddPendingProperty(kA, kShaderPropBuffer, 1), nullptr) << "buffers are never pending";
    // An array of two matrices counts as one pending property.
    EXPECT_NE(sheet.AddPendingProperty(kA, kShaderPropMatrix, 2), nullptr);
    EXPECT_EQ(sheet.GetPendingCount(), 1u);
    // Clear also drops what is still pending, so the flush that follows has nothing to add.
    sheet.Clear(true);
    EXPECT_EQ(sheet.GetPendingCount(), 0u);
    sheet.FlushPendingProperties();
    EXPECT_EQ(sheet.GetTotalCount(), 0);
}
