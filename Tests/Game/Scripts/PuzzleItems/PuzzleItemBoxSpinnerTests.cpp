// The box spinner and its sliders on the user's path (frames and fixed steps of a set time, touches
// through the receivers): the automatic push, obstacle probes with and without a parent, the drag
// and a frame of time 0, solving on the markers (once, also with the lock off), solved sliders
// turning with the box, the box's solve and swap event, mismatched targets, and the saved record
// with hostile values.
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest
{
namespace BoxSpinnerTests
{
using TarvoEngine::Vector3;

// Sliders and a box are driven frame by frame and judged through their getters. Slider builds a
// slider with its two markers, Frames feeds it Update calls, Meet brings the markers together so
// that the next update solves it, and Box puts sliders under one box whose swap events are counted
// in swaps. Slider frames and box steps are run separately, so a test decides which of the two
// moves on. Both depend on order: a slider gets its axis and length before Start and is in state 2
// before it is driven. The frame time is the shared s_DeltaTime, which keeps the last value
// written.
class BoxSpinnerTest : public RotateFixture
{
  protected:
    // A slider at `at` along +x, `length` long, with its marker B `gap` beyond its end (so 0 meets
    // markers at the end), started and active.
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> Slider(const char* name, Vector3 at, float length, float gap = 1.0f,
                                                     bool start = true)
    {
        qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Item<Game::PuzzleItemBoxSpinnerSlider>(name, at);
        // The axis is 3 long, so its length must not leak into speeds or distances: in the drag
        // test 0.5 units in 0.1 s have to read as velocity 5, not 15.
        s->axis = Vector3{3, 0, 0};
        s->length = length;
        // Marker A is the slider's own transform and travels with it, while marker B stays put.
        // For a slider at 0 with length 2, gap 0 puts B at x = 2, where the two meet at fraction
        // 1; the default gap of 1 puts it at x = 3, out of reach.
        s->markerA = s->get_transform();
        s->markerB = Make((std::string(name) + ".Mark").c_str())->get_transform();
        s->markerB->set_position(at + Vector3{length + gap, 0, 0});
        // With start false the caller can still set sound, lock and callback, and then has to call
        // Start and SetState(2) itself.
        if (start)
        {
            s->Start();
            s->SetState(2);
        }
        return s;
    }
    // Update is called directly here, so the enabled check stands in for the engine's own skipping
    // of disabled components. It is made before each call, so a slider that disables itself on
    // solving gets no further update. dt stays in s_DeltaTime afterwards.
    static void Frames(const qv::Ref<Game::PuzzleItemBoxSpinnerSlider>& s, int n, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            if (s->get_enabled())
                s->Update();
    }
    static float Along(const qv::Ref<Game::PuzzleItemBoxSpinnerSlider>& s) { return s->GetPositionFraction(); }
    // Marker B moved onto marker A, so the next frame solves.
    static void Meet(const qv::Ref<Game::PuzzleItemBoxSpinnerSlider>& s)
    {
        // Only A's present place is copied, so B is left behind if the slider moves on. The slider
        // need not be near its end: solving puts it there.
        s->markerB->set_position(s->markerA->get_position());
    }
    // A box at the origin with the sliders, targets one per slider unless `targets` says otherwise.
    qv::Ref<Game::PuzzleItemBoxSpinner> Box(std::initializer_list<qv::Ref<Game::PuzzleItemBoxSpinnerSlider>> list,
                                            int32_t targets = -1)
    {
        qv::Ref<Game::PuzzleItemBoxSpinner> box = Item<Game::PuzzleItemBoxSpinner>("Box", Vector3{0, 0, 5});
        box->segmentCount = 4;
        box->sliders = Game::BoxSpinnerSliderArray::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& s : list)
            (*box->sliders)[i++] = s;
        // The array is only given its length, as the tests need just the count to match or not:
        // Box({a}, 2) has one slider and two targets.
        box->sliderTargets = Game::BoxSliderTransformArray::New(targets < 0 ? int32_t(list.size()) : targets);
        // Added before Begin, so that a swap raised while the box starts would be counted too. The
        // counter is shared by the boxes a test makes.
        box->add_BoxesSwapped(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++swaps; }));
        return Begin(box);
    }
    int swaps = 0;
};

TEST_F(BoxSpinnerTest, ALetGoSliderRunsToRestOrAfterAPushToItsEndButIsNotPushedFromExactlyRest)
{
    // From fraction 0.5 on a length of 2 the slider has 1 unit to go either way: back to rest when
    // nobody pushes it, on to its end when pushed with 1. From fraction 0 the same push has no
    // effect, so the expected end is 0.
    const struct
    {
        const char* name;
        float startFraction, push;
        bool pushed;
        float after;
    } cases[] = {
        {"exactly at rest with a push", 0.0f, 1.0f, true, 0.0f},
        {"halfway, not pushed", 0.5f, 0.0f, false, 0.0f},
        {"halfway, pushed on", 0.5f, 1.0f, true, 1.0f},
        {"a push direction above 1 counts as 1", 0.5f, 7.0f, true, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Built without the Slider helper and so without markers, which keeps a solve from
        // interfering with the movement under test.
        qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Item<Game::PuzzleItemBoxSpinnerSlider>("Slider");
        s->axis = Vector3{1, 0, 0};
        s->length = 2.0f;
        s->startFraction = c.startFraction;
        s->Start();
        s->SetState(2);
        if (c.pushed)
            s->Push(c.push);
        // A single frame first, because a push wrongly taken from rest shows in the velocity at
        // once. The 60 frames after it add 6 s for the run to a stop.
        Frames(s, 1);
        if (c.startFraction == 0.0f)
        {
            EXPECT_EQ(s->get_Velocity().get_sqrMagnitude(), 0.0f) << c.name << ": no push from d = 0";
        }
        Frames(s, 60);
        EXPECT_NEAR(Along(s), c.after, 1e-5f) << c.name;
        EXPECT_EQ(s->get_Velocity().get_sqrMagnitude(), 0.0f) << c.name << ": at rest on a stop";
        EXPECT_LE(s->get_PushDirection(), 1.0f) << c.name;
    }
}

TEST_F(BoxSpinnerTest, AnObstacleAheadOfAProbeStopsTheSliderThereWithOrWithoutAParent)
{
    for (bool parented : {false, true})
    {
        // The obstacle's near face 0.3 ahead of the probe, along the slider's world direction.
        const Vector3 worldAxis = parented ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
        qv::Ref<TarvoEngine::GameObject> holder = Make("Holder");
        holder->get_transform()->set_position(Vector3{0, 0, 3});
        // The quarter turn about z carries the slider's local +x onto world +y, hence the other
        // worldAxis. An axis wrongly taken as a world direction would look along +x and miss the
        // wall.
        if (parented)
            holder->get_transform()->Rotate(Vector3{0, 0, 1}, 90.0f, TarvoEngine::Space::World);
        qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Item<Game::PuzzleItemBoxSpinnerSlider>("Slider");
        s->get_transform()->SetParent(holder->get_transform(), false);
        s->get_transform()->set_localPosition(Vector3{0, 0, 0});
        qv::Ref<TarvoEngine::GameObject> probe = Make("Probe");
        // The probe is not a child of the slider, so it stays at the starting point while the
        // slider moves.
        probe->get_transform()->set_position(s->get_transform()->get_position());
        qv::Ref<TarvoEngine::GameObject> wall = Make("Wall");
        // The box reaches half a unit from its centre, so a centre 0.8 away has its near face at
        // 0.8 - 0.5 = 0.3.
        wall->get_transform()->set_position(probe->get_transform()->get_position() + worldAxis * 0.8f);
        qv::Ref<TarvoEngine::BoxCollider> collider = wall->AddComponent<TarvoEngine::BoxCollider>();
        s->axis = Vector3{1, 0, 0};
        s->length = 2.0f;
        s->maxSpeed = 2.0f;
        s->probes = Game::BoxSliderTransformArray::New(1);
        (*s->probes)[0] = probe->get_transform();
        s->obstacles = Game::BoxSliderColliderArray::New(1);
        (*s->obstacles)[0] = collider;
        s->Start();
        s->SetState(2);
        s->Push(1.0f);
        // A push does nothing for a slider exactly at rest, so it is first moved off 0 by hand.
        s->get_transform()->set_localPosition(Vector3{0.01f, 0, 0});
        // Pushed on against it, it is put back each frame it passes the hit.
        for (int i = 0; i < 40; ++i)
        {
            // Along is a fraction, so it is multiplied by the length 2 to get a distance: the stop
            // at 0.3 is fraction 0.15. Checking after each frame catches a single frame of
            // overshoot that the check after the loop would miss.
            Frames(s, 1);
            ASSERT_LE(Along(s) * 2.0f, 0.3f + 1e-3f) << (parented ? "under a turned parent" : "without a parent");
        }
        // The limit in the loop also holds for a slider that never moved; this one requires that
        // it got to the wall.
        EXPECT_NEAR(Along(s) * 2.0f, 0.3f, 1e-3f) << (parented ? "under a turned parent" : "without a parent");
    }
}

TEST_F(BoxSpinnerTest, ADragFollowsTheFingerAlongTheAxisAndAFrameOfTimeZeroKeepsTheVelocity)
{
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Slider("Slider", Vector3{0, 0, 0}, 2.0f);
    qv::Ref<Game::TouchReceiver> receiver = s->get_gameObject()->GetComponent<Game::TouchReceiver>();
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0, 0, 0});
    touch->previousPixelPosition = touch->pixelPosition;
    receiver->AddTouch(touch);
    s_DeltaTime = 0.1f;
    // Across the axis counts nothing; along it, the travel over the frame time.
    MoveTo(touch, Vector3{0.5f, 0.4f, 0});
    receiver->UpdateTouch(touch);
    // 0.5 units along the axis in 0.1 s make 5; the 0.4 across it is dropped.
    EXPECT_NEAR(s->get_Velocity().x, 5.0f, 0.05f);
    EXPECT_NEAR(s->get_Velocity().y, 0.0f, 1e-4f);
    // Travel divided by this frame time would be 1 / 0, so the last good velocity has to survive
    // the update.
    s_DeltaTime = 0.0f;
    MoveTo(touch, Vector3{1.5f, 0.4f, 0});
    receiver->UpdateTouch(touch);
    EXPECT_NEAR(s->get_Velocity().x, 5.0f, 0.05f) << "a frame of time 0 keeps the velocity";
    // 5 units a second for 0.1 s is 0.5 units, or 0.25 of the length 2. The finger is already at x
    // = 1.5, so a slider that jumped to it would be at 0.75.
    Frames(s, 1, 0.1f);
    EXPECT_NEAR(Along(s), 0.25f, 0.01f) << "held, the slider moves by its velocity only";

    // A pushed slider refuses new touches.
    receiver->RemoveTouch(touch);
    // The old touch is gone and the new one lands right on the slider, so only the push can
    // explain a touch count of 0.
    s->Push(0.0f);
    receiver->AddTouch(TouchAt(s->get_transform()->get_position()));
    EXPECT_EQ(receiver->get_TouchCount(), 0);
}

TEST_F(BoxSpinnerTest, MeetingMarkersSolveOnceAndLockOrWithTheLockOffRepeatNothingUntilTheyPart)
{
    for (bool lock : {true, false})
    {
        qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Slider("Slider", Vector3{0, 0, 0}, 2.0f, 0.0f, false);
        qv::Ref<TarvoEngine::AudioClip> chime = Clip("chime.wav", 1.0f);
        s->solveSound = chime;
        s->lockWhenDone = lock;
        int called = 0;
        s->SolvedCallback = qv::MakeDelegateFromLambda<Game::PuzzleItemBoxSpinnerSlider::Callback>([&] { ++called; });
        s->Start();
        s->SetState(2);
        s->Push(1.0f);
        s->get_transform()->set_localPosition(Vector3{0.5f, 0, 0});
        // The frames left over after the solve matter as much as the way there: with the lock off,
        // Update keeps running on markers that still meet and must not call back or play again.
        Frames(s, 40);
        EXPECT_TRUE(s->get_IsSolved()) << lock;
        EXPECT_NEAR(Along(s), 1.0f, 1e-6f) << lock << ": placed on its end";
        EXPECT_FALSE(s->get_IsPushed()) << lock;
        EXPECT_EQ(called, 1) << lock;
        EXPECT_EQ(PooledWith(chime), 1) << lock;
        // Locking shows twice, as a disabled component and as state 1; without the lock the slider
        // stays enabled in state 2.
        EXPECT_EQ(s->get_enabled(), !lock) << lock;
        EXPECT_EQ(s->get_State(), lock ? 1 : 2) << lock;
        if (lock)
            continue;
        // Apart, it unsolves; together again, the sequence runs a second time.
        s->markerB->set_position(Vector3{9, 0, 0});
        // This frame between parting and meeting is needed, since the slider notices the change
        // only in Update. Without it the markers would seem never to have parted and nothing would
        // run again.
        Frames(s, 1);
        EXPECT_FALSE(s->get_IsSolved());
        Meet(s);
        Frames(s, 3);
        EXPECT_EQ(called, 2);
        EXPECT_EQ(PooledWith(chime), 2);
    }
}

TEST_F(BoxSpinnerTest, SolvedSlidersTurnWithTheBoxUnsolvedOnesKeepTheirRotation)
{
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> a = Slider("A", Vector3{3, 2, 0}, 1.0f);
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> b = Slider("B", Vector3{3, -2, 0}, 1.0f);
    qv::Ref<Game::PuzzleItemBoxSpinner> box = Box({a, b});
    Meet(a);
    Frames(a, 1);
    ASSERT_TRUE(a->get_IsSolved());
    ASSERT_FALSE(box->get_IsSolved());
    Grab(box, Vector3{0.3f, 0, 5});
    box->set_Velocity(300.0f);
    Step(box);
    const float turned = TurnAboutZ(box);
    // 300 degrees a second turn the box by 6 degrees in one step, that is 0.02 s.
    ASSERT_NEAR(turned, 6.0f, 1e-3f);
    const Vector3 aRight = a->get_transform()->get_rotation() * Vector3{1, 0, 0};
    const Vector3 bRight = b->get_transform()->get_rotation() * Vector3{1, 0, 0};
    EXPECT_NEAR(std::atan2(aRight.y, aRight.x) * 57.29578f, turned, 1e-2f) << "solved: turns with the box";
    EXPECT_NEAR(std::atan2(bRight.y, bRight.x) * 57.29578f, 0.0f, 1e-4f) << "unsolved: left alone";
    // Solving put it on its end, 3 + 1 = 4. Turning about its own position leaves that alone,
    // whereas circling the box's axis would change it.
    EXPECT_NEAR(a->get_transform()->get_position().x, 4.0f, 1e-4f) << "in place";
}

TEST_F(BoxSpinnerTest, TheLastSliderSolvesTheBoxWhichStopsAndRaisesItsSwapEventEachTimeItBecomesSolved)
{
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> a = Slider("A", Vector3{3, 2, 0}, 1.0f);
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> b = Slider("B", Vector3{3, -2, 0}, 1.0f);
    qv::Ref<Game::PuzzleItemBoxSpinner> box = Box({a, b});
    Step(box, 10);
    EXPECT_FALSE(box->get_IsSolved()) << "its own segment never solves it";
    Meet(a);
    Frames(a, 1);
    EXPECT_FALSE(box->get_IsSolved());
    EXPECT_EQ(swaps, 0);
    Meet(b);
    // No box step runs between the two meetings, so the solve has to come from the slider's own
    // update.
    Frames(b, 3);
    EXPECT_TRUE(box->get_IsSolved());
    EXPECT_EQ(swaps, 1);

    // Solved, its step does nothing: it stays where it is.
    box->set_Velocity(500.0f);
    // Enabled by hand, so that a disabled component cannot be the reason it stands still.
    // Unbraked, 500 degrees a second over 5 steps of 0.02 s would be 50 degrees.
    box->set_enabled(true);
    Step(box, 5);
    EXPECT_NEAR(TurnAboutZ(box), 0.0f, 1e-4f);

    // Unsolved again (as a graph does) and solved again through a slider: one more swap.
    box->MarkUnsolved();
    b->ResetSlider(0.5f);
    b->markerB->set_position(Vector3{9, 0, 0});
    // One frame with the markers apart, so that b counts as newly solved afterwards. Slider a is
    // left solved, which makes b alone enough to solve the box again.
    Frames(b, 1);
    Meet(b);
    Frames(b, 1);
    EXPECT_TRUE(box->get_IsSolved());
    EXPECT_EQ(swaps, 2);
}

TEST_F(BoxSpinnerTest, MismatchedTargetsOrNoSlidersAreReportedAndTheBoxNeverSolvesThroughThem)
{
    FailedAsserts asserts;
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> a = Slider("A", Vector3{3, 2, 0}, 1.0f);
    qv::Ref<Game::PuzzleItemBoxSpinner> box = Box({a}, 2);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("sliderTargets"), std::string::npos) << asserts[0];
    // The slider itself still solves; only the way from it to the box is cut off by the mismatch.
    Meet(a);
    Frames(a, 1);
    EXPECT_TRUE(a->get_IsSolved());
    EXPECT_FALSE(box->get_IsSolved());
    EXPECT_EQ(swaps, 0);

    // No sliders and no targets agree in number, so the second report is about the missing
    // sliders, not about a mismatch.
    qv::Ref<Game::PuzzleItemBoxSpinner> empty = Box({});
    EXPECT_EQ(asserts.size(), 2u);
    const std::vector<std::string> warnings = Warnings();
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(empty->AreAllSlidersSolved()) << "no slider holds it back";
}

TEST_F(BoxSpinnerTest, ASliderWithoutMarkersIsWarnedAboutOnceAndNeverSolves)
{
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Slider("Slider", Vector3{0, 0, 0}, 0.0f);
    // Taken away after Start, so the lack is found while updating; five frames must still give one
    // warning. The length 0 also makes the fraction 0 / 0 unless it is handled apart.
    s->markerB = nullptr;
    Frames(s, 5);
    EXPECT_FALSE(s->get_IsSolved());
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(s->GetPositionFraction(), 0.0f) << "length 0";
}

TEST_F(BoxSpinnerTest, ARestoredSliderKeepsItsValuesWithVelocityZeroAndHostileOnesAreClampedOrKept)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    qv::Ref<Game::PuzzleItemBoxSpinnerSlider> saved = Slider("Slider", Vector3{0, 0, 0}, 2.0f);
    saved->ResetSlider(0.25f);
    saved->Push(1.0f);
    saved->get_transform()->set_localPosition(Vector3{0.7f, 0, 0});
    saved->get_transform()->Rotate(Vector3{0, 0, 1}, 30.0f, TarvoEngine::Space::Self);

    // A value out of range is clamped (7 to 1, -3 to 0), while NaN leaves the slider's own value
    // in place: x stays 0.1 and the rotation stays 0. The other fields of the same record are
    // still loaded.
    const struct
    {
        const char* name;
        float storedFraction, pushDirection, x, qw;
        float expectFraction, expectPush, expectX;
        bool warned;
    } cases[] = {
        {"as saved", 0.25f, 1.0f, 0.7f, 0.0f, 0.25f, 1.0f, 0.7f, false},
        {"stored fraction 7", 7.0f, 1.0f, 0.7f, 0.0f, 1.0f, 1.0f, 0.7f, true},
        {"push -3", 0.25f, -3.0f, 0.7f, 0.0f, 0.25f, 0.0f, 0.7f, true},
        {"position NaN", 0.25f, 1.0f, kNaN, 0.0f, 0.25f, 1.0f, 0.1f, true},
        {"rotation NaN", 0.25f, 1.0f, 0.7f, kNaN, 0.25f, 1.0f, 0.7f, true},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, since the warnings are counted from zero at its end.
        LogLines().clear();
        qv::Ref<Game::PuzzleItemBoxSpinnerSlider> s = Slider("Restored", Vector3{0, 0, 0}, 2.0f);
        s->get_transform()->set_localPosition(Vector3{0.1f, 0, 0});
        s->Push(1.0f);
        // This frame gives the slider a velocity, without which the check for zero after LoadState
        // would prove nothing.
        Frames(s, 1);
        ASSERT_GT(s->get_Velocity().x, 0.0f) << c.name;
        // The frame has moved it, so it is put back to 0.1, the value the NaN case expects to be
        // kept.
        s->get_transform()->set_localPosition(Vector3{0.1f, 0, 0});
        qv::Ref<Game::PuzzleItemBoxSpinnerSliderState> r =
            qv::As<Game::PuzzleItemBoxSpinnerSliderState>(s->CreateState());
        saved->SaveState(r);
        r->storedFraction = c.storedFraction;
        r->pushDirection = c.pushDirection;
        r->localPosition.x = c.x;
        // 0 in the table means that the saved rotation is left as it is. NaN compares unequal to
        // 0, so it does get written.
        if (c.qw != 0.0f)
            r->localRotation.w = c.qw;
        s->LoadState(r, 1);
        EXPECT_FLOAT_EQ(s->storedFraction, c.expectFraction) << c.name;
        EXPECT_FLOAT_EQ(s->get_PushDirection(), c.expectPush) << c.name;
        // Being pushed is kept apart from the direction: it holds even where -3 was clamped to 0.
        EXPECT_TRUE(s->get_IsPushed()) << c.name << ": as saved";
        EXPECT_NEAR(s->get_transform()->get_localPosition().x, c.expectX, 1e-5f) << c.name;
        const Vector3 right = s->get_transform()->get_rotation() * Vector3{1, 0, 0};
        EXPECT_NEAR(std::atan2(right.y, right.x) * 57.29578f, c.qw != 0.0f ? 0.0f : 30.0f, 1e-3f) << c.name;
        EXPECT_EQ(s->get_Velocity().get_sqrMagnitude(), 0.0f) << c.name;
        EXPECT_EQ(Warnings().size(), c.warned ? 1u : 0u) << c.name;
    }
}
} // namespace BoxSpinnerTests
} // namespace GameTest
