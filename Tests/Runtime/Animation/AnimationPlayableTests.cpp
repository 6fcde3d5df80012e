// The animation playables: mixer weights against their own arithmetic, transparent playables, the
// animation output and its Animator binding and callback phases, the clip playable's time rules, the
// layer mixer's weights and skeleton masks and the state-machine mixer's rearrangements; and two
// clips under a mixer against an independent quaternion blend.
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorStateMachine.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"
#include "Tests/Runtime/Animation/ClipCurveDataTestSupport.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using kinetra_test::MakeConstant;

// Writes its value into float 0 and marks it defined; counts its calls.
class ValuePlayable : public AnimationPlayable
{
  public:
    // The value is fixed at construction, so a test can tell from the blended result which leaves
    // contributed and with what weight.
    explicit ValuePlayable(float value) : m_Value(value) {}
    void ProcessAnimation(const AnimationEvalConstant&, const AnimationEvalInput&, AnimationEvalOutput& out) override
    {
        ++evaluated;
        out.m_Result->m_Values->m_FloatValues[0] = m_Value;
        out.m_Result->m_ValueMask->m_FloatValues[0] = true;
    }
    // Counts the request but appends no record, so a test can see whether a walk reached this leaf
    // without needing a clip that has events.
    void CollectClipEvents(dynamic_array<AnimationClipEventRecord>&, float) override { ++askedForEvents; }
    float m_Value;
    int evaluated = 0;
    int askedForEvents = 0;
};

// A playable that passes 5 to the base and overrides nothing. Walks go through it to its input 0,
// and an animation output refuses it as a source.
class Transparent : public AnimationPlayable
{
  public:
    Transparent() : AnimationPlayable(5) {}
};

std::vector<std::pair<int, int>> g_Passes; // (pass, phase)
int g_CurrentPhase = -1;

// Fixture with two evaluation set-ups. m_Float is ready from the constructor and holds a single
// float, for checking weight arithmetic. m_Clips is filled by Bind from real clips, for checking
// rotations. Playables come from m_Graph, while value arrays, results and bindings come from
// m_Allocator and go back to it in the destructor.
class AnimationPlayableTest : public AnimationComponentTest
{
  protected:
    AnimationPlayableTest()
    {
        // Must be read before CreateDirectorRuntime, which would make the pointer non-null. It
        // records whether the runtime already existed, so the destructor takes down only a runtime
        // this fixture brought up.
        m_OwnDirector = GetDirector() == nullptr;
        CreateDirectorRuntime();
        m_Graph = PlayableGraph::Create();
        m_FloatConstant = MakeConstant({kinetra::kFloatType});
        m_FloatDefaults = kinetra::CreateValueArray(m_FloatConstant.get(), m_Allocator);
        // A default far from the values the leaves write makes any share filled from the defaults
        // visible: 0.001 of it adds 0.01 to the sum.
        m_FloatDefaults->m_FloatValues[0] = 10.0f;
        m_Float.m_Values = m_FloatConstant.get();
        m_Float.m_DefaultValues = m_FloatDefaults;
        m_FloatResult = kinetra::CreateEvalResult(m_FloatConstant.get(), false, false, true, m_Allocator);
    }
    ~AnimationPlayableTest() override
    {
        // The playables go first, because they were bound to the constants and value arrays freed
        // below. The graph commands are then processed while the director runtime still exists.
        PlayableGraph::Destroy(m_Graph->GetHandle());
        GetDirector()->ProcessGraphCommands();
        if (m_OwnDirector)
            DestroyDirectorRuntime();
        kinetra::DestroyEvalResult(m_FloatResult, m_Allocator);
        kinetra::DestroyValueArray(m_FloatDefaults, m_Allocator);
        // Tests that work only on the one-float constant do not call Bind, so there may be no
        // binding table to destroy.
        if (m_Bindings != nullptr)
            DestroyClipCurveBindings(m_Bindings, m_Allocator);
        kinetra::DestroyValueArray(m_Defaults, m_Allocator);
    }

    // Creates a playable inside the fixture's graph. Tests keep the bare pointer and do not free
    // it; the graph is destroyed in the destructor.
    template <typename T, typename... A> T* Make(A&&... args)
    {
        return m_Graph->CreatePlayable<T>(std::forward<A>(args)...);
    }
    // Appends a connection and weights it, so the order of the Feed calls decides the input
    // indices that the tests use later. The assertion inside returns from Feed alone: after a
    // failed connect the calling test still runs on.
    static void Feed(Playable* input, Playable* into, float weight)
    {
        ASSERT_TRUE(Playable::Connect(input, into, 0, -1));
        // The input index -1 above adds a new input at the end, so the one just made is at count -
        // 1.
        into->SetInputWeight(into->GetInputCount() - 1, weight);
    }
    // Float 0 of the result after evaluating `root` on the one-float constant; NaN when undefined.
    float EvaluateFloat(AnimationPlayable* root)
    {
        // Binding comes before every evaluation, since tests change inputs and weights between
        // building the playables and calling this.
        root->Rebind(m_Float);
        AnimationEvalInput input;
        AnimationEvalOutput out{m_FloatResult, false};
        root->EvaluateSource(m_Float, input, out);
        // m_FloatResult is shared by all calls within a test and may still hold the number of an
        // earlier one. The mask therefore decides whether the value counts, and NaN stands for a
        // value nobody defined.
        return m_FloatResult->m_ValueMask->m_FloatValues[0] ? m_FloatResult->m_Values->m_FloatValues[0] : NAN;
    }

    // The binding table of the clips, its constant and defaults (identity rotations).
    void Bind(std::initializer_list<AnimationClip*> clips)
    {
        // The order of the list becomes the clip index that blend trees refer to: after Bind({a,
        // b}), a tree for clip 1 plays b. Call this once per test, because a second call would
        // overwrite m_Bindings and m_Defaults without freeing the first ones.
        std::vector<AnimationClip*> list(clips);
        m_Bindings = BuildClipCurveBindings(list.data(), list.size(), m_Allocator);
        ASSERT_NE(m_Bindings, nullptr);
        const ClipSet& table = *m_Bindings->clipSet;
        m_Defaults = kinetra::CreateValueArray(table.values, m_Allocator);
        // Identity rotations make an unbound clip recognisable: it gives back exactly (0, 0, 0,
        // 1).
        for (uint32_t i = 0; i < m_Defaults->m_QuaternionCount; ++i)
            m_Defaults->m_QuaternionValues[i] = float4(0.0f, 0.0f, 0.0f, 1.0f);
        // These are borrowed pointers into m_Bindings and m_Defaults, so m_Clips is usable only as
        // long as both are alive.
        m_Clips.m_Values = table.values;
        m_Clips.m_DefaultValues = m_Defaults;
        m_Clips.m_ClipBindings = &table;
        m_Clips.m_IntegerStride = uint32_t(table.runtimeMode);
    }
    // The bone's rotation (x, y, z, w) after evaluating `root`.
    std::vector<float> EvaluateRotation(AnimationPlayable* root)
    {
        // A fresh result for each call keeps one sample from leaking into the next, which matters
        // to the test that samples the same mixer thirty times.
        kinetra::AnimationEvalResult* result =
            kinetra::CreateEvalResult(m_Clips.m_Values, false, false, true, m_Allocator);
        root->Rebind(m_Clips);
        AnimationEvalInput input;
        AnimationEvalOutput out{result, false};
        root->EvaluateSource(m_Clips, input, out);
        // The finishing step runs on the evaluated result before the rotation is read, so the
        // tests compare finished values and not the raw output of the playable.
        FinishAnimatorEvalResult(m_Clips, AnimationFrameRecord(), *result);
        // Copied out by value, because the result that holds it is destroyed on the next line.
        const float4 q = result->m_Values->m_QuaternionValues[0];
        kinetra::DestroyEvalResult(result, m_Allocator);
        return {q.Lane(0), q.Lane(1), q.Lane(2), q.Lane(3)};
    }

    // True when no director runtime existed before the constructor ran, which makes the destructor
    // responsible for destroying it.
    bool m_OwnDirector = false;
    PlayableGraph* m_Graph = nullptr;
    // The same allocator is passed to each create call and its matching destroy call, in the tests
    // as well as in the fixture.
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    kinetra_test::ConstantPtr m_FloatConstant;
    kinetra::ValueArray* m_FloatDefaults = nullptr;
    kinetra::AnimationEvalResult* m_FloatResult = nullptr;
    AnimationEvalConstant m_Float;
    // Stays null until Bind has run. It owns the clip set that m_Clips points into.
    ClipCurveBindings* m_Bindings = nullptr;
    kinetra::ValueArray* m_Defaults = nullptr;
    AnimationEvalConstant m_Clips;
};

// Each case builds a new mixer, since inputs fed to an old one would stay connected. The leaves
// write constants, so the result can be worked out by hand from the values, the weights and the
// default of 10.
TEST_F(AnimationPlayableTest, MixerWeightsAreUsedAsTheyAre)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<float, float>> inputs; // (value, weight)
        float expected;                              // NaN: undefined
    };
    // The second case gives 0.999 * 1 + 0.001 * 10 = 1.009, which shows that a weight just under 1
    // does not take the direct path. The third gives 2 * 1 + 2 * 3 = 8. Normalised weights would
    // give 2, and filling up a total of 4 with a share of -3 would give -22, so neither is done.
    const Case cases[] = {
        {"one input of weight 1 is evaluated directly", {{3.0f, 1.0f}}, 3.0f},
        {"weight 0.999 is accumulated, the defaults fill the rest", {{1.0f, 0.999f}}, 0.999f + 0.001f * 10.0f},
        {"two inputs of weight 2 keep their weights", {{1.0f, 2.0f}, {3.0f, 2.0f}}, 8.0f},
        {"inputs of weight 0 leave the value undefined", {{1.0f, 0.0f}, {3.0f, 0.0f}}, NAN},
    };
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
        std::vector<ValuePlayable*> leaves;
        for (const auto& [value, weight] : c.inputs)
        {
            leaves.push_back(Make<ValuePlayable>(value));
            Feed(leaves.back(), mixer, weight);
        }
        const float got = EvaluateFloat(mixer);
        // NaN compares unequal to everything, itself included, so the undefined case needs isnan
        // and cannot go through EXPECT_NEAR.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
        else
            EXPECT_NEAR(got, c.expected, 1e-5f) << c.what;
    }
}

// Fills a result with leftovers and then evaluates a mixer whose one input has weight 0. Nothing
// is blended in, so the leftovers must be cleared by the mixer itself.
TEST_F(AnimationPlayableTest, MixerOfOnlyZeroWeightsResetsRootMotionAndTheHumanPose)
{
    // A copy, so the root motion and human flags do not reach the fixture's own m_Float.
    AnimationEvalConstant humanoid = m_Float;
    humanoid.m_HasRootMotion = humanoid.m_IsHuman = true;
    // The first two flags are true here, unlike in the fixture's results, because the test reads
    // the motion result and both human poses.
    kinetra::AnimationEvalResult* result =
        kinetra::CreateEvalResult(m_FloatConstant.get(), true, true, false, m_Allocator);
    ASSERT_NE(result->m_MotionResult, nullptr);
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    Feed(Make<ValuePlayable>(1.0f), mixer, 0.0f);
    mixer->Rebind(humanoid);
    // All of these start as non-zero or true. Otherwise the checks below would pass even if the
    // mixer left the result untouched.
    result->m_MotionResult->m_Velocity.x = 3.0f;
    result->m_HumanPose->m_DoFArray[0] = 0.5f;
    result->m_SecondHumanPose->m_DoFArray[0] = 0.5f;
    result->m_ValueMask->m_FloatValues[0] = true;
    AnimationEvalInput input;
    AnimationEvalOutput out{result, false};
    // Calls Evaluate on the mixer directly, where the fixture's helpers go through EvaluateSource.
    mixer->Evaluate(humanoid, input, out);
    EXPECT_FALSE(result->m_ValueMask->m_FloatValues[0]);
    EXPECT_EQ(result->m_MotionResult->m_Velocity.x, 0.0f);
    EXPECT_EQ(result->m_HumanPose->m_DoFArray[0], 0.0f);
    EXPECT_EQ(result->m_SecondHumanPose->m_DoFArray[0], 0.0f);
    kinetra::DestroyEvalResult(result, m_Allocator);
}

TEST_F(AnimationPlayableTest, TransparentPlayablesAreSkipped)
{
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    Transparent* between = Make<Transparent>();
    ValuePlayable* leaf = Make<ValuePlayable>(4.0f);
    // The chain is mixer, between, leaf. The mixer's own input is the transparent playable, so the
    // 4 can only come from looking past it to its input 0.
    Feed(between, mixer, 1.0f);
    Feed(leaf, between, 1.0f);
    EXPECT_FLOAT_EQ(EvaluateFloat(mixer), 4.0f) << "reached through input 0 of the transparent playable";
    dynamic_array<AnimationClipEventRecord> events;
    mixer->CollectClipEvents(events, 1.0f);
    // The event walk skips the transparent playable as well and reaches the leaf exactly once.
    EXPECT_EQ(leaf->askedForEvents, 1);

    AnimationMixerPlayable* other = Make<AnimationMixerPlayable>();
    Transparent* empty = Make<Transparent>();
    Feed(empty, other, 1.0f);
    // m_FloatResult still holds the 4 of the first mixer at this point. NaN therefore also shows
    // that the mask bit was cleared, not just left unset.
    EXPECT_TRUE(std::isnan(EvaluateFloat(other))) << "an empty transparent playable contributes nothing";
}

// Builds a loop of two mixers and runs evaluation, event collection, clip collection and the two
// subtree queries over it. A walk that did not notice the loop would not return.
TEST_F(AnimationPlayableTest, CyclesOfAnimationPlayablesEndEveryWalk)
{
    AnimationMixerPlayable* a = Make<AnimationMixerPlayable>();
    AnimationLayerMixerPlayable* b = Make<AnimationLayerMixerPlayable>();
    ValuePlayable* leaf = Make<ValuePlayable>(5.0f);
    Feed(b, a, 0.5f);
    Feed(leaf, b, 1.0f);
    // The back edge is made with SetInputConnection and not with Feed. Index -1 appends it after
    // the leaf, so it becomes input 1 of b and is weighted separately below.
    ASSERT_TRUE(b->SetInputConnection(a, -1)) << "a <- b <- a";
    b->SetInputWeight(1, 1.0f);
    const float value = EvaluateFloat(a);
    // The exact number is not pinned, because it depends on where the walk cuts the loop. What
    // matters is that the leaf's value still gets through.
    EXPECT_FALSE(std::isnan(value));
    dynamic_array<AnimationClipEventRecord> events;
    a->CollectClipEvents(events, 1.0f);
    dynamic_array<AnimationClip*> clips;
    a->CollectAnimationClips(clips);
    // The first query is answered with true. The second has to come back with false, so it must
    // give up after going round the loop.
    EXPECT_TRUE(a->HasTopologyChanged());
    EXPECT_FALSE(a->HasSubtreeFlag());
    // Going round the loop would reach the leaf again, so a count of 1 shows that the walk takes
    // it a single time.
    EXPECT_EQ(leaf->askedForEvents, 1);
}

TEST_F(AnimationPlayableTest, LayerOfWeightZeroIsNeitherEvaluatedNorAskedForEvents)
{
    AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
    ValuePlayable* base = Make<ValuePlayable>(2.0f);
    ValuePlayable* off = Make<ValuePlayable>(7.0f);
    Feed(base, layers, 1.0f);
    Feed(off, layers, 0.0f);
    // The base layer's 2 comes through unchanged. The counters below then show that the other
    // layer was skipped and not evaluated with its result thrown away.
    EXPECT_FLOAT_EQ(EvaluateFloat(layers), 2.0f);
    dynamic_array<AnimationClipEventRecord> events;
    layers->CollectClipEvents(events, 1.0f);
    EXPECT_EQ(off->evaluated, 0);
    EXPECT_EQ(off->askedForEvents, 0);
    EXPECT_EQ(base->askedForEvents, 1);
}

// Gives one layer several skeleton masks and reads the value mask that AllocateBindings derives
// from each. The float has to pass whatever the mask says, while the rotation depends on the entry
// for its path, 101.
TEST_F(AnimationPlayableTest, SkeletonMasksAdmitFloatsAlwaysAndOtherValuesByPath)
{
    // One float and one rotation of path 100 + 1.
    kinetra_test::ConstantPtr values = MakeConstant({kinetra::kFloatType, kinetra::kQuaternionType});
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(values.get(), m_Allocator);
    AnimationEvalConstant constant;
    constant.m_Values = values.get();
    constant.m_DefaultValues = defaults;
    struct Case
    {
        std::vector<kinetra::SkeletonMaskElement> mask;
        // Whether the rotation at path 101 is expected to pass the mask.
        bool rotation;
    };
    // No mask at all admits the rotation. Weight 0 for 101 blocks it, and a weight of 0.5 is
    // enough to admit it, so the weight acts as a yes or no. A mask that names only path 7 blocks
    // it too, because a path that is not listed counts as excluded.
    const Case cases[] = {{{}, true}, {{{101, 0.0f}, {7, 0.0f}}, false}, {{{101, 0.5f}}, true}, {{{7, 1.0f}}, false}};
    for (const Case& c : cases)
    {
        kinetra::LayerConstant* layer = kinetra::CreateLayerConstant(0, 0, m_Allocator);
        kinetra::SkeletonMask skeleton;
        // The empty case leaves the layer without a skeleton mask, which is different from a mask
        // that has no matching entry.
        if (!c.mask.empty())
        {
            ASSERT_TRUE(ResizeOffsetArray(skeleton.m_Data, uint32_t(c.mask.size()), &m_Allocator));
            for (size_t i = 0; i < c.mask.size(); ++i)
                skeleton.m_Data[i] = c.mask[i];
            // The layer refers to the local skeleton, so the layer and its controller must be gone
            // before this loop pass ends.
            layer->m_SkeletonMask.Set(&skeleton);
        }
        kinetra::ControllerConstant* controller =
            kinetra::CreateControllerConstant(1, &layer, 0, nullptr, nullptr, nullptr, m_Allocator);
        AnimationLayerMixerPlayable* layers = Make<AnimationLayerMixerPlayable>();
        // The layer constants have to be in place before AllocateBindings, which works out the
        // value mask from them.
        layers->SetLayerConstants(controller);
        Feed(Make<ValuePlayable>(1.0f), layers, 1.0f);
        layers->AllocateBindings(constant);
        const kinetra::ValueArrayMask* mask = layers->GetLayerMask(0);
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->m_FloatValues[0]) << "floats pass every mask";
        EXPECT_EQ(mask->m_QuaternionValues[0], c.rotation) << c.mask.size() << " entries";
        // The bindings are released while the controller and layer they were built from still
        // exist. The controller, the layer and the mask's array are then freed one by one, from
        // the user down to what it uses.
        layers->DeallocateBindings();
        kinetra::DestroyControllerConstant(controller, m_Allocator);
        kinetra::DestroyLayerConstant(layer, m_Allocator);
        // The array was sized by hand from m_Allocator for the local skeleton, so it is returned
        // by hand as well.
        m_Allocator.Deallocate(skeleton.m_Data.data());
    }
    kinetra::DestroyValueArray(defaults, m_Allocator);
}

// Follows the three inputs of a state machine mixer. They start as current, next, pose. The
// interruption makes them pose, next, current, so the frozen pose takes the place of the current
// state. Ending the transition makes them next, current, pose, so the next state becomes the
// current one and the pose is back at index 2.
TEST_F(AnimationPlayableTest, InterruptedArrangementEndsWithThePoseBackAtInputTwo)
{
    AnimationStateMachineMixerPlayable* machine = Make<AnimationStateMachineMixerPlayable>();
    AnimationMixerPlayable* current = Make<AnimationMixerPlayable>();
    AnimationMixerPlayable* next = Make<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = Make<AnimationPosePlayable>();
    AnimationClipPlayable* clip = Make<AnimationClipPlayable>();
    AnimationClip* walk = RotationClip("walk", 90.0f);
    clip->SetClip(walk);
    Feed(clip, current, 1.0f);
    Feed(Make<AnimationClipPlayable>(), current, 0.0f);
    Feed(current, machine, 1.0f);
    Feed(next, machine, 0.0f);
    Feed(pose, machine, 0.0f);

    // The argument shows up as the pose's m_FootIK, which EndTransition clears again.
    machine->BeginInterruptedTransition(true);
    EXPECT_EQ(machine->GetPoseInputIndex(), 0);
    EXPECT_EQ(machine->GetInput(0), pose);
    EXPECT_EQ(machine->GetInput(2), current);
    EXPECT_TRUE(pose->m_FootIK);
    machine->EndTransition();
    EXPECT_EQ(machine->GetPoseInputIndex(), 2);
    EXPECT_EQ(machine->GetInput(0), next);
    EXPECT_EQ(machine->GetInput(1), current);
    EXPECT_EQ(machine->GetInput(2), pose);
    EXPECT_FALSE(pose->m_FootIK);
    // Only connections are moved. The clip playables below the old current state stay as they
    // were.
    EXPECT_EQ(clip->GetClip(), walk) << "the old current state keeps its clips";
    EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(machine->GetInputWeight(2), 0.0f);
    // The rearrangement does not count as a change of inputs, so the flag is still clear after
    // both steps.
    EXPECT_FALSE(machine->m_InputsChanged);
}

// UpdatePass and EvaluatePass have to be two separate functions, because the phase test tells the
// callbacks apart by address.
void UpdatePass(PlayableOutput* const*, size_t count)
{
    g_Passes.push_back({int(count), g_CurrentPhase * 10 + 1});
}
void EvaluatePass(PlayableOutput* const*, size_t count)
{
    g_Passes.push_back({int(count), g_CurrentPhase * 10 + 2});
}

// Covers the life of an output: refusing a source of the wrong type, binding its Animator,
// reporting callback phases, noticing a change below its source, and losing its target when the
// Animator is destroyed.
TEST_F(AnimationPlayableTest, OutputBindsItsAnimatorOnceAndAsksForItsPhases)
{
    Animator* animator = AddComponent<Animator>(m_Root);
    AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(
        m_Graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve());
    // The hash covers the 13 characters without the terminating null. The exact spelling of the
    // name is therefore part of what is checked.
    EXPECT_EQ(output->GetNameHash(), ComputeCRC32("AnimatorOuput", 13));
    AnimationMixerPlayable* source = Make<AnimationMixerPlayable>();
    EXPECT_FALSE(output->SetSourcePlayable(Make<Transparent>())) << "type 5 is neither 0 nor 3";
    output->SetTarget(animator);
    // Setting the target alone does not bind the output, because the only source offered so far
    // was refused.
    EXPECT_TRUE(animator->GetBoundOutputs().empty()) << "no source, no binding";
    EXPECT_TRUE(output->SetSourcePlayable(source));
    // The target is already this Animator. Setting it again with a source present must leave one
    // binding and not add a second.
    output->SetTarget(animator);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u) << "the same Animator twice";

    // Phases by update mode and play state.
    const ScopedGlobal<AnimatorOutputPasses> passes(
        &SetAnimatorOutputPasses, AnimatorOutputPasses{&UpdatePass, &EvaluatePass}, GetAnimatorOutputPasses());
    // One row pairs an update mode and a play state with the phases expected for the two
    // callbacks. While playing, the normal mode uses 3 and 4 and the physics mode 0 and 1. While
    // not playing, the physics and unscaled modes give the same 2 and 5.
    struct Case
    {
        int32_t mode;
        bool playing;
        int update, evaluate;
    };
    for (const Case& c :
         {Case{Animator::kUpdateNormal, true, 3, 4}, Case{Animator::kUpdateAnimatePhysics, true, 0, 1},
          Case{Animator::kUpdateAnimatePhysics, false, 2, 5}, Case{Animator::kUpdateUnscaledTime, false, 2, 5}})
    {
        animator->SetUpdateMode(c.mode);
        // Scoped to one loop pass, so the play state is put back before the next row and before
        // the director is run below.
        const ScopedGlobal<bool> playing(&SetGamePlaying, c.playing, IsGamePlaying());
        dynamic_array<PlayableEvaluationCallback> list;
        output->GetEvaluationCallbacks(list);
        ASSERT_EQ(list.size(), 2u);
        // The list order is fixed: the update pass comes first and the evaluate pass second.
        EXPECT_EQ(list[0].callback, &UpdatePass);
        EXPECT_EQ(list[0].phase, c.update) << "mode " << c.mode << " playing " << c.playing;
        EXPECT_EQ(list[1].phase, c.evaluate) << "mode " << c.mode << " playing " << c.playing;
    }

    // A nested connection reaches the Animator's source check after the next evaluation.
    m_Graph->Play();
    DirectorRuntime& director = *GetDirector();
    director.ProcessGraphCommands();
    // Taken before the nested mixer is connected, so that only checks made after the change can
    // raise the count.
    const uint32_t checks = animator->GetSourceTreeChecks();
    AnimationMixerPlayable* nested = Make<AnimationMixerPlayable>();
    // The output's own source stays the same; the change is one level below it. The Animator must
    // notice it all the same.
    Feed(nested, source, 1.0f);
    director.SampleFrameTime(DirectorTimeRecord());
    // Steps 2 and 3 are the update phases that the table above lists for not playing and for
    // normal playing.
    director.RunPhaseStep(2);
    director.RunPhaseStep(3);
    EXPECT_GT(animator->GetSourceTreeChecks(), checks);

    DestroyGameObjectTree(m_Root);
    // The old root is gone with its tree, so the fixture gets a new one in its place.
    m_Root = MakeGameObject("Root", true);
    EXPECT_EQ(output->GetTarget(), nullptr) << "the destroyed Animator left the output";
}

TEST_F(AnimationPlayableTest, ClipTimeRulesForZeroLengthAndNegativeSpeed)
{
    AnimationClip* turn = RotationClip("turn", 90.0f);
    AnimationClip* still = RotationClip("still", 90.0f);
    // Equal start and stop times give a clip of length 0, for which a time cannot be divided by
    // the length.
    still->GetMuscleClip()->m_StopTime = still->GetMuscleClip()->m_StartTime;
    Bind({turn, still});
    // The 90-degree clip's rotation at a fraction of its second: the frames' linear blend, normalised.
    const auto expect = [](float f)
    {
        const float s = std::sin(3.14159265358979f / 4.0f), c = std::cos(3.14159265358979f / 4.0f);
        // For f = 0.75, z is 0.530 and w is 0.780, which normalise to 0.562 and 0.827. That is a
        // turn of about 68.4 degrees, not the 67.5 of a constant-speed rotation, so the test tells
        // the two kinds of interpolation apart.
        const float z = f * s, w = 1.0f - f + f * c, n = std::sqrt(z * z + w * w);
        return std::vector<float>{0.0f, 0.0f, z / n, w / n};
    };
    AnimationClipPlayable* zero = Make<AnimationClipPlayable>();
    zero->SetClip(still);
    // A time away from the start shows that it is ignored: the result must be the start pose,
    // which is the identity.
    zero->SetTime(0.5);
    const std::vector<float> atStart = EvaluateRotation(zero);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(atStart[k], expect(0.0f)[k], 1e-5f) << "a clip of length 0 is sampled at 0";
    AnimationClipPlayable* reversed = Make<AnimationClipPlayable>();
    reversed->SetClip(turn);
    reversed->m_ClipSpeed = -1.0f;
    // With speed -1 the time 0.25 is read as 1 - 0.25 = 0.75. A clip read forwards would give the
    // much smaller turn at 0.25.
    reversed->SetTime(0.25);
    const std::vector<float> back = EvaluateRotation(reversed);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(back[k], expect(0.75f)[k], 1e-5f) << "negative speed reads 1 - t";
    AnimationClipPlayable* unbound = Make<AnimationClipPlayable>();
    // This clip was not passed to Bind, so it has no entry in the table. Evaluation must still
    // succeed and give the defaults, which are compared exactly because no arithmetic is done on
    // them.
    unbound->SetClip(NewClip("elsewhere"));
    EXPECT_EQ(EvaluateRotation(unbound), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f})) << "unbound: the defaults";
    EXPECT_FALSE(unbound->IsBound());
}

// Blends a 90 and a -90 degree clip at weights 0.3 and 0.7 and compares each sample with the same
// blend computed here in double precision, without any code of the playables.
TEST_F(AnimationPlayableTest, TwoClipsUnderAMixerGiveTheNormalisedWeightedQuaternionSum)
{
    AnimationClip* left = RotationClip("left", 90.0f);
    AnimationClip* right = RotationClip("right", -90.0f);
    Bind({left, right});
    AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
    AnimationClipPlayable* a = Make<AnimationClipPlayable>();
    AnimationClipPlayable* b = Make<AnimationClipPlayable>();
    a->SetClip(left);
    b->SetClip(right);
    Feed(a, mixer, 0.3f);
    Feed(b, mixer, 0.7f);
    // A quaternion holds half the rotation angle, so 90 degrees becomes pi / 4.
    const double half = 3.14159265358979 / 4.0;
    // Dividing by 29 makes the 30 samples run from 0 to 1 with both ends included, so the first
    // and last keys are tested too.
    for (int i = 0; i < 30; ++i)
    {
        const double t = i / 29.0;
        a->SetTime(t);
        b->SetTime(t);
        // Each clip's linear frames, normalised, then weighted, summed and normalised.
        double qa[2] = {t * std::sin(half), 1.0 - t + t * std::cos(half)};
        double qb[2] = {-t * std::sin(half), 1.0 - t + t * std::cos(half)};
        const double na = std::hypot(qa[0], qa[1]), nb = std::hypot(qb[0], qb[1]);
        // At t = 1 the sum is z = (0.3 - 0.7) * 0.7071 = -0.283 and w = 0.7071, which is a turn of
        // about -43.6 degrees. Averaging the angles would give -36, so the test would notice such
        // a blend.
        const double z = 0.3 * qa[0] / na + 0.7 * qb[0] / nb, w = 0.3 * qa[1] / na + 0.7 * qb[1] / nb;
        const double n = std::hypot(z, w);
        const std::vector<float> got = EvaluateRotation(mixer);
        EXPECT_NEAR(got[0], 0.0, 1e-5) << t;
        EXPECT_NEAR(got[1], 0.0, 1e-5) << t;
        EXPECT_NEAR(got[2], z / n, 1e-5) << t;
        EXPECT_NEAR(got[3], w / n, 1e-5) << t;
    }
}
// Events of a state being left may fire only until its transition ends. Each case moves the clip
// time across a frame, collects its one event record and checks how the window was cut at the
// transition's end.
TEST_F(AnimationPlayableTest, EventWindowOfAStateBeingLeftEndsWithItsTransition)
{
    AnimationClip* clip = RotationClip("loop", 90.0f);
    clip->GetMuscleClip()->m_LoopTime = true;
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Step";
    clip->m_Events.push_back(e);
    Bind({clip});
    struct Case
    {
        const char* what;
        float start, duration;
        bool fixed;
        double previous, current;
        float windowFrom, windowTo;
        // False when the event window must not include its own end, which here happens when the
        // transition ends on a whole loop.
        bool endInclusive;
    };
    // The end is start plus duration, 0.75 in all rows but the second. A frame from 0.6 to 0.9 is
    // cut to 0.6 to 0.75, one that starts at 0.8 collapses to 0.75 at both ends, and one that
    // stops at 0.7 is kept whole. The second row ends at 1.0. In the third, 0.5 seconds of a
    // one-second clip is 0.5 of its length, so 0.25 + 0.5 is 0.75 again.
    const Case cases[] = {
        {"ends inside the frame", 0.5f, 0.25f, false, 0.6, 0.9, 0.6f, 0.75f, true},
        {"ends at a whole length", 0.75f, 0.25f, false, 0.9, 1.1, 0.9f, 1.0f, false},
        {"fixed duration in seconds", 0.25f, 0.5f, true, 0.6, 0.9, 0.6f, 0.75f, true},
        {"already over: both ends at its end", 0.5f, 0.25f, false, 0.8, 0.9, 0.75f, 0.75f, true},
        {"not reached yet", 0.5f, 0.25f, false, 0.6, 0.7, 0.6f, 0.7f, true},
    };
    for (const Case& c : cases)
    {
        // The playable keeps a pointer to this local memory and outlives the loop pass inside the
        // graph, so it must not be used again afterwards.
        kinetra::StateMachineMemory machine;
        machine.m_TransitionStartTime = c.start;
        machine.m_TransitionDuration = c.duration;
        machine.m_FixedTransition = c.fixed;
        AnimationClipPlayable* playable = Make<AnimationClipPlayable>();
        playable->SetClip(clip);
        // No evaluation takes place in this test, so the binding steps are called by hand.
        playable->Rebind(m_Clips);
        playable->PrepareBindings(m_Clips);
        playable->m_StateMachineMemory = &machine;
        playable->m_StateInfo.m_SpeedMultiplier = 2.0f;
        playable->m_FirstEvaluation = 2;
        // Two calls are needed: the second turns the first time into the previous one, and
        // together they span the frame whose events are collected.
        playable->SetTime(c.previous);
        playable->SetTime(c.current);
        // 26 is 2 + 8 + 16, so bit 1 is set. That lets the call below collect a record although it
        // passes weight 0.
        playable->SetClipEventMode(26);
        dynamic_array<AnimationClipEventRecord> events;
        playable->CollectClipEvents(events, 0.0f);
        ASSERT_EQ(events.size(), 1u) << c.what << ": bit 1 collects even at weight 0";
        EXPECT_NEAR(events[0].previousTime, c.windowFrom, 1e-5f) << c.what;
        EXPECT_NEAR(events[0].currentTime, c.windowTo, 1e-5f) << c.what;
        EXPECT_EQ(events[0].endInclusive, c.endInclusive) << c.what;
        EXPECT_EQ(events[0].speed, 2.0f) << "the state's speed multiplier";
    }
}
// Checks the target that root motion reports for target matching: the frame at the requested time,
// expressed relative to the frame at the clip's current time.
TEST_F(AnimationPlayableTest, MatchTargetIsTheTargetTimesMotionRelativeToTheCurrentOne)
{
    // The clip's motion frame turns with the bone: 0 to 90 degrees about z over its second.
    AnimationClip* clip = RotationClip("turning", 90.0f);
    // The four entries after the first three of the motion group are pointed at curves 0 to 3, the
    // bone's rotation. The motion frame then turns exactly as the bone does, and its expected
    // angle can be computed.
    for (int32_t k = 0; k < 4; ++k)
        clip->GetMuscleClip()->m_IndexArray[kinetra::kMotionCurveGroup + 3 + k] = k;
    Bind({clip});
    // Changes the fixture's own constant, which is fine because each test gets a new fixture.
    m_Clips.m_HasRootMotion = true;
    AnimationClipPlayable* playable = Make<AnimationClipPlayable>();
    playable->SetClip(clip);
    playable->SetTime(0.25);
    kinetra::AnimationEvalResult* result = kinetra::CreateEvalResult(m_Clips.m_Values, true, false, true, m_Allocator);
    ASSERT_NE(result->m_MotionResult, nullptr);
    playable->Rebind(m_Clips);
    // The frame's turn (a linear blend of the two keys, normalised) at a fraction of the second.
    const auto turnAt = [](float f)
    {
        const float s = std::sin(3.14159265358979f / 4.0f), c = std::cos(3.14159265358979f / 4.0f);
        const float z = f * s, w = 1.0f - f + f * c;
        // Gives the full angle in radians. At 0.75 it is about 68.4 degrees and at 0.25 about
        // 21.6, so the expected relative turn is 46.8 degrees, or 0.817 radians.
        return std::atan2(z, w) * 2.0f;
    };
    // A body index of -1 asks for no target and must give the identity. Index 0 asks for one. Both
    // passes share one result.
    for (const int32_t body : {-1, 0})
    {
        AnimationFrameRecord frame;
        frame.m_TargetBodyIndex = body;
        frame.m_TargetNormalizedTime = 0.75f;
        AnimationEvalInput input;
        input.m_Frame = &frame;
        AnimationEvalOutput out{result, false};
        playable->EvaluateSource(m_Clips, input, out);
        const math::xform& target = result->m_MotionResult->m_Target;
        const float angle = 2.0f * std::atan2(target.q.z, target.q.w);
        EXPECT_NEAR(angle, body < 0 ? 0.0f : turnAt(0.75f) - turnAt(0.25f), 1e-4f) << body;
        EXPECT_NEAR(target.t.x, 0.0f, 1e-6f);
    }
    kinetra::DestroyEvalResult(result, m_Allocator);
}
// Builds a two-state machine by hand and calls the helpers that work on one side of it: binding
// clips, counting weighted inputs, setting event modes and cleaning up after a transition. The
// machine itself is not evaluated, so the test sets weights and memory flags directly.
TEST_F(AnimationPlayableTest, StateMachineSidesBindClipsCountWeightsAndTakeEventModes)
{
    AnimationClip* a = RotationClip("a", 90.0f);
    AnimationClip* b = RotationClip("b", -90.0f);
    Bind({a, b});
    AnimationStateMachineMixerPlayable* machine = Make<AnimationStateMachineMixerPlayable>();
    AnimationClipPlayable* clips[2][2];
    for (int side = 0; side < 2; ++side)
    {
        AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
        // Only the first clip of the current side has a weight. The counts and event modes
        // expected below depend on that.
        for (int k = 0; k < 2; ++k)
            Feed(clips[side][k] = Make<AnimationClipPlayable>(), mixer, side == 0 && k == 0 ? 1.0f : 0.0f);
        // The pose goes in after the clips, as the last input of each side.
        Feed(Make<AnimationPosePlayable>(), mixer, 0.0f);
        Feed(mixer, machine, side == 0 ? 1.0f : 0.0f);
    }
    Feed(Make<AnimationPosePlayable>(), machine, 0.0f);
    // Given a clip beforehand so that the binding below has something to clear. A playable that
    // was empty from the start would prove nothing.
    clips[0][1]->SetClip(a);

    kinetra::memory::KinetraAllocator& al = m_Allocator;
    // The trees are crossed on purpose: the first state plays clip 1 and the second plays clip 0.
    // A mix-up between state index and clip index would then show.
    kinetra::BlendTreeConstant* toB = kinetra::CreateSingleClipBlendTree(1, al);
    kinetra::BlendTreeConstant* toA = kinetra::CreateSingleClipBlendTree(0, al);
    kinetra::StateConstant* states[2] = {
        kinetra::CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1, 0, &toB, 1, 1, 2, 3, 0, true, al),
        kinetra::CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1, 0, &toA, 1, 4, 5, 6, 0, true, al)};
    kinetra::StateMachineConstant* constant =
        kinetra::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, al);
    kinetra::StateMachineMemory* memory = kinetra::CreateStateMachineMemory(*constant, al);
    memory->m_NextStateIndex = 1;
    kinetra::StateMachineOutput output;
    // The output takes an array of mixers. The address of the local pointer serves as an array of
    // one, so the pointer must outlive the output's use.
    output.m_StateMachineMixers = &machine;

    // Side and state are separate choices: the current side takes its state from the memory's
    // current index and the next side from m_NextStateIndex, which was set to 1 above.
    BindStateClips(*constant, *m_Bindings->clipSet, output, *memory, kCurrentStateSide);
    EXPECT_EQ(clips[0][0]->GetClip(), b);
    EXPECT_EQ(clips[0][1]->GetClip(), nullptr) << "clip playables past the tree's leaves get none";
    EXPECT_TRUE(output.m_ClipsRebound);
    BindStateClips(*constant, *m_Bindings->clipSet, output, *memory, kNextStateSide);
    EXPECT_EQ(clips[1][0]->GetClip(), a);

    EXPECT_EQ(CountWeightedInputs(output, *memory, 0, kCurrentStateSide), 1);
    EXPECT_EQ(CountWeightedInputs(output, *memory, 0, kNextStateSide), 0);
    SetStateClipEventMode(kinetra::kStateEnteredEventMode, *memory, output, kCurrentStateSide);
    EXPECT_EQ(clips[0][0]->m_EventMode, kinetra::kStateEnteredEventMode);
    EXPECT_EQ(clips[0][1]->m_EventMode, kinetra::kEventModeUnset) << "weight 0 takes no mode";

    // Brings the pose to input 0. The two memory flags are set by hand to match, because no state
    // machine evaluation is there to set them.
    machine->BeginInterruptedTransition(false);
    memory->m_InInterruptedTransition = true;
    memory->m_CleanAfterTransition = true;
    EXPECT_EQ(CountWeightedInputs(output, *memory, 0, kCurrentStateSide), 1) << "the frozen pose";
    SetStateClipEventMode(kinetra::kStateLeftEventMode, *memory, output, kCurrentStateSide);
    // The mode is still the one set before the interruption, so the later request did not reach
    // the clip.
    EXPECT_EQ(clips[0][0]->m_EventMode, kinetra::kStateEnteredEventMode) << "interrupted: the current side is skipped";
    // Ends the arrangement and resets the memory together: the pose returns to input 2 and both
    // flags are cleared.
    CleanAfterTransition(output, *memory);
    EXPECT_EQ(machine->GetPoseInputIndex(), 2);
    EXPECT_FALSE(memory->m_InInterruptedTransition || memory->m_CleanAfterTransition);

    // The memory is freed before the constant it was created from. Destroying the machine constant
    // does not cover the states, nor the states their trees, so each is destroyed here, users
    // first.
    kinetra::DestroyStateMachineMemory(memory, al);
    kinetra::DestroyStateMachineConstant(constant, al);
    for (kinetra::StateConstant* state : states)
        kinetra::DestroyStateConstant(state, al);
    kinetra::DestroyBlendTree(toA, al);
    kinetra::DestroyBlendTree(toB, al);
}
// Calls UpdateState three times: a plain step, a step with a requested start offset, and a step of
// an empty state on the next side. It checks how each reaches the clip playables, the weights and
// the memory.
TEST_F(AnimationPlayableTest, StateUpdateDrivesItsClipsAndTakesStartOffsets)
{
    AnimationClip* a = RotationClip("a", 90.0f);
    Bind({a});
    const ClipMuscleConstant* muscle = a->GetMuscleClip();
    const float length = muscle->m_StopTime - muscle->m_StartTime;
    // The length is a divisor in the expected values below, so a zero length would make them
    // meaningless.
    ASSERT_GT(length, 0.0f);
    AnimationStateMachineMixerPlayable* machine = Make<AnimationStateMachineMixerPlayable>();
    AnimationMixerPlayable* sides[2];
    AnimationClipPlayable* clips[2];
    for (int side = 0; side < 2; ++side)
    {
        sides[side] = Make<AnimationMixerPlayable>();
        // The weight starts at 0, so the 1 seen after the first update must have been written by
        // UpdateState.
        Feed(clips[side] = Make<AnimationClipPlayable>(), sides[side], 0.0f);
        Feed(Make<AnimationPosePlayable>(), sides[side], 0.0f);
        Feed(sides[side], machine, side == 0 ? 1.0f : 0.0f);
    }
    Feed(Make<AnimationPosePlayable>(), machine, 0.0f);
    kinetra::memory::KinetraAllocator& al = m_Allocator;
    kinetra::BlendTreeConstant* tree = kinetra::CreateSingleClipBlendTree(0, al);
    // The first state has a tree and the tag 9, which is read back from its clip below. The second
    // has no tree at all and serves as the empty state.
    kinetra::StateConstant* states[2] = {
        kinetra::CreateStateConstant(nullptr, 0, 0, true, true, false, 0, 0, 1, 0, &tree, 1, 1, 2, 3, 9, true, al),
        kinetra::CreateStateConstant(nullptr, 0, 0, false, false, false, 0, 0, 1, 0, nullptr, 1, 4, 5, 6, 0, true, al)};
    kinetra::StateMachineConstant* constant =
        kinetra::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, al);
    kinetra::StateMachineMemory* memory = kinetra::CreateStateMachineMemory(*constant, al);
    kinetra::StateMachineScratch* scratch = kinetra::CreateStateMachineScratch(*constant, 1, al);
    kinetra_test::ConstantPtr parameters = MakeConstant({kinetra::kFloatType});
    kinetra::ValueArray* values = kinetra::CreateValueArray(parameters.get(), al);
    kinetra::BindStateMachineParameters(*scratch, parameters.get());
    kinetra::StateMachineOutput output;
    output.m_StateMachineMixers = &machine;
    // Indexed like the list given to Bind, so the tree's clip 0 finds its length here.
    const ClipMuscleConstant* clipConstants[1] = {muscle};
    kinetra::GotoStateRequest request;
    kinetra::StateMachineInput input;
    input.m_DeltaTime = 0.1f;
    input.m_Clips = {clipConstants, 1};
    input.m_Values = values;
    input.m_GotoStateRequest = &request;
    input.m_FirstEval = 1;

    BindStateClips(*constant, *m_Bindings->clipSet, output, *memory, kCurrentStateSide);
    UpdateState(*states[0], input, output, *memory, output.m_CurrentEventMode, *scratch, kCurrentStateSide, false);
    // The clip playable gets its time in seconds, while the memory keeps it as a fraction of the
    // length. A step of 0.1 thus appears as 0.1 here and as 0.1 / length further down.
    EXPECT_NEAR(clips[0]->GetTime(), 0.1, 1e-6);
    EXPECT_FLOAT_EQ(sides[0]->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(sides[0]->GetInputWeight(1), 0.0f) << "the pose is not held";
    EXPECT_NEAR(memory->m_CurrentStateDuration, length, 1e-6f);
    EXPECT_NEAR(memory->m_CurrentStatePreviousTime, 0.1f / length, 1e-6f);
    EXPECT_EQ(clips[0]->m_EventMode, kinetra::kStateEnteredEventMode);
    EXPECT_EQ(output.m_CurrentEventMode, kinetra::kStateEnteredEventMode);
    EXPECT_EQ(clips[0]->m_StateInfo.m_TagID, 9u);
    EXPECT_EQ(clips[0]->m_StateMachineMemory, memory);
    EXPECT_TRUE(output.m_FootIK);

    // A start offset (state ID 0): the current state jumps to the requested time, no transition.
    memory->m_ActiveGotoState = true;
    request = {0, 0.6f, 0.0f, 0.0f, 0.0f, false};
    input.m_FirstEval = 2;
    UpdateState(*states[0], input, output, *memory, output.m_CurrentEventMode, *scratch, kCurrentStateSide, false);
    // The requested 0.6 is a fraction of the length and replaces the old time. The 0.1 of this
    // step is not added on top.
    EXPECT_NEAR(clips[0]->GetTime(), 0.6 * length, 1e-5);
    EXPECT_NEAR(memory->m_CurrentStatePreviousTime, 0.6f, 1e-6f);
    EXPECT_FALSE(memory->m_ActiveGotoState || memory->m_InTransition);

    // An empty state that does not write defaults holds the last pose.
    int32_t nextMode = kinetra::kEventModeUnset;
    // The next side gets an event mode variable of its own, so the mode already stored for the
    // current side is left alone.
    UpdateState(*states[1], input, output, *memory, nextMode, *scratch, kNextStateSide, false);
    // With no clip to play, the full weight goes to the pose input, which keeps the bones where
    // they were.
    EXPECT_FLOAT_EQ(sides[1]->GetInputWeight(1), 1.0f);
    EXPECT_TRUE(output.m_PoseHeld);
    EXPECT_EQ(nextMode, kinetra::kStateContinuesEventMode);

    kinetra::DestroyValueArray(values, al);
    kinetra::DestroyStateMachineScratch(scratch, al);
    kinetra::DestroyStateMachineMemory(memory, al);
    kinetra::DestroyStateMachineConstant(constant, al);
    for (kinetra::StateConstant* state : states)
        kinetra::DestroyStateConstant(state, al);
    kinetra::DestroyBlendTree(tree, al);
}
TEST_F(AnimationPlayableTest, StateMachineFollowsAnExitTimeTransitionFrameByFrame)
{
    // "Idle" (clip a) to "Move" (clip b) at exit time 0.52 over a fixed 0.25 s; 60 frames of 1/30 s
    // against the schedule worked out here (the exit time falls inside a frame).
    AnimationClip* a = RotationClip("a", 90.0f);
    AnimationClip* b = RotationClip("b", -90.0f);
    Bind({a, b});
    const ClipMuscleConstant* muscles[2] = {a->GetMuscleClip(), b->GetMuscleClip()};
    const double length = muscles[0]->m_StopTime - muscles[0]->m_StartTime;
    AnimationStateMachineMixerPlayable* machine = Make<AnimationStateMachineMixerPlayable>();
    for (int side = 0; side < 2; ++side)
    {
        AnimationMixerPlayable* mixer = Make<AnimationMixerPlayable>();
        // No clip is set here; binding the clips is left to InitializeStateMachine.
        Feed(Make<AnimationClipPlayable>(), mixer, 0.0f);
        Feed(Make<AnimationPosePlayable>(), mixer, 0.0f);
        Feed(mixer, machine, side == 0 ? 1.0f : 0.0f);
    }
    Feed(Make<AnimationPosePlayable>(), machine, 0.0f);
    kinetra::memory::KinetraAllocator& al = m_Allocator;
    kinetra::BlendTreeConstant* trees[2] = {kinetra::CreateSingleClipBlendTree(0, al),
                                            kinetra::CreateSingleClipBlendTree(1, al)};
    kinetra::TransitionConstant* exit =
        kinetra::CreateTransitionConstant(nullptr, 0, 1, 0.25f, 0.0f, 0.52f, true, true, 0, false, false, al);
    kinetra::StateConstant* states[2] = {
        kinetra::CreateStateConstant(&exit, 1, 0, false, true, false, 0, 0, 1, 0, &trees[0], 1, 1, 2, 3, 0, true, al),
        kinetra::CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1, 0, &trees[1], 1, 4, 5, 6, 0, true,
                                     al)};
    kinetra::StateMachineConstant* constant =
        kinetra::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, al);
    kinetra_test::ConstantPtr parameters = MakeConstant({kinetra::kFloatType});
    core::string reason;
    // A constant that fails the check would make the rest of the test meaningless, so the test
    // stops here and prints the reason.
    ASSERT_TRUE(kinetra::CheckStateMachineConstant(*constant, parameters.get(), reason)) << reason.c_str();
    kinetra::StateMachineMemory* memory = kinetra::CreateStateMachineMemory(*constant, al);
    kinetra::StateMachineScratch* scratch = kinetra::CreateStateMachineScratch(*constant, 1, al);
    kinetra::ValueArray* values = kinetra::CreateValueArray(parameters.get(), al);
    kinetra::BindStateMachineParameters(*scratch, parameters.get());
    kinetra::StateMachineOutput output;
    output.m_StateMachineMixers = &machine;
    kinetra::GotoStateRequest request;
    kinetra::StateMachineInput input;
    input.m_Clips = {muscles, 2};
    input.m_Values = values;
    input.m_GotoStateRequest = &request;
    input.m_FirstEval = 2;
    // Has to run once before the first EvaluateStateMachine, after the scratch has been bound to
    // the parameters.
    InitializeStateMachine(*constant, input, *m_Bindings->clipSet, output, *memory, *scratch);

    const double dt = 1.0 / 30.0;
    // The machine steps in float while the model adds up in double. The comparisons allow 1e-5 for
    // the difference that builds up.
    input.m_DeltaTime = float(dt);
    double current = 0.0, next = 0.0, progress = 0.0;
    int state = 0, completedAt = -1;
    bool inTransition = false;
    for (int frame = 1; frame <= 60; ++frame)
    {
        const double previous = current;
        current += dt / length;
        // The running transition is advanced before a new one may start. The frame that starts it
        // is thus credited with the overshoot alone and not with a full step.
        if (inTransition)
        {
            next += dt / length;
            progress += dt / 0.25;
        }
        else if (state == 0 && previous < 0.52 && 0.52 <= current)
        {
            // The transition begins at 0.52 exactly and not at the frame boundary. The part of the
            // frame past that point already counts for the next state's time and for the progress.
            const double overshoot = current - 0.52;
            inTransition = true;
            // The overshoot is turned into seconds with the first clip's length and back into a
            // fraction with the second's. Both clips have the same length here, so the two factors
            // cancel.
            next = overshoot * length / length;
            progress = overshoot * length / 0.25;
        }
        const bool completes = inTransition && progress >= 1.0;
        const double weight = std::fmin(progress, 1.0);
        EvaluateStateMachine(*constant, input, *m_Bindings->clipSet, output, *memory, *scratch);
        // The model hands over after the evaluation, as the machine does within it. The next
        // state's time becomes the current time, and the checks below already expect the new state
        // in the completing frame.
        if (completes)
        {
            state = 1;
            current = next;
            inTransition = false;
            completedAt = frame;
        }
        // An assertion and not an expectation: once the states differ, each later frame would fail
        // as well.
        ASSERT_EQ(memory->m_CurrentStateIndex, uint32_t(state)) << frame;
        EXPECT_NEAR(memory->m_CurrentStatePreviousTime, current, 1e-5) << frame;
        ASSERT_EQ(memory->m_InTransition, inTransition) << frame;
        EXPECT_EQ(output.m_TransitionFinished, completes) << frame;
        if (inTransition)
        {
            EXPECT_NEAR(memory->m_TransitionTime, progress, 1e-5) << frame;
            EXPECT_NEAR(memory->m_NextStatePreviousTime, next, 1e-5) << frame;
            EXPECT_NEAR(machine->GetInputWeight(1), weight, 1e-5) << frame;
        }
    }
    // Makes sure the run covered a full transition, so the per-frame checks did not pass on the
    // first state alone.
    EXPECT_GT(completedAt, 0) << "the transition completed";

    // Memory and scratch go before the constant. The transition and the trees come last, because
    // the states were created with pointers to them.
    kinetra::DestroyValueArray(values, al);
    kinetra::DestroyStateMachineScratch(scratch, al);
    kinetra::DestroyStateMachineMemory(memory, al);
    kinetra::DestroyStateMachineConstant(constant, al);
    for (kinetra::StateConstant* s : states)
        kinetra::DestroyStateConstant(s, al);
    kinetra::DestroyTransitionConstant(exit, al);
    for (kinetra::BlendTreeConstant* tree : trees)
        kinetra::DestroyBlendTree(tree, al);
}
} // namespace
