/*
 * Builds instancing layouts from hand-made program descriptions and checks the instance limit, the
 * size per instance and which property sheets an instanced draw accepts. Param and AddBuffer put
 * the descriptions together, Build reads them through the stage array, and CanInstance then judges
 * sheets against the result.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <gtest/gtest.h>

namespace
{
// Matrices get four rows and the matrix flag, anything else one row, so cols alone sets the width
// of a vector or scalar.
GpuValueParameter Param(const char* name, int arraySize, int cols, bool matrix)
{
    return GpuValueParameter{FastPropertyName(name).index,
                             0,
                             arraySize,
                             0,
                             static_cast<uint8_t>(matrix ? 4 : 1),
                             static_cast<uint8_t>(cols),
                             static_cast<uint8_t>(matrix ? 1 : 0)};
}

// The returned reference points into the vector. Adding another buffer may move the elements, so
// fill one buffer before adding the next.
GpuValueGroup& AddBuffer(GpuProgramParameters& p, const char* name)
{
    p.constantBuffers.push_back(GpuValueGroup());
    p.constantBuffers.back().nameID = FastPropertyName(name).index;
    return p.constantBuffers.back();
}
} // namespace

TEST(InstancingLayout, BuildTakesSmallestArrayCappedAt1023)
{
    GpuProgramParameters vertex;
    GpuValueGroup& inst = AddBuffer(vertex, "TarvoInstancing_Props");
    inst.values.push_back(Param("_GfxInstColor", 2000, 4, false)); // reflected size beyond what a sheet holds
    inst.values.push_back(Param("tarvo_ObjectToWorldArray", 2000, 4, true));
    inst.values.push_back(Param("_GfxInstScale", 0, 1, false)); // array size 0: ignored
    GpuValueGroup& other = AddBuffer(vertex, "PerMaterialProperties");
    other.values.push_back(Param("_GfxInstColor", 0, 4, false)); // also used elsewhere: keeps its instanced kind
    other.values.push_back(Param("_GfxInstTint", 0, 4, false));
    const GpuProgramParameters* stages[6] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};

    InstancingLayout layout;
    layout.Build(stages);
    // Both arrays that count have 2000 elements, so the cap decides. The array of size 0 must not
    // pull the minimum down to 0.
    EXPECT_EQ(1023, layout.maxInstances);
    EXPECT_TRUE(layout.wantsObjectToWorld);
    EXPECT_EQ(2, layout.instancedPropertyCount);
    // One four-component vector of 16 bytes plus one 4x4 matrix of 64.
    EXPECT_EQ(16 + 64, layout.bytesPerInstance);
    ASSERT_EQ(2u, layout.properties.size());

    vertex.constantBuffers[0].values.push_back(Param("_GfxInstFade", 250, 1, false)); // "inst" moved with the array
    layout.Build(stages);
    // The new array of 250 is now the smallest and lies below the cap, so it sets the limit.
    EXPECT_EQ(250, layout.maxInstances);

    ShaderPropertySheet* block = CreateShaderPropertySheet(kMemShader);
    // The block gathers properties from step to step, so the refusal at the end can come just from
    // the tint added last.
    EXPECT_TRUE(layout.CanInstance(block));
    block->SetVector(FastPropertyName("_GfxInstColor").index, Vector4f(1, 2, 3, 4), 0);
    EXPECT_TRUE(layout.CanInstance(block));
    block->SetFloat(FastPropertyName("_GfxInstUnused").index, 0, 1.0f); // not used by the pass
    EXPECT_TRUE(layout.CanInstance(block));
    block->SetVector(FastPropertyName("_GfxInstTint").index, Vector4f(1, 1, 1, 1), 0); // used, not per instance
    EXPECT_FALSE(layout.CanInstance(block));
    block->Release();

    // A fresh sheet, because the tint in the first one would already cause a refusal. Here the
    // name is instanced, but a float is given where the pass declares a vector.
    ShaderPropertySheet* wrongKind = CreateShaderPropertySheet(kMemShader);
    wrongKind->SetFloat(FastPropertyName("_GfxInstColor").index, 0, 1.0f);
    EXPECT_FALSE(layout.CanInstance(wrongKind));
    wrongKind->Release();

    layout.Reset();
    EXPECT_EQ(0, layout.maxInstances);
    EXPECT_TRUE(layout.properties.empty());
}

TEST(InstancingLayout, PassWithoutInstancingArraysCannotInstance)
{
    GpuProgramParameters vertex;
    AddBuffer(vertex, "TarvoDrawCallInfo").values.push_back(Param("tarvo_BaseInstanceID", 0, 1, false));
    const GpuProgramParameters* stages[6] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingLayout layout;
    layout.Build(stages);
    // This buffer's name lacks the instancing prefix, so it offers no arrays and the limit stays
    // 0.
    EXPECT_EQ(0, layout.maxInstances);
    // The name is matched as a prefix: extra characters after it are fine, a shorter word is not.
    EXPECT_TRUE(IsInstancingConstantBufferName("TarvoInstancingX"));
    EXPECT_FALSE(IsInstancingConstantBufferName("TarvoInstance"));
}
