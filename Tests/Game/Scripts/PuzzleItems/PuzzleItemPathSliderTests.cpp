// The path slider's puzzle item on the user's path: a touch on the item goes to the slider when it
// lands on the slider and to the camera's receiver otherwise; points slid over are relayed, the
// solution point solves once and lets go of the finger; the touch test needs the slider under the
// ray; locking lets go of the slider's touches. Colliders are real (physics), touches go through
// the receivers, frames of 1/60 s.
#include "Game/Core/GameController.h"
#include "Game/Scripts/PuzzleItems/PathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace PathSliderItemTests
{
using TarvoEngine::Vector3;

class PathSliderItemTest : public RotateFixture
{
  protected:
    // A - B - C along +x; the token on A-B at 0.2 with a unit box; the item's own box at (5, 0, 0);
    // C solves. The camera's receiver sits on the main camera, known to the game controller.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> cameraObject = TarvoEngine::Camera::get_main()->get_gameObject();
        cameraReceiver = Add<Game::TouchReceiver>(cameraObject);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = cameraObject->get_transform();
        a = Point("A", {0, 0, 0});
        b = Point("B", {1, 0, 0});
        c = Point("C", {2, 0, 0});
        Link(a, b);
        Link(b, c);
        qv::Ref<TarvoEngine::GameObject> token = Make("Token");
        token->get_transform()->set_position(Vector3{0.2f, 0, 0});
        token->AddComponent<TarvoEngine::BoxCollider>()->set_size(Vector3{0.3f, 0.3f, 0.3f});
        tokenReceiver = Add<Game::TouchReceiver>(token);
        slider = Add<Game::PathSlider>(token);
        slider->InitialFrom = a;
        slider->InitialTo = b;
        slider->Speed = 20.0f;
        slider->Start();
        item = Item<Game::PuzzleItemPathSlider>("Item", Vector3{5, 0, 0});
        item->pathSlider = slider;
        item->solutionPoint = c;
        item->Start();
        item->SetState(2);
        itemReceiver = Receiver(item);
        item->add_SlidOverPoint(qv::MakeDelegateFromLambda<Game::PuzzleItemPathSlider::Handler>(
            [this](qv::Ref<TarvoEngine::GameObject> point) { heard.push_back(point->get_name()->ToUtf8()); }));
        item->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solved; }));
    }
    static qv::Ref<Game::TouchReceiver> Receiver(const qv::Ref<Game::PuzzleItem>& on)
    {
        return on->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    qv::Ref<Game::PathPoint> Point(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return Add<Game::PathPoint>(go);
    }
    static void Link(const qv::Ref<Game::PathPoint>& p, const qv::Ref<Game::PathPoint>& q)
    {
        p->AddNeighbour(q);
        q->AddNeighbour(p);
    }
    // The last finger lifts; a new one lands on the item over the token and drags it towards `to`
    // for n frames.
    qv::Ref<Game::TouchInfo> Slide(Vector3 to, int n = 60)
    {
        tokenReceiver->ReleaseAllTouches();
        qv::Ref<Game::TouchInfo> touch = TouchAt(slider->get_transform()->get_position());
        itemReceiver->AddTouch(touch);
        MoveTo(touch, to);
        s_DeltaTime = 1.0f / 60.0f;
        for (int i = 0; i < n; ++i)
        {
            if (tokenReceiver->get_TouchCount() > 0)
                tokenReceiver->UpdateTouch(touch);
            slider->Update();
        }
        return touch;
    }
    TarvoEngine::Ray RayTo(Vector3 at)
    {
        qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
        return camera->ScreenPointToRay(camera->WorldToScreenPoint(at));
    }

    qv::Ref<Game::TouchReceiver> cameraReceiver, tokenReceiver, itemReceiver;
    qv::Ref<Game::PathPoint> a, b, c;
    qv::Ref<Game::PathSlider> slider;
    qv::Ref<Game::PuzzleItemPathSlider> item;
    std::vector<std::string> heard;
    int solved = 0;
};

TEST_F(PathSliderItemTest, ATouchGoesToTheSliderWhenItLandsOnItAndToTheCameraOtherwise)
{
    const struct
    {
        const char* where;
        Vector3 at;
        int token, camera;
    } rows[] = {{"on the token", {0.2f, 0, 0}, 1, 0}, {"on the item only", {5, 0, 0}, 0, 1}};
    for (const auto& row : rows)
    {
        tokenReceiver->ReleaseAllTouches();
        cameraReceiver->ReleaseAllTouches();
        itemReceiver->AddTouch(TouchAt(row.at));
        EXPECT_EQ(itemReceiver->get_TouchCount(), 0) << row.where;
        EXPECT_EQ(tokenReceiver->get_TouchCount(), row.token) << row.where;
        EXPECT_EQ(cameraReceiver->get_TouchCount(), row.camera) << row.where;
    }
    EXPECT_TRUE(item->CanTouch(RayTo({0.2f, 0, 0}), 4));
    EXPECT_FALSE(item->CanTouch(RayTo({5, 0, 0}), 4)) << "the item's own collider is not enough";

    // The slider on the item's own object: the touch stays where it landed.
    qv::Ref<Game::PuzzleItemPathSlider> host = Item<Game::PuzzleItemPathSlider>("Host", Vector3{0, 3, 0});
    qv::Ref<Game::PathSlider> own = Add<Game::PathSlider>(host->get_gameObject());
    own->InitialFrom = a;
    own->InitialTo = b;
    own->Start();
    host->pathSlider = own;
    host->Start();
    host->SetState(2);
    cameraReceiver->ReleaseAllTouches();
    Receiver(host)->AddTouch(TouchAt({0, 3, 0}));
    EXPECT_EQ(Receiver(host)->get_TouchCount(), 1);
    EXPECT_EQ(cameraReceiver->get_TouchCount(), 0);
}

TEST_F(PathSliderItemTest, PointsAreRelayedAndTheSolutionPointSolvesOnceAndLetsGo)
{
    Slide({0.6f, 0, 0});
    EXPECT_TRUE(heard.empty());
    Slide({1.5f, 0, 0});
    EXPECT_EQ(heard, std::vector<std::string>{"B"});
    EXPECT_EQ(solved, 0) << "a plain point does not solve";
    EXPECT_EQ(tokenReceiver->get_TouchCount(), 1);

    Slide({3, 0, 0});
    EXPECT_EQ(heard.back(), "C");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "C"), 1);
    EXPECT_EQ(solved, 1);
    EXPECT_TRUE(item->get_IsSolved());
    EXPECT_EQ(tokenReceiver->get_TouchCount(), 0) << "the finger lets go at the solution";

    Slide({1.2f, 0, 0}, 90);
    Slide({3, 0, 0}, 90);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "C"), 2) << "passing again raises again";
    EXPECT_EQ(solved, 1) << "without a second solve";
}

TEST_F(PathSliderItemTest, LockingLetsGoOfTheSlidersTouchesOtherStatesDoNot)
{
    const struct
    {
        int32_t state;
        int held;
    } rows[] = {{1, 1}, {0, 0}};
    for (const auto& row : rows)
    {
        item->SetState(2);
        Slide({0.6f, 0, 0}, 5);
        ASSERT_EQ(tokenReceiver->get_TouchCount(), 1);
        item->SetState(row.state);
        EXPECT_EQ(tokenReceiver->get_TouchCount(), row.held) << "state " << row.state;
    }
}

TEST_F(PathSliderItemTest, WithoutASliderItIsAssertedHearsNothingAndIsNeverPicked)
{
    FailedAsserts asserted;
    qv::Ref<Game::PuzzleItemPathSlider> bare = Item<Game::PuzzleItemPathSlider>("Bare", Vector3{0.2f, 0, 0});
    bare->Start();
    bare->SetState(2);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Bare"), std::string::npos);
    EXPECT_FALSE(bare->CanTouch(RayTo({0.2f, 0, 0}), 4));
    qv::Ref<Game::TouchReceiver> own = Receiver(bare);
    own->AddTouch(TouchAt({0.2f, 0, 0}));
    EXPECT_EQ(own->get_TouchCount(), 1) << "no touch forwarded";
    bare->SetState(0);
}
} // namespace PathSliderItemTests
} // namespace GameTest
