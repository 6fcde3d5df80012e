// Controller constants: single-clip layers, the checks of loaded constants (a layer naming a state
// machine past the count), and the memory made from a constant.
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace kinetra_test;

TEST(KinetraController, LayersConstantsChecksAndMemory)
{
    LayerConstant* layer = CreateLayerConstant(0, 0, TestAllocator());
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->m_IKPass);
    EXPECT_FALSE(layer->m_SyncedLayerAffectsTiming);
    EXPECT_EQ(layer->m_LayerBlendingMode, uint32_t(kLayerOverride));
    EXPECT_TRUE(layer->m_SkeletonMask.IsNull());
    EXPECT_EQ(layer->m_LayerNameID, 0u);
    EXPECT_EQ(layer->m_DefaultWeight, 0.0f);
    EXPECT_EQ(layer->m_BodyMask, human::HumanPoseMask());
    layer->m_BodyMask = human::FullHumanPoseMask();
    layer->m_DefaultWeight = 0.75f;

    ConstantPtr values = MakeConstant({kFloatType, kBoolType});
    ArrayPtr defaults = MakeArray(values.get());
    defaults->m_FloatValues[0] = 2.5f;
    alignas(16) unsigned char machine[64] = {}; // opaque here: only its presence is checked
    StateMachineConstant* machines[] = {reinterpret_cast<StateMachineConstant*>(machine)};
    LayerConstant* layers[] = {layer};
    ControllerConstant* c =
        CreateControllerConstant(1, layers, 1, machines, values.get(), defaults.get(), TestAllocator());
    ASSERT_NE(c, nullptr);
    core::string reason;
    EXPECT_TRUE(CheckControllerConstant(*c, reason)) << reason.c_str();
    EXPECT_EQ(c->m_LayerArray[0].Get(), layer);

    ControllerMemory* memory = CreateControllerMemory(*c, TestAllocator());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_LayerCount, 1u);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.75f);
    EXPECT_EQ(memory->m_StateMachineCount, 1u);
    EXPECT_FALSE(memory->m_StateMachineMemory[0].IsNull());
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 2.5f);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    DestroyControllerMemory(memory, TestAllocator());

    // Hostile: a layer naming state machine 7 of 1, a missing layer, defaults of another layout.
    layer->m_StateMachineIndex = 7;
    EXPECT_FALSE(CheckControllerConstant(*c, reason));
    EXPECT_NE(reason.find("state machine 7 of 1"), core::string::npos) << reason.c_str();
    layer->m_StateMachineIndex = 0;
    c->m_LayerArray[0].Set(nullptr);
    EXPECT_FALSE(CheckControllerConstant(*c, reason));
    c->m_LayerArray[0].Set(layer);
    ConstantPtr other = MakeConstant({kFloatType});
    ArrayPtr otherDefaults = MakeArray(other.get());
    c->m_DefaultValues.Set(otherDefaults.get());
    EXPECT_FALSE(CheckControllerConstant(*c, reason));

    DestroyControllerConstant(c, TestAllocator());
    DestroyControllerConstant(nullptr, TestAllocator());
    DestroyLayerConstant(layer, TestAllocator());
    // No layers and no state machines: no arrays.
    ControllerConstant* empty = CreateControllerConstant(0, nullptr, 0, nullptr, nullptr, nullptr, TestAllocator());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_LayerArray.IsNull());
    EXPECT_TRUE(CheckControllerConstant(*empty, reason));
    DestroyControllerConstant(empty, TestAllocator());
}
} // namespace
