// Controller constants: single-clip layers, the checks of loaded constants (a layer naming a state
// machine past the count), and the memory, scratch and input made from a constant.
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace kinetra_test;

// Both tests build a ControllerConstant by hand, confirm that CheckControllerConstant accepts it,
// and create runtime objects from it. They then damage one field at a time and expect the check to
// refuse, in several cases with a reason that names the bad index. Layers and states stay
// reachable through the caller's own pointers, so an edit made through them is seen by the
// constant that refers to them. Runtime objects are made while the constant is still valid, and
// the pieces are destroyed one by one because the controller does not own its layers.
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
    // Differs from the initial 0, so finding 0.75 in m_LayerWeights later proves that the memory
    // takes its weights from the layer.
    layer->m_DefaultWeight = 0.75f;

    ConstantPtr values = MakeConstant({kFloatType, kBoolType});
    ArrayPtr defaults = MakeArray(values.get());
    // Travels through the constant into the new memory's own value array, where 2.5 is expected
    // again.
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
    // Restores the valid index, so that the next refusal can come from the null layer alone.
    layer->m_StateMachineIndex = 0;
    c->m_LayerArray[0].Set(nullptr);
    EXPECT_FALSE(CheckControllerConstant(*c, reason));
    c->m_LayerArray[0].Set(layer);
    ConstantPtr other = MakeConstant({kFloatType});
    ArrayPtr otherDefaults = MakeArray(other.get());
    // This array holds one float, while the constant's values describe a float and a bool, so the
    // two layouts disagree.
    c->m_DefaultValues.Set(otherDefaults.get());
    EXPECT_FALSE(CheckControllerConstant(*c, reason));

    // The layer survives this call and is destroyed separately below; null is accepted and
    // ignored.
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

// Sizes must cover the largest user of a shared buffer, so the two machines differ in motion sets
// and in tree size.
TEST(KinetraController, ScratchAndInputAreSizedFromTheConstant)
{
    // Two machines: one of two motion sets whose largest tree has 3 nodes, one without trees.
    memory::Allocator& al = TestAllocator();
    // One float to drive the blend tree, plus one bool and two triggers, which share the bool
    // storage.
    ConstantPtr values = MakeConstant({kFloatType, kTriggerType, kBoolType, kTriggerType});
    const uint32_t children[2] = {1, 2};
    const float thresholds[2] = {0.0f, 1.0f};
    BlendTreeNodeDesc nodes[3];
    // The root blends by the float value; nodes 1 and 2 are its clip leaves, at thresholds 0 and
    // 1.
    nodes[0].parameterId = values->m_ValueArray[0].m_ID;
    nodes[0].children = children;
    nodes[0].childCount = 2;
    nodes[0].thresholds = thresholds;
    nodes[1].clipIndex = 0;
    nodes[2].clipIndex = 1;
    core::string reason;
    BlendTreeConstant* single = BuildBlendTree(nodes, 3, al, reason);
    ASSERT_NE(single, nullptr) << reason.c_str();
    // One entry per motion set: the first has a tree, and the second is null, which the check
    // below accepts.
    BlendTreeConstant* trees[2] = {single, nullptr};
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1, 0, trees, 2, 1, 1, 1, 0, true, al);
    StateMachineConstant* machines[2] = {CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 2, al),
                                         CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, al)};
    // The arguments are machine index, then motion set index: two layers share machine 0 on sets 0
    // and 1, and the third uses machine 1.
    LayerConstant* layers[3] = {CreateLayerConstant(0, 0, al), CreateLayerConstant(0, 1, al),
                                CreateLayerConstant(1, 0, al)};
    ControllerConstant* c = CreateControllerConstant(3, layers, 2, machines, values.get(), nullptr, al);
    ASSERT_TRUE(CheckControllerConstant(*c, reason)) << reason.c_str();

    ControllerScratch* scratch = CreateControllerScratch(*c, al);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->m_StateMachineCount, 2u);
    // Three is the tree's node count, although just two of those nodes are clips: capacity is an
    // upper bound, not an exact leaf count.
    EXPECT_EQ(scratch->m_StateMachineScratch[0]->m_LeafCapacity, 3u);
    EXPECT_EQ(scratch->m_StateMachineScratch[1]->m_LeafCapacity, 1u) << "at least one clip playable";
    EXPECT_NE(scratch->m_StateMachineOutput[1], nullptr);
    EXPECT_EQ(scratch->m_TriggerConsumedCount, 3u) << "one flag per bool value, triggers included";
    // The larger of the two machines' motion set counts, 2 and 1, rather than their sum of 3.
    EXPECT_EQ(scratch->m_MotionSetCapacity, 2u);
    ControllerInput* input = CreateControllerInput(*c, al);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_Speed, 1.0f);
    // Index 2 belongs to the third layer, so there are at least as many requests as layers, not
    // one per machine.
    EXPECT_EQ(input->m_GotoStateRequests[2].m_StateID, 0);
    ControllerMemory* memory = CreateControllerMemory(*c, al);
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_MotionSetCount, 2u) << "started by the state machine";
    // -1 marks that no transition is running, since 0 would be a valid index.
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_TransitionIndex, -1);

    // Hostile: a layer on motion set 2 of 2; a state's tree index past its trees.
    layers[1]->m_StateMachineMotionSetIndex = 2;
    EXPECT_FALSE(CheckControllerConstant(*c, reason));
    EXPECT_NE(reason.find("motion set 2 of 2"), core::string::npos) << reason.c_str();
    layers[1]->m_StateMachineMotionSetIndex = 1;
    // The state has two trees, so index 4 is out of range. The fault lies inside a state, yet the
    // reason must still lead back to the machine that holds it.
    state->m_BlendTreeConstantIndexArray.Get()[0] = 4;
    EXPECT_FALSE(CheckControllerConstant(*c, reason));
    EXPECT_NE(reason.find("state machine 0"), core::string::npos) << reason.c_str();

    // Runtime objects go first, then the controller, layers, machines, state and tree, so nothing
    // is released while something that refers to it is still to be destroyed.
    DestroyControllerMemory(memory, al);
    DestroyControllerInput(input, al);
    DestroyControllerScratch(scratch, al);
    DestroyControllerScratch(nullptr, al);
    DestroyControllerConstant(c, al);
    for (LayerConstant* layer : layers)
        DestroyLayerConstant(layer, al);
    for (StateMachineConstant* machine : machines)
        DestroyStateMachineConstant(machine, al);
    DestroyStateConstant(state, al);
    DestroyBlendTree(single, al);
}
} // namespace
