// The generator's humanoid and its walk clip read back from a Data folder and played through clip
// sampling, root motion, the human pose, the human pass and the skeleton pass: the leg bones turn
// as the test's own muscle arithmetic says, the character walks the clip's speed, and 64
// characters evaluated on job workers give the same poses as on the calling thread; the
// generator's controller read back checked, equal to its builder's, and run in a graph against a
// schedule worked out here.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinetra/AvatarPasses.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Animation/AnimatorControllerTestSupport.h"
#include "tools/datagen/content/HumanoidAvatar.h"
#include "tools/datagen/content/LocomotionController.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDatagenPath[];

namespace
{
using namespace kinetra;
using namespace kinetra::human;

// One allocator, made on first use, serves all characters, so a record can be destroyed through
// the same allocator that created it.
memory::KinetraAllocator& Allocator()
{
    static memory::KinetraAllocator allocator(kMemAnimation);
    return allocator;
}

// One character's records and its clip instance.
struct Character
{
    // Avatar and clip are borrowed from the loaded objects and only read, so many characters can
    // share them. The records below are owned, one set per character.
    const AvatarConstant& avatar;
    const ClipMuscleConstant& clip;
    AvatarEvalSettings* settings = CreateAvatarEvalSettings(Allocator());
    AvatarMemory* memory = CreateAvatarMemory(Allocator());
    AvatarScratch* scratch;
    AvatarResult* result;
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 1, Allocator());
    StreamedClipCache* cache;
    ClipSample* previous;
    ClipSample* current;
    float phase;

    Character(const AvatarConstant& a, const ClipMuscleConstant& c, float phaseOffset)
        : avatar(a), clip(c), scratch(CreateAvatarScratch(a, false, Allocator())),
          result(CreateAvatarResult(a, Allocator())), cache(CreateStreamedClipCache(*c.m_Clip, Allocator())),
          previous(CreateClipSampleForClip(*c.m_Clip, Allocator())),
          current(CreateClipSampleForClip(*c.m_Clip, Allocator())), phase(phaseOffset)
    {
        // The scratch values are laid out from the single-float constant in values, so this has to
        // wait until both the scratch and that constant exist.
        CreateAvatarScratchValues(*scratch, true, values, Allocator());
    }
    ~Character()
    {
        // Frees what the constructor made. The values constant goes after the scratch that was set
        // up from it.
        DestroyClipSample(previous, Allocator());
        DestroyClipSample(current, Allocator());
        DestroyStreamedClipCache(cache, Allocator());
        DestroyAvatarResult(result, Allocator());
        DestroyAvatarScratch(scratch, Allocator());
        DestroyValueArrayConstant(values, Allocator());
        DestroyAvatarMemory(memory, Allocator());
        DestroyAvatarEvalSettings(settings, Allocator());
    }
    // The members are owning raw pointers, so a copy would free each record a second time.
    // Containers of characters therefore hold them through unique_ptr.
    Character(const Character&) = delete;

    // One frame from normalised time `from` to `to`.
    void Step(float from, float to)
    {
        ClipTimeInput in;
        // The phase is added to both ends of the interval, so it shifts where in the clip the
        // character is without changing how much time the frame covers.
        in.m_PreviousTime = from + phase;
        in.m_CurrentTime = to + phase;
        const float length = clip.m_StopTime - clip.m_StartTime;
        float t;
        int32_t loops;
        // Both ends of the frame are sampled through the same cache, the earlier time first. The t
        // and loops outputs are required by the call but not read here.
        SampleClip(*clip.m_Clip,
                   ComputeClipTime(true, t, loops, false, in.m_PreviousTime, clip.m_StartTime, clip.m_StopTime, 0, 1),
                   *cache, *previous);
        SampleClip(*clip.m_Clip,
                   ComputeClipTime(true, t, loops, false, in.m_CurrentTime, clip.m_StartTime, clip.m_StopTime, 0, 1),
                   *cache, *current);
        // The times are normalised while the passes want seconds, so the step is scaled by the
        // clip's length: a step of 0.1 in a clip of 2 seconds is 0.2 seconds.
        settings->m_DeltaTime = (to - from) * length;
        // From here each call feeds the next, so the order is fixed: the motion between the two
        // samples goes into the human pose and the root motion, the root transform is advanced,
        // and then the human, IK and skeleton passes run on the same scratch. Callers read the
        // final pose from m_SkeletonPose.
        ComputeClipMotion(clip, in, previous->m_Values, current->m_Values, *scratch->m_MotionResult, true);
        ClipToHumanPose(clip, in, current->m_Values, *scratch->m_MotionResult, *scratch->m_HumanPose);
        ComputeAvatarRootMotion(avatar, *settings, *memory, *result, *scratch);
        AdvanceAvatarTransform(avatar, *settings, *scratch, *memory, *result);
        AvatarHumanPass(avatar, *settings, *scratch, *memory, *result, true);
        AvatarIKPass(avatar, *settings, *scratch, *memory, *result, false);
        AvatarSkeletonPass(avatar, *settings, *scratch, *memory, *result);
        // The memory's first-evaluation state is updated last, after the passes of this frame have
        // worked with the old one.
        UpdateFirstEval(*memory, settings->m_DeltaTime);
    }
};

// Convention 0 with identity pre and post rotations and positive signs: each lane's angle is the
// muscle times the limit on its side, and the rotation is (tan of the half angles, 1) normalised.
math::float4 ExpectedRotation(const skeleton::BoneAxes& axes, const float (&m)[3])
{
    // The lower limits are expected to be negative. With m = 0.5 and an upper limit of 0.8 the
    // angle is 0.4; with m = -0.5 and a lower limit of -0.4 it is 0.5 * -0.4 = -0.2, so the sign
    // comes from the limit.
    const float lo[3] = {axes.m_LimitMin.x, axes.m_LimitMin.y, axes.m_LimitMin.z};
    const float hi[3] = {axes.m_LimitMax.x, axes.m_LimitMax.y, axes.m_LimitMax.z};
    float t[3];
    for (int i = 0; i < 3; ++i)
    {
        const float angle = m[i] >= 0.0f ? m[i] * hi[i] : -m[i] * lo[i];
        t[i] = std::tan(0.5f * angle);
    }
    // The 1 under the root is the w lane before normalising. It keeps n at 1 or more, so the
    // division cannot fail, and three muscles of 0 give the identity.
    const float n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + 1.0f);
    return {t[0] / n, t[1] / n, t[2] / n, 1.0f / n};
}

// Generates a Data folder for each test and loads the avatar and the walk clip from it, so the
// tests work on data that has been through the real file format. The constants handed to the tests
// point into the loaded objects and are valid only until TearDown destroys those.
class KinetraCharacterDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The output folder is quoted for the shell, and the generator's own output is thrown
        // away; only its exit code is looked at.
        const std::string generate =
            std::string(kTarvoDatagenPath) + " --out '" + m_Folder.Path() + "' --variant avatar > /dev/null 2>&1";
        ASSERT_EQ(std::system(generate.c_str()), 0);
        // The manager has to be installed before the first object is loaded, and it stays
        // installed until TearDown has destroyed the objects.
        m_Installed = std::make_unique<ScopedPersistentManager>(m_Manager);
        const std::string path = m_Folder.Path() + "/Data/sharedassets0.assets";
        ConsoleCapture log;
        // The number selects an object within the asset file: 40 is the avatar and 50 the walk
        // clip. The controller test takes 60 and 51 from the same file.
        Object* avatar = m_Manager.LoadObject(m_Manager.GetInstanceIDFromPath(path.c_str(), 40));
        Object* walk = m_Manager.LoadObject(m_Manager.GetInstanceIDFromPath(path.c_str(), 50));
        // The types are checked before the static casts below, which would otherwise accept an
        // object of any class.
        ASSERT_TRUE(avatar && avatar->IsDerivedFrom<Avatar>()) << log.Text();
        ASSERT_TRUE(walk && walk->IsDerivedFrom<AnimationClip>()) << log.Text();
        // The order matters: the controller test fetches the walk clip as m_Objects[1]. Objects
        // added later go behind these two and are destroyed with them.
        m_Objects = {avatar, walk};
        m_Avatar = static_cast<Avatar*>(avatar)->GetAvatarConstant();
        m_Clip = GetClipMuscleConstant(static_cast<AnimationClip*>(walk));
        EXPECT_EQ(GetClipMuscleConstant(nullptr), nullptr);
        ASSERT_NE(m_Avatar, nullptr) << log.Text();
        ASSERT_NE(m_Clip, nullptr) << log.Text();
        // A load can succeed and still have logged a complaint about the data, so the log is
        // searched as well.
        EXPECT_EQ(log.Text().find("corrupt"), std::string::npos) << log.Text();
    }
    void TearDown() override
    {
        // Objects are destroyed while their manager is still installed; only then is the manager
        // taken out.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        m_Installed.reset();
    }

    TemporaryFolder m_Folder;
    PathNamePersistentManager m_Manager;
    std::unique_ptr<ScopedPersistentManager> m_Installed;
    std::vector<Object*> m_Objects;
    const AvatarConstant* m_Avatar = nullptr;
    const ClipMuscleConstant* m_Clip = nullptr;
};

TEST_F(KinetraCharacterDataTest, TheWalkTurnsTheLegsByTheirMusclesAndMovesTheCharacter)
{
    ASSERT_TRUE(m_Avatar && m_Clip);
    Character c(*m_Avatar, *m_Clip, 0.0f);
    // The expected muscles come from the generator's own curves and not from the loaded clip, so a
    // mistake in writing, reading or sampling the clip shows up as a difference.
    const std::vector<HumanoidAvatar::WalkCurve> curves = HumanoidAvatar::WalkCurves(1.0f);
    const Human& human = *m_Avatar->m_Human;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t bones[] = {kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg};
    const float step = 1.0f / 30.0f;
    // The 25 steps end at t = 0.833. With phase 0 the clip never wraps, so t can go straight into
    // the curves and also stand for the distance walked.
    for (int n = 1; n <= 25; ++n)
    {
        const float t = float(n) * step;
        c.Step(t - step, t);
        for (int32_t bone : bones)
        {
            // An axis without a muscle, or whose muscle has no walk curve, keeps 0, which means no
            // turn on that lane.
            float m[3] = {0, 0, 0};
            for (const HumanoidAvatar::WalkCurve& w : curves)
                for (int axis = 0; axis < 3; ++axis)
                    if (kBoneMuscles[bone][axis] >= 0 &&
                        w.humanCurve == int32_t(kBodyMuscleCurve) + kBoneMuscles[bone][axis])
                        m[axis] = w.curve.Evaluate(t);
            // Two lookups lie between the bone and its pose: the bone gives a node of the human
            // skeleton, which has the axes, and that node gives the index in the avatar's full
            // skeleton, where the final pose is stored.
            const int32_t node = human.m_BoneIndex[bone];
            const math::float4 expected = ExpectedRotation(*skeleton.Axes(node), m);
            math::float4 q = (*c.scratch->m_SkeletonPose)[m_Avatar->m_HumanSkeletonIndexArray[node]].q;
            // A quaternion and its negative are the same rotation, so the signs are matched before
            // the lanes are compared. Without this a correct pose could fail in all four lanes.
            if (q.w * expected.w + q.z * expected.z < 0.0f)
                q = {-q.x, -q.y, -q.z, -q.w};
            EXPECT_NEAR(q.x, expected.x, 1e-4f) << "bone " << bone << " frame " << n;
            EXPECT_NEAR(q.y, expected.y, 1e-4f) << "bone " << bone << " frame " << n;
            EXPECT_NEAR(q.z, expected.z, 1e-4f) << "bone " << bone << " frame " << n;
            EXPECT_NEAR(q.w, expected.w, 1e-4f) << "bone " << bone << " frame " << n;
        }
        // The root's z equals the elapsed t, so the clip moves the character one unit forward per
        // loop. The value is read from the memory record, which carries it from frame to frame.
        EXPECT_NEAR(c.memory->m_AvatarX.t.z, t, 1e-4f) << n;
    }
}

TEST_F(KinetraCharacterDataTest, SixtyFourCharactersGiveTheSamePosesOnWorkersAsOnTheCallingThread)
{
    ASSERT_TRUE(m_Avatar && m_Clip);
    constexpr unsigned kCharacters = 64;
    // Everything the jobs reach goes through this struct: the characters, one per job index, and
    // the frame number, which they only read.
    struct Run
    {
        std::vector<std::unique_ptr<Character>> characters;
        int frame = 0;
    };
    // No job system runs every job on the calling thread.
    const auto play = [&](unsigned workers)
    {
        if (workers > 0)
            CreateJobSystemWithWorkers(workers);
        Run run;
        // The phases spread evenly over the clip: character 0 starts at 0, character 32 at 0.5 and
        // character 63 just before the end.
        for (unsigned i = 0; i < kCharacters; ++i)
            run.characters.push_back(std::make_unique<Character>(*m_Avatar, *m_Clip, float(i) / kCharacters));
        // The loop counts in run.frame itself because the jobs read it through the pointer. It may
        // change only after the fence, when no job is left running.
        for (run.frame = 1; run.frame <= 12; ++run.frame)
        {
            JobFence fence;
            ScheduleJobForEach(
                fence,
                [](void* data, unsigned index)
                {
                    // A job touches only the character at its own index, so no locking is needed.
                    // The avatar and the clip are shared, but as constants.
                    Run& r = *static_cast<Run*>(data);
                    const float step = 1.0f / 30.0f;
                    r.characters[index]->Step(float(r.frame - 1) * step, float(r.frame) * step);
                },
                &run, kCharacters, nullptr);
            // The wait also keeps each character's frames in order, since a step continues from
            // the memory that the previous one left.
            WaitForJobFence(fence);
        }
        std::vector<math::xform> poses;
        for (const auto& c : run.characters)
        {
            const SkeletonPose& pose = *c->scratch->m_SkeletonPose;
            for (uint32_t i = 0; i < pose.Count(); ++i)
                poses.push_back(pose[int32_t(i)]);
            // The root transform follows the pose, so each character adds the same number of
            // entries. That makes here.size() / 2 the first entry of character 32, half a clip
            // away from character 0.
            poses.push_back(c->memory->m_AvatarX);
        }
        if (workers > 0)
            DestroyJobSystem();
        return poses;
    };
    const std::vector<math::xform> here = play(0);
    const std::vector<math::xform> workers = play(4);
    ASSERT_EQ(here.size(), workers.size());
    // The comparison is by bytes, without a tolerance: even a difference in the last bit of one
    // float between the threads would fail.
    EXPECT_EQ(memcmp(here.data(), workers.data(), here.size() * sizeof(math::xform)), 0);
    // The characters differ (their phases), so the comparison is not of 64 copies.
    EXPECT_NE(memcmp(&here[0], &here[here.size() / 2], sizeof(math::xform) * 4), 0);
}

TEST_F(KinetraCharacterDataTest, TheLocomotionControllerLoadsCheckedAndFollowsItsSchedule)
{
    const std::string path = m_Folder.Path() + "/Data/sharedassets0.assets";
    ConsoleCapture log;
    Object* loaded = m_Manager.LoadObject(m_Manager.GetInstanceIDFromPath(path.c_str(), 60));
    Object* run = m_Manager.LoadObject(m_Manager.GetInstanceIDFromPath(path.c_str(), 51));
    ASSERT_TRUE(loaded && loaded->IsDerivedFrom<AnimatorController>()) << log.Text();
    ASSERT_TRUE(run && run->IsDerivedFrom<AnimationClip>()) << log.Text();
    // Handing both objects to the fixture's list leaves their destruction to TearDown, which also
    // covers an early exit from an assertion further down.
    m_Objects.push_back(loaded);
    m_Objects.push_back(run);
    auto* controller = static_cast<AnimatorController*>(loaded);
    ASSERT_NE(controller->GetControllerConstant(), nullptr) << log.Text();
    EXPECT_EQ(log.Text().find("corrupt"), std::string::npos) << log.Text();
    auto* walk = static_cast<AnimationClip*>(m_Objects[1]);
    auto* built = static_cast<AnimatorController*>(
        Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(built);
    // The behaviour on "Move" is a script object this suite does not load: its reference is what
    // the two controllers share.
    ASSERT_EQ(controller->GetBehaviourInstanceIDs().size(), 1u);
    const uint32_t move = controller_test::Id("Base.Move");
    // Behaviours are looked up by the full path ID of the state together with the layer. The two
    // checks that expect a count of 0 vary one of these each: another state on layer 0, and the
    // same state on layer 1.
    const StateMachineBehaviourIndices onMove = controller->GetBehaviourIndices(move, 0);
    ASSERT_EQ(onMove.count, 1u);
    EXPECT_EQ(onMove.indices[0], 0u);
    EXPECT_EQ(controller->GetBehaviourIndices(controller_test::Id("Base.Idle"), 0).count, 0u);
    EXPECT_EQ(controller->GetBehaviourIndices(move, 1).count, 0u);
    ASSERT_TRUE(LocomotionController::Build(*built, walk, static_cast<AnimationClip*>(run),
                                            PPtr<Object>(controller->GetBehaviourInstanceIDs()[0])));
    EXPECT_EQ(controller_test::Content(*controller), controller_test::Content(*built)) << "field for field";

    // This has to be noted before the next call, after which a director exists either way. Only a
    // director that this test brought up is destroyed at the end.
    const bool ownDirector = GetDirector() == nullptr;
    CreateDirectorRuntime();
    PlayableGraph* graph = PlayableGraph::Create();
    auto* playable = graph->CreatePlayable<AnimatorControllerPlayable>();
    playable->SetAnimatorController(controller);
    auto* output = static_cast<AnimationPlayableOutput*>(
        graph->CreateOutput<AnimationPlayableOutput>(kAnimatorOutputName).Resolve());
    ASSERT_TRUE(output->SetSourcePlayable(playable));
    // A reference into the playable's live memory: each evaluation updates it in place, and it
    // must not be used once the graph is destroyed.
    const StateMachineMemory& m = *playable->GetControllerMemory()->m_StateMachineMemory[0];
    const auto length = [](Object* clip)
    {
        const ClipMuscleConstant* c = GetClipMuscleConstant(static_cast<AnimationClip*>(clip));
        return c->m_StopTime - c->m_StartTime;
    };
    // "Move" blends walk and run at 0.75 and 0.25 (Speed 0.25 between thresholds 0 and 1).
    const float idleLength = length(walk), moveLength = 0.75f * length(walk) + 0.25f * length(run);
    const float dt = 1.0f / 30.0f;
    // The test's own model of the state machine: current and next are normalised state times, and
    // progress is the fraction of the transition that has passed. It is advanced by hand on each
    // step and compared with the player.
    float current = 0.0f, next = 0.0f, progress = 0.0f;
    uint32_t state = 0;
    bool inTransition = false;
    int started = 0, completed = 0;
    for (int step = 1; step <= 90; ++step)
    {
        const bool stop = step == 60;
        // The trigger is set before the graph is evaluated, so the player must act on it in this
        // same step, as the model below does.
        if (stop)
            playable->SetTrigger(controller_test::Id(LocomotionController::kStop));
        const float previous = current;
        // The current state keeps running at its own length during a transition, so its time
        // advances before any of the cases is looked at.
        current += dt / (state == 0 ? idleLength : moveLength);
        bool completes = false;
        if (inTransition)
        {
            // The incoming state runs on the length of "Move", while progress is measured against
            // the 0.25 second transition: 0.0333 / 0.25 adds about 0.133 per step.
            next += dt / moveLength;
            progress += dt / 0.25f;
            completes = progress >= 1.0f;
        }
        else if (state == 0 && previous < 0.5f && 0.5f <= current)
        {
            // The exit time counts only on the step that crosses 0.5, so a later time past 0.5
            // does not start the transition again.
            inTransition = true;
            ++started;
            // The part of the step after the exit time already belongs to the transition. If the
            // state lasted 1 second and current were 0.52, the overshoot would be 0.02 seconds and
            // progress would start at 0.08.
            const float overshoot = (current - 0.5f) * idleLength; // seconds past the exit time
            next = overshoot / moveLength;
            progress = overshoot / 0.25f;
        }
        else if (stop && state == 1)
        {
            // Duration 0: taken and completed in its frame; "Idle" begins at 0.
            state = 0;
            current = 0.0f;
            ++completed;
        }
        graph->EvaluateNow(dt);
        if (completes)
        {
            // "Move" goes on from the time it reached while blending in, so nothing jumps. The
            // model's next and progress keep stale values, which are set anew before they are read
            // again.
            state = 1;
            current = next;
            inTransition = false;
            ++completed;
        }
        // These are fatal because the model and the player would be out of step from here on, and
        // the remaining steps would only repeat the same failure.
        ASSERT_EQ(m.m_CurrentStateIndex, state) << step;
        ASSERT_EQ(m.m_InTransition, inTransition) << step;
        const uint32_t ids[2] = {controller_test::Id("Base.Idle"), controller_test::Id("Base.Move")};
        ClipStateInfo info;
        ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentStateSlot, info)) << step;
        EXPECT_EQ(info.m_FullPathID, ids[state]) << step;
        // The call succeeds only while a next state exists, and it then refills info with that
        // state, which the check below relies on.
        EXPECT_EQ(playable->GetAnimatorStateInfo(0, kNextStateSlot, info), inTransition) << step;
        if (inTransition)
        {
            // The next state can only be "Move": the way back to "Idle" takes no time and is over
            // before the state is read.
            EXPECT_EQ(info.m_FullPathID, ids[1]) << step;
        }
        EXPECT_NEAR(m.m_CurrentStatePreviousTime, current, 1e-5) << step;
        dynamic_array<AnimatorClipInfoRecord> infos;
        if (inTransition)
        {
            EXPECT_NEAR(m.m_TransitionTime, progress, 1e-5) << step;
            EXPECT_NEAR(m.m_NextStatePreviousTime, next, 1e-5) << step;
            // Passing false asks for the clips of the next state, and true, as further down, for
            // those of the current one.
            playable->GetAnimatorClipInfo(0, false, infos);
            const float w = std::fmin(progress, 1.0f);
            ASSERT_EQ(infos.size(), 2u) << step;
            // Each clip's weight is its share of the blend times the weight of the whole state: at
            // a progress of 0.4 the two clips stand at 0.3 and 0.1.
            EXPECT_NEAR(infos[0].m_Weight, 0.75f * w, 1e-5) << step;
            EXPECT_NEAR(infos[1].m_Weight, 0.25f * w, 1e-5) << step;
        }
        else if (state == 1)
        {
            playable->GetAnimatorClipInfo(0, true, infos);
            ASSERT_EQ(infos.size(), 2u) << step;
            EXPECT_NEAR(infos[0].m_Weight, 0.75f, 1e-5) << step;
            EXPECT_NEAR(infos[1].m_Weight, 0.25f, 1e-5) << step;
            EXPECT_EQ(infos[1].m_Clip.GetInstanceID(), run->GetInstanceID());
        }
    }
    // The first start leads to "Move". The trigger on step 60 brings "Idle" back at time 0, and it
    // reaches 0.5 again before step 90.
    EXPECT_EQ(started, 2) << "Idle left at 0.5 twice";
    EXPECT_EQ(completed, 3) << "twice to Move, once back on Stop";
    // The graph goes first and the director then works through its commands, while the director,
    // the controller and the clips all still exist.
    PlayableGraph::Destroy(graph->GetHandle());
    GetDirector()->ProcessGraphCommands();
    if (ownDirector)
        DestroyDirectorRuntime();
}
} // namespace
