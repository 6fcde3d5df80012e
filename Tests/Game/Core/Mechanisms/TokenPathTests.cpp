// The token path pieces in frames of a set time: the four turns of a token (with and without a
// completion handler, the backward turn's +S end), its press and release with the mechanism's hold,
// presses refused, the clip draw that never reaches the last clip, the glow, missing renderer and
// neighbours; the plate's press; the mover's walk, its loop sound and a target above it; the link
// set's checks.
#include "Game/Core/Mechanisms/TokenPath.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <cmath>

namespace GameTest::TokenPathSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class TurnTokenTest : public MaterialFixture
{
  protected:
    // A token at the origin with a renderer, one neighbour, a press handler that records the
    // presses and holds when `holdOnPress`; started unless asked not to.
    qv::Ref<Game::TurnToken> Token(bool start = true)
    {
        go = Make("Token A");
        neighbour = Make("Token B");
        // Without a renderer or neighbours Start reports an error, so the usual token gets both.
        RendererOn(go, 1);
        token = Add<Game::TurnToken>(go);
        token->neighbours = Game::GameObjectArray::New(1);
        token->neighbours->Data()[0] = neighbour;
        // Passing false leaves the token unstarted, for tests that set fields which must be in
        // place before Start; they call Begin themselves.
        if (start)
            Begin();
        return token;
    }
    void Begin()
    {
        token->Start();
        token->SetPressHandler(qv::MakeDelegateFromLambda<Game::TurnTokenPressHandler>(
            [this](qv::Ref<Game::TurnToken>, bool& hold)
            {
                ++presses;
                // The handler answers through this reference: true keeps the token pushed in after
                // the touch ends, false lets it pop back.
                hold = holdOnPress;
            }));
    }
    // The handler keeps a reference to the counter, so the counter must live until the turn has
    // ended.
    qv::Ref<Game::TurnToken::Handler> Counting(int& calls)
    {
        return qv::MakeDelegateFromLambda<Game::TurnToken::Handler>([&calls](qv::Ref<Game::TurnToken>) { ++calls; });
    }
    // At the token's default speed a frame of 0.01 s turns it by 10 degrees.
    void Frames(int n, float dt = 0.01f)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            token->Update();
    }
    // Degrees between the token's local rotation and `angle` about its turn axis.
    float OffBy(float angle)
    {
        return Quaternion::Angle(token->get_transform()->get_localRotation(),
                                 Quaternion::AngleAxis(angle, token->turnAxis));
    }
    // A whole tap, down and up. What remains pushed afterwards was held by the handler.
    void Press()
    {
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3::get_zero());
        token->OnTouchAdded(touch);
        token->OnTouchRemoved(touch);
    }

    qv::Ref<TarvoEngine::GameObject> go, neighbour;
    qv::Ref<Game::TurnToken> token;
    int presses = 0;
    bool holdOnPress = false;
};

TEST_F(TurnTokenTest, ABackwardTurnEndsAtPlusTheStepAndTurningHomeCountsDownAndPopsOut)
{
    Token();
    holdOnPress = true;
    Press();
    ASSERT_TRUE(token->get_IsPushed()) << "the mechanism holds it";
    int backward = 0, home = 0;
    token->TurnBackward(Counting(backward));
    Frames(17); // 170 degrees back
    EXPECT_NEAR(token->get_Angle(), -170.0f, 1e-3f);
    // One frame covers the last 10 degrees; the second is spare, in case rounding leaves the sum
    // just short of the limit. The handler must still be called only once.
    Frames(2);
    EXPECT_EQ(backward, 1);
    // Both signs show the same pose, but storing +180 means a turn home counts down whichever way
    // the token was turned.
    EXPECT_FLOAT_EQ(token->get_Angle(), 180.0f) << "+S, not -S";
    EXPECT_TRUE(token->get_IsTurned());
    EXPECT_LT(OffBy(180.0f), 0.01f);

    token->TurnHome(Counting(home));
    Frames(1);
    EXPECT_NEAR(token->get_Angle(), 170.0f, 1e-3f) << "counts down from +S";
    // The token stays pushed during the turn home and pops out at its end.
    EXPECT_TRUE(token->get_IsPushed());
    Frames(18);
    EXPECT_EQ(home, 1);
    // Compared exactly: the end sets the angle to 0 instead of leaving a rounded sum.
    EXPECT_EQ(token->get_Angle(), 0.0f);
    EXPECT_FALSE(token->get_IsTurned());
    EXPECT_FALSE(token->get_IsPushed()) << "popped out";
    EXPECT_EQ(token->get_transform()->get_localPosition().y, 0.0f);
    EXPECT_LT(OffBy(0.0f), 0.01f);
}

TEST_F(TurnTokenTest, EachTurnEndsAtItsLimitAndOnlyAGivenHandlerShowsTheEndRotation)
{
    const struct
    {
        const char* what;
        // Selects the angle of a full turn: 0 gives 180 degrees, 1 gives 120. The Step cases run
        // with 0 and still move by 120.
        int32_t turnStep;
        // A pointer to the method that starts the turn, so one loop can drive all the kinds.
        void (Game::TurnToken::*start)(qv::Ref<Game::TurnToken::Handler>);
        bool handler;
        float endAngle;   // the angle afterwards
        // At 7 degrees a frame, 17 frames show 119; the 18th would pass 120, so the angle is set
        // to 120. Without a handler the rotation is not written again and stays at 119.
        float shownAngle; // the rotation shown (the last frame's when no handler)
        bool turned;
    } cases[] = {
        {"forward 180", 0, &Game::TurnToken::TurnForward, true, 180.0f, 180.0f, true},
        {"forward 120, no handler", 1, &Game::TurnToken::TurnForward, false, 120.0f, 119.0f, true},
        {"backward 120", 1, &Game::TurnToken::TurnBackward, true, 120.0f, 120.0f, true},
        {"step", 0, &Game::TurnToken::Step, true, 0.0f, 120.0f, false},
        {"step, no handler", 0, &Game::TurnToken::Step, false, 120.0f, 119.0f, false},
    };
    for (const auto& c : cases)
    {
        Token(false);
        token->turnStep = c.turnStep;
        token->turnSpeed = 700.0f; // 7 degrees a frame: no frame lands on a limit
        Begin();
        int done = 0;
        (token.get()->*c.start)(c.handler ? Counting(done) : nullptr);
        // The bound of 100 frames keeps a turn that never ends from hanging the test.
        for (int i = 0; i < 100 && token->get_IsTurning(); ++i)
            Frames(1, 0.01f);
        EXPECT_FALSE(token->get_IsTurning()) << c.what;
        EXPECT_EQ(done, c.handler ? 1 : 0) << c.what;
        EXPECT_FLOAT_EQ(token->get_Angle(), c.endAngle) << c.what;
        EXPECT_LT(OffBy(c.shownAngle), 0.01f) << c.what;
        EXPECT_EQ(token->get_IsTurned(), c.turned) << c.what;
    }
}

TEST_F(TurnTokenTest, AStepWithAHandlerMakesItsEndTheNewBaseAndSetsPressingAsAsked)
{
    Token(false);
    // Asks the step to leave pressing switched off when it ends.
    token->enabledAfterStep = false;
    Begin();
    int steps = 0;
    token->Step(Counting(steps));
    // A step of 120 degrees takes about 12 frames, so 20 are enough.
    Frames(20);
    ASSERT_EQ(steps, 1);
    EXPECT_FALSE(token->CanPress());
    // Switched on again, so the last check shows that the second step turned pressing off by
    // itself.
    token->SetPressEnabled(true);
    token->Step(Counting(steps));
    Frames(20);
    EXPECT_EQ(steps, 2);
    // The angle restarts at 0 after each step, yet the pose adds up: 120 + 120 = 240.
    EXPECT_LT(OffBy(240.0f), 0.01f) << "the second step adds to the first";
    EXPECT_FALSE(token->CanPress());
}

TEST_F(TurnTokenTest, PressesWhilePushedTurnedOrSwitchedOffDoNothing)
{
    const struct
    {
        const char* what;
        bool hold, turn, enabled;
    } cases[] = {{"pushed", true, false, true}, {"turned", false, true, true}, {"switched off", false, false, false}};
    for (const auto& c : cases)
    {
        Token();
        // The fixture keeps one counter for all the tokens it makes, so it is cleared for each.
        presses = 0;
        holdOnPress = c.hold;
        if (c.hold)
            Press();
        if (c.turn)
        {
            // Twenty frames go past the 180 degrees needed, so the token is at rest and turned
            // when the press comes, not still turning.
            token->TurnForward(nullptr);
            Frames(20);
        }
        token->SetPressEnabled(c.enabled);
        // Taken after the preparation, because the pushed case has already counted the press that
        // pushed it.
        const int before = presses;
        // A refused press must not move the token either; in the pushed case it must not go in a
        // second time.
        const Vector3 at = token->get_transform()->get_localPosition();
        Press();
        EXPECT_EQ(presses, before) << c.what;
        EXPECT_EQ(token->get_transform()->get_localPosition(), at) << c.what;
    }
    // Pressed and let go without a hold, it pops back and can be pressed again.
    Token();
    presses = 0;
    holdOnPress = false;
    Press();
    Press();
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(token->get_IsPushed());
}

TEST_F(TurnTokenTest, OfTwoPressClipsOnlyTheFirstEverPlays)
{
    Token(false);
    qv::Ref<TarvoEngine::AudioClip> first = Clip("first.wav", 5.0f), second = Clip("second.wav", 5.0f);
    token->pressClips = Game::AudioClipArray::New(2);
    token->pressClips->Data()[0] = first;
    token->pressClips->Data()[1] = second;
    Begin();
    // Nothing holds the token, so it pops back after each tap and all twelve presses are accepted.
    for (int i = 0; i < 12; ++i)
        Press();
    EXPECT_EQ(PooledWith(first), 12);
    EXPECT_EQ(PooledWith(second), 0);
}

TEST_F(TurnTokenTest, TheGlowEasesToHighlightedWhilePushedOrWhenStartedTurned)
{
    const struct
    {
        const char* what;
        bool startsTurned, held;
        float glow;
    } cases[] = {
        {"at rest", false, false, 0.5f}, {"pushed", false, true, 0.75f}, {"started turned", true, false, 0.75f}};
    for (const auto& c : cases)
    {
        Token(false);
        token->startsTurned = c.startsTurned;
        Begin();
        if (c.held)
        {
            holdOnPress = true;
            Press();
        }
        // Fifteen seconds of frames give the easing time to settle within the tolerance.
        Frames(300, 0.05f);
        EXPECT_NEAR(token->get_Glow(), c.glow, 1e-4f) << c.what;
        qv::Ref<TarvoEngine::Material> m = go->GetComponent<TarvoEngine::Renderer>()->get_material();
        // The glow also has to reach the renderer's material, under the property the token names.
        EXPECT_NEAR(m->GetFloat(token->glowProperty), c.glow, 1e-4f) << c.what;
        if (c.startsTurned)
        {
            // The scene's pose is the turned one: half a turn past its base, shown as it was.
            EXPECT_TRUE(token->get_IsTurned());
            EXPECT_FLOAT_EQ(token->get_Angle(), 180.0f);
            EXPECT_LT(OffBy(0.0f), 0.01f);
        }
    }
    // Pulsing swings between the two from the midpoint.
    token->SetPulsing(true);
    // With no time passing, the pulse shows its starting value, (0.5 + 0.75) / 2 = 0.625. The
    // token is the one that had settled at 0.75, so the pulse does not start from the current
    // glow.
    s_DeltaTime = 0.0f;
    token->Update();
    EXPECT_NEAR(token->get_Glow(), 0.625f, 1e-5f);
}

TEST_F(TurnTokenTest, ATokenWithoutRendererOrNeighboursIsReportedOnceAndStillTurns)
{
    FailedAsserts asserted;
    qv::Ref<Game::TurnToken> lone = Add<Game::TurnToken>(Make("Token Lone"));
    lone->Start();
    // One report for the renderer and one for the neighbours, each naming the token.
    ASSERT_EQ(asserted.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NE(asserted[i].find("Token Lone"), std::string::npos);
    // With no neighbour list the answer is simply no.
    EXPECT_FALSE(lone->IsNeighbour(Make("Anyone")));
    lone->TurnForward(nullptr);
    // At 50 degrees a frame the turn is over after four of the ten frames; the rest would reveal a
    // report repeated each frame.
    s_DeltaTime = 0.05f;
    for (int i = 0; i < 10; ++i)
        lone->Update();
    EXPECT_EQ(asserted.size(), 2u) << "not again each frame";
    EXPECT_FLOAT_EQ(lone->get_Angle(), 180.0f);
}

TEST_F(TurnTokenTest, ASecondPressHandlerIsAnErrorAndReplacesTheFirst)
{
    Token();
    // Drops the lines from the setup, which already set the first handler, so that what remains
    // comes from the second.
    LogLines().clear();
    int second = 0;
    token->SetPressHandler(qv::MakeDelegateFromLambda<Game::TurnTokenPressHandler>(
        [&second](qv::Ref<Game::TurnToken>, bool&) { ++second; }));
    ASSERT_EQ(LogLines().size(), 1u);
    // A leading 0 is the level of an error, as a leading 2 is that of a warning.
    EXPECT_EQ(LogLines()[0][0], '0');
    EXPECT_NE(LogLines()[0].find("Token A"), std::string::npos);
    Press();
    EXPECT_EQ(second, 1);
    // The replaced handler is no longer called.
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(token->IsNeighbour(neighbour));
}

class TokenPiecesTest : public PuzzleFixture
{
  protected:
    // Makes a started mover that counts its arrivals in the fixture. The clip is set before Start,
    // the callback after it.
    qv::Ref<Game::PathMover> Mover(Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Walker");
        go->get_transform()->set_position(at);
        qv::Ref<Game::PathMover> m = Add<Game::PathMover>(go);
        m->moveClip = Clip("walk.wav", 5.0f);
        m->Start();
        m->arrived = qv::MakeDelegateFromLambda<Game::MechanismCallback>([this] { ++arrivals; });
        return m;
    }
    qv::Ref<TarvoEngine::Transform> Spot(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return go->get_transform();
    }
    // Shared by the movers of one test; it counts calls of the callback, not targets passed.
    int arrivals = 0;
};

TEST_F(TokenPiecesTest, AMoverWalksTheQueueInTheHorizontalPlaneAndArrivesOnceAtTheLast)
{
    qv::Ref<Game::PathMover> m = Mover(Vector3{0, 1, 0});
    qv::Ref<TarvoEngine::AudioSource> loop = m->get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    m->Enqueue(Spot("First", Vector3{1, 5, 0}));
    ASSERT_TRUE(loop->get_isPlaying());
    s_DeltaTime = 0.25f;
    // The mover covers one unit a second, so this frame brings it 0.25 along x, although the
    // target is also four units higher.
    m->Update();
    EXPECT_NEAR(m->get_transform()->get_position().x, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(m->get_transform()->get_position().y, 1.0f) << "height kept";
    // Added during the walk, so reaching the first target no longer counts as arriving.
    m->Enqueue(Spot("Second", Vector3{1, -3, 1}));
    EXPECT_TRUE(loop->get_isPlaying()) << "kept playing";
    // These complete four steps of 0.25, exactly the distance to the first target.
    for (int i = 0; i < 3; ++i)
        m->Update();
    EXPECT_NEAR(m->get_transform()->get_position().x, 1.0f, 1e-5f) << "snapped onto the first";
    EXPECT_EQ(arrivals, 0);
    for (int i = 0; i < 10 && m->get_IsMoving(); ++i)
        m->Update();
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(m->get_IsMoving());
    EXPECT_FALSE(loop->get_isPlaying());
    const Vector3 p = m->get_transform()->get_position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    // Targets at heights 5 and -3 have left the mover's own height untouched.
    EXPECT_FLOAT_EQ(p.y, 1.0f);
}

TEST_F(TokenPiecesTest, ATargetStraightAboveIsReachedAtOnceAndANullTargetIsReportedOnce)
{
    FailedAsserts asserted;
    qv::Ref<Game::PathMover> m = Mover(Vector3{2, 0, 2});
    // Neither null is queued, and the second is not reported again.
    m->Enqueue(nullptr);
    m->Enqueue(nullptr);
    EXPECT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Walker"), std::string::npos);
    EXPECT_FALSE(m->get_IsMoving()) << "nothing queued";
    // In the plane the target is only 0.01 away, which one frame of 0.01 s covers; the four units
    // of height do not count.
    m->Enqueue(Spot("Above", Vector3{2.01f, 4, 2}));
    s_DeltaTime = 0.01f;
    m->Update();
    EXPECT_EQ(arrivals, 1);
    EXPECT_NEAR(m->get_transform()->get_position().x, 2.01f, 1e-5f);
    EXPECT_EQ(m->get_transform()->get_position().y, 0.0f);
}

TEST_F(TokenPiecesTest, APlateMovesInAlongItsTurnedDirectionWhileHeldAndCallsBack)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Plate");
    // A quarter turn about z takes the plate's +x to +y, so the push by 0.5 shows up in the local
    // y position.
    go->get_transform()->set_localRotation(Quaternion::AngleAxis(90.0f, Vector3{0, 0, 1}));
    qv::Ref<Game::PushPlate> plate = Add<Game::PushPlate>(go);
    plate->pushDirection = Vector3{1, 0, 0};
    plate->pushDistance = 0.5f;
    plate->pressClip = Clip("in.wav", 5.0f);
    int pressed = 0;
    plate->pressed = qv::MakeDelegateFromLambda<Game::MechanismCallback>([&pressed] { ++pressed; });
    plate->Start();
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3::get_zero());
    plate->OnTouchAdded(touch);
    EXPECT_NEAR(go->get_transform()->get_localPosition().y, 0.5f, 1e-5f);
    EXPECT_TRUE(plate->get_IsPressed());
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(PooledWith(plate->pressClip), 1);
    plate->OnTouchRemoved(touch);
    // Letting go brings the plate back to its rest position.
    EXPECT_EQ(go->get_transform()->get_localPosition(), Vector3::get_zero());
    EXPECT_FALSE(plate->get_IsPressed());
}

TEST_F(TokenPiecesTest, ALinkSetReportsAMissingAnchorAndAnEmptyList)
{
    FailedAsserts asserted;
    const struct
    {
        bool anchor;
        int32_t links;
        size_t reports;
    } cases[] = {{true, 1, 0}, {false, 1, 1}, {true, 0, 1}, {false, 0, 2}};
    for (const auto& c : cases)
    {
        // The collector spans all the cases, so it is emptied before each.
        asserted.clear();
        qv::Ref<Game::LinkSet> set = Add<Game::LinkSet>(Make("Links"));
        if (c.anchor)
            set->anchor = Make("Anchor");
        // The entries are left unset and the case with one link still expects no report, so the
        // length is what counts here.
        set->links = Game::GameObjectArray::New(c.links);
        set->Start();
        EXPECT_EQ(asserted.size(), c.reports) << c.anchor << c.links;
    }
}
} // namespace GameTest::TokenPathSuite
