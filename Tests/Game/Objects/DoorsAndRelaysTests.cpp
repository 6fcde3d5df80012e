// The animated door (half open at 1 s of 2, closing from the full angle, silent closes and loads,
// zero move times, a saved state outside the four), the message relay (a timed end on the next
// frame, a value relay ended only when told, an unknown phase), the saved flag pair's marked fields
// and the end-snapping mover let go between its ends.
#include "Game/Objects/DoorsAndRelays.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Objects/RelayProbe.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <cmath>

namespace GameTest::DoorsAndRelaysSuite
{
using Game::DoorState;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Frames are run by hand with a fixed delta of 0.5 s, so a 2 s door move takes four updates. Tests
// that need another frame length set s_DeltaTime themselves.
class DoorsAndRelaysTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        Calls().clear();
        s_DeltaTime = 0.5f;
    }
    qv::Ref<Game::AnimatedDoor> Door(const char* name)
    {
        qv::Ref<Game::AnimatedDoor> door = Make(name)->AddComponent<Game::AnimatedDoor>();
        door->Axis = Vector3{0.0f, 1.0f, 0.0f};
        door->OpenAngle = 90.0f;
        door->OpenTime = 2.0f;
        door->CloseTime = 2.0f;
        door->OpenSound = Clip("open.wav", 0.1f);
        door->CloseSound = Clip("close.wav", 0.1f);
        // Called by hand once the axis, times and sounds are filled in, so Awake sees the finished
        // setup.
        door->Awake();
        return door;
    }
    // The angle between two rotations has no sign, so this tells how far the door has turned but
    // not which way.
    static float Angle(const qv::Ref<Game::AnimatedDoor>& door)
    {
        return Quaternion::Angle(Quaternion::get_identity(), door->get_transform()->get_localRotation());
    }
    // Skips a disabled door, as the engine would. A door switches itself off when a move ends, so
    // a generous count such as 10 runs it to its end and no further.
    static void Run(const qv::Ref<Game::AnimatedDoor>& door, int frames)
    {
        for (int i = 0; i < frames; ++i)
            if (door->get_enabled())
                door->Update();
    }
    size_t Warnings() const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
};

TEST_F(DoorsAndRelaysTest, ADoorHalfwayOpenClosesFromItsFullAngleAndACloseOnAClosedDoorIsSilent)
{
    qv::Ref<Game::AnimatedDoor> door = Door("Cabinet Door");
    EXPECT_FALSE(door->get_enabled());
    // Closing a closed door must leave both state and sound untouched.
    door->Close();
    EXPECT_EQ(PooledWith(door->CloseSound), 0) << "closed already: nothing";
    EXPECT_EQ(door->get_State(), DoorState::Closed);
    door->Open();
    EXPECT_EQ(PooledWith(door->OpenSound), 1);
    Run(door, 2);
    EXPECT_NEAR(Angle(door), 45.0f, 1e-3f) << "1 s of 2";
    door->Close();
    EXPECT_EQ(PooledWith(door->CloseSound), 1);
    // One frame is 0.5 s of 2, a quarter of the way: 90 * 0.75 = 67.5. Starting from the 45
    // degrees actually reached would give 33.75 instead.
    Run(door, 1);
    EXPECT_NEAR(Angle(door), 67.5f, 1e-3f) << "closing starts at the full 90";
    // A close during a close neither restarts the move nor plays the sound a second time.
    door->Close();
    EXPECT_EQ(PooledWith(door->CloseSound), 1) << "closing again does nothing";
    Run(door, 10);
    EXPECT_EQ(door->get_State(), DoorState::Closed);
    EXPECT_NEAR(Angle(door), 0.0f, 1e-3f);
    EXPECT_FALSE(door->get_enabled());
    door->Open();
    Run(door, 10);
    EXPECT_EQ(door->get_State(), DoorState::Open);
    EXPECT_NEAR(Angle(door), 90.0f, 1e-3f);
}

TEST_F(DoorsAndRelaysTest, AZeroMoveTimeCompletesInTheNextUpdateWithoutANaN)
{
    qv::Ref<Game::AnimatedDoor> door = Door("Flap");
    door->OpenTime = 0.0f;
    door->CloseTime = -1.0f;
    // With a zero delta and a zero move time, elapsed divided by duration would be 0 / 0, a NaN
    // that would end up in the rotation. Zero and negative times must count as a finished move
    // instead.
    s_DeltaTime = 0.0f;
    door->Open();
    door->Update();
    EXPECT_EQ(door->get_State(), DoorState::Open);
    EXPECT_NEAR(Angle(door), 90.0f, 1e-3f);
    door->Close();
    door->Update();
    EXPECT_EQ(door->get_State(), DoorState::Closed);
    const Quaternion q = door->get_transform()->get_localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.w));
    EXPECT_NEAR(Angle(door), 0.0f, 1e-3f);
}

TEST_F(DoorsAndRelaysTest, ALoadedOpenDoorStandsOpenSilentlyAndAnUnknownStateLoadsClosed)
{
    qv::Ref<Game::AnimatedDoor> door = Door("Hatch");
    door->Open();
    Run(door, 10);
    // CreateState only makes the record; SaveState writes the door's state into it, 1 for open.
    qv::Ref<Game::SavedState> saved = door->CreateState();
    door->SaveState(saved);
    EXPECT_EQ(qv::As<Game::AnimatedDoor::SavedDoor>(saved)->State, 1);

    qv::Ref<Game::AnimatedDoor> fresh = Door("Hatch");
    fresh->LoadState(saved, 0);
    // No update runs between the load and these checks, so both state and rotation must be set by
    // LoadState itself, without the open sound.
    EXPECT_EQ(fresh->get_State(), DoorState::Open);
    EXPECT_NEAR(Angle(fresh), 90.0f, 1e-3f) << "at once";
    EXPECT_EQ(PooledWith(fresh->OpenSound), 0);
    EXPECT_FALSE(fresh->get_enabled()) << "loading leaves the enabled flag";

    // Four states exist, so 4 is the first value past them and -1 the one below; 9 lies well
    // outside. Each loads as closed, with one warning that names the object.
    for (int32_t bad : {9, -1, 4})
    {
        qv::As<Game::AnimatedDoor::SavedDoor>(saved)->State = bad;
        qv::Ref<Game::AnimatedDoor> broken = Door("Broken Hatch");
        LogLines().clear();
        broken->LoadState(saved, 0);
        EXPECT_EQ(Warnings(), 1u) << bad;
        EXPECT_NE(LogLines()[0].find("Broken Hatch"), std::string::npos);
        EXPECT_EQ(broken->get_State(), DoorState::Closed) << bad;
        // The door is disabled at this point, so it is enabled by hand. One update must find
        // nothing to move, keep the angle at 0 and switch the door off again.
        broken->set_enabled(true);
        broken->Update();
        EXPECT_FALSE(broken->get_enabled());
        EXPECT_NEAR(Angle(broken), 0.0f, 1e-3f);
    }
}

TEST_F(DoorsAndRelaysTest, ATimedRelayOfZeroEndsOnTheNextFrameAndAValueRelayOnlyWhenTold)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Lever");
    // The probe sits on the same object as the relay and writes what it receives into Calls(),
    // which gives the order of the messages.
    go->AddComponent<RelayProbe>();
    qv::Ref<Game::MessageRelay> relay = go->AddComponent<Game::MessageRelay>();
    int ended = 0;
    relay->OnEnded = qv::MakeDelegateFromLambda<Game::MessageRelay::EndedHandler>([&ended] { ++ended; });
    relay->BeginTimed(0.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"begin"}));
    EXPECT_EQ(ended, 0);
    // Even a length of 0 does not end inside BeginTimed. The next update ends it although no time
    // has passed, and the update after that must not repeat the end.
    s_DeltaTime = 0.0f;
    relay->Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(ended, 1);
    relay->Update();
    EXPECT_EQ(ended, 1) << "once";

    Calls().clear();
    relay->BeginWithValue(3);
    // The begin message comes before the value, and the integer 3 arrives as a float, so the
    // expected text is built from 3.0f.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"begin", "value " + std::to_string(3.0f)}));
    s_DeltaTime = 5.0f;
    // Five updates of 5 s make 25 s, which would run out any timer; a value relay ignores them and
    // waits for End.
    for (int i = 0; i < 5; ++i)
        relay->Update();
    EXPECT_EQ(ended, 1) << "waits for End";
    relay->End();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(Calls().back(), "end");
    EXPECT_EQ(relay->get_Phase(), 0);

    // Without receivers or an owner callback nothing is required.
    qv::Ref<Game::MessageRelay> lone = Make("Lone Lever")->AddComponent<Game::MessageRelay>();
    EXPECT_NO_THROW(lone->BeginTimed(0.1f));
    s_DeltaTime = 0.5f;
    EXPECT_NO_THROW(lone->Update());
    EXPECT_EQ(lone->get_Phase(), 0);
}

TEST_F(DoorsAndRelaysTest, TheFlagPairSavesBothFlagsThroughItsMarkedFields)
{
    qv::Ref<Game::SavedFlagPair> flags = Make("Switches")->AddComponent<Game::SavedFlagPair>();
    EXPECT_TRUE(flags->FirstFlag);
    EXPECT_FALSE(flags->SecondFlag);
    flags->Register();
    // Both flags are turned away from their defaults before the capture and back again after it.
    // The final values can therefore only come from the saved record.
    flags->SetFirstFlag(false);
    flags->SetSecondFlag(true);
    qv::Ref<Game::SavedState> saved = flags->CaptureState();
    ASSERT_FALSE(saved->fieldValues.IsNull());
    EXPECT_EQ(saved->fieldValues->get_Count(), 2);
    flags->SetFirstFlag(true);
    flags->SetSecondFlag(false);
    flags->ApplyFields(saved);
    EXPECT_FALSE(flags->FirstFlag);
    EXPECT_TRUE(flags->SecondFlag);
}

TEST_F(DoorsAndRelaysTest, AMoverLetGoBetweenItsEndsGoesToTheSecondAtTheSnapSpeedAndArrives)
{
    qv::Ref<Game::PathPoint> first = Make("Rail Start")->AddComponent<Game::PathPoint>();
    qv::Ref<Game::PathPoint> second = Make("Rail End")->AddComponent<Game::PathPoint>();
    second->get_transform()->set_position(Vector3{2.0f, 0.0f, 0.0f});
    qv::Ref<TarvoEngine::GameObject> go = Make("Slide");
    go->get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
    go->AddComponent<Game::TouchReceiver>();
    qv::Ref<Game::EndSnappingMover> mover = go->AddComponent<Game::EndSnappingMover>();
    mover->InitialFrom = first;
    mover->InitialTo = second;
    // Start is called by hand after both ends are assigned.
    mover->Start();
    int reached = 0;
    mover->ReachedPoint = qv::MakeDelegateFromLambda<Game::PathSlider::ReachedPointHandler>(
        [&reached, &second](qv::Ref<Game::PathPoint> p)
        {
            EXPECT_EQ(p.get(), second.get());
            ++reached;
        });
    s_DeltaTime = 1.0f;
    // Nothing touches the slide and it stands between its ends, so snapping begins on the first
    // update: 1 + 0.25 * 1 s = 1.25.
    mover->Update();
    EXPECT_TRUE(mover->get_Snapping());
    EXPECT_NEAR(go->get_transform()->get_position().x, 1.25f, 1e-5f) << "0.25 a second, toward the second end";
    // Three of these updates cover the remaining 0.75. The others must neither overshoot 2 nor
    // report the arrival again.
    for (int i = 0; i < 6; ++i)
        mover->Update();
    EXPECT_NEAR(go->get_transform()->get_position().x, 2.0f, 1e-5f);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(mover->get_ArrivedAt().get(), second.get());
    EXPECT_FALSE(mover->get_Snapping()) << "standing on it: arrived, no move";
    EXPECT_FALSE(mover->HasGateEnd());
    mover->SnapDisabled = true;
    // Back at the place where snapping started before, so only SnapDisabled can explain that it
    // now stays.
    go->get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
    mover->Update();
    EXPECT_NEAR(go->get_transform()->get_position().x, 1.0f, 1e-5f) << "snapping off: stays";
    qv::Ref<Game::PathGatePoint> gate = Make("Gate")->AddComponent<Game::PathGatePoint>();
    // The check follows the current To: with plain points at both ends it was false, and putting a
    // gate point at one end is enough to make it true.
    mover->To = gate;
    EXPECT_TRUE(mover->HasGateEnd());
}
} // namespace GameTest::DoorsAndRelaysSuite
