// The crossbow, its trigger and its targets on the user's path: touches through the receivers,
// frames of a set time, sounds counted at the sound pool. A pull let go below or past the latch,
// the latch holding against pushes, the trigger's release, solve and click per push, a shot within
// the fire window (the bolt's world velocity, the target in line, bouncing at the stop) and one too
// late, the hit on a target, the saved latch and linked item, and a crossbow without its parts.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <algorithm>
#include <cmath>

namespace GameTest
{
namespace CrossbowTests
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Runs the crossbow from pull to shot and checks the latch, the bolt's velocity, the target named
// in the event, pooled sounds, saved state and warnings. Crossbow() builds and starts the item and
// hooks counters to its two events; PullAndLetGo latches it, ReleaseLatch frees it and Frames lets
// the spring carry it to the start, where a shot can happen. That order matters, as a pull without
// a release does not fire. Building another crossbow replaces the fixture's references but does
// not reset latches or fired. Hits are tested apart, on a fixture with physics.
int32_t WarningsOnCrossbow(const std::string& text)
{
    return int32_t(std::count_if(LogLines().begin(), LogLines().end(),
                                 [&](const std::string& l)
                                 { return !l.empty() && l[0] == '2' && l.find(text) != std::string::npos; }));
}

class CrossbowTest : public PuzzleFixture
{
  protected:
    // A crossbow pulled along +x of a stand turned 90 degrees about z (pulled up, so it shoots down
    // world -y), with its bolt, a linked item, a follower and a blend target; started and active.
    void Crossbow(float spring, bool withParts = true)
    {
        // The turn about z takes the stand's local +x to world +y, so the slide and the shot lie
        // on different axes locally and in the world, and a missing conversion shows up.
        stand = Make("Stand")->get_transform();
        stand->set_rotation(Quaternion::AngleAxis(90.0f, Vector3::get_forward()));
        qv::Ref<TarvoEngine::GameObject> go = Make("Crossbow");
        // With false the crossbow keeps its local position, so local x is the distance along the
        // slide and, with a slideLength of 1, also the fraction of it.
        go->get_transform()->SetParent(stand, false);
        receiver = Add<Game::TouchReceiver>(go);
        bow = Add<Game::PuzzleItemCrossbow>(go);
        bow->slideAxis = Vector3{1, 0, 0};
        bow->slideLength = 1.0f;
        bow->damping = 0.0f;
        bow->solveTolerance = 0.0f;
        bow->disableWhenSolved = false;
        bow->springStrength = spring;
        latchClip = Clip("latch.wav", 0.1f);
        bow->latchSound = latchClip;
        fireClip = Clip("twang.wav", 0.1f);
        bow->fireSounds->Add(fireClip);
        if (withParts)
        {
            bolt = Add<Game::Projectile>(Make("Bolt"));
            bow->bolt = bolt;
            linked = Add<Game::PuzzleItem>(Make("Linked"));
            bow->linkedItem = linked;
            follower = Make("Follower")->get_transform();
            follower->SetParent(stand, false);
            bow->follower = follower;
            blend = Add<Game::MeshBlender>(Make("Limbs"));
            blend->weights = qv::Array<float>::New(1);
            bow->blendTarget = blend;
        }
        // The parts have to be assigned before this call: a crossbow built without them has logged
        // its four warnings by the time this helper returns.
        bow->Start();
        bow->SetState(2);
        bow->add_LatchEngaged(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++latches; }));
        bow->add_Fired(qv::MakeDelegateFromLambda<Game::TempleCrossbowFiredEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::TempleCrossbowFiredEventArgs> e)
            { fired.push_back(e->get_target().get()); }));
    }
    // A target in the room at a world point.
    qv::Ref<Game::PuzzleItemCrossbowTarget> Target(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return Add<Game::PuzzleItemCrossbowTarget>(go);
    }
    void Frame(float dt = 1.0f / 60.0f)
    {
        s_DeltaTime = dt;
        if (bow->get_enabled())
            bow->Update();
    }
    void Frames(int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    void Place(float fraction) { bow->get_transform()->set_localPosition(Vector3{fraction, 0, 0}); }
    // Pulled to `fraction` by a finger that then lets go, long after start-up.
    void PullAndLetGo(float fraction)
    {
        // Sixty frames make one second, five times the 0.2 s that the firing tests take as the
        // window, so what follows is well clear of start-up.
        Frames(60);
        qv::Ref<Game::TouchInfo> touch = TouchAt(bow->get_transform()->get_position());
        receiver->AddTouch(touch);
        // The position is written directly while the finger holds still, so the pull is exact and
        // gives the slider no drag speed. The frame lets the crossbow see it before the finger
        // leaves.
        Place(fraction);
        Frame();
        receiver->RemoveTouch(touch);
    }

    qv::Ref<TarvoEngine::Transform> stand;
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemCrossbow> bow;
    qv::Ref<Game::Projectile> bolt;
    qv::Ref<Game::PuzzleItem> linked;
    qv::Ref<TarvoEngine::Transform> follower;
    qv::Ref<Game::MeshBlender> blend;
    qv::Ref<TarvoEngine::AudioClip> latchClip;
    qv::Ref<TarvoEngine::AudioClip> fireClip;
    int latches = 0;
    std::vector<TarvoEngine::GameObject*> fired;
};

TEST_F(CrossbowTest, APullLetGoLatchesOnlyPastTheLatchAndNeverFires)
{
    const struct
    {
        float pull;
        bool latches;
        // 0.96 and 0.971 lie on either side of the latch point, and a latched slider rests at
        // 0.95, a little below the pull that engaged it.
        float restsAt;
    } rows[] = {{0.96f, false, 0.0f}, {0.971f, true, 0.95f}, {1.0f, true, 0.95f}};
    for (const auto& row : rows)
    {
        // The counters outlive a crossbow and are cleared for each row. The clips need no
        // clearing, as a new crossbow brings new ones and PooledWith counts by clip.
        latches = 0;
        fired.clear();
        Crossbow(3.0f);
        PullAndLetGo(row.pull);
        // Two seconds let the 0.96 pull spring home to the start, the place where a released
        // crossbow fires, so the missing shot in that row is due to the missing release.
        Frames(120);
        EXPECT_EQ(latches, row.latches ? 1 : 0) << row.pull;
        EXPECT_EQ(bow->get_IsLatched(), row.latches);
        EXPECT_EQ(PooledWith(latchClip), row.latches ? 1 : 0);
        EXPECT_NEAR(bow->GetPosition(), row.restsAt, 1e-5f) << row.pull;
        EXPECT_FALSE(bolt->flying) << "no shot without a release";
        EXPECT_TRUE(fired.empty());
        EXPECT_FLOAT_EQ((*blend->weights)[0], bow->GetPosition()) << "the blend follows the position";
        // The follower rides along, pushed back by its idle offset, or creeping from 0 while latched.
        const float offset = row.latches ? 120 * bow->followerCreepSpeed / 60.0f : bow->followerIdleOffset;
        const Vector3 expected =
            stand->TransformPoint(bow->get_transform()->get_localPosition()) - follower->get_forward() * offset;
        EXPECT_NEAR(follower->get_position().x, expected.x, 1e-3f) << row.pull;
        EXPECT_NEAR(follower->get_position().y, expected.y, 1e-3f) << row.pull;
    }
}

TEST_F(CrossbowTest, WhileLatchedEachPushBelowTheHoldSnapsBackWithNoSpeed)
{
    // A spring of 0 leaves the finger's pushes as the sole drive on the slider.
    Crossbow(0.0f);
    PullAndLetGo(0.99f);
    qv::Ref<Game::TouchInfo> touch = TouchAt(bow->get_transform()->get_position());
    receiver->AddTouch(touch);
    for (int push = 0; push < 3; ++push)
    {
        // The time is set before UpdateTouch because the velocity is read straight after it,
        // before a frame has run. The push is 0.3 in 0.1 s, enough to leave the hold far behind in
        // one frame.
        s_DeltaTime = 0.1f;
        MoveTo(touch, bow->get_transform()->get_position() + Vector3{0, -0.3f, 0}); // towards the start
        receiver->UpdateTouch(touch);
        // Shows that the push reached the slider; without this an ignored touch would pass the
        // hold checks as well.
        EXPECT_LT(bow->get_Velocity().x, 0.0f);
        Frame(0.1f);
        EXPECT_NEAR(bow->GetPosition(), 0.95f, 1e-5f) << push;
        EXPECT_EQ(bow->get_Velocity().get_sqrMagnitude(), 0.0f) << push;
    }
    EXPECT_EQ(latches, 1);
}

TEST_F(CrossbowTest, TheTriggerReleasesTheLatchSolvesUnsolvesAndClicksOncePerPush)
{
    Crossbow(0.0f);
    PullAndLetGo(0.99f);
    qv::Ref<TarvoEngine::GameObject> go = Make("Trigger");
    qv::Ref<Game::TouchReceiver> triggerReceiver = Add<Game::TouchReceiver>(go);
    qv::Ref<Game::PuzzleItemCrossbowTrigger> trigger = Add<Game::PuzzleItemCrossbowTrigger>(go);
    trigger->slideAxis = Vector3{1, 0, 0};
    trigger->slideLength = 1.0f;
    trigger->damping = 0.0f;
    trigger->solveTolerance = 0.05f;
    trigger->solveOnlyWhenReleased = false;
    trigger->disableWhenSolved = false;
    trigger->crossbow = bow;
    qv::Ref<TarvoEngine::AudioClip> clickClip = Clip("click.wav", 0.1f);
    trigger->clickSound = clickClip;
    trigger->Start();
    trigger->SetState(2);
    int solved = 0, unsolved = 0;
    trigger->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solved; }));
    trigger->add_Unsolved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++unsolved; }));

    for (int push = 1; push <= 2; ++push)
    {
        qv::Ref<Game::TouchInfo> touch = TouchAt(go->get_transform()->get_position());
        triggerReceiver->AddTouch(touch);
        MoveTo(touch, Vector3{1.0f, 0, 0}); // held at the far end: pushed home and kept there
        const int solvedBefore = solved;
        s_DeltaTime = 1.0f / 60.0f;
        for (int i = 0; i < 3; ++i)
        {
            triggerReceiver->UpdateTouch(touch);
            trigger->Update();
        }
        EXPECT_GE(solved - solvedBefore, 2) << "held home: solved every frame";
        EXPECT_EQ(solved, unsolved) << "and unsolved again each time";
        EXPECT_FALSE(trigger->get_IsSolved());
        // The count runs on over both pushes, so it is 2 after the second; the three frames held
        // home add no more than one click.
        EXPECT_EQ(PooledWith(clickClip), push) << "one click per push";
        EXPECT_FALSE(bow->get_IsLatched());
        triggerReceiver->RemoveTouch(touch);
        for (int i = 0; i < 120; ++i)
            trigger->Update();
        EXPECT_LT(trigger->GetPosition(), 0.5f) << "falls back once let go";
        // Latches the crossbow again for the next push, by position alone and without a touch. The
        // assert keeps the second round from checking the release of a latch that was not set.
        bow->get_transform()->set_localPosition(Vector3{0.99f, 0, 0});
        Frame();
        ASSERT_TRUE(bow->get_IsLatched());
    }
}

TEST_F(CrossbowTest, AReleasedStrongSpringFiresAtTheTargetInLineWithinTheWindow)
{
    Crossbow(3.0f);
    Target("Near", Vector3{0, -10, 0});
    // Seen from the start of the slide this lies atan(0.5 / 20), about 1.4 degrees, off the line
    // straight down. Aside, 10 across and 1 down, is about 84 degrees off it.
    Target("Far", Vector3{0.5f, -20, 0});
    qv::Ref<Game::PuzzleItemCrossbowTarget> aside = Target("Aside", Vector3{10, -1, 0});
    PullAndLetGo(0.99f);
    // Ten frames of waiting before the release show that the strong spring does not pull the latch
    // open by itself.
    Frames(10);
    ASSERT_TRUE(bow->get_IsLatched());
    bow->ReleaseLatch();
    float elapsed = 0.0f;
    while (!bolt->flying && elapsed < 1.0f)
    {
        Frame();
        elapsed += 1.0f / 60.0f;
    }
    ASSERT_TRUE(bolt->flying);
    EXPECT_LT(elapsed, 0.2f);
    EXPECT_LT(bolt->velocity.y, -1.0f) << "the stand's rotation of the slider velocity: world -y";
    EXPECT_NEAR(bolt->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(bolt->velocity.z, 0.0f, 1e-4f);
    EXPECT_EQ(PooledWith(fireClip), 1);
    // Both in line (the far one within its 10 degrees): the last found wins.
    qv::Ref<qv::Array<qv::Ref<Game::PuzzleItemCrossbowTarget>>> all =
        TarvoEngine::Object::FindObjectsOfType<Game::PuzzleItemCrossbowTarget>();
    TarvoEngine::GameObject* last = nullptr;
    // The expected winner is read from a search of the same kind, not assumed from the order of
    // creation. Aside is left out because it is off the line.
    for (int32_t i = 0; i < all->get_Length(); ++i)
        if ((*all)[i].get() != aside.get())
            last = (*all)[i]->get_gameObject().get();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], last);
    EXPECT_EQ(bow->TargetInLine(Vector3{0, 1, 0}).get(), nullptr) << "none in line: null";
    // This direction is a tenth of the vector from the origin to Aside, so Aside is dead ahead of
    // it while Near and Far are more than 80 degrees away.
    EXPECT_EQ(bow->TargetInLine(Vector3{1, -0.1f, 0}).get(), aside->get_gameObject().get());

    // Bouncing at the start stop while the bolt counts as fired: no second shot.
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        EXPECT_GE(bow->GetPosition(), 0.0f);
        EXPECT_LT(bow->GetPosition(), 0.5f);
    }
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(PooledWith(fireClip), 1);
}

TEST_F(CrossbowTest, AWeakSpringArrivingAfterTheWindowFiresNothing)
{
    Crossbow(0.5f); // a quarter swing of about 0.29 s, arriving well above the firing speed
    Target("Near", Vector3{0, -10, 0});
    PullAndLetGo(0.99f);
    Frames(10);
    bow->ReleaseLatch();
    float elapsed = 0.0f, fastest = 0.0f;
    while (bow->GetPosition() > 0.0f && elapsed < 5.0f)
    {
        // The speed is sampled before the frame runs, so the final sample is taken before the stop
        // at the start can change it.
        fastest = std::max(fastest, bow->get_Velocity().get_magnitude());
        Frame();
        elapsed += 1.0f / 60.0f;
    }
    // The lower bound shows that the window had passed on arrival, the upper one that the spring
    // really drove the slider home.
    EXPECT_GT(elapsed, 0.2f);
    EXPECT_LT(elapsed, 0.5f);
    EXPECT_GT(fastest, bow->fireSpeed) << "only the window keeps it from firing";
    Frames(10);
    EXPECT_FALSE(bolt->flying);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(PooledWith(fireClip), 0);
}

// Real collider bounds need the physics world.
class CrossbowHitTest : public RotateFixture
{
};

TEST_F(CrossbowHitTest, ABoltHitSoundsShowsTheStuckBoltOnTheSurfaceKnocksAndSolves)
{
    qv::Ref<TarvoEngine::GameObject> board = Make("Board");
    board->get_transform()->set_position(Vector3{0, 0, 5});
    qv::Ref<Game::PuzzleItemCrossbowTarget> target = Add<Game::PuzzleItemCrossbowTarget>(board);
    qv::Ref<TarvoEngine::BoxCollider> box = Add<TarvoEngine::BoxCollider>(target->get_gameObject());
    // With a depth of 1 around z 5 the box has its near face at z 4.5, the value the tip check
    // relies on.
    box->set_size(Vector3{2, 2, 1});
    target->hitSound = Clip("thunk.wav", 0.1f);
    qv::Ref<TarvoEngine::GameObject> copy = Make("Stuck Bolt");
    qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(copy);
    shown->SetVisible(false);
    qv::Ref<TarvoEngine::GameObject> tipObject = Make("Tip");
    tipObject->get_transform()->SetParent(copy->get_transform(), false);
    tipObject->get_transform()->set_localPosition(Vector3{0, 0, 0.2f});
    Add<Game::BoltTip>(tipObject);
    target->stuckBolt = copy;
    qv::Ref<Game::SwingingTarget> swing = Add<Game::SwingingTarget>(Make("Hung"));
    qv::Ref<TarvoEngine::Transform> anchor = Make("Anchor")->get_transform();
    anchor->set_position(Vector3{0, 10, 5});
    swing->anchor = anchor;
    swing->Start();
    target->knockedObject = swing;
    target->SetState(2);

    qv::Ref<TarvoEngine::Transform> flying = Make("Flying Bolt")->get_transform();
    flying->set_position(Vector3{0.3f, 0.1f, 4.0f});
    // A quarter turn about x sends the bolt's forward axis to world -y and its up axis to world
    // +z, so a knock along forward instead of up would fail the velocity checks.
    flying->set_rotation(Quaternion::AngleAxis(90.0f, Vector3{1, 0, 0}));
    target->OnBoltHit(flying);
    EXPECT_EQ(PooledWith(target->hitSound), 1);
    EXPECT_TRUE(shown->get_IsVisible());
    EXPECT_EQ(copy->get_transform()->get_position(), flying->get_position());
    EXPECT_LT(Quaternion::Angle(copy->get_transform()->get_rotation(), flying->get_rotation()), 1e-3f);
    // At 0.2 along the turned forward axis the tip would sit at z 4.0, level with the bolt. 4.5
    // means it was set onto the surface on its own while the copy kept the bolt's position.
    const Vector3 tip = tipObject->get_transform()->get_position();
    EXPECT_NEAR(tip.z, 4.5f, 1e-4f) << "the tip on the near face of the bounds";
    EXPECT_TRUE(swing->get_IsActive());
    const Vector3 up = flying->get_up() * swing->impulseScale;
    EXPECT_NEAR(swing->velocity.y, up.y, 1e-3f);
    EXPECT_NEAR(swing->velocity.z, up.z, 1e-3f) << "knocked along the bolt's up axis";
    EXPECT_TRUE(target->get_IsSolved());
}

TEST_F(CrossbowTest, TheLatchAndTheLinkedItemsActivityComeBackOnLoad)
{
    const struct
    {
        bool latched;
        // An active item, state 2, comes back as 2, while states 1 and 0 both come back as 0: what
        // survives a save is whether the item was active.
        int32_t linkedState, restored;
    } rows[] = {{true, 2, 2}, {false, 1, 0}, {true, 0, 0}};
    for (const auto& row : rows)
    {
        Crossbow(0.0f);
        if (row.latched)
            PullAndLetGo(0.99f);
        linked->SetState(row.linkedState);
        qv::Ref<Game::SavedState> saved = bow->CreateState();
        bow->SaveState(saved);
        EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemCrossbowState");
        // The latch is opened and the linked item set to 1 between save and load. 1 is not among
        // the expected results, so a load that left the item alone would fail.
        bow->ReleaseLatch();
        linked->SetState(1);
        bow->LoadState(saved, 1);
        EXPECT_EQ(bow->get_IsLatched(), row.latched);
        EXPECT_EQ(linked->get_State(), row.restored);
    }
}

TEST_F(CrossbowTest, ACrossbowWithoutItsPartsIsReportedOnceEachAndNeverFires)
{
    LogLines().clear();
    Crossbow(0.5f, false);
    for (const char* part : {"no bolt", "no blendTarget", "no follower", "no linkedItem"})
        EXPECT_EQ(WarningsOnCrossbow(part), 1) << part;
    EXPECT_EQ(WarningsOnCrossbow("Crossbow"), 4);
    // The whole round of pull, release, save and load runs without the parts, and the repeated
    // count of four at its end shows that it adds no warning.
    PullAndLetGo(0.99f);
    Frames(10);
    bow->ReleaseLatch();
    Frames(60);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(PooledWith(fireClip), 0);
    EXPECT_EQ(bow->GetPosition(), 0.0f);
    qv::Ref<Game::SavedState> saved = bow->CreateState();
    bow->SaveState(saved);
    bow->LoadState(saved, 1);
    EXPECT_EQ(WarningsOnCrossbow("Crossbow"), 4);

    LogLines().clear();
    qv::Ref<TarvoEngine::GameObject> go = Make("Lone Trigger");
    Add<Game::TouchReceiver>(go);
    qv::Ref<Game::PuzzleItemCrossbowTrigger> trigger = Add<Game::PuzzleItemCrossbowTrigger>(go);
    trigger->slideAxis = Vector3{1, 0, 0};
    trigger->slideLength = 1.0f;
    // A solved position of 0 puts the trigger on its solve point from the start, so a single frame
    // without movement already covers solving with no crossbow set.
    trigger->solvedPosition = 0.0f;
    trigger->disableWhenSolved = false;
    trigger->Start();
    EXPECT_EQ(WarningsOnCrossbow("Lone Trigger"), 1);
    trigger->Update();
    EXPECT_FALSE(trigger->get_IsSolved());
}
} // namespace CrossbowTests
} // namespace GameTest
