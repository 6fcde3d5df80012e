// The records of the notched slider, the turn token and the path mover through the save manager:
// written from one scene and loaded into a fresh one of the same names, they put poses, positions
// and flags back; a record holding a value that is not finite is reported once and changes nothing.
#include "Game/Camera/NotchedSlider.h"
#include "Game/Core/GameController.h"
#include "Game/Core/Mechanisms/TokenPath.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>
#include <functional>

namespace GameTest::MechanismRecordsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Builds a small scene of a slider with a follower, a token and a mover, and checks what their
// saved records do to it. The first test plays the scene to rest, saves it, destroys it, builds it
// again under the same names and loads the level's state into the new objects. The second bypasses
// the save manager's files: it spoils one value in a freshly captured record and hands it straight
// to LoadState. MakeScene uses the saver, so both tests call AddSavePath before it.
class MechanismRecordsTest : public SaveSceneFixture
{
  protected:
    struct Scene
    {
        qv::Ref<Game::NotchedSlider> slider;
        qv::Ref<TarvoEngine::Transform> follower;
        qv::Ref<Game::TurnToken> token;
        qv::Ref<Game::PathMover> mover;
    };
    // The three on objects of fixed names, started as the engine would.
    Scene MakeScene()
    {
        Scene s;
        qv::Ref<TarvoEngine::GameObject> slide = Make("Mech Slider");
        Add<Game::TouchReceiver>(slide);
        s.slider = Add<Game::NotchedSlider>(slide);
        s.slider->slideDirection = Vector3{1, 0, 0};
        // Three notches over a length of 2 lie 1 apart, at x = 0, 1 and 2, so the target, notch 2,
        // is the far end at x = 2, where the first test puts the slider.
        s.slider->length = 2.0f;
        s.slider->notchCount = 3;
        s.slider->targetNotch = 2;
        s.slider->snapToNotches = true;
        s.follower = Make("Mech Follower")->get_transform();
        s.slider->follower = s.follower;
        s.slider->Start();
        s.token = Add<Game::TurnToken>(Make("Mech Token"));
        s.token->neighbours = Game::GameObjectArray::New(1);
        s.token->neighbours->Data()[0] = s.follower->get_gameObject();
        // Fast enough for the half turn to finish within the first test's 10 frames of 0.1 s, one
        // second in all.
        s.token->turnSpeed = 500.0f;
        s.token->Start();
        s.mover = Add<Game::PathMover>(Make("Mech Mover"));
        s.mover->Start();
        // Comes last, once the components exist, and runs again for each scene so that the saver
        // works on the new objects and not on destroyed ones.
        saver->CollectSaveables();
        return s;
    }
    void DestroyScene(const Scene& s)
    {
        // Each object is reached through one of its components, and destroying it takes the others
        // along. It must happen at once: the next scene reuses the names, and a leftover of the
        // same name could be mistaken for the new object.
        for (const qv::Ref<TarvoEngine::Component>& c :
             {qv::Ref<TarvoEngine::Component>(s.slider), qv::Ref<TarvoEngine::Component>(s.follower),
              qv::Ref<TarvoEngine::Component>(s.token), qv::Ref<TarvoEngine::Component>(s.mover)})
            TarvoEngine::Object::DestroyImmediate(c->get_gameObject());
    }
    void Frames(const Scene& s, int n)
    {
        s_DeltaTime = 0.1f;
        for (int i = 0; i < n; ++i)
        {
            // A solved slider disables itself, and the engine would not update a disabled
            // component, so the hand-made frame skips it too.
            if (s.slider->get_enabled())
                s.slider->Update();
            s.token->Update();
            s.mover->Update();
        }
    }
};

TEST_F(MechanismRecordsTest, ASolvedSliderATurnedTokenAndAWalkedMoverComeBackInAFreshScene)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    // The save and LoadCurrentLevelState work on the current level, so it gets its name before
    // anything is saved.
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Mechanisms"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    // Declared before the first scene is built, so it gathers the reports of both scenes: one
    // each, two in all.
    FailedAsserts asserted;
    Scene first = MakeScene();
    first.slider->get_transform()->set_localPosition(Vector3{2, 0, 0});
    first.token->TurnForward(nullptr);
    qv::Ref<TarvoEngine::GameObject> spot = Make("Mech Spot");
    // The height of 7 is there to be ignored: the mover is expected to end at (0.3, 0, -0.4),
    // taking x and z from the spot and keeping its own y.
    spot->get_transform()->set_position(Vector3{0.3f, 7, -0.4f});
    first.mover->Enqueue(spot->get_transform());
    Frames(first, 10);
    // These four checks make sure that everything has come to rest before the save; otherwise the
    // comparison after loading could pass or fail for the wrong reason.
    ASSERT_TRUE(first.slider->get_IsSolved());
    ASSERT_FALSE(first.slider->get_enabled());
    ASSERT_TRUE(first.token->get_IsTurned());
    ASSERT_FALSE(first.mover->get_IsMoving());
    const Vector3 followerAt = first.follower->get_localPosition();
    EXPECT_NEAR(followerAt.x, 2.0f, 1e-5f);
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    DestroyScene(first);

    Scene fresh = MakeScene();
    // The new slider stands at 0, so finding it at 2 below can come from the load alone.
    EXPECT_EQ(fresh.slider->get_transform()->get_localPosition().x, 0.0f);
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_EQ(fresh.slider->get_transform()->get_localPosition(), (Vector3{2, 0, 0}));
    EXPECT_EQ(fresh.slider->GetNearestNotch(), 2);
    EXPECT_TRUE(fresh.slider->get_IsSolved());
    EXPECT_EQ(fresh.slider->get_State(), 0);
    EXPECT_EQ(fresh.follower->get_localPosition(), followerAt);
    EXPECT_TRUE(fresh.token->get_IsTurned());
    EXPECT_FLOAT_EQ(fresh.token->get_Angle(), 180.0f);
    // Compared by the angle between the two rotations, not by components, which leaves room for
    // rounding in the turn.
    EXPECT_LT(Quaternion::Angle(fresh.token->get_transform()->get_localRotation(),
                                Quaternion::AngleAxis(180.0f, Vector3{1, 0, 0})),
              0.01f);
    EXPECT_EQ(fresh.mover->get_transform()->get_position(), (Vector3{0.3f, 0, -0.4f}));
    // Only the tokens' missing renderers, once a scene.
    ASSERT_EQ(asserted.size(), 2u);
    EXPECT_NE(asserted[1].find("renderer"), std::string::npos);
    for (const std::string& line : LogLines())
        EXPECT_NE(line[0], '0') << line;
}

TEST_F(MechanismRecordsTest, ARecordWithAValueThatIsNotFiniteIsReportedOnceAndKeepsTheCurrentValue)
{
    FailedAsserts asserted;
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    AddSavePath(managers);
    Scene s = MakeScene();
    // Away from the origin, so that a load that reset the slider to zero would not pass for one
    // that kept its position.
    s.slider->get_transform()->set_localPosition(Vector3{1, 0, 0});
    const float nan = std::nanf(""), inf = INFINITY;
    // Each case captures a genuine record and then spoils a single field, so the report can be put
    // down to that field. The last column is the object name that the report must contain.
    const struct
    {
        const char* what;
        std::function<qv::Ref<Game::SavedState>()> record;
        std::function<void(qv::Ref<Game::SavedState>)> load;
        const char* object;
    } cases[] = {
        {"slider position",
         [&]
         {
             auto r = qv::As<Game::NotchedSliderState>(s.slider->CreateState());
             s.slider->SaveState(r);
             r->localPosition = Vector3{nan, 0, 0};
             return qv::Ref<Game::SavedState>(r);
         },
         [&](qv::Ref<Game::SavedState> r) { s.slider->LoadState(r, 1); }, "Mech Slider"},
        {"token rotation",
         [&]
         {
             auto r = qv::As<Game::TurnTokenState>(s.token->CreateState());
             s.token->SaveState(r);
             r->baseRotation.w = inf;
             return qv::Ref<Game::SavedState>(r);
         },
         [&](qv::Ref<Game::SavedState> r) { s.token->LoadState(r, 1); }, "Mech Token"},
        {"mover position",
         [&]
         {
             auto r = qv::As<Game::PathMoverState>(s.mover->CreateState());
             s.mover->SaveState(r);
             r->position = Vector3{0, -inf, 0};
             return qv::Ref<Game::SavedState>(r);
         },
         [&](qv::Ref<Game::SavedState> r) { s.mover->LoadState(r, 1); }, "Mech Mover"},
    };
    for (const auto& c : cases)
    {
        // The list is shared by the cases, so it is emptied to count the reports of this load by
        // itself.
        asserted.clear();
        const Vector3 sliderAt = s.slider->get_transform()->get_localPosition();
        const Quaternion tokenPose = s.token->get_transform()->get_localRotation();
        const Vector3 moverAt = s.mover->get_transform()->get_position();
        c.load(c.record());
        // Stops the test on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(asserted.size(), 1u) << c.what;
        EXPECT_NE(asserted[0].find(c.object), std::string::npos) << c.what;
        // All three objects are compared after each load, which also shows that a bad record for
        // one leaves the other two where they were.
        EXPECT_EQ(s.slider->get_transform()->get_localPosition(), sliderAt) << c.what;
        EXPECT_LT(Quaternion::Angle(s.token->get_transform()->get_localRotation(), tokenPose), 1e-3f) << c.what;
        EXPECT_EQ(s.mover->get_transform()->get_position(), moverAt) << c.what;
    }
}
} // namespace GameTest::MechanismRecordsSuite
