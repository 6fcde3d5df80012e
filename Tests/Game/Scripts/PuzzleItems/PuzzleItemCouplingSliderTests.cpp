// The coupling lever (three notches over 2 along +x) with two child links and one gating track
// slider, through touches on its receiver and frames run as the engine runs them (the sliders'
// updates, then the coupling step): the hold in a notch while a gating slider stands between its
// ends, the links by notch, the solve by the gating sliders, and links told a notch without a
// candidate.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCouplingSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>

namespace GameTest
{
namespace CouplingSliderTests
{
using TarvoEngine::Vector3;

class CouplingSliderTest : public PuzzleFixture
{
  protected:
    // The lever at the origin in notch 0, links "Link A" and "Link B" among its children, each
    // with candidates "<link> X0" to "X2" of its own (outside the lever); one gating slider (1 long, at rest mid-track
    // on a lone segment) unless asked for none.
    void Build(bool gated = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Lever");
        receiver = Add<Game::TouchReceiver>(go);
        lever = Add<Game::PuzzleItemCouplingSlider>(go);
        lever->notchCount = 3;
        lever->axis = Vector3{1, 0, 0};
        lever->length = 2.0f;
        lever->solutionNotch = 2;
        lever->snapRate = 0.0f;
        const char* linkNames[] = {"Link A", "Link B"};
        for (int i = 0; i < 2; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> l = Make(linkNames[i]);
            l->get_transform()->SetParent(go->get_transform());
            children[i] = Add<Game::NotchLink>(l);
            for (int c = 0; c < 3; ++c)
            {
                const std::string name = std::string(linkNames[i]) + " X" + std::to_string(c);
                candidates[i][c] = Add<Game::NotchLink>(Make(name.c_str()));
                children[i]->candidates->Add(candidates[i][c]);
            }
        }
        gate = nullptr;
        if (gated)
        {
            qv::Ref<TarvoEngine::Transform> block = Make("Gate Block")->get_transform();
            block->set_position(Vector3{0, 5, 0});
            qv::Ref<TarvoEngine::GameObject> s = Make("Gate Segment");
            s->get_transform()->SetParent(block);
            gateSegment = Add<Game::SliderTrackSegment>(s);
            qv::Ref<TarvoEngine::GameObject> g = Make("Gate");
            g->get_transform()->SetParent(block, false);
            Add<Game::TouchReceiver>(g);
            gate = Add<Game::PuzzleItemTrackSlider>(g);
            gate->slideAxis = Vector3{1, 0, 0};
            gate->slideLength = 1.0f;
            gate->startFraction = 0.5f;
            gate->solveTolerance = 0.0f;
            gate->unsolveWhenMoved = false;
            gate->disableWhenSolved = false;
            gate->currentSegment = gateSegment;
            gate->Start();
            lever->sliders->Add(gate);
        }
        lever->OnEnable();
        lever->Start();
        lever->SetState(2);
    }
    void Frame(float dt = 0.1f)
    {
        s_DeltaTime = dt;
        if (qv::IsLive(gate.get()))
            gate->Update();
        lever->Update();
        lever->LateUpdate();
    }
    void PlaceLever(float x) { lever->get_transform()->set_localPosition(Vector3{x, 0, 0}); }
    void PlaceGate(float p) { gate->get_transform()->set_localPosition(Vector3{p, 0, 0}); }
    float LeverX() { return lever->get_transform()->get_localPosition().x; }
    qv::Ref<Game::TouchInfo> Grab()
    {
        finger = lever->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(finger);
        receiver->AddTouch(touch);
        return touch;
    }
    // The held finger moves on by `by` along the track in a frame of dt.
    void Drag(const qv::Ref<Game::TouchInfo>& touch, float by, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        finger = finger + Vector3{by, 0, 0};
        MoveTo(touch, finger);
        receiver->UpdateTouch(touch);
    }
    bool Disconnected(const qv::Ref<Game::NotchLink>& link) { return link->next.IsNull() && link->previous.IsNull(); }

    Vector3 finger;
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemCouplingSlider> lever;
    qv::Ref<Game::NotchLink> candidates[2][3];
    qv::Ref<Game::NotchLink> children[2];
    qv::Ref<Game::SliderTrackSegment> gateSegment;
    qv::Ref<Game::PuzzleItemTrackSlider> gate;
};

TEST_F(CouplingSliderTest, WithNoGatingSlidersItIsNeverHeldAndSolvedInItsFirstUpdate)
{
    Build(false);
    EXPECT_EQ(lever->get_ChildLinks()->get_Count(), 2);
    Frame();
    EXPECT_TRUE(lever->get_IsSolved()) << "in notch 0, not its solution notch";
    EXPECT_TRUE(lever->AllSlidersAtEnds());
    EXPECT_EQ(lever->maxSpeed, 100.0f);
    qv::Ref<Game::TouchInfo> touch = Grab();
    Drag(touch, 0.1f);
    Frame();
    EXPECT_NEAR(LeverX(), 0.1f, 1e-4f) << "free to slide";
    // Null gating entries are skipped.
    lever->sliders->Add(nullptr);
    Frame();
    EXPECT_TRUE(lever->AllSlidersAtEnds());
    EXPECT_TRUE(lever->get_IsSolved());
}

TEST_F(CouplingSliderTest, OutOfANotchItRunsFreeUntilTheNextNotchThenIsHeldWhileAGatingSliderStandsBetween)
{
    Build();
    PlaceGate(0.05f);
    Frame();
    EXPECT_EQ(lever->maxSpeed, 100.0f) << "the gating slider in its end zone";
    qv::Ref<Game::TouchInfo> touch = Grab();
    PlaceLever(0.5f);
    Frame();
    EXPECT_FALSE(lever->IsInNotch());

    // The gating slider leaves its end zone: the lever, out of its notch, stays free.
    PlaceGate(0.5f);
    const struct
    {
        float by;   // the finger's move in this frame
        float x;    // the lever afterwards
        float hold; // its speed bound afterwards
    } steps[] = {{0.2f, 0.7f, 100.0f}, {0.3f, 1.0f, 0.0f}, {0.3f, 1.0f, 0.0f}, {-0.3f, 1.0f, 0.0f}};
    for (const auto& s : steps)
    {
        Drag(touch, s.by);
        Frame();
        EXPECT_NEAR(LeverX(), s.x, 1e-4f) << s.by;
        EXPECT_EQ(lever->maxSpeed, s.hold) << "at " << LeverX();
        EXPECT_FALSE(lever->get_IsSolved());
    }
    EXPECT_EQ(lever->CurrentNotch(), 1);

    // Back in its end zone the gating slider lets the lever go again.
    PlaceGate(0.95f);
    Frame();
    EXPECT_EQ(lever->maxSpeed, 100.0f);
    Drag(touch, 0.2f);
    Frame();
    EXPECT_NEAR(LeverX(), 1.2f, 1e-4f);
}

TEST_F(CouplingSliderTest, ChildLinksTakeTheNotchsCandidateAndHoldNothingBetweenNotches)
{
    Build();
    qv::Ref<Game::NotchLink> listed = Add<Game::NotchLink>(Make("Listed"));
    lever->links->Add(listed);
    for (const float x : {1.0f, 0.5f, 2.0f, 0.0f})
    {
        // Stale ends left by someone else: the step clears the listed link every frame.
        listed->next = candidates[0][0];
        listed->previous = candidates[1][1];
        PlaceLever(x);
        Frame();
        const bool inNotch = x == 0.0f || x == 1.0f || x == 2.0f;
        ASSERT_EQ(lever->IsInNotch(), inNotch) << x;
        for (int i = 0; i < 2; ++i)
        {
            if (inNotch)
            {
                const int32_t n = int32_t(x);
                EXPECT_EQ(children[i]->next.get(), candidates[i][n].get()) << x;
                EXPECT_EQ(candidates[i][n]->previous.get(), children[i].get()) << x;
            }
            else
                EXPECT_TRUE(Disconnected(children[i])) << x;
        }
        EXPECT_TRUE(Disconnected(listed)) << x << ": listed, no child";
    }
    EXPECT_EQ(candidates[0][1]->previous.get(), children[0].get()) << "a candidate's own ends are not cleared";
}

TEST_F(CouplingSliderTest, ItIsSolvedOnceEveryGatingSliderIsAndNotByItsOwnNotch)
{
    Build();
    PlaceLever(2.0f);
    Frame();
    EXPECT_FALSE(lever->get_IsSolved()) << "in its solution notch, the gating slider unsolved";
    gate->solutionSegment = gateSegment;
    Frame();
    EXPECT_TRUE(lever->get_IsSolved());
    gate->solutionSegment = nullptr;
    Frame();
    EXPECT_FALSE(gate->get_IsSolved());
    EXPECT_TRUE(lever->get_IsSolved()) << "nothing unsolves it";
}

TEST_F(CouplingSliderTest, ALinkToldANotchWithoutACandidateHoldsNothingAndIsReportedOnce)
{
    const struct
    {
        const char* what;
        void (*spoil)(Game::NotchLink&);
    } rows[] = {
        {"a notch past the candidates", [](Game::NotchLink& l) { l.candidates->RemoveAt(2); }},
        {"a null candidate", [](Game::NotchLink& l) { l.candidates->set_Item(2, nullptr); }},
        {"no candidate list", [](Game::NotchLink& l) { l.candidates = nullptr; }},
    };
    for (const auto& row : rows)
    {
        Build(false);
        PlaceLever(1.0f);
        Frame();
        ASSERT_EQ(children[0]->next.get(), candidates[0][1].get());
        row.spoil(*children[0]);
        row.spoil(*children[1]);
        FailedAsserts asserted;
        PlaceLever(2.0f);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(asserted.size(), 2u) << row.what << ": one per link, not one per frame";
        for (size_t i = 0; i < asserted.size(); ++i)
            EXPECT_NE(asserted[i].find(Game::Names::kNotchLinkNoCandidate), std::string::npos) << asserted[i];
        for (const auto& link : children)
            EXPECT_TRUE(link->next.IsNull() && link->previous.IsNull()) << row.what;
        // Direct calls hold to the same rule.
        children[0]->Connect(true, -1);
        EXPECT_TRUE(children[0]->next.IsNull());
        EXPECT_EQ(asserted.size(), 2u);
    }
}
} // namespace CouplingSliderTests
} // namespace GameTest
