// The controller playable on a controller asset built here: parameters and their status codes and
// messages, layers, GotoState, trigger use, curve-driven parameters, a frame-by-frame schedule of
// an exit-time transition through a real graph, hostile controllers that play nothing, and the
// controller's stored form read back field for field.
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"
#include "Tests/Runtime/Animation/AnimatorControllerTestSupport.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <vector>

// Counts "OnDidModifyAnimatorController" from the controllers it uses.
class ControllerUserRecorder : public Component
{
    // Supplies the type information that TypeOf, the registration and Object::Produce refer to for
    // this class.
    TARVO_DECLARE_OBJECT_CLASS(ControllerUserRecorder, Component)
  public:
    // The list node is given its owner, so the controller's user list can get from the node to the
    // recorder when it sends its message.
    explicit ControllerUserRecorder(MemLabel label) : Component(label), node(this) {}
    static void InitializeClass();
    UserListNode node;
    int modified = 0;
};

namespace
{
// The receiver is taken as a pointer to Component and cast down from there. Casting the void
// pointer straight to the recorder would be right only if both types began at the same address.
void CountControllerModified(void* receiver, int, MessageData&)
{
    ++static_cast<ControllerUserRecorder*>(static_cast<Component*>(receiver))->modified;
}

// Registers the recorder below Component with its size, its factory and InitializeClass. The
// factory lets Object::Produce make one, and InitializeClass attaches the message callback.
void RegisterControllerUserRecorder()
{
    RegisterNativeClass({&TypeContainer<ControllerUserRecorder>::rtti, TypeOf<Component>(), "ControllerUserRecorder",
                         "", 990321, sizeof(ControllerUserRecorder), &ProduceObjectOfClass<ControllerUserRecorder>,
                         false, false, &ControllerUserRecorder::InitializeClass, nullptr, nullptr});
}
// The constant exists for its initialiser: the call runs during static initialisation and puts the
// registration on the suite's list.
const bool s_ControllerUserRecorderClass = AddSuiteClassList(&RegisterControllerUserRecorder);
} // namespace

// Ties the message to this type. Without the callback a recorder in the user list would receive
// nothing to count.
void ControllerUserRecorder::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<ControllerUserRecorder>(), kOnDidModifyAnimatorController,
                                                &CountControllerModified, nullptr);
}

namespace
{
using namespace kinetra;

using controller_test::Id;

// Picks the one broken reference MakeController builds in, with kSound for none. Each of the
// others is an index or ID that points outside the table it refers to, which has to be noticed
// before anything plays.
enum Hostility
{
    kSound,
    kTransitionPastTheStates, // "Idle" -> state 12 of 2
    kConditionOnMissingParameter,
    kBlendTreeIndexOutOfRange,
    kBlendTreeChildOutOfRange, // "Move" a 1D tree whose second child is node 7 of 3
    kLayerOnMissingMotionSet,
};

// Gives each test a graph of its own holding one controller playable without a controller. Tests
// choose when to call SetAnimatorController, because several of them check the state before it.
class AnimatorControllerPlayableTest : public AnimationComponentTest
{
  protected:
    // Notes whether a director was there already before creating one, as the destructor may take
    // down only a director this fixture made.
    AnimatorControllerPlayableTest()
    {
        m_OwnDirector = GetDirector() == nullptr;
        CreateDirectorRuntime();
        m_Graph = PlayableGraph::Create();
        m_Playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
    }
    // Destroying the graph is a queued command, so the director must process its commands before
    // it can be taken down itself.
    ~AnimatorControllerPlayableTest() override
    {
        PlayableGraph::Destroy(m_Graph->GetHandle());
        GetDirector()->ProcessGraphCommands();
        if (m_OwnDirector)
            DestroyDirectorRuntime();
    }

    // Layer "Base": "Idle" (clip a) -> "Move" (clip b) at exit time 0.5 over a fixed 0.25 s, "Move"
    // -> "Idle" on trigger "Stop" at once. Layer "Upper" (weight 0.5): "Wave" (clip a) alone.
    // Parameters "Speed" (float 0.25), "Stop" and "Unused" (triggers), "Grounded" (bool), "Count" (int).
    AnimatorController* MakeController(Hostility hostility = kSound)
    {
        auto* controller = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Walker");
        m_Objects.push_back(controller);
        AnimationClip* a = RotationClip("a", 90.0f);
        AnimationClip* b = RotationClip("b", -90.0f);
        // The parts of the constant come from the controller's own allocator, as the finished
        // constant is handed over to the controller at the end.
        memory::Allocator& al = controller->GetAllocator();
        // The last number is the index within the array of the value's type. Bools and triggers
        // share one array, which gives Stop 0, Unused 1 and Grounded 2, while Speed is float 0 and
        // Count is int 0.
        const ValueConstant entries[] = {{Id("Speed"), kFloatType, 0},
                                         {Id("Stop"), kTriggerType, 0},
                                         {Id("Unused"), kTriggerType, 1},
                                         {Id("Grounded"), kBoolType, 2},
                                         {Id("Count"), kIntType, 0}};
        ValueArrayConstant* values = CreateValueArrayConstantFromData(entries, 5, al);
        ValueArray* defaults = CreateValueArray(values, al);
        defaults->m_FloatValues[0] = 0.25f;
        // Idle and Wave both play clip 0, but each has a tree of its own, since a tree is handed
        // to the one state that uses it.
        BlendTreeConstant* trees[3] = {CreateSingleClipBlendTree(0, al), CreateSingleClipBlendTree(1, al),
                                       CreateSingleClipBlendTree(0, al)};
        // In the hostile case the condition asks for ID 9, which none of the entries above is
        // given.
        ConditionConstant* stop = CreateConditionConstant(
            kConditionIf, hostility == kConditionOnMissingParameter ? 9u : Id("Stop"), 0.0f, al);
        // It has no conditions, so the exit time alone starts it: at 0.5 of Idle, for 0.25 seconds
        // because the duration is fixed and not relative to the clip. The hostile destination 12
        // lies past the two states.
        TransitionConstant* toMove =
            CreateTransitionConstant(nullptr, 0, hostility == kTransitionPastTheStates ? 12u : 1u, 0.25f, 0.0f, 0.5f,
                                     true, true, kInterruptionNone, false, false, al);
        // Needs the Stop condition and has neither an exit time nor a duration, so it can start in
        // whichever frame finds the trigger set and ends in that same frame.
        TransitionConstant* toIdle =
            CreateTransitionConstant(&stop, 1, 0, 0.0f, 0.0f, 0.0f, false, false, kInterruptionNone, false, false, al);
        // The place in this array is the number transitions use as destination: Idle 0, Move 1. A
        // state carries the hash of its short name and of its full path; the tests play states by
        // the former and key behaviours by the latter.
        StateConstant* base[2] = {CreateStateConstant(&toMove, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, &trees[0], 1,
                                                      Id("Idle"), Id("Base.Idle"), Id("Base.Idle"), 0, true, al),
                                  CreateStateConstant(&toIdle, 1, 0, false, true, false, 0, 0, 1.0f, 0.0f, &trees[1], 1,
                                                      Id("Move"), Id("Base.Move"), Id("Base.Move"), 0, true, al)};
        // Damaged after the state was built: the state has one blend tree, so index 5 leads
        // nowhere.
        if (hostility == kBlendTreeIndexOutOfRange)
            base[1]->m_BlendTreeConstantIndexArray.Get()[0] = 5;
        if (hostility == kBlendTreeChildOutOfRange)
        {
            const uint32_t children[2] = {1, 2};
            const float thresholds[2] = {0.0f, 1.0f};
            BlendTreeNodeDesc nodes[3];
            nodes[0].parameterId = Id("Speed");
            nodes[0].children = children;
            nodes[0].childCount = 2;
            nodes[0].thresholds = thresholds;
            nodes[1].clipIndex = 0;
            nodes[2].clipIndex = 1;
            core::string reason;
            BlendTreeConstant* tree = BuildBlendTree(nodes, 3, al, reason);
            // The tree is built from valid input, with nodes 1 and 2 as children, and damaged only
            // afterwards. The bad index 7 thus sits in the finished constant and does not pass
            // through BuildBlendTree.
            tree->m_NodeArray[0]->m_ChildIndices.Get()[1] = 7;
            base[1]->m_BlendTreeConstantArray[0].Set(tree);
        }
        StateConstant* upper = CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &trees[2], 1,
                                                   Id("Wave"), Id("Upper.Wave"), Id("Upper.Wave"), 0, true, al);
        StateMachineConstant* machines[2] = {CreateStateMachineConstant(base, 2, 0, nullptr, 0, nullptr, 0, 1, al),
                                             CreateStateMachineConstant(&upper, 1, 0, nullptr, 0, nullptr, 0, 1, al)};
        // Layer 1 runs state machine 1. In the hostile case it asks for motion set 3, though the
        // machine was made with a single set.
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, al),
                                    CreateLayerConstant(1, hostility == kLayerOnMissingMotionSet ? 3 : 0, al)};
        layers[0]->m_LayerNameID = Id("Base");
        layers[0]->m_DefaultWeight = 1.0f;
        layers[1]->m_LayerNameID = Id("Upper");
        layers[1]->m_DefaultWeight = 0.5f;
        // The order here gives the clip numbers the blend trees use: 0 is a and 1 is b. Reordering
        // this table changes what the states play.
        dynamic_array<PPtr<AnimationClip>> clips;
        clips.push_back(a);
        clips.push_back(b);
        controller->SetClips(clips);
        dynamic_array<std::pair<uint32_t, core::string>> names;
        // Lets hashes be turned back into text, as ResolveHash and GetLayerName do. State names
        // are not in the table.
        for (const char* name : {"Base", "Upper", "Speed", "Stop", "Unused", "Grounded", "Count"})
            names.push_back({Id(name), core::string(name)});
        controller->SetNameTable(names);
        // Comes last, with clips and names already in place. For a hostile constant the error is
        // logged before MakeController returns, and GetControllerConstant then answers null, so
        // callers must not count on a constant.
        controller->SetControllerConstant(CreateControllerConstant(2, layers, 2, machines, values, defaults, al));
        return controller;
    }
    // The live memory of layer 0's state machine. It needs a valid controller to have been set,
    // since the pointers are followed unchecked.
    const StateMachineMemory& Base() const { return *m_Playable->GetControllerMemory()->m_StateMachineMemory[0]; }

    bool m_OwnDirector = false;
    PlayableGraph* m_Graph = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
};

// The cases give status codes as numbers: 1 for success, 2 for a parameter of another type and 4
// for one that does not exist.
TEST_F(AnimatorControllerPlayableTest, ParametersAnswerTheirStatusCodes)
{
    // Starts at 5, so the 0 expected below can only have been written by the failing call.
    float f = 5.0f;
    EXPECT_EQ(m_Playable->GetFloat(Id("Speed"), f), kParameterNotInitialized);
    EXPECT_EQ(f, 0.0f) << "a failure writes 0";
    m_Playable->SetAnimatorController(MakeController());
    ASSERT_TRUE(m_Playable->IsInitialized());

    struct Case
    {
        const char* name;
        int32_t (*op)(AnimatorControllerPlayable&, uint32_t);
        int32_t status;
    };
    // The cases run in order on one playable and their effects are read afterwards. Speed is set
    // to 0.75 and then refused an integer, Count is set to 7 and then refused a bool, so the later
    // reads also show that a refused call leaves the value alone.
    const Case cases[] = {
        {"Speed", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetFloat(id, 0.75f); }, 1},
        {"Nope", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetFloat(id, 1.0f); }, 4},
        {"Stop", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetFloat(id, 1.0f); }, 2},
        {"Speed", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetInteger(id, 1); }, 2},
        {"Count", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetInteger(id, 7); }, 1},
        {"Grounded", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetTrigger(id); }, 1},
        {"Count", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetBool(id, true); }, 2},
        {"Unused", [](AnimatorControllerPlayable& p, uint32_t id) { return p.SetBool(id, true); }, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(*m_Playable, Id(c.name)), c.status) << c.name;
    EXPECT_EQ(m_Playable->GetFloat(Id("Speed"), f), kParameterSucceeded);
    EXPECT_EQ(f, 0.75f);
    int32_t n = 0;
    EXPECT_EQ(m_Playable->GetInteger(Id("Count"), n), kParameterSucceeded);
    EXPECT_EQ(n, 7);
    bool on = false;
    EXPECT_EQ(m_Playable->GetBool(Id("Grounded"), on), kParameterSucceeded);
    EXPECT_TRUE(on) << "SetTrigger on a bool sets it";
    EXPECT_EQ(m_Playable->GetBool(Id("Unused"), on), kParameterSucceeded);
    EXPECT_TRUE(on) << "GetBool reads a trigger";
    EXPECT_EQ(m_Playable->IsParameterControlledByCurve(Id("Nope")), kParameterDoesNotExist);

    ConsoleCapture console;
    // Status bits can be combined, and each set bit gives its own message. A parameter passed as a
    // number instead of a name is printed as "Hash 42".
    m_Playable->ReportParameterStatus(kParameterDoesNotExist | kParameterTypeMismatch, "Nope");
    m_Playable->ReportParameterStatus(kParameterControlledByCurve, 42u);
    EXPECT_TRUE(console.Contains("Parameter type 'Nope' does not match."));
    EXPECT_TRUE(console.Contains("Parameter 'Nope' does not exist."));
    EXPECT_TRUE(console.Contains("Parameter 'Hash 42' is controlled by a curve."));
    EXPECT_LT(console.Text().find("does not match"), console.Text().find("does not exist")) << "bit 2 first";

    const dynamic_array<AnimatorControllerParameterRecord> parameters = m_Playable->GetParameters();
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0].m_Name, core::string("Speed"));
    // This is the controller's default and not the live value: Speed was set to 0.75 above and
    // still reports 0.25 here.
    EXPECT_EQ(parameters[0].m_DefaultFloat, 0.25f);
    EXPECT_EQ(parameters[1].m_Type, int32_t(kTriggerType));
}

TEST_F(AnimatorControllerPlayableTest, LayersAreQueriedByValidatedIndex)
{
    {
        ConsoleCapture console;
        EXPECT_EQ(m_Playable->GetLayerWeight(0), 1.0f) << "uninitialised layer 0";
        EXPECT_EQ(m_Playable->GetLayerWeight(1), 0.0f);
        EXPECT_EQ(m_Playable->GetLayerCount(), 0);
        // Of the three calls above only GetLayerWeight(0) names layer 0. Its answer of 1 is a
        // fallback that is still reported as an invalid index.
        EXPECT_EQ(console.Count("Invalid Layer Index '0'"), 1u);
    }
    m_Playable->SetAnimatorController(MakeController());
    EXPECT_EQ(m_Playable->GetLayerCount(), 2);
    EXPECT_EQ(m_Playable->GetLayerName(1), core::string("Upper"));
    EXPECT_EQ(m_Playable->GetLayerIndex("Upper"), 1);
    EXPECT_EQ(m_Playable->GetLayerIndex("Lower"), -1);
    EXPECT_EQ(m_Playable->GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(m_Playable->HasState(0, Id("Move")));
    // States are looked up within one layer: Move belongs to Base, so layer 1 does not have it.
    EXPECT_FALSE(m_Playable->HasState(1, Id("Move")));
    EXPECT_EQ(m_Playable->ResolveHash(Id("Grounded")), core::string("Grounded"));

    // The internal tree: one state-machine mixer per layer, each with the two state mixers and a pose.
    AnimationLayerMixerPlayable* layers = m_Playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 2);
    EXPECT_EQ(layers->GetInput(0), m_Playable->GetStateMachineMixer(0, 0));
    EXPECT_EQ(m_Playable->GetStateMachineMixer(0, 0)->GetInputCount(), 3);
    EXPECT_FALSE(m_Playable->HasFlag(kPlayableTraverseInputs)) << "the graph's walk stops at the playable";
    m_Playable->SetLayerWeight(1, 0.25f);
    // A step of 0 moves no state forward, but the update still carries the new layer weight into
    // the mixer, where the checks below read it.
    m_Playable->UpdateStateMachines(0.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.25f) << "layer weight x the state's auto weight 1";
    EXPECT_FLOAT_EQ(layers->GetLayerInfo(1).layerWeight, 0.25f);

    ConsoleCapture console;
    EXPECT_FALSE(m_Playable->IsInTransition(2));
    EXPECT_TRUE(console.Contains("Invalid Layer Index '2'"));
}

// Runs a small model of the transition beside the real graph and compares the two after each
// frame: state index, normalised time, transition progress and clip weight.
TEST_F(AnimatorControllerPlayableTest, ExitTimeTransitionFollowsItsScheduleThroughTheGraph)
{
    m_Playable->SetAnimatorController(MakeController());
    auto* output = static_cast<AnimationPlayableOutput*>(
        m_Graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve());
    ASSERT_TRUE(output->SetSourcePlayable(m_Playable));
    // Normalised times accumulate in 32 bits, as the state memory stores them: 0.5 is reached
    // exactly at frame 15.
    const float dt = 1.0f / 30.0f, length = 1.0f;
    float current = 0.0f, next = 0.0f;
    double progress = 0.0;
    int state = 0, completedAt = -1;
    bool inTransition = false;
    for (int frame = 1; frame <= 45; ++frame)
    {
        const float previous = current;
        current += dt / length;
        if (inTransition)
        {
            next += dt / length;
            // Progress is counted in fractions of the 0.25 second duration, so one frame adds
            // about 0.133.
            progress += dt / 0.25;
        }
        else if (state == 0 && previous < 0.5f && 0.5f <= current)
        {
            // The crossing frame already counts: whatever ran past 0.5 seeds both the next state's
            // time and the progress. At frame 15 that is about 0, so progress is about 0.933 at
            // frame 22 and 1.067 at frame 23, where the transition completes.
            inTransition = true;
            next = current - 0.5f;
            progress = (current - 0.5f) * length / 0.25;
        }
        const bool completes = inTransition && progress >= 1.0;
        m_Graph->EvaluateNow(dt);
        if (completes)
        {
            state = 1;
            // The incoming state brings its own time along. After frame 23 the current time is
            // about 8/30, or 0.267, and not the 0.767 Idle had reached.
            current = next;
            inTransition = false;
            completedAt = frame;
        }
        // Stops at the first frame where the states differ, as the later frames would fail as a
        // consequence.
        ASSERT_EQ(Base().m_CurrentStateIndex, uint32_t(state)) << frame;
        EXPECT_NEAR(Base().m_CurrentStatePreviousTime, current, 1e-5) << frame;
        ASSERT_EQ(m_Playable->IsInTransition(0), inTransition) << frame;
        if (inTransition)
        {
            EXPECT_NEAR(Base().m_TransitionTime, progress, 1e-5) << frame;
            AnimatorTransitionInfoRecord info;
            ASSERT_TRUE(m_Playable->GetAnimatorTransitionInfo(0, info));
            EXPECT_FALSE(info.m_AnyState);
            EXPECT_NEAR(info.m_NormalizedTime, progress, 1e-5);
            dynamic_array<AnimatorClipInfoRecord> clips;
            // False asks for the incoming state's clips and true for the current one's. The weight
            // of the incoming clip equals the progress and is held at 1.
            m_Playable->GetAnimatorClipInfo(0, false, clips);
            ASSERT_EQ(clips.size(), 1u) << frame;
            EXPECT_NEAR(clips[0].m_Weight, std::fmin(progress, 1.0), 1e-5) << frame;
        }
    }
    EXPECT_EQ(completedAt, 23) << "0.5 crossed at frame 15, 0.25 s later";
    ClipStateInfo info;
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, kCurrentStateSlot, info));
    EXPECT_EQ(info.m_NameID, Id("Move"));
    EXPECT_FALSE(m_Playable->GetAnimatorStateInfo(0, kNextStateSlot, info)) << "no transition";
    EXPECT_EQ(m_Playable->GetAnimatorClipInfoCount(0, true), 1);

    // A used trigger is false after the update, an unused one stays set.
    m_Playable->SetTrigger(Id("Stop"));
    m_Playable->SetTrigger(Id("Unused"));
    m_Graph->EvaluateNow(dt);
    EXPECT_EQ(Base().m_CurrentStateIndex, 0u) << "a zero duration completes in its frame";
    // Both start as the opposite of what is expected, so a getter that wrote nothing would fail
    // the test.
    bool stop = true, unused = false;
    m_Playable->GetBool(Id("Stop"), stop);
    m_Playable->GetBool(Id("Unused"), unused);
    EXPECT_FALSE(stop);
    EXPECT_TRUE(unused);
}

TEST_F(AnimatorControllerPlayableTest, GotoStateKeepsAPlayingStateAndReportsUnknownStates)
{
    m_Playable->SetAnimatorController(MakeController());
    m_Playable->UpdateStateMachines(0.1f);
    const float before = Base().m_CurrentStatePreviousTime;
    // Negative infinity stands for no particular time: a state that is already playing is left
    // running, and another state starts at 0.
    const float fromStart = -std::numeric_limits<float>::infinity();
    EXPECT_TRUE(m_Playable->Play(int32_t(Id("Idle")), 0, fromStart));
    EXPECT_FALSE(Base().m_ActiveGotoState) << "the playing state is kept";
    m_Playable->UpdateStateMachines(0.1f);
    // The time goes on from about 0.1 to 0.2, where a restart would have shown about 0.1 again.
    EXPECT_NEAR(Base().m_CurrentStatePreviousTime, before + 0.1f, 1e-6f);

    // Layer -1 leaves finding the layer to the playable. Move is on layer 0, so that is where the
    // request turns up.
    EXPECT_TRUE(m_Playable->Play(int32_t(Id("Move")), -1, fromStart));
    EXPECT_EQ(m_Playable->GetControllerInput()->m_GotoStateRequests[0].m_NormalizedTime, 0.0f);
    // Play only records a request, and the update carries it out. The step of 0 lets the new
    // state's start time be seen before it advances.
    m_Playable->UpdateStateMachines(0.0f);
    EXPECT_EQ(Base().m_CurrentStateIndex, 1u);
    EXPECT_NEAR(Base().m_CurrentStatePreviousTime, 0.0f, 1e-6f) << "another state starts at 0";

    // An unknown state gives two messages. Their positions in the captured text are compared
    // because the order is part of what is checked.
    ConsoleCapture console;
    EXPECT_FALSE(m_Playable->Play(int32_t(Id("Nowhere")), -1, 0.0f));
    const std::string text = console.Text();
    const size_t notFound = text.find("Animator.GotoState: State could not be found");
    ASSERT_NE(notFound, std::string::npos);
    EXPECT_GT(text.find("Invalid Layer Index '-1'"), notFound) << "then the invalid layer";
}

// Setting the controller alone does not lock a parameter. Rebind does, for the parameter whose ID
// a bound curve carries, and DeallocateBindings releases it again.
TEST_F(AnimatorControllerPlayableTest, CurveDrivenParametersRefuseSettersOnceBound)
{
    m_Playable->SetAnimatorController(MakeController());
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 0.5f), kParameterSucceeded) << "no bindings yet";
    kinetra_test::ConstantPtr bound = kinetra_test::MakeConstant({kFloatType});
    kinetra_test::ArrayPtr defaults = kinetra_test::MakeArray(bound.get());
    GenericBinding binding;
    // The matching ID is what ties the curve to Speed. Count has no such binding and can still be
    // set after Rebind.
    binding.attribute = Id("Speed");
    binding.typeID = 95;
    AnimationEvalConstant constant;
    // The constant just points at these locals, so they have to stay alive for as long as the
    // playable is bound to it.
    constant.m_Values = bound.get();
    constant.m_DefaultValues = defaults.get();
    constant.m_FloatBindings = &binding;
    constant.m_FloatBindingCount = 1;
    m_Playable->Rebind(constant);
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 0.75f), kParameterControlledByCurve);
    EXPECT_EQ(m_Playable->IsParameterControlledByCurve(Id("Speed")), kParameterControlledByCurve);
    EXPECT_EQ(m_Playable->SetInteger(Id("Count"), 3), kParameterSucceeded);
    m_Playable->DeallocateBindings();
    EXPECT_EQ(m_Playable->SetFloat(Id("Speed"), 0.75f), kParameterSucceeded);
}

TEST_F(AnimatorControllerPlayableTest, OverriddenClipsAreTakenAgainByThePlayingStates)
{
    AnimatorController* controller = MakeController();
    m_Playable->SetAnimatorController(controller);
    // Goes from layer 0's machine mixer through its first input, the mixer of the current state,
    // to the clip playable below. It walks the tree afresh on each call, so it does not hold on to
    // a playable that has been replaced.
    const auto idleClip = [&]
    {
        Playable* side = m_Playable->GetStateMachineMixer(0, 0)->GetInput(0);
        return static_cast<AnimationClipPlayable*>(side->GetInput(0))->GetClip();
    };
    AnimationClip* a = controller->GetClips()[0];
    AnimationClip* b = controller->GetClips()[1];
    EXPECT_EQ(idleClip(), a);
    dynamic_array<PPtr<AnimationClip>> swapped;
    swapped.push_back(b);
    swapped.push_back(a);
    controller->SetClips(swapped);
    // States refer to clips by number, so after the swap number 0 means b. This call makes the
    // existing clip playables look their numbers up again.
    m_Playable->ReassignStateClips();
    EXPECT_EQ(idleClip(), b) << "Idle plays clip 0 of the table, now b";
    // Another clip can animate other curves, so the bindings have to be made again as well.
    EXPECT_TRUE(m_Playable->m_RebindRequested);
}

TEST_F(AnimatorControllerPlayableTest, ControllersOnJobWorkersRunAsOnTheMainThread)
{
    // 24 graphs sharing one controller on the director's parallel path, triggers set between frames.
    AnimatorController* controller = MakeController();
    // Plays one fixed scenario with the given number of job workers and returns a trace of the
    // state machines. Nothing but the worker count differs between two calls, so their traces must
    // be equal.
    const auto run = [&](unsigned workers)
    {
        ScopedJobWorkers scoped(workers);
        std::vector<AnimatorControllerPlayable*> playables;
        for (int i = 0; i < 24; ++i)
        {
            PlayableGraph* graph = PlayableGraph::Create();
            auto* playable = graph->CreatePlayable<AnimatorControllerPlayable>();
            playable->SetAnimatorController(controller);
            // Gives the speeds 1, 1.125, 1.25 and 1.375 in turn, so the graphs do not all cross
            // the exit time in the same frame.
            playable->SetSpeed(1.0 + 0.125 * (i % 4));
            graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve()->SetSourcePlayable(playable);
            graph->Play();
            playables.push_back(playable);
        }
        // Carries out the queued graph commands, so the graphs are playing before the first frame
        // is sampled.
        GetDirector()->ProcessGraphCommands();
        DirectorTimeRecord time;
        time.deltaTime = time.unscaledDeltaTime = time.sampledDelta = 1.0f / 30.0f;
        std::vector<float> trace;
        for (int frame = 0; frame < 150; ++frame)
        {
            // Graph 0 gets the trigger at frames 30, 75 and 120, graph 1 at 29, 74 and 119.
            // Triggers are set here, between frames, and not while the workers evaluate.
            for (size_t i = 0; i < playables.size(); ++i)
                if ((frame + int(i)) % 45 == 30)
                    playables[i]->SetTrigger(Id("Stop"));
            GetDirector()->SampleFrameTime(time);
            for (int phase = 2; phase <= 4; ++phase)
                GetDirector()->RunPhaseStep(phase);
            for (AnimatorControllerPlayable* p : playables)
            {
                // Adds three numbers per graph and frame, so the state index sits at each third
                // place of the trace. The count of moves below relies on that.
                const StateMachineMemory& m = *p->GetControllerMemory()->m_StateMachineMemory[0];
                trace.push_back(float(m.m_CurrentStateIndex));
                trace.push_back(m.m_CurrentStatePreviousTime);
                trace.push_back(m.m_TransitionTime);
            }
        }
        // Leaves the director without this run's graphs, so the next run does not evaluate them
        // along with its own.
        for (AnimatorControllerPlayable* p : playables)
            PlayableGraph::Destroy(p->GetGraph()->GetHandle());
        GetDirector()->ProcessGraphCommands();
        return trace;
    };
    const std::vector<float> alone = run(0);
    const std::vector<float> shared = run(4);
    // Compared without a tolerance: a result that depended on the order of the workers would show
    // as a difference.
    EXPECT_EQ(alone, shared);
    int moves = 0;
    for (size_t i = 0; i < alone.size(); i += 3)
        moves += alone[i] == 1.0f;
    // Two runs that evaluated nothing would give equal traces too, so at least one graph must have
    // been seen in Move.
    EXPECT_GT(moves, 0) << "the graphs were evaluated and took their transitions";
}

// With a mixer between the controller and the output, the controller is not the top of the
// animation tree. Its wish for bindings has to climb to the mixer, which is the playable that gets
// bound.
TEST_F(AnimatorControllerPlayableTest, FramePreparationAsksTheAnimationRootAboveForBindings)
{
    m_Playable->SetAnimatorController(MakeController());
    auto* mixer = m_Graph->CreatePlayable<AnimationMixerPlayable>();
    ASSERT_TRUE(Playable::Connect(m_Playable, mixer, 0, -1));
    m_Graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve()->SetSourcePlayable(mixer);
    m_Graph->EvaluateNow(0.1);
    EXPECT_TRUE(mixer->m_RebindRequested) << "the controller has no bindings yet";
    EXPECT_NEAR(Base().m_CurrentStatePreviousTime, 0.1f, 1e-6f) << "prepared through the mixer";
    kinetra_test::ConstantPtr bound = kinetra_test::MakeConstant({kFloatType});
    AnimationEvalConstant constant;
    // A value constant is enough to count as bound here; the other fields keep their initial
    // values.
    constant.m_Values = bound.get();
    mixer->Rebind(constant);
    EXPECT_FALSE(mixer->m_RebindRequested);
    m_Graph->EvaluateNow(0.1);
    EXPECT_FALSE(mixer->m_RebindRequested) << "bound: nothing asked";
}

TEST_F(AnimatorControllerPlayableTest, HostileControllersAnswerNoConstantAndPlayNothing)
{
    for (Hostility h : {kTransitionPastTheStates, kConditionOnMissingParameter, kBlendTreeIndexOutOfRange,
                        kBlendTreeChildOutOfRange, kLayerOnMissingMotionSet})
    {
        AnimatorController* controller = nullptr;
        {
            // This capture covers the building of the controller alone. A second one is opened for
            // SetAnimatorController, so the two errors are checked apart.
            ConsoleCapture console;
            controller = MakeController(h);
            EXPECT_EQ(console.Count("has a corrupt controller constant"), 1u) << h;
        }
        EXPECT_EQ(controller->GetControllerConstant(), nullptr) << h;
        // A fresh playable for each case, so nothing is left over from the case before.
        AnimatorControllerPlayable* playable = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
        ConsoleCapture console;
        playable->SetAnimatorController(controller);
        EXPECT_TRUE(console.Contains("The Animator Controller (Walker) you have used is not valid. Animations will "
                                     "not play"))
            << h;
        EXPECT_FALSE(playable->IsInitialized()) << h;
        EXPECT_EQ(playable->GetLayerMixer(), nullptr) << h;
        EXPECT_EQ(playable->GetInputCount(), 0) << h;
        // With no controller memory and no inputs the update has nothing to work on and must
        // simply come back.
        playable->UpdateStateMachines(0.1f);
    }
}

// Takes the tree apart from below: first layer 1's state-machine mixer, then the whole layer
// mixer. After each loss the playable has to answer null for what is gone and still get through an
// update.
TEST_F(AnimatorControllerPlayableTest, DestroyingTheInternalTreeLeavesNothingDangling)
{
    m_Playable->SetAnimatorController(MakeController());
    AnimationStateMachineMixerPlayable* machine = m_Playable->GetStateMachineMixer(1, 0);
    m_Graph->DestroySubgraph(machine->GetHandle());
    // DestroySubgraph only marks the playables; this call removes them. The checks for null would
    // come too early without it.
    m_Graph->ProcessPendingDestroys();
    m_Playable->UpdateStateMachines(0.1f);
    EXPECT_EQ(m_Playable->GetStateMachineMixer(1, 0), nullptr) << "a mixer that left the tree is forgotten";
    m_Graph->DestroySubgraph(m_Playable->GetLayerMixer()->GetHandle());
    m_Graph->ProcessPendingDestroys();
    EXPECT_EQ(m_Playable->GetLayerMixer(), nullptr);
    m_Playable->UpdateStateMachines(0.1f);
    ConsoleCapture console; // the graph has no outputs
    m_Graph->EvaluateNow(0.1);
}

using controller_test::Bytes;
using controller_test::Content;
using controller_test::Read;
using controller_test::Write;

TEST_F(AnimatorControllerPlayableTest, StoredControllerReadsBackFieldForFieldAndPlaysAlike)
{
    AnimatorController* made = MakeController();
    // The bytes serve two readers in this test, the plain one first and the type-tree one at the
    // end.
    const Bytes bytes = Write(*made);
    auto* read = static_cast<AnimatorController*>(
        Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(read);
    Read(bytes, *read);
    ASSERT_NE(read->GetControllerConstant(), nullptr);
    EXPECT_STREQ(read->GetName(), "Walker");
    // Comparing the rewritten bytes covers fields the checks below do not name. Those checks in
    // turn show that the values themselves are right and not just stable.
    EXPECT_EQ(Content(*read), Content(*made)) << "written again, the same bytes";
    const ControllerConstant& c = *read->GetControllerConstant();
    const ControllerConstant& m = *made->GetControllerConstant();
    ASSERT_EQ(c.m_LayerCount, 2u);
    EXPECT_EQ(c.m_LayerArray[1]->m_LayerNameID, Id("Upper"));
    EXPECT_EQ(c.m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_TRUE(c.m_LayerArray[0]->m_SkeletonMask.IsNull()) << "no mask stays no mask";
    const StateConstant& idle = *c.m_StateMachineArray[0]->m_StateConstantArray[0];
    const TransitionConstant& exit = *idle.m_TransitionConstantArray[0];
    EXPECT_EQ(exit.m_ExitTime, 0.5f);
    EXPECT_TRUE(exit.m_HasFixedDuration);
    EXPECT_EQ(c.m_StateMachineArray[0]
                  ->m_StateConstantArray[1]
                  ->m_TransitionConstantArray[0]
                  ->m_ConditionConstantArray[0]
                  ->m_EventID,
              Id("Stop"));
    EXPECT_EQ(idle.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipIndex, 0u);
    EXPECT_EQ(c.m_DefaultValues->m_FloatValues[0], 0.25f);
    EXPECT_EQ(c.m_Values->m_ValueArray[3].m_ID, Id("Grounded"));
    EXPECT_NE(c.m_LayerArray.Get(), m.m_LayerArray.Get()) << "the reader made its own blocks";
    EXPECT_EQ(read->GetNameString(Id("Upper")), core::string("Upper"));
    ASSERT_EQ(read->GetClips().size(), 2u);
    // Clips are stored as references, so the controller that was read points at the same clip
    // objects and not at copies.
    EXPECT_EQ(read->GetClips()[1].GetInstanceID(), made->GetClips()[1].GetInstanceID());

    // Both controllers drive their playables alike, frame for frame.
    AnimatorControllerPlayable* other = m_Graph->CreatePlayable<AnimatorControllerPlayable>();
    m_Playable->SetAnimatorController(made);
    other->SetAnimatorController(read);
    // Forty frames go past the end of the transition at frame 23, so the comparison covers Idle,
    // the blend and Move. It is exact, with no tolerance.
    for (int frame = 0; frame < 40; ++frame)
    {
        m_Playable->UpdateStateMachines(1.0f / 30.0f);
        other->UpdateStateMachines(1.0f / 30.0f);
        const StateMachineMemory& b = *other->GetControllerMemory()->m_StateMachineMemory[0];
        ASSERT_EQ(b.m_CurrentStateIndex, Base().m_CurrentStateIndex) << frame;
        ASSERT_EQ(b.m_CurrentStatePreviousTime, Base().m_CurrentStatePreviousTime) << frame;
        ASSERT_EQ(b.m_TransitionTime, Base().m_TransitionTime) << frame;
    }

    // Through the type tree.
    TypeTree tree;
    // The tree describes the layout the bytes were written in, and the reader below finds its way
    // through them by that description. The result must match the plain reading byte for byte.
    GenerateTypeTree(*made, tree, 0);
    auto* tolerant = static_cast<AnimatorController*>(
        Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(tolerant);
    {
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
        tolerant->TransferVersionTolerantReader(reader);
        reader.End();
    }
    ASSERT_NE(tolerant->GetControllerConstant(), nullptr);
    EXPECT_EQ(Content(*tolerant), Content(*made));
}

// A cut anywhere in the data drops the constant as a whole, so a half-read state machine is not
// left behind, and one error is logged however many fields were lost.
TEST_F(AnimatorControllerPlayableTest, TruncatedStoredControllersAreDroppedWithOneError)
{
    const Bytes bytes = Write(*MakeController());
    // The cuts fall near the start, at a third, at half and 40 bytes before the end, so the data
    // runs out in different parts of the record.
    for (size_t keep : {size_t(20), bytes.size() / 3, bytes.size() / 2, bytes.size() - 40})
    {
        Bytes cut(bytes.begin(), bytes.begin() + ptrdiff_t(keep));
        auto* read = static_cast<AnimatorController*>(
            Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(read);
        ConsoleCapture console;
        Read(cut, *read);
        EXPECT_EQ(read->GetControllerConstant(), nullptr) << keep;
        EXPECT_EQ(console.Count("has a corrupt controller constant"), 1u) << keep;
    }
}
} // namespace

// Appends in the order given and does not clear first, so it sets the contents only of an array
// that is still empty.
template <typename T> void Fill(dynamic_array<T>& array, std::initializer_list<T> values)
{
    for (const T& v : values)
        array.push_back(v);
}

TEST(StateMachineBehaviourLookup, KeysAreFoundByIDThenLayerOnceSortedAndBrokenRangesAnswerNothing)
{
    StateMachineBehaviourLookup lookup;
    // An entry holds an ID, a layer, a first place in this array and a count. Base.Move on layer 0
    // takes two from place 0, which gives 1 and 0; on layer 1 it takes one from place 3, which
    // gives 2. Sub asks for five from place 3 of four, so it gets nothing.
    Fill(lookup.indices, {1u, 0u, 2u, 2u});
    Fill<StateMachineBehaviourLookup::Entry>(
        lookup.entries,
        {{Id("Base.Idle"), 0, 2, 1}, {Id("Base.Move"), 0, 0, 2}, {Id("Base.Move"), 1, 3, 1}, {Id("Sub"), 0, 3, 5}});
    lookup.Sort(); // given out of order, as a damaged file may hold them
    struct Case
    {
        const char* key;
        int32_t layer;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"Base.Move", 0, {1, 0}}, {"Base.Move", 1, {2}}, {"Base.Idle", 0, {2}},
        {"Base.Idle", 1, {}},     {"Nothing", 0, {}},    {"Sub", 0, {}}, // its range leaves the index array
    };
    for (const Case& c : cases)
    {
        // An unknown key and a broken range both come back with a count of 0, which makes an empty
        // list here.
        const StateMachineBehaviourIndices found = lookup.Find(Id(c.key), c.layer);
        EXPECT_EQ(std::vector<uint32_t>(found.indices, found.indices + found.count), c.indices)
            << c.key << " " << c.layer;
    }
}

TEST_F(AnimatorControllerPlayableTest, BehavioursWithoutScriptsAreSharedAndLeaveWithTheController)
{
    // Without a controller this counts as success, and no behaviours or messenger come into being.
    EXPECT_TRUE(m_Playable->CreateBehaviours()) << "nothing to do before a controller";
    EXPECT_FALSE(m_Playable->HasBehaviours());
    EXPECT_FALSE(m_Playable->GetMessenger().IsValid());

    AnimatorController* controller = MakeController();
    // Objects without a script class are used as they are, and so is an ID no object has.
    const int32_t a = controller->GetClips()[0].GetInstanceID();
    const int32_t b = controller->GetClips()[1].GetInstanceID();
    dynamic_array<PPtr<Object>> behaviours;
    behaviours.push_back(PPtr<Object>(a));
    behaviours.push_back(PPtr<Object>(987654));
    behaviours.push_back(PPtr<Object>(b));
    controller->SetBehaviours(behaviours);
    StateMachineBehaviourLookup lookup;
    // Places in the behaviour list, not IDs: Base.Move on layer 0 has the third behaviour and then
    // the first, in that order.
    Fill(lookup.indices, {2u, 0u});
    Fill<StateMachineBehaviourLookup::Entry>(lookup.entries, {{Id("Base.Move"), 0, 0, 2}});
    controller->SetBehaviourLookup(lookup);
    m_Playable->SetAnimatorController(controller);

    ASSERT_TRUE(m_Playable->HasBehaviours());
    EXPECT_FALSE(m_Playable->CanEvaluateOffMainThread()) << "behaviours run managed code";
    const dynamic_array<int32_t>& ids = m_Playable->GetBehaviours();
    // The unknown ID 987654 keeps its place in the list. Leaving it out would shift b from place 2
    // to 1, and the lookup's numbers would then point at the wrong behaviours.
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{a, 987654, b}));
    const StateMachineBehaviourIndices move = m_Playable->GetBehaviourIndices(Id("Base.Move"), 0);
    EXPECT_EQ(std::vector<uint32_t>(move.indices, move.indices + move.count), (std::vector<uint32_t>{2, 0}));
    EXPECT_TRUE(m_Playable->GetMessenger().IsValid());
    EXPECT_TRUE(m_Playable->CreateBehaviours()) << "already made";
    // Still three: the repeated CreateBehaviours call must not add the list a second time.
    EXPECT_EQ(m_Playable->GetBehaviours().size(), 3u);

    // Behaviours without scripts hear nothing; the state machines run as before.
    for (int i = 0; i < 40; ++i)
        m_Playable->UpdateStateMachines(1.0f / 30.0f);
    // Forty frames take the machine past its exit-time transition into Move, the state that has
    // behaviours attached.
    EXPECT_EQ(Base().m_CurrentStateIndex, 1u);

    m_Playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(m_Playable->HasBehaviours());
    EXPECT_FALSE(m_Playable->GetMessenger().IsValid());
    EXPECT_NE(InstanceIDToObjectNoLoad(a), nullptr) << "shared behaviours are not destroyed";
    EXPECT_NE(InstanceIDToObjectNoLoad(b), nullptr);
    m_Playable->SetAnimatorController(controller);
    EXPECT_EQ(m_Playable->GetBehaviours().size(), 3u) << "made again for the controller";
}

// Every setter of what the users derive from the controller (its playables' trees, behaviour
// copies and lookups) tells them, once.
TEST_F(AnimatorControllerPlayableTest, EverySetterTellsTheControllersUsersOnce)
{
    AnimatorController* controller = MakeController();
    auto* recorder = static_cast<ControllerUserRecorder*>(
        Object::Produce(TypeOf<ControllerUserRecorder>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(recorder);
    // Being in the user list, the recorder is told what the controller's playables are told.
    controller->GetUsers().AddUser(recorder->node);
    dynamic_array<PPtr<Object>> behaviours;
    behaviours.push_back(PPtr<Object>(controller->GetClips()[0].GetInstanceID()));
    StateMachineBehaviourLookup lookup;
    Fill(lookup.indices, {0u});
    Fill<StateMachineBehaviourLookup::Entry>(lookup.entries, {{Id("Base.Move"), 0, 0, 1}});
    // A copy taken before the setters run, so SetClips is handed the same clips again. Even
    // unchanged content has to be announced.
    const dynamic_array<PPtr<AnimationClip>> clips = controller->GetClips();
    struct Case
    {
        const char* setter;
        std::function<void()> set;
    } cases[] = {
        {"SetClips", [&] { controller->SetClips(clips); }},
        {"SetControllerConstant", [&] { controller->SetControllerConstant(nullptr); }},
        {"SetBehaviours", [&] { controller->SetBehaviours(behaviours); }},
        {"SetBehaviourLookup", [&] { controller->SetBehaviourLookup(lookup); }},
    };
    for (const Case& c : cases)
    {
        // Reset for each setter, so the count belongs to that call alone. Exactly 1 rules out both
        // a setter that stays silent and one that tells the users twice.
        recorder->modified = 0;
        c.set();
        EXPECT_EQ(recorder->modified, 1) << c.setter;
    }
}
